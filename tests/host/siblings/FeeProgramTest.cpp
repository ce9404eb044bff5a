/*
 * Evaluates small fee programs with stub amount sources and writes the results into a calculation
 * tree. EvalFeeProgram yields lines whose bases may use earlier lines, and WriteFeeLines then
 * stores them in the tree by code.
 */
#include "siblings/FeeProgram.h"

#include "frame/AppFuncs.h"
#include "iodata/CalcTree.h"

#include <gtest/gtest.h>

namespace {

using namespace siblings;

TEST(FeeProgram, BasesReferToEarlierLinesSourcesAndNumbers) {
    TFeeProgram p{9,
                  "test",
                  {
                      {"A", "a", "", 0, true},           // source 10
                      {"B", "b", "A+C-2", 50, true},     // (10 + 4 - 2) × 50 % = 6
                      {"D", "d", " A + B ", 100, false}, // 16, not in the price
                      {"E", "e", "D+NOPE", 10, true},    // unknown code counts 0 → 1.6
                  }};
    auto source = [](std::string_view code) { return code == "A" ? 10.0 : code == "C" ? 4.0 : 0.0; };
    const TFeeResult r = EvalFeeProgram(p, source, [](double v) { return quantor::RoundTo(2, v); });
    ASSERT_EQ(r.Lines.size(), 4u);
    EXPECT_DOUBLE_EQ(r.ValueOf("B"), 6);
    EXPECT_DOUBLE_EQ(r.ValueOf("D"), 16);
    EXPECT_DOUBLE_EQ(r.ValueOf("E"), 1.6);
    // 10 + 6 + 1.6: the flag on D keeps its 16 out of the sum, although E still uses D as its
    // base.
    EXPECT_DOUBLE_EQ(r.Sum, 17.6);
    EXPECT_DOUBLE_EQ(r.ValueOf("missing"), 0);
}

TEST(FeeProgram, WriteFeeLinesReusesNodesOfTheSameCode) {
    TFeeProgram p{1, "p", {{"GLF", "管理费", "RGF", 10, true}}};
    const TFeeResult r = EvalFeeProgram(
        p, [](std::string_view) { return 200.0; }, nullptr);
    iodata::TCalcTree tree;
    // GLF sits below another node, so a top count of 1 shows that the existing child was found and
    // rewritten, not added again at the top.
    tree.AddTop("RGF")->AddChild("GLF", "old")->Value = 1;
    WriteFeeLines(tree, r);
    EXPECT_EQ(tree.TopCount(), 1u);
    const auto* node = tree.FindByCode("GLF");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name, "管理费");
    EXPECT_EQ(node->Expr, "RGF");
    EXPECT_DOUBLE_EQ(node->Rate, 10);
    EXPECT_DOUBLE_EQ(node->Value, 20);
}

} // namespace
