// Reader of a resource-summary record (TResSum), with its components and related items. An
// empty nested block reads as an empty list and saves in full, so saving is only checked to
// be stable, not to reproduce the input.
#include "FuzzSupport.h"
#include "iodata/ResSumTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::CheckRecordReader<iodata::TResSum>(fuzzsupport::Input(data, size), false);
    return 0;
}
