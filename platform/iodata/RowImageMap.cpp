#include "iodata/RowImageMap.h"

#include "rtl/Error.h"

namespace iodata {

std::uint64_t TRowImageMap::HashOf(std::string_view id) {
    // FNV-1a, then mixed: IDs are short decimal texts that differ in their last digits.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (unsigned char c : id)
        h = (h ^ c) * 0x100000001B3ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 32);
}

std::size_t TRowImageMap::SlotOf(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
        const std::uint32_t e = slots_[s];
        if (e == kEmpty) return s;
        const TEntry& entry = entries_[e];
        if (entry.Hash == hash && entry.ID == id) return s;
    }
}

TRowImage* TRowImageMap::Find(std::string_view id) {
    return const_cast<TRowImage*>(static_cast<const TRowImageMap&>(*this).Find(id));
}

const TRowImage* TRowImageMap::Find(std::string_view id) const {
    if (size_ == 0) return nullptr;
    const std::uint32_t e = slots_[SlotOf(id, HashOf(id))];
    return e == kEmpty ? nullptr : &entries_[e].Image;
}

void TRowImageMap::Grow() {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, kEmpty);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t e : old) {
        if (e == kEmpty) continue;
        std::size_t s = entries_[e].Hash & mask;
        while (slots_[s] != kEmpty)
            s = (s + 1) & mask;
        slots_[s] = e;
    }
}

TRowImage& TRowImageMap::Put(std::string_view id, TRowImage image) {
    // At most half full, so that probes stay short.
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const std::uint64_t hash = HashOf(id);
    const std::size_t s = SlotOf(id, hash);
    if (slots_[s] != kEmpty) {
        TRowImage& kept = entries_[slots_[s]].Image;
        kept = std::move(image);
        return kept;
    }
    std::uint32_t e;
    if (!free_.empty()) {
        e = free_.back();
        free_.pop_back();
    } else {
        if (entries_.size() >= kEmpty) rtl::Raise("too many row images kept");
        e = static_cast<std::uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    TEntry& entry = entries_[e];
    entry.ID.assign(id);
    entry.Image = std::move(image);
    entry.Hash = hash;
    slots_[s] = e;
    ++size_;
    return entry.Image;
}

void TRowImageMap::Erase(std::string_view id) {
    if (size_ == 0) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = SlotOf(id, HashOf(id));
    const std::uint32_t e = slots_[s];
    if (e == kEmpty) return;
    entries_[e].ID.clear();
    entries_[e].Image = TRowImage();
    free_.push_back(e);
    --size_;
    // Backward shift: entries after the hole that may not stay past it move into it, so
    // that no probe stops early at it.
    slots_[s] = kEmpty;
    for (std::size_t next = (s + 1) & mask; slots_[next] != kEmpty; next = (next + 1) & mask) {
        const std::size_t home = entries_[slots_[next]].Hash & mask;
        // The entry at `next` may stay unless its home lies cyclically in (s, next].
        const bool stays = s <= next ? (home > s && home <= next) : (home > s || home <= next);
        if (stays) continue;
        slots_[s] = slots_[next];
        slots_[next] = kEmpty;
        s = next;
    }
}

void TRowImageMap::Clear() {
    entries_.clear();
    free_.clear();
    slots_.clear();
    size_ = 0;
}

} // namespace iodata
