#include "iodata/IoFileTable.h"

#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"

namespace iodata {

TIoFileTable::TIoFileTable(TIoModule& module, std::string tableFile)
    : TBQItemTable(module), file_(std::move(tableFile)) {}

bool TIoFileTable::FileExists() const {
    return rtl::FileExists(file_);
}

bool TIoFileTable::LoadTree(TIoMemTreeEx& tree) {
    if (tree.ItemTable() != this) {
        Module().Fail("cannot load the table file into a tree of another table");
        return false;
    }
    if (!FileExists()) return false;
    try {
        tree.LoadTreeFromFile(file_);
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot read the table file \"" + file_ + "\": " + e.what());
        return false;
    }
    superseded_ = RecordCount() > 0;
    return true;
}

bool TIoFileTable::SaveTree(const TIoMemTreeEx& tree) {
    return tree.SaveTableFile(file_);
}

} // namespace iodata
