/*
 * Ties bookmarks to rows of the bill grid by item ID, treating the row reference held in a mark as
 * a cache that RowOf checks and renews. Menu clicks and digit keys end in SetBookMark or
 * GotoBookMark. Glyphs are worked out from the marks' codes, while the number kept on the node is
 * a second copy that must be updated alongside. Changes to the marks go to the tree manager
 * through TellTreeMan, but reach the project only when SaveBookMarks runs. GUITree and the project
 * module must be set first; without them most calls return false or do nothing.
 */
#include "ui/BQBookMarks.h"

#include "iodata/ExtraValueTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tbx/TBX.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <string>

namespace quantor {

namespace {

// Written only when a record is first appended; lookups go by RecordID, not by this name.
constexpr const char* RecordName = "Bookarks";

// The cast is unchecked, so a row passed here must carry a TIoMemNode or null as its data.
iodata::TIoMemNode* NodeOfRow(const treelist::TdxTreeListNode* Row) {
    return Row ? static_cast<iodata::TIoMemNode*>(Row->Data()) : nullptr;
}

} // namespace

TBQBookMarks::TBQBookMarks(int Count) : TBookMarks(Count) {}

// Keeps one record per module: ModuleID 7 gives "1007".
std::string TBQBookMarks::RecordID() const {
    return "100" + std::to_string(ModuleID);
}

int TBQBookMarks::IndexOfDigit(int Digit) {
    if (Digit == 0) return 9;
    if (Digit >= 1 && Digit <= 9) return Digit - 1;
    return -1;
}

// The owner is compared before the row's data is read, so a row of another list is refused without
// casting its data. An empty ID matches nothing; otherwise an empty mark would fit any node
// without an ID.
bool TBQBookMarks::IsRowOfItem(const TRow* Row, const std::string& ID) const {
    if (!Row || !GUITree || Row->Owner() != GUITree) return false;
    const iodata::TIoMemNode* node = NodeOfRow(Row);
    return node && !ID.empty() && node->ID() == ID;
}

// Tries the cached row first and walks the grid only when that row is gone or now shows another
// item. A row found by the walk is cached and numbered again, so calling this can change the mark
// and the node.
TBQBookMarks::TRow* TBQBookMarks::RowOf(TBookMark* Mark) {
    if (!Mark || !Mark->IsValid()) return nullptr;
    if (TRow* row = Mark->Node.Get(); IsRowOfItem(row, Mark->Code)) return row;
    Mark->Node.Reset();
    // The rows were made again (a fill, a drag) or the item left the grid: look for its row.
    // Only the grid's own rows are looked at, never a row pointer kept elsewhere.
    if (!GUITree) return nullptr;
    for (TRow* row = GUITree->TopNode(); row; row = row->GetNext())
        if (IsRowOfItem(row, Mark->Code)) {
            Mark->Node = row;
            SetMarkNumber(row, Mark->Index() + 1);
            return row;
        }
    return nullptr;
}

std::string TBQBookMarks::IndicatorText(const TRow* Row) const {
    const iodata::TIoMemNode* node = NodeOfRow(Row);
    if (!node || !Row || Row->Owner() != GUITree) return {};
    // Runs from the highest index down, as DeleteCurrentBookMark does, so if two marks held the
    // same ID, the one deleted would be the one whose glyph is shown.
    for (int i = Count() - 1; i >= 0; --i)
        if (GetMark(i)->IsValid() && GetMark(i)->Code == node->ID()) return BookMarkGlyph(i);
    return {};
}

// Number is the mark's index plus one, and 0 means no mark. A null row is ignored, so callers can
// pass an unbound reference.
void TBQBookMarks::SetMarkNumber(const TRow* Row, int Number) {
    if (iodata::TIoMemNode* node = NodeOfRow(Row)) node->MarkNumber = Number;
}

void TBQBookMarks::TellTreeMan() {
    if (TreeMan) TreeMan->SetBookMarkIDs(GetBookMarkCodes());
    if (GUITree) GUITree->Invalidate(); // the indicator glyphs changed
}

void TBQBookMarks::BuildBookMarkMenus() {
    if (!GUITree || !BookMarkMenu || !GotoBookMarkMenu || !SetupBookMarkMenu)
        rtl::Raise("lack GUITree/BookMarkMenu/GotoBookMarkMen/SetupBookMarkMenu !");
    // Emptying both submenus first lets this run again without doubling the items.
    GotoBookMarkMenu->Clear();
    SetupBookMarkMenu->Clear();
    for (int i = 0; i < Count(); ++i) {
        // The inverse of IndexOfDigit: index 0 gives "1", index 8 gives "9" and index 9 gives "0".
        const std::string digit = std::to_string((i + 1) % 10);
        auto* gotoItem = GotoBookMarkMenu->AddNew<tbx::TTBXItem>();
        gotoItem->Tag = i;
        gotoItem->SetOptions(tbx::tboShowHint);
        gotoItem->SetHint("快捷键: CTRL + " + digit);
        gotoItem->SetCaption(BookMarkGlyph(i) + ".");
        // The handler captures the index and fetches the mark at click time, so it holds no mark
        // pointer.
        gotoItem->OnClick.Set([this, i](vcl::TComponent*) { GotoBookMark(GetMark(i)); }, this);
        auto* setItem = SetupBookMarkMenu->AddNew<tbx::TTBXItem>();
        setItem->Tag = i;
        setItem->SetOptions(tbx::tboShowHint);
        setItem->SetHint("快捷键: CTRL + SHIFT + " + digit);
        setItem->SetCaption(BookMarkGlyph(i) + ".");
        setItem->OnClick.Set(
            [this, i](vcl::TComponent*) {
                if (SetBookMark(GetMark(i))) SaveBookMarks();
            },
            this);
    }
}

void TBQBookMarks::UpdateMenuCaptions() {
    if (!GotoBookMarkMenu || !SetupBookMarkMenu) return;
    TRow* focused = GUITree ? GUITree->FocusedNode() : nullptr;
    const bool canSet = NodeOfRow(focused) && NodeOfRow(focused)->Item();
    bool anyBound = false;
    // Bounded by both submenus as well, because they may not have been built yet or may hold fewer
    // items than there are marks.
    for (int i = 0; i < Count() && i < GotoBookMarkMenu->Count() && i < SetupBookMarkMenu->Count(); ++i) {
        TBookMark* mark = GetMark(i);
        TRow* row = RowOf(mark);
        std::string caption = BookMarkGlyph(i) + ".";
        const iodata::TIoMemNode* node = NodeOfRow(row);
        if (node && node->Item() && !node->Item()->ID.empty()) caption += "[" + node->Item()->Name + "]";
        anyBound = anyBound || row;
        GotoBookMarkMenu->Items(i)->SetCaption(caption);
        GotoBookMarkMenu->Items(i)->SetEnabled(row != nullptr);
        SetupBookMarkMenu->Items(i)->SetCaption(caption);
        SetupBookMarkMenu->Items(i)->SetEnabled(canSet);
    }
    if (ClearBookMarksItem) ClearBookMarksItem->SetEnabled(anyBound);
    if (DelBookMarkItem) DelBookMarkItem->SetEnabled(FocusedHasBookMark());
}

// RowOf returns a row only when GUITree is set, so the grid needs no test of its own here. The old
// selection is cleared first to leave this row selected alone.
bool TBQBookMarks::GotoBookMark(TBookMark* Mark) {
    TRow* row = RowOf(Mark);
    if (!row) return false;
    GUITree->ClearSelection();
    row->MakeVisible();
    row->SetSelected(true);
    row->SetFocused(true);
    return true;
}

bool TBQBookMarks::SetBookMark(TBookMark* Mark) {
    if (!Mark || !GUITree) return false;
    TRow* row = GUITree->FocusedNode();
    iodata::TIoMemNode* node = NodeOfRow(row);
    iodata::TBQItem* item = node ? node->Item() : nullptr;
    if (!item || item->ID.empty()) return false;
    if (item->ID == Mark->Code) return false;
    // The item may carry only one mark, so any other mark on it is dropped first. Mark itself
    // cannot be hit, since its code was just found to differ.
    for (int i = 0; i < Count(); ++i)
        if (GetMark(i)->Code == item->ID) {
            SetMarkNumber(GetMark(i)->Node.Get(), 0);
            GetMark(i)->Clear();
        }
    // The mask drops bit 7 of the kind, so 0x83 is stored as 3.
    Mark->Assign(item->ID, item->Name, item->Kind & 0x7F);
    // The row still referenced by the mark loses its number before the reference is replaced.
    // Moving index 2 from row A to row B thus puts 0 on A, then 3 on B.
    SetMarkNumber(Mark->Node.Get(), 0);
    Mark->Node = row;
    node->MarkNumber = Mark->Index() + 1;
    TellTreeMan();
    return true;
}

// Needs a row in the grid: a mark whose item is not shown is kept and false is returned. The tree
// manager is not told here; ClearAllBookMarks does that once after its loop.
bool TBQBookMarks::ClearBookMark(TBookMark* Mark) {
    TRow* row = RowOf(Mark);
    if (!row) return false;
    SetMarkNumber(row, 0);
    Mark->Clear();
    return true;
}

void TBQBookMarks::ClearAllBookMarks() {
    for (int i = 0; i < Count(); ++i)
        ClearBookMark(GetMark(i));
    TellTreeMan();
}

void TBQBookMarks::DeleteCurrentBookMark() {
    TRow* row = GUITree ? GUITree->FocusedNode() : nullptr;
    const iodata::TIoMemNode* node = NodeOfRow(row);
    if (!node || row->Owner() != GUITree) return;
    for (int i = Count() - 1; i >= 0; --i)
        if (GetMark(i)->IsValid() && GetMark(i)->Code == node->ID()) {
            GetMark(i)->Clear();
            SetMarkNumber(row, 0);
            break;
        }
    TellTreeMan();
}

bool TBQBookMarks::FocusedHasBookMark() {
    return GUITree && !IndicatorText(GUITree->FocusedNode()).empty();
}

bool TBQBookMarks::SetBookMarkByDigit(int Digit) {
    TBookMark* mark = GetMark(IndexOfDigit(Digit));
    if (!SetBookMark(mark)) return false;
    SaveBookMarks();
    return true;
}

bool TBQBookMarks::GotoBookMarkByDigit(int Digit) {
    return GotoBookMark(GetMark(IndexOfDigit(Digit)));
}

// Sender is kept as the tree manager even when the row is then refused.
void TBQBookMarks::BindBookMarkNode(TBQTreeMan* Sender, int Index, TRow* Row) {
    if (Sender) TreeMan = Sender;
    TBookMark* mark = GetMark(Index);
    if (!mark || !IsRowOfItem(Row, mark->Code)) return;
    mark->Node = Row;
}

void TBQBookMarks::RemoveBookMarksOf(const rtl::TStringList& IDs) {
    bool removed = false;
    for (int i = Count() - 1; i >= 0; --i) {
        TBookMark* mark = GetMark(i);
        if (!mark->IsValid() || IDs.IndexOf(mark->Code) < 0) continue;
        mark->Clear();
        removed = true;
    }
    if (removed) TellTreeMan();
}

// A mark with an empty code still adds its line, so the line position equals the index: with only
// index 2 set, two empty lines come before its ID.
std::string TBQBookMarks::GetBookMarkCodes() const {
    std::string text;
    for (int i = 0; i < Count(); ++i)
        text += GetMark(i)->Code + "\r\n";
    return text;
}

bool TBQBookMarks::LoadBookMarks() {
    if (!projectModule_) return false;
    for (int i = 0; i < Count(); ++i)
        GetMark(i)->Node.Reset();
    auto* table = projectModule_->GetIoTable<iodata::TExtraValueTable>();
    if (!table || !table->Open()) return false;
    std::unique_ptr<iodata::TExtraValue> record = table->Locate(RecordID());
    // A project without a record, or with an empty one, counts as a successful load.
    if (!record || record->BlobValue.empty()) return true;
    rtl::TMemoryStream stream(record->BlobValue);
    LoadFromStream(stream);
    return true;
}

bool TBQBookMarks::SaveBookMarks() {
    if (!projectModule_) return false;
    auto* table = projectModule_->GetIoTable<iodata::TExtraValueTable>();
    if (!table || !table->Open()) return false;
    std::unique_ptr<iodata::TExtraValue> record = table->Locate(RecordID());
    // Appends only when the lookup fails, so later saves replace the content of the same record.
    if (!record) record = table->Append(RecordID(), RecordName);
    if (!record) return false;
    rtl::TMemoryStream stream;
    SaveToStream(stream);
    record->BlobValue = stream.Bytes();
    return record->Save();
}

} // namespace quantor
