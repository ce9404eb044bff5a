/*
 * Lays a bill's database rows over an in-memory copy of its table file, so that a record is looked
 * up first as a row, then as a deletion, then in the file's bytes. LoadTree and SaveTree set that
 * copy together with an index of byte ranges. The overrides of the row operations keep the side
 * table of deleted IDs in step with each write or erase. Without a side table the deletion steps
 * do nothing, and before the first load or save the index is empty, so just the rows count.
 */
#include "iodata/IoFileTable.h"

#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "iodata/IoStatement.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"

#include <unordered_set>

namespace iodata {

const char* BQItemDeletedSchemaSQL() {
    return "CREATE TABLE IF NOT EXISTS BQItemDeleted(ID TEXT PRIMARY KEY NOT NULL);";
}

TIoFileTable::TIoFileTable(TIoModule& module, std::string tableFile)
    : TBQItemTable(module), file_(std::move(tableFile)) {
    sqlite3* db = module.Db();
    TStatement has(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='BQItemDeleted'");
    // Returning here leaves all four statements unset. The helpers below test for that: IsDeleted
    // then answers false, DeletedIDs answers an empty list, and marking or unmarking does nothing.
    if (!has.Step()) return;
    isDeleted_ = std::make_unique<TStatement>(db, "SELECT 1 FROM BQItemDeleted WHERE ID=?1");
    markDeleted_ = std::make_unique<TStatement>(db, "INSERT OR IGNORE INTO BQItemDeleted(ID) VALUES(?1)");
    unmarkDeleted_ = std::make_unique<TStatement>(db, "DELETE FROM BQItemDeleted WHERE ID=?1");
    allDeleted_ = std::make_unique<TStatement>(db, "SELECT ID FROM BQItemDeleted ORDER BY ID");
}

TIoFileTable::~TIoFileTable() = default;

bool TIoFileTable::FileExists() const {
    return rtl::FileExists(file_);
}

void TIoFileTable::SetBaseline(std::string bytes,
                               std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> index) {
    baseline_ = std::move(bytes);
    index_ = std::move(index);
}

bool TIoFileTable::LoadTree(TIoMemTreeEx& tree) {
    // The items are created for the tree's own table, while the baseline is kept in this one, so
    // the two must be the same object.
    if (tree.ItemTable() != this) {
        Module().Fail("cannot load the table file into a tree of another table");
        return false;
    }
    if (!FileExists()) return false;
    try {
        std::string bytes = rtl::ReadFileBytes(file_);
        // The index is built in a local and stored only after the tree has loaded, so an exception
        // leaves the old baseline in place. It holds offsets, not pointers, and therefore stays
        // valid when the bytes move into baseline_.
        std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> index;
        tree.LoadTreeFromBytes(bytes, [&](const std::string& id, std::size_t offset, std::size_t length) {
            index[id] = {offset, length};
        });
        SetBaseline(std::move(bytes), std::move(index));
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot read the table file \"" + file_ + "\": " + e.what());
        return false;
    }
    bool deletions = false;
    try {
        deletions = !DeletedIDs().empty();
    } catch (const rtl::EPlatformError& e) {
        // The tree and the baseline are already replaced at this point, so the failure is reported
        // but the load still succeeds, and deletions counts as false.
        Module().Fail(std::string("cannot read the deleted bill items: ") + e.what());
    }
    superseded_ = RecordCount() > 0 || deletions;
    return true;
}

bool TIoFileTable::SaveTree(const TIoMemTreeEx& tree) {
    if (Module().InUndoGroup()) {
        Module().Fail("cannot write the table file while an undo group is open");
        return false;
    }
    std::unordered_map<std::string, std::pair<std::size_t, std::size_t>> index;
    try {
        std::string bytes =
            tree.TableFileBytes([&](const std::string& id, std::size_t offset, std::size_t length) {
                index[id] = {offset, length};
            });
        // The write comes before SetBaseline: if it throws, the baseline still describes the file
        // on disk.
        rtl::WriteFileAtomic(file_, bytes);
        SetBaseline(std::move(bytes), std::move(index));
    } catch (const rtl::EPlatformError& e) {
        Module().Fail("cannot write the table file \"" + file_ + "\": " + e.what());
        return false;
    }
    // The file now holds the bill: the deletions it lacked are in it. A side table that
    // cannot be emptied is harmless (its IDs are no longer in the file) but is reported.
    if (!isDeleted_) return true;
    try {
        ExecSQL(Module().Db(), "DELETE FROM BQItemDeleted");
    } catch (const rtl::EPlatformError& e) {
        Module().Fail(std::string("the table file was written but the deleted IDs stay: ") + e.what());
    }
    return true;
}

std::vector<std::string> TIoFileTable::DeletedIDs() {
    std::vector<std::string> ids;
    if (!allDeleted_) return ids;
    // Resets the shared statement on every way out, including an exception from Step, so the next
    // call starts again at the first row.
    struct Reset {
        TStatement& s;
        ~Reset() { s.Reset(); }
    } reset{*allDeleted_};
    while (allDeleted_->Step())
        ids.emplace_back(allDeleted_->Text(0));
    return ids;
}

bool TIoFileTable::IsDeleted(std::string_view id) {
    if (!isDeleted_) return false;
    isDeleted_->Bind(1, id);
    bool found = isDeleted_->Step();
    isDeleted_->Reset();
    return found;
}

void TIoFileTable::MarkDeleted(std::string_view id) {
    if (!markDeleted_) return;
    markDeleted_->Bind(1, id).Exec();
}

void TIoFileTable::UnmarkDeleted(std::string_view id) {
    if (!unmarkDeleted_) return;
    unmarkDeleted_->Bind(1, id).Exec();
}

std::unique_ptr<TBQItem> TIoFileTable::FileRecord(std::string_view id) {
    auto found = index_.find(std::string(id));
    if (found == index_.end()) return nullptr;
    auto item = std::make_unique<TBQItem>(this);
    try {
        // Only a view of the record's range is passed, so the baseline text is not copied.
        item->FromBytes(std::string_view(baseline_).substr(found->second.first, found->second.second));
    } catch (const rtl::EPlatformError&) {
        return nullptr; // it decoded when the baseline was set; nothing better to answer
    }
    return item;
}

bool TIoFileTable::ReadImage(std::string_view id, TRowImage& image) {
    if (TBQItemTable::ReadImage(id, image)) return true;
    // A deletion mark has to be tested before the file is asked, since the baseline keeps the
    // bytes of deleted records.
    if (IsDeleted(id)) return false;
    std::unique_ptr<TBQItem> record = FileRecord(id);
    if (record && ImageOf(*record, image)) return true;
    // A failed attempt may have filled part of the image; the caller gets an empty one with the
    // false answer.
    image.Clear();
    return false;
}

void TIoFileTable::WriteImage(std::string_view id, const TRowImage* image) {
    TBQItemTable::WriteImage(id, image);
    // A null image means the record is to be absent. Removing the row alone would let the file's
    // record show through again, so its ID is marked; an ID the file lacks needs no mark.
    if (image)
        UnmarkDeleted(id);
    else if (FileHolds(id))
        MarkDeleted(id);
}

std::vector<std::string> TIoFileTable::StoredIDs() {
    std::vector<std::string> ids = TBQItemTable::StoredIDs();
    // Rows and deletions are merged without repeats: rows A and B with deletions B and C give A,
    // B, C. Records that stand unchanged in the file are not listed.
    std::unordered_set<std::string> seen(ids.begin(), ids.end());
    for (std::string& id : DeletedIDs())
        if (seen.insert(id).second) ids.push_back(std::move(id));
    return ids;
}

void TIoFileTable::DeleteStored() {
    TBQItemTable::DeleteStored();
    // The baseline stays, so with rows and marks both gone each record stands as the file holds
    // it.
    if (isDeleted_) ExecSQL(Module().Db(), "DELETE FROM BQItemDeleted");
}

void TIoFileTable::EraseRow(std::string_view id) {
    TBQItemTable::EraseRow(id);
    if (FileHolds(id)) MarkDeleted(id);
}

void TIoFileTable::RowWritten(std::string_view id) {
    // A written row replaces an earlier deletion of the same ID.
    UnmarkDeleted(id);
}

bool TIoFileTable::KeptElsewhere(std::string_view id) {
    return FileHolds(id) && !IsDeleted(id);
}

// The records below the parent as they stand: a row's parent wins over the file's, a deleted
// record is left out.
void TIoFileTable::CollectSubtree(std::string_view parentID, std::vector<std::string>& ids) {
    // Built in three layers whose order matters: the file's records, minus the deleted ones, then
    // the rows, which add or overwrite. If the file puts B under A and B's row says C, B is
    // collected below C and not below A.
    std::unordered_map<std::string, std::string> parentOf;
    for (auto& [id, place] : index_) {
        TBQItem record(this);
        try {
            record.FromBytes(std::string_view(baseline_).substr(place.first, place.second));
        } catch (const rtl::EPlatformError&) {
            continue;
        }
        parentOf[id] = record.ParentID;
    }
    for (const std::string& id : DeletedIDs())
        parentOf.erase(id);
    {
        TStatement rows(Module().Db(), "SELECT ID, ParentID FROM BQItem");
        while (rows.Step())
            parentOf[std::string(rows.Text(0))] = std::string(rows.Text(1));
    }
    std::unordered_map<std::string, std::vector<std::string>> children;
    for (auto& [id, parent] : parentOf)
        if (id != parent) children[parent].push_back(id);
    // Starting with the parent in the set keeps it out of the result and, with the insert test
    // below, ends the walk when parents form a cycle.
    std::unordered_set<std::string> seen{std::string(parentID)};
    std::vector<std::string> queue{std::string(parentID)};
    // The queue grows during the loop, hence the index instead of iterators. IDs come out breadth
    // first, a parent before its children.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        auto found = children.find(queue[i]);
        if (found == children.end()) continue;
        for (const std::string& child : found->second)
            if (seen.insert(child).second) {
                queue.push_back(child);
                ids.push_back(child);
            }
    }
}

} // namespace iodata
