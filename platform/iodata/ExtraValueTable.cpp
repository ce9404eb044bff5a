/*
 * Loads, saves and deletes named values, one database row per record object, through three
 * statements prepared once and reused. Records are detached copies owned by the caller: changing
 * one has no effect on the database until Save, which leads back to SaveValue of its table. Both
 * writing paths first hand the ID to the module's RecordBefore. Database exceptions in these
 * operations are caught, passed to the module's Fail and turned into nullptr or false.
 */
#include "iodata/ExtraValueTable.h"

#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"

namespace iodata {

TExtraValue::TExtraValue(TExtraValueTable* table) : TIoObject(table) {}

// The action is ignored. A null table, or one of another class, makes the cast give nullptr and
// the result false.
bool TExtraValue::Save(int) {
    auto* t = dynamic_cast<TExtraValueTable*>(Table());
    return t && t->SaveValue(*this);
}

TExtraValueTable::TExtraValueTable(TIoModule& module) : TIoTable(module, "ExtraValue", kTableClass) {
    select_ = std::make_unique<TStatement>(
        module.Db(), "SELECT ID, Name, TextValue, BlobValue FROM ExtraValue WHERE ID=?1");
    upsert_ = std::make_unique<TStatement>(
        module.Db(),
        "INSERT OR REPLACE INTO ExtraValue(ID, Name, TextValue, BlobValue) VALUES(?1, ?2, ?3, ?4)");
    delete_ = std::make_unique<TStatement>(module.Db(), "DELETE FROM ExtraValue WHERE ID=?1");
    PrepareImageStatements();
}

TExtraValueTable::~TExtraValueTable() = default;

std::unique_ptr<TExtraValue> TExtraValueTable::Locate(std::string_view id) {
    try {
        select_->Bind(1, id);
        if (!select_->Step()) {
            select_->Reset();
            return nullptr;
        }
        // The columns are copied into the record's own strings before Reset ends the current row.
        auto v = std::make_unique<TExtraValue>(this);
        v->ID = std::string(select_->Text(0));
        v->Name = std::string(select_->Text(1));
        v->TextValue = std::string(select_->Text(2));
        v->BlobValue = std::string(select_->Blob(3));
        select_->Reset();
        return v;
    } catch (const rtl::EPlatformError& e) {
        // Also reset after an error, so that the shared statement can be bound again by the next
        // call.
        select_->Reset();
        Module().Fail(e.what());
        return nullptr;
    }
}

std::unique_ptr<TExtraValue> TExtraValueTable::Append(std::string_view id, std::string_view name) {
    auto v = std::make_unique<TExtraValue>(this);
    v->ID = std::string(id);
    v->Name = std::string(name);
    return v;
}

// A new record has only its ID set; the caller fills in the name and values.
std::unique_ptr<TExtraValue> TExtraValueTable::LocateOrNew(std::string_view id) {
    auto v = Locate(id);
    if (!v) {
        v = std::make_unique<TExtraValue>(this);
        v->ID = std::string(id);
    }
    return v;
}

bool TExtraValueTable::SaveValue(TExtraValue& v) {
    if (v.Table() != this || v.ID.empty()) {
        Module().Fail("cannot save a value without ID or of another table");
        return false;
    }
    try {
        // Must come before the upsert, while the row still has its old content for undo.
        Module().RecordBefore(*this, v.ID);
        // Writes all four columns, so a record with an empty Name or value overwrites what was
        // stored there.
        upsert_->Bind(1, std::string_view(v.ID))
            .Bind(2, std::string_view(v.Name))
            .Bind(3, std::string_view(v.TextValue))
            .BindBlob(4, v.BlobValue)
            .Exec();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("cannot save value ") + v.ID + ": " + e.what());
        return false;
    }
}

// True means that the statement ran, not that a row with the ID existed.
bool TExtraValueTable::Delete(std::string_view id) {
    try {
        Module().RecordBefore(*this, id);
        delete_->Bind(1, id).Exec();
        return true;
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(e.what());
        return false;
    }
}

} // namespace iodata
