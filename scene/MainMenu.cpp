// The main menu program and screen: start-up, the menu's steps, its pop-ups and saving, the item
// dispatch to the modes.
#include "scene/MainMenu.h"
#include "scene/MenuMainMenu.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/nc6uty_sprt.h"
#include "app/savedata.h"
#include "app/sound.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/mapsys.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "ui/UtilityKit.h"
#include "wifi/wifi.h"

namespace MENUMAINMENU {

// Runs the main menu from set-up to the choice of the next program. mpprg_mainmenu calls Init,
// PreMain, Exec, Draw and Term for its steps, and Exec drives a stack of Task functions that share
// one WORK through gpMainMenu_Work. The steps hand their results on in pointed, decided and item;
// once the stack is empty Exec returns 1 and dispatch turns item into a game mode and a program
// change. Init installs the loader, and PreMain needs the layout, models and scene file that
// loader brings in. Term clears the pointer that Exec, Draw and getItem test.
WORK* gpMainMenu_Work;
// Screen place of the pointer at the last decision. It stands outside WORK so that it outlives
// Term; PreMain uses it only when both parts are 0 or more.
cPoint g_pntLastCsr = {-1, -1};

// The row number is the value of pointed and decided, and the first column is the case number in
// dispatch. Task_Loop also tests row 5 by its number, so moving a row means changing both places.
const ICON_ROW g_iconTable[ICONS] = {
    {0, 4012, 502, "POS_bushitu", 11},  {1, 4013, 503, "POS_exhibition", 12}, {2, 4016, 504, "POS_tournament", 13},
    {3, 4015, 505, "POS_minigame", 14}, {4, 4014, 506, "POS_settei", 15},     {5, 4017, 507, "POS_tuushin", 16},
};

namespace {

constexpr int kLayout = 30592;
struct LYT_TEX {
    s32 flab, page;
};
// The row with flab 0 ends the table: thDataLoad and Term both walk up to it, so pages loaded and
// pages freed stay matched. The label sprite uses page 82 by number.
constexpr LYT_TEX g_lytTexTable[] = {{30591, 82}, {30104, 83}, {0, 0}};
constexpr int kLayerBand = 0x1001, kLayerInfo = 0x1002, kLayerLabel = 0x1004, kLayerPopup = 0x1006,
              kLayerHelp = 0x1007, kLayerPointer = 0x1008;
// game parameter words: the band's height and two colours, the camera limits, the lift heights
// of the six rows, the spin period
constexpr int kGpBand = 3110, kGpCamera = 3113, kGpLift = 3119, kGpSpin = 3125;

WORK* W() { return gpMainMenu_Work; }
cTASK* T() { return gpMainMenu_Work->pTask; }

// Reads the big-endian word at byte 4 * index. A missing table or an index out of range gives 0,
// which callers live with: a band height of 0, for example, keeps Draw from showing the band.
s32 param_word(int index) {
    if (app_wk.game_param == nullptr || index < 0 || index >= app_wk.game_param_num) return 0;
    return s32(get_be32(app_wk.game_param + 4 * index));
}

const STRUC_LAYOUT* item(int row) {
    const WORK* w = W();
    // The cast turns a negative row into a huge number, so one comparison refuses both ends of the
    // range.
    return w->pLayout != nullptr && u32(row) < w->layoutRows ? &w->pLayout[row] : nullptr;
}

// Entry 0 is the text, 1 and 2 are the choices. Task_AskTitle takes nDecideId 1 as yes, so the
// order of the choices matters. Returns null when memory runs out.
cPopup* make_popup(int text, bool two) {
    cPopup* p = new (std::nothrow) cPopup;
    if (p == nullptr) return nullptr;
    p->alloc(4, kLayerPopup);
    p->add_item(0, text, 0);
    p->add_item(1, 2528, POPUP_CHOICE);
    if (two) p->add_item(2, 2529, POPUP_CHOICE);
    return p;
}

// Installed by Init as app_wk.loader_a. It must be through before PreMain, because scene_build
// reads the file and hit_rects reads the layout loaded here.
void thDataLoad() {
    WORK* w = W();
    klvMcbOpen(0x3F0007);
    HelpBar_Init();
    MenuCsrPointer_Init(true);
    InfoBar_Init();
    w->pLayout = LOLoad(kLayout, &w->layoutRows);
    for (const LYT_TEX* t = g_lytTexTable; t->flab != 0; t++) TEXLoadPage(t->flab, t->page);
    scene_load();
    klvMcbClose();
}

void hit_rects() {
    WORK* w = W();
    // hit rectangles in screen pixels, as the pointer's place is
    for (int i = 0; i < ICONS; i++) {
        ICON& ic = w->icon[i];
        const STRUC_LAYOUT* l = item(g_iconTable[i].lytHit);
        if (l == nullptr) {
            // An empty rectangle matches no point, since x >= 0 and x < 0 cannot both hold, so an
            // icon without a layout entry cannot be pointed at. Its lift keeps the 0 from Init.
            ic.x0 = ic.y0 = ic.x1 = ic.y1 = 0;
            continue;
        }
        ic.x0 = UtilityKit::PartTextX(l->x);
        ic.y0 = l->y;
        // The right edge is converted as a place of its own, so the width follows the same
        // conversion as the left edge.
        ic.x1 = UtilityKit::PartTextX(l->x + l->w);
        ic.y1 = l->y + l->h;
        // The parameter is in thousandths: a word of 1500 gives a lift of 1.5.
        ic.lift = f32(param_word(kGpLift + i)) / 1000.0f;
    }
}

void popup_open(cPopup* p, int cursor) {
    WORK* w = W();
    HelpBar_Push(p != nullptr ? p->get_selectnum_to_helpid() : 0);
    InfoBar_setString(0, 0, 0);
    w->popupShown = 1;
    // Forgetting the icon makes Task_Loop see the one under the pointer as newly hit once the
    // popup is gone, and so set its info text again.
    w->pointed = -1;
    MenuCsrPointer_Disable(0);
    w->pPopup = p;
    if (p != nullptr) p->open(cursor, 0);
}

// Undoes popup_open: the help bar push and the pointer's disabling each need their counterpart
// here. pPopup keeps its value; popupShown is what stops the drawing.
void popup_close() {
    WORK* w = W();
    w->popupShown = 0;
    MenuCsrPointer_Recover(0);
    HelpBar_Pop();
}

}  // namespace

int hit_icon(int x, int y) {
    const WORK* w = W();
    for (int i = 0; i < ICONS; i++) {
        const ICON& ic = w->icon[i];
        if (x >= ic.x0 && x < ic.x1 && y >= ic.y0 && y < ic.y1) return i;
    }
    return -1;
}

// ---- Steps -------------------------------------------------------------------------------------

void Task_Loop(int phase, void*) {
    // A frame handles either a change of the pointed icon or the buttons, not both: the change
    // returns early, so a press counts only against an icon that was already pointed at when the
    // frame began.
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        HelpBar_SetOT(kLayerHelp);
        HelpBar_Start(797);
        w->pointed = w->decided = -1;
        // Counted down by frame_step. At a step of 32 the voice comes after 1920 / 32 = 60 frames,
        // not counting frames in which the pointed icon changed.
        w->voiceCount = 1920;
        w->voicePlayed = 0;
    }
    if (phase == TASK_PHASE_END) HelpBar_Hide();
    if (phase != TASK_PHASE_EXEC) return;
    cam_exec(true);
    int x = 0, y = 0;
    MenuCsrPointer_GetCsr(0, &x, &y);
    const int hit = hit_icon(x, y);
    if (hit != w->pointed) {
        w->pointed = hit;
        if (hit >= 0) {
            SNDSePlay(258, 128, 128);
            InfoBar_setString(g_iconTable[hit].info, 0, 0);
        } else {
            InfoBar_setString(0, 0, 0);
        }
        return;
    }
    if (IsButtonPushed_Cancel(0)) {
        SNDSeSysCANCEL(-1);
        T()->Push(Task_AskTitle, nullptr);
    } else if (IsButtonPushed_OK(0) && w->pointed >= 0) {
        // With APPF_NOSAVE set, row 5 is refused: the announcement goes on top of the loop, which
        // stays on the stack and goes on afterwards.
        if (w->pointed == 5 && (app_wk.flag & APPF_NOSAVE)) {
            SNDSeSysBAD(-1);
            T()->Push(Task_AnnWiFi, nullptr);
            return;
        }
        SNDSeSysOK(-1);
        g_pntLastCsr = {x, y};
        // The loop leaves for good, and the two steps that replace it run from the top down:
        // Task_IconDecide fixes the item first, then the fade runs. With both gone the stack is
        // empty and the menu ends.
        T()->Pop(true);
        T()->Push(Task_FadeOut, T());
        T()->Push(Task_IconDecide, nullptr);
    }
    if (!w->voicePlayed) {
        w->voiceCount -= klvwk.frame_step;
        if (w->voiceCount <= 0) {
            SNDVcePlay(47, 0);
            w->voicePlayed = 1;
        }
    }
}

void Task_IconDecide(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Must read pointed before it is cleared below. decided then takes over from pointed,
        // which keeps exec_icon from dropping the chosen icon during the fade.
        w->item = w->pointed >= 0 ? g_iconTable[w->pointed].item : -1;
        w->decided = w->pointed;
        w->pointed = -1;
        HelpBar_Hide();
        InfoBar_setString(0, 0, 0);
        MenuCsrPointer_Disable(0);
    }
    if (phase == TASK_PHASE_EXEC) T()->Pop(false);
}

void Task_AskTitle(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) popup_open(w->pAskTitle, 0);
    if (phase == TASK_PHASE_END) popup_close();
    if (phase != TASK_PHASE_EXEC || w->pAskTitle == nullptr) return;
    // 0 means the question is still open. A positive result with choice 1 is yes; every other
    // result only closes the question and leaves the loop in place.
    const int r = w->pAskTitle->exec(0);
    if (r == 0) return;
    const bool yes = r > 0 && w->pAskTitle->nDecideId == 1;
    T()->Pop(false);
    if (yes) {
        T()->Pop(true);  // the loop
        T()->Push(Task_FadeOut, T());
        // Pushed last, so saving runs before the fade.
        T()->Push(Task_Save, nullptr);
    }
}

void Task_AnnWiFi(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) popup_open(w->pAnnWiFi, 0);
    if (phase == TASK_PHASE_END) popup_close();
    if (phase != TASK_PHASE_EXEC || w->pAnnWiFi == nullptr) return;
    if (w->pAnnWiFi->exec(0) != 0) T()->Pop(false);
}

void Task_Save(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        SavingInfo_Start(0);
        // No icon is chosen on the way out, so exec_icon lets a lifted one fall.
        w->decided = -1;
        MenuCsrPointer_Disable(0);
        HelpBar_Hide();
    }
    if (phase == TASK_PHASE_EXEC && !SavingInfo_IsExec()) T()->Pop(false);
    // -1 matches no case in dispatch, so its default branch picks the next program.
    if (phase == TASK_PHASE_END) w->item = -1;
}

void Task_WiFiFinish(int phase, void*) {
    WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // User data is written only when something needs saving. Without that, SavingInfo_IsExec
        // should already be false and the step ends on its first execution.
        if (wifi_func_chk_need_save()) {
            wifi_func_save_userdata();
            SavingInfo_Start(0);
        }
        w->pointed = -1;
        MenuCsrPointer_Disable(0);
    }
    if (phase == TASK_PHASE_END) MenuCsrPointer_Recover(0);
    if (phase != TASK_PHASE_EXEC || SavingInfo_IsExec()) return;
    // Reached only when no saving is under way, so the connection is released after the user data
    // has been written.
    wifi_release();
    app_wk.wifi_flag &= ~(0x2u | 0x8u | 0x400000u);
    app_wk.flag |= APPF_HOME_OK;
    T()->Pop(false);
}

}  // namespace MENUMAINMENU

using namespace MENUMAINMENU;

void MenuMainMenu_Init() {
    WORK* w = gpMainMenu_Work = static_cast<WORK*>(gwork_alloc(sizeof(WORK), 32));
    // Clearing has to come before the constructors below: done later it would wipe the callbacks'
    // virtual table pointers and their nodeId of -1.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    for (ICON& ic : w->icon) {
        new (&ic.node) ICON_NODE::ScnMdlCallback();
        ic.carrier = -1;
    }
    w->pTask = new cTASK;
    w->pTask->Create(4);
    w->pAskTitle = make_popup(501, true);
    w->pAnnWiFi = make_popup(7366, false);
    w->pointed = w->decided = -1;
    app_wk.loader_a = thDataLoad;
}

// Builds the screen from what the loader read, then fills the task stack. The pointer starts at
// the remembered place, else at layout entry 17, else at 426, 240.
void MenuMainMenu_PreMain() {
    WORK* w = W();
    scene_build();
    hit_rects();
    InfoBar_setOt(kLayerInfo);
    InfoBar_setString(0, 0, 0);
    PRIM_SPR& b = w->band;
    std::memset(&b, 0, sizeof b);
    b.tex = -1;
    b.attr = 0x222;
    b.layer = kLayerBand;
    b.pos[1][0] = 852;
    b.pos[1][1] = s16(param_word(kGpBand));
    // Two corners take the first colour word and two take the second, which gives the band its
    // gradient.
    b.col4[0] = b.col4[1] = u32(param_word(kGpBand + 1));
    b.col4[2] = b.col4[3] = u32(param_word(kGpBand + 2));
    b.col = b.col4[0];
    std::memset(&w->label, 0, sizeof w->label);
    // Without layout entry 1 the label stays all zero, and Draw leaves it out because its width is
    // 0.
    if (const STRUC_LAYOUT* l = item(1)) {
        make_sprt_layout(l, &w->label, 0x20, l->x, l->y, 1.0f);
        w->label.tex = 82;
        w->label.layer = kLayerLabel;
    }
    for (int i = 0; i < 6; i++) w->camLimit[i] = f32(param_word(kGpCamera + i)) / 1000.0f;
    SNDLoadSEGrpMenu();
    if (g_pntLastCsr.x >= 0 && g_pntLastCsr.y >= 0) {
        // The remembered place is in screen pixels, while Start is given layout places as in the
        // branch below, so x is converted back.
        MenuCsrPointer_Start(0, kLayerPointer, UtilityKit::LayoutFromScreenX(g_pntLastCsr.x), g_pntLastCsr.y);
    } else if (const STRUC_LAYOUT* l = item(17)) {
        MenuCsrPointer_Start(0, kLayerPointer, l->x, l->y);
    } else {
        MenuCsrPointer_Start(0, kLayerPointer, 426, 240);
    }
    MenuCsrPointer_Show(0, true);
    w->pTask->Clear();
    w->pTask->Push(Task_Loop, nullptr);
    // Lies above the loop, so after a wifi session the connection is wound up before the menu
    // takes input.
    if (is_wifi_mode()) w->pTask->Push(Task_WiFiFinish, nullptr);
    app_wk.loop_hook = cb_cam_custom;
}

// The order carries each change through in one frame: the pointer moves, the tasks read it and set
// pointed and the camera offset, exec_icon turns pointed into lift and spin, and scene_place uses
// the new offset. Returns 1 when the task stack is empty.
int MenuMainMenu_Exec() {
    WORK* w = W();
    if (w == nullptr) return 0;
    MenuCsrPointer_Exec();
    HelpBar_Exec();
    InfoBar_Exec();
    w->pTask->Update();
    exec_icon();
    scene_place();
    return w->pTask->IsEmpty() ? 1 : 0;
}

void MenuMainMenu_Draw() {
    WORK* w = W();
    if (w == nullptr) return;
    if (w->band.pos[1][1] > 0) klvSetSprt(&w->band);
    if (w->label.pos[1][0] != 0) klvSetSprt(&w->label);
    MenuCsrPointer_Draw();
    HelpBar_Draw();
    InfoBar_Draw();
    if (w->popupShown && w->pPopup != nullptr) w->pPopup->draw();
}

void MenuMainMenu_Term() {
    WORK* w = W();
    if (w == nullptr) return;
    // The hook reads the menu's work, so it is taken out before anything is released.
    app_wk.loop_hook = nullptr;
    scene_release();
    if (w->pTask != nullptr) {
        MEMFree(w->pTask->entries);
        delete w->pTask;
    }
    delete w->pAskTitle;
    delete w->pAnnWiFi;
    HelpBar_Term();
    InfoBar_Term();
    MenuCsrPointer_Term();
    for (int t = 0; g_lytTexTable[t].flab != 0; t++) TEXFree(g_lytTexTable[t].page);
    // Comes last, because scene_release and the frees above still reach the work through this
    // pointer. From here on Exec and Draw do nothing and getItem gives -1.
    gpMainMenu_Work = nullptr;
}

void MenuMainMenu_Construct() { g_pntLastCsr = {-1, -1}; }

int MenuMainMenu_getItem() { return gpMainMenu_Work != nullptr ? gpMainMenu_Work->item : -1; }

namespace {

// Mode and online rule are reset first, so a case sets only what differs; case 4 and the default
// keep mode 0. An item of -1, as Task_Save leaves it, takes the default.
void dispatch(int item) {
    match_setting.game_mode = 0;
    match_setting.rule_flags &= u16(~MS_RULE_ONLINE);
    MenuWork_ResetFromRoom();
    switch (item) {
    case 0:
        ClubroomEventManager::resetBstStartUpMode();
        ClubroomEventManager::resetStartMapType();
        ClubroomEventManager::resetEventParamAll();
        ClubroomEventManager::initEventFlag();
        ClubroomEventManager::initEventPlayerParam();
        if (Savedata_ChkFlag(3277)) MCHGSet(4, ClubroomEventManager::getMapLabel(), 10);
        else MCHGSet(2, 25, 10);
        break;
    case 1:
        match_setting.game_mode = 1;
        MCHGSet(2, 0, 11);
        break;
    case 2:
        match_setting.game_mode = 2;
        MCHGSet(2, 16, 27);
        break;
    case 3:
        match_setting.game_mode = 3;
        MCHGSet(2, 11, 43);
        break;
    case 4: MCHGSet(2, 14, 27); break;
    case 5:
        match_setting.game_mode = 8;
        MCHGSet(2, 29, 26);
        break;
    default: MCHGSet(0, 0, 9); break;
    }
}

}  // namespace

void mpprg_mainmenu(int step) {
    switch (step) {
    case MAPPRG_DATASET: MenuMainMenu_Init(); break;
    case MAPPRG_TOPLOOP:
        MenuMainMenu_PreMain();
        SNDBgmPlayMainMenu();
        match_setting.game_mode = 0;
        app_wk.flag |= APPF_HOME_OK;
        break;
    case MAPPRG_EXEC:
        // An empty stack makes Exec return 1 on every call, so the test keeps dispatch from
        // running again while a program change is pending.
        if (app_wk.flag & APPF_MCHG) break;
        if (MenuMainMenu_Exec() == 1) dispatch(MenuMainMenu_getItem());
        break;
    case MAPPRG_DRAW: MenuMainMenu_Draw(); break;
    case MAPPRG_CLEANUP: MenuMainMenu_Term(); break;
    default: break;
    }
}
