#pragma once
// A dialog service that answers from a script and logs every box, for tests.
//
// Queries take their answers from one queue in order, file dialogs from another. A query or file
// dialog met with its queue empty is logged as unscripted and answered with the fallback (mrNo for
// Yes/No, mrCancel for Yes/No/Cancel, no file), so a test can check Unscripted() instead of
// crashing inside the code under test.
#include "common/Dialogs.h"

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace common {

struct TDialogLogEntry {
    TMsgKind Kind = TMsgKind::Information;
    std::string Caption;                          // file dialogs: the title
    std::string Text;                             // file dialogs: the filter
    TQueryButtons Buttons = TQueryButtons::YesNo; // queries only
    int Answer = 0;                               // queries: the answer given; file dialogs: 1 chosen, 0 not
    TFileDialogRequest Request;                   // file dialogs only
    std::string FileName;                         // file dialogs: the name handed back
    bool Scripted = true;                         // false: answered by the fallback
};

class TScriptedDialogService : public TDialogService {
public:
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    void QueueAnswers(std::initializer_list<int> answers) { answers_.insert(answers_.end(), answers); }
    void QueueFile(const std::string& name) { files_.push_back(name); }
    void QueueFileCancel() { files_.push_back(std::nullopt); }

    void ShowMessage(TMsgKind kind, const std::string& caption, const std::string& text) override;
    int Query(TQueryButtons buttons, const std::string& caption, const std::string& text) override;
    bool FileDialog(const TFileDialogRequest& request, std::string& fileName) override;

    const std::vector<TDialogLogEntry>& Log() const { return log_; }
    // The texts of the logged boxes of one kind, in order.
    std::vector<std::string> Texts(TMsgKind kind) const;
    // Boxes answered by the fallback.
    int Unscripted() const;
    // Answers still queued.
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }
    int PendingFiles() const { return static_cast<int>(files_.size()); }
    void Clear();

private:
    std::deque<int> answers_;
    std::deque<std::optional<std::string>> files_;
    std::vector<TDialogLogEntry> log_;
};

} // namespace common
