#include "iodata/IoTable.h"

#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"

#include <algorithm>
#include <sqlite3.h>

namespace iodata {

TIoTable::TIoTable(TIoModule& module, const char* sqlName, TIoTableClass cls)
    : module_(module), sqlName_(sqlName), class_(cls) {}

TIoTable::~TIoTable() {
    for (TIoMemTree* t : trees_)
        t->TableGone();
}

void TIoTable::PrepareImageStatements() {
    // The table name is a constant of the code; only IDs and values are bound.
    std::string name = sqlName_;
    selectImage_ = std::make_unique<TStatement>(module_.Db(), "SELECT * FROM " + name + " WHERE ID=?1");
    deleteImage_ = std::make_unique<TStatement>(module_.Db(), "DELETE FROM " + name + " WHERE ID=?1");
    columnCount_ = selectImage_->ColumnCount();
    std::string sql = "INSERT OR REPLACE INTO " + name + " VALUES(";
    for (int i = 0; i < columnCount_; ++i)
        sql += (i ? ",?" : "?") + std::to_string(i + 1);
    sql += ")";
    replaceImage_ = std::make_unique<TStatement>(module_.Db(), sql);
}

bool TIoTable::ReadImage(std::string_view id, TRowImage& image) {
    image.clear();
    auto& st = *selectImage_;
    st.Bind(1, id);
    if (!st.Step()) {
        st.Reset();
        return false;
    }
    image.reserve(static_cast<std::size_t>(columnCount_));
    for (int c = 0; c < columnCount_; ++c) {
        switch (st.ColumnType(c)) {
        case SQLITE_INTEGER:
            image.emplace_back(st.Int(c));
            break;
        case SQLITE_FLOAT:
            image.emplace_back(st.Float(c));
            break;
        case SQLITE_TEXT:
            image.emplace_back(std::string(st.Text(c)));
            break;
        case SQLITE_BLOB: {
            auto b = st.Blob(c);
            image.emplace_back(std::vector<unsigned char>(b.begin(), b.end()));
            break;
        }
        default:
            image.emplace_back(std::monostate{});
            break;
        }
    }
    st.Reset();
    return true;
}

void TIoTable::WriteImage(std::string_view id, const TRowImage* image) {
    if (!image) {
        deleteImage_->Bind(1, id).Exec();
        return;
    }
    auto& st = *replaceImage_;
    for (int c = 0; c < columnCount_; ++c) {
        const TCellValue& v = (*image)[static_cast<std::size_t>(c)];
        int i = c + 1;
        if (auto* n = std::get_if<std::int64_t>(&v))
            st.Bind(i, *n);
        else if (auto* d = std::get_if<double>(&v))
            st.Bind(i, *d);
        else if (auto* s = std::get_if<std::string>(&v))
            st.Bind(i, std::string_view(*s));
        else if (auto* b = std::get_if<std::vector<unsigned char>>(&v))
            st.BindBlob(i, std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
        else
            st.BindNull(i);
    }
    st.Exec();
}

void TIoTable::DataRestored(const std::vector<std::string>& ids) {
    for (TIoMemTree* t : trees_)
        t->RowsRestored(ids);
}

void TIoTable::AttachTree(TIoMemTree* tree) {
    if (tree && std::find(trees_.begin(), trees_.end(), tree) == trees_.end()) trees_.push_back(tree);
}
void TIoTable::DetachTree(TIoMemTree* tree) {
    trees_.erase(std::remove(trees_.begin(), trees_.end(), tree), trees_.end());
}

} // namespace iodata
