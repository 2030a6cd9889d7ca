// The game set: its slots by result, the digits by score, the wait for the decision and the result
// music, and the greetings of an online match through the offline stand-in.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/mchg.h"
#include "app/mess.h"
#include "app/sound.h"
#include "app/task.h"
#include "library/tests/snd_testing.h"
#include "library/wii_thread.h"
#include "platform/os/os.h"
#include "match/gui_gameset.h"
#include "match/match_gui.h"
#include "match/matchmgr.h"
#include "match/tests/gui_testing.h"
#include "ui/tests/ssad_testing.h"
#include "wifi/wifi.h"

namespace {

using namespace GAMESET;

constexpr u32 APPF_NO_EMBLEM_LOAD = 0x10000000;
constexpr u32 PAD_A = 0x800;  // a greeting of kind 1 (and not the decide button of the tests' pad)

class GuiGameSet : public guitest::GuiTest {
protected:
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        // the large emblems' pages 82 and 100 exist
        klvsys.tex_num = 160;
        klvTexInit(klvMemGet(0x40000, 32, 0));
        MCHGInit();
        // every texture list empty
        constexpr int kLists = 2000;
        auto* empty = static_cast<u8*>(klvMemGet(8, 32, 0));
        std::memset(empty, 0, 8);
        lists = static_cast<u8*>(klvMemGet(4 * kLists, 32, 0));
        for (int i = 0; i < kLists; i++) put_be32(lists + 4 * i, klvAddr(empty));
    }
    static inline u8* lists = nullptr;
    void SetUp() override {
        GuiTest::SetUp();
        wifi_standin_reset();
        app_wk.wifi_flag = 0;
        // nothing to load: the thread only runs and ends
        app_wk.flag |= APPF_NO_EMBLEM_LOAD;
        mpResLoad = [](void*) {};
        savedLists = app_wk.texlist_tbl, savedListNum = app_wk.texlist_num;
        app_wk.texlist_tbl = lists, app_wk.texlist_num = 2000;
        work = WORK{};
        mpGUI_GameSet_Work = &work;
        work.player = &player;
        work.callback = &callback;
        player.SSA_alloc(SLOT_NUM);
        for (int i = 0; i < SLOT_NUM; i++) load(player, i, 4);
        work.page30093 = -1;
        mTask.Create(4);
        for (int d = 0; d < 10; d++) cut(result, d, s16(24 * d), 0, 24, 34);
        GUI::g_Work.cutResult = result.data();
        for (int u = 0; u < 4; u++) app_wk.user_pad[u] = s8(u);
    }
    void TearDown() override {
        // the loader thread ends before the test's records go
        for (int k = 0; k < 200 && !klvIsFinishedThread(&app_wk.mchg_thread); k++) OSSleepMicroseconds(1000);
        mpGUI_GameSet_Work = nullptr;
        mpResLoad = ResLoad;
        GUI::g_Work.cutResult = nullptr;
        GUI::g_Work.state = 0;
        app_wk.flag &= ~APPF_NO_EMBLEM_LOAD;
        app_wk.texlist_tbl = savedLists, app_wk.texlist_num = savedListNum;
        app_wk.wifi_flag = 0;
        wifi_standin_reset();
        for (int n = 0; n < 4; n++) klvwk.pad[n].pressed = klvwk.pad[n].stick_pressed = 0;
        GuiTest::TearDown();
    }
    void load(CSprAnim& p, int slot, u32 frames) {
        ssadtest::Ssad f(frames, 2);
        f.part(1, 0, -1).part(0, 1, -1, {0, 0, 8, 8}, 0, 0, 0);
        files.push_back(f.b);
        ASSERT_EQ(p.SSA_load_data(slot, files.back().data(), int(files.back().size())), 0);
    }
    // Frames until the display has passed its load, at most n; the loader thread is waited for.
    void past_load(int n = 200) {
        for (int k = 0; k < n && top() == LoadEmblem; k++) {
            match_gui_gameset_exec();
            OSSleepMicroseconds(500);
            klvResetOT();
        }
        ASSERT_NE(top(), LoadEmblem);
    }
    TASK_STEP top() const { return mTask.IsEmpty() ? nullptr : mTask.entries[mTask.top].step; }
    int frame() {
        const int r = match_gui_gameset_exec();
        klvResetOT();
        return r;
    }
    int digit(int id, int layout, int side) {
        SSAL_USER_DATA ud{};
        ud.lFlags = 2;
        ud.lRect[0] = id, ud.lRect[1] = layout, ud.lRect[2] = side;
        PRIM_SPR p{};
        p.attr = SPR_FREE_UV;
        if (callback.CallbackFunction(nullptr, &ud, 0, 0, 1.0f, &p) != 0) return -1;
        EXPECT_EQ(p.tex, 13);
        return p.uv[0][0] / (16 * 24);
    }

    decltype(app_wk.texlist_tbl) savedLists = nullptr;
    decltype(app_wk.texlist_num) savedListNum = 0;
    WORK work{};
    CSprAnim player;
    CSetCallback callback;
    std::vector<KLV_TEXCUT> result = std::vector<KLV_TEXCUT>(10);
    std::vector<std::vector<u8>> files;
};

// A side's name stands inside its part, centred, however long (an online nickname as much as a
// team's name): a long one is narrowed to the part's width.
TEST_F(GuiGameSet, ANameStaysInsideItsPart) {
    static std::vector<std::pair<std::string, int>> drawn;
    auto* const keep = zen_text_capture;
    zen_text_capture = [](const char* t, int x, int, int) {
        if (x > -1000 * 16) drawn.emplace_back(t != nullptr ? t : "", x);
    };
    constexpr int kLeft = 300, kWidth = 160;
    for (const char* name : {"Reds", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76\x82\x76"}) {
        SCOPED_TRACE(name);
        std::snprintf(match_setting.team[0].team_name, sizeof match_setting.team[0].team_name, "%s", name);
        for (const int wide : {1, 0}) {
            klvwk.wide = u8(wide);
            drawn.clear();
            SSAL_USER_DATA ud{};
            ud.lFlags = 2;
            ud.lRect[0] = 200;
            PRIM_SPR p{};
            // the part as the sprite player gives it: four corners in 1/16 pixel, layout units
            p.attr = SPR_WIDE | SPR_FREE_POS;
            p.layer = 3000;
            p.pos[0][0] = p.pos[1][0] = kLeft * 16, p.pos[2][0] = p.pos[3][0] = (kLeft + kWidth) * 16;
            p.pos[0][1] = p.pos[3][1] = 200 * 16, p.pos[1][1] = p.pos[2][1] = 230 * 16;
            EXPECT_EQ(callback.CallbackFunction(nullptr, &ud, kLeft * 16, 200 * 16, 1.0f, &p), 1);
            ASSERT_EQ(drawn.size(), 1u);
            const int left = drawn[0].first.empty() ? 0 : drawn[0].second / 16;
            const int w = disp_zenf(drawn[0].first.c_str(), ZEN_MEASURE_X, -2000, 1200) / 16;
            const int partLeft = kLeft - (wide ? 0 : 106);
            EXPECT_GT(w, 0);
            EXPECT_GE(left, partLeft - 1) << "starts left of its part";
            EXPECT_LE(left + w, partLeft + kWidth + 1) << "runs past its part";
        }
    }
    klvwk.wide = 1;
    zen_text_capture = keep;
}

// The result picks the slot triple; the final score picks each side's digit layout.
TEST_F(GuiGameSet, TheResultPicksTheSlotsAndTheScoreTheDigits) {
    struct Case {
        int s0, s1, first;
    } cases[] = {{2, 1, 0}, {0, 3, 3}, {1, 1, 6}, {10, 10, 6}};
    for (const Case& c : cases) {
        match_gui_gameset_start(c.s0, c.s1);
        EXPECT_EQ(work.slotEnter, c.first) << c.s0 << "-" << c.s1;
        EXPECT_EQ(work.slotHold, c.first + 1);
        EXPECT_EQ(work.slotExit, c.first + 2);
    }
    // 3-10: side 0 in one digit, side 1 in two
    *MM_getGoal(0, true) = 3;
    *MM_getGoal(1, true) = 10;
    EXPECT_EQ(digit(1, 0, 0), 3);
    EXPECT_EQ(digit(10, 1, 0), -1);
    EXPECT_EQ(digit(1, 1, 0), -1);
    EXPECT_EQ(digit(1, 0, 1), -1);
    EXPECT_EQ(digit(10, 1, 1), 1);
    EXPECT_EQ(digit(1, 1, 1), 0);
}

// Offline, a 1-1 plays the draw's entry and hold, waits for the decide button, then plays the exit
// and ends; the result music is started once.
TEST_F(GuiGameSet, OfflineADrawWaitsForDecideThenLeaves) {
    match_gui_gameset_start(1, 1);
    EXPECT_EQ(frame(), 1);
    past_load();
    for (int k = 0; k < 10 && top() == In; k++) frame();
    EXPECT_EQ(top(), Loop);
    EXPECT_NE(player.SlotFlags(7), 0u) << "the draw's hold plays";
    EXPECT_TRUE(player.SlotFlags(7) & SSA_LOOP);
    for (int k = 0; k < 30; k++) EXPECT_EQ(frame(), 1);
    EXPECT_EQ(top(), Loop) << "no decision, no exit";
    EXPECT_EQ(work.resultMusic, 1);
    // the decide button of the main user
    const int u = MatchSetting_GetMainUser();
    const int pad = app_wk.user_pad[u < 0 ? 0 : u];
    klvwk.pad[pad].pressed = 0xFFFFFFFFu;
    frame();
    klvwk.pad[pad].pressed = 0;
    EXPECT_EQ(top(), Out);
    EXPECT_NE(player.SlotFlags(8), 0u) << "the draw's exit plays";
    int n = 0;
    while (frame() == 1 && n < 20) n++;
    EXPECT_LT(n, 20);
    EXPECT_FALSE(GUI::g_Work.state & GUI_ST_GAMESET);
    EXPECT_EQ(match_gui_gameset_exec(), 0);
}

// Online on side 1 the host's start ends the hold; a greeting of this console's player shows,
// is sent to the partner, holds 3 seconds (5760 units) after its balloon, and the partner's same
// greeting twice is shown once; its player count and slot bits are kept in range.
TEST_F(GuiGameSet, OnlineGreetingsHoldAndRepeatsAreNotShownAgain) {
    app_wk.wifi_flag = 0x3;  // online mode, online match
    WIFI_STANDIN& s = wifi_standin();
    s.match_side = 1;
    s.opponent_usernum = 0xF3;  // slots 0 and 1 (the high bits are not slots)
    GUI_WORK& g = GUI::g_Work;
    g.humanCount[1] = 1;
    g.listCount[1] = 1;
    g.listUser[1][0] = 2;
    static std::vector<STRUC_LAYOUT> lyt(28);
    for (int i = 0; i < 28; i++) lyt[size_t(i)] = STRUC_LAYOUT{}, lyt[size_t(i)].x = s16(10 * i), lyt[size_t(i)].y = s16(i);
    work.greetingLayout = lyt.data();
    static CSprAnim greet;
    greet.SSA_alloc(GREETING_SLOTS);
    for (int i = 0; i < GREETING_SLOTS; i++) load(greet, i, 2);
    work.greetingPlayer = &greet;

    match_gui_gameset_start(0, 2);
    past_load();
    // placed: own player by the 1-player row of side 1, the partner's two by side 0's 2-player row
    EXPECT_EQ(work.ownSide, 1);
    EXPECT_EQ(work.items[1][0].x, 10 * greeting_row(1, 1));
    EXPECT_EQ(work.items[1][0].slot, 2 + 4);
    EXPECT_EQ(work.items[0][1].x, 10 * (greeting_row(0, 2) + 1));
    EXPECT_EQ(greeting_row(0, 9), greeting_row(0, 4));
    EXPECT_EQ(greeting_row(1, 0), greeting_row(1, 1));
    for (int k = 0; k < 10 && top() == In; k++) frame();
    ASSERT_EQ(top(), Loop);

    // own controller 2 greets with kind 1
    klvwk.pad[2].pressed = PAD_A;
    frame();
    klvwk.pad[2].pressed = 0;
    GREETING& own = work.items[1][0];
    EXPECT_EQ(own.message, MESS2_GREETING + 1);
    EXPECT_EQ(s.greetings_sent, (std::vector<int>{2 * 10 + 1}));
    int f = 0;
    while (!own.holding && f < 10) frame(), f++;
    ASSERT_TRUE(own.holding);
    int held = 0;
    while (own.holding && held < 400) frame(), held++;
    EXPECT_EQ(held * klvwk.frame_step, GREETING_HOLD);

    // the partner's slot 1 sends kind 3 and keeps it: shown once, then counted down
    s.opponent_greeting[1] = 3;
    frame();
    GREETING& theirs = work.items[0][1];
    EXPECT_EQ(theirs.message, MESS2_GREETING + 3);
    EXPECT_TRUE(theirs.playing);
    f = 0;
    while (!theirs.holding && f < 10) frame(), f++;
    ASSERT_TRUE(theirs.holding);
    held = 1;  // the frame that starts the partner's hold counts it down too
    while (theirs.holding && held < 400) frame(), held++;
    EXPECT_EQ(held * klvwk.frame_step, GREETING_HOLD);
    frame();
    EXPECT_FALSE(theirs.playing) << "the same kind again is not shown again";
    // an unknown kind shows the first greeting
    s.opponent_greeting[0] = 9;
    frame();
    EXPECT_EQ(work.items[0][0].message, MESS2_GREETING + 1);

    // the host's start ends the hold
    EXPECT_EQ(top(), Loop);
    s.is_match_start = true;
    frame();
    EXPECT_EQ(top(), Out);
}

// Online on side 0 the decision is announced, by the button or at the time-out.
TEST_F(GuiGameSet, OnlineTheHostAnnouncesTheStartAtItsTimeOut) {
    app_wk.wifi_flag = 0x3;
    param(0x1dd0 / 4, 2);  // the word at byte 0x1dd0: seconds
    match_gui_gameset_start(1, 0);
    past_load();
    for (int k = 0; k < 10 && top() == In; k++) frame();
    ASSERT_EQ(top(), Loop);
    int f = 0;
    while (top() == Loop && f < 200) frame(), f++;
    EXPECT_EQ(f * klvwk.frame_step, 2 * 1920);
    EXPECT_EQ(wifi_standin().match_start_sent, 1);
}

// The result music waits until both music channels are quiet (the game-set tune on one, a tune on
// the other), starts once, and is not started again when its channel falls quiet later.
TEST_F(GuiGameSet, TheResultMusicWaitsForBothChannelsAndStartsOnce) {
    sndtest::startSound();
    sndtest::quiet();
    // parameter words: the game-set tune 5, the result tune 6; labels BGM_00 ...
    static u8* param = [] {
        u8* t = static_cast<u8*>(klvMemGet(4 * 64, 32, 1));
        for (int w = 0; w < 64; w++) put_be32(t + 4 * w, 0);
        put_be32(t + 4 * 45, 5);
        put_be32(t + 4 * 56, 6);
        return t;
    }();
    static u8* bgm = [] {
        u8* t = static_cast<u8*>(klvMemGet(4 * 16, 32, 1));
        for (int i = 0; i < 16; i++) {
            char* l = static_cast<char*>(klvMemGet(16, 4, 1));
            std::snprintf(l, 16, "BGM_%02d", i);
            put_be32(t + 4 * i, klvAddr(l));
        }
        return t;
    }();
    const u8* saved[2] = {app_wk.snd_tbl[0], app_wk.snd_tbl[1]};
    const u32 savedNum[2] = {app_wk.snd_tbl_num[0], app_wk.snd_tbl_num[1]};
    app_wk.snd_tbl[0] = param, app_wk.snd_tbl_num[0] = 64;
    app_wk.snd_tbl[1] = bgm, app_wk.snd_tbl_num[1] = 16;
    g_BgmStatus[0] = g_BgmStatus[1] = 0;
    const u32 result = u32(sndtest::id("BGM_06"));
    const auto result_starts = [&] {
        int n = 0;
        for (const auto& e : sndtest::ops(nw4r::snd::SNDLOG_START)) n += e.soundId == result;
        return n;
    };
    const auto quiet = [](int ch) {
        klvBgmStop(ch);
        sndtest::retraces(20);
        wiiSndUpdate();
    };
    for (int first : {1, 0}) {
        sndtest::quiet();
        g_BgmStatus[0] = g_BgmStatus[1] = 0;
        klvBgmLoad(0, sndtest::id("BGM_01"), 1000, 1);
        wiiSndUpdate();
        match_gui_gameset_start(1, 1);
        past_load();
        for (int k = 0; k < 10 && top() == In; k++) frame(), wiiSndUpdate();
        ASSERT_EQ(top(), Loop);
        ASSERT_TRUE(klvBgmPlayChk(0));
        ASSERT_TRUE(klvBgmPlayChk(1)) << "the game-set tune plays";
        for (int k = 0; k < 10; k++) frame(), wiiSndUpdate();
        EXPECT_EQ(result_starts(), 0);
        quiet(first);
        for (int k = 0; k < 5; k++) frame(), wiiSndUpdate();
        EXPECT_EQ(result_starts(), 0) << "channel " << 1 - first << " still plays";
        quiet(1 - first);
        frame();
        EXPECT_EQ(result_starts(), 1) << "channel " << first << " quiet first";
        wiiSndUpdate();
        quiet(0);
        for (int k = 0; k < 5; k++) frame(), wiiSndUpdate();
        EXPECT_EQ(result_starts(), 1) << "started once";
        // the display leaves on decide
        const int u = MatchSetting_GetMainUser();
        klvwk.pad[app_wk.user_pad[u < 0 ? 0 : u]].pressed = 0xFFFFFFFFu;
        frame();
        klvwk.pad[app_wk.user_pad[u < 0 ? 0 : u]].pressed = 0;
        for (int k = 0; k < 20 && frame() == 1; k++) {
        }
    }
    for (int t = 0; t < 2; t++) app_wk.snd_tbl[t] = saved[t], app_wk.snd_tbl_num[t] = savedNum[t];
    sndtest::quiet();
}

}  // namespace
