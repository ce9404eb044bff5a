#pragma once
// TBQAddiFeeMan: the additional fees (子目增加费) of one norm item on the page "子目增加费":
// shows them in the page's grid (row i is fee i of the item's stream), takes edits of their
// cells, adds fees chosen from the additional-fee catalogue plug-in (suite/AddiFeeMng.h),
// deletes the focused one, and merges the catalogue's batch fees into a newly added norm item.
//
// Every change is bracketed by OnEditBracket (Begin true before, false after, on every path),
// which the window turns into one detail undo step, and reported by OnFeeChanged so that the
// norm item is recalculated. Without an item (or a focused row where one is needed) the
// commands do nothing. The plug-in is loaded for each use and unloaded after it; a missing
// plug-in, entry point or object ends the command quietly, the bracket closed.
#include "iodata/IoDataFwd.h"
#include "iodata/Tabletypes.h"
#include "rtl/Event.h"

#include <string>

namespace vcl {
class TComponent;
}
namespace treelist {
class TdxTreeList;
class TdxTreeListNode;
} // namespace treelist

namespace quantor {

class TIntfMod;

// The base kinds of a fee and their texts: 0 "市场人工费", 1 "定额人工费", 2 (and above)
// "定额人工费 + 分部增加人工费".
std::string BaseText(int Kind);
// 0 for "市场人工费", 1 for "定额人工费", 2 for any other text.
int BaseFromText(const std::string& Text);
// The texts of the base popup, in order.
const char* const* BaseTexts(int& Count);

// Whether a catalogue record may go to a norm item of the division DivisionID (empty: any)
// whose volume text is VolumeText ("volume;sub-volume"; empty: any).
bool AddiFeeRecFits(const iodata::TAddiFeeRec& Rec, const std::string& DivisionID,
                    const std::string& VolumeText);

// Grid columns of the page.
namespace afcol {
enum : int {
    Name,
    Base,
    CoefficientType,
    Rate,
    LabourRate,
    MaterialRate,
    MachineRate,
    Labour,
    Material,
    Machine
};
}

class TBQAddiFeeMan {
public:
    using TRow = treelist::TdxTreeListNode;
    explicit TBQAddiFeeMan(vcl::TComponent* Form) : Form(Form) {}

    vcl::TComponent* Form = nullptr;
    iodata::TBQItem* Item = nullptr;
    TIntfMod* OwnerModule = nullptr;
    iodata::TIoModule* ProjectModule = nullptr;
    treelist::TdxTreeList* Grid = nullptr;
    // The folder the plug-in is loaded from (absolute); the application folder's "plugins".
    std::string PluginFolder;
    // (fee or nullptr): after fees changed, were added or were deleted.
    rtl::TEvent<iodata::TBQRatAddiFeeItem*> OnFeeChanged;
    // (Sender, 0, Begin, ""): before and after each change.
    rtl::TEvent<vcl::TComponent*, int, bool, const std::string&> OnEditBracket;

    // One row per fee of the item, in stream order; nothing without an item.
    void ShowAddiFees();
    void FillAddiFeeRow(TRow* Row);
    // The fee's three amounts from the item's quantity and per-unit labour (unrounded; the
    // norm item's recalculation rounds them).
    void CalcAddiFee(iodata::TBQRatAddiFeeItem& Fee) const;
    // 增加: the fees the user picks in the plug-in's dialog, merged into the item.
    void SelectAddiFees();
    // 删除: the focused fee, without a question.
    void DeleteAddiFee();
    // The focused fee's base from the text; the owner module recalculates the focused item.
    void SetAddiFeeBase(const std::string& Text);
    // The plug-in's batch fees that fit DivisionID and the item's volume, merged into Item
    // (not saved here).
    void ApplyAddiFeeBatch(TIntfMod* Module, const std::string& DivisionID, iodata::TBQItem* NewItem);
    // Each fitting record updates the item's fee of its code or becomes a new fee; with
    // Notify, OnFeeChanged for each. False for an empty Fees.
    bool MergeAddiFees(iodata::TBQItem* Target, const iodata::TAddiFeeRecArray& Fees, bool Notify,
                       const std::string& DivisionID, const std::string& VolumeText);
    // The grid's edited event: the cell's value into the focused fee.
    void CommitFeeCell(treelist::TdxTreeList* Sender, TRow* Row);

    // The fee a row stands for; nullptr without an item or for a row past the stream.
    iodata::TBQRatAddiFeeItem* FeeOfRow(const TRow* Row) const;

private:
    class TBracket;
    // Loads the plug-in, makes the object of Mode, hands it the modules and runs Use; false
    // when the plug-in, its entry or the object is missing.
    template <class F> bool WithPlugin(int Mode, F&& Use);
};

} // namespace quantor
