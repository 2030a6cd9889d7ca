// The team setting hub's own sprite panels: the field carrying the member panel, the team name
// with its help lines, the supporter panel with the coach and manager plates and the assist
// button, the decide plate and the guide sprite; their slide steps and part callbacks.
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mess.h"
#include "app/task.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "match/MatchSetting.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuEnemyInfo.h"
#include "menu/MenuTeamSettingS_local.h"
#include "menu/Menu_CmnTeamMember.h"
#include "ui/SprAnim.h"

namespace {

// Everything here works on the hub's one shared work, fetched afresh on each call. The steps start
// a sprite player's slots, the players call the part callbacks with moving positions, and the
// callbacks write those positions back to the work or hand them to the member panel. Later steps
// read them from there, so an entry has to play before anything is placed by the plate or button
// position. PanelsInit comes first, then PanelsExec and PanelsDraw, and PanelsTerm last.
TeamSettingS_WORK* W() { return gpTeamSettingS_Work; }
// True when at least one of the given bits is set, so a mask of several flags asks "any of these",
// not "all of these".
bool flag(u32 f) { return (W()->flags & f) != 0; }
// The club room's reserve list is on the screen (with the favourite line-ups).
bool reserve_shown() { return (W()->flags2 & TSS2_RESERVE_SHOWN) != 0; }
// Every use is guarded by reserve_shown(), and a new one should be too.
MENU_MEMBER_CHANGE::MenuMemberChange_WORK& reserve_list() { return W()->memberChange[1]; }

constexpr int kLayerField = 3846, kLayerPlate = 3844, kLayerGuide = 3850, kLayerHelp = 3867;
constexpr int kSlotField = 22, kSlotSupporter = 21, kSlotName = 23, kSlotGuide = 24, kSlotPlate = 9;
constexpr int kTexPlate = 30539;
constexpr int kSetGuide = 714, kSetSupporter = 725, kSetSupporterRoom = 722, kSetName = 734, kSetPlate = 759;
constexpr int kLayerEnemy = 3846;
constexpr int kLayoutSupporter = 30536;
constexpr int kCutsController = 30653;
constexpr int kMsgAssist = 194, kMsgPlate = 126;
constexpr int kNameSize = 100, kHelpSize = 75, kPlateSize = 80;
// Help lines by row: the hub, the assists, the assists of one own-team user.
constexpr int nMstrID[3][10] = {{95, 96, 97, 98, 99}, {103, 104, 105, 106, 107, 108, 109}, {110, 111, 112, 113, 114}};

// The caller owns the player and gives it back through free_player. The slot count has to cover
// every index later loaded or played.
CSprAnim* new_player(int slots) {
    auto* a = new CSprAnim;
    a->SSA_alloc(slots);
    return a;
}

// Takes the pointer by reference so that the work's own field becomes null. A player that was
// never made may be passed, since deleting null does nothing.
void free_player(CSprAnim*& a) {
    delete a;
    a = nullptr;
}

// The page of a texture slot as the player's only texture.
void use_slot_page(CSprAnim* a, int slot) {
    a->SSA_set_DirectUseTextureMax(1);
    a->SSA_set_DirectUseTextureIdx(0, TeamSettingS_GetTPage(slot));
}

// Null when the layout is missing or the index is outside its rows; callers then count the entry's
// offset as 0. The sign is tested before the cast to u32, where a negative index would turn into a
// huge one.
const STRUC_LAYOUT* sup_entry(int n) {
    const TeamSettingS_WORK* w = W();
    return w->pSupLayout != nullptr && n >= 0 && u32(n) < w->nSupRows ? &w->pSupLayout[n] : nullptr;
}

// Callback positions come in sixteenths of a layout pixel: 1600 gives 100. The division cuts
// toward zero, so -24 gives -1 and -8 gives 0.
int px(long v) { return int(v / 16); }

// The offset between two member-panel layout entries (to - from).
void panel_offset(int from, int to, int* dx, int* dy) {
    // The coordinates are read as signed 16-bit values, and a missing entry counts as 0. With the
    // first entry at x 100 and the second at x 130, dx is 30.
    const STRUC_LAYOUT* a = MenuCmnTeamMember_GetIndexLayout(from);
    const STRUC_LAYOUT* b = MenuCmnTeamMember_GetIndexLayout(to);
    *dx = (b ? s16(b->x) : 0) - (a ? s16(a->x) : 0);
    *dy = (b ? s16(b->y) : 0) - (a ? s16(a->y) : 0);
}

// Key 10 the coach plate (entries 9 to 10), key 20 the manager plate (entries 4 to 5); -1 otherwise.
int plate_role(const SSAL_USER_DATA* ud) {
    // The result also indexes the two-element arrays of the work (supporter, enemyX, roomX and so
    // on), so callers must drop -1 before using it.
    if (ud == nullptr) return -1;
    return ud->lRect[0] == 10 ? 0 : ud->lRect[0] == 20 ? 1 : -1;
}

// The animated part stands for the first entry of the pair, while the plate is placed by the
// second. A part at x 1600 with an entry offset of 30 puts the plate at 100 + 30 = 130.
void plate_pos(int role, long x, long y, s32* outX, s32* outY) {
    int dx, dy;
    if (role == 0) panel_offset(9, 10, &dx, &dy);
    else panel_offset(4, 5, &dx, &dy);
    *outX = px(x) + dx;
    *outY = px(y) + dy;
}

}  // namespace

namespace {
// The players are handed the addresses of these objects, so they have to outlive every animation.
// They hold no data of their own, which lets one object serve several slots.
FIELD::SSCB::CSetCallback g_cbField;
TEAMNAME::SSCB::CSetCallback g_cbName;
SUPPORTER::SSCB::CMatchCallback g_cbSupporter;
SUPPORTER::SSCB::CBtnCallback g_cbButton;
SUPPORTER::SSCB::CEnemyCallback g_cbEnemy;
SUPPORTER::SSCB::CRoomCallback g_cbRoom;
PLATE::SSCB_PLATE::CSetCallback g_cbPlate;
PLATE::SSCB_TEXT::CSetCallback g_cbPlateText;

// The supporter panel's own callback: the club room's, or the pre-match one.
SpriteAnimationCallback* sup_cb() {
    // Entry, rest and exit all ask here, so the club room flag must not change while the panel
    // made for it exists. The two callbacks read different part keys: the pre-match one takes 10
    // for both plates and 20 for the button.
    if (flag(TSS_CLUB_ROOM)) return &g_cbRoom;
    return &g_cbSupporter;
}
}  // namespace

namespace FIELD::SSCB {
// The part with key 0 carries the member panel of the current side, which therefore slides along
// with the field's entry and exit.
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    if (ud == nullptr || W() == nullptr || ud->lRect[0] != 0) return 1;
    const STRUC_LAYOUT* e = MenuCmnTeamMember_GetIndexLayout(0);
    // The panel is moved by its origin, not by entry 0, so that entry's own place is taken off. A
    // part at x 40 with entry 0 at x 12 gives an origin of 28.
    const int ex = e != nullptr ? s16(e->x) : 0, ey = e != nullptr ? s16(e->y) : 0;
    MenuCmnTeamMember_SetDispOrg(W()->side, px(x) - ex, px(y) - ey);
    return 1;
}
}  // namespace FIELD::SSCB

namespace TEAMNAME::SSCB {
int CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    TeamSettingS_WORK* w = W();
    if (ud == nullptr || prim == nullptr || w == nullptr) return 1;
    switch (ud->lRect[0]) {
    case 10: {
        // the text's own #W moves it with its wide-laid band on a 4:3 screen: the band's box is
        // taken as laid out, or the name would move twice
        char text[96];
        // The seven characters of control prefix and the closing zero leave room for 88 bytes of
        // name; a longer one is cut, not written past the buffer.
        std::snprintf(text, sizeof text, "#I1#W#=%s", match_setting.team[w->side].team_name);
        // The flag is cleared on a copy, which leaves the primitive passed in by the player as it
        // was.
        PRIM_SPR band = *prim;
        band.attr &= ~SPR_WIDE;
        DispMenuText(text, prim->layer + 1, &band, true, kNameSize);
        break;
    }
    case 100: {
        // The help lines give way to a popup, the rally display and the leave, while the team name
        // above stays drawn.
        if (flag(TSS_POPUP_OPEN | TSS_RALLY_SHOWN | TSS_LEAVING)) break;
        const int row = !flag(TSS_ASSISTS_OPEN) ? 0 : 1;
        // The rest of a row is zero-filled, and the first zero ends the list. Row 0 therefore
        // gives five lines at y offsets 0, 35, 70, 105 and 140, and row 1 gives seven, down to
        // 210. The bound is tested first, so a full row of ten would end as well.
        for (int line = 0; line < 10 && nMstrID[row][line] != 0; line++)
            DispText(MESSGet(1, nMstrID[row][line]), kLayerHelp, prim, 0, 35 * line, 0, kHelpSize);
        break;
    }
    default: break;
    }
    return 1;
}
}  // namespace TEAMNAME::SSCB

namespace SUPPORTER::SSCB {
int CMatchCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    TeamSettingS_WORK* w = W();
    if (ud == nullptr || w == nullptr) return 0;
    const int X = px(x), Y = px(y);
    switch (ud->lRect[0]) {
    case 10:
        // The plates are set again only when the panel has moved since the last call. Set-up
        // stores 852, 0 as the last place, so a first call at exactly that point sets nothing.
        if (X == w->supX && Y == w->supY) return 0;
        for (int role = 0; role < 2; role++) {
            const STRUC_LAYOUT* e = sup_entry(1 + role);
            // A role with nobody picked (id 0 or below) passes page -1 instead of whatever page
            // its work still holds.
            const int page = w->supporter[role].id > 0 ? w->supporter[role].facePage : -1;
            MenuCmnTeamMember_SetPrimSupporter(role, 3847, page, X + (e ? s16(e->x) : 0), Y + (e ? s16(e->y) : 0), nullptr,
                                               nullptr, nullptr);
        }
        w->supX = X, w->supY = Y;
        return 0;
    case 20:
        // The button's four pictures are separate animations in slots 3 to 6 of the same player,
        // so they have to be moved by hand to follow the panel's key 20 part. The place is also
        // kept for the pressed animation, which starts later.
        for (int s = 3; s <= 6; s++) w->pSupporter->SSA_SetOffset(s, X, Y);
        w->btnX = X, w->btnY = Y;
        return 1;
    default: return 0;
    }
}

// Plates of the side the opponent information shows, by the staff its match setting names.
int CEnemyCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    TeamSettingS_WORK* w = W();
    const int role = plate_role(ud);
    if (w == nullptr || role < 0) return 0;
    // Masked to 0 or 1 because the side indexes both the match setting's teams and the page table.
    const int side = w->side & 1;
    plate_pos(role, x, y, &w->enemyX[role], &w->enemyY[role]);
    const MATCH_SETTING_TEAM& t = match_setting.team[side];
    const int id = role == 0 ? t.coach_id : t.manager_id;
    // Without a named coach or manager (id below 1) the table's page is ignored and -1 is passed.
    const int page = id < 1 ? -1 : g_nSuppoterTpage[side][role];
    MenuCmnTeamMember_SetPrimSupporter(role, kLayerEnemy, page, w->enemyX[role], w->enemyY[role], nullptr, nullptr, nullptr);
    return 0;
}

int CRoomCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32, PRIM_SPR*) {
    TeamSettingS_WORK* w = W();
    const int role = plate_role(ud);
    if (w == nullptr || role < 0) return 0;
    plate_pos(role, x, y, &w->roomX[role], &w->roomY[role]);
    // Unlike the pre-match panel, there is no test for movement here, so a newly picked coach or
    // manager shows at the next callback even while the panel rests.
    const MenuSelectSupporter_WORK& s = w->supporter[role];
    MenuCmnTeamMember_SetPrimSupporter(role, kLayerEnemy, s.facePage, w->roomX[role], w->roomY[role], s.faceUV, s.frameUV,
                                       nullptr);
    return 0;
}

int CBtnCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    // The label goes one layer above its part so that the button's picture does not cover it.
    if (ud != nullptr && prim != nullptr && ud->lRect[0] == 20) DispMenuText(kMsgAssist, prim->layer + 1, prim, true, kHelpSize);
    return 1;
}
}  // namespace SUPPORTER::SSCB

namespace PLATE {
int SSCB_PLATE::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long x, long y, f32,
                                               PRIM_SPR*) {
    // Both the entry and the exit of the plate run through here. The stored place is where the
    // plate's slots 2 to 4 are started after the entry, and what PanelsOutDone moves them to
    // during the leave.
    if (ud != nullptr && W() != nullptr && ud->lRect[0] == 1) W()->plateX = px(x), W()->plateY = px(y);
    return 1;
}

int SSCB_TEXT::CSetCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long x, long, f32,
                                              PRIM_SPR* prim) {
    // The limit is in sixteenths: 852 * 16 = 13632. A part at 13600 (pixel 850) gets its text, one
    // at 13632 or further right gets none.
    if (prim != nullptr && x < 852 * 16) DispMenuText(kMsgPlate, prim->layer + 1, prim, true, kPlateSize);
    return 1;
}
}  // namespace PLATE

// ---- Set-up and release ----

// Before a match: the panel with the assist button (set 725) and the opponent's panel (set 722).
void setup_supporter() {
    TeamSettingS_WORK* w = W();
    // Slot 0 is the panel's entry, 1 its rest and 2 its exit; 3 to 6 hold the assist button's
    // pictures. The opponent's player uses the same order for its three slots.
    w->pSupporter = new_player(7);
    SSALoadSet2(w->pSupporter, 0, kSetSupporter);
    static const int kSup[6] = {32917, 32916, 32927, 32928, 32929, 32930};
    // The list starts at slot 1 because the set itself fills slot 0, so its third number, 32927,
    // lands in slot 3, the first of the button's.
    for (int i = 0; i < 6; i++) SSALoadSub(w->pSupporter, 1 + i, kSup[i]);
    w->supX = 852, w->supY = 0;
    w->pEnemy = new_player(3);
    SSALoadSet2(w->pEnemy, 0, kSetSupporterRoom);
    SSALoadSub(w->pEnemy, 1, 32914);
    SSALoadSub(w->pEnemy, 2, 32913);
}

// The club room: the plates alone, without the assist button.
void setup_supporter_room() {
    TeamSettingS_WORK* w = W();
    // Three slots only: entry, rest and exit. No opponent player is made here, which is why code
    // using pEnemy tests it for null.
    w->pSupporter = new_player(3);
    SSALoadSet2(w->pSupporter, 0, kSetSupporterRoom);
    SSALoadSub(w->pSupporter, 1, 32914);
    SSALoadSub(w->pSupporter, 2, 32913);
    w->supX = 852, w->supY = 0;
}

void TeamSettingS_PanelsInit() {
    TeamSettingS_WORK* w = W();
    // The row count filled in here is what sup_entry checks its index against.
    w->pSupLayout = LOLoad(kLayoutSupporter, &w->nSupRows);
    w->nCtrlCuts = TCLoad(kCutsController, &w->pCtrlCuts, nullptr);
    w->pField = new_player(2);
    SSALoadSub(w->pField, 0, 32909);
    SSALoadSub(w->pField, 1, 32910);
    use_slot_page(w->pField, kSlotField);
    w->pGuide = new_player(1);
    SSALoadSet2(w->pGuide, 0, kSetGuide);
    w->pName = new_player(3);
    SSALoadSet2(w->pName, 0, kSetName);
    SSALoadSub(w->pName, 1, 32926);
    SSALoadSub(w->pName, 2, 32925);
    // The name has a task list of its own, so its slides can run, or be replaced, without touching
    // the hub's main steps in pTask.
    w->pNameTask = new cTASK;
    w->pNameTask->Create(4);
    // The club room flag has to be settled before this point, as it decides which players exist
    // and how many slots the supporter panel has.
    if (flag(TSS_CLUB_ROOM)) setup_supporter_room();
    else setup_supporter();
    TeamSettingS_SlotLoad(kTexPlate, kSlotPlate);
    w->pPlate = new_player(5);
    SSALoadSet2(w->pPlate, 0, kSetPlate);
    static const int kPlate[4] = {32947, 32953, 32954, 32955};
    for (int i = 0; i < 4; i++) SSALoadSub(w->pPlate, 1 + i, kPlate[i]);
    (void)kSlotSupporter, (void)kSlotName, (void)kSlotGuide;
}

void TeamSettingS_PanelsTerm() {
    TeamSettingS_WORK* w = W();
    free_player(w->pField);
    free_player(w->pGuide);
    free_player(w->pName);
    free_player(w->pSupporter);
    free_player(w->pEnemy);
    free_player(w->pPlate);
    if (w->pNameTask != nullptr) {
        // The task's entry array is released separately, and before the object that holds the
        // pointer to it.
        MEMFree(w->pNameTask->entries);
        delete w->pNameTask;
        w->pNameTask = nullptr;
    }
    // The rows begin 8 bytes into their memory block, so the pointer is moved back to the block's
    // start before it is freed.
    if (w->pSupLayout != nullptr) MEMFree(reinterpret_cast<u8*>(w->pSupLayout) - 8);
    w->pSupLayout = nullptr;
    w->pCtrlCuts = nullptr;  // the cuts go with the work pool
}

void TeamSettingS_PanelsExec() {
    TeamSettingS_WORK* w = W();
    if (!flag(TSS_CLUB_ROOM)) {
        // The task runs before its player, so a slide it starts is already stepped in the same
        // frame.
        w->pNameTask->Update();
        w->pName->Exec(32, 0);
    }
    w->pField->Exec(32, 0);
    if (flag(TSS_PLATE_PRESENT)) w->pPlate->Exec(32, 0);
    if (!flag(TSS_CLUB_ROOM)) w->pGuide->Exec(32, 0);
    // A hidden panel is not stepped either, so its animations stand still. Anything that waits for
    // one of its slots to end has to clear the hidden flag first.
    if (!flag(TSS_SUPPORTER_HIDDEN)) w->pSupporter->Exec(32, 0);
    if (w->pEnemy != nullptr && flag(TSS_OPPONENT_OPEN)) w->pEnemy->Exec(32, 0);
}

void TeamSettingS_PanelsDraw() {
    TeamSettingS_WORK* w = W();
    if (!flag(TSS_CLUB_ROOM)) w->pName->Draw();
    w->pField->Draw();
    if (flag(TSS_PLATE_PRESENT)) w->pPlate->Draw();
    if (!flag(TSS_CLUB_ROOM)) w->pGuide->Draw();
    // Both panels set their plates through the same MenuCmnTeamMember calls, so only one may draw
    // at a time. The opponent's panel is drawn only once the supporter panel is hidden, even if it
    // is already being stepped.
    if (!flag(TSS_SUPPORTER_HIDDEN)) {
        w->pSupporter->Draw();
        MenuCmnTeamMember_DrawSupporter();
    } else if (w->pEnemy != nullptr && flag(TSS_OPPONENT_OPEN)) {
        w->pEnemy->Draw();
        MenuCmnTeamMember_DrawSupporter();
    }
}

// ---- Slide steps ----

void Task_FieldIn(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        // The field has no rest animation: it stays on slot 0 after its entry, until an exit ends
        // that slot.
        w->pField->PlaySsa(0, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, &g_cbField);
        w->pSupporter->PlaySsa(0, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, sup_cb());
        if (flag(TSS_ASSIST_OFF)) {
            w->pSupporter->PlaySsa(6, kLayerField, 852, 0, SSA_WIDE | SSA_LOOP, &g_cbButton);
        } else {
            // All four button pictures are started together and hidden, and SetRollover then shows
            // the fitting one. Changing the button's state is thus a matter of visibility, not of
            // restarting animations.
            for (int s = 3; s <= 6; s++) {
                w->pSupporter->PlaySsa(s, kLayerField, 852, 0, SSA_WIDE | SSA_LOOP, &g_cbButton);
                w->pSupporter->ShowSsa(s, false);
            }
            TeamSettingS_SetRollover(TSS_RO_OFF);
        }
        if (flag(TSS_PLATE_PRESENT)) w->pPlate->PlaySsa(0, kLayerPlate, 0, 0, SSA_WIDE | SSA_KEEP, &g_cbPlate);
        // The EXEC phase waits for the supporter panel's slot 0, and PanelsExec steps that player
        // only while this flag is clear; left set, the step would not finish.
        w->flags &= ~TSS_SUPPORTER_HIDDEN;
        break;
    case TASK_PHASE_EXEC:
        if (w->pField->SlotEnded(0) && w->pSupporter->SlotEnded(0)) w->pTask->Pop(false);
        break;
    case TASK_PHASE_END:
        w->pSupporter->EndSsa(0);
        w->pSupporter->PlaySsa(1, kLayerField, 0, 0, SSA_WIDE | SSA_LOOP, sup_cb());
        if (flag(TSS_PLATE_PRESENT)) {
            w->pPlate->EndSsa(0);
            // These are placed where the entry's callback last saw the plate, so they can only be
            // started now that slot 0 has played. They start hidden, and the SetRollover call
            // below picks the one to show.
            for (int s = 2; s <= 4; s++) {
                w->pPlate->PlaySsa(s, kLayerPlate, w->plateX, w->plateY, SSA_WIDE | SSA_LOOP, &g_cbPlateText);
                w->pPlate->ShowSsa(s, false);
            }
            TeamSettingS_SetRollover(TSS_RO_NONE);
        }
        if (!flag(TSS_OPPONENT_OPEN) && !flag(TSS_CLUB_ROOM)) TeamSettingS_ShowGuide(true);
        break;
    default: break;
    }
}

void Task_TeamName_In(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        // The exit and the rest are both ended because this slide may follow either, or cut an
        // exit short.
        w->pName->EndSsa(2);
        w->pName->EndSsa(1);
        w->pName->PlaySsa(0, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, &g_cbName);
        break;
    case TASK_PHASE_EXEC:
        if (w->pName->SlotEnded(0)) w->pNameTask->Pop(false);
        break;
    case TASK_PHASE_END:
        w->pName->EndSsa(0);
        w->pName->PlaySsa(1, kLayerField, 0, 0, SSA_WIDE | SSA_LOOP, &g_cbName);
        break;
    default: break;
    }
}

void Task_TeamName_Out(int phase, void*) {
    TeamSettingS_WORK* w = W();
    switch (phase) {
    case TASK_PHASE_START:
        // The name may still be entering or already resting, so both slots are ended before the
        // exit plays.
        w->pName->EndSsa(0);
        w->pName->EndSsa(1);
        w->pName->PlaySsa(2, kLayerField, 0, 0, SSA_WIDE, &g_cbName);
        break;
    case TASK_PHASE_EXEC:
        if (w->pName->SlotEnded(2)) w->pNameTask->Pop(false);
        break;
    case TASK_PHASE_END: w->pName->EndSsa(2); break;
    default: break;
    }
}

// A slide replaces one still running.
void TeamSettingS_TeamName(bool in) {
    TeamSettingS_WORK* w = W();
    // Without the clear, the slide still running would keep its step in the list beside the new
    // one. Each START phase ends the slots of the opposite slide itself.
    w->pNameTask->Clear();
    w->pNameTask->Push(in ? Task_TeamName_In : Task_TeamName_Out, w);
}

void TeamSettingS_ShowGuide(bool on) {
    TeamSettingS_WORK* w = W();
    if (on) {
        w->pGuide->EndSsa(0);
        w->pGuide->PlaySsa(0, kLayerGuide, 0, 0, SSA_WIDE | SSA_LOOP, nullptr);
    } else {
        w->pGuide->EndSsa(0);
    }
}

// Hides every picture of the groups present, then shows the ones for the state. With plate and
// button both there, TSS_RO_PLATE shows plate slot 3 and button slot 3, TSS_RO_ASSIST plate 2 and
// button 4, and TSS_RO_NONE plate 2 and button 3.
void TeamSettingS_SetRollover(int state) {
    TeamSettingS_WORK* w = W();
    const bool plate = flag(TSS_PLATE_PRESENT), btn = !flag(TSS_ASSIST_OFF);
    if (plate)
        for (int s = 2; s <= 4; s++) w->pPlate->ShowSsa(s, false);
    if (btn)
        for (int s = 3; s <= 6; s++) w->pSupporter->ShowSsa(s, false);
    if (plate) {
        switch (state) {
        case TSS_RO_PLATE:
            w->pPlate->ShowSsa(3, true);
            if (btn) w->pSupporter->ShowSsa(3, true);
            break;
        case TSS_RO_ASSIST:
            w->pSupporter->ShowSsa(4, true);
            w->pPlate->ShowSsa(2, true);
            break;
        case 3:
        case TSS_RO_OFF: break;
        default:
            if (btn) w->pSupporter->ShowSsa(3, true);
            w->pPlate->ShowSsa(2, true);
            break;
        }
    }
    // This part does not depend on the decide plate. Outside the club room, TSS_RO_OFF shows
    // button slot 6, and state 3 shows slot 3, or slot 6 when the assist is off; both leave the
    // plate's pictures hidden.
    if (!flag(TSS_CLUB_ROOM)) {
        if (state == 3) w->pSupporter->ShowSsa(btn ? 3 : 6, true);
        if (state == TSS_RO_OFF) w->pSupporter->ShowSsa(6, true);
    }
    // The state is recorded for the main user even if no picture changed.
    w->user[w->mainUser].rollover = state;
}

// The leave's animations; true once they are all done.
void TeamSettingS_PanelsOut() {
    TeamSettingS_WORK* w = W();
    if (flag(TSS_PLATE_PRESENT)) {
        TeamSettingS_SetRollover(TSS_RO_PLATE);
        w->pPlate->PlaySsa(1, kLayerPlate, 0, 0, SSA_WIDE, &g_cbPlate);
    }
    w->pField->EndSsa(0);
    w->pField->PlaySsa(1, kLayerField, 0, 0, SSA_WIDE, &g_cbField);
    // The leave can begin during the panel's entry or its rest, so both slots are ended.
    w->pSupporter->EndSsa(0);
    w->pSupporter->EndSsa(1);
    w->pSupporter->PlaySsa(2, kLayerField, 0, 0, SSA_WIDE, sup_cb());
    if (!flag(TSS_CLUB_ROOM)) TeamSettingS_TeamName(false);
    if (reserve_shown()) {
        MENU_MEMBER_CHANGE::MenuMemberChange_WORK& r = reserve_list();
        // The reserve list's loop in slot 1 is stopped before its exit starts; the list may have
        // no player yet.
        if (r.ssa != nullptr) r.ssa->EndSsa(1);
        r.PlateOutStart();
    }
}

bool TeamSettingS_PanelsOutDone() {
    TeamSettingS_WORK* w = W();
    // This query also does work: it drags the plate's pictures along with the sliding plate, so it
    // has to be called every frame of the leave. The supporter panel and the team name are not
    // waited for.
    if (flag(TSS_PLATE_PRESENT))
        for (int s : {3, 2}) w->pPlate->SSA_SetOffset(s, w->plateX, w->plateY);
    return w->pField->SlotEnded(1) && (!flag(TSS_PLATE_PRESENT) || w->pPlate->SlotEnded(1)) &&
           (!reserve_shown() || reserve_list().IsPlateOutEnd());
}

// After the leave's animations: the reserve list is put away, the favourite no longer applied.
void TeamSettingS_PanelsOutEnd() {
    TeamSettingS_WORK* w = W();
    // Must come before the flags are cleared, since reserve_shown() reads one of them and the list
    // would otherwise never be told that its exit is over.
    if (reserve_shown()) reserve_list().PlateOutEnd();
    w->flags2 &= ~(TSS2_RESERVE_SHOWN | TSS2_FAVORITE_APPLIED);
}

void TeamSettingS_ReserveExec() {
    if (reserve_shown()) reserve_list().Exec();
}

void TeamSettingS_ReserveDraw() {
    if (reserve_shown()) reserve_list().Draw();
}

// The assist button's pressed animation at the place the panel last gave it.
void TeamSettingS_AssistButtonPress(bool on) {
    TeamSettingS_WORK* w = W();
    if (flag(TSS_ASSIST_OFF)) return;
    if (on) {
        // The resting picture makes way for the pressed one. Slot 5 is ended first so that a
        // second press plays from the start, and it goes on the plate's layer, not the field's.
        w->pSupporter->ShowSsa(3, false);
        w->pSupporter->EndSsa(5);
        w->pSupporter->PlaySsa(5, kLayerPlate, w->btnX, w->btnY, SSA_WIDE | SSA_KEEP, &g_cbButton);
    } else {
        w->pSupporter->ShowSsa(3, true);
        w->pSupporter->ShowSsa(5, false);
    }
}

// With the assist off no press is ever started, so the answer is true at once and a caller waiting
// for it does not hang.
bool TeamSettingS_AssistButtonPressed() { return flag(TSS_ASSIST_OFF) || W()->pSupporter->SlotEnded(5); }

// The supporter panel slides out before a sub-screen that uses its place and comes back after it.
void Task_SupporterOut(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        for (int s = 3; s <= 6; s++) w->pSupporter->ShowSsa(s, false);
        w->pSupporter->EndSsa(0);
        w->pSupporter->EndSsa(1);
        w->pSupporter->PlaySsa(2, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, sup_cb());
    }
    if (phase == TASK_PHASE_EXEC && w->pSupporter->SlotEnded(2)) w->pTask->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->pSupporter->EndSsa(2);
        // Set only after the exit has played: PanelsExec stops stepping a hidden panel, so an
        // earlier set would keep slot 2 from ending.
        w->flags |= TSS_SUPPORTER_HIDDEN;
    }
}

void Task_SupporterIn(int phase, void*) {
    TeamSettingS_WORK* w = W();
    if (phase == TASK_PHASE_START) {
        // Cleared before the entry starts, so that PanelsExec steps slot 0 and the EXEC phase can
        // see it end. The button pictures hidden by Task_SupporterOut are not shown again here.
        w->flags &= ~TSS_SUPPORTER_HIDDEN;
        w->pSupporter->PlaySsa(0, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, sup_cb());
    }
    if (phase == TASK_PHASE_EXEC && w->pSupporter->SlotEnded(0)) w->pTask->Pop(false);
    if (phase == TASK_PHASE_END) {
        w->pSupporter->EndSsa(0);
        w->pSupporter->PlaySsa(1, kLayerField, 0, 0, SSA_WIDE | SSA_LOOP, sup_cb());
    }
}

// ---- Club room: the panels' entry and exit around the loads and the favourite name entry ----

void TeamSettingS_PanelsPreExec() {
    TeamSettingS_WORK* w = W();
    // The field draws straight from a texture slot's page, so the page is looked up again in case
    // the slot now has another one.
    use_slot_page(w->pField, kSlotField);
    SSATPageMapping(w->pSupporter);
}

void TeamSettingS_PanelsIn() {
    TeamSettingS_WORK* w = W();
    // The exit slots are ended first, so the panels are not shown leaving and entering at once.
    w->pField->EndSsa(1);
    w->pSupporter->EndSsa(2);
    w->pField->PlaySsa(0, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, &g_cbField);
    w->pSupporter->PlaySsa(0, kLayerField, 0, 0, SSA_WIDE | SSA_KEEP, sup_cb());
    w->flags &= ~TSS_SUPPORTER_HIDDEN;
    if (reserve_shown()) reserve_list().PlateInStart();
}

void TeamSettingS_RoomButtons() {
    TeamSettingS_WORK* w = W();
    for (int s = 3; s <= 6; s++) {
        w->pSupporter->PlaySsa(s, kLayerField, 852, 0, SSA_WIDE | SSA_LOOP, &g_cbButton);
        w->pSupporter->ShowSsa(s, false);
    }
    w->pSupporter->ShowSsa(3, true);
}

bool TeamSettingS_PanelsInDone() {
    TeamSettingS_WORK* w = W();
    const bool sup = w->pSupporter->SlotEnded(0);
    // the supporter panel loops as soon as its own entry has ended
    if (sup && w->pSupporter->SlotFlags(1) == 0) {
        w->pSupporter->EndSsa(0);
        w->pSupporter->PlaySsa(1, kLayerField, 0, 0, SSA_WIDE | SSA_LOOP, sup_cb());
    }
    // the reserve list rests in its loop once its entry has ended
    bool reserve = true;
    if (reserve_shown()) {
        MENU_MEMBER_CHANGE::MenuMemberChange_WORK& r = reserve_list();
        reserve = r.IsPlateInEnd();
        // The same hand-over for the reserve list. Polling this function is what moves both into
        // their rest, so it has to be called until it returns true.
        if (reserve && r.ssa != nullptr && r.ssa->SlotFlags(1) == 0) {
            r.ssa->EndSsa(0);
            r.PlateLoopStart();
        }
    }
    return w->pField->SlotEnded(0) && sup && reserve;
}

bool TeamSettingS_RoomOutDone() {
    TeamSettingS_WORK* w = W();
    // Unlike PanelsOutDone, this waits for the supporter panel's exit and leaves the decide plate
    // out.
    return w->pField->SlotEnded(1) && w->pSupporter->SlotEnded(2) && (!reserve_shown() || reserve_list().IsPlateOutEnd());
}

void TeamSettingS_RoomOutEnd() {
    TeamSettingS_WORK* w = W();
    w->pField->EndSsa(1);
    w->pSupporter->EndSsa(2);
    if (reserve_shown()) reserve_list().PlateOutEnd();
}

// The field's entry (slot 0) or exit (slot 1) played once, the other ended.
void TeamSettingS_FieldAnim(int slot, int dx) {
    TeamSettingS_WORK* w = W();
    // The slot must be 0 or 1, as 1 - slot names the other one. The requested slot is ended as
    // well, so a repeated call starts it afresh.
    w->pField->EndSsa(1 - slot);
    w->pField->EndSsa(slot);
    w->pField->PlaySsa(slot, kLayerField, dx, 0, SSA_WIDE | (slot == 0 ? u32(SSA_KEEP) : 0u), &g_cbField);
}

bool TeamSettingS_FieldAnimEnded(int slot) { return W()->pField->SlotEnded(slot); }

// The supporter panel's entry (0), rest (1) or exit (2), the others ended.
void TeamSettingS_SupporterAnim(int slot) {
    TeamSettingS_WORK* w = W();
    // Only the panel's own three slots are ended; the button's pictures in 3 to 6 keep running.
    for (int s = 0; s < 3; s++) w->pSupporter->EndSsa(s);
    w->pSupporter->PlaySsa(slot, kLayerField, 0, 0, SSA_WIDE | (slot == 1 ? u32(SSA_LOOP) : slot == 0 ? u32(SSA_KEEP) : 0u), sup_cb());
}

bool TeamSettingS_SupporterAnimEnded(int slot) { return W()->pSupporter->SlotEnded(slot); }

void TeamSettingS_EnemyAnim(int slot) {
    TeamSettingS_WORK* w = W();
    // The club room has no opponent panel, so the call does nothing there, and
    // TeamSettingS_EnemyAnimEnded reports true to match.
    if (w->pEnemy == nullptr) return;
    for (int s = 0; s < 3; s++) w->pEnemy->EndSsa(s);
    w->pEnemy->PlaySsa(slot, kLayerEnemy, EnemyInfoS_PanelShiftX(), 0, SSA_WIDE | (slot == 1 ? u32(SSA_LOOP) : slot == 0 ? u32(SSA_KEEP) : 0u), &g_cbEnemy);
}

bool TeamSettingS_EnemyAnimEnded(int slot) { return W()->pEnemy == nullptr || W()->pEnemy->SlotEnded(slot); }
