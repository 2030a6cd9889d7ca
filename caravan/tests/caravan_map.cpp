// The caravan's save block against its byte layout, the map's road tests and waypoint pass, and the
// chains of task steps that the event analysis pushes, on small hand-made maps.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mchg.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "app/savedata.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "library/klv_work.h"
#include "match/MatchSetting.h"
#include "scene/tests/front_testing.h"

namespace {

// One boot for every suite of the binary.
void boot_once() {
    static bool booted = false;
    if (booted) return;
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    booted = true;
}

// A caravan work over a grid the test draws; the stack is the mode's own.
class CaravanMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(boot_once()); }
    void SetUp() override {
        std::memset(&g_Savedata_Usr.work_67788, 0, sizeof g_Savedata_Usr.work_67788);
        g_Savedata_Usr.work_67788.cur_map = 1;
        work = std::make_unique<Caravan_WORK>();
        std::memset(static_cast<void*>(work.get()), 0, sizeof(Caravan_WORK));
        work->map = 1;
        work->grid = grid;
        std::memset(grid, 0, sizeof grid);
        work->event = events.data();
        work->event_num = u32(events.size());
        work->road = roads;
        std::memset(roads, 0, sizeof roads);
        task.Create(CARAVAN_TASKS);
        work->task = &task;
        gpCaravan_Work = work.get();
    }
    void TearDown() override { gpCaravan_Work = nullptr; }

    void cell(int x, int y, s32 value, u32 road = 0) {
        grid[x + 10 * y].value = value;
        grid[x + 10 * y].road = road;
    }
    // A straight road of len steps from (x, y) in direction d, both ends marked.
    void road(int x, int y, int d, int len) {
        for (int k = 0; k < len; k++) {
            CARAVAN_CELL& a = grid[(x + k * g_RouteSetting[d].dx) + 10 * (y + k * g_RouteSetting[d].dy)];
            a.road = u32(a.road) | 1u << d;
            CARAVAN_CELL& b = grid[(x + (k + 1) * g_RouteSetting[d].dx) + 10 * (y + (k + 1) * g_RouteSetting[d].dy)];
            b.road = u32(b.road) | 1u << ((d + 4) % 8);
        }
    }
    s32 value(int x, int y) const { return grid[x + 10 * y].value; }

    std::unique_ptr<Caravan_WORK> work;
    CARAVAN_CELL grid[100];
    std::vector<CARAVAN_EVENT_DATA> events = std::vector<CARAVAN_EVENT_DATA>(8);
    CARAVAN_ROAD_SETTING_DATA roads[8];
    cTASK task;
};

TEST_F(CaravanMap, SaveBlockLiesAtItsBytes) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.flags = 0x11;
    sv.map_clear = 0x4;
    sv.cur_map = 2;
    sv.jump_target = 7;
    sv.cell[1][0] = 3;
    sv.cell[1][1] = 9;
    caravan_set_cleared(2, 29);  // column 9, row 2
    sv.revealed[2][12] = 0x8;
    sv.result[2] = 1;
    sv.last_dir[0] = 5;
    sv.map_flags[1] = 0x6;
    sv.other_route = 0x2;
    sv.opened_route = 0x80000001u;
    const u8* base = reinterpret_cast<const u8*>(&g_Savedata_Usr);
    const std::map<int, u8> want = {
        {0x67788, 0x00}, {0x6778B, 0x11}, {0x6778D, 0x04}, {0x6778E, 2}, {0x6778F, 7},
        {0x67792, 3},    {0x67793, 9},    {0x67796 + 13 + 3, 0x20},     // cell 29: byte 3, bit 5
        {0x677BD + 26 + 12, 0x08},        {0x677E4 + 2, 1}, {0x677E7, 5},
        {0x677F0 + 3, 0x06}, {0x677F8 + 3, 0x02}, {0x677FC, 0x80}, {0x677FF, 0x01},
    };
    for (const auto& [at, v] : want) EXPECT_EQ(base[at], v) << std::hex << at;
    EXPECT_TRUE(caravan_is_cleared(2, 29));
    EXPECT_FALSE(caravan_is_cleared(1, 29));
    EXPECT_TRUE(caravan_is_revealed(3, 99));
}

TEST_F(CaravanMap, StaffRollOnlyAfterAWonFinal) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.cur_map = 3;
    sv.flags = CARAVAN_SV_ENDING;
    MenuCaravan_SetWinLose(0);
    EXPECT_EQ(sv.result[2], 0);
    EXPECT_EQ(MenuCaravan_IsStaffRoll(), 0);
    MenuCaravan_SetWinLose(1);
    EXPECT_EQ(MenuCaravan_GetWinLose(), 1);
    EXPECT_EQ(MenuCaravan_IsStaffRoll(), 1);
    sv.flags = 0;
    EXPECT_EQ(MenuCaravan_IsStaffRoll(), 0);
}

TEST_F(CaravanMap, LongRoadsGetWaypoints) {
    // 9 steps along row 0, 8 down column 0 from row 1, 4 along row 9
    cell(0, 0, 1000);
    cell(9, 0, 1000);
    road(0, 0, 0, 9);
    cell(0, 1, 1000);
    cell(0, 9, 1000);
    road(0, 1, 2, 8);
    cell(5, 9, 1000);
    road(5, 9, 0, 4);
    cell(9, 9, 1000);
    remake_settingdata();
    EXPECT_EQ(value(3, 0), 1001);
    EXPECT_EQ(value(6, 0), 1001);
    EXPECT_EQ(value(4, 0), 0);
    EXPECT_EQ(value(0, 5), 1001);
    for (int x = 6; x < 9; x++) EXPECT_EQ(value(x, 9), 0) << x;
    EXPECT_EQ(get_route_length(0, 0, 0, false), 3);
    EXPECT_EQ(get_route_length(9, 0, 4, false), 3);
    EXPECT_EQ(get_route_length(3, 0, 0, true), 3);  // ending at (3, 0) from (0, 0)
}

TEST_F(CaravanMap, WaypointOnAStraightRoadBecomesARoadSquare) {
    cell(1, 1, 1000);
    cell(2, 1, 1001);
    cell(4, 1, 1000);
    road(1, 1, 0, 3);
    // a bend keeps its waypoint
    cell(1, 5, 1000);
    cell(3, 5, 1001);
    cell(3, 7, 1000);
    road(1, 5, 0, 2);
    road(3, 5, 2, 2);
    remake_settingdata();
    EXPECT_EQ(value(2, 1), 0);
    EXPECT_EQ(value(3, 5), 1001);
    EXPECT_EQ(get_route_length(1, 1, 0, false), 3);
}

TEST_F(CaravanMap, RoadConditions) {
    cell(0, 0, 1000);
    cell(2, 0, 3);
    cell(5, 5, 4);
    road(0, 0, 0, 2);
    roads[0] = {1000, 0, 0, 1, {4, 0, 0}, 0};
    roads[1] = {3, 0, 4, 2, {3300, 0, 0}, 32};
    roads[2] = {3, 0, 0, 2, {3300, 0, 0}, 5};
    EXPECT_EQ(road_pass_chk(1000, 0, nullptr), 0);  // cell 4 is not cleared
    caravan_set_cleared(1, 55);
    EXPECT_EQ(road_pass_chk(1000, 0, nullptr), 1);
    EXPECT_EQ(road_pass_chk(1000, 1, nullptr), 1);  // no record for that direction
    EXPECT_EQ(road_pass_chk(3, 4, nullptr), 0);     // bit 32 never exists
    EXPECT_EQ(road_pass_chk(3, 0, nullptr), 0);
    g_Savedata_Usr.work_67788.opened_route = 1u << 5;
    EXPECT_EQ(road_pass_chk(3, 0, nullptr), 1);
    EXPECT_EQ(get_roaddata(3, nullptr), &roads[1]);
    EXPECT_EQ(get_roaddata(3, &roads[1]), &roads[2]);
    EXPECT_EQ(get_roaddata(3, &roads[2]), nullptr);
}

TEST_F(CaravanMap, OtherMapRoadNeedsAsManyFlagsAsItsPlace) {
    CARAVAN_ROAD_SETTING_DATA other[4] = {};
    other[0] = {5, 0, 0, 2, {3400, 3401, 0}, 1};
    other[1] = {6, 0, 0, 2, {3402, 3403, 0}, 2};
    work->road_map[2] = other;
    for (int f = 3400; f <= 3403; f++) Savedata_SetFlag(f, false);
    Savedata_SetFlag(3402, true);
    work->other_route = 0;
    EXPECT_EQ(get_roaddata_other_map(2, 0, nullptr), nullptr);  // the second needs two of its flags
    Savedata_SetFlag(3403, true);
    work->other_route = 0;
    EXPECT_EQ(get_roaddata_other_map(2, 0, nullptr), &other[1]);
    Savedata_SetFlag(3400, true);
    work->other_route = 0;
    EXPECT_EQ(get_roaddata_other_map(2, 0, nullptr), &other[0]);
    g_Savedata_Usr.work_67788.opened_route = 1u << 1;
    work->other_route = 0;
    EXPECT_EQ(get_roaddata_other_map(2, 0, nullptr), &other[1]);  // the first is opened already
    for (int f = 3400; f <= 3403; f++) Savedata_SetFlag(f, false);
}

// ---- Event chains ----

std::string step_name(TASK_STEP s) {
    static const std::map<TASK_STEP, std::string> names = {
#define CARAVAN_TASK_NAME(n) {n, #n},
        CARAVAN_TASK_LIST(CARAVAN_TASK_NAME)
#undef CARAVAN_TASK_NAME
        {Task_ControlPlayer, "Task_ControlPlayer"},
    };
    auto it = names.find(s);
    return it != names.end() ? it->second : "Task_caller";
}
// The stack in the order it runs, with a step's work when it is not 0.
std::string run_order(const cTASK& t) {
    std::string s;
    for (int i = t.top; i < t.capacity; i++) {
        if (!s.empty()) s += " ";
        s += step_name(t.entries[i].step).substr(5);
        if (t.entries[i].work != nullptr) s += "[" + std::to_string(reinterpret_cast<intptr_t>(t.entries[i].work)) + "]";
    }
    return s;
}
void caller_step(int, void*) {}

TEST_F(CaravanMap, EventChains) {
    struct Case {
        s32 kind, sub, arg3, chara;
        bool cleared, pop, force;
        bool result, first;
        const char* order;  // after the caller's step when it stays
    };
    const Case cases[] = {
        {2000, 3, 1, 0, false, true, false, true, true,
         "EffectStartMatch LoadNameTexture CharaStartMatch CommentStartMatch VsDialogueIn AskStartMatch"},
        {2000, 3, 1, 0, true, true, false, false, false, "caller"},
        {2001, 4, 0, 0, true, false, true, true, false, "VsDialogueIn AskStartReMatch caller"},
        {2002, 1, 0, 0, false, true, false, true, true,
         "EffectStartMatch LoadNameTexture CharaStartAssist CommentStartAssist[1] CommentEndAssist"},
        {2002, 2, 5, 0, true, false, true, false, false, "caller"},
        {2002, 2, 5, 0, false, true, false, true, true, "EffectStartMatch AskGetItem"},
        {2002, 2, 5, 150, false, true, false, true, true,
         "EffectStartMatch LoadNameTexture[30830] CharaStartAssist CommentStartAssist PresentAnimAssist "
         "AskGetItem CommentEndAssist"},
        {2002, 3, 2, 0, false, true, false, true, true,
         "EffectStartMatch RandomRouletteStart RandomRoulette01 RandomRoulette02 RandomRoulette03 "
         "RandomRouletteEnd RandomRouletteOut"},
        {2002, 3, 9, 150, true, true, true, true, false,
         "EffectStartMatch LoadNameTexture[30830] CharaStartAssist CommentEndAssist"},
        {2002, 4, 0, 0, true, true, true, true, false,
         "EffectStartMatch PreStartConditionShuffle WaitStartConditionShuffle StartConditionShuffle"},
        {2002, 5, 0, 0, false, true, false, true, true,
         "EffectStartMatch StartConditionUp ChangeConditionUp EffectConditionUp DispConditionUp"},
        {2002, 6, 2, 0, false, true, false, false, false, "caller"},
        {2002, 6, 2, 0, false, false, true, true, false, "AskJumpMap caller"},
        {2002, 6, 0, 0, false, false, true, false, false, "caller"},
        {2002, 7, 2, 0, false, true, false, true, true, "EffectStartMatch AskStopRoute"},
        {2002, 7, 1, 0, false, true, false, true, true, "EffectStartMatch DispOpenRoute AskOpenRoute"},
        {2002, 7, 1, 0, false, false, true, false, false, "caller"},
        {2002, 9, 0, 0, false, true, false, true, false, "caller"},
        {2003, 0, 0, 0, false, true, false, false, false, "caller"},
    };
    g_Savedata_Usr.work_67788.other_route = 0x2;  // one other-map route
    be<s32> names[6] = {0, 0, 150, 30830, 0, 0};
    work->name_tex = names;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.sub) + " chara " + std::to_string(c.chara) +
                     (c.cleared ? " cleared" : "") + (c.pop ? " pop" : "") + (c.force ? " force" : ""));
        std::memset(&g_Savedata_Usr.work_67788.cleared, 0, sizeof g_Savedata_Usr.work_67788.cleared);
        events[1] = CARAVAN_EVENT_DATA{};
        events[1].kind = c.kind;
        events[1].sub = c.sub;
        events[1].arg3 = c.arg3;
        events[1].chara = c.chara;
        cell(4, 2, 1);
        if (c.cleared) caravan_set_cleared(1, 24);
        task.Clear();
        task.Push(caller_step, nullptr);
        work->flag = CARAVAN_FLAG_ARMED;
        EXPECT_EQ(AnalyzeEvent(4, 2, c.pop, c.force), c.result);
        EXPECT_EQ(run_order(task), c.order);
        EXPECT_EQ((work->flag & CARAVAN_FLAG_FIRST_VISIT) != 0, c.first);
        EXPECT_EQ(work->flag & CARAVAN_FLAG_ARMED, 0u);
    }
    // without the armed flag nothing runs
    task.Clear();
    work->flag = 0;
    EXPECT_FALSE(AnalyzeEvent(4, 2, false, true));
    EXPECT_TRUE(task.IsEmpty());
}

}  // namespace

namespace {

// The program on the sample disc: a map entered afresh or on a return, and the next program.
class CaravanProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(boot_once()); }
    void SetUp() override {
        app_wk.gwork_top = app_wk.gwork_reset;
        std::memset(&g_Savedata_Usr.work_67788, 0, sizeof g_Savedata_Usr.work_67788);
    }
    void TearDown() override {
        MenuCaravan_Term();
        app_wk.flag &= ~APPF_MCHG;
        g_taskMCHG.Clear();
    }
    void enter(int map, int entry) {
        g_Savedata_Usr.work_67788.cur_map = u8(map);
        cur_maph = 492;
        cur_mapl = entry;
        MenuCaravan_Init();
        MenuCaravan_RESLoad();
        MenuCaravan_PreStart();
    }
};

TEST_F(CaravanProgram, FreshEntryStartsMapOneOnTheStartPoint) {
    enter(0, 0);
    ASSERT_NE(gpCaravan_Work, nullptr);
    EXPECT_EQ(g_Savedata_Usr.work_67788.cur_map, 1);
    EXPECT_EQ(u32(g_Savedata_Usr.work_67788.flags) & 0x11, 0x10u);
    EXPECT_EQ(gpCaravan_Work->player_cell[0], 1);
    EXPECT_EQ(gpCaravan_Work->player_cell[1], 8);
    EXPECT_EQ(run_order(*gpCaravan_Work->task), "WaitFadeIn StartCamera StartCameraWait StartSprite ControlPlayer");
    // pan limits from the map's type 2 and 3 records; type 4 widens only on 4:3
    const s32* l = gpCaravan_Work->limit;
    EXPECT_EQ(std::vector<s32>(l, l + 4), (std::vector<s32>{-5, 15, 15, -5}));
    EXPECT_EQ(gpCaravan_Work->limit2[0], klvwk.wide ? -10 : -13);
}

TEST_F(CaravanProgram, ReturnKeepsTheMapAndHandlesTheResult) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.cell[0][0] = 8;  // the goal match of map 1
    sv.cell[0][1] = 1;
    sv.result[0] = 1;
    enter(1, 1);
    EXPECT_EQ(sv.cur_map, 1);
    EXPECT_TRUE(Savedata_IsCaravanMapClear(1));
    EXPECT_TRUE(gpCaravan_Work->flag & CARAVAN_FLAG_MAP_CLEARED);
    EXPECT_EQ(run_order(*gpCaravan_Work->task), "WaitFadeIn ReturnCaravan ControlPlayer");
    MenuCaravan_Term();
    enter(1, 1);  // a second return clears nothing again
    EXPECT_FALSE(gpCaravan_Work->flag & CARAVAN_FLAG_MAP_CLEARED);
}

TEST_F(CaravanProgram, NextProgramByTheEventUnderTheMarker) {
    fronttest::ProgramLog log;
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.map_flags[0] = CARAVAN_MAP_POS_VALID;
    struct Case {
        int x, y;
        const char* want;
    } cases[] = {{5, 8, "(2,27)"}, {1, 5, "(5,6)"}, {9, 5, "(492,2)"}, {5, 5, ""}};
    g_CaravanData = CARAVAN_MATCH_DATA{18, 1, 2, 6, 0, 1, 150};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        sv.cell[0][0] = s8(c.x);
        sv.cell[0][1] = s8(c.y);
        enter(1, 0);
        log.clear();
        app_wk.flag &= ~APPF_MCHG;
        g_taskMCHG.Clear();
        setup_select();
        EXPECT_EQ(log.str(), c.want);
        if (std::string(c.want) == "(2,27)") {
            EXPECT_EQ(log.last().flags, 11);
            EXPECT_EQ(match_setting.game_mode, 7);
            EXPECT_EQ(match_setting.special_opponent, 1);
        }
        MenuCaravan_Term();
    }
    sv.cell[0][0] = 1;
    sv.cell[0][1] = 8;
    enter(1, 0);
    EXPECT_DEATH(setup_select(), "Faild caravan next map \\[0\\]");
}

}  // namespace
