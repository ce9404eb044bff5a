#pragma once
// What the commands of tallyra share: where the module library lies, the one-line error
// report, argument helpers and the priced bill of an open session.
#include <cstdio>
#include <string>

#include "app/BillPrinter.h"
#include "iodata/IoModule.h"

namespace host {

class THostSession;
class TOptionStores;

// The module library of the application folder (absolute).
std::string LibraryPath();
bool IsHelp(const std::string& Arg);
// Writes "tallyra COMMAND: MESSAGE" to standard error and answers Status.
int Fail(const char* Command, const std::string& Message, int Status = 1);
// Fail with status 2 and a pointer to the command's --help.
int UsageError(const char* Command, const std::string& Message);
std::string Quoted(const std::string& Text);
// Path made absolute and normalised; Path itself when that fails.
std::string AbsolutePath(const std::string& Path);

// A data module whose messages the command reports itself, once.
struct TQuietIoModule : iodata::TIoModule {
    TQuietIoModule() {
        OnLog = [](const std::string&) {};
    }
};

// The priced bill of the session's open module, rounded by the project's precision options,
// the root named by the user's root caption. False with Error set when the module holds no
// bill tree.
bool SessionBillText(THostSession& Session, TOptionStores& Stores, TBillFormat Format, std::string& Text,
                     std::string& Error);
// The same bill as rows, with the digits it is printed at.
bool SessionBill(THostSession& Session, TOptionStores& Stores, TBill& Bill, TBillDigits& Digits,
                 std::string& Error);

} // namespace host
