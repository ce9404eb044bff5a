// Reader of bill table files. A refusal throws rtl::EPlatformError and leaves the tree as it
// was. A file that loads is saved; that saved file must load back to the same tree and save
// to the same bytes (the first save may differ from the input: duplicate or empty IDs are
// dropped and siblings come out in sequence order).
#include "FuzzSupport.h"
#include "iodata/IoMemTree.h"
#include "rtl/FileIO.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = fuzzsupport::ScratchDir();
    const std::string input = dir + "/input.TABLE", first = dir + "/first.TABLE",
                      second = dir + "/second.TABLE";
    rtl::WriteFileAtomic(input, fuzzsupport::Input(data, size));

    iodata::TIoMemTreeEx tree(nullptr);
    tree.AddTop(nullptr, "kept");
    try {
        tree.LoadTreeFromFile(input);
    } catch (const rtl::EPlatformError&) {
        Check(tree.Count() == 1 && tree.FindNode("kept"), "a refused file changed the tree");
        return 0;
    }
    Check(tree.SaveTableFile(first), "a loaded tree cannot be saved");
    iodata::TIoMemTreeEx again(nullptr);
    again.LoadTreeFromFile(first);
    Check(again.Count() == tree.Count(), "node count differs after a round trip");
    Check(again.SaveTableFile(second), "a reloaded tree cannot be saved");
    Check(rtl::ReadFileBytes(first) == rtl::ReadFileBytes(second), "save-load-save is not stable");

    std::vector<iodata::TIoMemNode*> a, b;
    tree.ToList(a);
    again.ToList(b);
    for (std::size_t i = 0; i < a.size(); ++i)
        Check(a[i]->ID() == b[i]->ID() && a[i]->Level() == b[i]->Level(),
              "the tree's shape differs after a round trip");
    return 0;
}
