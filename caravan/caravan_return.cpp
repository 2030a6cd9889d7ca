// Back on the caravan map after a match or duel: the victory poses or the defeat comment, the map
// cleared, and the checks that record what the win unlocked, each with its announcement.
#include <cmath>
#include <cstdio>
#include <new>

#include "app/appli.h"
#include "app/debug.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "chara/pchr.h"
#include "clubroom/clubroom_event_manager.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/ClubroomComment.h"
#include "ui/ClubroomUI.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"

namespace {

// Plays out what follows a caravan match or duel as tasks on a shared stack: the task pushed last
// runs first, so pushes read in reverse of play order. Task_ReturnCaravan picks the win or the
// lose branch from the saved result. A win goes through the comment, the clear banner if the map
// is finished, and scouting, then for a match a chain of checks that set save flags and push popup
// tasks. A loss either waits for OK or turns the player back. The tasks take start, exec and end
// phases and share Caravan_WORK, notably its step counter, comment balloon and effect handle.
constexpr int kBouquet = 27, kTeamSecret = 24;

Caravan_WORK* wk() { return gpCaravan_Work; }
cTASK* tasks() { return wk()->task; }
void push(TASK_STEP s) { tasks()->Push(s, nullptr); }

const CARAVAN_EVENT_DATA* cur_event() { return MenuCaravan_GetCurSettingData(); }
bool is_match(const CARAVAN_EVENT_DATA* e) { return e != nullptr && s32(e->kind) == CARAVAN_EV_MATCH; }
int team_of(const CARAVAN_EVENT_DATA* e) { return e != nullptr ? s32(e->team) : 0; }

SV_CARAVAN& sv() { return caravan_sv(); }
// Maps count from 1 and the save arrays from 0, so map 3 uses index 2. The map must be set before
// the save helpers are used.
int map_index() { return wk()->map - 1; }
void clear_map_flag(u32 f) { sv().map_flags[map_index()] = u32(sv().map_flags[map_index()]) & ~f; }

// Null when the player's cell lies outside the grid or holds no character; anim() accepts that
// null.
_PWORK* cell_chara() {
    int x, y;
    caravan_player_cell(&x, &y);
    return x >= 0 && x < CARAVAN_GRID && y >= 0 && y < CARAVAN_GRID ? wk()->marker[y][x].chara : nullptr;
}

const char* player_name(int id) {
    const PLAYER_DEF* d = GetPlayerDefMaster(id);
    return d != nullptr ? NameTblGet(s32(d->name_no)) : "";
}
// The opponent's name: the team's for a match, the opposing player's for a duel.
const char* opponent_name(const CARAVAN_EVENT_DATA* e) {
    if (e == nullptr) return "";
    return is_match(e) ? MatchSetting_GetDefTeamName(e->team) : player_name(e->chara);
}

// A written text used as a format with one string.
void format_text(char* out, int text, const char* arg) {
    const COMMENT_ARG a{0, arg};
    ClubroomComment_Format(out, MESSGet(1, text), &a, 1);
}

bool text_complete() {
    // A missing comment counts as complete, so waiting tasks move on instead of hanging.
    const stClubroomCommentString* s = wk()->comment;
    return s == nullptr || s->shownCount >= s->length;
}
void open_comment(int text, const char* name) {
    Caravan_WORK* w = wk();
    // Static, so the text outlives the call; the next open_comment overwrites it.
    static char line[COMMENT_TEXT_SIZE];
    format_text(line, text, name);
    if (w->balloon != nullptr) w->balloon->Open(3, false);
    if (w->comment != nullptr) w->comment->SetString(line, false);
}
void close_comment() {
    Caravan_WORK* w = wk();
    if (w->comment != nullptr) w->comment->ClearString();
    if (w->balloon != nullptr) {
        // Undoes the mark comment_done sets once the text is complete, so the next comment starts
        // without it.
        w->balloon->showNext = 0;
        w->balloon->Close(false);
    }
}
// The comment read out: OK completes it, then OK closes it. True on the closing press.
bool comment_done() {
    Caravan_WORK* w = wk();
    if (!text_complete()) {
        // Incomplete text implies that w->comment exists, so only the balloon is checked for null.
        // A press before the balloon is open does nothing, and the press that completes the text
        // returns false, so it cannot also close the comment.
        if (IsButtonPushed_OK(0) && w->balloon != nullptr && w->balloon->IsOpened()) w->comment->Inst();
        return false;
    }
    if (w->balloon != nullptr) w->balloon->showNext = 1;
    if (!IsButtonPushed_OK(0)) return false;
    SNDSePlay(0x5B, 0x80, 0x80);
    return true;
}

// The last tip once the last map is cleared, shown a single time.
void final_tip() {
    // Bit 0x800 is set when Task_Clear ends on map 3. Task_WinComment ends before that, so on the
    // winning run its call does nothing and the one in Task_Clear shows the tip. Flag 3389 then
    // blocks later calls.
    if (Savedata_ChkFlag(3389) || !(u32(sv().flags) & 0x800u)) return;
    wk()->tips = 4812;
    Savedata_SetFlag(3389, true);
}

void anim(_PWORK* c, int kind, int blend) {
    if (c != nullptr) set_anm(c, kind, blend, 0);
}

// ---- The announcements ----

// A popup of `lines` text lines and the closing line.
void info_popup(int phase, const char* const* lines, int count) {
    // The text and count are read only in the start phase, so callers may pass empty ones in the
    // others. The popup lives in work memory between gwork_push here and gwork_pop in the end
    // phase, and must not be used after that.
    Caravan_WORK* w = wk();
    cPopup* p = static_cast<cPopup*>(w->popup);
    switch (phase) {
    case TASK_PHASE_START: {
        gwork_push();
        void* mem = gwork_alloc(sizeof(cPopup) + cPopup::mem_size(count + 1), 16);
        if (mem == nullptr) app_err_prt("caravan info gwork_alloc error\n");
        p = new (mem) cPopup();
        // One item more than the text lines, for the closing choice: a single line needs room for
        // two.
        p->alloc_mem(static_cast<u8*>(mem) + ((sizeof(cPopup) + 15) & ~size_t(15)), count + 1, 0xF1D);
        for (int i = 0; i < count; i++) p->add_item(i, lines[i], 0);
        p->add_item(count, 2528, POPUP_CHOICE);
        p->open(0, 0x90);
        w->popup = p;
        w->flag |= CARAVAN_FLAG_POPUP;
        caravan_rollover_end();
        SNDSePlay(0x59, 0x80, 0x80);
        break;
    }
    case TASK_PHASE_EXEC:
        // A missing popup also pops the task, so the stack cannot stall on it.
        if (p == nullptr || p->exec(0) != 0) tasks()->Pop(false);
        break;
    case TASK_PHASE_END:
        w->popup = nullptr;
        w->flag &= ~CARAVAN_FLAG_POPUP;
        gwork_pop();
        break;
    default: break;
    }
}
void info_text(int phase, int text, const char* arg) {
    char line[POPUP_TEXT_SIZE] = "";
    // Formatted only at the start; later phases pass the empty line, which info_popup does not
    // read.
    if (phase == TASK_PHASE_START) format_text(line, text, arg);
    const char* lines[1] = {line};
    info_popup(phase, lines, 1);
}

// The current scout entry (event words 12-14 by the step counter; 0 past them).
s32 scout_entry(const CARAVAN_EVENT_DATA* e) {
    const int k = wk()->step;
    return e != nullptr && k < 3 ? s32(e->scout[k]) : 0;
}

bool excluded(const CARAVAN_EVENT_DATA* e, s32 id) {
    for (const auto& x : e->scout_ex)
        if (s32(x) == id) return true;
    return false;
}

// Makes the members of the opponent team scoutable; whether any was new.
bool scout_team(const CARAVAN_EVENT_DATA* e) {
    const TEAM_DEF* t = getTeamDef(e->team, g_CaravanData.level);
    // The member list ends at the first id of 0 or after 16 entries. Players the event excludes
    // are skipped without being flagged, so a team whose other members are all flagged already
    // gives false and no popup.
    bool any = false;
    if (t == nullptr || t->member == nullptr) return false;
    for (int i = 0; i < 16 && s32(t->member[i].ply_id) != 0; i++) {
        const s32 id = t->member[i].ply_id;
        if (excluded(e, id) || Savedata_ChkPlayerFlag(id, 0)) continue;
        Savedata_SetPlayerFlag(id, 0, true);
        any = true;
    }
    return any;
}

// Pushed in reverse: Task_ChkMatch runs first and Task_SetInitDispRoute last. A null event or a
// duel gets the route task alone.
void finish_scout(const CARAVAN_EVENT_DATA* e) {
    Caravan_WORK* w = wk();
    tasks()->Pop(true);
    push(Task_SetInitDispRoute);
    w->flag |= CARAVAN_FLAG_ROUTE_CHANGED;
    if (!is_match(e)) return;
    if (team_of(e) == kTeamSecret) {
        push(Task_ChkBouquet);
        // Tested before Task_ChkMatch has run, so the flag still shows the state before this win;
        // the popup therefore comes with the first win over this team.
        if (!Savedata_ChkFlag(kTeamSecret)) push(Task_InfoHiketsu);
    }
    // Run from the end of the list: Task_ChkMatch sets the team's flag first, so Task_ChkRally can
    // already count this win.
    for (TASK_STEP s : {Task_ChkItemSet, Task_ChkUniform, Task_ChkStadium, Task_ChkExhibition, Task_ChkRally,
                        Task_ChkOrlith3rdMatch, Task_ChkMatch})
        push(s);
}

// A match check: phase 0 clears the counter; the work on the first frame, popped before it pushes.
bool check_frame(int phase) {
    if (phase == TASK_PHASE_START) wk()->step = 0;
    if (phase != TASK_PHASE_EXEC) return false;
    // Popping first keeps the check from running again and leaves a pushed announcement on top; a
    // pop after the push would take the announcement off instead. A non-match event also pops, but
    // returns false.
    tasks()->Pop(false);
    return is_match(cur_event());
}

}  // namespace

// Gives the map back to the player: UI, cursor, marker effect, and the route drawn from the
// player's present cell. The win branch does not call it and ends in Task_SetInitDispRoute
// instead.
void caravan_hand_back() {
    Caravan_WORK* w = wk();
    w->ui_request |= 0x4;
    w->flag |= CARAVAN_FLAG_UI;
    MenuCsrPointer_Recover(0);
    play_marker_effect();
    int x, y;
    caravan_player_cell(&x, &y);
    disp_target_route(x, y);
}

void caravan_map_music() {
    Caravan_WORK* w = wk();
    w->bgm_req = w->bgm_map;
    // Starts the map's music only when it differs from what is recorded as playing, so repeated
    // calls do not restart it. The request is cleared either way.
    if (w->bgm_req != 0 && w->bgm_req != w->bgm_cur) {
        SNDBgmPlayCaravan(w->bgm_req);
        w->bgm_cur = w->bgm_req;
    }
    w->bgm_req = 0;
}

// ---- The return ----

void Task_ReturnCaravan(int phase, void*) {
    // Waits for the screen fade to finish before looking at the result.
    if (phase != TASK_PHASE_EXEC || (app_wk.fade_mode & FADE_BUSY_MASK) != 0) return;
    if (u32(sv().map_flags[map_index()]) & CARAVAN_MAP_RESULT) {
        tasks()->Pop(true);
        // A saved result of 1 is a win; any other value takes the losing branch.
        push(sv().result[map_index()] == 1 ? Task_WinGame : Task_LoseGame);
    } else {
        tasks()->Pop(false);
        caravan_hand_back();
    }
    // Cleared once read, so the same result is not played out a second time.
    clear_map_flag(CARAVAN_MAP_RESULT);
}

// ---- Winning ----

void Task_WinGame(int phase, void*) {
    Caravan_WORK* w = wk();
    const CARAVAN_EVENT_DATA* e = cur_event();
    int x, y;
    caravan_player_cell(&x, &y);
    if (phase == TASK_PHASE_START) {
        if (is_match(e)) {
            anim(w->player, 14, 1);
            if (team_of(e) == 24) ClubroomEventManager::setEventFlag(1);
            if (team_of(e) == 16 || team_of(e) == 4) ClubroomEventManager::setEventFlag(2);
        } else {
            anim(w->player, 16, 1);
        }
        anim(cell_chara(), 18, 1);
        f32 p[3] = {0, 0, 0};
        // The effect goes to the marker's model if there is one, otherwise to the position worked
        // out from the cell.
        if (const _PDISP* m = w->marker[y][x].mdl) p[0] = m->pos[0], p[1] = m->pos[1], p[2] = m->pos[2];
        else caravan_cell_pos(x, y, p);
        // The work holds a single effect handle, so the old effect is destroyed before the handle
        // is overwritten.
        if (w->eff != 0) klvEffDestroy(w->eff);
        w->eff = klvEffCreate("IND_WIN", 0.0f, p);
        SNDSePlay(0x143, 0x80, 0x80);
        return;
    }
    if (phase == TASK_PHASE_END) {
        anim(w->player, 0, 8);
        clear_map_flag(CARAVAN_MAP_REMATCH);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const _PANM* a = caravan_anm(w->player);
    // Holds until the player's animation raises one of its two low flag bits. With no animation
    // the task goes straight on.
    if (a != nullptr && !(a->flag & 0x3)) return;
    tasks()->Pop(true);
    // The cell index runs row by row: x = 2, y = 3 gives 2 + 3 * CARAVAN_GRID.
    caravan_set_cleared(w->map, x + CARAVAN_GRID * y);
    set_target_marker();
    // Last pushed, first run: the comment, then Task_ClearPre and Task_Clear if the map is
    // finished, then scouting.
    push(Task_ChkScout);
    if (w->flag & CARAVAN_FLAG_MAP_CLEARED) {
        push(Task_Clear);
        push(Task_ClearPre);
    }
    push(Task_WinComment);
}

void Task_WinComment(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        open_comment(2593, opponent_name(cur_event()));
        return;
    }
    if (phase == TASK_PHASE_END) {
        close_comment();
        // On a finished map the music is left to Task_Clear, which starts it after the banner.
        if (!(w->flag & CARAVAN_FLAG_MAP_CLEARED)) caravan_map_music();
        final_tip();
        return;
    }
    if (phase == TASK_PHASE_EXEC && comment_done()) tasks()->Pop(false);
}

// Holds the banner back until the balloon, told to close as Task_WinComment ended, is really
// closed.
void Task_ClearPre(int phase, void*) {
    const stClubroomBalloon* b = wk()->balloon;
    if (phase == TASK_PHASE_EXEC && (b == nullptr || b->IsClosed())) tasks()->Pop(false);
}

void Task_Clear(int phase, void*) {
    Caravan_WORK* w = wk();
    CSprAnim* banner = w->spr[CARAVAN_SPR_CLEAR];
    if (phase == TASK_PHASE_START) {
        if (banner != nullptr) banner->PlaySsa(0, 0xF15, 0, 0, 0x40, nullptr);
        if (w->eff != 0) klvEffDestroy(w->eff);
        f32 p[3] = {0, 0, 0};
        if (w->player != nullptr) p[0] = w->player->pos[0], p[1] = w->player->pos[1], p[2] = w->player->pos[2];
        // Half a turn from the camera's yaw, brought back into the regular angle range, so the
        // effect is turned opposite to the camera's heading.
        w->eff = klvEffCreate("EVT_CONGRATULATION", klvCalRegularAng(klvwk.cam_yaw + float(M_PI)), p);
        SNDSePlay(0x144, 0x80, 0x80);
        SNDSePlay(0x145, 0x80, 0x80);
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (w->eff != 0) klvEffDestroy(w->eff);
        w->eff = 0;
        // Dropped only here, because Task_WinComment and Task_WinGame read it earlier in the same
        // win.
        w->flag &= ~CARAVAN_FLAG_MAP_CLEARED;
        if (w->map == 3) {
            Savedata_SetItemNum(25, 1);
            // Must come before final_tip, which tests this bit.
            sv().flags = u32(sv().flags) | 0x800u;
            final_tip();
        }
        caravan_map_music();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (banner != nullptr) banner->Exec(klvwk.frame_step, 0);
    // Without a banner the task ends on its first exec frame.
    if (banner == nullptr || banner->SlotEnded(0)) tasks()->Pop(false);
}

// ---- The checks ----

void Task_ChkScout(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_START) {
        w->step = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    const CARAVAN_EVENT_DATA* e = cur_event();
    if (e == nullptr) {
        finish_scout(e);
        return;
    }
    // This kind has one character and no list. The first pass sets the flag and pushes the popup;
    // the next finds the flag set and finishes. A supporter with a negative flag number is passed
    // over.
    if (s32(e->kind) == CARAVAN_EV_OTHER) {
        const s32 c = e->chara;
        if (ChkPlyIDToSupporter(c)) {
            const int f = Savedata_GetSupporterFlag(c);
            if (f < 0 || Savedata_ChkFlag(f)) {
                finish_scout(e);
                return;
            }
            Savedata_SetFlag(f, true);
            sv().flags = u32(sv().flags) | 0x80u;
        } else {
            if (c == 0 || Savedata_ChkPlayerFlag(c, 0)) {
                finish_scout(e);
                return;
            }
            Savedata_SetPlayerFlag(c, 0, true);
        }
        push(Task_InfoScout);
        return;
    }
    const s32 k = scout_entry(e);
    if (k == 0) {
        finish_scout(e);
        return;
    }
    const bool fresh = k == -1 ? scout_team(e) : !Savedata_ChkPlayerFlag(k, 0);
    // Set before the popup is pushed; scout_team has already flagged its own members.
    if (k != -1 && fresh) Savedata_SetPlayerFlag(k, 0, true);
    if (fresh) push(Task_InfoScout);
    else w->step++;
}

void Task_InfoScout(int phase, void*) {
    const CARAVAN_EVENT_DATA* e = cur_event();
    // Moves Task_ChkScout to the next entry. It has to wait for the end phase, since the start
    // phase reads the current entry for the popup's name.
    if (phase == TASK_PHASE_END) wk()->step++;
    if (phase == TASK_PHASE_START && e != nullptr) {
        if (s32(e->kind) == CARAVAN_EV_OTHER) {
            const PLAYER_DEF* d = GetPlayerDefMaster(e->chara);
            // Picks the text: 2568 for an ordinary player, 2569 for a supporter whose definition
            // has bit 0x2, and 2570 for a supporter without it.
            const bool named = ChkPlyIDToSupporter(e->chara) == 0 || (d != nullptr && (u32(d->flags) & 0x2));
            info_text(phase, named ? (ChkPlyIDToSupporter(e->chara) ? 2569 : 2568) : 2570, player_name(e->chara));
            return;
        }
        const s32 k = scout_entry(e);
        info_text(phase, k == -1 ? 2567 : 2568, k == -1 ? MatchSetting_GetDefTeamName(e->team) : player_name(k));
        return;
    }
    info_text(phase, 0, "");
}

void Task_ChkMatch(int phase, void*) {
    if (!check_frame(phase)) return;
    const int t = team_of(cur_event());
    if (!Savedata_ChkFlag(t)) Savedata_SetFlag(t, true);
}

void Task_ChkOrlith3rdMatch(int phase, void*) {
    if (check_frame(phase) && !Savedata_ChkFlag(14)) Savedata_SetFlag(14, true);
}

void Task_ChkRally(int phase, void*) {
    if (!check_frame(phase)) return;
    Caravan_WORK* w = wk();
    for (int g = 0; g < 8; g++) {
        if (Savedata_ChkFlag(2036 + g)) continue;
        // A group needs its three entries inside the table: group 2 uses entries 6 to 8, so
        // rally_num must be at least 9. Entries are four words apart, and the first word is the
        // save flag to test.
        bool all = 3 * g + 2 < int(w->rally_num) && w->rally != nullptr;
        for (int r = 0; r < 3 && all; r++) all = Savedata_ChkFlag(s32(w->rally[(3 * g + r) * 4]));
        if (all) {
            Savedata_SetFlag(2036 + g, true);
            // At most one group is recorded per win; another completed group waits for the next
            // match won.
            return;
        }
    }
}

void Task_ChkExhibition(int phase, void*) {
    if (!check_frame(phase)) return;
    const int t = team_of(cur_event());
    // Flags from 49 are indexed by team and those from 81 by stadium row, so team numbers must
    // stay below 32 to keep the ranges apart.
    if (Savedata_ChkFlag(49 + t)) return;
    Savedata_SetFlag(49 + t, true);
    MatchSetting_SetSelectTeam();
    push(Task_InfoExhibition);
}

void Task_InfoExhibition(int phase, void*) { info_text(phase, 2573, MatchSetting_GetDefTeamName(team_of(cur_event()))); }

void Task_ChkStadium(int phase, void*) {
    if (!check_frame(phase)) return;
    const int row = MatchSetting_GetTeamToStadium(team_of(cur_event()));
    // A negative row means the team has no stadium to unlock.
    if (row < 0 || Savedata_ChkFlag(81 + row)) return;
    Savedata_SetFlag(81 + row, true);
    MatchSetting_SetSelectStadium();
    push(Task_InfoStadium);
}

void Task_InfoStadium(int phase, void*) {
    const int row = MatchSetting_GetTeamToStadium(team_of(cur_event()));
    // Task_ChkStadium rules out only negative rows, so the upper bound is checked here before the
    // table is indexed.
    info_text(phase, 2574, row >= 0 && row < STADIUM_DEF_NUM ? MatchSetting_GetText(g_StadiumDef[row].name_text) : "");
}

void Task_ChkUniform(int phase, void*) {
    if (!check_frame(phase)) return;
    const int t = team_of(cur_event());
    if (Savedata_ChkExistUniformEmblem(t) == 0 || Savedata_ChkUniformFlagFromTeamID(t, 0)) return;
    // Teams 1 and 8 get a second popup. Pushed before Task_InfoUniform, it appears after it.
    if (t == 1) push(Task_InfoOrlithUniform);
    if (t == 8) push(Task_InfoJapanUniform);
    push(Task_InfoUniform);
    Savedata_SetUniformFlagFromTeamID(t, 0, true);
    Savedata_SetUniformFlagFromTeamID(t, 2, true);
}

void Task_InfoUniform(int phase, void*) {
    const int t = team_of(cur_event());
    const int kind = Savedata_ChkExistUniformEmblem(t);
    info_text(phase, kind == 3 ? 2578 : kind == 2 ? 2577 : 2575, MatchSetting_GetDefTeamName(t));
}
void Task_InfoOrlithUniform(int phase, void*) { info_text(phase, 2576, MESSGet(1, 2582)); }
void Task_InfoJapanUniform(int phase, void*) { info_text(phase, 2576, MESSGet(1, 2581)); }

namespace {
// The uniform-set records (seven words) of a team, from the first.
const be<s32>* first_set(int team) {
    // Records are seven words: team, text number, then up to five uniform ids with 0 for an unused
    // one. A team of 0 ends the table.
    const be<s32>* r = wk()->uniform_set;
    for (; r != nullptr && s32(r[0]) != 0; r += 7)
        if (s32(r[0]) == team) return r;
    return nullptr;
}
}  // namespace

void Task_ChkItemSet(int phase, void*) {
    if (!check_frame(phase)) return;
    const int t = team_of(cur_event());
    const be<s32>* r = wk()->uniform_set;
    // Looks for the team's first record whose first uniform is not yet flagged; reaching the end
    // of the table means there is nothing to give.
    for (; r != nullptr && s32(r[0]) != 0; r += 7)
        if (s32(r[0]) == t && !Savedata_ChkUniformFlagFromTeamID(r[2], 0)) break;
    if (r == nullptr || s32(r[0]) == 0) return;
    push(Task_InfoItemSet);
    // Goes on only while the team matches, so a team's records must be adjacent. The closing 0
    // also stops it, since the team is nonzero here.
    for (; s32(r[0]) == t; r += 7)
        for (int k = 2; k < 7; k++)
            if (s32(r[k]) != 0) Savedata_SetUniformFlagFromTeamID(r[k], 0, true);
}

void Task_InfoItemSet(int phase, void*) {
    static char text[7][POPUP_TEXT_SIZE];
    const char* lines[7];
    int n = 0;
    if (phase == TASK_PHASE_START) {
        std::snprintf(text[n++], POPUP_TEXT_SIZE, "%s", MESSGet(1, 2579));
        // Starts at the team's first record, not at the first newly unlocked one, so sets already
        // held are listed too. The heading takes one of the seven lines, leaving six for sets.
        for (const be<s32>* r = first_set(team_of(cur_event())); r != nullptr && n < 7 && s32(r[0]) == team_of(cur_event()); r += 7)
            std::snprintf(text[n++], POPUP_TEXT_SIZE, "%s%s", MESSGet(0, 88), MESSGet(1, r[1]));
    }
    for (int i = 0; i < n; i++) lines[i] = text[i];
    info_popup(phase, lines, n);
}

void Task_InfoHiketsu(int phase, void*) {
    const char* lines[1] = {MESSGet(1, 2580)};
    info_popup(phase, lines, 1);
}

void Task_ChkBouquet(int phase, void*) {
    if (phase != TASK_PHASE_EXEC) return;
    tasks()->Pop(false);
    // Given only when none is held, so beating the team again adds no second one.
    if (Savedata_GetItemNum(kBouquet) != 0) return;
    Savedata_SetItemNum(kBouquet, Savedata_GetItemNum(kBouquet) + 1);
    push(Task_InfoBouquet);
}

void Task_InfoBouquet(int phase, void*) {
    // Rows are 12 bytes, so row 27 starts at byte 324; its first two bytes are the big-endian text
    // number of the name. A missing or short table gives an empty name.
    const u8* row = wk()->item_tbl != nullptr && kBouquet < wk()->item_num ? static_cast<const u8*>(wk()->item_tbl) + 12 * kBouquet : nullptr;
    info_text(phase, 2591, row != nullptr ? MESSGet(1, s16(get_be16(row))) : "");
}

// ---- Losing ----

void Task_LoseGame(int phase, void*) {
    Caravan_WORK* w = wk();
    const CARAVAN_EVENT_DATA* e = cur_event();
    // Read afresh in each phase, so the flag has to stay set until the end phase has used it and
    // cleared it.
    const bool rematch = (caravan_map_flags(w->map) & CARAVAN_MAP_REMATCH) != 0;
    if (phase == TASK_PHASE_START) {
        anim(cell_chara(), is_match(e) ? 15 : 17, 8);
        if (e != nullptr && s32(e->voice5) != 0) SNDVceLoad(int(e->voice5), 0, 1);
        open_comment(2594, opponent_name(e));
        if (rematch) anim(w->player, 18, 1);
        return;
    }
    if (phase == TASK_PHASE_END) {
        if (!rematch) return;
        close_comment();
        anim(w->player, 0, 8);
        anim(cell_chara(), 0, 8);
        clear_map_flag(CARAVAN_MAP_REMATCH);
        caravan_map_music();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (!rematch) {
        tasks()->Pop(true);
        // Task_TurnMovePlayer runs first, with the comment still open; Task_LoseCommentClose then
        // closes it.
        push(Task_LoseCommentClose);
        push(Task_TurnMovePlayer);
        // The opposite of eight directions: last_dir 6 gives 10 & 7 = 2.
        w->move_dir = s8((sv().last_dir[map_index()] + 4) & 7);
        // Kept because cell_chara() follows the player's cell, which may be another one by the
        // time the pose is reset.
        w->lost_chara = cell_chara();
        return;
    }
    if (!comment_done()) return;
    caravan_hand_back();
    tasks()->Pop(false);
}

void Task_LoseCommentClose(int phase, void*) {
    Caravan_WORK* w = wk();
    if (phase == TASK_PHASE_EXEC) {
        // Waits only for the text to be fully shown; unlike the rematch branch, it needs no OK
        // press.
        if (text_complete()) tasks()->Pop(false);
        return;
    }
    if (phase != TASK_PHASE_END) return;
    if (w->comment != nullptr) w->comment->ClearString();
    if (w->balloon != nullptr) w->balloon->Close(false);
    anim(w->player, 0, 8);
    anim(w->lost_chara, 0, 8);
    w->lost_chara = nullptr;
    caravan_hand_back();
    int x, y;
    caravan_player_cell(&x, &y);
    // Saves the cell where the player stands after the move, so the map's stored position matches
    // it.
    sv().cell[map_index()][0] = s8(x);
    sv().cell[map_index()][1] = s8(y);
    caravan_map_music();
    final_tip();
}
