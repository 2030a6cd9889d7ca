// The help bar: its work record, the task steps of its in, loop and out animations, the text id
// and its stack, and the part callback that draws the text.
#include "ui/HelpBar.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/file_res.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "library/wii_debug.h"

namespace HELPBAR {
namespace {

constexpr int kSpriteSet = 608;
constexpr int kFileLoop = 32799, kFileOut = 32800;
constexpr int kTexture = 30110;
constexpr int kLayer = 4113;
constexpr int kTextSize = 75;
constexpr int kPrefix = 4;  // control string in front of every help text
constexpr int kCallbackText = 1;
constexpr int kSideRoom = 16;  // pixels kept free at either edge of the screen
enum { SLOT_IN = 0, SLOT_LOOP = 1, SLOT_OUT = 2 };

WORK* pWork = nullptr;

// Help texts whose buttons differ between controllers: the Nunchuk's text, the Wii Remote held
// alone's and the Classic Controller's. Decide, cancel, setting and status are A, B, C, Z with a
// Nunchuk, 2, 1, A, B on the remote alone and a, b, x, y on the Classic Controller.
struct PAD_TEXT {
    s16 nunchuk, alone, classic;
};
constexpr PAD_TEXT kPadTexts[] = {
    {2626, 7110, 7116}, {2627, 7111, 7117}, {2628, 7112, 7118},  // the caravan map
    {2629, 7113, 7119}, {2630, 7114, 7120}, {2631, 7115, 7121},
    {749, 7912, 7913},
    {750, 7914, 7915},
    {2530, 7916, 7917},
    {2531, 7918, 7919},
    {806, 7800, 7801},
    {871, 7802, 7803},
    {872, 7804, 7805},
    {873, 7806, 7807},
    {874, 7808, 7809},
    {875, 7810, 7811},
    {876, 7812, 7813},
    {879, 7814, 7815},
    {880, 7816, 7817},
    {881, 7818, 7819},
    {882, 7820, 7821},
    {883, 7822, 7823},
    {884, 7824, 7825},
    {885, 7826, 7827},
    {886, 7828, 7829},
    {887, 7830, 7831},
    {888, 7832, 7833},
    {889, 7834, 7835},
    {973, 7836, 7837},
    {974, 7838, 7839},
    {975, 7840, 7841},
    {976, 7842, 7843},
    {977, 7844, 7845},
    {978, 7846, 7847},
    {981, 7848, 7849},
    {2558, 7850, 7851},
    {4811, 7852, 7853},
    {4813, 7854, 7855},
    {4815, 7856, 7857},
    {4945, 7858, 7859},
    {4946, 7860, 7861},
    {4947, 7862, 7863},
    {4948, 7864, 7865},
    {7316, 7866, 7867},
    {7317, 7868, 7869},
    {7348, 7870, 7871},
    {7349, 7872, 7873},
    {7350, 7874, 7875},
    {7352, 7876, 7877},
    {7400, 7878, 7879},
    {7466, 7880, 7881},
    {7467, 7882, 7883},
    {865, 7884, 7885},
    {893, 7886, 7887},
    {916, 7888, 7889},
    {2822, 7890, 7891},
    {2824, 7892, 7893},
    {3673, 7894, 7895},
    {4065, 7896, 7897},
    {4448, 7898, 7899},
    {4501, 7900, 7901},
    {4506, 7902, 7903},
    {4508, 7904, 7905},
    {4510, 7906, 7907},
    {4809, 7908, 7909},
    {7364, 7910, 7911},
};

// The controller type whose buttons the bar names: its user's, the remote alone while unknown.
int help_contype(int user) {
    if (user < 0 || user > 3 || app_wk.user_contype[user] < 0) return 0;
    return wiiConGetExtension(user);
}

CSprAnim* player() { return pWork->pSprAnim; }

bool ended(int slot) { return player()->SlotEnded(slot); }

void play_out() {
    player()->EndSsa(SLOT_IN);
    player()->EndSsa(SLOT_LOOP);
    player()->PlaySsa(SLOT_OUT, pWork->nOT, 0, 0, SSA_WIDE, pWork->pCb);
}

void Task_In(int phase, void*) {
    switch (phase) {
    case TASK_PHASE_START:
        player()->PlaySsa(SLOT_IN, pWork->nOT, 0, 0, SSA_WIDE, pWork->pCb);
        player()->EndSsa(SLOT_LOOP);
        player()->EndSsa(SLOT_OUT);
        pWork->bDispLoop = 0;
        break;
    case TASK_PHASE_EXEC:
        if (ended(SLOT_IN)) pWork->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        player()->EndSsa(SLOT_IN);
        player()->EndSsa(SLOT_OUT);
        player()->PlaySsa(SLOT_LOOP, pWork->nOT, 0, 0, SSA_WIDE | SSA_KEEP, pWork->pCb);
        pWork->bDispLoop = 1;
        break;
    }
}

// A save starting slides the bar out; it stays hidden until started or shown again.
void Task_Loop(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        if (SavingInfo_IsExec() == 1 && player()->SlotFlags(SLOT_LOOP) != 0) {
            pWork->pTask->Pop(false);
            pWork->bDisp = 0;
        }
    } else if (phase == TASK_PHASE_END) {
        play_out();
    }
}

void Task_Out(int phase, void*) {
    if (phase == TASK_PHASE_EXEC) {
        if (ended(SLOT_OUT)) pWork->pTask->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        pWork->bDisp = 0;
    }
}

void push_show() {
    pWork->pTask->Clear();
    pWork->pTask->Push(Task_Loop, nullptr);
    pWork->pTask->Push(Task_In, nullptr);
}

void create_work(bool load) {
    pWork = static_cast<WORK*>(MEMAlloc(sizeof(WORK), 8, MEMAREA_GWORK, 26));
    if (pWork == nullptr) return;
    std::memset(pWork, 0, sizeof(WORK));
    pWork->nStackIdx = ID_STACK;
    pWork->nOT = kLayer;
    pWork->pTask = new cTASK;
    pWork->pTask->Create(ID_STACK);
    pWork->pSprAnim = new (MEMAlloc(sizeof(CSprAnim), 8, MEMAREA_GWORK, 26)) CSprAnim;
    pWork->pSprAnim->SSA_alloc(load ? 3 : 0);
    if (load) {
        SSALoadSet2(pWork->pSprAnim, SLOT_IN, kSpriteSet);
        SSALoadSub(pWork->pSprAnim, SLOT_LOOP, kFileLoop);
        SSALoadSub(pWork->pSprAnim, SLOT_OUT, kFileOut);
    }
    pWork->pCb = new (MEMAlloc(sizeof(CSetCallback), 8, MEMAREA_GWORK, 26)) CSetCallback;
    if (load && TEXGetTPageToFlab(kTexture) < 0) MenuTEXLoad_Alloc(kTexture);
}

// A text wider than the screen (a long help on a 4:3 screen) has its characters narrowed until it
// fits between the edges, rather than being cut at both; the button icons keep their size.
void fit_to_screen(char* text, size_t size) {
    const int room = (klvwk.w2d - 2 * kSideRoom) * 16;
    const int width = disp_zenf(text, ZEN_MEASURE_X, 0, kTextSize * 10);
    if (width <= room || width <= 0) return;
    const char* prefix = MESSGet(0, kPrefix);
    const std::string body = text + std::strlen(prefix);
    for (int narrow = int(s64(room) * 100 / width); narrow > 10; narrow--) {
        const std::string fitted = std::string(prefix) + "#u" + std::to_string(narrow) + "#=" + body;
        if (fitted.size() >= size) return;
        std::memcpy(text, fitted.c_str(), fitted.size() + 1);
        if (disp_zenf(text, ZEN_MEASURE_X, 0, kTextSize * 10) <= room) return;
    }
}

}  // namespace

int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long y, f32, PRIM_SPR*) {
    if (ud == nullptr || ud->lRect[0] != kCallbackText || pWork == nullptr) return 0;
    char text[512];
    std::snprintf(text, sizeof text, "%s%s%s", MESSGet(0, kPrefix), MESSGet(1, ShownTextId()),
                  pWork->bAddText ? pWork->szAddText : "");
    fit_to_screen(text, sizeof text);
    ZENSetBtnHelpUser(pWork->nUser);
    disp_zenCX_ot(text, int(y / 16), kTextSize, pWork->nOT + 1);
    return 1;
}

const WORK* GetWork() { return pWork; }

int ShownTextId() { return pWork != nullptr ? HelpBar_PadText(pWork->pCb->nTextId, help_contype(pWork->nUser)) : 0; }

void InitWithoutData() {
    if (pWork == nullptr) create_work(false);
}

}  // namespace HELPBAR

using HELPBAR::pWork;

void HelpBar_Init() {
    if (pWork == nullptr) HELPBAR::create_work(true);
}

void HelpBar_Term() {
    if (pWork != nullptr && pWork->pTask != nullptr) {
        MEMFree(pWork->pTask->entries);
        delete pWork->pTask;
    }
    pWork = nullptr;  // the rest is the work pool's
}

// Every call below does nothing before HelpBar_Init: programs that never made the bar (the match)
// still call it.
void HelpBar_Exec() {
    if (pWork == nullptr) return;
    pWork->pTask->Update();
    pWork->pSprAnim->Exec(klvwk.frame_step, 0);
}

void HelpBar_Draw() {
    if (pWork != nullptr) pWork->pSprAnim->Draw();
}

void HelpBar_Start(int textId) {
    if (pWork == nullptr) return;
    HELPBAR::push_show();
    pWork->pCb->nTextId = textId;
    pWork->nStackIdx = HELPBAR::ID_STACK;
    pWork->bDispLoop = 0;
    pWork->bAddText = 0;
    pWork->bDisp = 1;
    pWork->nOT = HELPBAR::kLayer;
}

void HelpBar_Show() {
    if (pWork == nullptr) return;
    HELPBAR::push_show();
    pWork->bDisp = 1;
}

void HelpBar_Hide() {
    if (pWork == nullptr) return;
    pWork->pTask->Clear();
    if (!pWork->bDisp) return;
    HELPBAR::play_out();
    pWork->pTask->Push(HELPBAR::Task_Out, nullptr);
}

void HelpBar_Stop() {
    if (pWork == nullptr) return;
    for (int s = 0; s < 3; s++) pWork->pSprAnim->EndSsa(s);
}

int HelpBar_SetTextID(int id) {
    if (pWork == nullptr) return 0;
    const int before = pWork->pCb->nTextId;
    pWork->pCb->nTextId = id;
    return before;
}

int HelpBar_GetTextID() { return pWork != nullptr ? pWork->pCb->nTextId : 0; }

void HelpBar_Push(int id) {
    if (pWork == nullptr) return;
    if (pWork->nStackIdx <= 0) {
        cprintf("HelpBar_Push: the id stack is full, %d refused\n", id);
        return;
    }
    pWork->aIdStack[--pWork->nStackIdx] = pWork->pCb->nTextId;
    pWork->pCb->nTextId = id;
}

void HelpBar_Pop() {
    if (pWork == nullptr) return;
    if (pWork->nStackIdx >= HELPBAR::ID_STACK) {
        cprintf("HelpBar_Pop: the id stack is empty\n");
        return;
    }
    pWork->pCb->nTextId = pWork->aIdStack[pWork->nStackIdx++];
}

void HelpBar_AddText(int id) {
    if (pWork == nullptr) return;
    const char* text = id >= 1 ? MESSGet(1, id) : "";
    if (text[0] == 0) {
        pWork->bAddText = 0;
        return;
    }
    std::snprintf(pWork->szAddText, sizeof pWork->szAddText, "%s", text);
    pWork->bAddText = 1;
}

int HelpBar_SetUser(int user) {
    if (pWork == nullptr) return 0;
    const int before = pWork->nUser;
    pWork->nUser = user;
    return before;
}

int HelpBar_GetUser() { return pWork != nullptr ? pWork->nUser : 0; }

void HelpBar_SetOT(int ot) {
    if (pWork != nullptr) pWork->nOT = ot;
}

int HelpBar_IsDisp() { return pWork != nullptr ? pWork->bDisp : 0; }
int HelpBar_IsDispLoop() { return pWork != nullptr ? pWork->bDispLoop : 0; }

int HelpBar_PadText(int id, int contype) {
    for (const HELPBAR::PAD_TEXT& t : HELPBAR::kPadTexts) {
        if (t.nunchuk != id) continue;
        return contype == 1 ? id : contype == 2 ? t.classic : t.alone;
    }
    return id;
}

int HelpBar_UserText(int id, int user) { return HelpBar_PadText(id, HELPBAR::help_contype(user)); }
