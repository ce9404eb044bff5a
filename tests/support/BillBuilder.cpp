/*
 * Builds a small priced bill project in a temporary folder and works on it through the grids as a
 * user would. A SQL script run in an in-memory SQLite database supplies bill codes, norms and
 * resources, and each norm's costs are summed from its resource usages. The constructor redirects
 * the application's folders, fills the sibling modules from that sample and saves the seed rows.
 * Open then loads the bill module beside those siblings and prices the seed, and it has to succeed
 * before the grids or the tree are used. Tests name rows by short names that map to item IDs.
 */
#include "support/BillBuilder.h"

#include "frame/AppFuncs.h"
#include "frame/InstBQ.h"
#include "rtl/Convert.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"
#include "treelist/DxTreeList.h"
#include "ui/BQMainFrm.h"
#include "vcl/Keyboard.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// An unreadable file and an empty one both give an empty string, and Load reports either as a file
// it cannot read. Binary mode keeps the bytes as they are.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a query and hands each row's columns as text to `row`.
bool ForEachRow(sqlite3* db, const char* sql, const std::function<void(const std::vector<std::string>&)>& row,
                std::string& error) {
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves the statement null, so this early return has nothing to finalize.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> cols;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // SQL NULL has no text and is handed on as an empty string, which the numeric
            // conversions in Load turn into 0.
            const unsigned char* text = sqlite3_column_text(stmt, i);
            cols.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        row(cols);
    }
    // The loop ends on SQLITE_DONE or on an error. The message is read before the statement is
    // finalized, while it still belongs to the failed step.
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Blank lines are dropped: "a", an empty line and "b" give two entries.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Text that is no number counts as 0, so a resource without a price adds nothing to a norm's
// costs.
double Num(const std::string& text) {
    return rtl::StrToFloatDef(text, 0);
}

} // namespace

// ---- the sample library

bool TSampleLibrary::Load(const std::string& sqlPath, std::string& error) {
    const std::string script = ReadText(sqlPath);
    if (script.empty()) {
        error = "cannot read " + sqlPath;
        return false;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        error = "cannot open an in-memory database";
        // SQLite can hand out a handle even when opening fails, and that handle must be closed
        // too; closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    // From here each return closes the database. ForEachRow finalizes its own statements, so none
    // is left open that would make sqlite3_close refuse.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
    char* message = nullptr;
    if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied into error before it is freed.
        error = message ? message : "the library script failed";
        sqlite3_free(message);
        return false;
    }
    bool ok = ForEachRow(
        db, "SELECT key, value FROM meta",
        [&](const std::vector<std::string>& r) {
            if (r[0] == "bq_library") BQLibrary = r[1];
            if (r[0] == "ration_library") RationLibrary = r[1];
            if (r[0] == "res_library") ResLibrary = r[1];
        },
        error);
    // The chain of "ok &&" skips the remaining queries after the first failure, so error keeps the
    // message of the query that failed.
    ok = ok && ForEachRow(
                   db, "SELECT code, name, unit, work_contents, seq FROM bq_item",
                   [&](const std::vector<std::string>& r) {
                       iodata::TBQRec rec;
                       rec.Code = r[0];
                       rec.Name = r[1];
                       rec.Unit = r[2];
                       rec.Kind = quantor::ikBQ;
                       rec.Quantity = 1;
                       rec.LibOrder = rtl::StrToIntDef(r[4], 0);
                       rec.WorkContents = SplitLines(r[3]);
                       Contents[rec.Code] = rec.WorkContents;
                       Bills[rec.Code] = rec;
                   },
                   error);
    // The chapter path of a bill code (its chapter's parent, then the chapter) and the chapter
    // of a norm code, as the library module answers them.
    auto chapter = [](const std::string& code, const std::string& name, const std::string& seq) {
        iodata::TBQRec rec;
        rec.Code = code;
        rec.Name = name;
        rec.Kind = quantor::ikBranch;
        rec.LibOrder = rtl::StrToIntDef(seq, 0);
        return rec;
    };
    // Both joins are inner ones: a bill item whose chapter is missing or has no parent gets no
    // entry in ChapterPaths. Columns 1 to 3 describe the parent and 4 to 6 the chapter itself.
    ok = ok && ForEachRow(
                   db,
                   "SELECT b.code, p.code, p.name, p.seq, c.code, c.name, c.seq FROM bq_item b "
                   "JOIN chapter c ON c.id = b.chapter_id JOIN chapter p ON p.id = c.parent_id",
                   [&](const std::vector<std::string>& r) {
                       ChapterPaths[r[0]] = {chapter(r[1], r[2], r[3]), chapter(r[4], r[5], r[6])};
                   },
                   error);
    ok = ok &&
         ForEachRow(
             db, "SELECT r.code, c.code, c.name, c.seq FROM ration r JOIN chapter c ON c.id = r.chapter_id",
             [&](const std::vector<std::string>& r) { RationChapters[r[0]] = chapter(r[1], r[2], r[3]); },
             error);
    ok = ok && ForEachRow(
                   db, "SELECT code, name, spec, unit, res_type, price, flag FROM resource",
                   [&](const std::vector<std::string>& r) {
                       iodata::TResourceRec rec;
                       rec.Code = r[0];
                       rec.Name = r[1];
                       rec.Spec = r[2];
                       rec.Unit = r[3];
                       rec.ResType = rtl::StrToIntDef(r[4], 0);
                       rec.Price = Num(r[5]);
                       rec.Flag = rtl::StrToIntDef(r[6], 0);
                       Resources[rec.Code] = rec;
                   },
                   error);
    ok = ok && ForEachRow(
                   db, "SELECT code, name, unit, work_content FROM ration",
                   [&](const std::vector<std::string>& r) {
                       TSampleNorm norm;
                       norm.Code = r[0];
                       norm.Name = r[1];
                       norm.Unit = r[2];
                       norm.WorkContent = r[3];
                       Norms[norm.Code] = norm;
                   },
                   error);
    // This query must come after the resources and the norms, because it looks up both maps. The
    // order by seq also fixes the order of MainMaterials, so its front is the main material with
    // the lowest seq of that norm.
    ok = ok && ForEachRow(
                   db, "SELECT ration_code, res_code, usage FROM ration_res ORDER BY ration_code, seq",
                   [&](const std::vector<std::string>& r) {
                       auto norm = Norms.find(r[0]);
                       auto res = Resources.find(r[1]);
                       // A usage row that names an unknown norm or resource is passed over without
                       // an error.
                       if (norm == Norms.end() || res == Resources.end()) return;
                       const double usage = Num(r[2]);
                       iodata::TRatCostRec& c = norm->second.Costs;
                       // Costs are for one unit of the norm. A usage of 2 at a price of 50 adds
                       // 100: to Labour and NormLabour for type 1, to Machine for type 3, and to
                       // Material for type 4 and the remaining types. Type 4 is also listed as a
                       // main material with its usage.
                       const double amount = usage * res->second.Price;
                       switch (res->second.ResType) {
                       case 1:
                           c.Labour += amount;
                           c.NormLabour += amount;
                           break;
                       case 3:
                           c.Machine += amount;
                           break;
                       case 4:
                           c.Material += amount;
                           norm->second.MainMaterials.emplace_back(res->second, usage);
                           break;
                       default:
                           c.Material += amount;
                           break;
                       }
                   },
                   error);
    // Only an SQL error makes this false. Tables without rows pass here, and a code that is
    // missing shows up later when Bill or Norm throws.
    return ok;
}

// Throws instead of answering a blank record, so a mistyped code in the seed stops at once. The
// reference points into the map and is good while the library lives and keeps that entry.
const iodata::TBQRec& TSampleLibrary::Bill(const std::string& code) const {
    auto found = Bills.find(code);
    if (found == Bills.end()) throw std::out_of_range("no bill item " + code + " in the sample library");
    return found->second;
}

// Throws for an unknown code just as Bill does, while the usage manager looks in Norms directly
// and takes a missing code quietly.
const TSampleNorm& TSampleLibrary::Norm(const std::string& code) const {
    auto found = Norms.find(code);
    if (found == Norms.end()) throw std::out_of_range("no norm item " + code + " in the sample library");
    return found->second;
}

// ---- the resource-usage side

void TSampleUsageManager::CreateRation(iodata::TBQItemTable* Table, const std::string& Code,
                                       const std::string& ParentID, int Seq, double Quantity,
                                       const std::string& LibraryName, iodata::TBQItem*& NewItem,
                                       const iodata::TRatResRecArray&, int, int SubType) {
    // Recorded before the checks, so a test also sees the calls that made no item.
    Record("CreateRation " + Code + "|" + ParentID + "|" + rtl::FloatToStr(Quantity));
    if (!Table || !Library) return;
    auto found = Library->Norms.find(Code);
    // For an unknown code NewItem stays as the caller passed it, so the caller has to set it
    // beforehand to tell the cases apart.
    if (found == Library->Norms.end()) return;
    std::unique_ptr<iodata::TBQItem> item = Table->NewItem();
    item->Kind = quantor::ikRation;
    item->Code = item->LibCode = Code;
    item->Name = found->second.Name;
    item->Unit = found->second.Unit;
    item->ParentID = ParentID;
    item->Seq = Seq;
    item->SubType = SubType;
    item->SourceLib = LibraryName;
    item->Quantity = Quantity;
    item->CostCalc().Labour = found->second.Costs.Labour;
    item->CostCalc().Material = found->second.Costs.Material;
    item->CostCalc().Machine = found->second.Costs.Machine;
    // Ownership goes to the caller through a raw pointer. The table has only made the item; it is
    // not saved here.
    NewItem = item.release();
}

void TSampleUsageManager::CreateResItem(iodata::TBQItemTable* Table, const std::string& Code,
                                        iodata::TResourceRec& Rec, const std::string& ParentID, int Seq,
                                        double Quantity, iodata::TBQItem*& NewItem) {
    // No library is needed here: name, unit and price come from Rec, while the code is the
    // argument and not Rec.Code.
    Record("CreateResItem " + Code + "|" + ParentID + "|" + rtl::FloatToStr(Quantity));
    if (!Table || Code.empty()) return;
    std::unique_ptr<iodata::TBQItem> item = Table->NewItem();
    item->Kind = quantor::ikResource;
    item->Code = item->LibCode = Code;
    item->Name = Rec.Name;
    item->Unit = Rec.Unit;
    item->Price = Rec.Price;
    item->ParentID = ParentID;
    item->Seq = Seq;
    item->Quantity = Quantity;
    NewItem = item.release();
}

void TSampleUsageManager::ReplaceRationResources(bool& Ok, iodata::TBQItem* Item, const std::string& Code,
                                                 const iodata::TRatResRecArray&, double, bool KeepMainRes,
                                                 int) {
    Record("ReplaceRationResources " + Code + "|" + (KeepMainRes ? "keep" : "drop"));
    // Set first, so that both early returns report failure.
    Ok = false;
    if (!Item || !Library) return;
    auto found = Library->Norms.find(Code);
    if (found == Library->Norms.end()) return;
    Item->Code = Item->LibCode = Code;
    Item->Name = found->second.Name;
    Item->Unit = found->second.Unit;
    // This is all or nothing: without KeepMainRes the whole usage list is emptied, otherwise it
    // stays untouched.
    if (!KeepMainRes) Item->ResUsage().Items.clear();
    // The new norm's costs are filed under its code; the item's own cost fields and quantity are
    // not changed here.
    CostsByCode[Code] = found->second.Costs;
    Ok = true;
}

std::unique_ptr<suite::TResUsageManager> TSampleUsageModule::GetUsageManager() {
    auto manager = std::make_unique<TSampleUsageManager>();
    manager->Library = Library;
    for (const auto& [code, norm] : Library->Norms)
        manager->CostsByCode[code] = norm.Costs;
    // The residue material a price fit books: 其他材料费 of the sample library, 1.00 元.
    manager->ExtraMaterialPrices["9946131TJ"] = 1.00;
    // The caller owns the manager, and this plain pointer lets tests reach it for as long as the
    // caller keeps it. Another call replaces it. Open checks it to prove that the bill module
    // asked for a manager.
    Manager = manager.get();
    return manager;
}

// ---- the builder

TBillBuilder::TBillBuilder(TBillKind kind) {
    std::string error;
    const bool loaded =
        sample_.Load(std::string(QUANTOR_SOURCE_DIR) + "/data/Library/sample-library.sql", error);
    // A failed load is reported but does not throw. The constructor runs on, and only the seed is
    // left out at the end, because it would throw on the missing codes.
    EXPECT_TRUE(loaded) << error;
    // The project is opened through the fault layer; it stays disarmed until a test arms it.
    vfs_ = std::make_unique<TFaultVfs>();
    // The old value is kept only if there was one, so the destructor can tell an unset variable
    // from an empty one.
    if (const char* old = std::getenv("TALLYRA_APPDIR")) oldAppDir_ = old;
    ::setenv("TALLYRA_APPDIR", tmp_.Path().c_str(), 1);
    // The user's data folder (block swap files) is the test's own too.
    if (const char* old = std::getenv("TALLYRA_DATADIR")) oldDataDir_ = old;
    ::setenv("TALLYRA_DATADIR", tmp_.File("userdata").c_str(), 1);
    // The folders must exist before the project database and its option file are written into
    // them.
    std::filesystem::create_directories(tmp_.File("proj"));
    std::filesystem::create_directories(tmp_.File("Data/Scheme"));
    // The run-time plug-ins of the application folder are the build's.
    std::filesystem::create_directory_symlink(std::string(QUANTOR_BIN_DIR) + "/plugins",
                                              tmp_.File("plugins"));
    EXPECT_TRUE(io_.CreateProject(tmp_.File("proj/bill.qdb"))) << io_.LastError();
    // A project of the current version: the upgrade of old projects on open stays out.
    std::ofstream(tmp_.File("proj/Option.INI")) << "[Ver]\n1=10.11.30\n";
    dialogGuard_ = std::make_unique<common::TDialogServiceGuard>(dialogs_);

    // The library module answers from the same sample that seeds the bill, so a seeded code can
    // also be found by looking it up.
    library_.CurrentLibrary = sample_.BQLibrary;
    library_.RationLibraryName = sample_.RationLibrary;
    library_.ResLibraryName = sample_.ResLibrary;
    library_.BQRecords = sample_.Bills;
    library_.ChapterPaths = sample_.ChapterPaths;
    library_.RationChapters = sample_.RationChapters;
    for (const auto& [code, res] : sample_.Resources)
        library_.Resources[code] = res;
    // Only code, name, unit and library name are passed on here; the norm costs reach the bill
    // module through the usage manager.
    for (const auto& [code, norm] : sample_.Norms) {
        iodata::TRationRec& rec = library_.Rations[code];
        rec.Code = code;
        rec.Name = norm.Name;
        rec.Unit = norm.Unit;
        rec.Library = sample_.RationLibrary;
    }
    // A pointer and not a copy, so sample_ has to outlive its use by the usage module.
    usage_.Library = &sample_;
    if (loaded) Seed(kind);
}

TBillBuilder::~TBillBuilder() {
    // The order matters: the checkers go first because they watch grids of the module, then the
    // module and its harness, and only then io_, which the module was given by pointer. The
    // environment comes last. If Open never ran, the harness is null and is skipped.
    billCheck_.reset();
    lowerCheck_.reset();
    if (harness_) harness_->FreeModule();
    harness_.reset();
    io_.Close();
    dialogGuard_.reset();
    if (oldAppDir_)
        ::setenv("TALLYRA_APPDIR", oldAppDir_->c_str(), 1);
    else
        ::unsetenv("TALLYRA_APPDIR");
    if (oldDataDir_)
        ::setenv("TALLYRA_DATADIR", oldDataDir_->c_str(), 1);
    else
        ::unsetenv("TALLYRA_DATADIR");
}

// Saves one row under a parent and files its ID under the short name. The parent has to be added
// first, since its ID is needed here. Using a name twice leaves it pointing at the later row.
std::string TBillBuilder::Add(const std::string& name, const std::string& parent,
                              const iodata::TBQItem& fields) {
    std::unique_ptr<iodata::TBQItem> item = Items().NewItem();
    // The assignment below overwrites the whole item, the new ID included, so the ID is kept and
    // put back. ParentID and Seq are set after it for the same reason, and those in fields do not
    // count.
    const std::string id = item->ID;
    *item = fields;
    item->ID = id;
    item->ParentID = parent;
    // One counter runs over the whole bill and not per parent. Siblings therefore have rising
    // numbers with gaps, in the order they were added.
    item->Seq = ++seq_;
    EXPECT_TRUE(Items().SaveItem(*item)) << io_.LastError();
    ids_[name] = id;
    return id;
}

// The standard bill is root with D1 and D2. D1 holds B1 (C1, and N1 below it), B2 (N2) and X1; D2
// holds B3, then N3, then M1. The empty kind stops after the root.
void TBillBuilder::Seed(TBillKind kind) {
    iodata::TBQItem f(&Items());
    f.Kind = quantor::ikRoot;
    f.CostSysID = -1;
    const std::string root = Add("root", "0", f);
    if (kind == TBillKind::Empty) return;

    auto division = [&](const std::string& name, const std::string& code, const std::string& title) {
        iodata::TBQItem d(&Items());
        d.Kind = quantor::ikBranch;
        d.Code = d.LibCode = code;
        d.Name = title;
        return Add(name, root, d);
    };
    auto billItem = [&](const std::string& name, const std::string& parent, const std::string& code,
                        double qty) {
        // Name and unit come from the sample library, so a seeded row agrees with what a lookup of
        // its code gives.
        const iodata::TBQRec& rec = sample_.Bill(code);
        iodata::TBQItem b(&Items());
        b.Kind = quantor::ikBQ;
        b.Code = b.LibCode = rec.Code;
        b.Name = rec.Name;
        b.Unit = rec.Unit;
        b.Quantity = qty;
        b.SourceLib = sample_.BQLibrary;
        b.PosKind = 3;
        return Add(name, parent, b);
    };
    auto norm = [&](const std::string& name, const std::string& parent, const std::string& code, double qty) {
        const TSampleNorm& rec = sample_.Norm(code);
        iodata::TBQItem n(&Items());
        n.Kind = quantor::ikRation;
        n.Code = n.LibCode = rec.Code;
        n.Name = rec.Name;
        n.Unit = rec.Unit;
        n.Quantity = qty;
        n.SourceLib = sample_.RationLibrary;
        // Unit costs of the norm, not multiplied by qty.
        n.CostCalc().Labour = rec.Costs.Labour;
        n.CostCalc().Material = rec.Costs.Material;
        n.CostCalc().Machine = rec.Costs.Machine;
        return Add(name, parent, n);
    };

    const std::string d1 = division("D1", "0101", "土石方工程");
    const std::string b1 = billItem("B1", d1, "010101001", 120);
    iodata::TBQItem c(&Items());
    c.Kind = quantor::ikContent;
    c.Name = "场地找平";
    const std::string c1 = Add("C1", b1, c);
    // Norm quantities are given by hand and not derived: 1.2 is a hundredth of B1's 120 and 0.355
    // a hundredth of B2's 35.5, while N3 has the same 2.5 as B3.
    norm("N1", c1, "A1-1", 1.2);
    const std::string b2 = billItem("B2", d1, "010101002", 35.5);
    norm("N2", b2, "A1-2", 0.355);
    // A bill item without norms below it and without a library entry: its price is given directly,
    // and the total agrees with it, 1 * 500 = 500.
    iodata::TBQItem x(&Items());
    x.Kind = quantor::ikBQ;
    x.DirectFlag = true;
    x.Code = x.LibCode = "UBZJF000001";
    x.Name = "其他项目";
    x.Unit = "项";
    x.Quantity = 1;
    x.Price = 500;
    x.Total = 500;
    Add("X1", d1, x);

    const std::string d2 = division("D2", "0105", "混凝土及钢筋混凝土工程");
    const std::string b3 = billItem("B3", d2, "010515001", 2.5);
    const std::string n3 = norm("N3", b3, "A5-82", 2.5);
    const TSampleNorm& steel = sample_.Norm("A5-82");
    // Without a main material in the sample, M1 is not made and ID("M1") answers an empty string.
    if (!steel.MainMaterials.empty()) {
        const auto& [res, usage] = steel.MainMaterials.front();
        iodata::TBQItem m(&Items());
        m.Kind = quantor::ikMainRes;
        m.Code = m.LibCode = res.Code;
        m.Name = res.Name + " " + res.Spec;
        m.Unit = res.Unit;
        m.ResType = quantor::rtMainMaterial;
        // The usage for one unit of the norm, not multiplied by N3's quantity of 2.5.
        m.Quantity = usage;
        m.Price = res.Price;
        Add("M1", n3, m);
    }
}

// A failing ASSERT leaves only this function, not the test. A caller that goes on to Grid or Man
// has to check for a fatal failure first.
void TBillBuilder::Open(bool twoGrid) {
    harness_ = std::make_unique<HostHarness>();
    ASSERT_TRUE(harness_->Loaded()) << harness_->Error();
    bill_ = dynamic_cast<quantor::TInstBQ*>(harness_->Module());
    ASSERT_NE(bill_, nullptr);
    // The siblings join the document before the bill module is initialized, so it can find them
    // while it starts. They are members of the builder, and the document gets only pointers.
    for (quantor::TIntfMod* sibling : std::initializer_list<quantor::TIntfMod*>{&library_, &fee_, &usage_}) {
        sibling->AfterConstruction();
        harness_->Document().Modules.push_back(sibling);
    }
    // Options and the project database are handed over before Initialize, Open and Activate, which
    // run in this order and each have to succeed.
    bill_->ProjectOptions = &options_;
    bill_->UserOptions = &userOptions_;
    bill_->SetIoModule(&io_);
    ASSERT_EQ(bill_->Initialize(), 1);
    ASSERT_TRUE(bill_->Open());
    ASSERT_TRUE(bill_->Activate());
    ASSERT_NE(bill_->MainForm(), nullptr);
    ASSERT_NE(usage_.Manager, nullptr) << "the module took no resource-usage manager";
    // The library's codes are looked up as they stand.
    Man().ZeroPrefixCodes = false;
    ASSERT_TRUE(bill_->Recalculate(false, false, false));
    // The pricing is the seed's, not a step of the user's.
    io_.ClearUndo();
    // The checkers are made only now because they need the grids of the main form; the destructor
    // drops them before the module.
    billCheck_ = std::make_unique<GridChecker>(Grid());
    lowerCheck_ = std::make_unique<GridChecker>(Detail());
    // The key toggles the layout, so it is pressed only when the current one differs from the one
    // wanted, and the next check makes sure that it took effect.
    if (twoGrid != TwoGrid()) PressLayoutKey();
    ASSERT_EQ(TwoGrid(), twoGrid);
    Grid().FullExpand();
    Grid().EnterGrid();
    CheckGrids("open");
}

void TBillBuilder::PressHostKey(std::uint16_t key, std::uint16_t shift) {
    // The key goes in through the host document and not straight to the form, so its way from the
    // host to the module is exercised too.
    harness_->Document().OnModuleKeyDown(nullptr, key, static_cast<vcl::TShiftState>(shift));
}

void TBillBuilder::PressLayoutKey() {
    // Only the bill grid is expanded again after the switch; Click expands the lower list when it
    // needs a row there.
    PressHostKey(vcl::VK_F5);
    Grid().FullExpand();
}

bool TBillBuilder::TwoGrid() const {
    // False before Open, when there is no module to ask.
    return bill_ && !Man().SingleList;
}

std::string TBillBuilder::ID(const std::string& name) const {
    // Uses find, so asking for an unknown name gives an empty string and adds no entry.
    auto found = ids_.find(name);
    return found == ids_.end() ? std::string() : found->second;
}

quantor::TBQTreeMan& TBillBuilder::Man() const {
    // Needs a successful Open, as do Grid and Detail: there is no check for null here.
    return *bill_->TreeMan;
}

treelist::TdxTreeList& TBillBuilder::Grid() const {
    return *bill_->MainForm()->tlBQ;
}

treelist::TdxTreeList& TBillBuilder::Detail() const {
    return *bill_->MainForm()->tlRation;
}

iodata::TBQItem* TBillBuilder::Item(const std::string& id) const {
    // Gives null before Open and for an ID that is not in the tree.
    iodata::TIoMemNode* node = bill_ ? bill_->GetMemTree()->FindNode(id) : nullptr;
    return node ? node->Item() : nullptr;
}

treelist::TdxTreeListNode* TBillBuilder::RowOf(const std::string& id) const {
    iodata::TIoMemNode* node = bill_ ? bill_->GetMemTree()->FindNode(id) : nullptr;
    // The row is read from the node at each call, and it is null while neither grid shows the
    // item. Ask again after a layout change instead of keeping the pointer.
    return node ? static_cast<treelist::TdxTreeListNode*>(node->GridRow) : nullptr;
}

// Makes a row current as a user's click does, first bringing it into the lower list if it has no
// row yet. False means that the item is unknown, has no row even then, or did not get the focus.
bool TBillBuilder::Click(const std::string& id) {
    iodata::TIoMemNode* node = bill_ ? bill_->GetMemTree()->FindNode(id) : nullptr;
    if (!node) return false;
    if (!node->GridRow && TwoGrid()) {
        // A row of the lower list: its bill item (or division) first, as the user goes.
        for (iodata::TIoMemNode* up = node->Parent(); up; up = up->Parent())
            if (up->GridRow && static_cast<treelist::TdxTreeListNode*>(up->GridRow)->Owner() == &Grid()) {
                // The climb stops at the nearest ancestor with a row in the bill grid; for N1 it
                // tries C1, B1, D1 and root in turn. That ancestor already has its row, so the
                // inner call does not climb again.
                if (!Click(up->ID())) return false;
                break;
            }
        Detail().FullExpand();
    }
    // Looked up only now, because the click on the ancestor may have given the item its row.
    treelist::TdxTreeListNode* row = RowOf(id);
    if (!row) return false;
    treelist::TdxTreeList* grid = row->Owner();
    // The grid being left is told before the other one is entered, as when the focus moves between
    // two controls.
    if (grid != &Grid()) Grid().ExitGrid();
    if (grid != &Detail()) Detail().ExitGrid();
    grid->EnterGrid();
    // Cleared first, so that the clicked row ends up as the only one selected in its grid.
    grid->ClearSelection();
    row->SetSelected(true);
    grid->SetFocusedNode(row);
    return grid->FocusedNode() == row;
}

bool TBillBuilder::Type(treelist::TdxTreeListNode* row, int column, const std::string& text) {
    if (!row) return false;
    treelist::TdxTreeList* grid = row->Owner();
    // A row that already has the focus is not clicked again. Otherwise the click goes by item ID,
    // and a row without an ID cannot be typed into.
    if (grid->FocusedNode() != row) {
        std::string id;
        quantor::TBQTreeMan::GetNodeID(row, id);
        if (id.empty() || !Click(id)) return false;
    }
    grid->SetFocusedColumnIndex(column);
    // A cell that opens no editor ends the attempt here, with nothing written.
    if (!grid->ShowEditor()) return false;
    const bool typed = grid->SetEditingText(text);
    // The editor is closed even when it refused the text. The result says whether the editor took
    // the text, not what the bill made of it.
    grid->CloseEditor();
    return typed;
}

void TBillBuilder::CheckGrids(const std::string& where) {
    // Before Open both checkers are null and the call does nothing.
    if (billCheck_) billCheck_->ExpectIdle(where);
    if (lowerCheck_) lowerCheck_->ExpectIdle(where);
}

} // namespace testsupport
