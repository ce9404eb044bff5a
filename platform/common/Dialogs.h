#pragma once
// Message boxes and file dialogs, routed through one replaceable dialog service.
//
// Every message and file dialog of the suite goes through the process-wide current service:
// the GUI installs one that shows real dialogs, a batch run one that answers without asking
// (TBatchDialogService), tests one that answers from a script (TScriptedDialogService). Until
// someone installs a service, a TBatchDialogService with its stated defaults writing to standard
// error answers. Install a service for a scope with TDialogServiceGuard. User-interface thread only.
#include <string>
#include <vector>

namespace common {

// Answers of a query box.
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

enum class TMsgKind { Error, Information, Query, OpenDialog, SaveDialog };
enum class TQueryButtons { YesNo, YesNoCancel };

const char* MsgKindName(TMsgKind kind);

// What a file dialog is asked to show. Filter forms accepted (see ParseDialogFilter):
// "blc", "*.QEXS", "模板文件(*.sbq)|*.sbq", "A|*.a;*.b|B|*.c".
struct TFileDialogRequest {
    bool Save = false;
    std::string Filter;
    std::string DefaultExt; // without the dot; a save appends it to a chosen name without extension
    std::string InitialDir;
    std::string FileName; // initial name
    std::string Title;
};

struct TDialogFilter {
    std::string Description;
    std::vector<std::string> Masks; // "*.sbq"
};

// Splits a filter into its entries. A text without '|' is one entry: a bare extension "blc" becomes
// the mask "*.blc", a text holding '*' or '?' is taken as masks (';'-separated); its description is
// the text itself. With '|' the text alternates description and masks; an odd last description
// without masks is dropped. Empty filter: no entries.
std::vector<TDialogFilter> ParseDialogFilter(const std::string& filter);

class TDialogService {
public:
    virtual ~TDialogService() = default;
    // An error or information box; the user can only acknowledge it.
    virtual void ShowMessage(TMsgKind kind, const std::string& caption, const std::string& text) = 0;
    // A query box; answers mrYes, mrNo or (YesNoCancel only) mrCancel.
    virtual int Query(TQueryButtons buttons, const std::string& caption, const std::string& text) = 0;
    // A file dialog; answers true with the chosen full name in `fileName`, false when cancelled
    // (then `fileName` is not changed).
    virtual bool FileDialog(const TFileDialogRequest& request, std::string& fileName) = 0;
};

// The current service (never null).
TDialogService& DialogService();

// Makes `service` current for its lifetime and then restores the one before. Guards nest; the
// caller keeps `service` alive while its guard lives.
class TDialogServiceGuard {
public:
    explicit TDialogServiceGuard(TDialogService& service);
    ~TDialogServiceGuard();
    TDialogServiceGuard(const TDialogServiceGuard&) = delete;
    TDialogServiceGuard& operator=(const TDialogServiceGuard&) = delete;

private:
    TDialogService* previous_;
};

// Default captions of the boxes.
extern const char* const ErrorCaption; // "错误"
extern const char* const InforCaption; // "提示"
extern const char* const QueryCaption; // "确认"

void ShowErrorMsg(const std::string& text, const std::string& caption = ErrorCaption);
void ShowInforMsg(const std::string& text, const std::string& caption = InforCaption);
// Answers mrYes (6), mrNo (7) or, with `withCancel`, mrCancel (2). A service answering anything
// else counts as mrCancel with `withCancel`, else as mrNo.
int ShowQueryMsg(const std::string& text, bool withCancel = false, const std::string& caption = QueryCaption);

// Open and save dialogs: true when a file was chosen, the name in `fileName` (which also carries
// the initial name in). ExecSaveDlg appends "." + defaultExt to a chosen name whose last path part
// has no extension.
bool ExecOpenDlg(const std::string& filter, const std::string& defaultExt, const std::string& initialDir,
                 std::string& fileName, const std::string& title = "");
bool ExecSaveDlg(const std::string& filter, const std::string& defaultExt, const std::string& initialDir,
                 std::string& fileName, const std::string& title = "");

} // namespace common
