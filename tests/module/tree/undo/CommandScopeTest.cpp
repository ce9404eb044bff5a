// Commands are whole or not at all: a write that fails (an SQLite VFS that fails the Nth
// write) or an exception inside a command rolls it back, leaves no undo step, brings the
// items, the tree and the grid back to what the file holds and tells the user once.
#include "module/commit/CommitFixture.h"
#include "support/FaultVfs.h"

#include <map>
#include <memory>
#include <stdexcept>

using namespace committest;
using common::TMsgKind;

namespace {

// The fault VFS is registered before the project opens and goes after it closes.
struct FaultBill {
    testsupport::TFaultVfs vfs;
    CommitBill t;
};

// root
//   D1
//     B1 (10 m3)  R1 (10 m3), R2 (4 m3)
//   D2
//     B2 (5)
// Every quantity carries its expression, so that focusing a row writes nothing.
struct Ids {
    std::string d1, b1, r1, r2, d2, b2;
};

Ids BuildBill(CommitBill& t) {
    auto expr = [](double q) {
        return [q](TBQItem& i) {
            i.Quantity = q;
            i.Express().OnlyOneItem(q);
        };
    };
    t.usage.CostsByCode = {{"A1-1", iodata::TRatCostRec{}}};
    Ids ids;
    ids.d1 = t.Add(t.root, 1, "D1", Name("土方工程"));
    ids.b1 = t.Add(ids.d1, 3, "010101001001", With(expr(10), Unit("m3")));
    ids.r1 = t.Add(ids.b1, 5, "A1-1", With(expr(10), Unit("m3")));
    ids.r2 = t.Add(ids.b1, 5, "A1-2", With(expr(4), Unit("m3")));
    ids.d2 = t.Add(t.root, 1, "D2", Name("砌筑工程"));
    ids.b2 = t.Add(ids.d2, 3, "010401001001", expr(5));
    t.SetOption("QtySync", "1");
    t.Fill();
    return ids;
}

// Every item of the in-memory tree against a fresh read of the file: the same IDs, and each
// item with the same fields and streams as its stored record.
::testing::AssertionResult MemoryMatchesFile(CommitBill& t) {
    std::map<std::string, std::unique_ptr<TBQItem>> stored;
    t.bill.table->LoadAll([&](std::unique_ptr<TBQItem> item) { stored[item->ID] = std::move(item); });
    std::vector<iodata::TIoMemNode*> nodes;
    t.bill.tree->ToList(nodes);
    std::size_t inMemory = 0;
    for (iodata::TIoMemNode* node : nodes) {
        const TBQItem* item = node->Item();
        if (!item) continue;
        ++inMemory;
        auto it = stored.find(item->ID);
        if (it == stored.end())
            return ::testing::AssertionFailure() << "item " << item->ID << " is in memory, not in the file";
        if (!item->SameData(*it->second))
            return ::testing::AssertionFailure() << "item " << item->ID << " differs: memory quantity "
                                                 << item->Quantity << " name \"" << item->Name
                                                 << "\", file quantity " << it->second->Quantity << " name \""
                                                 << it->second->Name << "\", total " << item->Total << " / "
                                                 << it->second->Total;
    }
    if (inMemory != stored.size())
        return ::testing::AssertionFailure() << inMemory << " items in memory, " << stored.size() << " in the file";
    return ::testing::AssertionSuccess();
}

// What the grid shows: code, name and quantity of every row in order.
std::vector<std::string> Shown(const CommitBill& t) {
    std::vector<std::string> rows;
    for (int i = 0; i < t.grid.AbsoluteCount(); ++i) {
        auto* row = t.grid.AbsoluteItems(i);
        rows.push_back(std::to_string(row->Level()) + ":" + row->Strings(col::Code) + "|" +
                       row->Strings(col::Name) + "|" + row->Strings(col::Quantity));
    }
    return rows;
}

TEST(CommandScope, AQuantityWhoseWriteFailsIsNotKeptAndTheNextCommandDoesNotWriteIt) {
    FaultBill f;
    CommitBill& t = f.t;
    const Ids ids = BuildBill(t);
    ASSERT_TRUE(t.Row(ids.b1));
    t.Row(ids.b1)->SetFocused(true);
    const std::string shownBefore = t.Cell(ids.b1, col::Quantity);
    const std::vector<std::string> fileBefore = t.TableImage();

    f.vfs.FailWrite(1, true); // the disk is full for the whole command
    t.Edit(ids.b1, col::Quantity, "20");
    ASSERT_GT(f.vfs.Failures(), 0);
    f.vfs.Reset();

    EXPECT_EQ(t.dialogs.Texts(TMsgKind::Error).size(), 1u) << "one message says why";
    EXPECT_FALSE(t.bill.module.CanUndo()) << "a failed command leaves no step";
    EXPECT_FALSE(t.bill.module.InUndoGroup());
    EXPECT_EQ(t.TableImage(), fileBefore);
    ASSERT_NE(t.Item(ids.b1), nullptr);
    EXPECT_DOUBLE_EQ(t.Item(ids.b1)->Quantity, 10) << "memory holds what the file holds";
    EXPECT_DOUBLE_EQ(t.Item(ids.r1)->Quantity, 10) << "and so do the scaled norm items";
    EXPECT_EQ(t.Cell(ids.b1, col::Quantity), shownBefore);
    EXPECT_TRUE(MemoryMatchesFile(t));

    // An unrelated command afterwards writes its own change only.
    EXPECT_TRUE(t.Edit(ids.b1, col::Name, "挖沟槽"));
    EXPECT_EQ(t.Stored(ids.b1)->Name, "挖沟槽");
    EXPECT_DOUBLE_EQ(t.Stored(ids.b1)->Quantity, 10) << "the rejected quantity is not written by the rename";
    EXPECT_DOUBLE_EQ(t.Stored(ids.r1)->Quantity, 10);
    EXPECT_TRUE(t.bill.module.CanUndo());
    EXPECT_EQ(t.dialogs.Texts(TMsgKind::Error).size(), 1u);
}

// Each action is run with write N failing, N = 1, 2, ... until it goes through: every failing
// run reports once, leaves no step, and leaves file, memory and grid as they were.
TEST(CommandScope, EveryFailingWriteOfAnActionRollsTheWholeActionBack) {
    struct Action {
        const char* name;
        std::function<void(CommitBill&, const Ids&)> focus;
        std::function<void(CommitBill&, const Ids&)> run;
    };
    const Action actions[] = {
        {"quantity edit", [](CommitBill& t, const Ids& ids) { t.Row(ids.b1)->SetFocused(true); },
         [](CommitBill& t, const Ids& ids) { t.Edit(ids.b1, col::Quantity, "20"); }},
        {"AddNode", [](CommitBill& t, const Ids& ids) { t.Row(ids.d1)->SetFocused(true); },
         [](CommitBill& t, const Ids&) { t.man.AddNode(quantor::ikBranch, "新分部", false); }},
        {"library insert", [](CommitBill& t, const Ids& ids) { t.Row(ids.b2)->SetFocused(true); },
         [](CommitBill& t, const Ids&) {
             iodata::TBQRec rec;
             rec.Kind = quantor::ikBQ;
             rec.Code = "010401003001";
             rec.Name = "实心砖墙";
             rec.Unit = "m3";
             rec.Quantity = 3;
             rec.WorkContents = {"砌砖", "勾缝"};
             t.man.AddBqRecs({rec}, "2013清单");
         }},
    };
    for (const Action& a : actions) {
        int failedRuns = 0;
        bool succeeded = false;
        for (int n = 1; n <= 200 && !succeeded; ++n) {
            SCOPED_TRACE(std::string(a.name) + ", write " + std::to_string(n) + " fails");
            FaultBill f;
            CommitBill& t = f.t;
            const Ids ids = BuildBill(t);
            a.focus(t, ids);
            const std::vector<std::string> fileBefore = t.TableImage();
            const std::vector<std::string> shownBefore = Shown(t);
            f.vfs.Reset();
            f.vfs.FailWrite(n);
            a.run(t, ids);
            const bool failed = f.vfs.Failures() > 0;
            f.vfs.Reset();
            if (!failed) {
                succeeded = true;
                EXPECT_TRUE(t.bill.module.CanUndo()) << "the action that went through is a step";
                EXPECT_TRUE(t.dialogs.Texts(TMsgKind::Error).empty());
                break;
            }
            ++failedRuns;
            EXPECT_EQ(t.dialogs.Texts(TMsgKind::Error).size(), 1u);
            EXPECT_FALSE(t.bill.module.CanUndo());
            EXPECT_FALSE(t.bill.module.InUndoGroup());
            EXPECT_EQ(t.TableImage(), fileBefore);
            EXPECT_TRUE(MemoryMatchesFile(t));
            EXPECT_EQ(Shown(t), shownBefore);
        }
        EXPECT_TRUE(succeeded) << a.name;
        EXPECT_GT(failedRuns, 0) << a.name << " wrote nothing that could fail";
    }
}

// The fee calculation throws while the bill item's norm items are being recalculated, after
// the first of them was saved: nothing of the command stays, in the file or in memory.
TEST(CommandScope, AnExceptionInsideACommandLeavesNoStepAndMemoryAsTheFile) {
    for (bool throughGrid : {false, true}) {
        SCOPED_TRACE(throughGrid ? "edited in the grid" : "committed directly");
        CommitBill t;
        const Ids ids = BuildBill(t);
        t.Row(ids.b1)->SetFocused(true);
        const std::vector<std::string> fileBefore = t.TableImage();
        const std::vector<std::string> shownBefore = Shown(t);
        int calls = 0;
        auto price = t.fee.CalcRationHandler;
        t.fee.CalcRationHandler = [&](TBQItem* item) -> bool {
            if (++calls == 2) throw std::runtime_error("fee program broken");
            return price(item);
        };

        if (throughGrid) {
            // The grid's edited event is a boundary: nothing reaches the view.
            t.grid.SetFocusedColumnIndex(col::Quantity);
            ASSERT_TRUE(t.grid.ShowEditor());
            ASSERT_TRUE(t.grid.SetEditingText("20"));
            EXPECT_NO_THROW(t.grid.CloseEditor());
            EXPECT_EQ(t.dialogs.Texts(TMsgKind::Error).size(), 1u);
        } else {
            EXPECT_THROW(t.Edit(ids.b1, col::Quantity, "20"), std::runtime_error);
        }
        EXPECT_GE(calls, 2);
        t.fee.CalcRationHandler = price;

        EXPECT_FALSE(t.bill.module.CanUndo()) << "the half-done group is not committed";
        EXPECT_FALSE(t.bill.module.InUndoGroup());
        EXPECT_EQ(t.TableImage(), fileBefore);
        EXPECT_TRUE(MemoryMatchesFile(t));
        EXPECT_EQ(Shown(t), shownBefore);
        EXPECT_FALSE(t.man.InCommand());
    }
}

// A part of a command that fails fails the whole command: the outer scope rolls back what was
// written before the part, and shows one message.
TEST(CommandScope, AFailedInnerScopeRollsTheOuterCommandBack) {
    CommitBill t;
    const Ids ids = BuildBill(t);
    t.Row(ids.b2)->SetFocused(true);
    const std::vector<std::string> fileBefore = t.TableImage();
    bool committed = true;
    {
        quantor::TBQCommandScope outer(t.man, "批量修改");
        t.Item(ids.b2)->Name = "砖墙";
        ASSERT_TRUE(t.man.SaveOrFail(t.Item(ids.b2)));
        {
            quantor::TBQCommandScope inner(t.man, "单项修改");
            inner.Fail("单项修改失败");
            EXPECT_FALSE(inner.Commit());
        }
        EXPECT_TRUE(t.bill.module.InUndoGroup()) << "the outer group stays open until its end";
        committed = outer.Commit();
    }
    EXPECT_FALSE(committed);
    EXPECT_FALSE(t.bill.module.CanUndo());
    EXPECT_EQ(t.TableImage(), fileBefore);
    EXPECT_TRUE(MemoryMatchesFile(t));
    const auto errors = t.dialogs.Texts(TMsgKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("单项修改失败"), std::string::npos) << errors.front();
}

// A command that stops without committing and wrote nothing is a refusal: no message, no
// reload, no step. One that wrote is rolled back silently, memory with it.
TEST(CommandScope, ACommandLeftWithoutCommitIsRolledBackWithoutMessage) {
    CommitBill t;
    const Ids ids = BuildBill(t);
    t.Row(ids.b2)->SetFocused(true);
    t.owner.Log = nullptr;
    int reloads = 0;
    t.owner.OnReload = [&](const std::string& id) {
        ++reloads;
        t.Reload(id);
    };
    { quantor::TBQCommandScope refused(t.man, "增加节点"); }
    EXPECT_EQ(reloads, 0);
    {
        quantor::TBQCommandScope stopped(t.man, "修改名称");
        t.Item(ids.b2)->Name = "半途";
        ASSERT_TRUE(t.man.SaveOrFail(t.Item(ids.b2)));
    }
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(t.Item(ids.b2)->Name, "");
    EXPECT_TRUE(t.dialogs.Log().empty());
    EXPECT_FALSE(t.bill.module.CanUndo());
    EXPECT_TRUE(MemoryMatchesFile(t));
}

} // namespace
