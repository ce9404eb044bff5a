#pragma once
// Sibling 10101: the bill, norm and resource libraries over the bundled library database.
//
// Open (slot 10) opens "Library/sample-library.sql" of the application folder unless a
// library was opened before with OpenLibrary; the database is built from the script on first
// use (LibraryDatabase.h). One library set holds one bill library (number 1), one norm
// library (number 2) and one resource library, named in the database.
//
// Record lookups (GetBQRecord, GetRationRec, GetResourceRec, GetRationChapter) fill the
// record from the library; when the library lacks the code, or no library is open, they
// give a fresh record, whose code is empty. GetBQChapterPath and GetRationResources give an
// empty array then, GetBQLibraries and GetRationLibraries an empty list. A damaged library
// (a statement that fails) answers as if the code were absent; the reason is kept in
// LastError.
//
// The current bill and norm libraries start as the database's own; SetCurrentLibrary and
// SetCurrentItem replace whichever of the two names is not empty. Lookups always go to the
// one library database.
#include "siblings/LibraryDatabase.h"
#include "siblings/LibrarySupplement.h"
#include "suite/LibraryModule.h"

#include <memory>
#include <string>
#include <vector>

namespace treelist {
class TdxTreeList;
}

namespace siblings {

class TLibraryMod;

// The division-name picker: the bill library's divisions, depth first. Pick fires the pick
// event with the division's name and code; false for a code it does not list.
class TLibBranchPopup : public suite::TBranchPopup {
public:
    // Shows the divisions in a list (code, name); a double click on one picks it.
    explicit TLibBranchPopup(TLibraryMod& Library);
    const iodata::TBQRecArray& Branches();
    bool Pick(const std::string& Code);
    treelist::TdxTreeList* List() const { return list; }

private:
    TLibraryMod& lib_;
    treelist::TdxTreeList* list = nullptr; // owned as a component
    void Fill();
    iodata::TBQRecArray list_;
    bool loaded_ = false;
};

// The norm-item picker: the norm items whose code begins with the context's code text (every
// one for an empty text), at most 200, when its library is the open norm library (an empty
// library name means the current one). Pick fires the pick event with a record per code the
// library knows (code, the context's content name) and its norm library as text; false when
// none is known.
class TLibRationPopup : public suite::TRationPopup {
public:
    static constexpr int kMaxCandidates = 200;
    // Shows the candidates in a list (code, name, unit), filled again on each setup; a double
    // click on one picks it as a replacement (a work content takes it as an addition).
    explicit TLibRationPopup(TLibraryMod& Library);
    void SetLibrary(const std::string& Library) override {
        library_ = Library;
        Fill();
    }
    treelist::TdxTreeList* List() const { return list; }
    void SetContext(const std::string& BQCode, const std::string& CodeText,
                    const std::string& ContentName) override;
    std::vector<iodata::TRationRec> Candidates();
    bool Pick(const std::vector<std::string>& Codes, bool Replace);

    const std::string& Library() const { return library_; }
    const std::string& BQCode() const { return bqCode_; }
    const std::string& CodeText() const { return codeText_; }
    const std::string& ContentName() const { return contentName_; }

private:
    TLibraryMod& lib_;
    std::string library_, bqCode_, codeText_, contentName_;
    treelist::TdxTreeList* list = nullptr; // owned as a component
    void Fill();
};

class TLibraryMod : public suite::TLibraryModule {
public:
    // Opens a library database or script (see TLibraryDatabase::Open); false with LastError.
    bool OpenLibrary(const std::string& Path);
    bool IsOpen() const { return db_.IsOpen(); }
    const std::string& LastError() const { return lastError_; }
    // The default library of the application folder.
    static std::string DefaultLibraryPath();

    bool Open() override;
    bool Close() override { return true; }

    void GetRationLibraryByCategory(int SetID, int Category, std::string& Name) override;
    void GetBQLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) override;
    void GetRationLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) override;
    void GetCurrentLibrary(std::string& Name) override { Name = currentBQ_; }
    int GetLibrarySetID() override;
    void GetRationLibraryName(std::string& Name) override { Name = currentRation_; }
    void GetRationLibraryOf(const std::string& BQLibrary, std::string& RationLibrary) override;
    void GetResLibraryName(std::string& Name) override;
    void GetBQRecord(const std::string& Code, iodata::TBQRec& Rec) override;
    void GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) override;
    void GetRationRec(const std::string& Code, iodata::TRationRec& Rec) override;
    void GetRationResources(const std::string& Code, iodata::TRatResRecArray& Resources) override;
    // Kind is not used: the library has one resource list.
    void GetResourceRec(const std::string& Code, int Kind, iodata::TResourceRec& Rec) override;
    void SetCurrentItem(const std::string& ProjectGUID, const std::string& BQLibrary,
                        const std::string& RationLibrary) override;
    void SetCurrentLibrary(const std::string& BQLibrary, const std::string& RationLibrary) override;
    void LocateRation(const std::string& Library, const std::string& Code) override;
    void GetRationChapter(const std::string& Code, iodata::TBQRec& Chapter) override;
    // The library guide "项目指引" (LibraryGuide.h), shown modally: the norm library for Mode 1,
    // the resources for Mode 2, else the bill library, opened at Code when given; a given
    // library becomes the current one of its kind. Without an open library the user is told.
    void ShowGuide(int Mode, const std::string& Library, const std::string& Code, int A, int B) override;
    // The resource picker: the modal form "选择工料机" with the code in "edtCode"; on OK the
    // resource of the edit's code fills Rec (true); Cancel or a code the library lacks: false,
    // Rec untouched.
    bool SelectResource(iodata::TResourceRec& Rec, const std::string& Code, int A, int B, int C) override;
    // A bill item's characteristic entries (Rule) and work contents (Hint), one per line; a
    // twelve-digit code is found by its first nine digits. Nothing for a division or a code the
    // library lacks.
    void GetAttrGuide(bool IsDivision, const std::string& Code, const std::string& Name, std::string& Rule,
                      std::string& Hint) override;
    // Production data (the library's "jdzz" table): the production norm item of a produced
    // material, for the pouring item's Quantity and the consumed Amount. The record: the norm
    // library, the production code, the position text (the description when the library has
    // none), Quantity × the library's adjustment factor as the adjusted quantity, Amount ×
    // its production factor as the production quantity, the yielded material (ResCode
    // itself unless the library names another). False, Rec untouched, when the library has
    // no production for the material (or no production data at all), names a production
    // norm item it lacks, or a quantity is not a finite number (told to the user).
    bool GetJDZZRec(const std::string& Description, const std::string& ResCode, int ResFlags, double Quantity,
                    double Amount, iodata::TJDZZRec& Rec) override;
    // The pickers; one of each, owned by the module. nullptr without an open library.
    suite::TBranchPopup* GetBranchPopup(const std::string& ProjectGUID) override;
    suite::TRationPopup* GetRationPopup(const std::string& ProjectGUID) override;
    TLibraryDatabase& Database() { return db_; }
    // 补充清单 (Target 1) / 补充定额 (Target 2): the modal form "补充清单" or "补充定额" shows the
    // item's library code, name and unit in "edtCode", "edtName", "edtUnit" (empty for no item);
    // on OK the entry goes into the user's supplement (the bundled library is read-only) and
    // the user is told. A code that is empty or that the library or the supplement already
    // has is refused with a message; Cancel changes nothing. Other targets do nothing.
    void AddToLibrary(int Target, iodata::TBQItem* Item) override;
    // The user's supplement, which the bill-item and norm-item lookups read after the library.
    TLibrarySupplement& Supplement() { return supplement_; }

    int GuideMode() const { return guideMode_; }
    const std::string& GuideCode() const { return guideCode_; }

    // The norm item LocateRation was last told about.
    const std::string& LocatedRation() const { return located_; }

private:
    template <typename F> bool Guard(F&& f);
    void ReadNames();

    TLibraryDatabase db_;
    TLibrarySupplement supplement_;
    std::unique_ptr<TLibBranchPopup> branchPopup_;
    std::unique_ptr<TLibRationPopup> rationPopup_;
    std::string lastError_;
    std::string currentBQ_, currentRation_, located_, guideCode_;
    int guideMode_ = -1; // -1: the guide was not shown
};

} // namespace siblings
