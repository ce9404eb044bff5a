/*
 * Puts the program's dialogs on the screen: messages, questions, file choices, progress windows
 * and the model's own forms run modally. The services answer with the program's result codes
 * rather than Qt's. For a modal form, input travels from Qt through the dialog to the form, and
 * after each key or close the dialog checks whether the form has set a modal result or been
 * hidden, and ends if so. TQtRunnersScope connects the model's modal and message box calls to this
 * code for as long as it lives.
 */
#include "qt/QtDialogs.h"

#include "qt/FormView.h"
#include "qt/QtConvert.h"
#include "qt/ScreenPoints.h"
#include "vcl/Keyboard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QVBoxLayout>

namespace qtui {

// Each entry becomes a description with its masks in brackets, and entries are joined by two
// semicolons as Qt expects: "Text" with *.txt and *.log gives "Text (*.txt *.log)".
QString ToQtFilter(const std::string& filter) {
    QStringList parts;
    for (const common::TDialogFilter& f : common::ParseDialogFilter(filter)) {
        QStringList masks;
        for (const std::string& m : f.Masks)
            masks << ToQString(m);
        parts << ToQString(f.Description) + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) +
                     QLatin1Char(')');
    }
    return parts.join(QStringLiteral(";;"));
}

void TQtDialogService::ShowMessage(common::TMsgKind kind, const std::string& caption,
                                   const std::string& text) {
    if (kind == common::TMsgKind::Error)
        QMessageBox::critical(parent_, ToQString(caption), ToQString(text));
    else
        QMessageBox::information(parent_, ToQString(caption), ToQString(text));
}

int TQtDialogService::Query(common::TQueryButtons buttons, const std::string& caption,
                            const std::string& text) {
    const bool withCancel = buttons == common::TQueryButtons::YesNoCancel;
    QMessageBox::StandardButtons shown = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) shown |= QMessageBox::Cancel;
    const auto answer =
        QMessageBox::question(parent_, ToQString(caption), ToQString(text), shown, QMessageBox::Yes);
    if (answer == QMessageBox::Yes) return common::mrYes;
    if (answer == QMessageBox::No) return common::mrNo;
    // Reached for an answer other than Yes or No. mrCancel is returned only when Cancel was
    // offered, so a caller asking Yes or No never has to handle it.
    return withCancel ? common::mrCancel : common::mrNo;
}

// Directory and file name are joined to preselect the file: "/data" and "a.txt" open at
// "/data/a.txt". With one of them empty, the other is used alone. When the user cancels, fileName
// is left untouched.
bool TQtDialogService::FileDialog(const common::TFileDialogRequest& request, std::string& fileName) {
    QString start = ToQString(request.InitialDir);
    if (!request.FileName.empty())
        start = start.isEmpty() ? ToQString(request.FileName)
                                : start + QLatin1Char('/') + ToQString(request.FileName);
    const QString filter = ToQtFilter(request.Filter);
    const QString title = ToQString(request.Title);
    const QString chosen = request.Save ? QFileDialog::getSaveFileName(parent_, title, start, filter)
                                        : QFileDialog::getOpenFileName(parent_, title, start, filter);
    if (chosen.isEmpty()) return false;
    fileName = ToStdString(chosen);
    return true;
}

// ---------------------------------------------------------------------------------------------

TQtProgressSink::TQtProgressSink(QWidget* parent) : parent_(parent) {}
TQtProgressSink::~TQtProgressSink() = default;

QProgressDialog* TQtProgressSink::DialogOf(int id) const {
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : it->second.get();
}

// The first call for an id creates its dialog; later calls reuse it. Automatic close and reset are
// off, so a dialog that reaches its maximum stays until Close, and a cancel is not forgotten on
// the way.
void TQtProgressSink::Show(const common::TProgressState& state) {
    auto& dialog = dialogs_[state.Id];
    if (!dialog) {
        dialog = std::make_unique<QProgressDialog>(parent_);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    // Texts, range and flags are set before show, because Qt hides a window whose flags change.
    Update(state);
    dialog->show();
}

void TQtProgressSink::Update(const common::TProgressState& state) {
    QProgressDialog* dialog = DialogOf(state.Id);
    if (!dialog) return;
    dialog->setWindowTitle(ToQString(state.Title));
    dialog->setLabelText(ToQString(state.Info));
    // The maximum goes first, since the value must lie within the range. A negative Max counts as
    // 0, and with Max 50 a Position of 70 is shown as 50. A maximum of 0 makes Qt show a busy
    // indicator.
    dialog->setMaximum(std::max(0, state.Max));
    dialog->setValue(std::clamp(state.Position, 0, std::max(0, state.Max)));
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, state.StayOnTop);
}

// Erasing the entry destroys the dialog; an id without one is ignored.
void TQtProgressSink::Close(const common::TProgressState& state) {
    dialogs_.erase(state.Id);
}

bool TQtProgressSink::ProcessEvents(const common::TProgressState& state) {
    QApplication::processEvents();
    // Looked up after the events have run, because one of them may have closed this dialog. With
    // no dialog left the answer is false, not cancelled.
    QProgressDialog* dialog = DialogOf(state.Id);
    return dialog && dialog->wasCanceled();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Keys go to the form (Esc is the form's Cancel button, not the dialog's reject); the close box
// is the form's Close. A captionless form at its designed position is a frameless window placed
// where the form's Left and Top say on the module's screen (see ModelToScreen), and it moves as
// the form moves (a drag on its own caption strip); a stay-on-top form stays above the other
// windows; a form with KeyPreview sees each key before the focused widget does.
class TFormDialog : public QDialog {
public:
    explicit TFormDialog(vcl::TForm& form) : form_(form) {
        setWindowTitle(ToQString(form.Caption()));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new TFormView(form, this);
        layout->addWidget(view_);
        // Input that reaches the form through its view can end it too; the dialog then closes with
        // the form's result.
        view_->OnModalEnd = [this] { done(form_.ModalResult()); };
        resize(form.Width(), form.Height());
        if (form.BorderStyle() == vcl::bsNone) setWindowFlag(Qt::FramelessWindowHint, true);
        if (form.FormStyle() == vcl::fsStayOnTop) setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (PlacedByForm()) {
            // Remembers the form position the window was placed for; FollowForm measures later
            // moves from it.
            placedAt_ = {form.Left(), form.Top()};
            move(ModelToScreen(placedAt_));
            view_->OnBoundsChanged = [this] { FollowForm(); };
        }
        // The filter sits on the application because a key goes straight to the focused child
        // widget, and the dialog would see it only if that widget passed it on.
        if (form.KeyPreview()) qApp->installEventFilter(this);
    }
    // Harmless when the filter was never installed.
    ~TFormDialog() override { qApp->removeEventFilter(this); }

protected:
    // The event is accepted in every case, so QDialog's own handling of Esc and Enter never runs.
    // Preview is switched off around PressKey for a key the filter has already shown to the form;
    // otherwise OnKeyDown would run twice for one key press.
    void keyPressEvent(QKeyEvent* event) override {
        const vcl::TKey key = ToVirtualKey(event->key());
        const vcl::TShiftState shift = ToShiftState(event->modifiers());
        if (event == previewed_ && form_.KeyPreview()) {
            // The form has seen the key already: the rest of its way (the focused control, the
            // Default and Cancel buttons).
            form_.SetKeyPreview(false);
            form_.PressKey(key, shift);
            form_.SetKeyPreview(true);
        } else {
            form_.PressKey(key, shift);
        }
        previewed_ = nullptr;
        event->accept();
        EndIfDone();
    }
    // The form decides: if Close leaves it visible and without a modal result, it has refused and
    // the window stays open.
    void closeEvent(QCloseEvent* event) override {
        form_.Close();
        if (form_.ModalResult() != vcl::mrNone || !form_.Visible()) {
            event->accept();
            done(form_.ModalResult());
        } else {
            event->ignore();
        }
    }
    void reject() override {
        // Reached by the window system only; Esc goes through keyPressEvent.
        if (form_.ModalResult() == vcl::mrNone) form_.SetModalResult(vcl::mrCancel);
        QDialog::reject();
    }
    // KeyPreview: a key for a widget of this dialog goes to the form's shortcuts and OnKeyDown
    // first; one they take goes no further.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !form_.KeyPreview()) return false;
        // Seen first for the focus widget, then for each parent it is passed on to.
        auto* widget = qobject_cast<QWidget*>(watched);
        // The application filter also sees events for objects that are not widgets, for which the
        // cast gives null.
        if (!widget || widget != QApplication::focusWidget()) return false;
        // Forgets the mark of an earlier key that never came back to this dialog, as a new event
        // may lie at the same address.
        previewed_ = nullptr;
        // Keys for the dialog itself are left to keyPressEvent, and those for other windows are
        // none of this form's business.
        if (widget == this || !isAncestorOf(widget)) return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        vcl::TKey key = ToVirtualKey(keyEvent->key());
        if (key == 0) return false;
        const vcl::TShiftState shift = ToShiftState(keyEvent->modifiers());
        if (!form_.IsShortCut(vcl::ShortCut(key, shift))) {
            // The form's handler can set key to 0 to swallow it. Then the focused widget never
            // gets the event.
            form_.KeyDown(key, shift);
            if (key != 0) {
                previewed_ = keyEvent; // the widget has it next, and this dialog when it passes it on
                return false;
            }
        }
        // A shortcut or handler may have closed the form, so this is checked here as well as after
        // an ordinary key.
        EndIfDone();
        return true;
    }

private:
    bool PlacedByForm() const {
        return form_.BorderStyle() == vcl::bsNone && form_.Position() == vcl::poDesigned;
    }
    // Moves the window by the difference rather than to a fixed point, so its offset on the screen
    // is kept: from 100,50 to 110,45 the window moves by 10,-5. A change of size alone gives no
    // difference and returns at once.
    void FollowForm() {
        const QPoint by(form_.Left() - placedAt_.X, form_.Top() - placedAt_.Y);
        if (by.isNull()) return;
        placedAt_ = {form_.Left(), form_.Top()};
        move(pos() + by);
    }
    // A hidden form ends the dialog even without a result; RunFormModal then turns mrNone into
    // mrCancel.
    void EndIfDone() {
        if (form_.ModalResult() != vcl::mrNone || !form_.Visible()) done(form_.ModalResult());
    }

    vcl::TForm& form_;
    TFormView* view_;
    vcl::TPoint placedAt_;
    // Only compared with the address of an arriving event, never followed, since the event may be
    // gone by then.
    const QKeyEvent* previewed_ = nullptr;
};

// The flags hold two separate choices: the bits under 0xF0 pick the icon and those under 0xF the
// buttons. An unknown icon value shows none, and an unknown button value shows OK alone.
int MessageBoxRunner(const std::string& text, const std::string& caption, int flags) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQString(caption));
    box.setText(ToQString(text));
    switch (flags & 0xF0) {
    case vcl::MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case vcl::MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case vcl::MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case vcl::MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (flags & 0xF) {
    case vcl::MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case vcl::MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case vcl::MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return vcl::IDYES;
    case QMessageBox::No:
        return vcl::IDNO;
    case QMessageBox::Cancel:
        return vcl::IDCANCEL;
    default:
        break;
    }
    return (flags & 0xF) == vcl::MB_YESNO ? vcl::IDNO
           : (flags & 0xF) == vcl::MB_OK  ? vcl::IDOK
                                          : vcl::IDCANCEL;
}

} // namespace

// Blocks until the dialog ends. The caller always finds a result other than mrNone in the form
// afterwards.
void RunFormModal(vcl::TForm& form) {
    TFormDialog dialog(form);
    dialog.exec();
    if (form.ModalResult() == vcl::mrNone) form.SetModalResult(vcl::mrCancel);
}

// Each setter hands back the runner it replaces, which is kept for the destructor. Nested scopes
// must therefore end in reverse order, or an outdated runner would be put back.
TQtRunnersScope::TQtRunnersScope()
    : modal_(vcl::Application->SetModalRunner([](vcl::TForm& f) { RunFormModal(f); })),
      box_(vcl::Application->SetMessageBoxRunner(MessageBoxRunner)) {}

TQtRunnersScope::~TQtRunnersScope() {
    vcl::Application->SetModalRunner(std::move(modal_));
    vcl::Application->SetMessageBoxRunner(std::move(box_));
}

} // namespace qtui
