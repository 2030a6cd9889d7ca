// The caravan program: its life over the program's steps, the mode work, the accessors other
// programs call and the start of the next program when the map's task stack runs empty.
#include "caravan/caravan.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "app/data.h"
#include "app/debug.h"
#include "app/mchg.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan_condition.h"
#include "caravan/caravan_item.h"
#include "caravan/caravan_work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuKizunaTask.h"
#include "platform/gx/gx.h"
#include "ui/ClubroomComment.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/ClubroomUI.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"
#include "ui/TitleBar.h"

CARAVAN_MATCH_DATA g_CaravanData;
Caravan_WORK* gpCaravan_Work = nullptr;

namespace {

constexpr int kWorkArea = 2, kWorkTag = 26;
constexpr int kSideMax = 20;  // PLAYER_DEF records of a side list

int room_uniform() { return g_Savedata_Usr.team.head0 & 1; }
int room_club() { return s16(g_Savedata_Usr.emblem); }
s8& result_byte() { return caravan_sv().result[caravan_cur_map() - 1]; }

void thDataLoad() { MenuCaravan_RESLoad(); }

// Side 0's team from the room team's record.
int enter_room_team() {
    static SAVEDATA_RIM rim;
    Savedata_SetRoomToRIM(&rim);
    MatchSetting_SetTeamID(0, &rim);
    MatchSetting_EntryPlayerForMatch(0, &rim);
    return match_setting.team[0].team_id;
}

// A slot of a side list from a room-team member (master copy, team, number, lead flag, body).
void fill_member(PLAYER_DEF* d, const SV_TEAM_MEMBER& m, int position, bool lead) {
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    const s32 id = s32(m.player.get());
    if (id <= 0) return;
    if (const PLAYER_DEF* master = GetPlayerDefMaster(id)) *d = *master;
    d->team_id = room_club();
    d->number = s32(m.number.get());
    if (lead) d->flags = u32(d->flags) | PLYDEF_SHOW_MARK;
    SetTeamDefToBodyExDirect(d, position, room_uniform(), getTeamDef(room_club(), 0));
}

void setup_match(const CARAVAN_MATCH_DATA& cd) {
    // 1. controllers: slot 0 plays side 0, the rest take no part
    for (int i = 0; i < MS_CONTROLLERS; i++) match_setting.controller[i].character = 0;
    MatchSetting_SetSide(0, 0);
    for (int i = 1; i < MS_CONTROLLERS; i++) MatchSetting_SetSide(i, 3);
    // 2. uniforms
    MATCH_SETTING_TEAM* t = match_setting.team;
    t[0].uniform = u8(room_uniform());
    t[1].uniform = 0;
    // 3-4. the room team against the event's opponent
    const int own = enter_room_team();
    MatchSetting_SetTeamID(1, cd.team);
    MatchSetting_EntryPlayerForMatch(1, cd.team, cd.level);
    // 5. a same club wears the other uniform
    if (MatchSetting_ChkSameTeam(own, cd.team) && t[0].uniform == t[1].uniform) t[1].uniform = u8(1 - t[0].uniform);
    // 6-7. stadium and strength
    MatchSetting_SetStadium(MatchSetting_GetTeamToStadium(cd.team));
    match_setting.cpu_level = s8(cd.cpu_level);
    // 8. easy mode
    const u32 settings = g_Savedata_Usr.flag;
    match_setting.rule_flags = u16((match_setting.rule_flags & ~0x200u) | ((settings & 0x2) ? 0x200u : 0u));
    // 9. the special opponents
    const int id = cd.team;
    match_setting.special_opponent = (id == 18 || id == 19 || id == 20 || id == 23 || id == 24) ? 1 : 0;
    // 10-11. mode and the user's match options
    match_setting.game_mode = 7;
    const u16 opt = g_Savedata_Usr.option;
    match_setting.rule_flags = u16((match_setting.rule_flags & ~0x50u) | (opt & 0x50u));
    match_setting.control_option[0] = s8((opt & 0x100) ? 1 : 0);
    // 12. the exhibition flow from its team setting on
    MCHGSet(2, 27, 11);
}

// Side 0's players of a duel: keepers follow the duel's rules (one keeper body at most).
void setup_duel_side0() {
    PLAYER_DEF* list = PlyDefSideList(0);
    MATCH_SETTING_TEAM& t0 = match_setting.team[0];
    std::memset(static_cast<void*>(t0.player), 0, sizeof t0.player);
    if (list == nullptr) return;
    int slot = 0, held = -1;
    bool keeper = false, lead_done = false;
    for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) {
        const s32 id = s32(m.player.get());
        if (id <= 0 || ChkPlyIDToSupporter(id) || slot >= SIDE_MEMBERS) continue;
        const u32 flags = u32(m.flags.get());
        int pos = s32(m.position.get());
        bool to_keeper = false;
        if (pos == POSITION_KEEPER) {
            if (keeper) {
                pos = POSITION_BENCH;
            } else if (flags & 0x1) {
                pos = POSITION_BENCH;
                held = slot;
            } else {
                to_keeper = true;
                keeper = true;
            }
        }
        const bool lead = (flags & 0x8) && !lead_done;
        lead_done = lead_done || lead;
        PLAYER_DEF* d = &list[slot];
        fill_member(d, m, pos, lead);
        if (to_keeper) d->position = 0;
        d->serial = 82 + slot;
        MATCH_SETTING_PLAYER& p = t0.player[slot];
        p.ply_id = s16(id);
        p.number = s16(s32(m.number.get()));
        if (u32(id) < u32(SAVEDATA_PLAYERS)) {
            const be<s16>* g = g_Savedata_Usr.wazaset[id];
            for (int k = 0; k < 16; k++) p.waza[k / 4][k % 4] = g[k];
            p.union_waza = g[16];
        }
        if (const SAVEDATA_PLAYER* sp = Savedata_getPlayerData(id)) {
            std::memcpy(p.param_base, sp->param, sizeof p.param_base);
            std::memcpy(p.param_ext, sp->param + sizeof p.param_base, sizeof p.param_ext);
        }
        slot++;
    }
    if (!keeper && held >= 0) SetTeamDefToBodyExDirect(&list[held], 0, room_uniform(), getTeamDef(room_club(), 0));
}

void setup_duel(const CARAVAN_MATCH_DATA& cd) {
    // 1. mode, the room team and its controller
    match_setting.game_mode = 7;
    MatchSetting_SetTeamID(0, room_club());
    MatchSetting_SetSide(0, 0);
    match_setting.team[0].uniform = u8(room_uniform());
    // 2. side 0 from the room team
    setup_duel_side0();
    // 3. side 1: the opposing character alone (the whole list, not only 18 of its 20 records)
    if (PLAYER_DEF* l1 = PlyDefSideList(1)) {
        std::memset(static_cast<void*>(l1), 0, sizeof(PLAYER_DEF) * kSideMax);
        if (const PLAYER_DEF* master = GetPlayerDefMaster(cd.vs_player)) *l1 = *master;
        l1->serial = 100;
        l1->ply_id = cd.vs_player;
        l1->team_id = cd.team;
        l1->entry_no = 0;
        SetTeamDefToBodyEx(l1, l1->position, get_uniform_side(cd.team), getTeamDef(cd.team, 0));
    }
    // 4-5. uniforms and controllers
    match_setting.team[0].uniform = 0;
    match_setting.team[1].uniform = 1;
    MatchSetting_SetSide(0, 0);
    MatchSetting_SetCharacter(0, cd.own_chara, 0);
    MatchSetting_SetSide(1, 1);
    MatchSetting_SetCharacter(1, cd.vs_chara, 0);
    for (int i = 2; i < MS_CONTROLLERS; i++) {
        MatchSetting_SetSide(i, 3);
        MatchSetting_SetCharacter(i, 0, 0);
    }
    // 6. the mini-game
    MCHGSet(5, cd.minigame, 11);
}

}  // namespace

// ---- Accessors ----

CARAVAN_MATCH_DATA* MenuCaravan_GetCaravanData() { return &g_CaravanData; }
void MenuCaravan_SetWinLose(s8 result) { result_byte() = result; }
s8 MenuCaravan_GetWinLose() { return result_byte(); }
int MenuCaravan_IsStaffRoll() {
    return (u32(caravan_sv().flags) & CARAVAN_SV_ENDING) && result_byte() == 1 ? 1 : 0;
}
int MenuCaravan_IsExec() {
    return gpCaravan_Work != nullptr && gpCaravan_Work->task != nullptr && !gpCaravan_Work->task->IsEmpty() ? 1 : 0;
}

CARAVAN_EVENT_DATA* MenuCaravan_GetCurSettingData() {
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr) return nullptr;
    int x = 0, y = 0;
    if (w->player != nullptr) {
        caravan_player_cell(&x, &y);
    } else {
        const SV_CARAVAN& sv = caravan_sv();
        x = sv.cell[w->map - 1][0];
        y = sv.cell[w->map - 1][1];
    }
    const CARAVAN_CELL* c = caravan_cell(x, y);
    if (c == nullptr) return nullptr;
    CARAVAN_EVENT_DATA* e = caravan_event(c->value);
    return e != nullptr && s32(e->kind) != CARAVAN_EV_NONE ? e : nullptr;
}

// ---- Life cycle ----

void MenuCaravan_Init() {
    SV_CARAVAN& sv = caravan_sv();
    // 1-2. the map, the block's marks
    if (cur_mapl == 0 && sv.cur_map == 0) sv.cur_map = 1;
    sv.flags = (u32(sv.flags) & ~CARAVAN_SV_ENDING) | CARAVAN_SV_ENTERED;
    // 3. the room team as side 0
    MatchSetting_SetSide(0, 0);
    enter_room_team();
    // 4. the work
    auto* w = static_cast<Caravan_WORK*>(gwork_alloc(sizeof(Caravan_WORK), 16));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpCaravan_Work = w;
    w->map = u8(caravan_cur_map());
    w->roll_cell[0] = w->roll_cell[1] = -1;
    for (auto& c : w->target_cell) c[0] = c[1] = -1;
    // 5. uniforms
    match_setting.team[0].uniform = 0;
    match_setting.team[1].uniform = 1;
    // 6. side 0 from the room team; supporters take no slot
    if (PLAYER_DEF* list = PlyDefSideList(0)) {
        int slot = 0;
        for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member) {
            const s32 id = s32(m.player.get());
            if (ChkPlyIDToSupporter(id) || slot >= SIDE_MEMBERS) continue;
            fill_member(&list[slot], m, s32(m.position.get()), (u32(m.flags.get()) & 0x8) != 0);
            slot++;
        }
    }
    // 7. the master item table
    if (app_wk.shop_sec[0] != nullptr) {
        w->item_num = app_wk.shop_num[0];
        w->item_tbl = app_wk.shop_sec[0];
    }
    // 8. the task stack
    w->task = static_cast<cTASK*>(gwork_alloc(sizeof(cTASK), 8));
    new (w->task) cTASK();
    w->task->Create(CARAVAN_TASKS);
    // 9. the map's music
    w->bgm_map = SNDGetParam(caravan_bgm_base(w->map) + 9);
    w->bgm_req = w->bgm_map;
    w->bgm_cur = 0;
}

namespace {

void step_players(Caravan_WORK* w, std::initializer_list<int> players) {
    for (int i : players)
        if (w->spr[i] != nullptr) w->spr[i]->Exec(klvwk.frame_step, 0);
}
// The status window is shown while the roster panel places it without the item strip
// (information) or masks the strip for it (item use).
bool status_shown(const Caravan_WORK* w) {
    if (w->status_win == nullptr || !(w->flag & CARAVAN_FLAG_PANEL) || w->cb.pTeam == nullptr) return false;
    const u8 f = w->cb.pTeam->nDispFlag;
    return (f & 0x2) || ((f & 0x1) && !(f & 0x4));
}

void draw_players(Caravan_WORK* w, std::initializer_list<int> players) {
    for (int i : players)
        if (w->spr[i] != nullptr) w->spr[i]->Draw();
}

// The captured frame over the whole screen. It lies in the layers drawn before the 3D scene, under
// the band (layer 1), so the staged characters stand in front of it.
constexpr int kCaptureLayer = 0;
void draw_capture(Caravan_WORK* w) {
    PRIM_SPR p{};
    p.col = 0x80808080u;
    p.attr = 0x20;
    p.tex = s16(w->cap_tex);
    p.layer = kCaptureLayer;
    p.pos[1][0] = s16(klvwk.w2d);
    p.pos[1][1] = 480;
    // the capture has the frame buffer's size
    p.uv[1][0] = s16(klvwk.scr_w * 16);
    p.uv[1][1] = s16(klvwk.scr_h * 16);
    klvSetSprt(&p);
}

}  // namespace

void MenuCaravan_Exec() {
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr) return;
    // 1-3.
    w->task->Update();
    if (w->flag & CARAVAN_FLAG_POINTER) MenuCsrPointer_Exec();
    caravan_exec_markers();
    // 6.
    caravan_exec_bg_colour();
    // 7. the balloon
    if (w->balloon != nullptr) {
        if (w->comment != nullptr && w->balloon->IsOpened()) w->comment->exec();
        w->balloon->exec();
    }
    // 8-9. the players and the bars
    if (w->flag & CARAVAN_FLAG_UI) {
        if (w->next_goal != w->next_goal_shown && !(w->ui_request & 0x1FC)) {
            if (w->spr[CARAVAN_SPR_MAIN] != nullptr) w->spr[CARAVAN_SPR_MAIN]->PlaySsa(12, 0xF1C, 0, 0, 0x40, w->cb.pNext);
            w->next_goal_shown = w->next_goal;
            SNDSePlay(0x155, 0x80, 0x80);
        }
        // a newly started animation shows its first frame at once
        do {
            step_players(w, {CARAVAN_SPR_START, CARAVAN_SPR_MAIN, CARAVAN_SPR_SCROLL});
        } while (ui_action_chk() == 1);
    }
    step_players(w, {CARAVAN_SPR_CONDITION, CARAVAN_SPR_VS, CARAVAN_SPR_EFFECT, CARAVAN_SPR_ITEM, CARAVAN_SPR_MAPSEL,
                     CARAVAN_SPR_APPEAR, CARAVAN_SPR_APPEAR + 1, CARAVAN_SPR_APPEAR + 2, CARAVAN_SPR_APPEAR + 3});
    // the clear banner and the roster are advanced by their own steps
    if (status_shown(w) && !(w->flag & (CARAVAN_FLAG_KIZUNA | CARAVAN_FLAG_WAZA))) w->status_win->exec();
    HelpBar_Exec();
    TitleBar_Exec();
    InfoBar_Exec();
}

void MenuCaravan_Draw() {
    Caravan_WORK* w = gpCaravan_Work;
    if (w == nullptr || w->bg == nullptr) return;
    if (w->flag & CARAVAN_FLAG_POINTER) MenuCsrPointer_Draw();
    marker_calc_screenpos();
    if ((w->flag & CARAVAN_FLAG_POPUP) && w->popup != nullptr) static_cast<cPopup*>(w->popup)->draw();
    if ((w->flag & CARAVAN_FLAG_CAPTURE) && w->cap_tex >= 0) draw_capture(w);
    if (w->balloon != nullptr) {
        // the text first: on one layer what is queued first is drawn last, over the balloon's fill
        if (w->comment != nullptr && w->balloon->IsOpened()) w->balloon->DrawComment(w->comment->shown);
        w->balloon->draw();
    }
    // the interface's callbacks place and draw its parts by name
    if (w->flag & CARAVAN_FLAG_UI) {
        g_ssaCallbackNeed_f = 1;
        draw_players(w, {CARAVAN_SPR_START, CARAVAN_SPR_MAIN, CARAVAN_SPR_SCROLL});
        g_ssaCallbackNeed_f = 0;
    }
    draw_players(w, {CARAVAN_SPR_CONDITION, CARAVAN_SPR_VS, CARAVAN_SPR_EFFECT, CARAVAN_SPR_ITEM, CARAVAN_SPR_MAPSEL,
                     CARAVAN_SPR_APPEAR, CARAVAN_SPR_APPEAR + 1, CARAVAN_SPR_APPEAR + 2, CARAVAN_SPR_APPEAR + 3,
                     CARAVAN_SPR_CLEAR});
    caravan_condition_panel_draw();
    caravan_item_game_draw();
    if (w->flag & CARAVAN_FLAG_PANEL) draw_players(w, {CARAVAN_SPR_TEAM});
    if (status_shown(w)) w->status_win->draw();
    if ((w->flag & CARAVAN_FLAG_WAZA_WINDOW) && w->waza_win != nullptr) w->waza_win->draw();
    if (w->flag & CARAVAN_FLAG_KIZUNA) {
        MenuKizunaTask_Draw();
        // the chart is a screen of its own: a dark backdrop on its base layer, queued after the
        // chart so that it lies behind it, hides the map and the panel it was opened from
        disp_bmask(CARAVAN_KIZUNA_LAYER, 0x80081428, 0, 0, 852, 480);
    }
    HelpBar_Draw();
    TitleBar_Draw();
    InfoBar_Draw();
    // the map's background band
    const CARAVAN_BG_DATA& bg = w->bg[w->map];
    const s32 h = bg.band_h;
    if (h <= 0) return;
    PRIM_SPR p{};
    p.tex = -1;
    p.layer = (w->flag & CARAVAN_FLAG_CAPTURE) ? 1 : 3843;
    p.attr = u32(bg.band_attr) | 0x2220u;
    p.pos[1][0] = 852;
    p.pos[1][1] = s16(h);
    p.col = bg.band_top;
    p.col4[0] = p.col4[1] = bg.band_top;
    p.col4[2] = p.col4[3] = bg.band_bottom;
    klvSetSprt(&p);
}

void MenuCaravan_Term() {
    if (Caravan_WORK* w = gpCaravan_Work) {
        caravan_term_scene();
        if (w->task != nullptr) {
            w->task->Clear();
            MEMFree(w->task->entries);
            w->task->entries = nullptr;
            w->task->capacity = w->task->top = 0;
            w->task->~cTASK();
        }
    }
    caravan_term_menus();
    gpCaravan_Work = nullptr;
    klvwk.flag &= ~0x20000000u;
    // the library keeps no depth setting of its own beyond the frame: the GPU's goes back to plain
    GXSetZScaleOffset(1.0f, 0.0f);
}

void setup_select() {
    const CARAVAN_EVENT_DATA* e = MenuCaravan_GetCurSettingData();
    const CARAVAN_MATCH_DATA& cd = g_CaravanData;
    MenuWork_ResetFromRoom();
    const s32 kind = e != nullptr ? s32(e->kind) : 0;
    if (kind == CARAVAN_EV_MATCH) {
        setup_match(cd);
    } else if (kind == CARAVAN_EV_DUEL) {
        setup_duel(cd);
    } else if (kind == CARAVAN_EV_OTHER) {
        if (s32(e->sub) == CARAVAN_SUB_JUMP) MCHGSet(492, 2, 15);
    } else {
        app_err_prt("Faild caravan next map [%d]", kind);
    }
}

void mpprg_caravan(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        MenuCaravan_Init();
        app_wk.loader_a = thDataLoad;
        break;
    case MAPPRG_TOPLOOP: MenuCaravan_PreStart(); break;
    case MAPPRG_EXEC:
        if (app_wk.flag & APPF_MCHG) break;
        if (MenuCaravan_IsExec()) MenuCaravan_Exec();
        else setup_select();
        break;
    case MAPPRG_DRAW: MenuCaravan_Draw(); break;
    case MAPPRG_CLEANUP: MenuCaravan_Term(); break;
    default: break;
    }
}
