// The decision on a match or duel offer: the two options of the versus card, the hand-over to the
// match or mini-game, the walk back on a refusal, and the change of a duel's player on the roster
// panel.
#include <cmath>

#include "app/file_res.h"
#include "app/mdlsync.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "colli/phys_string.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/PlayerDef.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/SprAnim.h"

namespace {

// Asks whether to accept a match or duel and carries out the answer. The asking tasks poll
// option_input, which pops them once the chosen option has finished animating; they then fill the
// hand-over record, or return control to the map. In a duel, a button stacks a chain above the
// question that opens the roster, swaps the staged model and brings the card back. Steps push
// their successors last-first and share the work area, the card's selection and
// g_CaravanData.own_chara.
constexpr f32 kPi = float(M_PI);
// Both bits are set together while the staged model is being swapped, and show_match_model clears
// them together.
constexpr u32 kHiddenFlags = 0x81;
// Roster panel slots: in, loop, out, the backdrop and the cursor.
constexpr int kPanelIn = 3, kPanelLoop = 4, kPanelOut = 5, kPanelBack = 8, kPanelCursor = 9;

Caravan_WORK* wk() { return gpCaravan_Work; }
CSprAnim* vs_player() { return wk()->spr[CARAVAN_SPR_VS]; }
CSprAnim* panel() { return wk()->spr[CARAVAN_SPR_TEAM]; }
SSA::VS_DIALOGUE::CSetCallback* card() { return wk()->cb.pVsDialogue; }

void play(CSprAnim* p, int slot, int ot, u32 flags, SpriteAnimationCallback* cb) {
    if (p != nullptr) p->PlaySsa(slot, ot, 0, 0, flags, cb);
}
void end(CSprAnim* p, int slot) {
    if (p != nullptr) p->EndSsa(slot);
}
// A missing sprite reports 0 just like a finished slot, so the steps that wait for 0 move on
// instead of hanging.
u32 flags_of(CSprAnim* p, int slot) { return p != nullptr ? p->SlotFlags(slot) : 0; }
void step_panel() {
    if (panel() != nullptr) panel()->Exec(klvwk.frame_step, 0);
}
// Each step of the player change calls this on every frame it executes, including the one in which
// it pops itself, so the mask has no gap at the hand-offs.
void mask() { disp_bmask(0xF15, 0x40000000, 0, 0, 852, 480); }

const CARAVAN_EVENT_DATA* cur_event() {
    int x, y;
    caravan_player_cell(&x, &y);
    return caravan_cell_event(x, y);
}
bool is_duel(const CARAVAN_EVENT_DATA* e) { return e != nullptr && s32(e->kind) == CARAVAN_EV_DUEL; }

// 0 accepts and 1 refuses. Without a card the answer is a refusal.
u8 selection() { return card() != nullptr ? card()->nSelect : 1; }
void set_selection(u8 s) {
    if (card() != nullptr) card()->nSelect = s;
}

void map_flags_set(u32 set, u32 clear) {
    SV_CARAVAN& sv = caravan_sv();
    const int m = wk()->map - 1;
    // Clearing comes before setting, so a bit given in both masks ends up set. The index isn't
    // checked here: the work area's map must be 1 to 3.
    sv.map_flags[m] = (u32(sv.map_flags[m]) & ~clear) | set;
}

// The options drawn for the current selection.
void redraw_options() {
    // Slots 6, 8 and 10 are the accepting option when idle, selected and decided; 7, 9 and 11 are
    // the same for the refusing one. All six are ended first so that no earlier state stays on
    // screen.
    for (int i = 6; i < 12; i++) end(vs_player(), i);
    const bool yes = selection() == 0;
    play(vs_player(), yes ? 8 : 6, 0xF16, 0x48, card());
    play(vs_player(), yes ? 7 : 9, 0xF16, 0x48, card());
}
void decide_options() {
    for (int i = 6; i < 12; i++) end(vs_player(), i);
    const bool yes = selection() == 0;
    // Plays the decided slot, 10 or 11, in place of the selected one. With slot 8 or 9 no longer
    // running, option_input stops taking choices and waits for the end.
    play(vs_player(), yes ? 10 : 6, 0xF16, yes ? 0x50 : 0x48, card());
    play(vs_player(), yes ? 7 : 11, 0xF16, yes ? 0x48 : 0x50, card());
}

// The duel's player change runs above the asking step and brings the card back.
void push_player_change(bool rematch) {
    cTASK* t = wk()->task;
    // Running order is the reverse: card out, roster in, choice, roster out, card in. The asking
    // step below then goes on.
    t->Push(Task_VsDialogueIn, nullptr);
    t->Push(Task_ChangeMatchPlayerUIOut, nullptr);
    // The rematch flag travels as the step's argument, because a rematch has no staged model to
    // exchange.
    t->Push(Task_ChangeMatchPlayer, reinterpret_cast<void*>(intptr_t(rematch)));
    t->Push(Task_ChangeMatchPlayerUIIn, nullptr);
    t->Push(Task_VsDialogueOut, nullptr);
}

// The options each frame; true once the decided option has played out (the step is popped).
bool option_input(bool rematch) {
    const CARAVAN_EVENT_DATA* e = cur_event();
    if (is_duel(e) && IsButtonPushed_Setting(0)) {
        push_player_change(rematch);
        SNDSeSysOK(-1);
        return false;
    }
    // Selected slots are 8 plus the selection, so this block takes input only until an option is
    // decided.
    if (flags_of(vs_player(), 8 + selection()) != 0) {
        const KLV_PAD* p = caravan_main_pad();
        const u32 in = p->pressed | p->stick_pressed;
        if (in & PAD_UP) {
            if (selection() == 1) {
                set_selection(0);
                redraw_options();
                SNDSeSysCLICK(-1);
            }
        } else if (in & PAD_DOWN) {
            if (selection() == 0) {
                set_selection(1);
                redraw_options();
                SNDSeSysCLICK(-1);
            }
        } else if (IsButtonPushed_OK(0)) {
            decide_options();
            SNDSeSysOK(-1);
        } else if (IsButtonPushed_Cancel(0)) {
            // Cancel first moves the choice to the refusing option, since decide_options reads the
            // selection to pick its slot.
            set_selection(1);
            redraw_options();
            decide_options();
            SNDSeSysCANCEL(-1);
        }
        return false;
    }
    CSprAnim* v = vs_player();
    // Slot 10 or 11 must play out before the answer counts; without a sprite there is nothing to
    // wait for.
    if (v != nullptr && !v->SlotEnded(10 + selection())) return false;
    // The step is removed before the caller pushes its follow-ups, which would otherwise lie on
    // top and be popped instead.
    wk()->task->Pop(true);
    return true;
}

// The hand-over record and the save for an accepted offer.
void hand_over(const CARAVAN_EVENT_DATA* e, bool rematch) {
    Caravan_WORK* w = wk();
    SV_CARAVAN& sv = caravan_sv();
    const int m = w->map - 1;
    int x, y;
    caravan_player_cell(&x, &y);
    sv.result[m] = 0;
    sv.last_dir[m] = w->player != nullptr ? w->player->crv_dir : -1;
    sv.cell[m][0] = s8(x), sv.cell[m][1] = s8(y);
    if (s32(e->kind) == CARAVAN_EV_MATCH) {
        g_CaravanData.team = e->team;
        g_CaravanData.level = e->sub;
        g_CaravanData.cpu_level = e->arg3;
        sv.flags = u32(sv.flags) | 0x40u;
        const CARAVAN_CELL* c = caravan_cell(x, y);
        // The ending is marked only for a first match on the goal cell of map 3 while that map is
        // not yet cleared; a rematch there leaves the flag alone.
        if (!rematch && w->map == 3 && c != nullptr && (u32(c->road) & CARAVAN_ROAD_GOAL) && !Savedata_IsCaravanMapClear(3))
            sv.flags = u32(sv.flags) | CARAVAN_SV_ENDING;
        return;
    }
    // Subs count from 1 and mini-games from 0, so sub 1 becomes mini-game 0.
    g_CaravanData.minigame = s32(e->sub) - 1;
    g_CaravanData.team = e->team;
    const PLAYER_DEF* vs = GetPlayerDefMaster(e->chara);
    g_CaravanData.vs_chara = vs != nullptr ? s16(s32(vs->ply_id)) : 0;
    g_CaravanData.vs_player = e->chara;
    // A match sets 0x40 and a duel 0x100 in the save's flags, which records which kind of offer
    // was accepted.
    sv.flags = u32(sv.flags) | 0x100u;
}

// The map handed back after a refusal.
void back_to_map() {
    Caravan_WORK* w = wk();
    w->ui_request |= 0x4;
    w->flag |= CARAVAN_FLAG_UI;
    MenuCsrPointer_Recover(0);
    play_marker_effect();
    if (w->player != nullptr) disp_target_route(w->player->crv_cell[0], w->player->crv_cell[1]);
}

void release_match_model() {
    Caravan_WORK* w = wk();
    const int shown = w->match_player != nullptr ? w->match_player->ply_id : 0;
    const int own = w->player != nullptr ? w->player->ply_id : 0;
    // The staged player may share its model with the map character or another user, so it is
    // released only if neither needs it.
    if (shown != 0 && shown != own && !chk_mdl_use(shown, true)) PLYMDL_Release(shown, 0, false);
}

// The versus staging ended, its characters back on the map.
void end_staging() {
    Caravan_WORK* w = wk();
    // Does nothing unless characters were staged, so it can be called on any refusal.
    if (!(w->flag & CARAVAN_FLAG_CHARACTER)) return;
    int x, y;
    caravan_player_cell(&x, &y);
    end_vs_character(x, y, true);
    disp_mdl(true);
    w->flag &= ~(CARAVAN_FLAG_CAPTURE | CARAVAN_FLAG_CHARACTER);
    release_match_model();
}


void show_match_model(PLAYER_DEF* def) {
    Caravan_WORK* w = wk();
    set_match_player_mdl(def, true);
    // match_player is read only after the model has been set, so the changes below apply to the
    // work that is current by then.
    if (_PWORK* mp = w->match_player) {
        mp->flag &= ~kHiddenFlags;
        mp->pos[2] = get_vs_init_height(mp);
        set_anm(mp, 10, 1, 0);
    }
}

// Side 0's definition of a player (the first entry when none is).
PLAYER_DEF* side_def(int id) {
    PLAYER_DEF* list = PlyDefSideList(0);
    if (list == nullptr) return nullptr;
    for (int i = 0; i < SIDE_MEMBERS; i++)
        if (s32(list[i].ply_id) == id) return &list[i];
    // An unknown id falls back to the first member; null comes back only when the list itself is
    // missing.
    return &list[0];
}

// The parameter is in hundredths: 150 gives 1.5. The staged player stands at minus this value on
// the x axis.
f32 stand_off() { return f32(caravan_param(0x1EA4)) / 100.0f; }
// Scales movement by the frame's length, so the slides take the same time at any frame rate. A
// step of 32 gives 1/60.
f32 dt() { return klvwk.frame_step_f / 1920.0f; }

}  // namespace

// A step back along the road the map character came by, and the walk that follows.
void caravan_turn_back() {
    Caravan_WORK* w = wk();
    _PWORK* c = w->player;
    static const f32 kAng[8] = {0, -kPi / 4, -kPi / 2, -3 * kPi / 4, kPi, 3 * kPi / 4, kPi / 2, kPi / 4};
    // Turns the arrival direction round: 6 becomes 18 % 8 = 2. The extra 8 keeps the sum positive,
    // and a missing character's -1 yields 3.
    const int r = ((c != nullptr ? c->crv_dir : -1) + 4 + 8) % 8;
    const f32 a = kAng[r];
    if (c != nullptr) {
        // Grid x runs along world y and grid y along world x: direction 0 has angle 0 and moves y
        // by 1.5, direction 2 has -90 degrees and moves x by 1.5.
        c->pos[0] += -1.5f * std::sin(a);
        c->pos[1] += 1.5f * std::cos(a);
        // The camera target moves along with the character, and the camera is recalculated at once
        // to match the jump.
        klvwk.cam_trg[0] = c->pos[0];
        klvwk.cam_trg[1] = c->pos[1];
        klvCamCalCam();
    }
    // Pushed last-first: the turn and walk run before the stop.
    w->task->Push(Task_StopPlayer, nullptr);
    w->task->Push(Task_TurnMovePlayer, nullptr);
    w->move_dir = s8(r);
}

// ---- Asking ----

void Task_AskStartMatch(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        caravan_rollover_end();
        map_flags_set(0, CARAVAN_MAP_REMATCH);
        // The staged player is the duel's default choice; the roster step overwrites it if another
        // one is picked.
        if (is_duel(cur_event()) && w->match_player != nullptr) g_CaravanData.own_chara = w->match_player->ply_id;
        return;
    }
    if (phase == TASK_PHASE_END) {
        w->flag &= ~CARAVAN_FLAG_FIRST_VISIT;
        return;
    }
    // From here on the step has already been popped, so the code below only has to push what comes
    // next.
    if (phase != TASK_PHASE_EXEC || !option_input(false)) return;
    const CARAVAN_EVENT_DATA* e = cur_event();
    int x, y;
    caravan_player_cell(&x, &y);
    // A cell without an event is handled like a refusal, because hand_over needs the event's data.
    if (selection() == 0 && e != nullptr) {
        set_anm(w->match_player, 12, 1, 0);
        if (_PWORK* c = w->marker[y][x].chara) set_anm(c, 13, 1, e->face);
        // These run in reverse: the card leaves, then the wait, then the camera move into the
        // match.
        w->task->Push(Task_CameraStartMatch, nullptr);
        w->task->Push(Task_CameraStartWait, nullptr);
        hand_over(e, false);
        w->task->Push(Task_VsDialogueOut, nullptr);
        return;
    }
    // The staging ends first because it looks up the event's cell through the player, whose
    // position caravan_turn_back then shifts.
    end_staging();
    caravan_turn_back();
    map_flags_set(0, CARAVAN_MAP_REMATCH);
    back_to_map();
    caravan_map_music();
    // Undoes the String_DisableUpdate of a player change, which may have run while the question
    // was open.
    colli::String_EnableUpdate();
    w->task->Push(Task_VsDialogueOut, nullptr);
}

void Task_AskStartReMatch(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        caravan_rollover_end();
        w->ui_request |= 0x40;
        MenuCsrPointer_Disable(0);
        map_flags_set(CARAVAN_MAP_REMATCH, 0);
        // A rematch stages nobody, so the default here is the map character instead of the staged
        // player.
        if (is_duel(cur_event()) && w->player != nullptr) g_CaravanData.own_chara = w->player->ply_id;
        return;
    }
    if (phase != TASK_PHASE_EXEC || !option_input(true)) return;
    const CARAVAN_EVENT_DATA* e = cur_event();
    if (selection() == 0 && e != nullptr) {
        w->task->Push(Task_CameraStartMatch, nullptr);
        hand_over(e, true);
        w->task->Push(Task_VsDialogueOut, nullptr);
        return;
    }
    // Refusing a rematch leaves the player on the cell: there is no walk back, no staging to end
    // and no change of music.
    back_to_map();
    w->task->Push(Task_VsDialogueOut, nullptr);
}

// ---- The duel's player change ----

void Task_ChangeMatchPlayerUIIn(int phase, void*) {
    Caravan_WORK* w = wk();
    SSA::TEAM::CSetCallback* cb = w->cb.pTeam;
    if (phase == TASK_PHASE_START) {
        play(panel(), kPanelIn, 0xF16, 0x40, cb);
        play(panel(), kPanelBack, 0xF19, 0x48, cb);
        if (cb != nullptr) {
            // The cursor starts on the current choice and stays on the first slot if that player
            // is not on the side.
            cb->nCursor = 0;
            if (const PLAYER_DEF* list = PlyDefSideList(0))
                for (int i = 0; i < SIDE_MEMBERS; i++)
                    if (s32(list[i].ply_id) == g_CaravanData.own_chara) {
                        cb->nCursor = i;
                        break;
                    }
            cb->nMarked = -1;
            cb->bCursorSprite = 0;
            cb->bCaptainMark = 1;
            cb->nDispFlag = 0;
        }
        // The panel flag lasts from here to the end of the roster's exit, whereas the pointer flag
        // is set only once the entry animation has finished.
        w->flag |= CARAVAN_FLAG_PANEL;
        HelpBar_Start(2622);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    step_panel();
    if (flags_of(panel(), kPanelIn) == 0) {
        w->task->Pop(false);
        play(panel(), kPanelLoop, 0xF16, 0x48, cb);
        play(panel(), kPanelCursor, 0xF17, 0x48, cb);
        // The loop and cursor slots have just been started, so the panel is stepped a second time
        // to bring them in during this same frame.
        step_panel();
        w->flag |= CARAVAN_FLAG_POINTER;
    }
    mask();
}

void Task_ChangeMatchPlayer(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    Caravan_WORK* w = wk();
    SSA::TEAM::CSetCallback* cb = w->cb.pTeam;
    step_panel();
    mask();
    // A frame in which the cursor control reports something is used up, so confirm and cancel are
    // not read in it.
    if (team_cursor_ctrl(false, false) != 0) return;
    if (IsButtonPushed_OK(0)) {
        const PLAYER_DEF* list = PlyDefSideList(0);
        const int slot = cb != nullptr ? cb->nCursor : 0;
        const int id = list != nullptr && slot >= 0 && slot < SIDE_MEMBERS ? s32(list[slot].ply_id) : 0;
        // an empty slot is no choice
        if (id <= 0) return;
        g_CaravanData.own_chara = s16(id);
        if (cb != nullptr) cb->bCursorSprite = 1;
        w->task->Pop(false);
        // Only a first offer has a staged model to exchange. The pushes run as slide out, model
        // change, slide in, and then the roster's exit that was already waiting below.
        if (reinterpret_cast<intptr_t>(work) == 0) {
            w->task->Push(Task_ChangeMatchPlayerIn, nullptr);
            w->task->Push(Task_ChangeMatchPlayerMdlPre, reinterpret_cast<void*>(intptr_t(id)));
            w->task->Push(Task_ChangeMatchPlayerOut, nullptr);
        }
        SNDSeSysOK(-1);
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        // Cancelling leaves own_chara untouched and goes straight to the roster's exit.
        w->task->Pop(false);
        SNDSeSysCANCEL(-1);
    }
}

void Task_ChangeMatchPlayerOut(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        if (w->player != nullptr && w->player->pchr > 0) colli::String_InitResNode(w->player->pchr);
        colli::String_DisableUpdate();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    mask();
    _PWORK* mp = w->match_player;
    // The step is negative, towards -3.5. With a stand-off of 1.5 and dt of 1/60 it is -5 / 0.3 /
    // 60, about -0.28 per frame.
    const f32 speed = (-3.5f - stand_off()) / 0.3f * dt();
    if (mp != nullptr && std::fabs(-3.5f - mp->pos[0]) > std::fabs(speed)) {
        mp->pos[0] += speed;
        return;
    }
    // Once the rest is no longer than one step the position is set exactly, so the slide cannot
    // overshoot.
    if (mp != nullptr) mp->pos[0] = -3.5f;
    w->task->Pop(false);
}

void Task_ChangeMatchPlayerMdlPre(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    Caravan_WORK* w = wk();
    const int id = int(reinterpret_cast<intptr_t>(work));
    w->task->Pop(false);
    // Hidden before its model is released; show_match_model makes it visible again once the new
    // one is set.
    if (w->match_player != nullptr) w->match_player->flag |= kHiddenFlags;
    release_match_model();
    // The map character's own model is still loaded, so choosing that player skips the loading
    // step and shows it at once.
    if (w->player == nullptr || id != w->player->ply_id) w->task->Push(Task_ChangeMatchPlayerMdl, work);
    else show_match_model(caravan_lead_def());
    mask();
}

void Task_ChangeMatchPlayerMdl(int phase, void* work) {
    const int id = int(reinterpret_cast<intptr_t>(work));
    if (phase == TASK_PHASE_START) {
        // The body is registered from the definition before the load is queued; an empty list
        // simply skips this.
        if (const PLAYER_DEF* d = side_def(id)) caravan_register_body(*d);
        MDLSyncLoadInit(0);
        MDLSyncLoadEntry(id, 0, false);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    mask();
    // Non-zero means that loading is still going on, so the step stays and keeps drawing the mask
    // until the model is there.
    if (MDLSyncLoadExec() != 0) return;
    show_match_model(side_def(id));
    wk()->task->Pop(false);
}

void Task_ChangeMatchPlayerIn(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_END) {
        colli::String_DisableUpdate();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    mask();
    _PWORK* mp = w->match_player;
    // Covers the way from -3.5 to the stand-off in 0.3 of dt's unit: with 1.5 and dt of 1/60 that
    // is 2 / 0.3 / 60, about 0.11 per frame or 18 frames.
    const f32 target = -stand_off(), speed = (3.5f - stand_off()) / 0.3f * dt();
    if (mp != nullptr && std::fabs(target - mp->pos[0]) > speed) {
        mp->pos[0] += speed;
        return;
    }
    if (mp != nullptr) mp->pos[0] = target;
    w->task->Pop(false);
}

void Task_ChangeMatchPlayerUIOut(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        end(panel(), kPanelLoop);
        end(panel(), kPanelCursor);
        play(panel(), kPanelOut, 0xF16, 0x40, w->cb.pTeam);
        MenuCsrPointer_ResRollover(0);
        MenuCsrPointer_SetRolloverFlag(0, false);
        // The pointer is switched off as soon as the exit starts, but the panel flag stays until
        // this step ends because the panel is still drawn.
        w->flag &= ~CARAVAN_FLAG_POINTER;
        HelpBar_Hide();
        return;
    }
    if (phase == TASK_PHASE_END) {
        w->flag &= ~CARAVAN_FLAG_PANEL;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    step_panel();
    if (flags_of(panel(), kPanelOut) == 0) {
        w->task->Pop(false);
        // The backdrop started with the roster's entry and is ended last, so it stays behind the
        // panel until the exit animation is over.
        end(panel(), kPanelBack);
    }
    mask();
}
