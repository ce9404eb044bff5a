// The host's calls by name of the operations that take records: a chain of records for the
// standard-project picker and a component with its resources, each read from plain words.
#include "contract/IntfBQ.h"
#include "contract/IntfBQCalls.h"
#include "iodata/Tabletypes.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a bill and copies what a call hands over, because the checks run after the call
// has returned.
class TRecordingBQ : public quantor::TIntfBQ {
public:
    bool AddBQItems(const iodata::TBQRecArray& Items, const std::string& Text, bool All,
                    std::intptr_t) override {
        items = Items;
        text = Text;
        all = All;
        return true;
    }
    bool AddComponentBQ(const iodata::TEMRec& Rec) override {
        component = Rec;
        return true;
    }
    iodata::TBQRecArray items;
    std::string text;
    bool all = false;
    iodata::TEMRec component;
};

// Gives false both for an unknown name and for a call that refuses its arguments. Only the call
// itself can fill the error text, so an unknown name leaves it as the caller had it.
bool RunCall(TRecordingBQ& m, const char* name, const std::vector<std::string>& args, std::string& error) {
    const quantor::TBQCall* call = quantor::FindBQCall(name);
    if (!call) return false;
    EXPECT_EQ(quantor::CheckBQCallArgs(*call, args), "");
    std::string answer;
    return call->Run(m, args, answer, error);
}

TEST(BQCalls, AChainReadsLevelCodeAndNameAndABadRecordIsRefused) {
    TRecordingBQ m;
    std::string error;
    // The first word is the yes/no flag, the second the text, and each further word one record. A
    // record is split at its first two colons only, and its code may be empty.
    ASSERT_TRUE(RunCall(m, "AddBQItems", {"yes", "清单库", "1::桩基工程", "2:010301001:方桩: 预制"}, error));
    ASSERT_EQ(m.items.size(), 2u);
    EXPECT_TRUE(m.all);
    EXPECT_EQ(m.text, "清单库");
    EXPECT_EQ(m.items[0].Level, 1);
    EXPECT_EQ(m.items[0].Code, "");
    EXPECT_EQ(m.items[0].Name, "桩基工程");
    EXPECT_EQ(m.items[1].Code, "010301001");
    EXPECT_EQ(m.items[1].Name, "方桩: 预制") << "a name keeps its colons";
    // In turn: a level that is no number, a single colon, a record without a name, and a negative
    // level.
    for (const char* bad : {"x:1:name", "1:nocolon", "1::", "-1::a"}) {
        TRecordingBQ other;
        error.clear();
        EXPECT_FALSE(RunCall(other, "AddBQItems", {"1", "t", bad}, error)) << bad;
        // The message has to quote the offending record, so the caller can tell which one of a
        // chain was refused.
        EXPECT_NE(error.find(bad), std::string::npos) << bad;
        EXPECT_TRUE(other.items.empty()) << bad;
    }
}

TEST(BQCalls, AComponentReadsItsResourcesAsCodeAndQuantity) {
    TRecordingBQ m;
    std::string error;
    // Three plain words come first, then any resources as code and quantity split by a colon.
    ASSERT_TRUE(RunCall(m, "AddComponentBQ", {"EM-1", "组件", "安装", "01010101:2.5", "R:2"}, error));
    EXPECT_EQ(m.component.Key, "EM-1");
    EXPECT_EQ(m.component.ContentName, "安装");
    ASSERT_EQ(m.component.Resources.size(), 2u);
    EXPECT_EQ(m.component.Resources[0].Code, "01010101");
    EXPECT_EQ(m.component.Resources[0].Quantity, 2.5);
    // A resource needs a numeric quantity and, as the next call shows, a code before the colon.
    EXPECT_FALSE(RunCall(m, "AddComponentBQ", {"k", "n", "", "01010101:lots"}, error));
    EXPECT_FALSE(RunCall(m, "AddComponentBQ", {"k", "n", "", ":2"}, error));
}

} // namespace
