// Caravan data loading on the loader thread: the map's containers (checked before use), the
// common tables, the road tables of the other maps and the registered models.
#include <initializer_list>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/savedata.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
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

// The side a cell character's body takes: the other kit against the room team's own club.
int body_side(int team) {
    const int club = s16(g_Savedata_Usr.emblem);
    const bool own = team == club || (club == 1 && team == 4);
    return own && (g_Savedata_Usr.team.head0 & 1) != 1 ? 1 : 0;
}

// Marks and registers a character's second model with its caravan animations.
void register_second_model(const PLAYER_DEF& d) {
    const int id = d.body_mdl2;
    if (app_wk.mdl_tbl == nullptr || id <= 0 || id >= app_wk.mdl_num) return;
    PCHRDT* m = MDLGet(id);
    if (m == nullptr || s32(m->label) == 0) return;
    const int body = s32(d.body_type);
    const s32 set = s32(d.ply_id) == 189 ? caravan_anmid_tbl[24] : caravan_anmid_tbl[body >= 0 && body < 25 ? body : 0];
    // a set the animation table does not hold leaves the model its own
    if (set > 0 && set < app_wk.anmdt_num && u32(set) < ANMSrcNum()) {
        m->flags = u32(m->flags) | 0x400u;
        m->anm_b = set;
    }
    MDLRegist(id);
}

void register_chara(const PLAYER_DEF& d) {
    if (!MDLIsRegist(s32(d.chara_kind))) CHRRegist(d.chara_kind, d.ply_id);
    register_second_model(d);
}

// 5.3: the opponents' emblems and the duels' icons.
void load_event_textures(Caravan_WORK* w) {
    for (s16& e : w->emblem) e = 0;
    for (auto& t : w->duel_icon)
        for (s16& e : t) e = 0;
    for (int i = 0; i < CARAVAN_CELLS; i++) {
        const CARAVAN_EVENT_DATA* e = caravan_event(w->grid[i].value);
        if (e == nullptr) continue;
        const s32 kind = e->kind, team = e->team, n = e->sub;
        if (kind == CARAVAN_EV_MATCH && team >= 0 && team < 25) w->emblem[team] = s16(MenuTEXLoad_Alloc(GetTeamIDToEmblemLL(team)));
        if (kind == CARAVAN_EV_DUEL && n >= 1 && n <= 9) {
            w->duel_icon[0][n - 1] = s16(MenuTEXLoad_Alloc(30829 + n));
            w->duel_icon[1][n - 1] = s16(MenuTEXLoad_Alloc(30838 + n));
        }
    }
}

}  // namespace

// 7: the characters standing on event cells.
void caravan_load_cell_charas(Caravan_WORK* w) {
    match_setting.team[0].uniform = 0;
    match_setting.team[1].uniform = 1;
    for (int half = 0; half < 2; half++) {
        klvMcbOpen(u32((half == 0 ? 0x3FF400 : 0x3FF500) + w->map));
        for (int i = 50 * half; i < 50 * half + 50; i++) {
            const CARAVAN_EVENT_DATA* e = caravan_event(w->grid[i].value);
            if (e == nullptr) continue;
            PLAYER_DEF& d = w->marker[i / CARAVAN_GRID][i % CARAVAN_GRID].def;
            d.ply_id = 0;
            d.face_tex = 0;
            const s32 kind = e->kind, ply = e->chara;
            if (kind < CARAVAN_EV_MATCH || kind > CARAVAN_EV_OTHER || ply == 0) continue;
            const PLAYER_DEF* master = GetPlayerDefMaster(ply);
            if (master == nullptr) continue;
            d = *master;
            const bool supporter = ChkPlyIDToSupporter(ply) != 0;
            if (kind != CARAVAN_EV_OTHER && supporter) app_err_prt("Faild set marker character [%d]", ply);
            const s32 team = e->team;
            if (kind == CARAVAN_EV_MATCH) {
                const TEAM_DEF* td = getTeamDef(team, e->sub);
                int pos = d.position;
                for (int k = 0; td != nullptr && td->member != nullptr && k < 16 && s16(td->member[k].ply_id) != 0; k++) {
                    const int id = s16(td->member[k].ply_id);
                    if (id == ply || (ply == 410 && id == 320)) {
                        d.number = s16(td->member[k].number);
                        pos = td->member[k].position;
                        break;
                    }
                }
                SetTeamDefToBodyExDirect(&d, pos, body_side(team), td);
            } else if (kind == CARAVAN_EV_OTHER && supporter) {
                SetTeamDefToBody(&d, 1, 0, getTeamDef(d.team_id, 0));
            } else {
                SetTeamDefToBodyExDirect(&d, d.position, body_side(team), getTeamDef(team, 0));
            }
            register_chara(d);
        }
        klvMcbClose();
    }
    // 8: the lead player
    if (const PLAYER_DEF* list = PlyDefSideList(0)) {
        for (int k = 0; k < SIDE_MEMBERS; k++) {
            if (s32(list[k].ply_id) <= 0 || !(u32(list[k].flags) & PLYDEF_SHOW_MARK)) continue;
            klvMcbOpen(0x18200u + u32(s32(list[k].ply_id)));
            register_chara(list[k]);
            klvMcbClose();
            break;
        }
    }
}

const s32 caravan_anmid_tbl[25] = {103, 104, 106, 105, 107, 108, 0,   110, 111, 109, 112, 113, 114,
                                   116, 115, 117, 121, 118, 119, 120, 122, 123, 124, 125, 126};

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
    klvMcbOpen(0x3FF300 + m);
    w->team_emblem = MenuTEXLoad_Alloc(GetTeamIDToEmblem(s16(g_Savedata_Usr.emblem)));
    load_event_textures(w);
    klvMcbClose();
    klvMcbOpen(0x1C00E);
    for (int id : {103, 104, 106, 105, 107, 108})
        if (id < app_wk.anmdt_num && u32(id) < ANMSrcNum()) ANMRegist(id);
    klvMcbClose();
    caravan_load_cell_charas(w);
}
