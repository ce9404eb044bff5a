/*
 * Builds the lines of the library guide from the database and shows them as a tree. GuideEntries
 * flattens chapters and entries into one list in which Level alone carries the nesting; Fill turns
 * those levels back into parent and child rows, so a line has to come after the chapter it belongs
 * to. Before comparing codes, Fill lets GuideLookupCode cut a project's bill code down to the form
 * the library uses. The grid's columns are reached by the index constants, in the filling as well
 * as in FocusedCode.
 */
#include "siblings/LibraryGuide.h"

#include "iodata/IoStatement.h"
#include "rtl/Variant.h"
#include "treelist/DxTreeList.h"
#include "treelist/DxTreeListColumn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <map>
#include <vector>

namespace siblings {

namespace {

constexpr int kCodeColumn = 0, kNameColumn = 1, kUnitColumn = 2;

// The chapters of one library and the entries of each, walked depth first.
struct TChapterTree {
    struct TChapter {
        std::string Code, Name;
        std::vector<std::string> Children; // chapter IDs, in library order
        std::vector<TLibraryDatabase::TGuideEntry> Entries;
    };
    // Keyed by chapter ID. A parent or chapter reference that is no key here puts its chapter or
    // entry at the top level.
    std::map<std::string, TChapter> Chapters;
    std::vector<std::string> Tops;

    // Emits the chapter itself, then its sub-chapters with all they hold, then its own entries. An
    // ID that is not in Chapters adds nothing.
    void Walk(const std::string& ID, int Level, std::vector<TLibraryDatabase::TGuideEntry>& Out,
              int Depth) const {
        const auto it = Chapters.find(ID);
        // Bounded: a chapter cycle in a damaged library ends the walk.
        if (it == Chapters.end() || Depth > 64) return;
        Out.push_back({Level, true, it->second.Code, it->second.Name, {}});
        for (const std::string& child : it->second.Children)
            Walk(child, Level + 1, Out, Depth + 1);
        // Copied, because the walk is const and the stored entries carry Level 0; the real level
        // is known only here. The entries follow the sub-chapters, yet their Level + 1 still leads
        // Fill back to this chapter.
        for (TLibraryDatabase::TGuideEntry entry : it->second.Entries) {
            entry.Level = Level + 1;
            Out.push_back(std::move(entry));
        }
    }
};

} // namespace

std::vector<TLibraryDatabase::TGuideEntry> TLibraryDatabase::GuideEntries(int Lib) {
    std::vector<TGuideEntry> out;
    // With no library open the list is empty, which Fill shows as an empty grid.
    if (!db_) return out;
    if (Lib == 3) {
        iodata::TStatement q(db_, "SELECT code, name, unit FROM resource ORDER BY code");
        while (q.Step())
            out.push_back({0, false, std::string(q.Text(0)), std::string(q.Text(1)), std::string(q.Text(2))});
        return out;
    }
    if (Lib != 1 && Lib != 2) return out;
    TChapterTree tree;
    iodata::TStatement chapters(
        db_, "SELECT id, parent_id, code, name FROM chapter WHERE lib = ?1 ORDER BY seq, id");
    chapters.Bind(1, Lib);
    // Parents are resolved in a second pass, since a chapter may be read before its parent. The
    // vector also keeps the order by seq, which the map, sorted by ID, would lose.
    std::vector<std::pair<std::string, std::string>> links; // (id, parent)
    while (chapters.Step()) {
        const std::string id(chapters.Text(0));
        tree.Chapters[id] = {std::string(chapters.Text(2)), std::string(chapters.Text(3)), {}, {}};
        links.emplace_back(id, std::string(chapters.Text(1)));
    }
    for (const auto& [id, parent] : links) {
        auto it = tree.Chapters.find(parent);
        // A chapter that names itself as parent counts as a top one; as its own child it would
        // never be reached from Tops.
        if (it != tree.Chapters.end() && parent != id)
            it->second.Children.push_back(id);
        else
            tree.Tops.push_back(id);
    }
    iodata::TStatement entries(
        db_, Lib == 1 ? "SELECT code, name, unit, chapter_id FROM bq_item ORDER BY seq, code"
                      : "SELECT code, name, unit, chapter_id FROM ration ORDER BY seq, code");
    while (entries.Step()) {
        auto it = tree.Chapters.find(std::string(entries.Text(3)));
        TGuideEntry entry{0, false, std::string(entries.Text(0)), std::string(entries.Text(1)),
                          std::string(entries.Text(2))};
        if (it != tree.Chapters.end())
            it->second.Entries.push_back(std::move(entry));
        else
            out.push_back(std::move(entry)); // an entry without a chapter stays at the top
    }
    std::vector<TGuideEntry> walked;
    for (const std::string& top : tree.Tops)
        tree.Walk(top, 0, walked, 0);
    // Here out holds just the entries without a chapter, so they follow the whole tree at Level 0.
    walked.insert(walked.end(), out.begin(), out.end());
    return walked;
}

// Works on bill codes made of digits alone; other modes and codes with any other character come
// back unchanged. The order of the steps matters: "00010101001001" (14 digits) loses its mark and
// becomes "010101001001", which the next step cuts to "010101001". "00010101001" (11 digits,
// marked but without serial) gives the same nine digits through the last step.
std::string GuideLookupCode(int Mode, const std::string& Code) {
    if (Mode != 0 || Code.find_first_not_of("0123456789") != std::string::npos) return Code;
    std::string code = Code;
    if (code.size() == 14 && code.starts_with("00")) code.erase(0, 2); // marked, with its serial
    if (code.size() == 12) code.resize(9);
    if (code.size() == 11 && code.starts_with("00")) code.erase(0, 2);
    return code;
}

TLibraryGuideForm::TLibraryGuideForm() {
    Name = "LibraryGuideForm";
    SetCaption("项目指引");
    SetPosition(vcl::poScreenCenter);
    SetBounds(0, 0, 560, 420);

    auto* top = vcl::Make<vcl::TPanel>(this);
    top->Name = "pnlTop";
    top->SetAlign(vcl::alTop);
    top->SetBounds(0, 0, 560, 26);
    top->SetBevelOuter(vcl::bvNone);
    top->SetParent(this);
    lbLibrary = vcl::Make<vcl::TLabel>(this);
    lbLibrary->Name = "lbLibrary";
    lbLibrary->SetBounds(8, 6, 540, 16);
    lbLibrary->SetParent(top);

    auto* bottom = vcl::Make<vcl::TPanel>(this);
    bottom->Name = "pnlBottom";
    bottom->SetAlign(vcl::alBottom);
    bottom->SetBounds(0, 384, 560, 36);
    bottom->SetBevelOuter(vcl::bvNone);
    bottom->SetParent(this);
    btnClose = vcl::Make<vcl::TButton>(this);
    btnClose->Name = "btnClose";
    btnClose->SetCaption("关闭");
    btnClose->SetBounds(468, 5, 80, 26);
    btnClose->SetModalResult(vcl::mrCancel);
    btnClose->SetCancel(true);
    btnClose->SetParent(bottom);

    tlGuide = vcl::Make<treelist::TdxTreeList>(this);
    tlGuide->Name = "tlGuide";
    tlGuide->SetAlign(vcl::alClient);
    // The form's height of 420 is shared out as 26 for the top panel, 358 for the grid and 36 for
    // the bottom panel.
    tlGuide->SetBounds(0, 26, 560, 358);
    tlGuide->SetParent(this);
    // The order of these captions has to match kCodeColumn, kNameColumn and kUnitColumn.
    for (const auto& [caption, width] :
         {std::pair{"编码", 160}, std::pair{"名称", 300}, std::pair{"单位", 70}}) {
        treelist::TdxTreeListColumn* column = tlGuide->CreateColumn<treelist::TdxTreeListColumn>();
        column->SetCaption(caption);
        column->SetWidth(width);
    }
}

void TLibraryGuideForm::Fill(TLibraryDatabase& Database, int Mode, const std::string& Library,
                             const std::string& Code) {
    // Mode 1 reads Lib 2 and Mode 2 reads Lib 3; any other mode falls back to the bill library,
    // Lib 1.
    const int lib = Mode == 1 ? 2 : Mode == 2 ? 3 : 1;
    lbLibrary->SetCaption((lib == 1 ? "清单库: " : lib == 2 ? "定额库: " : "工料机库: ") + Library);
    tlGuide->Clear();
    const std::string wanted = GuideLookupCode(Mode, Code);
    std::vector<treelist::TdxTreeListNode*> parents; // by level
    treelist::TdxTreeListNode* found = nullptr;
    for (const TLibraryDatabase::TGuideEntry& entry : Database.GuideEntries(lib)) {
        // parents holds the chapters open above the current line. After chapters at levels 0 and 1
        // it has two nodes; an entry at level 1 cuts it to one and so hangs under the first
        // chapter. A level may exceed the last chapter's by one at most, otherwise resize would
        // pad with null nodes.
        parents.resize(static_cast<std::size_t>(entry.Level));
        treelist::TdxTreeListNode* row = parents.empty() ? tlGuide->Add() : parents.back()->AddChild();
        row->SetValues(kCodeColumn, rtl::Variant(entry.Code));
        row->SetValues(kNameColumn, rtl::Variant(entry.Name));
        row->SetValues(kUnitColumn, rtl::Variant(entry.Unit));
        if (entry.Chapter) parents.push_back(row);
        // The first matching entry wins. Chapters are passed over even if their code is equal, and
        // an empty code matches nothing.
        if (!found && !entry.Chapter && !wanted.empty() && entry.Code == wanted) found = row;
    }
    treelist::TdxTreeListNode* focus = found ? found : tlGuide->TopNode();
    // Neither a match nor a top node means the grid has no rows, so there is nothing to focus.
    if (!focus) return;
    focus->MakeVisible();
    focus->SetFocused(true);
    focus->SetSelected(true);
}

std::string TLibraryGuideForm::FocusedCode() const {
    const treelist::TdxTreeListNode* row = tlGuide->FocusedNode();
    return row ? row->Strings(kCodeColumn) : std::string();
}

} // namespace siblings
