// Reader of standard-item templates. A refusal answers false and leaves the template as it was;
// an accepted template saves back to exactly its input.
#include "FuzzSupport.h"
#include "iodata/StandTree.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto in = fuzzsupport::Input(data, size);
    iodata::TBQItemStandTree tree;
    // A previous content that a refused load must keep.
    auto node = std::make_unique<iodata::TBQItemStandTree::TNode>();
    node->Item = std::make_unique<iodata::TBQItem>();
    node->Item->ID = "1";
    node->Item->Name = "kept";
    tree.Top().push_back(std::move(node));
    const std::string before = tree.ToBytes();

    bool ok = false;
    try {
        ok = tree.FromBytes(in);
    } catch (...) {
        fuzzsupport::Fail("FromBytes threw instead of answering false");
    }
    if (!ok) {
        Check(!tree.LastError().empty(), "a refused template left no message");
        Check(tree.ToBytes() == before, "a refused template changed the tree");
    } else {
        const std::string saved = tree.ToBytes();
        Check(saved == in, "load-then-save does not reproduce the template");
        iodata::TBQItemStandTree again;
        Check(again.FromBytes(saved), "a saved template does not load");
        Check(again.ToBytes() == saved, "decode-encode-decode is not stable");
        Check(again.Count() == tree.Count(), "node count differs after a round trip");
    }

    // The stream reader reads to the end of the stream, so it agrees with FromBytes.
    rtl::TMemoryStream s{std::string(in)};
    iodata::TBQItemStandTree viaStream;
    bool streamOk = false;
    try {
        streamOk = viaStream.LoadFromStream(s);
    } catch (...) {
        fuzzsupport::Fail("LoadFromStream threw instead of answering false");
    }
    Check(streamOk == ok, "LoadFromStream and FromBytes disagree");
    return 0;
}
