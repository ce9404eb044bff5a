/*
 * Answers dialog boxes from stored replies and logs each box as a line of text. The setters fix
 * the replies beforehand; Query and FileDialog pick the one that fits the request, log it and
 * return it. Messages are only logged.
 */
#include "common/BatchDialogService.h"

#include "rtl/Error.h"

#include <iostream>

namespace common {

namespace {

const char* AnswerName(int answer) {
    switch (answer) {
    case mrYes:
        return "yes";
    case mrNo:
        return "no";
    case mrCancel:
        return "cancel";
    }
    return "?";
}

// One line per box: line breaks inside a message are shown as " / ".
std::string OneLine(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dropping the carriage return makes "a\r\nb" come out as "a / b", with one separator.
        if (text[i] == '\r') continue;
        if (text[i] == '\n')
            out += " / ";
        else
            out += text[i];
    }
    return out;
}

} // namespace

TBatchDialogService::TBatchDialogService() : out_(&std::cerr) {}

// Only the address is kept, so the stream must outlive the service.
TBatchDialogService::TBatchDialogService(std::ostream& out) : out_(&out) {}

void TBatchDialogService::SetYesNoAnswer(int answer) {
    // Checked before storing, so a refused answer leaves the earlier one in force.
    if (answer != mrYes && answer != mrNo)
        rtl::Raise("a Yes/No query cannot answer " + std::to_string(answer));
    yesNo_ = answer;
}

void TBatchDialogService::SetYesNoCancelAnswer(int answer) {
    if (answer != mrYes && answer != mrNo && answer != mrCancel)
        rtl::Raise("a Yes/No/Cancel query cannot answer " + std::to_string(answer));
    yesNoCancel_ = answer;
}

void TBatchDialogService::ShowMessage(TMsgKind kind, const std::string& caption, const std::string& text) {
    *out_ << "[" << MsgKindName(kind) << "] " << OneLine(caption) << ": " << OneLine(text) << std::endl;
}

int TBatchDialogService::Query(TQueryButtons buttons, const std::string& caption, const std::string& text) {
    // Two separate answers are kept so that a Yes/No box can never be answered with cancel.
    const int answer = buttons == TQueryButtons::YesNo ? yesNo_ : yesNoCancel_;
    *out_ << "[query] " << OneLine(caption) << ": " << OneLine(text) << " -> " << AnswerName(answer)
          << std::endl;
    return answer;
}

bool TBatchDialogService::FileDialog(const TFileDialogRequest& request, std::string& fileName) {
    const std::string& answer = request.Save ? saveAnswer_ : openAnswer_;
    *out_ << "[" << MsgKindName(request.Save ? TMsgKind::SaveDialog : TMsgKind::OpenDialog) << "] "
          << OneLine(request.Title) << ": " << OneLine(request.Filter) << " -> "
          << (answer.empty() ? std::string("cancelled") : answer) << std::endl;
    // An empty stored name stands for a cancelled dialog, and the caller's fileName is then left
    // as it was.
    if (answer.empty()) return false;
    fileName = answer;
    return true;
}

} // namespace common
