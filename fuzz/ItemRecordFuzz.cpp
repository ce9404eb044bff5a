// Reader of a whole bill item record (TBQItem), every stream included. An empty stream block
// reads as the empty stream and saves in full, so saving is checked to be stable (what was
// saved reads back and saves to the same bytes), not to reproduce the input.
#include "FuzzSupport.h"
#include "iodata/BQItemTable.h"

namespace {

template <typename Get> void TryDecode(Get get) {
    try {
        get();
    } catch (const rtl::EPlatformError&) {
        // A stream that does not decode stays stored as it was.
    }
}

void TouchStreams(iodata::TBQItem& item) {
#define FUZZ_TOUCH_STREAM(name, type) TryDecode([&] { (void)item.name(); });
    IODATA_BQ_STREAMS(FUZZ_TOUCH_STREAM)
#undef FUZZ_TOUCH_STREAM
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::CheckRecordReader<iodata::TBQItem>(fuzzsupport::Input(data, size), false, TouchStreams);
    return 0;
}
