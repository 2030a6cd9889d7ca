// Cut-ins: the ready-to-battle sequence with and without a battle, the commentator's hold, the
// faces of a three-player move, a start cutting the running cut-in off, the 4:3 placement and the
// refused starts, and on the sample disc the starts refused while the room's texture queue loads.
#include <gtest/gtest.h>

#include <vector>

#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_work.h"
#include "match/gui.h"
#include "match/gui_cutin.h"
#include "match/match_gui.h"
#include "match/tests/cutin_probe.h"
#include "match/tests/gui_testing.h"
#include "match/tests/match_info.h"
#include "platform/os/os.h"

namespace {

using CUTIN::gpCutIn_Work;

class Cutins : public mitest::MatchInfoTest {
protected:
    void SetUp() override {
        MatchInfoTest::SetUp();
        probe.start();
        klvwk.wide = 1;
        for (int g = 0; g < 22; g++) {
            PLAYER_DEF& d = defs[g / 11][size_t(g % 11)];
            d.face_tex = 36000 + 100 + g;
            d.face_tex2 = 37000 + 100 + g;
            d.serial = 82 + g;
        }
    }
    void TearDown() override {
        probe.stop();
        klvwk.wide = 1;
        MatchInfoTest::TearDown();
    }
    // Frames of the component until the cut-in bit clears (or the limit); the frames taken.
    int run(int limit = 400) {
        for (int n = 1; n <= limit; n++) {
            match_gui_cutin_exec();
            if (match_gui_check_cutin_finish(-1)) return n;
        }
        return -1;
    }
    static u32 flags(int slot) { return gpCutIn_Work->player->SlotFlags(slot); }
    static bool gui(u32 bit) { return (GUI::g_Work.state & bit) != 0; }
    cutintest::CutinProbe probe;
};

TEST_F(Cutins, ReadyToBattleNobodyAcceptsEndsWithTheAttackersAnimation) {
    probe.frames(20);
    ASSERT_EQ(match_gui_cutin_start_mfdf(103, 114, 0, 0, 1, pl(3), pl(14)), 1);
    EXPECT_TRUE(gui(GUI_ST_CUTIN_SHOW | GUI_ST_RTB_OPEN));
    EXPECT_TRUE(match_gui_check_cutin_rtb_enable_req(-1));
    const int n = run();
    EXPECT_GE(n, 20);
    EXPECT_LE(n, 26);
    EXPECT_FALSE(gui(GUI_ST_CUTIN_SHOW | GUI_ST_RTB_OPEN));
    // the overlay, the defender and the result pictures never played
    EXPECT_EQ(gpCutIn_Work->overlay->SlotFlags(0), 0u);
    for (int s : {3, 12, 13, 14, 15}) EXPECT_EQ(flags(s), 0u) << "slot " << s;
    EXPECT_EQ(match_mgr.wazapfm_flag, 1);  // the window byte the match manager clears
}

TEST_F(Cutins, ReadyToBattleAcceptedShowsWinnerAndLoserInPlaceOfTheFaces) {
    struct Case {
        int team;  // the attacker's
        bool attackerWins;
        int attackerSlot, defenderSlot;  // afterwards
    } cases[] = {{0, true, 12, 15}, {1, true, 13, 14}, {0, false, 14, 13}, {1, false, 15, 12}};
    for (const Case& c : cases) {
        probe.stop();
        probe.start();
        probe.frames(10);
        _PWORK* a = pl(c.team == 0 ? 3 : 14);
        _PWORK* d = pl(c.team == 0 ? 14 : 3);
        ASSERT_EQ(match_gui_cutin_start_mfdf(a->ply_id, d->ply_id, c.team, c.team, 1, a, d), 1);
        const int old_a = c.team == 0 ? 2 : 3, old_d = 5 - old_a;
        for (int n = 0; n < 3; n++) match_gui_cutin_exec();
        match_gui_cutin_start_battle_req();
        match_gui_cutin_start_battle(c.attackerWins);
        ASSERT_GT(run(), 0) << c.team;
        const CUTIN::CUTIN_RTB& b = gpCutIn_Work->rtb;
        EXPECT_EQ(b.attackerSlot, c.attackerSlot) << c.team << c.attackerWins;
        EXPECT_EQ(b.defenderSlot, c.defenderSlot) << c.team << c.attackerWins;
        // the result records carry the faces' fields, with the slots they replaced
        EXPECT_EQ(probe.rec(c.attackerSlot).slot, old_a);
        EXPECT_EQ(probe.rec(c.attackerSlot).faceLabel[0], probe.rec(old_a).faceLabel[0]);
        EXPECT_EQ(probe.rec(c.defenderSlot).slot, old_d);
        EXPECT_EQ(probe.rec(c.defenderSlot).kind, 2);  // the defender's caption
        EXPECT_NE(gpCutIn_Work->overlay->SlotFlags(0), 0u);
        // the result step and the out step end on the next two frames, and with them the battle
        match_gui_cutin_exec();
        match_gui_cutin_exec();
        EXPECT_TRUE(gpCutIn_Work->task->IsEmpty());
        EXPECT_FALSE(gui(GUI_ST_BATTLE_START | GUI_ST_RTB_OPEN));
    }
}

TEST_F(Cutins, CommentatorStaysUntilFinishedThenLeaves) {
    probe.frames(6);
    ASSERT_EQ(match_gui_cutin_start(CUTIN::PLY_BROADCAST_A, 0, 0, 3), 1);
    EXPECT_EQ(probe.rec(0).facePage[0], CUTIN::PAGE_BROADCAST);
    EXPECT_EQ(probe.rec(0).kind, 3);
    EXPECT_EQ(run(60), -1);
    EXPECT_NE(flags(CUTIN::SLOT_BROADCAST_IN), 0u);
    EXPECT_EQ(flags(CUTIN::SLOT_BROADCAST_OUT), 0u);
    match_gui_cutin_finish();
    match_gui_cutin_exec();
    EXPECT_EQ(flags(CUTIN::SLOT_BROADCAST_IN), 0u);
    EXPECT_NE(flags(CUTIN::SLOT_BROADCAST_OUT), 0u);
    EXPECT_GT(run(20), 0);
}

TEST_F(Cutins, ThreePlayersFacesWithASupporterAmongThem) {
    // 201 is a supporter: a master table of 202 ids, 201 flagged
    std::vector<PLAYER_DEF> master(202, PLAYER_DEF{});
    master[201].ply_id = 201;
    master[201].flags = PLYDEF_SUPPORTER;
    app_wk.plydef_tbl = reinterpret_cast<u8*>(master.data());
    app_wk.plydef_num = 202;
    struct Case {
        int side, id2, id3, slot, pages;
        s32 face2;
    } cases[] = {{0, 101, 102, 6, 3, 36101}, {1, 113, 201, 7, 2, 37113}, {0, 201, 0, 4, 1, -1}};
    for (const Case& c : cases) {
        const int user = c.side == 0 ? 100 : 111;
        ASSERT_EQ(match_gui_cutin_start_waza2(user, c.id2, c.id3, c.side, c.side, 0), 1);
        const CUTIN::CSetCallback& r = probe.rec(c.slot);
        EXPECT_EQ(r.slot, c.slot);
        EXPECT_EQ(r.faceLabel[1], c.face2) << c.slot;
        EXPECT_EQ(gpCutIn_Work->pageCount, c.pages) << c.slot;
        for (int k = 0; k < 3; k++)
            if (r.faceLabel[k] == -1) EXPECT_EQ(r.facePage[k], c.side == 0 ? 119 : 121);
    }
    app_wk.plydef_tbl = nullptr;
    app_wk.plydef_num = 0;
}

TEST_F(Cutins, ANewStartCutsTheRunningOneOff) {
    probe.frames(60);
    ASSERT_EQ(match_gui_cutin_start(105, 0, 0, -1), 1);
    for (int n = 0; n < 5; n++) match_gui_cutin_exec();
    EXPECT_NE(flags(0), 0u);
    ASSERT_EQ(match_gui_cutin_start(116, 1, 1, -1), 1);
    EXPECT_EQ(flags(0), 0u);
    match_gui_cutin_exec();
    EXPECT_NE(flags(1), 0u);
    EXPECT_EQ(probe.rec(1).facePage[0], 82 + 16);
}

TEST_F(Cutins, FourThreeDisplayShiftsTheSmallAndLargeCutins) {
    klvwk.wide = 0;
    ASSERT_EQ(match_gui_cutin_start(105, 0, 0, -1), 1);
    match_gui_cutin_exec();
    EXPECT_EQ(gpCutIn_Work->player->pstPlay[0].lX, 91);
    ASSERT_EQ(match_gui_cutin_start(116, 1, 1, -1), 1);
    match_gui_cutin_exec();
    EXPECT_EQ(gpCutIn_Work->player->pstPlay[1].lX, -91);
    // the parts of a large cut-in move by 91 pixels (1/16 pixel units), those past the middle back
    struct Case {
        int slot, wide;
        s16 x, moved;
    } cases[] = {{2, 0, 1600, 1600 + 1456}, {2, 0, 8000, 8000 - 1456}, {12, 0, 100, 100 + 1456},
                 {10, 0, 1600, 1600 + 752}, {10, 0, 6000, 6000 - 752}, {0, 0, 6000, 6000 + 752},
                 {2, 1, 1600, 1600}};
    for (const Case& c : cases) {
        klvwk.wide = s8(c.wide);
        CUTIN::CSetCallback& r = *gpCutIn_Work->callback[c.slot];
        r.slot = s16(c.slot);
        SSAL_USER_DATA ud{};
        PRIM_SPR p{};
        for (auto& v : p.pos) v[0] = c.x;
        EXPECT_EQ(r.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p), 0);
        EXPECT_EQ(p.pos[3][0], c.moved) << "slot " << c.slot << " x " << c.x;
    }
}

TEST_F(Cutins, RefusedStartsLeaveEverythingAsItWas) {
    app_wk.flag2 |= 0x10000;
    EXPECT_EQ(match_gui_cutin_start(105, 0, 0, -1), 0);
    EXPECT_EQ(match_gui_cutin_start_waza2(100, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(match_gui_cutin_start_mfdf(103, 114, 0, 0, 1, pl(3), pl(14)), 0);
    match_gui_whisper_supporter(0, 0, 0);
    match_gui_whisper_both_supporter(0, 1, 0);
    EXPECT_TRUE(probe.idle());
    // the one-player start of a special move is still taken
    EXPECT_EQ(match_gui_cutin_start(105, 0, 4, 0), 1);
    app_wk.flag2 &= ~0x10000u;
    // a player who is not on the side: refused, and the bit stays clear
    probe.stop();
    probe.start();
    EXPECT_EQ(match_gui_cutin_start(999, 0, 0, -1), 0);
    EXPECT_FALSE(probe.showing());
}

// The component as the match makes it from the sample disc, the room's texture queue really busy.
class CutinsOnDisc : public guitest::DiscGuiTest {
protected:
    void SetUp() override {
        DiscGuiTest::SetUp();
        if (HasFatalFailure()) return;
        for (int s = 0; s < 2; s++) {
            defs[s].assign(SIDE_MEMBERS, PLAYER_DEF{});
            defs[s][0].ply_id = 105 + 11 * s;
            defs[s][0].face_tex = 36105 + 11 * s;
            defs[s][0].face_tex2 = 36105 + 11 * s;
            saved[s] = app_wk.plydef_list[s];
            app_wk.plydef_list[s] = reinterpret_cast<u8*>(defs[s].data());
        }
    }
    void TearDown() override {
        for (int k = 0; k < 5000 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded() == 0; k++) OSSleepMicroseconds(1000);
        for (int s = 0; s < 2; s++) app_wk.plydef_list[s] = saved[s];
    }
    std::vector<PLAYER_DEF> defs[2];
    u8* saved[2] = {};
};

TEST_F(CutinsOnDisc, WithTheRoomQueueBusyEveryGuardedStartReturnsZero) {
    if (gpCutIn_Work == nullptr) match_gui_texload();
    ASSERT_NE(gpCutIn_Work, nullptr);
    _PWORK a{}, d{};
    a.side = a.team = 0, a.ply_id = 105;
    d.side = d.team = 1, d.ply_id = 116;
    // a face queued on the room's loading thread; without a retrace wait that thread does not run
    ASSERT_GE(NSClubroomMenu::ChildMenu_TexSyncLoadEntry(36120, -1), 0);
    NSClubroomMenu::ChildMenu_TexSyncLoadStart();
    ASSERT_EQ(NSClubroomMenu::ChildMenu_TexSyncIsLoaded(), 0);
    GUI::g_Work.state &= ~u32(GUI_ST_CUTIN_SHOW);
    EXPECT_EQ(match_gui_cutin_start(CUTIN::PLY_BROADCAST_A, 0, 0, 3), 0);
    EXPECT_EQ(match_gui_cutin_start(105, 0, CUTIN::SLOT_ONE0, 0), 0) << "a special move's own slot too";
    EXPECT_EQ(match_gui_cutin_start_waza2(105, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(match_gui_cutin_start_mfdf(105, 116, 0, 0, 1, &a, &d), 0);
    match_gui_whisper_supporter(0, 0, 0);
    match_gui_whisper_both_supporter(0, 1, 0);
    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_CUTIN_SHOW);
    EXPECT_TRUE(gpCutIn_Work->task->IsEmpty());
    EXPECT_TRUE(gpCutIn_Work->whisper[0]->IsEmpty());
    EXPECT_TRUE(gpCutIn_Work->whisper[1]->IsEmpty());
    // once the queue has loaded, the same starts are taken
    for (int k = 0; k < 5000 && NSClubroomMenu::ChildMenu_TexSyncIsLoaded() == 0; k++) OSSleepMicroseconds(1000);
    ASSERT_EQ(NSClubroomMenu::ChildMenu_TexSyncIsLoaded(), 1);
    EXPECT_EQ(match_gui_cutin_start(CUTIN::PLY_BROADCAST_A, 0, 0, 3), 1);
    EXPECT_EQ(match_gui_cutin_start_waza2(105, 0, 0, 0, 0, 1), 1);
    EXPECT_TRUE(GUI::g_Work.state & GUI_ST_CUTIN_SHOW);
}

}  // namespace
