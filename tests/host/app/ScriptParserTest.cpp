/*
 * Checks the script language by parsing text and comparing words, commands and exact error
 * messages; no command is carried out here. The tests move from small to large and back: one line
 * split into words, a whole text turned into numbered commands, bad lines refused, then the
 * helpers that take apart dialog, drag, expect and key words. Cases sit in tables walked by a
 * loop, so a new rule is a new row. The loops print a case's input on failure, because the source
 * line is the same for every row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ScriptParser.h"

namespace {

using Words = std::vector<std::string>;

TEST(ScriptParser, SplitsWordsQuotesAndComments) {
    struct Case {
        const char* line;
        Words words;
    } cases[] = {
        {"type name 土方", {"type", "name", "土方"}},
        {"  type\tname   \"土石方 工程\"  ", {"type", "name", "土石方 工程"}},
        {"type name \"\"", {"type", "name", ""}},
        {R"(type name "a \"b\" c\\d")", {"type", "name", "a \"b\" c\\d"}},
        {"type name \"# not a comment\" # a comment", {"type", "name", "# not a comment"}},
        {"click C#   # C# is one word", {"click", "C#"}},
        {"# only a comment", {}},
        {"   ", {}},
        {"save\r", {"save"}},
    };
    for (const Case& c : cases) {
        Words words;
        std::string error;
        // A blank or comment-only line counts as success with no words, so the return value alone
        // does not tell whether the line holds a command.
        ASSERT_TRUE(host::SplitScriptLine(c.line, words, error)) << c.line << ": " << error;
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ScriptParser, ReadsCommandsWithTheirLines) {
    std::vector<host::TScriptCommand> commands;
    host::TScriptError error;
    // The escape \xBF ends at '#' because that is no hex digit; a letter from a to f in its place
    // would be taken into the escape.
    ASSERT_TRUE(host::ParseScript("\xEF\xBB\xBF# edits\r\n\r\nFOCUS path 1/2\r\n  PRESS Enter ctrl+b\nsave",
                                  commands, error))
        << error.Message;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].Line, 3);
    // The command name is lowered from "FOCUS", while arguments keep their case, as "Enter" does
    // below.
    EXPECT_EQ(commands[0].Name, "focus");
    EXPECT_EQ(commands[0].Args, (Words{"path", "1/2"}));
    EXPECT_EQ(commands[1].Line, 4);
    EXPECT_EQ(commands[1].Args, (Words{"Enter", "ctrl+b"}));
    EXPECT_EQ(commands[2].Line, 5);
    // The last line has no line end and is still read as a command.
    EXPECT_TRUE(commands[2].Args.empty());
}

// The whole message is compared, so its wording is part of what the parser promises. Changing a
// usage text or a list of allowed words means changing the row here too.
TEST(ScriptParser, RefusesABadLineWithItsNumberAndKeepsNothing) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"save\nfrobnicate", 2, "unknown command \"frobnicate\""},
        {"save now", 1, "wrong number of arguments: save"},
        {"\n\ntype quantity", 3, "wrong number of arguments: type COLUMN TEXT"},
        {"press", 1, "wrong number of arguments: press KEY..."},
        {"press Enter Hyper+X", 1, "unknown key \"Hyper+X\""},
        {"press Ctrl+", 1, "unknown key \"Ctrl+\""},
        {"focus id 3", 1, "unknown way to find a row \"id\" (code, name, path or control)"},
        {"focus path 1//2", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"1//2\""},
        {"focus path 0", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"0\""},
        {"focus path 1/x", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"1/x\""},
        {"grid \"\"", 1, "an empty grid name"},
        {"undo 0", 1, "a count is a whole number from 1: \"0\""},
        {"redo -1", 1, "a count is a whole number from 1: \"-1\""},
        {"show xml", 1, "unknown format \"xml\" (table, full, csv or json)"},
        {"answer maybe", 1, "unknown answer \"maybe\" (yes, no, cancel or file)"},
        {"answer file", 1, "answer file needs a PATH or cancel"},
        {"answer yes please", 1, "wrong number of arguments: answer yes|no|cancel"},
        {"select code", 1, "wrong number of arguments: select code|name|path ROW..."},
        {"select path 1 1/0", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"1/0\""},
        {"select id 1", 1, "unknown way to find a row \"id\" (code, name or path)"},
        {"dialog maybe", 1, "unknown button \"maybe\" (ok or cancel)"},
        {"dialog ok edtName", 1, "a control is set as NAME=VALUE or NAME[ROW,COLUMN]=VALUE: \"edtName\""},
        {"dialog ok =1", 1, "a control is set as NAME=VALUE or NAME[ROW,COLUMN]=VALUE: \"=1\""},
        {"dialog ok grid[1]=2", 1, "a control is set as NAME=VALUE or NAME[ROW,COLUMN]=VALUE: \"grid[1]=2\""},
        {"dialog ok grid[a,1]=2", 1,
         "a control is set as NAME=VALUE or NAME[ROW,COLUMN]=VALUE: \"grid[a,1]=2\""},
        {"drag code 01 onto 02", 1, "drag ROW to ROW: \"to\" expected, not \"onto\""},
        {"drag path 1 to detail 1 ctrl x", 1,
         "wrong number of arguments: drag code|name|path ROW to [bill|detail|NAME] ROW [ctrl]"},
        {"drag path 1 to x/y", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"x/y\""},
        {"option nobody Precision Qty 2", 1, "unknown option store \"nobody\" (project or user)"},
        {"option \"\" Qty 2", 1, "an empty option section or key"},
        {"call Frobnicate", 1, "the module has no operation \"Frobnicate\""},
        {"call ClearPrices", 1, "ClearPrices takes MODE"},
        {"call ClearPrices two", 1, "\"two\" is not a whole number"},
        {"call SumFormworkSupport now", 1, "SumFormworkSupport takes no arguments"},
        {"call Recalculate 1 0 maybe", 1, "\"maybe\" is not 1, 0, true or false"},
        {"expect ROOT width 3", 1,
         "expect ROW COLUMN VALUE: no printed column \"width\" (level, kind, code, name, unit, quantity, "
         "price, total, ...)"},
        {"expect ROOT total", 1, "wrong number of arguments: expect ROW COLUMN VALUE"},
        {"click \"\"", 1, "an empty item name"},
        {"save\ntype name \"open", 2, "a quoted word has no closing quote"},
        {"type name \"a\"b", 1, "a closing quote must end its word"},
        {"type name a\"b\"", 1, "a quote may only begin a word"},
        {"type name \"a\\n\"", 1, "inside quotes a backslash stands only before \" or \\"},
        {"save\ntype name \xC0\xAF", 2, "the line is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        std::vector<host::TScriptCommand> commands;
        host::TScriptError error;
        EXPECT_FALSE(host::ParseScript(c.script, commands, error)) << c.script;
        EXPECT_EQ(error.Line, c.line) << c.script;
        EXPECT_EQ(error.Message, c.message) << c.script;
        // In "save\nfrobnicate" the first line is good, yet nothing may be left in the list: a
        // caller never gets the first half of a refused script.
        EXPECT_TRUE(commands.empty()) << c.script;
    }
}

TEST(ScriptParser, ReadsTheWordsOfDialogDragAndExpectLines) {
    host::TDialogSetting cell;
    // The blank after the comma is accepted, and the row and column come out as the numbers
    // written, with no shift.
    ASSERT_TRUE(host::ParseDialogSetting("tlGrid[2, 3]=a=b", cell));
    EXPECT_EQ(cell.Control, "tlGrid");
    EXPECT_TRUE(cell.Cell);
    EXPECT_EQ(cell.Row, 2);
    EXPECT_EQ(cell.Column, 3);
    EXPECT_EQ(cell.Value, "a=b"); // the first '=' ends the name
    host::TDialogSetting plain;
    // An '=' with nothing behind it sets an empty value; a name without any '=' is refused, as
    // "dialog ok edtName" shows above.
    ASSERT_TRUE(host::ParseDialogSetting("保留小数=", plain));
    EXPECT_EQ(plain.Control, "保留小数");
    EXPECT_FALSE(plain.Cell);
    EXPECT_EQ(plain.Value, "");

    struct DragCase {
        Words args;
        // Empty when the arguments name no grid after "to".
        const char* grid;
        const char* row;
        bool ctrl;
    } drags[] = {
        {{"code", "01", "to", "02"}, "", "02", false},
        {{"code", "01", "to", "02", "ctrl"}, "", "02", true},
        {{"code", "01", "to", "detail", "A1-1"}, "detail", "A1-1", false},
        {{"code", "01", "to", "detail", "A1-1", "Ctrl"}, "detail", "A1-1", true},
        {{"name", "a", "to", "ctrl"}, "", "ctrl", false}, // a row named ctrl
    };
    // The words after "to" decide the reading. One word is the row, even if it is "ctrl". Of two,
    // a final ctrl in either case is the flag, so "02 ctrl" is row 02; otherwise they are grid and
    // row, as in "detail A1-1".
    for (const DragCase& c : drags) {
        host::TDragTarget t;
        ASSERT_TRUE(host::ParseDragTarget(c.args, t)) << c.row;
        EXPECT_EQ(t.Grid, c.grid) << c.row;
        EXPECT_EQ(t.Row, c.row);
        EXPECT_EQ(t.Ctrl, c.ctrl) << c.row;
    }

    // The column may come before the row.
    for (const Words& args : {Words{"ROOT", "total", "2568.90"}, Words{"total", "ROOT", "2568.90"}}) {
        host::TExpectation e;
        // "total" is recognised as a column and "ROOT" is not, so both orders must fill the same
        // fields.
        ASSERT_TRUE(host::ParseExpectation(args, e));
        EXPECT_EQ(e.Row, "ROOT");
        EXPECT_EQ(e.Column, "total");
        EXPECT_EQ(e.Value, "2568.90");
    }
}

// A name that cannot be read gives scNone instead of an error: "Ctrl++" has no key after its
// modifier and "Meta" is no known modifier. Several names may share a key, as Enter and return do.
TEST(ScriptParser, NamesKeysAsTheWindowDoes) {
    struct Case {
        const char* name;
        vcl::TShortCut key;
    } cases[] = {
        {"Enter", vcl::ShortCut(vcl::VK_RETURN, 0)},
        {"return", vcl::ShortCut(vcl::VK_RETURN, 0)},
        {"Escape", vcl::ShortCut(vcl::VK_ESCAPE, 0)},
        {"Del", vcl::ShortCut(vcl::VK_DELETE, 0)},
        {"Ctrl+Delete", vcl::ShortCut(vcl::VK_DELETE, vcl::ssCtrl)},
        {"Shift+Ctrl+3", vcl::ShortCut('3', vcl::ssShift | vcl::ssCtrl)},
        {"Ctrl+PageDown", vcl::ShortCut(vcl::VK_NEXT, vcl::ssCtrl)},
        {"F2", vcl::ShortCut(vcl::VK_F2, 0)},
        {"Ins", vcl::ShortCut(vcl::VK_INSERT, 0)},
        {"Ctrl++", vcl::scNone},
        {"Meta+B", vcl::scNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::ScriptKey(c.name), c.key) << c.name;
}

} // namespace
