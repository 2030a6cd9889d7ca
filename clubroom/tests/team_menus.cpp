// The club room's team menus: reading conversion and name order, the preview actor, the
// organisation's writer, list and swap, the companions list's cursor and orders, and in the room the
// team hub's top menu and sub-modes and the player status child menu.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "library/klvScnMdl.h"
#include "app/appli.h"
#include "library/klv_pspr.h"
#include "library/klv_retc.h"
#include "library/tests/lib_testing.h"
#include "platform/addr.h"
#include "platform/host/present.h"
#include "ui/TitleBar.h"
#include "ui/HelpBar.h"
#include "ui/tests/shape_testing.h"
#include "app/file_res.h"
#include "app/pad_mem.h"
#include "app/savedata.h"
#include "chara/pchr.h"
#include "clubroom/CClubroomDrawActor.h"
#include "clubroom/clubroom_menu_team.h"
#include "clubroom/clubroom_menu_team_companion.h"
#include "clubroom/tests/room_program.h"
#include "colli/klv_colli.h"
#include "library/klv_work.h"
#include "library/wii_sound.h"
#include "match/PlayerDef.h"
#include "ui/HissatsuWazaWindow.h"
#include "ui/StatusWindow.h"
#include "ui/MenuTpData.h"
#include "ui/UtilityKit.h"

namespace {

using namespace clubroomtest;

// ---- name sorting ----

std::string hira(const char* s, int size = NSClubroomMenu::kReadingBuf) {
    char out[256];
    NSClubroomMenu::CnvKatakanaToHiraganaString(s, out, size);
    return out;
}

TEST(NameSort, KatakanaFoldOntoPlainHiraganaAndTheRestStays) {
    struct Case {
        const char* in;
        const char* out;
        bool converted;
    } cases[] = {
        {"\x83\x4B", "\x82\xA9", true},   // ガ -> か
        {"\x83\x70", "\x82\xCD", true},   // パ -> は
        {"\x83\x64", "\x82\xC2", true},   // ヅ -> つ
        {"\x83\x62", "\x82\xC1", true},   // ッ -> っ, kept apart from つ
        {"\x82\xAA", "\x82\xA9", false},  // が -> か
        {"\x83\x94", "\x83\x94", false},  // ヴ
        {"\x83\x95", "\x83\x95", false},  // ヵ
        {"\x83\x96", "\x83\x96", false},  // ヶ
        {"\x81\x5B", "\x81\x5B", false},  // ー
        {"\x82\xC1", "\x82\xC1", false},  // っ
        {"\xB6", "\xB6", false},          // half-width ｶ
        {"A", "A", false},
    };
    for (const Case& c : cases) {
        char out[4] = {};
        bool conv = !c.converted;
        const int n = NSClubroomMenu::CnvKatakanaToHiragana(c.in, out, &conv);
        EXPECT_EQ(n, int(std::strlen(c.in))) << c.out;
        EXPECT_EQ(std::string(out, size_t(n)), c.out);
        EXPECT_EQ(conv, c.converted) << c.out;
    }
    EXPECT_EQ(hira("\x83\x4B\x83\x70\xB6\x83\x94"), "\x82\xA9\x82\xCD\xB6\x83\x94");
}

// The buffers hold 63 bytes and a zero; a character is never cut, and a lead byte whose second
// byte is the terminator ends the string.
TEST(NameSort, ConversionStaysInsideItsBuffer) {
    std::string longKana;
    for (int i = 0; i < 40; i++) longKana += "\x83\x4B";
    const std::string out = hira(longKana.c_str());
    EXPECT_EQ(out.size(), 62u);
    EXPECT_EQ(hira("\x83\x41\x83\x41", 4), "\x82\xA0") << "room for one character and the zero";
    EXPECT_EQ(hira("\x83\x41\x83"), "\x82\xA0") << "the lone lead byte stops it";
    EXPECT_EQ(hira(""), "");
}

class TeamMenus : public RoomProgram {};

// Readings compare folded, then as stored, then by id.
TEST_F(TeamMenus, PlayersOrderByReadingThenById) {
    const char* r1 = NSClubroomMenu::PlayerReading(1);
    const char* r2 = NSClubroomMenu::PlayerReading(2);
    ASSERT_GT(std::strlen(r1), 0u) << "the sample gives every player a reading";
    const int folded = std::strcmp(hira(r1).c_str(), hira(r2).c_str());
    EXPECT_EQ(NSClubroomMenu::CmpPlayer_SortID(1, 2) < 0, folded < 0);
    EXPECT_EQ(NSClubroomMenu::CmpPlayer_SortID(2, 1) < 0, folded > 0);
    EXPECT_EQ(NSClubroomMenu::CmpPlayer_SortID(7, 7), 0);
    // player 2 read as player 1: the smaller id first
    be<u32>* tbl = const_cast<be<u32>*>(mess_tbl.tbl[1]);
    const be<u32> keep = tbl[NSClubroomMenu::kPlayerReadingMess + 2];
    tbl[NSClubroomMenu::kPlayerReadingMess + 2] = tbl[NSClubroomMenu::kPlayerReadingMess + 1];
    EXPECT_LT(NSClubroomMenu::CmpPlayer_SortID(1, 2), 0);
    EXPECT_GT(NSClubroomMenu::CmpPlayer_SortID(2, 1), 0);
    tbl[NSClubroomMenu::kPlayerReadingMess + 2] = keep;
}

// ---- the preview actor ----

class PreviewActor : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        ClubroomManager::release();
        ClubroomManager::create();
    }
    void TearDown() override {
        ClubroomManager::release();
        klvwk.wide = 1;
        RoomProgram::TearDown();
    }
    ClubroomActor& actor(int n) { return ClubroomManager::getInstance()->m_actor[n]; }
};

TEST_F(PreviewActor, SlotCameraEndAndPlacement) {
    CClubroomDrawActor d;
    const colli::_Vec3D before = actor(3).getPos();
    d.SetDrawActorPos(600, 350);
    d.SetDrawActorDirection(45.0f);
    EXPECT_EQ(actor(3).getPos().x, before.x) << "no slot: nothing moves";
    EXPECT_EQ(actor(3).getFacing(), 0.0f);

    actor(3).setVisible(false);
    d.StartDrawActor(3);
    EXPECT_EQ(d.slot(), 3);
    EXPECT_TRUE(actor(3).isVisible());
    EXPECT_EQ(actor(3).action().getRequest(), 12);
    EXPECT_EQ(klvwk.cam_fov, 30);
    EXPECT_NEAR(klvwk.cam_eye[1], 7.155f, 0.001f);
    EXPECT_EQ(klvwk.cam_trg[0], -1.0f);
    EXPECT_EQ(klvwk.cam_trg[2], 1.2f);
    d.SetDrawActorDirection(285.0f);
    EXPECT_EQ(actor(3).getFacing(), 285.0f);

    // the floor under the screen point, 106 pixels further left on a 4:3 screen; the preview
    // stands in the right part of the picture, beside the menu
    for (int wide : {1, 0}) {
        klvwk.wide = u8(wide);
        colli::_Vec3D at{}, room{};
        ASSERT_TRUE(UtilityKit::getScreenPosTo3DMdlPosField(&at, wide ? 600.0f : 494.0f, 350.0f));
        colli::CoordinateCollisionToKlv(&room, &at);
        d.SetDrawActorPos(600, 350);
        const colli::_Vec3D pos = actor(3).getPos();
        EXPECT_FLOAT_EQ(pos.x, room.x) << wide;
        EXPECT_EQ(pos.y, 0.0f);
        // the camera at +y looks down -y, so the picture's right is -x; the half width of the view
        // where the preview stands
        const f32 half = std::tan(15.0f * 3.14159265f / 180.0f) * (wide ? 16.0f / 9.0f : 4.0f / 3.0f) * klvwk.cam_eye[1];
        EXPECT_LT(pos.x, klvwk.cam_trg[0] - half / 4) << wide << ": right of the middle";
        EXPECT_GT(pos.x, klvwk.cam_trg[0] - half) << wide << ": inside the picture";
    }

    actor(5).setVisible(true);
    d.EndDrawActor(5);
    EXPECT_FALSE(actor(5).isVisible());
    EXPECT_EQ(d.slot(), 3) << "another slot keeps the stored one";
    d.EndDrawActor(-1);
    EXPECT_FALSE(actor(3).isVisible());
    EXPECT_EQ(d.slot(), -1) << "the stored slot is forgotten";
    EXPECT_FALSE(d.SetDrawActorNoFromChrID(9999));
    actor(7).playerId = 77;
    EXPECT_TRUE(d.SetDrawActorNoFromChrID(77));
    EXPECT_EQ(d.slot(), 7);
    // a reload hides the actor until it is found loaded
    d.ReqReLoad(20, -1, -1, 0, 0);
    EXPECT_FALSE(actor(7).isVisible());
    EXPECT_EQ(actor(7).request().player, 20);
    EXPECT_TRUE(d.IsReLoaded(-1)) << "an actor without a model counts as reloaded";
    EXPECT_TRUE(actor(7).isVisible());
}

// ---- the organisation ----

class Organisation : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        ClubroomManager::release();
        ClubroomManager::create();
        MENU_TP_DATA::Initialize();
        SV_TEAM_INFO& t = g_Savedata_Usr.team;
        std::memset(&t, 0, sizeof t);
        // slots 0-2 filled, wearing the first three numbers of the sequence
        for (int s = 0; s < 3; s++) {
            t.member[s].player = u32(1 + s);
            t.member[s].number = MENU_TP_DATA::GetBackNumberOfTNNumber(s);
            t.member[s].position = 10 + s;
            t.member[s].body = 5;
            t.member[s].flags = 0x6 | (s == 2 ? SV_MEMBER_BENCH : 0);
        }
    }
    void TearDown() override {
        ClubroomManager::release();
        RoomProgram::TearDown();
    }
    SV_TEAM_MEMBER& slot(int s) { return g_Savedata_Usr.team.member[s]; }
    // The club owns every player of a source team.
    static void own_team(int source) {
        const int team = MENU_TP_DATA::GetTeamOrgData(source)->team;
        for (int p = 1; p <= 411; p++)
            if (const PLAYER_DEF* d = GetPlayerDefMaster(p); d != nullptr && d->team_id.get() == team && d->scout_lock.get() >= 0)
                Savedata_SetPlayerFlag(p, 2, true);
    }
};

TEST_F(Organisation, PuttingAPlayerIntoAnEmptySlotOrOverAnother) {
    CLUBROOM_TEAMORG::setNewPlayer_toSaveData(5, 40);
    EXPECT_EQ(slot(5).player, 40u);
    EXPECT_EQ(slot(5).position, 31);
    EXPECT_EQ(slot(5).flags & SV_MEMBER_BENCH, SV_MEMBER_BENCH);
    EXPECT_EQ(slot(5).number, MENU_TP_DATA::GetBackNumberOfTNNumber(3)) << "the first number no member wears";
    EXPECT_EQ(slot(5).body, 60);
    EXPECT_EQ(slot(5).flags & 0x6, 0);
    // a replacement keeps the slot's number, position and bench bit
    CLUBROOM_TEAMORG::setNewPlayer_toSaveData(2, 41);
    EXPECT_EQ(slot(2).player, 41u);
    EXPECT_EQ(slot(2).number, MENU_TP_DATA::GetBackNumberOfTNNumber(2));
    EXPECT_EQ(slot(2).position, 12);
    EXPECT_EQ(slot(2).flags, SV_MEMBER_BENCH);
    EXPECT_EQ(slot(2).body, 60);
    // out of range: nothing
    const SV_TEAM_INFO before = g_Savedata_Usr.team;
    for (auto [s, p] : {std::pair{16, 40}, {-1, 40}, {4, 0}, {4, 412}}) CLUBROOM_TEAMORG::setNewPlayer_toSaveData(s, p);
    EXPECT_EQ(std::memcmp(&before, &g_Savedata_Usr.team, sizeof before), 0);
}

TEST_F(Organisation, SwapMovesWholeSlotsAndReloadsBothActors) {
    CClubroomMenuTeamOrganize o;
    const SV_TEAM_MEMBER a = slot(0), b = slot(2);
    EXPECT_FALSE(o.swapSlots(0, 5)) << "the target slot is empty";
    EXPECT_FALSE(o.swapSlots(1, 1));
    ASSERT_TRUE(o.swapSlots(0, 2));
    EXPECT_EQ(std::memcmp(&slot(0), &b, sizeof b), 0);
    EXPECT_EQ(std::memcmp(&slot(2), &a, sizeof a), 0);
    ClubroomManager* m = ClubroomManager::getInstance();
    EXPECT_EQ(m->m_actor[0].request().player, 3);
    EXPECT_EQ(m->m_actor[2].request().player, 1);
    EXPECT_EQ(m->m_actor[0].request().position, 0) << "slot 2's keeper version came along";
    EXPECT_EQ(m->m_actor[0].request().away, 1);
    EXPECT_FALSE(m->m_actor[1].isLoadPending());
}

// The list: members (state 1) and players away on a journey (state 2, any of the course's 16
// members) are dimmed and refused; sideways past the last page goes to the next source team.
TEST_F(Organisation, ListStatesRefusalsAndSourceTeams) {
    own_team(0);
    own_team(2);
    CClubroomMenuTeamOrganize o;
    o.Start();
    EXPECT_EQ(o.m_source, 0);
    EXPECT_TRUE(o.m_otherSource);
    ASSERT_GE(o.m_listNum, 16);
    EXPECT_EQ(GetPlayerDefMaster(o.m_list[0].id)->scout_lock, 0) << "in the order of their places in the team";
    EXPECT_EQ(GetPlayerDefMaster(o.m_list[1].id)->scout_lock, 1);
    const int member = o.m_list[0].id, journey = o.m_list[1].id, free = o.m_list[2].id;
    slot(3).player = u32(member);
    SV_ROOM_SYUGYO& away = g_Savedata_Usr.syugyo[1];
    away.state = 1;
    away.member[12] = journey;  // past the first eight
    o.updateStates();
    EXPECT_EQ(o.m_list[0].state, 1);
    EXPECT_EQ(o.m_list[1].state, 2);
    EXPECT_EQ(o.m_list[2].state, 0);
    o.m_chosen = 7;
    o.m_flags |= CClubroomMenuTeamOrganize::F_CHOOSE;
    for (int c : {0, 1}) {
        o.m_listCursor = c;
        EXPECT_FALSE(o.CharaChangeOfOrg()) << c;
    }
    o.m_listCursor = 2;
    EXPECT_TRUE(o.CharaChangeOfOrg());
    EXPECT_EQ(slot(7).player, u32(free));
    EXPECT_EQ(o.m_list[2].state, 1) << "the states are recomputed";
    // the next source team from the last page, round past the 26th, and back
    EXPECT_TRUE(o.buildList(o.m_source, 1, false));
    EXPECT_EQ(o.m_source, 2);
    EXPECT_TRUE(o.buildList(o.m_source, 1, false));
    EXPECT_EQ(o.m_source, 0);
    EXPECT_TRUE(o.buildList(o.m_source, -1, false));
    EXPECT_EQ(o.m_source, 2);
    EXPECT_EQ(o.m_page, o.pageCount() - 1) << "backwards lands on the last page";
}

// Leaving marks slot 0 only, whatever swaps moved the players.
TEST_F(Organisation, LeavingSetsTheSlotZeroMarkOnSlotZeroOnly) {
    slot(1).flags = 0x8;
    CClubroomMenuTeamOrganize o;
    o.Start();
    klvwk.pad[0] = {};
    for (int i = 0; i < 5; i++) o.Exec();
    klvwk.pad[0].kind = PAD_KIND_WII;
    klvwk.pad[0].pressed = appButtonMask(BTN_CANCEL, wiiConGetExtension(0));
    int r = o.Exec();
    klvwk.pad[0].pressed = 0;
    for (int i = 0; i < 60 && r == 0; i++) r = o.Exec();
    EXPECT_EQ(r, -1);
    for (int s = 0; s < 16; s++) EXPECT_EQ((slot(s).flags & 0x8) != 0, s == 0) << s;
}

// ---- the companions list ----

class Companions : public RoomProgram {
protected:
    void SetUp() override {
        RoomProgram::SetUp();
        CLUBROOM_TCC_TASK::BstTccTask_Init(3858);
        W()->count = 16;
        for (int i = 0; i < 16; i++) W()->list[i].player = u32(i + 1);
        klvwk.pad[0] = {};
        klvwk.pad[0].kind = PAD_KIND_WII;
        app_wk.user_pad[0] = 0;
    }
    void TearDown() override {
        CLUBROOM_TCC_TASK::BstTccTask_Term();
        klvwk.pad[0] = {};
        RoomProgram::TearDown();
    }
    static CLUBROOM_TCC_TASK::BstTccWork* W() { return CLUBROOM_TCC_TASK::mpBstTccWork; }
    // The list's selection step alone, one frame with a fresh press or only a repeat.
    void select(u32 fresh, u32 repeat = 0) {
        cTASK* t = W()->task;
        if (t->IsEmpty() || t->entries[t->top].step != CLUBROOM_TCC_TASK::Task_Select) {
            t->Clear();
            t->Push(CLUBROOM_TCC_TASK::Task_Select, nullptr);
        }
        klvwk.pad[0].pressed = fresh;
        klvwk.pad[0].repeat = repeat | fresh;
        CLUBROOM_TCC_TASK::BstTccTask_Exec();
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = 0;
    }
    std::pair<int, int> at() const { return {W()->cursor, W()->scroll}; }
};

constexpr u32 DOWN = 0x400, UP = 0x800;

TEST_F(Companions, SixteenMembersScrollWithTheHighlightOnRowThree) {
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < 15; i++) {
        select(0, DOWN);
        seen.push_back(at());
    }
    EXPECT_EQ(seen[2], std::make_pair(3, 0)) << "down to row 3";
    EXPECT_EQ(seen[3], std::make_pair(3, 1)) << "then the list scrolls";
    EXPECT_EQ(seen[13], std::make_pair(3, 11)) << "until the second-to-last member";
    EXPECT_EQ(seen[14], std::make_pair(4, 11)) << "the last on row 4";
    select(0, DOWN);
    EXPECT_EQ(at(), std::make_pair(4, 11)) << "held: stays";
    select(DOWN);
    EXPECT_EQ(at(), std::make_pair(0, 0)) << "fresh: back to the top";
    select(0, UP);
    EXPECT_EQ(at(), std::make_pair(0, 0));
    select(UP);
    EXPECT_EQ(at(), std::make_pair(4, 11)) << "fresh up at the top: cursor 4, scroll count - 5";
    for (int i = 0; i < 3; i++) select(0, UP);
    EXPECT_EQ(at(), std::make_pair(1, 11));
    select(0, UP);
    EXPECT_EQ(at(), std::make_pair(1, 10)) << "up scrolls with the highlight on row 1";
}

TEST_F(Companions, FewerThanFiveMembersKeepTheCursorOnFilledRows) {
    W()->count = 3;
    for (int i = 3; i < 16; i++) W()->list[i].player = 0;
    for (int i = 0; i < 4; i++) select(0, DOWN);
    EXPECT_EQ(at(), std::make_pair(2, 0));
    select(DOWN);
    EXPECT_EQ(at(), std::make_pair(0, 0));
    select(UP);
    EXPECT_EQ(at(), std::make_pair(2, 0)) << "scroll never below 0";
    W()->count = 0;
    W()->list[0].player = W()->list[1].player = W()->list[2].player = 0;
    W()->cursor = 0;
    select(appButtonMask(BTN_OK, wiiConGetExtension(0)));
    EXPECT_EQ(W()->task->entries[W()->task->top].step, CLUBROOM_TCC_TASK::Task_Select) << "no status for an empty row";
}

// Parameter orders compare rank bands: kick 41 and 59 are one band, so the reading decides;
// empty entries last; a fresh start is the basic page by back number.
TEST_F(Companions, OrdersByRankBandsReadingAndEmptyLast) {
    std::memset(W()->list, 0, sizeof W()->list);
    const int ids[3] = {1, 2, 3};
    for (int i = 0; i < 3; i++) W()->list[i + 1].player = u32(ids[i]);  // an empty entry first
    Savedata_getPlayerData(1)->param[2] = 59;
    Savedata_getPlayerData(2)->param[2] = 41;
    Savedata_getPlayerData(3)->param[2] = 80;
    W()->flags |= CLUBROOM_TCC_TASK::F_PAGE;
    CLUBROOM_TCC_TASK::ChangeSort(1);
    EXPECT_EQ(W()->list[0].player, 3u) << "the better band first";
    const bool oneFirst = NSClubroomMenu::CmpPlayer_SortID(1, 2) < 0;
    EXPECT_EQ(W()->list[1].player, oneFirst ? 1u : 2u) << "same band: by reading";
    EXPECT_EQ(W()->list[3].player, 0u) << "empty last";
    // keys wrap on each page
    CLUBROOM_TCC_TASK::ChangeSort(7);
    EXPECT_EQ(W()->key[1], 0);
    CLUBROOM_TCC_TASK::ChangeSort(-1);
    EXPECT_EQ(W()->key[1], 6);
    // a fresh start: back-number order on the basic page; a return keeps page, order and scroll
    std::memcpy(g_Savedata_Usr.team.member, W()->list, sizeof W()->list);
    for (int i = 0; i < 16; i++) g_Savedata_Usr.team.member[i].number = MENU_TP_DATA::GetBackNumberOfTNNumber(15 - i);
    W()->flags &= ~CLUBROOM_TCC_TASK::F_REOPEN;
    CLUBROOM_TCC_TASK::Task_Open(TASK_PHASE_START, nullptr);
    EXPECT_EQ(W()->flags & CLUBROOM_TCC_TASK::F_PAGE, 0);
    EXPECT_EQ(W()->key[0], 1);
    EXPECT_EQ(W()->count, 3);
    EXPECT_EQ(W()->list[0].player, 3u) << "the smallest number";
    W()->flags |= CLUBROOM_TCC_TASK::F_PAGE | CLUBROOM_TCC_TASK::F_REOPEN;
    W()->scroll = 2, W()->cursor = 1;
    SV_TEAM_MEMBER keep[16];
    std::memcpy(keep, W()->list, sizeof keep);
    CLUBROOM_TCC_TASK::Task_Open(TASK_PHASE_START, nullptr);
    EXPECT_TRUE(W()->flags & CLUBROOM_TCC_TASK::F_PAGE);
    EXPECT_EQ(std::memcmp(keep, W()->list, sizeof keep), 0);
    EXPECT_EQ(at(), std::make_pair(1, 2));
}

// ---- in the room: the hub and the status ----

class TeamRoom : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        open();
        ASSERT_NO_FATAL_FAILURE(free_room());
    }
    // Opens a child menu through the room's opening mode.
    bool child(int mode) {
        m->reqMode(1, mode);
        return until(mode, 600);
    }
    bool top_ready() {
        for (int i = 0; i < 300; i++) {
            if (m->m_mode.lMode == 23 && ClubroomMenu::teamSubMode() == 0 && ClubroomTeamTop().mode() == 4) return true;
            frame();
        }
        return false;
    }
    // Frames until the hub's sub-mode leaves `from`.
    int next_sub(int from, u32 pad = 0, int limit = 300) {
        for (int i = 0; i < limit && ClubroomMenu::teamSubMode() == from; i++) frame(i == 0 ? pad : 0);
        return ClubroomMenu::teamSubMode();
    }
};

TEST_F(TeamRoom, TopMenuChoicesRunTheirScreensAndCancelLeavesOnceActorsLoaded) {
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    // a held direction stops at the ends, a fresh press wraps
    klvwk.pad[0].repeat = 0x800;
    ClubroomTeamTop().Exec();
    klvwk.pad[0].repeat = 0;
    EXPECT_EQ(ClubroomTeamTop().cursor(), 0);
    frame(0x800);
    EXPECT_EQ(ClubroomTeamTop().cursor(), 5);
    frame(0x400);
    EXPECT_EQ(ClubroomTeamTop().cursor(), 0);
    // companions (1), organisation (4 -> 6), customisation (5 -> 8, ends at once)
    struct Case {
        int cursor, sub;
    } cases[] = {{0, 1}, {3, 6}, {4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        ASSERT_TRUE(top_ready());
        while (ClubroomTeamTop().cursor() != c.cursor) frame(0x400);
        EXPECT_EQ(next_sub(0, btn(BTN_OK)), c.sub);
        for (int i = 0; i < 600 && ClubroomMenu::teamSubMode() != 0; i++) frame(i % 30 == 29 ? btn(BTN_CANCEL) : 0);
        EXPECT_EQ(ClubroomMenu::teamSubMode(), 0) << "back to the top";
    }
    // cancelled, the top menu waits for every room character to have loaded
    ASSERT_TRUE(top_ready());
    ClubroomActor::s_holdModelLoader = true;
    m->m_actor[4].reqReLoad(m->m_actor[4].playerId, -1, -1, 0, 31);
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 120; i++) frame();
    EXPECT_EQ(m->m_mode.lMode, 23) << "a character still loads";
    EXPECT_EQ(ClubroomTeamTop().mode(), 7);
    ClubroomActor::s_holdModelLoader = false;
    EXPECT_TRUE(until(2, 600)) << "back to the room";
}

// The coach shows his status, ignores OK and ends with result 1 or 2 after the 15-frame close.
TEST_F(TeamRoom, CoachStatusIgnoresOkAndEndsOnHisKeys) {
    for (int key : {5, 6}) {
        SCOPED_TRACE(key);
        m->m_selectActor = 16;
        ASSERT_TRUE(child(29));
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
        ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
        for (int i = 0; i < 60 && !TitleBar_IsDisp(); i++) frame();
        frame(btn(BTN_OK));
        frame();
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4) << "OK does nothing";
        frame(ClubroomManager::cnvKey(key, 0));
        frame();
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 5);
        int frames = 0;
        while (ClubroomMenu::childMenuSub_StatusView().mode == 5 && frames < 40) frame(), frames++;
        EXPECT_EQ(frames, 16) << "frames 0 to 15 of the close";
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusGetResult(), key - 4);
        EXPECT_TRUE(until(2, 600));
    }
}

// A player turns by 3 degrees a frame wrapping 0 and 360, zooms by 0.02 within 0..1, and speaks
// the next line of his list on each press while voice channel 1 is free.
TEST_F(TeamRoom, PlayerStatusTurnsZoomsAndSpeaks) {
    m->m_selectActor = 0;
    ASSERT_TRUE(child(29));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    for (int i = 0; i < 60 && !TitleBar_IsDisp(); i++) frame();
    ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
    const bool type2 = m->m_actor[0].def->body_type.get() == 2;
    const f32 low = type2 ? 0.5f : 0.0f;
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().zoom, low);
    klvwk.pad[0].held = 0x100;
    ClubroomMenu::childMenuSub_StatusExec();
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().turn, 360) << "0 - 3 wraps to 360";
    klvwk.pad[0].held = 0x200;
    ClubroomMenu::childMenuSub_StatusExec();
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().turn, 0) << "363 wraps to 0";
    klvwk.pad[0].held = 0x800;
    ClubroomMenu::childMenuSub_StatusExec();
    EXPECT_NEAR(ClubroomMenu::childMenuSub_StatusView().zoom, low + 0.02f, 1e-5f);
    for (int i = 0; i < 80; i++) ClubroomMenu::childMenuSub_StatusExec();
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().zoom, 1.0f);
    klvwk.pad[0].held = 0x400;
    for (int i = 0; i < 80; i++) ClubroomMenu::childMenuSub_StatusExec();
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().zoom, low);
    klvwk.pad[0].held = 0;
    // voices: a press plays and moves on; while channel 1 plays a press is ignored
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().voiceNext, 0);
    klvwk.pad[0].pressed = 0x2000;
    ClubroomMenu::childMenuSub_StatusExec();
    EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().voiceNext, 1);
    if (klvVcePlayChk(1) != 0) {
        ClubroomMenu::childMenuSub_StatusExec();
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().voiceNext, 1) << "busy channel: ignored";
    }
    klvVceStop(1);
    klvwk.pad[0].pressed = 0;
    frame(btn(BTN_CANCEL));
    EXPECT_TRUE(until(2, 600));
}

// A posed player faces the camera: his body's forward axis points towards the eye.
TEST_F(TeamRoom, PosedPlayerShowsHisFront) {
    m->m_selectActor = 0;
    ASSERT_TRUE(child(29));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
    ClubroomActor& a = m->m_actor[0];
    ASSERT_NE(a.getWork(), nullptr);
    EXPECT_EQ(a.getFacing(), 90.0f);
    // forward (+z of the 3D library) of a display record's placement, in the room's frame
    auto forward = [](const _PDISP* d) {
        Mtx w;
        d->mdl->GetMtx(nw4r::g3d::ScnObj::MTX_LOCAL, w);
        const colli::_Vec3D lib{w[0][2], w[1][2], w[2][2]};
        colli::_Vec3D room{};
        colli::CoordinateNw4rToKlv(&room, &lib);
        return room;
    };
    auto towardsEye = [&](const _PDISP* d) {
        const colli::_Vec3D f = forward(d);
        const colli::_Vec3D to{klvwk.cam_eye[0] - a.getPos().x, klvwk.cam_eye[1] - a.getPos().y, 0.0f};
        return (f.x * to.x + f.y * to.y) / std::sqrt(to.x * to.x + to.y * to.y) / std::hypot(f.x, f.y);
    };
    _PDISP* face = a.getWork()->disp;
    _PDISP* body = pw_get_pdisp(a.getWork());
    ASSERT_TRUE(face && body && face != body && face->mdl && body->mdl);
    // the game's frame hook: displays follow their works and place their models
    appLoop2();
    EXPECT_GT(towardsEye(body), 0.9f) << "the body faces the camera";
    // the face hangs from the body's head node and turns with it
    EXPECT_EQ(face->ang, 0.0f);
    EXPECT_EQ(face->next, body);
    frame(btn(BTN_CANCEL));
    EXPECT_TRUE(until(2, 600));
}

// The sample's players in the room itself: one of figure type 2 zooms no lower than 0.5, and
// player 169 has no line to speak, though he has a voice base.
TEST_F(TeamRoom, StatusOfSamplePlayersZoomFloorAndSilentPlayer) {
    int broad = -1;
    for (int p = 1; p <= 411 && broad < 0; p++)
        if (const PLAYER_DEF* d = GetPlayerDefMaster(p); d != nullptr && d->body_type.get() == 2) broad = p;
    ASSERT_GT(broad, 0) << "the sample has a player of figure type 2";
    const PLAYER_DEF* silent = GetPlayerDefMaster(169);
    ASSERT_NE(silent, nullptr);
    EXPECT_NE(silent->voice_no.get(), 0) << "his silence is the status's, not the data's";
    struct Case {
        int player;
        f32 low;
        bool speaks;
    } cases[] = {{broad, 0.5f, true}, {169, GetPlayerDefMaster(169)->body_type.get() == 2 ? 0.5f : 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        CLUBROOM_TEAMORG::setNewPlayer_toSaveData(0, c.player);
        CClubroomMenuTeamOrganize::reloadActor(0);
        frame();
        for (int i = 0; i < 600 && (m->m_actor[0].playerId != c.player || m->m_actor[0].getModelState() != ClubroomActor::MODEL_READY); i++)
            frame();
        ASSERT_EQ(m->m_actor[0].playerId, c.player);
        m->m_selectActor = 0;
        ASSERT_TRUE(child(29));
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
        for (int i = 0; i < 60 && !TitleBar_IsDisp(); i++) frame();
        ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().zoom, c.low);
        klvwk.pad[0].held = 0x400;
        for (int i = 0; i < 10; i++) ClubroomMenu::childMenuSub_StatusExec();
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().zoom, c.low) << "the floor holds";
        klvwk.pad[0].held = 0;
        klvVceStop(1);
        for (int press = 0; press < 2; press++) {
            klvwk.pad[0].pressed = 0x2000;
            ClubroomMenu::childMenuSub_StatusExec();
            klvwk.pad[0].pressed = 0;
            EXPECT_EQ(klvVcePlayChk(1) != 0, c.speaks) << "press " << press;
            klvVceStop(1);
        }
        frame(btn(BTN_CANCEL));
        ASSERT_TRUE(until(2, 600));
    }
}

// A swap in the room reloads both characters although their models are loaded: each comes back
// with the other's player.
TEST_F(TeamRoom, SwapReloadsBothLoadedCharacters) {
    for (int a : {0, 1}) ASSERT_EQ(m->m_actor[a].getModelState(), ClubroomActor::MODEL_READY);
    const int p0 = m->m_actor[0].playerId, p1 = m->m_actor[1].playerId;
    ASSERT_NE(p0, p1);
    CClubroomMenuTeamOrganize o;
    ASSERT_TRUE(o.swapSlots(0, 1));
    EXPECT_EQ(m->m_actor[0].request().player, p1);
    EXPECT_EQ(m->m_actor[1].request().player, p0);
    frame();
    for (int i = 0; i < 600 && (m->m_actor[0].getModelState() != ClubroomActor::MODEL_READY ||
                                m->m_actor[1].getModelState() != ClubroomActor::MODEL_READY);
         i++)
        frame();
    EXPECT_EQ(m->m_actor[0].playerId, p1);
    EXPECT_EQ(m->m_actor[1].playerId, p0);
    EXPECT_EQ(m->m_actor[0].getModelState(), ClubroomActor::MODEL_READY);
    EXPECT_EQ(m->m_actor[1].getModelState(), ClubroomActor::MODEL_READY);
}

// The export: a checked record of the club team goes to the remote memory task; the HOME menu
// opened over it ends the transfer, the record is released and the top menu comes back.
TEST_F(TeamRoom, ExportHandsACheckedRecordToTheRemoteTaskAndHomeAbortsIt) {
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 5) frame(0x400);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 9);
    frame();
    const SAVEDATA_RIM* rec = ClubroomMenu::teamRimData();
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(PADMEM_IsValid(rec, true));
    static SAVEDATA_RIM want;
    SetRimData(&want, -1);
    EXPECT_EQ(std::memcmp(rec, &want, sizeof want), 0);
    EXPECT_EQ(PADMEMTASK::mpPadMemWork->data, rec);
    klvwk.pause_a |= 0x4;
    frame();
    klvwk.pause_a &= ~0x4;
    EXPECT_TRUE(PADMEMTASK::mpPadMemWork->flags & PADMEMTASK::PF_ABORT);
    // the remote's answers arrive at the frames' scheduling points
    for (int i = 0; i < 2000 && ClubroomMenu::teamSubMode() == 9; i++) {
        OSSleepMilliseconds(1);
        frame(i % 40 == 39 ? btn(BTN_OK) : 0);
    }
    EXPECT_EQ(ClubroomMenu::teamSubMode(), 0);
    EXPECT_EQ(ClubroomMenu::teamRimData(), nullptr);
}

// Listing a player's special moves also lists the other room players', clearing the two form bits
// of their definitions; the picked player's own stay.
TEST_F(TeamRoom, SpecialMovesClearFormBitsOnTheOtherActorsOnly) {
    m->m_selectActor = 0;
    ASSERT_TRUE(child(29));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    for (int i = 0; i < 60 && !TitleBar_IsDisp(); i++) frame();
    for (int a : {0, 1}) m->m_actor[a].def->flags = m->m_actor[a].def->flags.get() | 0x0C000000u;
    frame(btn(BTN_OK));
    for (int i = 0; i < 400 && ClubroomMenu::childMenuSub_StatusView().mode != 9; i++) frame();
    ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 9);
    EXPECT_EQ(m->m_actor[0].def->flags & 0x0C000000u, 0x0C000000u) << "the picked player's record";
    EXPECT_EQ(m->m_actor[1].def->flags & 0x0C000000u, 0u);
    EXPECT_GT(ClubroomMenu::wazaWindow()->pageCount, 1);
}

// The companions' rows draw each member's face and name from his face page into a layout
// rectangle: the picture runs the way the rectangle does (its top edge along the cut's top edge),
// on both pages.
TEST_F(TeamRoom, TheCompanionsFacesStandUpright) {
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 0) frame(0x800);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 1);
    for (int i = 0; i < 60; i++) frame();
    for (int page = 0; page < 2; page++) {
        SCOPED_TRACE(page);
        if (page == 1) {
            frame(btn(BTN_SETTING));
            for (int i = 0; i < 10; i++) frame();
        }
        klvResetOT();
        m->draw();
        klvSetSprtMend();
        int faces = 0;
        for (int layer = 0; layer < KLV_OT_LAYERS; layer++)
            for (OT_TAG* t : disctest::packets(layer)) {
                if (t->type != OTP_SPR0) continue;  // sprite batches only
                const ENTRY_INFO* in = klvPtr<ENTRY_INFO>(t->payload);
                if (in->tex < 100 || in->tex >= 116) continue;  // the members' face pages
                for (int i = 0; i < in->count; i++) {
                    const ENTRY_PRM& e = klvPtr<ENTRY_PRM>(in->prm)[i];
                    if (!(e.xy[1][0] > e.xy[0][0] && e.xy[1][1] == e.xy[0][1])) continue;  // laid from the top edge
                    faces++;
                    EXPECT_GT(e.uv[1][0], e.uv[0][0]) << "the top edge along the cut's top edge";
                    EXPECT_FLOAT_EQ(e.uv[1][1], e.uv[0][1]);
                }
            }
        EXPECT_GE(faces, 10) << "a face and a name on each of five rows";
    }
}

// The parameter page's rank marks read the member's ranks: a member given six values of six
// different ranks shows, left to right (kick, body, control, guard, speed, catch), the gauge of
// each rank as the status card ranks it (one lit sixth for E up to a full gauge for S).
TEST_F(TeamRoom, TheCompanionsRankMarksShowEachParametersRank) {
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 0) frame(0x800);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 1);
    for (int i = 0; i < 60; i++) frame();
    frame(btn(BTN_SETTING));
    for (int i = 0; i < 10; i++) frame();
    CLUBROOM_TCC_TASK::BstTccWork* w = CLUBROOM_TCC_TASK::mpBstTccWork;
    SAVEDATA_PLAYER* rec = Savedata_getPlayerData(s32(w->list[w->scroll].player.get()));
    ASSERT_NE(rec, nullptr);
    const SAVEDATA_PLAYER keep = *rec;
    // bytes 10 kick, 14 body, 18 control, 16 guard, 20 speed, 12 catch
    const int at[6] = {10, 14, 18, 16, 20, 12}, value[6] = {85, 5, 100, 45, 25, 65};
    for (int k = 0; k < 6; k++) reinterpret_cast<u8*>(rec)[at[k]] = u8(value[k]);
    klvResetOT();
    m->draw();
    klvSetSprtMend();
    *rec = keep;
    // the rows' 18 x 14 marks on the icon page, the topmost row's by their place
    std::vector<std::pair<float, float>> marks;  // x, u in texels
    float top = 1e9f;
    std::vector<std::tuple<float, float, float>> all;  // y, x, u
    for (int layer = 0; layer < KLV_OT_LAYERS; layer++)
        for (OT_TAG* t : disctest::packets(layer)) {
            if (t->type != OTP_SPR0) continue;
            const ENTRY_INFO* in = klvPtr<ENTRY_INFO>(t->payload);
            if (in->tex != w->tex[11]) continue;
            for (int i = 0; i < in->count; i++) {
                const ENTRY_PRM& e = klvPtr<ENTRY_PRM>(in->prm)[i];
                const float tw = (e.uv[2][0] - e.uv[0][0]) * f32(in->w), th = (e.uv[2][1] - e.uv[0][1]) * f32(in->h);
                // (the cut is sampled a texel inside its edges)
                if (tw < 15.5f || tw > 18.5f || th < 11.5f || th > 14.5f) continue;
                all.emplace_back(e.xy[0][1], e.xy[0][0], e.uv[0][0] * f32(in->w));
                top = std::min(top, e.xy[0][1]);
            }
        }
    for (const auto& [y, x, u] : all)
        if (y < top + 4.0f) marks.emplace_back(x, u);
    std::sort(marks.begin(), marks.end());
    ASSERT_EQ(marks.size(), 6u) << "six rank marks on the first row";
    for (int k = 0; k < 6; k++)
        EXPECT_NEAR(marks[k].second, 1.5f + 20.0f * f32(StatusWindow_Rank(value[k])), 0.6f)
            << "column " << k << " (value " << value[k] << ")";
}

// The companions' rows on both pages: badges, element marks, column lines, condition circles,
// awakening stars and rank letters move with the rows' texts and faces on 4:3.
TEST_F(TeamRoom, TheCompanionsRowsMoveWholeOnTheNarrowScreen) {
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 0) frame(0x800);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 1);
    for (int i = 0; i < 60; i++) frame();
    // the menu's layers, below the help bar that spans the picture
    const int bar = HELPBAR::GetWork()->nOT;
    for (const char* page : {"companions", "companions_param"}) {
        SCOPED_TRACE(page);
        const bool second = page[10] != 0;  // the second page shows marks only
        if (second) {
            frame(btn(BTN_SETTING));
            for (int i = 0; i < 10; i++) frame();
        }
        shapetest::Frame wide, narrow;
        draw_both(m, wide, narrow);
        shapetest::expectPiecesMoveOnce(narrow, wide, 3800, bar, second ? 100 : 200);
        if (!second) shapetest::expectTextsMoveOnce(narrow, wide, 3800, bar, 5);
        shapetest::expectInsideNarrow(narrow, 3800, bar, 80);
        if (gametest::sanitized()) continue;
        for (int w : {1, 0}) {
            wiiSetWideMode(w);
            roomShot(m, (std::string("team_") + page + (w ? "_wide.png" : "_43.png")).c_str());
        }
        wiiSetWideMode(1);
    }
}

// The list's sort arrows go with the list: while a companion's status card is up they stand
// nowhere on it (not on his name, not on his face), on either shape, and come back with the list.
TEST_F(TeamRoom, TheListsSortArrowsLeaveTheStatusCard) {
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 0) frame(0x800);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 1);
    for (int i = 0; i < 60; i++) frame();
    const int arrows = CLUBROOM_TCC_TASK::mpBstTccWork->layer + 3;  // the sort arrow's layer
    const auto drawn = [&](bool wide) {
        return shapetest::drawOn(wide, [&] {
            klvResetOT();
            m->draw();
        });
    };
    ASSERT_GE(drawn(true).on(arrows, arrows + 1).size(), 2u) << "the list's arrows, left and right";
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
    for (int i = 0; i < 30; i++) frame();
    const stStatusWindow* sw = ClubroomMenu::statusWindow();
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        const shapetest::Frame f = drawn(wide);
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;  // the card, from its frame
        for (const shapetest::Piece& p : f.on(sw->ot, sw->ot + 1)) {
            l = std::min({l, p.x0, p.x1}), r = std::max({r, p.x0, p.x1});
            t = std::min({t, p.y0, p.y1}), b = std::max({b, p.y0, p.y1});
        }
        ASSERT_LT(l, r) << "the card";
        for (const shapetest::Piece& p : f.on(arrows, arrows + 1))
            EXPECT_FALSE(std::max(p.x0, p.x1) > l && std::min(p.x0, p.x1) < r && std::max(p.y0, p.y1) > t &&
                         std::min(p.y0, p.y1) < b)
                << "a piece of the list's arrow layer at " << p.x0 << "," << p.y0 << " on the card " << l << ".." << r;
        if (gametest::sanitized()) continue;
        wiiSetWideMode(wide ? 1 : 0);
        roomShot(m, wide ? "team_companions_status_wide.png" : "team_companions_status_43.png");
        wiiSetWideMode(1);
    }
    // back to the list: its arrows with it
    for (int i = 0; i < 600 && CLUBROOM_TCC_TASK::mpBstTccWork->flags & CLUBROOM_TCC_TASK::F_STATUS; i++)
        frame(i % 30 == 0 ? btn(BTN_CANCEL) : 0);
    for (int i = 0; i < 60; i++) frame();
    EXPECT_GE(drawn(true).on(arrows, arrows + 1).size(), 2u) << "the list's arrows again";
}

// The posed player of the status view stands right of the status card, whole inside the picture,
// on both screen shapes and at both ends of the zoom: his place across the screen from the
// camera (his shoulders and arms 0.4 m either side of his middle), the card's right edge from its
// drawn frame.
TEST_F(TeamRoom, ThePosedPlayerStandsBesideTheStatusCard) {
    m->m_selectActor = 0;
    ASSERT_TRUE(child(29));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
    const stStatusWindow* sw = ClubroomMenu::statusWindow();
    ASSERT_NE(sw, nullptr);
    ClubroomActor& a = m->m_actor[0];
    for (const u32 zoom : {0x400u, 0x800u}) {
        SCOPED_TRACE(zoom == 0x800u ? "zoomed in" : "zoomed out");
        for (int i = 0; i < 60; i++) frame(zoom);
        for (const int wide : {1, 0}) {
            SCOPED_TRACE(wide ? "16:9" : "4:3");
            wiiSetWideMode(wide);
            for (int i = 0; i < 4; i++) frame();
            const f32 w = wide ? 852.0f : 640.0f;
            // across the screen from the look direction: the vertical field of view spans 480 pixels
            const f32* e = klvwk.cam_eye;
            const f32 lx = klvwk.cam_trg[0] - e[0], ly = klvwk.cam_trg[1] - e[1], len = std::hypot(lx, ly);
            const f32 tx = a.getPos().x - e[0], ty = a.getPos().y - e[1];
            const f32 along = (tx * lx + ty * ly) / len, across = (tx * ly - ty * lx) / len;
            const f32 scale = 240.0f / std::tan(f32(klvwk.cam_fov) * 0.5f * 3.14159265f / 180.0f) / along;
            const f32 left = w / 2.0f + (across - 0.4f) * scale, right = w / 2.0f + (across + 0.4f) * scale;
            shapetest::Frame f = shapetest::drawOn(wide != 0, [&] {
                klvResetOT();
                m->draw();
            });
            f32 card = 0.0f;
            for (const shapetest::Piece& p : f.on(sw->ot, sw->ot + 1)) card = std::max({card, p.x0, p.x1});  // the frame
            ASSERT_GT(card, 300.0f) << "the card's right edge";
            EXPECT_GT(left, card) << "the player from " << left << " to " << right << ", the card's right edge at " << card;
            EXPECT_LT(right, w) << "the player from " << left << " to " << right;
            if (gametest::sanitized()) continue;
            wiiSetWideMode(wide);
            roomShot(m, (std::string("team_status_pose") + (zoom == 0x800u ? "_zoom" : "") + (wide ? "_wide.png" : "_43.png")).c_str());
        }
        wiiSetWideMode(1);
    }
    frame(btn(BTN_CANCEL));
    EXPECT_TRUE(until(2, 600));
}

// The status card's own help line ("+ button: fuse", "left/right: page") stands over the help
// bar's band: it reads light on the bar, not darkened under it, on both shapes.
TEST_F(TeamRoom, TheStatusCardsHelpLineReadsLightOnTheHelpBar) {
    m->m_selectActor = 0;
    ASSERT_TRUE(child(29));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    for (int i = 0; i < 60 && !TitleBar_IsDisp(); i++) frame();
    ASSERT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4);
    for (const int wide : {1, 0}) {
        SCOPED_TRACE(wide ? "16:9" : "4:3");
        const shapetest::Frame f = shapetest::drawOn(wide != 0, [&] {
            klvResetOT();
            m->draw();
        });
        const shapetest::Text* t = f.text(MESSGet(1, 205));
        ASSERT_NE(t, nullptr) << "the help line";
        wiiSetWideMode(wide);
        disctest::endSprites();
        int w = 0, h = 0;
        const std::vector<u8> rgb = libtest::renderFrameRGB(w, h, true);
        wiiSetWideMode(1);
        ASSERT_GT(w, 0);
        // the lightest pixel of the text's first characters
        const f32 sx = f32(w) / (wide ? 852.0f : 640.0f), sy = f32(h) / 480.0f;
        int light = 0;
        for (int y = int(t->y / 16 * sy); y < int((t->y / 16 + 18) * sy) && y < h; y++)
            for (int x = int(t->x / 16 * sx); x < int((t->x / 16 + 60) * sx) && x < w; x++) {
                const u8* p = &rgb[size_t(y * w + x) * 3];
                light = std::max(light, int(std::min({p[0], p[1], p[2]})));
            }
        EXPECT_GE(light, 200) << "\"" << t->s << "\" at " << t->x / 16 << "," << t->y / 16;
    }
    frame(btn(BTN_CANCEL));
    EXPECT_TRUE(until(2, 600));
}

// Leaving the organisation takes all of it away with its panels: once they have slid out, none of
// its texts (the page arrows' "TP", the rank letters) nor its page arrows stay over the room.
TEST_F(TeamRoom, LeavingTheOrganisationLeavesNothingOfItBehind) {
    for (int p = 17; p <= 32; p++) Savedata_SetPlayerFlag(p, 2, true);  // a second team's players: pages
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 3) frame(0x400);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 6);
    for (int i = 0; i < 60; i++) frame();
    frame(btn(BTN_CANCEL));
    int gone = 0;  // frames drawn with the panels slid out, before the hub's top comes back
    for (int i = 0; i < 120; i++) {
        frame();
        if (ClubroomMenu::teamSubMode() != 6) break;
        const shapetest::Frame f = shapetest::drawOn(true, [&] {
            klvResetOT();
            m->draw();
        });
        if (f.text(MESSGet(0, 26)) != nullptr) continue;  // the teams' name panels still there
        gone++;
        std::string seen;
        for (const shapetest::Text& t : f.texts) seen += " [" + t.s + "]";
        EXPECT_TRUE(f.texts.empty()) << "frame " << i << ":" << seen;
        EXPECT_LT(f.pieces.size(), 20u) << "frame " << i << ": pieces of the organisation";
    }
    EXPECT_GT(gone, 0) << "the hub waited for the room's characters after the panels had gone";
}

// Pictures for a person to look at: the top menu, the organisation (and a slot being filled), the
// companions on both pages and a posed player's status.
TEST_F(TeamRoom, Pictures) {
    const auto shot = [&](const char* name) { roomShot(m, name); };
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    frame(0x400);
    for (int i = 0; i < 20; i++) frame();
    shot("team_top.png");
    // the organisation with the club owning a second team's players
    for (int p = 17; p <= 32; p++) Savedata_SetPlayerFlag(p, 2, true);
    while (ClubroomTeamTop().cursor() != 3) frame(0x400);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 6);
    for (int i = 0; i < 60; i++) frame();
    shot("team_organize.png");
    frame(btn(BTN_OK));
    for (int i = 0; i < 10; i++) frame();
    shot("team_organize_choose.png");
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 600 && ClubroomMenu::teamSubMode() != 0; i++) frame(i % 30 == 29 ? btn(BTN_CANCEL) : 0);
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 0) frame(0x800);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 1);
    for (int i = 0; i < 60; i++) frame();
    shot("team_companions.png");
    frame(btn(BTN_SETTING));
    for (int i = 0; i < 10; i++) frame();
    shot("team_companions_param.png");
    frame(btn(BTN_OK));
    for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
    for (int i = 0; i < 30; i++) frame(i < 10 ? 0x200 : 0);
    shot("team_status.png");
    {
        // the window stands at the picture's left edge on 4:3 too, whole: beside it the posed player
        const stStatusWindow* sw = ClubroomMenu::statusWindow();
        ASSERT_NE(sw, nullptr);
        shapetest::Frame wide, narrow;
        draw_both(m, wide, narrow);
        shapetest::expectInside(narrow, sw->ot, sw->ot + 2, 40);
        wiiSetWideMode(0);
        shot("team_status_43.png");
        wiiSetWideMode(1);
    }
}


// The team top, the organisation and the bonds screen on both shapes: every text of a screen
// stands whole above the help bar and inside the picture's left edge, and the organisation's title
// bar shows the line-up title.
// The pictures are kept for a person to look at.
TEST_F(TeamRoom, TeamScreensOnBothShapes) {
    // the club as a new save has it: its emblem and its name
    g_Savedata_Usr.emblem = s16(g_Savedata_Usr.team.emblem.get());
    std::strncpy(g_Savedata_Usr.team_name, "FC Sample", sizeof g_Savedata_Usr.team_name - 1);
    const auto both = [&](const std::string& name) {
        for (int w : {1, 0}) {
            shapetest::Frame f = shapetest::drawOn(w != 0, [&] {
                klvResetOT();
                m->draw();
            });
            ASSERT_NE(HELPBAR::GetWork(), nullptr);
            float bar = 480.0f;
            for (const shapetest::Piece& p : f.pieces)
                if (p.layer == HELPBAR::GetWork()->nOT) bar = std::min({bar, p.y0, p.y1});
            ASSERT_LT(bar, 480.0f) << name << ": the help bar";
            for (const shapetest::Text& t : f.texts) {
                if (t.layer == HELPBAR::GetWork()->nOT + 1) continue;
                EXPECT_LE(t.y / 16 + 16, bar) << name << (w ? " 16:9: " : " 4:3: ") << t.s;
                EXPECT_GE(t.x / 16, 0) << name << (w ? " 16:9: " : " 4:3: ") << t.s << ": inside the picture";
            }
            if (gametest::sanitized()) continue;
            wiiSetWideMode(w);
            roomShot(m, (name + (w ? "_wide.png" : "_43.png")).c_str());
        }
        wiiSetWideMode(1);
    };
    ASSERT_TRUE(child(23));
    ASSERT_TRUE(top_ready());
    for (int i = 0; i < 20; i++) frame();
    both("team_top");
    while (ClubroomTeamTop().cursor() != 3) frame(0x400);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 6);
    for (int i = 0; i < 60; i++) frame();
    ASSERT_NE(TITLEBAR::GetWork(), nullptr);
    EXPECT_EQ(TEX_getFileLabel(TITLEBAR::GetWork()->pCb->nTex), 30458) << "the line-up title picture";
    both("team_organize");
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 600 && ClubroomMenu::teamSubMode() != 0; i++) frame(i % 30 == 29 ? btn(BTN_CANCEL) : 0);
    ASSERT_TRUE(top_ready());
    while (ClubroomTeamTop().cursor() != 1) frame(0x800);
    EXPECT_EQ(next_sub(0, btn(BTN_OK)), 2);
    for (int i = 0; i < 90; i++) frame();
    both("team_bonds");
}

}  // namespace
