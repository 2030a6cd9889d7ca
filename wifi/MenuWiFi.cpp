// The online menus' program: its work, the screens' tables, the main task that chooses what follows
// a finished screen, and the hand-over of a found match to the versus screen.
#include "wifi/MenuWiFi.h"

#include <cstring>
#include <new>

#include "app/data.h"
#include "app/file_res.h"
#include "app/lib_if.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/sound.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "match/matchmgr.h"
#include "menu/MenuTeamSelectQX.h"
#include "ui/HelpBar.h"
#include "ui/InfoBar.h"
#include "ui/MenuBG.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"

// Runs the online menus on two task stacks. The program's own stack plays the background's appear
// step, the main task, the disappear step and the result in turn, while a second stack in the
// shared work carries the screens and question steps. A finished screen leaves its id in the work
// and MWF_NEXT or MWF_BACK in the flag word; once the inner stack is empty the main task reads
// both and pushes what follows. When nothing follows, the main task pops and the result step uses
// the same MWF_BACK bit to leave or to fill in the match settings.
MenuWiFi_WORK* gpMenuWiFi_Work;
WiFi_WORK* gpWiFi_Work;

// Indexed by screen id, so a row's place must match the MWS_ enum in all four tables. Match type
// and matching (5 and 12) are null throughout, being plain steps; team select (9) is null here
// because thDataLoad calls its Init directly.
const MENUWIFI_FN InitMenu[MWS_COUNT] = {
    nullptr, WIFI_NICKNAME::Init, WIFI_FRIENDCODE::Init, WIFI_TOPMENU::Init, WIFI_MATCHMENU::Init, nullptr,
    WIFI_ENTRY::Init, WIFI_STADIUM::Init, WIFI_CONNECTION::Init, nullptr, WIFI_FRIENDLIST::Init,
    WIFI_FRIENDSELECT::Init, nullptr, WIFI_RANKINGLIST::Init, WIFI_MYRECORD::Init,
};
const MENUWIFI_FN ExecMenu[MWS_COUNT] = {
    nullptr, WIFI_NICKNAME::Exec, WIFI_FRIENDCODE::Exec, WIFI_TOPMENU::Exec, WIFI_MATCHMENU::Exec, nullptr,
    WIFI_ENTRY::Exec, WIFI_STADIUM::Exec, WIFI_CONNECTION::Exec, MenuTeamSelectQX_Exec, WIFI_FRIENDLIST::Exec,
    WIFI_FRIENDSELECT::Exec, nullptr, WIFI_RANKINGLIST::Exec, WIFI_MYRECORD::Exec,
};
const MENUWIFI_FN DrawMenu[MWS_COUNT] = {
    nullptr, WIFI_NICKNAME::Draw, WIFI_FRIENDCODE::Draw, WIFI_TOPMENU::Draw, WIFI_MATCHMENU::Draw, nullptr,
    WIFI_ENTRY::Draw, WIFI_STADIUM::Draw, WIFI_CONNECTION::Draw, MenuTeamSelectQX_Draw, WIFI_FRIENDLIST::Draw,
    WIFI_FRIENDSELECT::Draw, nullptr, WIFI_RANKINGLIST::Draw, WIFI_MYRECORD::Draw,
};
const MENUWIFI_FN TermMenu[MWS_COUNT] = {
    nullptr, WIFI_NICKNAME::Term, WIFI_FRIENDCODE::Term, WIFI_TOPMENU::Term, WIFI_MATCHMENU::Term, nullptr,
    WIFI_ENTRY::Term, WIFI_STADIUM::Term, WIFI_CONNECTION::Term, nullptr, WIFI_FRIENDLIST::Term,
    WIFI_FRIENDSELECT::Term, nullptr, WIFI_RANKINGLIST::Term, WIFI_MYRECORD::Term,
};

namespace {

constexpr int kPopupLayer = 3910;
constexpr int kTitleOt = 3893, kInfoOt = 3895;
constexpr int kDimMax = 3200;
// Position is the slot number: 14 labels fill slots 0 to 13, and other code reads slots by number
// (10 for faces, 13 for the countdown digits). One more label would run into slot 14, where the
// first list starts.
constexpr int kTexLabels[] = {30525, 30527, 30529, 30116, 30117, 30524, 30523,
                              30567, 30558, 30492, 30493, 30120, 30668, 30368};
// The resident file-set lists and the first slot of each.
constexpr int kTexLists[3][2] = {{314, 14}, {315, 19}, {316, 33}};

MenuWiFi_WORK* W() { return gpMenuWiFi_Work; }
cTASK* T() { return &gpMenuWiFi_Work->task; }
bool own_code() { return wifi_func_get_friendcode() != 0; }
bool logged_in() { return gp_wifi != nullptr && gp_wifi->IsLogin(); }
// The stack itself is passed as the step's work word, which is how a step can pop itself through
// it.
void push(TASK_STEP step) { T()->Push(step, T()); }

void top_or_connection() {
    if (own_code()) push(WIFI_TOPMENU::Task_Main);
    else MenuWiFi_StartConnection();
}
// A step that acts on its first frame and pops on its next.
bool second_frame(void* work) {
    cTASK* t = static_cast<cTASK*>(work);
    return t->top < t->capacity && t->entries[t->top].runs > 1;
}

void set_tex(MENUWIFI_TEX& s, int label) {
    const int page = TEXGetTPageToFlab(label);
    // A page found already resident is marked so that MenuWiFi_Term leaves it alone; one allocated
    // here is freed there.
    s.loaded = page >= 0 ? 1 : 0;
    s.page = s16(page >= 0 ? page : TEXLoad_Alloc(label));
}

void make_popup(cPopup& p, int lines, int message, std::initializer_list<int> choices) {
    p.alloc(lines, kPopupLayer);
    // Item 0 is the text and the choices get ids from 1 in list order, so nDecideId 1 is the first
    // choice. Message 0 leaves the text blank for a later set_itemtext.
    p.add_item(0, message > 0 ? MESSGet(1, message) : "", 0);
    int id = 1;
    for (int c : choices) p.add_item(id++, c, POPUP_CHOICE);
}

void thDataLoad() {
    klvMcbOpen(0x3F0027);
    MenuBG_Init(0);
    HelpBar_Init();
    TitleBar_Init();
    InfoBar_Init();
    klvMcbClose();
    klvMcbOpen(0x3F002F);
    MenuWiFi_Init();
    klvMcbClose();
    MenuTeamSelectQX_Init();
}

void main_task_start(cTASK* program) {
    (void)program;
    MenuWiFi_WORK* w = W();
    w->flag = 0;
    w->friend_num = MenuWiFi_MakeFriendList();
    // Without bit 0 of the save flag the player starts at nickname entry. It is pushed last and so
    // runs first; the title bar is hidden after it.
    if (!(SavedataSys()->flag & 1u)) {
        push(MenuWiFi_TaskCmn_TitleBar_Hide);
        push(WIFI_NICKNAME::Task_Main);
    } else {
        if (cur_mapl == 31) MenuWiFi_StartTeamSelect();
        else if (cur_mapl == 32) push(WIFI_MATCHMENU::Task_Main);
        else top_or_connection();
        // Needed because the flag word was cleared above: without the bit the top menu would lead
        // to the connection screen again, and MenuWiFi_ChkFriendMatch would ignore invitations.
        if (logged_in()) w->flag |= MWF_LOGIN;
    }
    w->flag |= MWF_ERROR_CHECK;
    w->pause_error = 0;
    TitleBar_setOt(kTitleOt);
    InfoBar_setOt(kInfoOt);
    InfoBar_setString(0, -1, -1);
}

void main_task_exec(cTASK* program) {
    MenuWiFi_WORK* w = W();
    // Errors wait while a pop-up is open or a pause is counted. Clearing the check flag before
    // pushing keeps the same error from pushing the step again on the next frame.
    if ((w->flag & MWF_ERROR_CHECK) && w->pause_error <= 0 && !(w->flag & MWF_POPUP) && wifi_func_chk_error()) {
        w->flag &= ~MWF_ERROR_CHECK;
        push(MenuWiFi_Task_ConnectError);
    }
    T()->Update();
    // An empty stack means the current screen is done. Zero from MenuWiFi_BranchPrevMenu means no
    // screen lies behind it, so the main task pops and the program's stack goes on towards
    // Result_WiFi.
    if (T()->IsEmpty()) {
        if (w->flag & MWF_NEXT) MenuWiFi_BranchNextMenu();
        else if (MenuWiFi_BranchPrevMenu() == 0) program->Pop(false);
        return;
    }
    const int f = MenuWiFi_ChkFriendMatch();
    if (f < 0) return;
    if (w->flag & MWF_INVITE_ACCEPT) {
        if (f != w->invite_slot) wifi_func_cancel_invite(f);
        return;
    }
    // The slot must be set first, as the question reads it for the name. Its pop-up raises
    // MWF_POPUP, which makes MenuWiFi_ChkFriendMatch answer -1, so the question is not pushed
    // twice.
    w->invite_slot = f;
    push(MenuWiFi_Task_AskInvate);
}

void set_rank(int side, s16 rank) {
    // High byte first, two bytes a side: rank 300 (0x012C) for side 1 puts 1 in online[2] and 44
    // in online[3].
    match_setting.online[2 * side] = u8(u16(rank) >> 8);
    match_setting.online[2 * side + 1] = u8(rank);
}

// The online item list: (item, count) pairs up to the first item number above 100. Item numbers
// the sides do not have and counts out of range are skipped rather than written past the table.
void apply_online_items(int side) {
    for (int k = 0; k < MENUWIFI_ITEM_PAIRS_MAX; k++) {
        const s32 item = MM_getParam(PRM_WIFI_ITEMS + 2 * k);
        if (item > 100) break;
        const s32 n = MM_getParam(PRM_WIFI_ITEMS + 2 * k + 1);
        if (item < 0 || item >= MS_ITEM_KINDS || n < 0 || n > SAVEDATA_ITEM_MAX) continue;
        MatchSetting_SetItemNum(side, item, n, true);
    }
}

}  // namespace

// ---- Program ----

void mpprg_wifimenu(int step) {
    switch (step) {
    case MAPPRG_DATASET:
        gpWiFi_Work = static_cast<WiFi_WORK*>(gwork_alloc(sizeof(WiFi_WORK), 8));
        // The task comes from new and its entries from Create, so cleanup has to free the entries
        // before it deletes the task, or their pointer is lost.
        gpWiFi_Work->task = new cTASK;
        gpWiFi_Work->task->Create(8);
        app_wk.loader_a = thDataLoad;
        wifi_create();
        break;
    case MAPPRG_TOPLOOP: {
        cTASK* t = gpWiFi_Work->task;
        t->Clear();
        InfoBar_setString(0, -1, -1);
        MenuBG_TopLoop();
        // Pushed in reverse of running order: appear, main task, disappear, then the result.
        t->Push(Result_WiFi, t);
        t->Push(MenuBG_Task_DisappearOBI, t);
        t->Push(MenuWiFi_MainTask, t);
        t->Push(MenuBG_Task_AppearOBI, t);
        SNDBgmPlayGameSetting();
        SNDLoadSEGrpMenu();
        app_wk.flag |= APPF_HOME_OK;
        NSClubroomMenu::ChildMenu_TexInit();
        break;
    }
    case MAPPRG_EXEC:
        if (app_wk.flag & 0x80000000u) break;
        gpWiFi_Work->task->Update();
        MenuBG_Exec();
        HelpBar_Exec();
        TitleBar_Exec();
        InfoBar_Exec();
        MenuWiFi_Exec();
        break;
    case MAPPRG_DRAW:
        MenuBG_Draw();
        HelpBar_Draw();
        TitleBar_Draw();
        InfoBar_Draw();
        MenuWiFi_Draw();
        break;
    case MAPPRG_CLEANUP:
        if (gpWiFi_Work != nullptr) {
            MEMFree(gpWiFi_Work->task->entries);
            delete gpWiFi_Work->task;
            gpWiFi_Work = nullptr;
        }
        MenuBG_Term();
        HelpBar_Term();
        TitleBar_Term();
        InfoBar_Term();
        MenuWiFi_Term();
        NSClubroomMenu::ChildMenu_TexRel();
        MenuTeamSelectQX_Term();
        break;
    default: break;
    }
}

void Result_WiFi(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    if (MenuWiFi_GetResult() < 0) {
        MCHGSet(2, 7, 15);
    } else {
        MATCH_SETTING& ms = match_setting;
        // An accepted invitation had this bit cleared in matching_start, so it is set here for
        // both ways into a match.
        ms.rule_flags |= MS_RULE_ONLINE;
        const int side = wifi_func_get_match_side();
        MatchSetting_SetNickname(side);
        set_rank(0, wifi_func_get_rank(0));
        set_rank(1, wifi_func_get_rank(1));
        ms.online[MS_ONLINE_OWN_SIDE] = u8(s8(side));
        MatchSetting_InitItemUse(side);
        for (int item = 0; item < MS_ITEM_KINDS; item++) MatchSetting_SetItemNum(side, item, 0, true);
        apply_online_items(side);
        ms.half_length = 1;
        ms.broadcast = 0;
        ms.rule_flags = u16((ms.rule_flags & ~(MS_RULE_EXTRA_TIME | MS_RULE_SHOOTOUT)) | MS_RULE_OFFSIDE | MS_RULE_FOUL);
        MCHGSet(2, 6, 15);
    }
    static_cast<cTASK*>(work)->Pop(false);
}

// ---- The work ----

void MenuWiFi_Init() {
    wifi_func_error_dialog_init();
    void* mem = gwork_alloc(sizeof(MenuWiFi_WORK), 16);
    // The block comes from gwork_alloc, so the object is built in place and MenuWiFi_Term calls
    // its destructor by hand instead of using delete.
    std::memset(mem, 0, sizeof(MenuWiFi_WORK));
    MenuWiFi_WORK* w = new (mem) MenuWiFi_WORK();
    gpMenuWiFi_Work = w;
    w->task.Create(12);
    for (int k = 0; k < 32; k++) w->friend_order[k] = k, w->friends[k].slot = k;
    for (int k = 0; k < 62; k++) w->tex[k].page = -1;
    for (int k = 0; k < int(std::size(kTexLabels)); k++) set_tex(w->tex[k], kTexLabels[k]);
    for (int l = 0; l < 3; l++) {
        // The last list ends at the table's size. Labels beyond a range are dropped, so a long
        // list cannot overwrite the next one's slots.
        const int end = l < 2 ? kTexLists[l + 1][1] : MENUWIFI_TEX_SLOTS;
        const be<s32>* list = TEXListGet(kTexLists[l][0]);
        for (int s = kTexLists[l][1]; list && *list != 0 && s < end; s++, list++) set_tex(w->tex[s], *list);
    }
    w->face_cut_num = TCLoad(30494, &w->face_cut, nullptr);
    make_popup(w->popup_type, 4, 7396, {7397, 7398, 7399});
    make_popup(w->popup_invite, 3, 7407, {65, 66});
    make_popup(w->popup_matched, 2, 7409, {65});
    make_popup(w->popup_notice, 1, 7410, {});
    make_popup(w->popup_error, 2, 0, {65});
    make_popup(w->popup_ranking, 3, 7450, {65, 66});
    w->spr.SSA_alloc(1);
    SSALoadSet2(&w->spr, 0, 1994);
    w->layout = LOLoad(30897, &w->layout_rows);
    w->digit_cut_num = TCLoad(30365, &w->digit_cut, nullptr);
    for (MENUWIFI_FN f : InitMenu)
        if (f) f();
}

void MenuWiFi_Exec() {
    MenuWiFi_WORK* w = W();
    if (w == nullptr) return;
    if (w->screen > 0 && w->screen < MWS_COUNT && ExecMenu[int(w->screen)]) ExecMenu[int(w->screen)]();
    if (w->flag & MWF_MATCHING) w->spr.Exec(32, 0);
    const s32 step = 12 * klvwk.frame_step;
    // Dim-in wins over dim-out and stays set at full level; MenuWiFi_Task_Matching swaps the two
    // when it ends. At level 0 both bits go, and MenuWiFi_Draw stops drawing the mask.
    if (w->flag & MWF_DIM_IN) {
        w->dim_level = w->dim_level + step > kDimMax ? kDimMax : w->dim_level + step;
    } else if (w->flag & MWF_DIM_OUT) {
        w->dim_level = w->dim_level - step > 0 ? w->dim_level - step : 0;
        if (w->dim_level == 0) w->flag &= ~(MWF_DIM_IN | MWF_DIM_OUT);
    }
}

void MenuWiFi_Draw() {
    MenuWiFi_WORK* w = W();
    if (w == nullptr) return;
    if (w->flag & MWF_ERROR_DIALOG) wifi_func_error_dialog_draw();
    // This test also decides whether time passes here, because MenuWiFi_DrawMatchingTime lowers
    // the countdown as it draws. While a pause is counted and MWF_TIME_IN_PAUSE is clear, the
    // countdown stands still.
    if ((w->flag & MWF_CONNECTED) && (w->flag & MWF_TIME_WANTED) && (w->pause_error == 0 || (w->flag & MWF_TIME_IN_PAUSE)) &&
        w->countdown > 0)
        MenuWiFi_DrawMatchingTime();
    if (w->screen > 0 && w->screen < MWS_COUNT && DrawMenu[int(w->screen)]) DrawMenu[int(w->screen)]();
    if ((w->flag & MWF_POPUP) && w->popup_cur) w->popup_cur->draw();
    if (w->flag & MWF_MATCHING) w->spr.Draw();
    // The level becomes the top byte of the colour: 1600 gives 64 * 1600 / 3200 = 32, and full dim
    // gives 64.
    if (w->flag & (MWF_DIM_IN | MWF_DIM_OUT)) disp_bmask(w->dim_ot, u32(64 * w->dim_level / kDimMax) << 24, 0, 0, 852, 480);
}

void MenuWiFi_Term() {
    MenuWiFi_WORK* w = W();
    if (w != nullptr) {
        MEMFree(w->task.entries);
        w->task.entries = nullptr;
        for (MENUWIFI_FN f : TermMenu)
            if (f) f();
        // Pages that were resident before MenuWiFi_Init are skipped, as are empty slots.
        for (MENUWIFI_TEX& s : w->tex)
            if (s.page > 0 && !s.loaded) TEXFree(s.page);
        w->~MenuWiFi_WORK();
        gpMenuWiFi_Work = nullptr;
    }
    wifi_func_error_dialog_term();
}

// ---- Main task and transitions ----

void MenuWiFi_MainTask(int phase, void* work) {
    if (phase == TASK_PHASE_START) main_task_start(static_cast<cTASK*>(work));
    else if (phase == TASK_PHASE_EXEC) main_task_exec(static_cast<cTASK*>(work));
}

void MenuWiFi_StartConnection() {
    // Makes a refused name lead to nickname entry inside the connection screen. The steps below
    // run from the last pushed: the notice, the connection, then the check that opens the top
    // menu.
    W()->flag |= MWF_FIRST_CONNECT;
    push(MenuWiFi_Task_CheckNickname);
    push(WIFI_CONNECTION::Task_Main);
    push(MenuWiFi_Task_AskConnectWiFiConnection);
}

void MenuWiFi_StartTeamSelect() {
    // Set here so that the tables run team select and the branches know where the player was. The
    // step with 1 runs first and turns the countdown on; the one with 0 runs after team select and
    // turns it off.
    W()->screen = MWS_TEAMSELECT;
    T()->Push(MenuWiFi_Task_SetFlagMatchingTime, reinterpret_cast<void*>(intptr_t(0)));
    push(MenuTeamSelectQX_MainTask);
    T()->Push(MenuWiFi_Task_SetFlagMatchingTime, reinterpret_cast<void*>(intptr_t(1)));
}

void MenuWiFi_BranchNextMenu() {
    MenuWiFi_WORK* w = W();
    const int from = w->screen;
    // Screen and result are consumed before branching, so a case that pushes nothing leaves
    // MWS_NONE and the following passes fall through to the end of the main task.
    w->screen = MWS_NONE;
    w->flag &= ~(MWF_NEXT | MWF_BACK);
    switch (from) {
    case MWS_NICKNAME:
        if (!own_code()) return MenuWiFi_StartConnection();
        push(WIFI_TOPMENU::Task_Main);
        if (!(w->flag & MWF_LOGIN)) push(WIFI_CONNECTION::Task_Main);
        return;
    case MWS_TOPMENU: {
        const int c = WIFI_TOPMENU::GetCursor();
        if (c == 2) return push(WIFI_FRIENDLIST::Task_Main);
        if (!(w->flag & MWF_LOGIN)) {
            // connect_end turns this into MWF_RANKING_USE when the connection fails, which lets
            // the error path ask the ranking question.
            if (c == 0) w->flag |= MWF_TOP_RANKING;
            else w->flag &= ~MWF_TOP_RANKING;
            return push(WIFI_CONNECTION::Task_Main);
        }
        if (c == 0) return push(WIFI_RANKINGLIST::Task_Confirm);
        if (c == 1) push(WIFI_ENTRY::Task_Main);
        return;
    }
    case MWS_MATCHMENU: {
        const int c = WIFI_MATCHMENU::GetCursor();
        if (c == 1) {
            w->flag |= MWF_FRIEND_MATCH;
            return push(WIFI_FRIENDSELECT::Task_Main);
        }
        if (c == 0) {
            w->flag &= ~MWF_FRIEND_MATCH;
            w->screen = MWS_MATCHTYPE;
            push(MenuWiFi_Task_MatchSelect);
        }
        return;
    }
    case MWS_MATCHTYPE:
    case MWS_FRIENDSELECT:
        w->screen = MWS_MATCHING;
        return push(MenuWiFi_Task_Matching);
    case MWS_ENTRY:
        // The countdown is set here rather than in MenuWiFi_StartTeamSelect, so stepping back from
        // the stadium to team select does not refill it.
        MenuWiFi_SetMatchingTime();
        return MenuWiFi_StartTeamSelect();
    case MWS_STADIUM:
        // With an accepted invitation the opponent is already there, so the match menu is skipped
        // and the settings are exchanged at once. Clearing MWF_CONNECTED stops the countdown.
        if (w->flag & MWF_INVITE_ACCEPT) {
            push(MenuWiFi_Task_Matching_Fin);
            w->flag &= ~MWF_CONNECTED;
            return;
        }
        return push(WIFI_MATCHMENU::Task_Main);
    case MWS_CONNECTION:
        switch (WIFI_TOPMENU::GetCursor()) {
        case 0: return push(WIFI_RANKINGLIST::Task_Confirm);
        case 1: return push(WIFI_ENTRY::Task_Main);
        case 2: return push(WIFI_FRIENDLIST::Task_Main);
        default: return;
        }
    case MWS_TEAMSELECT: return push(WIFI_STADIUM::Task_Main);
    case MWS_MATCHING:
        // Leaves the menus with success in three passes: this one keeps MWF_NEXT with screen
        // MWS_NONE, the next finds no case and clears it, and the last gets 0 from
        // MenuWiFi_BranchPrevMenu with MWF_BACK clear, so MenuWiFi_GetResult gives 1.
        w->flag = (w->flag & ~MWF_BACK) | MWF_NEXT;
        return;
    case MWS_RANKINGLIST: return push(WIFI_MYRECORD::Task_Main);
    default: return;
    }
}

int MenuWiFi_BranchPrevMenu() {
    MenuWiFi_WORK* w = W();
    const int from = w->screen;
    w->screen = MWS_NONE;
    w->flag &= ~(MWF_NEXT | MWF_BACK);
    switch (from) {
    case MWS_NICKNAME:
        // Set ahead of the tests so that returning 0 ends the main task with result -1.
        w->flag |= MWF_BACK;
        if (w->flag & MWF_NAME_REJECTED) {
            if (!(w->flag & MWF_NAME_REPLACED)) {
                Savedata_SetNickname(nullptr, 0);
                push(MenuWiFi_Task_Save);
            }
            w->flag &= ~(MWF_NAME_REJECTED | MWF_NAME_REPLACED);
            // The screen id is put back and 1 returned to keep the main task alive: the next pass,
            // after any save, comes here again with the name flags clear and reaches the test
            // below.
            w->screen = MWS_NICKNAME;
            return 1;
        }
        if (!(w->flag & MWF_NAME_FROM_TOP)) return 0;
        top_or_connection();
        return 1;
    case MWS_TOPMENU:
        w->flag |= MWF_BACK;
        if (w->flag & MWF_INVITE_ACCEPT) wifi_func_cancel_invite(w->invite_slot);
        return 0;
    case MWS_MATCHMENU:
        if (w->flag & MWF_CONNECTED) {
            push(MenuWiFi_Task_Matching_Fin);
            w->flag &= ~MWF_CONNECTED;
        } else {
            push(WIFI_STADIUM::Task_Main);
        }
        return 1;
    case MWS_MATCHTYPE:
    case MWS_FRIENDSELECT:
    case MWS_MATCHING: push(WIFI_MATCHMENU::Task_Main); return 1;
    case MWS_ENTRY:
    case MWS_FRIENDLIST:
    case MWS_RANKINGLIST:
        if (w->flag & MWF_CONNECTED) push(WIFI_ENTRY::Task_Main);
        else top_or_connection();
        return 1;
    case MWS_STADIUM: MenuWiFi_StartTeamSelect(); return 1;
    case MWS_CONNECTION: top_or_connection(); return 1;
    case MWS_TEAMSELECT: push(WIFI_ENTRY::Task_Main); return 1;
    case MWS_MYRECORD:
        push(w->flag & MWF_CONNECTED ? WIFI_ENTRY::Task_Main : WIFI_RANKINGLIST::Task_Main);
        return 1;
    default: return 0;
    }
}

int MenuWiFi_MakeFriendList() {
    MenuWiFi_WORK* w = W();
    int n = 0;
    for (int k = 0; k < 32; k++) {
        MENUWIFI_FRIEND& f = w->friends[k];
        f.slot = k;
        const USER_SVDT_FRIEND* e = wifi_func_get_friendstructdata(k);
        f.entry = *e;
        f.state = u64(e->code) != 0 ? 1 : 0;
        n += f.state;
    }
    return n;
}

int MenuWiFi_FaceCut(int face) {
    const MenuWiFi_WORK* w = W();
    return w != nullptr && face >= 0 && face < w->face_cut_num ? face : MENUWIFI_FACE_EMPTY;
}

int MenuWiFi_ChkFriendMatch() {
    MenuWiFi_WORK* w = W();
    if (w == nullptr || !(w->flag & MWF_LOGIN) || (w->flag & (MWF_POPUP | MWF_MATCHING)) || w->pause_error > 0) return -1;
    for (int k = 0; k < 32; k++)
        if (wifi_func_get_friendstatus(k) == FRIEND_MENU_INVITES && !wifi_func_chk_refuse(k)) return k;
    return -1;
}

// ---- What screens and other programs ask; without the menus the offline script answers ----

void MenuWiFi_SetResult(int r) {
    if (MenuWiFi_WORK* w = W()) {
        w->flag &= ~(MWF_NEXT | MWF_BACK);
        if (r > 0) w->flag |= MWF_NEXT;
        if (r < 0) w->flag |= MWF_BACK;
        return;
    }
    wifi_standin_note("MenuWiFi_SetResult");
    wifi_matching_standin().result = r;
}

// Zero is not among the answers: having no work or no MWF_BACK counts as success.
int MenuWiFi_GetResult() { return W() && (W()->flag & MWF_BACK) ? -1 : 1; }

int MenuWiFi_IsEnableMatchingTimeout() {
    if (MenuWiFi_WORK* w = W()) return (w->flag & MWF_CONNECTED) ? 1 : 0;
    return wifi_matching_standin().countdown >= 0 ? 1 : 0;
}

int MenuWiFi_IsMatchingTimeout() {
    if (MenuWiFi_WORK* w = W()) return (w->flag & MWF_CONNECTED) && w->countdown <= 0 ? 1 : 0;
    // offline, the countdown runs with the frames the menu asks in
    WIFI_MATCHING_STANDIN& m = wifi_matching_standin();
    if (m.countdown < 0) return 0;
    if (m.countdown > 0) m.countdown = m.countdown > klvwk.frame_step ? m.countdown - klvwk.frame_step : 0;
    return m.countdown == 0 ? 1 : 0;
}

void MenuWiFi_ShowMatchingTime(int show) {
    if (MenuWiFi_WORK* w = W()) {
        if (show) w->flag |= MWF_TIME_IN_PAUSE;
        else w->flag &= ~MWF_TIME_IN_PAUSE;
        return;
    }
    wifi_matching_standin().show_time = show;
}

void MenuWiFi_PauseErrorConfirm(int up) {
    if (MenuWiFi_WORK* w = W()) {
        // A count rather than a switch, so nested pauses need as many calls with 0 before errors
        // are checked again.
        w->pause_error = s8(w->pause_error + (up ? 1 : -1));
        return;
    }
    wifi_matching_standin().pause_error += up ? 1 : -1;
}

void MenuWiFi_Task_PauseErrorConfirm(int phase, void* work) {
    if (phase == TASK_PHASE_START && W()) MenuWiFi_PauseErrorConfirm(1);
    if (phase == TASK_PHASE_EXEC && (!W() || second_frame(work))) static_cast<cTASK*>(work)->Pop(false);
}

void MenuWiFi_Task_PauseCancelErrorConfirm(int phase, void* work) {
    if (phase == TASK_PHASE_START && W()) MenuWiFi_PauseErrorConfirm(0);
    if (phase == TASK_PHASE_EXEC && (!W() || second_frame(work))) static_cast<cTASK*>(work)->Pop(false);
}

void MenuWiFi_TaskCmn_TitleBar_Hide(int phase, void* work) {
    if (phase == TASK_PHASE_START) TitleBar_Hide(false);
    if (phase == TASK_PHASE_EXEC && second_frame(work)) static_cast<cTASK*>(work)->Pop(false);
}

void MenuWiFi_Task_Save(int phase, void* work) {
    if (phase == TASK_PHASE_START) {
        wifi_func_save_userdata();
        SavingInfo_Start(0);
    }
    if (phase == TASK_PHASE_EXEC && !SavingInfo_IsExec()) static_cast<cTASK*>(work)->Pop(false);
}

void MenuWiFi_Task_CheckNickname(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    // Popped before the push, since a pop afterwards would take the new top menu off instead.
    // After MWF_BACK nothing is pushed and the main task branches back.
    static_cast<cTASK*>(work)->Pop(false);
    if (MenuWiFi_GetResult() >= 0) push(WIFI_TOPMENU::Task_Main);
}

// Its argument rides in the step's work word; the stack is the menus' own.
void MenuWiFi_Task_SetFlagMatchingTime(int phase, void* work) {
    MenuWiFi_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        if (reinterpret_cast<intptr_t>(work) != 0) w->flag |= MWF_TIME_WANTED;
        else w->flag &= ~MWF_TIME_WANTED;
    }
    // The work word holds 0 or 1 here, not a stack, so the step has to pop through the menus'
    // stack.
    if (phase == TASK_PHASE_EXEC && second_frame(T())) T()->Pop(false);
}

bool MenuWiFi_ListCursorUp(s8& cursor, s8& top, int n, int rows, int largest, bool fresh) {
    if (n < 2) return false;
    // Row 1 is the margin row: with top 3 the list scrolls to top 2 and the cursor stays. At top 0
    // the last branch moves the cursor to row 0.
    if (cursor == 1 && top > 0) {
        top--;
    } else if (cursor == 0) {
        if (top > 0) {
            cursor = 1;
            top--;
        } else {
            // A held button stops at the end and a fresh press wraps. With 10 entries, 5 rows and
            // largest 5 it lands on row 4 with top 5, entry 9; with 3 entries and largest 0 it
            // lands on row 2.
            if (!fresh) return false;
            top = s8(largest);
            cursor = s8(n < rows ? n - 1 : rows - 1);
        }
    } else {
        cursor--;
    }
    return true;
}

bool MenuWiFi_ListCursorDown(s8& cursor, s8& top, int n, int rows, int largest, bool fresh) {
    if (n < 2) return false;
    if (largest > 0) {
        if (cursor == rows - 1) {
            if (top < largest) {
                top++;
                cursor = s8(rows - 2);
            } else {
                if (!fresh) return false;
                cursor = 0;
                top = 0;
            }
        } else if (cursor == rows - 2) {
            // The row above the last is the margin: with 5 rows and largest 5, row 3 scrolls the
            // list until top is 5, then the cursor goes on to row 4.
            if (top < largest) top++;
            else cursor = s8(rows - 1);
        } else {
            cursor++;
        }
        return true;
    }
    if (cursor + 1 < n) {
        cursor++;
        return true;
    }
    if (!fresh) return false;
    cursor = 0;
    return true;
}
