// The 材设处理 popup renders in Qt (offscreen): its top strip with the caption above the hosted
// editor.
#include "ui/PopupCSCLForm.h"
#include "QtTestApp.h"
#include "qt/FormView.h"
#include "suite/ResUsageModule.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A hosted editor with one line of text.
class Editor : public suite::TResUsageView {
public:
    Editor() {
        Name = "Editor";
        SetColor(vcl::clWhite);
        vcl::TLabel* label = vcl::Make<vcl::TLabel>(this);
        label->Name = "lblLine";
        label->SetParent(this);
        label->SetBounds(8, 8, 300, 20);
        label->SetCaption("80212001 现场搅拌混凝土 m3 9.860");
    }
};

TEST(PopupCSCLForm, RendersItsStripAboveTheHostedEditor) {
    auto popup = vcl::MakeForm<quantor::TPopupCSCLForm>();
    auto editor = std::make_unique<Editor>();
    editor->ManualDock(popup->Panel1);
    editor->SetAlign(vcl::alClient);
    editor->Show();
    popup->SetClient(std::move(editor));
    popup->SetCaption("材设处理");
    popup->stCaption->SetCaption("材设处理");

    qtui::TFormView view(*popup);
    view.resize(popup->Width(), popup->Height());
    view.show();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 540);
    EXPECT_EQ(image.height(), 130);
    // The strip is drawn in its own colour, the editor's area in white.
    const QColor strip = image.pixelColor(4, 4);
    const QColor body = image.pixelColor(400, 100);
    EXPECT_NE(strip, body);
    EXPECT_EQ(body, QColor(Qt::white));
    EXPECT_NE(view.WidgetOf(popup->stCaption), nullptr);
    EXPECT_NE(view.WidgetOf(popup->sbClose), nullptr);
    if (std::getenv("TALLYRA_KEEP_PNG")) image.save("popup-cscl.png");
}

} // namespace
