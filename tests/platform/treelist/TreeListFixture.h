#pragma once
// A small bill-like grid for the tree-list tests: columns code, kind, name, quantity, a
// check column and an image column; a checker watches every change.
#include "support/GridChecker.h"
#include "treelist/DxTreeList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace treelisttest {

using namespace treelist;

enum Col { cCode = 0, cKind = 1, cName = 2, cQty = 3, cFlag = 4, cFee = 5 };

class TreeListTest : public ::testing::Test {
protected:
    TreeListTest() : grid(nullptr), checker(grid) {
        grid.Name = "tlBQ";
        grid.CreateColumn<TdxTreeListWrapperColumn>("tlcCode")->SetCaption("编码");
        grid.CreateColumn("tlcKind")->SetVisible(false);
        grid.CreateColumn<TdxTreeListMemoColumn>("tlcName")->SetCaption("名称");
        grid.CreateColumn("tlcQty")->SetCaption("工程量");
        grid.CreateColumn<TdxTreeListCheckColumn>("tlcFlag");
        grid.CreateColumn<TdxTreeListImageColumn>("tlcFee");
    }
    ~TreeListTest() override { checker.ExpectIdle("end of test"); }

    TdxTreeListNode* Row(TdxTreeListNode* parent, const std::string& code, int kind = 3) {
        TdxTreeListNode* n = parent ? parent->AddChild() : grid.Add();
        n->SetValues(cCode, code);
        n->SetValues(cKind, kind);
        return n;
    }
    // root R with divisions A (children a1, a2) and B (child b1).
    void BuildSample() {
        R = Row(nullptr, "R", 0);
        A = Row(R, "A", 1);
        a1 = Row(A, "a1");
        a2 = Row(A, "a2");
        B = Row(R, "B", 1);
        b1 = Row(B, "b1");
    }
    // Codes of all rows in pre-order, with one '.' of indent per level.
    std::string Outline() const {
        std::string s;
        for (int i = 0; i < grid.AbsoluteCount(); ++i) {
            TdxTreeListNode* n = grid.AbsoluteItems(i);
            if (!s.empty()) s += ' ';
            s += std::string(static_cast<std::size_t>(n->Level()), '.') + n->Strings(cCode);
        }
        return s;
    }

    TdxTreeList grid;
    testsupport::GridChecker checker;
    TdxTreeListNode *R = nullptr, *A = nullptr, *a1 = nullptr, *a2 = nullptr, *B = nullptr, *b1 = nullptr;
};

} // namespace treelisttest
