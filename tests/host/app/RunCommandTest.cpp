// tallyra run and tallyra demo, run as the built program in a temporary folder with its own
// home and configuration folders.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TallyraFolder.h"
#include "app/ProjectAccess.h"
#include "contract/IntfBQCalls.h"
#include "rtl/Convert.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"

namespace fs = std::filesystem;

namespace {

using hosttest::RunResult;

// A demo of docs/script.md between its markers, as it stands.
std::string Demo(const std::string& name) {
    const std::string doc = rtl::ReadFileBytes(std::string(QUANTOR_SOURCE_DIR) + "/docs/script.md");
    const std::size_t begin = doc.find("<!-- BEGIN " + name + " -->\n```\n");
    const std::size_t end = doc.find("```\n<!-- END " + name + " -->");
    if (begin == std::string::npos || end == std::string::npos) return {};
    const std::size_t from = doc.find("```\n", begin) + 4;
    return doc.substr(from, end - from);
}

class RunCommand : public hosttest::TTallyraFolder {
protected:
    void WriteScript(const std::string& name, const std::string& text) const {
        rtl::WriteFileAtomic(Work(name), text);
    }
    // Every file under the working folder (hidden ones too), relative, sorted.
    static std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(e.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A new project "p.qdb" in the working folder.
    void NewProject() {
        const RunResult r = Run("new p.qdb");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
};

TEST_F(RunCommand, DescribesItselfAndRefusesWrongArguments) {
    const RunResult help = Run("run --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: tallyra run [--fresh-options] PROJECT SCRIPT\n", 0), 0u) << help.out;
    for (const char* part : {"focus code CODE", "type COLUMN TEXT", "press KEY...", "click ITEM",
                             "host COMMAND", "undo [N]", "save", "show [table|full|csv|json]", "'#'"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    const RunResult usage = Run("--help");
    EXPECT_NE(usage.out.find("\n  run "), std::string::npos) << usage.out;
    EXPECT_NE(usage.out.find("\n  demo "), std::string::npos) << usage.out;

    struct Case {
        const char* args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"run p.qdb", 2, "tallyra run: PROJECT and SCRIPT are needed (see 'tallyra run --help')\n"},
        {"run p.qdb s.tqs x", 2, "tallyra run: too many arguments (see 'tallyra run --help')\n"},
        {"run --dry p.qdb s.tqs", 2, "tallyra run: unknown option \"--dry\" (see 'tallyra run --help')\n"},
        {"run p.qdb missing.tqs", 1, "missing.tqs: no such script file\n"},
        {"run missing.qdb s.tqs", 1, "tallyra run: no such project file: \"WORK/missing.qdb\"\n"},
    };
    WriteScript("s.tqs", "save\n");
    NewProject();
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        std::string expected = c.message;
        if (const auto at = expected.find("WORK"); at != std::string::npos) expected.replace(at, 4, work);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(r.err, expected) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
}

TEST_F(RunCommand, AFailingScriptLeavesTheProjectAsItWas) {
    NewProject();
    const std::string bytes = rtl::ReadFileBytes(Work("p.qdb"));
    const std::string options = rtl::ReadFileBytes(Work("p.qdb.options.ini"));
    struct Case {
        const char* script;
        const char* message;
        bool ran; // the lines before the bad one ran (the bill was shown)
    } cases[] = {
        // A line the window refuses, after a save: nothing of the run reaches the project.
        {"show\nsave\nfocus code nothing\nsave\n", "s.tqs:3: no row has the code \"nothing\"\n", true},
        {"show\nundo\n", "s.tqs:2: nothing to undo\n", true},
        {"focus path 1\nclick btnNoSuchItem\n",
         "s.tqs:2: the window has no toolbar or menu item \"btnNoSuchItem\"\n", false},
        // A line that is not a command: the script is refused before it starts.
        {"show\nsave\n\n# fine so far\nshow sideways\n",
         "s.tqs:5: unknown format \"sideways\" (table, full, csv or json)\n", false},
    };
    for (const Case& c : cases) {
        WriteScript("s.tqs", c.script);
        const RunResult r = Run("run p.qdb s.tqs");
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_EQ(r.err, c.message) << c.script;
        EXPECT_EQ(r.out.find("total: 0.00") != std::string::npos, c.ran) << c.script << r.out;
        EXPECT_EQ(rtl::ReadFileBytes(Work("p.qdb")), bytes) << c.script;
        EXPECT_EQ(rtl::ReadFileBytes(Work("p.qdb.options.ini")), options) << c.script;
        EXPECT_EQ(Files(work), (std::vector<std::string>{"p.qdb", "p.qdb.options.ini", "s.tqs"})) << c.script;
    }
}

TEST_F(RunCommand, AScriptWorksOnTheOpenBillAndSavesOnlyWhenAsked) {
    NewProject();
    const std::string bytes = rtl::ReadFileBytes(Work("p.qdb"));
    WriteScript("s.tqs", "# look only\nfocus path 1\nshow csv\n");
    RunResult r = Run("run p.qdb s.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "level,kind,code,name,unit,quantity,price,total\r\n0,0,,单位工程,,0.000,0.00,0.00\r\n")
        << r.out;
    EXPECT_EQ(rtl::ReadFileBytes(Work("p.qdb")), bytes);

    WriteScript("s.tqs", "focus path 1\nsave\nshow json\n");
    r = Run("run p.qdb s.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{", 0), 0u) << r.out;
    EXPECT_EQ(Files(work), (std::vector<std::string>{"p.qdb", "p.qdb.options.ini", "s.tqs"}));
    // The saved project is whole and opens as before.
    const RunResult shown = Run("show p.qdb");
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("单位工程"), std::string::npos) << shown.out;
}

TEST_F(RunCommand, TheModuleTakesTheHostsTextCommandsAndRefusesOthers) {
    NewProject();
    WriteScript("s.tqs", "host CALC\nshow csv\n");
    RunResult r = Run("run p.qdb s.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("单位工程"), std::string::npos) << r.out;

    // The root cannot move: the module refuses the command instead of leaving the bill as is.
    WriteScript("s.tqs", "host CALC\nhost \" moveup \"\n");
    r = Run("run p.qdb s.tqs");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("s.tqs:2: the module did not take the command \" moveup \""), std::string::npos)
        << r.err;

    // Items and keys whose commands are not built fail the line instead of doing nothing.
    // On the root the direct-entry item is disabled: the root has no direct-entry state.
    for (const char* line : {"click btnDriect1"}) {
        WriteScript("s.tqs", std::string("focus path 1\n") + line + "\n");
        r = Run("run p.qdb s.tqs");
        EXPECT_EQ(r.exitCode, 1) << line;
        EXPECT_NE(r.err.find("s.tqs:2: "), std::string::npos) << line << ": " << r.err;
        EXPECT_NE(r.err.find("disabled"), std::string::npos) << line << ": " << r.err;
    }

    WriteScript("s.tqs", "host CALC\nhost PRINT\n");
    r = Run("run p.qdb s.tqs");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("s.tqs:2: unknown host command \"PRINT\""), std::string::npos) << r.err;
}

// A key goes to the module's host keys first: Ctrl+B inserts a division with its name cell
// open, one undo step apart from the typed name.
TEST_F(RunCommand, CtrlBInsertsADivisionAsItsOwnUndoStep) {
    NewProject();
    WriteScript("s.tqs", "focus path 1\npress Ctrl+B\ntype name 土石方工程\nshow csv\n"
                         "undo\nshow csv\nundo\nshow csv\n");
    const RunResult r = Run("run p.qdb s.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string head =
        "level,kind,code,name,unit,quantity,price,total\r\n0,0,,单位工程,,0.000,0.00,0.00\r\n";
    EXPECT_EQ(r.out,
              head + "1,1,,土石方工程,,0.000,0.00,0.00\r\n" + head + "1,1,,,,0.000,0.00,0.00\r\n" + head)
        << r.out;
}

TEST_F(RunCommand, AFileThatIsNotAProjectIsNamedInTheMessage) {
    rtl::WriteFileAtomic(Work("notes.txt"),
                         "not a database at all, but long enough to look like one perhaps\n");
    WriteScript("s.tqs", "save\n");
    const RunResult r = Run("run notes.txt s.tqs");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("tallyra run: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(Work("notes.txt")), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".run-"), std::string::npos) << r.err;
    EXPECT_EQ(Files(work), (std::vector<std::string>{"notes.txt", "s.tqs"}));
}

// One writer at a time: a run on a project another writer holds is refused before its first
// command, naming the holder; once free, the next run also clears the working folder a killed
// run left behind.
TEST_F(RunCommand, ASecondWriterIsRefusedAndAKilledRunsFolderIsCleared) {
    NewProject();
    const std::string bytes = rtl::ReadFileBytes(Work("p.qdb"));
    WriteScript("s.tqs", "show csv\nfocus path 1\nclick btnAddBranch\ntype name 土石方工程\nsave\n");
    {
        host::TProjectLock window;
        std::string error;
        ASSERT_TRUE(window.Acquire(Work("p.qdb"), "tallyra open p.qdb", error)) << error;
        const RunResult r = Run("run p.qdb s.tqs");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tallyra run: \"" + Work("p.qdb") + "\" is being changed by pid " +
                             std::to_string(::getpid()) +
                             " (tallyra open p.qdb); try again when that has ended\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(rtl::ReadFileBytes(Work("p.qdb")), bytes);
    }
    // What a run killed mid-script leaves: its folder with the copy and its pid, long gone.
    const std::string left = Work(".p.qdb.run-Kx81bQ");
    fs::create_directories(left);
    rtl::WriteFileAtomic(left + "/work.qdb", std::string(1 << 20, 'x'));
    rtl::WriteFileAtomic(left + "/pid", "4194305\n");
    const RunResult r = Run("run p.qdb s.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Files(work), (std::vector<std::string>{"p.qdb", "p.qdb.options.ini", "s.tqs"}));
    EXPECT_NE(Run("show p.qdb").out.find("土石方工程"), std::string::npos);
}

// The user's options follow the project: a run that looks only, or fails, leaves them as they
// were, so the same script behaves the same the next time; --fresh-options starts from the
// defaults and never touches them.
TEST_F(RunCommand, UserOptionsChangeOnlyWithAWholeSavedRun) {
    NewProject();
    const std::string userFile = dir.File("config/tallyra/user.ini");
    rtl::WriteFileAtomic(userFile, "[RootCaption]\n120=我的工程\n");
    const std::string before = rtl::ReadFileBytes(userFile);
    struct Case {
        const char* args;
        const char* script;
        bool written;
    } cases[] = {
        {"run p.qdb s.tqs", "click btnOldStyle\nshow csv\n", false},                 // looks only
        {"run p.qdb s.tqs", "click btnOldStyle\nsave\nfocus code nothing\n", false}, // fails
        {"run --fresh-options p.qdb s.tqs", "click btnOldStyle\nsave\n", false},     // fresh
        {"run p.qdb s.tqs", "click btnOldStyle\nsave\n", true},
    };
    for (const Case& c : cases) {
        rtl::WriteFileAtomic(userFile, before);
        WriteScript("s.tqs", c.script);
        const RunResult r = Run(c.args);
        const std::string after = rtl::ReadFileBytes(userFile);
        if (c.written) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(after.find("[GUIStyle]\n120=0\n"), std::string::npos) << after;
            EXPECT_NE(after.find("120=我的工程"), std::string::npos) << after;
        } else {
            EXPECT_EQ(after, before) << c.args << ": " << c.script;
        }
    }
    // The run reads the user's root caption; a fresh run the default one.
    WriteScript("s.tqs", "show csv\n");
    EXPECT_NE(Run("run p.qdb s.tqs").out.find(",我的工程,"), std::string::npos);
    EXPECT_NE(Run("run --fresh-options p.qdb s.tqs").out.find(",单位工程,"), std::string::npos);
}

TEST_F(RunCommand, DemoMakesASampleProjectAndPrintsItsBill) {
    RunResult r = Run("demo sample");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Sample project " + Work("sample/demo.qdb")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ntotal: "), std::string::npos) << r.out;
    // The script's edits priced the bill.
    EXPECT_EQ(r.out.find("\ntotal: 0.00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("人工平整场地"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\ntotal: 2568.90\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(Work("sample/demo.qdb")));
    // The template's 回填方 and the one the script takes from the library share the library's
    // code and are told apart by their serials.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Work("sample/demo.qdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT LibCode, CodeSeq FROM BQItem WHERE Name = '回填方' ORDER BY CodeSeq",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::string> serials;
    while (sqlite3_step(st) == SQLITE_ROW)
        serials.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "/" +
                          std::to_string(sqlite3_column_int(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(serials, (std::vector<std::string>{"00010103001/1", "00010103001/2"}));

    r = Run("demo sample");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;

    // Without a folder the project lives in a temporary folder that goes with the demo.
    r = Run("demo");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("(removed when the demo ends)"), std::string::npos) << r.out;
    EXPECT_TRUE(Files(tmp).empty());
    EXPECT_EQ(Run("demo --help").out.rfind("Usage: tallyra demo [FOLDER]", 0), 0u);
}

// ---- end to end on the sample library ----

// One printed bill in CSV: rows by kind, in tree order.
struct CsvRow {
    int kind = 0;
    std::string code;
    double quantity = 0, price = 0, total = 0;
};

std::vector<std::vector<CsvRow>> Bills(const std::string& out) {
    std::vector<std::vector<CsvRow>> bills;
    std::size_t start = 0;
    while (start < out.size()) {
        // The CSV lines end in CR LF; the answers of "call" and the table of "show full"
        // between them in a bare line feed.
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.rfind("level,", 0) == 0) {
            bills.emplace_back();
            continue;
        }
        std::vector<std::string> f;
        for (std::size_t a = 0;;) {
            const std::size_t b = line.find(',', a);
            f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        if (bills.empty() || f.size() != 8) continue;
        bills.back().push_back({rtl::StrToIntDef(f[1], -1), f[2], rtl::StrToFloatDef(f[5], -1),
                                rtl::StrToFloatDef(f[6], -1), rtl::StrToFloatDef(f[7], -1)});
    }
    return bills;
}

const CsvRow* OfKind(const std::vector<CsvRow>& bill, int kind) {
    for (const CsvRow& row : bill)
        if (row.kind == kind) return &row;
    return nullptr;
}

// Through the window as a user works: the insert items, typed codes and quantities; the priced
// bill is printed before and after the norm item's quantity and after undoing it.
TEST_F(RunCommand, EndToEndEditsPriceTheBillAndUndoRestoresIt) {
    NewProject();
    // The classic layout keeps norm items in the bill grid, under their bill item.
    WriteScript("e2e.tqs", "click btnOldStyle\n"
                           "focus path 1\n"
                           "click btnAddBranch\n"
                           "type name 土石方工程\n"
                           "click btnAddBq\n"
                           "type code 010101001\n"
                           "type quantity 200\n"
                           "click btnAddRation\n"
                           "type code A1-1\n"
                           "show csv\n" // before the norm item's quantity
                           // In m2, as the user types it; kept per 100m2 (1.2).
                           "type quantity 120\n"
                           "show csv\n" // priced
                           "undo\n"
                           "show csv\n" // the quantity undone
                           "redo\n"
                           "save\n");
    const RunResult r = Run("run p.qdb e2e.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 3u) << r.out;
    const std::vector<CsvRow>& priced = bills[1];
    const CsvRow* division = OfKind(priced, 1);
    const CsvRow* bq = OfKind(priced, 3);
    const CsvRow* norm = OfKind(priced, 5);
    ASSERT_TRUE(division && bq && norm) << r.out;
    // The building edition keeps bill codes with two leading zeros; the bill prints the code
    // as the grid shows it, with the serial and without the zeros.
    EXPECT_EQ(bq->code, "010101001001");

    // By hand, from the sample library and the default fee program 1 (建筑工程: management fee
    // 10 % and profit 5 % of labour + machine):
    //   A1-1 人工平整场地, per 100m2: labour 4.20 工日 × 120.00 = 504.00; no material, no machine;
    //   management fee 504.00 × 10 % = 50.40; profit 504.00 × 5 % = 25.20;
    //   unit price 504.00 + 50.40 + 25.20 = 579.60; total 1.2 × 579.60 = 695.52.
    //   Bill item 010101001 平整场地, 200 m2: unit price 695.52 / 200 = 3.4776 → 3.48;
    //   total 200 × 3.48 = 696.00; the division and the project total that.
    EXPECT_DOUBLE_EQ(norm->quantity, 1.2);
    EXPECT_DOUBLE_EQ(norm->price, 579.60);
    EXPECT_DOUBLE_EQ(norm->total, 695.52);
    EXPECT_DOUBLE_EQ(bq->quantity, 200);
    EXPECT_DOUBLE_EQ(bq->price, 3.48);
    EXPECT_DOUBLE_EQ(bq->total, 696.00);
    EXPECT_DOUBLE_EQ(division->total, 696.00);
    const CsvRow* root = OfKind(priced, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_DOUBLE_EQ(root->total, 696.00);

    // Before its quantity was typed the norm item took its bill item's 200 m2, kept per 100m2:
    // 2 × 579.60 = 1159.20; the bill item 1159.20 / 200 = 5.796 → 5.80, 200 × 5.80 = 1160.00,
    // which the root carried.
    const CsvRow* first = OfKind(bills[0], 5);
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->quantity, 2);
    EXPECT_DOUBLE_EQ(first->total, 1159.20);
    ASSERT_NE(OfKind(bills[0], 3), nullptr);
    EXPECT_DOUBLE_EQ(OfKind(bills[0], 3)->price, 5.80);
    EXPECT_DOUBLE_EQ(OfKind(bills[0], 0)->total, 1160.00);
    // Undo restores the totals from before the quantity exactly.
    ASSERT_EQ(bills[2].size(), bills[0].size());
    for (std::size_t i = 0; i < bills[0].size(); ++i) {
        EXPECT_EQ(bills[2][i].code, bills[0][i].code) << i;
        EXPECT_EQ(bills[2][i].quantity, bills[0][i].quantity) << i;
        EXPECT_EQ(bills[2][i].price, bills[0][i].price) << i;
        EXPECT_EQ(bills[2][i].total, bills[0][i].total) << i;
    }

    // The redone, saved state is the project's now.
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto saved = Bills(shown.out);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_NE(OfKind(saved[0], 3), nullptr);
    EXPECT_DOUBLE_EQ(OfKind(saved[0], 3)->total, 696.00);

    // A bad line fails with its number and leaves the saved project as it was.
    const std::string bytes = rtl::ReadFileBytes(Work("p.qdb"));
    WriteScript("bad.tqs", "focus name 平整场地\ntype quantity 300\nsave\ntype nosuchcolumn 1\n");
    const RunResult bad = Run("run p.qdb bad.tqs");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "bad.tqs:4: the grid has no column \"nosuchcolumn\"\n");
    EXPECT_EQ(rtl::ReadFileBytes(Work("p.qdb")), bytes);
}

// The direct-entry and price-lock example of docs/script.md runs as it stands; its expect
// lines hold the figures.
TEST_F(RunCommand, TheDirectEntryExampleOfTheScriptDocumentRuns) {
    const std::string doc = rtl::ReadFileBytes(std::string(QUANTOR_SOURCE_DIR) + "/docs/script.md");
    const std::size_t section = doc.find("## Example: direct entry and a locked price");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = doc.find("```\n", section);
    ASSERT_NE(open, std::string::npos);
    const std::size_t close = doc.find("\n```", open + 4);
    ASSERT_NE(close, std::string::npos);
    NewProject();
    WriteScript("direct.tqs", doc.substr(open + 4, close + 1 - (open + 4)) + "save\n");
    const RunResult r = Run("run p.qdb direct.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("direct.tqs:14: [query]"), std::string::npos) << r.err;

    // Saved: the norm item is a direct-entry row of price 600, the bill item unlocked again.
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto saved = Bills(shown.out);
    ASSERT_EQ(saved.size(), 1u);
    const CsvRow* norm = OfKind(saved[0], 5);
    ASSERT_NE(norm, nullptr) << shown.out;
    EXPECT_DOUBLE_EQ(norm->price, 600);
    EXPECT_DOUBLE_EQ(norm->total, 720);

    // Undone once more the lock is gone too: a new norm price moves the bill item's.
    WriteScript("unlocked.tqs", "click btnOldStyle\nfocus code A1-1\ntype price 650\n"
                                "expect 010101001001 price 6.50\n");
    const RunResult u = Run("run p.qdb unlocked.tqs");
    EXPECT_EQ(u.exitCode, 0) << u.err;
}

// The language's commands together on the sample project: the module shows no modal form and no
// file dialog on these steps yet, so the dialog and file answers stay pending and do no harm.
TEST_F(RunCommand, AScriptSelectsAnswersSetsOptionsAndChecksTheBill) {
    ASSERT_EQ(Run("new p.qdb --template 标准模板").exitCode, 0);
    WriteScript("s.tqs", "answer file data/import.sbq\n"
                         "dialog ok edtName=x\n"
                         "click btnOldStyle\n"
                         "focus code 010101001001\n" // a template item, as the grid shows it
                         "type quantity 120\n"
                         "click btnAddRation\n"
                         "type code A1-1\n"
                         "type quantity 120\n"
                         "expect ROOT total 696.00\n"
                         "expect 010101001001 price 5.80\n"
                         "expect path:1/1/1/1 kind 定额\n"
                         "select code 010101001001 010101004001 010103001001\n"
                         "option Precision Total 1\n"
                         "expect total ROOT 696.0\n"
                         "var DQLB 2\n"
                         "call GetModuleID\n"
                         "call SumFormworkSupport\n"
                         "save\n"
                         "show json\n");
    RunResult r = Run("run p.qdb s.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("GetModuleID: 120\nSumFormworkSupport: done\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"kind\": 3, \"kindName\": \"清单\", \"code\": \"010101001001\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"total\": 696.0}\n"), std::string::npos) << r.out;
    // The saved option is the project's now.
    EXPECT_NE(rtl::ReadFileBytes(Work("p.qdb.options.ini")).find("Total=1"), std::string::npos);

    // A failing expectation names the cell and leaves the project as it was.
    const std::string bytes = rtl::ReadFileBytes(Work("p.qdb"));
    WriteScript("bad.tqs", "focus code 010101001001\ntype quantity 200\nsave\nexpect ROOT total 696.0\n");
    r = Run("run p.qdb bad.tqs");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.tqs:4: the total of ROOT is \""), std::string::npos) << r.err;
    EXPECT_EQ(rtl::ReadFileBytes(Work("p.qdb")), bytes);
    // An unknown operation fails before anything runs.
    WriteScript("bad.tqs", "save\ncall Frobnicate\n");
    r = Run("run p.qdb bad.tqs");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "bad.tqs:2: the module has no operation \"Frobnicate\"\n");
}

// The demo of docs/script.md's "Moving rows": a bill item moved up and back by undo, a norm
// item dragged to the other bill item, which then carries its price.
TEST_F(RunCommand, TheMovingDemoMovesUndoesAndDragsANormItem) {
    const std::string doc = rtl::ReadFileBytes(std::string(QUANTOR_SOURCE_DIR) + "/docs/script.md");
    const std::size_t section = doc.find("### Moving rows");
    ASSERT_NE(section, std::string::npos);
    const std::size_t open = doc.find("```\n", section);
    const std::size_t close = doc.find("```", open + 4);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    NewProject();
    WriteScript("move.tqs", doc.substr(open + 4, close - open - 4));
    const RunResult r = Run("run p.qdb move.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 3u) << r.out;
    auto codes = [](const std::vector<CsvRow>& bill) {
        std::vector<std::string> list;
        for (const CsvRow& row : bill)
            if (row.kind == 3 || row.kind == 5) list.push_back(row.code);
        return list;
    };
    EXPECT_EQ(codes(bills[0]), (std::vector<std::string>{"010101001001", "A1-1", "010101002001"}));
    EXPECT_EQ(codes(bills[1]), (std::vector<std::string>{"010101002001", "010101001001", "A1-1"}));
    EXPECT_EQ(codes(bills[2]), (std::vector<std::string>{"010101001001", "010101002001", "A1-1"}));
    const CsvRow* norm = OfKind(bills[2], 5);
    ASSERT_NE(norm, nullptr);
    for (const CsvRow& row : bills[2]) {
        if (row.code == "010101001001") {
            EXPECT_EQ(row.total, 0.0) << "the old bill item kept its price";
        }
        if (row.code == "010101002001") {
            EXPECT_GT(row.total, 0.0) << "the new bill item has no price";
        }
    }
    // The saved project holds the drop.
    const RunResult shown = Run("show p.qdb");
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
}

// The names docs/script.md lists are the window's own: the section is what tallyra items
// prints, and every operation call takes is described.
TEST_F(RunCommand, TheScriptDocumentListsTheWindowsItemsAndTheOperations) {
    const std::string doc = rtl::ReadFileBytes(std::string(QUANTOR_SOURCE_DIR) + "/docs/script.md");
    const std::string begin = "<!-- BEGIN tallyra items -->\n", end = "<!-- END tallyra items -->";
    const std::size_t from = doc.find(begin), to = doc.find(end);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    const RunResult items = Run("items");
    ASSERT_EQ(items.exitCode, 0) << items.err;
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()), items.out)
        << "docs/script.md is behind the window: put the output of 'tallyra items' between the markers";
    for (const char* name : {"btnAddBranch", "tlBQ", "tlcBQQuantity", "edtExpress"})
        EXPECT_NE(items.out.find(std::string("`") + name + "`"), std::string::npos) << name;
    for (const quantor::TBQCall& call : quantor::BQCalls())
        EXPECT_NE(doc.find(std::string("`") + call.Name), std::string::npos) << call.Name;

    const RunResult library = Run("library");
    ASSERT_EQ(library.exitCode, 0) << library.err;
    EXPECT_NE(library.out.find("  010101001    平整场地  m2\n"), std::string::npos) << library.out;
    EXPECT_NE(library.out.find("  A1-1 "), std::string::npos) << library.out;
    const RunResult templates = Run("templates");
    EXPECT_EQ(templates.out, "标准模板\n");
    EXPECT_NE(Run("keys").out.find("\nPgDn\n"), std::string::npos);
    EXPECT_EQ(Run("keys now").exitCode, 2);
}

// The delete demo of docs/script.md, run as it stands: the bill item goes with its norm item,
// the totals follow, one undo brings both back exactly; Ctrl+Del deletes the other one.
TEST_F(RunCommand, TheDeleteDemoDeletesABillItemAndUndoBringsItBack) {
    const std::string demo = Demo("delete demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("del.tqs", demo);
    const RunResult r = Run("run p.qdb del.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 4u) << r.out;
    auto codes = [](const std::vector<CsvRow>& bill, int kind) {
        std::vector<std::string> out;
        for (const CsvRow& row : bill)
            if (row.kind == kind) out.push_back(row.code);
        return out;
    };
    const std::vector<std::string> both{"010101001001", "010101002001"};
    EXPECT_EQ(codes(bills[0], 3), both);
    EXPECT_EQ(codes(bills[0], 5).size(), 1u);
    EXPECT_EQ(codes(bills[1], 3), std::vector<std::string>{"010101002001"});
    EXPECT_TRUE(codes(bills[1], 5).empty()) << "the norm item stayed behind";
    ASSERT_NE(OfKind(bills[0], 0), nullptr);
    ASSERT_NE(OfKind(bills[1], 0), nullptr);
    EXPECT_LT(OfKind(bills[1], 0)->total, OfKind(bills[0], 0)->total);
    ASSERT_EQ(bills[2].size(), bills[0].size());
    for (std::size_t i = 0; i < bills[0].size(); ++i) {
        EXPECT_EQ(bills[2][i].code, bills[0][i].code) << i;
        EXPECT_EQ(bills[2][i].quantity, bills[0][i].quantity) << i;
        EXPECT_EQ(bills[2][i].total, bills[0][i].total) << i;
    }
    EXPECT_EQ(codes(bills[3], 3), std::vector<std::string>{"010101001001"});

    // The root cannot be deleted: the item is disabled there.
    WriteScript("root.tqs", "answer yes\nfocus path 1\nclick btnBqDelete\n");
    const RunResult root = Run("run p.qdb root.tqs");
    EXPECT_EQ(root.exitCode, 1);
    EXPECT_NE(root.err.find("root.tqs:3: "), std::string::npos) << root.err;
    EXPECT_NE(root.err.find("disabled"), std::string::npos) << root.err;
}

// The sort demo of docs/script.md, run as it stands: the typed order sorted into chapter
// divisions, the two norm items of one code merged, the custom sequences written (by the item
// and by two option changes), and four undos back to the sorted bill.
TEST_F(RunCommand, TheSortDemoSortsMergesAndRenumbers) {
    const std::string demo = Demo("sort demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("sort.tqs", demo);
    const RunResult r = Run("run p.qdb sort.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    const auto bills = Bills(out);
    ASSERT_EQ(bills.size(), 4u) << r.out;
    auto outline = [](const std::vector<CsvRow>& bill) {
        std::vector<std::string> out;
        for (const CsvRow& row : bill)
            if (row.kind == 1 || row.kind == 3 || row.kind == 5)
                out.push_back(row.kind == 1 ? "分部" : row.code);
        return out;
    };
    EXPECT_EQ(outline(bills[0]), (std::vector<std::string>{"分部", "010515001001", "010101001001", "A1-1",
                                                           "010101002001", "A1-1"}));
    const std::vector<std::string> sorted{"分部", "010101001001", "A1-1",        "010101002001",
                                          "A1-1", "分部",         "010515001001"};
    EXPECT_EQ(outline(bills[1]), sorted);
    EXPECT_EQ(outline(bills[2]), (std::vector<std::string>{"分部", "010101001001", "A1-1", "010101002001",
                                                           "分部", "010515001001"}));
    const CsvRow* merged = OfKind(bills[2], 5);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->quantity, 1.7);
    ASSERT_EQ(bills[3].size(), bills[1].size());
    for (std::size_t i = 0; i < bills[1].size(); ++i) {
        EXPECT_EQ(bills[3][i].code, bills[1][i].code) << i;
        EXPECT_EQ(bills[3][i].quantity, bills[1][i].quantity) << i;
        EXPECT_EQ(bills[3][i].total, bills[1][i].total) << i;
    }
}

// ---- blocks

// The codes of the bill's rows of a kind, in order.
std::vector<std::string> Codes(const std::vector<CsvRow>& bill, int kind) {
    std::vector<std::string> out;
    for (const CsvRow& row : bill)
        if (row.kind == kind) out.push_back(row.code);
    return out;
}

// The block demo: the bill item is pasted with its norm item under the other division, priced
// as it came; the undo takes the whole paste back.
TEST_F(RunCommand, TheBlockDemoPastesABillItemWithItsNormItemUnderAnotherDivision) {
    const std::string demo = Demo("block demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("block.tqs", demo);
    const RunResult r = Run("run p.qdb block.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 2u) << r.out;
    EXPECT_EQ(Codes(bills[0], 3), (std::vector<std::string>{"010101001001", "010101001001"}));
    EXPECT_EQ(Codes(bills[0], 5), (std::vector<std::string>{"A1-1", "A1-1"}));
    ASSERT_NE(OfKind(bills[0], 0), nullptr);
    EXPECT_EQ(OfKind(bills[0], 0)->total, 1392.00);
    EXPECT_EQ(Codes(bills[1], 3), std::vector<std::string>{"010101001001"});
    EXPECT_EQ(OfKind(bills[1], 0)->total, 696.00);
    // Saved after the redo: the project holds the pasted copy.
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(Codes(Bills(shown.out).at(0), 5).size(), 2u) << shown.out;
}

// The block file demos: a bill item saved as a block file in one project is applied in a
// second one, with its norm item and the same price.
TEST_F(RunCommand, TheBlockFileDemosCarryABillItemIntoAnotherProject) {
    const std::string save = Demo("block save demo"), apply = Demo("block apply demo");
    ASSERT_FALSE(save.empty());
    ASSERT_FALSE(apply.empty());
    NewProject();
    ASSERT_EQ(Run("new q.qdb").exitCode, 0);
    WriteScript("save.tqs", save);
    WriteScript("apply.tqs", apply);
    const RunResult saved = Run("run p.qdb save.tqs");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    ASSERT_TRUE(rtl::FileExists(Work("挖土方.blc")));
    const RunResult applied = Run("run q.qdb apply.tqs");
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    const auto bills = Bills(applied.out);
    ASSERT_EQ(bills.size(), 1u) << applied.out;
    EXPECT_EQ(Codes(bills[0], 3), std::vector<std::string>{"010101002001"});
    EXPECT_EQ(Codes(bills[0], 5), std::vector<std::string>{"A1-2"});
    ASSERT_NE(OfKind(bills[0], 0), nullptr);
    // Priced as in the first project: 0.355 × 7383.00 (the norm item's resources came along).
    EXPECT_EQ(OfKind(bills[0], 0)->total, 2620.97);
    // A damaged block file is refused with its reason and leaves the project as it was.
    const std::string bytes = rtl::ReadFileBytes(Work("挖土方.blc"));
    rtl::WriteFileAtomic(Work("挖土方.blc"), bytes.substr(0, bytes.size() / 2));
    const RunResult refused = Run("run q.qdb apply.tqs");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("损坏"), std::string::npos) << refused.err;
}

// The quantity-sheet demo: three expression rows make the bill item's quantity, the last one
// is one undo step, and the three are saved to a file.
TEST_F(RunCommand, TheQtySheetDemoBuildsAQuantityFromThreeRowsAndSavesThem) {
    const std::string demo = Demo("qty sheet demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("qty.tqs", demo);
    const RunResult r = Run("run p.qdb qty.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 2u) << r.out;
    auto quantity = [](const std::vector<CsvRow>& bill) {
        for (const CsvRow& row : bill)
            if (row.kind == 3) return row.quantity;
        return -1.0;
    };
    EXPECT_EQ(quantity(bills[0]), 61.5);
    EXPECT_EQ(quantity(bills[1]), 56.0);
    // The file: a 0, then the number of expressions (little-endian), then the three.
    const std::string file = rtl::ReadFileBytes(Work("挖土方工程量.QEXS"));
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 8), std::string("\0\0\0\0\3\0\0\0", 8));
    EXPECT_NE(file.find("(4+6)*2"), std::string::npos);
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(quantity(Bills(shown.out).at(0)), 61.5) << "saved after the redo";
}

// Two tallyra processes: the first copies and stays open until told to go, the second pastes
// the block from the swap file into its own project. The first deletes the swap file it wrote
// when it closes.
TEST_F(RunCommand, ABlockCopiedInOneProcessIsPastedInAnother) {
    NewProject();
    ASSERT_EQ(Run("new q.qdb").exitCode, 0);
    WriteScript("copy.tqs",
                "click btnOldStyle\nfocus path 1\nclick btnAddBranch\ntype name 土石方工程\nclick btnAddBq\n"
                "type code 010101001\ntype quantity 120\nclick btnAddRation\ntype code A1-1\n"
                "focus code 010101001001\npress Alt+C\nwait go.flag 60\n");
    WriteScript("paste.tqs", "click btnOldStyle\nfocus path 1\nclick btnBlockPaste\nshow csv\n");
    const std::string swap = dir.Path() + "/home/.local/share/tallyra/Swap/BqBlock.blc";
    const std::string first =
        "cd '" + work + "' && env -u TALLYRA_APPDIR -u TALLYRA_DATADIR -u XDG_DATA_HOME HOME='" + dir.Path() +
        "/home' XDG_CONFIG_HOME='" + dir.Path() + "/config' TMPDIR='" + tmp + "' '" +
        std::string(QUANTOR_BIN_DIR) + "/tallyra' run p.qdb copy.tqs >first.out 2>&1; echo $? >first.rc";
    FILE* running = popen(("(" + first + ") &").c_str(), "r");
    ASSERT_NE(running, nullptr);
    pclose(running);
    for (int i = 0; i < 1500 && !rtl::FileExists(swap); ++i)
        usleep(20000);
    ASSERT_TRUE(rtl::FileExists(swap)) << "the first process wrote no swap file";
    const RunResult second = Run("run q.qdb paste.tqs");
    rtl::WriteFileAtomic(Work("go.flag"), "");
    for (int i = 0; i < 1500 && !rtl::FileExists(Work("first.rc")); ++i)
        usleep(20000);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto bills = Bills(second.out);
    ASSERT_EQ(bills.size(), 1u) << second.out;
    EXPECT_EQ(Codes(bills[0], 3), std::vector<std::string>{"010101001001"});
    EXPECT_EQ(Codes(bills[0], 5), std::vector<std::string>{"A1-1"});
    ASSERT_TRUE(rtl::FileExists(Work("first.rc")));
    EXPECT_EQ(rtl::ReadFileBytes(Work("first.rc")), "0\n") << rtl::ReadFileBytes(Work("first.out"));
    EXPECT_FALSE(rtl::FileExists(swap)) << "the process that copied left its swap file";
}

// The standard-project demo of docs/script.md, run as it stands: a template saved, the code
// serials renumbered after a deletion, the template applied over the bill and undone.
TEST_F(RunCommand, TheStandardProjectDemoSavesAppliesAndRenumbers) {
    const std::string demo = Demo("standard project demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("stand.tqs", demo);
    const RunResult r = Run("run p.qdb stand.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(rtl::FileExists(Work("土石方.sbq"))) << "the template was not saved";
    EXPECT_NE(r.err.find("采用新的标准项目模板会清掉现有的所有数据"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("AddBQItems: true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("AddComponentBQ: true"), std::string::npos) << r.out;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    // The bill as it was saved: both 平整场地, numbered 1 and 2 again.
    std::vector<std::pair<std::string, double>> serials;
    for (const CsvRow& row : bills[0])
        if (row.code.rfind("010101001", 0) == 0) serials.emplace_back(row.code, row.quantity);
    EXPECT_EQ(serials,
              (std::vector<std::pair<std::string, double>>{{"010101001001", 80}, {"010101001002", 120}}));
}

// The replace demo of docs/script.md, run as it stands: A1-1 replaced by A1-2 in place with
// its main material kept (and priced), the replacement undone and redone, the norm item then
// switched to direct entry under a locked bill price and back to its library item.
TEST_F(RunCommand, TheReplaceDemoKeepsTheMainMaterialAndSwitchesDirectEntry) {
    const std::string demo = Demo("replace demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("replace.tqs", demo);
    const RunResult r = Run("run p.qdb replace.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("是否保留原主材设备？ -> yes"), std::string::npos) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 3u) << r.out;
    auto kinds = [](const std::vector<CsvRow>& bill) {
        std::vector<std::string> out;
        for (const CsvRow& row : bill)
            if (row.kind >= 5) out.push_back(std::to_string(row.kind) + " " + row.code);
        return out;
    };
    EXPECT_EQ(kinds(bills[0]), (std::vector<std::string>{"5 A1-1", "8 ZC0001"}));
    EXPECT_EQ(kinds(bills[1]), (std::vector<std::string>{"5 A1-2", "8 ZC0001"}));
    EXPECT_EQ(kinds(bills[2]), (std::vector<std::string>{"5 A1-2"}));
    ASSERT_NE(OfKind(bills[1], 5), nullptr);
    EXPECT_EQ(OfKind(bills[1], 5)->quantity, 1.2);
    EXPECT_EQ(OfKind(bills[1], 5)->total, 11859.60);
    ASSERT_NE(OfKind(bills[2], 0), nullptr);
    EXPECT_EQ(OfKind(bills[2], 0)->total, 720.00); // the locked bill price, 6.00 × 120
    EXPECT_EQ(OfKind(bills[2], 5)->total, 8859.60);
}

// Norm items picked together in the library each come with their main-material rows, not
// only the last one.
TEST_F(RunCommand, EveryNormItemPickedTogetherShowsItsMainMaterial) {
    NewProject();
    WriteScript("steel.tqs", "click btnOldStyle\nfocus path 1\nclick btnAddBranch\ntype name 钢筋工程\n"
                             "click btnAddBq\ntype code 010515001\ntype quantity 2.5\n"
                             "call AddOrReplaceRations 0 \"\" A5-82 A5-83\nshow csv\n");
    const RunResult r = Run("run p.qdb steel.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    const auto bills = Bills(out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    std::vector<std::string> rows;
    for (const CsvRow& row : bills[0])
        if (row.kind >= 5) rows.push_back(std::to_string(row.kind) + " " + row.code);
    EXPECT_EQ(rows, (std::vector<std::string>{"5 A5-82", "8 01010101", "5 A5-83", "8 01010101"}));
}

// The additional-fee demo of docs/script.md, run as it stands: the fee picked on the page
// gives the bill item a fee row under "子目增加费", the contract's ApplyAddiFees puts another
// fee in its place, and the undo brings the first back.
TEST_F(RunCommand, TheAddiFeeDemoAddsFeeRowsUnderTheBillItem) {
    const std::string demo = Demo("addifee demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("addifee.tqs", demo);
    const RunResult r = Run("run p.qdb addifee.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    auto bills = Bills(out);
    ASSERT_EQ(bills.size(), 4u) << r.out;
    // The reduction row comes last under the bill item, after the fee row.
    const std::vector<CsvRow>& reduced = bills.back();
    ASSERT_FALSE(reduced.empty());
    EXPECT_EQ(reduced.back().code, "A1-2");
    EXPECT_EQ(reduced.back().quantity, 1);
    EXPECT_GT(reduced.back().total, 0);
    bills.pop_back();
    auto fees = [](const std::vector<CsvRow>& bill) {
        std::vector<std::string> codes;
        for (const CsvRow& row : bill)
            if (row.kind == 5 && row.code.rfind("ZJF-", 0) == 0) codes.push_back(row.code);
        return codes;
    };
    EXPECT_EQ(fees(bills[0]), std::vector<std::string>{"ZJF-1"});
    EXPECT_EQ(fees(bills[1]), std::vector<std::string>{"ZJF-2"});
    EXPECT_EQ(fees(bills[2]), std::vector<std::string>{"ZJF-1"});
    // The bill item is priced from its norm item and its fee row (unit price × quantity).
    for (const auto& bill : bills) {
        double norm = 0, fee = 0, item = 0;
        for (const CsvRow& row : bill) {
            if (row.kind == 5 && row.code == "A1-1") norm = row.total;
            if (row.kind == 5 && row.code.rfind("ZJF-", 0) == 0) fee = row.total;
            if (row.kind == 3 && row.total != 0) item = row.total;
        }
        EXPECT_GT(fee, 0);
        EXPECT_EQ(std::llround(item * 100),
                  std::llround(std::round((norm + fee) / 120 * 100) / 100 * 120 * 100))
            << r.out;
    }
}

// The import demo of docs/script.md, run as it stands with the sample spreadsheets beside the
// script: the .xlsx bill (its left-out lines named), undone, the same bill from the .csv, and
// the update mode putting a typed quantity back to the sheet's.
TEST_F(RunCommand, TheImportDemoImportsTheSampleSheets) {
    const std::string demo = Demo("import demo");
    ASSERT_FALSE(demo.empty());
    for (const char* sheet : {"bill-import.xlsx", "bill-import.csv"})
        fs::copy_file(std::string(QUANTOR_BIN_DIR) + "/Samples/Excel/" + sheet, Work(sheet));
    NewProject();
    WriteScript("import.tqs", demo);
    const RunResult r = Run("run p.qdb import.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string& out = r.out;
    const auto bills = Bills(out);
    ASSERT_EQ(bills.size(), 2u) << r.out;
    auto outline = [](const std::vector<CsvRow>& bill) {
        std::vector<std::string> codes;
        for (const CsvRow& row : bill)
            codes.push_back(row.kind == 1 ? "分部" : row.code);
        return codes;
    };
    const std::vector<std::string> expected{
        "", "分部", "010101001001", "010101004001", "010103001001", "分部", "010401001001", "010401003001"};
    EXPECT_EQ(outline(bills[0]), expected);
    EXPECT_EQ(outline(bills[1]), expected);
    EXPECT_EQ(bills[1][3].quantity, 12.5);
    // Each import named the three lines whose quantity is no plain number.
    std::size_t named = 0;
    for (std::size_t at = 0; (at = r.err.find("3 行的工程量不是有效数字", at)) != std::string::npos; ++at)
        ++named;
    EXPECT_EQ(named, 3u) << r.err;
    EXPECT_NE(r.err.find("\"1,200\""), std::string::npos) << r.err;
}

// The adjust demo of docs/script.md, run as it stands: 10 % more on a bill item (its norm item
// follows), half of the norm item, both undone, and the 08-to-10 conversion's message.
TEST_F(RunCommand, TheAdjustDemoScalesQuantities) {
    const std::string demo = Demo("adjust demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("adjust.tqs", demo);
    const RunResult r = Run("run p.qdb adjust.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    const CsvRow* norm = OfKind(bills[0], 5);
    ASSERT_NE(norm, nullptr);
    EXPECT_EQ(norm->quantity, 0.66);
    EXPECT_NE(r.err.find("清单更新完成!"), std::string::npos) << r.err;
}

// The consumption demo of docs/script.md, run as it stands: labour and material of A4-1 raised
// from the dialog, re-extracted from the library, undone, and re-extracted through host slot 72.
TEST_F(RunCommand, TheConsumptionDemoAdjustsAndReextracts) {
    const std::string demo = Demo("consumption demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("consumption.tqs", demo);
    const RunResult r = Run("run p.qdb consumption.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ReextractRations: done"), std::string::npos) << r.out;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    const CsvRow* norm = OfKind(bills[0], 5);
    ASSERT_NE(norm, nullptr);
    EXPECT_EQ(norm->price, 5209.73); // after the adjustment
}

// The earthwork demo of docs/script.md, run as it stands: the plain labour of A1-50 becomes the
// earthwork labour at the option's price, and the undo brings it back.
TEST_F(RunCommand, TheEarthworkDemoResetsTheLabour) {
    const std::string demo = Demo("earthwork demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("earthwork.tqs", demo);
    const RunResult r = Run("run p.qdb earthwork.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("重提土方工完成!"), std::string::npos) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    const CsvRow* norm = OfKind(bills[0], 5);
    ASSERT_NE(norm, nullptr);
    EXPECT_EQ(norm->price, 5844.88);
}

// The small area demo of docs/script.md, run as it stands: the adjustment applied from its
// dialog's presets, cancelled from the item that then shows, and the cancel undone.
TEST_F(RunCommand, TheSmallAreaDemoAppliesAndCancels) {
    const std::string demo = Demo("small area demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("smallarea.tqs", demo);
    const RunResult r = Run("run p.qdb smallarea.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    const CsvRow* norm = OfKind(bills[0], 5);
    ASSERT_NE(norm, nullptr);
    EXPECT_EQ(norm->price, 5209.73);
}

// The material replace demo of docs/script.md, run as it stands: the brick of A4-1 replaced from the
// dialog, undone, and replaced again through host slot 71.
TEST_F(RunCommand, TheReplaceDemoReplacesAMaterial) {
    const std::string demo = Demo("material replace demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("replace.tqs", demo);
    const RunResult r = Run("run p.qdb replace.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("ReplaceResource: true"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("材料批量替换完成!"), std::string::npos) << r.err;
    const std::string& out = r.out;
    const auto bills = Bills(out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    const CsvRow* norm = OfKind(bills[0], 5);
    ASSERT_NE(norm, nullptr);
    EXPECT_EQ(norm->price, 6359.16);
}

// The sample norm items in the norm method: divisions from the heading lines, norm items
// ("换" dropped from A1-6换) and each main material under its own norm item with the sheet's
// quantity and price; the main material after a division and the code "0" named as left out.
TEST_F(RunCommand, TheNormSampleImportsNormItemsWithTheirMainMaterials) {
    fs::copy_file(std::string(QUANTOR_BIN_DIR) + "/Samples/Excel/norm-import.csv", Work("norm-import.csv"));
    NewProject();
    WriteScript("norms.tqs",
                "call SetPricingMode 1\nanswer file norm-import.csv\ndialog ok\nclick btnExcel\n"
                "expect \"name:主材 黏土\" quantity 18.5\nexpect \"name:主材 黏土\" price 28\n"
                "expect \"name:主材 标准砖\" quantity 23.56\nexpect A1-6 unit 100m3\nshow csv\n");
    const RunResult r = Run("run p.qdb norms.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("2 行不符合导入格式"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("无编号子目"), std::string::npos) << r.err;
    const std::string& out = r.out;
    const auto bills = Bills(out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    std::vector<int> kinds;
    for (const CsvRow& row : bills[0])
        kinds.push_back(row.kind);
    // root, division, A1-1, A1-6, its main material (a resource row beside it in the norm
    // method), division, A4-1, its main material
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 5, 5, 6, 1, 5, 6}));
}

// ---- pricing schemes

// The scheme copy demo: a priced bill item's composition pasted onto two unpriced ones, each
// scaled to its quantity; the undo takes both back at once.
TEST_F(RunCommand, TheSchemeCopyDemoPricesTwoBillItemsFromAThird) {
    const std::string demo = Demo("scheme copy demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("scheme.tqs", demo);
    const RunResult r = Run("run p.qdb scheme.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    EXPECT_EQ(Codes(bills[0], 5), (std::vector<std::string>{"A1-1", "A1-1", "A1-1"}));
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    ASSERT_NE(OfKind(Bills(shown.out).at(0), 0), nullptr);
    EXPECT_EQ(OfKind(Bills(shown.out).at(0), 0)->total, 637.45) << shown.out;
}

// The scheme library demos: a scheme saved in one project is applied in another, scaled to
// the bill item's quantity there.
TEST_F(RunCommand, TheSchemeLibraryDemosCarryACompositionIntoAnotherProject) {
    const std::string save = Demo("scheme save demo"), apply = Demo("scheme apply demo");
    ASSERT_FALSE(save.empty());
    ASSERT_FALSE(apply.empty());
    NewProject();
    ASSERT_EQ(Run("new q.qdb").exitCode, 0);
    WriteScript("save.tqs", save);
    WriteScript("apply.tqs", apply);
    const RunResult saved = Run("run p.qdb save.tqs");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_NE(saved.err.find("保存组价方案成功!"), std::string::npos) << saved.err;
    const RunResult applied = Run("run q.qdb apply.tqs");
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
    const auto bills = Bills(applied.out);
    ASSERT_EQ(bills.size(), 1u) << applied.out;
    EXPECT_EQ(Codes(bills[0], 5), std::vector<std::string>{"A1-1"});
    ASSERT_NE(OfKind(bills[0], 0), nullptr);
    EXPECT_GT(OfKind(bills[0], 0)->total, 0);
}

// The quotation demo: every bill item with a quotation takes it, the one without stays; one
// undo step takes them all back.
TEST_F(RunCommand, TheQuoteDemoAppliesTheQuotationsOfAllBillItems) {
    const std::string demo = Demo("quote demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("quote.tqs", demo);
    const RunResult r = Run("run p.qdb quote.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    EXPECT_EQ(Codes(bills[0], 5), (std::vector<std::string>{"A4-1", "A4-5"}));
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(Codes(Bills(shown.out).at(0), 5).size(), 2u) << shown.out;
}

// The bookmark demos: a bookmark set in one run takes the next run, on the reopened project,
// back to its bill item; a bookmark on nothing moves no focus.
TEST_F(RunCommand, TheBookmarkDemosGoToTheBookmarkAfterReopening) {
    const std::string set = Demo("bookmark set demo"), go = Demo("bookmark go demo");
    ASSERT_FALSE(set.empty());
    ASSERT_FALSE(go.empty());
    NewProject();
    WriteScript("set.tqs", set);
    WriteScript("go.tqs", go);
    const RunResult first = Run("run p.qdb set.tqs");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const RunResult second = Run("run p.qdb go.tqs");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto bills = Bills(second.out);
    ASSERT_EQ(bills.size(), 1u) << second.out;
    for (const CsvRow& row : bills[0])
        if (row.kind == 3) {
            EXPECT_EQ(row.quantity, 200) << row.code;
        }
    // Bookmark ④ was never set: the focus stays on the division, which the next edit renames.
    WriteScript("none.tqs", "click btnOldStyle\nfocus name 杂项\npress Ctrl+4\ntype name 其他\n"
                            "expect name:其他 kind 分部\n");
    EXPECT_EQ(Run("run p.qdb none.tqs").exitCode, 0);
}

// The formula bar demo: a quantity typed in the bar is committed as one undo step and the norm
// item under the bill item follows it.
TEST_F(RunCommand, TheFormulaBarDemoEditsAQuantity) {
    const std::string demo = Demo("formula bar demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("bar.tqs", demo);
    const RunResult r = Run("run p.qdb bar.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    ASSERT_NE(OfKind(bills[0], 3), nullptr);
    EXPECT_EQ(OfKind(bills[0], 3)->quantity, 150);
    EXPECT_EQ(OfKind(bills[0], 5)->quantity, 1.5);
}

// The column demo: the dialog hides the remark column and the choice goes into the user's copy
// of the settings, which the next run reads.
TEST_F(RunCommand, TheColumnDemoHidesAColumnForTheUser) {
    const std::string demo = Demo("column demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("col.tqs", demo);
    const RunResult r = Run("run p.qdb col.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string user = dir.Path() + "/config/tallyra/Conf/Column.Ini";
    ASSERT_TRUE(rtl::FileExists(user));
    rtl::TMemIniFile settings(user);
    EXPECT_FALSE(settings.ReadBool("120", "备注", true));
    EXPECT_TRUE(settings.ReadBool("120", "名称", false));
    // The next run's dialog starts with the remark unticked: ticking nothing else and OK keeps it.
    WriteScript("again.tqs", "dialog ok\nclick btnShowColumn\n");
    ASSERT_EQ(Run("run p.qdb again.tqs").exitCode, 0);
    EXPECT_FALSE(rtl::TMemIniFile(user).ReadBool("120", "备注", true));
    // An item the list lacks fails the line.
    WriteScript("bad.tqs", "dialog ok ckbColumns=没有:0\nclick btnShowColumn\n");
    EXPECT_EQ(Run("run p.qdb bad.tqs").exitCode, 1);
}

// The characteristics demo: every bill item's text from its norm items, numbered then plain,
// one undo step each; the saved project keeps the plain texts.
TEST_F(RunCommand, TheAttrFillDemoWritesEveryBillItemsTextFromItsNormItems) {
    const std::string demo = Demo("attr fill demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("attr.tqs", demo);
    const RunResult r = Run("run p.qdb attr.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RunResult shown = Run("show p.qdb --format full");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("人工平整场地；人工挖一般土方 三类土"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("1、"), std::string::npos) << shown.out;
}

// The characteristic-list demo: characteristics edited, deleted and added in the pane's list
// (the demo's expect lines check the text after each), a work content ticked by hand and then
// by the norm items; the saved project keeps the list's text and the ticked content.
TEST_F(RunCommand, TheAttrListDemoEditsTheCharacteristicsAndTicksTheWorkContents) {
    const std::string demo = Demo("attr list demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("list.tqs", demo);
    const RunResult r = Run("run p.qdb list.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RunResult shown = Run("show p.qdb --format full");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("土壤类别:三类土；弃土运距:5km  平整场地，场地找平\n"), std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.out.find("取土运距"), std::string::npos) << shown.out;
}

// The cell-editors demo: the primary box ticked, the price locked, a report type chosen, each
// one step (the demo's expect lines check the flags, and that three undos take them back).
TEST_F(RunCommand, TheCellEditorsDemoTicksFlagsAndChoosesAReportType) {
    const std::string demo = Demo("cell editors demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("cells.tqs", demo);
    const RunResult r = Run("run p.qdb cells.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("120              1                                1                 1"),
              std::string::npos)
        << r.out;
    // A check box takes only its two states; a list only its entries.
    WriteScript("bad.tqs", "focus code 010101001001\ntype 主要清单 yes\n");
    const RunResult notAState = Run("run p.qdb bad.tqs");
    EXPECT_NE(notAState.exitCode, 0);
    EXPECT_NE(notAState.err.find("\"True\" or \"False\""), std::string::npos) << notAState.err;
    WriteScript("bad2.tqs", "focus code 010101001001\ntype 报表类型 格式九\n");
    const RunResult refused = Run("run p.qdb bad2.tqs");
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("格式二"), std::string::npos) << refused.err;
}

// The formwork demo: the support steel of the formwork norm item gathered under "MBZC", the
// norm item's own quantity kept, one undo taking it back (the demo's expect lines check it).
TEST_F(RunCommand, TheFormworkDemoGathersTheSupportSteelUnderMBZC) {
    const std::string script = Demo("formwork demo");
    ASSERT_FALSE(script.empty());
    NewProject();
    WriteScript("fw.tqs", script);
    const RunResult r = Run("run p.qdb fw.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("3,6,38021001,模板钢支撑,kg,133.600,4.60,614.56"), std::string::npos) << r.out;
    // The steel left the norm item's price (5176.04 before): it is counted once, under MBZC.
    EXPECT_NE(r.out.find("3,5,A15-22,矩形柱 复合模板 模板钢支撑,100m2,2.000,4868.76,9737.52"),
              std::string::npos)
        << r.out;
}

// The highway demo on the highway template: the five fees and the subtotal from the project
// variables and the rate file, two undos back. The figures, worked out by hand:
// - 104-1 is a direct-entry row: 1 × 120 000 = 120 000. Its chapter 100 is a division and sums
//   its bill items: 120 000 (the other bill items are empty); chapters 200 to 400 hold 0.
// - "A" sums its chapters and the direct-entry row 100-9 (1 × 3 000 000): 3 120 000.
// - JSGLF (QTFY-1): 3 120 000 is 312 in units of 10 000, inside the first tier of
//   Conf/管理费费率.ini (0 to 500 at 4.5 %), GLLJXS 1: 312 × 4.5 % × 10 000 = 140 400.
// - JCYBF (QTFY-2): 3 years at 5 %: 3 120 000 × (1.05² − 1) = 3 120 000 × 0.1025 = 319 800.
// - JJGZF (QTFY-3): a motorway of 10 km in 新疆 (remote): 10 × 21 500 = 215 000.
// - YSCSF (QTFY-5): 10 × 15 000 = 150 000; the provisional subtotal ZXZD: 104-1's 120 000.
// - JLF (QTFY-4), rate 2 % on its base "A": 3 120 000 × 2 % = 62 400; SCF (QTFY-6), 0.1 % of
//   "A": 3 120. JBYBF (QTFY-7), 3 % of A + JSGLF + JJGZF + JLF + YSCSF + SCF = 3 120 000 +
//   140 400 + 215 000 + 62 400 + 150 000 + 3 120 = 3 690 920: 110 727.60.
// - The project: "A" 3 120 000 and the other fees 140 400 + 319 800 + 215 000 + 62 400 +
//   150 000 + 110 727.60 + 3 120 = 1 001 447.60; ZXZD is not summed: 4 121 447.60.
TEST_F(RunCommand, TheHighwayDemoComputesTheOtherFeesOnTheHighwayTemplate) {
    const std::string script = Demo("highway demo");
    ASSERT_FALSE(script.empty());
    NewProject();
    WriteScript("hw.tqs", script);
    const RunResult r = Run("run p.qdb hw.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("2,1,100,第100章 总则,,0.000,0.00,120000.00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1,1,A,第100章至400章清单合计,,0.000,0.00,3120000.00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2,3,QTFY-1,建设项目管理费,总额,1.000,140400.00,140400.00"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2,3,QTFY-2,价差预备费,总额,1.000,319800.00,319800.00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2,3,QTFY-7,基本预备费,总额,3690920.000,0.00,110727.60"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("1,1,QTFY,工程建设其他费用,,0.000,0.00,1001447.60"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0,0,,单位工程,,0.000,0.00,4121447.60"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ApplyContingencyRates: done"), std::string::npos) << r.out;
}

// The pouring demo: a pouring item with each kind of production (related item kept in step and
// released when the pouring item goes, folded in, handed over), then the check.
TEST_F(RunCommand, ThePouringDemoAddsFoldsAndHandsOverTheProductions) {
    const std::string script = Demo("pouring demo");
    ASSERT_FALSE(script.empty());
    NewProject();
    WriteScript("pr.tqs", script);
    const RunResult r = Run("run p.qdb pr.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("3,5,A5-97,现场搅拌混凝土 制作 C20(A5-94),10m3,0.986,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3,5,A5-94,构造柱 现场搅拌混凝土C20 浇捣(现场搅拌混凝土 制作 C20),10m3,0.500,"),
              std::string::npos)
        << r.out;
}

// The tidy demo of docs/script.md: a renamed bill item takes its name and unit from the
// standard project again through the plug-in, its quantity kept, and the undo takes it back
// (the demo's expectations).
TEST_F(RunCommand, TheTidyDemoTakesNameAndUnitFromTheStandardProject) {
    const std::string demo = Demo("tidy demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("tidy.tqs", demo);
    const RunResult r = Run("run p.qdb tidy.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(Bills(r.out).size(), 1u) << r.out;
    EXPECT_NE(r.out.find("平整场地"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("场地平整(自编)"), std::string::npos) << "the shown bill is the tidied one";
}

} // namespace

// ---- fitting a bill item's price

// The fit demo as it stands: the bill item reaches 6.50 through its norm item's quantity, the
// undo takes it back, and as a direct-entry item it keeps 7.00 and loses its rows below.
TEST_F(RunCommand, TheFitDemoFitsABillItemToTheTargetPriceToTheCent) {
    const std::string demo = Demo("fit price demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("fit.tqs", demo);
    const RunResult r = Run("run p.qdb fit.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    EXPECT_EQ(Codes(bills[0], 3), std::vector<std::string>{"010101001001"});
    EXPECT_TRUE(Codes(bills[0], 5).empty());
    ASSERT_NE(OfKind(bills[0], 0), nullptr);
    EXPECT_EQ(OfKind(bills[0], 0)->total, 840.00);
    const RunResult shown = Run("show p.qdb --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(OfKind(Bills(shown.out).at(0), 0)->total, 840.00);
}

// A price that is no number above 0 keeps the form open with its warning; the script's
// form answer then fails the line and nothing changes.
TEST_F(RunCommand, AFitTargetOfZeroIsRefusedByTheForm) {
    NewProject();
    WriteScript("fit0.tqs",
                "click btnOldStyle\nfocus path 1\nclick btnAddBranch\ntype name A\nclick btnAddBq\n"
                "type code 010101001\ntype quantity 120\nclick btnAddRation\ntype code A1-1\n"
                "type quantity 120\nfocus code 010101001001\ndialog ok Edit2=0\n"
                "click btnExactModifyBqPrice\nexpect 010101001001 price 5.80\n");
    const RunResult r = Run("run p.qdb fit0.tqs");
    EXPECT_NE(r.err.find("要调整为的清单单价必须为数值且大于零"), std::string::npos) << r.err;
}

// The primary-items demo as it stands: the rule flags the bill item of the largest total, then
// every one; the undo takes the second rule back and the save keeps the first.
TEST_F(RunCommand, ThePrimaryDemoSetsPrimaryBillItemsByRule) {
    const std::string demo = Demo("primary demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("primary.tqs", demo);
    const RunResult r = Run("run p.qdb primary.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RunResult shown = Run("show p.qdb --format json");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const std::size_t at = shown.out.find("\"010101002001\"");
    ASSERT_NE(at, std::string::npos) << shown.out;
    const std::size_t end = shown.out.find('}', at);
    EXPECT_NE(shown.out.substr(at, end - at).find("\"primary\": true"), std::string::npos) << shown.out;
}

// ---- prices from another project

// The quotation demo on a project of the standard template, with the sample quotation
// zipped beside the script: the bill items take the quoted norm items for their own
// quantities; the quotation itself is not changed. A file that is not a project is refused
// with a message and nothing changes.
TEST_F(RunCommand, TheQuoteDemoTakesPricesFromTheSampleProject) {
    const std::string demo = Demo("quote file demo");
    ASSERT_FALSE(demo.empty());
    const std::string sample = rtl::ReadFileBytes(std::string(QUANTOR_BIN_DIR) + "/Samples/报价工程.zip");
    ASSERT_FALSE(sample.empty());
    rtl::WriteFileAtomic(Work("报价工程.zip"), sample);
    ASSERT_EQ(Run("new q.tlp --template 标准模板").exitCode, 0);
    WriteScript("quote.tqs", demo);
    const RunResult r = Run("run q.tlp quote.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    ASSERT_NE(OfKind(bills[0], 0), nullptr);
    EXPECT_EQ(OfKind(bills[0], 0)->total, 5601.35);
    EXPECT_EQ(rtl::ReadFileBytes(Work("报价工程.zip")), sample) << "the quotation was written";

    rtl::WriteFileAtomic(Work("bad.tlp"), "not a project");
    WriteScript("bad.tqs", "answer yes\nanswer file bad.tlp\nclick btnLoadOtherFile\n");
    const RunResult refused = Run("run q.tlp bad.tqs");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("不能读入有效报价文件"), std::string::npos) << refused.err;
    const RunResult shown = Run("show q.tlp --format csv");
    EXPECT_EQ(OfKind(Bills(shown.out).at(0), 0)->total, 5601.35);
}

// The find demo: Enter in the find box goes from match to match, says so past the last one and
// starts from the top again; each quantity lands on the row found.
TEST_F(RunCommand, TheFindDemoGoesFromMatchToMatch) {
    const std::string demo = Demo("find demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("find.tqs", demo);
    const RunResult r = Run("run p.qdb find.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE((r.out + r.err).find("已经找到结尾，没有找到要查找的节点"), std::string::npos)
        << r.out << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    std::vector<double> quantities;
    for (const CsvRow& row : bills[0])
        if (row.kind == 3) quantities.push_back(row.quantity);
    EXPECT_EQ(quantities, (std::vector<double>{160, 90}));
}

// ---- commands that ask first

// The commissioning labour demo: in an installation bill the bill item takes its division's
// labour as its quantity after the question, as a direct-entry item; undone with its price.
TEST_F(RunCommand, TheCommissioningLabourDemoSumsTheDivisionsLabour) {
    const std::string demo = Demo("commissioning labour demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("labour.tqs", demo);
    const RunResult r = Run("run p.qdb labour.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("您确定汇总系统调试人工费? -> yes"), std::string::npos) << r.err;

    // Without the installation specialty the item is not offered: the click fails.
    WriteScript("plain.tqs", "click btnOldStyle\nfocus path 1\nanswer yes\nclick btnSumLabor\n");
    const RunResult plain = Run("run p.qdb plain.tqs");
    EXPECT_EQ(plain.exitCode, 1) << plain.err;
    EXPECT_NE(plain.err.find("btnSumLabor"), std::string::npos) << plain.err;
}

// The primary settings demo: 批量设置 opens with the rule and count of last time, and the
// project keeps them in its extra-value records.
TEST_F(RunCommand, ThePrimarySettingsDemoOpensWithTheLastSettings) {
    const std::string demo = Demo("primary settings demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("settings.tqs", demo);
    const RunResult r = Run("run p.qdb settings.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Work("p.qdb").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT ID, Name, TextValue FROM ExtraValue WHERE ID LIKE 'VOL%' ORDER BY ID",
                           -1, &st, nullptr),
        SQLITE_OK);
    std::vector<std::string> records;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < 3; ++i)
            line += std::string(i ? "|" : "") + reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        records.push_back(line);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(records, (std::vector<std::string>{"VOLCOUNT|VOLCOUNT|1", "VOLINDEX|VOLINDEX|1",
                                                 "VOLRATIO|VOLRATIO|5"}));
}

// ---- the host's and the siblings' calls on the bill

namespace {

// The contract slots demo: the selection handed out by kind, each enclosing item once; the
// tender state set and read back; a row refreshed, an unknown item refused.
TEST_F(RunCommand, TheContractSlotsDemoAnswersTheSelectionAndTheModes) {
    const std::string demo = Demo("contract slots demo");
    ASSERT_FALSE(demo.empty());
    ASSERT_EQ(Run("new p.qdb --template 标准模板").exitCode, 0);
    WriteScript("slots.tqs", demo);
    const RunResult r = Run("run p.qdb slots.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* line :
         {"GetSelectedOfKind: true; 3 00010101001 平整场地; 4 00010101004 挖基坑土方; 8 "
          "00010401001 砖基础\n",
          "GetSelectedOfKind: true; 2 0101 土石方工程; 7 0104 砌筑工程\n", "GetTenderState: 2\n",
          "RefreshNode: true\nRefreshNode: false\n", "RefreshCostSysColumns: done\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The host recalculation demo on a project another writer left unpriced: CALC prices it as
// one step, and one undo takes exactly that step back (the file too).
TEST_F(RunCommand, TheHostRecalculationDemoIsOneUndoableStep) {
    const std::string demo = Demo("host recalculation demo");
    ASSERT_FALSE(demo.empty());
    ASSERT_EQ(Run("new p.qdb --template 标准模板").exitCode, 0);
    WriteScript("setup.tqs", "click btnOldStyle\nfocus code 010101001001\ntype quantity 100\n"
                             "click btnAddRation\ntype code A1-1\ntype quantity 100\nsave\n");
    ASSERT_EQ(Run("run p.qdb setup.tqs").exitCode, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Work("p.qdb").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "UPDATE BQItem SET Quantity = 2 WHERE Code = 'A1-1'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);

    WriteScript("calc.tqs", demo);
    const RunResult r = Run("run p.qdb calc.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const RunResult shown = Run("show p.qdb --format csv");
    EXPECT_NE(shown.out.find("3,5,A1-1,人工平整场地,100m2,2.000,579.60,579.60"), std::string::npos)
        << shown.out;
    // Without the undo the recalculation stays.
    WriteScript("calc2.tqs", "host CALC\nsave\n");
    ASSERT_EQ(Run("run p.qdb calc2.tqs").exitCode, 0);
    EXPECT_NE(Run("show p.qdb --format csv").out.find("3,5,A1-1,人工平整场地,100m2,2.000,579.60,1159.20"),
              std::string::npos);
}

} // namespace

namespace {

// The material popup demo: the popup is shown when A2-12 is added (a script that does not
// answer it stops there), and not once the option is off.
TEST_F(RunCommand, TheMaterialPopupDemoShowsThePopupUntilTheOptionIsOff) {
    const std::string demo = Demo("material popup demo");
    ASSERT_FALSE(demo.empty());
    ASSERT_EQ(Run("new p.qdb --template 标准模板").exitCode, 0);
    WriteScript("popup.tqs", demo);
    const RunResult r = Run("run p.qdb popup.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;
    EXPECT_EQ(Codes(bills[0], 5), (std::vector<std::string>{"A2-12"}));

    std::string unanswered = demo;
    unanswered.erase(unanswered.find("dialog ok"),
                     unanswered.find('\n', unanswered.find("dialog ok")) + 1 - unanswered.find("dialog ok"));
    WriteScript("unanswered.tqs", unanswered);
    const RunResult refused = Run("run p.qdb unanswered.tqs");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("unanswered.tqs:5: the module showed the form \"材设处理\""),
              std::string::npos)
        << refused.err;
}

} // namespace

// The supply demo: a bill item of the user's own goes into the supplement library of the user's
// data folder, and its code is a library code from then on, also in another project; the node
// count names the rows by kind.
TEST_F(RunCommand, TheSupplyDemoMakesTheUsersCodeALibraryCode) {
    const std::string demo = Demo("supply demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("supply.tqs", demo);
    const RunResult r = Run("run p.qdb supply.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("已将清单 010199001 补充到清单库。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("清单节点    : 2"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir.Path() + "/home/.local/share/tallyra/Library/supplement.db"));
    const auto bills = Bills(r.out);
    ASSERT_EQ(bills.size(), 1u) << r.out;

    // Another project: the code is known without a question; a second supply is refused, and
    // on a division both items are disabled.
    ASSERT_EQ(Run("new q.qdb").exitCode, 0);
    WriteScript("again.tqs", "click btnOldStyle\nfocus path 1\nclick btnAddBranch\nclick btnAddBq\n"
                             "answer no\ntype code 010199001\nexpect 010199001001 name 场地围挡\n"
                             "dialog ok\nclick btnSupplyBQ\nsave\n");
    const RunResult again = Run("run q.qdb again.tqs");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("清单库中已有编码 010199001，没有补充。"), std::string::npos) << again.err;
    WriteScript("division.tqs", "click btnOldStyle\nfocus path 1\nclick btnAddBranch\nclick btnSupplyBQ\n");
    const RunResult division = Run("run q.qdb division.tqs");
    EXPECT_EQ(division.exitCode, 1);
    EXPECT_NE(division.err.find("is disabled"), std::string::npos) << division.err;
}

// The guide demo: F4 and 项目指引 open the library's guide, which a script has to answer (a
// guide that no dialog line answers fails the line); the bill stays as it was.
TEST_F(RunCommand, TheGuideDemoOpensTheLibrarysGuide) {
    const std::string demo = Demo("guide demo");
    ASSERT_FALSE(demo.empty());
    NewProject();
    WriteScript("guide.tqs", demo);
    const RunResult r = Run("run p.qdb guide.tqs");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    WriteScript("unanswered.tqs", "click btnOldStyle\nfocus code 010101002001\npress F4\n");
    const RunResult unanswered = Run("run p.qdb unanswered.tqs");
    EXPECT_EQ(unanswered.exitCode, 1);
    EXPECT_NE(unanswered.err.find("the module showed the form \"项目指引\""), std::string::npos)
        << unanswered.err;
}
