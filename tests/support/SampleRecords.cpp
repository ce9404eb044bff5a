/*
 * Builds bill rows in memory and puts resource records into the summary table of a builder's data
 * module, reporting a refused record as a test failure.
 */
#include "SampleRecords.h"

#include "BillBuilder.h"
#include "iodata/BQItemKind.h"
#include "iodata/ResSumTable.h"

#include <gtest/gtest.h>

namespace testsupport {

iodata::TBQItem SampleRow(TBillBuilder& b, int kind, const std::string& code, const std::string& name,
                          double qty) {
    iodata::TBQItem n(&b.Items());
    n.Kind = kind;
    n.Code = n.LibCode = code;
    n.Name = name;
    n.Unit = kind == iodata::ikRation ? "m3" : "项";
    n.Quantity = qty;
    n.SourceLib = b.Sample().RationLibrary;
    return n;
}

iodata::TResSum* AddSummaryRecord(TBillBuilder& b, const iodata::TResourceRec& rec, int flags) {
    auto* table = b.Io().GetIoTable<iodata::TResSumTable>();
    iodata::TResSum* res = table->AppendByRec(rec, 0);
    EXPECT_NE(res, nullptr);
    // EXPECT_NE lets the test run on, so null must be caught before the flags are written.
    if (!res) return nullptr;
    res->Flags = flags;
    EXPECT_TRUE(table->SaveRecord(*res));
    return res;
}

} // namespace testsupport
