// Length-prefixed strings and integers read from a stream until it refuses. Each read either
// answers a value that writes back as exactly the bytes it consumed, or throws
// rtl::EPlatformError having consumed only what the contract allows.
#include "FuzzSupport.h"
#include "common/StreamUtils.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzzsupport::Input(data, size);
    rtl::TMemoryStream s{std::string(in)};
    // The first byte picks, bit by bit, whether each read is a string or an integer.
    const unsigned pattern = size > 0 ? data[0] : 0;
    for (unsigned i = 0;; ++i) {
        const auto start = static_cast<std::size_t>(s.Position());
        const bool wantStr = ((pattern >> (i % 8)) & 1u) == 0;
        rtl::TMemoryStream back;
        try {
            if (wantStr)
                common::StrToStream(back, common::StrFromStream(s));
            else
                common::IntToStream(back, common::IntFromStream(s));
        } catch (const rtl::EPlatformError&) {
            const auto at = static_cast<std::size_t>(s.Position());
            const std::size_t left = in.size() - start;
            if (wantStr && left >= 4)
                Check(at == start + 4, "a refused string did not consume exactly its header");
            else
                Check(at == start, "a refused read moved the position");
            return 0;
        }
        const auto at = static_cast<std::size_t>(s.Position());
        Check(at > start && at <= in.size(), "a read moved the position wrongly");
        Check(back.Bytes() == in.substr(start, at - start), "a value does not write back as the bytes read");
    }
}
