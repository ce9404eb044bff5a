/*
 * Checks how a parent panel places aligned and anchored children. A table gives each child's
 * bounds before layout and the rectangle expected inside a 200 by 100 parent, and one loop builds
 * the panels and compares them. The other tests change a parent that is already laid out, by
 * resizing it, hiding a child or suspending the layout, and check that the children follow.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vcl;

namespace {
// For a hidden or alNone child Want equals Start, since layout must not touch it.
struct TChild {
    TAlign Align;
    TRect Start; // as designed: left, top, right, bottom
    bool Visible;
    TRect Want;
};
struct TLayoutCase {
    const char* Name;
    int BorderWidth;
    std::vector<TChild> Children;
};

// Takes width and height, whereas TRect stores right and bottom: R(0, 70, 200, 30) ends at bottom
// 100.
TRect R(int l, int t, int w, int h) {
    return Bounds(l, t, w, h);
}
} // namespace

TEST(AlignLayout, PlacesChildrenInToolkitOrder) {
    // Top and bottom children keep their height and take the full width; left and right ones keep
    // their width and share the height that remains. In the second case 10 + 10 leaves 80 of 100
    // in height, then 40 + 30 leaves 130 of 200 in width, so the client gets 130 by 80 at (40,
    // 10). In the last case 60 + 60 exceeds 100: the two overlap, and the client's height stops at
    // 0 instead of going negative.
    const TLayoutCase cases[] = {
        {"top, bottom, client",
         0,
         {{alTop, R(0, 0, 10, 20), true, R(0, 0, 200, 20)},
          {alBottom, R(0, 0, 10, 30), true, R(0, 70, 200, 30)},
          {alClient, R(5, 5, 5, 5), true, R(0, 20, 200, 50)}}},
        {"top and bottom before left and right, whatever the child order",
         0,
         {{alLeft, R(0, 0, 40, 1), true, R(0, 10, 40, 80)},
          {alRight, R(0, 0, 30, 1), true, R(170, 10, 30, 80)},
          {alTop, R(0, 0, 1, 10), true, R(0, 0, 200, 10)},
          {alBottom, R(0, 0, 1, 10), true, R(0, 90, 200, 10)},
          {alClient, R(0, 0, 1, 1), true, R(40, 10, 130, 80)}}},
        {
            "two top controls ordered by their position",
            0,
            {{alTop, R(0, 50, 1, 10), true, R(0, 20, 200, 10)},
             {alTop, R(0, 5, 1, 20), true, R(0, 0, 200, 20)}},
        },
        {"equal bottoms: the later child goes to the edge",
         0,
         {{alBottom, R(0, 90, 1, 10), true, R(0, 80, 200, 10)},
          {alBottom, R(0, 90, 1, 10), true, R(0, 90, 200, 10)}}},
        {"a hidden control takes no room and keeps its bounds",
         0,
         {{alTop, R(0, 0, 7, 30), false, R(0, 0, 7, 30)},
          {alClient, R(0, 0, 1, 1), true, R(0, 0, 200, 100)}}},
        {"alNone is left as it is",
         0,
         {{alNone, R(13, 17, 19, 23), true, R(13, 17, 19, 23)},
          {alClient, R(0, 0, 1, 1), true, R(0, 0, 200, 100)}}},
        {"border width insets the client area",
         5,
         {{alTop, R(0, 0, 1, 10), true, R(5, 5, 190, 10)},
          {alClient, R(0, 0, 1, 1), true, R(5, 15, 190, 80)}}},
        {"client squeezed to nothing",
         0,
         {{alTop, R(0, 0, 1, 60), true, R(0, 0, 200, 60)},
          {alBottom, R(0, 0, 1, 60), true, R(0, 40, 200, 60)},
          {alClient, R(0, 0, 1, 1), true, R(0, 60, 200, 0)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPanel parent;
        parent.SetBounds(0, 0, 200, 100);
        parent.SetBorderWidth(c.BorderWidth);
        std::vector<TPanel*> kids;
        for (const auto& k : c.Children) {
            auto* p = Make<TPanel>(&parent);
            p->SetBounds(k.Start.Left, k.Start.Top, k.Start.Width(), k.Start.Height());
            p->SetVisible(k.Visible);
            p->SetAlign(k.Align);
            kids.push_back(p);
        }
        {
            // As a layout builds a form: the designed positions decide the order.
            TAlignLock lock(parent);
            // Without the lock each SetParent would lay out at once. In the case of two top
            // controls, the one designed at 50 would be moved to 0 first and then sort ahead of
            // the one designed at 5.
            for (auto* p : kids)
                p->SetParent(&parent);
        }
        for (std::size_t i = 0; i < kids.size(); ++i)
            EXPECT_EQ(kids[i]->BoundsRect(), c.Children[i].Want) << i;
    }
}

TEST(AlignLayout, FollowsParentResizeVisibilityAndAnchors) {
    TPanel parent;
    parent.SetBounds(0, 0, 300, 200);
    auto* top = Make<TPanel>(&parent);
    top->SetParent(&parent);
    top->SetHeight(28);
    top->SetAlign(alTop);
    auto* client = Make<TPanel>(&parent);
    client->SetParent(&parent);
    client->SetAlign(alClient);
    auto* edit = Make<TPanel>(&parent);
    edit->SetParent(top);
    // Set after top has been stretched to the parent's 300, so the distances to its right edge are
    // 50 here and 10 for the panel below. At a width of 400 they still hold: this one widens from
    // 150 to 250, the other moves from 260 to 360.
    edit->SetBounds(100, 4, 150, 20);
    edit->SetAnchors(akLeft | akTop | akRight);
    auto* right = Make<TPanel>(&parent);
    right->SetParent(top);
    right->SetBounds(260, 4, 30, 20);
    right->SetAnchors(akTop | akRight);

    int resized = 0;
    // Installed after the setup, so it counts only the resize below, which must reach the client
    // once and not once per layout step.
    client->OnResize.Set([&](TComponent*) { ++resized; });
    parent.SetBounds(0, 0, 400, 250);
    EXPECT_EQ(top->BoundsRect(), R(0, 0, 400, 28));
    EXPECT_EQ(client->BoundsRect(), R(0, 28, 400, 222));
    EXPECT_EQ(edit->BoundsRect(), R(100, 4, 250, 20)) << "left and right anchors stretch";
    EXPECT_EQ(right->BoundsRect(), R(360, 4, 30, 20)) << "right anchor alone moves";
    EXPECT_EQ(resized, 1);

    top->Hide();
    EXPECT_EQ(client->BoundsRect(), R(0, 0, 400, 250));
    top->Show();
    top->SetHeight(50); // an aligned control that changes size is put back in place
    EXPECT_EQ(client->BoundsRect(), R(0, 50, 400, 200));
}

TEST(AlignLayout, SuspendedLayoutRunsOnceAtTheEnd) {
    TPanel parent;
    parent.SetBounds(0, 0, 100, 100);
    auto* bottom = Make<TPanel>(&parent);
    bottom->SetParent(&parent);
    bottom->SetHeight(30);
    bottom->SetAlign(alBottom);
    {
        TAlignLock lock(parent);
        // The bounds stand as given while the lock lives. When it ends, the panel returns to the
        // lower edge with its new height: 100 - 40 gives top 60.
        bottom->SetBounds(0, 0, 100, 40);
        EXPECT_EQ(bottom->Top(), 0) << "not laid out while suspended";
    }
    EXPECT_EQ(bottom->BoundsRect(), R(0, 60, 100, 40));
}
