#pragma once
// Sibling 10105: the pricing-scheme library of bill items and divisions.
//
// Schemes are kept in one SQLite file of the user's data folder ("PricingSchemes.db" in
// $XDG_DATA_HOME/tallyra, else ~/.local/share/tallyra; DataFolder overrides it), shared by
// every project. The file is opened on first use and created when missing. Every statement
// is prepared once and run with bound parameters.
//
// A scheme is found by its key: for a bill item the library part of its code (the first nine
// characters of a twelve-digit code, else the whole code), for a division its name. SaveScheme
// stores the scheme's stream with the item's figures and texts; ListSchemes gives the schemes
// of a key, those whose characteristics equal the item's first, then newest first.
//
// ShowSchemes runs the modal form "选择组价方案" (platform/vcl's modal runner: the GUI shows
// it, a script or test picks a row of "lstSchemes" and answers mrOk). On OK the chosen
// scheme's stream goes to the current bill module (the one BQModuleChanged named) through its
// slot 58 ApplySchemeStream (scope 0 for a bill item, 1 for a division; kind 1; mode 0).
//
// GetAttrCases answers the distinct characteristic texts of the key's schemes, in the order
// ListSchemes gives them, with Text the name of the first; false (Cases left empty) when the
// key has none.
//
// Errors: a file that cannot be opened or a statement that fails gives one message
// (ShowErrorMsg) and the operation answers false or nothing; LastError keeps the reason.
// SaveScheme refuses an empty key or an absent stream.
#include "suite/PricingSchemeModule.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace iodata {
class TStatement;
}
namespace quantor {
class TIntfBQ;
}

namespace siblings {

struct TSchemeRec {
    std::int64_t ID = 0;
    bool IsDivision = false;
    std::string Code, Name, Unit, WorkContents, Characteristics;
    double Total = 0, Quantity = 0, Price = 0;
    std::string Stream; // the scheme's block stream
};

class TPricingSchemeMod : public suite::TPricingSchemeModule {
public:
    TPricingSchemeMod();
    ~TPricingSchemeMod() override;

    bool Open() override { return true; } // the library opens on first use
    bool Close() override;

    bool SaveScheme(int IsDivision, const std::string& Code, rtl::TStream* Scheme, double Total,
                    double Quantity, double Price, const std::string& Unit, const std::string& WorkContents,
                    const std::string& Characteristics, const std::string& Name) override;
    void ShowSchemes(bool IsDivision, const std::string& Code, const std::string& Name,
                     const std::string& Characteristics) override;
    bool GetAttrCases(bool IsDivision, const std::string& Code, const std::string& Name, std::string& Text,
                      std::vector<std::string>& Cases) override;
    void BQModuleChanged(quantor::TIntfMod* Module) override;

    std::vector<TSchemeRec> ListSchemes(bool IsDivision, const std::string& Code, const std::string& Name,
                                        const std::string& Characteristics = {});
    static std::string SchemeKey(bool IsDivision, const std::string& Code, const std::string& Name);
    static std::string DefaultDataFolder();
    std::string FileName() const;

    std::string DataFolder; // empty: DefaultDataFolder()
    quantor::TIntfBQ* CurrentBQ() const { return bq_; }
    const std::string& LastError() const { return error_; }

private:
    bool Ready();
    bool Fail(const std::string& Message);
    sqlite3* db_ = nullptr;
    std::unique_ptr<iodata::TStatement> insert_, select_;
    quantor::TIntfBQ* bq_ = nullptr;
    std::string error_;
};

} // namespace siblings
