/*
 * Keeps a list of item bookmarks and moves it to and from a byte stream. The list owns its marks,
 * and each mark points back to the list to find its own number. Loading first empties every mark
 * and then fills them in order, so a failed read leaves no old mark behind. Only the code and kind
 * are stored; names and row handles have to be set again afterwards.
 */
#include "ui/BookMarkBase.h"

#include "common/StreamUtils.h"
#include "rtl/Error.h"
#include "rtl/Streams.h"

#include <algorithm>

namespace quantor {

namespace {

// An empty string counts as blank too. The unsigned char keeps the bytes of Chinese text from
// comparing as negative, which would make them blank.
bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

} // namespace

bool TBookMark::IsValid() const {
    return !IsBlank(Code);
}

bool TBookMark::Assign(const std::string& ACode, const std::string& AName, int AKind) {
    Code = ACode;
    Name = AName;
    Kind = AKind;
    return true;
}

bool TBookMark::Clear() {
    Code.clear();
    Name.clear();
    Kind = -1;
    Node.Reset();
    return true;
}

int TBookMark::Index() const {
    return owner_ ? owner_->IndexOf(this) : -1;
}

void TBookMark::LoadFromStream(rtl::TStream& Stream) {
    // Both values are read before the mark is touched, so a read that throws leaves it as it was.
    std::string code = common::StrFromStream(Stream);
    const int kind = common::IntFromStream(Stream);
    Code = std::move(code);
    Kind = kind;
    Name.clear();
    Node.Reset();
}

void TBookMark::SaveToStream(rtl::TStream& Stream) const {
    common::StrToStream(Stream, Code);
    common::IntToStream(Stream, Kind);
}

TBookMarks::TBookMarks(int Count) {
    SetCount(Count);
}

bool TBookMarks::GotoBookMark(TBookMark* Mark) {
    if (Mark && Mark->IsValid() && OnGoto.Assigned()) OnGoto(this, Mark);
    return false;
}

void TBookMarks::SetCount(int n) {
    n = std::max(n, 0);
    marks_.reserve(static_cast<std::size_t>(n));
    // Shrinking destroys marks from the end, and pointers to those marks end with them; the
    // remaining marks keep their addresses.
    while (Count() > n)
        marks_.pop_back();
    while (Count() < n)
        marks_.push_back(std::make_unique<TBookMark>(this));
}

TBookMark* TBookMarks::GetMark(int i) const {
    return i >= 0 && i < Count() ? marks_[static_cast<std::size_t>(i)].get() : nullptr;
}

int TBookMarks::IndexOf(const TBookMark* Mark) const {
    for (int i = 0; i < Count(); ++i)
        if (marks_[static_cast<std::size_t>(i)].get() == Mark) return i;
    return -1;
}

void TBookMarks::SaveToStream(rtl::TStream& Stream) const {
    common::IntToStream(Stream, Count());
    for (const auto& mark : marks_)
        mark->SaveToStream(Stream);
}

int TBookMarks::LoadFromStream(rtl::TStream& Stream) {
    for (const auto& mark : marks_)
        mark->Clear();
    int stored = 0;
    try {
        stored = common::IntFromStream(Stream);
    } catch (const rtl::EPlatformError&) {
        return 0;
    }
    // With 10 marks, a stored count of 12 reads 10 and leaves the last two in the stream; -3 reads
    // none.
    const int wanted = std::clamp(stored, 0, Count());
    int read = 0;
    try {
        for (; read < wanted; ++read)
            marks_[static_cast<std::size_t>(read)]->LoadFromStream(Stream);
    } catch (const rtl::EPlatformError&) {
        // Cut short: the marks read whole stay, the rest are empty.
    }
    return read;
}

std::string BookMarkGlyph(int Index) {
    static const char* const glyphs[] = {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"};
    if (Index >= 0 && Index < 10) return glyphs[Index];
    return std::to_string(Index + 1);
}

} // namespace quantor
