#include "siblings/Library.h"

#include "common/Dialogs.h"
#include "common/PathUtils.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <cmath>
#include <cstdint>

namespace siblings {

std::string TLibraryMod::DefaultLibraryPath() {
    return rtl::JoinPath(rtl::JoinPath(common::AppFolder(), "Library"), "sample-library.sql");
}

// Runs a lookup; a failing statement counts as a missing code.
template <typename F> bool TLibraryMod::Guard(F&& f) {
    try {
        return f();
    } catch (const rtl::EPlatformError& e) {
        lastError_ = e.what();
        return false;
    }
}

bool TLibraryMod::OpenLibrary(const std::string& Path) {
    if (!db_.Open(Path)) {
        lastError_ = db_.LastError();
        currentBQ_.clear();
        currentRation_.clear();
        return false;
    }
    lastError_.clear();
    ReadNames();
    return true;
}

void TLibraryMod::ReadNames() {
    currentBQ_ = db_.Meta("bq_library");
    currentRation_ = db_.Meta("ration_library");
}

bool TLibraryMod::Open() {
    return db_.IsOpen() || OpenLibrary(DefaultLibraryPath());
}

void TLibraryMod::GetRationLibraryByCategory(int SetID, int Category, std::string& Name) {
    // One norm library serves every category of the one library set.
    if (db_.IsOpen() && SetID == GetLibrarySetID() && Category > 0) Name = db_.Meta("ration_library");
}

void TLibraryMod::GetBQLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) {
    Libraries.clear();
    iodata::TBQRec rec;
    if (Guard([&] { return db_.FindBQItem(Code, rec); }))
        Libraries.push_back(static_cast<std::int16_t>(rtl::StrToIntDef(db_.Meta("bq_library_id"), 1)));
}

void TLibraryMod::GetRationLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) {
    Libraries.clear();
    iodata::TRationRec rec;
    if (Guard([&] { return db_.FindRation(Code, rec); }))
        Libraries.push_back(static_cast<std::int16_t>(rtl::StrToIntDef(db_.Meta("ration_library_id"), 2)));
}

int TLibraryMod::GetLibrarySetID() {
    return db_.IsOpen() ? rtl::StrToIntDef(db_.Meta("set_id"), 0) : 0;
}

void TLibraryMod::GetRationLibraryOf(const std::string& BQLibrary, std::string& RationLibrary) {
    if (db_.IsOpen() && BQLibrary == db_.Meta("bq_library")) RationLibrary = db_.Meta("ration_library");
}

void TLibraryMod::GetResLibraryName(std::string& Name) {
    if (db_.IsOpen()) Name = db_.Meta("res_library");
}

void TLibraryMod::GetBQRecord(const std::string& Code, iodata::TBQRec& Rec) {
    iodata::TBQRec rec;
    Guard([&] { return db_.FindBQItem(Code, rec); });
    Rec = std::move(rec);
}

void TLibraryMod::GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) {
    iodata::TBQRecArray path;
    Guard([&] {
        path = db_.BQChapterPath(Code);
        return true;
    });
    Path = std::move(path);
}

void TLibraryMod::GetRationRec(const std::string& Code, iodata::TRationRec& Rec) {
    iodata::TRationRec rec;
    Guard([&] { return db_.FindRation(Code, rec); });
    Rec = std::move(rec);
}

void TLibraryMod::GetRationResources(const std::string& Code, iodata::TRatResRecArray& Resources) {
    iodata::TRatResRecArray list;
    Guard([&] { return db_.FindRationResources(Code, list); });
    Resources = std::move(list);
}

void TLibraryMod::GetResourceRec(const std::string& Code, int Kind, iodata::TResourceRec& Rec) {
    (void)Kind;
    iodata::TResourceRec rec;
    Guard([&] { return db_.FindResource(Code, rec); });
    Rec = std::move(rec);
}

void TLibraryMod::SetCurrentItem(const std::string& ProjectGUID, const std::string& BQLibrary,
                                 const std::string& RationLibrary) {
    (void)ProjectGUID;
    SetCurrentLibrary(BQLibrary, RationLibrary);
}

void TLibraryMod::SetCurrentLibrary(const std::string& BQLibrary, const std::string& RationLibrary) {
    if (!BQLibrary.empty()) currentBQ_ = BQLibrary;
    if (!RationLibrary.empty()) currentRation_ = RationLibrary;
}

void TLibraryMod::LocateRation(const std::string& Library, const std::string& Code) {
    if (!Library.empty()) currentRation_ = Library;
    located_ = Code;
}

void TLibraryMod::GetRationChapter(const std::string& Code, iodata::TBQRec& Chapter) {
    iodata::TBQRec rec;
    Guard([&] { return db_.FindRationChapter(Code, rec); });
    Chapter = std::move(rec);
}

void TLibraryMod::ShowGuide(int Mode, const std::string& Library, const std::string& Code, int A, int B) {
    (void)A, (void)B;
    guideMode_ = Mode;
    guideCode_ = Code;
    if (Mode == 1)
        SetCurrentLibrary({}, Library);
    else
        SetCurrentLibrary(Library, {});
}

bool TLibraryMod::SelectResource(iodata::TResourceRec& Rec, const std::string& Code, int A, int B, int C) {
    (void)A, (void)B, (void)C;
    vcl::TForm form;
    form.Name = "SelectResForm";
    form.SetCaption("选择工料机");
    vcl::TEdit* codeEdit = vcl::Make<vcl::TEdit>(&form);
    codeEdit->Name = "edtCode";
    codeEdit->SetText(Code);
    codeEdit->SetParent(&form);
    if (form.ShowModal() != vcl::mrOk) return false;
    iodata::TResourceRec rec;
    if (!Guard([&] { return db_.FindResource(codeEdit->Text(), rec); })) return false;
    Rec = std::move(rec);
    return true;
}

void TLibraryMod::GetAttrGuide(bool IsDivision, const std::string& Code, const std::string& Name,
                               std::string& Rule, std::string& Hint) {
    (void)Name;
    if (IsDivision) return;
    iodata::TBQRec rec;
    // A bill code of the project carries a three-digit serial after the library's nine digits.
    const bool serial = Code.size() == 12 && Code.find_first_not_of("0123456789") == std::string::npos;
    if (!Guard(
            [&] { return db_.FindBQItem(Code, rec) || (serial && db_.FindBQItem(Code.substr(0, 9), rec)); }))
        return;
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines)
            text += (text.empty() ? "" : "\n") + l;
        return text;
    };
    Rule = join(rec.Attrs);
    Hint = join(rec.WorkContents);
}

void TLibraryMod::AddToLibrary(int Target, iodata::TBQItem* Item) {
    (void)Item;
    if (Target != 1 && Target != 2) return;
    common::ShowInforMsg(Target == 1 ? "清单库为只读，不能补充清单。" : "定额库为只读，不能补充定额。");
}

bool TLibraryMod::GetJDZZRec(const std::string& Description, const std::string& ResCode, int ResFlags,
                             double Quantity, double Amount, iodata::TJDZZRec& Rec) {
    (void)ResFlags;
    TLibraryDatabase::TProduction production;
    if (!Guard([&] { return db_.FindProduction(ResCode, production); })) return false;
    iodata::TRationRec norm;
    if (!Guard([&] { return db_.FindRation(production.ProductionCode, norm); })) return false;
    const double qty = Amount * production.QtyFactor;
    const double adjusted = Quantity * production.AdjFactor;
    if (!std::isfinite(adjusted) || !std::isfinite(qty)) {
        common::ShowInforMsg("材料 " + ResCode + " 的制作数量无效。");
        return false;
    }
    iodata::TJDZZRec rec;
    rec.LibID = norm.Library;
    rec.ProductionCode = production.ProductionCode;
    rec.PosText = production.PosText.empty() ? Description : production.PosText;
    rec.AdjustQty = adjusted;
    rec.ProductionQty = qty;
    rec.ResCode = production.YieldCode.empty() ? ResCode : production.YieldCode;
    Rec = std::move(rec);
    return true;
}

suite::TBranchPopup* TLibraryMod::GetBranchPopup(const std::string& ProjectGUID) {
    (void)ProjectGUID;
    if (!db_.IsOpen()) return nullptr;
    if (!branchPopup_) branchPopup_ = std::make_unique<TLibBranchPopup>(*this);
    return branchPopup_.get();
}

suite::TRationPopup* TLibraryMod::GetRationPopup(const std::string& ProjectGUID) {
    (void)ProjectGUID;
    if (!db_.IsOpen()) return nullptr;
    if (!rationPopup_) rationPopup_ = std::make_unique<TLibRationPopup>(*this);
    return rationPopup_.get();
}

// ---- the pickers ------------------------------------------------------------------------

const iodata::TBQRecArray& TLibBranchPopup::Branches() {
    if (!loaded_) {
        loaded_ = true;
        try {
            list_ = lib_.Database().BQBranches();
        } catch (const rtl::EPlatformError&) {
            list_.clear();
        }
    }
    return list_;
}

bool TLibBranchPopup::Pick(const std::string& Code) {
    for (const auto& rec : Branches())
        if (rec.Code == Code) {
            if (OnPicked) OnPicked(this, rec.Name, rec.Code);
            return true;
        }
    return false;
}

void TLibRationPopup::SetContext(const std::string& BQCode, const std::string& CodeText,
                                 const std::string& ContentName) {
    bqCode_ = BQCode;
    codeText_ = CodeText;
    contentName_ = ContentName;
    Fill();
}

std::vector<iodata::TRationRec> TLibRationPopup::Candidates() {
    if (!library_.empty() && library_ != lib_.Database().Meta("ration_library")) return {};
    try {
        return lib_.Database().RationsByPrefix(codeText_, kMaxCandidates);
    } catch (const rtl::EPlatformError&) {
        return {};
    }
}

bool TLibRationPopup::Pick(const std::vector<std::string>& Codes, bool Replace) {
    iodata::TRatInfoRecArray records;
    for (const auto& code : Codes) {
        iodata::TRationRec rec;
        lib_.GetRationRec(code, rec);
        if (!rec.Code.empty()) records.push_back({rec.Code, contentName_, {}});
    }
    if (records.empty()) return false;
    // The text is the norm library the items come from: the window adds them from it.
    const std::string library = library_.empty() ? lib_.Database().Meta("ration_library") : library_;
    if (OnPicked) OnPicked(this, records, library, Replace);
    return true;
}

} // namespace siblings
