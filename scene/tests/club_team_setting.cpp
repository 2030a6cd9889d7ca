// The team setting in the club room, run by a test host as the room's team hub runs it (its
// sub-modes 3 and 4): the textures loaded on the screen's own thread, the club team written back when the user leaves, the
// favourite menu and the favourite line-ups (register, rename, preview, load, refusal, the room's
// actors), and a run whose save file a second run loads.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "clubroom/clubroom.h"
#include "library/tests/lib_testing.h"
#include "library/wii_thread.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuMemberChange.h"
#include "menu/MenuSelectFavorite.h"
#include "menu/MenuSelectSupporter.h"
#include "menu/Menu_CmnTeamMember.h"
#include "menu/MenuTeamSettingS.h"
#include "menu/MenuTeamSettingS_local.h"
#include "platform/host/present.h"
#include "scene/tests/exhibition_testing.h"
#include "ui/HelpBar.h"
#include "ui/MenuCsrPointer.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/TitleBar.h"
#include "ui/UtilityKit.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/test_tree.h"

namespace {

// The room's manager as the program creates it, made afresh.
void fresh_room() {
    ClubroomManager::release();
    ClubroomManager::create();
}

// The player an actor was last asked to wear: its pending reload's, else its model's (-1 none).
int requested(const ClubroomActor& a) { return a.isLoadPending() ? a.request().player : a.playerId; }
// Whether an actor was asked for nothing since the room was made.
bool untouched(const ClubroomActor& a) { return !a.isLoadPending() && a.getModelState() == ClubroomActor::MODEL_EMPTY && a.playerId == -1; }
// Whether an actor still shows that player with no reload asked for.
bool shows(const ClubroomActor& a, int id) { return !a.isLoadPending() && a.playerId == id; }

using namespace exhibitiontest;

constexpr u32 DOWN = 0x400, UP = 0x800, PLUS = 0x20;
constexpr int kSide = 1;
// The fixture's favourite names 2 and 3 (full-width).
const char kFav2[] = "\x82\x65\x82\x60\x82\x75\x82\x51";
const char kFav3[] = "\x82\x65\x82\x60\x82\x75\x82\x52";

// Team 1's sixteen members (ids 1-16) and the first supporters of the master table with a face.
struct Staff {
    int coach = 0, manager = 0, other = 0;
};
Staff staff() {
    Staff s;
    for (int id = 1; id < 412 && s.other == 0; id++) {
        const PLAYER_DEF* m = GetPlayerDefMaster(id);
        if (!ChkPlyIDToSupporter(id) || m == nullptr || m->face_tex <= 0) continue;
        if (s.coach == 0) s.coach = id;
        else if (s.manager == 0) s.manager = id;
        else s.other = id;
    }
    return s;
}

class ClubTeamSetting : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        gpTeamSettingS_Work = nullptr;
        gpSFVWork = nullptr;
        HelpBar_Init();
        TitleBar_Init();
        MenuCsrPointer_Init(false);
        // the saving ball as the boot left it: its player lives in the boot's resident pool, and
        // set up again here it would sit in this run's pool, which the next suite writes over
        SavingInfo_StopBall();
        SavingInfo_Stop();
        new (&nameWin) stNameWindow{};
        nameWin.init(stNameWindow::MODE_4, "", 0);
        nameWin.setOT(4110);
        fresh_room();
        Savedata_InitSavedata();
        fixture_save();
        // the room's coach and manager characters show the club's
        ClubroomManager* room = ClubroomManager::getInstance();
        room->m_actor[16].playerId = g_Savedata_Usr.team.coach.get();
        room->m_actor[17].playerId = g_Savedata_Usr.team.manager.get();
        app_wk.flag |= APPF_HOME_OK;
    }
    void TearDown() override {
        if (open_) ClubroomMenu::terminateModeTeam();
        open_ = false;
        nameWin.term();
        HelpBar_Term();
        TitleBar_Term();
        MenuCsrPointer_Term();
        ExhibitionRun::TearDown();
    }
    // The club team: team 1's members, formation 1, the first two supporters as coach and manager.
    static void fixture_save() {
        SAVEDATA_USR& u = g_Savedata_Usr;
        u.marker = SAVEDATA_USR_MARKER;
        u.length = SAVEDATA_USR_LENGTH;
        u.emblem = 1;
        SV_TEAM_INFO& t = u.team;
        t.head0 = 0;
        t.emblem = 1;
        t.formation = 1;
        const Staff s = staff();
        t.coach = s.coach;
        t.manager = s.manager;
        for (int i = 0; i < 16; i++) {
            SV_TEAM_MEMBER& m = t.member[i];
            const PLAYER_DEF* d = GetPlayerDefMaster(i + 1);
            m.player = u32(i + 1);
            m.number = i + 1;
            m.position = i < 11 && d != nullptr ? s32(d->position) : 0;
            m.body = 0;
            m.flags = i < 11 ? 0 : SV_MEMBER_BENCH;
            for (int k = 0; k < 17; k++) u.wazaset[i + 1][k] = 0;
            SAVEDATA_PLAYER& p = u.player[i + 1];
            p.param[0] = 60, p.param[1] = 100;  // level and its cap
            for (int k = 0; k < 6; k++) p.param[2 + 2 * k] = 50, p.param[3 + 2 * k] = 99;
        }
        for (int f = 0; f < SAVEDATA_FAVORITES; f++) {
            std::memcpy(&u.favorite[f].data, TeamSettingS_RoomTeam(), sizeof(SV_FAVORITE_DATA));
            // full-width "FAV" and the number, as the name window enters names
            const char name[9] = {'\x82', '\x65', '\x82', '\x60', '\x82', '\x75', '\x82', char(0x50 + f), 0};
            std::memcpy(u.favorite[f].name, name, sizeof name);
        }
        for (int item = 0; item < 32; item++) u.item[item] = 3;
    }
    TeamSettingS_WORK* W() const { return gpTeamSettingS_Work; }
    SelectFavorite_WORK* F() const { return gpSFVWork; }
    bool has(u32 f) const { return W() != nullptr && (W()->flags & f) != 0; }
    bool has2(u32 f) const { return W() != nullptr && (W()->flags2 & f) != 0; }

    // The room's team hub: build the team setting, queue the hub's textures, wait for them, and
    // enter the team setting's sub-mode of the entry (4 for the member change after organisation,
    // else 3 on that entry: 0 the command menu as from the top menu, 2 the favourites).
    void open(int entry) {
        NSClubroomMenu::ChildMenu_TexInit();
        MenuTeamSettingS_Room_Init(&nameWin);
        ClubroomMenu::loadRegistModeTeam();
        NSClubroomMenu::ChildMenu_TexSyncLoadStart();
        open_ = true;
        for (int i = 0; i < 5000 && !NSClubroomMenu::ChildMenu_TexSyncIsLoaded(); i++) OSSleepMilliseconds(1);
        ASSERT_TRUE(NSClubroomMenu::ChildMenu_TexSyncIsLoaded());
        ClubroomMenu::startModeTeam();
        if (entry == 1) ClubroomMenu::reqTeamSubMode(4);
        else ClubroomMenu::reqTeamSubMode(3, entry);
        // the hub's first frame in the sub-mode starts the team setting
        ClubroomMenu::execModeTeam();
        alive_ = true;
    }
    void close() {
        ClubroomMenu::terminateModeTeam();
        NSClubroomMenu::ChildMenu_TexRel();
        open_ = false;
    }
    // The hub's frames after the team setting ended, until it reaches a sub-mode.
    bool hub_reaches(int sub, int max = 60) {
        for (int i = 0; i < max && ClubroomMenu::teamSubMode() != sub; i++) {
            ClubroomMenu::execModeTeam();
            if (ClubroomManager* room = ClubroomManager::getInstance())
                for (ClubroomActor& a : room->m_actor) a.execute();
        }
        return ClubroomMenu::teamSubMode() == sub;
    }
    // One frame of the room with these buttons pressed by controller 0; false once the mode ended.
    bool step(u32 p0 = 0) {
        KLV_PAD& pad = klvwk.pad[0];
        pad.kind = PAD_KIND_WII;
        pad.pressed = pad.repeat = pad.held = p0;
        klvwk.frame_count++;
        ClubroomMenu::execModeTeam();
        alive_ = ClubroomMenu::teamSubMode() == 3 || ClubroomMenu::teamSubMode() == 4;
        // the room's characters, as the room's frame runs them after its menus
        if (ClubroomManager* room = ClubroomManager::getInstance())
            for (ClubroomActor& a : room->m_actor) a.execute();
        HelpBar_Exec();
        TitleBar_Exec();
        MenuCsrPointer_Exec();
        SavingInfo_Exec();
        sink.Frame();
        ClubroomMenu::drawModeTeam();
        HelpBar_Draw();
        TitleBar_Draw();
        // the texture thread runs while the room waits for it
        if (W() != nullptr && W()->texLoading) OSSleepMilliseconds(1);
        return alive_;
    }
    bool loop_until(const std::function<bool()>& cond, int max = 2000) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            if (!step()) return cond();
        }
        return false;
    }
    bool ended() {
        for (int i = 0; i < 2000 && alive_; i++) step();
        return !alive_;
    }
    // A screen's stack holds only its loop, and the loop has run (its opening is done).
    static bool looping(const cTASK* t) { return t != nullptr && t->top == t->capacity - 1 && t->entries[t->top].runs > 0; }
    bool loaded() const { return W() != nullptr && !has(TSS_DRAW_SUSPENDED); }
    bool menu_ready() const { return has(TSS_COMMAND_OPEN) && W()->tactics.cursorShown && HelpBar_IsDispLoop(); }
    bool favorite_menu_ready() const {
        // only the menu's loop left on its stack
        const cTASK* t = W() != nullptr ? W()->favorite.task : nullptr;
        return has2(TSS2_FAVORITE_MENU_OPEN) && looping(t) && W()->favorite.shown >= 0 && HelpBar_IsDispLoop();
    }
    bool list_ready() const {
        // only the list's loop left on its stack
        return has2(TSS2_FAVORITE_LIST_OPEN) && F()->cursor >= 0 && looping(F()->task) && HelpBar_IsDispLoop();
    }
    // The favourite menu's item, then the list on favourite n.
    void open_list(int mode, int n) {
        ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }));
        if (mode == SF_MODE_LOAD) step(DOWN);
        ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }, 10));
        step(A);
        ASSERT_TRUE(loop_until([this] { return list_ready(); }));
        EXPECT_EQ(F()->mode, mode);
        for (int i = 0; i < n; i++) {
            step(DOWN);
            step();
        }
        ASSERT_TRUE(loop_until([this] { return list_ready(); }, 30));
        ASSERT_EQ(F()->cursor, n);
    }
    // Answers the open dialog: yes or no.
    void answer(bool yes) {
        ASSERT_TRUE(loop_until([this] { return F()->dialog != nullptr && HelpBar_IsDispLoop(); }, 200));
        cPopup* p = F()->dialog;
        const int want = yes ? 0 : 1;
        for (int i = 0; i < 300 && F()->dialog == p; i++) step(p->nCursor == want ? A : p->nCursor < want ? DOWN : UP);
        ASSERT_NE(F()->dialog, p);
    }
    void shot(const char* name) {
        disctest::endSprites();
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderRGB(w, h);
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    static const SV_TEAM_MEMBER* member_of(int id) {
        for (const SV_TEAM_MEMBER& m : g_Savedata_Usr.team.member)
            if (s32(m.player.get()) == id) return &m;
        return nullptr;
    }

    stNameWindow nameWin;
    bool open_ = false, alive_ = false;
};

// The loads run on the screen's own thread with a 32 KB stack; the thread reports its end through
// the loading flag under library mutex 0; nothing is drawn and the HOME menu is held off until then.
TEST_F(ClubTeamSetting, TextureThreadHoldsDrawingAndHomeUntilItReports) {
    ASSERT_NO_FATAL_FAILURE(open(0));
    klvLockMutex(0);  // the thread cannot report while the room holds the mutex
    step();
    ASSERT_NE(W(), nullptr);
    EXPECT_EQ(W()->texThread.stack_size, u32(32768));
    EXPECT_EQ(W()->texThread.priority, 31);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(W()->texThread.stack) % 64, 0u);
    EXPECT_EQ(W()->texThread.entry, MenuTeamSettingS_Room_TexLoad_Thread);
    for (int i = 0; i < 50; i++) {
        step();
        OSSleepMilliseconds(2);
    }
    EXPECT_TRUE(has(TSS_DRAW_SUSPENDED)) << "the load step waits for the flag";
    EXPECT_EQ(W()->texLoading, 1);
    EXPECT_FALSE(app_wk.flag & APPF_HOME_OK);
    EXPECT_TRUE(sink.sprites(3840, 3870).empty()) << "nothing of the screen is drawn";
    klvUnlockMutex(0);
    ASSERT_TRUE(loop_until([this] { return loaded(); }, 2000));
    EXPECT_EQ(W()->texStack, nullptr) << "the thread's stack is freed";
    EXPECT_TRUE(app_wk.flag & APPF_HOME_OK) << "the HOME permission comes back";
    EXPECT_EQ(TEX_isUse(139 + kSide), GetTeamIDToEmblemLL(1)) << "the club's large emblem";
    EXPECT_EQ(TEX_isUse(41), 30510);
    EXPECT_EQ(TEX_isUse(49), 30240);
    // the room's panel loads none of its own pictures; the candidates' faces went to 141 and 150 on
    EXPECT_EQ(gpMenuCmnTeamMember_Work->texLoaded, 0u);
    int faces = 0;
    for (int g = 0; g < 2; g++) {
        for (int j = 0; j < (g == 0 ? 9 : 8); j++) {
            const int id = MenuSelectSupporter_GetCandidate(g, j);
            const PLAYER_DEF* d = UtilityKit::getPlayerDefAddrBase(id);
            if (id == 0 || d == nullptr || d->face_tex <= 0) continue;
            const int page = (g == 0 ? 141 : 150) + j;
            EXPECT_EQ(TEX_isUse(page), s32(d->face_tex)) << g << " " << j;
            // the side's own coach and manager take their supporter pages after the candidates
            const bool staff = id == match_setting.team[kSide].coach_id || id == match_setting.team[kSide].manager_id;
            if (!staff) EXPECT_EQ(s32(d->serial), page) << g << " " << j;
            faces++;
        }
    }
    EXPECT_GE(faces, 10);
    // a room that did not allow HOME does not get it from the screen
    ASSERT_TRUE(loop_until([this] { return menu_ready(); }));
    step(B);
    ASSERT_TRUE(ended());
    // the room's end of the mode gave back the thread's pages and suspends the drawing again
    EXPECT_TRUE(has(TSS_DRAW_SUSPENDED));
    for (int page : {43, 44, 47, 48, 133, 134, 136, 137, 45, 46}) EXPECT_EQ(TEX_isUse(page), 0) << page;
    EXPECT_EQ(TEX_isUse(41), 30510) << "pages 41, 42 and 49 stay";
    for (int page = 141; page <= 157; page++) EXPECT_EQ(TEX_isUse(page), 0) << page;
    close();
    app_wk.flag &= ~APPF_HOME_OK;
    ASSERT_NO_FATAL_FAILURE(open(0));
    ASSERT_TRUE(loop_until([this] { return loaded(); }, 2000));
    EXPECT_FALSE(app_wk.flag & APPF_HOME_OK);
    // leaving for the organisation menu, as the member change asks: the team is still written
    ASSERT_TRUE(loop_until([this] { return menu_ready(); }));
    W()->memberChangeOrganize = true;
    match_setting.team[kSide].formation = 4;
    step(B);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(MenuTeamSettingS_IsBranchOrganize());
    EXPECT_TRUE(hub_reaches(7)) << "the hub runs the organisation the team setting asked for";
    EXPECT_EQ(g_Savedata_Usr.team.formation, 4);
}

// Leaving writes the team back: positions, bench, kicker and key bits, formation, staff, and the
// parameters raised by items (the level up to its cap; not for a player marked as not growing).
TEST_F(ClubTeamSetting, LeavingWritesTheClubTeamBack) {
    ASSERT_NO_FATAL_FAILURE(open(0));
    ASSERT_TRUE(loop_until([this] { return menu_ready(); }));
    EXPECT_EQ(W()->tactics.count, 5);
    EXPECT_EQ(W()->tactics.entries[4].id, 6) << "the coach and manager characters instead of items";
    PLAYER_DEF* list = PlyDefSideList(kSide);
    MATCH_SETTING_TEAM& t = match_setting.team[kSide];
    const int benchId = list[12].ply_id, kickerId = list[3].ply_id, benchKicker = list[13].ply_id;
    list[12].position = 0;
    list[3].flags = (u32(list[3].flags) & ~PLYDEF_KICKERS) | 0x30 | PLYDEF_KEYMAN;
    list[13].flags = u32(list[13].flags) | 0x40 | PLYDEF_KEYMAN;
    t.formation = 2;
    const Staff s = staff();
    t.coach_id = s16(s.other);
    // items: a parameter item, the level item (capped), the same on a player who must not grow,
    // the team item
    struct Use {
        int kind, slot;
    } uses[] = {{11, 2}, {24, 4}, {11, 5}, {10, 6}};
    t.item_use_count = 0;
    for (const Use& u : uses) t.item_use[t.item_use_count++] = {s16(u.kind), s16(u.slot), s16(s32(list[u.slot].ply_id)), 1};
    for (MATCH_SETTING_PLAYER& r : t.player)
        if (r.ply_id == s32(list[5].ply_id)) r.item_flags |= 0x40;
    const int raised = list[2].ply_id, levelled = list[4].ply_id, kept = list[5].ply_id, team = list[6].ply_id;
    Savedata_getPlayerData(levelled)->param[0] = 90;

    step(B);
    ASSERT_TRUE(ended());
    const SV_TEAM_INFO& saved = g_Savedata_Usr.team;
    ASSERT_NE(member_of(benchId), nullptr);
    EXPECT_EQ(member_of(benchId)->position, 34);
    EXPECT_EQ(member_of(benchId)->flags & SV_MEMBER_BENCH, SV_MEMBER_BENCH);
    EXPECT_EQ(member_of(kickerId)->flags & (SV_MEMBER_KICKERS | SV_MEMBER_KEY | SV_MEMBER_BENCH), 0x30 | SV_MEMBER_KEY);
    EXPECT_EQ(member_of(benchKicker)->flags & (SV_MEMBER_KICKERS | SV_MEMBER_KEY), 0) << "a bench player keeps no roles";
    EXPECT_EQ(saved.formation, 2);
    EXPECT_EQ(saved.coach, s.other);
    EXPECT_EQ(saved.manager, s.manager);
    EXPECT_EQ(Savedata_getPlayerData(raised)->param[2], 50 + 4);
    EXPECT_EQ(Savedata_getPlayerData(levelled)->param[0], 100) << "90 + 20 capped at 100";
    EXPECT_EQ(Savedata_getPlayerData(kept)->param[2], 50);
    EXPECT_EQ(Savedata_getPlayerData(team)->param[2], 50);
    EXPECT_EQ(Savedata_getPlayerData(team)->param[0], 60);
    EXPECT_FALSE(MenuTeamSettingS_IsBranchOrganize());
    close();
    // the room reloaded the coach actor whose id changed, not the manager
    EXPECT_EQ(requested(ClubroomManager::getInstance()->m_actor[16]), s.other);
    EXPECT_TRUE(shows(ClubroomManager::getInstance()->m_actor[17], s.manager));
}

// The room's command menu: key player, formation, kickers and the coach and manager characters
// each open their screen and the menu comes back after it.
TEST_F(ClubTeamSetting, CommandsOpenTheirScreensAndComeBack) {
    ASSERT_NO_FATAL_FAILURE(open(0));
    struct Case {
        int entry;
        u32 open;
    } cases[] = {{1, TSS_KEYMAN_OPEN}, {2, TSS_FORMATION_OPEN}, {3, TSS_KICKER_OPEN}, {4, TSS_SUPPORTER_OPEN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(loop_until([this] { return menu_ready(); }));
        while (W()->tactics.cursor != c.entry) {
            step(DOWN);
            step();
        }
        step(A);
        ASSERT_TRUE(loop_until([this, &c] { return has(c.open); }, 200));
        for (int i = 0; i < 300 && has(c.open); i++) step(i % 20 == 19 ? B : 0);
        EXPECT_FALSE(has(c.open));
        ASSERT_TRUE(loop_until([this] { return menu_ready(); }, 300)) << "the menu comes back";
    }
    step(B);
    ASSERT_TRUE(ended());
}

// The club room's panel (set 722, not the pre-match one with the assist button) carries the club's
// coach and manager: each plate stands at its anchor part plus the member panel's offset for it
// (coach entries 9 to 10, manager 4 to 5), with the face and frame cuts the pick gave.
TEST_F(ClubTeamSetting, RoomPanelPlacesTheCoachAndManagerPlates) {
    ASSERT_NO_FATAL_FAILURE(open(0));
    ASSERT_TRUE(loop_until([this] { return menu_ready(); }));
    for (int i = 0; i < 20; i++) step();
    const MenuCmnTeamMember_PrimPlayerPrim* prim = gpMenuCmnTeamMember_Work->supporterPrim;
    // the sample panel at rest: both anchors at (608, 280); offsets (0, 8) and (0, 76)
    const int at[2][2] = {{608, 288}, {608, 356}};
    for (int role = 0; role < 2; role++) {
        SCOPED_TRACE(role);
        EXPECT_EQ(W()->roomX[role], at[role][0]);
        EXPECT_EQ(W()->roomY[role], at[role][1]);
        EXPECT_EQ(prim[role].x, at[role][0]);
        EXPECT_EQ(prim[role].y, at[role][1]);
        EXPECT_EQ(prim[role].ot, 3846);
        EXPECT_GE(W()->supporter[role].facePage, 1);
        EXPECT_EQ(prim[role].facePage, W()->supporter[role].facePage);
    }
    EXPECT_EQ(W()->pSupporter->SlotFlags(3), 0u) << "no assist button in the club room";
    EXPECT_EQ(W()->pEnemy, nullptr);
    shot("club_supporter_panel.png");

    // the callback itself: keys, positions in 1/16 pixel, the pick's cut overrides
    STRUC_LAYOUT face{}, frame{};
    W()->supporter[0] = {5, 77, 0, &face, &frame};
    W()->supporter[1] = {0, 0, -1, nullptr, nullptr};
    struct Case {
        long key, x, y;
        int role, page, px, py;
        const STRUC_LAYOUT *faceUV, *frameUV;
    } cases[] = {
        {10, 100 * 16, 50 * 16, 0, 77, 100, 58, &face, &frame},
        {20, 100 * 16 + 15, 50 * 16, 1, -1, 100, 126, nullptr, nullptr},  // no manager: the empty plate
        {10, -30 * 16, 0, 0, 77, -30, 8, &face, &frame},
    };
    SUPPORTER::SSCB::CRoomCallback cb;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SSAL_USER_DATA ud{};
        ud.lRect[0] = s32(c.key);
        EXPECT_EQ(cb.CallbackFunction(nullptr, &ud, c.x, c.y, 0.f, nullptr), 0) << "the part is drawn as well";
        const MenuCmnTeamMember_PrimPlayerPrim& p = prim[c.role];
        EXPECT_EQ(p.facePage, c.page);
        EXPECT_EQ(p.ot, 3846);
        EXPECT_EQ(p.x, c.px);
        EXPECT_EQ(p.y, c.py);
        EXPECT_EQ(W()->roomX[c.role], c.px);
        EXPECT_EQ(W()->roomY[c.role], c.py);
        EXPECT_EQ(p.faceUV, c.faceUV);
        EXPECT_EQ(p.frameUV, c.frameUV);
    }
    // another key places nothing
    const MenuCmnTeamMember_PrimPlayerPrim before = prim[0];
    SSAL_USER_DATA other{};
    other.lRect[0] = 30;
    EXPECT_EQ(cb.CallbackFunction(nullptr, &other, 0, 0, 0.f, nullptr), 0);
    EXPECT_EQ(std::memcmp(&before, &prim[0], sizeof before), 0);
    step(B);
    ASSERT_TRUE(ended());
}

// Entry 1 opens on the member change; `organise` leaves it with the setting button, else with B.
#define MEMBER_CHANGE_EXIT(organise)                                                                                  \
    ASSERT_NO_FATAL_FAILURE(open(1));                                                                                 \
    ASSERT_TRUE(loop_until([this] { return has(TSS_MEMBER_OPEN); }, 600));                                            \
    const MENU_MEMBER_CHANGE::MenuMemberChange_WORK& m = W()->memberChange[0];                                       \
    /* the row has slid in and the help bar with it */                                                               \
    ASSERT_TRUE(loop_until([&] { return !(m.flags & MENU_MEMBER_CHANGE::F_PLATE_IN) && m.areaX < 13632 && HelpBar_IsDispLoop(); }, 300)); \
    for (int i = 0; i < 20; i++) step();                                                                             \
    EXPECT_FALSE(has(TSS_COMMAND_OPEN));                                                                              \
    step((organise) ? MINUS : B)

// B leads from the member change to the command menu.
TEST_F(ClubTeamSetting, EntryOneIsTheMemberChangeAndBLeadsToTheCommandMenu) {
    MEMBER_CHANGE_EXIT(false);
    ASSERT_TRUE(loop_until([this] { return menu_ready(); }, 300)) << "the command menu follows";
    step(B);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(MenuTeamSettingS_IsBranchOrganize());
}

// The setting button leaves the team mode for the organisation menu: no command menu, the club
// team still written back.
TEST_F(ClubTeamSetting, EntryOneSettingButtonLeavesForTheOrganisationMenu) {
    MEMBER_CHANGE_EXIT(true);
    ASSERT_TRUE(ended());
    EXPECT_TRUE(MenuTeamSettingS_IsBranchOrganize());
}

// A favourite with a member away on a training journey (states 1 and 2) cannot be loaded.
TEST(ClubFavorites, AwayMemberRefusesTheFavourite) {
    static SV_FAVORITE_DATA fav;
    std::memset(&fav, 0, sizeof fav);
    fav.team.member[4].player = 37;
    fav.team.member[9].player = 0;
    struct Case {
        s32 state, away;
        bool refused;
    } cases[] = {{0, 37, false}, {1, 37, true}, {2, 37, true}, {3, 37, false}, {1, 38, false}, {1, 0, false}};
    for (const Case& c : cases) {
        std::memset(g_Savedata_Usr.syugyo, 0, sizeof g_Savedata_Usr.syugyo);
        g_Savedata_Usr.syugyo[3].state = c.state;
        g_Savedata_Usr.syugyo[3].member[15] = c.away;
        EXPECT_EQ(SelectFavorite_CantSelect(fav), c.refused) << c.state << " " << c.away;
    }
    std::memset(g_Savedata_Usr.syugyo, 0, sizeof g_Savedata_Usr.syugyo);
}

// Loading asks the room's actors to reload only for members whose id, uniform, body or flag bits
// 1-2 changed; an emptied entry releases its actor; changed staff reload actors 16 and 17.
TEST(ClubFavorites, ActorsReloadOnlyForChangedMembers) {
    static SV_FAVORITE_DATA cur, fav;
    std::memset(&cur, 0, sizeof cur);
    for (int i = 0; i < 16; i++) cur.team.member[i] = {u32(100 + i), i, 5, 2, 0};
    cur.team.coach = 300;
    cur.team.manager = 301;
    struct Case {
        const char* what;
        std::function<void(SV_FAVORITE_DATA&)> change;
        int reloads, released;
    } cases[] = {
        {"nothing", [](SV_FAVORITE_DATA&) {}, 0, 0},
        {"position and bench bit", [](SV_FAVORITE_DATA& f) { f.team.member[1].position = 9, f.team.member[1].flags = 1; }, 0, 0},
        {"player", [](SV_FAVORITE_DATA& f) { f.team.member[2].player = 200; }, 1, 0},
        {"uniform", [](SV_FAVORITE_DATA& f) { f.team.member[3].number = 77; }, 1, 0},
        {"body", [](SV_FAVORITE_DATA& f) { f.team.member[4].body = 3; }, 1, 0},
        {"flag bit 1", [](SV_FAVORITE_DATA& f) { f.team.member[5].flags = 2; }, 1, 0},
        {"flag bit 2", [](SV_FAVORITE_DATA& f) { f.team.member[6].flags = 4; }, 1, 0},
        {"emptied", [](SV_FAVORITE_DATA& f) { f.team.member[7].player = 0; }, 0, 1},
        {"coach", [](SV_FAVORITE_DATA& f) { f.team.coach = 310; }, 1, 0},
        {"manager", [](SV_FAVORITE_DATA& f) { f.team.manager = 311; }, 1, 0},
    };
    for (const Case& c : cases) {
        fresh_room();
        std::memcpy(&fav, &cur, sizeof fav);
        c.change(fav);
        EXPECT_EQ(SelectFavorite_ReloadActors(fav, cur), c.reloads) << c.what;
        int released = 0;
        for (const ClubroomActor& a : ClubroomManager::getInstance()->m_actor) released += a.playerId == 0 ? 1 : 0;
        EXPECT_EQ(released, c.released) << c.what;
    }
    // the reload's values: flag bit 2 as the variant flag, variant 0 with bit 1, else 31
    fresh_room();
    std::memcpy(&fav, &cur, sizeof fav);
    fav.team.member[5].flags = 2 | 4;
    fav.team.member[6].player = 250;
    fav.team.coach = 310;
    SelectFavorite_ReloadActors(fav, cur);
    const ClubroomActor* a = ClubroomManager::getInstance()->m_actor;
    EXPECT_EQ(a[5].request().player, 105);
    EXPECT_EQ(a[5].request().away, 1);
    EXPECT_EQ(a[5].request().position, 0);
    EXPECT_EQ(a[6].request().player, 250);
    EXPECT_EQ(a[6].request().position, 31);
    EXPECT_EQ(a[6].request().number, 6);
    EXPECT_EQ(a[16].request().player, 310);
    EXPECT_TRUE(untouched(a[17]));
    fresh_room();
}

// The favourite's name is only ever an argument: the message's first %s takes it, a second %s or
// any other conversion stays text, a '#' in the name is not markup, and the 20 bytes bound it.
TEST(ClubFavorites, NameIsAnArgumentNeverAFormat) {
    struct Case {
        const char* format;
        const char* name;
        const char* out;
    } cases[] = {
        {"[%s]?", "ABC", "[ABC]?"},
        {"%s %s %d %n", "AB", "AB %s %d %n"},
        {"100%% %s", "%s%n", "100% %s%n"},
        {"%s", "A#cFF0000", "A\x81\x94" "cFF0000"},
        {"%s!", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST!"},
    };
    for (const Case& c : cases) {
        char name[26] = {};
        std::strncpy(name, c.name, sizeof name - 1);
        char out[64];
        SelectFavorite_FormatName(out, sizeof out, c.format, name);
        EXPECT_STREQ(out, c.out) << c.format;
    }
    // a double-byte character that does not fit is left out whole
    char out[6];
    SelectFavorite_FormatName(out, sizeof out, "%s", "AB\x82\xA0\x82\xA2");
    EXPECT_STREQ(out, "AB\x82\xA0");
}

// Register mode: the setting button previews the favourite and then the team again; registering
// stores the team as it was when the list opened, not the previewed favourite; a cancelled rename
// keeps the old name, a confirmed one takes the new.
TEST_F(ClubTeamSetting, RegisterPreviewAndRename) {
    // favourite 1 differs from the team
    SV_FAVORITE& f1 = g_Savedata_Usr.favorite[1];
    f1.data.team.member[2].player = 30;
    f1.data.team.formation = 3;
    ASSERT_NO_FATAL_FAILURE(open(2));
    EXPECT_TRUE(has2(TSS2_RESERVE_SHOWN | TSS2_FAVORITE_APPLIED));
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_REGIST, 1));
    EXPECT_EQ(match_setting.team[kSide].formation, 1) << "moving the cursor does not preview in register mode";
    step(MINUS);
    EXPECT_TRUE(F()->flags & SFV_PREVIEW);
    EXPECT_EQ(match_setting.team[kSide].formation, 3);
    EXPECT_NE(GetPLYIDToPlayerEntryTeam(30, kSide), nullptr) << "the favourite is shown";
    step(MINUS);
    EXPECT_FALSE(F()->flags & SFV_PREVIEW);
    EXPECT_EQ(match_setting.team[kSide].formation, 1) << "the team again";
    step(MINUS);  // preview again, then register into favourite 2
    step(DOWN);
    step();
    ASSERT_TRUE(loop_until([this] { return list_ready() && F()->cursor == 2; }, 30));
    step(A);
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_NO_FATAL_FAILURE(answer(true));  // the confirmation
    EXPECT_EQ(std::memcmp(&g_Savedata_Usr.favorite[2].data, TeamSettingS_RoomTeam(), sizeof(SV_FAVORITE_DATA)), 0)
        << "the team as the list opened";
    EXPECT_STREQ(g_Savedata_Usr.favorite[2].name, kFav3) << "registering keeps the name";

    // rename, cancelled
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 300));
    step(PLUS);
    ASSERT_TRUE(loop_until([this] { return (F()->flags & SFV_NAMEWIN) && nameWin.isWindowAnmEnd() &&
                                           nameWin.modeSwitch.lMode == stNameWindow::M_INPUT; }, 300));
    EXPECT_EQ(std::string(nameWin.name).substr(0, 8), kFav3) << "the window shows the name";
    std::strcpy(nameWin.name, "XYZ");
    nameWin.modeSwitch.lMode = stNameWindow::M_QUIT;
    nameWin.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 600));
    EXPECT_STREQ(g_Savedata_Usr.favorite[2].name, kFav3) << "a cancelled rename keeps the old name";
    // rename, confirmed
    step(PLUS);

    ASSERT_TRUE(loop_until([this] { return (F()->flags & SFV_NAMEWIN) && nameWin.isWindowAnmEnd() &&
                                           nameWin.modeSwitch.lMode == stNameWindow::M_INPUT; }, 300));
    std::memset(nameWin.name, 0, sizeof nameWin.name);
    std::strcpy(nameWin.name, "ABC");
    nameWin.modeSwitch.lMode = stNameWindow::M_DECIDE;
    nameWin.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 600));
    EXPECT_STREQ(g_Savedata_Usr.favorite[2].name, "ABC");
}

// Load mode: the cursor shows each favourite at once; a favourite with an away member gives the
// error sound and no question; loading changes the club team and asks the room's actors to
// reload, with the saving ball while four or more reload.
TEST_F(ClubTeamSetting, LoadRefusalAndSavingBall) {
    SAVEDATA_USR& u = g_Savedata_Usr;
    // favourite 0: five members exchanged; favourite 1: a member away
    for (int i = 0; i < 5; i++) u.favorite[0].data.team.member[i].player = u32(40 + i);
    u.favorite[1].data.team.member[6].player = 50;
    u.syugyo[2].state = 1;
    u.syugyo[2].member[0] = 50;
    ASSERT_NO_FATAL_FAILURE(open(2));
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_LOAD, 0));
    EXPECT_NE(GetPLYIDToPlayerEntryTeam(40, kSide), nullptr) << "the cursor's favourite is shown at once";
    // up held on the first favourite stays; a new press wraps to the third
    KLV_PAD& pad = klvwk.pad[0];
    pad.pressed = 0, pad.repeat = pad.held = UP;
    ClubroomMenu::execModeTeam();
    EXPECT_EQ(F()->cursor, 0);
    step(UP);
    EXPECT_EQ(F()->cursor, 2);
    step(DOWN);
    ASSERT_TRUE(loop_until([this] { return list_ready() && F()->cursor == 0; }, 30));
    EXPECT_EQ(u.team.member[0].player, 1u) << "but the club team is not changed";
    step(DOWN);
    step();
    ASSERT_TRUE(loop_until([this] { return list_ready() && F()->cursor == 1; }, 30));
    EXPECT_EQ(F()->refused, 1);
    EXPECT_FALSE(W()->favShown[6]) << "the away member is not shown";
    step(A);
    for (int i = 0; i < 10; i++) step();
    EXPECT_EQ(F()->dialog, nullptr) << "refused: no question";
    step(UP);
    step();
    ASSERT_TRUE(loop_until([this] { return list_ready() && F()->cursor == 0; }, 30));
    EXPECT_EQ(F()->refused, 0);
    ClubroomActor::s_holdModelLoader = true;
    step(A);
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_TRUE(loop_until([this] { return (F()->flags & SFV_SAVING) != 0; }, 30));
    EXPECT_EQ(F()->reloads, 5);
    EXPECT_TRUE(SavingInfo_IsExec());
    for (int i = 0; i < 20; i++) step();
    EXPECT_TRUE(F()->flags & SFV_SAVING) << "until every actor has loaded";
    ClubroomActor::s_holdModelLoader = false;
    ASSERT_TRUE(loop_until([this] { return !(F()->flags & SFV_SAVING); }, 30));
    EXPECT_EQ(u.team.member[0].player, 40u);
    EXPECT_EQ(std::memcmp(TeamSettingS_RoomTeam(), &u.favorite[0].data, sizeof(SV_FAVORITE_DATA)), 0);
    ASSERT_NO_FATAL_FAILURE(answer(true));  // the confirmation
    // back in the favourite menu; leaving ends the mode
    ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }));
    EXPECT_EQ(W()->favorite.shown, 1) << "the menu reopens on the item decided last";
    step(B);
    ASSERT_TRUE(ended());
    EXPECT_EQ(u.team.member[0].player, 40u);
    close();

    // three members changed: no saving ball
    std::memcpy(&u.favorite[2].data, TeamSettingS_RoomTeam(), sizeof(SV_FAVORITE_DATA));
    for (int i = 0; i < 3; i++) u.favorite[2].data.team.member[8 + i].player = u32(60 + i);
    ASSERT_NO_FATAL_FAILURE(open(2));
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_LOAD, 2));
    step(A);
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_TRUE(loop_until([this] { return F()->dialog != nullptr; }, 60));
    EXPECT_EQ(F()->reloads, 3);
    EXPECT_FALSE(F()->flags & SFV_SAVING);
}

// The reserve list beside the favourite line-ups: the second member-change work on its own set and
// layout, the bench on it from the start; a previewed favourite's bench replaces it and the team's
// comes back; it leaves with the panels around the name entry and when the screen ends.
TEST_F(ClubTeamSetting, ReserveListShowsTheBenchWithTheFavourites) {
    constexpr int kOffScreen = 852 * 16;
    SV_FAVORITE& f1 = g_Savedata_Usr.favorite[1];
    f1.data.team.member[13].player = 30;  // a bench player of favourite 1 the team does not have
    ASSERT_NO_FATAL_FAILURE(open(2));
    MENU_MEMBER_CHANGE::MenuMemberChange_WORK& r = W()->memberChange[1];
    ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }));
    for (int i = 0; i < 20; i++) step();
    ASSERT_NE(r.ssa, nullptr) << "sprite set 1189";
    ASSERT_GT(r.layoutRows, 21u) << "layout 30521";
    // five bench players stand on the row's places 1-5 from the origin its sprite part gives
    ASSERT_EQ(r.reserveCount, 5);
    for (int k = 0; k < 5; k++) {
        EXPECT_EQ(r.reserve[k].plyid, 12 + k) << k;
        EXPECT_EQ(r.reserve[k].x, s16(r.layout[1 + k].x)) << k;
    }
    EXPECT_LT(r.areaX, kOffScreen) << "the list has come in";
    EXPECT_GT(r.areaY, 0);
    EXPECT_FALSE(has(TSS_MEMBER_OPEN));
    shot("club_reserve_list.png");

    // the preview's bench, then the team's again
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_REGIST, 1));
    auto benched = [&r](int id) {
        for (int k = 0; k < r.reserveCount; k++)
            if (r.reserve[k].plyid == id) return true;
        return false;
    };
    step(MINUS);
    EXPECT_TRUE(F()->flags & SFV_PREVIEW);
    EXPECT_TRUE(benched(30)) << "the favourite's bench";
    EXPECT_FALSE(benched(14));
    step(MINUS);
    EXPECT_FALSE(benched(30));
    EXPECT_TRUE(benched(14)) << "the team's bench";

    // around the name entry the list goes out with the panels and comes back
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 300));
    step(PLUS);
    ASSERT_TRUE(loop_until([this] { return (F()->flags & SFV_NAMEWIN) && nameWin.isWindowAnmEnd(); }, 300));
    EXPECT_GE(r.areaX, kOffScreen) << "out with the panels";
    nameWin.modeSwitch.lMode = stNameWindow::M_QUIT;
    nameWin.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 600));
    EXPECT_LT(r.areaX, kOffScreen) << "back with the panels";

    // leaving: out with the field, then put away
    step(B);
    ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }, 300));
    step(B);
    ASSERT_TRUE(ended());
    EXPECT_FALSE(has2(TSS2_RESERVE_SHOWN | TSS2_FAVORITE_APPLIED));
    EXPECT_GE(r.areaX, kOffScreen);
}

// Pictures for a person: the favourite menu and the list in register mode.
TEST_F(ClubTeamSetting, Pictures) {
    std::strcpy(g_Savedata_Usr.favorite[0].name, "ABC");
    ASSERT_NO_FATAL_FAILURE(open(2));
    ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }));
    for (int i = 0; i < 20; i++) step();
    shot("club_favorite_menu.png");
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_REGIST, 1));
    for (int i = 0; i < 20; i++) step();
    EXPECT_TRUE(sink.hasText("ABC"));
    EXPECT_TRUE(sink.hasText(kFav2));
    shot("club_favorite_list.png");
    step(MINUS);
    for (int i = 0; i < 20; i++) step();
    shot("club_favorite_preview.png");
}

// The scripted run: the host opens the club room's team setting on a fixture save, exchanges two
// members, leaves, opens the favourites, registers favourite 2 under "ABC" and leaves; the save
// file holds the new team and the favourite; a second run from that file loads the favourite back.
TEST_F(ClubTeamSetting, ScriptedRunSavesAndASecondRunLoadsTheFavourite) {
    namespace fs = std::filesystem;
    // A folder of its own, not the build folder: a file made or removed beside the disc folder is a
    // change the disc stand-in of every test then running is told of (SIGIO).
    const std::string dir = testdir::make("club_team_setting");
    ASSERT_FALSE(dir.empty());
    const fs::path file = fs::path(dir) / "save.bin";
    ASSERT_NO_FATAL_FAILURE(open(0));
    ASSERT_TRUE(loop_until([this] { return menu_ready(); }));
    // the exchange as the member change makes it: a starter and a bench player change places
    PLAYER_DEF* list = PlyDefSideList(kSide);
    const int out = list[2].ply_id, in = list[12].ply_id;
    std::swap(list[2], list[12]);
    std::swap(list[2].position, list[12].position);
    step(B);
    ASSERT_TRUE(ended());
    close();
    EXPECT_EQ(member_of(in)->flags & SV_MEMBER_BENCH, 0);
    EXPECT_EQ(member_of(out)->flags & SV_MEMBER_BENCH, SV_MEMBER_BENCH);

    ASSERT_NO_FATAL_FAILURE(open(2));
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_REGIST, 2));
    step(A);
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 300));
    step(PLUS);
    ASSERT_TRUE(loop_until([this] { return (F()->flags & SFV_NAMEWIN) && nameWin.isWindowAnmEnd() &&
                                           nameWin.modeSwitch.lMode == stNameWindow::M_INPUT; }, 300));
    std::memset(nameWin.name, 0, sizeof nameWin.name);
    std::strcpy(nameWin.name, "ABC");
    nameWin.modeSwitch.lMode = stNameWindow::M_DECIDE;
    nameWin.modeSwitch.lNextMode = stNameWindow::M_FINISHED;
    ASSERT_TRUE(loop_until([this] { return list_ready(); }, 600));
    step(B);
    ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }));
    step(B);
    ASSERT_TRUE(ended());
    close();

    // the room saves: the user record into its slot, the file written
    Savedata_UpdateUsr(1);
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(&g_SavedataFile), sizeof g_SavedataFile);
    }
    std::vector<u8> bytes(fs::file_size(file));
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(bytes.size(), SAVEDATA_FILE_SIZE);
    const u8* slot = bytes.data() + SAVEDATA_SYS_SIZE + SAVEDATA_USR_SIZE;
    const u8* fav2 = slot + 560 + 2 * 14364;
    EXPECT_EQ(std::memcmp(fav2, "ABC\0", 4), 0);
    EXPECT_EQ(std::memcmp(fav2 + 20, slot + 0x63F5C, 14344), 0) << "favourite 2 holds the new club team";
    bool inStarting = false;
    for (int i = 0; i < 16; i++) {
        const u8* m = slot + 0x63F5C + 16 + 20 * i;
        if (get_be32(m) == u32(in)) inStarting = (get_be32(m + 16) & 1) == 0;
    }
    EXPECT_TRUE(inStarting) << "the new club team on disk";

    // the second run: a different club team, the file loaded, favourite 2 loaded back
    std::memset(&g_Savedata, 0, sizeof g_Savedata);
    std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
    std::memcpy(&g_SavedataFile, bytes.data(), bytes.size());
    ASSERT_FALSE(Savedata_IsBroken(g_Savedata));
    Savedata_SetUsr(1);
    g_Savedata_Usr.team.member[2].player = 99;
    g_Savedata_Usr.team.member[5].player = 98;
    fresh_room();
    ASSERT_NO_FATAL_FAILURE(open(2));
    ASSERT_NO_FATAL_FAILURE(open_list(SF_MODE_LOAD, 2));
    step(A);
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_NO_FATAL_FAILURE(answer(true));
    ASSERT_TRUE(loop_until([this] { return favorite_menu_ready(); }));
    EXPECT_EQ(std::memcmp(TeamSettingS_RoomTeam(), fav2 + 20, 14344), 0) << "the favourite is the club team again";
    EXPECT_EQ(requested(ClubroomManager::getInstance()->m_actor[2]), s32(g_Savedata_Usr.team.member[2].player.get()));
    EXPECT_EQ(requested(ClubroomManager::getInstance()->m_actor[5]), s32(g_Savedata_Usr.team.member[5].player.get()));
    step(B);
    ASSERT_TRUE(ended());
    fs::remove(file);
}

}  // namespace
