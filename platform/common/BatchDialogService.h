#pragma once
// The dialog service of a run without a user: every box is answered at once with a stated
// default and written as one line to a text stream (standard error unless told otherwise),
// e.g. "[query] 确认: 确实要清除工程量吗？ -> no".
#include "common/Dialogs.h"

#include <iosfwd>

namespace common {

class TBatchDialogService : public TDialogService {
public:
    // The stated defaults: a Yes/No query answers No, a Yes/No/Cancel query Cancel, and no file
    // is chosen; each of these changes nothing in the commands that ask.
    TBatchDialogService();
    explicit TBatchDialogService(std::ostream& out);

    // An answer outside {mrYes, mrNo} (YesNo) or {mrYes, mrNo, mrCancel} (YesNoCancel) is refused
    // with rtl::EPlatformError.
    void SetYesNoAnswer(int answer);
    void SetYesNoCancelAnswer(int answer);
    // A non-empty name makes every open dialog choose it; empty: cancelled (the default).
    void SetOpenFileAnswer(const std::string& name) { openAnswer_ = name; }
    void SetSaveFileAnswer(const std::string& name) { saveAnswer_ = name; }

    void ShowMessage(TMsgKind kind, const std::string& caption, const std::string& text) override;
    int Query(TQueryButtons buttons, const std::string& caption, const std::string& text) override;
    bool FileDialog(const TFileDialogRequest& request, std::string& fileName) override;

private:
    std::ostream* out_;
    int yesNo_ = mrNo;
    int yesNoCancel_ = mrCancel;
    std::string openAnswer_;
    std::string saveAnswer_;
};

} // namespace common
