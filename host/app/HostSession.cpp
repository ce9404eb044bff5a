/*
 * Carries one module object and its siblings through their life for a single project. Start loads
 * the library, views its object as the bill contract and fills the module lists; Open, Activate
 * and Save then act on that object, and Close and Release take it all down again. The shared state
 * is bq_, which is null while there is no bill module, together with opened_ and activated_, which
 * record what Close still has to undo. The calls must come as Start, Open, then Activate or Save.
 */
#include "app/HostSession.h"

#include "contract/IntfBQ.h"
#include "siblings/FeeCalc.h"
#include "siblings/Library.h"
#include "siblings/MeasureItems.h"
#include "siblings/OnlineQuote.h"
#include "siblings/PricingScheme.h"
#include "siblings/ProjectVariables.h"
#include "siblings/RationAdjust.h"
#include "siblings/ResSum.h"
#include "siblings/ResUsage.h"

namespace host {

namespace {

// The project's recalculation (the host's "CALC"): the bill module recalculates its whole
// bill through its contract; the other modules keep no figures of their own.
class TBillRecalculation : public suite::TRecalculation {
public:
    // Keeps a reference to the session's pointer, not a copy of it: the session constructs this
    // object while that pointer is still null, and Start and Release change it later.
    explicit TBillRecalculation(quantor::TIntfBQ* const& Bill) : bill_(Bill) {}
    void Recalculate(int ModuleID) override {
        // An id of -1 matches whatever id the bill has; another module's id does nothing here.
        if (bill_ && (ModuleID == -1 || ModuleID == bill_->ModuleID)) bill_->Recalculate(false, false, false);
    }

private:
    quantor::TIntfBQ* const& bill_; // the session's, empty once the module is gone
};

} // namespace

THostSession::THostSession() {
    document_.Host = &host_;
    host_.Documents.push_back(&document_);
    host_.Recalculation = std::make_unique<TBillRecalculation>(bq_);
}

THostSession::~THostSession() {
    Release();
}

// Copies the option pointers out of context_, so Start must have stored the context before the
// first call.
void THostSession::Wire(quantor::TIntfBaseMod& Module) {
    Module.Host = &host_;
    Module.Document = &document_;
    Module.ProjectOptions = context_.ProjectOptions;
    Module.UserOptions = context_.UserOptions;
}

bool THostSession::Start(const std::string& LibraryPath, const TSessionContext& Context) {
    // A second Start would append another set of siblings to the lists, so it is refused while a
    // module object exists.
    if (library_.Module()) {
        error_ = "the session has already started";
        return false;
    }
    context_ = Context;
    document_.FileName = Context.FileName;
    if (!library_.Load(LibraryPath)) {
        error_ = library_.Error();
        return false;
    }
    // library_ keeps ownership; bq_ is only a view of the same object and must be cleared when
    // that object is freed.
    bq_ = dynamic_cast<quantor::TIntfBQ*>(library_.Module());
    if (!bq_) {
        error_ = LibraryPath + " does not hold a bill module";
        library_.FreeModule();
        return false;
    }

    siblings_.push_back(quantor::CreateModule<siblings::TProjectVarsMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TLibraryMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TResUsageMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TResSumMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TFeeCalcMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TRationAdjustMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TPricingSchemeMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TOnlineQuoteMod>());
    siblings_.push_back(quantor::CreateModule<siblings::TMeasureItemsMod>());
    // siblings_ owns these objects while both lists hold bare pointers, which is why Release
    // empties the lists before it destroys the siblings.
    for (auto& sibling : siblings_) {
        Wire(*sibling);
        sibling->SetIoModule(Context.IoModule);
        document_.Modules.push_back(sibling.get());
        host_.Modules.push_back(sibling.get());
    }

    // The module itself, in the contract's order.
    document_.Modules.push_back(bq_);
    Wire(*bq_);
    bq_->OnModuleDestroy.Bind(this, &THostSession::ModuleDestroyed);
    bq_->OnItemFocused.Bind(this, &THostSession::ItemFocused);
    bq_->OnBottomHeightChanged.Bind(this, &THostSession::BottomHeightChanged);
    bq_->OnMoveStateChanged.Bind(this, &THostSession::MoveStateChanged);
    bq_->SetIoModule(Context.IoModule);
    bq_->SetHostValue(0);
    return true;
}

bool THostSession::Open() {
    if (!bq_) {
        error_ = "no module loaded";
        return false;
    }
    // A sibling that cannot open (a library folder that cannot be read, say) answers as if
    // absent; the bill opens without it.
    for (auto& sibling : siblings_)
        sibling->Open();
    // Set before the module is opened, so that Close still runs on the module and the siblings
    // when the Open below fails.
    opened_ = true;
    bq_->Initialize();
    if (!bq_->Open()) {
        error_ = "the module could not open the bill of " + context_.FileName;
        return false;
    }
    document_.ActiveModule = bq_;
    return true;
}

bool THostSession::Save() {
    if (!bq_ || !opened_) {
        error_ = "the bill is not open";
        return false;
    }
    if (!bq_->Save()) {
        error_ = "the module could not save the bill of " + context_.FileName;
        return false;
    }
    return true;
}

bool THostSession::Activate() {
    if (!bq_ || !opened_) {
        error_ = "the bill is not open";
        return false;
    }
    if (bq_->Form) bq_->Form->Show();
    bq_->Activate();
    activated_ = true;
    return true;
}

siblings::TProjectVarsMod* THostSession::ProjectVariables() const {
    for (const auto& sibling : siblings_)
        if (auto* vars = dynamic_cast<siblings::TProjectVarsMod*>(sibling.get())) return vars;
    return nullptr;
}

vcl::TForm* THostSession::Window() const {
    return bq_ ? bq_->Form.get() : nullptr;
}

void THostSession::Close() {
    if (!opened_) return;
    // Cleared first, so a later Close, such as the one from the destructor after an explicit call,
    // returns at once.
    opened_ = false;
    if (bq_) {
        // Deactivate is paired with Activate: a session that only opened and saved skips it.
        if (activated_) bq_->Deactivate();
        activated_ = false;
        bq_->Close();
    }
    for (auto& sibling : siblings_)
        sibling->Close();
}

void THostSession::Release() {
    Close();
    document_.ActiveModule = nullptr;
    document_.Modules.clear();
    host_.Modules.clear();
    // The module object points to the siblings: it goes first.
    bq_ = nullptr;
    library_.FreeModule();
    siblings_.clear();
}

} // namespace host
