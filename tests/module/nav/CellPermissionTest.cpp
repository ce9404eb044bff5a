// Which cell may be edited: the permission rules by row kind, column, tender state, direct
// flag and the manager's switches, run the way the grid runs them (focus a cell, open its
// editor).
#include "NavFixture.h"

namespace navtest {
namespace {

using quantor::tsBidding;
using quantor::tsNone;

// The manager's switches a case runs under.
struct Switches {
    quantor::TTenderState Tender = tsNone;
    bool InheritCostSys = false;
    bool CanEditBranches = true;
    int LockMachPrice = 0;
    int LockHalfPrice = 0;
};

enum class Editor { Refused, Writable, ReadOnly };

struct Case {
    const char* Row; // fixture member name, or "pending" / "pendingRation"
    int Column;
    Switches With;
    Editor Expect;
};

const char* ToText(Editor e) {
    switch (e) {
    case Editor::Refused:
        return "refused";
    case Editor::Writable:
        return "writable";
    case Editor::ReadOnly:
        return "read-only";
    }
    return "?";
}

class CellPermissionTest : public NavFixture {
protected:
    void SetUp() override {
        Fill();
        AddResSum("JX002", 16 | 4); // a machine made of components
        AddResSum("CL003", 16 | 2); // a semi-finished material
        // A pending bill row under d1 and a pending norm-item row under b1: no data node.
        pending = Row(d1)->AddChild();
        pending->SetValues(c::Kind, "3");
        pendingRation = Row(b1)->AddChild();
        pendingRation->SetValues(c::Kind, "5");
    }

    TdxTreeListNode* RowNamed(const std::string& name) {
        if (name == "pending") return pending;
        if (name == "pendingRation") return pendingRation;
        const std::pair<const char*, std::string*> ids[] = {
            {"root", &root}, {"d1", &d1}, {"b1", &b1}, {"k1", &k1}, {"r1", &r1}, {"s1", &s1},
            {"r4", &r4},     {"m1", &m1}, {"b2", &b2}, {"d2", &d2}, {"b3", &b3}, {"r6", &r6},
            {"s2", &s2},     {"s3", &s3}, {"x1", &x1}, {"f1", &f1}};
        for (const auto& [n, id] : ids)
            if (name == n) return Row(*id);
        return nullptr;
    }

    // Opens the editor on the cell as the grid does and answers what opened.
    Editor Open(TdxTreeListNode* row, int column, const Switches& with) {
        man.TenderState = with.Tender;
        man.InheritCostSys = with.InheritCostSys;
        man.CanEditBranches = with.CanEditBranches;
        man.LockMachPrice = with.LockMachPrice;
        man.LockHalfPrice = with.LockHalfPrice;
        grid.CancelEditor();
        row->SetFocused(true);
        grid.SetFocusedColumnIndex(column);
        if (!grid.ShowEditor()) return Editor::Refused;
        const Editor e = grid.EditorReadOnly() ? Editor::ReadOnly : Editor::Writable;
        grid.CancelEditor();
        return e;
    }

    TdxTreeListNode* pending = nullptr;
    TdxTreeListNode* pendingRation = nullptr;
};

TEST_F(CellPermissionTest, EachKindOpensOnlyItsColumns) {
    const Switches none;
    const Switches bid{tsBidding};
    const Switches inherit{tsNone, true};
    const Switches noBranches{tsNone, false, false};
    const Switches lockMach{tsNone, false, true, 1, 0};
    const Switches lockHalf{tsNone, false, true, 0, 1};
    using E = Editor;
    const Case cases[] = {
        // The root: nothing of its own; the free columns and the always-open ones.
        {"root", c::Code, none, E::Refused},
        {"root", c::Quantity, none, E::Refused},
        {"root", c::DefSeq, none, E::Writable},
        {"root", c::PosKind, none, E::Writable},
        {"root", c::ReadOnly, none, E::Writable},
        {"root", c::NotCollect, none, E::Writable},
        {"root", c::Price, none, E::ReadOnly},
        {"root", c::Total, none, E::ReadOnly},
        // Divisions.
        {"d1", c::AttrStr, none, E::Writable},
        {"d1", c::AttrStr, bid, E::Refused},
        {"d1", c::Name, none, E::Writable},
        {"d1", c::Name, noBranches, E::Refused},
        {"d1", c::Quantity, noBranches, E::Refused},
        {"d1", c::CalcBase, none, E::Refused},
        {"d1", c::CostCalcID, none, E::Refused},
        {"d1", c::CostCalcID, inherit, E::Writable},
        {"d1", c::Price, none, E::ReadOnly},
        {"d1", c::HighestPrice, none, E::ReadOnly},
        {"d1", c::KindStr, none, E::Refused},
        {"d2", c::CalcBase, none, E::Writable},
        {"d2", c::Price, none, E::Writable},
        {"d2", c::AttrStr, none, E::Refused},
        {"d2", c::CostCalcID, inherit, E::Refused},
        // Bill items: tender state 2 locks the description, the price lock stays.
        {"b1", c::Name, none, E::Writable},
        {"b1", c::Name, bid, E::Refused},
        {"b1", c::Code, bid, E::Refused},
        {"b1", c::Unit, bid, E::Refused},
        {"b1", c::Quantity, none, E::Writable},
        {"b1", c::Quantity, bid, E::Refused},
        {"b1", c::LockPriceDisplay, bid, E::Writable},
        {"b1", c::OutPutRoad, bid, E::Writable},
        {"b1", c::PrimaryBQ, bid, E::Refused},
        {"b1", c::HighestPrice, none, E::Writable},
        {"b1", c::HighestPrice, bid, E::ReadOnly},
        {"b1", c::Price, none, E::ReadOnly},
        {"b1", c::Total, none, E::ReadOnly},
        {"b1", c::Rate, none, E::Refused},
        {"b1", c::CostCalcID, inherit, E::Writable},
        {"b1", c::CodeSeq, none, E::Writable},
        {"b1", c::Adjust, none, E::Refused},
        {"b2", c::Price, bid, E::Writable},
        {"b2", c::CalcBase, none, E::Writable},
        {"b2", c::LockPriceDisplay, none, E::Refused},
        // The reference and read-only cells are only for ordinary items.
        {"b1", c::RefCode, none, E::Writable},
        {"b3", c::RefCode, none, E::Refused},
        {"b3", c::ReadOnly, none, E::Refused},
        {"b3", c::Name, none, E::Writable},
        // Work contents.
        {"k1", c::Name, none, E::Writable},
        {"k1", c::Code, none, E::Writable},
        {"k1", c::Quantity, none, E::Refused},
        // Norm items and resources.
        {"r1", c::Quantity, none, E::Writable},
        {"r1", c::DecFlag, none, E::Writable},
        {"r1", c::CostCalcID, none, E::Writable},
        {"r1", c::Rate, none, E::Refused},
        {"r1", c::Price, none, E::ReadOnly},
        {"r4", c::Price, none, E::Writable},
        {"r4", c::Rate, none, E::Writable},
        {"r4", c::CostCalcID, none, E::Refused},
        {"s1", c::Price, none, E::Writable},
        {"s2", c::Price, lockMach, E::ReadOnly},
        {"s2", c::Price, lockHalf, E::Writable},
        {"s3", c::Price, lockHalf, E::ReadOnly},
        {"s3", c::Price, lockMach, E::Writable},
        {"s1", c::Price, lockMach, E::Writable},
        // A read-only norm item keeps its code, name and unit but takes a quantity.
        {"r6", c::Code, none, E::Refused},
        {"r6", c::Name, none, E::Refused},
        {"r6", c::Unit, none, E::Refused},
        {"r6", c::DefSeq, none, E::Refused},
        {"r6", c::Quantity, none, E::Writable},
        // Sub-norm items keep the grid's default.
        {"x1", c::KindStr, none, E::Writable},
        {"x1", c::Price, none, E::Writable},
        // Main-material rows.
        {"m1", c::Price, none, E::Writable},
        {"m1", c::Quantity, none, E::Writable},
        {"m1", c::HighestPrice, none, E::ReadOnly},
        {"m1", c::CostCalcID, none, E::Refused},
        // A generated fee row shows its amounts read-only and refuses the rest.
        {"f1", c::Price, none, E::ReadOnly},
        {"f1", c::HighestPrice, none, E::ReadOnly},
        {"f1", c::Total, none, E::ReadOnly},
        {"f1", c::Quantity, none, E::Refused},
        {"f1", c::Name, none, E::Refused},
        {"f1", c::DefSeq, none, E::Refused},
        {"f1", c::RefCode, none, E::Refused},
        {"f1", c::NotCollect, none, E::Writable},
        {"f1", c::OutPut, none, E::Writable},
        // The pending rows go by the kind in their kind cell.
        {"pending", c::Code, none, E::Writable},
        {"pending", c::Name, bid, E::Refused},
        {"pending", c::ReadOnly, none, E::Writable},
        {"pending", c::RefCode, none, E::Refused},
        {"pending", c::Price, none, E::ReadOnly},
        {"pendingRation", c::Code, none, E::Writable},
        {"pendingRation", c::Price, none, E::ReadOnly},
    };
    for (const Case& k : cases) {
        TdxTreeListNode* row = RowNamed(k.Row);
        ASSERT_NE(row, nullptr) << k.Row;
        // An amount column starts in the state the case must change, so a forgotten reset
        // shows; the other columns are never made read-only.
        const bool amount = k.Column == c::Price || k.Column == c::HighestPrice || k.Column == c::Total;
        grid.Columns(k.Column)->SetReadOnly(amount && k.Expect != Editor::ReadOnly);
        const Editor got = Open(row, k.Column, k.With);
        EXPECT_EQ(got, k.Expect) << k.Row << " column " << k.Column << " tender " << int(k.With.Tender)
                                 << ": " << ToText(got) << ", expected " << ToText(k.Expect);
    }
}

TEST_F(CellPermissionTest, OpeningAnEditorRecordsItsGridAndForgetsTheLastChange) {
    man.CellEdited = true;
    Open(Row(b1), c::Name, {});
    EXPECT_FALSE(man.CellEdited);
    EXPECT_FALSE(man.DetailEditing);

    bool allow = true;
    man.DetailEditing = false;
    man.TreeEditing(&detail, nullptr, allow);
    EXPECT_TRUE(man.DetailEditing) << "an editor of the lower list";
    EXPECT_TRUE(allow) << "a grid without a focused cell keeps its default";
}

} // namespace
} // namespace navtest
