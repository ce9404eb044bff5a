#pragma once
// The GUI's dialogs: the dialog service with Qt message boxes and file dialogs, the progress
// sink with Qt progress dialogs, and the application's runners for modal forms and message
// boxes. Install them once a QApplication exists; user-interface thread only.
#include "common/Dialogs.h"
#include "common/ProcessDialog.h"
#include "vcl/Forms.h"

#include <map>
#include <memory>

#include <QString>

class QProgressDialog;
class QWidget;

namespace qtui {

// Qt's file-dialog filter text ("描述 (*.a *.b);;...") for a dialog filter.
QString ToQtFilter(const std::string& filter);

class TQtDialogService : public common::TDialogService {
public:
    explicit TQtDialogService(QWidget* parent = nullptr) : parent_(parent) {}
    void ShowMessage(common::TMsgKind kind, const std::string& caption, const std::string& text) override;
    int Query(common::TQueryButtons buttons, const std::string& caption, const std::string& text) override;
    bool FileDialog(const common::TFileDialogRequest& request, std::string& fileName) override;

private:
    QWidget* parent_;
};

class TQtProgressSink : public common::TProgressSink {
public:
    explicit TQtProgressSink(QWidget* parent = nullptr);
    ~TQtProgressSink() override;
    void Show(const common::TProgressState& state) override;
    void Update(const common::TProgressState& state) override;
    void Close(const common::TProgressState& state) override;
    bool ProcessEvents(const common::TProgressState& state) override;
    // The Qt dialog shown for a progress state (nullptr when none is shown).
    QProgressDialog* DialogOf(int id) const;

private:
    QWidget* parent_;
    std::map<int, std::unique_ptr<QProgressDialog>> dialogs_;
};

// Runs a model form modally in a QDialog hosting its peers; ends when the form has a modal
// result or is hidden (a button with a ModalResult, Close, Esc on a Cancel button, the window's
// close box).
void RunFormModal(vcl::TForm& form);

// Installs RunFormModal as the application's modal runner and Qt message boxes as its message
// box runner, for the scope of the object.
class TQtRunnersScope {
public:
    TQtRunnersScope();
    ~TQtRunnersScope();
    TQtRunnersScope(const TQtRunnersScope&) = delete;
    TQtRunnersScope& operator=(const TQtRunnersScope&) = delete;

private:
    vcl::TApplication::TModalRunner modal_;
    vcl::TApplication::TMessageBoxRunner box_;
};

} // namespace qtui
