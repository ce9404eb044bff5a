#pragma once
// Records a test adds to the standard bill before it opens: rows of the sample library and
// records of the resource summary.
#include "iodata/BQItemTable.h"

#include <string>

namespace iodata {
class TResSum;
struct TResourceRec;
} // namespace iodata

namespace testsupport {

class TBillBuilder;

// A row of the sample norm library for TBillBuilder::AddRecord: a norm item in "m3", any other
// kind in "项".
iodata::TBQItem SampleRow(TBillBuilder& b, int kind, const std::string& code, const std::string& name,
                          double qty);

// Rec added to the project's resource summary with the flags, and stored; null (the test
// failed) when the table refuses it.
iodata::TResSum* AddSummaryRecord(TBillBuilder& b, const iodata::TResourceRec& rec, int flags);

} // namespace testsupport
