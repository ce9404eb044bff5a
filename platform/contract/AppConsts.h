#pragma once
// Suite-wide constants: module IDs, the module's identity and the start-up index file.

namespace quantor {

// Module IDs of the suite.
inline constexpr int BQModuleID = 120;               // this module: the bill of quantities
inline constexpr int ProjectVariablesModuleID = 110; // project variables
inline constexpr int LibraryModuleID = 10101;        // bill, norm and resource libraries
inline constexpr int RationAdjustModuleID = 10102;   // norm-item adjustment
inline constexpr int ResUsageModuleID = 10104;       // resource usage
inline constexpr int PricingSchemeModuleID = 10105;  // pricing schemes
inline constexpr int OnlineQuoteModuleID = 10112;    // online quotation
inline constexpr int MeasureItemsModuleID = 122;     // measure items (a bill module of its own)
inline constexpr int MeasureLinkedModuleID = 135;    // looked up, never called
inline constexpr int ResSumModuleID = 140;           // resource summary
inline constexpr int FeeCalcModuleID = 150;          // fee calculation

// What GetInfo reports.
inline constexpr const char* ModuleCaption = "分部分项模块";
inline constexpr const char* ModuleEntryName = "GetInstMod";

// Per-module start-up integers, in the host executable's folder.
inline constexpr const char* ModIndexFileName = "ModIndex.INI";

} // namespace quantor
