// A project whose file is sound but one of whose bill items holds a stream that does not
// decode: every command keeps working on it, run as the built program. The project is the
// demo's; the norm item "A1-6" gets one stream damaged with a plain SQL UPDATE.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TallyraFolder.h"
#include "rtl/FileIO.h"

namespace fs = std::filesystem;

namespace {

using hosttest::RunResult;

// The stored cell of the column of the item with the code ("NULL" when empty), or the
// update of it. The column names come from the table of cases below.
std::string Cell(const std::string& path, const std::string& column, const std::string& code) {
    sqlite3* db = nullptr;
    std::string value = "<no row>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + column + " FROM BQItem WHERE Code=?1";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                value = sqlite3_column_type(st, 0) == SQLITE_NULL
                            ? "NULL"
                            : std::string(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

bool WriteCell(const std::string& path, const std::string& column, const std::string& code,
               const std::string& bytes) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "UPDATE BQItem SET " + column + "=?1 WHERE Code=?2";
    ok = ok && sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class DamagedProject : public hosttest::TTallyraFolder {
protected:
    void SetUp() override {
        TTallyraFolder::SetUp();
        const RunResult demo = Run("demo d");
        ASSERT_EQ(demo.exitCode, 0) << demo.err;
        ASSERT_FALSE(fs::exists(Work("d/demo.qdb-wal")));
        const RunResult shown = Run("show d/demo.qdb --format csv");
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        soundCsv = shown.out;
        ASSERT_NE(soundCsv.find(kRow), std::string::npos) << soundCsv;
    }

    // What the working folder and the temporary folder hold besides the demo's folder.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const std::string& folder : {work, tmp})
            for (const auto& e : fs::directory_iterator(folder))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The damaged item's csv row, as a sound project shows it.
    static constexpr const char* kRow = "3,5,A1-6,回填土 夯填,100m3,0.450,4162.13,1872.96\r\n";
    static constexpr const char* kMarkedRow = "3,5,A1-6,回填土 夯填 [损坏],100m3,0.450,4162.13,1872.96\r\n";

    std::string soundCsv;
};

TEST_F(DamagedProject, EveryStreamKindIsContained) {
    // A stored stream is cut short (a truncated write); an empty one gets bytes that are no
    // stream at all.
    const char* const columns[] = {"CostCalc",   "ResUsage", "OrgResUsage", "LinkUsage",
                                   "RatAddiFee", "Express",  "Attrs",       "Contents",
                                   "Relations",  "ConvList", "BasePrice"};
    rtl::WriteFileAtomic(Work("edit.tqs"), "click btnOldStyle\nfocus code A1-6\ntype quantity 50\nsave\n");
    rtl::WriteFileAtomic(Work("calc.tqs"), "host CALC\nsave\n");
    const std::string markedCsv = Replaced(soundCsv, kRow, kMarkedRow);

    for (const char* column : columns) {
        SCOPED_TRACE(column);
        fs::copy_file(Work("d/demo.qdb"), Work("p.qdb"), fs::copy_options::overwrite_existing);
        fs::copy_file(Work("d/demo.qdb.options.ini"), Work("p.qdb.options.ini"),
                      fs::copy_options::overwrite_existing);
        const std::string stored = Cell(Work("p.qdb"), column, "A1-6");
        const std::string damaged =
            stored == "NULL" ? std::string("\x01\x02\x03\x04\x05", 5) : stored.substr(0, stored.size() / 2);
        ASSERT_TRUE(WriteCell(Work("p.qdb"), column, "A1-6", damaged));

        // show: the bill as stored, the item marked.
        const RunResult csv = Run("show p.qdb --format csv");
        EXPECT_EQ(csv.exitCode, 0) << csv.err;
        EXPECT_EQ(csv.out, markedCsv);
        const RunResult json = Run("show p.qdb --format json");
        EXPECT_EQ(json.exitCode, 0) << json.err;
        const std::size_t at =
            json.out.find("\"name\": \"回填土 夯填 [损坏]\", \"unit\": \"100m3\", \"quantity\": 0.450, "
                          "\"price\": 4162.13, \"total\": 1872.96, ");
        ASSERT_NE(at, std::string::npos) << json.out;
        const std::string rest = json.out.substr(at, json.out.find('}', at) + 1 - at);
        EXPECT_NE(rest.find(", \"damaged\": \"" + std::string(column) + "\"}"), std::string::npos) << rest;
        const RunResult table = Run("show p.qdb");
        EXPECT_EQ(table.exitCode, 0) << table.err;
        EXPECT_NE(table.out.find("回填土 夯填 [损坏]"), std::string::npos) << table.out;
        EXPECT_NE(table.out.find("total: 2568.90\n"), std::string::npos) << table.out;

        // Editing the item is refused with a message naming it; nothing reaches the file.
        const RunResult edit = Run("run p.qdb edit.tqs");
        EXPECT_EQ(edit.exitCode, 1);
        EXPECT_NE(edit.err.find("edit.tqs:3: "), std::string::npos) << edit.err;
        EXPECT_NE(edit.err.find("「A1-6 回填土 夯填」的"), std::string::npos) << edit.err;
        EXPECT_NE(edit.err.find("数据已损坏"), std::string::npos) << edit.err;
        EXPECT_EQ(Cell(Work("p.qdb"), column, "A1-6"), damaged);

        // A whole recalculation saved: the item and the rows that sum it keep their figures,
        // the damaged bytes stay as they were.
        const RunResult calc = Run("run p.qdb calc.tqs");
        EXPECT_EQ(calc.exitCode, 0) << calc.err;
        EXPECT_EQ(Cell(Work("p.qdb"), column, "A1-6"), damaged);
        EXPECT_EQ(Run("show p.qdb --format csv").out, markedCsv);

        EXPECT_EQ(Leftovers(),
                  (std::vector<std::string>{"calc.tqs", "d", "edit.tqs", "p.qdb", "p.qdb.options.ini"}));
    }
}

} // namespace
