// What a save costs in statements, counted on the project's connection (SQLite's statement
// trace): an item whose stored image it equals issues none, in every save mode, inside a
// group or not, whether the table's image of it came from the load, from a write or from an
// undo; a changed item issues its one UPDATE (no before image queried, no after image read
// back), and a group's end its COMMIT only. (Sequence and relation saves of a changed item
// add the savepoint that makes their batch whole.)
#include "ReopenedBill.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

using namespace iodata;

namespace {

class SaveStatements : public iodatatest::ReopenedBill {
protected:
    void SetUp() override {
        OpenWithRows(4);
        if (HasFatalFailure()) return;
        sqlite3_trace_v2(m.Db(), SQLITE_TRACE_STMT, &SaveStatements::Count, &statements);
    }
    void TearDown() override {
        if (m.Db()) sqlite3_trace_v2(m.Db(), 0, nullptr, nullptr);
    }
    static int Count(unsigned, void* counter, void*, void* sql) {
        // Statements run by a trigger are reported as comments; count only what was run.
        const char* text = static_cast<const char*>(sql);
        if (!(text && text[0] == '-' && text[1] == '-')) ++*static_cast<int*>(counter);
        return 0;
    }
    std::vector<TBQItem*> Items() {
        std::vector<TBQItem*> items;
        for (std::size_t i = 0; i < tree->TopCount(); ++i)
            items.push_back(tree->Top(i)->Item());
        return items;
    }
    // Statements run by `save` on every item.
    int StatementsOf(const std::function<bool(TBQItem&)>& save, const std::vector<TBQItem*>& items) {
        const int before = statements;
        for (TBQItem* it : items)
            EXPECT_TRUE(save(*it)) << m.LastError();
        return statements - before;
    }
    int StatementsOf(const std::function<bool(TBQItem&)>& save) { return StatementsOf(save, Items()); }
    static std::vector<std::unique_ptr<TBQItem>> Copies(const std::vector<TBQItem*>& items) {
        std::vector<std::unique_ptr<TBQItem>> copies;
        for (TBQItem* it : items)
            copies.push_back(it->Clone());
        return copies;
    }
    static std::vector<TBQItem*> Of(const std::vector<std::unique_ptr<TBQItem>>& copies) {
        std::vector<TBQItem*> items;
        for (auto& c : copies)
            items.push_back(c.get());
        return items;
    }

    struct Mode {
        const char* what;
        std::function<bool(TBQItemTable&, TBQItem&)> save;
    };
    static std::vector<Mode> Modes() {
        auto switched = [](void (TBQItemTable::*set)(bool)) {
            return [set](TBQItemTable& t, TBQItem& it) {
                (t.*set)(true);
                const bool ok = it.Save(2);
                (t.*set)(false);
                return ok;
            };
        };
        return {{"whole", [](TBQItemTable&, TBQItem& it) { return it.Save(2); }},
                {"calc only", switched(&TBQItemTable::SetOnlyCalcSave)},
                {"quantity only", switched(&TBQItemTable::SetOnlySaveBranchQty)},
                {"code serial only", switched(&TBQItemTable::SetOnlySaveCodeSeq)},
                {"sequence", [](TBQItemTable& t, TBQItem& it) { return t.SaveSeq({&it}); }},
                {"relations", [](TBQItemTable& t, TBQItem& it) { return t.SaveRelation(it); }}};
    }
    // The items are as stored: saving them runs nothing and leaves no step.
    void ExpectUnchangedSavesRunNothing(const char* when, const std::vector<TBQItem*>& items) {
        SCOPED_TRACE(when);
        for (const Mode& mode : Modes()) {
            SCOPED_TRACE(mode.what);
            auto save = [&](TBQItem& it) { return mode.save(*table, it); };
            EXPECT_EQ(StatementsOf(save, items), 0) << "outside a group";
            const TIoUndo* last = m.LastUndoStep();
            ASSERT_TRUE(m.BeginUndo(nullptr, 120, mode.what));
            EXPECT_EQ(StatementsOf(save, items), 0) << "inside a group";
            ASSERT_TRUE(m.EndUndo());
            EXPECT_EQ(m.LastUndoStep(), last);
        }
    }

    int statements = 0;
};

} // namespace

TEST_F(SaveStatements, AnUnchangedItemIssuesNoStatementInAnySaveMode) {
    ExpectUnchangedSavesRunNothing("images from the load", Items());
    const auto original = Copies(Items());

    ASSERT_TRUE(m.BeginUndo(nullptr, 120, "edit"));
    for (TBQItem* it : Items()) {
        it->Quantity += 1;
        it->Name += "*";
        it->CostCalc().Labour += 2;
        ASSERT_TRUE(it->Save(2));
    }
    ASSERT_TRUE(m.EndUndo());
    ExpectUnchangedSavesRunNothing("images from the writes", Items());
    const auto edited = Copies(Items());

    // The tree reloads after an undo (and so reads the rows): copies keep the items as the
    // restored rows are, so that the images compared are the ones the undo left.
    ASSERT_TRUE(m.Undo());
    ExpectUnchangedSavesRunNothing("images from the undo", Of(original));
    ASSERT_TRUE(m.Redo());
    ExpectUnchangedSavesRunNothing("images from the redo", Of(edited));
}

TEST_F(SaveStatements, AChangedItemIssuesOneUpdateAndTheGroupItsCommit) {
    struct Case {
        const char* what;
        void (*edit)(TBQItem&);
        std::function<bool(TBQItemTable&, TBQItem&)> save;
    };
    const std::vector<Mode> modes = Modes();
    const Case cases[] = {
        {"whole, texts", [](TBQItem& it) { it.Name += "*"; }, modes[0].save},
        {"whole, new place", [](TBQItem& it) { it.Seq += 10; }, modes[0].save},
        {"whole, stream", [](TBQItem& it) { it.ResUsage().Add("R9", 1.5); }, modes[0].save},
        {"calc only", [](TBQItem& it) { it.CostCalc().Labour += 1; }, modes[1].save},
        {"quantity only", [](TBQItem& it) { it.Quantity += 1; }, modes[2].save},
        {"code serial only", [](TBQItem& it) { it.CodeSeq += 1; }, modes[3].save},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m.BeginUndo(nullptr, 120, c.what));
        const int rows = static_cast<int>(Items().size());
        EXPECT_EQ(StatementsOf([&](TBQItem& it) {
                      c.edit(it);
                      return c.save(*table, it);
                  }),
                  rows);
        const int before = statements;
        ASSERT_TRUE(m.EndUndo());
        EXPECT_EQ(statements - before, 1) << "the group's end reads nothing back";
        EXPECT_EQ(m.UndoCaption(), c.what);
    }
}
