/*
 * Lays out a borderless frame, docks an editor into its lower panel and runs the whole modally at
 * a grid cell. HostEditor comes before ShowAt, which prepares the hosted editor just before the
 * modal loop starts. The frame owns the editor while the panel only displays it, so the editor is
 * undocked before it is freed, both on replacement and on destruction. Moving the frame relies on
 * the point that a press on the caption stores for the mouse moves after it.
 */
#include "ui/PopupCSCLFrm.h"

#include "suite/ResUsageModule.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Keyboard.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

// Height shared by the strip and the controls in it; Panel1 gets the other 130 - 22 = 108 pixels.
constexpr int StripHeight = 22;

} // namespace

TPopupCSCLForm::TPopupCSCLForm() {
    Name = "PopupCSCLForm";
    SetBorderStyle(vcl::bsNone); // no caption bar
    SetFormStyle(vcl::fsStayOnTop);
    SetKeyPreview(true);
    SetColor(vcl::clWhite);
    SetBounds(0, 0, PopupWidth, PopupHeight);
    SetVisible(false);

    plTop = vcl::Make<vcl::TPanel>(this);
    plTop->Name = "plTop";
    plTop->SetAlign(vcl::alTop);
    plTop->SetBounds(0, 0, PopupWidth, StripHeight);
    plTop->SetBevelOuter(vcl::bvNone);
    plTop->SetColor(vcl::clInfoBk);
    plTop->SetParent(this);

    imgIcon = vcl::Make<vcl::TPaintBox>(this);
    imgIcon->Name = "imgIcon";
    imgIcon->SetAlign(vcl::alLeft);
    imgIcon->SetBounds(0, 0, 22, StripHeight);
    imgIcon->OnPaint.Bind(this, &TPopupCSCLForm::PaintIcon);
    imgIcon->SetParent(plTop);

    sbClose = vcl::Make<vcl::TSpeedButton>(this);
    sbClose->Name = "sbClose";
    sbClose->SetAlign(vcl::alRight);
    sbClose->SetBounds(PopupWidth - 22, 0, 22, StripHeight);
    sbClose->SetCaption("×");
    sbClose->SetFlat(true);
    sbClose->SetHint("退出");
    sbClose->SetShowHint(true);
    sbClose->SetParent(plTop);
    sbClose->OnClick.Set(
        [this](vcl::TComponent*) {
            // The editor finishes an edit in progress as it loses the focus.
            if (Panel1->CanFocus()) Panel1->SetFocus();
            Close();
        },
        this);

    stCaption = vcl::Make<vcl::TStaticText>(this);
    stCaption->Name = "stCaption";
    stCaption->SetAlign(vcl::alClient);
    // The 496 pixels left between the 22-pixel icon and the 22-pixel close button.
    stCaption->SetBounds(22, 0, PopupWidth - 44, StripHeight);
    stCaption->SetShowHint(true);
    stCaption->SetParent(plTop);
    stCaption->OnMouseDown.Bind(this, &TPopupCSCLForm::CaptionMouseDown);
    stCaption->OnMouseMove.Bind(this, &TPopupCSCLForm::CaptionMouseMove);

    Panel1 = vcl::Make<vcl::TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetAlign(vcl::alClient);
    Panel1->SetBounds(0, StripHeight, PopupWidth, PopupHeight - StripHeight);
    Panel1->SetBevelOuter(vcl::bvNone);
    Panel1->SetColor(vcl::clWhite);
    Panel1->SetParent(this);

    alPopup = vcl::Make<vcl::TActionList>(this);
    alPopup->Name = "alPopup";
    atClose = vcl::Make<vcl::TAction>(this);
    atClose->Name = "atClose";
    atClose->Caption = "关闭";
    atClose->ShortCut = vcl::ShortCut(vcl::VK_ESCAPE, 0);
    atClose->SetActionList(alPopup);
    atClose->OnExecute.Set([this](vcl::TComponent*) { Close(); }, this);

    OnKeyDown.Bind(this, &TPopupCSCLForm::FormKeyDown);
}

TPopupCSCLForm::~TPopupCSCLForm() {
    // The editor goes before the panel it is docked in.
    if (editor_) editor_->ManualDock(nullptr);
    // Freed only after the undocking above, while Panel1 still exists.
    editor_.reset();
}

void TPopupCSCLForm::HostEditor(std::unique_ptr<suite::TResUsageView> Editor) {
    // The assignment below destroys the former editor, so it has to leave Panel1 first.
    if (editor_) editor_->ManualDock(nullptr);
    editor_ = std::move(Editor);
    // With nullptr the former editor is already gone and there is nothing to dock.
    if (!editor_) return;
    editor_->ManualDock(Panel1);
    editor_->SetAlign(vcl::alClient);
    editor_->Show();
}

void TPopupCSCLForm::ShowAt(const std::string& Caption, const vcl::TRect& Rect) {
    SetCaption(Caption);
    stCaption->SetCaption(Caption);
    stCaption->SetHint(Caption);
    cellRect_ = Rect;
    SetBounds(Rect.Left, Rect.Top, PopupWidth, PopupHeight);
    // The editor must be ready before ShowModal, which blocks until the frame is dismissed.
    if (editor_) editor_->PrepareShow();
    ShowModal();
    Close();
}

void TPopupCSCLForm::FormKeyDown(vcl::TComponent*, vcl::TKey& Key, vcl::TShiftState) {
    if (Key != vcl::VK_ESCAPE && Key != vcl::VK_RETURN) return;
    // A refusal keeps the frame open and leaves Key as it was, so the key goes on to the focused
    // control.
    if (editor_ && !editor_->MayClose()) return;
    // Zero marks the key as handled, so it is not passed on to the control that has the focus.
    Key = 0;
    Close();
}

void TPopupCSCLForm::CaptionMouseDown(vcl::TComponent*, vcl::TMouseButton, vcl::TShiftState, int X, int Y) {
    dragStart_ = {X, Y};
}

void TPopupCSCLForm::CaptionMouseMove(vcl::TComponent*, vcl::TShiftState Shift, int X, int Y) {
    // Needs the left button held and a press stored at positive coordinates; one at X or Y of 0
    // moves nothing.
    if ((Shift & vcl::ssLeft) == 0 || dragStart_.X <= 0 || dragStart_.Y <= 0) return;
    // The caption moves along with the frame, so each move is again measured from the same stored
    // point: pressed at (50, 10) and now at (45, 16), the frame goes 5 left and 6 down.
    SetBounds(Left() + X - dragStart_.X, Top() + Y - dragStart_.Y, Width(), Height());
}

void TPopupCSCLForm::PaintIcon(vcl::TComponent*) {
    // A small sheet with two lines: the editor of a norm item's materials.
    vcl::TCanvas& canvas = imgIcon->Canvas();
    canvas.Brush.Color = vcl::clWhite;
    canvas.Pen.Color = vcl::clGray;
    // The sheet is 12 by 14, centred in the 22 × 22 box with margins of 5 at the sides and 4 above
    // and below.
    canvas.Rectangle({5, 4, 17, 18});
    canvas.MoveTo(8, 9);
    canvas.LineTo(15, 9);
    canvas.MoveTo(8, 13);
    canvas.LineTo(15, 13);
}

} // namespace quantor
