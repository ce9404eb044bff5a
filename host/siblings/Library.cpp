/*
 * Answers lookups of bill items, norms and resources from one opened database, and turns to a
 * supplement of user-added entries when a single bill or norm record is not found there. The
 * module's record lookups run through Guard, so a failing statement reads as a missing code. The
 * current library names are shared state: opening a library sets them, selecting, locating and the
 * guide change them, and a supplied norm is filed under the current one. The pickers query the
 * same database through a reference to the module and report choices through their events.
 */
#include "siblings/Library.h"
#include "siblings/LibraryGuide.h"

#include "common/Dialogs.h"
#include "common/PathUtils.h"
#include "iodata/BQItemKind.h"
#include "iodata/BQItemTable.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/Utf8.h"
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
    // Only platform errors are absorbed; other exceptions pass through. The message is kept for
    // the caller, and a later success does not clear it.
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
        // After a failed open the old names are dropped, so they cannot be taken for those of an
        // open library.
        currentBQ_.clear();
        currentRation_.clear();
        return false;
    }
    lastError_.clear();
    // The names stored in the database replace any selection made before opening.
    ReadNames();
    return true;
}

void TLibraryMod::ReadNames() {
    currentBQ_ = db_.Meta("bq_library");
    currentRation_ = db_.Meta("ration_library");
}

bool TLibraryMod::Open() {
    // A library that is already open is kept; the default path is used only when there is none.
    return db_.IsOpen() || OpenLibrary(DefaultLibraryPath());
}

// Name is left as the caller passed it when no library is open, the set differs or the category is
// not positive.
void TLibraryMod::GetRationLibraryByCategory(int SetID, int Category, std::string& Name) {
    // One norm library serves every category of the one library set.
    if (db_.IsOpen() && SetID == GetLibrarySetID() && Category > 0) Name = db_.Meta("ration_library");
}

// The lookup only tests whether the code exists; the answer is one ID or an empty list. Entries in
// the supplement are not considered.
void TLibraryMod::GetBQLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) {
    Libraries.clear();
    iodata::TBQRec rec;
    // An ID that is missing or not a number is taken as 1.
    if (Guard([&] { return db_.FindBQItem(Code, rec); }))
        Libraries.push_back(static_cast<std::int16_t>(rtl::StrToIntDef(db_.Meta("bq_library_id"), 1)));
}

void TLibraryMod::GetRationLibraries(const std::string& Code, suite::TLibraryIDs& Libraries) {
    Libraries.clear();
    iodata::TRationRec rec;
    // The fallback here is 2, which keeps it apart from the bill library's fallback of 1.
    if (Guard([&] { return db_.FindRation(Code, rec); }))
        Libraries.push_back(static_cast<std::int16_t>(rtl::StrToIntDef(db_.Meta("ration_library_id"), 2)));
}

// 0 stands for no set: no library is open, or the stored ID is not a number.
int TLibraryMod::GetLibrarySetID() {
    return db_.IsOpen() ? rtl::StrToIntDef(db_.Meta("set_id"), 0) : 0;
}

// A bill library other than the open one leaves RationLibrary unchanged.
void TLibraryMod::GetRationLibraryOf(const std::string& BQLibrary, std::string& RationLibrary) {
    if (db_.IsOpen() && BQLibrary == db_.Meta("bq_library")) RationLibrary = db_.Meta("ration_library");
}

void TLibraryMod::GetResLibraryName(std::string& Name) {
    if (db_.IsOpen()) Name = db_.Meta("res_library");
}

// The database comes first, so its entry wins over a supplement entry of the same code. Rec is
// overwritten even when neither has the code, so an old record never remains in it.
void TLibraryMod::GetBQRecord(const std::string& Code, iodata::TBQRec& Rec) {
    iodata::TBQRec rec;
    if (!Guard([&] { return db_.FindBQItem(Code, rec); })) supplement_.FindBQItem(Code, rec);
    Rec = std::move(rec);
}

void TLibraryMod::GetBQChapterPath(const std::string& Code, iodata::TBQRecArray& Path) {
    iodata::TBQRecArray path;
    // The path is returned by value, so the lambda answers true merely to suit Guard; if the query
    // throws, the path stays empty.
    Guard([&] {
        path = db_.BQChapterPath(Code);
        return true;
    });
    Path = std::move(path);
}

void TLibraryMod::GetRationRec(const std::string& Code, iodata::TRationRec& Rec) {
    iodata::TRationRec rec;
    if (!Guard([&] { return db_.FindRation(Code, rec); })) supplement_.FindRation(Code, rec);
    Rec = std::move(rec);
}

// The supplement is not asked for resources, only the database.
void TLibraryMod::GetRationResources(const std::string& Code, iodata::TRatResRecArray& Resources) {
    iodata::TRatResRecArray list;
    Guard([&] { return db_.FindRationResources(Code, list); });
    Resources = std::move(list);
}

void TLibraryMod::GetResourceRec(const std::string& Code, int Kind, iodata::TResourceRec& Rec) {
    (void)Kind;
    iodata::TResourceRec rec;
    // The code alone identifies the resource; its kind plays no part in the search.
    Guard([&] { return db_.FindResource(Code, rec); });
    Rec = std::move(rec);
}

void TLibraryMod::SetCurrentItem(const std::string& ProjectGUID, const std::string& BQLibrary,
                                 const std::string& RationLibrary) {
    (void)ProjectGUID;
    SetCurrentLibrary(BQLibrary, RationLibrary);
}

// An empty name means "keep the current one", which lets ShowGuide change one of the two without
// knowing the other.
void TLibraryMod::SetCurrentLibrary(const std::string& BQLibrary, const std::string& RationLibrary) {
    if (!BQLibrary.empty()) currentBQ_ = BQLibrary;
    if (!RationLibrary.empty()) currentRation_ = RationLibrary;
}

// The code is stored without checking that it exists.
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
    // Mode, code and library are recorded before the open check, so the request is remembered even
    // when no guide can be shown.
    guideMode_ = Mode;
    guideCode_ = Code;
    if (Mode == 1)
        SetCurrentLibrary({}, Library);
    else
        SetCurrentLibrary(Library, {});
    if (!db_.IsOpen()) {
        common::ShowInforMsg("没有打开的库，不能显示项目指引。");
        return;
    }
    TLibraryGuideForm form;
    // If filling fails, Guard keeps the message and the form is still shown with whatever it has
    // received.
    Guard([&] {
        form.Fill(db_, Mode,
                  Mode == 1   ? currentRation_
                  : Mode == 2 ? db_.Meta("res_library")
                              : currentBQ_,
                  Code);
        return true;
    });
    form.ShowModal();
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
    // Rec is written only after a hit; cancelling or entering an unknown code leaves the caller's
    // record unchanged.
    if (!Guard([&] { return db_.FindResource(codeEdit->Text(), rec); })) return false;
    Rec = std::move(rec);
    return true;
}

void TLibraryMod::GetAttrGuide(bool IsDivision, const std::string& Code, const std::string& Name,
                               std::string& Rule, std::string& Hint) {
    (void)Name;
    // For a division, as for an unknown code below, Rule and Hint keep the caller's texts.
    if (IsDivision) return;
    iodata::TBQRec rec;
    // A bill code of the project carries a three-digit serial after the library's nine digits.
    const bool serial = Code.size() == 12 && Code.find_first_not_of("0123456789") == std::string::npos;
    // The full code is tried first, so a twelve-digit code the library itself holds is not
    // shortened. Otherwise "010101001003" is looked up again as "010101001".
    if (!Guard(
            [&] { return db_.FindBQItem(Code, rec) || (serial && db_.FindBQItem(Code.substr(0, 9), rec)); }))
        return;
    // Line breaks go between the lines, with none after the last.
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines)
            text += (text.empty() ? "" : "\n") + l;
        return text;
    };
    Rule = join(rec.Attrs);
    Hint = join(rec.WorkContents);
}

namespace {

// The library code an item is supplied under: its library code, else its code. A bill code of
// the project loses the three-digit serial after the library's nine digits and the building
// edition's mark (two leading zeros before the eleven digits of a marked code).
std::string SupplyCode(const iodata::TBQItem& Item) {
    std::string code = Item.LibCode.empty() ? Item.Code : Item.LibCode;
    // Norms and codes with anything but digits are returned unchanged, as the lengths below have
    // meaning only for numeric bill codes.
    if (Item.Kind != iodata::ikBQ || code.find_first_not_of("0123456789") != std::string::npos) return code;
    // "010101001003" becomes "010101001" and "00010101001" becomes "010101001" too. A library code
    // of twelve digits is not cut, since it carries no project serial.
    if (code.size() == 12 && Item.LibCode.empty()) code.resize(9);
    if (code.size() == 11 && code.starts_with("00")) code.erase(0, 2);
    return code;
}

// The returned edit is created for the form and is read after ShowModal, so it may be used only
// while the form exists.
vcl::TEdit* SupplyEdit(vcl::TForm& Form, const char* Name, const char* Label, int Top,
                       const std::string& Text) {
    auto* label = vcl::Make<vcl::TLabel>(&Form);
    label->SetCaption(Label);
    label->SetBounds(16, Top + 4, 60, 16);
    label->SetParent(&Form);
    auto* edit = vcl::Make<vcl::TEdit>(&Form);
    edit->Name = Name;
    edit->SetBounds(80, Top, 260, 22);
    edit->SetText(Text);
    edit->SetParent(&Form);
    return edit;
}

vcl::TButton* SupplyButton(vcl::TForm& Form, const char* Name, const char* Caption, int Left,
                           vcl::TModalResult Result) {
    auto* button = vcl::Make<vcl::TButton>(&Form);
    button->Name = Name;
    button->SetCaption(Caption);
    // The buttons share one row at 112, below the third edit, which ends at 76 + 22 = 98.
    button->SetBounds(Left, 112, 80, 26);
    button->SetModalResult(Result);
    button->SetParent(&Form);
    return button;
}

} // namespace

// Target 1 supplies a bill item and 2 a norm; other values do nothing. Item only pre-fills the
// fields and may be null. The entry goes into the supplement, and the opened database is not
// written.
void TLibraryMod::AddToLibrary(int Target, iodata::TBQItem* Item) {
    if (Target != 1 && Target != 2) return;
    const bool bill = Target == 1;
    const char* what = bill ? "清单" : "定额";
    vcl::TForm form;
    form.Name = bill ? "SupplyBQForm" : "SupplyRationForm";
    form.SetCaption(bill ? "补充清单" : "补充定额");
    form.SetBorderStyle(vcl::bsDialog);
    form.SetPosition(vcl::poScreenCenter);
    form.SetBounds(0, 0, 360, 180);
    vcl::TEdit* code = SupplyEdit(form, "edtCode", "编码", 12, Item ? SupplyCode(*Item) : std::string());
    vcl::TEdit* name = SupplyEdit(form, "edtName", "名称", 44, Item ? Item->Name : std::string());
    vcl::TEdit* unit = SupplyEdit(form, "edtUnit", "单位", 76, Item ? Item->Unit : std::string());
    SupplyButton(form, "btnOk", "确定", 160, vcl::mrOk)->SetDefault(true);
    SupplyButton(form, "btnCancel", "取消", 252, vcl::mrCancel)->SetCancel(true);
    if (form.ShowModal() != vcl::mrOk) return;

    // The typed code counts, not the item's, and it is trimmed first so that blanks alone are
    // refused as empty.
    const std::string c = rtl::Trim(code->Text());
    if (c.empty()) {
        common::ShowInforMsg(std::string("编码为空，没有补充") + what + "。");
        return;
    }
    iodata::TBQRec bq;
    iodata::TRationRec norm;
    // A code must be new to both stores. When the database query fails, Guard answers false and
    // the supplement alone decides.
    const bool known =
        bill ? Guard([&] { return db_.FindBQItem(c, bq); }) || supplement_.FindBQItem(c, bq)
             : Guard([&] { return db_.FindRation(c, norm); }) || supplement_.FindRation(c, norm);
    if (known) {
        common::ShowInforMsg(std::string(what) + "库中已有编码 " + c + "，没有补充。");
        return;
    }
    bool added = false;
    if (bill) {
        bq.Code = c;
        bq.Name = rtl::Trim(name->Text());
        bq.Unit = rtl::Trim(unit->Text());
        bq.Kind = iodata::ikBQ;
        if (Item) bq.Attrs = {Item->AttrText};
        // An item without attribute text would otherwise be stored with one blank attribute line.
        if (!bq.Attrs.empty() && bq.Attrs.front().empty()) bq.Attrs.clear();
        added = supplement_.AddBQItem(bq);
    } else {
        norm.Code = c;
        norm.Name = rtl::Trim(name->Text());
        norm.Unit = rtl::Trim(unit->Text());
        // The norm is filed under the current norm library, which LocateRation or ShowGuide may
        // have changed since opening.
        norm.Library = currentRation_;
        added = supplement_.AddRation(norm);
    }
    if (added)
        common::ShowInforMsg(std::string("已将") + what + " " + c + " 补充到" + what + "库。");
    else
        common::ShowErrorMsg(std::string("不能补充") + what + "：" + supplement_.LastError());
}

// Goes from the resource to its production record and from there to the norm that makes it. If
// either is missing the answer is false, and Rec is written only when everything has succeeded.
bool TLibraryMod::GetJDZZRec(const std::string& Description, const std::string& ResCode, int ResFlags,
                             double Quantity, double Amount, iodata::TJDZZRec& Rec) {
    (void)ResFlags;
    TLibraryDatabase::TProduction production;
    if (!Guard([&] { return db_.FindProduction(ResCode, production); })) return false;
    iodata::TRationRec norm;
    if (!Guard([&] { return db_.FindRation(production.ProductionCode, norm); })) return false;
    // Each factor scales its own input: an Amount of 20 with a quantity factor of 1.5 gives 30,
    // and a Quantity of 2 with an adjustment factor of 0.5 gives 1.
    const double qty = Amount * production.QtyFactor;
    const double adjusted = Quantity * production.AdjFactor;
    // An infinite or NaN product is refused here, before it can enter the record and spread into
    // later sums.
    if (!std::isfinite(adjusted) || !std::isfinite(qty)) {
        common::ShowInforMsg("材料 " + ResCode + " 的制作数量无效。");
        return false;
    }
    iodata::TJDZZRec rec;
    rec.LibID = norm.Library;
    rec.ProductionCode = production.ProductionCode;
    // The production record's text takes precedence; the caller's description fills in when it is
    // empty. The yield code below falls back to ResCode in the same way.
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
    // The popup is created on first request and reused. The module owns it and the popup refers
    // back to the module, so callers must neither delete it nor keep it longer than the module.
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
        // The flag is set before the query, so a failing one is not repeated at each call; the
        // list then stays empty.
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
            // A matching code answers true even when no handler is attached.
            if (OnPicked) OnPicked(this, rec.Name, rec.Code);
            return true;
        }
    return false;
}

void TLibRationPopup::SetContext(const std::string& BQCode, const std::string& CodeText,
                                 const std::string& ContentName) {
    // The texts are stored before Fill, which takes no arguments; Candidates uses the code text as
    // its search prefix.
    bqCode_ = BQCode;
    codeText_ = CodeText;
    contentName_ = ContentName;
    Fill();
}

std::vector<iodata::TRationRec> TLibRationPopup::Candidates() {
    // An empty library name means the open library. Any other name than the open norm library's
    // yields no candidates, as only that one can be searched.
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
        // The lookup goes through the module, so norms from the supplement can be picked as well.
        // An empty code in the record marks a miss and is skipped: of two codes with one unknown,
        // one record is passed on.
        lib_.GetRationRec(code, rec);
        if (!rec.Code.empty()) records.push_back({rec.Code, contentName_, {}});
    }
    // When no code was found, the event is not raised and the caller gets false.
    if (records.empty()) return false;
    // The text is the norm library the items come from: the window adds them from it.
    const std::string library = library_.empty() ? lib_.Database().Meta("ration_library") : library_;
    if (OnPicked) OnPicked(this, records, library, Replace);
    return true;
}

} // namespace siblings
