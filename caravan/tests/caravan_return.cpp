// Back on the map after a match or duel: the steps that run, in their order, and what the save
// holds afterwards, for first and second wins, duels, the secret team, the last map and defeats;
// then what the clearing opens: roads here and on another map, and an appearing team.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/master.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "app/file.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "chara/pchr.h"
#include "clubroom/clubroom_event_manager.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "ui/ClubroomComment.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "tools/lib/caravan_build.h"
#include "tools/lib/container.h"
#include "tools/lib/tool_io.h"

namespace {

using caravantest::return_step_name;

// The fixture puts a map character on cell (4, 6) of a 10 by 10 grid, with a hand-made event table
// and a task stack of its own, and lets the real return steps run on them without drawing. A test
// sets up the save, calls back_from to store a result and push the first step, then calls run,
// which feeds button presses and gives back the names of the steps. The order matters: back_from
// writes into the save and clears the stack, so save changes and events come before it. The global
// save is shared, so it is copied before each test and put back after.
class CaravanReturn : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    void SetUp() override {
        // The copy is taken before anything else in the set-up, so TearDown can undo the flags,
        // item counts and caravan block a test changes. Without it the "first win" tests would
        // depend on which test ran before.
        saved = std::make_unique<SAVEDATA_USR>(g_Savedata_Usr);
        work = caravantest::freshWork(grid);
        // A cell's value is an index into this table: 1 is the match against team 5 and 2 the
        // duel. Entry 0 stays zeroed.
        events[1].kind = CARAVAN_EV_MATCH, events[1].team = 5;
        events[2].kind = CARAVAN_EV_DUEL, events[2].team = 6, events[2].sub = 3;
        work->event = events;
        work->event_num = 3;
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        work->player = &player;
        work->roll_cell[0] = work->roll_cell[1] = -1;
        // Cells are addressed as x + 10 * y, so this one is 4 + 10 * 6 = 64, the index back_from
        // fills and the cleared checks ask for.
        player.crv_cell[0] = 4, player.crv_cell[1] = 6;
        gpCaravan_Work = work.get();
        app_wk.user_pad[0] = 0;
        app_wk.fade_mode = 0;
        klvwk.pad[0] = KLV_PAD{};
        // One frame is 32 time units here, with the float copies to match. The sprite player test
        // counts on it when it expects a time of 32 after one frame.
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        ClubroomEventManager::initEventFlag();
        g_CaravanData = CARAVAN_MATCH_DATA{};
    }
    void TearDown() override {
        // The steps are left while the work and the save they ran on are still in place; the saved
        // copy goes back last, over whatever they wrote.
        caravantest::leaveWork(task);
        g_Savedata_Usr = *saved;
    }
    // A return with this result of the event on the character's cell.
    void back_from(s32 event, int result, u32 map_flags = CARAVAN_MAP_RESULT) {
        grid[4 + 10 * 6].value = event;
        SV_CARAVAN& sv = caravan_sv();
        // Results and map flags are kept per map and maps count from 1, so map 3 uses index 2. A
        // test that changes work->map must do so before this call. The result is 1 for a win and 0
        // for a defeat.
        sv.result[work->map - 1] = s8(result);
        sv.map_flags[work->map - 1] = map_flags;
        // Steps left from an earlier run, such as one ended at `stop`, are dropped, so a test can
        // come back several times in a row.
        task.Clear();
        task.Push(Task_ReturnCaravan, nullptr);
    }
    // Runs the stack with OK pressed every other frame until it is empty or `stop` is on top; the
    // steps in the order they first ran.
    std::string run(TASK_STEP stop = nullptr) {
        std::string order;
        TASK_STEP prev = nullptr;
        const u32 ok = appButtonMask(BTN_OK, wiiConGetExtension(0));
        // The limit of 2000 frames ends a run whose steps never finish. The stack is then not
        // empty, which the tests that check IsEmpty report.
        for (int f = 0; f < 2000 && !task.IsEmpty(); f++) {
            const TASK_STEP s = task.entries[task.top].step;
            // `stop` is tested before the update, so that step is on top but has not run yet and
            // its name is not in the result.
            if (s == stop) break;
            // A step that pushed another comes back on top with runs above 0 and is not named
            // again. Comparing with prev keeps a step that stays on top from being named twice.
            if (s != prev && task.entries[task.top].runs == 0) order += (order.empty() ? "" : " ") + return_step_name(s);
            prev = s;
            // OK is down on odd frames and up on even ones, so each press is a new one and a
            // pop-up that waits for a release can go on.
            klvwk.pad[0].pressed = (f & 1) ? ok : 0;
            task.Update();
        }
        klvwk.pad[0].pressed = 0;
        return order;
    }
    int infos(const std::string& order) const {
        int n = 0;
        // Counts the announcing steps by the "Info" in their names: "ChkStadium InfoStadium
        // ChkBouquet" gives 1.
        for (size_t at = order.find("Info"); at != std::string::npos; at = order.find("Info", at + 1)) n++;
        return n;
    }

    std::unique_ptr<SAVEDATA_USR> saved;
    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    CARAVAN_EVENT_DATA events[3]{};
    cTASK task;
    _PWORK player{};
};

TEST_F(CaravanReturn, AFirstWinUnlocksAndAnnouncesASecondNothingNew) {
    const int team = 5;
    const int row = MatchSetting_GetTeamToStadium(team);
    // two rally groups complete; a uniform set of this team holding two other teams' uniforms
    be<s32> rally[6 * 4]{};
    for (int r = 0; r < 6; r++) rally[r * 4] = 3000 + r;
    for (int r = 0; r < 6; r++) Savedata_SetFlag(3000 + r, true);
    for (int g = 0; g < 8; g++) Savedata_SetFlag(2036 + g, false);
    work->rally = rally;
    work->rally_num = 6;
    // The third row stays zero behind the two records. Both records name this team, one with teams
    // 7 and 9 and the other with 11, and one win must give all three uniforms, unlike the rally
    // groups.
    be<s32> sets[3 * 7]{};
    const s32 rec[2][7] = {{team, 2600, 7, 9, 0, 0, 0}, {team, 2601, 11, 0, 0, 0, 0}};
    for (int r = 0; r < 2; r++)
        for (int k = 0; k < 7; k++) sets[r * 7 + k] = rec[r][k];
    work->uniform_set = sets;
    // Cleared first, so that the flags found set after the run can only come from the win.
    for (int t : {7, 9, 11}) Savedata_SetUniformFlagFromTeamID(t, 0, false);
    back_from(1, 1);
    const std::string first = run();
    EXPECT_TRUE(Savedata_ChkFlag(2036));
    EXPECT_FALSE(Savedata_ChkFlag(2037)) << "one rally group per win";
    EXPECT_NE(first.find("ChkItemSet InfoItemSet"), std::string::npos) << first;
    for (int t : {7, 9, 11}) EXPECT_TRUE(Savedata_ChkUniformFlagFromTeamID(t, 0)) << t;
    EXPECT_TRUE(task.IsEmpty());
    // The first 37 characters end inside the fourth name, at "ChkS", so this fixes the three
    // opening steps and the start of the scout check.
    EXPECT_EQ(first.substr(0, 37), "ReturnCaravan WinGame WinComment ChkS") << first;
    EXPECT_NE(first.find("ChkMatch ChkOrlith3rdMatch ChkRally ChkExhibition InfoExhibition ChkStadium"), std::string::npos) << first;
    EXPECT_EQ(first.substr(first.size() - 47), "SetInitDispRoute SetOtherMapRoute ChkAppearTeam") << first;
    EXPECT_TRUE(caravan_is_cleared(1, 4 + 10 * 6));
    EXPECT_TRUE(Savedata_ChkFlag(team));
    EXPECT_TRUE(Savedata_ChkFlag(14));
    EXPECT_TRUE(Savedata_ChkFlag(49 + team));
    EXPECT_TRUE(Savedata_ChkFlag(81 + row));
    // Flags 0 and 2 of the team's own uniform are checked only if the data has a uniform or emblem
    // for it.
    if (Savedata_ChkExistUniformEmblem(team) != 0) {
        EXPECT_TRUE(Savedata_ChkUniformFlagFromTeamID(team, 0));
        EXPECT_TRUE(Savedata_ChkUniformFlagFromTeamID(team, 2));
    }
    EXPECT_FALSE(u32(caravan_sv().map_flags[0]) & CARAVAN_MAP_RESULT) << "the result taken";
    EXPECT_GE(infos(first), 2) << first;
    // The same cell and result again, but the save now holds what the first win gave, so the
    // checks run without an announcing step.
    back_from(1, 1);
    const std::string second = run();
    EXPECT_EQ(infos(second), 0) << "nothing new: " << second;
}

// The first win on the caravan (map 1's match on its first event, as the sample has it) makes
// the room announce that new players can be scouted (its tutorial 0, due once a team is beaten): a
// new club then finds players on the scouting grid it did not have, revealed and not yet its own.
TEST_F(CaravanReturn, TheFirstWinOfANewClubRevealsPlayersTheScoutingGridShows) {
    std::vector<u8> src;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/caravan/map1.txt", src));
    std::vector<DcSection> secs;
    std::string err;
    ASSERT_TRUE(caravanParseMap(std::string(src.begin(), src.end()), secs, &err)) << err;
    const std::vector<u8> bytes = dcBuild(secs, &err);
    ASSERT_FALSE(bytes.empty()) << err;
    // The relocation works in place on this block and work->event points into it, so the block has
    // to live until the run is over.
    fuzz::ArenaBlock blk(bytes.data(), bytes.size());
    DCReloc(blk.data(), blk.size(), 40121);
    work->event = reinterpret_cast<CARAVAN_EVENT_DATA*>(DCSection(blk.data(), 0));
    // Two entries are enough: index 0 and the match at index 1 that back_from(1, 1) puts under the
    // character.
    work->event_num = 2;
    ASSERT_EQ(s32(work->event[1].kind), CARAVAN_EV_MATCH);

    Savedata_LoadUsrDataResource();
    // The new club is made before back_from, which writes the match result into this same save.
    // The resource is loaded just before and released just after.
    Savedata_InitUsrData("NEW", 3);
    Savedata_ReleaseUsrDataResource();
    const auto on_the_grid = [] {
        std::vector<int> ids;  // scoutable, revealed, not the club's
        for (int id = 1; id <= 411; id++)
            if (ChkPlyIDEnableScout(id) && Savedata_ChkPlayerFlag(id, 0) && !Savedata_ChkPlayerFlag(id, 2)) ids.push_back(id);
        return ids;
    };
    ASSERT_TRUE(on_the_grid().empty()) << "a new club finds nobody yet";
    for (int f = 1; f <= 24; f++) ASSERT_FALSE(Savedata_ChkFlag(f)) << "no team beaten yet";
    back_from(1, 1);
    const std::string order = run();
    bool beaten = false;
    // Any of the 24 flags will do, because the opponent comes from the map's text file and not
    // from this test.
    for (int f = 1; f <= 24; f++) beaten = beaten || Savedata_ChkFlag(f);
    EXPECT_TRUE(beaten) << "the room's scouting announcement is due";
    EXPECT_FALSE(on_the_grid().empty()) << "and the grid shows somebody new: " << order;
    EXPECT_NE(order.find("ChkScout InfoScout"), std::string::npos) << order;
}

// The exact string shows that a duel skips the match, rally, exhibition and stadium checks. Team 6
// stands in the duel's event, yet its flag stays clear: winning a duel does not count as beating
// the team.
TEST_F(CaravanReturn, ADuelWinRunsOnlyTheScoutCheck) {
    back_from(2, 1);
    EXPECT_EQ(run(), "ReturnCaravan WinGame WinComment ChkScout SetInitDispRoute SetOtherMapRoute ChkAppearTeam");
    EXPECT_TRUE(caravan_is_cleared(1, 4 + 10 * 6));
    EXPECT_FALSE(Savedata_ChkFlag(6));
}

TEST_F(CaravanReturn, TheSecretTeamGivesItsTextAndTheBouquetOnce) {
    events[1].team = 24;
    Savedata_SetItemNum(27, 0);
    back_from(1, 1);
    const std::string first = run();
    EXPECT_NE(first.find("InfoHiketsu ChkBouquet InfoBouquet SetInitDispRoute"), std::string::npos) << first;
    EXPECT_TRUE(work->ui_request & 0x4) << "the map handed back at the end";
    EXPECT_EQ(Savedata_GetItemNum(27), 1);
    EXPECT_TRUE(ClubroomEventManager::isEventFlag(1));
    EXPECT_FALSE(ClubroomEventManager::isEventFlag(2));
    back_from(1, 1);
    const std::string owned = run();
    EXPECT_EQ(owned.find("InfoHiketsu"), std::string::npos) << owned;
    EXPECT_EQ(owned.find("InfoBouquet"), std::string::npos) << "a bouquet is owned: " << owned;
    // With the count back at 0 the bouquet is given on a cell already cleared, so the gift depends
    // on the number owned and not on a first win.
    Savedata_SetItemNum(27, 0);
    back_from(1, 1);
    EXPECT_NE(run().find("InfoBouquet"), std::string::npos) << "given again once it is gone";
    for (int team : {16, 4}) {
        // Reset for each team; otherwise the flag raised for team 16 would still be set and the
        // check for team 4 would pass by itself.
        ClubroomEventManager::initEventFlag();
        events[1].team = team;
        back_from(1, 1);
        run();
        EXPECT_TRUE(ClubroomEventManager::isEventFlag(2)) << team;
    }
}

TEST_F(CaravanReturn, ClearingTheLastMapGivesItsRewardAndTheLastTipOnce) {
    // The work and the save both name the map. back_from takes its index from the work, so the
    // result lands in entry 2.
    work->map = 3;
    g_Savedata_Usr.work_67788.cur_map = 3;
    Savedata_SetFlag(3389, false);
    Savedata_SetItemNum(25, 0);
    work->flag |= CARAVAN_FLAG_MAP_CLEARED;
    back_from(1, 1);
    const std::string order = run(Task_ChkScout);
    EXPECT_EQ(order, "ReturnCaravan WinGame WinComment ClearPre Clear");
    EXPECT_EQ(Savedata_GetItemNum(25), 1);
    EXPECT_TRUE(u32(caravan_sv().flags) & 0x800u);
    EXPECT_EQ(work->tips, 4812);
    EXPECT_TRUE(Savedata_ChkFlag(3389));
    // Set to 0 so that a second showing of the tip would be seen; flag 3389 is still set from the
    // first return.
    work->tips = 0;
    back_from(1, 1);
    run(Task_ChkScout);
    EXPECT_EQ(work->tips, 0) << "the last tip only once";
}

TEST_F(CaravanReturn, ALostFirstMatchWalksBackALostRematchStays) {
    caravan_sv().last_dir[0] = 2;
    back_from(1, 0);
    EXPECT_EQ(run(Task_TurnMovePlayer), "ReturnCaravan LoseGame");
    EXPECT_EQ(task.entries[task.top].step, Task_TurnMovePlayer);
    // The stack grows downwards: top + 1 is the step that runs once the one on top is gone. Here
    // the walk comes first and the comment's closing step after it.
    EXPECT_EQ(task.entries[task.top + 1].step, Task_LoseCommentClose);
    // Directions run from 0 to 7 and the opposite is (d + 4) & 7, so the last direction 2 gives 6.
    EXPECT_EQ(work->move_dir, 6) << "back the way it came";
    back_from(1, 0, CARAVAN_MAP_RESULT | CARAVAN_MAP_REMATCH);
    EXPECT_EQ(run(), "ReturnCaravan LoseGame");
    EXPECT_TRUE(task.IsEmpty()) << "no walk";
    EXPECT_FALSE(u32(caravan_sv().map_flags[0]) & CARAVAN_MAP_REMATCH);
    EXPECT_TRUE(work->ui_request & 0x4) << "the map handed back";
}

// The opposing player of a duel is named in the defeat comment, and a stadium opened by a win in its
// pop-up, by the texts the rest of the game names them with.
TEST_F(CaravanReturn, TheCommentsAndPopupsNameThePlayerAndTheStadium) {
    int id = 1;
    while (id < 411 && (GetPlayerDefMaster(id) == nullptr || NameTblGet(s32(GetPlayerDefMaster(id)->name_no))[0] == 0)) id++;
    const char* name = NameTblGet(s32(GetPlayerDefMaster(id)->name_no));
    ASSERT_NE(name[0], 0);
    events[2].chara = id;
    stClubroomCommentString comment{};
    comment.init(2);
    work->comment = &comment;
    back_from(2, 0);
    run(Task_TurnMovePlayer);
    EXPECT_NE(std::string(comment.source).find(name), std::string::npos) << comment.source;
    // The comment is a local of this test, so the work lets go of it before the next return runs.
    work->comment = nullptr;

    const int row = MatchSetting_GetTeamToStadium(5);
    ASSERT_GE(row, 0);
    // The stadium must still be closed, or its announcing step would not come up and the run would
    // empty the stack.
    Savedata_SetFlag(81 + row, false);
    back_from(1, 1);
    run(Task_InfoStadium);
    ASSERT_FALSE(task.IsEmpty());
    task.Update();  // the pop-up opens
    const cPopup* p = static_cast<const cPopup*>(work->popup);
    ASSERT_NE(p, nullptr);
    const char* stadium = MatchSetting_GetText(g_StadiumDef[row].name_text);
    ASSERT_NE(stadium[0], 0);
    EXPECT_NE(std::string(p->pItems[0].pText).find(stadium), std::string::npos) << p->pItems[0].pText;
}

// The program's frame advances the shared players once; the clear banner and the roster panel are
// left to the steps that run them, so each moves one frame step per frame.
TEST_F(CaravanReturn, TheProgramsFrameLeavesTheBannerAndTheRosterToTheirSteps) {
    SSA_PLAYSLOT slots[3]{};
    CSprAnim players[3];
    const int which[3] = {CARAVAN_SPR_CLEAR, CARAVAN_SPR_TEAM, CARAVAN_SPR_CONDITION};
    for (int i = 0; i < 3; i++) {
        slots[i].ulFlags = SSA_PLAY;
        // An end time of 100 frames keeps the three slots playing through the single frame of the
        // test.
        slots[i].lEndTime = 32 * 100;
        players[i].pstPlay = &slots[i];
        players[i].sPlayNum = players[i].sSlotNum = 1;
        work->spr[which[i]] = &players[i];
    }
    // With no step on the stack, any slot that moves was moved by the program's frame itself.
    task.Clear();
    MenuCaravan_Exec();
    EXPECT_EQ(slots[0].lTime, 0) << "the banner: Task_Clear advances it";
    EXPECT_EQ(slots[1].lTime, 0) << "the roster: its screens advance it";
    EXPECT_EQ(slots[2].lTime, 32) << "a shared player, once";
    for (int i = 0; i < 3; i++) {
        // The slots and players are locals, while the work lives on into TearDown. Both links are
        // cut here so that nothing refers to them afterwards.
        players[i].pstPlay = nullptr;
        players[i].sPlayNum = players[i].sSlotNum = 0;
        work->spr[which[i]] = nullptr;
    }
}

// ---- What a clearing opens ----

class CaravanRoutes : public CaravanReturn {
protected:
    void SetUp() override {
        // The base set-up comes first because it makes the work and the grid that the next lines
        // change.
        CaravanReturn::SetUp();
        grid[4 + 10 * 6].value = 1;  // the won match under the map character
        caravan_set_cleared(1, 4 + 10 * 6);
        work->spacing = 5.0f;
    }
    // A road piece and its highlight, both hidden, leaving (x, y) in direction d.
    void piece(int x, int y, int d) {
        // Each call takes two entries of the array, the road and its highlight, so 16 entries hold
        // eight pieces.
        _PDISP* p = &pieces[npieces++];
        _PDISP* h = &pieces[npieces++];
        *p = _PDISP{}, *h = _PDISP{};
        p->flag = h->flag = 0x1;
        work->marker[y][x].route[d] = p;
        work->marker[y][x].arrow[d] = h;
        CARAVAN_CELL& c = grid[x + 10 * y];
        c.road = u32(c.road) | 1u << d;
        CARAVAN_CELL& e = grid[(x + g_RouteSetting[d].dx) + 10 * (y + g_RouteSetting[d].dy)];
        // The road is entered at both ends. Direction 2 sets bit 2 on this cell and bit 6 on the
        // neighbour, which has to lie inside the grid.
        e.road = u32(e.road) | 1u << ((d + 4) & 7);
    }
    TASK_STEP top() const { return task.IsEmpty() ? nullptr : task.entries[task.top].step; }
    _PDISP pieces[16];
    int npieces = 0;
    // A table that is all zero counts as empty, so the rows a test leaves unfilled stand behind
    // its own as the end.
    CARAVAN_ROAD_SETTING_DATA roads[4]{};
};

TEST_F(CaravanRoutes, AClearingWithoutARoadMovesNoCamera) {
    work->road = roads;  // an empty table
    task.Push(Task_SetInitDispRoute, nullptr);
    task.Update();
    EXPECT_EQ(top(), Task_SetOtherMapRoute) << "no glide, no popup";
    EXPECT_EQ(task.entries[task.top + 1].step, Task_ChkAppearTeam);
    // The steps on the stack are capacity - top, as it fills from the end. The search has replaced
    // itself with just the two steps checked above.
    EXPECT_EQ(task.capacity - task.top, 2);
}

TEST_F(CaravanRoutes, AGroupWithOneViewCellOpensInOneStep) {
    grid[7 + 10 * 2].value = 20, grid[1 + 10 * 2].value = 21, grid[5 + 10 * 5].value = 22;  // two starts, the view cell
    piece(7, 2, 2);
    piece(1, 2, 6);
    _PDISP view{};
    view.pos[0] = 11.0f, view.pos[1] = 33.0f;
    work->marker[5][5].mdl = &view;
    for (int i = 0; i < 2; i++) {
        roads[i].key = i == 0 ? 20 : 21;
        roads[i].dir = i == 0 ? 2 : 6;
        roads[i].type = 1;
        // Both roads ask for the event with value 1, cleared in SetUp, and share view cell 22.
        // That shared cell is what makes them one group.
        roads[i].req[0] = 1;
        roads[i].req[2] = 22;
    }
    work->road = roads;
    task.Push(Task_SetInitDispRoute, nullptr);
    task.Update();
    ASSERT_EQ(top(), Task_AdjustCamera);
    EXPECT_EQ(work->req_trg[0], 11.0f) << "the camera goes to the view cell";
    EXPECT_EQ(work->req_trg[1], 33.0f);
    // Popping the camera step by hand skips the glide, so the test needs no camera movement to
    // reach the step below.
    task.Pop(false);
    ASSERT_EQ(top(), Task_InitDispRoute);
    for (int f = 0; f < 100 && top() == Task_InitDispRoute; f++) task.Update();
    EXPECT_FALSE(work->marker[2][7].route[2]->flag & 0x1);
    EXPECT_FALSE(work->marker[2][1].route[6]->flag & 0x1) << "opened with the first";
    // The pointer rests on the last road of the group. Were it still on roads[0], the next search
    // would find roads[1] again and glide to the same view a second time.
    EXPECT_EQ(work->step_road, &roads[1]) << "the search goes on after the group";
    ASSERT_EQ(top(), Task_SetInitDispRoute);
    task.Update();
    EXPECT_EQ(top(), Task_AdjustCamera) << "back to the map character";
    task.Pop(false);
    EXPECT_EQ(top(), Task_ChkDispRoute) << "then the new roads' popup";
}

TEST_F(CaravanRoutes, AnotherMapsRoadIsAnnouncedOnceForATeam) {
    CARAVAN_ROAD_SETTING_DATA other[2]{};
    other[0].key = 3, other[0].type = 2, other[0].req[0] = 5;  // opened by a win over team 5
    work->road_map[2] = other;
    Savedata_SetFlag(5, true);
    for (bool announced : {false, true}) {
        SCOPED_TRACE(announced);
        task.Clear();
        // The save keeps one bit per beaten team for roads already announced: team 5 is bit 5, the
        // same number as in req[0].
        caravan_sv().other_route = announced ? 1u << 5 : 0u;
        // The control step lies underneath to show where the stack ends up. If it is on top after
        // one update, the route step left without pushing anything.
        task.Push(Task_ControlPlayer, nullptr);
        task.Push(Task_SetOtherMapRoute, nullptr);
        task.Update();
        if (announced) {
            EXPECT_EQ(top(), Task_ControlPlayer) << "nothing again";
            EXPECT_FALSE(work->flag & CARAVAN_FLAG_ROUTE_CHANGED);
        } else {
            EXPECT_EQ(top(), Task_EffectStartMatch);
            EXPECT_EQ(task.entries[task.top + 1].step, Task_ChkOtherMapRoute);
            // The step counter holds 2, the index in road_map where the opened road was found.
            EXPECT_EQ(work->step, 2) << "the map named";
            EXPECT_TRUE(u32(caravan_sv().other_route) & 1u << 5);
        }
    }
}

TEST_F(CaravanRoutes, OnlyTheFirstQualifyingTeamAppearsAndNotAfterAnItem) {
    grid[2 + 10 * 2].value = 30, grid[3 + 10 * 3].value = 31;
    CARAVAN_APPEAR_DATA appear[3]{};
    appear[0].cell = 30, appear[0].need[0] = 1;
    appear[1].cell = 31;  // no conditions: qualifies too
    work->appear = appear;
    task.Push(Task_ControlPlayer, nullptr);
    task.Push(Task_ChkAppearTeam, nullptr);
    task.Update();
    // Both rows qualify, so the value 30 shows that the search stops at the first. The second
    // would have given 31.
    EXPECT_EQ(work->step, 30);
    EXPECT_EQ(top(), Task_AdjustCamera);
    // an item cell hands the map back at once
    task.Clear();
    events[0].kind = CARAVAN_EV_OTHER, events[0].sub = CARAVAN_SUB_ITEM;
    grid[4 + 10 * 6].value = 3;
    CARAVAN_EVENT_DATA more[4]{};
    // The table needs a fourth entry for the item, so the events are copied into a larger one with
    // the item at index 3, the value just put on the character's cell.
    more[1] = events[1], more[2] = events[2], more[3] = events[0];
    work->event = more;
    work->event_num = 4;
    // Cleared so that the bit checked below comes from this run. The appearing teams still
    // qualify, so it is the item cell alone that keeps them away.
    work->ui_request = 0;
    task.Push(Task_ControlPlayer, nullptr);
    task.Push(Task_ChkAppearTeam, nullptr);
    task.Update();
    EXPECT_EQ(top(), Task_ControlPlayer);
    EXPECT_TRUE(work->ui_request & 0x4);
    // `more` ends with this test, so the work goes back to the fixture's own table.
    work->event = events;
}

}  // namespace
