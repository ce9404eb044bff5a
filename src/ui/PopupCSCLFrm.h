#pragma once
// TPopupCSCLForm: the captionless popup frame that shows the resource-usage module's editor of a
// norm item (材设处理) right below a grid cell. A strip on top carries an icon, the caption
// (pressing on it and dragging moves the frame) and the close button; the editor fills the rest.
// Esc or Enter closes the frame once the editor agrees (or when it hosts none); Esc also closes
// through the action atClose; the close button first takes the focus from the editor, so that
// an edit in progress is finished.
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <memory>
#include <string>

namespace vcl {
class TAction;
class TActionList;
class TPaintBox;
class TPanel;
class TSpeedButton;
class TStaticText;
} // namespace vcl
namespace suite {
class TResUsageView;
} // namespace suite

namespace quantor {

class TPopupCSCLForm : public vcl::TForm {
public:
    static constexpr int PopupWidth = 540;
    static constexpr int PopupHeight = 130;

    TPopupCSCLForm();
    ~TPopupCSCLForm() override;

    // The frame takes the editor, docks it into Panel1 over the whole client area and frees it
    // with itself. nullptr leaves the frame empty.
    void HostEditor(std::unique_ptr<suite::TResUsageView> Editor);
    suite::TResUsageView* Editor() const { return editor_.get(); }
    // Caption on the frame and its strip (also as the strip's hint), the frame's top-left corner
    // at CellRect's, 540 × 130; the editor prepares itself; shown modally, then closed.
    void ShowAt(const std::string& Caption, const vcl::TRect& CellRect);
    const vcl::TRect& CellRect() const { return cellRect_; }

    vcl::TPanel* plTop = nullptr;
    vcl::TPaintBox* imgIcon = nullptr;
    vcl::TStaticText* stCaption = nullptr;
    vcl::TSpeedButton* sbClose = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TActionList* alPopup = nullptr;
    vcl::TAction* atClose = nullptr;

private:
    // Esc and Enter close once the editor (when there is one) allows it.
    void FormKeyDown(vcl::TComponent* Sender, vcl::TKey& Key, vcl::TShiftState Shift);
    void CaptionMouseDown(vcl::TComponent* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                          int Y);
    void CaptionMouseMove(vcl::TComponent* Sender, vcl::TShiftState Shift, int X, int Y);
    void PaintIcon(vcl::TComponent* Sender);

    std::unique_ptr<suite::TResUsageView> editor_;
    vcl::TRect cellRect_;
    vcl::TPoint dragStart_;
};

} // namespace quantor
