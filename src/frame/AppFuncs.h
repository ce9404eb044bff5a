#pragma once
// Stateless helpers shared by the whole module: number formatting, the adjustment mark of
// norm items and fixed tests on codes. The suite-wide rules (RoundTo, UnitMultiplier,
// ModuleResIndex) are the contract's, contract/AppRules.h.
#include "contract/AppRules.h"
#include "iodata/Tabletypes.h"

#include <string>
#include <string_view>

namespace quantor {

// RoundTo(Digits, X) printed with Digits decimals (6 decimals when Digits is outside 0..6,
// as many as RoundTo keeps). A zero X gives the empty text unless ShowZero.
std::string FormatNumber(int Digits, bool ShowZero, double X);

// rtl::FormatFixed(X, Decimals), the same text, quicker for the amounts a bill shows: when X
// scaled by 10^Decimals (Decimals 0..9) is below 2^40 and within a quarter of an integer, the
// text is written from that integer, which is then the correctly rounded value whatever the
// rounding mode; anything else goes to rtl::FormatFixed.
std::string FormatAmount(double X, int Decimals);

// The adjustment mark of a norm item from its conversion flags (bit values): 2 gives "扩 ",
// else 4 gives "换 ", else any of 1, 8 and 16 gives "调 ", else the empty text.
void AdjustMarkText(int Flags, std::string& Text);
std::string AdjustMarkText(int Flags);

// Ready-mixed mortar resources: codes from "70010001" to "72450001" (byte order, bounds
// included) that do not end in "Y". The empty code is not one.
bool IsSpecialResCode(std::string_view Code);
// Earthwork norm items: codes beginning "A1-" or "D1-1".
bool IsEarthworkRation(std::string_view Code);
// The additional-fee code "ZJF-0", exactly.
bool IsZJFCode(std::string_view Code);
// The library category of a norm code by its first letter (any case): A 1, B 2, C 3,
// D or W 4, E 5, anything else (also the empty code) -1.
int CodeCategory(std::string_view Code);

// Copies every field of Src into Dst, the component array element by element, so that Dst
// shares nothing with Src.
void CopyResourceRec(const iodata::TResourceRec& Src, iodata::TResourceRec& Dst);

} // namespace quantor
