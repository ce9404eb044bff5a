/*
 * Gathers what the commands have in common: one-line errors with an exit status, path handling,
 * and the priced bill of a session. SessionBillText calls SessionBill and formats the rows it
 * gets, so text and rows come from the same tree, caption and digits. Both need a session whose
 * module already holds its bill tree.
 */
#include "app/CommandSupport.h"

#include <filesystem>
#include <system_error>

#include "app/HostSession.h"
#include "app/OptionStores.h"
#include "common/PathUtils.h"
#include "contract/AppConsts.h"
#include "contract/IntfBQ.h"
#include "contract/AppRules.h"
#include "iodata/IoMemTree.h"

namespace host {

namespace {
constexpr const char* ModuleLibraryName = "libquantor.so";
constexpr const char* DefaultRootCaption = "单位工程";
} // namespace

std::string LibraryPath() {
    return common::AppFolder() + "/" + ModuleLibraryName;
}

bool IsHelp(const std::string& Arg) {
    return Arg == "--help" || Arg == "-h";
}

int Fail(const char* Command, const std::string& Message, int Status) {
    std::fprintf(stderr, "tallyra %s: %s\n", Command, Message.c_str());
    return Status;
}

int UsageError(const char* Command, const std::string& Message) {
    return Fail(Command, Message + " (see 'tallyra " + Command + " --help')", 2);
}

std::string Quoted(const std::string& Text) {
    return "\"" + Text + "\"";
}

// Normalising works on the text alone: from /w, a/../b.qdb becomes /w/b.qdb even when a does not
// exist. Symbolic links are not resolved.
std::string AbsolutePath(const std::string& Path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(Path, ec);
    return ec ? Path : p.lexically_normal().string();
}

// Bill and Digits are written after the tree check, so that failure leaves both as the caller
// passed them.
bool SessionBill(THostSession& Session, TOptionStores& Stores, TBill& Bill, TBillDigits& Digits,
                 std::string& Error) {
    const iodata::TIoMemTreeEx* tree = Session.Module() ? Session.Module()->GetMemTree() : nullptr;
    if (!tree) {
        Error = "the module holds no bill tree";
        return false;
    }
    std::string caption = quantor::GetRootCaption(&Stores.User(), quantor::BQModuleID);
    // An empty user caption falls back to the default, so a root row without a name still gets
    // text.
    if (caption.empty()) caption = DefaultRootCaption;
    const quantor::TPrecisionOptions* precision = quantor::PrecisionOf(&Stores.Project());
    Digits.Qty = quantor::GetQtyPrecision(precision);
    Digits.Price = quantor::GetPricePrecision(precision);
    Digits.Total = quantor::GetTotalPrecision(precision);
    Digits.Rate = quantor::GetRatePrecision(precision);
    Bill = CollectBill(*tree, caption);
    return true;
}

bool SessionBillText(THostSession& Session, TOptionStores& Stores, TBillFormat Format, std::string& Text,
                     std::string& Error) {
    TBill bill;
    TBillDigits digits;
    if (!SessionBill(Session, Stores, bill, digits, Error)) return false;
    Text = FormatBill(bill, digits, Format);
    return true;
}

} // namespace host
