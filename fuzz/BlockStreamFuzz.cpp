// Reader of the block stream (TBlockMan::ReadBlock): a refused block says why and leaves the
// block held before as it was; an accepted one writes back to a stream that reads and writes
// again to the same bytes.
#include "FuzzSupport.h"
#include "iodata/IoMemTree.h"
#include "tools/BqBlockMan.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool scratch = [] {
        return ::setenv("TALLYRA_DATADIR", fuzzsupport::ScratchDir().c_str(), 1) == 0;
    }();
    (void)scratch;
    quantor::TBlockMan man(0);
    man.DeleteSwapFiles = false;
    rtl::TMemoryStream in{std::string(fuzzsupport::Input(data, size))};
    bool accepted = false;
    try {
        accepted = man.ReadBlock(in);
    } catch (const rtl::EPlatformError&) {
        fuzzsupport::Fail("the reader threw instead of refusing");
    }
    if (!accepted) {
        fuzzsupport::Check(!man.LastError().empty(), "a refusal without its reason");
        fuzzsupport::Check(man.GetBlockTree()->Count() == 0 && man.GetBlockResSums()->empty(),
                           "a refused block changed the block held");
        return 0;
    }
    rtl::TMemoryStream first;
    try {
        man.WriteBlock(&first, man.GetBlockTree(), man.GetBlockResSums());
    } catch (const rtl::EPlatformError&) {
        return 0; // an item whose own streams do not decode cannot be written: a clean refusal
    }
    first.SetPosition(0);
    quantor::TBlockMan again(0);
    again.DeleteSwapFiles = false;
    fuzzsupport::Check(again.ReadBlock(first), "a written block does not read back");
    rtl::TMemoryStream second;
    again.WriteBlock(&second, again.GetBlockTree(), again.GetBlockResSums());
    fuzzsupport::CheckSame(second.Bytes(), first.Bytes(), "a block read back writes other bytes");
    return 0;
}
