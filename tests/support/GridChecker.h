#pragma once
// Consistency checker for a tree-list grid, in the spirit of Qt's model tester. Attached
// as an observer, it re-checks the whole grid after every change reported outside a bulk
// update, and once more when the outermost update ends; each problem found is reported as
// a GoogleTest failure. Check() may also be called at any time.
//
// What it checks: parent/child and sibling links, child indexes, levels, the pre-order
// absolute indexes, the row count against the count implied by the insert/remove
// notifications, focused and selected rows alive in the grid, the editor's row alive, and
// (in ExpectIdle) that every update was ended.
#include "treelist/DxTreeList.h"

#include <string>
#include <vector>

namespace testsupport {

class GridChecker : public treelist::ITreeListObserver {
public:
    explicit GridChecker(treelist::TdxTreeList& grid);
    ~GridChecker() override;
    GridChecker(const GridChecker&) = delete;
    GridChecker& operator=(const GridChecker&) = delete;

    // The problems of the grid as it is now (empty when consistent).
    std::vector<std::string> Problems() const;
    // Reports every problem as a test failure naming `where`; true when there was none.
    bool Check(const std::string& where = {});
    // Check() plus: no update open, no drag running.
    bool ExpectIdle(const std::string& where = {});

    int Notifications() const { return notifications_; }
    int ChecksRun() const { return checks_; }

    void UpdateBegun(treelist::TdxTreeList&) override;
    void UpdateEnded(treelist::TdxTreeList&) override;
    void NodeInserted(treelist::TdxTreeList&, treelist::TdxTreeListNode&) override;
    void NodeAboutToBeRemoved(treelist::TdxTreeList&, treelist::TdxTreeListNode&) override;
    void NodeRemoved(treelist::TdxTreeList&, treelist::TdxTreeListNode*, int) override;
    void NodeAboutToBeMoved(treelist::TdxTreeList&, treelist::TdxTreeListNode&) override;
    void NodeMoved(treelist::TdxTreeList&, treelist::TdxTreeListNode&) override;
    void AboutToClear(treelist::TdxTreeList&) override;
    void Cleared(treelist::TdxTreeList&) override;
    void ValueChanged(treelist::TdxTreeList&, treelist::TdxTreeListNode&, int) override;
    void NodeStateChanged(treelist::TdxTreeList&, treelist::TdxTreeListNode&) override;
    void FocusChanged(treelist::TdxTreeList&) override;
    void EditorChanged(treelist::TdxTreeList&) override;
    void ColumnsChanged(treelist::TdxTreeList&) override;
    void Detached(treelist::TdxTreeList&) override;

private:
    void Changed(const char* what);

    treelist::TdxTreeList* grid_;
    int expectedRows_ = 0;
    int pendingRemoval_ = 0;
    int notifications_ = 0;
    int checks_ = 0;
    int updatesSeen_ = 0;
};

} // namespace testsupport
