// Writes the binary seed inputs of the fuzz targets, made by the encoders themselves, and the
// inputs that once broke a reader:
//   fuzz_seeds <corpus folder> <regression folder>
// makes <corpus folder>/<target>/seed-N for each target whose input is binary and
// <regression folder>/<target>/seed-N for each kept failure too large to commit as text. The
// text seeds (INI text, expressions) are kept as files under fuzz/corpus/.
#include "common/StreamUtils.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "iodata/StandTree.h"
#include "rtl/FileIO.h"
#include "rtl/Streams.h"
#include "tools/BqBlockMan.h"

#include "ZipFixture.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Seeds are numbered from zero in the order given, so reordering a list changes which file holds
// which input. The target folder is not cleared first: when a list gets shorter, the
// higher-numbered files of an earlier run stay there.
void Write(const fs::path& root, const std::string& target, const std::vector<std::string>& seeds) {
    fs::create_directories(root / target);
    for (std::size_t i = 0; i < seeds.size(); ++i)
        rtl::WriteFileAtomic((root / target / ("seed-" + std::to_string(i))).string(), seeds[i]);
}

// Gives a record sample values that depend on n and puts at least one entry in its nested streams,
// so that the encoders have real content to write. For n = 2 the ID is "2", the parent "1", the
// kind 3, the quantity 25 and the total 25 * 3.25 = 81.25.
void Fill(iodata::TBQItem& it, int n) {
    const std::string s = std::to_string(n);
    it.ID = s;
    // Item 1 gets parent "0" and later ones get parent "1", so items 1 to 3 describe one division
    // with two children.
    it.ParentID = n > 1 ? "1" : "0";
    it.Seq = n;
    it.Kind = n == 1 ? 1 : 3;
    it.Code = "0101010010" + s;
    it.Name = "挖一般土方 " + s;
    it.Unit = "m3";
    it.Quantity = 12.5 * n;
    it.Price = 3.25;
    it.Total = it.Quantity * it.Price;
    it.CalcBase = "RGF+JXF";
    it.PrimaryBQ = true;
    auto& c = it.CostCalc();
    c.Labour = 10.5;
    c.ZJFAmounts[2] = 8;
    c.SetCostSysID(7);
    auto* sum = c.CalcTree.AddTop("HJ", "合计");
    sum->AddChild("RGF", "人工费")->Value = 10.5;
    sum->AddChild("GLF", "管理费")->Expr = "RGF*0.12";
    it.ResUsage().Add("r1", 0.5, "00010001").LinkID = "9";
    it.OrgResUsage().Add("r1", 0.75, "00010001");
    it.LinkUsage().Add("r2", 1, "C2");
    auto& fee = it.RatAddiFee().Add();
    fee.Code = "ZJF-1";
    fee.Rate = 5;
    // The stored value is the result of the expression, 2 * 7 = 14; keep the two in step when
    // changing either.
    it.Express().Add("2*(3+4)").Value = 14;
    it.Attrs().Add("土壤类别", "三类", "");
    it.Contents().Add("挖土");
    it.Contents().Add("运土", true); // a ticked entry: the version-2 layout
    it.Relations().AddRation("5");
    it.ConvList().Items.push_back({"H1", "换算", 1.1, "t", iodata::ctAddRations, {"A1-2"}});
    it.BasePrice().ManageFees[1] = 6.5;
}

} // namespace

// Exits with 2 for a wrong argument count, 1 when an exception stops the run and 0 when all seeds
// are written. Seeds written before an exception stay on disk.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <regression folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path regressions = argv[2];
    try {
        // The untouched item encodes the empty case; the filled one also supplies the nested
        // streams for the single-stream targets below, so it must be filled before the table of
        // streams is built.
        iodata::TBQItem empty, full;
        Fill(full, 2);
        Write(root, "ItemRecordFuzz", {empty.ToBytes(), full.ToBytes()});

// For each stream in the list this makes its name as text, the bytes of a default-built stream and
// the bytes of the same stream in the filled item. The name serves both as accessor and as lookup
// key, and the three values must stay in the member order of StreamSeed.
#define FUZZ_STREAM_SEED(name, type) {#name, iodata::type().ToBytes(), full.name().ToBytes()},
        struct StreamSeed {
            std::string name, empty, full;
        };
        const std::vector<StreamSeed> streams = {IODATA_BQ_STREAMS(FUZZ_STREAM_SEED)};
#undef FUZZ_STREAM_SEED
        // A list of pairs rather than a map keyed by stream, because "Express" occurs twice: the
        // same two seeds go to the stream target and to the expression-file target.
        const std::vector<std::pair<std::string, std::string>> targetOf = {
            {"CostCalc", "CostCalcStreamFuzz"},       {"ResUsage", "ResUsageStreamFuzz"},
            {"OrgResUsage", "OrgResUsageStreamFuzz"}, {"RatAddiFee", "RatAddiFeeStreamFuzz"},
            {"Express", "ExpressStreamFuzz"},         {"Attrs", "AttrStreamFuzz"},
            {"Contents", "ContentStreamFuzz"},        {"Relations", "RelationStreamFuzz"},
            {"ConvList", "ConvListStreamFuzz"},       {"BasePrice", "RatBasePriceStreamFuzz"},
            {"Express", "QtyExpressFileFuzz"}};
        // A stream name that matches nothing writes no seed and raises no error, so the spelling
        // here has to equal the name in the macro list.
        for (const auto& [stream, target] : targetOf)
            for (const auto& s : streams)
                if (s.name == stream) Write(root, target, {s.empty, s.full});

        // Declared outside the block section because that section clones this record for its
        // resource list.
        iodata::TResSum res;
        res.ID = "3";
        res.Code = "ZC0001";
        res.Name = "水泥";
        res.Unit = "t";
        res.ResType = 2;
        res.Flags = iodata::rfMainMaterial;
        res.PriceInfo.MarketPrice = 420;
        res.PriceInfo.Details.push_back({"出厂价", 400, "含税"});
        res.Quantities[1] = 2.5;
        res.Components.Add("4", 0.3, "00010002");
        res.RelaBQs.Add("17");
        Write(root, "ResSumRecordFuzz", {iodata::TResSum().ToBytes(), res.ToBytes()});

        {
            // A block of a division with a bill item and the resource record it uses.
            iodata::TIoMemTreeExList tree;
            // The node IDs "1" and "2" repeat the IDs that Fill gives the items placed in them.
            iodata::TIoMemNode* top = tree.AddTop(nullptr, "1");
            auto division = std::make_unique<iodata::TBQItem>();
            Fill(*division, 1);
            top->SetItem(std::move(division));
            auto bill = std::make_unique<iodata::TBQItem>();
            Fill(*bill, 2);
            top->Add(nullptr, "2")->SetItem(std::move(bill));
            quantor::TResSumList sums;
            sums.push_back(res.Clone());
            quantor::TBlockMan man(0);
            man.DeleteSwapFiles = false;
            rtl::TMemoryStream empty, full;
            // A tree without nodes and a list without resources make the empty block, the
            // counterpart of the full one.
            quantor::TResSumList none;
            iodata::TIoMemTreeExList nothing;
            man.WriteBlock(&empty, &nothing, &none);
            man.WriteBlock(&full, &tree, &sums);
            Write(root, "BlockStreamFuzz", {empty.Bytes(), full.Bytes()});
        }

        iodata::TBQItemStandTree stand;
        auto top = std::make_unique<iodata::TBQItemStandTree::TNode>();
        top->Item = std::make_unique<iodata::TBQItem>();
        Fill(*top->Item, 1);
        auto child = std::make_unique<iodata::TBQItemStandTree::TNode>();
        child->Item = std::make_unique<iodata::TBQItem>();
        Fill(*child->Item, 2);
        // The child has to be attached before the next line moves the top node into the tree,
        // since the local pointer is null after that move.
        top->Children.push_back(std::move(child));
        stand.Top().push_back(std::move(top));
        Write(root, "StandTreeFuzz", {iodata::TBQItemStandTree().ToBytes(), stand.ToBytes()});

        // The table and zip writers take a path, so these seeds are first made as files here and
        // read back as bytes; the folder goes away once both are done.
        const fs::path scratch = root / ".scratch";
        fs::create_directories(scratch);
        {
            iodata::TIoMemTreeEx tree(nullptr);
            std::vector<std::unique_ptr<iodata::TBQItem>> items;
            for (int n = 1; n <= 3; ++n) {
                items.push_back(std::make_unique<iodata::TBQItem>());
                Fill(*items.back(), n);
            }
            tree.LoadFromItems(std::move(items));
            const std::string file = (scratch / "BQITEM.TABLE").string();
            // Saving reports failure by its result, not by throwing; turning that into an
            // exception ends the run with code 1 before a seed is read from the file.
            if (!tree.SaveTableFile(file)) throw std::runtime_error("cannot write the table file seed");
            Write(root, "TableFileFuzz", {rtl::ReadFileBytes(file)});
        }
        {
            const std::string file = (scratch / "seed.zip").string();
            // Covers a folder entry, a regular file with a non-ASCII name, and an entry whose mode
            // is zero.
            zipfixture::WriteZip(
                file, {{"a/", "", 040755}, {"a/工程.txt", "造价", 0100644}, {"b.ini", "[x]\nk=v\n", 0}});
            Write(root, "ZipDirectoryFuzz", {rtl::ReadFileBytes(file)});
        }
        fs::remove_all(scratch);

        rtl::TMemoryStream strs;
        common::StrToStream(strs, "清单");
        common::IntToStream(strs, -7);
        // The explicit length of 3 keeps the embedded zero byte; built from the literal alone the
        // string would end after "a".
        common::StrToStream(strs, std::string("a\0b", 3));
        // The target takes its read pattern from the first byte, and ff sets all eight bits, so
        // the second seed is read as integers and not as strings.
        Write(root, "StrFromStreamFuzz", {strs.Bytes(), std::string(4, '\xff')});

        // Nesting deep enough to exhaust the stack of a recursive evaluator.
        std::string nested;
        for (int i = 0; i < 20000; ++i)
            nested += "-(";
        // No parenthesis is closed in either input: the first is 20000 bytes of "(", the second
        // 40000 bytes that alternate a minus with "(", so unary operators nest as well.
        Write(regressions, "CostParserFuzz", {std::string(20000, '('), nested});
        Write(regressions, "ExpressionFuzz", {std::string(20000, '('), nested});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
