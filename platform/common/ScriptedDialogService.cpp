/*
 * Stands in for the user's dialogs: each call takes its answer from the front of a queue and
 * appends an entry to the log. Queries and file dialogs use separate queues, so their relative
 * order need not be scripted. Messages need no answer and are only logged.
 */
#include "common/ScriptedDialogService.h"

#include <algorithm>

namespace common {

void TScriptedDialogService::ShowMessage(TMsgKind kind, const std::string& caption, const std::string& text) {
    TDialogLogEntry e;
    e.Kind = kind;
    e.Caption = caption;
    e.Text = text;
    log_.push_back(std::move(e));
}

int TScriptedDialogService::Query(TQueryButtons buttons, const std::string& caption,
                                  const std::string& text) {
    TDialogLogEntry e;
    e.Kind = TMsgKind::Query;
    e.Caption = caption;
    e.Text = text;
    e.Buttons = buttons;
    if (answers_.empty()) {
        e.Scripted = false;
        e.Answer = buttons == TQueryButtons::YesNo ? mrNo : mrCancel;
    } else {
        e.Answer = answers_.front();
        answers_.pop_front();
    }
    log_.push_back(e);
    return e.Answer;
}

bool TScriptedDialogService::FileDialog(const TFileDialogRequest& request, std::string& fileName) {
    TDialogLogEntry e;
    e.Kind = request.Save ? TMsgKind::SaveDialog : TMsgKind::OpenDialog;
    e.Caption = request.Title;
    e.Text = request.Filter;
    e.Request = request;
    // A queued cancel and an empty queue both leave this without a value; only Scripted tells them
    // apart in the log.
    std::optional<std::string> answer;
    if (files_.empty()) {
        e.Scripted = false;
    } else {
        answer = files_.front();
        files_.pop_front();
    }
    e.Answer = answer ? 1 : 0;
    if (answer) {
        e.FileName = *answer;
        // Without a scripted name the caller's fileName keeps its old value.
        fileName = *answer;
    }
    log_.push_back(std::move(e));
    return answer.has_value();
}

std::vector<std::string> TScriptedDialogService::Texts(TMsgKind kind) const {
    std::vector<std::string> out;
    for (const TDialogLogEntry& e : log_)
        if (e.Kind == kind) out.push_back(e.Text);
    return out;
}

// Messages keep the default Scripted = true, so only queries and file dialogs can count here.
int TScriptedDialogService::Unscripted() const {
    return static_cast<int>(
        std::count_if(log_.begin(), log_.end(), [](const TDialogLogEntry& e) { return !e.Scripted; }));
}

// Drops unused answers as well as the log, so answers must be queued after this call.
void TScriptedDialogService::Clear() {
    answers_.clear();
    files_.clear();
    log_.clear();
}

} // namespace common
