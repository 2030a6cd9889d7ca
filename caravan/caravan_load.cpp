// Caravan data loading on the loader thread: the map's containers (checked before use), the
// common tables, the road tables of the other maps and the registered models.
#include <initializer_list>

#include <cstring>
#include <new>
#include <string>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "caravan/caravan.h"
#include "caravan/caravan_work.h"
#include "clubroom/clubroom.h"
#include "library/klv_eff.h"
#include "library/klv_file.h"
#include "menu/MenuKizunaTask.h"
#include "platform/addr.h"
#include "platform/nw4r/g3d/g3d.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/HelpBar.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"

namespace {

constexpr int kCommon = 40119, kRally = 40093, kItems = 40127, kSceneFile = 3347, kEffects = 7;
constexpr int kUiTex = 30349, kMapSelCut = 30348;
// The map select's pictures: the large and the small of maps 1-3.
constexpr s32 kMapLTex[3] = {30350, 30351, 30352};
constexpr s32 kMapSTex[3] = {30353, 30354, 30355};
// The condition panel's two backgrounds (the sample draws them on the panel picture) and the
// item strip's frame, gauge and mark pictures (one picture in the sample).
constexpr s32 kCondBgTex[2] = {37720, 37720};
constexpr s32 kItemBoxTex[3] = {38145, 38145, 38145};

// One player's slots: the sets loaded into slots [first, last], from `set` on (step 0 keeps the set).
struct SLOT_RUN {
    u8 first, last;
    s16 set;
    u8 step;
};
struct PLAYER_LOAD {
    int player;
    int slots;
    int page_set;  // 0: the map's set (start and clear banners)
    SLOT_RUN runs[5];
};
// The sets of every player but the banners and the appearing teams.
constexpr PLAYER_LOAD kPlayers[] = {
    {CARAVAN_SPR_MAIN, 13, 1820, {{0, 12, 1820, 1}}},
    {CARAVAN_SPR_SCROLL, 1, 1833, {{0, 0, 1833, 1}}},
    {CARAVAN_SPR_TEAM, 10, 1834, {{0, 9, 1834, 1}}},
    {CARAVAN_SPR_VS, 12, 1844, {{0, 5, 1844, 1}, {6, 7, 1850, 0}, {8, 9, 1851, 0}, {10, 11, 1852, 0}}},
    {CARAVAN_SPR_CONDITION, 60, 1853,
     {{0, 6, 1853, 1}, {7, 10, 1860, 0}, {11, 26, 1861, 0}, {27, 42, 1862, 0}, {43, 58, 1863, 0}}},
    {CARAVAN_SPR_EFFECT, 9, 1864, {{0, 8, 1864, 1}}},
    {CARAVAN_SPR_ITEM, 15, 1873, {{0, 14, 1873, 1}}},
    {CARAVAN_SPR_MAPSEL, 6, 1233, {{0, 5, 1233, 1}}},
};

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

// Marks and registers a character's second model, its body, with the caravan animations of the
// body's own animation set.
void register_second_model(const PLAYER_DEF& d) {
    const int id = d.body_mdl;
    if (app_wk.mdl_tbl == nullptr || id <= 0 || id >= app_wk.mdl_num) return;
    PCHRDT* m = MDLGet(id);
    if (m == nullptr || s32(m->label) == 0) return;
    if (u32(m->flags) & 0x400u) {
        MDLRegist(id);
        return;
    }
    const int body = s32(m->anm);
    const s32 set = s32(d.ply_id) == 189 ? caravan_anmid_tbl[24] : caravan_anmid_tbl[body >= 0 && body < 25 ? body : 0];
    // a set the animation table does not hold leaves the model its own
    if (set > 0 && set < app_wk.anmdt_num && u32(set) < ANMSrcNum()) {
        m->flags = u32(m->flags) | 0x400u;
        m->anm_b = set;
    }
    MDLRegist(id);
}

void register_chara(const PLAYER_DEF& d) {
    // the character's model is its first face model, as every mode that shows players registers it
    if (!MDLIsRegist(s32(d.face_mdl[0]))) CHRRegist(d.face_mdl[0], d.ply_id);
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

// A texture of a set not on a page yet gets one.
void load_set_textures(int set) {
    const be<s32>* l = TEXListGet(set);
    for (int i = 1; l[0] != 0 && l[i] != 0; i++) {
        const int page = TEX_Alloc(l[i], 0, 0x50);
        if (page < 0 || !TEX_isUse(page)) MenuTEXLoad_Alloc(l[i]);
    }
}

// Loads set `set` into slot k of a player; a set without a row leaves the slot empty.
void load_set(CSprAnim* p, int k, int set) {
    const be<s32>* l = TEXListGet(set);
    if (l[0] == 0) return;
    SSALoadSub(p, k, l[0]);
    load_set_textures(set);
}

CSprAnim* new_player(int slots) {
    auto* p = new CSprAnim;
    p->SSA_alloc(slots);
    return p;
}

// 3.2: the sprite players.
void load_players(Caravan_WORK* w) {
    const int m = w->map;
    CSprAnim*& start = w->spr[CARAVAN_SPR_START];
    start = new_player(1);
    load_set(start, 0, 1812 + m);
    SSASetTPage(start, 1812 + m);
    w->ui_tex = MenuTEXLoad_Alloc(kUiTex);
    CSprAnim*& clear = w->spr[CARAVAN_SPR_CLEAR];
    clear = new_player(1);
    load_set(clear, 0, 1815 + m);
    SSASetTPage(clear, 1815 + m);
    for (const PLAYER_LOAD& pl : kPlayers) {
        CSprAnim* p = new_player(pl.slots);
        for (const SLOT_RUN& r : pl.runs) {
            if (r.set == 0) break;
            for (int k = r.first; k <= r.last; k++) load_set(p, k, r.set + r.step * (k - r.first));
        }
        SSASetTPage(p, pl.page_set);
        w->spr[pl.player] = p;
    }
    for (int i = 0; i < 4; i++) {
        if (!(CARAVAN_APPEAR::nAppearFlag[m - 1] >> i & 1)) continue;
        CSprAnim* p = new_player(1);
        load_set(p, 0, CARAVAN_APPEAR::nAppearSSA[i]);
        SSASetTPage(p, CARAVAN_APPEAR::nAppearSSA[i]);
        w->spr[CARAVAN_SPR_APPEAR + i] = p;
    }
    // 3.3: the map select's pictures
    TCLoad(kMapSelCut, &w->mapsel_cut, nullptr);
    for (int i = 0; i < 3; i++) {
        w->mapsel_tex[0][i] = MenuTEXLoad_Alloc(kMapLTex[i]);
        w->mapsel_tex[1][i] = MenuTEXLoad_Alloc(kMapSTex[i]);
    }
}

// 2.4: the map's scene file, unpacked into the program's pool and opened.
void load_scene_file(Caravan_WORK* w) {
    cFile f(1);
    if (f.LoadUnpack(kSceneFile + w->map, nullptr, true) == 0 || f.unpacked == nullptr) return;
    void* at = MEMAlloc(f.unpackedSize, 16, MEMAREA_GWORK, 26);
    if (at == nullptr) return;
    std::memcpy(at, f.unpacked, f.unpackedSize);
    std::string err;
    w->map_scene = nw4r::g3d::ResFile::Parse(static_cast<u8*>(at), f.unpackedSize, "caravan scene", &err);
    if (w->map_scene == nullptr) app_err_prt("caravan data broken : scene file %d %s\n", kSceneFile + w->map, err.c_str());
}

// 4: the pointer, the balloon, the panels' cuts and layouts and the windows.
void load_menus(Caravan_WORK* w) {
    MenuCsrPointer_Init(true);
    NSClubroomMenu::ChildMenu_TexInit();
    w->balloon = new stClubroomBalloon();
    w->balloon->init(0xF05);
    w->balloon->regist();
    w->balloon->registAsync();
    w->balloon->showNext = 0;
    w->comment = new stClubroomCommentString();
    w->comment->init(2);
    TCLoad(34008, &w->mark_cut, nullptr);
    TCLoad(30813, &w->cond_cut, nullptr);
    for (int i = 0; i < 2; i++) w->cond_bg_tex[i] = MenuTEXLoad_Alloc(kCondBgTex[i]);
    const int cuts[4] = {30812, 30103, 31351, 30671};
    for (int i = 0; i < 4; i++) TCLoad(cuts[i], &w->panel_cut[i], nullptr);
    w->panel_lo = LOLoad(30314, &w->panel_lo_num);
    TCLoad(30121, &w->item_cut, nullptr);
    w->item_lo = LOLoad(37506, &w->item_lo_num);
    for (int i = 0; i < 3; i++) w->item_box_tex[i] = MenuTEXLoad_Alloc(kItemBoxTex[i]);
    w->status_win = new stStatusWindow();
    w->status_win->init(0xF1B, 0);
    w->waza_win = new stHissatsuWazaWindow();
    w->waza_win->init(0xF1C, stHissatsuWazaWindow::TYPE_SINGLE, stHissatsuWazaWindow::RESMODE_INIT,
                      stHissatsuWazaWindow::USER_0, stHissatsuWazaWindow::MODE_EDIT, stHissatsuWazaWindow::WINSIDE_LEFT,
                      stHissatsuWazaWindow::DEPTH_LIST);
    MenuKizunaTask_Init(CARAVAN_KIZUNA_LAYER, MENU_KZ_SET::MODE_STANDARD, false);
}

// 5.2: the faces of side 0: the label a definition names becomes its page. The page is the
// definition's face page too, where the bond chart (shared with the match's hosts) looks for it.
void load_faces() {
    PLAYER_DEF* list = PlyDefSideList(0);
    for (int k = 0; list != nullptr && k < SIDE_MEMBERS; k++)
        if (s32(list[k].ply_id) > 0) list[k].serial = list[k].face_tex = MenuTEXLoad_Alloc(s32(list[k].face_tex));
}

}  // namespace

void caravan_register_body(const PLAYER_DEF& d) { register_second_model(d); }

namespace CARAVAN_APPEAR {
const s32 nAppearTeam[4] = {12, 15, 24, 18};
// Map 1 holds team 15, map 2 teams 24 and 18, map 3 teams 12 and 24.
const u32 nAppearFlag[3] = {0x2, 0xC, 0x5};
const s32 nAppearSSA[4] = {8600, 8601, 8602, 8603};
}  // namespace CARAVAN_APPEAR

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
    if (const PLAYER_DEF* lead = caravan_lead_def()) {
        klvMcbOpen(0x18200u + u32(s32(lead->ply_id)));
        register_chara(*lead);
        klvMcbClose();
    }
}

namespace {
s32 model_of(int player) {
    const PLAYER_DEF* m = GetPlayerDefMaster(player);
    return m != nullptr ? s32(m->face_mdl[0]) : 0;
}
}  // namespace

bool chk_mdl_use(int player, bool with_map_chara) {
    const Caravan_WORK* w = gpCaravan_Work;
    const s32 model = model_of(player);
    if (with_map_chara) {
        const PLAYER_DEF* lead = caravan_lead_def();
        if (lead != nullptr && model_of(lead->ply_id) == model) return true;
    }
    if (w == nullptr) return false;
    for (const auto& row : w->marker)
        for (const Caravan_WORK::_MARKER& m : row)
            if (s32(m.def.ply_id) > 0 && s32(m.def.face_mdl[0]) == model) return true;
    return false;
}

void make_face_spr(int row, PLAYER_DEF* def, int x, int y) {
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr || row < 0 || row >= CARAVAN_FACE_ROWS) return;
    CARAVAN_FACE_ROW& r = w->face_row[row];
    r.used = 0;
    if (def == nullptr || s32(def->ply_id) < 1 || w->panel_lo == nullptr || w->panel_lo_num <= 30) return;
    int c = 1;
    if (const SAVEDATA_PLAYER* sv = Savedata_getPlayerData(def->ply_id)) c = (u32(sv->flag) & 0x1) ? 2 : (u32(sv->flag) & 0x2) ? 0 : 1;
    const struct {
        s32 tex;
        s16 layer;
        const KLV_TEXCUT* cut;
    } parts[4] = {
        {w->cond_bg_tex[0], 3851, w->panel_cut[0] + 5},
        {def->face_tex, 3853, w->panel_cut[2] + 2},
        {def->face_tex, 3854, w->panel_cut[2] + 4},
        // the mark goes with its face too: the panel shows every player's condition beside him
        {w->cond_bg_tex[1], 3855, w->panel_cut[3] + 90 + c},
    };
    for (int k = 0; k < 4; k++) {
        const STRUC_LAYOUT& l = w->panel_lo[27 + k];
        PRIM_SPR& p = r.prim[k];
        make_sprt_layout(&l, &p, 0, l.x + x, l.y + y, 1.0f);
        p.col = 0x80808080u;
        p.tex = s16(parts[k].tex);
        p.layer = parts[k].layer;
        if (parts[k].cut != nullptr) set_tcut_to_uv(parts[k].cut, &p, 0);
    }
    r.used = 1;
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
    // one record per map and the unused record 0, read by map number
    if (DCCountChecked(blk, size, label, 0) < 4)
        app_err_prt("caravan data broken : container=%d table 0 holds fewer than 4 maps\n", label);
    DCSectionChecked(blk, size, label, 0, sizeof(CARAVAN_BG_DATA), 4);
    // the name-texture pairs end with player id 0 (entry 0 unused)
    const u32 n = DCCountChecked(blk, size, label, 2);
    const u8* names = DCSectionChecked(blk, size, label, 2, 8, n);
    if (n < 2 || get_be32(names + 8 * (n - 1)) != 0)
        app_err_prt("caravan data broken : container=%d table 2 has no end\n", label);
    // a row of four animation numbers (body variants) per animation kind
    if (DCCountChecked(blk, size, label, 1) < CARAVAN_ANM_KINDS)
        app_err_prt("caravan data broken : container=%d table 1 holds fewer than %d animation kinds\n", label,
                    CARAVAN_ANM_KINDS);
    DCSectionChecked(blk, size, label, 1, 16, CARAVAN_ANM_KINDS);
    DCSectionChecked(blk, size, label, 3, 28);
}

u32 CaravanItems_Check(const void* blk, u32 size, int label, const CARAVAN_EVENT_DATA* events, u32 event_num) {
    const u32 n = DCCountChecked(blk, size, label, 0);
    const auto* t = reinterpret_cast<const CARAVAN_RANDOM_ITEM_DATA*>(
        DCSectionChecked(blk, size, label, 0, sizeof(CARAVAN_RANDOM_ITEM_DATA), n));
    for (u32 e = 1; events != nullptr && e < event_num; e++) {
        if (s32(events[e].kind) != CARAVAN_EV_OTHER || s32(events[e].sub) != CARAVAN_SUB_ITEMGAME) continue;
        const s32 g = events[e].arg4;
        u32 i = 0;
        while (i < n && s32(t[i].group) != g) i++;
        unsigned ranks = 0;
        for (; i < n && s32(t[i].group) == g; i++)
            if (s32(t[i].rank) >= 1 && s32(t[i].rank) <= 3) ranks |= 1u << s32(t[i].rank);
        if (ranks != 0xEu) app_err_prt("caravan data broken : container=%d prize group %d lacks a rank\n", label, g);
    }
    return n;
}

void MenuCaravan_RESLoad() {
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr) return;
    const int m = w->map;
    // 1. the bars
    klvMcbOpen(0x3F0027);
    HelpBar_Init();
    InfoBar_Init();
    // the item screen's descriptions stand on the bar: it lies over the roster panel, its backdrop
    // and the status window (layers up to 0xF1C), under the bond chart and the popups
    InfoBar_setOt(CARAVAN_KIZUNA_LAYER - 1);
    InfoBar_setString(0, -1, -1);
    TitleBar_Init();
    klvMcbClose();
    // 2. tables, effects, models, the scene file and the maps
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
    EFFRegist(kEffects);
    klvEffRelocate();
    register_model(4089);
    register_model(w->bg[m].model);
    if (m == 2) register_model(4094);
    load_scene_file(w);
    for (int id = 4095; id <= 4132; id++) register_model(id);
    load_map(m, w, true);
    remake_settingdata();
    w->road_map[0] = nullptr;
    for (int i = 1; i <= 3; i++) w->road_map[i] = i == m ? w->road : load_map(i, w, false);
    klvMcbClose();
    // 3. the prizes and the sprite players
    klvMcbOpen(0x3FF100 + m);
    void* items = DCLoad(kItems, -1, &size);
    w->random_item_num = CaravanItems_Check(items, size, kItems, w->event, w->event_num);
    w->random_item = reinterpret_cast<CARAVAN_RANDOM_ITEM_DATA*>(DCSection(items, 0));
    load_players(w);
    klvMcbClose();
    // 4.
    klvMcbOpen(0x3FF200 + m);
    load_menus(w);
    klvMcbClose();
    // 5. emblems, faces, event textures
    klvMcbOpen(0x3FF300 + m);
    // A team without an emblem (label 0) gets no page: a free page handed out for it unmarked would
    // take the first face loaded next.
    const int emblem = GetTeamIDToEmblem(s16(g_Savedata_Usr.emblem));
    w->team_emblem = emblem > 0 ? MenuTEXLoad_Alloc(emblem) : -1;
    load_faces();
    load_event_textures(w);
    klvMcbClose();
    // 6.
    klvMcbOpen(0x1C00E);
    for (int id : {103, 104, 106, 105, 107, 108})
        if (id < app_wk.anmdt_num && u32(id) < ANMSrcNum()) ANMRegist(id);
    klvMcbClose();
    // 7-8.
    caravan_load_cell_charas(w);
    // 9.
    SNDLoadSEGrpMenu();
    SNDLoadSEGrp(15);
}
