// Stored bytes in a fixed order: be<T> (the console's own order) and le<T>.
// A record whose bytes are read from or written to a file uses these fields, never native integers.
#pragma once
#include <cstring>
#include <type_traits>
#include "platform/types.h"

namespace endian_detail {
template <class T> inline T bswap(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 1) {
        return v;
    } else {
        using U = std::conditional_t<sizeof(T) == 2, u16, std::conditional_t<sizeof(T) == 4, u32, u64>>;
        U u;
        std::memcpy(&u, &v, sizeof u);
        if constexpr (sizeof(T) == 2) u = __builtin_bswap16(u);
        else if constexpr (sizeof(T) == 4) u = __builtin_bswap32(u);
        else u = __builtin_bswap64(u);
        std::memcpy(&v, &u, sizeof u);
        return v;
    }
}
} // namespace endian_detail

// A value held big-endian in memory; reads and writes convert. Unaligned access is allowed.
template <class T> struct be {
    u8 bytes[sizeof(T)];
    be() = default;
    be(T v) { set(v); }
    T get() const {
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return endian_detail::bswap(v);
    }
    void set(T v) {
        v = endian_detail::bswap(v);
        std::memcpy(bytes, &v, sizeof v);
    }
    operator T() const { return get(); }
    be& operator=(T v) { set(v); return *this; }
};

// A value held little-endian in memory (the host's own order, kept explicit for stored data).
template <class T> struct le {
    u8 bytes[sizeof(T)];
    le() = default;
    le(T v) { set(v); }
    T get() const {
        T v;
        std::memcpy(&v, bytes, sizeof v);
        return v;
    }
    void set(T v) { std::memcpy(bytes, &v, sizeof v); }
    operator T() const { return get(); }
    le& operator=(T v) { set(v); return *this; }
};

static_assert(sizeof(be<u32>) == 4 && alignof(be<u32>) == 1);
static_assert(sizeof(le<u16>) == 2 && alignof(le<u16>) == 1);

// Explicit readers and writers for loaded bytes.
inline u16 get_be16(const void* p) { return static_cast<const be<u16>*>(p)->get(); }
inline u32 get_be32(const void* p) { return static_cast<const be<u32>*>(p)->get(); }
inline u16 get_le16(const void* p) { return static_cast<const le<u16>*>(p)->get(); }
inline u32 get_le32(const void* p) { return static_cast<const le<u32>*>(p)->get(); }
inline f32 get_be_f32(const void* p) { return static_cast<const be<f32>*>(p)->get(); }
inline f32 get_le_f32(const void* p) { return static_cast<const le<f32>*>(p)->get(); }
inline void put_be16(void* p, u16 v) { static_cast<be<u16>*>(p)->set(v); }
inline void put_be32(void* p, u32 v) { static_cast<be<u32>*>(p)->set(v); }
inline void put_le16(void* p, u16 v) { static_cast<le<u16>*>(p)->set(v); }
inline void put_le32(void* p, u32 v) { static_cast<le<u32>*>(p)->set(v); }
