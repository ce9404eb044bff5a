/*
 * Reduces a recorded row change to the bytes that differ, and replays a step's changes onto the
 * stored rows. TRowDelta::Between makes the runs and hashes both images; Apply checks the hash of
 * the image it is given, then swaps one side of each run for the other. The Pack methods trade
 * whole images for such a delta, and Unpack reverses that from the stored row. A packed change
 * therefore depends on the database: PerformUndo and PerformRedo read the current row first, and
 * raise if it is missing or differs from the recorded one.
 */
#include "iodata/IoUndo.h"

#include "rtl/Error.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace iodata {

namespace {

// Differing bytes closer than this join one run.
constexpr std::size_t kRunGap = 16;

std::uint64_t Word(const char* p) {
    // Copied with memcpy because the offsets into an image need not be aligned for an eight-byte
    // load.
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Tells an image that is not the one a delta was made from (a check, not a security
// measure): four lanes of eight bytes, as every modified row of a group is hashed twice.
std::size_t HashOf(const TRowImage& image) {
    const std::string_view b = image.Bytes();
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    // The size and column count seed the lanes, so images that differ just in trailing zero bytes,
    // which the padded tail would hide, still start from different states.
    std::uint64_t h[4] = {0x243F6A8885A308D3ull ^ b.size(), 0x13198A2E03707344ull,
                          0xA4093822299F31D0ull ^ static_cast<std::uint64_t>(image.ColumnCount()),
                          0x082EFA98EC4E6C89ull};
    std::size_t i = 0;
    for (; i + 32 <= b.size(); i += 32)
        for (int k = 0; k < 4; ++k) {
            h[k] = (h[k] ^ Word(b.data() + i + 8 * k)) * kMul;
            h[k] ^= h[k] >> 32;
        }
    // What the four lanes leave over goes into the first lane, then into a zero-padded tail: of 45
    // bytes, 32 pass through the lanes, 8 through this loop and 5 through the tail.
    for (; i + 8 <= b.size(); i += 8)
        h[0] = ((h[0] ^ Word(b.data() + i)) * kMul) ^ (h[0] >> 29);
    std::uint64_t tail = 0;
    std::memcpy(&tail, b.data() + i, b.size() - i);
    std::uint64_t r = (h[0] ^ tail) * kMul;
    for (int k = 1; k < 4; ++k)
        r = (r ^ h[k] ^ (h[k] >> 31)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(r ^ (r >> 31));
}

// The first offset from `from` at which a and b (of equal length n) differ; n when none.
std::size_t FirstDifference(const char* a, const char* b, std::size_t from, std::size_t n) {
    std::size_t i = from;
    while (i + 8 <= n && Word(a + i) == Word(b + i))
        i += 8;
    // Finds the exact byte inside the word that differed, and covers the last few bytes where no
    // whole word fits.
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

std::string ChangeKey(const TIoTable& table, std::string_view id) {
    std::string key = table.SqlName();
    // The NUL keeps table and ID apart: without it, table "AB" with ID "C" and table "A" with ID
    // "BC" would share a key.
    key.push_back('\0');
    key.append(id);
    return key;
}

} // namespace

TRowDelta TRowDelta::Between(const TRowImage& before, const TRowImage& after) {
    TRowDelta d;
    d.columns_ = after.ColumnCount();
    d.beforeHash_ = HashOf(before);
    d.afterHash_ = HashOf(after);
    const std::string_view a = before.Bytes(), b = after.Bytes();
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t p = FirstDifference(a.data(), b.data(), 0, common);
    if (p == a.size() && p == b.size()) {
        // Equal bytes under different column counts still get a run, so that Empty() does not
        // report the images as the same.
        if (before.ColumnCount() != after.ColumnCount())
            d.runs_.push_back({0, std::string(a), std::string(b)});
        return d;
    }
    if (a.size() != b.size()) {
        std::size_t s = 0;
        // The shared suffix may not reach into the shared prefix. From "aa" to "aaa" the prefix is
        // 2 and the bound is 0, giving one run at offset 2 that replaces nothing with "a"; without
        // the bound the run length would wrap below zero.
        while (s < common - p && a[a.size() - 1 - s] == b[b.size() - 1 - s])
            ++s;
        d.runs_.push_back({static_cast<std::uint32_t>(p), std::string(a.substr(p, a.size() - s - p)),
                           std::string(b.substr(p, b.size() - s - p))});
        return d;
    }
    // Same length: the runs of differing bytes, at the same offsets in both.
    for (std::size_t i = p; i < a.size();) {
        i = FirstDifference(a.data(), b.data(), i, a.size());
        if (i == a.size()) break;
        const std::size_t start = i;
        std::size_t last = i;
        // The run goes on until more than kRunGap bytes have passed since the last difference.
        // Differences at 10 and 26 share one run of 17 bytes; at 10 and 27 they make two. Matching
        // bytes after the last difference are left out of the run.
        for (++i; i < a.size() && i - last <= kRunGap; ++i)
            if (a[i] != b[i]) last = i;
        const std::size_t n = last + 1 - start;
        d.runs_.push_back({static_cast<std::uint32_t>(start), std::string(a.substr(start, n)),
                           std::string(b.substr(start, n))});
        i = last + 1;
    }
    return d;
}

std::size_t TRowDelta::Bytes() const {
    std::size_t n = sizeof(*this);
    for (const TRun& r : runs_)
        n += sizeof(r) + r.Before.size() + r.After.size();
    return n;
}

TRowImage TRowDelta::Apply(const TRowImage& from, bool forward) const {
    if (HashOf(from) != (forward ? beforeHash_ : afterHash_))
        rtl::Raise("the stored row is not the one the undo step recorded");
    const std::string_view src = from.Bytes();
    std::string out;
    out.reserve(src.size() + 64);
    std::size_t pos = 0;
    for (const TRun& r : runs_) {
        const std::string& take = forward ? r.Before : r.After;
        const std::string& put = forward ? r.After : r.Before;
        // One offset serves both directions: several runs occur just between images of equal
        // length, and images of unequal length have a single run, with nothing before it to shift
        // it.
        out.append(src.substr(pos, r.Offset - pos));
        out.append(put);
        pos = r.Offset + take.size();
    }
    out.append(src.substr(std::min(pos, src.size())));
    TRowImage image;
    image.Assign(out, columns_);
    return image;
}

void TIoUndoChange::Pack() {
    if (Packed || !HadBefore || !HasAfter) return;
    Delta = TRowDelta::Between(Before, After);
    Before = TRowImage();
    After = TRowImage();
    Packed = true;
}

void TIoUndoChange::PackAgainst(const TRowImage& after) {
    if (Packed || !HadBefore) return;
    Delta = TRowDelta::Between(Before, after);
    Before = TRowImage();
    After = TRowImage();
    HasAfter = true;
    AfterKnown = true;
    Packed = true;
}

void TIoUndoChange::PackBetween(const TRowImage& before, const TRowImage& after) {
    Delta = TRowDelta::Between(before, after);
    Before = TRowImage();
    After = TRowImage();
    HasAfter = true;
    AfterKnown = true;
    Packed = true;
    BeforeOmitted = false;
}

void TIoUndoChange::Unpack(TRowImage current) {
    if (!Packed) return;
    // BeforeOf needs current intact, so it runs before the move. If it raises, the change is still
    // packed and unaltered.
    Before = Delta.BeforeOf(current);
    After = std::move(current);
    Delta = TRowDelta();
    Packed = false;
}

TIoUndoChange* TIoUndo::FindChange(const TIoTable& table, std::string_view id) {
    // A difference in size means changes were added since the index was built. The answered
    // pointer leads into changes_, so it holds only until that vector grows.
    if (index_.size() != changes_.size()) {
        index_.clear();
        for (std::size_t i = 0; i < changes_.size(); ++i)
            index_.emplace(ChangeKey(*changes_[i].Table, changes_[i].ID), i);
    }
    auto it = index_.find(ChangeKey(table, id));
    return it == index_.end() ? nullptr : &changes_[it->second];
}

void TIoUndo::PerformUndo() {
    // Newest first, so that each change meets the row as it stood right after that change.
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
        if (it->Packed) {
            TRowImage current;
            if (!it->Table->ReadImage(it->ID, current))
                rtl::Raise("the row " + it->ID + " the undo step changed is gone");
            const TRowImage before = it->Delta.BeforeOf(current);
            it->Table->RestoreImage(it->ID, &before, true);
            continue;
        }
        // The last argument tells whether the row exists now, which before an undo is HasAfter. An
        // added row gets nullptr and is deleted; a deleted one is inserted again from Before.
        it->Table->RestoreImage(it->ID, it->HadBefore ? &it->Before : nullptr, it->HasAfter);
    }
}

void TIoUndo::PerformRedo() {
    for (auto& c : changes_) {
        if (c.Packed) {
            TRowImage current;
            if (!c.Table->ReadImage(c.ID, current))
                rtl::Raise("the row " + c.ID + " the undo step changed is gone");
            const TRowImage after = c.Delta.AfterOf(current);
            c.Table->RestoreImage(c.ID, &after, true);
            continue;
        }
        // The mirror of the undo: the row's present state is HadBefore, and a recorded deletion
        // passes nullptr.
        c.Table->RestoreImage(c.ID, c.HasAfter ? &c.After : nullptr, c.HadBefore);
    }
}

} // namespace iodata
