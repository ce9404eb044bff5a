// Reader of the item stream TCostCalcStream: a refusal leaves everything as it was; an accepted stream
// saves back to exactly its input.
#include "FuzzSupport.h"
#include "iodata/BQStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::CheckRecordReader<iodata::TCostCalcStream>(fuzzsupport::Input(data, size), true);
    return 0;
}
