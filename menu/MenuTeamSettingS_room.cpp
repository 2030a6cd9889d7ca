// The team setting hub in the club room: the user's own club team edited outside a match, its
// textures loaded on a thread of its own while the room keeps running, the team written back into
// the save when the user leaves, and the favourite line-ups.
#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_file.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuSelectFavorite.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuSelectItem.h"
#include "menu/MenuSelectSupporter.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/TitleBar.h"

namespace {

// Runs the team setting screen inside the club room on the user's own saved team. Init builds the
// work, and Start stacks the steps in reverse so that loading, opening, the chosen screen and
// leaving follow each other. Exec advances the stack; once it is empty, the team is written back
// to the save data and the screen counts as ended. Textures come from a thread that signals its
// end through texLoading under mutex 0. The favourite steps rebuild the side from the save record,
// and Term waits for a running thread before it frees the work.
TeamSettingS_WORK* W() { return gpTeamSettingS_Work; }
bool flag(u32 f) { return (W()->flags & f) != 0; }
void set(u32 f) { W()->flags |= f; }
void clr(u32 f) { W()->flags &= ~f; }
bool flag2(u32 f) { return (W()->flags2 & f) != 0; }
void set2(u32 f) { W()->flags2 |= f; }
void clr2(u32 f) { W()->flags2 &= ~f; }

constexpr int kSide = 1;
constexpr int kFavoriteSlot = 14;
constexpr int kLayerFavorite = 3851;
constexpr int kLayoutAtb = 30220;
constexpr u32 kMcbRoom = 0x3F000F, kMcbSupporter = 0x3E0040, kMcbTeamFace = 0x3E0002;
constexpr int kEmblemPage = 139, kSupporterFirst = 141, kSupporterManagers = 150, kSupporterLast = 157;

// Textures the thread loads into fixed pages (label, page).
struct LabelPage {
    int label, page;
};
constexpr LabelPage kRoomTex[] = {{30510, 41}, {30511, 42},  {30509, 43},  {30424, 44},  {30501, 47},
                                  {30502, 48}, {30512, 136}, {30508, 134}, {30513, 137}, {30542, 133},
                                  {30503, 45}, {30504, 46},  {30240, 49}};
// Pages the club room frees when it leaves the team mode.
constexpr int kRoomFree[] = {43, 44, 47, 48, 136, 134, 137, 133, 45, 46};

// The club room's texture slots (label, slot).
constexpr LabelPage kRoomSlots[] = {
    {30117, 18}, {30119, 19}, {30505, 22}, {30506, 21}, {30530, 24}, {30507, 23}, {30120, 20}, {30661, 25},
    {30662, 26}, {30663, 27}, {30664, 28}, {30666, 29}, {30667, 30}, {30668, 31}, {30538, 32}, {30560, 33},
    {30561, 34}, {30422, 35}, {30562, 36}, {30276, 37}, {30429, 2},  {30510, 43}, {30509, 44}, {30424, 45},
    {31354, 38}, {30440, 11}, {30434, 6},  {30437, 4},  {30433, 7},  {30432, 8},  {30545, 46}, {30442, 12},
    {30441, 13}, {30463, 14}, {30465, 15}, {30466, 16}, {30464, 17}};

SV_FAVORITE_DATA* record() { return TeamSettingS_RoomTeam(); }
// The cast relies on the favourite's team part starting with the same layout as SV_TEAM_HEAD; a
// change to either must keep them in step.
const SV_TEAM_HEAD* as_head(const SV_FAVORITE_DATA* f) { return reinterpret_cast<const SV_TEAM_HEAD*>(&f->team); }

void build_side_from(SV_FAVORITE_DATA* f, int side) {
    MakePlyDefFromTeam(as_head(f), side, 100, true);
    MatchSetting_MakePlayerFromFavorite(f, side);
    match_setting.team[side].saved_team = 1;
}

bool loading() {
    // texLoading is shared with the loading thread, so it is read under the same mutex 0 the
    // thread takes to clear it.
    klvLockMutex(0);
    const bool on = W()->texLoading != 0;
    klvUnlockMutex(0);
    return on;
}

// ---- Favourite menu and list steps ----

void open_favorite_menu();

void Task_FavoriteMenuStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        set2(TSS2_FAVORITE_MENU_OPEN);
        TeamSettingS_SetRollover(TSS_RO_OFF);
        MenuCsrPointer_DisableAllUser();
        for (int i = 0; i < w->userNum; i++) {
            w->user[w->users[i]].rollover = TSS_RO_NONE;
            MenuCsrPointer_ResRollover(w->users[i]);
        }
        if (HelpBar_IsDisp()) HelpBar_Hide();
    }
    // The step does its work on start and pops on its first run, handing over to the menu below it
    // on the stack.
    if (phase == TASK_PHASE_EXEC) w->pTask->Pop(false);
}

void Task_RegistFavoriteStart(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        set2(TSS2_FAVORITE_LIST_OPEN);
        MenuCsrPointer_DisableSide(w->side);
        TeamSettingS_SetRollover(TSS_RO_OFF);
        for (int i = 0; i < w->userNum; i++) {
            w->user[w->users[i]].rollover = TSS_RO_NONE;
            MenuCsrPointer_ResRollover(w->users[i]);
        }
    }
    if (phase == TASK_PHASE_EXEC) w->pTask->Pop(false);
}

// The list in choose mode starts as in register mode.
void Task_SelectFavoriteStart(int phase, void* work) { Task_RegistFavoriteStart(phase, work); }

// The list has ended: the side is rebuilt from the club team (a load changed it) and the
// favourite menu comes back.
void Task_RegistFavoriteFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    clr2(TSS2_FAVORITE_LIST_OPEN);
    build_side_from(record(), w->side);
    MenuTeamSettingS_PrimTeamFaceFromFavorite(record(), w->side, false);
    // This step is popped before the menu's steps are pushed; popping afterwards would remove
    // Task_FavoriteMenuStart instead.
    w->pTask->Pop(false);
    open_favorite_menu();
    set2(TSS2_RESERVE_SHOWN | TSS2_FAVORITE_APPLIED);
}

void Task_SelectFavoriteFinish(int phase, void* work) { Task_RegistFavoriteFinish(phase, work); }

void Task_FavoriteMenuFinish(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase != TASK_PHASE_EXEC) return;
    clr2(TSS2_FAVORITE_MENU_OPEN);
    w->pTask->Pop(false);
    const int r = w->favorite.Result();
    if (r != SF_MODE_REGIST && r != SF_MODE_LOAD) return;  // cancelled: the leave step follows
    const bool regist = r == SF_MODE_REGIST;
    // Pushed in reverse of running: start, the list itself, then finish. The finish step brings
    // this menu up again, so the user goes round until the menu is cancelled.
    w->pTask->Push(regist ? Task_RegistFavoriteFinish : Task_SelectFavoriteFinish, w);
    SelectFavorite_TaskStart(w->pTask, r);
    w->pTask->Push(regist ? Task_RegistFavoriteStart : Task_SelectFavoriteStart, w);
}

void open_favorite_menu() {
    TeamSettingS_WORK* w = W();
    w->pTask->Push(Task_FavoriteMenuFinish, w);
    w->pTask->Push(MENU_FAVORITE::MainTask, &w->favorite);
    w->pTask->Push(Task_FavoriteMenuStart, w);
}

// ---- Loading and opening ----

void Task_Room_LoadRes(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START: {
        w->emblemTeam = g_Savedata_Usr.emblem;
        build_side_from(record(), w->side);
        // the supporters' faces are loaded by the thread from the side's staff
        match_setting.team[w->side].coach_id = s16(record()->team.coach.get());
        match_setting.team[w->side].manager_id = s16(record()->team.manager.get());
        PLAYER_DEF* list = PlyDefSideList(w->side);
        for (int i = 0; i < 16 && list != nullptr; i++) {
            if (list[i].ply_id == 0) continue;
            const SAVEDATA_PLAYER* sp = Savedata_getPlayerData(list[i].ply_id);
            if (sp == nullptr) continue;
            // Save flags 0x10, 0x20 and 0x40 become bits 24, 25 and 28 of the player's flags: 0x50
            // sets 0x11000000. Empty places and players without a save record are left as built.
            const u32 state = sp->flag.get();
            u32 f = list[i].flags;
            if (state & 0x10) f |= 1u << 24;
            if (state & 0x20) f |= 1u << 25;
            if (state & 0x40) f |= 1u << 28;
            list[i].flags = f;
        }
        for (int item = 0; item < int(SAVEDATA_ITEMS); item++)
            MatchSetting_SetItemNum(w->side, item, int(Savedata_GetItemNum(item)), false);
        // the thread is running from here: the flag is set before it starts
        w->texLoading = 1;
        // The thread runs on this block, so it may be freed only once the thread has finished. The
        // order with texLoading matters too: if the flag were set after the start, a quick thread
        // could clear it first and the wait for loading to end would never finish.
        w->texStack = MEMAlloc(TSS_ROOM_STACK, 64, MEMAREA_MEM1, 26);
        std::memset(&w->texThread, 0, sizeof w->texThread);
        w->texThread.entry = MenuTeamSettingS_Room_TexLoad_Thread;
        w->texThread.arg = w;
        w->texThread.stack = w->texStack;
        w->texThread.stack_size = TSS_ROOM_STACK;
        w->texThread.priority = TSS_ROOM_PRIORITY;
        w->texThread.state = 1;
        if (w->texStack != nullptr && klvCreateThread(&w->texThread)) {
            klvResumeThread(&w->texThread);
        } else {
            // no thread: the loads run here, before the room's next frame
            if (w->texStack != nullptr) MEMFree(w->texStack);
            // A null stack tells the end phase and MenuTeamSettingS_Room_Term that there is no
            // thread to wait for. The direct call clears texLoading before it returns, so the
            // first run of this step moves on at once.
            w->texStack = nullptr;
            MenuTeamSettingS_Room_TexLoad_Thread(w);
        }
        // APPF_HOME_OK is held off during the load and comes back in the end phase only if it was
        // set before.
        w->homeSaved = (app_wk.flag & APPF_HOME_OK) != 0;
        app_wk.flag &= ~APPF_HOME_OK;
        break;
    }
    case TASK_PHASE_EXEC:
        if (!loading()) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END: {
        // the thread has reported its end; its stack is free once the entry has returned
        if (w->texStack != nullptr) {
            while (!klvIsFinishedThread(&w->texThread)) OSYieldThread();
            MEMFree(w->texStack);
            w->texStack = nullptr;
        }
        const SV_TEAM_INFO& team = record()->team;
        w->supporter[0] = {team.coach.get(), g_nSuppoterTpage[w->side][0], -1, nullptr, nullptr};
        w->supporter[1] = {team.manager.get(), g_nSuppoterTpage[w->side][1], -1, nullptr, nullptr};
        // Start sets this flag for the favourite entry, which takes the faces from the team
        // sheets; the other entries pass no pages and leave the choice to MenuCmnTeamMember.
        if (flag2(TSS2_FAVORITE_APPLIED))
            MenuTeamSettingS_PrimTeamFaceFromFavorite(record(), w->side, false);
        else
            MenuCmnTeamMember_SetPrimPlayer(w->side, false, nullptr, nullptr, nullptr, nullptr, nullptr, true);
        MenuTeamSettingS_PreExec();
        if (w->homeSaved) app_wk.flag |= APPF_HOME_OK;
        break;
    }
    default: break;
    }
}

void Task_Room_TopLoop(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START: {
        clr(TSS_DRAW_SUSPENDED);
        MenuCmnTeamMember_SetRolloverCB(TeamSettingS_SetRolloverCB, TeamSettingS_ResRolloverCB);
        MATCH_SETTING_TEAM& t = match_setting.team[w->side];
        t.coach_id = s16(record()->team.coach.get());
        t.manager_id = s16(record()->team.manager.get());
        set(TSS_COACH_MASKED | TSS_MANAGER_MASKED);
        // The team begins 852 pixels to the right, a full screen width, before the panels are sent
        // in.
        w->supX = 852, w->supY = 0;
        MenuCmnTeamMember_SetDispOrg(w->side, 852, 0);
        TeamSettingS_PanelsIn();
        TeamSettingS_RoomButtons();
        break;
    }
    case TASK_PHASE_EXEC:
        if (TeamSettingS_PanelsInDone()) w->pTask->Pop(false);
        break;
    default: break;
    }
}

// ---- The write-back ----

SAVEDATA_PLAYER* saved_player(int id) { return id > 0 ? Savedata_getPlayerData(id) : nullptr; }

// The sum is held between 0 and cap: 250 + 10 with cap 255 gives 255, and 3 - 5 gives 0. A value
// already above cap is lowered to it.
u8 add_capped(int v, int up, int cap) {
    int r = v + up;
    if (r > cap) r = cap;
    return u8(r < 0 ? 0 : r);
}

// Item effects become permanent in the player's save record.
void write_item_effects(int side) {
    MATCH_SETTING_TEAM& t = match_setting.team[side];
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    // Uses are applied one after another, so two items on the same player add up, each starting
    // from the value the last one left in the save record.
    for (int i = 0; i < t.item_use_count && i < MS_ITEM_USE_MAX; i++) {
        const MATCH_ITEM_USE& u = t.item_use[i];
        // Items of type 1 are not written back, and a slot outside 0 to 15 would read past the
        // side's list.
        if (MenuSelectItem_GetItemToType(u.kind) == 1 || u.slot < 0 || u.slot >= 16) continue;
        const int id = list[u.slot].ply_id;
        // The player is looked up by id, as the slot counts places in the side's list and not in
        // t.player. An empty place finds no match and ends the search at MS_PLAYERS.
        int k = 0;
        while (k < MS_PLAYERS && (id <= 0 || t.player[k].ply_id != id)) k++;
        if (k == MS_PLAYERS) continue;
        ITEM_UPDATE_PARAM e;
        MatchSetting_UpdateParamToUseItem(side, k, u.kind, &e);
        if (t.player[k].item_flags & 0x40) continue;  // marked as not growing
        SAVEDATA_PLAYER* sp = saved_player(id);
        if (sp == nullptr) continue;
        // bytes 8 and 9 the level and its cap; then the six (value, limit) pairs
        for (int p = 0; p < 6; p++) sp->param[2 + 2 * p] = add_capped(sp->param[2 + 2 * p], e.param_up[p], 255);
        sp->param[0] = add_capped(sp->param[0], e.gp_max_up, sp->param[1]);
    }
}

}  // namespace

// Returns the live save data seen as a favourite record, not a copy, so a write through it changes
// that data at once. The cast needs both types to begin alike.
SV_FAVORITE_DATA* TeamSettingS_RoomTeam() { return reinterpret_cast<SV_FAVORITE_DATA*>(&g_Savedata_Usr.team); }

// Carries staff, positions and marks, formation and item effects from the match side into the save
// record. It has to run while the side still holds the edited team. Item effects are added to the
// saved values, so a second call would add the same uses again.
void TeamSettingS_Room_WriteBack() {
    TeamSettingS_WORK* w = W();
    const int side = w->side;
    SV_TEAM_INFO& team = record()->team;
    // 1.
    const MATCH_SETTING_TEAM& t = match_setting.team[side];
    if (team.coach.get() != t.coach_id) team.coach = t.coach_id;
    if (team.manager.get() != t.manager_id) team.manager = t.manager_id;
    // 2.
    const PLAYER_DEF* list = PlyDefSideList(side);
    for (int slot = 0; slot < 16 && list != nullptr; slot++) {
        const PLAYER_DEF& d = list[slot];
        const int id = d.ply_id;
        if (id <= 0 || ChkPlyIDToSupporter(id)) continue;
        // Saved members are matched by player id, since their order need not follow the side's
        // places. A player missing from the record is skipped, not added.
        SV_TEAM_MEMBER* m = nullptr;
        for (SV_TEAM_MEMBER& e : team.member)
            if (s32(e.player.get()) == id) m = &e;
        if (m == nullptr) continue;
        s32 pos = d.position;
        // Only the bench, kicker and key marks are rebuilt; the member's other flags survive.
        s32 f = m->flags.get() & ~(SV_MEMBER_BENCH | SV_MEMBER_KICKERS | SV_MEMBER_KEY);
        if (slot >= 11) {
            // every bench player keeps the bench mark: without it the next load would count him
            // among the starters
            if (pos == 0) pos = POSITION_BENCH;
            f |= SV_MEMBER_BENCH;
        } else {
            // The kicker bits are copied as they stand, so PLYDEF_KICKERS and SV_MEMBER_KICKERS
            // must use the same bit places.
            f |= s32(u32(d.flags) & PLYDEF_KICKERS);
            if (u32(d.flags) & PLYDEF_KEYMAN) f |= SV_MEMBER_KEY;
        }
        m->position = pos;
        m->flags = f;
    }
    // 3.
    team.formation = s32(t.formation);
    // 4.
    write_item_effects(side);
    // 5.
    MenuCsrPointer_SetSide(w->mainUser, 0);
    // MenuTeamSettingS_IsBranchOrganize reports this flag and has to be asked before the term:
    // without the work it answers false.
    if (w->memberChangeOrganize) set2(TSS2_ORGANIZE);
}

// Runs as the thread's entry, or straight from Task_Room_LoadRes when no thread could be made. It
// opens one archive at a time and closes it before the next.
void MenuTeamSettingS_Room_TexLoad_Thread(void* arg) {
    TeamSettingS_WORK* w = static_cast<TeamSettingS_WORK*>(arg);
    const int side = w->side;
    // 1.
    TEXFree(kEmblemPage + side);
    if (w->emblemTeam > 0) TEXLoadPage(GetTeamIDToEmblemLL(w->emblemTeam), kEmblemPage + side);
    // 2.
    klvMcbOpen(kMcbSupporter);
    MenuCmnTeamMember_TexEntrySupporter(kSupporterFirst, kSupporterManagers);
    TEXLoad_Supporter(side);
    klvMcbClose();
    // 3.
    const int t = MCB_GetTeamID(side);
    if (t > 0) klvMcbOpen(kMcbTeamFace + u32(t));
    TEXLoad_Face(side);
    if (t > 0) klvMcbClose();
    // 4.
    klvMcbOpen(kMcbRoom);
    for (const LabelPage& e : kRoomTex) TEXLoad(e.label, e.page);
    klvMcbClose();
    // 5.
    klvLockMutex(0);
    // Clearing the flag is the last act: once it reads 0, the loading step moves on and the pages
    // filled above are taken as ready.
    w->texLoading = 0;
    klvUnlockMutex(0);
}

void MenuTeamSettingS_Room_Init(stNameWindow* nameWindow) {
    // 1.
    for (TSS_TPAGE& t : g_nTPageList) t = {-1, 0, false};
    _stTeamFaceTex::init();
    // 2.
    auto* w = static_cast<TeamSettingS_WORK*>(MEMAlloc(sizeof(TeamSettingS_WORK), 8, MEMAREA_GWORK, 26));
    // Zeroed memory is the start state the rest relies on, such as a null texStack for no thread
    // and a null pAtbLayout for no table.
    std::memset(static_cast<void*>(w), 0, sizeof *w);
    gpTeamSettingS_Work = w;
    w->pTask = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, 26)) cTASK;
    w->pTask->Create(16);
    w->flags = TSS_CLUB_ROOM;
    setup_ot();
    // 3.
    w->side = kSide;
    w->mainUser = 0;
    w->users[0] = 0;
    w->userNum = 1;
    w->accessFlags = MenuCmnTeamMember_GetUserToAccessFlag(0);
    w->pNameWindow = nameWindow;
    SelectFormation_ReassignFormation(w->side);
    MenuCmnTeamMember_Room_Init(w->side);
    MenuCmnTeamMember_SetUserSide(0, w->side);
    MenuCmnTeamMember_StatusWindow_SetUser(w->side, 0);
    // 4.
    TeamSettingS_PanelsInit();
    setup_popup();
    setup_menu_tactics();
    MENU_FAVORITE::MenuFavorite_WORK& f = w->favorite;
    f.hostTask = w->pTask;
    f.plate = {kLayerFavorite, {1192, 33383, 33384}, nullptr, nullptr};
    f.cursorGroup = {kLayerFavorite, {782, 32973, 32974}, nullptr, nullptr};
    // Each entry carries the mode it stands for; Task_FavoriteMenuFinish compares the menu's
    // result with these modes to open the list for storing or loading.
    f.count = 2;
    f.items[0] = {SF_MODE_REGIST, 4056, 0, 0};
    f.items[1] = {SF_MODE_LOAD, 4057, 0, 0};
    f.titlePage = TeamSettingS_GetTPage(kFavoriteSlot);
    f.isEnabled = nullptr;
    f.Init(w->side, w->mainUser);
    f.flags |= MENU_FAVORITE::F_HELP;
    // 5.
    TeamSettingS_SubInit();
    setup_member_change_bottom();
    MenuSelectSupporter_Init(0, w->side);
    SelectFormation_Init(0, w->side);
    SelectFavorite_Init(0, w->side, nameWindow);
    w->pAtbLayout = LOLoad(kLayoutAtb, &w->nAtbRows);
}

void MenuTeamSettingS_RegistLoad() {
    for (const LabelPage& e : kRoomSlots) {
        TSS_TPAGE& t = g_nTPageList[e.page];
        t.label = e.label;
        t.page = NSClubroomMenu::ChildMenu_TexSyncLoadEntry(e.label, -1);
        t.owned = false;  // the club room's queue frees them
    }
    for (int i = 1; i < _stTeamFaceTex::NUM; i++) {
        const int label = _stTeamFaceTex::getFlabTeamN(i);
        if (label > 0) _stTeamFaceTex::setTexpage(i, NSClubroomMenu::ChildMenu_TexSyncLoadEntry(label, -1));
    }
}

void MenuTeamSettingS_Room_Start(signed char entry) {
    TeamSettingS_WORK* w = W();
    // The flags are assigned, not added, so nothing from an earlier visit remains. Drawing stays
    // suspended until Task_Room_TopLoop starts.
    w->flags = TSS_CLUB_ROOM | TSS_DRAW_SUSPENDED | TSS_ALIVE | TSS_RUNNING;
    w->flags2 = 0;
    w->memberChangeOrganize = false;
    MenuCsrPointer_SetSide(w->mainUser, w->side);
    w->pTask->Clear();
    // pushed in reverse: load, open, the entry screen, leave
    w->pTask->Push(Task_AllOut, w);
    // An entry other than 0, 1 or 2 pushes no screen, so the room opens and goes straight on to
    // leaving. Entry 2 sets its flags here because Task_Room_LoadRes reads TSS2_FAVORITE_APPLIED
    // when its load ends.
    switch (entry) {
    case 0: TeamSettingS_OpenCommandMenu(); break;
    case 1: TeamSettingS_PushSubScreen(0); break;
    case 2:
        open_favorite_menu();
        set2(TSS2_RESERVE_SHOWN | TSS2_FAVORITE_APPLIED);
        break;
    default: break;
    }
    w->pTask->Push(Task_Room_TopLoop, w);
    w->pTask->Push(Task_Room_LoadRes, w);
}

void MenuTeamSettingS_PreExec() {
    TeamSettingS_WORK* w = W();
    if (w == nullptr) return;
    TeamSettingS_PanelsPreExec();
    SelectFormation_PreExec();
    SelectFavorite_PreExec();
    MenuSelectSupporter_PreExec();
    w->tactics.titleTex = TeamSettingS_GetTPage(4);
    w->tactics.PreExec();
    w->favorite.titlePage = TeamSettingS_GetTPage(kFavoriteSlot);
    w->favorite.PreExec();
    // the key player's window picture (slot 12) may have come after the work was set up
    w->keyman.texPage = TeamSettingS_GetTPage(12);
    w->keyman.PreExec();
    w->kicker.PreExec();
    w->memberChange[0].PreExec();
    w->memberChange[1].PreExec();
    w->item.PreExec();
    w->assist.PreExec();
}

int MenuTeamSettingS_Room_Exec() {
    TeamSettingS_WORK* w = W();
    if (w == nullptr || !flag(TSS_ALIVE)) return 0;
    // The call that empties the stack still returns 1; the next one writes back, clears TSS_ALIVE
    // and returns 0. Later calls stop at the test above, so Exec writes the team back once per
    // start.
    if (!w->pTask->IsEmpty()) {
        w->pTask->Update();
        MenuTeamSettingS_Exec();
        return 1;
    }
    TeamSettingS_Room_WriteBack();
    clr(TSS_ALIVE | TSS_RUNNING);
    return 0;
}

void MenuTeamSettingS_Room_Draw() {
    // The null test has to come first, since flag reads through the work.
    if (W() == nullptr || flag(TSS_DRAW_SUSPENDED)) return;
    MenuTeamSettingS_Draw();
}

void MenuTeamSettingS_Room_Tex_Term() {
    for (int page : kRoomFree) TEXFree(page);
    for (int page = kSupporterFirst; page <= kSupporterLast; page++) TEXFree(page);
    if (W() != nullptr) set(TSS_DRAW_SUSPENDED);
}

bool MenuTeamSettingS_IsBranchOrganize() { return W() != nullptr && flag2(TSS2_ORGANIZE); }

void MenuTeamSettingS_Room_Term() {
    TeamSettingS_WORK* w = W();
    if (w == nullptr) return;
    if (w->texStack != nullptr) {
        // left while loading: the thread still writes into the work
        while (!klvIsFinishedThread(&w->texThread)) OSYieldThread();
        MEMFree(w->texStack);
    }
    // The stack object and its entries lie in separate blocks; the entries go first because the
    // pointer to them is inside the object.
    MEMFree(w->pTask->entries);
    MEMFree(w->pTask);
    TeamSettingS_PanelsTerm();
    MenuCmnTeamMember_Term();
    SelectFormation_Term();
    SelectFavorite_Term();
    MenuSelectSupporter_Term();
    TeamSettingS_SubTerm();
    w->memberChange[1].Term();
    w->tactics.Term();
    w->favorite.Term();
    // The layout pointer lies 8 bytes into its allocation, so the free has to start 8 bytes
    // earlier.
    if (w->pAtbLayout != nullptr) MEMFree(reinterpret_cast<u8*>(w->pAtbLayout) - 8);
    // The work goes last, as the calls above still reach their parts through it. The null pointer
    // then makes later calls of Exec and Draw return early.
    MEMFree(w);
    gpTeamSettingS_Work = nullptr;
}

// ---- Favourites applied to the screen ----

void MenuTeamSettingS_TeamSettingFromFavorite(SV_FAVORITE_DATA* fav, int side, bool checkAway) {
    // The side must be rebuilt first, because the faces are chosen from its player list.
    build_side_from(fav, side);
    MenuTeamSettingS_PrimTeamFaceFromFavorite(fav, side, checkAway);
}

void MenuTeamSettingS_PrimTeamFaceFromFavorite(SV_FAVORITE_DATA* fav, int side, bool checkAway) {
    TeamSettingS_WORK* w = W();
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (w == nullptr || list == nullptr) return;
    // Places 0 to 15 are the players, 16 the coach and 17 the manager. A supporter standing among
    // the players counts as an empty place.
    int ids[18] = {};
    for (int i = 0; i < 16; i++) ids[i] = ChkPlyIDToSupporter(list[i].ply_id) ? 0 : s32(list[i].ply_id);
    ids[16] = fav->team.coach.get();
    ids[17] = fav->team.manager.get();
    bool away = false;
    for (const SV_ROOM_SYUGYO& s : g_Savedata_Usr.syugyo) away = away || ClubroomEventManager::isSyugyoLeaveState(s.state.get());
    int pages[18];
    bool shown[18];
    STRUC_LAYOUT* face[18];
    STRUC_LAYOUT* frame[18];
    for (int p = 0; p < 18; p++) {
        pages[p] = -1, shown[p] = false, face[p] = frame[p] = nullptr;
        if (ids[p] < 1) continue;
        shown[p] = true;
        const PLAYER_DEF* m = GetPlayerDefMaster(ids[p]);
        if (m != nullptr) {
            pages[p] = _stTeamFaceTex::getTexpageFromTeam(m->team_id);
            const u32 atb = u32(m->element.get());
            // Element 3 takes row 4 for the face and row 40 for the frame, so the table must have
            // at least 41 rows; a shorter or missing table leaves both null.
            if (w->pAtbLayout != nullptr && atb + 37 < w->nAtbRows) {
                face[p] = &w->pAtbLayout[atb + 1];
                frame[p] = &w->pAtbLayout[atb + 37];
            }
        }
        // Only players can be hidden as away: the staff places 16 and 17 are not searched.
        if (checkAway && away && p < 16)
            for (const SV_ROOM_SYUGYO& s : g_Savedata_Usr.syugyo) {
                if (!ClubroomEventManager::isSyugyoLeaveState(s.state.get())) continue;
                for (const auto& id : s.member)
                    if (id.get() == ids[p]) shown[p] = false;
            }
    }
    std::memcpy(w->favShown, shown, sizeof shown);
    MenuCmnTeamMember_SetPrimPlayer(side, false, nullptr, pages, shown, face, frame, true);
    // the bench rows from place 11 on: the member change's while it is open, the reserve list's
    // while it is shown
    if (flag(TSS_MEMBER_OPEN)) {
        // From index 11 the arrays hold the five bench places and then the two staff places.
        w->memberChange[0].InitReserver(side);
        w->memberChange[0].SetReserver(&pages[11], &shown[11], &face[11], &frame[11]);
    }
    if (flag2(TSS2_RESERVE_SHOWN)) {
        w->memberChange[1].InitReserver(side);
        w->memberChange[1].SetReserver(&pages[11], &shown[11], &face[11], &frame[11]);
    }
    MATCH_SETTING_TEAM& t = match_setting.team[side];
    t.coach_id = s16(ids[16]);
    t.manager_id = s16(ids[17]);
    // the staff keep the faces their own pages hold (the team sheets do not place them)
    MenuSelectSupporter_Setup(side, w->supporter, nullptr, nullptr, nullptr);
    // the panel lays its plates out again
    w->supX = w->supY = -10000;
}

// This call and the four below let a caller drive the panels: start them out, poll until they are
// gone, finish that, then start them in and poll again.
void MenuTeamSettingS_MenuOutByFavorite() { TeamSettingS_PanelsOut(); }

bool MenuTeamSettingS_IsMenuOutEndByFavorite() { return TeamSettingS_RoomOutDone(); }

void MenuTeamSettingS_MenuOutEndByFavorite() { TeamSettingS_RoomOutEnd(); }

void MenuTeamSettingS_MenuInByFavorite() { TeamSettingS_PanelsIn(); }

bool MenuTeamSettingS_IsMenuInEndByFavorite() { return TeamSettingS_PanelsInDone(); }
