// The training how-to-play window: an opening, a standing loop that Cancel (and outside the training
// programs Setting) ends, and a closing; its two panels are drawn at the parts' places.
#include "menu/MenuTrainingTutorial.h"

#include <initializer_list>

#include "app/file.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"
#include "ui/MenuWork.h"

namespace MENU_TRAININGTUTORIAL {

// Made by TrainingTutorial_Init, deleted and cleared by TrainingTutorial_Term; the functions
// called in between test it for null first.
CMenuTrainingTutorial* g_pTrainingTutorial;

namespace {

constexpr int kSet = 1664;
constexpr int kLayout = 30416;
constexpr int kAnim[3] = {33854, 33855, 33856};
constexpr u32 kPlayHold = SSA_WIDE | SSA_KEEP, kPlayLoop = SSA_WIDE | SSA_LOOP;
constexpr int kTitleExplain = 4230, kTitleControls = 4231;
constexpr u32 kTitleColour = 0x80763100u, kOffColour = 0x80404040u;
constexpr int kIconPage = 10;
constexpr s32 k43Offset = 1696;
// Message numbers run in fours per game: the explanation, then the three control lines that
// manual() finds. Game 1 has 4245, and manual(1, 0) to manual(1, 2) give 4246 to 4248.
const int szExpains[9] = {4241, 4245, 4249, 4253, 4257, 4261, 4265, 4269, 4273};
const s8 saPadSet[3][4] = {{45, 29, 9, 10}, {46, 21, 3, 2}, {47, 53, 0, 1}};
const s8 rowOn[3] = {1, 1, 1};

int manual(long game, int line) { return 4242 + 4 * int(game) + line; }

CMenuTrainingTutorial* self(void* w) { return static_cast<CMenuTrainingTutorial*>(w); }

void Task_Open(int phase, void* w) {
    CMenuTrainingTutorial* t = self(w);
    if (phase == TASK_PHASE_START) {
        t->SetVisible(true);
        t->SetAnime(0, kPlayHold);
    }
    if (phase == TASK_PHASE_EXEC && !t->IsExec(0)) t->pTask->Pop(false);
}

void Task_Loop(int phase, void* w) {
    CMenuTrainingTutorial* t = self(w);
    if (phase == TASK_PHASE_START) t->SetAnime(1, kPlayLoop);
    if (phase != TASK_PHASE_EXEC) return;
    if (IsButtonPushed_Cancel(0) || (cur_maph != 5 && IsButtonPushed_Setting(0))) {
        SNDSeSysCANCEL(0);
        t->pTask->Pop(false);
    }
}

// Hides the window in its END phase, after which Exec and Draw return early; with this last step
// popped the stack is empty, which is what IsClosed reports.
void Task_Close(int phase, void* w) {
    CMenuTrainingTutorial* t = self(w);
    if (phase == TASK_PHASE_START) t->SetAnime(2, kPlayHold);
    if (phase == TASK_PHASE_EXEC && !t->IsExec(2)) t->pTask->Pop(false);
    if (phase == TASK_PHASE_END) t->SetVisible(false);
}

}  // namespace

// The base component owns the window's task stack and frees it.
CMenuTrainingTutorial::CMenuTrainingTutorial() : CSSMenuComponent(nullptr, 3) {
    for (short& s : sThumb) s = -1;
}

CMenuTrainingTutorial::~CMenuTrainingTutorial() = default;

void CMenuTrainingTutorial::Load() {
    // The set's first label is its sprite file; its two textures follow.
    const be<s32>* list = TEXListGet(kSet);
    for (int k = 0; list != nullptr && list[0] != 0 && list[k + 1] != 0 && k < 2; k++) {
        // With a base, the textures take fixed pages: the default 158 gives 158 and 159. With base
        // 0, MenuTEXLoad_Alloc returns the page. Either way lOwnTex keeps the number, for the
        // frame sprites and for Term to free.
        if (sTexBase != 0) {
            TEXLoad(list[k + 1], sTexBase + k);
            lOwnTex[k] = sTexBase + k;
        } else {
            lOwnTex[k] = MenuTEXLoad_Alloc(list[k + 1]);
        }
    }
    pLayout = LOLoad(kLayout, &nLayoutRows);
    for (int s = 0; s < 3; s++) SSALoadSub(this, s, kAnim[s]);
    SSASetTPage(this, kSet);
    SetCallback(this);
    // Room for exactly the three steps Init pushes.
    pTask->Create(3);
    SetVisible(false);
}

// The stack runs from the top, so the push order is the reverse of the play order: open, loop,
// close. Clearing first lets a window stopped halfway start again from its opening.
void CMenuTrainingTutorial::Init() {
    lGame = 0;
    pTask->Clear();
    pTask->Push(Task_Close, this);
    pTask->Push(Task_Loop, this);
    pTask->Push(Task_Open, this);
}

// Handles only parts whose lRect[0] is 0; lRect[1] chooses the explanation panel (0) or the
// controls panel. Returns 1 when it has drawn a panel itself and 0 otherwise.
int CMenuTrainingTutorial::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                            PRIM_SPR*) {
    if (ud == nullptr || ud->lRect[0] != 0 || pLayout == nullptr) return 0;
    const int layer = int(lOT) + 1;
    // Sprites carry the 4:3 shift themselves; texts take it here.
    const long tx = x - (klvwk.wide ? 0 : k43Offset);
    auto cell = [&](int i) -> STRUC_LAYOUT* { return u32(i) < nLayoutRows ? &pLayout[i] : nullptr; };
    const int panel = ud->lRect[1] == 0 ? 11 : 0;
    STRUC_LAYOUT* origin = cell(panel);
    if (origin == nullptr) return 0;
    // How far the animated part stands from the layout's own place, in whole pixels: a part at x
    // 3200 with origin x 150 gives dx = 200 - 150 = 50. Adding it to a layout cell makes the cell
    // follow the animation.
    const int dx = int(x / 16) - origin->x, dy = int(y / 16) - origin->y;
    auto text_at = [&](int i, const char* text, int size, bool centred, u32 colour) {
        STRUC_LAYOUT* c = cell(i);
        if (c == nullptr) return;
        int px = int(tx) + (c->x - origin->x) * 16, py = int(y) + (c->y - origin->y) * 16;
        ZENSetOT(layer);
        if (colour != 0) ZENSetCArgb(colour);
        // Half the room left in the cell: dw 200 is 3200 sixteenths, so a text 2000 wide moves 600
        // to the right.
        if (centred) px += (c->dw * 16 - disp_zenf(text, ZEN_MEASURE_X, 0, size * 10)) / 2;
        disp_zenf(text, px, py, size * 10);
        if (colour != 0) ZENResCArgb();
    };
    const int frameTex = lOwnTex[1] > 0 ? int(lOwnTex[1]) : -1;
    if (panel == 11) {
        MenuWork_DrawSprite(cell(12), sThumb[lGame], int(lOT), dx, dy, 0, 0, false);
        text_at(13, MESSGet(1, szExpains[lGame]), 83, false, 0);
        text_at(14, MESSGet(1, kTitleExplain), 83, true, kTitleColour);
        return 1;
    }
    // Cells 15 to 21 describe one controls row; it is drawn three times, moved by the distance
    // from cell 15 to cells 4, 5 and 6. A row cell 40 pixels below cell 15 gives ry = dy + 40.
    for (int r = 0; r < 3; r++) {
        STRUC_LAYOUT* row = cell(4 + r);
        STRUC_LAYOUT* base = cell(15);
        if (row == nullptr || base == nullptr) continue;
        const int rx = dx + row->x - base->x, ry = dy + row->y - base->y;
        for (int i = 0; i < 4; i++) {
            KLV_TEXCUT* cut = app_wk.tcut_res[0] && saPadSet[r][i] < app_wk.tcut_res_num[0] ? &app_wk.tcut_res[0][saPadSet[r][i]] : nullptr;
            MenuWork_DrawSprite(cell(18 + i), cut, kIconPage, int(lOT), rx, ry, kOffColour, rowOn[r] ? 0 : 1, false);
        }
        for (int f : {17, 16, 15}) MenuWork_DrawSprite(cell(f), frameTex, int(lOT), rx, ry, 0, 0, false);
    }
    for (int i = 0; i < 3; i++) text_at(8 + i, MESSGet(1, manual(lGame, i)), 75, false, 0);
    text_at(7, MESSGet(1, kTitleControls), 83, true, kTitleColour);
    for (int f : {3, 2, 1}) MenuWork_DrawSprite(cell(f), frameTex, int(lOT), dx, dy, 0, 0, false);
    return 1;
}

void TrainingTutorial_Init(short texBase, short layer) {
    CMenuTrainingTutorial* t = g_pTrainingTutorial = new CMenuTrainingTutorial;
    t->SetOT(u32(layer));
    // Load reads sTexBase, so it has to be set first.
    t->sTexBase = texBase;
    t->Load();
    t->Init();
}

void TrainingTutorial_SetThumbnail(long game, short page) {
    if (g_pTrainingTutorial != nullptr && game >= 0 && game < 9) g_pTrainingTutorial->sThumb[game] = page;
}

void TrainingTutorial_Start(long game) {
    CMenuTrainingTutorial* t = g_pTrainingTutorial;
    if (t == nullptr) return;
    t->Init();
    // Set after Init, which resets lGame to 0. The range check keeps lGame a valid index for
    // sThumb and szExpains in the callback.
    t->lGame = game >= 0 && game < 9 ? game : 0;
    t->SetVisible(true);
}

void TrainingTutorial_Exec() {
    CMenuTrainingTutorial* t = g_pTrainingTutorial;
    if (t == nullptr || !t->bVisible) return;
    t->pTask->Update();
    t->AllExec();
}

void TrainingTutorial_Draw() {
    CMenuTrainingTutorial* t = g_pTrainingTutorial;
    if (t == nullptr || !t->bVisible) return;
    t->AllDraw();
    PRIM_SPR p{};
    p.col = 0x40000000u;
    p.attr = 0x21;
    p.tex = -1;
    p.layer = s16(t->lOT);
    p.pos[1][0] = klvwk.w2d;
    p.pos[1][1] = 480;
    klvSetSprt(&p);
}

// False when there is no window. It is also false between TrainingTutorial_Init and the first
// Start, since Init has already filled the stack and Exec leaves a hidden window alone.
bool TrainingTutorial_IsClosed() {
    CMenuTrainingTutorial* t = g_pTrainingTutorial;
    return t != nullptr && (t->pTask == nullptr || t->pTask->IsEmpty());
}

void TrainingTutorial_Term() {
    CMenuTrainingTutorial* t = g_pTrainingTutorial;
    if (t == nullptr) return;
    // Entries still 0 hold no page and are skipped. The numbers live in the object, so this comes
    // before the delete.
    for (long p : t->lOwnTex)
        if (p > 0) TEXFree(int(p));
    delete t;
    g_pTrainingTutorial = nullptr;
}

}  // namespace MENU_TRAININGTUTORIAL
