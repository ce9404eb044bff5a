/*
 * Turns tab-separated rows into a tree of bill items and saves it as a template.
 * BuildSchemeTemplateFile loads the text, opens the library if a path is given and hands both to
 * ReadSchemeTemplate, which checks each row, has MakeItem fill its item and hangs it under the
 * latest row one level up. A bad row is thrown as a TLineError and caught inside the row loop,
 * where the line number is added. The tree grows in a local list and reaches the caller only once
 * the whole text has passed.
 */
#include "siblings/SchemeTemplate.h"

#include "iodata/StandTree.h"
#include "rtl/Convert.h"
#include "rtl/Error.h"
#include "rtl/FileIO.h"
#include "rtl/StringList.h"
#include "rtl/Utf8.h"

#include "siblings/LibraryDatabase.h"

#include <memory>
#include <vector>

namespace siblings {

namespace {

constexpr std::size_t kLibraryCodeLength = 9;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // On the last field tab is npos, and npos - start is at least as long as what remains, so
        // substr takes the rest of the line.
        out.push_back(rtl::Trim(std::string_view(line).substr(start, tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

// "1.a\n2.b" from the lines a, b.
std::string Numbered(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += std::to_string(i + 1) + "." + lines[i];
    }
    return out;
}

// Carries the reason alone: MakeItem doesn't know the line number, so the catch in
// ReadSchemeTemplate adds it. MakeItem must therefore be called inside that try.
struct TLineError {
    std::string Message;
};

std::unique_ptr<iodata::TBQItem> MakeItem(const std::vector<std::string>& f, int kind,
                                          TLibraryDatabase* library) {
    // A row may stop early; a field past its end reads as empty.
    auto field = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
    auto item = std::make_unique<iodata::TBQItem>(nullptr);
    item->Kind = kind;
    item->Code = field(2);
    item->Name = field(3);
    item->Unit = field(4);
    if (item->Code.empty()) throw TLineError{"the row has no code"};
    // Divisions and sub-divisions may stay nameless; only a nameless bill item goes on to the
    // library.
    if (kind != iodata::ikBQ || !item->Name.empty()) return item;

    // The library's code, then a three-digit serial: "010101001001", or marked by the building
    // edition's two leading zeros as the module keeps a library item, "00010101001001".
    const std::size_t serialAt = item->Code.size() > kLibraryCodeLength + 2 && item->Code.starts_with("00")
                                     ? kLibraryCodeLength + 2
                                     : kLibraryCodeLength;
    const std::string libCode = item->Code.substr(0, serialAt);
    iodata::TBQRec rec;
    if (!library || !library->FindBQItem(libCode, rec))
        throw TLineError{"the bill library has no item " + libCode + " to take the name from"};
    item->LibCode = rec.Code;
    item->Name = rec.Name;
    // A unit written in the row wins over the library's.
    if (item->Unit.empty()) item->Unit = rec.Unit;
    item->AttrText = Numbered(rec.Attrs);
    item->ContentText = Numbered(rec.WorkContents);
    item->LibOrder = rec.LibOrder;
    item->SourceLib = library->Meta("bq_library");
    if (item->Code.size() > serialAt) {
        // "001" gives 1, and a serial that is not a number gives 0. It has to be read before Code
        // is cut below. A code split at 9 keeps its serial in Code as well.
        item->CodeSeq = rtl::StrToIntDef(item->Code.substr(serialAt), 0);
        // Kept as an item taken from the library is: the code, and its serial apart.
        if (serialAt > kLibraryCodeLength) item->Code = libCode;
    }
    return item;
}

} // namespace

bool ReadSchemeTemplate(std::string_view Text, TLibraryDatabase* Library, iodata::TBQItemStandTree& Stand,
                        std::string& Error) {
    using TNode = iodata::TBQItemStandTree::TNode;
    rtl::TStringList list;
    list.SetText(Text);
    std::vector<std::unique_ptr<TNode>> top;
    // After a row of depth d it holds d entries, the row itself last. The pointers stay valid
    // while the lists grow, because the nodes live on the heap and only their unique_ptrs move.
    std::vector<TNode*> path; // the last row of each depth
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& line = list[i];
        // The blank test comes first, so line[0] exists. A "#" marks a comment in the first column
        // only.
        if (rtl::Trim(line).empty() || line[0] == '#') continue;
        try {
            const std::vector<std::string> f = Fields(line);
            const auto depth = rtl::TryStrToInt(f[0]);
            if (!depth || *depth < 1) throw TLineError{"the depth \"" + f[0] + "\" is not a number from 1"};
            // After a row of depth 2, depth 3 passes and 4 does not. The first row must have depth
            // 1, as path is still empty.
            if (*depth > static_cast<std::int64_t>(path.size()) + 1)
                throw TLineError{"the row is more than one level below the row before"};
            if (*depth > iodata::TBQItemStandTree::kMaxDepth) throw TLineError{"the row nests too deep"};
            const auto kind = rtl::TryStrToInt(f.size() > 1 ? f[1] : std::string());
            if (!kind || *kind < iodata::ikBranch || *kind > iodata::ikBQ)
                throw TLineError{"the kind must be 1 (division), 2 (sub-division) or 3 (bill item)"};
            // Drops the previous row's branch down to the new row's parent. For depths 1, 2, 2 the
            // third row cuts path to one entry and becomes a sibling of the second. The check
            // above means this never lengthens path, which would add null parents.
            path.resize(static_cast<std::size_t>(*depth - 1));
            TNode* parent = path.empty() ? nullptr : path.back();
            if (parent && parent->Item->Kind == iodata::ikBQ) throw TLineError{"a bill item cannot hold further rows"};

            auto node = std::make_unique<TNode>();
            node->Item = MakeItem(f, static_cast<int>(*kind), Library);
            TNode* raw = node.get();
            auto& siblings = parent ? parent->Children : top;
            // Taken before the push, so it is the zero-based position among the siblings.
            node->Item->Seq = static_cast<int>(siblings.size());
            siblings.push_back(std::move(node));
            path.push_back(raw);
        } catch (const TLineError& e) {
            // Skipped lines count too, so the number matches the text as an editor shows it.
            Error = "line " + std::to_string(i + 1) + ": " + e.Message;
            return false;
        }
    }
    // The first change to Stand: its former rows are replaced, not added to. A text with no rows
    // gives an empty tree and still succeeds.
    Stand.Top() = std::move(top);
    Error.clear();
    return true;
}

bool BuildSchemeTemplateFile(const std::string& TextPath, const std::string& LibraryPath,
                             const std::string& SbqPath, std::string& Error) {
    std::string text;
    try {
        text = rtl::ReadFileBytes(TextPath);
    } catch (const rtl::EPlatformError& e) {
        Error = e.what();
        return false;
    }
    TLibraryDatabase library;
    if (!LibraryPath.empty() && !library.Open(LibraryPath)) {
        Error = library.LastError();
        return false;
    }
    iodata::TBQItemStandTree stand;
    if (!ReadSchemeTemplate(text, LibraryPath.empty() ? nullptr : &library, stand, Error)) {
        // The message then reads path, line number, reason.
        Error = TextPath + ": " + Error;
        return false;
    }
    if (!stand.SaveToFile(SbqPath)) {
        Error = stand.LastError();
        return false;
    }
    return true;
}

} // namespace siblings
