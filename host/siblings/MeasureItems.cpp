/*
 * Writes the additional fees as text into one extra-value record and parses them back.
 * ApplyAddiFees and AddiFees must agree on the number and order of the fields. The list in memory
 * is refreshed from the record after a successful save and on Reload.
 */
#include "siblings/MeasureItems.h"

#include "iodata/ExtraValueTable.h"
#include "iodata/IoModule.h"
#include "rtl/Convert.h"

#include <vector>

namespace siblings {

namespace {

// Null without a connected project; the callers then skip the work quietly.
iodata::TExtraValueTable* Table(iodata::TIoModule* io) {
    if (!io || !io->Connected()) return nullptr;
    return io->GetIoTable<iodata::TExtraValueTable>();
}

// Tabs and line breaks inside a text would split its line: they become blanks.
std::string Field(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// Empty parts are kept: a fee with an empty name still gives seven fields, and a text ending in a
// line break gives one empty last part.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(sep, start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

} // namespace

void TMeasureItemsMod::ApplyAddiFees(const iodata::TAddiFeeRecArray& Fees) {
    auto* table = Table(IoModule);
    if (!table) return;
    if (Fees.empty()) {
        // The list in memory is emptied only once the record has really been deleted.
        if (table->Locate(kRecordID) && table->Delete(kRecordID)) fees_.clear();
        return;
    }
    std::string text;
    for (const auto& f : Fees) {
        text += Field(f.Code) + '\t' + Field(f.Name) + '\t' + std::to_string(f.Kind) + '\t' +
                rtl::FloatToStr(f.Rate) + '\t' + rtl::FloatToStr(f.LabourRate) + '\t' +
                rtl::FloatToStr(f.MaterialRate) + '\t' + rtl::FloatToStr(f.MachineRate) + '\n';
    }
    auto rec = table->LocateOrNew(kRecordID);
    rec->Name = "措施项目子目增加费";
    rec->TextValue = text;
    // Read back rather than copied from Fees, so the list shows what was stored, with tabs and
    // breaks already turned into blanks.
    if (rec->Save(iodata::saWrite)) fees_ = AddiFees();
}

iodata::TAddiFeeRecArray TMeasureItemsMod::AddiFees() {
    iodata::TAddiFeeRecArray fees;
    auto* table = Table(IoModule);
    auto rec = table ? table->Locate(kRecordID) : nullptr;
    if (!rec) return fees;
    for (const auto& line : Split(rec->TextValue, '\n')) {
        const auto f = Split(line, '\t');
        if (f.size() != 7) continue; // the empty tail, or a line this module did not write
        iodata::TAddiFeeRec r;
        r.Code = f[0];
        r.Name = f[1];
        // A number that cannot be read becomes 0; the fee itself is kept.
        r.Kind = rtl::StrToIntDef(f[2], 0);
        r.Rate = rtl::StrToFloatDef(f[3], 0);
        r.LabourRate = rtl::StrToFloatDef(f[4], 0);
        r.MaterialRate = rtl::StrToFloatDef(f[5], 0);
        r.MachineRate = rtl::StrToFloatDef(f[6], 0);
        fees.push_back(std::move(r));
    }
    return fees;
}

int TMeasureItemsMod::Reload(const std::string& FocusID, const std::string& Caption, bool FromFile) {
    (void)FocusID, (void)Caption, (void)FromFile;
    fees_ = AddiFees();
    ++reloads_;
    return 1;
}

} // namespace siblings
