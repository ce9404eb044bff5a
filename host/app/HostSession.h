#pragma once
// One run of the module over one project, in the order the host contract fixes: load the
// library (GetInfo, the factory), write Host, Document, ProjectOptions, UserOptions and the
// four events, SetIoModule, SetHostValue, Initialize, Open, then Save and Close as the command
// needs, and free the module object.
//
// The sibling modules (project variables, library, resource usage, resource summary, fee
// calculation, norm-item adjustment, pricing schemes, online quotation, measure items) are
// created here, bound to the same data module and option stores, and put in the document's
// and the host's module lists before Initialize, so that the module finds them.
//
// Whatever happens, the destructor closes what was opened (the module, then the siblings),
// takes the modules out of the lists, frees the module object before the siblings it points
// to, and unloads the library. The data module and the option stores are the caller's and
// must outlive the session.
//
// Errors: Start, Open and Save answer false and keep one message in Error().
#include <memory>
#include <string>
#include <vector>

#include "app/ModuleLoader.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

namespace iodata {
class TIoModule;
}
namespace quantor {
class TIntfBaseMod;
class TIntfBQ;
class TIntfMod;
class TProjectOptions;
class TUserOptions;
} // namespace quantor

namespace siblings {
class TProjectVarsMod;
}

namespace host {

// What the session hands to every module it creates.
struct TSessionContext {
    iodata::TIoModule* IoModule = nullptr;              // the project's data module (connected)
    quantor::TProjectOptions* ProjectOptions = nullptr; // the project's option store
    quantor::TUserOptions* UserOptions = nullptr;       // the user's option store
    std::string FileName;                               // the project file the document shows
};

class THostSession {
public:
    THostSession();
    ~THostSession();
    THostSession(const THostSession&) = delete;
    THostSession& operator=(const THostSession&) = delete;

    // Loads the module library at LibraryPath (absolute), creates the siblings and writes the
    // contract fields. False when the library cannot be loaded or its module object is not a
    // bill module.
    bool Start(const std::string& LibraryPath, const TSessionContext& Context);
    // Opens the siblings, then Initialize and Open on the module. False when Open fails.
    bool Open();
    // Save on the module. False when the module was not opened or refuses.
    bool Save();
    // Close on the module, then on the siblings; nothing when not opened. Also run by the
    // destructor.
    void Close();
    // Brings the module's page to the front as a user's host does: shows the main window and
    // activates the module (which then takes the document's key strokes). False when the bill
    // is not open.
    bool Activate();

    quantor::TIntfBQ* Module() const { return bq_; }
    // The project-variables sibling; nullptr before Start.
    siblings::TProjectVarsMod* ProjectVariables() const;
    // The module's main window; nullptr when it has none.
    vcl::TForm* Window() const;
    suite::TProjectDocument& Document() { return document_; }
    const std::string& Error() const { return error_; }

private:
    void ModuleDestroyed(quantor::TIntfMod*) {}
    void ItemFocused(quantor::TIntfMod*, iodata::TBQItem*, int) {}
    void BottomHeightChanged(vcl::TComponent*, int) {}
    void MoveStateChanged(vcl::TComponent*, int) {}
    void Wire(quantor::TIntfBaseMod& Module);
    void Release();

    TModuleLibrary library_;
    suite::TModuleHost host_;
    suite::TProjectDocument document_;
    TSessionContext context_;
    std::vector<std::unique_ptr<quantor::TIntfBaseMod>> siblings_;
    quantor::TIntfBQ* bq_ = nullptr; // the library's module object as the bill contract
    bool opened_ = false;
    bool activated_ = false;
    std::string error_;
};

} // namespace host
