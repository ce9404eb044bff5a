/*
 * Sends messages, questions and file choices to one replaceable dialog service. The Show and Exec
 * functions ask DialogService() for it at each call and get the one set by the latest living
 * TDialogServiceGuard, or else a batch service that answers by itself. Results are evened out on
 * the way back: unexpected query answers become a refusal, and saved names get their default
 * extension. ParseDialogFilter stands apart and turns a filter string into descriptions with
 * masks.
 */
#include "common/Dialogs.h"

#include "common/BatchDialogService.h"
#include "rtl/Utf8.h"

namespace common {

const char* const ErrorCaption = "错误";
const char* const InforCaption = "提示";
const char* const QueryCaption = "确认";

namespace {

// Null means the default service. The pointer is borrowed, so a service handed to a guard must
// live at least as long as the guard.
TDialogService* current = nullptr;

TDialogService& DefaultService() {
    // Built on the first call that finds no other service set, then kept until the program ends.
    static TBatchDialogService service;
    return service;
}

std::vector<std::string> SplitMasks(const std::string& text) {
    std::vector<std::string> masks;
    std::size_t i = 0;
    // After a trailing ";" i equals the size; that last pass finds an empty mask, drops it and
    // ends. "*.a; ;*.b;" gives "*.a" and "*.b".
    while (i <= text.size()) {
        const std::size_t semi = text.find(';', i);
        const std::string mask =
            rtl::Trim(text.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
        if (!mask.empty()) masks.push_back(mask);
        if (semi == std::string::npos) break;
        i = semi + 1;
    }
    return masks;
}

bool HasExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // The dot must belong to the last path part, not be its first character, and have something
    // after it: "a.b/c", "dir/.sbq" and "name." have no extension here.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
           dot + 1 < name.size();
}

bool RunFileDialog(bool save, const std::string& filter, const std::string& defaultExt,
                   const std::string& initialDir, std::string& fileName, const std::string& title) {
    TFileDialogRequest request;
    request.Save = save;
    request.Filter = filter;
    request.DefaultExt = defaultExt;
    // Callers may write "sbq" or ".sbq"; the dot is put back when the extension is appended.
    while (!request.DefaultExt.empty() && request.DefaultExt.front() == '.')
        request.DefaultExt.erase(0, 1);
    request.InitialDir = initialDir;
    request.FileName = fileName;
    request.Title = title;
    // Starts as the proposed name, so a service that accepts without changing it confirms the
    // proposal. The caller's fileName is written only on success.
    std::string chosen = fileName;
    if (!DialogService().FileDialog(request, chosen) || chosen.empty()) return false;
    if (save && !request.DefaultExt.empty() && !HasExtension(chosen)) {
        // "report." becomes "report.sbq" rather than "report..sbq".
        if (!chosen.empty() && chosen.back() == '.') chosen.pop_back();
        chosen += "." + request.DefaultExt;
    }
    fileName = chosen;
    return true;
}

} // namespace

const char* MsgKindName(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::Error:
        return "error";
    case TMsgKind::Information:
        return "information";
    case TMsgKind::Query:
        return "query";
    case TMsgKind::OpenDialog:
        return "open";
    case TMsgKind::SaveDialog:
        return "save";
    }
    return "?";
}

std::vector<TDialogFilter> ParseDialogFilter(const std::string& filter) {
    std::vector<TDialogFilter> out;
    if (rtl::Trim(filter).empty()) return out;
    if (filter.find('|') == std::string::npos) {
        TDialogFilter f;
        f.Description = rtl::Trim(filter);
        // Without a bar the text is either a mask list, used as it stands, or a bare extension:
        // both "sbq" and ".sbq" give "*.sbq".
        if (f.Description.find_first_of("*?") != std::string::npos) {
            f.Masks = SplitMasks(f.Description);
        } else {
            std::string ext = f.Description;
            while (!ext.empty() && ext.front() == '.')
                ext.erase(0, 1);
            f.Masks.push_back("*." + ext);
        }
        out.push_back(std::move(f));
        return out;
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (true) {
        const std::size_t bar = filter.find('|', i);
        parts.push_back(filter.substr(i, bar == std::string::npos ? std::string::npos : bar - i));
        if (bar == std::string::npos) break;
        i = bar + 1;
    }
    // Parts go in pairs of description and masks: "Bills|*.sbq|All|*.*" gives two filters. A last
    // part without a partner, as after a trailing bar, is ignored.
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2) {
        TDialogFilter f;
        f.Description = rtl::Trim(parts[k]);
        f.Masks = SplitMasks(parts[k + 1]);
        // A pair whose masks are all blank is left out.
        if (!f.Masks.empty()) out.push_back(std::move(f));
    }
    return out;
}

TDialogService& DialogService() {
    return current ? *current : DefaultService();
}

// The former service is saved before current changes, so guards can nest. They must end in reverse
// order, as local variables do, or the wrong service is restored.
TDialogServiceGuard::TDialogServiceGuard(TDialogService& service) : previous_(current) {
    current = &service;
}

TDialogServiceGuard::~TDialogServiceGuard() {
    current = previous_;
}

void ShowErrorMsg(const std::string& text, const std::string& caption) {
    DialogService().ShowMessage(TMsgKind::Error, caption, text);
}

void ShowInforMsg(const std::string& text, const std::string& caption) {
    DialogService().ShowMessage(TMsgKind::Information, caption, text);
}

int ShowQueryMsg(const std::string& text, bool withCancel, const std::string& caption) {
    const int answer =
        DialogService().Query(withCancel ? TQueryButtons::YesNoCancel : TQueryButtons::YesNo, caption, text);
    // Any other answer counts as the most cautious choice the box offers: cancel where there is
    // one, otherwise no.
    if (answer == mrYes || answer == mrNo) return answer;
    return withCancel ? mrCancel : mrNo;
}

bool ExecOpenDlg(const std::string& filter, const std::string& defaultExt, const std::string& initialDir,
                 std::string& fileName, const std::string& title) {
    return RunFileDialog(false, filter, defaultExt, initialDir, fileName, title);
}

bool ExecSaveDlg(const std::string& filter, const std::string& defaultExt, const std::string& initialDir,
                 std::string& fileName, const std::string& title) {
    return RunFileDialog(true, filter, defaultExt, initialDir, fileName, title);
}

} // namespace common
