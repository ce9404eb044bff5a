// The lists the library's pickers show: the divisions, and the norm items whose code begins
// with the text typed in the code cell. A double click on a row picks it.
#include "siblings/Library.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"

namespace siblings {

namespace {

// Builds the list inside Owner, with its columns in the order given. The first one has to be the
// code, because FocusedCode reads column 0.
treelist::TdxTreeList* MakeList(vcl::TWinControl& Owner, const char* Name,
                                std::initializer_list<std::pair<const char*, int>> Columns) {
    auto* list = vcl::Make<treelist::TdxTreeList>(&Owner);
    list->Name = Name;
    list->MultiSelect = false;
    list->ShowIndicator = false;
    list->HideSelection = false;
    list->SetAlign(vcl::alClient);
    list->SetParent(&Owner);
    for (const auto& [caption, width] : Columns) {
        treelist::TdxTreeListColumn* column = list->CreateColumn();
        column->SetCaption(caption);
        column->SetWidth(width);
        column->SetReadOnly(true);
    }
    // Nothing is typed here: the list only chooses.
    list->OnEditing.Set(
        [](treelist::TdxTreeList*, treelist::TdxTreeListNode*, bool& Allow) { Allow = false; });
    return list;
}

// Gives an empty string when no row has the focus; the double-click handlers take that as nothing
// to pick.
std::string FocusedCode(const treelist::TdxTreeList& List) {
    const treelist::TdxTreeListNode* row = List.FocusedNode();
    return row ? row->Strings(0) : std::string();
}

} // namespace

// The list has to exist before Fill runs, so the constructor fills it last.
TLibBranchPopup::TLibBranchPopup(TLibraryMod& Library) : lib_(Library) {
    list = MakeList(*this, "tlBranchPick", {{"编码", 70}, {"名称", 160}});
    list->OnDblClick.Set(
        [this](treelist::TdxTreeList*) {
            const std::string code = FocusedCode(*list);
            if (!code.empty()) Pick(code);
        },
        this);
    Fill();
}

// Replaces the rows with what Branches() answers now. Each division is added at the top level, so
// the list is flat whatever the depth of the division.
void TLibBranchPopup::Fill() {
    treelist::TUpdateGuard update(*list);
    list->Clear();
    for (const iodata::TBQRec& rec : Branches()) {
        treelist::TdxTreeListNode* row = list->Add();
        row->SetValues(0, rtl::Variant(rec.Code));
        row->SetValues(1, rtl::Variant(rec.Name));
    }
}

// Set up like the division list, but a pick hands over a list of codes, here with the focused one
// as its single element.
TLibRationPopup::TLibRationPopup(TLibraryMod& Library) : lib_(Library) {
    list = MakeList(*this, "tlRationPick", {{"编号", 70}, {"名称", 220}, {"单位", 50}});
    list->OnDblClick.Set(
        [this](treelist::TdxTreeList*) {
            const std::string code = FocusedCode(*list);
            if (!code.empty()) Pick({code}, true);
        },
        this);
    Fill();
}

// Replaces all rows with the current Candidates(). The guard lives until the method returns and so
// spans both the clearing and the refilling.
void TLibRationPopup::Fill() {
    treelist::TUpdateGuard update(*list);
    list->Clear();
    for (const iodata::TRationRec& rec : Candidates()) {
        treelist::TdxTreeListNode* row = list->Add();
        row->SetValues(0, rtl::Variant(rec.Code));
        row->SetValues(1, rtl::Variant(rec.Name));
        row->SetValues(2, rtl::Variant(rec.Unit));
    }
}

} // namespace siblings
