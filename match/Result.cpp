// The result screen over the frozen match: the score board, the goals of both teams page by page
// and the statistics; at the interval it leads into the two-side team setting, announces the
// substitutions and rebuilds the teams before the restart.
#include "match/Result.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mdlsync.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "chara/Shadow.h"
#include "chara/pchr.h"
#include "colli/phys_cloth.h"
#include "colli/phys_string.h"
#include "library/klv_eff.h"
#include "library/klv_main.h"
#include "library/klv_melt.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/gui.h"
#include "match/gui_memberchange.h"
#include "match/gui_settingres.h"
#include "match/match_entry.h"
#include "match/match_gui.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/player.h"
#include "match/stats.h"
#include "match/waza.h"
#include "menu/MenuTeamSetting.h"
#include "menu/MenuTeamSettingM.h"
#include "wifi/wifi.h"

namespace RESULT {

// Runs the screen as a stack of step functions in one cTASK. Result_Start and Result_StartShortCut
// push the steps in reverse, so the last one pushed runs first and Finish, at the bottom, runs
// last. A step gets a start, an exec and an end phase and pops itself to hand over. The steps
// start sprite animations, whose callbacks draw the scores, goal rows and statistics from the
// shared WORK. Result_Init must come first, then Result_Regist; after that Result_Exec advances
// the stack and Result_Draw shows it until Finish clears running.
WORK* mpResult_Work;

namespace {

constexpr int WORK_TAG = 21;
constexpr int TASK_SIZE = 24;
constexpr int TPAGE_SET = 1384;
constexpr int LAYOUT_FLAB = 30106;
constexpr int OT_PICTURE = 3840, OT_VEIL = 3841;
constexpr int OT_SCORE = 4101, OT_LIST = 4102, OT_STATS = 4103, OT_ICON = 4104, OT_HELP = 4105;
constexpr int OT_MEMBERCHANGE = 4100;
// The counter is divided by 32 to give the veil's alpha byte, so the full veil is 2048 / 32 = 64
// (0x40).
constexpr int VEIL_FULL = 2048;
// Counted in updates of StartCapture, unlike the page timers, which add up klvwk.frame_step.
constexpr int CAPTURE_FRAMES = 5;
constexpr int FADE_FRAMES = 60;
// Steps of klvwk.frame_step that make up one second; go_on multiplies the wait in seconds by it,
// so 10 seconds are 19200 steps.
constexpr int STEP_SECOND = 1920;
constexpr int PARAM_RESULT_WAIT = 1909;  // seconds an online page waits for the peer
constexpr int FONT_SCORE = 75;
constexpr u32 PLAY_ONCE = SSA_WIDE, PLAY_HOLD = SSA_WIDE | SSA_KEEP;
constexpr u32 APPF_SETTING = APPF_FREEZE_CHR | APPF_FREEZE_GRP | APPF_FREEZE_ANM;
constexpr u32 KLV_FLAG_NO_EFF = KLV_FLAG_NO_EFF_CALC | KLV_FLAG_NO_EFF_DRAW1;
constexpr int PAGE_EMBLEM[2] = {80, 81};
constexpr int PAGE_PARTS = 12, PAGE_DIGIT = 13;

// Data slot → sprite set.
constexpr int SLOT_SET[DATA_SLOTS] = {1400, 0, 1401, 1402, 0, 0, 0, 1392, 1395, 1398, 1391, 1394, 1397, 1385, 1386, 1387, 1384};
// Indices into SLOT_SET. The goal lists' slots 7-12 are missing here because Init stores them in
// each GOAL_LIST.
enum : int {
    SLOT_STATS_IN = 0,
    SLOT_STATS_STAND = 2,
    SLOT_STATS_OUT = 3,
    SLOT_SCORE_IN = 13,
    SLOT_SCORE_STAND = 14,
    SLOT_SCORE_OUT = 15,
};
// Layout rows of the result screen (UI 30106).
enum : int {
    LO_HELP = 0,
    LO_LIST_NAME = 1,  // + 3 x list: name, time, period icon
    LO_PERIOD_HOME = 7,
    LO_PERIOD_AWAY = 8,
    LO_STAT_LABEL_L = 9,
    LO_STAT_LABEL_R = 10,
    LO_STAT_HOME = 11,
    LO_STAT_AWAY = 12,
    LO_ROWS = 13,
};

// Row: the match period; column: sprite key 500-503; value: the period whose goals that line
// shows, -1 for a hidden line. In period 1, for example, key 501 shows period 0 and key 502 shows
// period 1.
constexpr int PERIOD_LINES[4][4] = {{-1, -1, 0, -1}, {-1, 0, 1, -1}, {-1, 0, 1, 2}, {0, 1, 2, 3}};

// Dereferences without a test, so it needs a successful Init. The entry points that use the work,
// and the two callbacks that reach it directly, test the pointer before they get here.
WORK& W() { return *mpResult_Work; }

void* alloc_zero(u32 size, int align) {
    void* p = MEMAlloc(size, align, MEMAREA_GWORK, WORK_TAG);
    if (p != nullptr) std::memset(p, 0, size);
    return p;
}

// A sprite over the whole 2D screen, its places in 1/16 pixel.
void full_screen(PRIM_SPR& s, u32 col, int layer) {
    std::memset(&s, 0, sizeof s);
    s.col = col;
    s.attr = SPR_SUBPIXEL;
    s.layer = s16(layer);
    s.pos[0][0] = 0;
    s.pos[0][1] = 0;
    s.pos[1][0] = s16(klvwk.w2d * 16);
    s.pos[1][1] = s16(480 * 16);
}

bool online_match() { return is_wifi_key() != 0; }

void play(int slot, int layer, u32 flags, SpriteAnimationCallback* cb) {
    W().player->PlaySsa(slot, layer, 0, 0, flags, cb);
}

bool ended(int slot) { return W().player->SlotEnded(slot); }

void end_all() {
    for (int s = 0; s < DATA_SLOTS; s++) W().player->EndSsa(s);
}

// Advances by 4 x frame_step per call and stops at VEIL_FULL: 512 steps in all, a little over a
// quarter of a second at STEP_SECOND. Only the alpha byte of the colour is replaced. Nothing
// lowers the counter again except the start phases of Start and StartShortCut.
void raise_veil() {
    WORK& w = W();
    if (w.veil_counter < VEIL_FULL) {
        w.veil_counter += 4 * klvwk.frame_step;
        if (w.veil_counter > VEIL_FULL) w.veil_counter = VEIL_FULL;
    }
    w.veil.col = (w.veil.col & 0x00FFFFFFu) | (u32(w.veil_counter / 32) << 24);
}

// Null before Result_Regist has loaded the layout and for a row beyond it. lo_x and lo_y turn that
// into 0, which leaves a text at the place of its sprite part.
const STRUC_LAYOUT* lo(int row) {
    const WORK& w = W();
    return w.layout != nullptr && row >= 0 && u32(row) < w.layout_rows ? &w.layout[row] : nullptr;
}
// At full time the game set comes first: the result screen, started with it, waits under it and
// shows its pages (and takes its picture of the match) once a person has passed it.
bool under_game_set() { return (GUI::g_Work.state & GUI_ST_GAMESET) != 0; }

int lo_x(int row) { const STRUC_LAYOUT* l = lo(row); return l != nullptr ? int(l->x) : 0; }
int lo_y(int row) { const STRUC_LAYOUT* l = lo(row); return l != nullptr ? int(l->y) : 0; }

// Queues the text for the current frame, so the loop steps call it on each update while they wait
// for a button.
void help_line() {
    char text[256];
    std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 4), MESSGet(0, 26), MESSGet(1, 807));
    ZENSetBtnHelpUser(MatchSetting_GetMainUser());
    disp_zen_ot(text, GUI::PartTextX(lo_x(LO_HELP)), lo_y(LO_HELP), FONT_SCORE, OT_HELP);
}

// The paging rule: whether this page is left now; online the peer or the time-out may decide it.
bool go_on(bool stats) {
    // Online, the other side's signal is looked at first, then the time-out, then the local
    // button. The caller must have reset frame_counter at the start of its page and must add
    // frame_step before the call, otherwise the time-out counts from an earlier page.
    WORK& w = W();
    if (w.online) {
        if (wifi_func_get_is_result_next() || wifi_func_get_is_result_finish()) {
            // Moving on because of the peer from a goal page also calls the same function as a
            // local OK press; from the statistics page it does not.
            if (!stats) wifi_func_get_result_next();
            return true;
        }
        if (w.frame_counter >= MM_getParam(PARAM_RESULT_WAIT) * STEP_SECOND) {
            wifi_func_get_result_finish();
            return true;
        }
    }
    if (IsButtonPushed_OK_Match() == 0) return false;
    if (w.online) wifi_func_get_result_next();
    return true;
}

// Texture places are in 1/16 texel. With SPR_FREE_UV the four corners are written in the order top
// left, bottom left, bottom right, top right; without it uv[0] is the corner and uv[1] the size.
// The attribute must therefore be final before this call.
void cut_uv(PRIM_SPR* p, const KLV_TEXCUT& c) {
    const s16 u0 = s16(c.u * 16), v0 = s16(c.v * 16), u1 = s16((c.u + c.w) * 16), v1 = s16((c.v + c.h) * 16);
    if (p->attr & SPR_FREE_UV) {
        const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        std::memcpy(p->uv, uv, sizeof uv);
    } else {
        p->uv[0][0] = u0, p->uv[0][1] = v0, p->uv[1][0] = s16(c.w * 16), p->uv[1][1] = s16(c.h * 16);
    }
}

int part_width(const PRIM_SPR* p) {
    if (p == nullptr) return 0;
    // A free-form sprite has four corners, and corner 3 minus corner 0 is the top edge; a plain
    // one keeps its width in pos[1].
    return (p->attr & SPR_FREE_POS) ? p->pos[3][0] - p->pos[0][0] : p->pos[1][0];
}

// Maps 0..1 to 0..128 and clamps outside it: 0.5 gives 64, 1.2 gives 128. The clamp comes before
// the narrowing to u8, which would otherwise wrap.
u8 alpha_byte(f32 a) {
    const f32 v = a * 128.0f;
    return u8(v < 0.0f ? 0 : v > 128.0f ? 128 : v);
}

// Places are in 1/16 pixel. The text alpha is global state of the font code, so it is reset after
// the draw and does not reach the next text.
void text16(const char* text, int x16, int y16, int scale, int layer, f32 alpha) {
    ZENSetOT(layer);
    ZENSetCAlpha(alpha_byte(alpha));
    disp_zenf(text, x16, y16, scale);
    ZENResCAlpha();
}

// A count of the score board's period line or a statistics value, with the mark of the larger.
void count_text(char* out, int size, int code, int mine, int theirs, const char* fmt) {
    char num[32];
    std::snprintf(num, sizeof num, fmt, mine);
    std::snprintf(out, size, "%s%s%s", MESSGet(0, code), mine > theirs ? MESSGet(0, 10) : "", num);
}

// The slot numbers are set once in Init, so they are carried over the clear; without them PlayerIn
// would play slot 0 for both teams.
void clear_list(GOAL_LIST& l) {
    const s16 in = l.slot_in, stand = l.slot_stand, out = l.slot_out;
    std::memset(&l, 0, sizeof l);
    l.slot_in = in, l.slot_stand = stand, l.slot_out = out;
}

// Rebuilds team t's list from the match statistics and leaves it empty when there are no goals.
// Names are pointers into the message and name tables, not copies. A goal whose period is outside
// 0-3 is skipped, so count can be lower than the score, and paging must go by count.
void build_list(int t) {
    GOAL_LIST& l = W().list[t];
    clear_list(l);
    const u8* g = MM_getGoal(u8(t), true);
    int n = g != nullptr ? *g : 0;
    if (n < 1) return;
    if (n > GOAL_MAX) n = GOAL_MAX;  // only the recorded goals are listed
    static unsigned long times[STATS_GOALS], scorers[STATS_GOALS], periods[STATS_GOALS];
    StatsGetGoalHistory(u8(t), times, scorers, periods);
    for (int i = 0; i < n; i++) {
        const long period = long(periods[i]);
        if (period < 0 || period > 3) continue;
        GOAL& e = l.goal[l.count];
        e.scorer = s16(scorers[i] & 0xFFFF);
        e.time = u32(times[i]);
        e.period = s8(period);
        // Scorer 0 has a message of its own and is tested before the lookup; an id that the team's
        // entry does not contain gets another message in place of a name.
        if (e.scorer == 0) {
            e.name = MESSGet(1, 62);
        } else if (const PLAYER_DEF* d = GetPLYIDToPlayerEntryTeam(e.scorer, t)) {
            e.name = NameTblGet(d->name_no);
        } else {
            e.name = MESSGet(1, 134);
        }
        l.per_period[period]++;
        l.count++;
    }
}

// Whether anybody plays this match: with nobody to page the result there is no result screen.
bool has_user() {
    // Sides 0, 1 and 4-7 count as playing; a controller on another side does not.
    for (int c = 0; c < MS_CONTROLLERS; c++) {
        const int s = MatchSetting_GetSide(c);
        if (s == 0 || s == 1 || (s >= 4 && s <= 7)) return true;
    }
    return false;
}

// Looks at the first 11 entries of both sides' lists, so a player further down the list does not
// count as on the pitch.
bool on_pitch(int id) {
    for (int side = 0; side < 2; side++) {
        const PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int k = 0; k < 11; k++)
            if (int(list[k].ply_id) == id) return true;
    }
    return false;
}

// Whether a player on the pitch, of either side, uses one of the models of `gone` (the sample
// teams share face and body models between players): those stay loaded.
bool models_in_use(const PLAYER_DEF* gone) {
    if (gone == nullptr) return false;
    const s32 ids[4] = {gone->face_mdl[0], gone->face_mdl[1], gone->face_mdl[2], gone->body_mdl};
    for (int side = 0; side < 2; side++) {
        const PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int k = 0; k < 11; k++) {
            const PLAYER_DEF& q = list[k];
            const s32 used[4] = {q.face_mdl[0], q.face_mdl[1], q.face_mdl[2], q.body_mdl};
            // Ids of 0 or below are ignored, so two players who both have 0 in a model slot do not
            // count as sharing a model.
            for (s32 a : ids)
                for (s32 b : used)
                    if (a > 0 && a == b) return true;
        }
    }
    return false;
}

bool side_changed(int side) {
    int out[5] = {}, in[5] = {};
    return MenuTeamSettingM_GetChangeMember(side, out, in) > 0;
}

}  // namespace

// Returns the period shown on a line, or -1 for a line to hide or an argument out of range.
// PeriodLine(2, 503) is 2, while PeriodLine(0, 503) is -1.
int PeriodLine(int period, int key) {
    if (period < 0 || period > 3 || key < 500 || key > 503) return -1;
    return PERIOD_LINES[period][key - 500];
}

// Key 7, the ball possession, is printed with a percent sign; the other keys are plain counts.
void StatText(char* out, int size, int key, int mine, int theirs) {
    count_text(out, size, 14, mine, theirs, key == 7 ? "#=%3d%%" : "#=%3d");
}

// Allocates the work and its helper objects, constructs the objects in that memory and prepares
// the two full-screen sprites. Sprite data and layout come later in Result_Regist, which needs the
// player made here.
void Init() {
    WORK* w = static_cast<WORK*>(alloc_zero(sizeof(WORK), 16));
    mpResult_Work = w;
    if (w == nullptr) app_err_prt("RESULT::Init");
    void* t = alloc_zero(sizeof(cTASK), 4);
    void* p = alloc_zero(sizeof(CSprAnim), 16);
    void* c0 = alloc_zero(sizeof(CScoreCallback), 4);
    void* c1 = alloc_zero(sizeof(CPlayerCallback), 4);
    void* c2 = alloc_zero(sizeof(CDetailCallback), 4);
    if (t == nullptr || p == nullptr || c0 == nullptr || c1 == nullptr || c2 == nullptr) app_err_prt("RESULT::Init");
    w->task = new (t) cTASK;
    w->task->Create(TASK_SIZE);
    w->player = new (p) CSprAnim;
    w->player->SSA_alloc(DATA_SLOTS);
    w->score_cb = new (c0) CScoreCallback;
    w->player_cb = new (c1) CPlayerCallback;
    w->detail_cb = new (c2) CDetailCallback;
    if (w->task->entries == nullptr || !w->player->HasParts()) app_err_prt("RESULT::Init");
    full_screen(w->veil, 0, OT_VEIL);
    w->veil.tex = -1;
    full_screen(w->picture, 0x80404040u, OT_PICTURE);
    w->picture.tex = TEX_CAPTURE;
    // the whole capture, which has the frame buffer's size, stretched over the 2D screen
    w->picture.uv[1][0] = s16(klvwk.scr_w * 16);
    w->picture.uv[1][1] = s16(klvwk.scr_h * 16);
    // -1 is meant to match no frame number, so that the first Result_Exec runs its steps.
    w->exec_frame = -1;
    static const s16 slots[2][3] = {{7, 8, 9}, {10, 11, 12}};
    for (int t2 = 0; t2 < 2; t2++) {
        w->list[t2].slot_in = slots[t2][0];
        w->list[t2].slot_stand = slots[t2][1];
        w->list[t2].slot_out = slots[t2][2];
    }
}

// Brings in the score board while the veil darkens the match. The step ends with the animation,
// not with the veil, and nothing raises the veil after it, so the alpha reached by then stays for
// the pages that follow.
void Start(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        play(SLOT_SCORE_IN, OT_SCORE, PLAY_ONCE, w.score_cb);
        w.setting_active = 0;
        w.picture_shown = 0;
        w.running = 1;
        w.veil_counter = 0;
        w.pages_done = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        raise_veil();
        if (ended(SLOT_SCORE_IN)) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        play(SLOT_SCORE_STAND, OT_SCORE, PLAY_HOLD, w.score_cb);
        if (match_mgr.state == MM_STATE_FULLTIME) SNDBgmPlayResult();
    }
}

// Start's counterpart for the short cut: there is no score board to wait for, so the veil itself
// decides when the step is over.
void StartShortCut(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.member_change_shown = 0;
        w.setting_active = 0;
        w.veil_counter = 0;
        w.pages_done = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        raise_veil();
        if (w.veil_counter >= VEIL_FULL) w.task->Pop(false);
    }
}

// Brings in the lists whose bit in pages_done is clear. A finished list is still standing from its
// last page, so it is neither replayed nor waited for.
void PlayerIn(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        for (int t = 0; t < 2; t++)
            if (!(w.pages_done & (1 << t))) play(w.list[t].slot_in, OT_LIST, PLAY_ONCE, w.player_cb);
    } else if (phase == TASK_PHASE_EXEC) {
        for (int t = 0; t < 2; t++)
            if (!(w.pages_done & (1 << t)) && !ended(w.list[t].slot_in)) return;
        w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        for (int t = 0; t < 2; t++) {
            if (w.pages_done & (1 << t)) continue;
            w.player->EndSsa(w.list[t].slot_in);
            play(w.list[t].slot_stand, OT_LIST, PLAY_HOLD, w.player_cb);
        }
    }
}

void PlayerLoop(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.frame_counter = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        help_line();
        w.frame_counter += klvwk.frame_step;
        if (!go_on(false)) return;
        SNDSeSysOK(-1);
        w.task->Pop(false);
        // A list is done when its current page reaches its last goal. An empty list is done on the
        // first page, since 0 + PAGE_ROWS >= 0.
        for (int t = 0; t < 2; t++)
            if (w.list[t].page + PAGE_ROWS >= w.list[t].count) w.pages_done |= u8(1 << t);
        // A list stays on screen when it alone is finished, so that it stands beside the other
        // team's further pages. Value 0x1 sends out the away list only, 0x2 the home list only,
        // and 0x0 and 0x3 send out both.
        const bool home = w.pages_done != 0x1, away = w.pages_done != 0x2;
        for (int t = 0; t < 2; t++) {
            if (!(t == 0 ? home : away)) continue;
            w.player->EndSsa(w.list[t].slot_stand);
            play(w.list[t].slot_out, OT_LIST, PLAY_ONCE, w.player_cb);
        }
    }
}

void PlayerOut(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_EXEC) {
        // Must use the same rule as PlayerLoop: a list that was left standing has no leaving
        // animation to wait for.
        if (w.pages_done != 0x1 && !ended(w.list[0].slot_out)) return;
        if (w.pages_done != 0x2 && !ended(w.list[1].slot_out)) return;
        // The step takes itself off before it pushes the next round; the other way round Pop would
        // meet one of the new steps.
        w.task->Pop(false);
        // Leaving here without pushing uncovers StatsIn, which Result_Start put below the goal
        // pages. Online, a finish signal skips the pages that remain.
        if ((w.online && wifi_func_get_is_result_finish()) || w.pages_done == 0x3) return;
        // Pushed in reverse, so the next page runs PlayerIn, PlayerLoop and then PlayerOut again.
        // The page numbers move only now, when the old rows are off the screen. A finished list
        // keeps its page, because its rows are still shown.
        w.task->Push(PlayerOut, nullptr);
        w.task->Push(PlayerLoop, nullptr);
        w.task->Push(PlayerIn, nullptr);
        for (GOAL_LIST& l : w.list)
            if (l.page + PAGE_ROWS < l.count) l.page = s16(l.page + PAGE_ROWS);
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(w.list[0].slot_out);
        w.player->EndSsa(w.list[1].slot_out);
    }
}

void StatsIn(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        play(SLOT_STATS_IN, OT_STATS, PLAY_ONCE, w.detail_cb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(SLOT_STATS_IN)) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(SLOT_STATS_IN);
        play(SLOT_STATS_STAND, OT_STATS, PLAY_HOLD, w.detail_cb);
    }
}

void StatsLoop(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.frame_counter = 0;
    } else if (phase == TASK_PHASE_EXEC) {
        help_line();
        w.frame_counter += klvwk.frame_step;
        if (!go_on(true)) return;
        SNDSeSysOK(-1);
        w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // The leaving animation is started in the end phase, so StatsOut finds it already playing
        // when it asks whether the slot has ended.
        w.player->EndSsa(SLOT_STATS_STAND);
        play(SLOT_STATS_OUT, OT_STATS, PLAY_ONCE, w.detail_cb);
    }
}

// Takes the score board away together with the statistics. Only the statistics' animation is
// waited for; the end phase then stops both, wherever the score board's has got to.
void StatsOut(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.player->EndSsa(SLOT_SCORE_STAND);
        play(SLOT_SCORE_OUT, OT_STATS, PLAY_ONCE, w.score_cb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (ended(SLOT_STATS_OUT)) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w.player->EndSsa(SLOT_STATS_OUT);
        w.player->EndSsa(SLOT_SCORE_OUT);
    }
}

// Keeps capture_pending set for a few updates so that Result_Draw goes on queueing the capture
// while effects are off and animation is frozen, then switches to the picture.
void StartCapture(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        w.capture_pending = 1;
        w.picture_shown = 0;
        w.frame_counter = CAPTURE_FRAMES;
        // Finish writes this value back, so the layer stays 0 for the whole team setting and not
        // just for the capture.
        w.saved_word = klvsys.zcmp_layer;
        klvsys.zcmp_layer = 0;
        klvEffDisp(false);
        app_wk.flag |= APPF_FREEZE_ANM;
    } else if (phase == TASK_PHASE_EXEC) {
        // Counts 5 down to 0 in five updates and pops on the sixth.
        if (w.frame_counter > 0) w.frame_counter--;
        else w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w.capture_pending = 0;
        w.picture_shown = 1;
        klvEffDisp(true);
    }
}

// Frees the 22 character works first, then holds the stack until the resources of the setting
// screen are there, so that Setting_In does not open it too early.
void WaitLoadRes(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        for (int i = 0; i < 22; i++) pw_free(get_pw(u8(i)));
    } else if (phase == TASK_PHASE_EXEC) {
        if (match_gui_check_settingres_loaded()) W().task->Pop(false);
    }
}

void Setting_In(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        app_wk.flag |= APPF_SETTING;
        klvwk.flag &= ~u32(KLV_FLAG_30FPS);
        klvwk.flag |= KLV_FLAG_NO_EFF;
        MenuTeamSettingM_Recovery();
        // From here Result_Exec and Result_Draw serve the team setting menu and no longer the
        // sprite player. Setting_Result takes it back.
        w.setting_active = 1;
        w.picture_shown = 1;
    } else if (phase == TASK_PHASE_EXEC) {
        w.task->Pop(false);
    }
}

// Loads one portrait texture into its page. The request is passed by pointer and must stay
// unchanged until the step has run, which is why it lives in WORK. The page's old texture is freed
// before the load, and the file object exists only from the start phase to the end phase.
void Load_Supporter(int phase, void* work) {
    WORK& w = W();
    SUPPORTER_REQ* r = static_cast<SUPPORTER_REQ*>(work);
    if (phase == TASK_PHASE_START) {
        TEXFree(r->page);
        w.supporter_file = new cFile(1);
        w.supporter_file->Load(r->flab, false);
    } else if (phase == TASK_PHASE_EXEC) {
        cFile* f = w.supporter_file;
        // A non-zero result means the load is still going on, so the step tries again on the next
        // update.
        if (f == nullptr || f->LoadSync(false) != 0) return;
        TEXLoadPage(r->flab, r->page);
        w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        delete w.supporter_file;
        w.supporter_file = nullptr;
    }
}

// Closes the team setting. The teams are changed only after the fade-out has finished, so the
// rebuilding is not seen.
void Setting_Result(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        appFadeOut(FADE_FRAMES);
    } else if (phase == TASK_PHASE_EXEC) {
        if (app_wk.fade_mode & FADE_MOVING) return;
        MatchSetting_InitPlayerParam(0, false);
        MatchSetting_InitPlayerParam(1, false);
        MatchSetting_Exb2Update();
        MI_memchgBefore();
        // Sets members_changed, which is read just below, and fills the model queue that
        // Match_Loading works off; it must run before both.
        UpdatePlayerInfo();
        w.task->Pop(false);
        // Run order is Match_Loading, then with substitutions the announcement and a fade-out,
        // then Match_Restart. The announcement fades the screen in itself, so it needs that extra
        // fade-out before the restart fades in again.
        w.task->Push(Match_Restart, nullptr);
        if (w.members_changed) {
            app_wk.fadeout_frames = FADE_FRAMES;
            w.task->Push(Task_FadeOut, w.task);
            w.task->Push(Match_MemberChangeAnn, nullptr);
        }
        w.task->Push(Match_Loading, nullptr);
    } else if (phase == TASK_PHASE_END) {
        w.setting_active = 0;
        w.picture_shown = 0;
    }
}

void Match_Loading(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        app_wk.flag |= APPF_FREEZE_CHR;
        klvwk.flag &= ~u32(KLV_FLAG_30FPS);
        // Given back for the time of the model loading; Match_Restart allocates it again in its
        // end phase.
        WAZMemFree();
    } else if (phase == TASK_PHASE_EXEC) {
        if (!MDLSyncLoadExec()) W().task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        for (int side = 0; side < 2; side++) {
            PLAYER_DEF* list = PlyDefSideList(side);
            if (list == nullptr) continue;
            for (int k = 0; k < 11; k++) ChkChangeFaceDallip(&list[k]);
            // The models of players who left, unless a player on the pitch still uses them.
            int out[5] = {}, in[5] = {};
            MenuTeamSettingM_GetChangeMember(side, out, in);
            // Unused places in out are 0 and end the list. A model is released only once the new
            // ones are loaded, and only when neither the player nor one of his models is on the
            // pitch.
            for (int k = 0; k < 5 && out[k] != 0; k++)
                if (!on_pitch(out[k]) && !models_in_use(GetPLYIDToPlayerEntryTeam(out[k], side)))
                    PLYMDL_Release(out[k], side, false);
        }
        app_wk.fadeout_frames = FADE_FRAMES;
    }
}

void Match_MemberChangeAnn(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        klvwk.flag |= KLV_FLAG_30FPS;
        // Moves the alpha byte down into the colour, 0x40000000 becoming 0x00400000. With alpha 0
        // Result_Draw skips the veil during the announcement.
        w.veil.col >>= 8;
        w.picture_shown = 1;
        appFadeIn(FADE_FRAMES);
        match_gui_memberchange_init(OT_MEMBERCHANGE);
        for (int side = 0; side < 2; side++) {
            int out[5] = {}, in[5] = {};
            const int n = MenuTeamSettingM_GetChangeMember(side, out, in);
            for (int k = 0; k < n && k < 5; k++) match_gui_memberchange_entry(side, out[k], in[k]);
        }
        match_gui_memberchange_start();
        w.member_change_shown = 1;
    } else if (phase == TASK_PHASE_EXEC) {
        if (!(app_wk.fade_mode & FADE_MOVING) && match_gui_memberchange_exec() == 0) w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        match_gui_memberchange_term();
        w.member_change_shown = 0;
        // The member lists are set after both Match_Loading and this step have read the changes
        // from MenuTeamSettingM_GetChangeMember.
        MenuTeamSettingM_SetMemberList(0);
        MenuTeamSettingM_SetMemberList(1);
    }
}

// Undoes what the setting and loading steps switched off: effects, character, graphics and
// animation freezes and the 30 fps flag. The teams are entered before MI_memchgAfter, the
// counterpart of the MI_memchgBefore in Setting_Result, and the setting resources are unloaded
// before the end phase allocates memory again.
void Match_Restart(int phase, void*) {
    if (phase == TASK_PHASE_START) {
        klvwk.flag |= KLV_FLAG_30FPS;
        klvwk.flag &= ~u32(KLV_FLAG_NO_EFF);
        app_wk.flag &= ~u32(APPF_SETTING);
        appFadeIn(FADE_FRAMES);
        Shadow_InitOffset();
        EntryTeam(match_setting.team[0].team_id, 1);
        EntryTeam(match_setting.team[1].team_id, 0);
        Shadow_InitOffset();
        MI_memchgAfter();
        MatchSetting_ResetReserver();
        match_gui_settingres_unload();
        match_make_marker_prm(match_setting.controller);
    } else if (phase == TASK_PHASE_EXEC) {
        W().task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        WAZMemAlloc();
    }
}

void Finish(int phase, void*) {
    WORK& w = W();
    if (phase == TASK_PHASE_START) {
        klvTexRelease(TEX_CAPTURE);
        w.picture_shown = 0;
        // Moves on to the next music variant at the interval, wrapping at the end: with 3
        // variants, 2 is followed by 0. The test for bgm_num > 0 also keeps the modulo from
        // dividing by zero.
        if (match_mgr.state == MM_STATE_INTERVAL && app_wk.bgm_num > 0)
            app_wk.bgm_variant = (app_wk.bgm_variant + 1) % app_wk.bgm_num;
    } else if (phase == TASK_PHASE_EXEC) {
        w.task->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        // This is what Result_Exec returns, so clearing it tells its callers that the screen is
        // over.
        w.running = 0;
        w.setting_active = 0;
        klvwk.flag &= ~u32(KLV_FLAG_NO_SCENE_DRAW);
        klvsys.zcmp_layer = w.saved_word;
        match_gui_settingres_unload();
        ZENResCAlpha();
    }
}

// Both sides get their kit data before a model is queued. The queue is started with
// members_changed, so the comparison of the teams has to come first.
void UpdatePlayerInfo() {
    WORK& w = W();
    // substitutes come on with hair and capes of their own: the old players' works are dropped
    colli::String_InitWorks();
    colli::Cloth_InitWorks();
    w.members_changed = (side_changed(0) || side_changed(1)) ? 1 : 0;
    MDLSyncLoadInit(s8(w.members_changed));
    for (int side = 0; side < 2; side++) {
        PLAYER_DEF* list = PlyDefSideList(side);
        const TEAM_DEF* def = getTeamDef(match_setting.team[side].team_id, 0);
        if (list == nullptr) continue;
        for (int k = 0; k < 11; k++) SetTeamDefToBodyEx(&list[k], int(list[k].position), side, def);
    }
    for (int side = 0; side < 2; side++) {
        const PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int k = 0; k < 11; k++) MDLSyncLoadEntry(int(list[k].ply_id), side, false);
    }
}

// Runs from the draw order list, at the point where the layers queued for the capture are reached.
// The texture memory choice is global, so the earlier value is restored for later textures.
void cap_exec_cb(void*) {
    const s8 before = klvTexSetAllocMem(0);
    klvTexScreenCap(TEX_CAPTURE, true);
    klvTexSetAllocMem(before);
}

// ---- Drawing ----

CScoreCallback::~CScoreCallback() {}
CPlayerCallback::~CPlayerCallback() {}
CDetailCallback::~CDetailCallback() {}

// Fills in the score board by the part's key: emblem, team name, score digits and goals by period.
// lRect[2] selects the team. It returns 1 where it has drawn the content itself or the part has
// nothing to show, and 0 where the part, with prim adjusted or not, is left to be drawn.
int CScoreCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                     PRIM_SPR* prim) {
    if (ud == nullptr || mpResult_Work == nullptr) return 0;
    const int key = ud->lRect[0];
    const int s = ud->lRect[2] & 1;
    char text[256];
    switch (key) {
    case 100:
        if (prim != nullptr) {
            if (const KLV_TEXCUT* c = match_gui_get_tcut_to_emblem(0)) {
                prim->tex = s16(PAGE_EMBLEM[s]);
                prim->attr |= 96;
                cut_uv(prim, *c);
            }
        }
        return 0;
    case 200: {
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 24),
                      (match_setting.team[s].team_id == 7 || match_setting.team[s].team_id == 20) ? "#x30#=" : "",
                      match_setting.team[s].team_name);
        ZENSetOT(prim != nullptr ? prim->layer : OT_SCORE);
        // Drawn far off the screen just to get the width, at the same scale as the real draw. The
        // name is then centred: a part 3200 wide and a text 1200 wide give an offset of 1000, in
        // 1/16 pixel.
        const int w = disp_zenf(text, -16000, -16000, 1000);
        text16(text, GUI::PartTextX(int(x), 16) + (part_width(prim) - w) / 2, int(y), 1000,
               prim != nullptr ? prim->layer : OT_SCORE, alpha);
        return 1;
    }
    case 1:
    case 10: {
        const u8* g = MM_getGoal(u8(s), true);
        const int v = g != nullptr ? *g : 0;
        int d;
        // The board has parts for one-digit and for two-digit scores, and the set that does not
        // fit is hidden. With 12 goals key 10 shows 1 and key 1 shows 2; with 7 goals the
        // one-digit part shows 7.
        if (ud->lRect[1] == 1) {
            if (v < 10) return 1;
            d = key == 10 ? (v / 10) % 10 : v % 10;
        } else {
            if (v >= 10) return 1;
            d = v;
        }
        const KLV_TEXCUT* c = match_gui_get_tcut_to_result_score(d);
        if (prim != nullptr && c != nullptr) {
            prim->tex = PAGE_DIGIT;
            cut_uv(prim, *c);
        }
        return 0;
    }
    case 500:
    case 501:
    case 502:
    case 503: {
        const int v = PeriodLine(int(match_mgr.period), key);
        if (v < 0) return 1;
        const int cx = GUI::PartTextX(int(x), 16) + part_width(prim) / 2;
        if (const KLV_TEXCUT* c = match_gui_get_tcut_to_parts(33 + v)) {
            PRIM_SPR icon{};
            icon.tex = PAGE_PARTS;
            icon.layer = s16(prim != nullptr ? prim->layer : OT_SCORE);
            icon.attr = 32;
            // Half the icon's width in 1/16 pixel is w x 8, which centres it on the part. Page and
            // layer are set again afterwards, so they hold whatever make_sprtprim has written.
            make_sprtprim(c, &icon, cx - c->w * 8, int(y), 0x10, alpha);
            icon.tex = PAGE_PARTS;
            icon.layer = s16(prim != nullptr ? prim->layer : OT_SCORE);
            klvSetSprt(&icon);
        }
        const int home = W().list[0].per_period[v], away = W().list[1].per_period[v];
        count_text(text, sizeof text, 6, home, away, "#j#=%2d");
        text16(text, cx + lo_x(LO_PERIOD_HOME) * 16, int(y) + lo_y(LO_PERIOD_HOME) * 16, FONT_SCORE * 10, OT_SCORE,
               alpha);
        count_text(text, sizeof text, 6, away, home, "#j#=%2d");
        text16(text, cx + lo_x(LO_PERIOD_AWAY) * 16, int(y) + lo_y(LO_PERIOD_AWAY) * 16, FONT_SCORE * 10, OT_SCORE,
               alpha);
        return 1;
    }
    default: return 0;
    }
}

// Draws one row of a goal list: name, minute and period icon. lRect[0] is the row from 1, lRect[2]
// the team. Rows beyond the goals left on the page are hidden, and row 7 is hidden in any case.
int CPlayerCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                      PRIM_SPR* prim) {
    if (ud == nullptr || mpResult_Work == nullptr) return 0;
    const int r = ud->lRect[0];
    const int t = ud->lRect[2] & 1;
    const GOAL_LIST& l = W().list[t];
    if (r >= 1 && r <= 7) {
        if (r == 7 || r > l.count - l.page) return 1;
    }
    if (ud->lRect[3] != 0) return 0;
    if (r < 1 || r > 6) return 0;
    // The page number is the index of its first goal, so on the second page row 2 shows goal
    // PAGE_ROWS + 1, counted from 0.
    const int at = (l.page / PAGE_ROWS) * PAGE_ROWS + r - 1;
    if (at < 0 || at >= l.count || at >= GOAL_MAX) return 1;
    const GOAL& g = l.goal[at];
    // Both lists keep to the rows the player placed, which move left on a 4:3 display.
    const int xs = GUI::PartTextX(int(x), 16);
    // Each team has three layout rows: 1-3 for team 0 and 4-6 for team 1.
    const int base = LO_LIST_NAME + 3 * t;
    const int layer = prim != nullptr ? prim->layer : OT_LIST;
    char text[256];
    std::snprintf(text, sizeof text, "%s%s", MESSGet(0, 12), g.name != nullptr ? g.name : "");
    text16(text, xs + lo_x(base) * 16, int(y) + lo_y(base) * 16, 900, layer, alpha);
    char mins[64];
    // 3600 time units make a minute and the rest is cut off, so 9000 shows as 2. Odd periods use a
    // different message format.
    std::snprintf(mins, sizeof mins, MESSGet(1, (g.period & 1) ? 64 : 63), int(g.time / 3600));
    text16(mins, xs + lo_x(base + 1) * 16, int(y) + lo_y(base + 1) * 16, 800, layer, alpha);
    if (const KLV_TEXCUT* c = match_gui_get_tcut_to_parts(33 + g.period)) {
        PRIM_SPR icon{};
        make_sprtprim(c, &icon, xs + lo_x(base + 2) * 16, int(y) + lo_y(base + 2) * 16, 0x10, alpha);
        icon.tex = PAGE_PARTS;
        icon.layer = OT_ICON;
        klvSetSprt(&icon);
    }
    return 1;
}

// Draws one line of the statistics, with the label in the middle and a value on either side. Keys
// outside 1-7 are hidden. A counter that is not available leaves the value at 0.
int CDetailCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                      PRIM_SPR* prim) {
    if (ud == nullptr) return 1;
    static const int LABEL[8] = {0, 54, 55, 56, 57, 58, 59, 61};
    const int key = ud->lRect[0];
    if (key < 1 || key > 7) return 1;
    int v[2] = {0, 0};
    for (int t = 0; t < 2; t++) {
        const u8 team = u8(t);
        const u8* p = nullptr;
        switch (key) {
        case 1: v[t] = StatsGetShootTm(team); break;
        case 2: p = StatsGetFreekick(team); break;
        case 3: p = StatsGetCorner(team); break;
        case 4: p = StatsGetPenalty(team); break;
        case 5: p = StatsGetOffside(team); break;
        case 6: p = StatsGetSpecial(team); break;
        default: break;
        }
        if (p != nullptr) v[t] = *p;
    }
    // Possession comes as a pair from one call, so it is read after the loop over the teams.
    if (key == 7) {
        u8 h = 0, a = 0;
        StatsGetBallKeepPer(&h, &a);
        v[0] = h, v[1] = a;
    }
    const int layer = prim != nullptr ? prim->layer : OT_STATS;
    const int xs = GUI::PartTextX(int(x), 16);
    char text[256];
    std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 8), MESSGet(0, 26), MESSGet(1, LABEL[key]));
    ZENSetOT(layer);
    const int w = disp_zenf(text, -16000, -16000, 800);
    const int l = lo_x(LO_STAT_LABEL_L) * 16, r = lo_x(LO_STAT_LABEL_R) * 16;
    // Centres the label between two layout columns: with columns at 1600 and 4800 and a width of
    // 1200 it starts at 2600 and ends at 3800. The height comes from the left column alone.
    text16(text, xs + (l + r - w) / 2, int(y) + lo_y(LO_STAT_LABEL_L) * 16, 800, layer, alpha);
    StatText(text, sizeof text, key, v[0], v[1]);
    text16(text, xs + lo_x(LO_STAT_HOME) * 16, int(y) + lo_y(LO_STAT_HOME) * 16, 1400, layer, alpha);
    StatText(text, sizeof text, key, v[1], v[0]);
    text16(text, xs + lo_x(LO_STAT_AWAY) * 16, int(y) + lo_y(LO_STAT_AWAY) * 16, 1400, layer, alpha);
    return 1;
}

}  // namespace RESULT

using namespace RESULT;

void Result_Init() { RESULT::Init(); }

// Binds the sprite data to the player's slots and loads the text layout. Slots without a set, and
// sets whose list is missing or starts with 0, stay empty. It does nothing before Result_Init.
void Result_Regist() {
    WORK* w = mpResult_Work;
    if (w == nullptr) return;
    SSASetTPage(w->player, TPAGE_SET);
    for (int s = 0; s < DATA_SLOTS; s++) {
        if (SLOT_SET[s] == 0) continue;
        const be<s32>* l = TEXListGet(SLOT_SET[s]);
        if (l != nullptr && l[0] != 0) SSALoadSub(w->player, s, int(l[0]));
    }
    w->layout = LOLoad(LAYOUT_FLAB, &w->layout_rows);
}

// Drops a result screen that may still be under way and goes back to idle. The scene flag is
// cleared here because Result_Draw may have left it set with the capture on display.
void Result_ReInit() {
    WORK* w = mpResult_Work;
    if (w == nullptr) return;
    w->running = 0;
    w->setting_active = 0;
    w->member_change_shown = 0;
    w->picture_shown = 0;
    w->capture_pending = 0;
    w->pages_done = 0;
    w->members_changed = 0;
    w->exec_frame = -1;
    w->task->Clear();
    klvwk.flag &= ~u32(KLV_FLAG_NO_SCENE_DRAW);
}

// Builds the goal lists and the whole step stack for the current match state. Without a user it
// returns before running is set, so nothing is started. The blocks below are pushed from the last
// to run to the first.
void Result_Start() {
    WORK* pw = mpResult_Work;
    if (pw == nullptr || !has_user()) return;
    WORK& w = *pw;
    const bool interval = match_mgr.state == MM_STATE_INTERVAL;
    const bool fulltime = match_mgr.state == MM_STATE_FULLTIME;
    // 1-2.
    for (int t = 0; t < 2; t++) build_list(t);
    end_all();
    w.task->Clear();
    // 3.
    w.task->Push(Finish, nullptr);
    // 4.
    if (interval) {
        // Below the statistics lie, in run order, the half-time set-up, the capture, the wait for
        // resources, the team setting, the portraits and Setting_Result.
        w.task->Push(Setting_Result, nullptr);
        w.supporter_num = 0;
        for (int n = 0; n < 2; n++) {
            const int ids[2] = {match_setting.team[n].coach_id, match_setting.team[n].manager_id};
            for (int k = 0; k < 2; k++) {
                if (ids[k] < 1) continue;
                const PLAYER_DEF* d = GetPlayerDefMaster(ids[k]);
                // The slot is taken first and given back below when there is no texture, so the
                // next person reuses it and the requests already pushed keep their addresses.
                SUPPORTER_REQ& r = w.supporter[w.supporter_num++];
                // Team 0 uses pages 118 and 119, team 1 pages 120 and 121, with the coach before
                // the manager.
                r.page = 118 + 2 * n + k;
                // The team with this index takes face_tex and the other face_tex2: in periods 0
                // and 2 that is team 1, otherwise team 0.
                const int first_side = (match_mgr.period == 0 || match_mgr.period == 2) ? 1 : 0;
                r.flab = d == nullptr ? 0 : int(n == first_side ? d->face_tex : d->face_tex2);
                if (r.flab > 0) w.task->Push(Load_Supporter, &r);
                else w.supporter_num--;
            }
            MatchSetting_InitPlayerParam(n, false);
            MatchSetting_InitItemUseNum(n);
        }
        w.task->Push(MenuTeamSettingM_MainTask, w.task);
        w.task->Push(MenuTeamSettingM_Start, w.task);
        w.task->Push(Setting_In, nullptr);
        w.task->Push(WaitLoadRes, nullptr);
        w.task->Push(StartCapture, nullptr);
        w.task->Push(MenuTeamSettingM_SetHalftime, w.task);
    }
    // 5.
    if (fulltime) {
        for (int n = 0; n < 2; n++) {
            MatchSetting_InitPlayerParam(n, true);
            MatchSetting_InitItemUse(n);
            MatchSetting_InitItemUseNum(n);
            const int mode = match_setting.game_mode;
            if (mode >= 0 && mode <= 2) MatchSetting_RecoverItemNum(n);
        }
    }
    // 6.
    w.task->Push(StatsOut, nullptr);
    w.task->Push(StatsLoop, nullptr);
    w.task->Push(StatsIn, nullptr);
    // With no goal on either side the list pages are left out and the statistics follow the score
    // board directly.
    if (w.list[0].count > 0 || w.list[1].count > 0) {
        w.task->Push(PlayerOut, nullptr);
        w.task->Push(PlayerLoop, nullptr);
        w.task->Push(PlayerIn, nullptr);
    }
    // 7.
    w.online = (interval || fulltime) && online_match() ? 1 : 0;
    // 8.
    w.task->Push(RESULT::Start, nullptr);
    w.picture.tex = TEX_CAPTURE;
    w.veil.col = 0;
    w.setting_active = 0;
    // Set from the start, so the capture is renewed on each drawn frame while the pages are up.
    w.capture_pending = 1;
    w.picture_shown = 0;
    w.running = 1;
    w.exec_frame = -1;
    MatchEntry_Result(int(match_mgr.state));
}

// Goes straight to the team setting without score, goals or statistics. Unlike the interval it
// pushes no half-time set-up and no portraits, and it adds MenuTeamSettingM_Out between the menu's
// main task and Setting_Result.
void Result_StartShortCut() {
    WORK* pw = mpResult_Work;
    if (pw == nullptr) return;
    WORK& w = *pw;
    end_all();
    w.task->Clear();
    w.task->Push(Finish, nullptr);
    w.task->Push(Setting_Result, nullptr);
    w.task->Push(MenuTeamSettingM_Out, w.task);
    w.task->Push(MenuTeamSettingM_MainTask, w.task);
    w.task->Push(MenuTeamSettingM_Start, w.task);
    w.task->Push(Setting_In, nullptr);
    w.task->Push(WaitLoadRes, nullptr);
    w.task->Push(StartCapture, nullptr);
    w.task->Push(StartShortCut, nullptr);
    w.picture.tex = TEX_CAPTURE;
    w.veil.col = 0;
    w.running = 1;
    w.setting_active = 0;
    w.capture_pending = 1;
    w.picture_shown = 0;
    w.exec_frame = -1;
}

// Runs the top step and then the menu or the sprite player, and returns whether the screen is
// still up. The steps come first, so a change of setting_active takes effect in the same frame.
// Under the game set nothing advances, which also holds the animations and page timers.
int Result_Exec() {
    WORK* pw = mpResult_Work;
    if (pw == nullptr) return 0;
    WORK& w = *pw;
    // The match core and the GUI's phase drawing both ask every frame: the steps run once.
    if (w.exec_frame == klvwk.frame_count) return w.running;
    w.exec_frame = klvwk.frame_count;
    if (under_game_set()) return w.running;
    if (!w.task->IsEmpty()) w.task->Update();
    if (w.setting_active) MenuTeamSettingM_Exec();
    else w.player->Exec(32, 0);
    return w.running;
}

void Result_Draw() {
    WORK* pw = mpResult_Work;
    if (pw == nullptr || under_game_set()) return;
    WORK& w = *pw;
    // Once taken, the capture stands in for the match over the whole screen: the scene under it is
    // not drawn (it still runs; it is drawn while the capture is being taken).
    if (w.picture_shown && !w.capture_pending) klvwk.flag |= KLV_FLAG_NO_SCENE_DRAW;
    else klvwk.flag &= ~u32(KLV_FLAG_NO_SCENE_DRAW);
    if (w.setting_active) {
        MenuTeamSettingM_Draw();
    } else {
        if (w.capture_pending) {
            // Static, because the draw list holds its address and runs it after this function has
            // returned.
            static OT_FUNC f{RESULT::cap_exec_cb, nullptr};
            klvSetOTFunc(OT_PICTURE, &f);
        }
        w.player->Draw();
        if ((w.veil.col >> 24) != 0) {
            PRIM_SPR veil = w.veil;
            klvSetSprt(&veil);
        }
    }
    if (w.member_change_shown) match_gui_memberchange_draw();
    // Drawn in the setting branch too, where the picture is the background of the menu.
    if (w.picture_shown) {
        PRIM_SPR picture = w.picture;
        klvSetSprt(&picture);
    }
}

void Result_ReleaseCapTex() { klvTexRelease(TEX_CAPTURE); }
