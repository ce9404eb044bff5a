#pragma once
// The row images a table keeps, by ID: a hash index with open addressing over entries that
// never move, so that a lookup costs one probe of a compact array and one entry (a node-based
// map walks three or four scattered nodes, which at 100,000 rows is most of the cost of a
// save that finds nothing to write).
//
// References to an image stay valid until its ID is erased or the map is cleared; inserting
// other IDs does not move them.
#include "iodata/IoTable.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace iodata {

class TRowImageMap {
public:
    // The image of the ID; nullptr when none is kept.
    TRowImage* Find(std::string_view id);
    const TRowImage* Find(std::string_view id) const;
    // Keeps the image as the ID's (replacing one kept); answers the kept image.
    TRowImage& Put(std::string_view id, TRowImage image);
    void Erase(std::string_view id);
    void Clear();
    std::size_t Size() const { return size_; }

private:
    struct TEntry {
        std::string ID;
        TRowImage Image;
        std::uint64_t Hash = 0;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static std::uint64_t HashOf(std::string_view id);
    // The slot of the ID's entry, or of the empty slot where it would go.
    std::size_t SlotOf(std::string_view id, std::uint64_t hash) const;
    void Grow();

    std::deque<TEntry> entries_;       // never moved; erased entries are reused
    std::vector<std::uint32_t> free_;  // erased entries
    std::vector<std::uint32_t> slots_; // entry index per slot, kEmpty when empty
    std::size_t size_ = 0;
};

} // namespace iodata
