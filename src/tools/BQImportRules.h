#pragma once
// The rules the spreadsheet import applies to each record's texts: which quantity texts are
// read, how a bill code splits into its library code and serial, and which bill library a code
// belongs to.
#include <optional>
#include <string>

namespace quantor {

// The quantity of a quantity text: digits and points only, as a number ("" is 0); nothing
// for any other text ("-3", "1,200", "12m3", "1.2.3"), whose record is not imported.
std::optional<double> ImportQuantity(const std::string& Text);

struct TImportBillCode {
    std::string Code; // the code as the bill keeps it
    int Serial = 0;   // 0: the item gets a new serial
};
// A code longer than 9 characters ends in its 3-character serial (0 when not a number), which
// is split off; then, with ZeroPrefix, a code beginning with "0" gets the edition's "00" in
// front. "010101001001" gives 00010101001 and serial 1; "010101001" gives 00010101001 and 0.
TImportBillCode SplitImportBillCode(const std::string& Code, bool ZeroPrefix);

// The bill library of a code: for a code holding "粤" the number of the two characters after
// it, else that of its first four characters; 1 to 5 name "QDTJ201001", "QDZS201002",
// "QDAZ201003", "QDSZ201004", "QDYL201005"; any other code keeps Default.
std::string LibraryForCode(const std::string& Default, const std::string& Code);

} // namespace quantor
