// The item box's rules on a new save's team: the preview, the use and its refusals, the staff roll's
// line-up and the list after the last piece; then the box run in the room up to the staff roll.
#include <gtest/gtest.h>

#include <cstring>

#include "app/sound.h"
#include "clubroom/clubroom_menu_selIBox.h"
#include "app/tests/disc_files.h"
#include "clubroom/tests/room_program.h"
#include "scene/tests/front_testing.h"
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "library/klv_pad.h"
#include "platform/endian.h"
#include "platform/nw4r/snd/snd_host.h"

namespace {

using namespace clubroomtest;
using Box = CClubroomMenuItemBox;

class ItemBox : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        for (int id = 18; id <= 27; id++) Savedata_SetItemNum(id, 0);
        Savedata_SetFlag(3280, true);  // the item box's introduction seen
    }
    void TearDown() override {
        for (auto& [n, v] : saved) put_be32(const_cast<u8*>(app_wk.game_param) + 4 * n, u32(v));
        saved.clear();
        b.Term();
        RoomFrames::TearDown();
    }
    // Game parameter word n set to v for this test.
    void param(int n, s32 v) {
        saved.emplace_back(n, GameParam(n));
        put_be32(const_cast<u8*>(app_wk.game_param) + 4 * n, u32(v));
    }
    u8* record(int slot) {
        return reinterpret_cast<u8*>(Savedata_getPlayerData(s32(g_Savedata_Usr.team.member[slot].player.get())));
    }
    // The box opened on `item` for member slot 0.
    void choose(int item) {
        b.Load();
        b.Init(nullptr);
        for (int i = 0; i < b.m_itemCount; i++)
            if (b.m_items[i] == item) b.m_cursor = i;
        ASSERT_EQ(b.m_items[b.m_cursor], item);
        b.m_parameter = Box::paramOfItem(item);
        b.m_member = 0;
        b.SetCurResRollover(0);
    }
    std::vector<std::pair<int, s32>> saved;
    Box b;
};

TEST_F(ItemBox, ARankChangeIsPreviewedAndTheUseWritesTheRecordAndTakesAPiece) {
    param(2208, 1);  // item 20 raises parameter 1 by one
    Savedata_SetItemNum(20, 2);
    u8* r = record(0);
    ASSERT_NE(r, nullptr);
    struct {
        int value;
        bool change;
    } cases[] = {{39, true}, {41, false}, {19, true}, {20, false}};
    for (const auto& c : cases) {
        r[14] = u8(c.value), r[15] = 99;
        choose(20);
        EXPECT_EQ(b.markerShown(), c.change) << c.value;
        EXPECT_EQ(b.usable(), c.change) << c.value;
        b.Term();
    }
    r[14] = 39;
    choose(20);
    ASSERT_TRUE(b.usable());
    EXPECT_EQ(b.m_oldRank, 1);
    EXPECT_EQ(b.m_newRank, 2);
    b.UpdateParam();
    EXPECT_EQ(r[14], 40) << "the record's parameter 1";
    EXPECT_EQ(Savedata_GetItemNum(20), 1);
    EXPECT_FALSE(b.markerShown());
}

TEST_F(ItemBox, ARiseStopsAtTheCapAndTheTechniqueItemIsRefusedAtItsCap) {
    param(2207, 30);
    Savedata_SetItemNum(18, 1);
    Savedata_SetItemNum(24, 1);
    u8* r = record(0);
    r[10] = 70, r[11] = 85;
    choose(18);
    EXPECT_TRUE(b.usable()) << "70 to 85 passes 80";
    b.UpdateParam();
    EXPECT_EQ(r[10], 85) << "stops at the cap";
    b.Term();
    r[8] = 50, r[9] = 50;
    choose(24);
    EXPECT_FALSE(b.usable()) << "the technique-point maximum at its cap";
    EXPECT_TRUE(b.m_flags & Box::F_TP_CAPPED);
    b.Term();
    r[8] = 40;
    choose(24);
    EXPECT_TRUE(b.usable());
}

TEST_F(ItemBox, UsingTheLastPieceDropsTheItemAndTheCursorMovesToTheNewLast) {
    param(2209, 40);
    Savedata_SetItemNum(19, 3);
    Savedata_SetItemNum(22, 1);
    record(0)[18] = 10, record(0)[19] = 99;
    choose(22);
    ASSERT_EQ(b.m_itemCount, 2);
    ASSERT_EQ(b.m_cursor, 1);
    b.UpdateParam();
    b.UpdateItemList();
    EXPECT_EQ(b.m_itemCount, 1);
    EXPECT_EQ(b.m_items[0], 19);
    EXPECT_EQ(b.m_cursor, 0);
}

TEST_F(ItemBox, TheItemCursorWrapsOnlyOnATrigger) {
    for (int id = 18; id <= 25; id++) Savedata_SetItemNum(id, 1);
    b.Load();
    b.Init(nullptr);
    ASSERT_EQ(b.m_itemCount, 8);
    EXPECT_FALSE(b.moveItemCursor(0, 0x800)) << "a held up stays on the first";
    EXPECT_TRUE(b.moveItemCursor(0x800, 0x800));
    EXPECT_EQ(b.m_cursor, 7);
    EXPECT_EQ(b.m_top, 2) << "the last six shown";
    EXPECT_TRUE(b.moveItemCursor(0x400, 0x400));
    EXPECT_EQ(b.m_cursor, 0);
    EXPECT_EQ(b.m_top, 0);
    b.m_member = 1;
    EXPECT_FALSE(b.moveMemberCursor(0, 0x800)) << "a held up stops at row 0";
    EXPECT_TRUE(b.moveMemberCursor(0x800, 0x800));
    EXPECT_EQ(b.m_member, 13);
    EXPECT_TRUE(b.moveMemberCursor(0x100, 0x100 | 0x200)) << "right before left, and right wraps";
    EXPECT_EQ(b.m_member, 14);
}

TEST_F(ItemBox, TheStaffRollLineUpPutsTheBenchLastAndKeepsTheItem) {
    SV_TEAM_INFO& t = g_Savedata_Usr.team;
    std::memset(t.member, 0, sizeof t.member);
    t.member[0].player = 11, t.member[0].flags = SV_MEMBER_BENCH;
    t.member[1].player = 12, t.member[1].flags = SV_MEMBER_KEY;
    t.member[3].player = 13, t.member[3].flags = 0x8, t.member[3].number = 7, t.member[3].position = 2;
    Savedata_SetItemNum(25, 1);
    b.Load();
    b.Init(nullptr);
    b.startStaffRoll();
    const MATCH_SETTING_PLAYER* p = match_setting.team[0].player;
    EXPECT_EQ(p[0].ply_id, 12);
    EXPECT_EQ(p[0].flags, 0x4000u);
    EXPECT_EQ(p[1].ply_id, 13);
    EXPECT_EQ(p[1].flags, 1u);
    EXPECT_EQ(p[1].number, 7);
    EXPECT_EQ(p[1].position, 2);
    EXPECT_EQ(p[2].ply_id, 11) << "the bench after the others";
    EXPECT_EQ(p[3].ply_id, 0) << "the end of the list";
    EXPECT_EQ(Savedata_GetItemNum(25), 1);
}

// ---- in the room ----

class ItemBoxRoom : public ItemBox {
protected:
    void TearDown() override {
        // what the program change clears, for the next room
        if (ClubroomManager::getInstance() != nullptr) mpprg_clubroom(MAPPRG_CLEANUP);
        RESObjRelease();
        pwk_clr();
        panm_clr();
        pdsp_clr();
        pdsp_reset();
        ItemBox::TearDown();
    }
    Box* box() { return ClubroomMenu::itemBox().box(); }
    TASK_STEP step() { return box()->m_task.IsEmpty() ? nullptr : box()->m_task.entries[box()->m_task.top].step; }
    bool untilStep(TASK_STEP s, int limit = 600) {
        for (int i = 0; i < limit && step() != s; i++) frame();
        return step() == s;
    }
};

TEST_F(ItemBoxRoom, UnusableItemsSoundBadAndTheConfirmedStaffRollLeavesForIt) {
    Savedata_SetItemNum(25, 1);
    Savedata_SetItemNum(26, 1);
    ASSERT_TRUE(openChild(32));
    ASSERT_TRUE(untilStep(Box::AlgoItemSelect));
    frame(0x400);
    ASSERT_EQ(box()->m_items[box()->m_cursor], 26);
    nw4r::snd::SndHostClearLog();
    SNDSeSysBAD(-1);
    ASSERT_FALSE(nw4r::snd::SndHostLog().empty());
    const u32 bad = nw4r::snd::SndHostLog().back().soundId;
    nw4r::snd::SndHostClearLog();
    frame(btn(BTN_OK));
    bool badPlayed = false;
    for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog()) badPlayed |= e.op == nw4r::snd::SNDLOG_START && e.soundId == bad;
    EXPECT_TRUE(badPlayed);
    EXPECT_EQ(step(), Box::AlgoItemSelect) << "item 26 is not used here";
    frame(0x800);
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilStep(Box::AlgoConfirmStaffroll));
    frame();  // the question opens on the step's first run
    for (int i = 0; i < 200 && box()->m_popup != nullptr && box()->m_popup->sPhase != cPopup::PHASE_OPEN; i++) frame();
    frame(btn(BTN_OK));
    for (int i = 0; i < 200 && m->m_mode.lNextMode != 54; i++) frame();
    EXPECT_EQ(m->m_mode.lNextMode, 54) << "the staff roll's exit";
    EXPECT_EQ(Savedata_GetItemNum(25), 1);
    m->m_mode.lNextMode = 35;  // stays in the room: the exit itself is the room's
}

// The layers before the first 32 are drawn ahead of the room's 3D scene, which would cover them.
TEST_F(ItemBoxRoom, TheBoxDrawsInTheLayersAfterTheRoomsScene) {
    Savedata_SetItemNum(20, 1);
    ASSERT_TRUE(openChild(32));
    ASSERT_TRUE(untilStep(Box::AlgoItemSelect));
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilStep(Box::AlgoPlayerSelect));
    frame();
    klvResetOT();
    m->draw();
    int before = 0, after = 0;
    for (int l = 0; l < KLV_OT_LAYERS; l++) (l < 32 ? before : after) += klvsys.ot[l].first != 0;
    EXPECT_EQ(before, 0) << "nothing of the box under the scene";
    EXPECT_GT(after, 0);
}

TEST_F(ItemBoxRoom, AnItemIsUsedOnAMemberAfterItsPreviewAndTheYes) {
    param(2208, 1);
    Savedata_SetItemNum(20, 1);
    u8* r = record(0);
    r[14] = 39, r[15] = 99;
    ASSERT_TRUE(openChild(32));
    ASSERT_TRUE(untilStep(Box::AlgoItemSelect));
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilStep(Box::AlgoPlayerSelect));
    frame();
    EXPECT_TRUE(box()->markerShown()) << "39 to 40 changes the rank";
    disctest::loadMessages();
    klvResetOT();
    {
        // the member's plate reads the change, old rank to new in the game's text encoding, in the
        // letters the status window shows for those values (39 D and 40 C: its rank cuts 12 and 13
        // of UI 30671), and the window keeps the parameter's own rank letter
        fronttest::FrameSink sink;
        m->draw();
        EXPECT_EQ(box()->m_status->GetRank(box()->m_parameter), 1) << "the window's cut 11 + 1, its D";
        const std::string want = "D\x81\xA8" "C";
        bool found = false;
        for (const fronttest::QueuedText& t : sink.texts()) found = found || t.text.find(want) != std::string::npos;
        EXPECT_TRUE(found) << want;
        ASSERT_NE(box()->m_status, nullptr);
        EXPECT_EQ(box()->m_status->flags & (1u << box()->m_parameter), 0u);
    }
    {
        // the sixteen plates in their columns either side of the status window, the window and the
        // plate's rank change all stand whole inside a 4:3 picture, 106 pixels left of their 16:9
        // places: a player sees every member he picks from and the card of the one he points at
        SCOPED_TRACE("the item box's members");
        shapetest::Frame wide, narrow;
        draw_both(m, wide, narrow);
        const int first = box()->m_layer, end = box()->m_layer + 9;
        shapetest::expectPiecesMoveOnce(narrow, wide, first, end, 16 * 2 + 20);
        shapetest::expectTextsMoveOnce(narrow, wide, first, end, 16);
        shapetest::expectInside(narrow, first, end, 16 * 2 + 20);
        wiiSetWideMode(0);
        roomShot(m, "item_box_preview_43.png");
        wiiSetWideMode(1);
    }
    roomShot(m, "item_box_preview.png");
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilStep(Box::AlgoDialogLoop));
    frame();
    frame(btn(BTN_OK));
    ASSERT_TRUE(untilStep(Box::AlgoItemSelect, 900));
    EXPECT_EQ(r[14], 40);
    EXPECT_EQ(Savedata_GetItemNum(20), 0);
    EXPECT_EQ(box()->m_itemCount, 0);
    frame(btn(BTN_CANCEL));
    for (int i = 0; i < 300 && m->m_mode.lMode == 32; i++) frame();
    EXPECT_EQ(m->m_mode.lMode, 35);
}

}  // namespace
