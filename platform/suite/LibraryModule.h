#pragma once
// Sibling 10101: the bill, norm and resource libraries, and the pickers they supply.
//
// Record lookups leave the record untouched when the library lacks the code; callers pass a
// fresh record and test its code.
#include <string>

#include "contract/AppConsts.h"
#include "contract/IntfUsageParent.h"
#include "rtl/Event.h"
#include "suite/SiblingTypes.h"
#include "vcl/Controls.h"

namespace suite {

// Picker of division names (the bill grid's division code column).
class TBranchPopup : public vcl::TWinControl {
public:
    TBranchPopup() : vcl::TWinControl(nullptr) {}
    // (Sender, Name, Code)
    rtl::TEvent<vcl::TComponent*, const std::string&, const std::string&> OnPicked;
};

// Picker of norm items (the code columns of norm-item rows).
class TRationPopup : public vcl::TWinControl {
public:
    TRationPopup() : vcl::TWinControl(nullptr) {}
    /* 62 */ virtual void SetLibrary(const std::string& Library) { (void)Library; }
    /* 63 */ virtual void SetContext(const std::string& BQCode, const std::string& CodeText,
                                     const std::string& ContentName) {
        (void)BQCode, (void)CodeText, (void)ContentName;
    }
    // (Sender, Records, Text, Replace)
    rtl::TEvent<vcl::TComponent*, const iodata::TRatInfoRecArray&, const std::string&, bool> OnPicked;
};

// The resource selector shown under a name editor.
class TResSelector : public vcl::TWinControl {
public:
    TResSelector() : vcl::TWinControl(nullptr) {}
    /* 61 */ virtual void ShowFor(int Mode, const std::string& Text, int A, int B, vcl::TWinControl* Editor,
                                  treelist::TdxTreeListNode* Row, const std::string& Code) {
        (void)Mode, (void)Text, (void)A, (void)B, (void)Editor, (void)Row, (void)Code;
    }
    /* 62 */ virtual void Close() {}
};

class TLibraryModule : public quantor::TIntfUsageParent {
public:
    int GetModuleID() override { return quantor::LibraryModuleID; }

    /* 29 */ virtual void GetRationLibraryByCategory(int SetID, int Category, std::string& Name) {
        (void)SetID, (void)Category, (void)Name;
    }
    /* 35 */ virtual void GetBQLibraries(const std::string& Code, TLibraryIDs& Libraries) {
        (void)Code, (void)Libraries;
    }
    /* 36 */ virtual void GetRationLibraries(const std::string& Code, TLibraryIDs& Libraries) {
        (void)Code, (void)Libraries;
    }
    /* 37 */ virtual void GetCurrentLibrary(std::string& Name) { (void)Name; } // current bill library
    /* 38 */ virtual int GetLibrarySetID() { return 0; }                       // above 0 when known
    /* 39 */ virtual void GetRationLibraryName(std::string& Name) { (void)Name; }
    /* 40 */ virtual void GetRationLibraryOf(const std::string& BQLibrary, std::string& RationLibrary) {
        (void)BQLibrary, (void)RationLibrary;
    }
    /* 41 */ virtual void GetResLibraryName(std::string& Name) { (void)Name; }
    /* 43 */ virtual void GetBQRecord(const std::string& Code, iodata::TBQRec& Rec) { (void)Code, (void)Rec; }
    // The library's chapter path of a bill code, outermost first.
    /* 44 */ virtual void GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) {
        (void)Code, (void)Path;
    }
    /* 47 */ virtual void GetRationRec(const std::string& Code, iodata::TRationRec& Rec) {
        (void)Code, (void)Rec;
    }
    /* 49 */ virtual void GetRationResources(const std::string& Code, iodata::TRatResRecArray& Resources) {
        (void)Code, (void)Resources;
    }
    /* 54 */ virtual void GetResourceRec(const std::string& Code, int Kind, iodata::TResourceRec& Rec) {
        (void)Code, (void)Kind, (void)Rec;
    }
    // The pickers and the selector stay owned by the library module.
    /* 60 */ virtual TBranchPopup* GetBranchPopup(const std::string& ProjectGUID) {
        (void)ProjectGUID;
        return nullptr;
    }
    /* 61 */ virtual TRationPopup* GetRationPopup(const std::string& ProjectGUID) {
        (void)ProjectGUID;
        return nullptr;
    }
    /* 62 */ virtual TResSelector* GetResSelector() { return nullptr; }
    /* 64 */ virtual void SetCurrentItem(const std::string& ProjectGUID, const std::string& BQLibrary,
                                         const std::string& RationLibrary) {
        (void)ProjectGUID, (void)BQLibrary, (void)RationLibrary;
    }
    // Switches the current bill or norm library; one of the two is empty.
    /* 65 */ virtual void SetCurrentLibrary(const std::string& BQLibrary, const std::string& RationLibrary) {
        (void)BQLibrary, (void)RationLibrary;
    }
    /* 68 */ virtual void LocateRation(const std::string& Library, const std::string& Code) {
        (void)Library, (void)Code;
    }
    /* 72 */ virtual void ShowGuide(int Mode, const std::string& Library, const std::string& Code, int A,
                                    int B) {
        (void)Mode, (void)Library, (void)Code, (void)A, (void)B;
    }
    // The resource picker; true when the user picked a resource into Rec.
    /* 76 */ virtual bool SelectResource(iodata::TResourceRec& Rec, const std::string& Code, int A, int B,
                                         int C) {
        (void)Rec, (void)Code, (void)A, (void)B, (void)C;
        return false;
    }
    /* 80 */ virtual void GetAttrGuide(bool IsDivision, const std::string& Code, const std::string& Name,
                                       std::string& Rule, std::string& Hint) {
        (void)IsDivision, (void)Code, (void)Name, (void)Rule, (void)Hint;
    }
    // Production data of a produced material; true when it has a production (Rec filled).
    /* 82 */ virtual bool GetJDZZRec(const std::string& Description, const std::string& ResCode, int ResFlags,
                                     double Quantity, double Amount, iodata::TJDZZRec& Rec) {
        (void)Description, (void)ResCode, (void)ResFlags, (void)Quantity, (void)Amount, (void)Rec;
        return false;
    }
    // Target 1: the bill library, 2: the norm library. Item may be nullptr.
    /* 83 */ virtual void AddToLibrary(int Target, iodata::TBQItem* Item) { (void)Target, (void)Item; }
    /* 84 */ virtual void GetRationChapter(const std::string& Code, iodata::TBQRec& Chapter) {
        (void)Code, (void)Chapter;
    }
};

} // namespace suite
