// Harness side of the game's memory: inputs live in blocks of the game's heaps, as loaded data does,
// with the rest of each block poisoned so that a read or write past the data is reported.
#pragma once
#include <cstring>
#include "library/wii_memory.h"
#include "platform/testing/fuzz.h"

namespace fuzz {

// The scheduler, caught exits and the two heaps.
inline void startHeaps() {
    start();
    static bool heaps = klvInitMem() != 0;
    if (!heaps) std::abort();
}

// A block of the game's heap with `size` usable bytes (32-byte aligned, as loaders read); the bytes
// after them up to the block's end are poisoned.
class ArenaBlock {
public:
    explicit ArenaBlock(size_t size, s8 heap = KLV_MEM2) : size_(u32(size)), cap_((u32(size) + 63) & ~31u) {
        p_ = static_cast<u8*>(klvMemGet(cap_, 32, heap));
        if (!p_) std::abort();
        poison(p_ + size_, cap_ - size_);
    }
    // A copy of the input.
    ArenaBlock(const uint8_t* data, size_t size, s8 heap = KLV_MEM2) : ArenaBlock(size, heap) {
        if (size) std::memcpy(p_, data, size);
    }
    ~ArenaBlock() {
        unpoison(p_, cap_);
        klvMemFree(p_);
    }
    ArenaBlock(const ArenaBlock&) = delete;
    ArenaBlock& operator=(const ArenaBlock&) = delete;
    u8* data() const { return p_; }
    u32 size() const { return size_; }

private:
    u32 size_, cap_;
    u8* p_;
};

} // namespace fuzz
