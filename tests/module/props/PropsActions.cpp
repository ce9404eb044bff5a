// The table of user actions the properties run over. A new command joins with one line:
// its name, where it starts (Prepare) and what the user does (Run).
#include "PropsFixture.h"
#include "platform/zip/ZipFixture.h"

#include "PropsAttrLists.h"
#include "common/Dialogs.h"
#include "common/PathUtils.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/BQStreams.h"
#include "iodata/ResSumTable.h"
#include "iodata/Tabletypes.h"
#include "rtl/Convert.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "rtl/Streams.h"
#include "suite/ProjectVariablesModule.h"
#include "tbx/TBX.h"
#include "tools/BQTreeManEx.h"
#include "tools/BqBlockMan.h"
#include "tools/QtyExpressFile.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/AppRateFrm.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"
#include "ui/BQQtyExpressFrm.h"
#include "ui/BqEditMan.h"
#include "ui/ExactModifyPriceFrm.h"
#include "ui/KindSelectFrm.h"
#include "vcl/Forms.h"
#include "vcl/Keyboard.h"
#include "vcl/StdCtrls.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace propstest {

namespace {

namespace col = quantor::bqcol;
using TStep = std::function<bool(TBillBuilder&)>;

// The row of a seeded record is made the current one (a click).
TStep At(const std::string& name) {
    return [name](TBillBuilder& b) { return b.Click(b.ID(name)); };
}
// Then: a key stroke through the host, a toolbar item.
// The insert keys act while their menu items are enabled, as the menu last left them: the
// user has dropped the toolbar's insert menu down at the current row before.
void DropInsertMenu(TBillBuilder& b) {
    b.Module().MainForm()->btnInsert->DoPopup();
}
TStep AtThenKey(const std::string& name, std::uint16_t key, std::uint16_t shift) {
    return [name, key, shift](TBillBuilder& b) {
        if (!b.Click(b.ID(name))) return false;
        DropInsertMenu(b);
        b.PressHostKey(key, shift);
        return true;
    };
}
TStep Key(std::uint16_t key, std::uint16_t shift) {
    return [key, shift](TBillBuilder& b) {
        DropInsertMenu(b);
        b.PressHostKey(key, shift);
        return true;
    };
}
// An item of the toolbar's insert menu: the menu dropped down, the item clicked.
TStep Button(tbx::TTBXItem* quantor::TBQMainFormComponents::*item) {
    return [item](TBillBuilder& b) {
        DropInsertMenu(b);
        tbx::TTBCustomItem* button = b.Module().MainForm()->*item;
        if (!button || !button->Enabled()) return false;
        button->Click();
        return true;
    };
}
// The cell of a seeded record typed and left.
TStep Cell(const std::string& name, int column, const std::string& text) {
    return [name, column, text](TBillBuilder& b) { return b.Type(b.RowOf(b.ID(name)), column, text); };
}
// The code typed into the pending row the add command opened.
TStep PendingCode(const std::string& text) {
    return [text](TBillBuilder& b) { return b.Type(b.Man().PendingRow.Get(), col::Code, text); };
}
TStep LibraryBills(std::vector<std::string> codes) {
    return [codes](TBillBuilder& b) {
        iodata::TBQRecArray recs;
        for (const std::string& code : codes)
            recs.push_back(b.Sample().Bill(code));
        return b.Man().AddBqRecs(recs, b.Sample().BQLibrary);
    };
}
// Norm records, each "code" or "code@work content".
TStep LibraryNorms(std::vector<std::string> codes) {
    return [codes](TBillBuilder& b) {
        iodata::TRatInfoRecArray recs;
        for (const std::string& text : codes) {
            iodata::TRatInfoRec rec;
            const std::size_t at = text.find('@');
            rec.Code = text.substr(0, at);
            if (at != std::string::npos) rec.WorkContent = text.substr(at + 1);
            recs.push_back(rec);
        }
        return b.Man().AddRationRecs(recs, b.Sample().RationLibrary);
    };
}
// A direct-entry row at the current row, in the grid that shows it.
bool InsertDirect(TBillBuilder& b) {
    treelist::TdxTreeListNode* row = b.Man().FocusedRow.Get();
    return row && b.Man().InsertDirect(row->Owner());
}

// The delete question answered Yes, then an item of the grid's popup menu, an item of the
// toolbar, or a key.
TStep Answered(TStep step) {
    return [step](TBillBuilder& b) {
        b.Dialogs().QueueAnswer(common::mrYes);
        return step(b);
    };
}
TStep PopupItem(tbx::TTBXItem* quantor::TBQMainFormComponents::*item) {
    return Answered([item](TBillBuilder& b) {
        treelist::TdxTreeListNode* row = b.Man().FocusedRow.Get();
        quantor::TBQMainForm* form = b.Module().MainForm();
        form->pmBq->SetPopupComponent(row ? row->Owner() : nullptr);
        form->pmBq->Popup(0, 0);
        tbx::TTBCustomItem* button = form->*item;
        if (!button->Visible() || !button->Enabled()) return false;
        button->Click();
        return true;
    });
}
// 修改清单单价 from the popup menu at the current bill item: the dialog answered with the
// item's price + Delta in the mode.
TStep Fitted(int mode, double delta) {
    return [mode, delta](TBillBuilder& b) {
        const iodata::TIoMemNode* node = b.Man().FocusedNode;
        const double price = node && node->Item() ? node->Item()->Price : 0;
        vcl::TModalRunnerScope runner([&](vcl::TForm& f) {
            auto* form = dynamic_cast<quantor::TExactModifyPriceForm*>(&f);
            if (!form) return f.SetModalResult(vcl::mrCancel);
            form->Edit2->SetText(rtl::FormatFixed(price + delta, 2));
            form->SetMode(mode);
            form->btnOK->Click();
        });
        treelist::TdxTreeListNode* row = b.Man().FocusedRow.Get();
        quantor::TBQMainForm* window = b.Module().MainForm();
        window->pmBq->SetPopupComponent(row ? row->Owner() : nullptr);
        window->pmBq->Popup(0, 0);
        if (!window->btnExactModifyBqPrice->Visible() || !window->btnExactModifyBqPrice->Enabled())
            return false;
        window->btnExactModifyBqPrice->Click();
        return true;
    };
}
// The module's slot 65 with fee requests of the codes (10 %, split 50/30/20).
TStep AddiFees(std::vector<std::string> codes) {
    return [codes](TBillBuilder& b) {
        iodata::TAddiFeeRecArray recs;
        for (const std::string& code : codes) {
            iodata::TAddiFeeRec r;
            r.Code = code;
            r.Name = code + " 增加费";
            r.Rate = 10;
            r.LabourRate = 50;
            r.MaterialRate = 30;
            r.MachineRate = 20;
            recs.push_back(r);
        }
        b.Module().ApplyAddiFees(recs);
        return true;
    };
}
// A host text command (MOVEUP, MOVEDOWN, MOVELEFT, MOVERIGHT); the host takes the answer 1.
TStep Host(const std::string& command) {
    return [command](TBillBuilder& b) { return b.Module().ExecCommand(command, 0, 0) == 1; };
}
// The row of a seeded record dragged with the mouse onto another's row, Ctrl held or not.
TStep Drag(const std::string& name, const std::string& onto, bool ctrl = false) {
    return [name, onto, ctrl](TBillBuilder& b) {
        if (!b.Click(b.ID(name))) return false;
        treelist::TdxTreeListNode* from = b.RowOf(b.ID(name));
        treelist::TdxTreeListNode* to = b.RowOf(b.ID(onto));
        if (!from || !to) return false;
        to->MakeVisible();
        const int y = to->Owner()->NodeTop(to);
        if (y < 0) return false;
        const vcl::TShiftState keys = vcl::Application->KeyboardState();
        vcl::Application->SetKeyboardState(ctrl ? vcl::ssCtrl : 0);
        const bool dropped =
            treelist::DragAndDrop(*from->Owner(), *to->Owner(), 4, y + to->Owner()->DefaultRowHeight / 2);
        vcl::Application->SetKeyboardState(keys);
        return dropped;
    };
}

// An item of the popup menu, opened on the grid of the current row; Answer: how its
// question is answered, 0 for none.
TStep PopupAnswered(tbx::TTBXItem* quantor::TBQMainFormComponents::*item, int answer = 0) {
    return [item, answer](TBillBuilder& b) {
        treelist::TdxTreeListNode* row = b.Man().FocusedRow.Get();
        if (!row) return false;
        row->Owner()->ContextPopup(0, 0);
        tbx::TTBCustomItem* button = b.Module().MainForm()->*item;
        if (!button || !button->Enabled() || !button->Visible()) return false;
        if (answer) b.Dialogs().QueueAnswer(answer);
        button->Click();
        return true;
    };
}

// The row is made current and main materials go in as resource rows, made the way the
// resource-usage side makes them.
TStep AtWithResourceRows(const std::string& name) {
    return [name](TBillBuilder& b) {
        quantor::TBQTreeMan& man = b.Man();
        man.MainResAsChild = false;
        man.OnCreateResItem = [](iodata::TBQItemTable* table, const std::string& code,
                                 iodata::TResourceRec& rec, const std::string& parentID, int seq,
                                 double quantity, std::unique_ptr<iodata::TBQItem>& item) {
            item = table->NewItem();
            item->Kind = quantor::ikResource;
            item->Code = item->LibCode = code;
            item->Name = rec.Name;
            item->Unit = rec.Unit;
            item->ParentID = parentID;
            item->Seq = seq;
            item->Quantity = quantity;
        };
        return b.Click(b.ID(name));
    };
}

// The row is made current; its norm item N3 uses its steel as the resource side keeps it (a
// summary record, a usage entry, both stored), and the resource side takes a kept resource
// back as a new usage entry.
TStep AtWithKeptSteel(const std::string& name) {
    return [name](TBillBuilder& b) {
        iodata::TResourceRec rec;
        rec.Code = "01010101";
        rec.Name = "钢筋";
        rec.Unit = "t";
        rec.Price = 4250;
        auto* table = b.Io().GetIoTable<iodata::TResSumTable>();
        iodata::TResSum* res = table->FindCode(rec.Code);
        if (!res) res = table->AppendByRec(rec, 0);
        if (!res) return false;
        res->Flags = iodata::rfMainMaterial;
        if (!table->SaveRecord(*res)) return false;
        iodata::TBQItem* steel = b.Item(b.ID("N3"));
        steel->ResUsage().Add({}, 1.02, rec.Code);
        if (!steel->Save()) return false;
        quantor::TBQTreeMan& man = b.Man();
        man.OnAddResToRation = [&man](quantor::TBQTreeMan*, iodata::TBQItem* Ration, iodata::TBQItem* Res,
                                      bool, bool& Ok) {
            Ration->ResUsage().Add({}, 1, Res->Code);
            man.SyncMainResRows(man.Tree->FindNode(Ration->ID), Ration);
            Ok = true;
        };
        return b.Click(b.ID(name));
    };
}
// Blocks: the named row copied with 块复制 from the popup menu, then the target row made
// current; the paste is the action.
TStep CopiedThenAt(const std::string& copied, const std::string& target) {
    return [copied, target](TBillBuilder& b) {
        return At(copied)(b) && PopupAnswered(&quantor::TBQMainForm::btnBlockCopy)(b) && At(target)(b);
    };
}
// The named row saved as a block file, then the target made current; the action applies the
// file (套用块文件) through the open dialog.
std::string BlockFilePath(TBillBuilder& b) {
    return b.Module().MainForm()->GetBlockMan()->SwapFile() + ".test.blc";
}
TStep SavedThenAt(const std::string& saved, const std::string& target) {
    return [saved, target](TBillBuilder& b) {
        if (!At(saved)(b)) return false;
        if (!b.Module().MainForm()->GetBlockMan()->SaveBlockFile(&b.Grid(), BlockFilePath(b))) return false;
        return At(target)(b);
    };
}
bool LoadBlockFile(TBillBuilder& b) {
    b.Dialogs().QueueFile(BlockFilePath(b));
    return PopupAnswered(&quantor::TBQMainForm::btnBlockLoad)(b);
}
// Pricing schemes: the named bill item's composition copied with 复制清单组价, the target made
// current; the action is 粘贴清单组价 with the scope dialog answered with Mode.
TStep SchemeCopiedThenAt(const std::string& copied, const std::string& target) {
    return [copied, target](TBillBuilder& b) {
        return At(copied)(b) && PopupAnswered(&quantor::TBQMainForm::btnCopyBQ)(b) && At(target)(b);
    };
}
TStep SchemePasted(int mode) {
    return [mode](TBillBuilder& b) {
        vcl::TModalRunnerScope runner([mode](vcl::TForm& form) {
            auto* scope = dynamic_cast<quantor::TKindSelectForm*>(&form);
            if (!scope) return form.SetModalResult(vcl::mrCancel);
            scope->SetMode(mode);
            scope->btnOk->Click();
        });
        return PopupAnswered(&quantor::TBQMainForm::btnPasteBQ)(b);
    };
}
// A scheme stream the host exported (slot 57) from the named row, then the target made current;
// the action hands it back through slot 58.
std::string& ExportedScheme() {
    static std::string bytes;
    return bytes;
}
TStep SchemeExportedThenAt(const std::string& exported, const std::string& target) {
    return [exported, target](TBillBuilder& b) {
        if (!At(exported)(b)) return false;
        rtl::TMemoryStream stream;
        if (!b.Module().ExportSchemeStream(&stream, 0)) return false;
        ExportedScheme() = stream.Bytes();
        return At(target)(b);
    };
}
bool SchemeStreamApplied(TBillBuilder& b) {
    rtl::TMemoryStream stream(ExportedScheme());
    return b.Module().ApplySchemeStream(&stream, 0, 1, 2);
}
// ---- standard projects and component items

// The chain the host's standard-project picker hands over: the first division reused by name,
// a new bill item from the library under it.
bool StandProjectChain(TBillBuilder& b) {
    iodata::TBQRec division;
    division.Name = b.Item(b.ID("D1"))->Name;
    division.Level = 1;
    iodata::TBQRec bill = b.Sample().Bill("010103001");
    bill.Level = 2;
    return b.Module().AddBQItems({division, bill}, b.Sample().BQLibrary, true, 0);
}
// A template file of the bill as it stands, with a division more; then the bill is
// reopened as it was.
std::string StandFile() {
    return ::testing::TempDir() + "/props-stand-" + std::to_string(::getpid()) + ".sbq";
}
bool SaveStandFile(TBillBuilder& b) {
    return b.Man().SaveStandTree(StandFile()) && b.Click(b.ID("B2"));
}
bool ApplyStandFile(TBillBuilder& b) {
    b.Dialogs().QueueAnswer(common::mrYes);
    b.Dialogs().QueueFile(StandFile());
    treelist::TdxTreeListNode* row = b.Man().FocusedRow.Get();
    if (!row) return false;
    row->Owner()->ContextPopup(0, 0);
    tbx::TTBCustomItem* button = b.Module().MainForm()->btnBqStandLoad2;
    if (!button->Enabled() || !button->Visible()) return false;
    button->Click();
    return b.Io().UndoCaption() == "分部分项 - 套用标准项目";
}
// Quotations: the open project itself, as the host last saved it, with B1 quoted for twice
// its quantity and X1 at another price, written to a folder of its own.
std::string QuoteFile() {
    return ::testing::TempDir() + "/props-quote-" + std::to_string(::getpid()) + "/报价.qdb";
}
bool WriteQuoteFile(TBillBuilder& b) {
    const std::string file = QuoteFile();
    if (!b.Io().Checkpoint()) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::filesystem::copy_file(b.Io().FileName(), file, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    const std::string sql = "UPDATE BQItem SET Quantity = Quantity * 2 WHERE ID = '" + b.ID("B1") +
                            "'; UPDATE BQItem SET Price = 620, Total = 620 WHERE ID = '" + b.ID("X1") + "';";
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok && b.Click(b.ID("B2"));
}
// The same quotation zipped, as a user sends it on.
std::string QuoteArchive() {
    return ::testing::TempDir() + "/props-quote-" + std::to_string(::getpid()) + "/报价.zip";
}
bool WriteQuoteArchive(TBillBuilder& b) {
    if (!WriteQuoteFile(b)) return false;
    zipfixture::WriteZip(QuoteArchive(), {{"报价.FDB", zipfixture::ReadAll(QuoteFile())}});
    return true;
}
TStep QuotationApplied(const std::string& file) {
    return [file](TBillBuilder& b) {
        b.Dialogs().QueueAnswer(common::mrYes);
        b.Dialogs().QueueFile(file);
        b.Module().MainForm()->btnLoadOtherFile->Click();
        return b.Io().UndoCaption() == "分部分项 - 有效报价文件";
    };
}
// The bill saved as a standard project, then a bill item renamed and given another unit; the
// tidying gives both back from the standard project.
bool SaveStandFileAndRename(TBillBuilder& b) {
    return b.Man().SaveStandTree(StandFile()) && Cell("B1", col::Name, "平整场地(自编)")(b) &&
           Cell("B1", col::Unit, "项")(b) && b.Click(b.ID("B2"));
}
bool TidyToStandFile(TBillBuilder& b) {
    b.Dialogs().QueueFile(StandFile());
    tbx::TTBCustomItem* button = b.Module().MainForm()->btnApplyScheme;
    if (!button->Enabled() || !button->Visible()) return false;
    button->Click();
    return b.Io().UndoCaption() == "分部分项 - 应用标准项目";
}
// A component of two resources for the bill item of that name (a new one when none has it).
TStep Component(const std::string& name, const std::string& content) {
    return [name, content](TBillBuilder& b) {
        iodata::TEMRec rec;
        rec.Key = "EM-1";
        rec.Name = name;
        rec.ContentName = content;
        for (const auto& [code, res] : b.Sample().Resources) {
            rec.Resources.push_back(res);
            rec.Resources.back().Quantity = 2;
            if (rec.Resources.size() == 2) break;
        }
        return b.Module().AddComponentBQ(rec);
    };
}

// The spreadsheet import from the popup menu: the file dialog answered with a CSV file of
// Text, the import dialog confirmed as it comes up (in the update mode with Update).
TStep ImportSheet(std::string Text, bool Update = false) {
    return [Text, Update](TBillBuilder& b) {
        static testsupport::TempDir folder;
        const std::string path = folder.File("import.csv");
        rtl::WriteFileAtomic(path, Text);
        b.Dialogs().QueueFile(path);
        bool shown = false;
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            shown = true;
            if (Update) form.Find<vcl::TRadioButton>("rbUpdate")->SetChecked(true);
            form.SetModalResult(vcl::mrOk);
        });
        treelist::TdxTreeListNode* row = b.Man().FocusedRow.Get();
        if (!row) return false;
        row->Owner()->ContextPopup(0, 0);
        tbx::TTBCustomItem* button = b.Module().MainForm()->btnExcel;
        if (!button->Enabled() || !button->Visible()) return false;
        button->Click();
        return shown;
    };
}

// A popup item whose modal form is answered OK with an edit's text.
TStep PopupForm(tbx::TTBXItem* quantor::TBQMainFormComponents::*Item, std::string Edit, std::string Text) {
    return [Item, Edit, Text](TBillBuilder& b) {
        bool shown = false;
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            shown = true;
            if (auto* edit = form.Find<vcl::TEdit>(Edit)) edit->UserEdit(Text);
            form.SetModalResult(vcl::mrOk);
        });
        return PopupAnswered(Item)(b) && shown;
    };
}

// The resource-usage side's replacement of a code, as a fake: the usage entry takes the new
// code and the norm item is saved.
bool FakeCodeReplacement(TBillBuilder& b) {
    iodata::TBQItem* n3 = b.Item(b.ID("N3"));
    iodata::TBQResUsageItem entry;
    entry.Code = "01010101";
    entry.Usage = 1.02;
    n3->ResUsage().Items.push_back(entry);
    b.Man().OnResCodeEntered = [](quantor::TBQTreeMan* man, iodata::TBQItem* item, const std::string& old,
                                  const iodata::TResourceRec& rec, bool& ok) {
        for (iodata::TBQResUsageItem& entry : item->ResUsage().Items)
            if (entry.Code == old) entry.Code = rec.Code;
        ok = man->SaveOrFail(item);
    };
    return b.Man().SaveOrFail(n3);
}
// N3 uses the brick at 1.02 per unit; the consumption handler scales every usage by the
// material factor and saves the item.
bool FakeConsumption(TBillBuilder& b) {
    iodata::TBQItem* n3 = b.Item(b.ID("N3"));
    iodata::TBQResUsageItem entry;
    entry.Code = "01010101";
    entry.Usage = 1.02;
    n3->ResUsage().Items.push_back(entry);
    quantor::TBQTreeMan* man = &b.Man();
    b.Man().OnResRecChanged = [man](iodata::TBQItem* item, const suite::TConsumptionFactors& factors, bool&) {
        for (iodata::TBQResUsageItem& usage : item->ResUsage().Items)
            usage.Usage *= factors.Values[1];
        man->SaveOrFail(item);
    };
    return b.Man().SaveOrFail(n3);
}
// The adjustment view of the small-area adjustment: the shown norm item takes (or loses) an
// entry of the ID in its conversion list.
void FakeSmallAreaView(TBillBuilder& b) {
    auto shown = std::make_shared<iodata::TBQItem*>(nullptr);
    quantor::TBQTreeManEx& ex = *b.Module().TreeManEx;
    quantor::TBQTreeMan* man = &b.Man();
    ex.OnRationAdjustRefresh = [shown](iodata::TBQItem* item) { *shown = item; };
    ex.OnApplyRationAdjust = [shown, man](int id, const suite::TAdjustFactors& f) {
        iodata::TBQConvItem entry;
        entry.Code = std::to_string(id);
        entry.Factor = f.Values[1];
        (*shown)->ConvList().Items.push_back(entry);
        man->SaveOrFail(*shown);
    };
    ex.OnCancelRationAdjust = [shown, man](int id) {
        std::erase_if((*shown)->ConvList().Items,
                      [&](const iodata::TBQConvItem& c) { return c.Code == std::to_string(id); });
        man->SaveOrFail(*shown);
    };
}
// A popup item whose modal form is answered OK with the texts of its edits.
TStep PopupForm2(tbx::TTBXItem* quantor::TBQMainFormComponents::*Item,
                 std::vector<std::pair<std::string, std::string>> Edits) {
    return [Item, Edits](TBillBuilder& b) {
        bool shown = false;
        vcl::TModalRunnerScope runner([&](vcl::TForm& form) {
            shown = true;
            for (const auto& [name, text] : Edits)
                if (auto* edit = form.Find<vcl::TEdit>(name)) edit->UserEdit(text);
            form.SetModalResult(vcl::mrOk);
        });
        return PopupAnswered(Item)(b) && shown;
    };
}

// ---- characteristics pane
// An item of the characteristics pane's toolbar, its question answered with Answer (0: none).
TStep AttrItem(tbx::TTBXItem* quantor::TBQAttrForm::*item, int answer = 0) {
    return [item, answer](TBillBuilder& b) {
        quantor::TBQAttrForm* pane = b.Module().MainForm()->GetAttrForm();
        tbx::TTBCustomItem* button = pane ? pane->*item : nullptr;
        if (!button || !button->Enabled() || !button->Visible()) return false;
        if (answer) b.Dialogs().QueueAnswer(answer);
        button->Click();
        return true;
    };
}
// The characteristic text typed into the pane's memo, then the memo left.
TStep AttrTyped(const std::string& text) {
    return [text](TBillBuilder& b) {
        quantor::TBQAttrForm* pane = b.Module().MainForm()->GetAttrForm();
        if (!pane || !pane->memAtrrCon->UserEdit(text)) return false;
        pane->memAtrrCon->OnExit(pane->memAtrrCon);
        return true;
    };
}

// ---- quantity-expression sheet
quantor::TBQQtyExpressForm* QtySheet(TBillBuilder& b) {
    return b.Module().MainForm()->GetQtyExpressForm();
}
// The expression typed into a new row of the sheet through the grid's editor.
bool TypeExpression(TBillBuilder& b, const std::string& text) {
    quantor::TBQQtyExpressForm* sheet = QtySheet(b);
    if (!sheet || !sheet->btnAdd->Enabled()) return false;
    sheet->btnAdd->Click();
    treelist::TdxTreeList* grid = sheet->tlQty;
    grid->SetFocusedColumnIndex(quantor::qtycol::Express);
    return grid->ShowEditor() && grid->SetEditingText(text) && grid->CloseEditor() && !sheet->PendingRow();
}
// The item with two expression rows of its own (stored as they stand), then focused.
TStep QtyRowsAt(const std::string& name) {
    return [name](TBillBuilder& b) {
        iodata::TBQItem* item = b.Item(b.ID(name));
        item->Express().Add("2*3");
        item->Express().Add("4.5");
        return item->Express().Calc() && item->Save() && b.Click(b.ID(name));
    };
}
std::string QtySheetFile() {
    return quantor::TBQQtyExpressForm::ExpressFileFolder() + "/props.QEXS";
}

constexpr std::uint16_t Ctrl = vcl::ssCtrl;
using quantor::TBQMainForm;

} // namespace

// ---- summary sums and highway fees: the bill as a project that has them

// A record changed by a test's preparation, saved and shown as it now stands.
bool SaveShown(TBillBuilder& b, const std::string& name) {
    iodata::TBQItem* item = b.Item(b.ID(name));
    if (!item || !item->Save()) return false;
    if (treelist::TdxTreeListNode* row = b.RowOf(b.ID(name)))
        b.Man().DoSyncGuiNode(row, b.Module().GetMemTree()->FindNode(b.ID(name)));
    return true;
}

// N1 and N2 consume the formwork-support steel; B3 is the bill item "MBZC" that gathers it,
// and the usage side takes the material out of a norm item when asked.
bool PrepareFormwork(TBillBuilder& b) {
    iodata::TResourceRec rec;
    rec.Code = "38021001";
    rec.Name = "模板钢支撑";
    rec.Unit = "kg";
    rec.Price = 4.6;
    iodata::TResSum* res = b.Io().GetIoTable<iodata::TResSumTable>()->AppendByRec(rec, 0);
    if (!res) return false;
    for (const char* norm : {"N1", "N2"}) {
        iodata::TBQItem* item = b.Item(b.ID(norm));
        item->ResUsage().Add(res->ID, 2.5, rec.Code);
        if (!SaveShown(b, norm)) return false;
    }
    iodata::TBQItem* bill = b.Item(b.ID("B3"));
    bill->Code = "MBZC";
    if (!SaveShown(b, "B3")) return false;
    b.Man().OnBeforeDeleteRes = [](quantor::TBQTreeMan*, iodata::TBQItem* Ration, const std::string& Code,
                                   int, bool& Allow) {
        iodata::TBQResUsageStream& usage = Ration->ResUsage();
        for (int i = usage.FindCode(Code); i >= 0; i = usage.FindCode(Code))
            usage.Delete(static_cast<std::size_t>(i));
        Allow = Ration->Save();
    };
    b.Man().OnCreateResItem = [](iodata::TBQItemTable* table, const std::string& code,
                                 iodata::TResourceRec& r, const std::string& parentID, int seq,
                                 double quantity, std::unique_ptr<iodata::TBQItem>& item) {
        item = table->NewItem();
        item->Kind = quantor::ikResource;
        item->Code = item->LibCode = code;
        item->Name = r.Name;
        item->Unit = r.Unit;
        item->Price = r.Price;
        item->ParentID = parentID;
        item->Seq = seq;
        item->Quantity = quantity;
    };
    b.Io().ClearUndo();
    return At("N1")(b);
}

// N2 is a pumping-surcharge norm item of ordinary concrete; the summary holds two concretes.
bool PreparePumping(TBillBuilder& b) {
    auto* table = b.Io().GetIoTable<iodata::TResSumTable>();
    for (auto [code, flags, qty] :
         {std::tuple{"80210001", 1 << 22, 12.5}, std::tuple{"80210002", 1 << 21, 3.0}}) {
        iodata::TResourceRec rec;
        rec.Code = code;
        rec.Name = "混凝土";
        rec.Unit = "m3";
        rec.Price = 300;
        rec.Quantity = qty;
        iodata::TResSum* res = table->AppendByRec(rec, 0);
        if (!res) return false;
        res->Flags = flags;
        if (!table->SaveRecord(*res)) return false;
    }
    iodata::TBQItem* norm = b.Item(b.ID("N2"));
    norm->Code = "A26-2";
    if (!SaveShown(b, "N2")) return false;
    b.Io().ClearUndo();
    return At("N2")(b);
}

// A route of the first grade, 4 km, in a remote region, rebuilt.
class TPropsVariables : public suite::TProjectVariablesModule {
public:
    void GetVarText(const std::string& Key, std::string& Value) override {
        static const std::map<std::string, std::string> texts = {{"GLGCLB", "路线工程"},
                                                                 {"GLDJ", "一级公路"},
                                                                 {"DQLB", "青海"},
                                                                 {"GLJSXZ", "改建"},
                                                                 {"GLSZJFNX", "2"}};
        auto found = texts.find(Key);
        Value = found == texts.end() ? std::string() : found->second;
    }
    double GetVarNumber(const std::string& Key) override {
        static const std::map<std::string, double> numbers = {
            {"GLGL", 4}, {"GLLJXS", 1}, {"GLNZJSZL", 3}, {"JBYBFFL", 3}, {"SJWJSCFFL", 0.2}};
        auto found = numbers.find(Key);
        return found == numbers.end() ? 0 : found->second;
    }
};

// D1 is the bill's subtotal "A"; B2, X1 and B3 are fee items by their reference codes.
bool PrepareHighway(TBillBuilder& b) {
    static TPropsVariables variables;
    b.Module().TreeManEx->ProjectInfoModule = &variables;
    const std::string conf = common::ParsePath("$APPDIR/Conf");
    std::filesystem::create_directories(conf);
    std::ofstream(conf + "/管理费费率.ini") << "下限,上限,费率\n0,100,4.5\n100,-1,3.8\n";
    for (auto [name, ref] : {std::pair{"D1", "A"}, std::pair{"B3", "JSGLF"}, std::pair{"X1", "JJGZF"},
                             std::pair{"D2", "JBYBF"}, std::pair{"B2", "SCF"}}) {
        iodata::TBQItem* item = b.Item(b.ID(name));
        item->RefCode = ref;
        if (!SaveShown(b, name)) return false;
    }
    b.Io().ClearUndo();
    return At("B1")(b);
}

// N3 is a pouring norm item consuming concrete mixed on site, which the library makes by
// A5-97; the project option JDZZKind is Kind.
bool PreparePouring(TBillBuilder& b, int Kind, bool Related) {
    iodata::TResourceRec rec;
    rec.Code = "80212001";
    rec.Name = "现场搅拌混凝土";
    rec.Unit = "m3";
    rec.Price = 300;
    auto* table = b.Io().GetIoTable<iodata::TResSumTable>();
    iodata::TResSum* res = table->AppendByRec(rec, 0);
    if (!res) return false;
    res->Flags = 0x800 | (Kind == 2 ? 1 << 26 : 0);
    if (!table->SaveRecord(*res)) return false;
    iodata::TBQItem* item = b.Item(b.ID("N3"));
    item->SubType = iodata::stJDZZ;
    item->ResUsage().Add(res->ID, 9.86, rec.Code);
    if (!SaveShown(b, "N3")) return false;
    iodata::TJDZZRec production;
    production.LibID = b.Sample().RationLibrary;
    production.ProductionCode = "A5-97";
    production.PosText = "混凝土制作";
    b.Library().Productions[rec.Code] = production;
    iodata::TRationRec made;
    made.Code = "A5-97";
    made.Name = "现场搅拌混凝土";
    made.Unit = "10m3";
    made.ManageFees = {1, 2, 3, 4};
    b.Library().Rations["A5-97"] = made;
    b.Module().ProjectOptions->Store()->WriteString("JDZZKind", "Value", std::to_string(Kind));
    if (Related) b.Module().RebuildJDZZRation(b.Module().GetMemTree()->FindNode(b.ID("N3")), true);
    b.Io().ClearUndo();
    return At("N3")(b);
}

// As PreparePouring, the production yielding its material under another code the library
// knows: kind 0 moves the usage over in the resource summary, kind 1 through the resource usage.
bool PreparePouringYield(TBillBuilder& b, int Kind) {
    if (!PreparePouring(b, Kind, false)) return false;
    iodata::TResourceRec res;
    res.Code = "80212009";
    res.Name = "商品混凝土";
    res.Unit = "m3";
    res.Price = 350;
    b.Library().Resources[res.Code] = res;
    b.Library().Productions["80212001"].ResCode = res.Code;
    return true;
}

TStep RebuildPouring() {
    return [](TBillBuilder& b) {
        b.Module().RebuildJDZZRation(b.Module().GetMemTree()->FindNode(b.ID("N3")), true);
        return true;
    };
}

const std::vector<TAction>& Actions() {
    static const std::vector<TAction> actions = WithAttrListActions({
        // ---- cells of every commit column, on the kinds where they are editable
        {"DivisionCode", At("D1"), Cell("D1", col::Code, "0199")},
        {"DivisionName", At("D1"), Cell("D1", col::Name, "土方及基础工程")},
        {"BillCodeFromLibrary", At("B2"), Cell("B2", col::Code, "010103001")},
        {"BillName", At("B1"), Cell("B1", col::Name, "平整场地 人工")},
        {"BillUnit", At("B1"), Cell("B1", col::Unit, "m3")},
        {"BillQuantity", At("B1"), Cell("B1", col::Quantity, "150")},
        {"BillQuantityExpression", At("B2"), Cell("B2", col::Quantity, "10*2+5.5")},
        {"BillCharacteristics", At("B1"), Cell("B1", col::AttrStr, "1.土壤类别:三类土")},
        {"BillRemark", At("B2"), Cell("B2", col::Remark, "按设计图示尺寸")},
        {"BillRefCode", At("B2"), Cell("B2", col::RefCode, "WT1")},
        {"BillDefSeq", At("B1"), Cell("B1", col::DefSeq, "1.1")},
        {"BillCeiling", At("B1"), Cell("B1", col::HighestPrice, "80")},
        {"BillPrimary", At("B1"), Cell("B1", col::PrimaryBQ, col::CheckedText)},
        {"BillPosKind", At("B2"), Cell("B2", col::PosKind, "2")},
        {"BillSumType", At("B2"), Cell("B2", col::SumType, "3")},
        {"BillCodeSeq", At("B2"), Cell("B2", col::CodeSeq, "7")},
        {"DirectPrice", At("X1"), Cell("X1", col::Price, "650")},
        {"DirectQuantity", At("X1"), Cell("X1", col::Quantity, "2")},
        {"DirectCalcBase", At("X1"), Cell("X1", col::CalcBase, "1000")},
        {"DirectRate", At("X1"), Cell("X1", col::Rate, "5")},
        {"ContentName", At("C1"), Cell("C1", col::Name, "场地平整")},
        {"ContentCodeOpensNorm", At("C1"), Cell("C1", col::Code, "A1-6")},
        {"NormQuantity", At("N2"), Cell("N2", col::Quantity, "50")},
        {"NormName", At("N1"), Cell("N1", col::Name, "人工平整场地 厚30cm")},
        {"NormReduction", At("N1"), Cell("N1", col::DecFlag, col::CheckedText)},
        // ---- the add commands of every kind (a bill item and a norm item open a pending row)
        {"AddDivision", At("B1"), Key('B', Ctrl)},
        {"AddSubDivision", At("D1"), Button(&TBQMainForm::btnAddBranchChild)},
        {"AddBillOpensRow", At("B1"), Key('Q', Ctrl), false},
        {"AddContent", At("B2"), Button(&TBQMainForm::btnAddBqContent)},
        {"AddNormOpensRow", At("B2"), Key('M', Ctrl), false},
        {"AddDivisionToEmptyBill", At("root"), Key('B', Ctrl), true, testsupport::TBillKind::Empty},
        // ---- new-row entry: a code typed into the pending row
        // Under the coded division 0101 the typed code continues the division's: 010103001.
        {"NewBillRow", AtThenKey("B1", 'Q', Ctrl), PendingCode("03001")},
        {"NewNormRow", AtThenKey("B2", 'M', Ctrl), PendingCode("A1-6")},
        // ---- library inserts
        {"LibraryBills", At("B2"), LibraryBills({"010103001", "010401001"})},
        {"LibraryBillIntoPendingRow", AtThenKey("B1", 'Q', Ctrl), LibraryBills({"010103001"})},
        {"LibraryNorms", At("B2"), LibraryNorms({"A1-6", "A1-7"})},
        {"LibraryNormIntoContent", At("B1"), LibraryNorms({"A1-6@场地找平"})},
        {"LibraryWorkContents", At("B2"), Key('R', Ctrl)},
        {"LibraryDivision", At("B1"), [](TBillBuilder& b) { return b.Man().AddBranchNamed("桩基工程"); }},
        // ---- direct-entry rows
        {"DirectBillRow", At("B2"), InsertDirect},
        {"DirectNormRow", At("N2"), InsertDirect},
        // ---- deleting rows (the question answered Yes)
        {"DeleteNormFromPopup", At("N2"), PopupItem(&TBQMainForm::btnBqDelete)},
        {"DeleteBillWithCtrlDel", At("B1"), Answered(Key(vcl::VK_DELETE, Ctrl))},
        {"DeleteDivisionFromToolbar", At("D2"), Answered([](TBillBuilder& b) {
             tbx::TTBCustomItem* button = b.Module().MainForm()->btnBqDelete2;
             if (!button->Enabled()) return false;
             button->Click();
             return true;
         })},
        {"DeleteMainMaterialRow", At("M1"), PopupItem(&TBQMainForm::btnBqDelete)},
        {"DeleteEmptyWorkContents",
         [](TBillBuilder& b) { return At("B2")(b) && Button(&TBQMainForm::btnAddBqContent)(b); },
         PopupItem(&TBQMainForm::btnDelOtioseContents)},
        // ---- moving: the host's move commands and drag and drop
        {"MoveBillUp", At("B2"), Host("MOVEUP")},
        {"MoveBillDown", At("B1"), Host("MOVEDOWN")},
        {"MoveDivisionDown", At("D1"), Host("MOVEDOWN")},
        {"PromoteNormFromContent", At("N1"), Host("MOVELEFT")},
        {"PromoteBill", At("B3"), Host("MOVELEFT")},
        {"DemoteDivision", At("D2"), Host("MOVERIGHT")},
        {"DragBillBeforeBill", At("B2"), Drag("B2", "B1")},
        {"DragBillIntoDivision", At("B3"), Drag("B3", "D1")},
        {"DragDivisionIntoDivision", At("D2"), Drag("D2", "D1", true)},
        {"DragNormToOtherBill", At("N2"), Drag("N2", "B1")},
        {"DragContentToOtherBill", At("C1"), Drag("C1", "B2")},
        {"DragNormWithMainMaterial", At("N3"), Drag("N3", "B2")},
        // ---- direct entry and price lock
        {"SwitchBillToDirect", At("B2"), PopupAnswered(&TBQMainForm::btnDriect1, common::mrYes)},
        {"SwitchNormToDirect", At("N1"), PopupAnswered(&TBQMainForm::btnDriect1, common::mrYes)},
        {"SwitchDivisionToDirect", At("D1"), PopupAnswered(&TBQMainForm::btnDriect1, common::mrYes)},
        {"SwitchDirectBack", At("X1"), PopupAnswered(&TBQMainForm::btnDriect2)},
        {"LockBillPrice", At("B1"), PopupAnswered(&TBQMainForm::btnPriceLock)},
        {"FitPriceByNormQuantities", At("B1"), Fitted(0, 0.37)},
        {"FitPriceLowered", At("B1"), Fitted(0, -0.41)},
        // (the sample library flags no resource as adjustable: refused with a message)
        {"FitPriceByConsumptionsRefused", At("B1"), Fitted(1, 0.25), false},
        {"FitPriceAsDirectEntry", At("B1"), Fitted(2, 1.5)},
        {"PrimaryFromSelection", At("B2"), PopupAnswered(&TBQMainForm::btnGetHighesetPrice)},
        {"PreMixMortar", At("B3"), PopupAnswered(&TBQMainForm::btnPreMat, common::mrYes), false},
        {"PrimaryByRule", At("B1"),
         [](TBillBuilder& b) {
             vcl::TModalRunnerScope runner([](vcl::TForm& f) {
                 dynamic_cast<vcl::TRadioButton*>(f.FindComponent("rb1"))->Click();
                 dynamic_cast<vcl::TEdit*>(f.FindComponent("edtTotal"))->SetText("2");
                 dynamic_cast<vcl::TEdit*>(f.FindComponent("edtRatio1"))->SetText("10");
                 f.SetModalResult(vcl::mrOk);
             });
             b.Module().MainForm()->btnVolumeSet->Click();
             return true;
         }},
        {"FocusedQuantity", At("B1"), [](TBillBuilder& b) { return b.Man().SetFocusedQuantity(150); }},
        // 汇总系统调试人工费 in an installation bill: B1 and B2 selected with their division.
        {"SumCommissioningLabour",
         [](TBillBuilder& b) {
             b.Man().OnGetCodePrefix = [](quantor::TBQTreeMan*, std::string& Prefix) { Prefix = "CB"; };
             if (!At("B1")(b)) return false;
             for (const char* name : {"D1", "B2"})
                 b.RowOf(b.ID(name))->SetSelected(true);
             return true;
         },
         PopupAnswered(&TBQMainForm::btnSumLabor, common::mrYes)},
        // ---- main materials and equipment
        {"InsertMainMaterial", AtWithResourceRows("N2"), PopupAnswered(&TBQMainForm::btnAddMainRes)},
        {"InsertEquipment", AtWithResourceRows("N3"), PopupAnswered(&TBQMainForm::btnAddMainDevice)},
        // ---- replacing norm items
        {"ReplaceNormByTypedCode", At("N2"), Cell("N2", col::Code, "A1-1")},
        {"ReplaceNormKeepingMainMaterial", AtWithKeptSteel("N3"),
         [](TBillBuilder& b) {
             b.Dialogs().QueueAnswer(common::mrYes);
             return b.Man().ReplaceRation("A1-1", std::string(), false);
         }},
        {"ReplaceNormDroppingMainMaterial", AtWithKeptSteel("N3"),
         [](TBillBuilder& b) {
             b.Dialogs().QueueAnswer(common::mrNo);
             return b.Man().ReplaceRation("A1-1", std::string(), false);
         }},
        {"ReplaceNormFromTheLibraryPicker", At("N1"),
         [](TBillBuilder& b) {
             iodata::TRatInfoRecArray recs(1);
             recs[0].Code = "A1-6";
             return b.Module().AddOrReplaceRations(recs, b.Sample().RationLibrary, true);
         }},
        {"SwitchNormDirectBack",
         [](TBillBuilder& b) {
             // The switch to direct entry is where the action starts, not a step of it.
             if (!At("N2")(b)) return false;
             const bool lower = b.Man().FocusedRow.Get()->Owner() == b.Man().DetailList;
             if (!b.Man().SetDirectFlag(lower, true, false)) return false;
             b.Io().ClearUndo();
             return At("N2")(b);
         },
         PopupAnswered(&TBQMainForm::btnDriect2)},
        // ---- reorganising the whole bill
        {"SortByChapters", At("B1"), PopupAnswered(&TBQMainForm::btnSortBQ, common::mrYes)},
        {"RenumberSequences", At("B2"), PopupAnswered(&TBQMainForm::btnAdjustDefSeq)},
        {"RenumberDivisionsToo",
         [](TBillBuilder& b) {
             for (const char* option : {"BranchSort", "DispBranchSeq", "BQSeqByBranch", "BQSeq"})
                 b.Module().ProjectOptions->Store()->WriteString(option, "Value", "1");
             return At("D2")(b);
         },
         PopupAnswered(&TBQMainForm::btnAdjustDefSeq)},
        // (the window offers the merge in the norm method; the command is the same in both)
        {"MergeNormsByCode", [](TBillBuilder& b) { return At("B1")(b) && LibraryNorms({"A1-2"})(b); },
         PopupAnswered(&TBQMainForm::btnUniteByCode)},
        {"MergeNormsByName", [](TBillBuilder& b) { return At("B2")(b) && LibraryNorms({"A1-1"})(b); },
         PopupAnswered(&TBQMainForm::btnUniteByName)},
        // ---- blocks: copied rows pasted with their subtrees and resources
        {"BlockCopy", At("B1"), PopupAnswered(&TBQMainForm::btnBlockCopy), false},
        {"BlockPasteBillAfterBill", CopiedThenAt("B1", "B2"), PopupAnswered(&TBQMainForm::btnBlockPaste)},
        {"BlockPasteDivisionAtBill", CopiedThenAt("D2", "B2"), PopupAnswered(&TBQMainForm::btnBlockPaste)},
        {"BlockPasteNormIntoBill", CopiedThenAt("N2", "B3"), PopupAnswered(&TBQMainForm::btnBlockPaste)},
        {"BlockPasteWithMainMaterial", CopiedThenAt("B3", "B1"), PopupAnswered(&TBQMainForm::btnBlockPaste)},
        // (a work content pasted at a bill item: a row of the lower list in the two-grid layout)
        {"BlockPasteContentAtBill", CopiedThenAt("C1", "B2"), PopupAnswered(&TBQMainForm::btnBlockPaste)},
        {"BlockFileApplied", SavedThenAt("B2", "D2"), LoadBlockFile},
        // ---- pricing schemes: a bill item's composition per unit onto other bill items
        {"PriceSchemeCopy", At("B1"), PopupAnswered(&TBQMainForm::btnCopyBQ), false},
        {"PriceSchemeOnCurrentBill", SchemeCopiedThenAt("B1", "B2"), SchemePasted(2)},
        {"PriceSchemeOnSelectedDivision", SchemeCopiedThenAt("B2", "D2"), SchemePasted(3)},
        {"PriceSchemeOnAllOfACode", SchemeCopiedThenAt("B3", "B2"), SchemePasted(0)},
        {"PriceSchemeOnDirectBill", SchemeCopiedThenAt("B2", "X1"), SchemePasted(2)},
        {"PriceSchemeMakesDirect", SchemeCopiedThenAt("X1", "B1"), SchemePasted(1)},
        {"SchemeStreamFromTheHost", SchemeExportedThenAt("B2", "B1"), SchemeStreamApplied},
        {"SchemeConditions", At("B1"),
         [](TBillBuilder& b) {
             const std::string code = b.Item(b.ID("B1"))->Code;
             return b.Module().ApplySchemeRecord(code, "场地平整", "土壤类别:三类", "找平", "m2", "备注", 0, 0, 0,
                                                 2) == 1;
         }},
        {"DirectBqPrice", At("B2"),
         [](TBillBuilder& b) {
             b.Module().SetFocusedBQPrice(88.5);
             return b.Item(b.ID("B2"))->DirectFlag;
         }},
        {"ReadOnlyFlag", At("B1"),
         [](TBillBuilder& b) { return b.Man().SetReadOnlyFlag(b.RowOf(b.ID("B1")), true); }},
        {"NotCollectFlag", At("B2"),
         [](TBillBuilder& b) { return b.Man().SetNotCollectFlag(b.RowOf(b.ID("B2")), true); }},
        {"SpecialProvisionalFlag", At("B3"),
         [](TBillBuilder& b) { return b.Man().SetSpecialProvisional(b.RowOf(b.ID("B3")), true); }},
        {"OutPutTypeOnDivision", At("D1"),
         [](TBillBuilder& b) {
             b.Dialogs().QueueAnswer(common::mrYes);
             const auto* column =
                 b.Grid().ColumnAs<treelist::TdxTreeListPickColumn>(quantor::bqcol::OutPut);
             if (!column || column->Items.Count() < 2) return false;
             return b.Man().SetOutPutType(b.RowOf(b.ID("D1")), column->Items[1]);
         }},
        // ---- standard projects, component items and code serials
        {"StandProjectChain", At("B2"), StandProjectChain},
        {"ApplyStandProject", SaveStandFile, ApplyStandFile},
        {"PriceFromQuoteFile", WriteQuoteFile, QuotationApplied(QuoteFile())},
        {"PriceFromQuoteArchive", WriteQuoteArchive, QuotationApplied(QuoteArchive())},
        {"TidyToStandProject", SaveStandFileAndRename, TidyToStandFile},
        {"ComponentOnBill", AtWithResourceRows("B1"), Component("平整场地", "")},
        {"ComponentNewWithContent", AtWithResourceRows("B2"), Component("组件清单项", "安装")},
        {"RenumberCodeSerials",
         [](TBillBuilder& b) { return Cell("B2", col::CodeSeq, "7")(b) && At("B1")(b); },
         PopupAnswered(&TBQMainForm::btnReBillCodeSeq)},
        // ---- additional fees and super-height reduction
        {"ApplyAddiFees", At("B1"), AddiFees({"ZJF-1", "ZJF-0"})},
        {"RemoveAddiFees",
         [](TBillBuilder& b) {
             // The fees as an earlier session left them: on the norm items, priced, no step.
             for (const char* norm : {"N1", "N3"}) {
                 iodata::TBQRatAddiFeeItem& fee = b.Item(b.ID(norm))->RatAddiFee().Add();
                 fee.Code = "ZJF-1";
                 fee.Name = "夜间施工增加费";
                 fee.Rate = 10;
                 fee.LabourRate = 100;
                 if (!b.Item(b.ID(norm))->Save()) return false;
             }
             b.Man().CalcAll(false, false, false, false);
             return At("B1")(b);
         },
         AddiFees({})},
        {"HeightReduce",
         [](TBillBuilder& b) {
             return At("N1")(b) && Cell("N1", col::DecFlag, col::CheckedText)(b) && At("N1")(b);
         },
         [](TBillBuilder& b) {
             b.Module().ApplyHeightReduce(2, false, false, "A1-1", {}, 0.1, 0.2);
             return true;
         }},
        // (a view command folds the grid and changes nothing in the bill)
        {"ViewToNormItems", At("B1"),
         [](TBillBuilder& b) {
             b.Module().MainForm()->btnViewToRation->Click();
             return true;
         },
         false},
        // ---- the spreadsheet import: new divisions and bill items, quantities updated by code
        {"ImportBills", At("B1"),
         ImportSheet("清单编号,名称,单位,工程量,项目特征\n,桩基工程,,,\n010301001001,预制钢筋混凝土桩,m,86.5,1.桩长:12m\n"
                     "010101003001,挖沟槽土方,m3,\"12.5\",\n")},
        {"ImportUpdatesQuantities", At("B2"),
         ImportSheet("清单编号,名称,单位,工程量\n010101001001,平整场地,m2,150\n010101002001,挖一般土方,m3,40\n", true)},
        // ---- quantity adjustment and bill-standard conversion
        {"AdjustBillQuantities", At("B1"), PopupForm(&TBQMainForm::btnAdjustBQ, "edtAjust", "10")},
        {"AdjustDivisionQuantities", At("D1"), PopupForm(&TBQMainForm::btnAdjustBQ, "edtAjust", "-100")},
        {"AdjustNormQuantity", At("N3"), PopupForm(&TBQMainForm::btnAdjustBQ, "edtAjust", "50")},
        {"ConvertBills08To10",
         [](TBillBuilder& b) {
             b.Item(b.ID("B1"))->SourceLib = "01061";
             return b.Man().SaveOrFail(b.Item(b.ID("B1"))) && At("B1")(b);
         },
         PopupAnswered(&TBQMainForm::btn08To10)},
        // ---- material replacement in the selected rows, and for the whole bill (slot 71)
        {"ReplaceMaterial",
         [](TBillBuilder& b) {
             return FakeCodeReplacement(b) && At("D2")(b);
         },
         PopupForm2(&TBQMainForm::brnReplaceRes, {{"edtOldCode", "01010101"}, {"edtNewCode", "01010102"}})},
        {"ReplaceResourceSlot",
         [](TBillBuilder& b) {
             return FakeCodeReplacement(b) && At("B1")(b);
         },
         [](TBillBuilder& b) {
             iodata::TResourceRec res;
             res.Code = "01010102";
             return b.Module().ReplaceResource("01010101", res);
         }},
        // ---- consumptions scaled, every norm item re-extracted (also slot 72)
        {"AdjustConsumption",
         [](TBillBuilder& b) {
             return FakeConsumption(b) && At("D2")(b);
         },
         PopupForm2(&TBQMainForm::btnAdjustRation, {{"edtMaterail", "10"}})},
        {"ReextractAllRations", At("B1"), PopupAnswered(&TBQMainForm::btnReplaceAllRation, common::mrYes)},
        {"ReextractRationsSlot", At("B2"),
         [](TBillBuilder& b) {
             b.Dialogs().QueueAnswer(common::mrYes);
             b.Module().ReextractRations();
             return true;
         }},
        {"ResetEarthworkLabour",
         [](TBillBuilder& b) {
             iodata::TBQItem* n1 = b.Item(b.ID("N1"));
             iodata::TBQResUsageItem entry;
             entry.Code = "0001001";
             entry.Usage = 0.3;
             n1->ResUsage().Items.push_back(entry);
             b.Man().OnResCodeEntered = [](quantor::TBQTreeMan* man, iodata::TBQItem* item, const std::string& old,
                                           const iodata::TResourceRec& rec, bool& ok) {
                 for (iodata::TBQResUsageItem& usage : item->ResUsage().Items)
                     if (usage.Code == old) usage.Code = rec.Code;
                 ok = man->SaveOrFail(item);
             };
             return b.Man().SaveOrFail(n1) && At("B1")(b);
         },
         [](TBillBuilder& b) {
             b.Module().MainForm()->btnResetLabor->Click();
             return true;
         }},
        {"SmallAreaAdjust",
         [](TBillBuilder& b) {
             FakeSmallAreaView(b);
             return At("B1")(b);
         },
         [](TBillBuilder& b) {
             suite::TAdjustFactors f;
             f.Values[0] = 3;
             f.Values[1] = 1.1;
             return b.Module().TreeManEx->ApplySmallAreaAdjust(9999998, f);
         }},
        {"SmallAreaCancel",
         [](TBillBuilder& b) {
             FakeSmallAreaView(b);
             // Applied as a stored bill has it (a step of the same caption would hide the cancel's).
             for (const char* name : {"root", "N1", "N3"}) {
                 iodata::TBQConvItem entry;
                 entry.Code = "9999998";
                 b.Item(b.ID(name))->ConvList().Items.push_back(entry);
                 if (!b.Man().SaveOrFail(b.Item(b.ID(name)))) return false;
             }
             return b.Module().TreeManEx->SmallAreaAdjusted(9999998) && At("B2")(b);
         },
         [](TBillBuilder& b) {
             return b.Module().TreeManEx->CancelSmallAreaAdjust(9999998);
         }},
        {"SyncQuantityExpressions",
         [](TBillBuilder& b) {
             b.Item(b.ID("B2"))->Express().OnlyOneItem(7);
             return b.Man().SaveOrFail(b.Item(b.ID("B2"))) && At("B2")(b);
         },
         PopupAnswered(&TBQMainForm::btnQuantityCalculator)},
        // ---- the formula bar: the quantity typed in the bar, committed as a typed cell
        {"FormulaBarQuantity", At("B1"),
         [](TBillBuilder& b) {
             quantor::TBQMainForm* form = b.Module().MainForm();
             b.Grid().SetFocusedColumnIndex(quantor::bqcol::Quantity);
             quantor::TBqEditMan* bar = form->GetEditMan();
             bar->SetEditCell(b.Grid().FocusedNode(), quantor::bqcol::Quantity);
             form->edtExpress->UserEdit("175");
             bar->CommitEdit();
             return true;
         }},
        // ---- the rate column's preset rates: the first rate of the dialog chosen
        {"PresetRate", At("X1"),
         [](TBillBuilder& b) {
             quantor::TBQMainForm* form = b.Module().MainForm();
             vcl::TModalRunnerScope runner([](vcl::TForm& dialog) {
                 auto* rates = dynamic_cast<quantor::TAppRateForm*>(&dialog);
                 if (!rates) return;
                 rates->ParseRateFile({"[费率]", "安全文明施工费@RGF@3.5@@"});
                 rates->tlInfo[0]->Items(0)->SetFocused(true);
                 rates->btnSelect->Click();
             });
             form->tlcBqRate->OnButtonClick(form->tlcBqRate, 0);
             return true;
         }},
        // ---- characteristics from norm items, and as typed
        {"AttrFillNumbered", At("B1"), AttrItem(&quantor::TBQAttrForm::btnDistillAttrSeq, common::mrYes)},
        {"AttrFillBlankPlain", At("B2"), AttrItem(&quantor::TBQAttrForm::BtnDistillAttr, common::mrNo)},
        {"AttrRefreshOne", At("N2"), AttrItem(&quantor::TBQAttrForm::btnRatRefAttrs)},
        {"AttrTyped", At("B1"), AttrTyped("土壤类别：三类土\r\n弃土运距：5km")},
        // ---- summary sums and highway fees
        {"SumFormworkSupport", PrepareFormwork, PopupAnswered(&TBQMainForm::btnSumMBZC, common::mrYes)},
        {"SumPumpingSurcharge", PreparePumping, PopupAnswered(&TBQMainForm::btnPumping1, common::mrYes)},
        {"SumPumpingSurchargeSilent", PreparePumping,
         [](TBillBuilder& b) {
             b.Module().SumPumpingSurcharge();
             return true;
         }},
        {"CalcHighwayOtherFees", PrepareHighway, PopupAnswered(&TBQMainForm::btnHighwayFees)},
        {"ApplyContingencyRates", PrepareHighway,
         [](TBillBuilder& b) {
             b.Module().ApplyContingencyRates();
             return true;
         }},
        // ---- pouring norm items and their production norm items
        {"PouringFoldIn", [](TBillBuilder& b) { return PreparePouring(b, 0, false); }, RebuildPouring()},
        {"PouringAddsRelated", [](TBillBuilder& b) { return PreparePouring(b, 1, false); }, RebuildPouring()},
        {"PouringHandsOver", [](TBillBuilder& b) { return PreparePouring(b, 2, false); }, RebuildPouring(), false},
        {"PouringFoldInYieldsAnother", [](TBillBuilder& b) { return PreparePouringYield(b, 0); }, RebuildPouring()},
        {"PouringRelatedYieldsAnother", [](TBillBuilder& b) { return PreparePouringYield(b, 1); },
         RebuildPouring()},
        {"PouringDeleted", [](TBillBuilder& b) { return PreparePouring(b, 1, true); },
         PopupAnswered(&TBQMainForm::btnBqDelete, common::mrYes)},
        {"PouringRelatedDeletedByHost", [](TBillBuilder& b) { return PreparePouring(b, 1, true); },
         [](TBillBuilder& b) {
             b.Module().DeleteRelatedRations(b.Item(b.ID("N3")));
             return true;
         }},
        // ---- quantity-expression sheet: the quantity as the sum of its expression rows
        {"QtySheetThirdRow", QtyRowsAt("B1"), [](TBillBuilder& b) { return TypeExpression(b, "(1+2)*0.5"); }},
        {"QtySheetNormRow", QtyRowsAt("N1"), [](TBillBuilder& b) { return TypeExpression(b, "3"); }},
        {"QtySheetDelete", QtyRowsAt("B2"),
         [](TBillBuilder& b) {
             quantor::TBQQtyExpressForm* sheet = QtySheet(b);
             sheet->tlQty->SetFocusedNode(sheet->tlQty->Items(0));
             if (!sheet->btnDel->Enabled()) return false;
             sheet->btnDel->Click();
             return true;
         }},
        {"QtySheetLoad",
         [](TBillBuilder& b) {
             iodata::TBQExpressStream list;
             list.Add("2").Calc();
             list.Add("3*1.5").Calc();
             std::string error;
             return b.Click(b.ID("B3")) && quantor::WriteExpressFile(QtySheetFile(), list, error);
         },
         [](TBillBuilder& b) {
             quantor::TBQQtyExpressForm* sheet = QtySheet(b);
             if (!sheet->btnOpen->Enabled()) return false;
             b.Dialogs().QueueFile(QtySheetFile());
             sheet->btnOpen->Click();
             // B3 has no expression of its own (a focus writes none): the file's two are its list.
             return sheet->ExpressionCount() == 2;
         }},
        // ---- the host's recalculation of the whole bill (slot 46 with no IDs): a norm item's
        // quantity as another writer left it, its totals not yet following
        {"RecalcItemsWholeBill",
         [](TBillBuilder& b) {
             iodata::TBQItem* norm = b.Item(b.ID("N1"));
             norm->Quantity *= 2;
             if (!norm->Save()) return false;
             b.Module().Reload(std::string(), std::string(), false);
             return At("B1")(b);
         },
         [](TBillBuilder& b) {
             b.Module().RecalcItems({});
             return true;
         }},
        // ---- the host's recalculation (slot 47, as its CALC runs it): the same stale norm
        // item; then only the sums, over a root total another writer left wrong
        {"RecalculateWholeBill",
         [](TBillBuilder& b) {
             iodata::TBQItem* norm = b.Item(b.ID("N1"));
             norm->Quantity *= 2;
             if (!norm->Save()) return false;
             b.Module().Reload(std::string(), std::string(), false);
             return At("B1")(b);
         },
         [](TBillBuilder& b) { return b.Module().Recalculate(false, true, false); }},
        {"RecalculateTotalsOnly",
         [](TBillBuilder& b) {
             iodata::TBQItem* root = b.Item(b.ID("root"));
             root->Total += 1000;
             if (!root->Save()) return false;
             b.Module().Reload(std::string(), std::string(), false);
             return At("B1")(b);
         },
         [](TBillBuilder& b) { return b.Module().Recalculate(true, false, false); }},
        // ---- the sibling views' requests: the norm-adjustment view replaces the focused norm
        // item; a resource-usage view rebuilds the focused pouring item (it names none)
        {"ReplaceRequestOfTheAdjustmentView", At("N1"),
         [](TBillBuilder& b) {
             bool ok = false;
             b.Module().ReplaceRationRequest("A1-6", false, ok);
             return ok;
         }},
        {"PouringRebuildOfTheFocusedItem", [](TBillBuilder& b) { return PreparePouring(b, 1, false); },
         [](TBillBuilder& b) {
             b.Module().RebuildJDZZRation(nullptr, true);
             return true;
         }},
        // ---- the layout key
        {"LayoutKey", At("B2"),
         [](TBillBuilder& b) {
             b.PressLayoutKey();
             return true;
         },
         false},
    });
    return actions;
}

const TAction& ActionNamed(const std::string& name) {
    for (const TAction& action : Actions())
        if (action.Name == name) return action;
    throw std::out_of_range("no action " + name);
}

} // namespace propstest
