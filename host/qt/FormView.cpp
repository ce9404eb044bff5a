/*
 * Keeps a model form and its Qt window in step both ways. Qt resizes, keys and close requests are
 * passed to the form, and the form's changes of bounds, caption and visibility come back through
 * the peer tree and a hook on the form. The resizing_ flag marks a size on its way to the form, so
 * that its echo does not resize the window again. The event handlers first check that the root
 * peer still has its model, because form_ is a plain pointer.
 */
#include "qt/FormView.h"

#include "qt/QtConvert.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QResizeEvent>

namespace qtui {

TFormView::TFormView(vcl::TForm& form, QWidget* parent) : QWidget(parent), form_(&form) {
    setWindowTitle(ToQString(form.Caption()));
    resize(std::max(1, form.Width()), std::max(1, form.Height()));
    tree_ = std::make_unique<TPeerTree>(form, this);
    tree_->AfterInput = [this] { InputDone(); };
    tree_->RootResized = [this] {
        if (resizing_ || !tree_ || !tree_->RootPeer() || !tree_->RootPeer()->Model()) return;
        if (width() != form_->Width() || height() != form_->Height()) resize(form_->Width(), form_->Height());
    };
    if (TControlPeer* root = tree_->RootPeer()) {
        tree_->Hook(&form, [this, root](std::string_view what) {
            root->Changed(what);
            if (what == "Caption") setWindowTitle(ToQString(form_->Caption()));
            if (what == "Visible") CheckModalEnd();
            if (what == "Bounds" && !resizing_ && OnBoundsChanged) OnBoundsChanged();
        });
    }
}

TFormView::~TFormView() {
    // reset() empties tree_ before the peers are destroyed, so a handler called meanwhile finds
    // null and returns.
    tree_.reset();
}

void TFormView::InputDone() {
    CheckModalEnd();
    if (OnInput) OnInput();
}

void TFormView::CheckModalEnd() {
    if (!tree_ || !tree_->RootPeer() || !tree_->RootPeer()->Model()) return;
    if (!form_->Modal()) return;
    if ((form_->ModalResult() != vcl::mrNone || !form_->Visible()) && OnModalEnd) OnModalEnd();
}

void TFormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!tree_ || !tree_->RootPeer() || !tree_->RootPeer()->Model()) return;
    resizing_ = true;
    form_->SetBounds(form_->Left(), form_->Top(), event->size().width(), event->size().height());
    resizing_ = false;
}

void TFormView::keyPressEvent(QKeyEvent* event) {
    if (!tree_ || !tree_->RootPeer() || !tree_->RootPeer()->Model()) return;
    const vcl::TKey vk = ToVirtualKey(event->key());
    if (vk == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    form_->PressKey(vk, ToShiftState(event->modifiers()));
    event->accept();
    InputDone();
}

void TFormView::closeEvent(QCloseEvent* event) {
    if (!tree_ || !tree_->RootPeer() || !tree_->RootPeer()->Model()) {
        QWidget::closeEvent(event);
        return;
    }
    // Close() may end the form's life, so the model is tested again before form_ is read.
    form_->Close();
    // A form that refused (OnCloseQuery, caNone) stays.
    if (tree_->RootPeer()->Model() && form_->Visible() && !form_->Modal())
        event->ignore();
    else
        event->accept();
    CheckModalEnd();
}

bool RenderFormToPng(vcl::TForm& form, const std::string& fileName) {
    TFormView view(form);
    view.setAttribute(Qt::WA_DontShowOnScreen, true);
    view.show();
    // Lets the pending layout and show events run, so that the grab sees the finished form.
    QApplication::processEvents();
    const QPixmap pixmap = view.grab();
    view.hide();
    return !pixmap.isNull() && pixmap.save(ToQString(fileName), "PNG");
}

} // namespace qtui
