// The item-model adapter against a live grid: structure after every kind of change, values as
// the grid paints them, and editing through the grid's own protocol.
#include "qt/TreeListModel.h"
#include "QtTestApp.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#ifdef TALLYRA_HAVE_QTTEST
#include <QAbstractItemModelTester>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using qtui::TTreeListModel;
using treelist::TdxTreeList;
using treelist::TdxTreeListNode;

// Each test changes a live grid and checks that the model attached to it tells Qt the same story.
// ExpectConsistent is the common check: it walks grid and model side by side and then requires
// that Qt logged no warning, which is how the item-model tester, where it is built in, reports a
// broken signal order. Fill gives the structure tests a known tree, and Row adds single rows for
// the tests about values and editing. The later tests count signals and grid events to pin down
// how often each is sent.
class TreeListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops what earlier tests logged, so the first consistency check sees this test's
        // warnings alone.
        qttest::TakeQtWarnings();
        grid = std::make_unique<TdxTreeList>(nullptr);
        grid->CreateColumn("code")->SetCaption("编码");
        grid->CreateColumn("name")->SetCaption("名称");
        model = std::make_unique<TTreeListModel>(*grid);
#ifdef TALLYRA_HAVE_QTTEST
        // Attached last and set to warn instead of abort, so a fault shows up as a failed check
        // under the name of its case.
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
#endif
    }
    void TearDown() override {
#ifdef TALLYRA_HAVE_QTTEST
        // Taken down in the reverse order of building: the tester watches the model, and the model
        // refers to the grid.
        tester.reset();
#endif
        model.reset();
        grid.reset();
    }

    TdxTreeListNode* Row(TdxTreeListNode* parent, const std::string& code) {
        // A null parent adds the row at the top level; the code goes to column 0 and the other
        // cells stay empty.
        TdxTreeListNode* n = parent ? parent->AddChild() : grid->Add();
        n->SetValues(0, rtl::Variant(code));
        return n;
    }

    // Every row of the grid is where the model says, and the model has nothing more.
    void ExpectMirrors(const TdxTreeListNode* parentNode, const QModelIndex& parent) {
        // A null node stands for the root and goes together with the invalid index, as Qt denotes
        // the root.
        const int count = parentNode ? parentNode->Count() : grid->Count();
        // A wrong count ends the walk of this level, so the loop does not reach for rows the model
        // lacks.
        ASSERT_EQ(model->rowCount(parent), count);
        for (int r = 0; r < count; ++r) {
            TdxTreeListNode* node = parentNode ? parentNode->Items(r) : grid->Items(r);
            const QModelIndex idx = model->index(r, 0, parent);
            ASSERT_TRUE(idx.isValid());
            EXPECT_EQ(model->NodeOf(idx), node);
            // Together with the next check this proves the way up and the way back: from index to
            // parent, and from node to the same index.
            EXPECT_EQ(model->parent(idx), parent);
            EXPECT_EQ(model->IndexOf(node), idx);
            EXPECT_EQ(model->data(idx).toString().toStdString(), node->Strings(0));
            ExpectMirrors(node, idx);
        }
        // The row number count is the first one out of range; an index there would mean the model
        // shows a row too many.
        EXPECT_FALSE(model->index(count, 0, parent).isValid());
    }
    void ExpectConsistent() {
        ExpectMirrors(nullptr, {});
        EXPECT_EQ(model->columnCount(), grid->ColumnCount());
        EXPECT_TRUE(qttest::TakeQtWarnings().isEmpty()) << qttest::TakeQtWarnings().join("\n").toStdString();
    }

    std::unique_ptr<TdxTreeList> grid;
    std::unique_ptr<TTreeListModel> model;
#ifdef TALLYRA_HAVE_QTTEST
    std::unique_ptr<QAbstractItemModelTester> tester;
#endif
};

// One row of the table below: Name appears in the trace of a failure, and Change is run on a
// freshly filled grid.
struct TStructureCase {
    const char* Name;
    std::function<void(TdxTreeList&)> Change;
};

// A bill-like tree: two chapters with items, the first item with a sub-item.
void Fill(TdxTreeList& g) {
    // Gives ten rows: A with A1, A2 and A3, A1a below A1, and the same under B. The cases address
    // rows by position, so a change here shifts what they touch.
    for (const char* chapter : {"A", "B"}) {
        TdxTreeListNode* c = g.Add();
        c->SetValues(0, rtl::Variant(std::string(chapter)));
        for (int i = 1; i <= 3; ++i) {
            TdxTreeListNode* item = c->AddChild();
            item->SetValues(0, rtl::Variant(std::string(chapter) + std::to_string(i)));
            if (i == 1) item->AddChild()->SetValues(0, rtl::Variant(std::string(chapter) + "1a"));
        }
    }
}

TEST_F(TreeListModelTest, StructureFollowsEveryKindOfChange) {
    const TStructureCase cases[] = {
        {"append top-level", [](TdxTreeList& g) { g.Add()->SetValues(0, rtl::Variant(std::string("C"))); }},
        {"insert first", [](TdxTreeList& g) { g.AddFirst()->SetValues(0, rtl::Variant(std::string("0"))); }},
        {"insert in the middle of children",
         [](TdxTreeList& g) {
             g.Items(0)->InsertChild(g.Items(0)->Items(1))->SetValues(0, rtl::Variant(std::string("x")));
         }},
        {"insert before a child", [](TdxTreeList& g) { g.InsertBefore(g.Items(1)->Items(2)); }},
        {"delete a leaf", [](TdxTreeList& g) { g.DeleteNode(g.Items(0)->Items(2)); }},
        {"delete a subtree", [](TdxTreeList& g) { g.DeleteNode(g.Items(0)); }},
        {"delete children", [](TdxTreeList& g) { g.Items(1)->DeleteChildren(); }},
        {"move to another parent",
         [](TdxTreeList& g) {
             // A1 carries A1a with it, so this moves a subtree and not just a single row.
             g.Items(0)->Items(0)->MoveTo(g.Items(1), treelist::TNodeAttachMode::natAddChild);
         }},
        {"move before a sibling",
         [](TdxTreeList& g) {
             g.Items(0)->Items(2)->MoveTo(g.Items(0)->Items(0), treelist::TNodeAttachMode::natInsert);
         }},
        {"move a chapter under the other",
         [](TdxTreeList& g) { g.Items(1)->MoveTo(g.Items(0), treelist::TNodeAttachMode::natAddChildFirst); }},
        {"clear", [](TdxTreeList& g) { g.Clear(); }},
        {"batched inserts, deletes and moves",
         [](TdxTreeList& g) {
             // Positions shift as the batch runs: C is appended with a child, A2 is deleted, and B
             // moves before A, giving B, A, C. Items(2) is then C, and the last write goes to B1.
             auto lock = g.LockUpdate();
             g.Add()->AddChild();
             g.DeleteNode(g.Items(0)->Items(1));
             g.Items(1)->MoveTo(g.Items(0), treelist::TNodeAttachMode::natInsert);
             {
                 // The inner lock is released first, while the outer one still holds the update
                 // open.
                 auto inner = g.LockUpdate();
                 g.Items(2)->AddChildFirst();
             }
             g.Items(0)->Items(0)->SetValues(1, rtl::Variant(std::string("v")));
         }},
        {"batched clear and refill",
         [](TdxTreeList& g) {
             auto lock = g.LockUpdate();
             // Every old node is gone and the new ones carry the same codes, so the model has to
             // follow the nodes and not the texts.
             g.Clear();
             Fill(g);
         }},
    };
    for (const TStructureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        grid->Clear();
        Fill(*grid);
        // Checked before the change as well, so a failure afterwards belongs to the change and not
        // to the refill.
        ExpectConsistent();
        c.Change(*grid);
        ExpectConsistent();
        // Once a change is complete, batched or not, the model must not be left in its busy state.
        EXPECT_FALSE(model->Busy());
    }
}

TEST_F(TreeListModelTest, PersistentIndexesFollowMovedAndSurvivingRows) {
    Fill(*grid);
    TdxTreeListNode* moved = grid->Items(0)->Items(1);
    TdxTreeListNode* sibling = grid->Items(0)->Items(2);
    // Held on column 1 so that the test also shows the column surviving the move.
    QPersistentModelIndex pMoved(model->IndexOf(moved, 1));
    QPersistentModelIndex pSibling(model->IndexOf(sibling));
    // This is A1a, which disappears later only because its parent A1 is deleted.
    QPersistentModelIndex pGone(model->IndexOf(grid->Items(0)->Items(0)->Items(0)));

    // A2 becomes row 0 under B, and A3 closes the gap in A, going from row 2 to row 1.
    moved->MoveTo(grid->Items(1), treelist::TNodeAttachMode::natAddChildFirst);
    ASSERT_TRUE(pMoved.isValid());
    EXPECT_EQ(model->NodeOf(pMoved), moved);
    EXPECT_EQ(pMoved.row(), 0);
    EXPECT_EQ(pMoved.column(), 1);
    EXPECT_EQ(model->NodeOf(pMoved.parent()), grid->Items(1));
    EXPECT_EQ(pSibling.row(), 1);

    // With A1 gone as well, A3 moves up once more, from row 1 to row 0, and still names the same
    // node.
    grid->DeleteNode(grid->Items(0)->Items(0));
    EXPECT_FALSE(pGone.isValid());
    EXPECT_EQ(pSibling.row(), 0);
    EXPECT_EQ(model->NodeOf(pSibling), sibling);
    ExpectConsistent();
}

TEST_F(TreeListModelTest, UpdateIsShownOnceAtTheOutermostEnd) {
    Fill(*grid);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
    // Opened twice, so the first EndUpdate only brings the nesting from two to one and must
    // announce nothing.
    grid->BeginUpdate();
    grid->BeginUpdate();
    grid->Items(0)->SetValues(1, rtl::Variant(std::string("x")));
    grid->Items(1)->SetValues(1, rtl::Variant(std::string("y")));
    grid->EndUpdate();
    EXPECT_EQ(changes.count(), 0);
    grid->EndUpdate();
    // Values only: one change per touched row, no reset.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(resets.count(), 0);

    // Added rows change the structure: five of them in one update are announced as a single reset,
    // not as five insertions.
    grid->BeginUpdate();
    for (int i = 0; i < 5; ++i)
        grid->Add();
    EXPECT_EQ(inserts.count(), 0);
    grid->EndUpdate();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    ExpectConsistent();
}

TEST_F(TreeListModelTest, ValuesAreTheCellsAsTheGridPaintsThem) {
    auto* image = grid->CreateColumn<treelist::TdxTreeListImageColumn>("kind");
    // The three lists belong together by position: the stored value "1" is shown as the text "清单"
    // with image 0.
    image->Values.Add("1");
    image->Descriptions.Add("清单");
    image->ImageIndexes.Add("0");
    image->ShowDescription = true;
    auto* check = grid->CreateColumn<treelist::TdxTreeListCheckColumn>("mark");
    // The handler fills in an empty name and restyles column 0, so the checks below can tell what
    // is painted from what is stored.
    grid->OnCustomDrawCell = [](TdxTreeList*, treelist::TCustomDrawCellArgs& a) {
        if (a.Column->Index() == 1 && a.Text.empty()) a.Text = "(none)";
        if (a.Column->Index() == 0) {
            a.Font.Bold = true;
            a.Color = treelist::RGBColor(255, 0, 0);
            a.Alignment = treelist::TAlignment::taRightJustify;
        }
    };
    ExpectConsistent(); // the added columns were announced
    TdxTreeListNode* n = Row(nullptr, "010101");
    n->SetValues(image->Index(), rtl::Variant(std::string("1")));
    n->SetValues(check->Index(), rtl::Variant(std::string("True")));
    // Compared with the grid's own DrawCell, so text supplied by a column or by the handler counts
    // as well as stored text.
    for (int col = 0; col < grid->ColumnCount(); ++col) {
        SCOPED_TRACE(col);
        const QModelIndex idx = model->IndexOf(n, col);
        EXPECT_EQ(model->data(idx).toString().toStdString(), grid->DrawCell(n, grid->Columns(col)).Text);
    }
    // Only the code, image and check cells of this row were set; its name is empty and shows the
    // handler's text.
    EXPECT_EQ(model->data(model->IndexOf(n, 1)).toString(), QStringLiteral("(none)"));
    const QModelIndex code = model->IndexOf(n, 0);
    EXPECT_TRUE(model->data(code, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model->data(code, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    // Tested as a bit, since the role may carry a vertical alignment too.
    EXPECT_TRUE(model->data(code, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_EQ(model->data(model->IndexOf(n, check->Index()), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称"));

    // Created after the row is filled, so only the one write that follows is counted.
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
    n->SetValues(1, rtl::Variant(std::string("土方")));
    ASSERT_EQ(changes.count(), 1);
    // The first argument of dataChanged is the top-left index, here the written cell itself and
    // not the start of its row.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>(), model->IndexOf(n, 1));
}

TEST_F(TreeListModelTest, EditWritesThroughTheEditorAndFiresEditedOnce) {
    TdxTreeListNode* a = Row(nullptr, "A");
    TdxTreeListNode* b = Row(nullptr, "B");
    int asked = 0, edited = 0;
    std::string seenInEdited;
    // Refuses row b alone and counts every question, so the test can tell an editor that was
    // reused from one opened anew.
    grid->OnEditing = [&](TdxTreeList*, TdxTreeListNode* node, bool& allow) {
        ++asked;
        allow = node != b;
    };
    grid->OnEdited = [&](TdxTreeList*, TdxTreeListNode* node) {
        ++edited;
        seenInEdited = node->Strings(1);
    };

    EXPECT_TRUE(model->setData(model->IndexOf(a, 1), QStringLiteral("挖土方")));
    EXPECT_EQ(a->Strings(1), "挖土方");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(seenInEdited, "挖土方"); // written before the edited event
    EXPECT_FALSE(grid->Editing());
    // Editing through the model also moves the grid's focus to the cell.
    EXPECT_EQ(grid->FocusedNode(), a);
    EXPECT_EQ(grid->FocusedColumnIndex(), 1);

    // Refused by the editing event: nothing written, no edited event.
    EXPECT_FALSE(model->setData(model->IndexOf(b, 1), QStringLiteral("x")));
    EXPECT_EQ(b->Strings(1), "");
    EXPECT_EQ(edited, 1);
    EXPECT_FALSE(grid->Editing());

    // A read-only column opens a read-only editor: refused, cell kept.
    grid->Columns(0)->SetReadOnly(true);
    EXPECT_FALSE(model->setData(model->IndexOf(a, 0), QStringLiteral("Z")));
    EXPECT_EQ(a->Strings(0), "A");
    EXPECT_EQ(edited, 1);

    // An editor already open on the cell is used without asking again.
    ASSERT_TRUE(model->OpenEditor(a, grid->Columns(1)));
    const int askedBefore = asked;
    EXPECT_TRUE(model->setData(model->IndexOf(a, 1), QStringLiteral("回填")));
    EXPECT_EQ(asked, askedBefore);
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(a->Strings(1), "回填");
    ExpectConsistent();
}

TEST_F(TreeListModelTest, CheckCellsToggleThroughTheEditor) {
    auto* check = grid->CreateColumn<treelist::TdxTreeListCheckColumn>("mark");
    TdxTreeListNode* n = Row(nullptr, "A");
    n->SetValues(check->Index(), rtl::Variant(std::string("False")));
    int toggles = 0;
    // Counts real toggles; writing the state directly into the cell would leave it at zero.
    check->OnToggleClick = [&](treelist::TdxTreeListCheckColumn*, const std::string&, bool) { ++toggles; };
    const QModelIndex idx = model->IndexOf(n, check->Index());
    EXPECT_TRUE(model->setData(idx, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(n->Strings(check->Index()), "True");
    EXPECT_EQ(toggles, 1);
    // Setting the state the cell already has succeeds, but must not toggle it back or fire the
    // event again.
    EXPECT_TRUE(model->setData(idx, Qt::Checked, Qt::CheckStateRole)); // already checked
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(n->Strings(check->Index()), "True");
}

TEST_F(TreeListModelTest, GridDestroyedFirstLeavesAnEmptyModel) {
    Fill(*grid);
    // The model outlives its grid here, against the usual order; it must let go of the pointer and
    // answer as an empty model. TearDown then finds the grid already null.
    grid.reset();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);
    EXPECT_EQ(model->Grid(), nullptr);
}

} // namespace
