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
#include "suite/LibraryModule.h"

#include <string>

namespace siblings {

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
    // The library guide opens at the norm library for Mode 1, else at the bill library, and
    // at Code when given; a given library becomes the current one of its kind.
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
    // The bundled library is read-only: the user is told so and nothing changes.
    void AddToLibrary(int Target, iodata::TBQItem* Item) override;

    int GuideMode() const { return guideMode_; }
    const std::string& GuideCode() const { return guideCode_; }

    // The norm item LocateRation was last told about.
    const std::string& LocatedRation() const { return located_; }

private:
    template <typename F> bool Guard(F&& f);
    void ReadNames();

    TLibraryDatabase db_;
    std::string lastError_;
    std::string currentBQ_, currentRation_, located_, guideCode_;
    int guideMode_ = -1; // -1: the guide was not shown
};

} // namespace siblings
