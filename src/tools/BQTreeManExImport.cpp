// The spreadsheet import: the plug-in's dialog fills a scratch table, whose records become
// divisions, bill items or norm items with their main materials (or update the quantities of
// bill items), as one undo step.
#include "common/Dialogs.h"
#include "common/ExcelImportPlugin.h"
#include "contract/AppRules.h"
#include "frame/AppOption.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "memtable/KbmMemTable.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"
#include "suite/LibraryModule.h"
#include "tools/BQImportRules.h"
#include "tools/BQTreeManEx.h"
#include "tree/BQCommitRules.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"

#include <optional>

namespace quantor {

namespace {

using TNode = iodata::TIoMemNode;
using TItem = iodata::TBQItem;
using TRow = treelist::TdxTreeListNode;

// The scratch table's fields in each pricing mode.
void DefineBillFields(memtable::TFieldDefs& Defs) {
    // Text finds each field by the name given here and answers a missing field with an empty
    // string. A name changed in one place alone raises no error; the column just reads as blank
    // and its records fall under other rules.
    Defs.Add("序号", memtable::ftString, 50);
    Defs.Add("自定义序号", memtable::ftString, 50);
    Defs.Add("清单编号", memtable::ftString, 30);
    Defs.Add("名称", memtable::ftMemo, 200, true);
    Defs.Add("单位", memtable::ftString, 30);
    Defs.Add("工程量", memtable::ftString, 30);
    Defs.Add("最高限价", memtable::ftString, 30);
    Defs.Add("项目特征", memtable::ftMemo, 0);
    Defs.Add("工程内容", memtable::ftMemo, 0);
    Defs.Add("备注", memtable::ftMemo, 0);
}

// Of these names only 工程量 also stands in the bill table. Record relies on that: it reads the
// quantity first and chooses the bill or norm rules afterwards.
void DefineNormFields(memtable::TFieldDefs& Defs) {
    Defs.Add("定额编号", memtable::ftString, 50);
    Defs.Add("定额名称", memtable::ftString, 200, true);
    Defs.Add("定额单位", memtable::ftMemo, 30);
    Defs.Add("工程量", memtable::ftString, 30);
    Defs.Add("单价", memtable::ftString, 30);
}

// A trimmed field text; empty for a field the table lacks or a null value.
std::string Text(memtable::TkbmMemTable& DataSet, const char* Field) {
    memtable::TField* field = DataSet.FindField(Field);
    return field && !field->IsNull() ? rtl::Trim(field->AsString()) : std::string();
}

double Number(const std::string& Text) {
    return rtl::StrToFloatDef(Text, 0);
}

// Searches again from the start after each erase, so a match formed by joining the remaining
// pieces goes too. What must not be empty, or find would match at 0 forever.
std::string Removed(std::string Text, const std::string& What) {
    for (std::size_t at; (at = Text.find(What)) != std::string::npos;)
        Text.erase(at, What.size());
    return Text;
}

// The quantity input mode set for the import and put back after it.
class TQtyInputModeScope {
public:
    // Null Options make the scope do nothing. ImportDataSetRows passes null in update mode to
    // leave the user's input mode alone.
    explicit TQtyInputModeScope(TProjectOptions* Options) : options_(Options) {
        if (!options_) return;
        saved_ = GetQtyInputMode(options_);
        SetQtyInputMode(options_, 1);
    }
    // Runs on the early return after a failed record as well, so the user's mode comes back
    // however the import ends. Copying is deleted because a copy would restore a second time.
    ~TQtyInputModeScope() {
        if (options_) SetQtyInputMode(options_, saved_);
    }
    TQtyInputModeScope(const TQtyInputModeScope&) = delete;
    TQtyInputModeScope& operator=(const TQtyInputModeScope&) = delete;

private:
    TProjectOptions* options_;
    int saved_ = 0;
};

// Sets a flag for one block and puts the earlier value back on leaving it. It holds a reference,
// so the flag must outlive the scope; the old value is saved in the initialiser list, before the
// body overwrites it.
class TFlagScope {
public:
    TFlagScope(bool& Flag, bool Value) : flag_(Flag), saved_(Flag) { flag_ = Value; }
    ~TFlagScope() { flag_ = saved_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

// What the import left out, for the one message at its end.
struct TImportNotes {
    std::vector<std::string> BadQuantity; // name and quantity text
    std::vector<std::string> Unmatched;   // update mode: no item of that code or name
    std::vector<std::string> Skipped;     // fits no rule
    int Done = 0;

    // Joins at most 20 names and marks a longer list with 等. With 23 names, 20 are shown, while
    // the count that Message puts in front still says 23.
    static std::string List(const std::vector<std::string>& Names) {
        std::string text;
        const std::size_t shown = std::min<std::size_t>(Names.size(), 20);
        for (std::size_t i = 0; i < shown; ++i)
            text += (i ? "、" : "") + Names[i];
        if (shown < Names.size()) text += " 等";
        return text;
    }
    // One line for each kind of omission that occurred. Empty text means that nothing was left
    // out, and ImportDataSetRows then shows no message.
    std::string Message() const {
        std::string text;
        auto add = [&](const std::vector<std::string>& names, const std::string& why) {
            if (names.empty()) return;
            if (!text.empty()) text += "\n";
            text += std::to_string(names.size()) + " 行" + why + ": " + List(names);
        };
        add(BadQuantity, "的工程量不是有效数字, 未导入");
        add(Unmatched, "在清单中找不到, 工程量未更新");
        add(Skipped, "不符合导入格式, 未导入");
        return text;
    }
};

// Labels a record for the message: code A1 and name Wall give A1 "Wall", and without a code just
// "Wall". The name is cut with a limit of 30 to keep the lists short.
std::string Named(const std::string& Name, const std::string& Code) {
    std::string name = rtl::Utf8Copy(Name, 0, 30);
    return Code.empty() ? "\"" + name + "\"" : Code + " \"" + name + "\"";
}

// Turns records into tree rows one at a time, in sheet order. The order matters, because
// parentNode_ and lastRation_ carry the current division and norm item from one record to the
// next. Ready must be true before Record is called, since the rules use the root without checking
// it again.
class TImport {
public:
    TImport(TBQTreeMan& Man, int Mode, TImportNotes& Notes) : man_(Man), mode_(Mode), notes_(Notes) {
        if (suite::TLibraryModule* lib = man_.LibraryIntf) {
            lib->GetCurrentLibrary(bqLibrary_);
            lib->GetRationLibraryName(rationLibrary_);
            setID_ = lib->GetLibrarySetID();
        }
        // New rows go under the root until a heading record makes a division.
        rootNode_ = man_.GetRootIoNode();
        parentNode_ = rootNode_;
        // Sequence numbers continue past the last top-level row. If that row has Seq 10, the
        // counter starts at 12; a bill item steps it twice and gets 14, whereas a division steps
        // it once and would get 13.
        counter_ = 1;
        if (rootNode_ && rootNode_->Count() > 0 && rootNode_->Child(rootNode_->Count() - 1)->Item())
            counter_ = rootNode_->Child(rootNode_->Count() - 1)->Item()->Seq + 2;
    }

    bool Ready() const { return rootNode_ && man_.ItemTable; }
    TNodeList& NewNodes() { return list_; }

    // False when a write failed (the command then rolls back).
    bool Record(memtable::TkbmMemTable& DataSet) {
        // The text goes along with the parsed number because later rules must tell an empty
        // quantity cell from a zero.
        const std::string quantityText = Text(DataSet, "工程量");
        const std::optional<double> quantity = ImportQuantity(quantityText);
        const bool bill = man_.PricingMode != pmRation;
        if (!quantity) {
            const std::string name = Text(DataSet, bill ? "名称" : "定额名称");
            notes_.BadQuantity.push_back(Named(name, Text(DataSet, bill ? "清单编号" : "定额编号")) +
                                         " (工程量 \"" + quantityText + "\")");
            // An unreadable quantity costs only this record: it is noted and the import goes on.
            // False is kept for failures that must undo the whole command.
            return true;
        }
        return bill ? BillRecord(DataSet, quantityText, *quantity)
                    : NormRecord(DataSet, quantityText, *quantity);
    }

private:
    TRow* RowOf(TNode* Node) const { return RowOfNode(Node); }

    bool BillRecord(memtable::TkbmMemTable& DataSet, const std::string& QuantityText, double Quantity) {
        const std::string seqNo = Text(DataSet, "序号"), code = Text(DataSet, "清单编号"),
                          name = Text(DataSet, "名称"), unit = Text(DataSet, "单位"),
                          attrs = Text(DataSet, "项目特征"), contents = Text(DataSet, "工程内容"),
                          remark = Text(DataSet, "备注");
        if (mode_ != 0) return UpdateQuantity(code, name, QuantityText, Quantity);
        // Code, name and unit together make a bill item. Records that lack one of them fall
        // through to the heading test, then to the skipped list.
        if (!code.empty() && !name.empty() && !unit.empty()) {
            iodata::TBQRec rec;
            // Splits the sheet's code into the code proper and a serial, where 0 stands for no
            // serial. NewBqNode's last argument is true only in that case; otherwise the sheet's
            // serial is written to CodeSeq below.
            const TImportBillCode split = SplitImportBillCode(code, man_.ZeroPrefixCodes);
            rec.Code = split.Code;
            rec.Name = name;
            rec.Unit = unit;
            rec.Quantity = Quantity;
            rec.HighestPrice = Number(Text(DataSet, "最高限价"));
            rec.DefSeq = Text(DataSet, "自定义序号");
            rec.Kind = ikBQ;
            ++counter_;
            TRow* row = man_.NewBqNode(RowOf(parentNode_), nullptr, parentNode_, nullptr, man_.ItemTable, rec,
                                       bqLibrary_, split.Serial == 0);
            TNode* node = row ? NodeOfRow(row) : nullptr;
            TItem* item = node ? node->Item() : nullptr;
            if (!item) return false;
            if (split.Serial != 0) item->CodeSeq = split.Serial;
            item->AttrText = attrs;
            item->ContentText = contents;
            item->Remark = remark;
            item->Seq = ++counter_;
            item->SourceLib = LibraryForCode(bqLibrary_, item->Code);
            suite::TLibraryModule* lib = man_.LibraryIntf;
            if (lib && item->SourceLib != bqLibrary_) lib->SetCurrentLibrary(item->SourceLib, {});
            // The library's features are added only while the item has none of its own, so entries
            // already present are not doubled.
            if (lib && item->Attrs().GetCount() == 0) {
                iodata::TBQRec libRec;
                lib->GetBQRecord(item->Code, libRec);
                for (const std::string& attr : libRec.Attrs)
                    if (iodata::TBqAttrItem* entry = item->Attrs().Add(attr)) entry->Flag = 1;
            }
            // Saving comes before the row is filled and the node is listed, so a failed write ends
            // the import without counting the item.
            if (!man_.SaveOrFail(item)) return false;
            man_.FillRow(row, item);
            list_.push_back(node);
            ++notes_.Done;
            return true;
        }
        // A name with no unit, sequence number, remark or features is a heading and opens a
        // division. The same name with a remark is noted as skipped.
        if (!name.empty() && unit.empty() && seqNo.empty() && remark.empty() && attrs.empty())
            return NewDivision({}, name);
        notes_.Skipped.push_back(Named(name, code));
        return true;
    }

    // A division under the root; it takes the records that follow.
    bool NewDivision(const std::string& Code, const std::string& Name) {
        iodata::TBQRec rec;
        rec.Code = Code;
        rec.Name = Name;
        rec.Kind = ikBranch;
        rec.Quantity = 0;
        // The parent is the root, not parentNode_, so imported divisions stand side by side and do
        // not nest.
        TRow* row = man_.NewBqNode(RowOf(rootNode_), nullptr, rootNode_, nullptr, man_.ItemTable, rec,
                                   man_.PricingMode == pmRation ? rationLibrary_ : bqLibrary_, false);
        TNode* node = row ? NodeOfRow(row) : nullptr;
        TItem* item = node ? node->Item() : nullptr;
        if (!item) return false;
        item->Seq = ++counter_;
        if (!man_.SaveOrFail(item)) return false;
        list_.push_back(node);
        // Later records land in this division. The last norm item is forgotten, so a material
        // record right after a heading cannot attach to a norm item of the previous division.
        parentNode_ = node;
        lastRation_ = nullptr;
        ++notes_.Done;
        return true;
    }

    // The update mode: the first division or bill item, depth first from the root, of the
    // record's code (with its serial) or, without a code, of its name takes the quantity
    // through the quantity cell's path.
    bool UpdateQuantity(const std::string& Code, const std::string& Name, const std::string& QuantityText,
                        double Quantity) {
        // An empty quantity cell is not taken as 0, which would wipe the item's quantity. The
        // record is left alone, and it is noted only if it has a code.
        if (Name.empty() || QuantityText.empty()) {
            // A heading line has nothing to update.
            if (!Code.empty()) notes_.Skipped.push_back(Named(Name, Code));
            return true;
        }
        // Stays unset for a record without a code, which switches the match below from code to
        // name.
        std::optional<TImportBillCode> split;
        if (!Code.empty()) split = SplitImportBillCode(Code, man_.ZeroPrefixCodes);
        // A code finds its item of that serial, else one that has no serial.
        TNode* found = Find(rootNode_, [&](const TItem& item) {
            if (split)
                return item.Kind == ikBQ && item.LibCode == split->Code &&
                       (split->Serial == 0 || item.CodeSeq == split->Serial);
            return item.Name == Name;
        });
        // For a serial of 2, the first search wants CodeSeq 2 and this one accepts CodeSeq 0. An
        // item of the same code with CodeSeq 3 is never taken, so the record ends up as unmatched.
        if (!found && split && split->Serial != 0)
            found = Find(rootNode_, [&](const TItem& item) {
                return item.Kind == ikBQ && item.LibCode == split->Code && item.CodeSeq == 0;
            });
        if (!found) {
            notes_.Unmatched.push_back(Named(Name, Code));
            return true;
        }
        man_.CommitQuantity(found, Quantity, std::string(), false);
        ++notes_.Done;
        return !man_.CommandFailed();
    }

    // Tests a node before its children and returns the first match, so among duplicates the
    // topmost row in tree order wins. Kinds above ikBQ end the descent, which keeps norm items and
    // materials out of the search.
    template <class F> TNode* Find(TNode* Node, const F& Match) {
        const TItem* item = Node ? Node->Item() : nullptr;
        if (!item || item->Kind > ikBQ) return nullptr;
        if (Match(*item)) return Node;
        for (std::size_t i = 0; i < Node->Count(); ++i)
            if (TNode* found = Find(Node->Child(i), Match)) return found;
        return nullptr;
    }

    bool NormRecord(memtable::TkbmMemTable& DataSet, const std::string& QuantityText, double Quantity) {
        // The mark 换 is taken off so that the plain code reaches the library: A1-2换 becomes A1-2.
        const std::string code = Removed(Text(DataSet, "定额编号"), "换"), name = Text(DataSet, "定额名称"),
                          unit = Text(DataSet, "定额单位"), price = Text(DataSet, "单价");
        // Norm records have no update mode; each one is noted and the tree stays as it is.
        if (mode_ != 0) {
            notes_.Skipped.push_back(Named(name, code));
            return true;
        }
        // The rules are tried from the most complete record down. Name, unit and code make a norm
        // item, a name without unit and quantity makes a division, and a name with a quantity but
        // no code is a material of the last norm item. A code of 0 does not count for the first
        // rule, yet it is not empty either, so it cannot make a material.
        if (!name.empty() && !unit.empty() && !code.empty() && code != "0")
            return NewRation(code, name, unit, Quantity);
        if (!name.empty() && unit.empty() && QuantityText.empty()) return NewDivision(code, name);
        if (!name.empty() && !QuantityText.empty() && code.empty() && lastRation_)
            return NewMainMaterial(name, Quantity, price);
        notes_.Skipped.push_back(Named(name, code));
        return true;
    }

    bool NewRation(const std::string& Code, const std::string& Name, const std::string& Unit,
                   double Quantity) {
        T_RatInfoRec rec;
        rec.Code = Code;
        rec.Quantity = Quantity;
        rec.Library = rationLibrary_;
        // With a library set, the library that the code itself points to replaces the current one.
        // Without a library module setID_ stays -1 and this step is passed over.
        if (man_.LibraryIntf && setID_ > 0) {
            std::string byCategory;
            man_.NormalizeRationCode(Code, byCategory);
            if (!byCategory.empty()) rec.Library = byCategory;
        }
        TRationInsertPos pos;
        pos.ParentNode = parentNode_;
        // Inserting after the last child keeps the sheet's order; null means that the parent has
        // no children yet.
        pos.AfterNode = parentNode_->Count() > 0 ? parentNode_->Child(parentNode_->Count() - 1) : nullptr;
        // Split mode shows norm items in the lower list only, which is filled afterwards.
        treelist::TdxTreeList* grid = man_.SingleList ? man_.TreeList : nullptr;
        pos.ParentRow = grid ? RowOf(parentNode_) : nullptr;
        int seq = man_.NextChildSeq(parentNode_);
        TNode* node = nullptr;
        {
            // AutoJDZZ is off for this one insertion and back at its former value before the new
            // item is edited.
            TFlagScope noJDZZ(man_.AutoJDZZ, false);
            node = man_.AddRationRec(grid, rec, pos, seq, std::string());
        }
        TItem* item = node ? node->Item() : nullptr;
        // No item without a command failure means that only this record could not be inserted, so
        // it is noted and the import continues.
        if (!item) {
            if (man_.CommandFailed()) return false;
            notes_.Skipped.push_back(Named(Name, Code));
            return true;
        }
        // The sheet's wording replaces whatever name and unit the insertion gave the item.
        item->Name = Name;
        item->Unit = Unit;
        if (!man_.SaveOrFail(item)) return false;
        if (TRow* row = RowOf(node)) man_.DoSyncGuiNode(row, node);
        man_.SyncMainResRows(node, item);
        list_.push_back(node);
        // Material records that follow attach here until the next norm item or division.
        lastRation_ = node;
        ++notes_.Done;
        return true;
    }

    // Needs lastRation_ to be set, which NormRecord checks before calling. The name goes in before
    // quantity and price, and an empty price cell leaves the material's price as it was added.
    bool NewMainMaterial(const std::string& Name, double Quantity, const std::string& Price) {
        TNode* node = man_.AddMainResTo(lastRation_, false);
        TItem* item = node ? node->Item() : nullptr;
        if (!item) {
            notes_.Skipped.push_back(Named(Name, {}));
            return !man_.CommandFailed();
        }
        Rename(node, Name);
        man_.CommitQuantity(node, Quantity, std::string(), false);
        if (!Price.empty()) man_.CommitPrice(node, Number(Price));
        if (TRow* row = RowOf(node)) man_.DoSyncGuiNode(row, node);
        list_.push_back(node);
        ++notes_.Done;
        return !man_.CommandFailed();
    }

    // The material takes the sheet's name as a rename in its name cell would give it; the
    // resource side may keep its own.
    void Rename(TNode* Node, const std::string& Name) {
        TItem* item = Node->Item();
        // A main material's row is reported through its parent item, any other row through itself.
        TItem* target = item->Kind == ikMainRes ? ItemOf(Node->Parent()) : item;
        if (!man_.OnResRenamed || !target || Name == item->Name) return;
        const std::string old = item->Name;
        item->Name = Name;
        std::string name, spec, newCode;
        SplitResName(item->Name, name, spec);
        // Starts as false, so a handler that does not set it counts as a refusal, and the old name
        // comes back without a save.
        bool ok = false;
        man_.OnResRenamed(target, item->Code, name, spec, item->Unit, newCode, ok);
        if (!ok) {
            item->Name = old;
            return;
        }
        // A rename can give the resource a new code; Code and LibCode are set together so that
        // they stay equal.
        if (!newCode.empty()) item->Code = item->LibCode = newCode;
        man_.SaveOrFail(item);
    }

    TBQTreeMan& man_;
    int mode_;
    TImportNotes& notes_;
    std::string bqLibrary_, rationLibrary_;
    int setID_ = -1;
    TNode* rootNode_ = nullptr;
    TNode* parentNode_ = nullptr;
    TNode* lastRation_ = nullptr;
    int counter_ = 1;
    TNodeList list_;
};

// The scratch table, emptied and closed when it goes.
struct TScratchTable {
    memtable::TkbmMemTable Table;
    ~TScratchTable() {
        // An exception leaving a destructor would end the program, so errors while emptying the
        // table stop here.
        try {
            if (Table.Active()) Table.EmptyTable();
            Table.Close();
        } catch (...) {
            // Nothing is kept of it either way.
        }
    }
};

} // namespace

// Builds the table for the current pricing mode, lets the plug-in's dialog fill it and choose the
// mode, then hands both to ImportDataSetRows. No command is open until then, so each early return
// leaves the project unchanged.
bool TBQTreeManEx::ImportFromExcel() {
    TBQTreeMan* man = TreeMan;
    if (!man) return false;
    common::TPluginLoader loader;
    loader.Quiet = true;
    common::TPlugin<TExcelImportTable> plugin = loader.Load<TExcelImportTable>(
        common::kExcelImportPlugin, common::kExcelImportEntry, common::kExcelImportVersion);
    if (!plugin || !plugin->GetExcelForm) return false;
    const TInt columns{0, 1, 3, 5, 6, 11, 15, 16, 17, 18};
    // Declared after the plug-in, so it is destroyed first and the table is emptied while the
    // plug-in object still exists.
    TScratchTable scratch;
    memtable::TkbmMemTable& table = scratch.Table;
    table.Close();
    table.SetMasterSource(nullptr);
    table.FieldDefs().Clear();
    if (man->PricingMode == pmRation)
        DefineNormFields(table.FieldDefs());
    else
        DefineBillFields(table.FieldDefs());
    table.CreateTable();
    table.Open();
    int mode = 0;
    if (!plugin->GetExcelForm(&mode, &table, 1, columns.data(), static_cast<int>(columns.size()), 0))
        return false;
    if (table.IsEmpty()) return false;
    return ImportDataSetRows(mode, table);
}

bool TBQTreeManEx::ImportDataSetRows(int Mode, memtable::TkbmMemTable& DataSet) {
    TBQTreeMan* man = TreeMan;
    if (!man || !DataSet.Active() || DataSet.IsEmpty()) return false;
    TImportNotes notes;
    bool committed = false;
    {
        // The inner block ends the command before the closing message appears, so no undo step
        // stays open while the user reads it.
        TBQCommandScope cmd(*man, "导入EXCEL");
        TImport import(*man, Mode, notes);
        if (!import.Ready()) return false;
        {
            // New rows take the quantities as they stand; updates go through the quantity
            // cell's path, in the user's own input mode.
            TQtyInputModeScope qtyMode(Mode == 0 ? man->Options : nullptr);
            // One failed record fails the command, so the import is kept as a whole or not at all.
            // Skipped records return true and do not stop the loop.
            for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
                if (!import.Record(DataSet) || man->CommandFailed()) {
                    cmd.Fail({});
                    return false;
                }
            // New rows are calculated together once all exist, still under the import's input
            // mode. Update mode adds no nodes, so the list is empty then.
            if (!import.NewNodes().empty()) man->CalcNodeList(import.NewNodes(), true, {}, false);
        }
        if (!man->SingleList) man->FillDetailList();
        committed = cmd.Commit();
    }
    if (!committed) return false;
    if (const std::string message = notes.Message(); !message.empty())
        common::ShowInforMsg((Mode == 0 ? "已导入 " : "已更新工程量 ") + std::to_string(notes.Done) +
                             " 行。\n" + message);
    // A committed import in which no record was taken also reports false.
    return notes.Done > 0;
}

} // namespace quantor
