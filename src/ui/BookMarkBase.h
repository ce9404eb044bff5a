#pragma once
// TBookMark, TBookMarks: numbered bookmarks on items, their count and their byte stream. A mark
// holds the ID of its item (Code) and, while a grid shows the item, a weak handle to its row.
//
// The stream is the count, then per mark its code and its kind (common::IntToStream and
// StrToStream). LoadFromStream reads as far as the stream is sound: a count outside 0..Count()
// or a stream cut short never changes how many marks there are (the menus hold one item per
// mark), and the marks after the last whole one are left empty.
#include "rtl/Event.h"
#include "treelist/DxTreeListNode.h"

#include <memory>
#include <string>
#include <vector>

namespace rtl {
class TStream;
}

namespace quantor {

class TBookMarks;

class TBookMark {
public:
    explicit TBookMark(TBookMarks* Owner) : owner_(Owner) {}
    virtual ~TBookMark() = default;

    TBookMarks* Owner() const { return owner_; }
    std::string Code;        // the item's ID; empty when the mark is empty
    std::string Name;        // the item's name when the mark was set (memory only)
    treelist::TNodeRef Node; // the row showing the item, empty when unbound
    int Kind = -1;           // the item's kind when set, -1 when empty

    bool IsValid() const;
    bool Assign(const std::string& ACode, const std::string& AName, int AKind);
    bool Clear();
    int Index() const;
    void LoadFromStream(rtl::TStream& Stream);
    void SaveToStream(rtl::TStream& Stream) const;

private:
    TBookMarks* owner_;
};

class TBookMarks {
public:
    explicit TBookMarks(int Count);
    virtual ~TBookMarks() = default;
    TBookMarks(const TBookMarks&) = delete;
    TBookMarks& operator=(const TBookMarks&) = delete;

    std::string Folder; // the application folder, with a trailing '/'
    int Count() const { return static_cast<int>(marks_.size()); }
    rtl::TEvent<TBookMarks*, TBookMark*> OnGoto;

    virtual std::string GetIniFileName() const { return {}; }
    // Fires OnGoto for a valid mark; the base has no rows to go to and answers false.
    virtual bool GotoBookMark(TBookMark* Mark);

    void SetCount(int n);
    TBookMark* GetMark(int i) const;
    int IndexOf(const TBookMark* Mark) const;
    void SaveToStream(rtl::TStream& Stream) const;
    // See the header comment. Answers how many marks were read whole.
    int LoadFromStream(rtl::TStream& Stream);

private:
    std::vector<std::unique_ptr<TBookMark>> marks_;
};

// The glyph of bookmark Index (0-based): "①".."⑩", the decimal of Index + 1 beyond.
std::string BookMarkGlyph(int Index);

} // namespace quantor
