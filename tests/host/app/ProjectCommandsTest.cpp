// tallyra new and tallyra show, run as the built program in a temporary folder, with the
// user's configuration folder there too.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TallyraFolder.h"
#include "iodata/BQItemTable.h"
#include "iodata/IoMemTree.h"
#include "iodata/IoModule.h"
#include "rtl/FileIO.h"

namespace fs = std::filesystem;

namespace {

using hosttest::RunResult;

// Splits at line feeds and drops them: "a\nb\n" gives two lines, as does "a\nb", because text
// after the last line feed still counts. Blank lines stay as empty strings, so a stray one changes
// the count the tests compare.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A working folder with its own home and configuration folders; tallyra runs inside it.
class ProjectCommands : public hosttest::TTallyraFolder {
protected:
    // The files of the working folder, by name.
    std::vector<std::string> WorkFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(work))
            names.push_back(e.path().filename().string());
        // directory_iterator gives entries in no fixed order; sorting lets the tests compare the
        // result with a literal list. Subfolders are listed by name too, but not entered.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A failure is one line on standard error and nothing on standard output.
void ExpectOneMessage(const RunResult& r, int exitCode, const std::string& part) {
    EXPECT_EQ(r.exitCode, exitCode) << r.err;
    EXPECT_EQ(r.out, "");
    // Exactly one line rules out both a silent failure and a message followed by usage text. The
    // checks are EXPECTs, so one mismatch still lets the others report.
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
}

// ---- a tiny JSON reader: enough to check the shape of the printed bill ----
struct JsonValue {
    // The type stays Null until the reader finds something else. For Bool only the type is
    // recorded, not which of the two words was read.
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    double number = 0;
    // The content of a string with its escapes resolved, or a number exactly as it was spelled.
    // The spelling lets a test tell 0.00 from 0, which the double cannot.
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;
    // A missing key gives a shared Null value instead of inserting one, so lookups can be chained
    // on a const value. Its items are empty, which is why the tests assert the size of an array
    // before indexing into it.
    const JsonValue& operator[](const std::string& key) const {
        static const JsonValue none;
        auto it = members.find(key);
        return it == members.end() ? none : it->second;
    }
};

// A recursive descent reader whose methods share one cursor, i_. Each method moves it past what it
// accepted; after a failure its place means nothing and the whole read is given up. The text is
// held by reference and must outlive the reader, and since the cursor is not reset, one reader
// serves for one Read into a fresh JsonValue.
class JsonReader {
public:
    explicit JsonReader(const std::string& s) : s_(s) {}
    // False when the text is not one JSON value (surrounding white space allowed).
    bool Read(JsonValue& v) {
        if (!Value(v)) return false;
        Space();
        // Anything left after the value, such as a second value or a stray message, makes the read
        // fail.
        return i_ == s_.size();
    }

private:
    void Space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    // Moves the cursor only when the whole word matches, so the caller can try one word after
    // another from the same place. Near the end of the text compare sees a shorter piece and
    // reports a difference.
    bool Literal(const char* word) {
        const std::string w(word);
        if (s_.compare(i_, w.size(), w) != 0) return false;
        i_ += w.size();
        return true;
    }
    // Reads a quoted string from the cursor and appends its unescaped content to out. The caller
    // makes sure the cursor is inside the text. On success the cursor stands after the closing
    // quote; text that ends before that quote is a failure.
    bool Str(std::string& out) {
        if (s_[i_] != '"') return false;
        for (++i_; i_ < s_.size(); ++i_) {
            char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            // JSON demands that control characters be escaped, so a name printed with a raw line
            // break fails here.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (++i_ == s_.size()) return false;
                switch (s_[i_]) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    if (i_ + 4 >= s_.size()) return false;
                    out += static_cast<char>(std::stoi(s_.substr(i_ + 1, 4), nullptr, 16)); // ASCII only
                    // The cursor was on the u, so this puts it on the last of the four digits and
                    // the loop's own step moves past it.
                    i_ += 4;
                    break;
                default:
                    out += s_[i_];
                }
            } else {
                out += c;
            }
        }
        return false;
    }
    // Chooses by the first character after white space and calls itself for members and items. The
    // literal null needs no assignment, because a fresh value already has that type.
    bool Value(JsonValue& v) {
        Space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '{') {
            v.type = JsonValue::Object;
            ++i_;
            Space();
            // An empty object is settled before the loop, since the loop insists on a key after
            // the brace and after each comma. That is also what rejects a trailing comma, as in
            // {"a":1,}.
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            while (true) {
                Space();
                std::string key;
                if (i_ >= s_.size() || !Str(key)) return false;
                Space();
                if (i_ >= s_.size() || s_[i_++] != ':') return false;
                if (!Value(v.members[key])) return false;
                Space();
                if (i_ >= s_.size()) return false;
                if (s_[i_] == '}') return ++i_, true;
                if (s_[i_++] != ',') return false;
            }
        }
        if (c == '[') {
            v.type = JsonValue::Array;
            ++i_;
            Space();
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            while (true) {
                // The item is added first and filled in place. Nested arrays grow their own items,
                // not this vector, so the reference from back() stays valid during the call.
                v.items.emplace_back();
                if (!Value(v.items.back())) return false;
                Space();
                if (i_ >= s_.size()) return false;
                if (s_[i_] == ']') return ++i_, true;
                if (s_[i_++] != ',') return false;
            }
        }
        if (c == '"') {
            v.type = JsonValue::String;
            return Str(v.text);
        }
        if (Literal("null")) return true;
        if (Literal("true") || Literal("false")) {
            v.type = JsonValue::Bool;
            return true;
        }
        std::size_t used = 0;
        try {
            // stod reports in used how many characters it took: for 12.50 followed by a comma that
            // is 5, so the text becomes "12.50" and the cursor lands on the comma. Input that does
            // not start a number makes it throw, which is reported as a failed read.
            v.number = std::stod(s_.substr(i_), &used);
        } catch (...) {
            return false;
        }
        v.type = JsonValue::Number;
        v.text = s_.substr(i_, used);
        i_ += used;
        return true;
    }
    const std::string& s_;
    std::size_t i_ = 0;
};

// ---- RFC 4180 records ----
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, bool& wellFormed) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    wellFormed = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Two quotes inside a quoted field stand for one, and the second is skipped. So "a
            // ""b""" in the file reads as a "b"; a quote without a partner closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // A quote may open a field only before any other character of it.
            if (!field.empty()) wellFormed = false;
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r') {
            // Outside quotes a carriage return is not stored and must be followed by a line feed;
            // the line feed branch checks the other half of the pair. Inside quotes neither check
            // applies, so a name may hold a bare line feed.
            if (i + 1 >= text.size() || text[i + 1] != '\n') wellFormed = false;
        } else if (c == '\n') {
            if (i == 0 || text[i - 1] != '\r') wellFormed = false;
            record.push_back(field);
            field.clear();
            records.push_back(record);
            record.clear();
        } else {
            field += c;
        }
    }
    // Each record has to end with its own line end. Anything still collected here means an
    // unclosed quote or a last record that was cut off.
    if (quoted || !field.empty() || !record.empty()) wellFormed = false;
    return records;
}

// Later tests pick fields by this order: index 1 is the kind, 2 the code, 5 the quantity, 6 the
// price and 7 the total.
const std::vector<std::string> CsvHeader = {"level", "kind",     "code",  "name",
                                            "unit",  "quantity", "price", "total"};

TEST_F(ProjectCommands, NewProjectShowsItsRootRowInEveryFormat) {
    const RunResult created = Run("new p.tlp");
    ASSERT_EQ(created.exitCode, 0) << created.err;
    EXPECT_EQ(created.err, "");
    // The project, its options and nothing half-written beside them.
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"p.tlp", "p.tlp.options.ini"}));
    // The configuration folder lies outside the working folder, so WorkFiles does not list it and
    // it is checked apart.
    EXPECT_TRUE(fs::is_directory(dir.File("config/tallyra")));

    const RunResult table = Run("show p.tlp");
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    // Heading, root row and closing total.
    ASSERT_EQ(lines.size(), 3u) << table.out;
    EXPECT_EQ(lines[0].rfind("level", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("单位工程"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "total: 0.00");

    const RunResult csv = Run("show p.tlp --format csv");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    bool wellFormed = false;
    const auto records = ReadCsv(csv.out, wellFormed);
    EXPECT_TRUE(wellFormed) << csv.out;
    // Heading and root row: csv has no closing total record, unlike the table.
    ASSERT_EQ(records.size(), 2u) << csv.out;
    EXPECT_EQ(records[0], CsvHeader);
    EXPECT_EQ(records[1], (std::vector<std::string>{"0", "0", "", "单位工程", "", "0.000", "0.00", "0.00"}));

    // Here the option comes before the project and uses the equals sign, so both orders and both
    // spellings are exercised in this test.
    const RunResult json = Run("show --format=json p.tlp");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    JsonValue bill;
    ASSERT_TRUE(JsonReader(json.out).Read(bill)) << json.out;
    ASSERT_EQ(bill["rows"].type, JsonValue::Array);
    ASSERT_EQ(bill["rows"].items.size(), 1u);
    const JsonValue& root = bill["rows"].items[0];
    EXPECT_EQ(root["name"].text, "单位工程");
    EXPECT_EQ(root["level"].text, "0");
    EXPECT_EQ(root["total"].text, "0.00");
    EXPECT_EQ(bill["total"].type, JsonValue::Number);
    // The total is a JSON number, not a string, and still keeps its two decimals.
    EXPECT_EQ(bill["total"].text, "0.00");
}

TEST_F(ProjectCommands, NewRefusesAnExistingFileAndLeavesItAsItWas) {
    ASSERT_EQ(Run("new p.tlp").exitCode, 0);
    rtl::WriteFileAtomic(Work("notes.txt"), "not a project\n");
    // One real project and one foreign file: the refusal must not depend on what the existing file
    // holds. Comparing the folder listing as well catches leftovers created before the refusal.
    for (const char* name : {"p.tlp", "notes.txt"}) {
        const std::string before = rtl::ReadFileBytes(Work(name));
        const auto filesBefore = WorkFiles();
        const RunResult r = Run(std::string("new ") + name);
        ExpectOneMessage(r, 1, "already exists");
        EXPECT_EQ(rtl::ReadFileBytes(Work(name)), before) << name;
        EXPECT_EQ(WorkFiles(), filesBefore) << name;
    }
}

TEST_F(ProjectCommands, NewFromATemplateOfTheSchemeFolderOnly) {
    const RunResult created = Run("new p.tlp --template 标准模板");
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const RunResult shown = Run("show p.tlp --format csv");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The template's divisions and bill items, under the root.
    EXPECT_NE(shown.out.find("\r\n1,1,0101,土石方工程,"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find(",平整场地,m2,"), std::string::npos) << shown.out;

    // A template is a name in the scheme folder, never a path; nothing is created otherwise.
    rtl::WriteFileAtomic(Work("own.SBQ"), "not looked at\n");
    // Exit code 2 marks arguments that are wrong in themselves, 1 a plain name with no template
    // behind it. The case "own" has a matching file in the working folder, which shows that this
    // folder is not searched.
    struct Case {
        const char* args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"new q.tlp --template ../Data/Scheme/标准模板", 2, "is not a plain name"},
        {"new q.tlp --template=..", 2, "is not a plain name"},
        {"new q.tlp --template /work/own", 2, "is not a plain name"},
        {"new q.tlp --template own", 1, "no such template"},
        {"new q.tlp --template", 2, "--template needs a NAME"},
        {"new q.tlp --template a --template b", 2, "more than one --template"},
    };
    // Taken once, after the successful project and own.SBQ exist; since no case may add a file,
    // the same list holds for all of them.
    const auto before = WorkFiles();
    for (const Case& c : cases) {
        const RunResult r = Run(c.args);
        ExpectOneMessage(r, c.exitCode, c.message);
        EXPECT_EQ(WorkFiles(), before) << c.args;
    }
}

TEST_F(ProjectCommands, NewIntoAMissingFolderCreatesNothing) {
    const RunResult r = Run("new missing/p.tlp");
    ExpectOneMessage(r, 1, "no such folder");
    // An empty listing also shows that the missing folder was not created on the way.
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(ProjectCommands, ShowRefusesWhatIsNotAProject) {
    rtl::WriteFileAtomic(Work("notes.txt"), "not a project\n");
    rtl::WriteFileAtomic(Work("empty.tlp"), "");
    fs::create_directories(Work("folder"));
    struct Case {
        const char* args;
        const char* message;
    };
    // Covers a path that does not exist, a file with foreign content, a file of zero bytes and a
    // folder.
    for (const Case& c :
         {Case{"show missing.tlp", "no such project file"}, Case{"show notes.txt", "not a project file"},
          Case{"show empty.tlp", "not a project file"}, Case{"show folder", "not a project file"}}) {
        // Adds the arguments to any failure reported inside ExpectOneMessage, which otherwise
        // would not say which case it was.
        SCOPED_TRACE(c.args);
        ExpectOneMessage(Run(c.args), 1, c.message);
    }
    // Refused files stay as they were, and nothing is created beside them.
    EXPECT_EQ(rtl::ReadFileBytes(Work("notes.txt")), "not a project\n");
    EXPECT_EQ(rtl::ReadFileBytes(Work("empty.tlp")), "");
    // missing.tlp is absent from the list: a failed show must not create the file it was asked to
    // open.
    EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"empty.tlp", "folder", "notes.txt"}));
}

TEST_F(ProjectCommands, HelpForEveryCommand) {
    struct Case {
        const char* args;
        const char* usage;
    };
    // The last case names a project that does not exist, so help has to win before the file is
    // looked for.
    for (const Case& c :
         {Case{"--help", "Usage: tallyra [command]"}, Case{"new --help", "Usage: tallyra new PROJECT"},
          Case{"show --help", "Usage: tallyra show PROJECT"}, Case{"info --help", "Usage: tallyra info"},
          Case{"show p.tlp --help", "Usage: tallyra show PROJECT"}}) {
        SCOPED_TRACE(c.args);
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // new --help must print and stop without creating a project.
    EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(ProjectCommands, WrongArgumentsAreOneMessage) {
    struct Case {
        const char* args;
        const char* message;
    };
    // These are refused with 2 before any project is touched. No p.tlp exists here, yet a bad
    // format is reported as such and not as a missing file.
    for (const Case& c :
         {Case{"new", "no PROJECT given"}, Case{"new a.tlp b.tlp", "more than one PROJECT"},
          Case{"new --force a.tlp", "unknown option"}, Case{"show", "no PROJECT given"},
          Case{"show p.tlp --format xml", "unknown format \"xml\""},
          Case{"show p.tlp --format", "--format needs a value"}, Case{"info extra", "unexpected argument"}}) {
        SCOPED_TRACE(c.args);
        ExpectOneMessage(Run(c.args), 2, c.message);
    }
    EXPECT_TRUE(WorkFiles().empty());
}

// Rows written into the project by its data module, as an editing session leaves them.
class ShownBill : public ProjectCommands {
protected:
    // The base class prepares the folder, the program creates the project, and the data module
    // then adds rows in this process. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ProjectCommands::SetUp();
        ASSERT_EQ(Run("new p.tlp").exitCode, 0);
        iodata::TIoModule io;
        ASSERT_TRUE(io.OpenProject(Work("p.tlp"))) << io.LastError();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        ASSERT_NE(table, nullptr);
        iodata::TIoMemTree tree(table);
        ASSERT_TRUE(tree.LoadFromTable());
        ASSERT_NE(tree.Top(0), nullptr);
        // The new rows need the root's ID as their parent, and the program chose that ID, so it is
        // read back through the tree.
        const std::string rootID = tree.Top(0)->ID();
        // Saves one row and returns its ID, which the caller passes on as the parent of child
        // rows. Seq is the place among the rows of the same parent.
        auto add = [&](const std::string& parent, int seq, int kind, const std::string& code,
                       const std::string& name, const std::string& unit, double qty, double price,
                       double total) {
            std::unique_ptr<iodata::TBQItem> item = table->NewItem();
            item->ParentID = parent;
            item->Seq = seq;
            item->Kind = kind;
            item->Code = code;
            item->Name = name;
            item->Unit = unit;
            item->Quantity = qty;
            item->Price = price;
            item->Total = total;
            EXPECT_TRUE(item->Save());
            return item->ID;
        };
        // Stored out of order: the second division first.
        const std::string second = add(rootID, 2, 1, "A.2", "砌筑工程", "", 0, 0, 40);
        const std::string first = add(rootID, 1, 1, "A.1", "土方, \"一般\"", "", 0, 0, 123.456);
        // The line break in this name and the comma and quotes in the one before need quoting in
        // csv and escapes in json.
        add(first, 1, 3, "010101001001", "平整场地\n(人工)", "m2", 12.3456, 10, 123.456);
        add(second, 1, 3, "010401001001", "砖基础", "m3", 2, 20, 40);
        // The session ends before a test starts the program on the same file.
        io.Close();
    }
};

TEST_F(ShownBill, RowsInTreeOrderWithQuotingAndPrecision) {
    const RunResult csv = Run("show p.tlp --format csv");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    bool wellFormed = false;
    const auto records = ReadCsv(csv.out, wellFormed);
    EXPECT_TRUE(wellFormed) << csv.out;
    // Heading, root and the four added rows.
    ASSERT_EQ(records.size(), 6u) << csv.out;
    using Row = std::vector<std::string>;
    // A.1 was saved after A.2 but has Seq 1, so it comes first, with its own child before the next
    // division. Its total of 123.456 prints as 123.46.
    EXPECT_EQ(records[2], (Row{"1", "1", "A.1", "土方, \"一般\"", "", "0.000", "0.00", "123.46"}));
    EXPECT_EQ(records[3],
              (Row{"2", "3", "010101001001", "平整场地\n(人工)", "m2", "12.346", "10.00", "123.46"}));
    EXPECT_EQ(records[4], (Row{"1", "1", "A.2", "砌筑工程", "", "0.000", "0.00", "40.00"}));
    EXPECT_EQ(records[5], (Row{"2", "3", "010401001001", "砖基础", "m3", "2.000", "20.00", "40.00"}));

    const RunResult json = Run("show p.tlp --format json");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    JsonValue bill;
    ASSERT_TRUE(JsonReader(json.out).Read(bill)) << json.out;
    // Without a heading, json row n is csv record n + 1.
    ASSERT_EQ(bill["rows"].items.size(), 5u);
    EXPECT_EQ(bill["rows"].items[1]["name"].text, "土方, \"一般\"");
    EXPECT_EQ(bill["rows"].items[2]["name"].text, "平整场地\n(人工)");
    EXPECT_EQ(bill["rows"].items[2]["quantity"].text, "12.346");
}

TEST_F(ShownBill, DecimalsComeFromTheProjectOptions) {
    // Replaces the options that new wrote. The same stored row then shows 12.3456 as 12.3, 10 as
    // 10 and 123.456 as 123.4560.
    rtl::WriteFileAtomic(Work("p.tlp.options.ini"), "[Precision]\nQty=1\nPrice=0\nTotal=4\n");
    const RunResult csv = Run("show p.tlp --format csv");
    ASSERT_EQ(csv.exitCode, 0) << csv.err;
    bool wellFormed = false;
    const auto records = ReadCsv(csv.out, wellFormed);
    ASSERT_EQ(records.size(), 6u) << csv.out;
    EXPECT_EQ(records[3][5], "12.3");
    EXPECT_EQ(records[3][6], "10");
    EXPECT_EQ(records[3][7], "123.4560");
}

// The full form and json carry every column a user can make visible; codes print as the grid
// shows them and kinds by name in the table.
TEST_F(ShownBill, FullAndJsonPrintEveryColumnWithTheGridsCode) {
    {
        iodata::TIoModule io;
        ASSERT_TRUE(io.OpenProject(Work("p.tlp"))) << io.LastError();
        auto* table = io.GetIoTable<iodata::TBQItemTable>();
        iodata::TIoMemTree tree(table);
        ASSERT_TRUE(tree.LoadFromTable());
        std::unique_ptr<iodata::TBQItem> item = table->NewItem();
        item->ParentID = tree.Top(0)->ID();
        // Places the row after the two divisions, so it is the last one in each format below.
        item->Seq = 3;
        item->Kind = 3;
        item->Code = "00010103001"; // as the library adds it: the edition's zeros, serial apart
        // The code expected below is these nine digits followed by CodeSeq as three: 010103001 and
        // 2 give 010103001002.
        item->LibCode = "010103001";
        item->CodeSeq = 2;
        item->DefSeq = "7";
        item->Name = "回填方";
        item->Rate = 12.5;
        item->CalcBase = "RGF";
        item->RefCode = "R-1";
        item->DirectFlag = true;
        item->SubType = iodata::stPriceLocked;
        item->NotCollect = true;
        item->OutputType = 2;
        // Two separate entries, printed as one text joined by a plus sign.
        item->Express().Add("2*3");
        item->Express().Add("4");
        ASSERT_TRUE(item->Save());
        io.Close();
    }
    const RunResult full = Run("show p.tlp --format full");
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const std::vector<std::string> lines = Lines(full.out);
    // Heading, six rows and the total make eight lines, and the line break adds the ninth. That
    // also shifts the new row to index 7.
    ASSERT_EQ(lines.size(), 9u) << full.out; // one name holds a line break
    EXPECT_EQ(
        lines[0],
        "level  kind  code          seq  name             unit  quantity  price   total   rate  calcBase  "
        "refCode  express  direct  priceLock  readOnly  notCollect  primary  reportType  attr  content");
    // The seq column shows DefSeq, 7, not the sort position 3. Set flags print as 1 and unset ones
    // stay blank.
    EXPECT_EQ(
        lines[7],
        "    1  清单  010103001002  7    回填方                    0.000   0.00    0.00  12.50  RGF       "
        "R-1      2*3 + 4  1       1                    1                             2");

    const RunResult json = Run("show p.tlp --format json");
    JsonValue bill;
    ASSERT_TRUE(JsonReader(json.out).Read(bill)) << json.out;
    ASSERT_EQ(bill["rows"].items.size(), 6u);
    const JsonValue& row = bill["rows"].items[5];
    EXPECT_EQ(row["kind"].text, "3");
    EXPECT_EQ(row["kindName"].text, "清单");
    EXPECT_EQ(row["code"].text, "010103001002");
    EXPECT_EQ(row["express"].text, "2*3 + 4");
    EXPECT_EQ(row["rate"].text, "12.50");
    EXPECT_EQ(row["direct"].type, JsonValue::Bool);
    // The reader keeps no true or false, so the values themselves are checked in the raw text.
    EXPECT_NE(json.out.find("\"direct\": true, \"priceLock\": true, \"readOnly\": false"), std::string::npos)
        << json.out;
    EXPECT_EQ(row["reportType"].text, "2");
    // csv keeps the kind's number, as json does.
    bool wellFormed = false;
    const auto records = ReadCsv(Run("show p.tlp --format csv").out, wellFormed);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[6][1], "3");
    EXPECT_EQ(records[6][2], "010103001002");
}

} // namespace
