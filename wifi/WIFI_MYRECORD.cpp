// Own record: a panel with the player's own online record, closed by Cancel or an opponent
// connecting.
#include "wifi/WIFI_MYRECORD.h"

#include <cstring>
#include <new>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/MenuWiFi_Draw.h"
#include "wifi/WIFI_RANKINGLIST.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"
#include "ui/UtilityKit.h"

namespace WIFI_MYRECORD {

// Shows the player's saved online record on a sliding panel and closes it on Cancel or when an
// opponent connects. Task_Main fills a private task stack so that Task_In, Task_Loop and Task_Out
// run in that order, and pops itself from the caller's stack once the private one is empty. Both
// slides report the panel's place through CSetCallback, and render hangs the texts and sprites on
// that place. Init must run before the steps, since they use the WORK without a check.
WORK* mpMenu_MyRecord_Work;

namespace {

constexpr int kLayout = 30893;
constexpr int kFileIn = 34174, kFileOut = 34175;
constexpr int kLayer = 3892;
constexpr int kPanelStart = 852;
constexpr int m_lytTexTable[] = {0, 10, 4, 31};

WORK* W() { return mpMenu_MyRecord_Work; }
MenuWiFi_WORK* M() { return gpMenuWiFi_Work; }

const STRUC_LAYOUT* entry(int i) {
    WORK* w = W();
    // Gives null for an index outside the layout or a layout that did not load, so callers test
    // the result instead of the range. The sign is tested before the cast, as -1 would turn into a
    // huge u32.
    return w->layout != nullptr && i >= 0 && u32(i) < w->layout_rows ? &w->layout[i] : nullptr;
}
int page_of(const STRUC_LAYOUT* e) { return MenuWiFi_LayoutPage(e, m_lytTexTable); }
void pop(void* work) { static_cast<cTASK*>(work)->Pop(false); }

}  // namespace

CSetCallback::~CSetCallback() = default;

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long y, f32, PRIM_SPR*) {
    // The animation gives places in sixteenths of a pixel: 13632 becomes 852. The check covers a
    // call made while no WORK exists.
    if (WORK* w = W()) w->panel_x = s32(x / 16), w->panel_y = s32(y / 16);
    return 1;
}

void Init() {
    void* mem = gwork_alloc(sizeof(WORK), 16);
    std::memset(mem, 0, sizeof(WORK));
    // Built by placement new in memory from gwork_alloc, which is why Term calls the destructor by
    // hand instead of using delete.
    WORK* w = new (mem) WORK();
    mpMenu_MyRecord_Work = w;
    w->task.Create(4);
    w->spr.SSA_alloc(2);
    SSALoadSub(&w->spr, 0, kFileIn);
    SSALoadSub(&w->spr, 1, kFileOut);
    w->layout = LOLoad(kLayout, &w->layout_rows);
    w->panel_x = kPanelStart;
}

void Exec() {
    if (WORK* w = W()) w->spr.Exec(32, 0);
}

void Draw() {
    WORK* w = W();
    if (w == nullptr) return;
    render();
    w->spr.Draw();
}

void Term() {
    WORK* w = W();
    if (w == nullptr) return;
    // The entries are freed and their pointer cleared while the task object still exists; the
    // destructor comes after.
    MEMFree(w->task.entries);
    w->task.entries = nullptr;
    w->~WORK();
    // Exec and Draw do nothing once this is null.
    mpMenu_MyRecord_Work = nullptr;
}

void Task_Main(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        w->task.Clear();
        // The stack runs the last push first, so the steps go in backwards: Task_Out waits at the
        // bottom until the other two have popped.
        w->task.Push(Task_Out, &w->task);
        w->task.Push(Task_Loop, &w->task);
        w->task.Push(Task_In, &w->task);
        w->panel_x = kPanelStart;
        // A copy, so the figures stay as they were at opening even if the save changes. render
        // still reads the face and nickname from the save itself.
        w->svdt = SavedataSys()->online;
        // Cleared so that a result left by an earlier screen is not taken for this one's. Cancel
        // leaves both bits clear; a connecting opponent sets MWF_BACK.
        M()->flag &= ~(MWF_NEXT | MWF_BACK);
        M()->screen = MWS_MYRECORD;
    } else if (phase == TASK_PHASE_EXEC) {
        w->task.Update();
        if (w->task.IsEmpty()) pop(work);
    }
}

void Task_In(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Start(M()->tex[35].page, 0, 0);
        w->spr.PlaySsa(0, kLayer, 0, 0, SSA_WIDE, &w->cb);
        // Raised for the length of the slide and lowered in the end phase; Task_Out does the same,
        // so the two calls must stay paired.
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->spr.SlotEnded(0)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(0);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void Task_Loop(int phase, void* work) {
    MenuWiFi_WORK* m = M();
    if (phase == TASK_PHASE_START) {
        HelpBar_Start(7477);
    } else if (phase == TASK_PHASE_RESUME) {
        HelpBar_SetTextID(7477);
    } else if (phase == TASK_PHASE_EXEC) {
        // Tested before Cancel: if both happen in one frame, the opponent wins and no cancel sound
        // plays.
        if (m->flag & MWF_CONNECTED) {
            m->flag = (m->flag & ~MWF_NEXT) | MWF_BACK;
            pop(work);
        } else if (IsButtonPushed_Cancel(0)) {
            SNDSeSysCANCEL(-1);
            pop(work);
        }
    }
}

void Task_Out(int phase, void* work) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        wifi_func_save_userdata();
        TitleBar_Hide(false);
        HelpBar_Hide();
        w->spr.PlaySsa(1, kLayer, 0, 0, SSA_WIDE, &w->cb);
        MenuWiFi_PauseErrorConfirm(1);
    } else if (phase == TASK_PHASE_EXEC) {
        if (w->spr.SlotEnded(1)) pop(work);
    } else if (phase == TASK_PHASE_END) {
        w->spr.EndSsa(1);
        MenuWiFi_PauseErrorConfirm(0);
    }
}

void render() {
    WORK* w = W();
    const STRUC_LAYOUT* anchor = entry(1);
    if (w == nullptr || M() == nullptr || anchor == nullptr) return;
    // Layout places are absolute, so the whole panel moves by the distance between the animated
    // place and entry 1. With entry 1 at x 100 and the panel at 852, ox is 752 and an entry at 150
    // lands at 902.
    const int ox = w->panel_x - anchor->x, oy = w->panel_y - anchor->y;
    char prefix[64], text[256];
    std::snprintf(prefix, sizeof prefix, "%s%s", MESSGet(0, 22), MESSGet(0, 26));
    // disp_zenRect and disp_zenRectR take no layer argument here, so the layer is set before the
    // texts.
    ZENSetOT(kLayer);
    auto heading = [&](int message, int at) {
        if (const STRUC_LAYOUT* e = entry(at)) {
            std::snprintf(text, sizeof text, "%s%s", prefix, MESSGet(1, message));
            disp_zenRect(text, UtilityKit::PartTextX(ox + e->x), oy + e->y, e->dw, 75);
        }
    };
    auto value = [&](int message, int at, const s32* values, int count) {
        if (const STRUC_LAYOUT* e = entry(at)) {
            MenuWiFi_ValueText(text, sizeof text, prefix, message, values, count);
            disp_zenRectR(text, UtilityKit::PartTextX(ox + e->x), oy + e->y, e->dw, 75);
        }
    };
    const wifi::USER_SVDT_RANKING* rk = wifi::RankingOf(&w->svdt);
    if (const STRUC_LAYOUT* e = entry(34))
        MenuWiFi_DrawFace(s16(SavedataSys()->online.nick_face), ox + e->x, oy + e->y, 0, kLayer);
    if (const STRUC_LAYOUT* e = entry(35)) {
        MenuWiFi_NameText(text, sizeof text, prefix, SavedataSys()->online.nickname, sizeof w->svdt.nickname);
        disp_zenRect(text, UtilityKit::PartTextX(ox + e->x), oy + e->y, e->dw, 75);
    }
    // Hours and time both zero mean that no play is recorded: one message replaces the rank
    // heading and value. The score, games and time below are shown in either case.
    if (s32(rk->own.hours) != 0 || s32(rk->own.time) != 0) {
        heading(7472, 36);
        // The value lambda takes a pointer to plain s32, hence the local copies here and below.
        const s32 rank = rk->own_rank;
        value(7473, 37, &rank, 1);
    } else if (const STRUC_LAYOUT* e = entry(36)) {
        std::snprintf(text, sizeof text, "%s%s", prefix, MESSGet(1, 7468));
        disp_zen_ot(text, UtilityKit::PartTextX(ox + e->x), oy + e->y - 6, 75, kLayer);
    }
    heading(7469, 38);
    const s32 score = rk->own.score;
    value(7474, 39, &score, 1);
    heading(7470, 40);
    const s32 games = rk->own.games;
    value(7475, 41, &games, 1);
    heading(7471, 42);
    s32 hms[3];
    WIFI_RANKINGLIST::PlayTime(rk->own.hours, rk->own.time, hms);
    value(7476, 43, hms, 3);
    // Entries 0 to 33 are the panel's sprites; the places of the face and texts start at 34 and
    // were used above.
    for (int n = 33; n >= 0; n--)
        if (const STRUC_LAYOUT* e = entry(n)) MenuWiFi_DrawEntry(*e, page_of(e), ox + e->x, oy + e->y, 1.0f, kLayer);
}

}  // namespace WIFI_MYRECORD
