// The coach and manager modes: the coach's memo, the manager's ranking board and the change window,
// and the reload of a changed coach or manager in the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/appli.h"
#include "app/savedata.h"
#include "clubroom/clubroom_actor.h"
#include "clubroom/clubroom_menu_change_assist.h"
#include "clubroom/clubroom_menu_selKantoku.h"
#include "clubroom/clubroom_menu_selManager.h"
#include "clubroom/tests/room_program.h"
#include "library/klv_calc.h"
#include "library/klv_pad.h"
#include "match/PlayerDef.h"
#include "ui/TitleBar.h"

namespace {

using namespace clubroomtest;
using Kantoku = ClubroomMenuSelKantoku;
using Manager = ClubroomMenuSelManager;
using Assist = ClubroomMenuChangeAssist;

// Base of the coach and manager tests. It starts each test with an empty team, no scouted players
// and two pools of player ids, from which the tests build teams of known position classes.
class CoachManager : public RoomFrames {
protected:
    void SetUp() override {
        RoomFrames::SetUp();
        // With a fixed seed the memo's random choice of a player comes out the same on every run.
        klvRndInit(11);
        for (int id = 1; id <= 411; id++) {
            // Flag 2 marks a scouted player, so clearing it for all ids leaves the ranking's scope
            // 0 with just the players a test adds.
            Savedata_SetPlayerFlag(id, 2, false);
            const int c = ClubroomPositionClass(id);
            // The && binds first: an id is skipped if it has no definition or lies in 195 to 203.
            // That range holds persons used below as coach or manager, such as 196, 198, 201 and
            // 203.
            if (GetPlayerDefMaster(id) == nullptr || id >= 195 && id <= 203) continue;
            (c == 1000 || c == 1001 ? back : other).push_back(id);
        }
        // A player number of 0 is an empty slot.
        for (SV_TEAM_MEMBER& mem : g_Savedata_Usr.team.member) mem.player = 0;
    }
    void TearDown() override {
        // A failed assertion can end a test with the room still open, so it is closed here before
        // the base class tears down. The loader hold is static and would otherwise carry over into
        // the next test.
        if (ClubroomManager::getInstance() != nullptr) leave();
        ClubroomActor::s_holdModelLoader = false;
        RoomFrames::TearDown();
    }
    std::vector<int> back, other;  // players of the keeper and defence classes, and the others
    // Members with condition bits: each entry is (player, bits).
    static void team(const std::vector<std::pair<int, u32>>& members) {
        // Emptying all slots first lets a short list replace a longer team without leftovers. The
        // new members fill the slots from 0 upwards.
        for (SV_TEAM_MEMBER& mem : g_Savedata_Usr.team.member) mem.player = 0;
        int s = 0;
        for (auto [id, bits] : members) {
            g_Savedata_Usr.team.member[s++].player = u32(id);
            // The whole flag word is replaced, so condition bits from an earlier team do not
            // remain.
            Savedata_getPlayerData(id)->flag = bits;
        }
    }
    static s32 member(int s) { return s32(g_Savedata_Usr.team.member[s].player.get()); }
    static std::vector<s32> members() {
        // All 16 slots are copied, the empty ones as 0, because MemoOf gets a bare pointer with no
        // length.
        std::vector<s32> v;
        for (int s = 0; s < 16; s++) v.push_back(member(s));
        return v;
    }
};

TEST_F(CoachManager, MemoKindsByConditionAndPositionClass) {
    ASSERT_GE(back.size(), 8u);
    ASSERT_GE(other.size(), 12u);
    struct Case {
        // Bit 1 is good condition and bit 2 is bad. The first row has 3 + 7 = 10 good and gives
        // kind 0. The second has 2 good and 4 + 1 = 5 bad, mostly at the back, and gives kind 7.
        const char* what;
        int goodBack, goodOther, badBack, badOther, plain;
        int kind;
    } const cases[] = {
        {"ten in good condition", 3, 7, 0, 0, 2, 0},
        {"two good, five bad of which four at the back", 1, 1, 4, 1, 0, 7},
        {"two good, five bad of which four elsewhere", 0, 2, 1, 4, 0, 6},
        {"six good, four elsewhere", 2, 4, 0, 0, 0, 1},
        {"seven good, four at the back", 4, 3, 0, 0, 0, 2},
        {"six good, three and three", 3, 3, 0, 0, 0, 3},
        {"three bad", 0, 0, 1, 2, 4, 5},
        {"nothing to say", 1, 1, 1, 1, 6, 9},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, u32>> m;
        // The two indices run on through the good, bad and plain members, so no player enters a
        // team twice.
        size_t b = 0, o = 0;
        for (int i = 0; i < c.goodBack; i++) m.push_back({back[b++], 1});
        for (int i = 0; i < c.goodOther; i++) m.push_back({other[o++], 1});
        for (int i = 0; i < c.badBack; i++) m.push_back({back[b++], 2});
        for (int i = 0; i < c.badOther; i++) m.push_back({other[o++], 2});
        for (int i = 0; i < c.plain; i++) m.push_back({other[o++], 0});
        team(m);
        const std::vector<s32> ids = members();
        const Kantoku::Memo memo = Kantoku::MemoOf(ids.data());
        EXPECT_EQ(memo.kind, c.kind) << c.what;
        // Kind 4 names one of the good players and is tested below, and the player of kind 5 is
        // not checked. The other kinds in the table name the member in slot 0.
        if (c.kind != 4 && c.kind != 5) EXPECT_EQ(memo.player, member(0)) << c.what;
    }
    // three to five good: one of them, at random
    std::set<int> named;
    // Forty draws give each of the four good players ample chance to be named. The plain other[1]
    // and the bad other[3] must not turn up in the set.
    for (int n = 0; n < 40; n++) {
        team({{other[0], 1}, {other[1], 0}, {other[2], 1}, {other[3], 2}, {back[0], 1}, {back[1], 1}});
        const std::vector<s32> ids = members();
        const Kantoku::Memo memo = Kantoku::MemoOf(ids.data());
        EXPECT_EQ(memo.kind, 4);
        named.insert(memo.player);
    }
    EXPECT_EQ(named, (std::set<int>{other[0], other[2], back[0], back[1]}));
    // Both results for column 0 fit 4691 plus the kind: kind 7 gives 4698 and kind 3 gives 4694.
    EXPECT_EQ(Kantoku::MemoMessage(7, 0), 4698);
    EXPECT_EQ(Kantoku::MemoMessage(0, 6), 4761);
    EXPECT_EQ(Kantoku::MemoMessage(3, -1), 4694) << "no supporter index: column 0";
}

TEST_F(CoachManager, RankingSharesEqualRanksInReadingOrderAndKeepsTheBestSixteen) {
    const int a = other[0], b = other[1], c = other[2];
    team({{a, 0}, {b, 0}, {c, 0}});
    // a and c tie on 10 goals but differ in games, 3 against 4, so the goals table has a tie to
    // settle while the games table has none.
    for (auto [id, goals, games] : {std::tuple{a, 10, 3}, {b, 8, 5}, {c, 10, 4}}) {
        Savedata_getPlayerData(id)->goals = goals;
        Savedata_getPlayerData(id)->matches = games;
    }
    // more than 16 scouted players, each with its own goals
    std::vector<int> scouted(other.begin() + 3, other.begin() + 23);
    // The twenty players start at index 3, clear of the three members, and get 100 to 119 goals.
    // With no two equal, their order is fixed.
    for (size_t i = 0; i < scouted.size(); i++) {
        Savedata_SetPlayerFlag(scouted[i], 2, true);
        Savedata_getPlayerData(scouted[i])->goals = s32(100 + i);
    }
    Manager w;
    w.init(3839);
    w._SortRenew();
    // The first index is the scope, 0 for the scouted players and 1 for the team. The second is
    // the order: 0 goals, 1 bond, 2 appearances.
    const auto& goals = w.m_table[1][0];
    // Equal goals are settled by CmpPlayer_SortID, so the expected order is asked from it rather
    // than assumed from the ids.
    const bool aFirst = NSClubroomMenu::CmpPlayer_SortID(a, c) < 0;
    EXPECT_EQ(goals[0].player, aFirst ? a : c);
    EXPECT_EQ(goals[1].player, aFirst ? c : a);
    EXPECT_EQ(goals[2].player, b);
    EXPECT_EQ(goals[0].rank, 1);
    EXPECT_EQ(goals[1].rank, 1);
    // Two players share rank 1, so the next one is third and rank 2 is left out.
    EXPECT_EQ(goals[2].rank, 3);
    EXPECT_EQ(goals[3].player, 0) << "empty slots last";
    EXPECT_LE(goals[3].rank, 0);
    const auto& games = w.m_table[1][2];
    EXPECT_EQ(games[0].player, b);
    EXPECT_EQ(games[1].player, c);
    EXPECT_EQ(games[2].player, a);
    // scope 0: the 16 best of the 20 scouted
    const auto& all = w.m_table[0][0];
    // Row i holds the player with 119 - i goals: row 0 is scouted[19] with 119, and row 15 is
    // scouted[4] with 104. The four with 100 to 103 goals fall off the board.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(all[i].player, scouted[19 - i]) << i;
        EXPECT_EQ(all[i].rank, i + 1);
        EXPECT_EQ(all[i].value, 119 - i);
    }
    EXPECT_EQ(w.m_scrollCount, 1) << "three members: at least one position";
    std::vector<std::pair<int, u32>> ten;
    // Index 40 onwards is clear of the scouted players at 3 to 22.
    for (int i = 0; i < 10; i++) ten.push_back({other[40 + i], 0});
    team(ten);
    w._SortRenew();
    // Ten members give 10 - 3 = 7, although twenty players are scouted: the count follows the team
    // and not the scope.
    EXPECT_EQ(w.m_scrollCount, 7) << "the members less three, for both scopes";
}

TEST_F(CoachManager, BondOrderComparesSignedSums) {
    const int a = other[0], b = other[1], c = other[2];
    team({{a, 0}, {b, 0}, {c, 0}});
    // A pair has one record that counts for both of its players, so this level enters the sums of
    // a and of b.
    SAVEDATA_KIZUNA* ab = Savedata_getPlayeData_KizunaData(a, b);
    ASSERT_NE(ab, nullptr);
    ab->level = -5;
    Savedata_getPlayeData_KizunaData(b, c)->level = 0;
    Savedata_getPlayeData_KizunaData(a, c)->level = 0;
    // The sums are -5 + 0 for a, -5 + 0 for b and 0 + 0 for c. Compared as unsigned numbers, -5
    // would be huge and c would come last instead of first.
    EXPECT_EQ(GetPlayer_KizunaTeamAll(a, false), -5);
    EXPECT_EQ(GetPlayer_KizunaTeamAll(other[5], false), 0) << "not a member";
    Manager w;
    w.init(3839);
    w._SortRenew();
    const auto& bond = w.m_table[1][1];
    EXPECT_EQ(bond[0].player, c) << "a sum of 0 before the negative ones";
    EXPECT_EQ(bond[0].value, 0);
    EXPECT_EQ(bond[1].value, -5);
    EXPECT_EQ(bond[2].value, -5);
}

// The room open, the window driven frame by frame.
TEST_F(CoachManager, RankingLeftOnGoalsWrapsToAppearancesAtOnce) {
    open();
    free_room();
    // The team is set after the room is opened and before the window is, so the ranking is built
    // from these two members.
    team({{other[0], 0}, {other[1], 0}});
    Manager& w = NSClubroomMenu::SelManagerPart();
    w.open();
    // One frame of the window alone, without the room's frame. Pressed, repeat and held all carry
    // the key, so each call counts as a fresh press, and the pad is cleared afterwards so that the
    // key does not leak into later code.
    auto step = [&](u32 pads) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pads;
        w.exec();
        klvwk.pad[0] = {};
    };
    // The count of 30 keeps a window that fails to open from looping for ever; the assertion after
    // it reports that case.
    for (int i = 0; i < 30 && w.m_mode.lMode != Manager::MODE_SHOWN; i++) step(0);
    ASSERT_EQ(w.m_mode.lMode, Manager::MODE_SHOWN);
    EXPECT_EQ(w.m_order, 0);
    step(PAD_LEFT);
    // The key is read in one frame and its effect is checked after the next, hence the empty step
    // after each press.
    step(0);
    EXPECT_EQ(w.m_mode.lMode, Manager::MODE_LEFT);
    EXPECT_EQ(w.m_order, 2) << "at once, no slide";
    for (int i = 0; i < 5; i++) step(0);
    EXPECT_EQ(w.m_mode.lMode, Manager::MODE_SHOWN);
    step(PAD_LEFT);
    step(0);
    // From order 2 a press to the left goes to 1, but m_order changes during the slide's later
    // frames. From order 0 it jumped to 2 before the mode ended.
    EXPECT_EQ(w.m_order, 2) << "the slide first";
    for (int i = 0; i < 12; i++) step(0);
    EXPECT_EQ(w.m_order, 1);
    EXPECT_EQ(w.m_mode.lMode, Manager::MODE_SHOWN);
    step(PAD_DOWN);
    EXPECT_EQ(w.m_scrollPos, 0) << "a scroll count of 1 does not move";
    step(btn(BTN_CANCEL));
    for (int i = 0; i < 20; i++) step(0);
    EXPECT_TRUE(w.isClosed());
}

TEST_F(CoachManager, ChangeWindowWritesTheLastDecisionOnClosing) {
    open();
    free_room();
    // Each candidate has a join flag. The coaches' flags start at 3245 with cell 0, so cell 5 is
    // 3250, the one cleared next.
    for (int f = 3245; f <= 3261; f++) Savedata_SetFlag(f, true);
    Savedata_SetFlag(3250, false);  // coach 282 (cell 5) not yet joined
    g_Savedata_Usr.team.coach = 201;
    Assist& w = NSClubroomMenu::ChangeAssistPart();
    auto step = [&](u32 pads) {
        klvwk.pad[0].kind = PAD_KIND_WII;
        klvwk.pad[0].pressed = klvwk.pad[0].repeat = klvwk.pad[0].held = pads;
        w.exec();
        klvwk.pad[0] = {};
    };
    // Waits until the window takes keys and no mode change is pending. The lNextMode test matters:
    // just after a decision the mode can still read as selecting while the next one is already
    // requested.
    auto settle = [&] {
        for (int i = 0; i < 40 && (w.m_mode.lMode != Assist::MODE_SELECTING || w.m_mode.lNextMode >= 0); i++) step(0);
    };
    // The kind is registered before opening, 0 for the coach and 1 for the manager. It stays in
    // force for the second open below.
    w.registAsync(0);
    w.open();
    settle();
    // Coach 201 is the candidate of cell 0, so the cursor and the current mark both start there.
    EXPECT_EQ(w.m_cursor, 0);
    EXPECT_EQ(w.m_current, 0);
    EXPECT_FALSE(w.m_item[5].shown) << "a candidate not yet joined is hidden";
    // Closing without a decision must leave the save as it was and report no change.
    step(btn(BTN_CANCEL));
    for (int i = 0; i < 20; i++) step(0);
    EXPECT_TRUE(w.IsEnd());
    EXPECT_FALSE(w.IsChangedAssistID());
    EXPECT_EQ(g_Savedata_Usr.team.coach.get(), 201);

    w.open();
    settle();
    step(PAD_RIGHT);  // cell 1: 203
    step(btn(BTN_OK));
    settle();
    EXPECT_EQ(w.m_current, 1);
    // The grid is three cells wide: down from cell 1 leads to 4, and right from there to 5. The
    // cursor may stand on a hidden cell; it is the decision that is refused.
    step(PAD_DOWN);
    step(PAD_RIGHT);  // cell 5: 282, hidden
    ASSERT_EQ(w.m_cursor, 5);
    step(btn(BTN_OK));
    EXPECT_EQ(w.m_current, 1) << "refused";
    step(PAD_LEFT);  // cell 4: 281
    step(btn(BTN_OK));
    settle();
    // 203 and then 281 have been decided by now, but the save still holds 201. Just the later
    // choice is stored on closing.
    EXPECT_EQ(g_Savedata_Usr.team.coach.get(), 201) << "written only when the window closes";
    step(btn(BTN_CANCEL));
    for (int i = 0; i < 20; i++) step(0);
    EXPECT_TRUE(w.IsChangedAssistID());
    EXPECT_EQ(w.GetAssistID(), 281);
    EXPECT_EQ(g_Savedata_Usr.team.coach.get(), 281);

    // the manager grid has eight cells: the cursor never reaches a ninth
    g_Savedata_Usr.team.manager = 198;
    w.registAsync(1);
    w.open();
    settle();
    for (int i = 0; i < 3; i++) step(PAD_DOWN);
    EXPECT_LT(w.m_cursor, 8);
    EXPECT_EQ(Assist::Cells(1), 8);
    // Cell indices run from 0 to 7, and an index past the end answers 0, no candidate.
    EXPECT_EQ(Assist::Candidate(1, 8), 0);
    step(btn(BTN_CANCEL));
    for (int i = 0; i < 20; i++) step(0);

    // a person outside the list who decides nothing stays
    g_Savedata_Usr.team.coach = 50;
    w.registAsync(0);
    w.open();
    settle();
    // With no cell matching the saved person the current index is -1, and closing must not store
    // anything for it.
    EXPECT_EQ(w.m_current, -1);
    step(btn(BTN_CANCEL));
    for (int i = 0; i < 20; i++) step(0);
    EXPECT_EQ(g_Savedata_Usr.team.coach.get(), 50);
    EXPECT_FALSE(w.IsChangedAssistID());
}

// The coach's mode: the card, then the change window; a change reloads room actor 16 (17 for
// the manager) and the card comes back.
TEST_F(CoachManager, AChangeReloadsThePersonsActorAndTheCardComesBack) {
    // With all candidates joined, the cell chosen below is visible and the decision is not
    // refused.
    for (int f = 3245; f <= 3261; f++) Savedata_SetFlag(f, true);
    struct Case {
        int mode, actor, key;
        bool change;
    } const cases[] = {{27, 16, 6, true}, {28, 17, 6, true}, {27, 16, 6, false}};
    // The room is opened and left for every case, so an actor reloaded in one does not affect the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g_Savedata_Usr.team.coach = 201;
        g_Savedata_Usr.team.manager = 198;
        open();
        free_room();
        m->m_selectActor = c.actor;
        m->reqMode(1, c.mode);
        ASSERT_TRUE(until(c.mode));
        // Status view mode 4 is the person's card standing ready.
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
        // the card takes its keys once its title is up
        for (int i = 0; i < 120 && m->m_menu.m_childSwitch.lMode <= 1; i++) frame(i % 2 ? 0 : ClubroomManager::cnvKey(c.key, 0));
        Assist& w = NSClubroomMenu::ChangeAssistPart();
        // Besides the mode this waits for lCount to reach 2, so the keys below do not go to a
        // window that has only just begun selecting.
        for (int i = 0; i < 100 && (w.m_mode.lMode != Assist::MODE_SELECTING || w.m_mode.lCount < 2); i++) frame();
        ASSERT_EQ(w.m_mode.lMode, Assist::MODE_SELECTING);
        ASSERT_EQ(w.m_kind, c.mode == 27 ? 0 : 1);
        if (c.change) {
            // One cell to the right of the saved person is 203 for the coach and 196 for the
            // manager, the values expected after closing.
            frame(PAD_RIGHT);
            frame(btn(BTN_OK));
            for (int i = 0; i < 20 && (w.m_mode.lMode != Assist::MODE_SELECTING || w.m_mode.lNextMode >= 0); i++) frame();
        }
        // The loader is held before the window closes. Otherwise the reload could be finished by
        // the time of the check, and a changed actor would look the same as an untouched one.
        ClubroomActor::s_holdModelLoader = true;
        frame(btn(BTN_CANCEL));
        // the window closes with its animation played backwards
        for (int i = 0; i < 25; i++) frame();
        const int want = c.mode == 27 ? 203 : 196;
        // A reload shows either as a pending request or as a model that is not ready, depending on
        // how far it has got. Without a change neither may be true.
        EXPECT_EQ(m->m_actor[c.actor].isLoadPending() || m->m_actor[c.actor].getModelState() != ClubroomActor::MODEL_READY,
                  c.change)
            << "a reload only for a change";
        if (c.change) EXPECT_EQ(c.mode == 27 ? g_Savedata_Usr.team.coach.get() : g_Savedata_Usr.team.manager.get(), want);
        // The held reload has to be let go before waiting for the card to return.
        ClubroomActor::s_holdModelLoader = false;
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
        EXPECT_EQ(ClubroomMenu::childMenuSub_StatusView().mode, 4) << "the card again";
        EXPECT_EQ(m->m_mode.lMode, c.mode);
        leave();
    }
}

// The room's objects that the frame draws: every generated one whose display is not hidden.
std::vector<const ClubroomItem*> shown_objects(ClubroomManager* m) {
    std::vector<const ClubroomItem*> all;
    for (const ClubroomItem& i : m->m_roomItem) all.push_back(&i);
    for (const ClubroomItem* i : {&m->m_calendar, &m->m_itemBox, &m->m_uniformRack, &m->m_emblem, &m->m_signboard,
                                  &m->m_notePC, &m->m_food, &m->m_tobrin})
        all.push_back(i);
    for (const ClubroomItem& t : m->m_trophy) all.push_back(&t);
    std::vector<const ClubroomItem*> shown;
    // The order of the tests matters: the work is read for generated objects alone, and the flag
    // just where a display exists. Bit 0 of that flag hides the object.
    for (const ClubroomItem* i : all)
        if (i->isGenerate() && i->getWork()->disp != nullptr && !(i->getWork()->disp->flag & 0x1)) shown.push_back(i);
    return shown;
}

// Behind the coach's and the manager's windows (and their cards) the room is a captured picture: no
// object of the room stands in front of it, frame after frame of the game's frame loop, whose pass
// over the characters refreshes each display from its work. Back in the room they all show again.
TEST_F(CoachManager, TheRoomsObjectsStayHiddenBehindThePersonsWindow) {
    g_Savedata_Usr.team.coach = 201;
    g_Savedata_Usr.team.manager = 198;
    for (int mode : {27, 28}) {
        SCOPED_TRACE(mode);
        open();
        free_room();
        // The count in the open room is the measure for the end of the test, so the same number of
        // objects must be back then.
        const size_t inRoom = shown_objects(m).size();
        ASSERT_GE(inRoom, 5u) << "the calendar, the item box, the rack, the emblem and the computer at least";
        m->m_selectActor = mode == 27 ? 16 : 17;
        m->reqMode(1, mode);
        // The character pass has to follow each frame, because it rewrites the displays from their
        // work. Hiding that touched the display alone would be undone by it and show up here.
        const auto step = [this](u32 pad = 0) {
            frame(pad);
            appLoop2();  // the frame loop's character pass, as the game runs it after the program's step
        };
        for (int i = 0; i < 900 && m->m_mode.lMode != mode; i++) step();
        ASSERT_EQ(m->m_mode.lMode, mode);
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) step();
        EXPECT_TRUE(shown_objects(m).empty()) << "behind the card: " << shown_objects(m).size();
        // The key is sent on even frames and let go on odd ones, so each is a new press until the
        // card accepts one and the child switch passes 1. Key 5 opens the person's own window,
        // while key 6 leads to the change window.
        for (int i = 0; i < 120 && m->m_menu.m_childSwitch.lMode <= 1; i++) step(i % 2 ? 0 : ClubroomManager::cnvKey(5, 0));
        for (int i = 0; i < 40; i++) step();
        const bool up = mode == 27 ? NSClubroomMenu::SelKantokuPart().m_mode.lMode == Kantoku::MODE_SHOWN
                                   : NSClubroomMenu::SelManagerPart().m_mode.lMode == Manager::MODE_SHOWN;
        ASSERT_TRUE(up) << "the person's window";
        EXPECT_TRUE(shown_objects(m).empty()) << "behind the window: " << shown_objects(m).size();
        // the window, the card and the mode closed: the room again
        for (int i = 0; i < 900 && m->m_mode.lMode != 2; i++) step(i % 20 == 0 ? btn(BTN_CANCEL) : 0);
        // Mode 2 is the open room. Cancel was pressed on every twentieth frame, which gives the
        // window, the card and the mode time to close one after another.
        ASSERT_EQ(m->m_mode.lMode, 2);
        for (int i = 0; i < 10; i++) step();
        EXPECT_EQ(shown_objects(m).size(), inRoom) << "back in the room";
        leave();
    }
}

}  // namespace

namespace {

// Pictures for a person to look at: the memo, the ranking board and the change window; each drawn on
// 4:3 stands 106 pixels left of its 16:9 place, texts with their boxes.
TEST_F(CoachManager, Pictures) {
    for (int f = 3245; f <= 3261; f++) Savedata_SetFlag(f, true);
    g_Savedata_Usr.team.coach = 201;
    g_Savedata_Usr.team.manager = 198;
    // The same key 5 gives the memo in mode 27 and the ranking in mode 28, so the mode and the key
    // together choose the picture.
    struct Shot {
        int mode, key;
        const char* name;
    } const shots[] = {{27, 5, "coach_memo.png"}, {28, 5, "manager_ranking.png"}, {27, 6, "coach_change.png"}};
    for (const Shot& s : shots) {
        open();
        free_room();
        // Four good members, one bad and one plain give memo kind 4, the one that names a good
        // player at random.
        team({{other[0], 1}, {other[1], 1}, {other[2], 2}, {back[0], 1}, {back[1], 0}, {other[3], 1}});
        Savedata_getPlayerData(other[0])->goals = 7;
        Savedata_getPlayerData(other[1])->goals = 3;
        // Four scouted players put rows into the ranking's scope 0 as well, two of them with goals
        // to show.
        for (int i = 0; i < 4; i++) Savedata_SetPlayerFlag(other[i], 2, true);
        m->m_selectActor = s.mode == 27 ? 16 : 17;
        m->reqMode(1, s.mode);
        ASSERT_TRUE(until(s.mode));
        for (int i = 0; i < 300 && ClubroomMenu::childMenuSub_StatusView().mode != 4; i++) frame();
        for (int i = 0; i < 120 && m->m_menu.m_childSwitch.lMode <= 1; i++) frame(i % 2 ? 0 : ClubroomManager::cnvKey(s.key, 0));
        // Forty frames let the opening animation end before the picture is taken.
        for (int i = 0; i < 40; i++) frame();
        roomShot(m, s.name);
        expect_moved_once(m, s.name, 100, 1);
        leave();
    }
}

}  // namespace
