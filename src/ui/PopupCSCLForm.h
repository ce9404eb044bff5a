#pragma once
// TPopupCSCLForm: the captionless popup that hosts a sibling module's editor at a grid cell
// (the 材设处理 popup of a norm-item row). It stays on top, previews keys and has its own top
// strip with the caption and a close button; the hosted editor is docked into Panel1 by the
// caller and freed with the popup.
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <memory>

namespace suite {
class TResUsageView;
}
namespace vcl {
class TAction;
class TActionList;
class TPanel;
class TSpeedButton;
class TStaticText;
} // namespace vcl

namespace quantor {

class TPopupCSCLForm : public vcl::TForm {
public:
    TPopupCSCLForm();
    ~TPopupCSCLForm() override;

    // The hosted editor: the popup owns it from here on and frees it with itself (it goes
    // before the popup's own controls).
    void SetClient(std::unique_ptr<suite::TResUsageView> Client);
    suite::TResUsageView* Client() const { return client_.get(); }

    // Caption on the form and the top strip (also as its hint); the popup's top-left corner
    // at Rect's, 540 × 130; the editor prepares itself; then shown modally and closed.
    void ShowAt(const std::string& Caption, const vcl::TRect& Rect);
    const vcl::TRect& CellRect() const { return cellRect_; }

    // Esc or Enter: closes when there is no editor or the editor agrees.
    void FormKeyDown(vcl::TComponent* Sender, vcl::TKey& Key, vcl::TShiftState Shift);
    // The close button: the focus to Panel1 (the editor finishes its edit), then closed.
    void sbCloseClick(vcl::TComponent* Sender);
    // Dragging by the caption: a press remembers the point, a move with the left button held
    // moves the popup by the distance from it.
    void stCaptionMouseDown(vcl::TComponent* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                            int Y);
    void stCaptionMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);

    vcl::TPanel* plTop = nullptr;
    vcl::TStaticText* stCaption = nullptr;
    vcl::TSpeedButton* sbClose = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TActionList* alPopup = nullptr;
    vcl::TAction* atClose = nullptr;

private:
    void CloseIfAllowed();

    std::unique_ptr<suite::TResUsageView> client_;
    vcl::TRect cellRect_;
    vcl::TPoint dragStart_;
};

} // namespace quantor
