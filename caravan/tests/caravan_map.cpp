// The caravan's save block against its byte layout, the map's road tests and waypoint pass, and the
// chains of task steps that the event analysis pushes, on small hand-made maps.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "app/savedata.h"
#include "caravan/caravan.h"
#include "caravan/caravan_task.h"
#include "caravan/caravan_work.h"
#include "caravan/tests/caravan_fixture.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "platform/enc/enc.h"
#include "platform/endian.h"
#include "match/MatchSetting.h"
#include "scene/tests/front_testing.h"
#include "ui/SprAnim.h"
#include "app/nc6uty_sprt.h"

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
        work = caravantest::freshWork(grid);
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

// A text of the message tables (Shift-JIS) as UTF-8.
std::string utf8(const char* sjis) {
    u16 wide[512];
    s32 n = 512, len = s32(std::strlen(sjis));
    ENCConvertStringSjisToUnicode(wide, &n, reinterpret_cast<const u8*>(sjis), &len);
    std::string out;
    for (s32 i = 0; i < n; i++) {
        const u32 c = wide[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The map's help texts name the buttons the map reads for user 0's controller: the remote held
// alone, with a Nunchuk and with a Classic Controller.
TEST_F(CaravanMap, TheMapsHelpNamesTheButtonsOfEachController) {
    const int saved = extension_typ[0];
    const auto name = [](u32 mask, int ext) -> std::string {
        if (ext == 2) {
            for (const auto& [m, n] : {std::pair<u32, const char*>{PAD_A, "ａ"}, {PAD_B, "ｂ"}, {PAD_X, "ｘ"}, {PAD_Y, "ｙ"}})
                if (mask == m) return n;
        }
        for (const auto& [m, n] : {std::pair<u32, const char*>{PAD_A, "Ａ"}, {PAD_B, "Ｂ"}, {PAD_ONE, "１"}, {PAD_TWO, "２"},
                                   {PAD_C, "Ｃ"}, {PAD_Z, "Ｚ"}})
            if (mask == m) return n;
        return "?";
    };
    for (int ext : {0, 1, 2}) {
        SCOPED_TRACE(ext);
        extension_typ[0] = ext;
        const auto key = [&](int btn) { return name(appButtonMask(btn, ext), ext); };
        const std::string walk = utf8(MESSGet(1, caravan_pad_help(2626))), panel = utf8(MESSGet(1, caravan_pad_help(2631))),
                          bird = utf8(MESSGet(1, caravan_pad_help(2630)));
        for (const std::string& want : {key(BTN_OK) + "：イベント", key(BTN_CANCEL) + "：部室へ", key(BTN_SETTING) + "：メニュー",
                                        key(BTN_STATUS) + "：全体マップ"}) {
            EXPECT_NE(walk.find(want), std::string::npos) << want << " in " << walk;
            EXPECT_NE(utf8(MESSGet(1, caravan_pad_help(2627))).find(want), std::string::npos) << want;
        }
        for (const std::string& want : {key(BTN_OK) + "：必殺技", key(BTN_STATUS) + "：キズナ", key(BTN_SETTING) + "：入れかえ",
                                        key(BTN_CANCEL) + "：もどる"})
            EXPECT_NE(panel.find(want), std::string::npos) << want << " in " << panel;
        EXPECT_NE(bird.find(key(BTN_STATUS) + "ボタン／" + key(BTN_CANCEL) + "ボタン"), std::string::npos) << bird;
        // the map select turns with left and right only
        EXPECT_EQ(utf8(MESSGet(1, caravan_pad_help(2813))).find("ポインタ"), std::string::npos);
        EXPECT_NE(utf8(MESSGet(1, caravan_pad_help(2813))).find("←→"), std::string::npos);
        for (int id : {2628, 2629})
            EXPECT_NE(utf8(MESSGet(1, caravan_pad_help(id))).find(key(BTN_OK) + "ボタンで決定"), std::string::npos) << id;
        // the tips after the last map: the event and the menu on their buttons, walking on the stick
        // with a Nunchuk and on the cross key otherwise
        EXPECT_EQ(utf8(MESSGet(1, caravan_pad_help(4813))), key(BTN_OK) + "ボタンで");
        EXPECT_EQ(utf8(MESSGet(1, caravan_pad_help(4815))), key(BTN_SETTING) + "ボタンで");
        EXPECT_EQ(utf8(MESSGet(1, caravan_pad_help(4811))), ext == 1 ? "スティックで" : "十字ボタンで");
    }
    extension_typ[0] = saved;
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
        CARAVAN_ASSIST_TASK_LIST(CARAVAN_TASK_NAME) CARAVAN_ITEM_TASK_LIST(CARAVAN_TASK_NAME)
        CARAVAN_CONDITION_TASK_LIST(CARAVAN_TASK_NAME) CARAVAN_GATE_TASK_LIST(CARAVAN_TASK_NAME)
#undef CARAVAN_TASK_NAME
#define CARAVAN_MAP_STEP(n) {n, #n},
        CARAVAN_MAP_STEP(Task_ControlPlayer) CARAVAN_MAP_STEP(Task_TurnMovePlayer) CARAVAN_MAP_STEP(Task_StopPlayer)
        CARAVAN_MAP_STEP(Task_WaitFadeIn) CARAVAN_MAP_STEP(Task_StartCamera) CARAVAN_MAP_STEP(Task_StartCameraWait)
        CARAVAN_MAP_STEP(Task_StartSprite) CARAVAN_MAP_STEP(Task_CaravanTips) CARAVAN_MAP_STEP(Task_AdjustCamera)
        CARAVAN_MAP_STEP(Task_BirdViewCamera) CARAVAN_MAP_STEP(Task_EffectStartMatch) CARAVAN_MAP_STEP(Task_LoadNameTexture)
        CARAVAN_MAP_STEP(Task_CharaStartMatch) CARAVAN_MAP_STEP(Task_CommentStartMatch) CARAVAN_MAP_STEP(Task_VsDialogueIn)
        CARAVAN_MAP_STEP(Task_VsDialogueOut) CARAVAN_MAP_STEP(Task_CameraStartWait) CARAVAN_MAP_STEP(Task_CameraStartMatch)
        CARAVAN_MAP_STEP(Task_AskStartMatch) CARAVAN_MAP_STEP(Task_AskStartReMatch) CARAVAN_MAP_STEP(Task_AskJumpMap)
        CARAVAN_RETURN_TASK_LIST(CARAVAN_MAP_STEP) CARAVAN_ROUTE_TASK_LIST(CARAVAN_MAP_STEP)
#undef CARAVAN_MAP_STEP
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
        // what a program change releases: the effect projects registered from the work pool above all,
        // which the next test's pool reuses
        cleanup_data();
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
    EXPECT_EQ(gpCaravan_Work->limit2[0], klvwk.wide ? 5 : 2);
    // the duel of mini-game 9 has its two icons in entry 8
    EXPECT_EQ(gpCaravan_Work->duel_icon[0][8], TEXGetTPageToFlab(30838));
    EXPECT_EQ(gpCaravan_Work->duel_icon[1][8], TEXGetTPageToFlab(30847));
    EXPECT_GE(gpCaravan_Work->duel_icon[0][8], 0);
    EXPECT_EQ(gpCaravan_Work->duel_icon[0][0], 0);
}

// Every match and duel of the sample maps opens with a comment of its own in the versus balloon; the
// first map's make players scoutable; each map names its next goal in the NEXT box; every item an
// event hands out has a name.
TEST_F(CaravanProgram, EveryMatchAndDuelHasItsStartCommentAndTheFirstMapsOfferScouts) {
    for (int map = 1; map <= 3; map++) {
        SCOPED_TRACE(map);
        enter(map, 0);
        const Caravan_WORK* w = gpCaravan_Work;
        ASSERT_NE(w, nullptr);
        int met = 0;
        for (u32 e = 1; e < w->event_num; e++) {
            const CARAVAN_EVENT_DATA& ev = w->event[e];
            if (ev.kind == CARAVAN_EV_OTHER && ev.sub == CARAVAN_SUB_ITEM) {
                // the pop-up names what is handed out (the key too)
                const s32 item = ev.arg3;
                ASSERT_LT(item, s32(w->item_num)) << "event " << e;
                const u8* rec = static_cast<const u8*>(w->item_tbl) + 12 * item;
                EXPECT_NE(MESSGet(1, s16(get_be16(rec)))[0], 0) << "item " << item;
            }
            if (ev.kind != CARAVAN_EV_MATCH && ev.kind != CARAVAN_EV_DUEL) continue;
            met++;
            EXPECT_GT(s32(ev.text9), 0) << "event " << e;
            EXPECT_NE(MESSGet(1, s32(ev.text9))[0], 0) << "event " << e;
            // the first map's wins offer the scouting menu its first players (but the match against
            // the side the new club's members come from)
            if (map == 1 && s32(ev.team) != 1) EXPECT_NE(s32(ev.scout[0]), 0) << "event " << e;
        }
        EXPECT_GT(met, 0);
        // the NEXT box names where to go
        EXPECT_GT(w->next_goal, 0);
        EXPECT_NE(MESSGet(1, w->next_goal)[0], 0);
        MenuCaravan_Term();
        cleanup_data();
        app_wk.gwork_top = app_wk.gwork_reset;
    }
}

// The club room's signboard comes with save flag 1, the flag a caravan win over team 1 sets: the
// first map offers that match on the road from its start, so a new club can earn it.
TEST_F(CaravanProgram, TheFirstMapOffersTheMatchWhoseWinOpensTheSignboard) {
    enter(0, 0);
    ASSERT_NE(gpCaravan_Work, nullptr);
    std::string found;
    for (int y = 0; y < CARAVAN_GRID; y++)
        for (int x = 0; x < CARAVAN_GRID; x++)
            if (const CARAVAN_EVENT_DATA* e = caravan_cell_event(x, y))
                if (s32(e->kind) == CARAVAN_EV_MATCH && s32(e->team) == 1) found += std::to_string(x) + "," + std::to_string(y) + " ";
    EXPECT_EQ(found, "5,8 ") << "the first match east of the start";
}

TEST_F(CaravanProgram, ASecondVisitShowsNoShots) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.map_flags[0] = CARAVAN_MAP_START_SEEN;
    enter(1, 0);
    ASSERT_NE(gpCaravan_Work, nullptr);
    EXPECT_EQ(run_order(*gpCaravan_Work->task), "WaitFadeIn StartSprite ControlPlayer");
    EXPECT_FALSE(gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT);
}

TEST_F(CaravanProgram, TheSwitchShowsTheShotsOnEveryVisit) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.map_flags[0] = CARAVAN_MAP_START_SEEN;
    // bit 0x100 of the caravan switch word
    ASSERT_GT(app_wk.game_param_num, CARAVAN_PRM_SWITCH);
    u8* word = const_cast<u8*>(app_wk.game_param) + 4 * CARAVAN_PRM_SWITCH;
    const u8 kept = word[2];
    word[2] |= 0x01;  // big-endian: bit 0x100
    enter(1, 0);
    word[2] = kept;
    EXPECT_EQ(run_order(*gpCaravan_Work->task), "WaitFadeIn StartCamera StartCameraWait StartSprite ControlPlayer");
    EXPECT_TRUE(gpCaravan_Work->flag & CARAVAN_FLAG_START_WAIT);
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

namespace {

// The room team as the save holds it: (player, position, flags) per member.
struct Member {
    s32 id, pos, flags;
};
void set_room(std::initializer_list<Member> ms) {
    SV_TEAM_INFO& t = g_Savedata_Usr.team;
    for (SV_TEAM_MEMBER& m : t.member) m = SV_TEAM_MEMBER{};
    int i = 0;
    for (const Member& m : ms) {
        t.member[i].player = u32(m.id);
        t.member[i].number = 10 + i;
        t.member[i].position = m.pos;
        t.member[i].flags = m.flags;
        i++;
    }
}
// Player ids of the sample, split by whether they are supporters.
std::vector<s32> players(bool supporter, size_t n) {
    std::vector<s32> out;
    for (s32 id = 1; id <= PLYDEF_ID_MAX && out.size() < n; id++) {
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        if (d != nullptr && s32(d->ply_id) == id && (ChkPlyIDToSupporter(id) != 0) == supporter) out.push_back(id);
    }
    return out;
}

TEST_F(CaravanProgram, SupportersTakeNoSlotAndAReturnKeepsTheMap) {
    SV_TEAM_INFO saved = g_Savedata_Usr.team;
    const std::vector<s32> p = players(false, 3), sup = players(true, 1);
    ASSERT_EQ(p.size(), 3u);
    ASSERT_EQ(sup.size(), 1u);
    set_room({{p[0], 0, 0}, {sup[0], 5, 0}, {p[1], 5, 0x8}, {p[2], 6, 0}});
    g_Savedata_Usr.work_67788.cur_map = 2;
    cur_mapl = 1;
    MenuCaravan_Init();
    EXPECT_EQ(g_Savedata_Usr.work_67788.cur_map, 2);
    EXPECT_EQ(gpCaravan_Work->map, 2);
    const PLAYER_DEF* l = PlyDefSideList(0);
    EXPECT_EQ(s32(l[0].ply_id), p[0]);
    EXPECT_EQ(s32(l[1].ply_id), p[1]);
    EXPECT_EQ(u32(l[1].flags) & PLYDEF_SHOW_MARK, PLYDEF_SHOW_MARK);  // the lead player
    EXPECT_EQ(s32(l[2].ply_id), p[2]);
    EXPECT_EQ(s32(l[3].ply_id), 0);
    // the master item table, for the roster panel and the item events
    ASSERT_NE(app_wk.shop_sec[0], nullptr);
    EXPECT_EQ(gpCaravan_Work->item_tbl, app_wk.shop_sec[0]);
    EXPECT_EQ(gpCaravan_Work->item_num, app_wk.shop_num[0]);
    EXPECT_GT(gpCaravan_Work->item_num, 24);
    g_Savedata_Usr.team = saved;
}

TEST_F(CaravanProgram, MatchAgainstTheOwnClubAndDuelSides) {
    fronttest::ProgramLog log;
    SV_TEAM_INFO saved = g_Savedata_Usr.team;
    const s16 club = g_Savedata_Usr.emblem;
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.map_flags[0] = CARAVAN_MAP_POS_VALID;
    // the match cell of map 1 (5, 8) against team 18, the room team being club 18 in its first kit
    sv.cell[0][0] = 5;
    sv.cell[0][1] = 8;
    g_Savedata_Usr.team.head0 = u16(g_Savedata_Usr.team.head0 & ~1u);
    g_Savedata_Usr.flag = 0x2;
    g_CaravanData = CARAVAN_MATCH_DATA{18, 1, 3, 0, 0, 0, 0};
    enter(1, 0);
    setup_select();
    const int own = match_setting.team[0].team_id;
    if (MatchSetting_ChkSameTeam(own, 18)) EXPECT_EQ(match_setting.team[1].uniform, 1 - match_setting.team[0].uniform);
    EXPECT_EQ(match_setting.team[1].team_id, 18);
    EXPECT_EQ(match_setting.cpu_level, 3);
    EXPECT_EQ(match_setting.stadium_row, MatchSetting_GetTeamToStadium(18));
    EXPECT_EQ(match_setting.rule_flags & 0x200, 0x200);
    EXPECT_EQ(log.str(), "(2,27)");
    MenuCaravan_Term();
    app_wk.flag &= ~APPF_MCHG;
    g_taskMCHG.Clear();

    // a duel: keepers by the rules, entry numbers from 82
    const std::vector<s32> p = players(false, 5);
    ASSERT_EQ(p.size(), 5u);
    set_room({{p[0], 0, 0x1}, {p[1], 0, 0}, {p[2], 0, 0}, {p[3], 7, 0x8}, {p[4], 8, 0}});
    sv.cell[0][0] = 1;  // the duel cell (1, 5)
    sv.cell[0][1] = 5;
    g_CaravanData = CARAVAN_MATCH_DATA{3, 0, 0, 8, 2, 3, p[4]};
    g_Savedata_Usr.emblem = 1;
    log.clear();
    enter(1, 0);
    setup_select();
    EXPECT_EQ(log.str(), "(5,8)");
    EXPECT_EQ(log.last().flags, 11);
    const PLAYER_DEF* l = PlyDefSideList(0);
    for (int k = 0; k < 5; k++) EXPECT_EQ(s32(l[k].serial), 82 + k) << k;
    EXPECT_EQ(s32(l[1].position), 0);  // the first keeper without the bench flag
    EXPECT_EQ(s32(l[0].position), 0);  // the benched keeper keeps its own position word
    EXPECT_EQ(match_setting.team[0].player[3].ply_id, p[3]);
    const PLAYER_DEF* l1 = PlyDefSideList(1);
    EXPECT_EQ(s32(l1[0].ply_id), p[4]);
    EXPECT_EQ(s32(l1[0].serial), 100);
    EXPECT_EQ(s32(l1[0].team_id), 3);
    EXPECT_EQ(MatchSetting_GetCharacter(1, 0), 1);  // side 1 with the opposing character
    EXPECT_EQ(MatchSetting_GetCharacter(1, 1), 3);
    g_Savedata_Usr.team = saved;
    g_Savedata_Usr.emblem = club;
    g_Savedata_Usr.flag = 0;
}

TEST_F(CaravanProgram, LostReturnStepsBackUnlessARematch) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.cell[0][0] = 5;
    sv.cell[0][1] = 8;
    sv.last_dir[0] = 2;  // the reverse is direction 6, at angle pi/2: 1.5 back along -x
    sv.result[0] = 0;
    enter(1, 1);
    const f32 x0 = gpCaravan_Work->player_pos[0], y0 = gpCaravan_Work->player_pos[1];
    MenuCaravan_Term();
    sv.map_flags[0] = CARAVAN_MAP_REMATCH;
    enter(1, 1);
    const f32 x1 = gpCaravan_Work->player_pos[0], y1 = gpCaravan_Work->player_pos[1];
    EXPECT_NEAR(x1 - x0, 1.5f, 1e-4f);
    EXPECT_NEAR(y1 - y0, 0.0f, 1e-4f);
    EXPECT_NEAR(klvwk.cam_trg[0], x1, 1e-4f);
}

TEST_F(CaravanProgram, MapJumpArrivesOnItsTargetOrTheStart) {
    SV_CARAVAN& sv = g_Savedata_Usr.work_67788;
    sv.jump_target = 3;  // map 1's jump cell (9, 5)
    enter(1, 2);
    EXPECT_EQ(gpCaravan_Work->player_cell[0], 9);
    EXPECT_EQ(gpCaravan_Work->player_cell[1], 5);
    EXPECT_EQ(run_order(*gpCaravan_Work->task), "WaitFadeIn ReturnCaravan ControlPlayer");
    MenuCaravan_Term();
    sv.jump_target = 77;  // no such cell
    enter(1, 2);
    EXPECT_EQ(gpCaravan_Work->player_cell[0], 1);
    EXPECT_EQ(gpCaravan_Work->player_cell[1], 8);
}

TEST_F(CaravanProgram, MarkerModelsAndRoadPieces) {
    enter(2, 0);
    struct Case {
        int x, y;
        const char* name;
        int file;
        bool clears;
    } cases[] = {
        {0, 4, "point00", 0, true},   // the start
        {3, 0, "point10", 5, true},   // a waypoint of the nine-step road
        {9, 9, "point02", 2, false},  // the goal match
        {0, 0, "point04", 4, true},   // a map jump
        {5, 4, "point04", 4, false},  // a condition up
        {9, 0, "point01", 1, false},  // a match
        {1, 1, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        std::memset(&g_Savedata_Usr.work_67788.cleared, 0, sizeof g_Savedata_Usr.work_67788.cleared);
        int k = -1;
        const char* n = caravan_marker_model(c.x, c.y, &k);
        EXPECT_EQ(n == nullptr ? std::string("-") : std::string(n), c.name == nullptr ? "-" : c.name) << c.x << c.y;
        EXPECT_EQ(k, c.file) << c.x << c.y;
        EXPECT_EQ(caravan_is_cleared(2, c.x + 10 * c.y), c.clears) << c.x << c.y;
    }
    struct Piece {
        int d, len, file;
        const char *normal, *arrow;
    } pieces[] = {{1, 3, 6, "route12", "arrow06"}, {0, 2, 1, "route01", "arrow01"}, {0, 4, 3, "route03", "arrow03"},
                  {5, 4, 7, "route13", "arrow07"}, {2, 5, 0, "route00", "arrow00"}, {3, 1, 4, "route10", "arrow04"}};
    for (const Piece& p : pieces) {
        int k = -1;
        const char *n = nullptr, *a = nullptr;
        caravan_piece(p.d, p.len, &k, &n, &a);
        EXPECT_EQ(k, p.file) << p.d << p.len;
        EXPECT_STREQ(n, p.normal);
        EXPECT_STREQ(a, p.arrow);
    }
    // the road south of the team 18 match is closed until another map opens bit 1; the goal
    // match against team 24 stays hidden until revealed
    g_Savedata_Usr.work_67788.revealed[1][9 >> 3] = u8(1u << (9 & 7));  // the team 18 match shown
    EXPECT_TRUE(caravan_route_hidden(9, 0, 2));
    g_Savedata_Usr.work_67788.opened_route = 0x2;
    EXPECT_FALSE(caravan_route_hidden(9, 0, 2));
    EXPECT_TRUE(caravan_route_hidden(9, 9, 4));
    g_Savedata_Usr.work_67788.revealed[1][99 >> 3] = u8(1u << (99 & 7));
    EXPECT_FALSE(caravan_route_hidden(9, 9, 4));
}

TEST_F(CaravanProgram, PanLimitsWidenOnlyOnNarrowScreens) {
    enter(1, 0);
    const s8 wide = klvwk.wide;
    klvwk.wide = 1;
    caravan_set_limits();
    EXPECT_EQ(std::vector<s32>(gpCaravan_Work->limit2, gpCaravan_Work->limit2 + 4), (std::vector<s32>{5, -5, 40, -40}));
    klvwk.wide = 0;
    caravan_set_limits();
    EXPECT_EQ(std::vector<s32>(gpCaravan_Work->limit2, gpCaravan_Work->limit2 + 4), (std::vector<s32>{2, -5, 43, -40}));
    klvwk.wide = wide;
}

}  // namespace

namespace {

TEST_F(CaravanProgram, CellCharactersAndSupporters) {
    const std::vector<s32> p = players(false, 1), sup = players(true, 1);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_EQ(sup.size(), 1u);
    enter(1, 0);
    Caravan_WORK* w = gpCaravan_Work;
    CARAVAN_EVENT_DATA& duel = w->event[4];  // the duel on (1, 5)
    duel.chara = p[0];
    CARAVAN_EVENT_DATA& match = w->event[1];  // the match on (5, 8)
    match.chara = 0;
    caravan_load_cell_charas(w);
    EXPECT_EQ(s32(w->marker[5][1].def.ply_id), p[0]);
    EXPECT_EQ(s32(w->marker[8][5].def.ply_id), 0) << "a match without a character";
    duel.chara = sup[0];
    EXPECT_DEATH(caravan_load_cell_charas(w), "Faild set marker character \\[" + std::to_string(sup[0]) + "\\]");
}

}  // namespace

namespace {

// What each map's loads bring: the appearing teams' players for the teams the map's matches face,
// the four start shots of its scene file, the prizes of its item games and the sprite players.
TEST_F(CaravanProgram, LoadsByMap) {
    for (int map = 1; map <= 3; map++) {
        SCOPED_TRACE(map);
        enter(map, 0);
        Caravan_WORK* w = gpCaravan_Work;
        ASSERT_NE(w, nullptr);
        u32 faced = 0;
        for (u32 e = 1; e < w->event_num; e++)
            for (int i = 0; i < 4; i++)
                if (s32(w->event[e].kind) == CARAVAN_EV_MATCH && s32(w->event[e].team) == CARAVAN_APPEAR::nAppearTeam[i])
                    faced |= 1u << i;
        EXPECT_EQ(CARAVAN_APPEAR::nAppearFlag[map - 1], faced);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(w->spr[CARAVAN_SPR_APPEAR + i] != nullptr, (faced >> i & 1) != 0) << "appearing team " << i;
        for (int i = CARAVAN_SPR_START; i < CARAVAN_SPR_APPEAR; i++) {
            ASSERT_NE(w->spr[i], nullptr) << "player " << i;
            EXPECT_TRUE(w->spr[i]->HasParts()) << "player " << i;
        }
        EXPECT_EQ(w->spr[CARAVAN_SPR_CONDITION]->sSlotNum, 60);
        for (int i = 0; i < 4; i++) EXPECT_NE(w->scn_anm[i], nullptr) << "start shot " << i;
        EXPECT_EQ(w->scn_anm_frames, 180);
        EXPECT_GT(w->random_item_num, 0u);
        EXPECT_GE(w->ui_tex, 0);
        MenuCaravan_Term();
    }
}

// The map select names each map as its background record does, and the title bar, which draws
// its picture whole, has the interface picture (30349) to itself: no sprite set of the caravan
// draws on it.
TEST_F(CaravanProgram, TheMapSelectsNamesAndTitlePicture) {
    for (int map = 1; map <= 3; map++) {
        SCOPED_TRACE(map);
        enter(map, 0);
        const Caravan_WORK* w = gpCaravan_Work;
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(MESSGet(1, 2840 + map), MESSGet(1, s32(w->bg[map].name_text)));
        MenuCaravan_Term();
    }
    for (int set = 1812; set <= 1890; set++) {
        const be<s32>* l = TEXListGet(set);
        for (int i = 1; l[0] != 0 && l[i] != 0; i++) EXPECT_NE(s32(l[i]), 30349) << "set " << set;
    }
    for (int set : CARAVAN_APPEAR::nAppearSSA) {
        const be<s32>* l = TEXListGet(set);
        for (int i = 1; l[0] != 0 && l[i] != 0; i++) EXPECT_NE(s32(l[i]), 30349) << "set " << set;
    }
}

}  // namespace

namespace {

// A face row of the condition panel: the panel's frame, the face and the condition mark moved by the
// row's place, the mark by the player's saved condition bits (0x1 the third mark, 0x2 the first, else the
// second), and an empty row for no player.
TEST_F(CaravanProgram, FaceRowsOfTheConditionPanel) {
    const std::vector<s32> p = players(false, 1);
    ASSERT_EQ(p.size(), 1u);
    enter(1, 0);
    Caravan_WORK* w = gpCaravan_Work;
    ASSERT_NE(w->panel_lo, nullptr);
    PLAYER_DEF def = *GetPlayerDefMaster(p[0]);
    def.face_tex = 200;
    SAVEDATA_PLAYER* sv = Savedata_getPlayerData(p[0]);
    ASSERT_NE(sv, nullptr);
    const u32 keep = sv->flag;
    const struct {
        u32 bits;
        int cut;
    } cases[] = {{0x1, 92}, {0x3, 92}, {0x2, 90}, {0x0, 91}};
    for (const auto& c : cases) {
        sv->flag = (keep & ~3u) | c.bits;
        make_face_spr(3, &def, 40, 100);
        const CARAVAN_FACE_ROW& r = w->face_row[3];
        ASSERT_EQ(r.used, 1);
        PRIM_SPR want{};
        set_tcut_to_uv(&w->panel_cut[3][c.cut], &want, 0);
        EXPECT_EQ(r.prim[3].uv[0][0], want.uv[0][0]) << c.bits;
        EXPECT_EQ(r.prim[3].uv[0][1], want.uv[0][1]) << c.bits;
        EXPECT_EQ(r.prim[3].layer, 3855);
    }
    sv->flag = keep;
    const STRUC_LAYOUT& frame = w->panel_lo[27];
    const STRUC_LAYOUT& mark = w->panel_lo[30];
    const CARAVAN_FACE_ROW& r = w->face_row[3];
    EXPECT_EQ(r.prim[0].pos[0][0], s16(frame.x) + 40);
    EXPECT_EQ(r.prim[0].pos[0][1], s16(frame.y) + 100);
    // the mark goes with its face, a visible picture inside the plate's frame
    EXPECT_EQ(r.prim[3].pos[0][0], s16(mark.x) + 40);
    EXPECT_EQ(r.prim[3].pos[0][1], s16(mark.y) + 100);
    EXPECT_GT(r.prim[3].pos[1][0], 8) << "its width";
    EXPECT_GT(r.prim[3].pos[1][1], 8) << "its height";
    EXPECT_LE(r.prim[3].pos[0][0] + r.prim[3].pos[1][0], r.prim[0].pos[0][0] + r.prim[0].pos[1][0]) << "inside the frame";
    EXPECT_LE(r.prim[3].pos[0][1] + r.prim[3].pos[1][1], r.prim[0].pos[0][1] + r.prim[0].pos[1][1]);
    EXPECT_EQ(r.prim[1].tex, 200);
    EXPECT_EQ(r.prim[2].tex, 200);
    EXPECT_EQ(r.prim[1].layer, 3853);
    EXPECT_EQ(r.prim[0].col, 0x80808080u);
    def.ply_id = 0;
    make_face_spr(3, &def, 0, 0);
    EXPECT_EQ(w->face_row[3].used, 0);
}

// A character model stays in use while the map character or a cell's character shows it.
TEST_F(CaravanProgram, ModelInUseByTheMapOrACell) {
    const std::vector<s32> p = players(false, 2);
    ASSERT_EQ(p.size(), 2u);
    SV_TEAM_INFO saved = g_Savedata_Usr.team;
    set_room({{p[0], 0, 0x8}});
    enter(1, 0);
    Caravan_WORK* w = gpCaravan_Work;
    // a player whose model neither the lead nor a cell shows (the sample's players share one
    // model: this one gets its own for the test)
    const s32 other = p[1];
    auto* master = const_cast<PLAYER_DEF*>(GetPlayerDefMaster(other));
    const s32 keep_model = master->face_mdl[0];
    master->face_mdl[0] = s32(GetPlayerDefMaster(p[0])->face_mdl[0]) + 1;
    EXPECT_TRUE(chk_mdl_use(p[0], true));
    EXPECT_FALSE(chk_mdl_use(p[0], false));
    EXPECT_FALSE(chk_mdl_use(other, true));
    w->marker[2][7].def = *GetPlayerDefMaster(other);
    EXPECT_TRUE(chk_mdl_use(other, false));
    w->marker[2][7].def.ply_id = 0;
    EXPECT_FALSE(chk_mdl_use(other, false)) << "a cleared cell shows nobody";
    master->face_mdl[0] = keep_model;
    g_Savedata_Usr.team = saved;
}

}  // namespace
