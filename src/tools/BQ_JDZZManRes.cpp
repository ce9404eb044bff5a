// The pouring manager's resource side: the text a produced material is asked for by, and the
// materials that a production yields under another code.
#include "contract/AppConsts.h"
#include "contract/AppRules.h"
#include "iodata/BQItemTable.h"
#include "iodata/ResSumTable.h"
#include "suite/LibraryModule.h"
#include "tools/BQ_JDZZMan.h"
#include "tree/BQTreeMan.h"

namespace quantor {

// The item's own code is the default and stays when there is no library or when the original usage
// already lists ResCode. Otherwise each conversion that added norm items is scanned to the end,
// and a later hit overwrites an earlier one: if added norm items B1 and B2 both contain the
// material, the answer is "[B2] name".
std::string TBQ_JDZZMan::DescriptionText(const iodata::TBQItem& Item, const std::string& ResCode,
                                         const std::string& ResName) const {
    std::string code = Item.Code;
    suite::TLibraryModule* lib = TreeMan ? TreeMan->LibraryIntf : nullptr;
    // A material the library's norm item does not have came with a conversion that added a
    // norm item: the material is that norm item's (the last one that has it).
    if (lib && Item.OrgResUsage().FindCode(ResCode) < 0) {
        for (const iodata::TBQConvItem& conv : Item.ConvList().Items) {
            if (conv.Type != iodata::ctAddRations) continue;
            for (const std::string& added : conv.AddedRations) {
                iodata::TRatResRecArray resources;
                lib->GetRationResources(added, resources);
                for (const iodata::TRatResRec& r : resources)
                    if (r.Code == ResCode) code = added;
            }
        }
    }
    return "[" + code + "] " + ResName;
}

bool TBQ_JDZZMan::ApplyReplacements(iodata::TBQItem* Item, double Quantity,
                                    const std::vector<TReplacement>& List) {
    TBQTreeMan* man = TreeMan;
    iodata::TResSumTable* table = man->ResSumTable;
    const int slot = ModuleResIndex(BQModuleID);
    bool changed = false;
    for (const TReplacement& r : List) {
        iodata::TBQResUsageStream& usage = Item->ResUsage();
        const int at = usage.FindCode(r.OldCode);
        if (at < 0) continue;
        iodata::TBQResUsageItem& entry = usage.Items[static_cast<std::size_t>(at)];
        // Usage is per unit of the item, so the share to move is usage times quantity: 2.5 at
        // quantity 4 takes 10 from the old resource and gives 10 to the new one.
        const double amount = entry.Usage * Quantity;
        iodata::TResSum* now = nullptr;
        if (table) {
            // The record is sought from the most direct link to the loosest: cached object, then
            // ID, then code. If none is found, nothing is subtracted, but the new resource still
            // receives the amount.
            iodata::TResSum* old = entry.ResObject;
            if (!old && !entry.ResID.empty()) old = table->FindID(entry.ResID);
            if (!old) old = table->FindCode(r.OldCode);
            if (old && !table->Modify(*old, slot, -amount)) {
                man->FailCommand(std::string());
                return changed;
            }
            iodata::TResourceRec rec = r.NewRes;
            rec.Quantity = amount;
            now = table->AppendByRec(rec, slot);
            if (!now) {
                man->FailCommand(std::string());
                return changed;
            }
        }
        // The code and ID come from the record the table returned, not from the request. Without a
        // table the entry keeps the requested code and has neither ID nor object.
        entry.Code = now ? now->Code : r.NewRes.Code;
        entry.ResID = now ? now->ID : std::string();
        entry.ResObject = now;
        changed = true;
        // Merging comes after the entry has its new code, because it works on the codes now in the
        // list. The entry reference is not used past this point, and the next replacement searches
        // the list afresh.
        if (!r.OldCode.empty() && !r.NewRes.Code.empty()) {
            usage.CombinUsage();
            usage.CombinRelationQty(r.OldCode, r.NewRes.Code);
        }
    }
    return changed;
}

void TBQ_JDZZMan::ReplaceResource(iodata::TBQItem* Item, const std::string& OldCode,
                                  const iodata::TResourceRec& Res, const std::string& RelatedID) {
    TBQTreeMan* man = TreeMan;
    if (man->OnResCodeEntered && !Res.Code.empty() && OldCode != Res.Code) {
        bool ok = false;
        man->OnResCodeEntered(man, Item, OldCode, Res, ok);
    }
    // The handler's ok flag is not consulted; whether the new code is now in the usage decides
    // which code gets linked.
    if (RelatedID.empty()) return;
    // The usage holding the new code when the resource usage took it, else the old one.
    const std::string code = Item->ResUsage().FindCode(Res.Code) >= 0 ? Res.Code : OldCode;
    LinkUsage(Item, code, RelatedID);
    // LinkUsage has set the relation under the new code; this sets it under the old one too, for
    // an original usage that still lists the material that way.
    if (code != OldCode) Item->OrgResUsage().SetRelationRatID(OldCode, RelatedID);
}

// An empty ID or a code missing from the current usage leaves both usages untouched, so an
// existing link is not erased.
void TBQ_JDZZMan::LinkUsage(iodata::TBQItem* Item, const std::string& Code, const std::string& RelatedID) {
    const int at = Item->ResUsage().FindCode(Code);
    if (at < 0 || RelatedID.empty()) return;
    Item->ResUsage().Items[static_cast<std::size_t>(at)].LinkID = RelatedID;
    Item->OrgResUsage().SetRelationRatID(Code, RelatedID);
}

} // namespace quantor
