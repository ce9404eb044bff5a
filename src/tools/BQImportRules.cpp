// The spreadsheet import's rules for quantities, bill codes and bill libraries.
#include "tools/BQImportRules.h"

#include "rtl/Convert.h"
#include "rtl/Utf8.h"

namespace quantor {

std::optional<double> ImportQuantity(const std::string& Text) {
    const std::string text = rtl::Trim(Text);
    if (text.empty()) return 0.0;
    // This test turns away signs, exponents and thousands separators before the conversion sees
    // them, so "1e3" gives nothing; "1.2.3" passes it and is left to the conversion.
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.') return std::nullopt;
    return rtl::TryStrToFloat(text);
}

TImportBillCode SplitImportBillCode(const std::string& Code, bool ZeroPrefix) {
    TImportBillCode out;
    out.Code = Code;
    // Lengths count characters, not bytes. A code of exactly 9 stays whole with serial 0.
    if (rtl::Utf8Length(Code) > 9) {
        const std::size_t length = rtl::Utf8Length(Code);
        const std::string serial = rtl::Utf8Copy(Code, length - 3);
        out.Code = rtl::Utf8Copy(Code, 0, length - 3);
        bool digits = !serial.empty();
        for (char c : serial)
            digits = digits && c >= '0' && c <= '9';
        // The digit test keeps std::stoi from throwing. "00A" gives serial 0, yet its three
        // characters are still cut from the code.
        out.Serial = digits ? std::stoi(serial) : 0;
    }
    // This has to follow the split: prefixed first, "010101001" would have 11 characters and lose
    // its "001" as a serial.
    if (ZeroPrefix && out.Code.starts_with('0')) out.Code = "00" + out.Code;
    return out;
}

std::string LibraryForCode(const std::string& Default, const std::string& Code) {
    const std::string code = rtl::Trim(Code);
    if (code.empty()) return Default;
    std::string digits;
    if (const std::size_t at = code.find("粤"); at != std::string::npos)
        digits = rtl::Utf8Copy(code.substr(at + std::string("粤").size()), 0, 2);
    else
        digits = rtl::Utf8Copy(code, 0, 4);
    static const char* const kLibraries[] = {"QDTJ201001", "QDZS201002", "QDAZ201003", "QDSZ201004",
                                             "QDYL201005"};
    const std::optional<double> number = rtl::TryStrToFloat(digits);
    // "粤0301" gives 3 and so QDAZ201003; "00010101001" gives "0001" and so QDTJ201001; "0101"
    // gives 101 and keeps Default.
    if (!number || *number != static_cast<int>(*number) || *number < 1 || *number > 5) return Default;
    return kLibraries[static_cast<int>(*number) - 1];
}

} // namespace quantor
