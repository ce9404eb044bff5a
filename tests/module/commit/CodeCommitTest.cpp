// The code cell by row kind: bill codes from the library or typed by hand, direct-entry and
// division codes, norm-item replacement, the pending norm-item row of a work content and the
// resource offered for a main-material code.
#include "CommitFixture.h"
#include "rtl/Convert.h"
#include "rtl/Utf8.h"

using namespace committest;
using common::mrNo;
using common::mrYes;
using common::TMsgKind;

namespace {

// Runs typed codes through the whole commit path and compares what ends up in the stored record,
// the grid cell and the calls to the library or manager. CodeBill supplies the starting rows and a
// small library. Tests that loop over unrelated cases build their own CodeBill, so one edit cannot
// colour the next. Rows have to be added before Fill loads the tree, while queued dialog answers
// and handlers must be in place before Edit, because the commit uses them while it runs.
const char* const kUnknownCode = "清单编号不存在, 继续吗?";

// Holds one division with one bill item under it and two library records. The constructor stops
// short of Fill so that a test can still add rows or library entries.
class CodeBill : public CommitBill {
public:
    CodeBill() {
        d1 = Add(root, 1, "0101", Name("土方工程"));
        b1 = Add(d1, 3, "B1", With(Name("旧清单"), Unit("m2")));
        iodata::TBQRec rec;
        rec.Code = "010101001";
        rec.Name = "平整场地";
        rec.Unit = "m2";
        library.BQRecords[rec.Code] = rec;
        // The same rec is reused, so every field that differs has to be set again. Only this
        // second record has a ShowCode, which lets the tests tell the code used for lookup from
        // the code shown.
        rec.Code = "010101002";
        rec.ShowCode = "1-2";
        rec.Name = "挖一般土方";
        rec.Unit = "m3";
        library.BQRecords[rec.Code] = rec;
        library.CurrentLibrary = "清单库2013";
    }
    std::string d1, b1;
};

// CodeBill is kept apart from ::testing::Test because the tests also create it as a local
// variable, which is impossible for a class whose TestBody is still abstract.
class CodeCommit : public ::testing::Test, public CodeBill {};

TEST_F(CodeCommit, ABillCodeTakesTheLibraryRecord) {
    struct Case {
        const char* typed;
        const char* code; // shown code
        const char* name;
        const char* unit;
    };
    for (const Case& c :
         {Case{"010101001", "010101001", "平整场地", "m2"}, Case{" 010101002 ", "1-2", "挖一般土方", "m3"}}) {
        SCOPED_TRACE(c.typed);
        CodeBill t;
        t.Fill();
        t.Edit(t.b1, col::Code, c.typed);
        auto stored = t.Stored(t.b1);
        // LibCode keeps the trimmed lookup code, while Code takes the record's ShowCode if it has
        // one. Typing " 010101002 " therefore stores LibCode "010101002" and Code "1-2"; the first
        // record has no ShowCode, so both fields hold "010101001".
        EXPECT_EQ(stored->LibCode, rtl::Trim(c.typed));
        EXPECT_EQ(stored->Code, c.code);
        EXPECT_EQ(stored->Name, c.name);
        EXPECT_EQ(stored->Unit, c.unit);
        EXPECT_EQ(stored->SourceLib, "清单库2013");
        EXPECT_EQ(stored->PosKind, 3);
        EXPECT_EQ(t.Cell(t.b1, col::Code), c.code);
        EXPECT_EQ(t.Cell(t.b1, col::Name), c.name);
        EXPECT_EQ(t.Cell(t.b1, col::Unit), c.unit);
        EXPECT_TRUE(t.dialogs.Log().empty());
    }
}

TEST_F(CodeCommit, SerialsCountTheLibraryCodeOverTheWholeBill) {
    man.ShowCodeSerial = true;
    // This item already uses the library code with serial 4. The edited item must therefore get 5,
    // and its code cell shows the library code followed by the serial in three digits: 010101001
    // and 005.
    Add(d1, 3, "010101001", [](TBQItem& i) {
        i.LibCode = "010101001";
        i.CodeSeq = 4;
    });
    Fill();
    Edit(b1, col::Code, "010101001");
    EXPECT_EQ(Stored(b1)->CodeSeq, 5);
    EXPECT_EQ(Cell(b1, col::Code), "010101001005");
    EXPECT_EQ(Cell(b1, col::CodeSeq), "5");
}

TEST_F(CodeCommit, ACodeTheLibraryDoesNotKnowIsAskedFor) {
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        CodeBill t;
        t.Fill();
        // The question is raised inside Edit, so the answer has to be waiting before the edit
        // starts.
        t.dialogs.QueueAnswer(answer);
        t.Edit(t.b1, col::Code, "X-9");
        EXPECT_EQ(t.dialogs.Texts(TMsgKind::Query), std::vector<std::string>{kUnknownCode});
        auto stored = t.Stored(t.b1);
        // Refusing the question puts the old code back in the record, the item in memory and the
        // cell, so the three cannot drift apart.
        const std::string want = answer == mrYes ? "X-9" : "B1";
        EXPECT_EQ(stored->Code, want);
        EXPECT_EQ(t.Item(t.b1)->Code, want);
        EXPECT_EQ(t.Cell(t.b1, col::Code), want);
        // A code of the user's own keeps the name and unit the item had.
        EXPECT_EQ(stored->Name, "旧清单");
        EXPECT_EQ(stored->Unit, "m2");
        EXPECT_EQ(t.Cell(t.b1, col::Name), "旧清单");
    }
}

TEST_F(CodeCommit, RefusedUnchangedAndEmptyCodesChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(CodeBill&)> setup;
        const char* typed;
        const char* code;
        bool lookedUp;
    };
    // Only the last case may reach the library. There "0101" is widened to "000101" before the
    // lookup, so the record is filed under the widened code. The other cases must end earlier,
    // with B1 untouched and no question asked.
    const std::vector<Case> cases = {
        {"add refused",
         [](CodeBill& t) {
             t.man.OnQueryAllowAdd = [](int, bool& allow, const std::string&) { allow = false; };
         },
         "010101001", "B1", false},
        {"same code", {}, "B1", "B1", false},
        {"empty code while codes are typed", {}, "  ", "B1", false},
        {"empty code", [](CodeBill& t) { t.man.TypeBqCode = false; }, "", "", false},
        {"one leading zero gets two more",
         [](CodeBill& t) {
             t.man.ZeroPrefixCodes = true;
             t.library.BQRecords["000101"] = t.library.BQRecords["010101001"];
             t.library.BQRecords["000101"].Code = "000101";
         },
         "0101", "000101", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeBill t;
        t.Fill();
        // Some cases have no setup, and calling an empty std::function would throw.
        if (c.setup) c.setup(t);
        // Forgets lookups made before this point, so that the count below belongs to the edit
        // alone.
        t.library.ClearCalls();
        t.Edit(t.b1, col::Code, c.typed);
        EXPECT_EQ(t.Stored(t.b1)->Code, c.code);
        EXPECT_EQ(t.library.CountOf("GetBQRecord"), c.lookedUp ? 1 : 0);
        EXPECT_TRUE(t.dialogs.Log().empty());
    }
}

TEST_F(CodeCommit, DirectEntryAndDivisionCodesAreTakenAsTyped) {
    // This row has the same kind as an ordinary bill item; the direct-entry flag alone makes its
    // code bypass the library. Its spaces survive in Code and LibCode, whereas the division's code
    // further down is trimmed.
    const std::string x = Add(d1, 3, "UBZJF000001", Direct());
    Fill();
    Edit(x, col::Code, " ZJ 1 ");
    EXPECT_EQ(Stored(x)->Code, " ZJ 1 ");
    EXPECT_EQ(Stored(x)->LibCode, " ZJ 1 ");
    Edit(d1, col::Code, " 0102 ");
    EXPECT_EQ(Stored(d1)->Code, "0102");
    EXPECT_EQ(Cell(d1, col::Code), "0102");
    EXPECT_EQ(library.CountOf("GetBQRecord"), 0);
}

TEST_F(CodeCommit, ANormCodeReplacesTheItemFromTheCurrentLibrary) {
    const std::string r = Add(b1, 5, "A1-1");
    const std::string s = Add(b1, 6, "0101001");
    library.RationLibraryName = "定额库2013";
    library.ResLibraryName = "材料库";
    Fill();
    // Both passes use the same rows. That works because the fake manager only records the request
    // and changes no row, so the second pass starts from the same codes.
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced);
        man.Replaced.clear();
        man.ReplaceAnswer = replaced;
        Edit(r, col::Code, "A1-5");
        Edit(s, col::Code, "0101002");
        // The row kind selects the library: kind 5 uses the norm library's name, kind 6 the
        // resource library's. Neither entry ends in "|keep", so the commit passes KeepMainRes as
        // false.
        EXPECT_EQ(man.Replaced, (std::vector<std::string>{"A1-5|定额库2013", "0101002|材料库"}));
        // The cells are checked only after a refusal, when the typed code must give way to the old
        // one. After an accepted replacement the row's content is the replacement's business.
        if (!replaced) {
            EXPECT_EQ(Cell(r, col::Code), "A1-1");
            EXPECT_EQ(Cell(s, col::Code), "0101001");
        }
    }
    man.Replaced.clear();
    Edit(r, col::Code, " ");
    EXPECT_TRUE(man.Replaced.empty());
    EXPECT_EQ(Cell(r, col::Code), "A1-1");
}

TEST_F(CodeCommit, ACodeOnAWorkContentOpensANormItemRowUnderIt) {
    const std::string c1 = Add(b1, 4, "", Name("挖土"));
    Fill();
    Edit(c1, col::Code, " A1-3 ");
    TdxTreeListNode* pending = man.PendingRow.Get();
    // Stops the test here if no row was opened, since the lines below dereference the pointer.
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->Parent(), Row(c1));
    EXPECT_EQ(pending->Strings(col::Code), "A1-3");
    EXPECT_EQ(pending->Strings(col::Kind), "5");
    EXPECT_EQ(pending->Strings(col::KindStr), "定额");
    // The pending row has no item behind it yet, only cell texts. Code that walks the grid must be
    // ready for a row whose Data is null.
    EXPECT_EQ(pending->Data(), nullptr);
    EXPECT_TRUE(pending->Focused());
    EXPECT_EQ(grid.SelectedNodes(), std::vector<TdxTreeListNode*>{pending});
    // The typed code moves to the pending row, so the work content's own cell and record stay
    // empty.
    EXPECT_EQ(Cell(c1, col::Code), "");
    EXPECT_EQ(Stored(c1)->Code, "");
}

TEST_F(CodeCommit, AMainMaterialCodeIsOfferedWithItsResourceRecord) {
    struct Case {
        const char* what;
        bool inLibrary;
        std::string want; // code|name|unit|quantity|type of the record offered
    };
    // In the second case the quantity offered is the row's 2 times the factor 100 from the norm
    // item's unit "100m3", which gives 200. The library record carries no quantity, so the first
    // case offers 0.
    const std::vector<Case> cases = {
        {"library resource", true, "ZC9|钢筋|t|0|10"},
        // Unknown: the row's own name and unit, its quantity in the norm item's units.
        {"own resource", false, "ZC9|水泥|kg|200|10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodeBill t;
        const std::string r = t.Add(t.b1, 5, "A1-1", Unit("100m3"));
        const std::string m = t.Add(r, 8, "ZC1", With(With(Name("水泥"), Unit("kg")), Qty(2)));
        if (c.inLibrary) {
            iodata::TResourceRec res;
            res.Code = "ZC9";
            res.Name = "钢筋";
            res.Unit = "t";
            res.ResType = 10;
            t.library.Resources["ZC9"] = res;
        }
        t.Fill();
        std::vector<std::string> offered;
        // The handler is given the norm item that owns the material, not the material row,
        // together with the old code. It leaves the bool untouched and replaces nothing, which is
        // why the row must still read ZC1 afterwards.
        t.man.OnResCodeEntered = [&](quantor::TBQTreeMan*, TBQItem* ration, const std::string& old,
                                     const iodata::TResourceRec& rec, bool&) {
            offered.push_back(ration->ID + "|" + old + "|" + rec.Code + "|" + rec.Name + "|" + rec.Unit +
                              "|" + rtl::FloatToStr(rec.Quantity) + "|" + std::to_string(rec.ResType));
        };
        t.Edit(m, col::Code, "ZC9");
        EXPECT_EQ(offered, std::vector<std::string>{r + "|ZC1|" + c.want});
        // The resource side replaces the row; until it does, the row shows its own code.
        EXPECT_EQ(t.Cell(m, col::Code), "ZC1");
        EXPECT_EQ(t.Stored(m)->Code, "ZC1");
    }
}

} // namespace
