// Team select: work, resources, users per side, team choice, results and the task steps.
#include "menu/MenuTeamSelectQX.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuTeamSelectQX_local.h"
#include "scene/Exhibition.h"
#include "scene/Minigame.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "wifi/wifi.h"

// Holds the last choice read out, so it can still be asked for after the work has been released.
MenuTeamSelectQX_SELECTED g_Selected;

namespace TEAMSELECT_QX {

// Null while the screen is down; the entry points use that to tell. Init sets it, for a moment to
// a local record, and Term clears it.
MenuTeamSelectQX_WORK* gpMenuTeamSelectQX_Work;
int g_nLastSe;

namespace {

// The last two are loaded only for a tournament. An entry's position fixes its slot, counted from
// kFixedSlot0.
constexpr int kFixedTex[16] = {30428, 30117, 30488, 30515, 30516, 30517, 30518, 30485,
                               30486, 30740, 32712, 30525, 32713, 32524, 30703, 30707};
constexpr int kSetPanel = 705, kSetVs = 692;
constexpr int kLayerGrid = 3893, kLayerVs = 3909, kLayerPopup = 3909;
// These times are counted down by frame_step: at a step of 32, 480 lasts 15 updates and 28800
// lasts 900.
constexpr int kCoolDown = 480;
constexpr int kDecideTime = 28800;
constexpr int kVsWait = 2880, kAskWait = 1536;

MenuTeamSelectQX_WORK* W() { return gpMenuTeamSelectQX_Work; }
// Without a work each mode test is false, so the helpers below can be called at any time.
bool mode(u32 bit) { return W() != nullptr && (W()->flags & bit) != 0; }
bool exhibition() { return mode(TSQX_EXHIBITION); }
// Minigame and online choose for one side only, which then runs on the main task stack instead of
// one of its own.
bool one_side() { return mode(TSQX_MINIGAME) || mode(TSQX_ONLINE); }
bool online() { return mode(TSQX_ONLINE); }
bool tournament() { return mode(TSQX_TOURNAMENT); }

// The user number isn't used by these four; the sound goes out the same for everyone and is noted
// in g_nLastSe.
void se_click(int) { SNDSeSysCLICK(-1), g_nLastSe = SE_CLICK; }
void se_ok(int) { SNDSeSysOK(-1), g_nLastSe = SE_OK; }
void se_cancel(int) { SNDSeSysCANCEL(-1), g_nLastSe = SE_CANCEL; }
void se_bad(int) { SNDSeSysBAD(-1), g_nLastSe = SE_BAD; }

// Gets the index by pointer distance, so p must be an element of the work's side array.
int side_index(const void* p) { return int(static_cast<const MenuTeamSelectQX_SIDE*>(p) - W()->side); }
MenuTeamSelectQX_SIDE& S(int i) { return W()->side[i]; }
// A side counts as the computer's when no user number was assigned to it.
bool is_com(int i) { return S(i).nCurUser >= TSQX_COM; }

// The newly pressed and the repeating direction words of a user's controller.
void dirs(int user, u32* press, u32* repeat) {
    *press = *repeat = 0;
    // An unknown user or one without a pad reads as nothing pressed, and the pad array is never
    // indexed outside 0 to 3.
    if (user < 0 || user > 3) return;
    const int p = app_wk.user_pad[user];
    if (p < 0 || p > 3) return;
    const KLV_PAD& pad = klvwk.pad[p];
    *press = pad.pressed | pad.stick_pressed;
    *repeat = pad.repeat | pad.stick_repeat;
}

// Offline this is 0 without asking the network code.
int wifi_countdown_out() { return online() && MenuWiFi_IsMatchingTimeout() == 1; }

void load_tex(int slot, int label) {
    MenuTeamSelectQX_TEX& t = W()->tex[slot];
    t.nPage = -1;
    t.bShared = 0;
    if (label <= 0) return;
    const int page = TEXGetTPageToFlab(label);
    // A page that already holds the label is borrowed and marked shared, so that Term doesn't free
    // a texture belonging to someone else.
    if (page >= 0) {
        t.nPage = page;
        t.bShared = 1;
        return;
    }
    t.nPage = TEXLoad_Alloc(label);
}

// Derives the mode from the current map alone. Numbers outside the listed ranges, and every major
// map except 2, mean exhibition.
void set_mode() {
    MenuTeamSelectQX_WORK* w = W();
    const bool menu = cur_maph == 2;
    if (menu && cur_mapl >= 16 && cur_mapl <= 20)
        w->flags = TSQX_TOURNAMENT | TSQX_TOP;
    else if (menu && cur_mapl >= 29 && cur_mapl <= 32)
        w->flags = TSQX_ONLINE | TSQX_TOP;
    else if (menu && cur_mapl >= 11 && cur_mapl <= 13)
        w->flags = TSQX_MINIGAME;
    else
        w->flags = TSQX_EXHIBITION;
}

// A cell's layout position (whole pixels) times 512, the slides' unit.
s32 cell_x(int cell) { return cell_pos(cell, 0) * 512; }
s32 cell_y(int cell) { return cell_pos(cell, 1) * 512; }

// Setting current and target alike places the cursor at once; moving only the target makes it
// glide.
void slides_at(MenuTeamSelectQX_SIDE& s, int cell) {
    s.csrX.cur = s.csrX.trg = cell_x(cell);
    s.csrY.cur = s.csrY.trg = cell_y(cell);
}

// Starts the panel's turn from the beginning. task_GroupIn uses the arrival at the target to know
// when the entrance is over.
void flip_restart(MenuTeamSelectQX_SIDE& s) {
    s.flip.cur = 0;
    s.flip.trg = 0x20000;
}

// accept asks this before wrapping sideways, so the cursor can't jump across while still gliding.
bool slides_arrived(const MenuTeamSelectQX_SIDE& s) { return s.csrX.cur == s.csrX.trg && s.csrY.cur == s.csrY.trg; }

// A decision taken back: a random team's cursor returns to the random cell.
void take_back(MenuTeamSelectQX_SIDE& s) {
    if (s.cState == TSQX_RANDOM) {
        s.nCursor = TSQX_CELL_RANDOM;
        slides_at(s, TSQX_CELL_RANDOM);
    }
    // The cooldown keeps task_Loop from counting the side as decided until it has run out, even if
    // OK is pressed again at once.
    s.nCoolDown = kCoolDown;
    s.cState = TSQX_CHOOSING;
}

// The computer level a side without users plays at, from the current user's game settings.
int com_strength() {
    const s8 level = s8(g_Savedata_Usr.rule[0].v[0]);
    // The setting is read as a signed byte: -1 gives 0, 0 gives 1 and anything above gives 2.
    return level < 0 ? 0 : level == 0 ? 1 : 2;
}

}  // namespace

int TeamPicture(int team, int k) {
    // Returns 0 for a missing table, team or picture number, and load_tex treats a label of 0 as
    // nothing to load.
    if (app_wk.team_pic == nullptr || team < 0 || team >= app_wk.team_pic_num || k < 1 || k > 5) return 0;
    // Each team has five big-endian words, 20 bytes. Team 3, picture 2 is read at 60 + 4 = 64.
    return s32(get_be32(app_wk.team_pic + 20 * team + 4 * (k - 1)));
}

// The list ends at its first zero. Walking up from the start makes each position behind that zero
// read as empty, whatever its own parameter holds.
int ListTeam(int pos) {
    if (pos < 0 || pos >= 24) return 0;
    for (int i = 0; i <= pos; i++)
        if (GameParam(1924 + i) == 0) return 0;
    return GameParam(1924 + pos);
}

int cell_pos(int cell, int axis) {
    MenuTeamSelectQX_WORK* w = W();
    const int row = kLytCell0 + cell;
    // Without a usable layout row the cell falls on a plain grid, 70 pixels apart from (146, 96):
    // with nine columns, cell 10 is at (216, 166). A negative cell is treated as cell 0.
    if (w == nullptr || w->pLayout == nullptr || row >= int(w->nLayoutRows) || cell < 0) {
        const int c = cell < 0 ? 0 : cell;
        return axis == 0 ? 146 + 70 * (c % TSQX_COLS) : 96 + 70 * (c / TSQX_COLS);
    }
    return axis == 0 ? s16(w->pLayout[row].x) : s16(w->pLayout[row].y);
}

// ---- team choice ----

int get_teamid_random(const int* exclude, int n) {
    // Gathers the list teams that are usable and not excluded, then draws one. Entries below 1 in
    // exclude are ignored, so callers may pass zeros for sides without a team.
    int cand[24];
    int count = 0;
    for (int i = 0; i < 24; i++) {
        const int t = ListTeam(i);
        if (t == 0) break;
        if (!MatchSetting_IsTeamUse(t)) continue;
        bool out = false;
        for (int k = 0; k < n; k++)
            if (exclude[k] >= 1 && exclude[k] == t) out = true;
        if (!out) cand[count++] = t;
    }
    // nothing left to draw from: no team, rather than an index into an empty list
    if (count == 0) return 0;
    // Swaps random pairs to mix the candidates. This changes only their order, so the draw below
    // still picks among the same teams.
    for (int r = 0; r < 400; r++) {
        const int i = klvRndi(0, count - 1), j = klvRndi(0, count - 1);
        if (i != j) {
            const int t = cand[i];
            cand[i] = cand[j];
            cand[j] = t;
        }
    }
    return cand[klvRndi(0, count - 1)];
}

// The team a side stands for in the same-club test: its list team, or on the special cells the
// team it chose.
static int side_team(int i) {
    const MenuTeamSelectQX_SIDE& s = S(i);
    if (s.nCursor >= 0 && s.nCursor < TSQX_CELL_RANDOM) return ListTeam(s.nCursor);
    // A side that uses saved data carries its team number in the second 16-bit word of that data,
    // so it can be compared like a list team.
    if (s.cState == TSQX_SAVED || s.cState == TSQX_REMOTE) return s32(get_be16(s.org.team + 2));
    return s.nSelectTeam;
}

// A side with no cursor yet counts as the same club, which makes callers give it the opposite
// uniform. A side whose team number is 0 counts as different.
int is_select_sameteam() {
    if (S(0).nCursor < 0 || S(1).nCursor < 0) return 1;
    const int a = side_team(0), b = side_team(1);
    if (a <= 0 || b <= 0) return 0;
    return MatchSetting_ChkSameTeam(a, b) ? 1 : 0;
}

// ---- users per side ----

void select_user() {
    MenuTeamSelectQX_WORK* w = W();
    // In exhibition the first controller found on each side becomes its user, and the first found
    // overall the main one. If controller 1 is on side 1 and controller 2 on side 0, the main user
    // is 1 and the main side 1. Tournament users aren't touched here;
    // MenuTeamSelectQX_Setup_Tournament assigns them.
    if (exhibition()) {
        for (int i = 0; i < 2; i++) S(i).nCurUser = TSQX_COM, S(i).nUserNum = 0;
        bool first = true;
        for (int c = 0; c < 4; c++) {
            const int side = MatchSetting_GetSideEx(c);
            if (side != 0 && side != 1) continue;
            MenuTeamSelectQX_SIDE& s = S(side);
            if (MatchSetting_GetSideNum(side) < 1 || s.nCurUser != TSQX_COM) continue;
            s.nCurUser = s.nInputUser = c;
            s.nUserNum = 1;
            s.anUser[0] = c;
            if (first) w->nMainUser = c, w->nMainSide = side, first = false;
        }
        if (first) w->nMainUser = 0, w->nMainSide = 0;
        // A computer side listens to the main user, who chooses its team through the same accept
        // as for his own.
        for (int i = 0; i < 2; i++)
            if (is_com(i)) S(i).nInputUser = w->nMainUser;
    } else if (one_side()) {
        S(0).nCurUser = S(0).nInputUser = 0;
        S(0).nUserNum = 1;
        S(0).anUser[0] = 0;
        w->nMainUser = 0;
        w->nMainSide = 0;
    }
    for (int i = 0; i < w->nSideNum; i++) {
        MenuTeamSelectQX_SIDE& s = S(i);
        // The slides start on cell 0 although the cursor is -1, meaning not shown on a cell yet;
        // task_GroupIn gives the sides with users a real cell.
        slides_at(s, 0);
        s.csrX.rate = s.csrY.rate = s.flip.rate = 8;
        s.nCursor = -1;
        s.cState = TSQX_CHOOSING;
    }
}

// ---- input ----

int accept(int side) {
    // Reads one frame of input for a side. It returns the new state when a decision falls,
    // otherwise 0, also for moves, uniform changes and refusals. A side that has already decided
    // is ignored.
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = S(side);
    const int u = s.nInputUser;
    // Only an exhibition has an opponent whose choice matters here; -1 switches those checks off.
    const int o = exhibition() ? 1 - side : -1;
    if (s.cState != TSQX_CHOOSING) return 0;
    if (IsButtonPushed_OK(u)) {
        // While frozen the saved-data cells can't be opened, but list teams and the random cell
        // still can.
        if (!(w->flags & TSQX_FROZEN)) {
            if (s.nCursor == TSQX_CELL_SAVE) s.cState = TSQX_SAVED;
            if (s.nCursor == TSQX_CELL_REMOTE) s.cState = TSQX_REMOTE;
        }
        if (s.nCursor == TSQX_CELL_RANDOM) {
            // Room for four is enough: an exhibition adds one opponent and a tournament at most
            // the three other sides.
            int ex[4] = {0, 0, 0, 0};
            int n = 0;
            if (o >= 0 && S(o).cState >= TSQX_LIST) ex[n++] = MenuTeamSelectQX_GetSelectTeamID(o, 0);
            if (tournament())
                for (int k = 0; k < w->nSideNum; k++)
                    if (k != side && S(k).cState >= TSQX_LIST) ex[n++] = MenuTeamSelectQX_GetSelectTeamID(k, 0);
            const int team = get_teamid_random(ex, n);
            // With nothing left to draw, the side keeps choosing and the cursor stays on the
            // random cell.
            if (team == 0) {
                se_bad(u);
                return 0;
            }
            int at = -1;
            for (int i = 0; i < 25 && at < 0; i++)
                if (ListTeam(i) == team) at = i;
            s.nPrevCursor = s.nCursor;
            s.nPrevUniform = s.nUniform;
            // The cursor moves onto the drawn team's cell, so later code reads it like a list
            // choice. The state stays TSQX_RANDOM, which lets a cancel find the way back to the
            // random cell.
            s.nCursor = at;
            if (at >= 0) slides_at(s, at);
            s.cState = TSQX_RANDOM;
        }
        // TSQX_SAVED, TSQX_REMOTE and TSQX_RANDOM all leave here, which depends on the order of
        // the state values, as do the tests against TSQX_LIST.
        if (s.cState >= TSQX_RANDOM) {
            se_ok(-1);
            return s.cState;
        }
        if (s.nCursor >= 0 && s.nCursor < TSQX_CELL_RANDOM) {
            const int team = ListTeam(s.nCursor);
            if (team == 0 || !MatchSetting_IsTeamUse(team)) {
                se_bad(u);
                return 0;
            }
            s.cState = TSQX_LIST;
            // The opponent is still choosing, so his uniform gives way: if this side takes 0, he
            // gets 1.
            if (o >= 0 && S(o).cState == TSQX_CHOOSING && is_select_sameteam()) S(o).nUniform = 1 - s.nUniform;
            se_ok(u);
            return TSQX_LIST;
        }
        return 0;
    }
    if ((exhibition() || mode(TSQX_MINIGAME)) && IsButtonPushed_Setting(u)) {
        const bool team_cell = s.nCursor >= 0 && s.nCursor < TSQX_CELL_RANDOM && MatchSetting_IsTeamUse(ListTeam(s.nCursor));
        // Once the opponent has settled on the same club, the uniform can't be changed, or both
        // would end up in the same one.
        if (!team_cell || (o >= 0 && S(o).cState >= TSQX_LIST && is_select_sameteam())) {
            se_bad(u);
            return 0;
        }
        s.nPrevCursor = s.nCursor;
        s.nPrevUniform = s.nUniform;
        s.nUniform = 1 - s.nUniform;
        flip_restart(s);
        SNDSeUIChangeDisp();
        g_nLastSe = SE_CHANGE;
        return 0;
    }
    u32 press = 0, rep = 0;
    dirs(u, &press, &rep);
    // Without a cursor, moves are counted from cell 0.
    const int c = s.nCursor < 0 ? 0 : s.nCursor;
    int to = c;
    bool wrap = false;
    // One direction per frame, left first. At an edge a held direction stops and only a new press
    // wraps: left from cell 9 goes to 17, while up from cell 3 goes to 21.
    if (rep & PAD_LEFT) {
        if (c % TSQX_COLS != 0) to = c - 1;
        else if ((press & PAD_LEFT) && slides_arrived(s)) to = c + 8, wrap = true;
    } else if (rep & PAD_RIGHT) {
        if ((c + 1) % TSQX_COLS != 0) to = c + 1;
        else if ((press & PAD_RIGHT) && slides_arrived(s)) to = c - 8, wrap = true;
    } else if (rep & PAD_UP) {
        if (c >= TSQX_COLS) to = c - TSQX_COLS;
        else if (press & PAD_UP) to = c + 18, wrap = true;
    } else if (rep & PAD_DOWN) {
        if (c < 18) to = c + TSQX_COLS;
        else if (press & PAD_DOWN) to = c - 18, wrap = true;
    }
    if (to == c) return 0;
    s.nPrevCursor = s.nCursor;
    s.nPrevUniform = s.nUniform;
    s.nCursor = to;
    // Against a decided opponent the uniform is worked out anew for each cell: the opposite one
    // for the same club, otherwise 0.
    if (o >= 0 && S(o).cState >= TSQX_LIST) s.nUniform = is_select_sameteam() ? 1 - S(o).nUniform : 0;
    flip_restart(s);
    s.csrX.trg = cell_x(to);
    s.csrY.trg = cell_y(to);
    // A wrapped cursor appears at its new cell instead of gliding back across the whole grid.
    if (wrap) s.csrX.cur = s.csrX.trg, s.csrY.cur = s.csrY.trg;
    se_click(u);
    return 0;
}

// ---- results ----

int MenuTeamSelectQX_GetSelectTeamID_impl(int side, int other) {
    // Works out the side's team and stores it in nSelectTeam. A result of 0 means there is no list
    // team, and the callers then use the side's saved data.
    MenuTeamSelectQX_SIDE& s = S(side);
    s.nSelectTeam = 0;
    int ex[1] = {other};
    if (s.nCursor >= 0 && s.nCursor < TSQX_CELL_RANDOM) {
        const int t = ListTeam(s.nCursor);
        // Online a locked team is replaced by a random usable one other than `other`. The next
        // branch does the same for a side still undecided on a special cell, which can happen when
        // the countdown ends.
        s.nSelectTeam = online() && !MatchSetting_IsTeamUse(t) ? get_teamid_random(ex, 1) : t;
    } else if (s.nCursor >= TSQX_CELL_RANDOM && online() && s.cState == TSQX_CHOOSING) {
        s.nSelectTeam = get_teamid_random(ex, 1);
    }
    return s.nSelectTeam;
}

// ---- side steps (work: the side record) ----

void start_org(MenuTeamSelectQX_SIDE& s) {
    // Steps are pushed in reverse: In, the loop, Out and then the judge. A tournament leaves out
    // the two animations. bSub stays non-zero meanwhile, which keeps task_Loop from counting the
    // side as decided.
    const bool remote = s.cState == TSQX_REMOTE;
    s.bSub = remote ? 2 : 1;
    s.pTask->Push(task_side_OrgTeamJudge, &s);
    if (!tournament()) s.pTask->Push(task_side_OrgTeamOut, &s);
    s.pTask->Push(remote ? task_side_OrgRemLoop : task_side_OrgWiiLoop, &s);
    if (!tournament()) s.pTask->Push(task_side_OrgTeamIn, &s);
}

// Bottom step of a side. It turns accept's answer into the next step: wait as decided, let the
// main user pick the computer's team, or open the saved-data choice.
void task_side_Select(int phase, void* p) {
    if (phase != TASK_PHASE_EXEC) return;
    MenuTeamSelectQX_WORK* w = W();
    const int i = side_index(p);
    MenuTeamSelectQX_SIDE& s = S(i);
    // The main side takes no input until the help bar is up, so an early press can't decide during
    // the entrance.
    if (i == w->nMainSide && !HelpBar_IsDisp()) return;
    if (w->flags & TSQX_FROZEN) return;
    if (IsButtonPushed_Cancel(s.nInputUser)) {
        if (s.cState >= TSQX_LIST) {
            take_back(s);
            se_cancel(s.nInputUser);
        } else if (i == w->nMainSide) {
            // Only a request: task_Loop performs the leaving once no side has a sub-choice open.
            // Another side's cancel while still choosing does nothing.
            w->flags |= TSQX_LEAVE;
        }
        return;
    }
    const int r = accept(i);
    if (r == TSQX_LIST || r == TSQX_RANDOM) {
        if (w->nSideNum == 2 && exhibition() && is_com(1 - i)) {
            // Called directly with phase 4 to place the computer's cursor once, before the step
            // itself is pushed. A later resume therefore doesn't move it again.
            task_side_SelectCom(4, p);
            s.pTask->Push(task_side_SelectCom, p);
        } else {
            s.pTask->Push(task_side_Decide, p);
        }
    } else if (r == TSQX_SAVED || r == TSQX_REMOTE) {
        start_org(s);
    }
}

// Holds a decided side until cancel takes the decision back. While frozen, or after the network
// countdown, a cancel no longer counts.
void task_side_Decide(int phase, void* p) {
    if (phase != TASK_PHASE_EXEC) return;
    MenuTeamSelectQX_WORK* w = W();
    MenuTeamSelectQX_SIDE& s = *static_cast<MenuTeamSelectQX_SIDE*>(p);
    if ((w->flags & TSQX_FROZEN) || wifi_countdown_out()) return;
    if (!IsButtonPushed_Cancel(s.nInputUser)) return;
    se_cancel(s.nInputUser);
    take_back(s);
    s.pTask->Pop(false);
}

// Runs on the human side's stack and with that side's record as its work; the computer's side is
// always the other one.
void task_side_SelectCom(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    const int h = side_index(p);
    const int c = 1 - h;
    MenuTeamSelectQX_SIDE& hs = S(h);
    MenuTeamSelectQX_SIDE& cs = S(c);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        cs.cState = TSQX_CHOOSING;
        w->flags |= TSQX_COM_SELECTING;
        return;
    }
    if (phase == 4) {
        // Starts the computer on cell 0, or on 1 if the human stands on 0, so that the two cursors
        // don't overlap.
        cs.nCursor = hs.nCursor == 0 ? 1 : 0;
        cs.nPrevCursor = -1;
        cs.nUniform = 0;
        if (is_select_sameteam()) cs.nUniform = 1 - hs.nUniform;
        slides_at(cs, cs.nCursor);
        flip_restart(cs);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Nothing is read while the computer's saved-data choice is open or its team already stands.
    if (cs.bSub != 0 || cs.cState >= TSQX_LIST) return;
    if (IsButtonPushed_Cancel(w->nMainUser)) {
        hs.pTask->Pop(false);
        // The computer's cursor disappears again and the human's own decision is taken back, so
        // one cancel returns to the first choice.
        cs.nCursor = -1;
        take_back(hs);
        w->flags &= ~TSQX_COM_SELECTING;
        se_cancel(w->nMainUser);
        return;
    }
    const int r = accept(c);
    if (r == TSQX_LIST || r == TSQX_RANDOM) {
        hs.pTask->Push(task_side_Decide, p);
    } else if (r == TSQX_SAVED || r == TSQX_REMOTE) {
        // The saved-data steps must run above this one, so the computer's side borrows the human's
        // stack. Term frees ownTask, not pTask, so the loan doesn't change who owns the memory.
        cs.pTask = hs.pTask;
        start_org(cs);
    }
}

// ---- main steps (work: the main task stack) ----

void task_Start(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(w->tex[kFixedSlot0].nPage, 0, 0);
        if (app_wk.fade_mode & FADE_BLACK) appFadeIn(30);
        // TSQX_READY opens the way for Exec and Draw, while TSQX_RUNNING keeps the draw and data
        // steps alive until the screen ends.
        w->flags |= TSQX_READY | TSQX_RUNNING;
    } else if (phase == TASK_PHASE_EXEC) {
        if (!appFadeIsBusy()) static_cast<cTASK*>(p)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        if (exhibition()) SNDVcePlay(57, 0);
        else if (mode(TSQX_MINIGAME)) SNDVcePlay(34, 0);
    }
}

// Slot 1 plays the entrance once; when it ends, slot 2 takes over as a loop and runs until
// task_Out stops it.
void task_EmblemIn(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->pPanel->PlaySsa(1, kLayerGrid, 0, 0, SSA_WIDE, &w->emblemCb);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pPanel->SlotEnded(1)) static_cast<cTASK*>(p)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->pPanel->EndSsa(1);
        w->pPanel->PlaySsa(2, kLayerGrid, 0, 0, SSA_WIDE | SSA_LOOP, &w->emblemCb);
    }
}

void task_GroupIn(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // On a return to this screen the cursors go back to the teams of the last match setting
        // instead of the first cells.
        int resume = 0;
        if (exhibition()) resume = Exhibition_IsRecover();
        if (mode(TSQX_MINIGAME)) resume = Minigame_IsRecover();
        if (last_maph == 2 && (last_mapl == 27 || last_mapl == 28 || last_mapl == 12)) resume = 1;
        int human = 0;
        for (int i = 0; i < w->nSideNum; i++) {
            MenuTeamSelectQX_SIDE& s = S(i);
            if (is_com(i)) {
                s.flip.cur = s.flip.trg = 0;
                continue;
            }
            if (resume) {
                // Sides from 2 up read the record of team 0.
                const MATCH_SETTING_TEAM& t = match_setting.team[i < 2 ? i : 0];
                // Reverses the codes that ResultSetup writes: 1 is saved data, 2 the Wii Remote's,
                // 3 a random team. Otherwise the team's list position is used, or the starting
                // cell if it isn't in the list.
                if (t.saved_team == 1 || t.saved_team == 2)
                    s.nCursor = t.saved_team == 2 ? TSQX_CELL_REMOTE : TSQX_CELL_SAVE;
                else if (t.saved_team == 3)
                    s.nCursor = TSQX_CELL_RANDOM;
                else
                    s.nCursor = MatchSetting_GetTeamIndex(t.team_id) >= 0 ? MatchSetting_GetTeamIndex(t.team_id) : human;
                s.nUniform = t.uniform;
            } else {
                // Sides with users start on neighbouring cells: the first on 0, the second on 1.
                s.nCursor = human;
            }
            human++;
            flip_restart(s);
            slides_at(s, s.nCursor);
            s.nPrevCursor = -1;
        }
        // The main side keeps its uniform and the other takes the opposite. A computer side
        // without a cursor passes this test as well.
        if (w->nSideNum == 2 && is_select_sameteam()) {
            MenuTeamSelectQX_SIDE& o = S(1 - w->nMainSide);
            const int u = S(w->nMainSide).nUniform;
            if (u == 0 || u == 1) o.nUniform = 1 - u;
        }
    } else if (phase == TASK_PHASE_EXEC) {
        for (int i = 0; i < w->nSideNum; i++)
            if (S(i).flip.cur != S(i).flip.trg) return;
        static_cast<cTASK*>(p)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->nVoiceCount = 0;
    }
}

void voice_prompts() {
    MenuTeamSelectQX_WORK* w = W();
    if (w->nVoiceWait >= 1) {
        // The pause shrinks only while no voice is playing, so it is measured from the end of a
        // prompt, not from its start.
        if (klvVcePlayChk(0) == 0) w->nVoiceWait -= klvwk.frame_step;
        return;
    }
    // At most two prompts are given, 58 and then 59. Afterwards the timer simply keeps restarting.
    if (!tournament() && w->nVoiceCount < 2) {
        SNDVcePlay(58 + w->nVoiceCount, 0);
        w->nVoiceCount++;
    }
    w->nVoiceWait = RestVoiceWaitTime_M();
}

// Main loop for modes where the sides have their own stacks. Start and resume prepare the choice;
// each update runs the sides, counts the decided ones and opens the final question when all are.
void task_Loop(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    cTASK* task = static_cast<cTASK*>(p);
    if (phase == TASK_PHASE_START) HelpBar_Start(tournament() ? 755 : 754);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        // Asks once for a resume that leaves the sides as they are, so it is cleared as soon as it
        // is used.
        if (w->flags & TSQX_RESUME_KEEP) {
            w->flags &= ~TSQX_RESUME_KEEP;
        } else if ((w->flags & TSQX_RESUME_COM) && exhibition()) {
            const int h = is_com(0) ? 1 : 0;
            MenuTeamSelectQX_SIDE& c = S(1 - h);
            // Only the computer's choice is reopened: the human's stack is rebuilt with SelectCom
            // above Select, and his decided state isn't touched.
            S(h).pTask->Clear();
            S(h).pTask->Push(task_side_Select, &S(h));
            S(h).pTask->Push(task_side_SelectCom, &S(h));
            if (c.cState == TSQX_RANDOM) {
                c.nCursor = TSQX_CELL_RANDOM;
                slides_at(c, TSQX_CELL_RANDOM);
            }
            c.cState = TSQX_CHOOSING;
        } else {
            for (int i = 0; i < w->nSideNum; i++) {
                MenuTeamSelectQX_SIDE& s = S(i);
                s.pTask->Clear();
                if (s.cState == TSQX_RANDOM) {
                    s.nCursor = TSQX_CELL_RANDOM;
                    slides_at(s, TSQX_CELL_RANDOM);
                }
                s.cState = TSQX_CHOOSING;
                // A computer side gets no step of its own; it acts through the human's stack.
                if (is_com(i))
                    s.nCursor = -1;
                else
                    s.pTask->Push(task_side_Select, &s);
            }
        }
        w->flags = (w->flags | TSQX_SELECTING) & ~(TSQX_DECIDED | TSQX_LEAVE | TSQX_RESUME_COM);
        w->nVoiceWait = RestVoiceWaitTime_M();
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    int decided = 0;
    for (int i = 0; i < w->nSideNum; i++) {
        MenuTeamSelectQX_SIDE& s = S(i);
        s.pTask->Update();
        // A side still cooling down or inside a sub-choice isn't counted, so the final question
        // can't open too early.
        if (s.nCoolDown >= 1)
            s.nCoolDown -= klvwk.frame_step;
        else if (s.cState >= TSQX_LIST && s.bSub == 0)
            decided++;
    }
    if (w->flags & TSQX_LEAVE) {
        bool sub = false;
        for (int i = 0; i < w->nSideNum; i++) sub = sub || S(i).bSub != 0;
        if (!(w->flags & TSQX_FROZEN) && !sub) {
            se_cancel(w->nMainUser);
            task->Pop(true);
            task->Push(task_Out, task);
        }
        // Dropped even when leaving wasn't possible, so an old request doesn't take effect later.
        w->flags &= ~TSQX_LEAVE;
        return;
    }
    if (decided == w->nSideNum) {
        // The wait lies above the question and runs first, so the last decision can be seen for a
        // moment before the popup opens.
        task->Push(task_AskDecide, task);
        app_wk.wait_time = kAskWait;
        task->Push(Task_WaitTime, task);
        return;
    }
    voice_prompts();
}

// Loop for the one-sided modes. Side 0 shares the main stack, so accept is called here directly
// and later steps are pushed onto the same stack.
void task_Loop_minigame(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    cTASK* task = static_cast<cTASK*>(p);
    MenuTeamSelectQX_SIDE& s = S(0);
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(online() ? 755 : 754);
        w->flags = (w->flags | TSQX_SELECTING) & ~(TSQX_DECIDED | TSQX_LEAVE);
        s.cState = TSQX_CHOOSING;
        w->nVoiceWait = RestVoiceWaitTime_M();
        w->nVoiceCount = 0;
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // When the countdown has run out, task_AskDecide is still used, but it decides by itself
    // without opening the popup.
    if (online() && MenuWiFi_IsMatchingTimeout() == 1) {
        task->Push(task_AskDecide, task);
        return;
    }
    if (online()) {
        const int want = MenuWiFi_IsEnableMatchingTimeout() == 1 ? 749 : 755;
        if (HelpBar_GetTextID() != want) MenuWork_HelpBarStart(want);
    }
    if (IsButtonPushed_Cancel(w->nMainUser)) {
        if (online()) {
            // Once the matching countdown is on, the player can no longer leave; the help text
            // above changes to 749 for the same condition.
            if (MenuWiFi_IsEnableMatchingTimeout() == 1) return;
            MenuWiFi_SetResult(-1);
            task->Pop(true);
            task->Push(task_Out, task);
        } else {
            w->flags |= TSQX_LEAVE;
            task->Clear();
            task->Push(task_Out, task);
        }
        se_cancel(w->nMainUser);
        return;
    }
    const int r = accept(0);
    if (r == TSQX_LIST || r == TSQX_RANDOM) {
        if (online()) {
            // The steps run from the last pushed to the first: the error notice is paused, the
            // wait passes, the pause is lifted, and the question opens.
            task->Push(task_AskDecide, task);
            task->Push(MenuWiFi_Task_PauseCancelErrorConfirm, task);
            app_wk.wait_time = kAskWait;
            task->Push(Task_WaitTime, task);
            task->Push(MenuWiFi_Task_PauseErrorConfirm, task);
        } else {
            task->Push(task_AskDecide, task);
            app_wk.wait_time = kAskWait;
            task->Push(Task_WaitTime, task);
        }
    } else if (r == TSQX_SAVED || r == TSQX_REMOTE) {
        start_org(s);
    } else if (!online()) {
        voice_prompts();
    }
}

// Asks for the final confirmation. A yes clears the whole stack and lines up the exit; a no sorts
// out which side has to choose again and returns to the loop.
void task_AskDecide(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    cTASK* task = static_cast<cTASK*>(p);
    if (phase == TASK_PHASE_START) {
        w->pOpenPopup = w->pDecidePopup;
        // After the countdown there is nothing to ask, so the popup isn't opened and the first
        // update decides.
        if (!wifi_countdown_out()) {
            w->pDecidePopup->open(0, online() ? POPUP_MARKER : 0);
            w->flags |= TSQX_POPUP;
        }
        MenuWiFi_PauseErrorConfirm(1);
        MenuWiFi_ShowMatchingTime(1);
        // The one-sided modes leave nDecideUser as it was, 0 from the cleared work.
        if (!one_side()) w->nDecideUser = w->nMainUser;
        HelpBar_SetUser(w->nDecideUser);
        HelpBar_Push(w->pDecidePopup->get_selectnum_to_helpid());
        w->nDecideTimer = kDecideTime;
        return;
    }
    if (phase == TASK_PHASE_END) {
        w->flags &= ~(TSQX_COM_SELECTING | TSQX_POPUP);
        MenuWiFi_PauseErrorConfirm(0);
        MenuWiFi_ShowMatchingTime(0);
        return;
    }
    if (phase != TASK_PHASE_EXEC) return;
    int verdict = 0;  // 1 decided, -1 refused
    if (wifi_countdown_out()) {
        verdict = 1;
    } else {
        const int r = w->pDecidePopup->exec(w->nDecideUser);
        // Only online does the question time out, and then it counts as a no.
        if (r == 0 && online()) {
            w->nDecideTimer -= klvwk.frame_step;
            if (w->nDecideTimer <= 0) verdict = -1;
        }
        if (r != 0) verdict = w->pDecidePopup->nDecideId == 1 ? 1 : -1;
    }
    if (verdict == 0) return;
    if (verdict > 0) {
        w->flags |= TSQX_DECIDED;
        if (online()) MenuTeamSelectQX_ResultSetup_Minigame(0);
        HelpBar_Hide();
        // After the clear, the exit steps run in reverse order of pushing: the versus animation if
        // there is one, the pause, a wait, then task_Out. The step that lifts the pause comes
        // last.
        task->Pop(true);
        task->Clear();
        task->Push(MenuWiFi_Task_PauseCancelErrorConfirm, task);
        task->Push(task_Out, task);
        app_wk.wait_time = kVsWait;
        task->Push(Task_WaitTime, task);
        task->Push(MenuWiFi_Task_PauseErrorConfirm, task);
        if (exhibition()) task->Push(task_VS, task);
        return;
    }
    // Against the computer only its team is asked for again; task_Loop reads this flag when it
    // resumes.
    if (w->nSideNum == 2 && exhibition() && (is_com(0) || is_com(1))) {
        w->flags |= TSQX_RESUME_COM;
    } else {
        if (S(0).cState == TSQX_RANDOM) {
            S(0).nCursor = TSQX_CELL_RANDOM;
            slides_at(S(0), TSQX_CELL_RANDOM);
        }
        // task_Loop_minigame has no resume handling, so the state must be reset here or accept
        // would ignore all further input.
        if (!exhibition()) S(0).cState = TSQX_CHOOSING;
    }
    HelpBar_SetUser(0);
    HelpBar_Pop();
    task->Pop(false);
}

// Plays the versus animation once and then leaves it looping while the remaining exit steps run.
// pVs exists only in an exhibition, hence the null tests.
void task_VS(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        if (w->pVs != nullptr) w->pVs->PlaySsa(1, kLayerVs, 0, 0, SSA_WIDE, nullptr);
        HelpBar_Hide();
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->pVs == nullptr || w->pVs->SlotEnded(1)) static_cast<cTASK*>(p)->Pop(false);
    } else if (phase == TASK_PHASE_END && w->pVs != nullptr) {
        w->pVs->EndSsa(1);
        w->pVs->PlaySsa(2, kLayerVs, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
    }
}

void task_Out(int phase, void* p) {
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        if (HelpBar_IsDisp()) HelpBar_Hide();
        w->flags &= ~(TSQX_SELECTING | TSQX_PANELS);
        w->pPanel->EndSsa(2);
        w->pPanel->PlaySsa(3, kLayerGrid, 0, 0, SSA_WIDE | SSA_KEEP, &w->emblemCb);
    } else if (phase == TASK_PHASE_EXEC) {
        // Flags of 0 also count as finished, so an empty slot can't hold the screen up.
        if (w->pPanel->SlotFlags(3) == 0 || (w->pPanel->SlotFlags(3) & SSA_END)) static_cast<cTASK*>(p)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->pPanel->EndSsa(3);
    }
}

// ---- menu-work entries (work: the menu work) ----

void task_Exec(int phase, void* p) {
    _stMenuWork* mw = static_cast<_stMenuWork*>(p);
    MenuTeamSelectQX_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->flags |= TSQX_TOP;
        MenuTeamSelectQX_MainTask(TASK_PHASE_START, mw->pTaskExec);
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        if (w->task.IsEmpty()) {
            mw->pTaskExec->Pop(false);
            return;
        }
        if (w->flags & TSQX_READY) MenuTeamSelectQX_Exec();
    } else if (phase == TASK_PHASE_END) {
        // The result has to be set before the last call below, because that clears TSQX_RUNNING,
        // after which task_Data lets the work go. Without a decision the caller is told that the
        // player went back.
        if (w->flags & TSQX_DECIDED) {
            if (one_side())
                MenuTeamSelectQX_ResultSetup_Minigame(0);
            else
                MenuTeamSelectQX_ResultSetup_Exhibition();
        } else if (mode(TSQX_MINIGAME)) {
            Minigame_SetResult(-1);
        } else {
            Exhibition_SetResult(EXHIBITION_BACK);
        }
        MenuTeamSelectQX_MainTask(TASK_PHASE_END, mw->pTaskExec);
    }
}

void task_Draw(int phase, void* p) {
    _stMenuWork* mw = static_cast<_stMenuWork*>(p);
    MenuTeamSelectQX_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    // Not ready yet means waiting without drawing; only a work that is already gone ends the step.
    if (w == nullptr || !(w->flags & TSQX_READY)) {
        if (w == nullptr) mw->pTaskDraw->Pop(false);
        return;
    }
    if (w->flags & TSQX_RUNNING)
        MenuTeamSelectQX_Draw();
    else
        mw->pTaskDraw->Pop(false);
}

void task_Data(int phase, void* p) {
    _stMenuWork* mw = static_cast<_stMenuWork*>(p);
    MenuTeamSelectQX_WORK* w = W();
    // Ready but no longer running is the state after the screen's end. The data step then pops
    // itself, and its end phase frees the work.
    if (phase == TASK_PHASE_EXEC && (w == nullptr || ((w->flags & TSQX_READY) && !(w->flags & TSQX_RUNNING))))
        mw->pTaskData->Pop(false);
    if (phase == TASK_PHASE_END) MenuTeamSelectQX_Term();
}

}  // namespace TEAMSELECT_QX

using namespace TEAMSELECT_QX;

MenuTeamSelectQX_WORK* MenuTeamSelectQX_GetWork() { return gpMenuTeamSelectQX_Work; }

int MenuTeamSelectQX_GetSelectTeamID(int side, int other) {
    return TEAMSELECT_QX::MenuTeamSelectQX_GetSelectTeamID_impl(side, other);
}

// Puts one step on each of the menu's three stacks and names the loader. The steps cope with a
// work that isn't ready, so they may be in place before Init has finished.
void MenuTeamSelectQX_TaskStart(_stMenuWork* work) {
    work->pTaskExec->Push(task_Exec, work);
    work->pTaskDraw->Push(task_Draw, work);
    work->pTaskData->Push(task_Data, work);
    work->pfnLoad = MenuTeamSelectQX_Init;
}

void MenuTeamSelectQX_Init() {
    // 1. mode and work
    MenuTeamSelectQX_WORK probe{};
    // set_mode writes through the global pointer, yet the mode must be known before the real work
    // is allocated, since it decides whether the pool is marked first. A local record serves until
    // then.
    gpMenuTeamSelectQX_Work = &probe;
    set_mode();
    const u32 flags = probe.flags;
    // Term works out the same condition from the flags, so the push and the pop stay paired only
    // as long as the mode bits don't change.
    const bool pool_mark = !(flags & (TSQX_TOURNAMENT | TSQX_ONLINE));
    if (pool_mark) gwork_push();
    MenuTeamSelectQX_WORK* w = static_cast<MenuTeamSelectQX_WORK*>(MEMAlloc(sizeof(MenuTeamSelectQX_WORK), 32, MEMAREA_GWORK, 26));
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpMenuTeamSelectQX_Work = w;
    w->flags = flags;
    w->pRemoteTeam = static_cast<SAVEDATA_RIM*>(MEMAlloc(4 * sizeof(SAVEDATA_RIM), 32, MEMAREA_GWORK, 26));
    std::memset(static_cast<void*>(w->pRemoteTeam), 0, 4 * sizeof(SAVEDATA_RIM));
    // 2. sides and save slots
    w->nSideNum = exhibition() ? 2 : one_side() ? 1 : 4;
    int first = -1;
    for (int k = 0; k < 4; k++) {
        w->abSaveUse[k] = Savedata_IsSavedataUse(k) ? 1 : 0;
        w->nSaveNum += w->abSaveUse[k];
        if (w->abSaveUse[k] && first < 0) first = k;
    }
    // 3. captions of the special cells
    const int capMsg[3] = {132, 133, 138};
    for (int k = 0; k < 3; k++) {
        std::snprintf(w->caption[k].szText, sizeof w->caption[k].szText, "%s%s%s", MESSGet(0, 22), MESSGet(0, 26),
                      MESSGet(1, capMsg[k]));
        // Drawn far off the screen only to learn the text's width.
        w->caption[k].nWidth = disp_zen(w->caption[k].szText, -2000, -2000, kTextSize);
    }
    // 4. task stacks and sides
    klvMcbOpen(0x3F0017);
    w->task.Create(12);
    for (int i = 0; i < w->nSideNum; i++) {
        MenuTeamSelectQX_SIDE& s = w->side[i];
        // The work is raw memory set to zero, so the callback objects need placement new before
        // their virtual methods can be called.
        new (&s.panelCb) SSA::EXHIBITION::CSetCallback;
        // Starts on the first save slot in use, or on 0 if there is none.
        s.cListCursor = s8(first < 0 ? 0 : first);
        if (one_side()) {
            // One-sided modes point at the main stack; the others get their own, and only those
            // are freed by Term.
            s.pTask = &w->task;
        } else {
            s.ownTask.Create(8);
            s.pTask = &s.ownTask;
        }
        s.nCursor = -1;
    }
    w->side[0].pName = MESSGet(1, 139);
    w->side[1].pName = MESSGet(1, 140);
    // 5. layout, cuts and fixed textures
    w->pLayout = LOLoad(30487, &w->nLayoutRows);
    const int cutFiles[3] = {30489, 30709, 30706};
    for (int k = 0; k < 3; k++) w->anCutNum[k] = TCLoad(cutFiles[k], &w->apCut[k], nullptr);
    // Set to -1 before anything is loaded, so Term can tell unused slots from loaded pages.
    for (MenuTeamSelectQX_TEX& t : w->tex) t = MenuTeamSelectQX_TEX{-1, 0};
    for (int k = 0; k < (tournament() ? 16 : 14); k++) load_tex(kFixedSlot0 + k, kFixedTex[k]);
    klvMcbClose();
    // 6. team pictures
    klvMcbOpen(0x3F0018);
    for (int& t : w->anTeamIndex) t = -1;
    // Gives each team an index and stores its pictures in five runs: picture k of index n is in
    // slot (k - 1) * TSQX_PICTURE_SET + n. Teams listed twice are loaded once, and the loop stops
    // when a run is full.
    for (int i = 0; GameParam(1924 + i) != 0 && w->nIndexedNum < TSQX_PICTURE_SET; i++) {
        const int team = GameParam(1924 + i);
        if (team < 0 || team >= TSQX_TEAM_IDS || w->anTeamIndex[team] >= 0) continue;
        const int n = w->nIndexedNum;
        load_tex(n, TeamPicture(team, 1));
        load_tex(TSQX_PICTURE_SET + n, TeamPicture(team, 2));
        if (!tournament()) {
            load_tex(2 * TSQX_PICTURE_SET + n, TeamPicture(team, 3));
            load_tex(3 * TSQX_PICTURE_SET + n, TeamPicture(team, 4));
        }
        // The fifth picture is needed only for teams that can't be used yet.
        if (!MatchSetting_IsTeamUse(team)) load_tex(4 * TSQX_PICTURE_SET + n, TeamPicture(team, 5));
        w->anTeamIndex[team] = n;
        w->nIndexedNum++;
    }
    // 7. sprite players
    w->pPanel = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    w->pPanel->SSA_alloc(8);
    SSALoadSet2(w->pPanel, 1, kSetPanel);
    SSALoadSub(w->pPanel, 2, 32896);
    SSALoadSub(w->pPanel, 3, 32897);
    // Slots 4 and up depend on the mode: four more animations for an exhibition, two for the
    // one-sided modes.
    if (exhibition())
        for (int k = 0; k < 4; k++) SSALoadSub(w->pPanel, 4 + k, 32898 + k);
    if (one_side())
        for (int k = 0; k < 2; k++) SSALoadSub(w->pPanel, 4 + k, 32902 + k);
    SSASetTPage(w->pPanel, kSetPanel);
    if (exhibition()) {
        w->pVs = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
        w->pVs->SSA_alloc(4);
        SSALoadSet2(w->pVs, 1, kSetVs);
        SSALoadSub(w->pVs, 2, 32883);
        SSALoadSub(w->pVs, 3, 32884);
        SSASetTPage(w->pVs, kSetVs);
    }
    new (&w->emblemCb) SSA::EMBLEM::CSetCallback;
    set_cnst_prim();
    // 8. usable teams and ratings
    for (int i = 0; i < 24; i++) {
        const int team = GameParam(1924 + i);
        if (team == 0) break;
        // anUsable is packed without gaps, while anRating keeps the list position, so the two
        // arrays can't share an index.
        if (MatchSetting_IsTeamUse(team)) w->anUsable[w->nUsableNum++] = team;
        w->anRating[i] = TeamRating(team);
    }
    // 9. the decide pop-up
    w->pDecidePopup = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, 26)) cPopup();
    w->pDecidePopup->alloc(4, kLayerPopup);
    w->pDecidePopup->add_item(0, 131, 0);
    w->pDecidePopup->add_item(1, 2528, POPUP_CHOICE);
    w->pDecidePopup->add_item(2, 2529, POPUP_CHOICE);
    // 10. the Wii Remote memory task
    if (!tournament()) Padmemtask_Init();
    klvMcbClose();
}

void MenuTeamSelectQX_Term() {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (w == nullptr) return;
    // Read at the start, because the work itself lies in the pool that the last line gives back.
    const bool pool_mark = !(w->flags & (TSQX_TOURNAMENT | TSQX_ONLINE));
    MEMFree(w->task.entries);
    for (MenuTeamSelectQX_TEX& t : w->tex)
        if (t.nPage >= 1 && !t.bShared) TEXFree(t.nPage);
    if (!(w->flags & (TSQX_MINIGAME | TSQX_ONLINE)))
        for (int i = 0; i < w->nSideNum; i++) MEMFree(w->side[i].ownTask.entries);
    if (!(w->flags & TSQX_TOURNAMENT)) Padmemtask_Term();
    gpMenuTeamSelectQX_Work = nullptr;
    if (pool_mark) gwork_pop();
}

void MenuTeamSelectQX_MainTask(int phase, void* stack) {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (phase == TASK_PHASE_START) {
        app_wk.fadein_frames = app_wk.fadeout_frames = 30;
        w->task.Clear();
        select_user();
        cTASK* t = &w->task;
        // The loop is pushed first and so runs last. Above it come the group's entrance, the
        // emblems' and, outside a tournament, task_Start.
        t->Push(one_side() ? task_Loop_minigame : task_Loop, t);
        // Clears the lower 26 bits and keeps the upper six. The mode bits have to lie among those,
        // since online() and tournament() are asked right after.
        w->flags = (w->flags & ~0x03FFFFFFu) | TSQX_PANELS;
        if (online()) t->Push(MenuWiFi_Task_PauseCancelErrorConfirm, t);
        t->Push(task_GroupIn, t);
        t->Push(task_EmblemIn, t);
        if (online()) t->Push(MenuWiFi_Task_PauseErrorConfirm, t);
        if (tournament()) {
            // A tournament has no task_Start to set these, so they are set here.
            w->flags |= TSQX_READY | TSQX_RUNNING;
        } else {
            w->side[0].nUniform = w->side[1].nUniform = 0;
            t->Push(task_Start, t);
        }
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        if (w->task.IsEmpty()) static_cast<cTASK*>(stack)->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        w->flags &= ~TSQX_RUNNING;
        // The pointer only borrowed the main stack, so it is dropped rather than freed.
        if (w->flags & TSQX_MINIGAME) w->side[0].pTask = nullptr;
    }
}

void MenuTeamSelectQX_Exec() {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (w == nullptr || !(w->flags & TSQX_READY)) return;
    w->pPanel->Exec(32, 0);
    if (w->pVs != nullptr) w->pVs->Exec(32, 0);
}

// Fills the sides from the entrants and their controller masks. It writes straight into the work,
// so Init must have run, and arrays of at least the clamped count are expected.
void MenuTeamSelectQX_Setup_Tournament(int count, const int* entrants, const int* masks) {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    // First layout row for each number of sides: four sides use 53 to 56, three 57 to 59, two 60
    // and 61, one 62. Side 1 of three is therefore at row 58.
    static const int g_lytTournamentTable[5] = {0, 62, 60, 57, 53};
    w->nSideNum = count < 1 ? 1 : count > 4 ? 4 : count;
    int lowest = TSQX_COM;
    for (int i = 0; i < w->nSideNum; i++) {
        MenuTeamSelectQX_SIDE& s = w->side[i];
        s.nEntrant = entrants[i];
        s.nCurUser = TSQX_COM;
        s.nUserNum = 0;
        for (int n = 0; n < 4; n++) {
            // Bit n stands for controller n: a mask of 6 gives users 1 and 2, with 1 as the side's
            // current user. A mask of 0 leaves the side to the computer.
            if (!(masks[i] & (1 << n))) continue;
            if (s.nUserNum == 0) s.nCurUser = s.nInputUser = n;
            s.anUser[s.nUserNum++] = n;
            // The lowest controller number over all sides becomes the main user, and its side the
            // main side.
            if (n < lowest) lowest = n, w->nMainUser = n, w->nMainSide = i;
        }
        s.pName = MESSGet(1, 607 + s.nEntrant);
        const int row = g_lytTournamentTable[w->nSideNum] + i;
        if (w->pLayout != nullptr && row < int(w->nLayoutRows)) {
            s.nPanelX = s16(w->pLayout[row].x);
            s.nPanelY = s16(w->pLayout[row].y);
        }
    }
    HelpBar_SetUser(w->nMainUser);
}

// Returns 0 and leaves teams untouched until the choice is confirmed. Afterwards it writes one id
// per side, so the array must hold nSideNum entries.
int MenuTeamSelectQX_Result_Tournament(int* teams) {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (w == nullptr || !(w->flags & TSQX_DECIDED)) return 0;
    for (int i = 0; i < w->nSideNum; i++) teams[i] = MenuTeamSelectQX_GetSelectTeamID(i, 0);
    return 1;
}

// While the screen is up the data comes from the side itself, afterwards from the copy that
// MenuTeamSelectQX_GetSelectedTeamID made.
void MenuTeamSelectQX_Result_GetOrgData(int side, SAVEDATA_RIM* out) {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (w != nullptr && (w->flags & TSQX_READY))
        std::memcpy(static_cast<void*>(out), &w->side[side].org, sizeof *out);
    else
        std::memcpy(static_cast<void*>(out), &g_Selected.org, sizeof *out);
}

// Reading also stores: the id, and for an id of 0 the saved team's data, go to g_Selected. It must
// therefore be called while the work is alive if the choice is wanted later.
int MenuTeamSelectQX_GetSelectedTeamID(int side) {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    if (w != nullptr && (w->flags & TSQX_READY)) {
        g_Selected.nTeam = w->side[side].nSelectTeam;
        if (g_Selected.nTeam == 0) std::memcpy(static_cast<void*>(&g_Selected.org), &w->side[side].org, sizeof g_Selected.org);
    }
    return g_Selected.nTeam;
}

// Writes both sides into the match setting and reports whether one or two sides have users.
void MenuTeamSelectQX_ResultSetup_Exhibition() {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    const int id0 = MenuTeamSelectQX_GetSelectTeamID(0, 0);
    // Side 0's team is passed along so that a random replacement for side 1 can't be the same.
    const int id1 = MenuTeamSelectQX_GetSelectTeamID(1, id0);
    int u[2] = {w->side[0].nUniform, w->side[1].nUniform};
    // Last check on the uniforms: for the same club side 1 always yields, so 1 against 1 becomes 1
    // against 0.
    if (id0 >= 1 && id1 >= 1 && MatchSetting_ChkSameTeam(id0, id1)) u[1] = 1 - u[0];
    const int ids[2] = {id0, id1};
    for (int s = 0; s < 2; s++) {
        MATCH_SETTING_TEAM& t = match_setting.team[s];
        MenuTeamSelectQX_SIDE& sd = w->side[s];
        t.saved_team = 0;
        if (ids[s] >= 1) {
            t.uniform = u8(u[s]);
            MatchSetting_SetTeamID(s, ids[s]);
            // A side with at least one user gets level 1; only a computer side follows the game
            // setting.
            const int level = MatchSetting_GetSideNum(s) >= 1 ? 1 : com_strength();
            MatchSetting_EntryPlayerForMatch(s, ids[s], level);
            // Set a second time so that the chosen uniform holds whatever the two calls above
            // wrote.
            t.uniform = u8(u[s]);
            // Either test alone marks a random team: the cursor on the random cell, or the state
            // after it moved to the drawn team. task_GroupIn reads the 3 to put the cursor back
            // there.
            if (sd.nCursor == TSQX_CELL_RANDOM || sd.cState == TSQX_RANDOM) t.saved_team = 3;
        } else {
            MatchSetting_SetTeamID(s, &sd.org);
            MatchSetting_EntryPlayerForMatch(s, &sd.org);
            // A saved team brings its own uniform, the lowest bit of its first 16-bit word.
            t.uniform = u8(get_be16(sd.org.team) & 1);
            CheckAndReassignPlydefToPosition(s);
            t.saved_team = sd.cState == TSQX_REMOTE ? 2 : 1;
            SetTeamBodyMdl(s);
        }
    }
    const bool both = MatchSetting_GetSideNum(0) >= 1 && MatchSetting_GetSideNum(1) >= 1;
    Exhibition_SetResult(both ? EXHIBITION_TWO_SIDED : EXHIBITION_ONE_SIDED);
}

// The choice always comes from side 0 of the screen; the argument only says which team of the
// match setting receives it.
void MenuTeamSelectQX_ResultSetup_Minigame(int side) {
    MenuTeamSelectQX_WORK* w = gpMenuTeamSelectQX_Work;
    MenuTeamSelectQX_SIDE& sd = w->side[0];
    const int id = MenuTeamSelectQX_GetSelectTeamID(0, 0);
    MATCH_SETTING_TEAM& t = match_setting.team[side];
    t.uniform = u8(sd.nUniform);
    t.saved_team = 0;
    // An id of 0 means that saved data was chosen, so the team and its players are taken from the
    // side's org record.
    if (id >= 1) {
        MatchSetting_SetTeamID(side, id);
        PLYDEFLoad_Team(side, id, 1);
        if (sd.nCursor == TSQX_CELL_RANDOM || sd.cState == TSQX_RANDOM) t.saved_team = 3;
    } else {
        MatchSetting_SetTeamID(side, &sd.org);
        MatchSetting_EntryPlayerForMatch(side, &sd.org);
        t.saved_team = sd.cState == TSQX_REMOTE ? 2 : 1;
    }
    if (w->flags & TSQX_ONLINE)
        MenuWiFi_SetResult(1);
    else
        Minigame_SetResult(1);
}
