// The characteristics pane: characteristic texts filled from the norm items' names (numbered
// or plain, every bill item or the current one), each one undo step; the text typed in the
// memo stored when it is left, and only a text the user changed on an item that may be edited.
#include "../../props/PropsFixture.h"

#include "common/Dialogs.h"
#include "frame/InstBQ.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "tbx/TBX.h"
#include "tree/AttrTexts.h"
#include "tree/BQTreeMan.h"
#include "ui/BQAttrFrm.h"
#include "ui/BQMainFrm.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

using propstest::TBillBuilder;

class AttrPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        b.Open();
        pane = b.Module().MainForm()->GetAttrForm();
        ASSERT_NE(pane, nullptr);
        ASSERT_FALSE(b.Io().CanUndo());
    }
    std::string Attr(const std::string& name) { return b.Item(b.ID(name))->AttrText; }
    std::string NameOf(const std::string& name) { return b.Item(b.ID(name))->Name; }
    iodata::TIoMemNode* Node(const std::string& name) {
        return b.Module().GetMemTree()->FindNode(b.ID(name));
    }
    void Leave(const std::string& typed) {
        pane->memAtrrCon->SetText(typed);
        pane->memAtrrCon->OnExit(pane->memAtrrCon);
    }

    TBillBuilder b;
    quantor::TBQAttrForm* pane = nullptr;
};

TEST_F(AttrPaneTest, NameListsRunDepthFirstThroughContentsAndMainMaterials) {
    int counter = 0;
    // B3: the norm item, then its main material.
    EXPECT_EQ(quantor::RationNameList(Node("B3"), true, counter),
              "1、" + NameOf("N3") + "\r\n2、" + NameOf("M1"));
    EXPECT_EQ(counter, 2);
    counter = 0;
    // B1's norm item sits under its work content; the content's own name is no part of it.
    EXPECT_EQ(quantor::RationNameList(Node("B1"), false, counter), NameOf("N1"));
    counter = 0;
    EXPECT_EQ(quantor::RationNameList(Node("X1"), true, counter), "");
    EXPECT_EQ(quantor::RationNameList(nullptr, true, counter), "");
    EXPECT_EQ(quantor::JoinLines(" a \r\n\r\n b\n", false), " a \r\n b");
    EXPECT_EQ(quantor::JoinLines(" a \r\n\r\n b\n", true), "a\r\nb");
}

TEST_F(AttrPaneTest, FillingEveryBillItemIsOneStepAndNoKeepsTheTextsTyped) {
    ASSERT_TRUE(b.Click(b.ID("B2")));
    b.Dialogs().QueueAnswer(common::mrYes);
    ASSERT_TRUE(pane->btnDistillAttrSeq->Enabled());
    pane->btnDistillAttrSeq->Click();
    EXPECT_EQ(Attr("B1"), "1、" + NameOf("N1"));
    EXPECT_EQ(Attr("B2"), "1、" + NameOf("N2"));
    EXPECT_EQ(Attr("B3"), "1、" + NameOf("N3") + "\r\n2、" + NameOf("M1"));
    EXPECT_EQ(pane->memAtrrCon->Text(), Attr("B2")) << "the pane shows the filled text";
    ASSERT_TRUE(b.Io().Undo());
    EXPECT_EQ(Attr("B1"), "");
    EXPECT_EQ(Attr("B3"), "");
    EXPECT_FALSE(b.Io().CanUndo()) << "one step";

    // No: only blank texts are filled, plain.
    iodata::TBQItem* b1 = b.Item(b.ID("B1"));
    b1->AttrText = "土壤类别：三类土";
    ASSERT_TRUE(b1->Save());
    b.Dialogs().QueueAnswer(common::mrNo);
    pane->BtnDistillAttr->Click();
    EXPECT_EQ(Attr("B1"), "土壤类别：三类土");
    EXPECT_EQ(Attr("B2"), NameOf("N2"));

    // Cancel: nothing.
    b.Dialogs().QueueAnswer(common::mrCancel);
    const std::string before = Attr("B3");
    pane->btnDistillAttrSeq->Click();
    EXPECT_EQ(Attr("B3"), before);
}

TEST_F(AttrPaneTest, RefreshFromANormItemRowFillsItsBillItem) {
    ASSERT_TRUE(b.Click(b.ID("N3")));
    ASSERT_TRUE(pane->btnRatRefAttrs->Enabled());
    pane->btnRatRefAttrs->Click();
    EXPECT_EQ(Attr("B3"), "1、" + NameOf("N3") + "\r\n2、" + NameOf("M1"));
    EXPECT_EQ(Attr("B2"), "");
}

TEST_F(AttrPaneTest, LeavingTheMemoStoresOnlyAChangedTextOfAnEditableItem) {
    iodata::TBQItem* b1 = b.Item(b.ID("B1"));
    b1->AttrText = "土壤类别：三类土\r\n\r\n弃土运距：5km\r\n";
    b1->Attrs().Items.push_back(std::make_unique<iodata::TBqAttrItem>());
    b1->Attrs().Items.back()->Name = "土壤类别";
    b1->Attrs().Items.back()->Value = "三类土";
    ASSERT_TRUE(b1->Save());
    ASSERT_FALSE(b.Io().CanUndo());
    ASSERT_TRUE(b.Click(b.ID("B1")));
    ASSERT_EQ(pane->Item(), b1);
    EXPECT_EQ(pane->memAtrrCon->Text(), "土壤类别：三类土\r\n弃土运距：5km");

    // Left as shown: the stored text (with its blank lines) stays, no step.
    Leave(pane->memAtrrCon->Text());
    EXPECT_EQ(b1->AttrText, "土壤类别：三类土\r\n\r\n弃土运距：5km\r\n");
    EXPECT_FALSE(b.Io().CanUndo());

    // Bid state: the memo is read-only and a text put there is not stored.
    b.Module().MainForm()->SetTenderState(2);
    EXPECT_TRUE(pane->memAtrrCon->ReadOnly());
    EXPECT_FALSE(pane->btnDistillAttrSeq->Enabled());
    Leave("改过");
    EXPECT_EQ(b1->AttrText, "土壤类别：三类土\r\n\r\n弃土运距：5km\r\n");
    EXPECT_FALSE(b.Io().CanUndo());
    b.Module().MainForm()->SetTenderState(0);

    // Typed: stored trimmed as one step; an emptied text clears the characteristics' values.
    Leave("  弃土运距：8km  ");
    EXPECT_EQ(b1->AttrText, "弃土运距：8km");
    EXPECT_TRUE(b.Io().CanUndo());
    Leave("");
    EXPECT_EQ(b1->AttrText, "");
    EXPECT_EQ(b1->Attrs().Items.front()->Value, "");

    // A norm item's row shows its bill item.
    ASSERT_TRUE(b.Click(b.ID("N1")));
    EXPECT_EQ(pane->Item(), b1);
}

} // namespace
