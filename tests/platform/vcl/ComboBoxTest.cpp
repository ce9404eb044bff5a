/*
 * Checks that a combo box keeps its text and its chosen index in step, whether code or the user
 * changes them. Changes made by code go through the Set methods and fire no OnChange, while
 * UserSelect and UserEdit stand for the user and fire it once per real change. The style decides
 * what is possible: a csDropDownList box can hold nothing but one of its items, a csDropDown box
 * takes free text with index -1.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vcl;

namespace {

// A unit box of a dialog: three units, OnChange counted.
struct TUnitBox {
    TComboBox box;
    int changes = 0;
    explicit TUnitBox(TComboBoxStyle style) {
        box.SetStyle(style);
        box.SetItems({"m", "m2", "m3"});
        // The handler keeps the address of this object, so a TUnitBox must stay where it was built
        // and not be copied or moved.
        box.OnChange = [this](TComponent* sender) {
            EXPECT_EQ(sender, &box);
            ++changes;
        };
    }
};

} // namespace

TEST(ComboBox, ChoicesByCodeKeepTextAndIndexTogetherAndFireNothing) {
    struct TCase {
        const char* name;
        TComboBoxStyle style;
        std::function<void(TComboBox&)> change;
        int index;
        std::string text;
    };
    // Each entry gives the starting style, a change made by code, and the index and text it must
    // lead to. Where a choice is to be lost, the change first makes one, so that the final -1 is a
    // real result and not just the initial state.
    const TCase cases[] = {
        {"list: index", csDropDownList, [](TComboBox& b) { b.SetItemIndex(2); }, 2, "m3"},
        {"list: text of an item", csDropDownList, [](TComboBox& b) { b.SetText("m2"); }, 1, "m2"},
        {"list: text of no item", csDropDownList,
         [](TComboBox& b) {
             b.SetItemIndex(0);
             b.SetText("km");
         },
         -1, ""},
        {"list: index past the end", csDropDownList,
         [](TComboBox& b) {
             // With three items the last index is 2. Index 3 drops the earlier choice instead of
             // keeping it.
             b.SetItemIndex(1);
             b.SetItemIndex(3);
         },
         -1, ""},
        {"drop-down: free text", csDropDown, [](TComboBox& b) { b.SetText("km"); }, -1, "km"},
        {"drop-down: text of an item chooses it", csDropDown, [](TComboBox& b) { b.SetText("m3"); }, 2, "m3"},
        {"drop-down: index -1 empties the text", csDropDown,
         [](TComboBox& b) {
             b.SetItemIndex(1);
             b.SetItemIndex(-1);
         },
         -1, ""},
        {"drop-down: new items find the text", csDropDown,
         [](TComboBox& b) {
             // "t" is free text at first. The new items contain it at position 1, and the box
             // picks up that index without the text changing.
             b.SetText("t");
             b.SetItems({"kg", "t"});
         },
         1, "t"},
        {"list: new items choose nothing", csDropDownList,
         [](TComboBox& b) {
             // "m" is in the new items as well, but a list box still forgets its choice, unlike
             // the drop-down box in the case above.
             b.SetItemIndex(0);
             b.SetItems({"m", "t"});
         },
         -1, ""},
        {"becoming a list drops a text that is no item", csDropDown,
         [](TComboBox& b) {
             b.SetText("km");
             b.SetStyle(csDropDownList);
         },
         -1, ""},
        {"becoming a list keeps a chosen item", csDropDown,
         [](TComboBox& b) {
             b.SetItemIndex(1);
             b.SetStyle(csDropDownList);
         },
         1, "m2"},
        {"clear", csDropDown,
         [](TComboBox& b) {
             b.SetText("m");
             b.Clear();
         },
         -1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case, so no choice or count carries over.
        TUnitBox u(c.style);
        c.change(u.box);
        EXPECT_EQ(u.box.ItemIndex(), c.index);
        EXPECT_EQ(u.box.Text(), c.text);
        EXPECT_EQ(u.changes, 0); // as in the toolkit, only the user's changes fire OnChange
    }
}

TEST(ComboBox, TheUsersChoicesFireOnChangeAndRefusalsChangeNothing) {
    TUnitBox list(csDropDownList);
    EXPECT_TRUE(list.box.UserSelect(1));
    EXPECT_EQ(list.box.Text(), "m2");
    EXPECT_EQ(list.changes, 1);
    EXPECT_FALSE(list.box.UserEdit("km")); // a list cannot be typed in
    EXPECT_FALSE(list.box.UserSelect(3));
    // For the user -1 is not a choice and is refused, whereas code may use it to empty the box.
    EXPECT_FALSE(list.box.UserSelect(-1));
    EXPECT_EQ(list.box.ItemIndex(), 1);
    EXPECT_EQ(list.changes, 1);

    TUnitBox drop(csDropDown);
    // Typed text that equals an item also chooses it; "m 2" with its space matches none, so the
    // index falls back to -1.
    EXPECT_TRUE(drop.box.UserEdit("m"));
    EXPECT_EQ(drop.box.ItemIndex(), 0);
    EXPECT_TRUE(drop.box.UserEdit("m 2"));
    EXPECT_EQ(drop.box.ItemIndex(), -1);
    EXPECT_TRUE(drop.box.UserEdit("m 2")); // the same text again is no change
    EXPECT_EQ(drop.changes, 2);

    // A disabled parent disables the box.
    TPanel panel;
    drop.box.SetParent(&panel);
    // The box itself stays enabled. It refuses because a parent is disabled, and its text and
    // count must not move.
    panel.SetEnabled(false);
    EXPECT_FALSE(drop.box.UserSelect(0));
    EXPECT_FALSE(drop.box.UserEdit("t"));
    EXPECT_EQ(drop.box.Text(), "m 2");
    EXPECT_EQ(drop.changes, 2);
    // The panel is declared after the box and is therefore destroyed first, so the box is detached
    // before that happens.
    drop.box.SetParent(nullptr);
}

TEST(ComboBox, ASortedListKeepsTheChosenItemWhenAnItemGoesBeforeIt) {
    TComboBox box;
    box.SetStyle(csDropDownList);
    rtl::TStringList items;
    // Sorting and the ban on duplicates come along with the list into the box, as the later
    // AddItem calls show.
    items.Sorted = true;
    items.Duplicates = false;
    items.Add("钢筋");
    items.Add("混凝土");
    box.SetItems(items);
    box.SetText("钢筋");
    // The position depends on how the list sorts these texts, so the test looks the item up
    // instead of naming an index.
    const int chosen = box.ItemIndex();
    ASSERT_GE(chosen, 0);
    box.AddItem("模板");
    box.AddItem("钢筋"); // a duplicate is not added
    EXPECT_EQ(box.Items().Count(), 3);
    // Wherever the new item was sorted in, the index must still lead to the same text; a stale
    // index could point to its neighbour.
    EXPECT_EQ(box.Items()[box.ItemIndex()], "钢筋");
    EXPECT_EQ(box.Text(), "钢筋");
}
