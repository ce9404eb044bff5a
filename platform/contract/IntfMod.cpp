/*
 * Builds a module object, looks up modules by ID and tears the object down again.
 * AfterConstruction relies on its own order: the ID must be set before ReadIndexInfo, which uses
 * it as the section name, and the form is created last. The constructor saves two process-wide
 * pointers that the destructor writes back.
 */
#include "contract/IntfMod.h"

#include "common/PathUtils.h"
#include "contract/AppConsts.h"
#include "rtl/FileIO.h"
#include "rtl/IniFile.h"
#include "suite/ModuleHost.h"
#include "suite/ProjectDocument.h"

#include <exception>

namespace quantor {

TIntfMod::TIntfMod() : SavedScreen(vcl::Screen), SavedApplication(vcl::Application) {}

TIntfMod::~TIntfMod() {
    // Fires first, while Document, Host and Form are still set, so a handler can still use them.
    // The derived part of the object is already gone by then.
    OnModuleDestroy(this);
    Document = nullptr;
    Host = nullptr;
    Form.reset();
    vcl::Screen = SavedScreen;
    vcl::Application = SavedApplication;
}

void TIntfMod::AfterConstruction() {
    ModuleText.clear();
    ModuleID = GetModuleID();
    TModIndexInfo info;
    ReadIndexInfo(info);
    InitIndex = info.Init;
    OpenIndex = info.Open;
    SaveIndex = info.Save;
    CloseIndex = info.Close;
    CreateForm();
}

void TIntfMod::ReadIndexInfo(TModIndexInfo& Info) {
    Info = TModIndexInfo{};
    const std::string path = rtl::FindFileNoCase(common::AppFolder(), ModIndexFileName);
    if (path.empty()) return;
    try {
        const rtl::TMemIniFile ini(path);
        const std::string section = std::to_string(ModuleID);
        Info.Init = ini.ReadInteger(section, "init", 0);
        Info.Open = ini.ReadInteger(section, "open", 0);
        Info.Save = ini.ReadInteger(section, "save", 0);
        Info.Close = ini.ReadInteger(section, "close", 0);
    } catch (const std::exception&) {
        Info = TModIndexInfo{}; // an unreadable file counts as a missing one
    }
}

bool TIntfMod::CreateForm() {
    if (Form) return false;
    if (const TFormClass formClass = GetFormClass()) {
        Form = formClass();
        if (Form) Form->Module = this;
    }
    return true;
}

TIntfMod* TIntfMod::FindModule(int ID) {
    if (ID == ModuleID) return this;
    TIntfMod* found = nullptr;
    // The document's answer wins; the host is asked only when it gave none.
    if (Document) found = Document->FindModule(ID);
    if (!found && Host) found = Host->FindModule(ID);
    return found;
}

} // namespace quantor
