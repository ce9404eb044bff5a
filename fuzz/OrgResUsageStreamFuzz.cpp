// Reader of the item stream TBQOrgResUsageStream: a refusal leaves everything as it was; an accepted stream
// saves back to exactly its input when it is of the latest version (2). Version 1, which older
// files hold, is read and saved as version 2: for it saving is checked to be stable.
#include "FuzzSupport.h"
#include "iodata/BQStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzzsupport::Input(data, size);
    const bool latest = in.size() >= 8 && in.substr(4, 4) == std::string_view("\x02\0\0\0", 4);
    fuzzsupport::CheckRecordReader<iodata::TBQOrgResUsageStream>(in, latest);
    return 0;
}
