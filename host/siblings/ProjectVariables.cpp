/*
 * Reads and writes project variables as text records of the project's extra-value table. Every
 * method asks Table() anew and treats null as no open project, so no record or table pointer is
 * held between calls.
 */
#include "siblings/ProjectVariables.h"

#include "iodata/ExtraValueTable.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace siblings {

iodata::TExtraValueTable* TProjectVarsMod::Table() const {
    if (!IoModule || !IoModule->Connected()) return nullptr;
    return IoModule->GetIoTable<iodata::TExtraValueTable>();
}

void TProjectVarsMod::GetVarText(const std::string& Key, std::string& Value) {
    auto* table = Table();
    if (!table || Key.empty()) return;
    if (auto rec = table->Locate(RecordID(Key))) Value = rec->TextValue;
}

// A missing variable leaves text empty, which converts to 0 like any unreadable text. Surrounding
// blanks are trimmed first.
double TProjectVarsMod::GetVarNumber(const std::string& Key) {
    std::string text;
    GetVarText(Key, text);
    return rtl::StrToFloatDef(rtl::Trim(text), 0.0);
}

// An existing record is reused, so setting a key twice overwrites its value.
bool TProjectVarsMod::SetVarText(const std::string& Key, const std::string& Value) {
    auto* table = Table();
    if (!table || Key.empty()) return false;
    auto rec = table->LocateOrNew(RecordID(Key));
    rec->Name = Key;
    rec->TextValue = Value;
    return rec->Save(iodata::saWrite);
}

bool TProjectVarsMod::SetVarNumber(const std::string& Key, double Value) {
    return SetVarText(Key, rtl::FloatToStr(Value));
}

bool TProjectVarsMod::DeleteVar(const std::string& Key) {
    auto* table = Table();
    if (!table || Key.empty()) return false;
    // Checked first because an absent variable counts as deleted, whereas false is kept for a real
    // failure.
    if (!table->Locate(RecordID(Key))) return true;
    return table->Delete(RecordID(Key));
}

bool TProjectVarsMod::HasVar(const std::string& Key) {
    auto* table = Table();
    return table && !Key.empty() && table->Locate(RecordID(Key)) != nullptr;
}

} // namespace siblings
