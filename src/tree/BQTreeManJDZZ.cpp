// The pouring norm items' check list: which related norm items some pouring item references.
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "tree/BQRowLinks.h"
#include "tree/BQTreeMan.h"
#include "tree/BQTypes.h"

namespace quantor {

namespace {

// Gathers the LinkIDs named in the usage of pouring norm items into JDZZRefIDs, without empty or
// repeated ones. CheckJDZZRations starts the walk at the data root; it descends through kinds up
// to ikContent, so nothing below a norm item is searched.
void CollectReferences(const iodata::TIoMemNode* Node, rtl::TStringList& IDs) {
    for (std::size_t i = 0; i < Node->Count(); ++i) {
        const iodata::TIoMemNode* child = Node->Child(i);
        const iodata::TBQItem* item = child->Item();
        if (!item) continue;
        if (item->Kind <= ikContent) {
            CollectReferences(child, IDs);
        } else if (item->Kind == ikRation &&
                   (item->SubType == iodata::stJDZZ || item->SubType == iodata::stJDZZAlt)) {
            for (const iodata::TBQResUsageItem& usage : item->ResUsage().Items)
                if (!usage.LinkID.empty() && IDs.IndexOf(usage.LinkID) < 0) IDs.Add(usage.LinkID);
        }
    }
}

} // namespace

void TBQTreeMan::CheckJDZZRations() {
    // Cleared before the root is looked up, so without a root the list ends empty.
    JDZZRefIDs.Clear();
    if (iodata::TIoMemNode* root = GetRootIoNode()) CollectReferences(root, JDZZRefIDs);
}

} // namespace quantor
