/*
 * Turns the damage record of a bill item into a message for the user and tells callers when to
 * keep their hands off stored figures. The message text doubles as the test: RefuseDamagedItem
 * treats an empty one as "not damaged" and otherwise shows it.
 */
#include "tree/BQDamage.h"

#include "common/Dialogs.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"

#include <string_view>

namespace quantor {

namespace {

// The stream's name as the window calls it.
const char* StreamCaption(std::string_view Stream) {
    struct TCaption {
        const char* Stream;
        const char* Caption;
    };
    static const TCaption captions[] = {
        {"CostCalc", "费用"},      {"ResUsage", "工料机含量"}, {"OrgResUsage", "原始含量"},
        {"LinkUsage", "关联含量"}, {"RatAddiFee", "附加费"},   {"Express", "工程量表达式"},
        {"Attrs", "项目特征"},     {"Contents", "工作内容"},   {"Relations", "关联关系"},
        {"ConvList", "换算信息"},  {"BasePrice", "基价"},
    };
    // The comparison is by content, as Stream is a string_view; the table holds plain C strings.
    for (const TCaption& c : captions)
        if (Stream == c.Stream) return c.Caption;
    return "数据";
}

} // namespace

std::string DamagedItemMessage(const iodata::TBQItem& Item) {
    const iodata::TBQItemDamage damage = Item.Damage();
    if (!damage) return {};
    std::string label = Item.Code;
    // The separating space is added only when both code and name are present, so an item without a
    // code is quoted by its name alone.
    if (!Item.Name.empty()) label += (label.empty() ? "" : " ") + Item.Name;
    return "「" + label + "」的" + StreamCaption(damage.Stream) + "数据已损坏，不能修改，也不参与计算。\n(" +
           damage.What + ": " + damage.Message + ")";
}

// True means the user has already seen the reason, so the caller just stops.
bool RefuseDamagedItem(const iodata::TBQItem* Item) {
    if (!Item) return false;
    const std::string message = DamagedItemMessage(*Item);
    if (message.empty()) return false;
    common::ShowErrorMsg(message);
    return true;
}

// Looks one level down only. A damaged grandchild does not hold this node back: the child between
// them keeps its stored figures, and this node can still be summed from those.
bool KeepsStoredFigures(const iodata::TIoMemNode* Node) {
    if (!Node) return false;
    if (const iodata::TBQItem* item = Node->Item(); item && item->Damaged()) return true;
    for (std::size_t i = 0; i < Node->Count(); ++i)
        if (const iodata::TBQItem* child = Node->Child(i)->Item(); child && child->Damaged()) return true;
    return false;
}

} // namespace quantor
