// The save-slot select program and screen: scene frame, start-up, results and shut-down.
#include "scene/SelectSavedata.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/debug.h"
#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "scene/mapsys.h"
#include "ui/MenuBG.h"
#include "ui/MenuCsrPointer.h"
#include "ui/Popup.h"

namespace SELECTSAVEDATA {

// Lets the user pick one of four save slots and acts on the choice, either at start-up over a 3D
// scene or in load mode over the menu background. The data step creates TEMP with the mode and a
// task stack, and the loader then builds WORK, which depends on that mode. The top-loop step
// stacks the tasks, the main task leaves its outcome in the flags of WORK, and
// Result_SelectSavedata turns them into saves, fades and a map change. Clean-up releases what was
// built for the mode in use.
WORK* gpMSSWork;
// Set in the data step and nulled at the end of clean-up, so it spans the life of gpMSSWork.
TEMP* gpSelectSavedataTemp;

// Only hours below 10 get the leading space. Minutes always have two digits at least: 12 hours and
// 7 minutes end in 07.
void FormatPlayTime(char* out, int size, int hours, int minutes) {
    // full-width space and colon (Shift-JIS)
    if (hours < 10) std::snprintf(out, size_t(size), "\x81\x40%d\x81\x46%02d", hours, minutes);
    else if (hours < 100) std::snprintf(out, size_t(size), "%2d\x81\x46%02d", hours, minutes);
    else std::snprintf(out, size_t(size), "%d\x81\x46%02d", hours, minutes);
}

// Replaces the first %d only and copies the rest unchanged, further % signs included: "No.%d of
// %d" with 3 gives "No.3 of %d". A size of zero or less writes nothing; otherwise the text is cut
// to fit and terminated. With size 5, "No.%d" and 12 give "No.1".
void FormatOneNumber(char* out, int size, const char* format, int n) {
    if (size <= 0) return;
    int o = 0;
    bool done = false;
    for (const char* p = format; *p != 0 && o < size - 1; p++) {
        if (!done && p[0] == '%' && p[1] == 'd') {
            char num[16];
            std::snprintf(num, sizeof num, "%d", n);
            for (const char* q = num; *q != 0 && o < size - 1; q++) out[o++] = *q;
            done = true;
            // Steps onto the d; the loop's own increment then passes it.
            p++;
            continue;
        }
        out[o++] = *p;
    }
    out[o] = 0;
}

namespace {

constexpr int kLayerPopup = 4112;
constexpr int kLayerWindow = 3855;
constexpr int kLayout = 30498;
constexpr int kCutFace = 30494;
constexpr int kCutEmblem = 32521;
constexpr int kSet = 1183;
// The order fixes the animation numbers in pBoard, as the files are loaded by index.
constexpr int kBoardFiles[6] = {33373, 33374, 33375, 33376, 33377, 33378};
constexpr int kFaceFiles[2] = {33498, 33499};
// The position is the texture's index in WORK's tex array. At TEX_TITLE load mode uses 30497
// instead.
constexpr int kTextures[9] = {30495, 30237, 30493, 30117, 30496, 30435, 30436, 30444, 30445};

// Only the first nLines entries of lines are read; twoChoices adds the second answer.
struct POPUP_DEF {
    int lines[3];
    int nLines;
    bool twoChoices;
};
// cancel, new, delete, delete again, load, tutorial, name notice, copy notice, copy error
constexpr POPUP_DEF kPopups[POP_NUM] = {
    {{217, 218}, 2, true}, {{220, 221}, 2, true}, {{222, 223}, 2, true}, {{738, 739}, 2, true},
    {{224, 225}, 2, true}, {{127, 128, 129}, 3, true}, {{229}, 1, false}, {{734, 735}, 2, false},
    {{727}, 1, false},
};

cPopup* make_popup(int k, bool loadMode) {
    // A failed allocation gives null, which is stored as it is in the popup array; deleting it in
    // Term has no effect.
    cPopup* p = new (std::nothrow) cPopup;
    if (p == nullptr) return nullptr;
    const POPUP_DEF& d = kPopups[k];
    // Room is taken for the text lines and two choices. A notice with one choice, or the shorter
    // cancel text of load mode, leaves an item unused.
    p->alloc(d.nLines + 2, kLayerPopup);
    if (k == POP_CANCEL && loadMode) {
        p->add_item(0, 219, 0);
    } else {
        for (int i = 0; i < d.nLines; i++) p->add_item(0, d.lines[i], 0);
    }
    p->add_item(1, 2528, POPUP_CHOICE);
    if (d.twoChoices) p->add_item(2, 2529, POPUP_CHOICE);
    return p;
}

// An emblem the save file names, kept inside the team table (a damaged slot must not stop the screen).
int slot_emblem_team(int slot) {
    int e = Savedata_GetSavedata_Emblem(slot);
    if (e < 1 || e >= app_wk.team_info_num) e = 1;
    return e;
}

// The nine plates take layout rows 4 to 12.
void prepare_plates(WORK* w) {
    for (int i = 0; i < 9; i++) {
        PRIM_SPR& p = w->plate[i];
        std::memset(&p, 0, sizeof p);
        const int row = 4 + i;
        // A row the layout lacks leaves its sprite zeroed by the memset above.
        if (w->pLayout == nullptr || u32(row) >= w->layoutRows) continue;
        const STRUC_LAYOUT& l = w->pLayout[row];
        p.col = 0x80808080;
        p.attr = SPR_WIDE;
        p.tex = s16(w->tex[TEX_FRAME]);
        p.layer = 3847;
        p.pos[0][0] = l.x;
        p.pos[0][1] = l.y;
        p.pos[1][0] = l.dw;
        p.pos[1][1] = l.dh;
        // Texture coordinates and sizes are stored times 16: a tu of 10 becomes 160.
        p.uv[0][0] = s16(l.tu * 16);
        p.uv[0][1] = s16(l.tv * 16);
        p.uv[1][0] = s16(l.w * 16);
        p.uv[1][1] = s16(l.h * 16);
    }
}

}  // namespace

}  // namespace SELECTSAVEDATA

using namespace SELECTSAVEDATA;

// Before the data step and after clean-up there is no TEMP, and the answer is false.
bool SelectSavedata_IsLoadMode() { return gpSelectSavedataTemp != nullptr && gpSelectSavedataTemp->loadMode != 0; }

void MenuSelectSavedata_Init() {
    const bool loadMode = SelectSavedata_IsLoadMode();
    WORK* w = gpMSSWork = static_cast<WORK*>(gwork_alloc(sizeof(WORK), 32));
    // The clearing must precede the placement news below, or it would wipe what the constructors
    // set.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    new (&w->cbPlate) SSCB::MENU_PLATE::CSetCallback;
    new (&w->cbIcon) SSCB::SAVEICON::CSetCallback;
    w->pTask = new cTASK;
    w->pTask->Create(8);
    new (&w->nameWin) stNameWindow{};
    new (&w->faceWin) stFaceSelectWindow{};
    w->nameWin.init(stNameWindow::MODE_USER, "", 0);
    w->nameWin.setOT(kLayerWindow);
    w->faceWin.init();
    w->faceWin.ot = kLayerWindow;
    for (int k = 0; k < POP_NUM; k++) w->popup[k] = make_popup(k, loadMode);
    MenuCsrPointer_Init(false);
    for (int i = 0; i < 9; i++) {
        const int label = i == TEX_TITLE && loadMode ? 30497 : kTextures[i];
        w->tex[i] = MenuTEXLoad_Alloc(label);
    }
    for (int s = 0; s < 4; s++) {
        // -1 stands for no emblem and stays for slots not in use, or when the team table is
        // missing.
        w->tex[TEX_EMBLEM + s] = -1;
        w->slot[s].emblem = -1;
        if (!Savedata_IsSavedataUse(s) || app_wk.team_info == nullptr) continue;
        w->tex[TEX_EMBLEM + s] = MenuTEXLoad_Alloc(GetTeamIDToEmblem(slot_emblem_team(s)));
        w->slot[s].emblem = w->tex[TEX_EMBLEM + s];
    }
    w->pBoard = new CSprAnim;
    w->pBoard->SSA_alloc(6);
    SSASetTPage(w->pBoard, kSet);
    for (int i = 0; i < 6; i++) SSALoadSub(w->pBoard, i, kBoardFiles[i]);
    w->pFace = new CSprAnim;
    w->pFace->SSA_alloc(2);
    for (int i = 0; i < 2; i++) SSALoadSub(w->pFace, i, kFaceFiles[i]);
    w->pLayout = LOLoad(kLayout, &w->layoutRows);
    w->cutFaceNum = TCLoad(kCutFace, &w->pCutFace, nullptr);
    w->cutEmblemNum = TCLoad(kCutEmblem, &w->pCutEmblem, nullptr);
    // Reads the layout and the frame texture, so both have to be loaded by now.
    prepare_plates(w);
    for (SLOT& s : w->slot) s.x = -640;
    w->faceX = 852;
}

// Does nothing when the work was never built or is already gone.
void MenuSelectSavedata_Term() {
    WORK* w = gpMSSWork;
    if (w == nullptr) return;
    if (w->pTask != nullptr) {
        // The stack's entries are freed separately, before the object that points to them.
        MEMFree(w->pTask->entries);
        delete w->pTask;
    }
    w->nameWin.term();
    w->faceWin.term();
    for (cPopup*& p : w->popup) {
        delete p;
        p = nullptr;
    }
    delete w->pBoard;
    delete w->pFace;
    MenuCsrPointer_Term();
    gpMSSWork = nullptr;
}

int MenuSelectSavedata_GetResult() {
    const WORK* w = gpMSSWork;
    if (w == nullptr) return 0;
    const u16 f = w->flags;
    // While the main flag is up the outcome is still open and reads as 0, whatever other flags are
    // set.
    if (f & MSSF_MAIN) return 0;
    if (f & MSSF_CANCEL) return -1;
    // Tested before the tutorial flags: a new user who also wants the tutorial gives 1, and the
    // caller asks MenuSelectSavedata_IsTutorial for the rest.
    if (f & MSSF_NEWUSER) return 1;
    if (f & MSSF_LOAD) return 2;
    if (f & MSSF_NO_TUTORIAL) return 3;
    if (f & MSSF_TUTORIAL) return 4;
    return 0;
}

bool MenuSelectSavedata_IsTutorial() { return gpMSSWork != nullptr && (gpMSSWork->flags & MSSF_TUTORIAL) != 0; }
int MenuSelectSavedata_GetSelectedUser() { return gpMSSWork != nullptr ? gpMSSWork->cursor : 0; }
// Needs the work to exist, unlike the two queries above. The pointer leads into the work, so use
// the name before MenuSelectSavedata_Term.
const char* MenuSelectSavedata_GetNewName() { return gpMSSWork->slot[gpMSSWork->cursor].name; }
int MenuSelectSavedata_GetNewFace() { return gpMSSWork->slot[gpMSSWork->cursor].face; }

namespace {

// Acts in the start phase alone, so the change is requested once and not again on later updates.
void Task_GotoMainmenu(int phase, void*) {
    if (phase == TASK_PHASE_START) MCHGSet(2, 7, 11);
}
void Task_GotoTutorial(int phase, void*) {
    if (phase == TASK_PHASE_START) MCHGSet(2, 15, 43);
}
// Goes back to the map the program came from.
void Task_GotoTitle(int phase, void*) {
    if (phase == TASK_PHASE_START) MCHGSet(last_maph, last_mapl, 43);
}

}  // namespace

// The work pointer is the task stack itself, which lets this task replace itself with its
// successors.
void Result_SelectSavedata(int phase, void* work) {
    cTASK* t = static_cast<cTASK*>(work);
    if (phase == TASK_PHASE_START) app_wk.fadeout_frames = 60;
    if (phase != TASK_PHASE_EXEC) return;
    // Popped before anything is pushed; done afterwards, the pop would hit a new task instead of
    // this one.
    t->Pop(true);
    const int cursor = MenuSelectSavedata_GetSelectedUser();
    switch (MenuSelectSavedata_GetResult()) {
    case 1:
        // The new user's data is set up and stored under the chosen slot before the save task is
        // pushed.
        Savedata_InitUsrData(MenuSelectSavedata_GetNewName(), MenuSelectSavedata_GetNewFace());
        g_Savedata.sys.cur_slot = s8(cursor);
        Savedata_UpdateUsr(cursor);
        // Tasks run from the top of the stack, so they are pushed in reverse: fade out, save, then
        // change the map.
        t->Push(MenuSelectSavedata_IsTutorial() ? Task_GotoTutorial : Task_GotoMainmenu, t);
        t->Push(Savetask_StartSaveOneTime, t);
        t->Push(Task_FadeOut, t);
        break;
    case 2:
        Savedata_SetUsr(cursor);
        t->Push(Task_GotoMainmenu, t);
        t->Push(Task_FadeOut, t);
        break;
    // Results 3 and 4 go on without touching the user data or starting a save.
    case 3:
        t->Push(Task_GotoMainmenu, t);
        t->Push(Task_FadeOut, t);
        break;
    case 4:
        t->Push(Task_GotoTutorial, t);
        t->Push(Task_FadeOut, t);
        break;
    default:
        // Cancel (-1) and an open outcome (0) both arrive here. Load mode goes straight back to
        // map 2/14, where it was entered, without a fade task.
        if (SelectSavedata_IsLoadMode()) {
            MCHGSet(2, 14, 7);
        } else {
            t->Push(Task_GotoTitle, t);
            t->Push(Task_FadeOut, t);
        }
        break;
    }
}

void thDataLoad_SelectSavedata() {
    const bool loadMode = SelectSavedata_IsLoadMode();
    // The cache block stays open across the whole load and is closed after the last part.
    klvMcbOpen(0x3F0021);
    Savedata_LoadUsrDataResource();
    if (loadMode) MenuBG_Init(0);
    HelpBar_Init();
    TitleBar_Init();
    MenuSelectSavedata_Init();
    if (!loadMode) MenuSelectSavedata_3D_Init();
    klvMcbClose();
}

void mpprg_selectsavedata(int step) {
    // Null on the first step; the data step therefore assigns t again before using it.
    TEMP* t = gpSelectSavedataTemp;
    switch (step) {
    case MAPPRG_DATASET:
        t = gpSelectSavedataTemp = static_cast<TEMP*>(gwork_alloc(sizeof(TEMP), 32));
        std::memset(static_cast<void*>(t), 0, sizeof *t);
        t->task.Create(8);
        // Arriving from map 2/14 means load mode. It is settled before the loader is set, since
        // the loader and the screen's Init ask for it.
        t->loadMode = last_maph == 2 && last_mapl == 14 ? 1 : 0;
        app_wk.loader_a = thDataLoad_SelectSavedata;
        SNDLoadSEGrpMenu();
        SNDLoadSEGrpMatch();
        break;
    case MAPPRG_TOPLOOP:
        t->task.Clear();
        if (t->loadMode) {
            MenuBG_TopLoop();
            // The last push runs first: the bands appear, the screen runs, the bands leave, and
            // the result is handled.
            t->task.Push(Result_SelectSavedata, &t->task);
            t->task.Push(MenuBG_Task_DisappearOBI, &t->task);
            t->task.Push(MenuSelectSavedata_MainTask, &t->task);
            t->task.Push(MenuBG_Task_AppearOBI, &t->task);
        } else {
            MenuSelectSavedata_3D_TopLoop();
            t->task.Push(Result_SelectSavedata, &t->task);
            t->task.Push(MenuSelectSavedata_MainTask, &t->task);
            SNDBgmPlaySavedata();
        }
        app_wk.flag |= APPF_HOME_OK;
        break;
    case MAPPRG_EXEC:
        // Once a map change is flagged, neither the tasks nor the screen are advanced.
        if (app_wk.flag & APPF_MCHG) break;
        t->task.Update();
        if (t->loadMode) MenuBG_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        MenuSelectSavedata_Exec();
        break;
    case MAPPRG_DRAW:
        // the screen goes on while the library holds the logic steps
        if (klvwk.pause_a != 0) t->task.Update();
        if (t->loadMode) MenuBG_Draw();
        else MenuSelectSavedata_3D_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        MenuSelectSavedata_Draw();
        break;
    case MAPPRG_CLEANUP:
        // Mirrors the loader: the menu background belongs to load mode, the 3D scene to the other.
        if (t->loadMode) MenuBG_Term();
        HelpBar_Term();
        TitleBar_Term();
        if (!t->loadMode) MenuSelectSavedata_3D_Term();
        MenuSelectSavedata_Term();
        Savedata_ReleaseUsrDataResource();
        // TEMP's stack is embedded and no destructor is run for it here, so its entries are freed
        // by hand.
        MEMFree(t->task.entries);
        gpSelectSavedataTemp = nullptr;
        break;
    default: break;
    }
}
