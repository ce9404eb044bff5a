#pragma once
// TBQAddiFeeForm: the page "子目增加费" with the additional fees of the focused norm item.
// Tag holds the index of the page it is docked on (set by the main window). The fee grid and
// its manager come with the page's own editors.
#include "iodata/IoDataFwd.h"
#include "rtl/Event.h"
#include "vcl/Forms.h"

#include <string>

namespace quantor {

class TIntfMod;

class TBQAddiFeeForm : public vcl::TForm {
public:
    TBQAddiFeeForm();

    // The norm item whose additional fees the page shows (nullptr: none).
    iodata::TBQItem* AddiFeeItem() const { return addiFeeItem_; }
    void SetAddiFeeItem(iodata::TBQItem* Item) { addiFeeItem_ = Item; }
    // Shows the fees of the item again.
    void RefreshAddiFees() { Invalidate(); }

    iodata::TIoModule* ProjectModule() const { return projectModule_; }
    void SetProjectModule(iodata::TIoModule* module) { projectModule_ = module; }
    TIntfMod* OwnerModule() const { return ownerModule_; }
    void SetOwnerModule(TIntfMod* module) { ownerModule_ = module; }

    // A norm item was added under the division DivisionID: the batch of additional fees that
    // applies there is given to it. Comes with the page's fee manager; does nothing yet.
    void ApplyAddiFeeBatch(TIntfMod* Module, const std::string& DivisionID, iodata::TBQItem* NewItem) {
        (void)Module, (void)DivisionID, (void)NewItem;
    }

    // (fee or nullptr): the fees of the item changed.
    rtl::TEvent<iodata::TBQRatAddiFeeItem*> OnFeesChanged;
    // (sender, page index, begin, caption): brackets each edit for the window's detail undo.
    rtl::TEvent<vcl::TComponent*, int, bool, const std::string&> OnEditBracket;

private:
    iodata::TIoModule* projectModule_ = nullptr;
    iodata::TBQItem* addiFeeItem_ = nullptr;
    TIntfMod* ownerModule_ = nullptr;
};

} // namespace quantor
