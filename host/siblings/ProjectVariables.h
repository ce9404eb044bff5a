#pragma once
// Sibling 110: the project variables, kept in the project file.
//
// Each variable is one record of the project's extra-value table: ID "PV." + key, name the
// key, the value as text. Reads go to the project file every time, so an undo of the host
// or a reopened project shows what is stored. Keys are compared as they stand (case
// matters); an empty key is refused.
//
// GetVarText leaves Value untouched when the variable is not stored or no project is open;
// GetVarNumber answers 0 then, and also when the stored text is not a number (C-locale
// decimal text). The setters answer false without a connected project, for an empty key, or
// when the write fails (the project's LastError tells why); a failed write changes nothing.
#include "suite/ProjectVariablesModule.h"

#include <string>

namespace siblings {

class TProjectVarsMod : public suite::TProjectVariablesModule {
public:
    void GetVarText(const std::string& Key, std::string& Value) override;
    double GetVarNumber(const std::string& Key) override;
    bool Open() override { return true; }
    bool Close() override { return true; }

    // The host's setters.
    bool SetVarText(const std::string& Key, const std::string& Value);
    bool SetVarNumber(const std::string& Key, double Value);
    // Removes the variable; true also when it was not stored.
    bool DeleteVar(const std::string& Key);
    // Whether the variable is stored.
    bool HasVar(const std::string& Key);

    static std::string RecordID(const std::string& Key) { return "PV." + Key; }

private:
    iodata::TExtraValueTable* Table() const;
};

} // namespace siblings
