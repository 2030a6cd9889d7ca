// Key player selection: the key bit lives in the side's player definitions; the match raises the
// line-up's parameters by the key players' bonds when the team setting commits.
#include "menu/MenuKeyman.h"

#include <cmath>
#include <cstring>
#include <new>

#include "app/appli.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace MENU_SELECT_KEYMAN {

// Lets the user move the key role between one side's eleven starters while gauges show what each
// placing would give. MainTask fills a task stack so that title, window, help bar and input loop
// follow one another, and Task_Loop hands each frame to accept_main. That method edits the key
// bits directly in the side's player definitions and calls calc_param, which rebuilds the gauges,
// previews and bond marks that Draw reads. Init must come first, since it creates the stack. Exec
// must run each frame, because the window steps wait for the slide or animation it advances. Term
// frees what Init made.
const int kParamOrder[6] = {0, 2, 4, 3, 5, 1};

namespace {

constexpr int kHelpText = 761;
constexpr int kGaugeUnitWord = 215;   // byte 860 of the game parameters
constexpr int kPreviewColourWord = 214;  // byte 856
constexpr int kCaptionText = 100;
constexpr int kWindowRest = 606;   // where the window stops after sliding in from the right edge
constexpr int kSlideFrames = 8;
constexpr int kGaugeFirst = 9;     // layout entries 9-14: the six gauges
constexpr int kPieceFirst = 18;    // layout entries 18-20: the gauge's three pieces
constexpr int kLabelFirst = 21;    // layout entries 21-26: the parameter labels' cells

MenuSelectKeyman_WORK* of(void* work) { return static_cast<MenuSelectKeyman_WORK*>(work); }

PLAYER_DEF* starters(int side) { return PlyDefSideList(side); }

const STRUC_LAYOUT* entry(const MenuSelectKeyman_WORK* w, int n) {
    // Null stands for a layout that did not load as well as for an index past its end, and Draw
    // leaves such an element out. Through entry_dw it becomes width 0, so the gauges shrink to
    // nothing instead of reading past the table.
    return w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows ? &w->layout[n] : nullptr;
}

int entry_dw(const MenuSelectKeyman_WORK* w, int n) {
    const STRUC_LAYOUT* e = entry(w, n);
    return e != nullptr ? s16(e->dw) : 0;
}

bool key_bit(const PLAYER_DEF& d) { return (u32(d.flags) & PLYDEF_KEYMAN) != 0; }
// The role is a single bit of flags; the other bits are kept, since the word belongs to the player
// definition and not to this menu.
void set_key(PLAYER_DEF& d, bool on) { d.flags = on ? u32(d.flags) | PLYDEF_KEYMAN : u32(d.flags) & ~u32(PLYDEF_KEYMAN); }

// Grades a bond: 100 and above gives 2, 75 to 99 gives 1, 50 to 74 gives 0. Too weak a bond gives
// -1, which must differ from 0 because level 0 still earns a mark and a bonus.
int bond_level(int u) { return u >= 100 ? 2 : u >= 75 ? 1 : u >= 50 ? 0 : -1; }

// Copies the marks of the key player under the cursor: a slot counts only if its own MARK_SELF
// sits at the cursor. Levels are stored plus one, so level 0 becomes 1 and stays apart from 0,
// which Draw skips. accept_main clears highlight before it gets here.
void highlight_slots(MenuSelectKeyman_WORK* w) {
    for (int k = 0; k < w->keys; k++) {
        if (w->cursor < 0 || w->marks[k][w->cursor] != MARK_SELF) continue;
        for (int j = 0; j < 11; j++) {
            if (j == w->cursor) w->highlight[j] = MARK_SELF;
            else w->highlight[j] = w->marks[k][j] == MARK_NONE ? 0 : u8(w->marks[k][j] + 1);
        }
    }
}

void Task_Out(int phase, void* work);

void Task_Start(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START && w->titleTex > 0) TitleBar_Start(w->titleTex, 0, 0);
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

// Plays the opening, then starts the looping animation of slot 1. Without sprites it sets slide to
// 8 and waits for Exec to count it down to 0, so both kinds of window end the step by the same
// test.
void Task_WindowIn(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->ssa != nullptr) w->ssa->PlaySsa(0, w->ot[0], 0, 0, SSA_WIDE | SSA_KEEP, w->callback);
        else w->slide = kSlideFrames;
    }
    if (phase == TASK_PHASE_EXEC) {
        const bool ended = w->ssa != nullptr ? w->ssa->SlotEnded(0) : w->slide == 0;
        if (ended) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END && w->ssa != nullptr) {
        w->ssa->EndSsa(0);
        w->ssa->PlaySsa(1, w->ot[0], 0, 0, SSA_WIDE | SSA_LOOP, w->callback);
    }
}

void Task_HelpBarIn(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START) HelpBar_Start(kHelpText);
    if (phase == TASK_PHASE_EXEC && HelpBar_IsDispLoop() == 1) w->task->Pop(false);
}

// The status window over the menu: the side's pointers rest; move sets are edited only where the
// side takes them from the save.
void Task_StatusStart(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->flags |= F_STATUS;
        MenuCmnTeamMember_SubStatusStart(w->side, w->user, (w->flags & F_HELP) != 0);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_StatusFinish(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        w->flags &= ~F_STATUS;
        MenuCmnTeamMember_SubStatusFinish(w->side, (w->flags & F_HELP) != 0);
    }
    if (phase == TASK_PHASE_EXEC) w->task->Pop(false);
}

void Task_Loop(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START || phase == TASK_PHASE_RESUME) {
        MenuCsrPointer_Show(w->user, true);
        MenuCsrPointer_Use(w->user, true);
        MenuCsrPointer_ResRollover(w->user);
    }
    if (phase != TASK_PHASE_EXEC) return;
    if (w->accept_main() == -1) {
        // Pop comes before Push so that Task_Out takes the loop's place; once that pops as well,
        // the stack is empty and MainTask ends the menu.
        w->task->Pop(false);
        w->task->Push(Task_Out, w);
        return;
    }
    if (w->cursor >= 0 && IsButtonPushed_Status(w->user)) {
        const bool sided = (w->flags & F_TWO_SIDE) ? w->side == 1 : true;
        MenuCmnTeamMember_SubStatusOpen(w->task, Task_StatusStart, Task_StatusFinish, w, w->user, w->side, w->cursor, sided);
    }
}

void Task_Out(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    if (phase == TASK_PHASE_START) {
        if (w->titleTex > 0) TitleBar_Hide(false);
        if (w->flags & F_HELP) HelpBar_Hide();
        if (w->ssa != nullptr) {
            w->ssa->EndSsa(1);
            w->ssa->PlaySsa(2, w->ot[0], 0, 0, SSA_WIDE | SSA_KEEP, w->callback);
        } else {
            // A negative slide runs the plain window outwards. Exec counts it up to 0, the value
            // that ends this step.
            w->slide = -kSlideFrames;
        }
    }
    if (phase == TASK_PHASE_EXEC) {
        const bool ended = w->ssa != nullptr ? w->ssa->SlotEnded(2) : w->slide == 0;
        if (ended) w->task->Pop(false);
    }
    if (phase == TASK_PHASE_END && w->ssa != nullptr) w->ssa->EndSsa(2);
}

void draw_cell(const STRUC_LAYOUT* c, int page, int x, int y, u32 col, int ot) { MenuCmnTeamMember_DrawCell(c, page, x, y, col, ot); }

}  // namespace

namespace WINDOW::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    if (ud == nullptr || work == nullptr) return 0;
    // Positions arrive in sixteenths: x 9696 gives windowX 606. Draw places frame, labels and
    // gauges from this origin, so they travel with the animation.
    if (ud->lRect[0] == 10) {
        work->windowX = int(x / 16);
        work->windowY = int(y / 16);
        return 1;
    }
    return 0;
}
}  // namespace WINDOW::SSCB

// The bond of two players: the user's saved bonds in the club room and the own-team modes, the
// match setting's with a saved team, else the club's own table.
int MenuSelectKeyman_WORK::get_kizuna_value(int idA, int idB) const {
    // The order of the sources matters: the room and modes 4, 5 and 7 read the save even when
    // F_MATCH_BONDS is set, and the club table comes last. A missing record, team or player gives
    // 0, which grades as no bond.
    const int mode = match_setting.game_mode;
    if (IsRoom() || mode == 4 || mode == 5 || mode == 7) {
        const SAVEDATA_KIZUNA* k = Savedata_getPlayeData_KizunaData(idA, idB);
        return k != nullptr ? s16(k->level) : 0;
    }
    if (flags & F_MATCH_BONDS) return s8(MatchSetting_GetKizunaValue(side, idA, idB));
    const int team = match_setting.team[side].team_id;
    const TEAM_DEF* def = getTeamDef(team, 0);
    if (def == nullptr || def->member == nullptr || team < 0 || team >= TEAM_NUM || app_wk.team_tbl3[team] == nullptr)
        return 0;
    int a = -1, b = -1;
    for (int m = 0; m < 16 && def->member[m].ply_id != 0; m++) {
        if (def->member[m].ply_id == idA) a = m;
        if (def->member[m].ply_id == idB) b = m;
    }
    if (a < 0 || b < 0) return 0;
    // The table holds 16 signed bytes per player, idA choosing the row and idB the column: places
    // 2 and 5 read byte 16 * 2 + 5 = 37.
    return reinterpret_cast<const s8*>(app_wk.team_tbl3[team])[16 * a + b];
}

void MenuSelectKeyman_WORK::calc_param() {
    std::memset(current, 0, sizeof current);
    std::memset(bondBonus, 0, sizeof bondBonus);
    // Marks start at 255 rather than 0, because 0 is a real bond level.
    std::memset(marks, MARK_NONE, sizeof marks);
    std::memset(gauge, 0, sizeof gauge);
    std::memset(preview, 0, sizeof preview);
    PLAYER_DEF* list = starters(side);
    keys = 0;
    if (list == nullptr) return;
    int key[KEY_MAX] = {-1, -1};
    // 2. The key players (the first two in line-up order) and the bonus the records carry.
    for (int j = 0; j < 11; j++) {
        const MATCH_SETTING_PLAYER* r = MatchSetting_GetPlayerInfo(side, list[j].ply_id);
        if (list[j].ply_id == 0 || r == nullptr) continue;
        // With more than two key bits set, the later ones get no slot and no marks. The record
        // bonus below is outside this test, so it is summed over all starters that have a match
        // record.
        if (key_bit(list[j]) && keys < KEY_MAX) {
            key[keys] = j;
            marks[keys][j] = MARK_SELF;
            keys++;
        }
        for (int d = 0; d < 6; d++) current[d] = s16(current[d] + r->keyman_delta[kParamOrder[d]]);
    }
    // 3.
    const int full = 11 * gaugeUnit;
    const int width = entry_dw(this, kPieceFirst) + entry_dw(this, kPieceFirst + 1) + entry_dw(this, kPieceFirst + 2);
    // 4. The bonds of each key player with every starter.
    for (int k = 0; k < keys; k++) {
        const int h = key[k];
        KIZUNA_PARAMUP row;
        const bool hasRow = MatchSetting_GetKizunaParamUp(list[h].ply_id, &row);
        for (int j = 0; j < 11; j++) {
            if (list[j].ply_id == 0) continue;
            int u;
            if (j == h) {
                // The key player's own entry is graded by his average bond. The divisor stays ten,
                // the team-mates of a full eleven, so an empty place counts as a bond of 0: nine
                // bonds of 80 give 720 / 10 = 72, level 0.
                int sum = 0;
                for (int m = 0; m < 11; m++)
                    if (m != h && list[m].ply_id != 0) sum += get_kizuna_value(list[h].ply_id, list[m].ply_id);
                u = sum / 10;
            } else {
                u = get_kizuna_value(list[h].ply_id, list[j].ply_id);
            }
            const int level = bond_level(u);
            if (level < 0) continue;
            // The key player's own mark must stay MARK_SELF, since highlight_slots finds his slot
            // by it; his average still earns the bonus below.
            if (j != h) marks[k][j] = u8(level);
            if (!hasRow) continue;
            // Levels add up: level 0 takes entry 1 of the row, level 2 takes entries 1, 2 and 3.
            for (int d = 0; d < 6; d++)
                for (int l = 1; l <= level + 1; l++) bondBonus[d] = s16(bondBonus[d] + row.up[kParamOrder[d]][l]);
        }
    }
    // A gauge unit of 0 would divide by zero below. Marks and bondBonus are ready by now; the bars
    // keep the zeros set at the top.
    if (full <= 0) return;
    // 5. The preview bars of the parameter pairs a bond raises.
    for (int d = 0; keys > 0 && d < 6; d++) {
        // Parameters are paired 0-1, 2-3 and 4-5 in menu order. If a bond raises either one, both
        // get a preview bar.
        const int pair = d ^ 1;
        if (bondBonus[d] == 0 && bondBonus[pair] == 0) continue;
        // The preview is the total after the bond bonus, not the bonus alone. With unit 10, full
        // is 110; 22 now and 33 from bonds give 50 percent, so a width of 200 gives 100, stored as
        // 98.
        const int pct = (current[d] + bondBonus[d]) * 100 / full;
        const int len = pct >= 100 ? width : pct <= 0 ? 0 : width * pct / 100;
        preview[d] = s16(len > 2 ? len - 2 : 0);
    }
    // 6. The current gauges in three pieces.
    const int w0 = entry_dw(this, kPieceFirst), w1 = entry_dw(this, kPieceFirst + 2);
    for (int d = 0; d < 6; d++) {
        const int pct = current[d] * 100 / full;
        int len = pct >= 100 ? width : pct <= 0 ? 0 : width * pct / 100;
        // The length fills the first piece up to w0, then the second up to w1, and the third takes
        // what is left, so the three add up to the whole bar.
        const int a = len < w0 ? len : w0;
        len -= a;
        const int b = len < w1 ? len : w1;
        gauge[d][0] = s16(a);
        gauge[d][1] = s16(b);
        gauge[d][2] = s16(len - b);
    }
}

int MenuSelectKeyman_WORK::accept_main() {
    PLAYER_DEF* list = starters(side);
    std::memset(highlight, 0, sizeof highlight);
    MenuCsrPointer_ResRollover(user);
    if (list == nullptr) return -1;
    // 2.
    if (IsButtonPushed_Cancel(user)) {
        SNDSeSysCANCEL(-1);
        // Cancel leaves the menu only with empty hands. While a key player is lifted it puts the
        // role back where it came from, so the menu cannot be left one key player short.
        if (!(flags & F_LIFTED)) return -1;
        set_key(list[lifted], true);
        calc_param();
        flags &= ~F_LIFTED;
    }
    // 3.
    cursor = MenuCmnTeamMember_GetCsrToPlayer(user, false);
    if (cursor < 0 || cursor > 10) {
        cursor = -1;
        // Off the plates the figures must go back to the real line-up, because the last frame may
        // have calculated them with the role on trial at another plate.
        calc_param();
        return 0;
    }
    PLAYER_DEF& at = list[cursor];
    // 4.
    if (!(flags & F_LIFTED)) {
        highlight_slots(this);
        if (key_bit(at)) {
            if (IsButtonPushed_OK(user)) {
                // Lifting clears the bit, so the player's own plate becomes a valid place to drop
                // the role again; lifted remembers it for Cancel.
                set_key(at, false);
                lifted = cursor;
                flags |= F_LIFTED;
                SNDSeSysOK(-1);
            }
        } else {
            int x = 0, y = 0;
            MenuCmnTeamMember_GetIndexToPos(cursor, side, &x, &y);
            MenuCsrPointer_SetRollover(user, MenuCsrPointer_GetOT(user) - 1, x, y);
        }
        return 0;
    }
    // 5.
    if (key_bit(at)) {
        // The lifted player's bit is clear, so this plate holds the other key player and cannot
        // take a second role.
        if (IsButtonPushed_OK(user)) SNDSeSysBAD(-1);
        return 0;
    }
    // The role is set on trial so that calc_param and the marks show this plate's result. Without
    // OK it is taken off again before the frame ends, and the definitions keep just the settled
    // choice.
    set_key(at, true);
    calc_param();
    highlight_slots(this);
    if (IsButtonPushed_OK(user)) {
        flags &= ~F_LIFTED;
        SNDSeSysOK(-1);
    } else {
        set_key(at, false);
    }
    return 0;
}

void MenuSelectKeyman_WORK::Init(int s, int u) {
    side = s;
    user = u;
    task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    task->Create(16);
    gaugeUnit = s16(GameParam(kGaugeUnitWord));
    // Init clears flags, so F_TWO_SIDE and F_HELP have to be set after it. ssaData and layoutLabel
    // are read below and have to be filled before it.
    flags = 0;
    if (match_setting.team[s].saved_team == 1 || IsRoom() == 1) flags |= F_MATCH_BONDS;
    ssa = nullptr;
    callback = nullptr;
    if (ssaData[0] > 0) {
        ssa = new CSprAnim;
        ssa->SSA_alloc(3);
        SSALoadSet2(ssa, 0, ssaData[0]);
        SSALoadSub(ssa, 1, ssaData[1]);
        SSALoadSub(ssa, 2, ssaData[2]);
        callback = new WINDOW::SSCB::CSetCallback;
        callback->work = this;
    }
    windowX = 852;
    windowY = 0;
    slide = 0;
    cursor = lifted = -1;
    layout = layoutLabel > 0 ? LOLoad(layoutLabel, &layoutRows) : nullptr;
    std::memset(marks, MARK_NONE, sizeof marks);
}

void MenuSelectKeyman_WORK::PreExec() {
    if (ssa != nullptr) SSATPageMapping(ssa);
}

void MenuSelectKeyman_WORK::Exec() {
    if (ssa != nullptr) {
        ssa->Exec(32, 0);
        return;
    }
    // without the window's sprites it slides in from the right edge and back
    const int rest = restX > 0 ? restX : kWindowRest;
    if (slide > 0) {
        slide--;
        // With the stop at 606 the first step in, slide 7, gives 606 + 246 * 7 / 8 = 821, and
        // slide 0 gives 606. On the way out slide -7 gives 852 - 215 = 637 and 0 gives 852, where
        // Draw stops painting.
        windowX = rest + (852 - rest) * slide / kSlideFrames;
    } else if (slide < 0) {
        slide++;
        windowX = 852 - (852 - rest) * -slide / kSlideFrames;
    }
}

void MenuSelectKeyman_WORK::Draw() {
    if (task == nullptr || task->IsEmpty()) return;
    if (ssa != nullptr) ssa->Draw();
    if (windowX >= 852) return;
    const int ox = windowX, oy = windowY;
    const int otBase = ot[0], otGauge = ot[1];
    // the window frame and the parameter labels (the window's picture)
    for (int n = 0; n < 9; n++)
        if (const STRUC_LAYOUT* e = entry(this, n)) draw_cell(e, texPage, ox + s16(e->x), oy + s16(e->y), u32(e->col), otBase);
    const bool status = (flags & F_STATUS) != 0;
    // Half a sine wave, 0 up to 1 and back, repeats every 45 frame counts (180 / 4). Under the
    // status window s is 0, so the bars stop pulsing.
    const f32 s = status ? 0.0f : std::sin(f32(((klvwk.frame_count + 2) * 4) % 180) * 3.14159265f / 180.0f);
    for (int d = 0; d < 6; d++) {
        const STRUC_LAYOUT* g = entry(this, kGaugeFirst + d);
        if (g == nullptr) continue;
        const int gx = ox + s16(g->x), gy = oy + s16(g->y), gh = s16(g->dh) > 0 ? s16(g->dh) : 10;
        if (const STRUC_LAYOUT* l = entry(this, kLabelFirst + d)) draw_cell(l, texPage, ox + s16(l->x), oy + s16(l->y), 0x80808080u, otBase + 1);
        const int width = entry_dw(this, kPieceFirst) + entry_dw(this, kPieceFirst + 1) + entry_dw(this, kPieceFirst + 2);
        disp_bmask(otBase + 1, 0x60202020u, gx, gy, width, gh);
        if (preview[d] > 0) {
            u32 col = u32(GameParam(kPreviewColourWord));
            // The alpha of the configured colour is raised to at least 0x80, so the preview stays
            // visible whatever the parameter holds.
            if ((col >> 24) < 0x80) col = (col & 0x00FFFFFFu) | 0x80000000u;
            disp_bmask(otGauge, col, gx, gy, preview[d], gh);
            disp_bmask(otGauge + 1, (u32(128.0f * s) << 24) | 0x808080u, gx, gy, preview[d], gh);
        }
        int x = gx;
        static const u32 kPiece[3] = {0xC040C0FFu, 0xC060E0FFu, 0xC0A0F0FFu};
        for (int p = 0; p < 3; p++) {
            if (gauge[d][p] > 0) disp_bmask(otGauge + 2, kPiece[p], x, gy + 2, gauge[d][p], gh - 4);
            x += gauge[d][p];
        }
        if (bondBonus[d] != 0) disp_bmask(otGauge + 3, (u32(80.0f * s + 48.0f) << 24) | 0xFFFFFFu, gx - 8, gy, 6, gh);
    }
    // the lifted key player's marker at the user's pointer
    if ((flags & F_LIFTED) && MenuCsrPointer_IsShow(user)) {
        int cx = 0, cy = 0;
        MenuCsrPointer_GetCsr(user, &cx, &cy);
        if (const STRUC_LAYOUT* m = MenuCmnTeamMember_GetIndexIconsetLayout(19)) draw_cell(m, -1, cx + s16(m->x), cy + s16(m->y), u32(m->col), MenuCsrPointer_GetOT(user) - 1);
        else disp_bmask(MenuCsrPointer_GetOT(user) - 1, 0xC0FFD040u, cx + 10, cy - 14, 14, 14);
    }
    // the key marks over the highlighted key player and the bond marks of his team-mates
    for (int j = 0; j < 11; j++) {
        if (highlight[j] == 0) continue;
        int x = 0, y = 0;
        MenuCmnTeamMember_GetIndexToPos(j, side, &x, &y);
        if (highlight[j] == MARK_SELF) {
            if (const STRUC_LAYOUT* m = MenuCmnTeamMember_GetIndexIconsetLayout(21)) draw_cell(m, -1, x + s16(m->x), y + s16(m->y), u32(m->col), ot[4]);
            else disp_bmask(ot[4], 0xC0FFD040u, x - 4, y - 4, 12, 12);
        } else {
            static const u32 kLevel[3] = {0xA0A0A0A0u, 0xC040B0FFu, 0xE0FF6040u};
            // One square per step of the bond, 10 apart: level 2 is stored as 3 and gives squares
            // at x + 2, x + 12 and x + 22. The stored value also picks the colour, so it has to
            // stay within 1 to 3.
            for (int n = 0; n < highlight[j]; n++) disp_bmask(ot[4], kLevel[highlight[j] - 1], x + 2 + 10 * n, y - 10, 8, 8);
        }
    }
    if (!(flags & F_TWO_SIDE)) {
        if (const STRUC_LAYOUT* c = MenuCmnTeamMember_GetIndexLayout(20)) {
            const MenuCmnTeamMember_WORK* p = gpMenuCmnTeamMember_Work;
            disp_zen_ot(MESSGet(1, kCaptionText), p->orgX[side] + s16(c->x), p->orgY[side] + s16(c->y), 75, otBase + 2);
        }
    }
}

void MenuSelectKeyman_WORK::Term() {
    delete ssa;
    delete callback;
    ssa = nullptr;
    callback = nullptr;
    // The allocation begins eight bytes before the first row, so the pointer is moved back before
    // it is freed.
    if (layout != nullptr) MEMFree(reinterpret_cast<u8*>(layout) - 8);
    layout = nullptr;
    if (task == nullptr) return;
    MEMFree(task->entries);
    MEMFree(task);
    task = nullptr;
}

void MainTask(int phase, void* work) {
    MenuSelectKeyman_WORK* w = of(work);
    switch (phase) {
    case TASK_PHASE_START:
        w->task->Clear();
        w->task->Push(Task_Loop, w);
        if (w->flags & F_HELP) w->task->Push(Task_HelpBarIn, w);
        w->task->Push(Task_WindowIn, w);
        w->task->Push(Task_Start, w);
        w->cursor = -1;
        // calc_param runs before the first input, so the gauges are already filled while the
        // window comes in.
        w->calc_param();
        w->flags = (w->flags & ~F_LIFTED) | F_RUNNING | F_ALIVE;
        break;
    case TASK_PHASE_EXEC:
        w->task->Update();
        if (w->task->IsEmpty()) {
            // F_ALIVE drops in the same frame as the menu's entry leaves the parent's stack.
            w->flags &= ~F_ALIVE;
            w->parentTask->Pop(false);
        }
        break;
    default: break;
    }
}

}  // namespace MENU_SELECT_KEYMAN
