// The stadium select: the random entry and the selectable stadiums in a carousel that scrolls both
// ways and wraps; the choice goes into the match setting (the home console's counts in the match).
#include "wifi/WIFI_STADIUM.h"

#include <cstdio>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/GameSetting.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "wifi/MenuWiFi.h"
#include "wifi/wifi.h"
#include "wifi/wifi_screens.h"

namespace WIFI_STADIUM {

// Builds a carousel whose entry 0 is the random choice and whose other entries are the stadiums
// allowed by the match setting's mask, then runs it as a stack of steps. Task_Main stacks the way
// in, the loop and the way out; a scroll step is pushed over the loop for each move. The animation
// callback reads the shared cursor and entry list at draw time, so moving the cursor is enough to
// change the pictures. Init must have run, with the online menu work in place, before the steps
// start.
WORK* mpMenu_Stadium_Work;

namespace {

enum { SLOT_FRAME, SLOT_PREV, SLOT_NEXT, SLOT_IN, SLOT_SHOWN, SLOT_OUT, SLOT_NUM };
constexpr int kSet = 1935;
// The 0 belongs to SLOT_IN, which Init fills from the set kSet; its loop skips files that are not
// positive.
constexpr int kFiles[SLOT_NUM] = {34129, 34131, 34130, 0, 34126, 34127};
constexpr int kRandomPicture = 30606;
constexpr int kLayer = 3892;
constexpr int kScrollLayer = 3893;  // over the carousel at rest
constexpr int kTitleSlot = 39;
constexpr int kHelp = 750, kHelpLocked = 749, kInfo = 7393;
constexpr int kHeadingScale = 75;

WORK* S() { return mpMenu_Stadium_Work; }
MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }
cTASK* T(void* work) { return static_cast<cTASK*>(work); }

// The pad assigned to the first user; an index outside the pad table falls back to pad 0.
const KLV_PAD& pad0() {
    const int p = app_wk.user_pad[0];
    return klvwk.pad[p >= 0 && p < KLV_PAD_WII_MAX ? p : 0];
}

// Reuses the page when the label already has one (loaded = 1), otherwise allocates one (loaded =
// 0).
void set_tex(MENUWIFI_TEX& s, int label) {
    const int page = TEXGetTPageToFlab(label);
    s.loaded = page >= 0 ? 1 : 0;
    s.page = s16(page >= 0 ? page : TEXLoad_Alloc(label));
}

// C++ keeps the sign of the dividend in %, so n is added before the second modulo: wrap(-1, 5) is
// (-1 + 5) % 5 = 4. An empty list gives 0.
int wrap(int k, int n) { return n > 0 ? ((k % n) + n) % n : 0; }

// The carousel's places by key: before the cursor, two before, the cursor, after, two after.
int key_shift(int key) {
    switch (key) {
    case 310: return -1;
    case 315: return -2;
    case 330: return 1;
    case 335: return 2;
    default: return 0;
    }
}

// The whole picture of a page, whatever the rectangle the part was drawn with.
void whole_picture(PRIM_SPR* prim, int page) {
    // Texture coordinates are in sixteenths of a texel, so a width of 256 becomes 4096. A free-UV
    // part needs all four corners, in the order left top, left bottom, right bottom, right top;
    // the others take two opposite corners. An unknown size leaves the part as it was.
    int w = 0, h = 0;
    klvTexSize(page, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (prim->attr & SPR_FREE_UV) {
        const int c[4][2] = {{0, 0}, {0, 16 * h}, {16 * w, 16 * h}, {16 * w, 0}};
        for (int i = 0; i < 4; i++) prim->uv[i][0] = s16(c[i][0]), prim->uv[i][1] = s16(c[i][1]);
    } else {
        prim->uv[0][0] = 0, prim->uv[0][1] = 0, prim->uv[1][0] = s16(16 * w), prim->uv[1][1] = s16(16 * h);
    }
}

}  // namespace

namespace SSA {

CSetCallback::~CSetCallback() {}

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR* prim) {
    WORK* s = S();
    if (s == nullptr || ud == nullptr) return 0;
    const int key = ud->lRect[0];
    // Positions arrive in sixteenths of a pixel: x = 1600 is pixel 100.
    const int px = int(x / 16), py = int(y / 16);
    if (key == 100) {
        char text[256];
        std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, 32), MESSGet(0, 26), MESSGet(1, 254));
        disp_zen_ot(text, UtilityKit::PartTextX(px), py, kHeadingScale,
                    prim ? prim->layer : kLayer);
        return 0;
    }
    if (key == 300) {
        // The place is kept as well as applied, because Task_ChangeStadium starts its scroll
        // animation there.
        s->frame_x = px, s->frame_y = py;
        s->spr.SSA_SetOffset(SLOT_FRAME, px, py);
        return 1;
    }
    if (key < 310 || key > 399 || prim == nullptr || s->num <= 0) return 0;
    // With 5 entries and the cursor on 0, key 315 gives wrap(-2, 5) = 3. With the random entry
    // alone, every place shows it.
    const ENTRY& e = s->entries[wrap(s->cursor + key_shift(key), s->num)];
    const s16 page = W() ? W()->tex[e.tex_slot].page : s16(-1);
    // Without a positive page the part keeps the texture it was drawn with.
    if (page > 0) {
        prim->tex = page;
        whole_picture(prim, page);
    }
    return 0;
}

}  // namespace SSA

void Init() {
    WORK* s = new (gwork_alloc(sizeof(WORK), 16)) WORK();
    mpMenu_Stadium_Work = s;
    s->task.Create(8);
    s->spr.SSA_alloc(SLOT_NUM);
    SSALoadSet2(&s->spr, SLOT_IN, kSet);
    for (int k = 0; k < SLOT_NUM; k++)
        if (kFiles[k] > 0) SSALoadSub(&s->spr, k, kFiles[k]);
    s->cursor = 0;
    MenuWiFi_WORK* w = W();
    // The picture sits in the online menu's work, not in this screen's, so it is loaded only if
    // the slot has no page yet.
    if (w->tex[TEX_SLOT_FIRST].page <= 0) set_tex(w->tex[TEX_SLOT_FIRST], kRandomPicture);
    s->entries[0] = {TEX_SLOT_FIRST, RANDOM_STADIUM};
    s->num = 1;
    // i walks the menu's list while num counts the entries accepted, so skipped stadiums leave no
    // gaps. With list 0, 1, 2 and mask binary 101, entries 1 and 2 become stadiums 0 and 2 in
    // texture slots 47 and 48. A negative id ends the list.
    for (int i = 0; s->num < ENTRY_MAX; i++) {
        const int id = MenuGameSetting_GetStadiumID(i);
        if (id < 0) break;
        const int st = id & 0x3F;
        // The mask is tested by shifting, so numbers from 32 up are refused before the shift.
        if (st >= 32 || !((match_setting.stadium_mask >> st) & 1u)) continue;
        const int slot = TEX_SLOT_FIRST + s->num;
        if (st < STADIUM_DEF_NUM) set_tex(w->tex[slot], g_StadiumDef[st].map);
        s->entries[s->num++] = {slot, st};
    }
}

void Exec() {
    if (S()) S()->spr.Exec(32, 0);
}

void Draw() {
    if (S()) S()->spr.Draw();
}

void Term() {
    if (S() == nullptr) return;
    MEMFree(S()->task.entries);
    // The work was built with placement new, so its destructor is called by hand; clearing the
    // pointer then makes Exec, Draw and the callback do nothing.
    S()->~WORK();
    mpMenu_Stadium_Work = nullptr;
}

int ChooseStadium(const WORK* s, int entry, u32 frame) {
    const int st = s->entries[wrap(entry, s->num)].stadium;
    if (st != RANDOM_STADIUM) return st;
    // only the random entry: the own ground rather than a division by zero
    if (s->num <= 1) return MatchSetting_GetTeamToStadium(match_setting.team[0].team_id);
    // Leaving entry 0 out of the modulo keeps the draw from landing on random again: with 4
    // entries and frame 10, 10 % 3 + 1 picks entry 2.
    return s->entries[int(frame % u32(s->num - 1)) + 1].stadium;
}

void Task_Main(int phase, void* work) {
    WORK* s = S();
    if (phase == TASK_PHASE_START) {
        W()->flag &= ~(MWF_NEXT | MWF_BACK);
        W()->screen = MWS_STADIUM;
        // The step pushed last runs first, so the order here is the reverse of the order on
        // screen.
        s->task.Push(Task_Out, &s->task);
        s->task.Push(Task_Loop, &s->task);
        s->task.Push(Task_In, &s->task);
    } else if (phase == TASK_PHASE_EXEC) {
        s->task.Update();
        if (s->task.IsEmpty()) T(work)->Pop(false);
    }
}

void Task_In(int phase, void* work) {
    WORK* s = S();
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Start(W()->tex[kTitleSlot].page, 0, 0);
        s->spr.PlaySsa(SLOT_IN, kLayer, 0, 0, SSA_WIDE, &s->cb);
        s->spr.PlaySsa(SLOT_FRAME, kLayer, 852, 0, SSA_WIDE | SSA_LOOP, nullptr);
        break;
    case TASK_PHASE_EXEC:
        if (s->spr.SlotEnded(SLOT_IN)) T(work)->Pop(false);
        break;
    case TASK_PHASE_END:
        s->spr.EndSsa(SLOT_IN);
        // The carousel takes over in the same phase that ends the way in, and loops until Task_Out
        // ends it.
        s->spr.PlaySsa(SLOT_SHOWN, kLayer, 0, 0, SSA_WIDE | SSA_LOOP, &s->cb);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

void Task_Loop(int phase, void* work) {
    WORK* s = S();
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(kHelp);
        s->spr.ShowSsa(SLOT_FRAME, true);
        MenuWiFi_SetMatchingTime();
        w->flag |= MWF_TIME_WANTED;
    } else if (phase == TASK_PHASE_END) {
        w->flag &= ~MWF_TIME_WANTED;
    }
    if (phase != TASK_PHASE_EXEC) return;
    // Once an opponent is connected cancel is ignored below, and the help text changes with it.
    const int help = (w->flag & MWF_CONNECTED) ? kHelpLocked : kHelp;
    if (HelpBar_GetTextID() != help) HelpBar_SetTextID(help);
    if (InfoBar_getString() != kInfo) InfoBar_setString(kInfo, -1, -1);
    // at the deadline the entry under the cursor is taken
    const bool deadline = MenuWiFi_IsMatchingTimeout() != 0;
    // Directions are tested first in the chain below, so they are blanked at the deadline; a held
    // arrow would otherwise scroll instead of confirming.
    const u32 rep = deadline ? 0 : pad0().repeat;
    const bool cancel = !deadline && !(w->flag & MWF_CONNECTED) && IsButtonPushed_Cancel(0);
    const bool ok = deadline || IsButtonPushed_OK(0);
    if (rep & PAD_LEFT) {
        // The work word carries the direction here, which is why Task_ChangeStadium pops itself
        // through the shared task and not through its argument.
        s->task.Push(Task_ChangeStadium, reinterpret_cast<void*>(intptr_t(-1)));
    } else if (rep & PAD_RIGHT) {
        s->task.Push(Task_ChangeStadium, reinterpret_cast<void*>(intptr_t(1)));
    } else if (cancel) {
        w->flag |= MWF_BACK;
        T(work)->Pop(false);
        SNDSeSysCANCEL(-1);
    } else if (ok) {
        MatchSetting_SetStadium(ChooseStadium(s, s->cursor, u32(klvwk.frame_count)));
        w->flag |= MWF_NEXT;
        T(work)->Pop(false);
        SNDSeSysOK(-1);
    }
}

void Task_ChangeStadium(int phase, void* work) {
    WORK* s = S();
    const int d = reinterpret_cast<intptr_t>(work) < 0 ? -1 : 1;
    const int slot = d < 0 ? SLOT_PREV : SLOT_NEXT;
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        s->spr.PlaySsa(slot, kScrollLayer, s->frame_x, s->frame_y, SSA_WIDE, &s->cb);
        s->spr.ShowSsa(SLOT_FRAME, false);
        SNDSeSysCLICK(-1);
        W()->flag |= MWF_TIME_IN_PAUSE;
        break;
    case TASK_PHASE_EXEC:
        if (s->spr.SlotEnded(slot)) s->task.Pop(true);
        break;
    case TASK_PHASE_END:
        s->spr.EndSsa(slot);
        s->spr.ShowSsa(SLOT_FRAME, true);
        W()->flag &= ~MWF_TIME_IN_PAUSE;
        // The cursor moves only after the scroll animation has ended, since the callback picks the
        // pictures relative to it; moving it earlier would shift them in mid-scroll. From 0 a step
        // of -1 goes to the last entry.
        s->cursor = wrap(s->cursor + d, s->num);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

// Reached from both cancel and OK: the loop has set MWF_BACK or MWF_NEXT by then, and this step
// only clears the screen.
void Task_Out(int phase, void* work) {
    WORK* s = S();
    switch (phase) {
    case TASK_PHASE_START:
        MenuWiFi_PauseErrorConfirm(1);
        TitleBar_Hide(false);
        HelpBar_Hide();
        InfoBar_setString(0, -1, -1);
        s->spr.EndSsa(SLOT_SHOWN);
        s->spr.PlaySsa(SLOT_OUT, kLayer, 0, 0, SSA_WIDE, &s->cb);
        break;
    case TASK_PHASE_EXEC:
        if (s->spr.SlotEnded(SLOT_OUT)) T(work)->Pop(false);
        break;
    case TASK_PHASE_END:
        s->spr.EndSsa(SLOT_OUT);
        MenuWiFi_PauseErrorConfirm(0);
        break;
    default: break;
    }
}

}  // namespace WIFI_STADIUM
