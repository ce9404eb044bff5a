#include "frame/InstBQ.h"

#include "suite/ProjectDocument.h"

namespace quantor {

TInstBQ::TInstBQ() = default;
TInstBQ::~TInstBQ() = default;

bool TInstBQ::Close() {
    return true;
}

bool TInstBQ::Deactivate() {
    if (Document) Document->OnModuleKeyDown.Clear();
    return true;
}

std::string TInstBQ::GetModuleIDText() const {
    return std::to_string(ModuleID);
}

} // namespace quantor
