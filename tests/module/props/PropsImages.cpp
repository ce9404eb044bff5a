// Images of the file, the data tree and the grids, and the figures of a bill.
#include "PropsFixture.h"

#include "frame/AppFuncs.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "tree/BQColumns.h"
#include "tree/BQTreeMan.h"
#include "treelist/DxTreeList.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace propstest {

namespace {

// Two digits a byte, high half first: 0x3A gives "3a". The bytes are read as unsigned so that
// values from 0x80 up cannot turn into negative indexes. Size 0 gives an empty string without
// touching the pointer, which SQLite returns as null for an empty blob.
std::string Hex(const void* data, int size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Appends one line per row, the tag first and the columns joined by bars: a row holding 7, NULL
// and the blob 01 FF under the tag BQItem becomes "BQItem 7|NULL|x01ff".
void TableImage(sqlite3* db, const char* sql, const char* tag, std::vector<std::string>& out) {
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves the statement null, so the early return has nothing to finalize. The
    // failure is recorded without ending the test, and `out` gains no lines.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot read " << tag << ": " << sqlite3_errmsg(db);
        return;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string line = tag;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            line += i == 0 ? " " : "|";
            // The type is asked before the value is fetched, because fetching a number as text may
            // convert it and the reported type is then undefined.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                line += "NULL";
                break;
            case SQLITE_BLOB:
                line += "x" + Hex(sqlite3_column_blob(stmt, i), sqlite3_column_bytes(stmt, i));
                break;
            default:
                line += reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                break;
            }
        }
        out.push_back(line);
    }
    // A statement left open would keep the connection from closing.
    sqlite3_finalize(stmt);
}

// Rounding first keeps tiny floating-point differences out of the comparison. A small negative
// amount may round to negative zero, which prints as "-0.00"; it is turned into "0.00" so that it
// equals a true zero.
std::string Cent(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", quantor::RoundTo(2, v));
    return std::string(buf) == "-0.00" ? "0.00" : buf;
}

// Quantities keep six decimals, so 2.5 gives "2.500000" and a change too small for Cent still
// shows.
std::string Qty(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", quantor::RoundTo(6, v));
    return buf;
}

// The node goes in before its children, which gives pre-order. The pointers are borrowed from the
// tree and hold only while its nodes live.
void Walk(const iodata::TIoMemNode* node, std::vector<const iodata::TIoMemNode*>& out) {
    out.push_back(node);
    for (std::size_t i = 0; i < node->Count(); ++i)
        Walk(node->Child(i), out);
}

std::vector<const iodata::TIoMemNode*> Nodes(const iodata::TIoMemTree& tree) {
    std::vector<const iodata::TIoMemNode*> out;
    for (std::size_t i = 0; i < tree.TopCount(); ++i)
        Walk(tree.Top(i), out);
    return out;
}

// The cast is unchecked, so this suits only grids whose rows carry data-tree nodes. The ID is used
// instead of the address, because a reload may build new nodes for the same items.
std::string RowID(const treelist::TdxTreeListNode* row) {
    const auto* node = static_cast<const iodata::TIoMemNode*>(row->Data());
    return node ? node->ID() : std::string("<no node>");
}

} // namespace

// Sorting by ID makes the image independent of storage order, so a row deleted and put back by an
// undo compares equal. SELECT * takes in new columns without a change here.
std::vector<std::string> FileImage(iodata::TIoModule& io) {
    std::vector<std::string> out;
    TableImage(io.Db(), "SELECT * FROM BQItem ORDER BY ID", "BQItem", out);
    TableImage(io.Db(), "SELECT * FROM ResSum ORDER BY ID", "ResSum", out);
    return out;
}

// Level and parent ID are part of each line, so a moved node shows up even if its record is
// unchanged.
std::vector<std::string> TreeImage(const iodata::TIoMemTree& tree) {
    std::vector<std::string> out;
    for (const iodata::TIoMemNode* node : Nodes(tree)) {
        const iodata::TBQItem* item = node->Item();
        std::string line = std::to_string(node->Level()) + " " + node->ID() + " <" +
                           (node->Parent() ? node->Parent()->ID() : std::string("-")) + ">";
        // A node without an item still gets its line, so its presence and place are compared too.
        if (!item) {
            out.push_back(line + " no item");
            continue;
        }
        // The readable fields first, so a difference shows where it is; then the whole record.
        line += " " + item->Code + "|" + item->Name + "|" + item->Unit + "|q=" + Qty(item->Quantity) +
                "|p=" + Cent(item->Price) + "|t=" + Cent(item->Total) + "|seq=" + std::to_string(item->Seq);
        // The bytes are held in a local because Hex reads them through a bare pointer.
        const std::string bytes = item->ToBytes();
        line += "|x" + Hex(bytes.data(), static_cast<int>(bytes.size()));
        out.push_back(line);
    }
    return out;
}

// Loads a second, local tree from the table and leaves the module's own tree alone, so the fault
// test can compare the two. A failed load is recorded, and the image is then of whatever was
// loaded.
std::vector<std::string> FreshTreeImage(iodata::TBQItemTable& table) {
    iodata::TIoMemTree fresh(&table);
    if (!fresh.LoadFromTable()) ADD_FAILURE() << "the file does not load";
    return TreeImage(fresh);
}

std::vector<std::string> GridImage(const treelist::TdxTreeList& grid,
                                   const treelist::TdxTreeListNode* pending) {
    std::vector<std::string> out;
    for (int i = 0; i < grid.AbsoluteCount(); ++i) {
        const treelist::TdxTreeListNode* row = grid.AbsoluteItems(i);
        // Matched by address, so a null `pending` leaves out no row.
        if (row == pending) continue;
        std::string line = std::to_string(row->Level()) + " " + RowID(row);
        for (int c = 0; c < grid.ColumnCount(); ++c)
            line += "|" + row->Strings(c);
        out.push_back(line);
    }
    return out;
}

// The result is plain strings with no pointers into the bill, so it can be kept across an undo or
// redo. Both grids get the same pending row; the one that does not hold it simply finds no match.
TBillImage Image(TBillBuilder& b) {
    TBillImage image;
    image.File = FileImage(b.Io());
    image.Memory = TreeImage(*b.Module().GetMemTree());
    image.BillGrid = GridImage(b.Grid(), b.Man().PendingRow.Get());
    image.LowerList = GridImage(b.Detail(), b.Man().PendingRow.Get());
    return image;
}

// Takes the figures twice, from the data nodes and from the grid cells, so a correct item with a
// stale cell is told apart from a wrong calculation.
TFigures Figures(TBillBuilder& b) {
    TFigures f;
    for (const iodata::TIoMemNode* node : Nodes(*b.Module().GetMemTree())) {
        const iodata::TBQItem* item = node->Item();
        if (!item) continue;
        const iodata::TCostCalcStream& c = item->CostCalc();
        std::string line =
            node->ID() + " " + item->Code + " q=" + Qty(item->Quantity) + " p=" + Cent(item->Price) +
            " t=" + Cent(item->Total) + " RGF=" + Cent(c.Labour) + " CLF=" + Cent(c.Material) +
            " JXF=" + Cent(c.Machine) + " ZCSB=" + Cent(c.MainEquip) + " GLF=" + Cent(c.ManageFee) +
            " LR=" + Cent(c.Profit) + " ZGJ=" + Cent(c.Provisional) + " D=" + Cent(c.DirectAmount) + " fees:";
        // Only the top lines of the fee tree are taken; lines nested below them are not compared.
        for (std::size_t k = 0; k < c.CalcTree.TopCount(); ++k)
            line += " " + c.CalcTree.Top(k)->Code + "=" + Cent(c.CalcTree.Top(k)->Value);
        f.Items.push_back(line);
    }
    namespace col = quantor::bqcol;
    for (const treelist::TdxTreeList* grid : {&b.Grid(), &b.Detail()}) {
        for (int i = 0; i < grid->AbsoluteCount(); ++i) {
            const treelist::TdxTreeListNode* row = grid->AbsoluteItems(i);
            if (row == b.Man().PendingRow.Get()) continue;
            std::string line = (grid == &b.Grid() ? "bill " : "lower ") + RowID(row);
            // A column index the grid does not have is passed over without a bar, so lines are
            // comparable only between images of the same grid layout.
            for (int c : {col::Quantity, col::Price, col::Total, col::Labour, col::Material, col::Machine,
                          col::MainEquip, col::ManageFee, col::Profit, col::Provisional})
                if (c < grid->ColumnCount()) line += "|" + row->Strings(c);
            f.Cells.push_back(line);
        }
    }
    return f;
}

// Lines are compared by index, not aligned: one inserted line shifts all that follow, which then
// differ as well. The report therefore stops after four.
bool ExpectSameLines(const std::vector<std::string>& want, const std::vector<std::string>& got,
                     const std::string& part, const std::string& where) {
    if (want == got) return true;
    std::string report;
    int shown = 0;
    const std::size_t n = std::max(want.size(), got.size());
    for (std::size_t i = 0; i < n && shown < 4; ++i) {
        const std::string* w = i < want.size() ? &want[i] : nullptr;
        const std::string* g = i < got.size() ? &got[i] : nullptr;
        if (w && g && *w == *g) continue;
        ++shown;
        // Lines carry whole records in hex, so each is cut after 400 bytes for the report; the
        // comparison itself uses the full line.
        auto cut = [](const std::string& s) { return s.size() > 400 ? s.substr(0, 400) + "..." : s; };
        report += "\n  line " + std::to_string(i) + "\n    want: " + (w ? cut(*w) : "<none>") +
                  "\n    got:  " + (g ? cut(*g) : "<none>");
    }
    ADD_FAILURE() << where << ": " << part << " differs (" << want.size() << " lines wanted, " << got.size()
                  << " got)" << report;
    return false;
}

bool ExpectSameImage(const TBillImage& want, const TBillImage& got, const std::string& where,
                     bool withGrids) {
    bool same = ExpectSameLines(want.File, got.File, "file", where);
    // The call stands left of `&& same`, so it runs even after an earlier difference and each part
    // gets its own report. The other way round, a differing file would hide the state of the tree.
    same = ExpectSameLines(want.Memory, got.Memory, "data tree", where) && same;
    // Left out for actions without an undo step, which may change what the grids show while file
    // and data tree stay as they were.
    if (withGrids) {
        same = ExpectSameLines(want.BillGrid, got.BillGrid, "bill grid", where) && same;
        same = ExpectSameLines(want.LowerList, got.LowerList, "lower list", where) && same;
    }
    return same;
}

} // namespace propstest
