// Move tables for the special-move suites: 140-byte definitions and 100-byte kind records of our
// own moves, written at the offsets the game reads, and the players' move slots.
#pragma once

#include <sys/mman.h>

#include <cstdlib>
#include <vector>

#include "app/work.h"
#include "match/matchinfo.h"
#include "match/waza.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace wztest {

constexpr int kMoves = 200;

struct MoveSpec {
    int id;
    int rank = 0;
    int power = 0;
    int elem = 4;
    int awake = 0;       // awakened power, 0 none
    int shot_type = 0;
    int performers = 1;
    int flags = 0;       // bits 0-1: a fusion move
    int eff[4] = {0, 0, 0, 0};  // head, tail, two arguments
};

struct MoveTables {
    std::vector<u8> def = std::vector<u8>(140 * size_t(kMoves), 0);
    std::vector<u8> kind = std::vector<u8>(100 * size_t(kMoves), 0);

    void install() {
        app_wk.waza_tbl2 = def.data();
        app_wk.waza_tbl2_num = kMoves;
        app_wk.waza_tbl = kind.data();
        app_wk.waza_num = kMoves;
    }
    static void uninstall() {
        app_wk.waza_tbl2 = nullptr;
        app_wk.waza_tbl2_num = 0;
        app_wk.waza_tbl = nullptr;
        app_wk.waza_num = 0;
    }
    void add(const MoveSpec& m) {
        u8* d = &def[140 * size_t(m.id)];
        put_be16(d + 2, u16(m.rank));
        put_be16(d + 8, u16(m.elem));
        put_be16(d + 20, u16(m.performers));
        put_be16(d + 46, u16(m.power));
        put_be16(d + 48, u16(m.awake));
        put_be16(d + 50, u16(m.shot_type));
        put_be16(d + 134, u16(m.flags));
        u8* k = &kind[100 * size_t(m.id)];
        put_be32(k + 0x2C, u32(m.eff[0]));
        put_be32(k + 0x30, u32(m.eff[1]));
        put_be32(k + 0x3C, u32(m.eff[2]));
        put_be32(k + 0x40, u32(m.eff[3]));
    }
};

// The move slots of player g: shoot 0-2, offense, defense, keeper 0-2.
enum Slot { SHOOT0 = 0, OFFENSE = 3, DEFENSE = 4, KEEPER0 = 5 };
inline void give_move(int g, Slot s, int id, int k = 0) { match_info.pl_waza[g][int(s) + k] = s16(id); }

// Bytes at an address that fits the data's 32-bit pointers (the host heap lies higher), zeroed.
class LowBytes {
public:
    explicit LowBytes(size_t n) : n_(n) {
        void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        if (p == MAP_FAILED) std::abort();
        p_ = static_cast<u8*>(p);
    }
    ~LowBytes() { munmap(p_, n_); }
    LowBytes(const LowBytes&) = delete;
    LowBytes& operator=(const LowBytes&) = delete;
    u8& operator[](size_t i) { return p_[i]; }
    u8* data() { return p_; }
    size_t size() const { return n_; }

private:
    u8* p_;
    size_t n_;
};

// The pointer table of n scene kind records of WAZ_KIND_SIZE bytes at `scene`, as the boot leaves it.
inline std::vector<u8>& kind_pointers(u8* scene, int n) {
    static std::vector<u8> ptrs;
    ptrs.assign(4 * size_t(n), 0);
    for (int i = 0; i < n; i++) put_be32(&ptrs[4 * size_t(i)], klvAddr(scene + WAZ_KIND_SIZE * size_t(i)));
    return ptrs;
}

// Puts a suite's own kind records, definitions and scene records (n rows each) where the game
// reads them, and takes them away again.
inline void install_tables(std::vector<u8>& kinds, std::vector<u8>& defs2, LowBytes& scene, int n) {
    app_wk.waza_tbl = kinds.data();
    app_wk.waza_num = n;
    app_wk.waza_tbl2 = defs2.data();
    app_wk.waza_tbl2_num = n;
    app_wk.waza_sec[WAZ_KIND_SECTION] = scene.data();
    app_wk.waza_sec_num[WAZ_KIND_SECTION] = n;
    app_wk.waza_sec[WAZ_KIND_PTR_SECTION] = kind_pointers(scene.data(), n).data();
    app_wk.waza_sec_num[WAZ_KIND_PTR_SECTION] = n;
}
inline void uninstall_tables() {
    app_wk.waza_tbl = app_wk.waza_tbl2 = nullptr;
    app_wk.waza_num = app_wk.waza_tbl2_num = 0;
    for (int k : {WAZ_KIND_PTR_SECTION, WAZ_KIND_SECTION}) {
        app_wk.waza_sec[k] = nullptr;
        app_wk.waza_sec_num[k] = 0;
    }
}

}  // namespace wztest
