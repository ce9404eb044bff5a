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
        ASSERT_TRUE(host::SplitScriptLine(c.line, words, error)) << c.line << ": " << error;
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ScriptParser, ReadsCommandsWithTheirLines) {
    std::vector<host::TScriptCommand> commands;
    host::TScriptError error;
    ASSERT_TRUE(host::ParseScript("\xEF\xBB\xBF# edits\r\n\r\nFOCUS path 1/2\r\n  PRESS Enter ctrl+b\nsave",
                                  commands, error))
        << error.Message;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].Line, 3);
    EXPECT_EQ(commands[0].Name, "focus");
    EXPECT_EQ(commands[0].Args, (Words{"path", "1/2"}));
    EXPECT_EQ(commands[1].Line, 4);
    EXPECT_EQ(commands[1].Args, (Words{"Enter", "ctrl+b"}));
    EXPECT_EQ(commands[2].Line, 5);
    EXPECT_TRUE(commands[2].Args.empty());
}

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
        {"focus id 3", 1, "unknown way to find a row \"id\" (code, name or path)"},
        {"focus path 1//2", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"1//2\""},
        {"focus path 0", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"0\""},
        {"focus path 1/x", 1, "a row path is 1-based positions separated by '/', like 1/2/1: \"1/x\""},
        {"grid lower", 1, "unknown grid \"lower\" (bill or detail)"},
        {"undo 0", 1, "a count is a whole number from 1: \"0\""},
        {"redo -1", 1, "a count is a whole number from 1: \"-1\""},
        {"show xml", 1, "unknown format \"xml\" (table, csv or json)"},
        {"answer maybe", 1, "unknown answer \"maybe\" (yes, no or cancel)"},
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
        EXPECT_TRUE(commands.empty()) << c.script;
    }
}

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
