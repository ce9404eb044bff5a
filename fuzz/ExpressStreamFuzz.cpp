// Reader of the item stream TBQExpressStream: a refusal leaves everything as it was; an accepted stream
// saves back to exactly its input.
#include "FuzzSupport.h"
#include "iodata/BQStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::CheckRecordReader<iodata::TBQExpressStream>(fuzzsupport::Input(data, size), true);
    return 0;
}
