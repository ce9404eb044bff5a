/*
 * Builds a borderless window in code and runs it modally over a grid cell. SetClient hands the
 * editor over first; ShowAt then fills in the captions, lets the editor prepare and blocks until
 * the window is closed. Key presses reach the form ahead of the focused control, so FormKeyDown
 * can end the modal run from inside the editor. With no title bar to grab, the caption text
 * handles the mouse and moves the window.
 */
#include "ui/PopupCSCLForm.h"

#include "suite/ResUsageModule.h"
#include "vcl/ActnList.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Keyboard.h"
#include "vcl/StdCtrls.h"

namespace quantor {

namespace {

constexpr int PopupWidth = 540;
constexpr int PopupHeight = 130;
constexpr int TopStripHeight = 22;

} // namespace

TPopupCSCLForm::TPopupCSCLForm() {
    Name = "PopupCSCLForm";
    SetBorderStyle(vcl::bsNone); // no caption bar
    SetFormStyle(vcl::fsStayOnTop);
    SetKeyPreview(true);
    SetColor(vcl::clWhite);
    SetBounds(0, 0, PopupWidth, PopupHeight);

    plTop = vcl::Make<vcl::TPanel>(this);
    plTop->Name = "plTop";
    plTop->SetParent(this);
    plTop->SetAlign(vcl::alTop);
    plTop->SetHeight(TopStripHeight);
    plTop->SetBevelOuter(vcl::bvNone);
    plTop->SetColor(vcl::clInfoBk);
    plTop->SetParentBackground(false);

    stCaption = vcl::Make<vcl::TStaticText>(this);
    stCaption->Name = "stCaption";
    stCaption->SetParent(plTop);
    // Spans 22 to 512 of the 540 pixels, which leaves a gap of 6 before the close button at 518.
    stCaption->SetBounds(22, 3, PopupWidth - 50, TopStripHeight - 6);
    stCaption->SetShowHint(true);
    stCaption->OnMouseDown.Bind(this, &TPopupCSCLForm::stCaptionMouseDown);
    stCaption->OnMouseMove.Bind(this, &TPopupCSCLForm::stCaptionMouseMove);

    sbClose = vcl::Make<vcl::TSpeedButton>(this);
    sbClose->Name = "sbClose";
    sbClose->SetParent(plTop);
    sbClose->SetBounds(PopupWidth - 22, 2, 18, 18);
    sbClose->SetFlat(true);
    sbClose->SetCaption("×");
    sbClose->SetHint("退出");
    sbClose->SetShowHint(true);
    sbClose->OnClick.Bind(this, &TPopupCSCLForm::sbCloseClick);

    Panel1 = vcl::Make<vcl::TPanel>(this);
    Panel1->Name = "Panel1";
    Panel1->SetParent(this);
    Panel1->SetAlign(vcl::alClient);
    Panel1->SetBevelOuter(vcl::bvNone);

    alPopup = vcl::Make<vcl::TActionList>(this);
    alPopup->Name = "alPopup";
    atClose = vcl::Make<vcl::TAction>(this);
    atClose->Name = "atClose";
    atClose->Caption = "退出";
    atClose->ShortCut = vcl::ShortCut(vcl::VK_ESCAPE, 0);
    atClose->SetActionList(alPopup);
    atClose->OnExecute = [this](vcl::TComponent*) { Close(); };

    OnKeyDown.Bind(this, &TPopupCSCLForm::FormKeyDown);
}

TPopupCSCLForm::~TPopupCSCLForm() {
    // The editor leaves Panel1 before the controls go.
    client_.reset();
}

// The assignment frees an editor handed over earlier; nullptr leaves the popup without one.
void TPopupCSCLForm::SetClient(std::unique_ptr<suite::TResUsageView> Client) {
    client_ = std::move(Client);
}

void TPopupCSCLForm::ShowAt(const std::string& Caption, const vcl::TRect& Rect) {
    SetCaption(Caption);
    stCaption->SetCaption(Caption);
    stCaption->SetHint(Caption);
    cellRect_ = Rect;
    SetBounds(Rect.Left, Rect.Top, PopupWidth, PopupHeight);
    // Runs after the bounds are set and before ShowModal, which does not return until the popup is
    // done.
    if (client_) client_->PrepareShow();
    ShowModal();
    if (Visible()) Close();
}

void TPopupCSCLForm::CloseIfAllowed() {
    if (!client_ || client_->MayClose()) Close();
}

void TPopupCSCLForm::FormKeyDown(vcl::TComponent*, vcl::TKey& Key, vcl::TShiftState) {
    if (Key == vcl::VK_ESCAPE || Key == vcl::VK_RETURN) CloseIfAllowed();
}

void TPopupCSCLForm::sbCloseClick(vcl::TComponent*) {
    // The editor finishes its edit when the focus leaves it.
    Panel1->SetFocus();
    Close();
}

void TPopupCSCLForm::stCaptionMouseDown(vcl::TComponent*, vcl::TMouseButton, vcl::TShiftState, int X, int Y) {
    dragStart_ = vcl::TPoint{X, Y};
}

void TPopupCSCLForm::stCaptionMouseMove(vcl::TComponent*, vcl::TShiftState Shift, int X, int Y) {
    // A press on the very first pixel column or row (X or Y of 0) does not start a drag.
    if (!(Shift & vcl::ssLeft) || dragStart_.X <= 0 || dragStart_.Y <= 0) return;
    // X and Y are relative to the caption, which travels with the form, so dragStart_ stays valid
    // during the drag. Pressed at (30, 8) and moved to (42, 5), the form shifts by 12 and -3.
    SetBounds(Left() + X - dragStart_.X, Top() + Y - dragStart_.Y, Width(), Height());
}

} // namespace quantor
