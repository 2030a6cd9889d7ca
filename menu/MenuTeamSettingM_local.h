// The two-side team setting's internals shared by its files: the steps of each side, the per-side
// commands and the sprite set-up and drawing.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "app/task.h"

#include "menu/MenuTeamSettingM.h"
#include "ui/SprAnim.h"

namespace TSM {

inline MenuTeamSettingM_WORK* W() { return gpTeamSettingM_Work; }
inline bool flag(u32 f) { return (W()->flags & f) != 0; }
inline bool match_variant() { return flag(TSM_FLAG_MATCH); }
inline bool program_variant() { return !match_variant(); }
inline MenuTeamSettingM_SIDE& S(int side) { return W()->side[side]; }
inline bool sflag(int side, u32 f) { return (S(side).sideFlags & f) != 0; }
inline void sset(int side, u32 f) { S(side).sideFlags |= f; }
inline void sclr(int side, u32 f) { S(side).sideFlags &= ~f; }
// Per-side steps get their side number as work.
inline void* side_work(int side) { return reinterpret_cast<void*>(std::intptr_t(side)); }
inline int side_of(void* work) { return int(reinterpret_cast<std::intptr_t>(work)) & 1; }
inline bool has_users(int side) { return S(side).firstUser < 4; }
// Match variant, online rule and an online connection.
bool online_match();
int local_side();
// The exhibition flow's menu work of the program variant (null in the match).
_stMenuWork* program_menu();
// Runs `steps` so that the first one runs first (pushes in reverse).
void run(int side, std::initializer_list<TASK_STEP> steps);

// Per-side steps (work: the side number).
void Task_Start(int phase, void* work);
void Task_HelpBar_Root(int phase, void* work);
void Task_AcceptMain(int phase, void* work);
void Task_ReadyStart(int phase, void* work);
void Task_ReadyWait(int phase, void* work);
void Task_ReadyCancel(int phase, void* work);
void Task_WiFi_ReceiveSetting(int phase, void* work);
void Task_WiFi_ReceiveStandby(int phase, void* work);
void Task_AskCancel(int phase, void* work);
void Task_DisableSide(int phase, void* work);
void Task_StatusStart(int phase, void* work);
void Task_StatusFinish(int phase, void* work);
void Task_TacticsStart(int phase, void* work);
void Task_TacticsFinish(int phase, void* work);
void Task_MemberChangeStart(int phase, void* work);
void Task_MemberChangeFinish(int phase, void* work);
void Task_SupporterOut(int phase, void* work);
void Task_SupporterIn(int phase, void* work);
void Task_FormationStart(int phase, void* work);
void Task_FormationLoop(int phase, void* work);
void Task_FormationChange(int phase, void* work);
void Task_FormationOut(int phase, void* work);
void Task_SelectItemStart(int phase, void* work);
void Task_SelectItemFinish(int phase, void* work);
void Task_SelectKeymanStart(int phase, void* work);
void Task_SelectKeymanFinish(int phase, void* work);
void Task_SelectKickerStart(int phase, void* work);
void Task_SelectKickerFinish(int phase, void* work);
void Task_SelectAssistStart(int phase, void* work);
void Task_SelectAssistFinish(int phase, void* work);
void Task_WaitAssistAnm(int phase, void* work);
void MainTask_AskDecide(int phase, void* work);

int accept_main(int side, int user);
void set_rollover_assist(int side, int value);
void close_cursors(int side);
void show_side_ssa(int side, bool show);
void replace_plates(int side);
// The per-side part of the frame: sprites and the open sub-menu; sets this frame's panel bits.
void exec_side(int side, u32& mask, bool& busy);
void draw_side(int side);
// The open sub-menu's drawing (the command list, member change, kickers, items, formation panel,
// key player or assists).
void draw_sub_menu(int side);

// Set-up of the sub-menu works.
void setup_menu_tactics(int side);
void setup_member_change(int side);
void setup_kicker(int side);
void setup_item(int side);
void setup_keyman(int side);
void setup_assist(int side);
void term_sub_menus(int side);

// Sprites: variant 0 program, 1 match, 2 online match (field only).
void setup_field(int variant);
void setup_supporter(int variant);
void setup_formation(int variant);
void setup_ready(int variant);
void setup_side_ssa();
void set_cnst_prim();
void render_cnst();
void ready_appear_field();
void term_sprites();
// The per-side players only (the field's stays): their slots live in the work pool above the mark
// the match's setting resources set, which goes when those are unloaded.
void term_side_sprites();
const STRUC_LAYOUT* main_entry(int n);
// The screen's layouts in the work's order.
enum : int { LO_MAIN_TABLE = 0, LO_KICKER_TABLE, LO_KMEMBER_TABLE, LO_KEYMAN_TABLE, LO_STAFF_TABLE, LO_ITEM_TABLE, LO_ASSIST_TABLE };
const STRUC_LAYOUT* layout_entry(int table, int n);
// Plays a slot of a player that may have no data (then nothing plays).
void play(CSprAnim* a, int slot, int ot, int x, int y, u32 flags, SpriteAnimationCallback* cb);
void end(CSprAnim* a, int slot);
bool ended(CSprAnim* a, int slot);
bool none_playing(CSprAnim* a);
bool has_data(const CSprAnim* a, int slot);

extern SpriteAnimationCallback* g_fieldCb;
// The texture-list table has a non-empty row for the set.
bool sprite_set_present(int set);
bool set_rollover_cb(int user, int x, int y, int index, bool changed);
void res_rollover_cb(int user, int index);

}  // namespace TSM
