/*
 * Column setters compare first and notify the grid's observers only on a real change. Check and
 * image columns read a cell by its text: one compares it with a configured string, the other finds
 * it in a list and uses that position in two parallel lists.
 */
#include "treelist/DxTreeListColumn.h"

#include "rtl/Convert.h"
#include "treelist/DxTreeList.h"

namespace treelist {

TdxTreeListColumn::TdxTreeListColumn(TColumnKey, TdxTreeList* owner, int index, TColumnKind kind)
    : vcl::TComponent(nullptr), treeList_(owner), index_(index), kind_(kind) {}

TdxTreeListColumn::~TdxTreeListColumn() = default;

void TdxTreeListColumn::Changed() {
    if (treeList_) treeList_->Notify([this](ITreeListObserver& o) { o.ColumnsChanged(*treeList_); });
}

void TdxTreeListColumn::SetCaption(std::string caption) {
    if (caption_ == caption) return;
    caption_ = std::move(caption);
    Changed();
}

void TdxTreeListColumn::SetWidth(int width) {
    // Clamped before the comparison, so -5 on a column of width 0 counts as no change and notifies
    // nobody.
    if (width < 0) width = 0;
    if (width_ == width) return;
    width_ = width;
    Changed();
}

void TdxTreeListColumn::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed();
}

void TdxTreeListColumn::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly) return;
    readOnly_ = readOnly;
    Changed();
}

bool TdxTreeListCheckColumn::Checked(const TdxTreeListNode& node) const {
    return node.Values(Index()).AsString() == ValueChecked;
}

// The first match wins, so a duplicate further down is never reached.
int TdxTreeListImageColumn::IndexOfValue(const std::string& value) const {
    for (int i = 0; i < Values.Count(); ++i) {
        if (Values[i] == value) return i;
    }
    return -1;
}

std::string TdxTreeListImageColumn::DescriptionOf(const std::string& value) const {
    const int i = IndexOfValue(value);
    return i >= 0 && i < Descriptions.Count() ? Descriptions[i] : std::string();
}

int TdxTreeListImageColumn::ImageIndexOf(const std::string& value) const {
    const int i = IndexOfValue(value);
    // The lists are filled separately and may differ in length, so the position is checked against
    // this one too.
    if (i < 0 || i >= ImageIndexes.Count()) return -1;
    return rtl::StrToIntDef(ImageIndexes[i], -1);
}

void TdxTreeListImageColumn::ClearEntries() {
    ImageIndexes.Clear();
    Values.Clear();
    Descriptions.Clear();
    Changed();
}

std::string TdxTreeListImageColumn::DisplayText(const rtl::Variant& value) const {
    const std::string text = value.AsString();
    if (!ShowDescription) return text;
    // A listed value without a description shows as empty text; only an unlisted one falls back to
    // itself.
    return IndexOfValue(text) >= 0 ? DescriptionOf(text) : text;
}

} // namespace treelist
