// 32-bit addresses: the arenas live below 2 GiB, so every heap address fits a u32 field.
#pragma once
#include <cassert>
#include <cstdint>
#include "platform/types.h"

inline u32 klvAddr(const void* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    assert(a <= 0xFFFFFFFFu && "address does not fit 32 bits");
    return static_cast<u32>(a);
}

template <class T = void> inline T* klvPtr(u32 a) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(a));
}

// A 4-byte slot holding an arena address, for records relocated in place.
template <class T> struct ptr32 {
    u32 addr;
    ptr32() = default;
    ptr32(T* p) : addr(klvAddr(p)) {}
    T* get() const { return klvPtr<T>(addr); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    ptr32& operator=(T* p) { addr = klvAddr(p); return *this; }
    explicit operator bool() const { return addr != 0; }
};
static_assert(sizeof(ptr32<int>) == 4);
