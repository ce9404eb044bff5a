/*
 * Checks the exported functions of the module library and the module object behind them. Each test
 * builds its own HostHarness and asserts Loaded() before it uses the info record, symbols or
 * module. GetInfo and the GetInstMod factory are called directly through pointers cast from
 * Symbol, while the wiring and closing tests work on the module the harness holds.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "contract/AppTypes.h"
#include "support/HostHarness.h"

namespace {

TEST(Exports, GetInfoFillsIdentityAndLeavesTheHostField) {
    testsupport::HostHarness h;
    ASSERT_TRUE(h.Loaded()) << h.Error();
    const quantor::TModuleInfo& info = h.Info();
    EXPECT_EQ(info.ID, 120);
    EXPECT_EQ(info.Reserved, 0);
    EXPECT_EQ(info.HostData, testsupport::HostHarness::HostDataMark);
    EXPECT_EQ(std::string(info.Caption), "分部分项模块");
    EXPECT_EQ(std::string(info.EntryName), "GetInstMod");
}

TEST(Exports, GetInfoWritesNoMoreThanItsFourFields) {
    testsupport::HostHarness h;
    ASSERT_TRUE(h.Loaded()) << h.Error();
    auto getInfo = reinterpret_cast<quantor::TGetInfoProc>(h.Symbol("GetInfo"));
    ASSERT_NE(getInfo, nullptr);
    // The guard array has byte alignment, so it starts right where the info record ends and
    // catches a write just past it.
    struct Guarded {
        quantor::TModuleInfo info;
        unsigned char after[16];
    } g;
    // Fills record and guard with one known byte; HostData still reading 0x5C5C5C5C shows that
    // none of its four bytes was written.
    std::memset(&g, 0x5C, sizeof g);
    getInfo(&g.info);
    EXPECT_EQ(g.info.HostData, 0x5C5C5C5Cu);
    for (unsigned char c : g.after)
        EXPECT_EQ(c, 0x5C);
    getInfo(nullptr); // refused quietly
}

TEST(Exports, FactoryCreatesAFreshBillModuleEachCall) {
    testsupport::HostHarness h;
    ASSERT_TRUE(h.Loaded()) << h.Error();
    auto factory = reinterpret_cast<quantor::TGetInstModProc>(h.Symbol("GetInstMod"));
    ASSERT_NE(factory, nullptr);
    // The caller owns what the factory returns. Both objects live at once, so different addresses
    // prove separate instances, and both are deleted before the harness goes.
    std::unique_ptr<quantor::TIntfMod> a(factory());
    std::unique_ptr<quantor::TIntfMod> b(factory());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->ModuleID, 120); // set by the post-construction step, from the most derived class
    EXPECT_EQ(a->GetModuleID(), 120);
    EXPECT_NE(dynamic_cast<quantor::TIntfBQ*>(a.get()), nullptr);
    EXPECT_EQ(a->FindModule(120), a.get()); // no document, no host
    EXPECT_EQ(a->FindModule(150), nullptr);
}

TEST(Exports, HarnessWiresTheContractFieldsAndFreesTheModule) {
    testsupport::HostHarness h;
    ASSERT_TRUE(h.Loaded()) << h.Error();
    quantor::TIntfBQ* m = h.Module();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Host, &h.Host());
    EXPECT_EQ(m->Document, &h.Document());
    EXPECT_EQ(m->IoModule, nullptr);
    EXPECT_EQ(h.Document().FindModule(120), m);
    m->DoMoveStateChanged(nullptr, 3);
    EXPECT_EQ(h.MoveStateEvents(), 1);
    // From here on m is not used; the result is read through the harness.
    h.FreeModule();
    EXPECT_EQ(h.DestroyEvents(), 1);
    EXPECT_EQ(h.Module(), nullptr);
}

TEST(Exports, ModuleObjectAnswersWhatItAlreadyImplements) {
    testsupport::HostHarness h;
    ASSERT_TRUE(h.Loaded()) << h.Error();
    quantor::TIntfBQ* m = h.Module();
    bool keyed = false;
    // Set before the page closes, so the later check can tell a cleared handler from one that was
    // never there.
    h.Document().OnModuleKeyDown.Set(
        [&](vcl::TComponent*, std::uint16_t&, suite::TShiftState) { keyed = true; });
    EXPECT_TRUE(m->Close());
    EXPECT_TRUE(m->Deactivate());
    EXPECT_FALSE(h.Document().OnModuleKeyDown.Assigned()); // the key handler goes with the page
    EXPECT_FALSE(keyed);
}

} // namespace
