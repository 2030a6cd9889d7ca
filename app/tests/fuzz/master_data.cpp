// The boot's resident master-data containers: each chunk of the input is one container, relocated
// as DCLoad does and read as the boot reads it (MasterContainerSet), in input order, so a later
// container sees what earlier ones set (the player definitions read the game parameters and the
// team information, the awakening pairs the definitions). What was accepted is then used as the
// game uses it: parameter and name look-ups, player and move look-ups, the special moves' facial
// rows, and the save module's accessors on its master tables (bond levels and special rows, union
// moves, awakening levels).
//
// Input: chunks of [u8 container choice][u24 big-endian length][bytes]; a length past the input's
// end takes the rest.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/file.h"
#include "app/master.h"
#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/sound.h"
#include "app/work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"

namespace {

constexpr int kContainers[] = {40007, 40009, 40011, 40013, 40015, 40017, 40079,
                               40081, 40085, 40091, 40103, 40109, 40115};
constexpr int kChoices = int(sizeof kContainers / sizeof kContainers[0]);
constexpr u32 kPoolSize = 0x200000;  // the work pool (gwork)
constexpr int kSideList = 20 * 328;  // side 0's player list: ids 1 to 16

APP_WORK g_clean;  // app_wk before any container

void start() {
    fuzz::startHeaps();
    static bool done = false;
    if (done) return;
    done = true;
    fuzz::startWorkPool(kPoolSize);
    u8* side = static_cast<u8*>(klvMemGet(kSideList, 32, KLV_MEM2));
    std::memset(side, 0, kSideList);
    for (int i = 0; i < 16; i++) put_be32(side + 328 * i, u32(i + 1));
    app_wk.plydef_list[0] = side;
    std::memcpy(&g_clean, &app_wk, sizeof app_wk);
}

// The player tables' MEM2 copies, freed before they are made again.
void free_players() {
    for (u8** p : {&app_wk.plydef_tbl, &app_wk.prec96_tbl}) {
        if (*p) MEMFree(*p);
        *p = nullptr;
    }
}

// Everything the readers set, dropped: their MEM2 copies freed, the pool emptied.
void reset() {
    free_players();
    std::memcpy(&app_wk, &g_clean, sizeof app_wk);
    gwork_sp_init();
    g_SvMaster = SAVEDATA_MASTER{};
}

// The tables used as the game uses them.
void use() {
    volatile u32 sink = 0;
    for (int w = 0; w < 64; w++) sink = sink + u32(SNDGetParam(w));
    for (int n = 0; n < 4096; n += 7) sink = sink + u32(NameTblGet(n)[0]);
    for (int id = 0; id < 412; id += 3) {
        if (const PLAYER_DEF* d = GetPlayerDefMaster(id)) sink = sink + u32(d->waza[0][0].get());
        sink = sink + u32(GetPLYIDToListID(id, 2)) + u32(GetPlayersCompatibility(id, 411 - id));
    }
    // The special-move scenes' facial rows, walked to their end mark as codes 910..913 do.
    for (const u8* r = app_wk.waza_facial; r != nullptr && s32(get_be32(r)) >= 1; r += 16) sink = sink + get_be32(r + 12);
    // The shop entries the boot kept, as the item shop reads them.
    const SHOP_ENTRY* shop = reinterpret_cast<const SHOP_ENTRY*>(app_wk.shop_sec[1]);
    for (s32 i = 0; shop != nullptr && i < app_wk.shop_num[1]; i++) {
        if (shop[i].price.get() <= 0) std::abort();
        if (shop[i].kind.get() == 0) sink = sink + app_wk.shop_sec[0][12 * shop[i].id.get() + 9];
    }
    Savedata_SetMaster();
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    for (int p = 0; p < 412; p += 5) Savedata_SetWazaEnableFlag_PlyID(p);
    u32 up[13] = {}, sp[13] = {};
    for (int a = 1; a <= 16; a += 3) Savedata_AddKizuna(a, 17 - a, 7000, up, sp);
    Savedata_AddKizuna(0, 411, 50, up, sp);
    for (int id = 0; id < 412; id += 11)
        for (int m = 0; m < 512; m += 37) sink = sink + u32(isWazaAwakeLevel(m % 4, id, m));
    sink = sink + up[0] + sp[0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    std::vector<fuzz::ArenaBlock*> blocks;
    bool accepted = true;
    size_t at = 0;
    while (accepted && at + 4 <= size) {
        const int n = kContainers[data[at] % kChoices];
        size_t len = (size_t(data[at + 1]) << 16) | (size_t(data[at + 2]) << 8) | data[at + 3];
        at += 4;
        if (len > size - at) len = size - at;
        // Containers stay where the boot keeps them until the input is done.
        fuzz::ArenaBlock* blk = new fuzz::ArenaBlock(data + at, len);
        blocks.push_back(blk);
        at += len;
        if (n == 40015) free_players();
        accepted = fuzz::run([&] {
            DCReloc(blk->data(), blk->size(), n);
            MasterContainerSet(n, blk->data(), blk->size());
        });
    }
    if (accepted) use();
    reset();
    for (fuzz::ArenaBlock* b : blocks) delete b;
    return 0;
}
