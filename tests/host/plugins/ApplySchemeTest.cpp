// The scheme-tidying plug-in as the bill module loads it: bill items take the name and unit of
// the standard project's bill item with the same library code; rows that already agree, other
// kinds and unknown codes are not reported; a file that is not a standard project answers -1.
#include "suite/ApplyScheme.h"
#include "common/PluginLoader.h"
#include "iodata/BQItemKind.h"
#include "iodata/StandTree.h"
#include "rtl/FileIO.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using TChange = std::tuple<int, std::string, std::string>;

void Record(void* Context, int Index, const char* Name, const char* Unit) {
    static_cast<std::vector<TChange>*>(Context)->emplace_back(Index, Name, Unit);
}

std::unique_ptr<iodata::TBQItemStandTree::TNode> Node(int Kind, const std::string& Code,
                                                      const std::string& Name, const std::string& Unit) {
    auto node = std::make_unique<iodata::TBQItemStandTree::TNode>();
    node->Item = std::make_unique<iodata::TBQItem>();
    node->Item->Kind = Kind;
    node->Item->Code = Code;
    node->Item->Name = Name;
    node->Item->Unit = Unit;
    return node;
}

class ApplySchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = loader.Load<TApplySchemeTable>(suite::kApplySchemeName, suite::kApplySchemeEntry,
                                                suite::kApplySchemeVersion);
        ASSERT_TRUE(plugin) << loader.LastError();
        iodata::TBQItemStandTree stand;
        auto division = Node(iodata::ikBranch, "0101", "土石方工程", "");
        division->Children.push_back(Node(iodata::ikBQ, "010101001001", "平整场地", "m2"));
        division->Children.push_back(Node(iodata::ikBQ, "010101002001", "挖一般土方", "m3"));
        division->Children.push_back(Node(iodata::ikBQ, "010101002002", "挖一般土方(二)", "m2"));
        stand.Top().push_back(std::move(division));
        ASSERT_TRUE(stand.SaveToFile(file)) << stand.LastError();
    }
    void TearDown() override { ::unlink(file.c_str()); }

    int Tidy(const std::vector<TApplySchemeBill>& bills, const std::string& standFile) {
        return plugin->Tidy(bills.data(), static_cast<int>(bills.size()), standFile.c_str(), 0, &Record,
                            &changes);
    }

    common::TPluginLoader loader{std::string(QUANTOR_BIN_DIR) + "/plugins"};
    common::TPlugin<TApplySchemeTable> plugin;
    std::string file = ::testing::TempDir() + "/apply-scheme-" + std::to_string(::getpid()) + ".sbq";
    std::vector<TChange> changes;
};

TEST_F(ApplySchemeTest, BillItemsTakeNameAndUnitOfTheirLibraryCode) {
    const std::vector<TApplySchemeBill> bills{
        {iodata::ikBranch, "010101001", "土方", ""},            // a division: never
        {iodata::ikBQ, "010101001005", "场地平整(自编)", "项"}, // another serial, same library code
        {iodata::ikBQ, "010101002", "挖一般土方", "m3"},        // agrees already
        {iodata::ikBQ, "010301001", "预制钢筋混凝土方桩", "m"}, // not in the standard project
        {iodata::ikBQ, "0101", "短", ""},                       // no library code
        {iodata::ikBQ, "010101002003", "挖土", "m3"},           // the first of a code held twice
    };
    EXPECT_EQ(Tidy(bills, file), 2);
    EXPECT_EQ(changes, (std::vector<TChange>{{1, "平整场地", "m2"}, {5, "挖一般土方", "m3"}}));
}

TEST_F(ApplySchemeTest, AFileThatIsNotAStandardProjectReportsNothing) {
    const std::string bogus = file + ".txt";
    rtl::WriteFileAtomic(bogus, "not a template");
    const std::vector<TApplySchemeBill> bills{{iodata::ikBQ, "010101001001", "x", "y"}};
    EXPECT_EQ(Tidy(bills, bogus), -1);
    EXPECT_EQ(Tidy(bills, file + ".missing"), -1);
    EXPECT_TRUE(changes.empty());
    ::unlink(bogus.c_str());
}

} // namespace
