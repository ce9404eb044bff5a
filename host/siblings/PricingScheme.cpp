/*
 * Stores pricing schemes in an SQLite table, lists those filed under a key and hands a chosen one
 * to the bill module. Saving and listing first derive the key and then call Ready, which opens the
 * file and prepares both statements before it sets db_, so a set db_ means insert_ and select_
 * exist too. ListSchemes is the one reader; the picker and the characteristic texts both work on
 * the rows it returns. Statement errors arrive as rtl::EPlatformError, are turned into a message
 * by Fail, and leave the statement reset for its next use.
 */
#include "siblings/PricingScheme.h"

#include "common/Dialogs.h"
#include "contract/IntfBQ.h"
#include "iodata/IoStatement.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"
#include "vcl/CheckLst.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

namespace siblings {

namespace {

// Run at each opening, so every part must be harmless on a file that already has it. SQLite fills
// id itself when an insert leaves it out, and the larger id is the later save, which the listing
// relies on for its order.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS scheme ("
    " id INTEGER PRIMARY KEY, is_division INTEGER NOT NULL, scheme_key TEXT NOT NULL,"
    " code TEXT NOT NULL, name TEXT NOT NULL, unit TEXT NOT NULL,"
    " work_contents TEXT NOT NULL, characteristics TEXT NOT NULL,"
    " total REAL NOT NULL, quantity REAL NOT NULL, price REAL NOT NULL,"
    " stream BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS scheme_by_key ON scheme (is_division, scheme_key);";

// Rewinds first, so the caller's position does not matter, but it is not restored afterwards. A
// short read shortens the result instead of leaving zero bytes at its end.
std::string ReadAll(rtl::TStream& stream) {
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    const std::size_t got = bytes.empty() ? 0 : stream.Read(bytes.data(), bytes.size());
    bytes.resize(got);
    return bytes;
}

// An empty text is not a number here, hence the test after the loop.
bool AllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// The modal picker of schemes.
class TSchemeForm : public vcl::TForm {
public:
    // Rows are added in the order of Schemes, so a row's index is also the index into that vector,
    // and ShowSchemes depends on this. The first row is preselected, which makes a plain OK take
    // the best match.
    explicit TSchemeForm(const std::vector<TSchemeRec>& Schemes) {
        Name = "SchemeForm";
        SetCaption("选择组价方案");
        list_ = vcl::Make<vcl::TCheckListBox>(this);
        list_->Name = "lstSchemes";
        list_->SetParent(this);
        list_->SetAlign(vcl::alClient);
        for (const auto& s : Schemes)
            list_->Add(s.Code + " " + s.Name + " " + s.Characteristics + " " + rtl::FormatFixed(s.Price, 2),
                       static_cast<std::intptr_t>(s.ID));
        if (!Schemes.empty()) list_->SetItemIndex(0);
        for (auto [name, caption, result] :
             {std::tuple{"btnOK", "确定", vcl::mrOk}, std::tuple{"btnCancel", "取消", vcl::mrCancel}}) {
            vcl::TButton* button = vcl::Make<vcl::TButton>(this);
            button->Name = name;
            button->SetCaption(caption);
            button->SetModalResult(result);
            button->SetParent(this);
            button->SetAlign(vcl::alBottom);
        }
    }
    int Chosen() const { return list_->ItemIndex(); }

private:
    vcl::TCheckListBox* list_ = nullptr;
};

} // namespace

TPricingSchemeMod::TPricingSchemeMod() = default;

TPricingSchemeMod::~TPricingSchemeMod() {
    Close();
}

// SQLite refuses to close a connection that still has prepared statements, so both go first.
// Clearing db_ makes a second Close, such as the destructor's, do nothing and lets Ready open the
// file again later.
bool TPricingSchemeMod::Close() {
    insert_.reset();
    select_.reset();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return true;
}

// Relative paths in either variable are ignored. With HOME=/home/u and no XDG_DATA_HOME the result
// is /home/u/.local/share/tallyra; with neither usable it falls back to /tmp/.local/share/tallyra.
std::string TPricingSchemeMod::DefaultDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/tallyra";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share/tallyra";
}

// Worked out anew on each call, but Ready uses it only while no file is open: a changed DataFolder
// takes effect after Close.
std::string TPricingSchemeMod::FileName() const {
    return (DataFolder.empty() ? DefaultDataFolder() : DataFolder) + "/PricingSchemes.db";
}

// Items whose codes differ only in the last three digits share their schemes: 010101001002 and
// 010101001003 both give 010101001. A twelve-character code containing a letter stays whole.
std::string TPricingSchemeMod::SchemeKey(bool IsDivision, const std::string& Code, const std::string& Name) {
    if (IsDivision) return Name;
    if (Code.size() == 12 && AllDigits(Code)) return Code.substr(0, 9);
    return Code;
}

// The result is false so that callers can report and return in one statement.
bool TPricingSchemeMod::Fail(const std::string& Message) {
    error_ = Message;
    common::ShowErrorMsg(Message);
    return false;
}

// db_ is set only after everything has succeeded, so a failed attempt leaves the module closed and
// the next call tries again.
bool TPricingSchemeMod::Ready() {
    if (db_) return true;
    const std::string file = FileName();
    std::error_code ec;
    // The error code is not examined: if the folder cannot be made, the open below fails and
    // reports it.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The reason has to be read
        // from it before it is closed.
        const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return Fail("组价方案库“" + file + "”无法打开：" + why);
    }
    try {
        iodata::ExecSQL(db, kSchema);
        insert_ = std::make_unique<iodata::TStatement>(
            db,
            "INSERT INTO scheme (is_division, scheme_key, code, name, unit, work_contents, characteristics,"
            " total, quantity, price, stream) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        select_ = std::make_unique<iodata::TStatement>(
            db, "SELECT id, code, name, unit, work_contents, characteristics, total, quantity, price, stream"
                " FROM scheme WHERE is_division = ?1 AND scheme_key = ?2"
                " ORDER BY (characteristics = ?3) DESC, id DESC");
    } catch (const rtl::EPlatformError& e) {
        // The first statement may exist when the second fails to prepare, and it would keep the
        // connection from closing.
        insert_.reset();
        select_.reset();
        sqlite3_close(db);
        return Fail("组价方案库“" + file + "”无法使用：" + e.what());
    }
    db_ = db;
    return true;
}

// Each call adds a row and never replaces one, so saving the same item twice lists it twice. An
// absent stream or empty key answers false without a message. Any nonzero IsDivision is stored as
// 1, the value ListSchemes looks for.
bool TPricingSchemeMod::SaveScheme(int IsDivision, const std::string& Code, rtl::TStream* Scheme,
                                   double Total, double Quantity, double Price, const std::string& Unit,
                                   const std::string& WorkContents, const std::string& Characteristics,
                                   const std::string& Name) {
    const bool division = IsDivision != 0;
    const std::string key = SchemeKey(division, Code, Name);
    if (!Scheme || key.empty()) return false;
    if (!Ready()) return false;
    const std::string bytes = ReadAll(*Scheme);
    try {
        insert_->Bind(1, division ? 1 : 0).Bind(2, key).Bind(3, Code).Bind(4, Name).Bind(5, Unit);
        insert_->Bind(6, WorkContents)
            .Bind(7, Characteristics)
            .Bind(8, Total)
            .Bind(9, Quantity)
            .Bind(10, Price);
        // A blob of no bytes binds NULL; the column wants a value.
        if (bytes.empty())
            insert_->Bind(11, std::string_view());
        else
            insert_->BindBlob(11, bytes);
        insert_->Exec();
    } catch (const rtl::EPlatformError& e) {
        // SQLite does not accept new bindings on a statement that was run and not reset, so
        // without this the next save would fail too.
        insert_->Reset();
        return Fail(std::string("组价方案无法保存：") + e.what());
    }
    error_.clear();
    return true;
}

// The comparison in the ORDER BY yields 1 or 0, so equal characteristics sort first and id decides
// within each group. Rows 1(a), 2(b), 3(a), 4(b) asked for with "a" come as 3, 1, 4, 2. With
// Characteristics left out, schemes that have no characteristics lead.
std::vector<TSchemeRec> TPricingSchemeMod::ListSchemes(bool IsDivision, const std::string& Code,
                                                       const std::string& Name,
                                                       const std::string& Characteristics) {
    std::vector<TSchemeRec> list;
    const std::string key = SchemeKey(IsDivision, Code, Name);
    if (key.empty() || !Ready()) return list;
    try {
        select_->Bind(1, IsDivision ? 1 : 0).Bind(2, key).Bind(3, Characteristics);
        while (select_->Step()) {
            TSchemeRec r;
            // Columns count from 0 in the order of the SELECT in Ready, while bound parameters
            // count from 1; a change to that column list must be repeated here.
            r.ID = select_->Int(0);
            r.IsDivision = IsDivision;
            r.Code = select_->Text(1);
            r.Name = select_->Text(2);
            r.Unit = select_->Text(3);
            r.WorkContents = select_->Text(4);
            r.Characteristics = select_->Text(5);
            r.Total = select_->Float(6);
            r.Quantity = select_->Float(7);
            r.Price = select_->Float(8);
            r.Stream = select_->Blob(9);
            list.push_back(std::move(r));
        }
        select_->Reset();
    } catch (const rtl::EPlatformError& e) {
        select_->Reset();
        Fail(std::string("组价方案无法读取：") + e.what());
        // Rows read before the error are dropped, so the caller gets the whole list or none of it.
        return {};
    }
    return list;
}

void TPricingSchemeMod::ShowSchemes(bool IsDivision, const std::string& Code, const std::string& Name,
                                    const std::string& Characteristics) {
    const auto schemes = ListSchemes(IsDivision, Code, Name, Characteristics);
    if (schemes.empty()) {
        // A null db_ after a failed opening means Ready has already shown its message, so no
        // second one follows.
        if (db_) common::ShowInforMsg("没有可用的组价方案。");
        return;
    }
    TSchemeForm form(schemes);
    if (form.ShowModal() != vcl::mrOk) return;
    const int chosen = form.Chosen();
    // The bill module is tested only after the form closes: without one the form still appears and
    // the choice is dropped.
    if (chosen < 0 || chosen >= static_cast<int>(schemes.size()) || !bq_) return;
    rtl::TMemoryStream stream(schemes[static_cast<std::size_t>(chosen)].Stream);
    bq_->ApplySchemeStream(&stream, IsDivision ? 1 : 0, 1, 0);
}

// Text and Cases are written only on success, so on false they keep what the caller passed.
// Characteristics listed as b, a, b give the cases b, a.
bool TPricingSchemeMod::GetAttrCases(bool IsDivision, const std::string& Code, const std::string& Name,
                                     std::string& Text, std::vector<std::string>& Cases) {
    const auto schemes = ListSchemes(IsDivision, Code, Name);
    std::vector<std::string> cases;
    for (const auto& s : schemes)
        if (std::find(cases.begin(), cases.end(), s.Characteristics) == cases.end())
            cases.push_back(s.Characteristics);
    if (cases.empty()) return false;
    Text = schemes.front().Name;
    Cases = std::move(cases);
    return true;
}

// A null module, or one that is not a TIntfBQ, clears bq_. The pointer is borrowed, so the host
// must announce a change before the old module goes away.
void TPricingSchemeMod::BQModuleChanged(quantor::TIntfMod* Module) {
    bq_ = dynamic_cast<quantor::TIntfBQ*>(Module);
}

} // namespace siblings
