/*
 * Drives a splitter bar through its mouse handlers, properties and repaints, then reads the
 * outcome back as control bounds, pane size, move notifications and recorded canvas operations.
 * Most cases build a fresh TSplitLayout, whose constructor lays out the window, calls Loaded so
 * the bar finds its neighbours, and then starts counting OnMoved. Drag and ClickBand send press,
 * move and release in the bar's own coordinates, and ExpectStacked checks the resulting geometry.
 * Preview lines are drawn on the form rather than on the bar, so Inverts reads them from the
 * form's canvas in the order they were made.
 */
#include "ui/KvSplitter.h"
#include "common/ScriptedDialogService.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vcl;
using quantor::TKvSplitter;

namespace {

// A window of 400 x 300 with a client panel, a splitter and the pane it sizes, laid out as
// designed: the pane 100 pixels on the splitter's side, the splitter 8 pixels thick.
struct TSplitLayout {
    TForm form;
    TPanel* client = nullptr;
    TKvSplitter* spt = nullptr;
    TPanel* pane = nullptr;
    // Side of the window the pane sits on, fixed at construction. The helpers choose their axis
    // from this copy, so a test that gave the bar another accepted alignment would leave them
    // measuring the old one.
    TAlign align;
    // OnMoved calls since the end of the constructor; the handler is attached after Loaded, so
    // nothing from the set-up is counted.
    int moved = 0;

    explicit TSplitLayout(TAlign a) : align(a) {
        form.SetBounds(0, 0, 400, 300);
        {
            // Alignment is held back until the controls have their designed bounds, since
            // parenting and aligning them one at a time could otherwise shift those already
            // placed. The block ends before Loaded, so the neighbour search runs with the lock
            // gone.
            TAlignLock lock(form);
            client = Make<TPanel>(&form);
            client->SetParent(&form);
            client->SetAlign(alClient);
            spt = Make<TKvSplitter>(&form);
            spt->SetParent(&form);
            spt->SetAlign(a);
            pane = Make<TPanel>(&form);
            pane->SetParent(&form);
            pane->SetAlign(a);
            // The client panel gets no bounds here: alClient gives it the rest. For alBottom the
            // pane takes 200..300 and the bar 192..200, which leaves 0..192 for the client.
            switch (a) {
            case alTop:
                pane->SetBounds(0, 0, 400, 100);
                spt->SetBounds(0, 100, 400, 8);
                break;
            case alBottom:
                pane->SetBounds(0, 200, 400, 100);
                spt->SetBounds(0, 192, 400, 8);
                break;
            case alLeft:
                pane->SetBounds(0, 0, 100, 300);
                spt->SetBounds(100, 0, 8, 300);
                break;
            // Stands for alRight; another value passed to the constructor would get this layout
            // too.
            default:
                pane->SetBounds(300, 0, 100, 300);
                spt->SetBounds(292, 0, 8, 300);
                break;
            }
        }
        // Looks up the neighbours, so it has to follow the layout: before it, the bar has no pane
        // to size.
        spt->Loaded();
        // The handler captures this, so a layout must stay where it was built; copying or moving
        // one would leave the counter tied to the old object.
        spt->OnMoved.Set([this](TComponent*) { ++moved; });
    }

    // True when the bar itself stands upright, which means the pane is sized along X.
    bool Vertical() const { return align == alLeft || align == alRight; }
    int PaneSize() const { return Vertical() ? pane->Width() : pane->Height(); }
    // A point on the bar outside the handle band, and one inside it.
    TPoint OffBand() const { return Vertical() ? TPoint{4, 20} : TPoint{20, 4}; }
    // The default band is 100 pixels long and centred: 150..250 on a bar 400 wide, 100..200 on one
    // 300 high. So 200 and 150 hit its middle, while 20 misses it in both cases.
    TPoint OnBand() const { return Vertical() ? TPoint{4, 150} : TPoint{200, 4}; }

    // Offset is the signed distance from press to release along the axis, so growing a bottom or
    // right pane takes a negative one. The move is sent in two steps, half way and then the full
    // distance, which the CanResize case relies on when it counts questions. Points stay relative
    // to the bar's old place because the bar does not move before the release.
    void Drag(int offset, TShiftState extra = 0) {
        const TPoint p = OffBand();
        const int dx = Vertical() ? offset : 0, dy = Vertical() ? 0 : offset;
        spt->MouseDown(mbLeft, ssLeft | extra, p.X, p.Y);
        spt->MouseMove(ssLeft | extra, p.X + dx / 2, p.Y + dy / 2);
        spt->MouseMove(ssLeft | extra, p.X + dx, p.Y + dy);
        // The release carries no ssLeft, as the button is already up by then.
        spt->MouseUp(mbLeft, extra, p.X + dx, p.Y + dy);
    }
    // Press and release at one point with no move between them: the gesture that toggles the pane.
    void ClickBand() {
        const TPoint p = OnBand();
        spt->MouseDown(mbLeft, ssLeft, p.X, p.Y);
        spt->MouseUp(mbLeft, 0, p.X, p.Y);
    }

    // The splitter sits between the pane and the client panel, touching both, and the three
    // fill the window along the axis.
    void ExpectStacked() const {
        const TRect s = spt->BoundsRect(), p = pane->BoundsRect(), c = client->BoundsRect();
        switch (align) {
        case alTop:
            EXPECT_EQ(p.Top, 0);
            EXPECT_EQ(s.Top, p.Bottom);
            EXPECT_EQ(c.Top, s.Bottom);
            EXPECT_EQ(c.Bottom, 300);
            break;
        case alBottom:
            EXPECT_EQ(p.Bottom, 300);
            EXPECT_EQ(s.Bottom, p.Top);
            EXPECT_EQ(c.Bottom, s.Top);
            EXPECT_EQ(c.Top, 0);
            break;
        case alLeft:
            EXPECT_EQ(p.Left, 0);
            EXPECT_EQ(s.Left, p.Right);
            EXPECT_EQ(c.Left, s.Right);
            EXPECT_EQ(c.Right, 400);
            break;
        default:
            EXPECT_EQ(p.Right, 400);
            EXPECT_EQ(s.Right, p.Left);
            EXPECT_EQ(c.Right, s.Left);
            EXPECT_EQ(c.Left, 0);
            break;
        }
        // Checks the thickness without asking which way the bar runs: width plus height less the
        // length leaves 8, as in 400 + 8 - 400 or 8 + 300 - 300. The lengths are those of the 400
        // x 300 window.
        EXPECT_EQ(spt->Width() + spt->Height() - (Vertical() ? 300 : 400), 8);
    }
};

// Labels for failure traces; a value other than the first three reads as "right".
const char* AlignName(TAlign a) {
    switch (a) {
    case alTop:
        return "top";
    case alBottom:
        return "bottom";
    case alLeft:
        return "left";
    default:
        return "right";
    }
}

// Rectangles inverted on the control's canvas, in drawing order. The cast is to a reference, so a
// canvas of another type throws std::bad_cast instead of giving an empty list. Inverting the same
// rectangle twice restores it, which is why order and repeats are kept.
std::vector<TRect> Inverts(TControl& c) {
    std::vector<TRect> out;
    auto& rec = dynamic_cast<TRecordingCanvas&>(c.Canvas());
    for (const auto& op : rec.OpsOf(TRecordingCanvas::TOpKind::Invert))
        out.push_back(op.R);
    return out;
}

} // namespace

// No parent and no Loaded call here, so these values come from the constructor alone. A bar
// without a pane counts as opened.
TEST(KvSplitter, FreshSplitterHasItsDefaults) {
    TKvSplitter s;
    EXPECT_EQ(s.Align(), alLeft);
    EXPECT_EQ(s.Width(), 8);
    EXPECT_EQ(s.Cursor(), crHSplit);
    EXPECT_TRUE(s.AutoSnap());
    EXPECT_EQ(s.MinSize(), 30);
    EXPECT_EQ(s.HandleSize(), 100);
    EXPECT_EQ(s.HandleAlign(), quantor::haCenter);
    EXPECT_EQ(s.HandlePaint(), quantor::psBorder | quantor::psGrips | quantor::psArrow);
    EXPECT_EQ(s.HandleColor(), clBtnFace);
    EXPECT_EQ(s.HandleCursor(), crHandPoint);
    EXPECT_TRUE(s.Opened());
    EXPECT_EQ(s.ArrowDirection(), quantor::adLeft);
}

// While the pane is open the arrow points at the pane's side, the way it would collapse. One
// splitter runs through the whole table, and alLeft comes last because it is the starting value
// and would prove nothing if it came first.
TEST(KvSplitter, AlignSetsCursorAndArrow) {
    struct {
        TAlign Align;
        TCursor Cursor;
        quantor::TKvArrowDirection Arrow;
    } const cases[] = {{alTop, crVSplit, quantor::adUp},
                       {alBottom, crVSplit, quantor::adDown},
                       {alRight, crHSplit, quantor::adRight},
                       {alLeft, crHSplit, quantor::adLeft}};
    TKvSplitter s;
    for (const auto& c : cases) {
        SCOPED_TRACE(AlignName(c.Align));
        s.SetAlign(c.Align);
        EXPECT_EQ(s.Align(), c.Align);
        EXPECT_EQ(s.Cursor(), c.Cursor);
        EXPECT_EQ(s.ArrowDirection(), c.Arrow);
    }
}

TEST(KvSplitter, AlignNoneAndClientAreRefusedWithAMessage) {
    TSplitLayout l(alBottom);
    common::TScriptedDialogService dialogs;
    common::TDialogServiceGuard guard(dialogs);
    // A refused value leaves the old alignment in place and raises one message, so two refusals
    // make two log entries.
    for (TAlign a : {alClient, alNone}) {
        l.spt->SetAlign(a);
        EXPECT_EQ(l.spt->Align(), alBottom);
    }
    ASSERT_EQ(dialogs.Log().size(), 2u);
    EXPECT_EQ(dialogs.Log()[0].Text, "Value not allowed for TKvSplitter component.");
    EXPECT_EQ(dialogs.Log()[0].Caption, "Information");
    EXPECT_EQ(dialogs.Log()[0].Kind, common::TMsgKind::Information);
    // The refusals must not have disturbed the layout either.
    l.ExpectStacked();
}

// Thickness must be above 6. A thinner value is dropped, not raised to the limit: 5 and 6 both
// leave the width at 8, and 7 is taken. The limit applies across the bar, so the length may be as
// small as 3.
TEST(KvSplitter, ThinBarsAreRefused) {
    TKvSplitter s; // alLeft
    s.SetWidth(5);
    EXPECT_EQ(s.Width(), 8);
    s.SetWidth(6);
    EXPECT_EQ(s.Width(), 8);
    s.SetWidth(7);
    EXPECT_EQ(s.Width(), 7);
    s.SetHeight(3); // along the bar: free
    EXPECT_EQ(s.Height(), 3);

    // Turning the bar moves the limit from width to height. A height of 10 is set first so that
    // the refused 6 has a known value to leave behind.
    s.SetAlign(alBottom);
    s.SetHeight(10);
    s.SetHeight(6);
    EXPECT_EQ(s.Height(), 10);
    s.SetWidth(4);
    EXPECT_EQ(s.Width(), 4);
}

TEST(KvSplitter, LoadedFindsTheNeighbours) {
    for (TAlign a : {alTop, alBottom, alLeft, alRight}) {
        SCOPED_TRACE(AlignName(a));
        TSplitLayout l(a);
        l.ExpectStacked();
        // Before and After go by position, not by role: Before is the neighbour above or to the
        // left. The sized pane is therefore Before for alTop and alLeft, and After for the other
        // two.
        const bool paneFirst = a == alTop || a == alLeft;
        EXPECT_EQ(l.spt->NeighbourBefore(), paneFirst ? static_cast<TControl*>(l.pane) : l.client);
        EXPECT_EQ(l.spt->NeighbourAfter(), paneFirst ? static_cast<TControl*>(l.client) : l.pane);
    }
}

// A pane of size 0 covers no area, yet the search must still find it beside the bar, or a window
// loaded with a closed pane could not be opened again.
TEST(KvSplitter, LoadedFindsACollapsedPane) {
    for (TAlign a : {alTop, alBottom, alLeft, alRight}) {
        SCOPED_TRACE(AlignName(a));
        TSplitLayout l(a);
        if (l.Vertical())
            l.pane->SetWidth(0);
        else
            l.pane->SetHeight(0);
        l.ExpectStacked();
        // The constructor's search saw the pane at 100 pixels; running it again makes it deal with
        // the empty one.
        l.spt->Loaded();
        const bool paneFirst = a == alTop || a == alLeft;
        EXPECT_EQ(paneFirst ? l.spt->NeighbourBefore() : l.spt->NeighbourAfter(), l.pane);
        // Dragging opens it again.
        l.Drag(paneFirst ? 80 : -80);
        // The drag starts from 0, so 80 pixels of travel give a pane of 80, above the minimum of
        // 30 and so not snapped shut.
        EXPECT_EQ(l.PaneSize(), 80);
        l.ExpectStacked();
    }
}

// Loaded is called again after each change so that the search sees the new state. The two sides
// are independent: hiding the client empties Before while After still finds the pane, enabled
// again by then.
TEST(KvSplitter, HiddenOrDisabledControlsAreNoNeighbours) {
    TSplitLayout l(alBottom);
    l.pane->SetEnabled(false);
    l.spt->Loaded();
    EXPECT_EQ(l.spt->NeighbourAfter(), nullptr);
    l.pane->SetEnabled(true);
    l.client->SetVisible(false);
    l.spt->Loaded();
    EXPECT_EQ(l.spt->NeighbourBefore(), nullptr);
    EXPECT_EQ(l.spt->NeighbourAfter(), l.pane);
}

TEST(KvSplitter, DragResizesThePane) {
    struct {
        TAlign Align;
        int Offset; // along the axis, from the press to the release
        bool AutoSnap;
        int MinSize;
        // 0 means snapped shut, and the loop derives the expected Opened state from it. Example:
        // alBottom with 70 gives 100 - 70 = 30, which is not above the minimum, so it closes;
        // alRight with 65 gives 35 and stays.
        int Want; // pane size afterwards
        const char* Why;
    } const cases[] = {
        {alTop, 50, true, 30, 150, "down grows a top pane"},
        {alBottom, -50, true, 30, 150, "up grows a bottom pane"},
        {alLeft, 50, true, 30, 150, "right grows a left pane"},
        {alRight, -50, true, 30, 150, "left grows a right pane"},
        {alBottom, 40, true, 30, 60, "down shrinks a bottom pane"},
        {alRight, 65, true, 30, 35, "just above the minimum stays"},
        {alBottom, 85, false, 30, 30, "below the minimum without snap: the minimum"},
        {alLeft, -90, false, 30, 30, "below the minimum without snap: the minimum"},
        {alBottom, 70, true, 30, 0, "at the minimum with snap: closed"},
        {alTop, -95, true, 30, 0, "below the minimum with snap: closed"},
        {alBottom, 60, true, 50, 0, "a larger minimum snaps sooner"},
        // Room: 300 - MinSize - (8 + 100) + 100 = 262 high, 362 wide.
        {alBottom, -400, true, 30, 262, "clamped so the other side keeps the minimum"},
        {alTop, 400, true, 30, 262, "clamped so the other side keeps the minimum"},
        {alRight, -400, true, 30, 362, "clamped so the other side keeps the minimum"},
        {alLeft, 1000, true, 10, 382, "clamped with a smaller minimum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(AlignName(c.Align)) + ", " + std::to_string(c.Offset) + ": " + c.Why);
        // A new layout for each row, so the offsets start from a pane of 100 and do not add up.
        // The last row works out as 400 - 10 - 108 + 100 = 382.
        TSplitLayout l(c.Align);
        l.spt->SetAutoSnap(c.AutoSnap);
        l.spt->SetMinSize(c.MinSize);
        l.Drag(c.Offset);
        EXPECT_EQ(l.PaneSize(), c.Want);
        EXPECT_EQ(l.spt->Opened(), c.Want > 0);
        // One notification per drag, although Drag sends two moves; a snap or a clamp does not add
        // another.
        EXPECT_EQ(l.moved, 1);
        l.ExpectStacked();
    }
}

// The size to restore is the one the pane had when the drag began. The second drag takes 60 down
// to 10, under the minimum of 30, so the pane closes; the click brings back 60, neither the 10 nor
// the designed 100.
TEST(KvSplitter, SnappedPaneRemembersItsSizeAndHandleClickRestoresIt) {
    TSplitLayout l(alBottom);
    l.Drag(40); // 60
    ASSERT_EQ(l.PaneSize(), 60);
    l.Drag(50); // 10: snapped
    EXPECT_EQ(l.PaneSize(), 0);
    EXPECT_FALSE(l.spt->Opened());
    EXPECT_EQ(l.spt->RestoreSize(), 60);
    l.ClickBand();
    EXPECT_EQ(l.PaneSize(), 60);
    EXPECT_TRUE(l.spt->Opened());
    l.ExpectStacked();
}

TEST(KvSplitter, HandleClickCollapsesAndRestores) {
    for (TAlign a : {alTop, alBottom, alLeft, alRight}) {
        SCOPED_TRACE(AlignName(a));
        TSplitLayout l(a);
        // Read from the bar instead of written out, so the loop holds for whichever side is under
        // test.
        const auto opened = l.spt->ArrowDirection();
        l.ClickBand();
        EXPECT_EQ(l.PaneSize(), 0);
        EXPECT_FALSE(l.spt->Opened());
        EXPECT_EQ(l.spt->RestoreSize(), 100);
        // The arrow turns when the pane closes and must return to this starting direction once it
        // reopens.
        EXPECT_NE(l.spt->ArrowDirection(), opened);
        EXPECT_EQ(l.moved, 1);
        l.ExpectStacked();

        l.ClickBand();
        EXPECT_EQ(l.PaneSize(), 100);
        EXPECT_TRUE(l.spt->Opened());
        EXPECT_EQ(l.spt->ArrowDirection(), opened);
        EXPECT_EQ(l.moved, 2);
        l.ExpectStacked();

        // After a drag the collapse remembers the dragged size.
        l.Drag(a == alTop || a == alLeft ? 20 : -20);
        // Stops here if the drag went wrong, since the remaining checks rest on a pane of 120.
        ASSERT_EQ(l.PaneSize(), 120);
        l.ClickBand();
        EXPECT_EQ(l.PaneSize(), 0);
        l.ClickBand();
        EXPECT_EQ(l.PaneSize(), 120);
        l.ExpectStacked();
    }
}

// The result tells whether the state changed, and OnMoved follows the same rule: expanding an open
// pane or collapsing a closed one gives false and no notification.
TEST(KvSplitter, CollapseExpandAndOpenedAnswerOnlyForAChange) {
    TSplitLayout l(alBottom);
    EXPECT_FALSE(l.spt->Expand());
    EXPECT_EQ(l.moved, 0);
    EXPECT_TRUE(l.spt->Collapse());
    EXPECT_EQ(l.PaneSize(), 0);
    EXPECT_EQ(l.moved, 1);
    // The repeated collapse must not store the current size of 0 over the remembered 100;
    // SetOpened(true) further down proves that by bringing back 100.
    EXPECT_FALSE(l.spt->Collapse());
    EXPECT_EQ(l.moved, 1);
    l.spt->SetOpened(false);
    EXPECT_EQ(l.moved, 1);
    l.spt->SetOpened(true);
    EXPECT_EQ(l.PaneSize(), 100);
    EXPECT_EQ(l.moved, 2);
    EXPECT_TRUE(l.spt->Collapse());
    EXPECT_TRUE(l.spt->Expand());
    EXPECT_EQ(l.PaneSize(), 100);
    l.ExpectStacked();
}

// Built by hand because TSplitLayout comes with a pane. The bar has the client above it and
// nothing below, so there is nothing to size or collapse.
TEST(KvSplitter, WithoutAPaneNothingHappens) {
    TForm form;
    form.SetBounds(0, 0, 400, 300);
    auto* client = Make<TPanel>(&form);
    client->SetParent(&form);
    client->SetAlign(alClient);
    auto* spt = Make<TKvSplitter>(&form);
    spt->SetParent(&form);
    spt->SetAlign(alBottom);
    spt->SetHeight(8);
    spt->Loaded();
    // The rest of the test means nothing if a neighbour was found here.
    ASSERT_EQ(spt->NeighbourAfter(), nullptr);
    int moved = 0;
    spt->OnMoved.Set([&](TComponent*) { ++moved; });
    // First a full drag off the band, then a click on it, so both gestures are shown to be
    // harmless.
    spt->MouseDown(mbLeft, ssLeft, 20, 4);
    spt->MouseMove(ssLeft, 20, -50);
    spt->MouseUp(mbLeft, 0, 20, -50);
    spt->MouseDown(mbLeft, ssLeft, 200, 4);
    spt->MouseUp(mbLeft, 0, 200, 4);
    EXPECT_FALSE(spt->Collapse());
    EXPECT_EQ(moved, 0);
    EXPECT_TRUE(spt->Opened());
    // Not even a preview line is drawn when there is no pane to size.
    EXPECT_TRUE(Inverts(form).empty());
    // The bar stays at the bottom edge: 300 - 8 = 292, which is also the height left for the
    // client.
    EXPECT_EQ(spt->Top(), 292);
    EXPECT_EQ(client->Height(), 292);
}

// Sent by hand because Drag is tied to the left button. With that button the same path, from 4 to
// -50, would grow the pane by 54 to 154.
TEST(KvSplitter, RightButtonDoesNotDrag) {
    TSplitLayout l(alBottom);
    l.spt->MouseDown(mbRight, ssRight, 20, 4);
    l.spt->MouseMove(ssRight, 20, -50);
    l.spt->MouseUp(mbRight, 0, 20, -50);
    EXPECT_EQ(l.PaneSize(), 100);
    EXPECT_EQ(l.moved, 0);
}

TEST(KvSplitter, CanResizeMayRefuseOrChangeTheSize) {
    {
        TSplitLayout l(alBottom);
        int asked = 0;
        // Size and accept are passed by reference, so a handler can veto the proposed size or
        // replace it.
        l.spt->OnCanResize.Set([&](TComponent*, int&, bool& accept) {
            ++asked;
            accept = false;
        });
        l.Drag(-50);
        // Drag sends two moves and the handler is asked twice; a question on press or release
        // would raise the count.
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(l.PaneSize(), 100);
        EXPECT_EQ(l.moved, 1); // the drag still ends
        // The line was never moved: drawn and erased at the splitter itself.
        const auto inv = Inverts(l.form);
        // One inversion on the press and one on the release. With both moves refused there is no
        // redraw in between.
        ASSERT_EQ(inv.size(), 2u);
        EXPECT_EQ(inv[0], Bounds(0, 192, 400, 8));
        EXPECT_EQ(inv[1], inv[0]);
    }
    {
        TSplitLayout l(alBottom);
        l.spt->OnCanResize.Set([](TComponent*, int& size, bool&) { size = 77; });
        l.Drag(-50);
        // The handler's 77 wins over the 150 that the drag proposes.
        EXPECT_EQ(l.PaneSize(), 77);
        l.ExpectStacked();
    }
    {
        // A size the handler lowers to the minimum snaps like a dragged one.
        TSplitLayout l(alBottom);
        // 12 is below the minimum of 30, so the pane closes: the snap is decided on the size the
        // handler returns, not on the 150 it was offered.
        l.spt->OnCanResize.Set([](TComponent*, int& size, bool&) { size = 12; });
        l.Drag(-50);
        EXPECT_EQ(l.PaneSize(), 0);
    }
}

TEST(KvSplitter, PreviewLineIsInvertedOnTheParentAndErased) {
    TSplitLayout l(alBottom);
    l.spt->MouseDown(mbLeft, ssLeft, 20, 4);
    // The press alone draws the first line, exactly over the bar.
    EXPECT_EQ(Inverts(l.form), (std::vector<TRect>{Bounds(0, 192, 400, 8)}));
    // The press was at y = 4, so -46 is a travel of -50 and the line goes from 192 to 142. A move
    // first inverts the old place, to erase it, and then the new one.
    l.spt->MouseMove(ssLeft, 20, -46);
    EXPECT_EQ(Inverts(l.form),
              (std::vector<TRect>{Bounds(0, 192, 400, 8), Bounds(0, 192, 400, 8), Bounds(0, 142, 400, 8)}));
    // Beyond the room the line stops where the clamped size puts the edge: 262 high.
    l.spt->MouseMove(ssLeft, 20, -500);
    // A pane of 262 has its top edge at 300 - 262 = 38, and the line lies 8 above it, at 30.
    EXPECT_EQ(Inverts(l.form).back(), Bounds(0, 30, 400, 8));
    EXPECT_EQ(l.PaneSize(), 100); // nothing moves before the release
    l.spt->MouseUp(mbLeft, 0, 20, -500);
    const auto inv = Inverts(l.form);
    // One from the press, two from each of the two moves and one from the release, which erases
    // the last line.
    ASSERT_EQ(inv.size(), 6u);
    EXPECT_EQ(inv[3], inv[2]); // each line erased where it was drawn
    EXPECT_EQ(inv[5], inv[4]);
    // Every rectangle was inverted an even number of times: the surface is back as it was.
    for (const TRect& r : inv)
        EXPECT_EQ(std::count(inv.begin(), inv.end(), r) % 2, 0);
    EXPECT_EQ(l.PaneSize(), 262);
}

TEST(KvSplitter, CursorShowsTheHandOverTheBand) {
    TSplitLayout l(alBottom);
    // A shift state of 0 means no button is held, so these moves are plain hovering and start no
    // drag.
    l.spt->MouseMove(0, 200, 4);
    EXPECT_EQ(l.spt->Cursor(), crHandPoint);
    l.spt->MouseMove(0, 20, 4);
    EXPECT_EQ(l.spt->Cursor(), crVSplit);
    l.spt->SetHandleCursor(crCross);
    // 160 is within the band 150..250. The move gives the bar a chance to take up the new handle
    // cursor before it is read.
    l.spt->MouseMove(0, 160, 4);
    EXPECT_EQ(l.spt->Cursor(), crCross);
}

TEST(KvSplitter, HandleBandFollowsHandleAlignAndSize) {
    struct {
        TAlign Align;
        quantor::TKvSplitterHandleAlign HandleAlign;
        int Size;
        // Band in the bar's own coordinates. Left and right alignment keep 2 pixels from the end:
        // 400 - 2 - 100 = 298, and 300 - 2 - 60 = 238 on an upright bar. An odd size is centred
        // with the half rounded down: 200 - 41 / 2 = 180, giving 180..221.
        TRect Want;
    } const cases[] = {
        {alBottom, quantor::haCenter, 100, Rect(150, 0, 250, 8)},
        {alBottom, quantor::haLeft, 100, Rect(2, 0, 102, 8)},
        {alBottom, quantor::haRight, 100, Rect(298, 0, 398, 8)},
        {alBottom, quantor::haCenter, 41, Rect(180, 0, 221, 8)},
        {alLeft, quantor::haCenter, 100, Rect(0, 100, 8, 200)},
        {alRight, quantor::haRight, 60, Rect(0, 238, 8, 298)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(AlignName(c.Align)) + " " + std::to_string(c.HandleAlign));
        TSplitLayout l(c.Align);
        l.spt->SetHandleAlign(c.HandleAlign);
        l.spt->SetHandleSize(c.Size);
        EXPECT_EQ(l.spt->HandleRect(), c.Want);
        // A click just outside the band starts a drag, not a collapse.
        l.spt->MouseDown(mbLeft, ssLeft, c.Want.Left - 1, c.Want.Top - 1 < 0 ? 4 : c.Want.Top - 1);
        // Released where it was pressed. On a horizontal bar Top - 1 is negative, so y becomes 4
        // and x alone misses the band, by one pixel: 149 for a band from 150. On an upright bar it
        // is y that misses, 99 for a band from 100.
        l.spt->MouseUp(mbLeft, 0, c.Want.Left - 1, c.Want.Top - 1 < 0 ? 4 : c.Want.Top - 1);
        EXPECT_TRUE(l.spt->Opened());
        EXPECT_EQ(l.PaneSize(), 100);
        // The band's first pixel belongs to it, so this click collapses the pane.
        l.spt->MouseDown(mbLeft, ssLeft, c.Want.Left, c.Want.Top);
        l.spt->MouseUp(mbLeft, 0, c.Want.Left, c.Want.Top);
        EXPECT_FALSE(l.spt->Opened());
    }
}

TEST(KvSplitter, PaintsBandArrowsAndGrips) {
    TSplitLayout l(alBottom);
    l.spt->SetColor(clSilver);
    l.spt->SetHandleColor(clWhite);
    // Throws if the bar's canvas is not the recording one. The reference stays in use for the
    // repaints below, so the record has to be cleared between them.
    auto& c = dynamic_cast<TRecordingCanvas&>(l.spt->Canvas());
    l.spt->Repaint();
    const TColor white = clWhite;
    // The bar in Color, the band (150..250) in HandleColor.
    EXPECT_EQ(c.PixelAt(10, 3), clSilver);
    EXPECT_EQ(c.PixelAt(149, 3), clSilver);
    EXPECT_EQ(c.PixelAt(150, 0), white);
    EXPECT_EQ(c.PixelAt(249, 7), white);
    EXPECT_EQ(c.PixelAt(250, 3), clSilver);
    // The border of a horizontal bar: a polygon around the band outlined in the shadow colour.
    const auto polys = c.OpsOf(TRecordingCanvas::TOpKind::Polygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].R, Rect(150, 0, 250, 8));
    // Arrows pointing down in boxes 5 pixels inside the band: rows 1..4, apex in the last row.
    for (int box : {155, 237}) {
        SCOPED_TRACE(box);
        // A box is 8 pixels wide. The left one starts at 150 + 5 = 155 and the right one at 250 -
        // 5 - 8 = 237. The two sides close in from box and box + 7 in row 1 until they meet at box
        // + 3 and box + 4 in row 4; rows 0 and 5 stay free.
        EXPECT_EQ(c.PixelAt(box, 1), clBlack);
        EXPECT_EQ(c.PixelAt(box + 7, 1), clBlack);
        EXPECT_NE(c.PixelAt(box + 1, 1), clBlack); // the outer pair is one pixel
        EXPECT_EQ(c.PixelAt(box + 1, 2), clBlack);
        EXPECT_EQ(c.PixelAt(box + 2, 2), clBlack);
        EXPECT_NE(c.PixelAt(box + 3, 2), clBlack);
        EXPECT_EQ(c.PixelAt(box + 3, 4), clBlack);
        EXPECT_EQ(c.PixelAt(box + 4, 4), clBlack);
        EXPECT_NE(c.PixelAt(box, 4), clBlack);
        EXPECT_NE(c.PixelAt(box + 3, 1), clBlack);
        EXPECT_NE(c.PixelAt(box, 0), clBlack);
        EXPECT_NE(c.PixelAt(box, 5), clBlack);
    }
    // Grips in 167..233, every 5 pixels from 167, on the centre line (row 3).
    const TColor dark = RGB(101, 147, 207), light = RGB(249, 249, 251), mid = RGB(173, 209, 255);
    for (int p : {167, 172, 227}) {
        SCOPED_TRACE(p);
        // A grip is three dark pixels and one mid one in a 2 x 2 square, with light pixels below
        // and to the right. It covers p..p + 2, and p + 3 shows the band again.
        EXPECT_EQ(c.PixelAt(p, 3), dark);
        EXPECT_EQ(c.PixelAt(p + 1, 3), dark);
        EXPECT_EQ(c.PixelAt(p, 4), dark);
        EXPECT_EQ(c.PixelAt(p + 1, 4), mid);
        EXPECT_EQ(c.PixelAt(p + 2, 4), light);
        EXPECT_EQ(c.PixelAt(p + 2, 5), light);
        EXPECT_EQ(c.PixelAt(p + 3, 3), white);
    }
    // A grip at 232 would reach 234, beyond the end at 233, so the one at 227 is the last.
    EXPECT_EQ(c.PixelAt(232, 3), white); // no grip runs past the end

    // Collapsed: the arrows turn up, apex in the first row.
    l.spt->Collapse();
    // Drops the earlier operations, so the checks below see the collapsed picture alone.
    c.Clear();
    l.spt->Repaint();
    // 158 is box + 3, now black in row 1 where the open state left it blank, and the wide end at
    // 155 has moved down to row 4.
    EXPECT_EQ(c.PixelAt(158, 1), clBlack);
    EXPECT_EQ(c.PixelAt(155, 4), clBlack);
    EXPECT_NE(c.PixelAt(158, 4), clBlack);

    // Without arrows the grips start 5 pixels inside the band; without anything only fills.
    l.spt->SetHandlePaint(quantor::psGrips);
    c.Clear();
    l.spt->Repaint();
    // 155 is 150 + 5, where the left arrow's box began before: the grips take over the room the
    // arrows leave.
    EXPECT_EQ(c.PixelAt(155, 3), dark);
    EXPECT_TRUE(c.OpsOf(TRecordingCanvas::TOpKind::Polygon).empty());
    l.spt->SetHandlePaint(0);
    c.Clear();
    l.spt->Repaint();
    // One fill for the bar and one for the band remain.
    EXPECT_EQ(c.OpsOf(TRecordingCanvas::TOpKind::FillRect).size(), 2u);
    EXPECT_TRUE(c.OpsOf(TRecordingCanvas::TOpKind::Pixel).empty());
}

// An upright bar frames its band with one FrameRect, where a horizontal one draws a polygon. The
// arrow is the same shape turned on its side, with its box along the bar at 100 + 5 = 105, so
// 105..112.
TEST(KvSplitter, VerticalBarPaintsFramedBandAndSidewaysArrows) {
    TSplitLayout l(alLeft);
    auto& c = dynamic_cast<TRecordingCanvas&>(l.spt->Canvas());
    l.spt->Repaint();
    const auto frames = c.OpsOf(TRecordingCanvas::TOpKind::FrameRect);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].R, Rect(0, 100, 8, 200));
    EXPECT_EQ(frames[0].Color, clBtnShadow);
    // Left-pointing: the apex (two pixels along the bar) in the first column.
    EXPECT_EQ(c.PixelAt(1, 108), clBlack);
    EXPECT_EQ(c.PixelAt(1, 109), clBlack);
    // The wide end lies in column 4, at the first and last pixel of the box, 105 and 112; between
    // them the column is empty.
    EXPECT_EQ(c.PixelAt(4, 105), clBlack);
    EXPECT_EQ(c.PixelAt(4, 112), clBlack);
    EXPECT_NE(c.PixelAt(4, 108), clBlack);
}

TEST(KvSplitter, FreedPaneIsForgotten) {
    TSplitLayout l(alBottom);
    // The form destroys the pane while the bar still has it as a neighbour. The bar must let go of
    // the pointer, or the collapse and the drag below would touch freed memory.
    l.form.FreeComponent(l.pane);
    EXPECT_EQ(l.spt->NeighbourAfter(), nullptr);
    EXPECT_FALSE(l.spt->Collapse());
    l.Drag(-20);
    EXPECT_EQ(l.moved, 0);
}
