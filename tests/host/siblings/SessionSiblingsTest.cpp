// The reference host's siblings as the bill module finds them in a session.
#include "app/HostSession.h"
#include "contract/IntfBQ.h"
#include "frame/AppOption.h"
#include "siblings/MeasureItems.h"
#include "siblings/OnlineQuote.h"
#include "siblings/PricingScheme.h"
#include "siblings/RationAdjust.h"

#include "SiblingFixture.h"
#include "rtl/IniFile.h"

#include <gtest/gtest.h>

namespace {

// Starts a session as the host does and looks up the siblings by number. The session is declared
// last and so destroyed first, while the options and the project it was given still exist.
TEST(SessionSiblings, EverySiblingIsReachableByItsIDAndLinkedToTheBill) {
    siblingtest::TProject project;
    rtl::TMemIniFile projectStore, userStore;
    quantor::TProjectOptions projectOptions(&projectStore);
    quantor::TUserOptions userOptions(&userStore);
    host::THostSession session;
    const host::TSessionContext context{project.io.get(), &projectOptions, &userOptions, project.Path()};
    ASSERT_TRUE(session.Start(std::string(QUANTOR_BIN_DIR) + "/libquantor.so", context)) << session.Error();
    // Open comes after a successful Start; the lookups below need both.
    ASSERT_TRUE(session.Open()) << session.Error();

    auto& doc = session.Document();
    // The cast gives null for a missing module as well as for one of another type, so one check
    // covers both. For this module the test also follows its link back to the bill module.
    auto* adjust = dynamic_cast<siblings::TRationAdjustMod*>(doc.FindModule(10102));
    ASSERT_NE(adjust, nullptr);
    EXPECT_EQ(adjust->BQModule, session.Module());
    EXPECT_NE(dynamic_cast<siblings::TPricingSchemeMod*>(doc.FindModule(10105)), nullptr);
    EXPECT_NE(dynamic_cast<siblings::TOnlineQuoteMod*>(doc.FindModule(10112)), nullptr);
    EXPECT_NE(dynamic_cast<siblings::TMeasureItemsMod*>(doc.FindModule(122)), nullptr);
}

} // namespace
