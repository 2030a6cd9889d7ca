// Caravan data loading on the loader thread: the map's containers (checked before use), the
// common tables, the road tables of the other maps and the registered models.
#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_work.h"
#include "library/klv_file.h"
#include "platform/addr.h"

namespace {

constexpr int kCommon = 40119, kRally = 40093;

// A table of `elem`-byte records that must end with a record whose first word is 0.
template <class T>
T* terminated(const void* blk, u32 size, int label, int k) {
    const u32 n = DCCountChecked(blk, size, label, k);
    T* t = reinterpret_cast<T*>(DCSectionChecked(blk, size, label, k, sizeof(T), n));
    if (n == 0 || s32(get_be32(reinterpret_cast<const u8*>(&t[n - 1]))) != 0)
        app_err_prt("caravan data broken : container=%d table %d has no end\n", label, k);
    return t;
}

void register_model(int id) {
    if (app_wk.mdl_tbl == nullptr || id <= 0 || id >= app_wk.mdl_num) return;
    const PCHRDT* m = MDLGet(id);
    if (m != nullptr && s32(m->label) != 0) MDLRegist(id);
}

CARAVAN_ROAD_SETTING_DATA* load_map(int map, Caravan_WORK* w, bool current) {
    const int label = g_nCaravanMapTbl[map];
    u32 size = 0;
    void* blk = DCLoad(label, -1, &size);
    CaravanMap_Check(blk, size, label);
    auto* road = reinterpret_cast<CARAVAN_ROAD_SETTING_DATA*>(DCSection(blk, 1));
    if (!current) return road;
    w->event = reinterpret_cast<CARAVAN_EVENT_DATA*>(DCSection(blk, 0));
    w->event_num = DCCount(blk, 0);
    w->road = road;
    w->grid = reinterpret_cast<CARAVAN_CELL*>(DCSection(blk, 2));
    w->target = reinterpret_cast<CARAVAN_TARGET_DATA*>(DCSection(blk, 3));
    w->appear = reinterpret_cast<CARAVAN_APPEAR_DATA*>(DCSection(blk, 4));
    return road;
}

}  // namespace

void CaravanMap_Check(const void* blk, u32 size, int label) {
    const u32 events = DCCountChecked(blk, size, label, 0);
    DCSectionChecked(blk, size, label, 0, sizeof(CARAVAN_EVENT_DATA), events);
    const auto* road = terminated<CARAVAN_ROAD_SETTING_DATA>(blk, size, label, 1);
    const auto* grid = reinterpret_cast<const CARAVAN_CELL*>(DCSectionChecked(blk, size, label, 2, sizeof(CARAVAN_CELL), CARAVAN_CELLS));
    terminated<CARAVAN_TARGET_DATA>(blk, size, label, 3);
    terminated<CARAVAN_APPEAR_DATA>(blk, size, label, 4);
    for (int i = 0; i < CARAVAN_CELLS; i++) {
        const s32 v = grid[i].value;
        if (v < 0 || (v > 0 && v != CARAVAN_CELL_START && v != CARAVAN_CELL_WAYPOINT && u32(v) >= events))
            app_err_prt("caravan data broken : container=%d cell %d names event %d\n", label, i, v);
        const int x = i % CARAVAN_GRID, y = i / CARAVAN_GRID;
        for (int d = 0; d < 8; d++) {
            if (!(u32(grid[i].road) >> d & 1)) continue;
            const int nx = x + g_RouteSetting[d].dx, ny = y + g_RouteSetting[d].dy;
            if (nx < 0 || nx >= CARAVAN_GRID || ny < 0 || ny >= CARAVAN_GRID)
                app_err_prt("caravan data broken : container=%d cell %d road %d leaves the grid\n", label, i, d);
        }
    }
    for (const CARAVAN_ROAD_SETTING_DATA* r = road; s32(r->key) != 0; r++)
        if (s32(r->dir) < 0 || s32(r->dir) > 7)
            app_err_prt("caravan data broken : container=%d road direction %d\n", label, s32(r->dir));
}

void CaravanCommon_Check(const void* blk, u32 size, int label) {
    DCSectionChecked(blk, size, label, 0, sizeof(CARAVAN_BG_DATA), 4);
    // the name-texture pairs end with player id 0 (entry 0 unused)
    const u32 n = DCCountChecked(blk, size, label, 2);
    const u8* names = DCSectionChecked(blk, size, label, 2, 8, n);
    if (n < 2 || get_be32(names + 8 * (n - 1)) != 0)
        app_err_prt("caravan data broken : container=%d table 2 has no end\n", label);
    DCSectionChecked(blk, size, label, 1, 16);
    DCSectionChecked(blk, size, label, 3, 28);
}

void MenuCaravan_RESLoad() {
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr) return;
    const int m = w->map;
    klvMcbOpen(0x3FF000 + m);
    u32 size = 0;
    void* common = DCLoad(kCommon, -1, &size);
    CaravanCommon_Check(common, size, kCommon);
    w->bg = reinterpret_cast<CARAVAN_BG_DATA*>(DCSection(common, 0));
    w->anm_tbl = reinterpret_cast<be<s32>*>(DCSection(common, 1));
    w->name_tex = reinterpret_cast<be<s32>*>(DCSection(common, 2));
    w->uniform_set = reinterpret_cast<be<s32>*>(DCSection(common, 3));
    void* rally = DCLoad(kRally, -1, &size);
    w->rally = reinterpret_cast<be<s32>*>(DCSectionChecked(rally, size, kRally, 0, 16));
    w->rally_num = DCCount(rally, 0);
    register_model(4089);
    register_model(w->bg[m].model);
    if (m == 2) register_model(4094);
    for (int id = 4095; id <= 4132; id++) register_model(id);
    load_map(m, w, true);
    remake_settingdata();
    w->road_map[0] = nullptr;
    for (int i = 1; i <= 3; i++) w->road_map[i] = i == m ? w->road : load_map(i, w, false);
    klvMcbClose();
}
