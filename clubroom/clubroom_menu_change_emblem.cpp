// The emblem change and the room's emblem select mode: the emblems of teams whose uniform the user
// owns can be chosen; the room's emblem changes when the screen closes on another one.
#include "clubroom/clubroom_menu_change_emblem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "clubroom/clubroom_menu_team.h"
#include "library/klv_work.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"

namespace CLUBROOM_CEMB_TASK {

// The one work area of the screen, set by Init and cleared by Term. The entry points that follow
// Init test it for null and do nothing outside that span.
CEMB_WORK* mpCEmbTccWork = nullptr;

namespace {

constexpr int kWindowSet = 1200, kEmblemSet = 977, kChangeSet = 979;
constexpr s32 kWindowFiles[2] = {33391, 33392}, kEmblemFile = 33168, kChangeFile = 33170;
// The drawing picks textures by their place here, so the order is fixed: 5 is the title, 6 the
// emblem pictures, 7 and 8 the plain and the selected cell, 9 the cursor.
constexpr s32 kTexLabels[kTextures] = {30117, 30275, 30120, 30116, 30221, 30467, 32526, 30340, 30341, 30339};
constexpr int kLayout = 30335, kCuts = 32527;
constexpr u32 kOnce = 0x50, kLoop = 0x48, kOnceFree = 0x40;
constexpr int kHelp = 4055, kLocked = 4154, kLockedCut = 57, kTitleTex = 5;
// The scroll bar's parts: the part, its layout entry, its y offset (the thumb's moves).
struct SBData {
    s32 part, entry;
};
constexpr SBData SBDataTbl[4] = {{0, 23}, {1, 25}, {2, 24}, {3, 21}};

CEMB_WORK* W() { return mpCEmbTccWork; }
cTASK* T() { return &W()->task; }
// A missing player or one without parts counts as finished; otherwise the tasks that wait on it
// would never pop.
bool stopped(const CSprAnim* s, int slot) { return s == nullptr || !s->HasParts() || s->SlotEnded(slot); }
void play(CSprAnim* s, int slot, int layer, u32 flags, SpriteAnimationCallback* cb) {
    if (s != nullptr && s->HasParts()) {
        s->EndSsa(slot);
        s->PlaySsa(slot, layer, 0, 0, flags, cb);
    }
}
void end(CSprAnim* s, int slot) {
    if (s != nullptr && s->HasParts()) s->EndSsa(slot);
}
CSprAnim* new_player(int slots, int set, const s32* files, int n) {
    CSprAnim* s = new CSprAnim;
    s->SSA_alloc(slots);
    const be<s32>* l = TEXListGet(set);
    if (l != nullptr && l[0] > 0) SSALoadSet2(s, 0, set);
    for (int i = 0; i < n; i++) SSALoadSub(s, 1 + i, files[i]);
    return s;
}
const STRUC_LAYOUT* entry(int n) {
    const CEMB_WORK* w = W();
    return w->layout != nullptr && n >= 0 && u32(n) < w->layoutRows ? &w->layout[n] : nullptr;
}
void lot(int n, int tex, int x, int y, int layer, u32 col = 0) {
    NSClubroomMenu::DrawLayoutSprt(entry(n), tex, x, y, layer, col);
}

}  // namespace

void Init(int user, short layer) {
    void* p = MEMAlloc(sizeof(CEMB_WORK), 16, 2, 26);
    // The memory is zeroed first and the task object built in it afterwards; the other way round
    // the memset would wipe what the constructor set.
    std::memset(p, 0, sizeof(CEMB_WORK));
    CEMB_WORK* w = mpCEmbTccWork = static_cast<CEMB_WORK*>(p);
    w->user = user;
    w->layer = layer;
    new (&w->task) cTASK;
    w->task.Create(8);
    w->flags |= F_ALIVE;
    w->layout = LOLoad(kLayout, &w->layoutRows);
    w->cutNum = TCLoad(kCuts, &w->cut, nullptr);
    w->window = new_player(3, kWindowSet, kWindowFiles, 2);
    w->windowCb = new CLUBROOM_CEMB_CB::WINDOW::CSetCallback;
    w->emblem = new_player(2, kEmblemSet, &kEmblemFile, 1);
    w->emblemChange = new_player(2, kChangeSet, &kChangeFile, 1);
    w->emblemCb = new CLUBROOM_CEMB_CB::EMBLEM_LL::CSetCallback;
    w->tex[kTextures] = -1;
}

void PreExec() {
    CEMB_WORK* w = W();
    for (CSprAnim* s : {w->window, w->emblem, w->emblemChange}) SSATPageMapping(s);
}

void Term() {
    CEMB_WORK* w = W();
    if (w == nullptr) return;
    MEMFree(w->task.entries);
    delete w->window;
    delete w->emblem;
    delete w->emblemChange;
    delete w->windowCb;
    delete w->emblemCb;
    w->flags &= ~F_ALIVE;
    mpCEmbTccWork = nullptr;
}

void PlaceThumb() {
    CEMB_WORK* w = W();
    // rows is the number of the last row, so the way from entry 23, the thumb's own place, to
    // entry 22 is split into that many steps. With 90 pixels and rows = 4, a cursor in row 2 gives
    // 90 / 4 * 2 = 45. A list of one row keeps the thumb at 0, which also avoids a division by
    // zero.
    const int rows = (w->count - 1) / kCols;
    const STRUC_LAYOUT* a = entry(22);
    const STRUC_LAYOUT* b = entry(23);
    w->thumb = rows >= 1 && a != nullptr && b != nullptr ? int(f32(a->y.get() - b->y.get()) / f32(rows) * f32(w->cursor / kCols)) : 0;
}

void CreateEmblemList() {
    CEMB_WORK* w = W();
    // 1.
    w->count = 0;
    // Table entries without data are skipped, so a place in w->list need not be the table number;
    // cursor and selected count in the list.
    for (int i = 0; i < kEntries; i++) {
        const MENU_TP_DATA::EmblemData* d = MENU_TP_DATA::GetEmblemData(i);
        if (d == nullptr) continue;
        CEMB_LIST_ITEM& e = w->list[w->count++];
        e.emblem = d->emblem;
        e.owned = Savedata_ChkUniformFlagFromTeamID(d->emblem, 2) ? 1 : 0;
        e.name = MESSGet(1, e.owned ? d->name : kLocked);
    }
    // 2. an emblem outside the table opens on entry 0
    w->opening = s16(g_Savedata_Usr.emblem.get());
    w->scroll = w->selected = w->cursor = 0;
    for (int i = 0; i < w->count; i++)
        if (w->list[i].emblem == w->opening) {
            w->selected = w->cursor = i;
            w->scroll = MenuWork_CalcScrollY(i, 0, w->count, kCols, kVisibleRows);
            break;
        }
    // 3.
    w->flags |= F_LIST;
    PlaceThumb();
}

// OK and Cancel count only while the help bar is in its shown loop; the cursor moves regardless. A
// button that is taken returns at once, so the cursor stays put on that frame.
void Accept(int user) {
    CEMB_WORK* w = W();
    // 1.
    if (HelpBar_IsDispLoop()) {
        if (IsButtonPushed_Cancel(user)) {
            // The loop comes off the stack before the closing task goes on, so nothing is left
            // once that one pops, and BstCEmbTask_Exec can report the end.
            T()->Pop(true);
            T()->Push(Task_Close, nullptr);
            SNDSeSysCANCEL(-1);
            return;
        }
        if (IsButtonPushed_OK(user)) {
            const CEMB_LIST_ITEM& e = w->list[w->cursor];
            if (!e.owned) {
                SNDSeSysBAD(-1);
                return;
            }
            // Confirming the emblem already in use only plays the sound. A new one goes to the
            // save data before the tasks are pushed, because Task_EmblemLoad looks up the texture
            // from there.
            if (w->cursor != w->selected) {
                g_Savedata_Usr.emblem = s16(e.emblem);
                w->selected = w->cursor;
                // The last task pushed runs first: the picture is loaded, then the change
                // animation plays with it, then the loop goes on.
                T()->Push(Task_Decide, nullptr);
                T()->Push(Task_EmblemLoad, nullptr);
            }
            SNDSeSysOK(-1);
            return;
        }
    }
    // 2.
    int c = w->cursor;
    if (MenuWork_CursorMove(&c, &klvwk.pad[user], w->count, kCols, 0, 0) && c != w->cursor) {
        w->scroll = MenuWork_CalcScrollY(c, w->scroll, w->count, kCols, kVisibleRows);
        w->cursor = c;
        if (w->flags & F_LIST) PlaceThumb();
        SNDSeSysCLICK(-1);
    }
}

// ---- task steps ----

void Task_EmblemLoad(int phase, void*) {
    CEMB_WORK* w = W();
    s32& page = w->tex[kTextures];
    if (phase == TASK_PHASE_START) {
        // The old picture is freed and both copies of its number are cleared, so the sprite
        // callback can't put a freed page into a part while the new one loads.
        if (page >= 1) {
            NSClubroomMenu::ChildMenu_TexFree(page);
            page = w->emblemCb->page = -1;
        }
        const int label = ClubroomManager::getBNXEmblemLL(g_Savedata_Usr.emblem.get());
        if (label >= 1) {
            const int held = TEXGetTPageToFlab(label);
            page = held >= 0 ? held : NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1);
        }
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    }
    // Without a picture there is nothing to wait for. Otherwise the callback gets the page only
    // when the loading is done and holds -1 until then.
    if (phase == TASK_PHASE_EXEC && (page < 1 || NSClubroomMenu::ChildMenu_TexSyncIsLoaded())) {
        w->emblemCb->page = page;
        T()->Pop(false);
    }
}

// Window slots are 0 opening, 1 shown, 2 closing. The emblem is split over two players:
// emblemChange plays the opening in slot 0 and a change in slot 1, emblem the steady loop in slot
// 0 and the closing in slot 1. Both opening animations must finish before the loops take over.
void Task_Open(int phase, void*) {
    CEMB_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        CreateEmblemList();
        TitleBar_Start(w->tex[kTitleTex], 0, 0);
        HelpBar_Start(kHelp);
        play(w->window, 0, w->layer + 1, kOnce, w->windowCb);
        play(w->emblemChange, 0, w->layer + 1, kOnce, w->emblemCb);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->window, 0) && stopped(w->emblemChange, 0)) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        end(w->window, 0);
        play(w->window, 1, w->layer + 1, kLoop, w->windowCb);
        end(w->emblemChange, 0);
        play(w->emblem, 0, w->layer + 1, kLoop, w->emblemCb);
    }
}

void Task_Loop(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) Accept(W()->user);
}

void Task_Decide(int phase, void*) {
    CEMB_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        end(w->emblem, 0);
        play(w->emblemChange, 1, w->layer + 1, kOnce, w->emblemCb);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->emblemChange, 1)) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        end(w->emblemChange, 1);
        play(w->emblem, 0, w->layer + 1, kLoop, w->emblemCb);
    }
}

void Task_Close(int phase, void*) {
    CEMB_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        TitleBar_Hide(false);
        HelpBar_Hide();
        end(w->window, 1);
        play(w->window, 2, w->layer + 1, kOnce, w->windowCb);
        end(w->emblem, 0);
        play(w->emblem, 1, w->layer + 1, kOnce, w->emblemCb);
    }
    if (phase == TASK_PHASE_EXEC && stopped(w->window, 2) && stopped(w->emblem, 1)) T()->Pop(false);
    if (phase == TASK_PHASE_END) {
        end(w->window, 2);
        end(w->emblem, 1);
        ClubroomManager* m = ClubroomManager::getInstance();
        // The room changes its texture only if the saved emblem differs from the one at the
        // opening: a change from 5 to 9 and back to 5 leaves the room as it was.
        if (g_Savedata_Usr.emblem.get() != w->opening && m != nullptr) m->changeEmblemTexture();
    }
}

// ---- drawing ----

void DrawEmblemList(int x, int y, int layer) {
    CEMB_WORK* w = W();
    // the name under the cursor
    if (const STRUC_LAYOUT* n = entry(20)) {
        char text[160];
        std::snprintf(text, sizeof text, "#Q10#I1%s", w->list[w->cursor].name);
        disp_zenRect_ot(text, x + n->x.get(), y + n->y.get() - 6, n->dw.get(), 80, layer + 5);
    }
    const STRUC_LAYOUT* icon = entry(28);
    for (int k = 0; k < kCols * kVisibleRows; k++) {
        // Cell k of the window shows list entry scroll * kCols + k and is placed by layout entry k
        // + 1. Drawing stops at the end of the list, so a short last row leaves empty places.
        const int i = w->scroll * kCols + k;
        if (i >= w->count) break;
        const STRUC_LAYOUT* cell = entry(k + 1);
        if (cell == nullptr) continue;
        const int cx = x + cell->x.get(), cy = y + cell->y.get();
        const CEMB_LIST_ITEM& e = w->list[i];
        // Pictures are cut by emblem number less one, so emblem 12 uses cut 11; a locked entry
        // takes cut 57 whatever its emblem is. A number outside the cut table draws no picture,
        // but the cell frame still appears.
        const int c = e.owned ? e.emblem - 1 : kLockedCut;
        if (icon != nullptr && c >= 0 && c < w->cutNum) {
            PRIM_SPR p{};
            p.col = 0x80808080u;
            p.pos[0][0] = s16(cx + icon->x.get()), p.pos[0][1] = s16(cy + icon->y.get());
            p.pos[1][0] = icon->dw.get(), p.pos[1][1] = icon->dh.get();
            // a rectangle: its texture coordinates as a rectangle too, so the picture stands upright
            p.tex = s16(w->tex[6]), p.layer = s16(layer + 3);
            set_tcut_to_uv(&w->cut[c], &p, 2);
            klvSetSprt(&p);
        }
        lot(i == w->selected ? 27 : 26, w->tex[i == w->selected ? 8 : 7], cx, cy, layer + 2);
        if (i == w->cursor) {
            // The pulse is half a sine wave repeated every 45 frames, since 4 * 45 = 180: alpha
            // starts at 0, is about 110 at frame 15 (60 degrees) and comes close to 128 in the
            // middle.
            const f32 a = 128.0f * std::sin(f32((4 * klvwk.frame_count) % 180) * 3.14159265f / 180.0f);
            lot(29, w->tex[9], cx, cy, layer + 4, u32(a < 0 ? 0 : a) << 24 | 0x808080u);
        }
    }
}

}  // namespace CLUBROOM_CEMB_TASK

int CLUBROOM_CEMB_CB::WINDOW::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                                             PRIM_SPR* prim) {
    using namespace CLUBROOM_CEMB_TASK;
    CEMB_WORK* w = mpCEmbTccWork;
    if (ud == nullptr || w == nullptr || ud->lRect[0] != 2) return 1;
    // the window's list is drawn without the sprite layer's move: placed as its texts are
    const int px = UtilityKit::PartTextX(int(x / 16)), py = int(y / 16), layer = prim != nullptr ? prim->layer : w->layer;
    for (int n : {17, 18, 19}) lot(n, w->tex[4], px, py, layer + 2);
    // Until CreateEmblemList has set F_LIST the window shows its fixed pieces alone, as the name
    // under the cursor would come from an entry not yet filled.
    if (w->flags & F_LIST) {
        for (const SBData& d : SBDataTbl) lot(d.entry, w->tex[2], px, py + (d.part == 0 ? w->thumb : 0), layer + 2);
        DrawEmblemList(px, py, layer);
    }
    return 1;
}

int CLUBROOM_CEMB_CB::EMBLEM_LL::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y,
                                                                f32, PRIM_SPR* prim) {
    if (ud == nullptr) return 1;
    if (ud->lRect[0] == 2) {
        char text[64];
        std::snprintf(text, sizeof text, "#Q10#I1#W%s", g_Savedata_Usr.team_name);
        // The text is centred on the part's position: the part's width, or 320 without one, is the
        // box, and half of it the shift to the left.
        const int w = prim != nullptr && prim->pos[1][0] > 0 ? prim->pos[1][0] : 320;
        ZENSetCArgb(0x80808080u);
        disp_zenRect_ot(text, int(x / 16) - w / 2, int(y / 16), w, 130, prim != nullptr ? prim->layer : 3858);  // its #W moves it
        ZENResCArgb();
        return 1;
    }
    if (ud->lRect[0] == 3) {
        if (prim != nullptr) prim->tex = s16(page);
        return 0;
    }
    return 1;
}

// ---- entry points ----

void NSClubroomMenu::BstCEmbTask_Init(int user, short layer) { CLUBROOM_CEMB_TASK::Init(user, layer); }

// Init has to come first, as the texture numbers go into its work area. The order is Init,
// RegistLoad, PreExec, Start, then Exec and Draw each frame, and Term at the end.
void NSClubroomMenu::BstCEmbTask_RegistLoad() {
    CLUBROOM_CEMB_TASK::CEMB_WORK* w = CLUBROOM_CEMB_TASK::mpCEmbTccWork;
    if (w == nullptr) return;
    for (int i = 0; i < CLUBROOM_CEMB_TASK::kTextures; i++)
        w->tex[i] = ChildMenu_TexSyncLoadEntry(CLUBROOM_CEMB_TASK::kTexLabels[i], -1);
    w->tex[CLUBROOM_CEMB_TASK::kTextures] = -1;
    w->emblemCb->page = -1;
}

void NSClubroomMenu::BstCEmbTask_PreExec() {
    if (CLUBROOM_CEMB_TASK::mpCEmbTccWork != nullptr) CLUBROOM_CEMB_TASK::PreExec();
}

void NSClubroomMenu::BstCEmbTask_Start() {
    CLUBROOM_CEMB_TASK::CEMB_WORK* w = CLUBROOM_CEMB_TASK::mpCEmbTccWork;
    if (w == nullptr) return;
    // Tasks left from an earlier run are dropped, then the new ones are pushed in reverse: the
    // emblem's picture loads first, the opening plays next, and the loop stays at the bottom until
    // Cancel.
    w->task.Clear();
    w->task.Push(CLUBROOM_CEMB_TASK::Task_Loop, nullptr);
    w->task.Push(CLUBROOM_CEMB_TASK::Task_Open, nullptr);
    w->task.Push(CLUBROOM_CEMB_TASK::Task_EmblemLoad, nullptr);
    MenuCsrPointer_Show(0, false);
}

// Gives 0 once the task stack is empty, which is how the select mode learns that the screen has
// closed. The tasks are updated before the players, so an animation that a task starts is stepped
// on the same frame.
int NSClubroomMenu::BstCEmbTask_Exec() {
    CLUBROOM_CEMB_TASK::CEMB_WORK* w = CLUBROOM_CEMB_TASK::mpCEmbTccWork;
    if (w == nullptr || w->task.IsEmpty()) return 0;
    w->task.Update();
    for (CSprAnim* s : {w->window, w->emblem, w->emblemChange})
        if (s->HasParts()) s->Exec(32, 0);
    return (w->flags & CLUBROOM_CEMB_TASK::F_ALIVE) ? 1 : 0;
}

void NSClubroomMenu::BstCEmbTask_Draw() {
    CLUBROOM_CEMB_TASK::CEMB_WORK* w = CLUBROOM_CEMB_TASK::mpCEmbTccWork;
    if (w == nullptr || w->task.IsEmpty()) return;
    for (CSprAnim* s : {w->window, w->emblem, w->emblemChange})
        if (s->HasParts()) s->Draw();
}

void NSClubroomMenu::BstCEmbTask_Term() { CLUBROOM_CEMB_TASK::Term(); }

// ---- the room's emblem select (manager mode 34) ----

void ClubroomMenu::loadRegistModeEmblem() { NSClubroomMenu::BstCEmbTask_RegistLoad(); }

// Sub-state 0 runs the screen, from its start on the first frame to the end of its tasks;
// sub-state 1 asks the manager for mode 35. The switch is taken from the manager, so without one
// nothing runs.
int ClubroomMenu::execModeSelEmblem() {
    ClubroomManager* m = ClubroomManager::getInstance();
    if (m == nullptr) return 0;
    UtilityKit::CModeSwitch& sw = m->m_menu.m_childSwitch;
    sw.update();
    if (sw.lMode == 0) {
        if (sw.lCount == 0) {
            NSClubroomMenu::BstCEmbTask_PreExec();
            NSClubroomMenu::BstCEmbTask_Start();
        }
        if (NSClubroomMenu::BstCEmbTask_Exec() == 0) sw.lNextMode = 1, sw.lNextParam = 0;
    } else if (sw.lMode == 1) {
        m->m_mode.lNextMode = 35, m->m_mode.lNextParam = 0;
    }
    return 0;
}

void ClubroomMenu::drawModeSelEmblem() { NSClubroomMenu::BstCEmbTask_Draw(); }
