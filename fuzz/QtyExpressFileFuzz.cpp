// Reader of quantity-expression files: a refused file leaves the list as it was and says why;
// an accepted one writes back to exactly its bytes.
#include "iodata/BQStreams.h"
#include "tools/QtyExpressFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    iodata::TBQExpressStream list;
    list.Add("1+2");
    const iodata::TBQExpressStream before = list;
    std::string error;
    if (quantor::ParseExpressFile(bytes, list, error)) {
        if (list.ToBytes() != bytes) std::abort();
    } else if (!(list == before) || error.empty()) {
        std::abort();
    }
    return 0;
}
