// The two-side team setting: the work, its set-up in both variants, the release and the queries the
// result screen and the match setting ask after the screen.
#include "menu/MenuTeamSettingM.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchmgr.h"
#include "menu/MenuSelectFormation.h"
#include "menu/MenuTeamSetting.h"
#include "menu/MenuTeamSettingM_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "scene/Exhibition.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/MenuWork.h"
#include "ui/Popup.h"
#include "wifi/wifi.h"

// Builds, runs and releases the two-side team setting around one shared work. In the program
// variant, TaskStart stacks the steps and names InitEx as the loader; the data step releases
// everything once the screen has stopped running. In the match variant, Match_Init makes a small
// work with the match, Match_Restart loads the rest when the screen opens, Match_Term drops that
// again, and Match_Term_All ends the work. The flags record which variant and which parts exist,
// and most entry points do nothing without a work. The queries compare or return what the screen
// left in it.
MenuTeamSettingM_WORK* gpTeamSettingM_Work;

using namespace TSM;

namespace {

constexpr int WORK_TAG = 26;
constexpr int kMsgCancelTournament = 88, kMsgCancel = 151, kMsgYes = 2528, kMsgNo = 2529;
constexpr int kLayerPopup = 3884;
constexpr int kModeTournament = 2;
constexpr u32 kRoleTransform = 0x0C000000;  // transformation level bits of the role flags
// Entry i is loaded into layout[i], so the order here is the index the rest of the screen uses.
constexpr int kLayoutFiles[TSM_LAYOUT_NUM] = {30546, 30551, 30534, 30554, 30519, 30535, 30536};
constexpr int kDigitCut = 30885;
constexpr int kPanelOrgX = 106;

// Resource table: texture slot -> label in the program and the match variant (0 not loaded).
struct TexRow {
    int slot, program, match;
};
constexpr TexRow kTexTable[] = {
    {1, 30117, 30117},  {2, 30118, 0},      {3, 30541, 30541},  {4, 0, 30421},      {5, 0, 30420},
    {6, 30505, 30505},  {7, 30507, 30507},  {8, 30506, 30506},  {9, 30537, 30537},  {10, 30538, 30538},
    {11, 30474, 30474}, {12, 30446, 30446}, {13, 30447, 30447}, {14, 30540, 30540}, {15, 30544, 0},
    {16, 30543, 0},     {17, 30504, 0},     {18, 30503, 30503}, {19, 30120, 30120}, {20, 30662, 30662},
    {21, 30661, 30661}, {22, 30663, 30663}, {23, 30664, 30664}, {24, 30666, 30666}, {25, 30667, 30667},
    {26, 30668, 30668}, {27, 30545, 30545}, {28, 30595, 0},     {29, 30594, 0},     {30, 30560, 0},
    {31, 30561, 0},     {32, 30422, 0},     {33, 30562, 0},
};
constexpr int kTexOnline = 30867, kTexOnlineSlot = 34;
// Fixed pages (label, page); the match variant leaves out 135 and 136.
constexpr int kFixedTex[][2] = {{30417, 135}, {30512, 136}, {30513, 137}, {30514, 138},
                                {30542, 133}, {30501, 47},  {30502, 48},  {30240, 49}};
// Texture slots, not labels. MenuTeamSettingM_Term_Tex walks them up to the first negative entry,
// so -1 has to stay last.
constexpr int kReleaseList[] = {6, 7, 8, 1, 3, 4, 5, 19, 9, 10, 12, 13, 18, 14, 11, 25, 24, 23, 20, 21, 22, 27, 34, -1};
// The same pages as in kFixedTex. A page added there needs an entry here to be released.
constexpr int kFreePages[] = {135, 136, 137, 138, 133, 47, 48, 49};

_stMenuWork* g_pMenu = nullptr;

bool listed(const s32* ids, int n, int id) {
    for (int k = 0; k < n; k++)
        if (ids[k] == id) return true;
    return false;
}

MenuTeamSettingM_WORK* alloc_work() {
    auto* w = static_cast<MenuTeamSettingM_WORK*>(MEMAlloc(sizeof(MenuTeamSettingM_WORK), 8, MEMAREA_GWORK, WORK_TAG));
    gpTeamSettingM_Work = w;
    // The zeros carry meaning: load_layouts and init_side_info take a null pointer as not made
    // yet, and a texture slot of 0 as nothing to free.
    if (w != nullptr) std::memset(static_cast<void*>(w), 0, sizeof *w);
    return w;
}

void load_textures(bool match) {
    MenuTeamSettingM_WORK* w = W();
    for (const auto& f : kFixedTex) {
        if (match && (f[1] == 135 || f[1] == 136)) continue;
        // A fixed page that already holds the wanted label is not loaded again.
        if (TEX_isUse(f[1]) != f[0]) TEXLoad(f[0], f[1]);
    }
    for (const TexRow& r : kTexTable) {
        const int label = match ? r.match : r.program;
        // Slot 2, for example, has 30118 in the program and 0 in a match, where its entry stays 0
        // and the release passes over it.
        if (label == 0) continue;
        if (match) {
            w->tex[r.slot] = TEX_Alloc(label, 51, 80);
            // A page below 1 means none was found; the slot keeps that value and nothing is
            // loaded.
            if (w->tex[r.slot] >= 1) TEXLoad(label, w->tex[r.slot]);
        } else {
            w->tex[r.slot] = MenuTEXLoad_Alloc(label);
        }
    }
    // The online picture is outside the table because it depends on the rule flags as well as the
    // variant.
    if (match && (match_setting.rule_flags & MS_RULE_ONLINE)) {
        w->tex[kTexOnlineSlot] = TEX_Alloc(kTexOnline, 51, 80);
        if (w->tex[kTexOnlineSlot] >= 1) TEXLoad(kTexOnline, w->tex[kTexOnlineSlot]);
    }
}

void load_layouts() {
    MenuTeamSettingM_WORK* w = W();
    // Loads only what is missing, so a layout whose memory has gone must have its pointer cleared,
    // or it would be kept here as still present.
    for (int i = 0; i < TSM_LAYOUT_NUM; i++)
        if (w->layout[i] == nullptr) w->layout[i] = LOLoad(kLayoutFiles[i], &w->layoutRows[i]);
}

void free_layouts() {
    MenuTeamSettingM_WORK* w = W();
    for (STRUC_LAYOUT*& l : w->layout) {
        // The allocation begins 8 bytes before the layout pointer, so that is the address to free.
        if (l != nullptr) MEMFree(reinterpret_cast<u8*>(l) - 8);
        l = nullptr;
    }
}

void init_user_info() {
    MenuTeamSettingM_WORK* w = W();
    for (MenuTeamSettingM_SIDE& s : w->side) {
        s.accessMask = 0;
        // 4 is one past the last user and means the side has nobody.
        s.firstUser = 4;
        s.userCount = 0;
    }
    w->userCount = 0;
    for (int c = 0; c < 4; c++) {
        const int side = MatchSetting_GetSideEx(c);
        w->user[c] = {side, -1, 999, TSM_ROLE_PLAYER, 0, 0};
        // A user on neither side keeps the default entry and is counted nowhere.
        if (side != 0 && side != 1) continue;
        w->user[c].accessFlag = MenuCmnTeamMember_GetUserToAccessFlag(c);
        MenuTeamSettingM_SIDE& s = w->side[side];
        // Users come in rising order, so users 0 and 2 on side 1 give that side firstUser 0, users
        // 0 and 2 and a count of 2, while side 0 keeps firstUser 4.
        if (c < s.firstUser) s.firstUser = c;
        s.users[s.userCount++] = c;
        w->users[w->userCount++] = c;
    }
    w->mainUser = MatchSetting_GetMainUser();
    w->allAccess = 0;
    for (MenuTeamSettingM_SIDE& s : w->side) {
        if (s.firstUser >= 4) continue;
        // A side's access comes from its first user alone, not from all its users; allAccess then
        // joins both sides.
        s.accessMask |= w->user[s.firstUser].accessFlag;
        w->allAccess |= s.accessMask;
    }
}

void init_side_info() {
    MenuTeamSettingM_WORK* w = W();
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = w->side[side];
        s.sideFlags = match_variant() ? u32(TSM_SIDE_MATCH) : 0u;
        // The stack is made once and kept until MenuTeamSettingM_Term_Side; the rest of the side
        // is set up again on each call.
        if (s.task == nullptr) {
            s.task = new (MEMAlloc(sizeof(cTASK), 8, MEMAREA_GWORK, WORK_TAG)) cTASK;
            s.task->Create(24);
        }
        const MATCH_SETTING_TEAM& team = match_setting.team[side];
        s.staff[0] = {team.coach_id, g_nSuppoterTpage[side][0], -1};
        s.staff[1] = {team.manager_id, g_nSuppoterTpage[side][1], -1};
        s.formation = team.formation;
        // Takes the members as they stand before the screen can change them.
        // MenuTeamSettingM_GetChangeMember compares against this list later.
        MenuTeamSettingM_SetMemberList(side);
        setup_menu_tactics(side);
        setup_member_change(side);
        setup_kicker(side);
        setup_item(side);
        setup_keyman(side);
        setup_assist(side);
        // Raised last, once all the side's sub-menus have been set up.
        s.subReady = 1;
    }
}

void create_cancel_popup() {
    MenuTeamSettingM_WORK* w = W();
    cPopup* p = new (MEMAlloc(sizeof(cPopup), 8, MEMAREA_GWORK, WORK_TAG)) cPopup();
    p->alloc(4, kLayerPopup);
    // Item 0 is the question, whose text depends on the mode; only items 1 and 2 are choices.
    p->add_item(0, match_setting.game_mode == kModeTournament ? kMsgCancelTournament : kMsgCancel, 0);
    p->add_item(1, kMsgYes, POPUP_CHOICE);
    p->add_item(2, kMsgNo, POPUP_CHOICE);
    w->cancelPopup = p;
}

void status_windows() {
    // The status and special-move windows of each side come with the panel's windows. Side 1's
    // plates are side 0's mirrored to the right of the plates' area, so both sides share the
    // origin: the left edge of what a 4:3 screen shows, where the panel's header stands in it too.
    MenuCmnTeamMember_SetDispOrg(0, kPanelOrgX, 0);
    MenuCmnTeamMember_SetDispOrg(1, kPanelOrgX, 0);
}

// ---- Steps on the exhibition flow's stacks (work: the menu work) ----

void task_Ready(int phase, void* work) {
    _stMenuWork* menu = static_cast<_stMenuWork*>(work);
    switch (phase) {
    case TASK_PHASE_START:
        MenuTeamSettingM_Start(TASK_PHASE_START, menu->pTaskExec);
        // PROGRAM makes the release return the work pool to its normal mode. RUNNING keeps the
        // draw and data steps alive until it is lowered.
        W()->flags |= TSM_FLAG_PROGRAM | TSM_FLAG_RUNNING;
        break;
    case TASK_PHASE_EXEC:
        MenuTeamSettingM_Start(TASK_PHASE_EXEC, menu->pTaskExec);
        MenuTeamSettingM_Exec();
        break;
    case TASK_PHASE_END: MenuTeamSettingM_Start(TASK_PHASE_END, menu->pTaskExec); break;
    default: break;
    }
}

void task_Exec(int phase, void* work) {
    _stMenuWork* menu = static_cast<_stMenuWork*>(work);
    switch (phase) {
    case TASK_PHASE_START: MenuTeamSettingM_MainTask(TASK_PHASE_START, menu->pTaskExec); break;
    case TASK_PHASE_EXEC:
        MenuTeamSettingM_MainTask(TASK_PHASE_EXEC, menu->pTaskExec);
        MenuTeamSettingM_Exec();
        MenuCsrPointer_Exec();
        break;
    case TASK_PHASE_END:
        // The result is handed over before the main task's own END. Without a decision the line-up
        // clean-up is left out and the flow is told to go back.
        if (flag(TSM_FLAG_DECIDED)) {
            TeamSettingM_ResultSetup();
            Exhibition_SetResult(EXHIBITION_DECIDED);
        } else {
            Exhibition_SetResult(EXHIBITION_BACK);
        }
        MenuTeamSettingM_MainTask(TASK_PHASE_END, menu->pTaskExec);
        break;
    default: break;
    }
}

void task_Draw(int phase, void* work) {
    // Before ACTIVE is up the step stays and draws nothing, so the time before the start is not
    // mistaken for the end.
    if (phase != TASK_PHASE_EXEC || W() == nullptr || !flag(TSM_FLAG_ACTIVE)) return;
    if (flag(TSM_FLAG_RUNNING)) {
        MenuCsrPointer_Draw();
        MenuTeamSettingM_Draw();
    } else {
        static_cast<_stMenuWork*>(work)->pTaskDraw->Pop(false);
    }
}

void release_program() {
    MenuTeamSettingM_WORK* w = W();
    if (w == nullptr) return;
    MenuTeamSettingM_Term_Side();
    MenuCmnTeamMember_Term();
    MenuTeamSettingM_Term_Tex();
    TEXFree_TeamSide(0);
    TEXFree_TeamSide(1);
    term_sprites();
    free_layouts();
    // The flags can still be read here because the work itself is not freed; it belongs to the
    // pool. The global is cleared last, since the releases above find the work through it.
    if (w->flags & TSM_FLAG_PROGRAM) gwork_setNormalMode();
    gpTeamSettingM_Work = nullptr;
}

void task_Data(int phase, void* work) {
    if (phase == TASK_PHASE_EXEC) {
        // ACTIVE without RUNNING means started and finished. Neither flag set means not begun, and
        // the step must go on waiting.
        if (W() != nullptr && flag(TSM_FLAG_ACTIVE) && !flag(TSM_FLAG_RUNNING))
            static_cast<_stMenuWork*>(work)->pTaskData->Pop(false);
    } else if (phase == TASK_PHASE_END) {
        release_program();
    }
}

}  // namespace

namespace TSM {

bool online_match() {
    return match_variant() && (match_setting.rule_flags & MS_RULE_ONLINE) != 0 && is_wifi_mode() != 0;
}

int local_side() { return MySide(); }

_stMenuWork* program_menu() { return program_variant() ? g_pMenu : nullptr; }

void run(int side, std::initializer_list<TASK_STEP> steps) {
    cTASK* t = S(side).task;
    // Pushes from the back so that the steps run as written: for A, B, C it pushes C, B, A and
    // leaves A on top.
    for (auto it = steps.end(); it != steps.begin();) t->Push(*--it, side_work(side));
}

}  // namespace TSM

// ---- Set-up and release ----

void MenuTeamSettingM_TaskStart(_stMenuWork* menuWork) {
    g_pMenu = menuWork;
    menuWork->pTaskExec->Push(task_Exec, menuWork);
    // Lies above task_Exec and so runs first. Its START uses the work without a check, so the load
    // named below must have made it by then.
    menuWork->pTaskExec->Push(task_Ready, menuWork);
    menuWork->pTaskDraw->Push(task_Draw, menuWork);
    menuWork->pTaskData->Push(task_Data, menuWork);
    menuWork->pfnLoad = MenuTeamSettingM_InitEx;
}

void MenuTeamSettingM_InitEx() {
    // Undone by gwork_setNormalMode in the release, which asks for the PROGRAM flag.
    gwork_setExtendMode();
    gworkEx_restart();
    for (int side = 0; side < 2; side++) {
        const int t = MCB_GetTeamID(side);
        // Only a team with a positive id that is not a saved one has its file opened around the
        // face and emblem loads; team 5 opens 0x3E0007. Each open needs its close, hence the same
        // test twice.
        const bool cache = match_setting.team[side].saved_team == 0 && t > 0;
        if (cache) klvMcbOpen(0x3E0002 + u32(t));
        TEXLoad_Face(side);
        TEXLoad_Emblem(side);
        if (cache) klvMcbClose();
        TEXLoad_Supporter(side);
    }
    MenuTeamSettingM_Init();
}

void MenuTeamSettingM_Init() {
    // 1.
    MenuTeamSettingM_WORK* w = alloc_work();
    // Without a work the rest is skipped, and later calls that check for the work do nothing.
    if (w == nullptr) return;
    // 2.
    klvMcbOpen(0x3F0025);
    MenuCmnTeamMember_Init(0);
    klvMcbClose();
    // 3.
    HelpBar_SetUser(MatchSetting_GetMainUser());
    // 4.
    klvMcbOpen(0x3F0011);
    // Textures come before the set-ups, because the pictures these build name the texture pages.
    load_textures(false);
    load_layouts();
    setup_field(0);
    setup_supporter(0);
    setup_ready(0);
    setup_formation(0);
    setup_side_ssa();
    klvMcbClose();
    // 5.
    klvMcbOpen(0x3F0012);
    init_user_info();
    init_side_info();
    klvMcbClose();
    // 6.
    status_windows();
    // 7.
    create_cancel_popup();
    // 8.
    w->panelMask = 0x01C0;
    set_cnst_prim();
    // From here on MenuTeamSettingM_Term_Side has something to release; without this flag it
    // returns at once.
    w->flags |= TSM_FLAG_SIDES;
}

void MenuTeamSettingM_Match_Init() {
    MenuTeamSettingM_WORK* w = alloc_work();
    if (w == nullptr) return;
    // SIDES stays clear until MenuTeamSettingM_Match_Restart, so a match that ends without opening
    // the screen has no sides to release.
    w->flags = TSM_FLAG_MATCH;
    klvMcbOpen(0x3F001);
    MenuCsrPointer_Init(false);
    MenuCmnTeamMember_Init(0);
    init_user_info();
    // The field's set-up takes 0 in the program, 1 in an offline match and 2 in an online one.
    setup_field(online_match() ? 2 : 1);
    status_windows();
    klvMcbClose();
    HelpBar_SetUser(w->mainUser);
}

// Runs on the shared loader thread when the result screen is about to open the screen.
void MenuTeamSettingM_Match_Restart() {
    MenuTeamSettingM_WORK* w = W();
    if (w == nullptr) return;
    // Needs the work from MenuTeamSettingM_Match_Init. The flag goes up before the sides are
    // built, unlike in MenuTeamSettingM_Init.
    w->flags |= TSM_FLAG_SIDES;
    klvMcbOpen(0x3F002);
    load_textures(true);
    load_layouts();
    status_windows();
    setup_supporter(1);
    setup_ready(1);
    setup_formation(1);
    setup_side_ssa();
    init_side_info();
    w->panelMask = 0x01C0;
    set_cnst_prim();
    klvMcbClose();
    // the field was set up at the match's load, before these pages were: its pictures now name them
    if (w->fieldSsa != nullptr) SSATPageMapping(w->fieldSsa);
    // A limit of 30, for example, gives a countdown of 57600.
    w->countdown = MM_getParam(TSM_PARAM_TIME_LIMIT) * 1920;
}

void MenuTeamSettingM_BeforeResult() {
    if (W() != nullptr) ready_appear_field();
}

void MenuTeamSettingM_Term_Side() {
    MenuTeamSettingM_WORK* w = W();
    // The flag makes a second call do nothing, so both the screen's closing and the match's end
    // may call this.
    if (w == nullptr || !(w->flags & TSM_FLAG_SIDES)) return;
    for (int side = 0; side < 2; side++) {
        MenuTeamSettingM_SIDE& s = w->side[side];
        if (s.task != nullptr) {
            // The entries are reached through the task, so they are freed before it.
            MEMFree(s.task->entries);
            MEMFree(s.task);
            s.task = nullptr;
        }
        term_sub_menus(side);
    }
    w->flags &= ~u32(TSM_FLAG_SIDES);
}

void MenuTeamSettingM_Term_Tex() {
    MenuTeamSettingM_WORK* w = W();
    if (w == nullptr) return;
    for (int page : kFreePages) TEXFree(page);
    for (int i = 0; kReleaseList[i] >= 0; i++) {
        s32& t = w->tex[kReleaseList[i]];
        if (t >= 1) TEXFree(t);
        // Cleared so that a later call does not free the same page again.
        t = 0;
    }
}

void MenuTeamSettingM_Match_Term() {
    if (W() == nullptr) return;
    MenuTeamSettingM_Term_Side();
    MenuTeamSettingM_Term_Tex();
    // the side players' slots, the decision pop-up and the layouts (loaded at the opening) lie above
    // the work-pool mark of the resources and go with them; the next opening builds them anew
    term_side_sprites();
    W()->decidePopup = nullptr;
    W()->popup = nullptr;
    // Only the pointers are cleared here. A stale one would make load_layouts skip that file at
    // the next opening.
    for (STRUC_LAYOUT*& l : W()->layout) l = nullptr;
}

void MenuTeamSettingM_Match_Term_All() {
    MenuTeamSettingM_WORK* w = W();
    // Works with the screen open, closed or never opened: the sides and texture slots already
    // released are passed over. The cursor is ended below even without a work.
    if (w != nullptr) {
        MenuTeamSettingM_Term_Side();
        MenuCmnTeamMember_Term();
        MenuTeamSettingM_Term_Tex();
        TEXFree_TeamSide(0);
        TEXFree_TeamSide(1);
        term_sprites();
        if (w->flags & TSM_FLAG_PROGRAM) gwork_setNormalMode();
        gpTeamSettingM_Work = nullptr;  // the work goes with the pool
    }
    MenuCsrPointer_Term();
}

// ---- Queries ----

void MenuTeamSettingM_SetMemberList(int side) {
    MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    if (w == nullptr || side < 0 || side > 1) return;
    MenuTeamSettingM_SIDE& s = w->side[side];
    s.memberCount = 0;
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return;
    for (int k = 0; k < TSM_MEMBERS; k++) {
        const int id = int(list[k].ply_id);
        // Empty places and supporters are left out and the rest move up: ids 5, 0, 7 become 5, 7
        // with a count of 2. An index in memberIds is therefore not a place in the player list.
        if (id == 0 || ChkPlyIDToSupporter(id)) continue;
        s.memberIds[s.memberCount++] = id;
    }
}

int MenuTeamSettingM_GetChangeMember(int side, int* outIds, int* inIds) {
    const MenuTeamSettingM_WORK* w = gpTeamSettingM_Work;
    if (w == nullptr || side < 0 || side > 1) return 0;
    const MenuTeamSettingM_SIDE& s = w->side[side];
    const PLAYER_DEF* list = PlyDefSideList(side);
    if (list == nullptr) return 0;
    // Only the first eleven count, then and now, so a change of order among them is no change,
    // while a swap with the bench is one.
    const int old_n = s.memberCount < 11 ? s.memberCount : 11;
    s32 now[11];
    for (int k = 0; k < 11; k++) now[k] = s32(list[k].ply_id);
    // Both arrays need room for TSM_CHANGE_MAX ids. If the eleven lost 10 and gained 12, inIds
    // gets 12, outIds gets 10 and the result is 1. The result counts the ids in; entries past
    // those found are not written.
    int ins = 0, outs = 0;
    for (int k = 0; k < 11 && ins < TSM_CHANGE_MAX; k++)
        if (now[k] != 0 && !listed(s.memberIds, old_n, now[k])) inIds[ins++] = now[k];
    for (int k = 0; k < old_n && outs < TSM_CHANGE_MAX; k++)
        if (!listed(now, 11, s.memberIds[k])) outIds[outs++] = s.memberIds[k];
    return ins;
}

int MenuTeamSettingM_GetSelectedKantoku(int side) {
    // Without a work the match setting answers. The mask keeps the index in range there, so side 2
    // reads team 0.
    if (W() == nullptr || side < 0 || side > 1) return match_setting.team[side & 1].coach_id;
    return W()->side[side].staff[0].id;
}
int MenuTeamSettingM_GetSelectedManager(int side) {
    if (W() == nullptr || side < 0 || side > 1) return match_setting.team[side & 1].manager_id;
    return W()->side[side].staff[1].id;
}
bool MenuTeamSettingM_IsSelectKantoku(int user) {
    return W() != nullptr && user >= 0 && user < 4 && W()->user[user].role == TSM_ROLE_COACH;
}
bool MenuTeamSettingM_IsSelectManager(int user) {
    return W() != nullptr && user >= 0 && user < 4 && W()->user[user].role == TSM_ROLE_MANAGER;
}

void MenuTeamSettingM_Recovery() {
    MenuTeamSettingM_WORK* w = W();
    if (w == nullptr) return;
    for (int side = 0; side < 2; side++) {
        PLAYER_DEF* list = PlyDefSideList(side);
        if (list == nullptr) continue;
        for (int k = 0; k < TSM_MEMBERS; k++) {
            PLAYER_DEF& d = list[k];
            // Only players whose transformation level is at least 1 are saved and changed; the
            // others keep their data as it is.
            if (d.ply_id == 0 || GetNowCTranceLevel(&d) < 1) continue;
            TSM_SAVED& sv = w->side[side].saved[k];
            sv.ply_id = d.ply_id;
            // The blocks and the value are reached as the bytes right behind flags in PLAYER_DEF,
            // so moving or inserting a member there would save the wrong data.
            const u8* fusion = reinterpret_cast<const u8*>(&d.flags) + sizeof d.flags;
            std::memcpy(sv.blocks, fusion, sizeof sv.blocks);
            std::memcpy(&sv.value, fusion + sizeof sv.blocks, sizeof sv.value);
            // Clears bits 26 and 27 and keeps the others: 0x08000001 becomes 1. The saved copy is
            // taken first.
            d.flags = u32(d.flags) & ~kRoleTransform;
            w->flags |= TSM_FLAG_SAVED;
        }
    }
    // Done after both sides' players have lost their transformation, so the plates are replaced
    // from the changed data.
    for (int side = 0; side < 2; side++) replace_plates(side);
    ready_appear_field();
    for (int c = 0; c < 4; c++) {
        MenuCmnTeamMember_SetUserSide(c, MatchSetting_GetSideEx(c));
        w->user[c].role = TSM_ROLE_PLAYER;
        // The plain side code tells coach and manager from a player, which the side number alone
        // does not. If two users share a post, the higher one is kept as its user.
        const int code = MatchSetting_GetSide(c);
        if (code == MS_SIDE_COACH0 || code == MS_SIDE_COACH1) {
            w->user[c].role = TSM_ROLE_COACH;
            w->side[code == MS_SIDE_COACH0 ? 0 : 1].staff[0].user = c;
        } else if (code == MS_SIDE_MANAGER0 || code == MS_SIDE_MANAGER1) {
            w->user[c].role = TSM_ROLE_MANAGER;
            w->side[code == MS_SIDE_MANAGER0 ? 0 : 1].staff[1].user = c;
        }
    }
    show_side_ssa(0, false);
    show_side_ssa(1, false);
}

void TeamSettingM_ResultSetup() {
    if (const int clash = MatchSetting_CheckUniform(); clash != 0) {
        // 1 puts the change of kit on side 0, and any other clash on side 1. Only one side is
        // dressed anew.
        const int side = clash == 1 ? 0 : 1;
        PLAYER_DEF* list = PlyDefSideList(side);
        const TEAM_DEF* team = getTeamDef(match_setting.team[side].team_id, 0);
        // dressed by playing position, so the keeper keeps the keeper's kit
        if (list != nullptr && team != nullptr)
            for (int k = 0; k < 11; k++) SetTeamDefToBodyEx(&list[k], list[k].position, side, team);
    }
    // These two run whether or not the uniforms clashed.
    MatchSetting_ResetReserver();
    MatchSetting_Exb2Update();
}

void MenuTeamSettingM_SetHalftime(int phase, void* work) {
    if (phase != TASK_PHASE_EXEC) return;
    if (W() != nullptr) W()->flags |= TSM_FLAG_HALFTIME;
    // work is the stack this step lies on. It pops itself on its first frame even when there is no
    // team-setting work to flag, so the steps below are not held up.
    if (work != nullptr) static_cast<cTASK*>(work)->Pop(false);
}
