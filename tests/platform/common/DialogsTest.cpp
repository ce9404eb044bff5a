/*
 * Drives the global dialog functions through two replaceable services, one that answers from a
 * queue and one that answers from fixed defaults and writes text lines. Apart from the filter
 * parser test, a test creates a service, installs it with a TDialogServiceGuard and then calls
 * ShowQueryMsg, ExecOpenDlg and the like, which reach the service installed last. Answers have to
 * be queued or set before the box that uses them. The results are read back from the return
 * values, from the service's log or from the output stream.
 */
#include "common/Dialogs.h"
#include "common/BatchDialogService.h"
#include "common/ScriptedDialogService.h"
#include "rtl/Error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace common;

TEST(ScriptedDialogs, QueriesTakeQueuedAnswersInOrderAndAreLogged) {
    TScriptedDialogService s;
    TDialogServiceGuard guard(s);
    // One answer is used up by each query box, in call order, so the three boxes below empty the
    // queue and PendingAnswers drops to 0. The error and information boxes that follow take
    // nothing from it.
    s.QueueAnswers({mrYes, mrNo, mrCancel});
    EXPECT_EQ(ShowQueryMsg("确实要清除工程量吗？"), mrYes);
    EXPECT_EQ(ShowQueryMsg("是否清空子目工程量？"), mrNo);
    EXPECT_EQ(ShowQueryMsg("保存吗?", true, "标题"), mrCancel);
    EXPECT_EQ(s.PendingAnswers(), 0);
    ShowErrorMsg("不能直接删除子目添加费或降效费用");
    ShowInforMsg("完成", "信息");

    const std::vector<TDialogLogEntry>& log = s.Log();
    // Three queries plus one error and one information box make 5 entries. The size is asserted
    // fatally because the indexing below would run past the end of a shorter log.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].Kind, TMsgKind::Query);
    EXPECT_EQ(log[0].Caption, QueryCaption);
    EXPECT_EQ(log[0].Buttons, TQueryButtons::YesNo);
    EXPECT_EQ(log[0].Answer, mrYes);
    EXPECT_EQ(log[2].Caption, "标题");
    // The third query passed true as its second argument, which adds the Cancel button; the first
    // one left it out and was logged as YesNo.
    EXPECT_EQ(log[2].Buttons, TQueryButtons::YesNoCancel);
    EXPECT_EQ(log[3].Kind, TMsgKind::Error);
    EXPECT_EQ(log[3].Caption, ErrorCaption);
    EXPECT_EQ(log[4].Kind, TMsgKind::Information);
    EXPECT_EQ(log[4].Caption, "信息");
    EXPECT_EQ(s.Texts(TMsgKind::Query),
              (std::vector<std::string>{"确实要清除工程量吗？", "是否清空子目工程量？", "保存吗?"}));
    EXPECT_EQ(s.Unscripted(), 0);
}

TEST(ScriptedDialogs, UnscriptedBoxesGetTheCautiousFallbackAndAreCounted) {
    TScriptedDialogService s;
    TDialogServiceGuard guard(s);
    // Nothing is queued, so the box falls back to its most careful button: No where there are two
    // buttons, Cancel where there are three.
    EXPECT_EQ(ShowQueryMsg("a"), mrNo);
    EXPECT_EQ(ShowQueryMsg("b", true), mrCancel);
    std::string name = "initial";
    EXPECT_FALSE(ExecOpenDlg("*.QEXS", "", "/x", name));
    EXPECT_EQ(name, "initial");
    // Two queries and one file dialog ran without a script. The cancelled file dialog also has to
    // leave the caller's name as it was.
    EXPECT_EQ(s.Unscripted(), 3);
}

TEST(ScriptedDialogs, AnswerOutsideTheButtonsCountsAsRefusal) {
    TScriptedDialogService s;
    TDialogServiceGuard guard(s);
    // The first value is a real answer but not a button of a yes/no box, so it turns into No. The
    // values 1 and 42 match no button of the three-button box and turn into Cancel.
    s.QueueAnswers({mrCancel, 1, 42});
    EXPECT_EQ(ShowQueryMsg("yes/no box has no cancel"), mrNo);
    EXPECT_EQ(ShowQueryMsg("x", true), mrCancel);
    EXPECT_EQ(ShowQueryMsg("y", true), mrCancel);
}

TEST(ScriptedDialogs, FileDialogsPassTheRequestAndHandBackTheQueuedName) {
    TScriptedDialogService s;
    TDialogServiceGuard guard(s);
    // Every file dialog takes one entry from this queue, and a cancel is an entry too. The order
    // here therefore has to match the open, open, save, save calls below.
    s.QueueFile("/p/块文件/a.blc");
    s.QueueFileCancel();
    s.QueueFile("/p/模板");
    s.QueueFile("/p/x.sbq");

    std::string name;
    EXPECT_TRUE(ExecOpenDlg("blc", "", "/p/块文件", name, "打开"));
    EXPECT_EQ(name, "/p/块文件/a.blc");
    name = "keep";
    EXPECT_FALSE(ExecOpenDlg("blc", "", "/p", name));
    EXPECT_EQ(name, "keep");
    name = "";
    EXPECT_TRUE(ExecSaveDlg("模板文件(*.sbq)|*.sbq", "SBQ", "/p", name, "保存标准项目"));
    EXPECT_EQ(name, "/p/模板.SBQ"); // the default extension goes on a name without one
    // The name still holds the result of the previous save, so it goes in as the initial name and
    // is checked in the log at the end.
    EXPECT_TRUE(ExecSaveDlg("模板文件(*.sbq)|*.sbq", ".SBQ", "/p", name));
    EXPECT_EQ(name, "/p/x.sbq"); // a name with an extension keeps it

    const std::vector<TDialogLogEntry>& log = s.Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].Kind, TMsgKind::OpenDialog);
    EXPECT_EQ(log[0].Caption, "打开");
    EXPECT_EQ(log[0].Request.InitialDir, "/p/块文件");
    // A cancelled file dialog is logged with answer 0, and it still takes its place in the log.
    EXPECT_EQ(log[1].Answer, 0);
    EXPECT_EQ(log[2].Kind, TMsgKind::SaveDialog);
    EXPECT_EQ(log[2].Request.DefaultExt, "SBQ");
    EXPECT_EQ(log[2].Request.FileName, "");
    EXPECT_EQ(log[3].Request.DefaultExt, "SBQ");       // leading dot dropped
    EXPECT_EQ(log[3].Request.FileName, "/p/模板.SBQ"); // the initial name goes in
}

TEST(SaveDialog, DefaultExtensionRules) {
    struct Case {
        const char* chosen;
        const char* ext;
        const char* expected;
    };
    // An extension counts only when text follows the last dot and the dot is neither first in the
    // file name nor in a folder name. Thus "/a/b." gains "blc" without a second dot, while
    // "/a/b.txt" stays although the default is QEXS. An empty default adds nothing.
    const Case cases[] = {
        {"/a/b", "blc", "/a/b.blc"},
        {"/a/b.", "blc", "/a/b.blc"},
        {"/a.d/b", "blc", "/a.d/b.blc"}, // a dot in a folder name is no extension
        {"/a/.hidden", "blc", "/a/.hidden.blc"},
        {"/a/b.QEXS", "QEXS", "/a/b.QEXS"},
        {"/a/b.txt", "QEXS", "/a/b.txt"},
        {"/a/b", "", "/a/b"},
    };
    for (const Case& c : cases) {
        // A new service for each case keeps an unused queue entry from reaching the next case.
        TScriptedDialogService s;
        TDialogServiceGuard guard(s);
        s.QueueFile(c.chosen);
        std::string name;
        ASSERT_TRUE(ExecSaveDlg("", c.ext, "", name));
        EXPECT_EQ(name, c.expected) << c.chosen << " + " << c.ext;
    }
}

TEST(DialogService, GuardsNestAndRestore) {
    // The address is kept, not a copy, because the last check asks whether the very same service
    // object is back.
    TDialogService* before = &DialogService();
    // Both services are declared outside the guarded blocks, so they outlive their guards and
    // their logs can still be read after the guards are gone.
    TScriptedDialogService outer, inner;
    {
        TDialogServiceGuard g1(outer);
        {
            TDialogServiceGuard g2(inner);
            ShowInforMsg("inner");
        }
        ShowInforMsg("outer");
    }
    EXPECT_EQ(&DialogService(), before);
    EXPECT_EQ(inner.Texts(TMsgKind::Information), std::vector<std::string>{"inner"});
    EXPECT_EQ(outer.Texts(TMsgKind::Information), std::vector<std::string>{"outer"});
}

TEST(BatchDialogs, AnswerStatedDefaultsAndWriteEveryBoxAsOneLine) {
    std::ostringstream out;
    TBatchDialogService b(out);
    TDialogServiceGuard guard(b);
    EXPECT_EQ(ShowQueryMsg("确实要清除工程量吗？"), mrNo);
    EXPECT_EQ(ShowQueryMsg("继续?", true), mrCancel);
    std::string name = "x";
    EXPECT_FALSE(ExecOpenDlg("blc", "", "/p", name, "打开块"));
    EXPECT_EQ(name, "x");
    // The line break in the message comes out as " / ", which keeps the rule of one output line
    // for each box.
    ShowErrorMsg("第一行\n第二行");
    EXPECT_EQ(out.str(), "[query] 确认: 确实要清除工程量吗？ -> no\n"
                         "[query] 确认: 继续? -> cancel\n"
                         "[open] 打开块: blc -> cancelled\n"
                         "[error] 错误: 第一行 / 第二行\n");
}

TEST(BatchDialogs, StatedAnswersCanBeChangedButOnlyToButtonsOfTheBox) {
    std::ostringstream out;
    TBatchDialogService b(out);
    TDialogServiceGuard guard(b);
    b.SetYesNoAnswer(mrYes);
    b.SetYesNoCancelAnswer(mrNo);
    // The save answer has no extension, so the default one of the dialog is added: "/out/bill"
    // with "QEXS" gives "/out/bill.QEXS".
    b.SetSaveFileAnswer("/out/bill");
    EXPECT_EQ(ShowQueryMsg("q"), mrYes);
    EXPECT_EQ(ShowQueryMsg("q", true), mrNo);
    std::string name;
    EXPECT_TRUE(ExecSaveDlg("*.QEXS", "QEXS", "", name));
    EXPECT_EQ(name, "/out/bill.QEXS");
    // Cancel is no button of a yes/no box, and 0 is no button of either box, so both setters throw
    // instead of storing the value.
    EXPECT_THROW(b.SetYesNoAnswer(mrCancel), rtl::EPlatformError);
    EXPECT_THROW(b.SetYesNoCancelAnswer(0), rtl::EPlatformError);
    EXPECT_EQ(ShowQueryMsg("q"), mrYes); // a refused change leaves the answer as it was
}

TEST(DialogFilter, AcceptsTheFormsCallersWrite) {
    struct Case {
        const char* filter;
        std::vector<TDialogFilter> expected;
    };
    // Descriptions and masks alternate, separated by bars, and one mask field may hold several
    // masks split by semicolons. A text without a bar is its own description, and a bare extension
    // gains the "*." prefix. A description without a mask is dropped, whether it is last, as
    // "dangling", or followed by an empty field, as "A" in "A||B|*.b".
    const Case cases[] = {
        {"blc", {{"blc", {"*.blc"}}}},
        {".blc", {{".blc", {"*.blc"}}}},
        {"*.QEXS", {{"*.QEXS", {"*.QEXS"}}}},
        {"模板文件(*.sbq)|*.sbq", {{"模板文件(*.sbq)", {"*.sbq"}}}},
        {"工程(*.a;*.b)|*.a; *.b|全部|*.*", {{"工程(*.a;*.b)", {"*.a", "*.b"}}, {"全部", {"*.*"}}}},
        {"A|*.a|dangling", {{"A", {"*.a"}}}},
        {"A||B|*.b", {{"B", {"*.b"}}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<TDialogFilter> got = ParseDialogFilter(c.filter);
        ASSERT_EQ(got.size(), c.expected.size()) << c.filter;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Description, c.expected[i].Description) << c.filter;
            EXPECT_EQ(got[i].Masks, c.expected[i].Masks) << c.filter;
        }
    }
}
