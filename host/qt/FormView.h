#pragma once
// A model form shown in a Qt window: the window's client area is the form, a resize of the
// window resizes the form (whose layout places the rest), the form's caption is the title, keys
// no widget took go to the form's PressKey (shortcuts, Default and Cancel buttons).
#include "qt/PeerTree.h"
#include "vcl/Forms.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace qtui {

class TFormView : public QWidget {
public:
    explicit TFormView(vcl::TForm& form, QWidget* parent = nullptr);
    ~TFormView() override;

    vcl::TForm* Form() const { return form_; }
    TPeerTree& Peers() { return *tree_; }
    // The Qt widget showing a model control.
    QWidget* WidgetOf(const vcl::TControl* c) const { return tree_->WidgetOf(c); }

    // Called after user input while the form runs modally and has a result or was hidden.
    std::function<void()> OnModalEnd;
    // Called after every user input the model has handled (a host refreshes its own state).
    std::function<void()> OnInput;
    // Called when the form's bounds were changed by code (a window placed by its form follows).
    std::function<void()> OnBoundsChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CheckModalEnd();
    void InputDone();
    vcl::TForm* form_;
    std::unique_ptr<TPeerTree> tree_;
    bool resizing_ = false;
};

// Renders a form to a PNG file (works on the offscreen platform). False when the file could not
// be written. Needs a QApplication.
bool RenderFormToPng(vcl::TForm& form, const std::string& fileName);

} // namespace qtui
