// The main window's pricing-scheme commands: 复制清单组价 (F7) and 粘贴清单组价 (F8) through the
// window's price-copy manager.
#include "common/Dialogs.h"
#include "contract/AppRules.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/Streams.h"
#include "suite/OnlineQuoteModule.h"
#include "suite/PricingSchemeModule.h"
#include "suite/ResSumModule.h"
#include "tbx/TBX.h"
#include "tools/BqBlockMan.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/GuardedCall.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "ui/KindSelectFrm.h"

namespace quantor {

// Carries pricing schemes between the bill, streams, the scheme module and the online-quotation
// module. Saving goes from the focused row through ExportSchemeStream to PricingSchemeModule;
// applying goes from a stream through ApplySchemeStream to PriceCopyMan, either as an undo step of
// its own or inside the caller's. The block managers are given the grid or the tree manager's
// context rather than a row, so focus and selection are moved before each export or batch apply.
// Totals are recounted only after an apply or a paste reported success.
void TBQMainForm::BindSchemeCommands() {
    btnCopyBQ->OnClick.Bind(this, &TBQMainForm::btnCopyBQClick);
    btnPasteBQ->OnClick.Bind(this, &TBQMainForm::btnPasteBQClick);
    // Both save buttons share one handler; the casts give the braced list a single element type to
    // deduce.
    for (tbx::TTBCustomItem* item : {static_cast<tbx::TTBCustomItem*>(btnSaveBQScheme),
                                     static_cast<tbx::TTBCustomItem*>(btnSaveBQScheme1)})
        item->OnClick.Bind(this, &TBQMainForm::btnSaveBQSchemeClick);
    for (tbx::TTBCustomItem* item : {static_cast<tbx::TTBCustomItem*>(btnReadBQScheme),
                                     static_cast<tbx::TTBCustomItem*>(btnReadBQScheme1)})
        item->OnClick.Bind(this, &TBQMainForm::btnReadBQSchemeClick);
}

// ---- scheme streams (host slots 57 to 60)

bool TBQMainForm::ExportSchemeStream(rtl::TStream* Stream, iodata::TBQItem*& Item, int& IsDivision) {
    // Cleared first, so a false return never leaves an old item behind. IsDivision is valid only
    // after true.
    Item = nullptr;
    treelist::TdxTreeListNode* row = tlBQ ? tlBQ->FocusedNode() : nullptr;
    iodata::TIoMemNode* node = NodeOfRow(row);
    if (!Stream || !node) return false;
    // From here on the stream's former content is gone, even when a later check refuses the row.
    Stream->SetSize(0);
    // A norm item stands for its bill item or division.
    if (const int kind = KindOf(node); kind == ikRation || kind == ikSubRation)
        for (iodata::TIoMemNode* up = node->Parent(); up && ItemOf(up); up = up->Parent()) {
            // The last parent with an item is kept, so norm item, work content, bill item ends at
            // the bill item. If neither a bill item nor a division turns up, the climb ends at the
            // topmost item and the kind check below refuses it.
            node = up;
            if (KindOf(up) == ikBranch || KindOf(up) == ikBQ) break;
        }
    iodata::TBQItem* item = ItemOf(node);
    // Only norm items climb. A focused work content or resource row is refused here.
    if (!item || (item->Kind != ikBQ && item->Kind != ikBranch)) return false;
    treelist::TdxTreeListNode* target = RowOfNode(node);
    if (!target || target->Owner() != tlBQ) return false;
    // ReadSchemeStream makes the same choice from IsDivision, so a stream has to be read back with
    // the flag it was exported with.
    TBlockManForPrice* man = item->Kind == ikBQ ? BqSchemeMan.get() : BranchSchemeMan.get();
    if (!man) return false;
    // The copy receives the grid, not a row, so the target must first be its only selected and
    // focused row. The former selection is not put back here; SaveSchemes does that when it saves
    // several rows.
    tlBQ->ClearSelection();
    target->SetFocused(true);
    target->SetSelected(true);
    if (!man->CopyBlockToStream(tlBQ, Stream)) return false;
    Item = item;
    IsDivision = item->Kind == ikBranch ? 1 : 0;
    return true;
}

// Reads a stream from its start into the manager for divisions or bill items and hands out that
// manager's tree and sums. With no stream, an empty one or no manager, Tree and ResSums stay
// untouched; once a read was tried they are set even if it failed, so the result must be tested
// first.
int TBQMainForm::ReadSchemeStream(int IsDivision, rtl::TStream* Stream, iodata::TIoMemTreeExList*& Tree,
                                  TResSumList*& ResSums) {
    if (!Stream || Stream->Size() == 0) return 0;
    Stream->SetPosition(0);
    TBlockManForPrice* man = IsDivision ? BranchSchemeMan.get() : BqSchemeMan.get();
    if (!man) return 0;
    const int result = man->ReadBlockFrom(Stream) ? 1 : 0;
    Tree = man->GetBlockTree();
    ResSums = man->GetBlockResSums();
    return result;
}

// Scope 0 demands a bill item as the context item and 1 a division; other values skip that check.
// With OwnUndo false the caller must already hold a command, as ApplyQuotesToAll does, and Caption
// goes unused.
bool TBQMainForm::ApplySchemeStream(rtl::TStream* Stream, int Scope, int Mode, bool OwnUndo,
                                    const std::string& Caption, bool ResolveCostSys, int RandomPercent) {
    if (!PriceCopyMan || !TreeMan || !Stream) return false;
    // Done before the scope checks, so the managers keep the current option even when the call is
    // then refused.
    for (TBlockMan* man : BlockMans())
        man->UseResPrice = GetBlockUseResPrice(TreeMan->Options);
    const iodata::TBQItem* context = TreeMan->ContextItem;
    if (!context) return false;
    if ((Scope == 0 && context->Kind != ikBQ) || (Scope == 1 && context->Kind != ikBranch)) return false;
    // Puts both settings back on every way out, an exception included. PastePriceScheme uses the
    // same manager, and a quotation's random percent would otherwise carry over into the next
    // paste.
    struct TRestore {
        TBlockManForPrice& Man;
        bool Resolve;
        int Percent;
        ~TRestore() {
            Man.ResolveCostSys = Resolve;
            Man.RandomPercent = Percent;
        }
    } restore{*PriceCopyMan, PriceCopyMan->ResolveCostSys, PriceCopyMan->RandomPercent};
    PriceCopyMan->ResolveCostSys = ResolveCostSys;
    PriceCopyMan->RandomPercent = RandomPercent;
    bool applied = false;
    if (OwnUndo) {
        // The command's scope closes before the recount below. Commit can still fail, so its
        // result replaces the one from the apply.
        TBQCommandScope command(*TreeMan, Caption);
        applied = PriceCopyMan->ApplySchemeFrom(Stream, Mode, false);
        if (applied)
            applied = command.Commit();
        else if (!PriceCopyMan->LastError().empty())
            command.Fail(PriceCopyMan->LastError());
    } else {
        // The outer command belongs to the caller, so nothing is committed here. An apply that
        // returned true still counts as failed once that command is marked as failed.
        applied = PriceCopyMan->ApplySchemeFrom(Stream, Mode, false) && !TreeMan->CommandFailed();
    }
    if (!applied) return false;
    TreeMan->Recount();
    UpdateCounts();
    return true;
}

bool TBQMainForm::ApplySchemeRecord(const std::string& Code, const std::string& Name,
                                    const std::string& Characteristics, const std::string& WorkContents,
                                    const std::string& Unit, const std::string& Remark, int UnusedA,
                                    int UnusedB, int Level, std::uint8_t Scope) {
    if (!TreeMan) return false;
    const bool applied = TreeMan->ApplySchemeConditions(Code, Name, Characteristics, WorkContents, Unit,
                                                        Remark, UnusedA, UnusedB, Level, Scope);
    // The attribute form would otherwise go on showing the texts from before the change.
    if (applied) RefreshAttrTexts();
    return applied;
}

// ---- 保存组价 and 调用组价

bool TBQMainForm::SaveSchemes() {
    if (!TreeMan || !TreeMan->FocusedItem || PricingMode == 1 || !PricingSchemeModule || !tlBQ) return false;
    // Saves whatever row has the focus. The stream is rewound because the export has just written
    // to it.
    const auto saveOne = [this] {
        rtl::TMemoryStream stream;
        iodata::TBQItem* item = nullptr;
        int isDivision = 0;
        if (!ExportSchemeStream(&stream, item, isDivision) || !item) return false;
        stream.SetPosition(0);
        const bool saved = PricingSchemeModule->SaveScheme(isDivision, item->Code, &stream, item->Total,
                                                           item->Quantity, item->Price, item->Unit,
                                                           item->ContentText, item->AttrText, item->Name);
        // Runs whether or not the save succeeded.
        LoadAttrCases(item);
        return saved;
    };
    // References instead of bare pointers: a row that has gone by the time its turn comes yields
    // null and is skipped.
    std::vector<treelist::TNodeRef> rows;
    for (treelist::TdxTreeListNode* row : tlBQ->SelectedNodes()) {
        const int kind = KindOfRow(row);
        if (kind == ikBranch || kind == ikBQ || kind == ikRation || kind == ikSubRation)
            rows.emplace_back(row);
    }
    if (rows.size() <= 1) {
        // The focused row alone.
        if (!saveOne()) return false;
        common::ShowInforMsg("保存组价方案成功!");
        return true;
    }
    tlBQ->ClearSelection();
    bool all = true;
    for (treelist::TNodeRef& ref : rows) {
        treelist::TdxTreeListNode* row = ref.Get();
        if (!row) continue;
        tlBQ->ClearSelection();
        row->SetFocused(true);
        row->SetSelected(true);
        // After the first failure the loop saves nothing more, but schemes already stored stay
        // stored.
        if (all) all = saveOne();
    }
    tlBQ->ClearSelection();
    // Each export changed the selection, so the collected rows are selected again. The focus is
    // not moved back.
    for (treelist::TNodeRef& ref : rows)
        if (treelist::TdxTreeListNode* row = ref.Get()) row->SetSelected(true);
    if (all) common::ShowInforMsg("保存组价方案成功!");
    return all;
}

void TBQMainForm::btnSaveBQSchemeClick(vcl::TComponent*) {
    SaveSchemes();
}

void TBQMainForm::btnReadBQSchemeClick(vcl::TComponent*) {
    treelist::TdxTreeListNode* row = tlBQ ? tlBQ->FocusedNode() : nullptr;
    const iodata::TBQItem* item = ItemOf(NodeOfRow(row));
    if (!item || !PricingSchemeModule || PricingMode != 0 || !TreeMan) return;
    const iodata::TBQItem* focused = TreeMan->FocusedItem;
    // The tree manager's focused item decides between division and bill-item schemes, while code,
    // name and attributes come from the grid's focused row.
    PricingSchemeModule->ShowSchemes(focused && focused->Kind == ikBranch, item->Code, item->Name,
                                     item->AttrText);
}

bool TBQMainForm::CopyPriceScheme() {
    if (!PriceCopyMan || !TreeMan || !tlBQ) return false;
    const iodata::TBQItem* item = TreeMan->FocusedItem;
    if (!item || item->Kind != ikBQ) return false;
    const bool copied = PriceCopyMan->CopyScheme(tlBQ);
    if (!copied && !PriceCopyMan->LastError().empty()) common::ShowErrorMsg(PriceCopyMan->LastError());
    // Set after a failed copy too, since the button depends on the manager holding a block and not
    // on this attempt.
    btnPasteBQ->SetEnabled(TreeFilled() && PriceCopyMan->HasPriceBlock());
    return copied;
}

bool TBQMainForm::PastePriceScheme(int Mode) {
    if (!PriceCopyMan || !TreeMan || !tlBQ) return false;
    PriceCopyMan->UseResPrice = GetBlockUseResPrice(TreeMan->Options);
    bool pasted = false;
    {
        // The braces end the command before the recount.
        TBQCommandScope command(*TreeMan, "应用清单组价");
        pasted = PriceCopyMan->PasteSchemeFromFile(tlBQ, Mode, false);
        if (pasted)
            pasted = command.Commit();
        else if (!PriceCopyMan->LastError().empty())
            command.Fail(PriceCopyMan->LastError());
    }
    if (pasted) TreeMan->Recount();
    UpdateCounts();
    return pasted;
}

void TBQMainForm::btnCopyBQClick(vcl::TComponent*) {
    if (btnCopyBQ->Visible()) CopyPriceScheme();
}

void TBQMainForm::btnPasteBQClick(vcl::TComponent*) {
    if (!btnPasteBQ->Visible() || !TreeMan) return;
    // Comes before the dialog, so an unfinished new row is given up even when the user then
    // cancels.
    TreeMan->CancelNewRow();
    TKindSelectForm form;
    if (form.ShowModal() != vcl::mrOk) return;
    PastePriceScheme(form.Mode());
}

// ---- online quotations

int TBQMainForm::QuoteRandomPercent() const {
    if (!OnlineQuoteModule) return 0;
    std::string text;
    OnlineQuoteModule->GetSetting("RandomPercent", text);
    const int percent = rtl::StrToIntDef(text, 0);
    // Held to 0 to 99: "-5" gives 0, "150" gives 99, and text that is no number gives 0 by the
    // default above.
    return percent < 0 ? 0 : percent > 99 ? 99 : percent;
}

void TBQMainForm::ApplyOnlineQuote(vcl::TComponent*, rtl::TStream* Quote) {
    if (!TreeMan || !Quote || !TreeMan->FocusedItem) return;
    // An item without a price is overwritten without asking.
    if (TreeMan->FocusedItem->Price > 0 &&
        common::ShowQueryMsg("是否覆盖当前的清单组价方案？", false, "提示") != common::mrYes)
        return;
    GuardedCall([&] { ApplySchemeStream(Quote, 0, 2, true, "应用在线报价", true, QuoteRandomPercent()); });
}

void TBQMainForm::ApplyOnlineQuoteToAll(vcl::TComponent*, bool Apply) {
    // A failure ends the batch with its message (the step rolled back), not in the control.
    GuardedCall([&] { ApplyQuotesToAll(Apply, true); });
}

// Returns the number of items applied: 0 when only codes are sent or when the commit fails.
// Cancelling stops the loop, but what was applied until then still goes to the commit.
int TBQMainForm::ApplyQuotesToAll(bool Apply, bool FromRoot) {
    if (!OnlineQuoteModule || !TreeMan || !tlBQ) return 0;
    QuoteCancelled = false;
    std::vector<treelist::TNodeRef> rows;
    // Rows are gathered before the first apply, so changes to the tree cannot disturb the walk.
    const auto collect = [&](auto& self, treelist::TdxTreeListNode* row) -> void {
        if (KindOfRow(row) == ikBQ) rows.emplace_back(row);
        for (int i = 0; i < row->Count(); ++i)
            self(self, row->Items(i));
    };
    // From the start row to the end of the grid, in grid order.
    treelist::TdxTreeListNode* start = FromRoot ? TreeMan->RootRow.Get() : TreeMan->ContextRow.Get();
    if (!start) start = tlBQ->TopNode();
    for (treelist::TdxTreeListNode* row = start; row;) {
        collect(collect, row);
        // Climbs to the nearest ancestor with a next sibling. Starting at a1 in A(a1, a2), B, the
        // walk takes a1, a2, then climbs to A and goes on to B.
        while (row && !row->GetNextSibling())
            row = row->Parent();
        if (row) row = row->GetNextSibling();
    }
    if (rows.empty()) return 0;

    struct TRestore {
        TBQMainForm& Form;
        int CollectKind;
        ~TRestore() {
            if (Form.OnlineQuoteControl) Form.OnlineQuoteControl->SetProgress(-1);
            if (Form.ResSumModule) Form.ResSumModule->CollectKind = CollectKind;
        }
    } restore{*this, ResSumModule ? ResSumModule->CollectKind : 0};
    if (ResSumModule) {
        std::string kind;
        OnlineQuoteModule->GetSetting("ResCollectKind", kind);
        ResSumModule->CollectKind = rtl::StrToIntDef(kind, 0);
    }
    OnlineQuoteModule->BindControl(OnlineQuoteControl.get());
    // Read once, so the whole batch uses one percent.
    const int percent = QuoteRandomPercent();
    int applied = 0;
    std::vector<std::string> failed;
    {
        TBQCommandScope command(*TreeMan, "应用在线报价");
        const std::size_t n = rows.size();
        for (std::size_t i = 0; i < n && TreeMan && !QuoteCancelled; ++i) {
            // Counts the item being started: of 8 items the first shows 12 and the last 100.
            if (OnlineQuoteControl) OnlineQuoteControl->SetProgress(static_cast<int>((i + 1) * 100 / n));
            treelist::TdxTreeListNode* row = rows[i].Get();
            const iodata::TBQItem* item = ItemOf(NodeOfRow(row));
            if (!item) continue;
            // The code as the row shows it (without the edition's leading zeros).
            const std::string code = DisplayCode(*item, TreeMan->ShowCodeSerial, TreeMan->ZeroPrefixCodes);
            // ApplySchemeStream takes no row and works on the context item, so the focus has to
            // reach this row first.
            row->MakeVisible();
            tlBQ->ClearSelection();
            row->SetFocused(true);
            row->SetSelected(true);
            if (!Apply) {
                OnlineQuoteModule->SendCodes({code});
                continue;
            }
            std::unique_ptr<rtl::TStream> quote = OnlineQuoteModule->GetQuoteStream(code, true);
            if (!quote || QuoteCancelled) continue; // no quotation for this code
            if (ApplySchemeStream(quote.get(), 0, 2, false, {}, true, percent))
                ++applied;
            else
                failed.push_back(code +
                                 (PriceCopyMan->LastError().empty() ? "" : "：" + PriceCopyMan->LastError()));
            // The shared command has failed, so the remaining items are left alone and Commit
            // settles the outcome.
            if (TreeMan->CommandFailed()) break;
        }
        if (!command.Commit()) return 0;
    }
    if (!failed.empty()) {
        std::string text = "以下清单未能应用在线报价：";
        for (const std::string& line : failed)
            text += "\n" + line;
        common::ShowInforMsg(text);
    }
    if (applied > 0) {
        TreeMan->Recount();
        UpdateCounts();
    }
    return applied;
}

} // namespace quantor
