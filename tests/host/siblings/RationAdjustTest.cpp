/*
 * Checks how a view made by TRationAdjustMod multiplies a norm item's resource usages by factors
 * per resource type, and how it takes them back. Each adjustment is known by an ID, and the view
 * saves its changes to the project file, so tests compare the item in memory with a copy loaded
 * again. The fixture opens the library, creates the item through the usage manager and then gives
 * it to the view. The ByUser calls also report undo steps and ask for recalculation through
 * callbacks.
 */
#include "siblings/RationAdjust.h"
#include "rtl/StringList.h"
#include "siblings/Library.h"
#include "siblings/ResUsage.h"

#include "SiblingFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using siblings::TRationAdjustMod;
using siblings::TRationAdjustViewImpl;

// Five (mode, factor) entries: labour, material, machine, main material, equipment.
suite::TAdjustFactors Factors(double labour, double material, double machine, double mainMat = 1,
                              double equipment = 1, int mode = 3) {
    suite::TAdjustFactors f;
    const double values[] = {labour, material, machine, mainMat, equipment};
    for (int k = 0; k < 5; ++k) {
        // Modes sit at even indexes and factors right after them, so labour 1.1 with mode 3 fills
        // Values[0] = 3 and Values[1] = 1.1. One mode is used for all five types.
        f.Values[2 * k] = mode;
        f.Values[2 * k + 1] = values[k];
    }
    return f;
}

// A project with the norm item A4-1 (labour 00010101 11.8, materials 04010101 5.236,
// 80010001 2.36, 34110101 1.05, machine 99050001 0.39) and the adjustment view on it.
class RationAdjustTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.OpenLibrary(siblingtest::CopySampleLibrary(libDir))) << lib.LastError();
        usage.Library = &lib;
        usage.ProjectOptions = &prec.options;
        usage.SetIoModule(project.io.get());
        ASSERT_TRUE(usage.Open());
        auto manager = usage.GetUsageManager();
        iodata::TBQItem* raw = nullptr;
        // The resource list passed in is empty, so the item's consumptions come from the library,
        // which must be open by now. The new item comes back through raw, and the fixture takes
        // ownership of it.
        manager->CreateRation(project.Items(), "A4-1", "7", 1, 10, "", raw, {}, 0, 0);
        item.reset(raw);
        ASSERT_NE(item, nullptr);
        adjust.Library = &lib;
        auto form = adjust.CreateUsageForm();
        view.reset(dynamic_cast<TRationAdjustViewImpl*>(form.release()));
        ASSERT_NE(view, nullptr);
        view->SetItem(item.get());
    }

    // Keyed by resource code, so two entries with the same code would show only the last one's
    // usage.
    std::map<std::string, double> Usage(const iodata::TBQItem& i) const {
        std::map<std::string, double> m;
        for (const auto& u : i.ResUsage().Items)
            m[u.Code] = u.Usage;
        return m;
    }
    // Loads a separate copy from the project, so it shows what was saved and not what the view
    // holds. A missing item is recorded as a failure and gives an empty map.
    std::map<std::string, double> Stored() const {
        auto stored = project.Items()->LoadItem(item->ID);
        EXPECT_NE(stored, nullptr);
        return stored ? Usage(*stored) : std::map<std::string, double>{};
    }

    // Destruction runs in reverse order: the view goes before the item it points to, and both go
    // before the modules, the project and the library folder.
    testsupport::TempDir libDir;
    siblingtest::TProject project;
    siblingtest::TPrecisionStore prec{3, 2, 2};
    siblings::TLibraryMod lib;
    siblings::TResUsageMod usage;
    TRationAdjustMod adjust;
    std::unique_ptr<iodata::TBQItem> item;
    std::unique_ptr<TRationAdjustViewImpl> view;
};

TEST_F(RationAdjustTest, ViewShowsTheItemAndItsAdjustments) {
    EXPECT_EQ(view->Caption(), "定额调整");
    EXPECT_EQ(view->ItemLabel()->Caption(), "A4-1 砖基础 水泥砂浆M5");
    EXPECT_EQ(view->AdjustList()->Count(), 0);
    // The row filter rejects the item while it has no adjustment and accepts it after ApplyAdjust
    // below.
    EXPECT_FALSE(view->RationRowShown(item.get(), nullptr, 0));
    view->ApplyAdjust("9999998", Factors(1.1, 1.015, 1));
    ASSERT_EQ(view->AdjustList()->Count(), 1);
    EXPECT_EQ(view->AdjustList()->Item(0), "9999998 调整");
    EXPECT_TRUE(view->RationRowShown(item.get(), nullptr, 0));
    view->SetItem(nullptr);
    EXPECT_EQ(view->AdjustList()->Count(), 0);
    // A refresh of another item leaves the view alone; a forced one shows it.
    view->RefreshItem(item.get(), false);
    EXPECT_EQ(view->Item(), nullptr);
    view->RefreshItem(item.get(), true);
    EXPECT_EQ(view->Item(), item.get());
}

// Each step's usage, in memory and in the file, is the unadjusted usage times the product of
// the adjustments kept: a repeated ID replaces, cancelling takes exactly its factors back.
TEST_F(RationAdjustTest, ApplyReplaceCombineAndCancel) {
    // Taken before the first step, and every step is measured against it. Labour 11.8 becomes
    // 12.98 with factor 1.1, and replacing that with 1.2 gives 14.16, not 11.8 × 1.1 × 1.2 =
    // 15.576.
    const auto org = Usage(*item);
    // The steps run on one item, so their order matters, and the last three columns describe the
    // state after the step rather than its own factors.
    struct Step {
        const char* what;
        bool apply;
        const char* id;
        suite::TAdjustFactors factors;
        double labour, material, machine; // expected combined factors
    } steps[] = {
        {"small building", true, "9999998", Factors(1.1, 1.015, 1), 1.1, 1.015, 1},
        {"same ID again replaces", true, "9999998", Factors(1.2, 1, 1), 1.2, 1, 1},
        {"a second adjustment combines", true, "5", Factors(1, 2, 0.5), 1.2, 2, 0.5},
        {"mode 0 leaves a type alone", true, "6", Factors(3, 3, 3, 1, 1, 0), 1.2, 2, 0.5},
        {"cancel the first", false, "9999998", {}, 1, 2, 0.5},
        {"cancel an unknown ID", false, "77", {}, 1, 2, 0.5},
        {"cancel the rest", false, "5", {}, 1, 1, 1},
        {"cancel the last", false, "6", {}, 1, 1, 1},
    };
    for (const auto& s : steps) {
        if (s.apply)
            view->ApplyAdjust(s.id, s.factors);
        else
            view->CancelAdjust(s.id);
        const std::map<std::string, double> expected = {
            {"00010101", org.at("00010101") * s.labour},   {"04010101", org.at("04010101") * s.material},
            {"80010001", org.at("80010001") * s.material}, {"34110101", org.at("34110101") * s.material},
            {"99050001", org.at("99050001") * s.machine},
        };
        // The maps are compared without a tolerance, so a rounding residue left by applying and
        // cancelling would fail here.
        EXPECT_EQ(Usage(*item), expected) << s.what;
        EXPECT_EQ(Stored(), expected) << s.what;
    }
    // ID 6 never altered a usage, so usages alone cannot show that it was cancelled; the empty
    // list does.
    EXPECT_TRUE(item->ConvList().Items.empty());
    EXPECT_EQ(Usage(*item), org);
}

TEST_F(RationAdjustTest, AddedResourcesAndOtherKindsAreLeftAlone) {
    // The entry goes into ResUsage but not into OrgResUsage. It stays at 2.5 although the main
    // material factor is 2, while labour doubles from 11.8 to 23.6.
    item->ResUsage().Add({}, 2.5, "01010101"); // main material the user added
    view->ApplyAdjust("1", Factors(2, 2, 2, 2, 2));
    EXPECT_DOUBLE_EQ(Usage(*item).at("01010101"), 2.5);
    EXPECT_DOUBLE_EQ(Usage(*item).at("00010101"), 23.6);

    iodata::TBQItem bill = *item;
    bill.Kind = 3;
    view->SetItem(&bill);
    const auto before = Usage(bill);
    view->ApplyAdjust("2", Factors(5, 5, 5));
    EXPECT_EQ(Usage(bill), before);
    // The one entry is adjustment 1, which came along with the copied item; 2 was not added.
    EXPECT_EQ(bill.ConvList().GetCount(), 1u);
    EXPECT_FALSE(view->ApplyByUser("2", Factors(5, 5, 5)));
}

TEST_F(RationAdjustTest, UserApplyIsOneDetailStepAndAsksForRecalculation) {
    std::vector<std::string> calls;
    // The view passes its Tag on as the page number, which gives the 4 in the expected calls.
    view->Tag = 4;
    view->OnDetailUndo = [&](vcl::TComponent* sender, int page, bool begin, const std::string& caption) {
        EXPECT_EQ(sender, view.get());
        calls.push_back(std::to_string(page) + (begin ? " begin " : " end ") + caption);
    };
    view->OnUsageChanged = [&](const rtl::TStringList* ids) {
        ASSERT_EQ(ids->Count(), 1);
        calls.push_back("usage " + ids->Strings(0));
    };
    EXPECT_TRUE(view->ApplyByUser("1", Factors(1.5, 1, 1)));
    EXPECT_TRUE(view->CancelByUser("1"));
    // Cancelling what is not there changes nothing and asks for nothing.
    EXPECT_FALSE(view->CancelByUser("1"));
    // The usage request follows the end of the step, so recalculation is not part of it. The
    // second cancel still opens and closes a step, but no usage request comes after it.
    const std::vector<std::string> expected = {"4 begin 定额调整",     "4 end ", "usage " + item->ID,
                                               "4 begin 取消定额调整", "4 end ", "usage " + item->ID,
                                               "4 begin 取消定额调整", "4 end "};
    EXPECT_EQ(calls, expected);
}

TEST_F(RationAdjustTest, ReduceRatesAreStoredOnTheItem) {
    // A combined rate is set first to show that storing separate rates resets it to 0.
    item->ResUsage().LaborMachineReduceRate = 0.3;
    view->SetReduceRates(item.get(), 0.05, 0.08);
    auto stored = project.Items()->LoadItem(item->ID);
    ASSERT_NE(stored, nullptr);
    EXPECT_DOUBLE_EQ(stored->ResUsage().GetLaborReduceRate(), 0.05);
    EXPECT_DOUBLE_EQ(stored->ResUsage().GetMachineReduceRate(), 0.08);
    EXPECT_DOUBLE_EQ(stored->ResUsage().GetLaborMachineReduceRate(), 0);
    view->SetReduceRates(nullptr, 1, 2); // no item: nothing
}

TEST_F(RationAdjustTest, AViewThatOutlivesItsModuleCountsEveryResourceAsMaterial) {
    std::unique_ptr<TRationAdjustViewImpl> orphan;
    {
        TRationAdjustMod gone;
        orphan.reset(dynamic_cast<TRationAdjustViewImpl*>(gone.CreateUsageForm().release()));
    }
    const auto org = Usage(*item);
    orphan->SetItem(item.get());
    // Only the material factor differs from 1, so labour and machine can double only if they are
    // counted as material.
    orphan->ApplyAdjust("1", Factors(1, 2, 1));
    for (const auto& [code, value] : Usage(*item))
        EXPECT_DOUBLE_EQ(value, org.at(code) * 2) << code;
}

TEST(RationAdjustFactors, TextRoundTripsAndBadTextIsRefused) {
    const auto f = Factors(1.1, 1.015, 0.1, 1, 1);
    suite::TAdjustFactors back;
    ASSERT_TRUE(TRationAdjustMod::ParseFactorText(TRationAdjustMod::FactorText(f), back));
    // Compared exactly, so the text has to carry enough digits for 1.015 to come back as the same
    // number.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(back.Values[i], f.Values[i]) << i;
    // Exactly ten numbers are accepted; too few, too many, a non-number and a trailing separator
    // are refused.
    for (const char* bad :
         {"", "1;2;3", "1;2;3;4;5;6;7;8;9;x", "1;2;3;4;5;6;7;8;9;10;11", "1;2;3;4;5;6;7;8;9;"}) {
        // Parsing must not write into the target before the whole text is accepted: "1;2;3" would
        // otherwise leave 2 where 1.1 stood.
        suite::TAdjustFactors untouched = f;
        EXPECT_FALSE(TRationAdjustMod::ParseFactorText(bad, untouched)) << bad;
        EXPECT_EQ(untouched.Values[1], f.Values[1]) << bad;
    }
}

} // namespace
