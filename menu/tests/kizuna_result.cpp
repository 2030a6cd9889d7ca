// The growth results screen: the friendly-match, caravan and rally points on hand-written tables,
// the friendship band, and a scripted run of the announcements, the count-up and the way out.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/tests/disc_files.h"
#include "library/tests/lib_testing.h"
#include "platform/host/present.h"
#include "ui/TitleBar.h"
#include "library/wii_video.h"
#include "app/nc6uty.h"
#include "app/player_result.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/work.h"
#include "clubroom/clubroom.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "match/matchmgr.h"
#include "menu/MenuKizunaResult.h"
#include "menu/tests/team_testing.h"
#include "platform/endian.h"
#include "scene/tests/front_testing.h"
#include "ui/HelpBar.h"
#include "ui/Popup.h"
#include "ui/SprAnim.h"
#include "ui/StatusWindow.h"

namespace {

// Big-endian s32 rows as the item data container holds them.
struct Rows {
    std::vector<u8> bytes;
    int n = 0;
    void add(std::initializer_list<s32> words) {
        for (s32 v : words) {
            const size_t at = bytes.size();
            bytes.resize(at + 4);
            put_be32(bytes.data() + at, u32(v));
        }
        n++;
    }
};

class KizunaResult : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_with_sprites()); }
    void SetUp() override {
        teamtest::fresh_help_menu();
        klvwk.frames_f = 1.0f;
        saved_ = {app_wk.bst_opp, app_wk.bst_opp_num, app_wk.bst_outcome, app_wk.bst_outcome_num};
        gpKizunaResult_Work = static_cast<KIZUNA_RESULT_WORK*>(gwork_alloc(sizeof(KIZUNA_RESULT_WORK), 4));
        *gpKizunaResult_Work = KIZUNA_RESULT_WORK{};
        press(0);
    }
    void TearDown() override {
        app_wk.bst_opp = saved_.opp;
        app_wk.bst_opp_num = saved_.oppNum;
        app_wk.bst_outcome = saved_.outcome;
        app_wk.bst_outcome_num = saved_.outcomeNum;
        app_wk.flag &= ~(APPF_AUTOSAVE_OK | APPF_NOSAVE);
        // a test that leaves the screen starts a program change no frame loop ends here; left
        // pending it would close the next test's popups at once
        app_wk.flag &= ~APPF_MCHG;
        g_taskMCHG.Clear();
        press(0);
        MenuKizunaResult_Term();
        HelpBar_Term();  // its work lies in the pool the next test empties
    }
    void install(Rows& opp, Rows& out) {
        app_wk.bst_opp = opp.bytes.data();
        app_wk.bst_opp_num = opp.n;
        app_wk.bst_outcome = out.bytes.data();
        app_wk.bst_outcome_num = out.n;
    }
    static void press(u32 bits) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.held = p.repeat = p.pressed = bits;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static u32 button(int btn) { return appButtonMask(btn, wiiConGetExtension(0)); }
    static void score(int a, int b) {
        *MM_getGoal(0, true) = u8(a);
        *MM_getGoal(1, true) = u8(b);
    }
    struct {
        const u8* opp;
        s32 oppNum;
        const u8* outcome;
        s32 outcomeNum;
    } saved_{};
};

TEST_F(KizunaResult, FriendlyAndCaravanPoints) {
    Rows opp, out;
    opp.add({7, 45, 80, 120});
    opp.add({8, 100, 200, 300});
    out.add({-2, 2, 50});   // a loss: half the base
    out.add({-1, 2, 80});   // a draw: 80 per cent
    out.add({1, 1, 30});    // won by one: base + 30
    out.add({2, 1, 60});
    out.add({3, 3, 500});   // won by three or more: 500 flat
    install(opp, out);
    const struct {
        const char* what;
        int mode, team, grade, easy, sign, g0, g1;
        int points, base, bonus;
    } cases[] = {
        {"win by 4 takes key 3", 4, 8, 0, 0, 1, 4, 0, 500, 100, 500},
        {"win by 1, exact key 1", 4, 8, 0, 0, 1, 1, 0, 130, 100, 30},
        {"draw key -1", 4, 8, 1, 0, 0, 2, 2, 160, 200, 80},
        {"loss key -2", 4, 8, 2, 0, -1, 0, 3, 150, 300, 50},
        {"base 45 becomes 50", 4, 7, 0, 0, 1, 1, 0, 80, 50, 30},
        {"easy mode forces grade 0 (70 per cent)", 4, 8, 2, 1, 1, 1, 0, 100, 70, 30},
        {"caravan: key 1 on a win, grade 0", 7, 8, 2, 0, 1, 5, 0, 130, 100, 30},
        {"caravan draw", 7, 8, 2, 0, 0, 1, 1, 80, 100, 80},
        {"no opponent row", 4, 9, 0, 0, 1, 1, 0, 30, 0, 30},
    };
    for (const auto& c : cases) {
        match_setting.game_mode = s16(c.mode);
        match_setting.team[1].team_id = s8(c.team);
        match_setting.win_lose = s8(c.sign);
        g_Savedata_Usr.bst_match.last.level = s8(c.grade);
        g_Savedata_Usr.flag = c.easy ? 0x2u : 0u;
        score(c.g0, c.g1);
        BSTGame_point_setup();
        EXPECT_EQ(match_setting.result_exp_bonus[2], c.points) << c.what;
        EXPECT_EQ(gpKizunaResult_Work->basePoints, c.base) << c.what;
        EXPECT_EQ(gpKizunaResult_Work->bonusValue, c.bonus) << c.what;
    }
    // no outcome row at all: bonus 0, points from the base alone
    Rows onlyLoss;
    onlyLoss.add({-2, 2, 50});
    install(opp, onlyLoss);
    match_setting.team[1].team_id = 8;
    match_setting.game_mode = 4;
    match_setting.win_lose = 1;
    g_Savedata_Usr.flag = 0;
    g_Savedata_Usr.bst_match.last.level = 0;
    score(1, 0);
    BSTGame_point_setup();
    EXPECT_EQ(gpKizunaResult_Work->bonusValue, 0);
    EXPECT_EQ(match_setting.result_exp_bonus[2], 100);
}

TEST_F(KizunaResult, RallyPointsOnlyPrizesAndBonusesOnVictory) {
    Rows opp, out;
    opp.add({8, 95, 0, 0});
    install(opp, out);
    match_setting.team[1].team_id = 8;
    g_Savedata_Usr.rally = {};
    BSTRally_item_point_setup(false);
    EXPECT_EQ(match_setting.result_exp_bonus[2], 100);
    EXPECT_EQ(gpKizunaResult_Work->wonItems[0], -1);
    EXPECT_EQ(gpKizunaResult_Work->itemPopup, nullptr);
    // a first victory of rank 1: the first column of the victory tables
    g_Savedata_Usr.rally.rank = 1;
    g_Savedata_Usr.rally.game_flags = 1;
    BSTRally_item_point_setup(true);
    ASSERT_NE(app_wk.rally_victory[2], nullptr);
    const s32 first = s32(get_be32(app_wk.rally_victory[2] + 8));
    EXPECT_EQ(match_setting.result_exp_bonus[2], 100 + (first + 9) / 10 * 10);
    EXPECT_EQ(match_setting.result_exp_bonus[0], s32(get_be32(app_wk.rally_victory[0] + 8)));
    // won items: 18 and above first, each group ascending
    int last = -1;
    bool high = true;
    for (int i = 0; i < 3 && gpKizunaResult_Work->wonItems[i] >= 0; i++) {
        const int item = gpKizunaResult_Work->wonItems[i];
        if (item < 18) {
            if (high) last = -1;
            high = false;
        } else {
            EXPECT_TRUE(high) << "item " << item << " after a low one";
        }
        EXPECT_GE(item, last);
        last = item;
        EXPECT_GE(Savedata_GetItemNum(item), 1);
    }
}

TEST_F(KizunaResult, FriendshipBandIsGivenOnce) {
    PLAYER_DEF* list = PlyDefSideList(0);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 16; i++) list[i].ply_id = 0;
    list[0].ply_id = 193;
    list[1].ply_id = 194;
    list[2].ply_id = 309;
    match_setting.game_mode = 4;
    match_setting.win_lose = 1;
    match_setting.team[1].team_id = 15;
    BSTGame_chk_missanga();
    EXPECT_EQ(Savedata_GetItemNum(26), 1);
    EXPECT_NE(gpKizunaResult_Work->flags & KZR_BAND, 0);
    delete gpKizunaResult_Work->bandPopup;
    gpKizunaResult_Work->bandPopup = nullptr;
    gpKizunaResult_Work->flags = 0;
    BSTGame_chk_missanga();
    EXPECT_EQ(gpKizunaResult_Work->flags & KZR_BAND, 0) << "a band already owned";
    // without a won match against team 15, or with only two of the three, nothing
    Savedata_SetItemNum(26, 0);
    list[2].ply_id = 0;
    BSTGame_chk_missanga();
    EXPECT_EQ(Savedata_GetItemNum(26), 0);
}

// The whole screen after a friendly match: announcements in order, the count-up, leaving.
class KizunaResultRun : public KizunaResult {
protected:
    void SetUp() override {
        KizunaResult::SetUp();
        gpKizunaResult_Work = nullptr;
        PLAYER_RESULT_TABLES& r = app_wk.ply_result;
        r = PLAYER_RESULT_TABLES{};
    }
    // One frame of the host's stack; notes the text of a newly opened popup.
    void frame(u32 bits = 0) {
        press(bits);
        host.Update();
        MenuKizunaResult_Exec();
        HelpBar_Exec();  // as the program runs it
        KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
        cPopup* p = w != nullptr && (w->flags & KZR_POPUP) ? w->popup : nullptr;
        if (p != nullptr && p != open && p->nItems > 0) {
            std::string t = std::to_string(p->nItems);
            for (int i = 0; i < p->nItems; i++) t += std::string("|") + (p->pItems[i].pText ? p->pItems[i].pText : "");
            opened.push_back(t);
        }
        open = p;
        if (SavingInfo_IsExec()) {
            saveAsked = true;
            SAVING::sAction = 2;
        }
    }
    cTASK host;
    cPopup* open = nullptr;
    std::vector<std::string> opened;
    bool saveAsked = false;
};

TEST_F(KizunaResultRun, AnnouncementsCountUpAndLeaving) {
    fronttest::ProgramLog log;
    match_setting.game_mode = 0;
    match_setting.win_lose = 1;
    match_setting.result_exp_bonus[2] = 25;
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    MenuKizunaResult_Init();
    KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
    ASSERT_NE(w, nullptr);
    // what the gain collection would have left: an awakening, a fusion unlock, two new moves (the
    // second not announced)
    r.awake_num = 1;
    r.awake[0] = AWAKE_RESULT_INFO{1, 1, {0, 0, 0}};
    r.join_event_num = 1;
    r.join_event[0] = 10;
    r.waza_get_num = 2;
    r.waza_get[0] = WAZA_GET_INFO{407, {1, 0, 0}};
    r.waza_get[1] = WAZA_GET_INFO{-5, {1, 0, 0}};
    w->addPoints = 25;
    w->balance = 0;
    Savedata_SetVelkorPoint(0);
    ASSERT_NO_FATAL_FAILURE(host.Create(4));
    // the program's step after the screen: the balance is saved by then
    static bool savedFirst;
    savedFirst = false;
    host.Push(
        [](int phase, void* t) {
            if (phase != TASK_PHASE_RESUME && phase != TASK_PHASE_EXEC) return;
            savedFirst = Savedata_GetVelkorPoint() == 25;
            static_cast<cTASK*>(t)->Pop(false);
            MCHGSet_KizunaResultEnd();
        },
        &host);
    host.Push(MenuKizunaResult_MainTask, &host);
    std::vector<int> shown;
    for (int f = 0; f < 2000 && !host.IsEmpty(); f++) {
        // OK on every opened popup; never during the count-up, so that it runs its steps
        const bool counting = w->addPoints > 0 && w->target > 0 && w->balance < w->target && !(w->flags & KZR_POPUP);
        const bool onPopup = (w->flags & KZR_POPUP) && w->popup != nullptr && w->popup->sPhase == cPopup::PHASE_OPEN;
        const bool onGrid = (w->flags & KZR_CURSOR) != 0;
        frame(onPopup ? button(BTN_OK) : onGrid ? button(BTN_CANCEL) : 0);
        if (counting && (shown.empty() || shown.back() != w->balance)) shown.push_back(w->balance);
    }
    ASSERT_TRUE(host.IsEmpty()) << "the screen ended; flags " << w->flags << " popup " << (void*)w->popup << " top " << w->task->top << " opened " << opened.size() << " balance " << w->balance;
    // points (4 lines: the title, the points, the closing line, yes), the awakening of level 1
    // (its line, yes), the fusion unlock (three lines, yes), the new move 407 (its line, yes); the
    // row of a negative move shows nothing
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0].substr(0, 2), "4|");
    EXPECT_NE(opened[0].find(MESSGet(1, 4920)), std::string::npos) << opened[0];
    EXPECT_NE(opened[0].find("25"), std::string::npos) << opened[0];
    EXPECT_EQ(opened[1].substr(0, 2), "2|");
    // the fusion unlock: its own line, then the extra table's entries 2 and 1 (each line as the
    // popup sets it, after its layout codes)
    EXPECT_EQ(opened[2].substr(0, 2), "4|");
    const auto line = [&](int k) {
        size_t a = 0;
        for (int i = 0; i < k; i++) a = opened[2].find('|', a) + 1;
        return opened[2].substr(a, opened[2].find('|', a) - a);
    };
    const auto ends = [](const std::string& s, const std::string& t) { return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0; };
    ASSERT_TRUE(MESSGet(2, 2)[0] != 0 && MESSGet(2, 1)[0] != 0);
    EXPECT_TRUE(ends(line(2), MESSGet(2, 2)) && ends(line(3), MESSGet(2, 1))) << opened[2];
    EXPECT_EQ(opened[3].substr(0, 2), "2|");
    EXPECT_EQ(shown, (std::vector<int>{0, 10, 20, 25}));
    EXPECT_EQ(Savedata_GetVelkorPoint(), 25);
    EXPECT_TRUE(saveAsked);
    EXPECT_NE(app_wk.flag & APPF_AUTOSAVE_OK, 0u);
    EXPECT_EQ(MenuKizunaResult_GetResult(), 1);
    EXPECT_TRUE(savedFirst);
    EXPECT_EQ(log.str(), "(2,7)");
}

TEST_F(KizunaResultRun, FullBalanceAddsNothing) {
    match_setting.game_mode = 0;
    match_setting.result_exp_bonus[2] = 500;
    Savedata_SetVelkorPoint(99999999);
    MenuKizunaResult_Init();
    EXPECT_EQ(gpKizunaResult_Work->addPoints, 0);
    EXPECT_EQ(gpKizunaResult_Work->balance, 99999999);
}

// The points announcement and the card grid as a person sees them, saved for a look (temp folder).
TEST_F(KizunaResultRun, PictureOfTheAnnouncementAndTheGrid) {
    match_setting.game_mode = 4;
    match_setting.win_lose = 1;
    match_setting.team[1].team_id = 3;
    *MM_getGoal(0, true) = 2;
    *MM_getGoal(1, true) = 0;
    Savedata_SetVelkorPoint(1230);
    TEXLoad_TeamSide2(0);  // the program's loader: side 0's faces
    MenuKizunaResult_Init();
    KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    r = PLAYER_RESULT_TABLES{};
    r.info_num = 6;
    for (int i = 0; i < 6; i++) {
        r.info[i].ply_id = 1 + 3 * i;
        r.info[i].list_idx = i;  // side 0's players, with their faces
        r.info[i].tp_lvup = u8(i % 3);
        r.info[i].kizuna_rank = u8(i % 4);
        r.info[i].new_waza = u8(i == 2);
    }
    ASSERT_NO_FATAL_FAILURE(host.Create(4));
    host.Push(MenuKizunaResult_MainTask, &host);
    const auto dir = std::filesystem::temp_directory_path() / ("kizuna_result_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto shot = [&](const char* name) {
        klvResetOT();
        MenuKizunaResult_Draw();
        disctest::endSprites();
        int pw = 0, ph = 0;
        std::vector<u8> rgb = libtest::renderRGB(pw, ph);
        const std::string path = (dir / name).string();
        EXPECT_TRUE(hostWritePng(path, rgb.data(), u32(pw), u32(ph)));
        std::printf("picture: %s\n", path.c_str());
    };
    bool popupShot = false;
    for (int f = 0; f < 600 && !(w->flags & KZR_CURSOR); f++) {
        const bool onPopup = (w->flags & KZR_POPUP) && w->popup != nullptr && w->popup->sPhase == cPopup::PHASE_OPEN;
        if (onPopup && !popupShot) {
            shot("points.png");
            popupShot = true;
        }
        frame(onPopup ? button(BTN_OK) : 0);
    }
    ASSERT_TRUE(popupShot);
    ASSERT_NE(w->flags & KZR_CURSOR, 0);
    EXPECT_EQ(w->balance, 1230 + w->addPoints);
    for (int f = 0; f < 30; f++) frame();  // the rise effects grown, the cursor at rest
    shot("grid.png");
    // each card's face from the page its player's face was loaded into
    klvResetOT();
    MenuKizunaResult_Draw();
    const std::vector<fronttest::QueuedSprite> faces = fronttest::FrameSink::sprites(3846, 3847);
    const PLAYER_DEF* defs = PlyDefSideList(0);
    ASSERT_NE(defs, nullptr);
    for (int i = 0; i < 6; i++) {
        const int page = defs[i].serial;
        ASSERT_EQ(TEX_getFileLabel(page), s32(defs[i].face_tex)) << i;
        EXPECT_TRUE(std::any_of(faces.begin(), faces.end(), [&](const fronttest::QueuedSprite& q) { return q.tex == page; }))
            << "card " << i << "'s face (page " << page << ")";
    }
    disctest::endSprites();
    TEXFree_TeamSide(0);
}

// The screen slides in with its opening and the grid waits for it; each card that rose plays the
// effect of its grade, with or without a bond bonus; going to the bond chart waits for the closing.
TEST_F(KizunaResultRun, ScreenAnimationsCarryTheCards) {
    match_setting.game_mode = 0;
    MenuKizunaResult_Init();
    KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
    ASSERT_NE(w->ssa, nullptr);
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    r = PLAYER_RESULT_TABLES{};
    const struct {
        u8 grade, bonuses;
        int slot;  // the effect's first slot, -1 none
    } cards[] = {{3, 0, 6}, {3, 1, 57}, {2, 0, 23}, {2, 2, 74}, {1, 0, 40}, {1, 1, 91}, {0, 1, -1}};
    r.info_num = 7;
    for (int i = 0; i < 7; i++) {
        r.info[i].ply_id = 1 + i;
        r.info[i].list_idx = -1;
        r.info[i].kizuna_rank = cards[i].grade;
        r.info[i].kizuna_reward = cards[i].bonuses;
    }
    ASSERT_NO_FATAL_FAILURE(host.Create(4));
    host.Push(MenuKizunaResult_MainTask, &host);
    std::vector<int> xs;
    auto step = [&](u32 bits) {
        frame(bits);
        klvResetOT();
        MenuKizunaResult_Draw();
        disctest::endSprites();
        xs.push_back(w->screenX);
    };
    int frames = 0;
    for (; frames < 100 && !(w->flags & KZR_CURSOR); frames++) step(0);
    ASSERT_NE(w->flags & KZR_CURSOR, 0);
    EXPECT_GT(frames, 10) << "the grid waits for the opening";
    EXPECT_EQ(w->screenX, 0);
    EXPECT_TRUE(std::is_sorted(xs.rbegin(), xs.rend())) << "in from the right, never back";
    EXPECT_TRUE(std::any_of(xs.begin(), xs.end(), [](int x) { return x > 0 && x < 852; })) << "it slides";
    for (int i = 0; i < 7; i++) {
        for (int first : {6, 23, 40, 57, 74, 91})
            EXPECT_EQ(w->ssa->SlotFlags(first + i) != 0, first == cards[i].slot) << "card " << i << " slot " << first + i;
    }
    EXPECT_NE(w->ssa->SlotFlags(4), 0u) << "the card cursor";
    step(button(BTN_OK));
    int hide = 0;
    for (; hide < 100 && !(w->flags & KZR_HIDDEN); hide++) step(0);
    ASSERT_NE(w->flags & KZR_HIDDEN, 0);
    EXPECT_GT(hide, 10) << "the bond chart waits for the decide flash and the closing";
    EXPECT_EQ(w->ssa->SlotFlags(4), 0u) << "the cursor hidden";
    EXPECT_GT(w->screenX, 0) << "the screen went out";
}

// The bond chart opened from a card heads its screen with its own title; once it closes, the
// growth results' title heads the grid again.
TEST_F(KizunaResultRun, TheResultsTitleComesBackWhenTheBondChartCloses) {
    match_setting.game_mode = 0;
    TitleBar_Init();
    MenuKizunaResult_Init();
    KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    r = PLAYER_RESULT_TABLES{};
    r.info_num = 3;
    for (int i = 0; i < 3; i++) r.info[i].ply_id = 1 + i, r.info[i].list_idx = -1;
    ASSERT_NO_FATAL_FAILURE(host.Create(4));
    host.Push(MenuKizunaResult_MainTask, &host);
    const auto title = [] { return TITLEBAR::GetWork()->pCb->nTex; };
    int frames = 0;
    for (; frames < 100 && !(w->flags & KZR_CURSOR); frames++) frame(), TitleBar_Exec();
    ASSERT_NE(w->flags & KZR_CURSOR, 0);
    const int own = title();
    ASSERT_GT(own, 0);
    frame(button(BTN_OK));
    for (frames = 0; frames < 300 && !(w->flags & KZR_CHART); frames++) frame(), TitleBar_Exec();
    ASSERT_NE(w->flags & KZR_CHART, 0);
    for (frames = 0; frames < 100; frames++) frame(), TitleBar_Exec();
    EXPECT_NE(title(), own) << "the chart's own title";
    for (frames = 0; frames < 600 && (w->flags & KZR_CHART); frames++) frame(frames % 10 == 0 ? button(BTN_CANCEL) : 0), TitleBar_Exec();
    ASSERT_EQ(w->flags & KZR_CHART, 0) << "the chart closed";
    for (frames = 0; frames < 60; frames++) frame(), TitleBar_Exec();
    EXPECT_EQ(title(), own);
    EXPECT_TRUE(TitleBar_IsDisp());
    for (const int wide : {1, 0}) {
        wiiSetWideMode(wide);
        klvResetOT();
        MenuKizunaResult_Draw();
        TitleBar_Draw();
        disctest::shot(wide ? "growth_after_chart_16x9.png" : "growth_after_chart_4x3.png");
    }
    wiiSetWideMode(1);
    TitleBar_Term();
}

// Level-ups show as digit cuts on the cards' page: one digit below 10, two from 10 on.
TEST_F(KizunaResultRun, LevelUpsAreDrawnAsDigits) {
    match_setting.game_mode = 0;
    MenuKizunaResult_Init();
    KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
    ASSERT_GT(w->tex[5], 0);
    ASSERT_GE(w->cutNum, 20);
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    r = PLAYER_RESULT_TABLES{};
    r.info_num = 3;
    const u8 levels[3] = {7, 12, 0};
    for (int i = 0; i < 3; i++) {
        r.info[i].ply_id = 1 + i;
        r.info[i].list_idx = -1;
        r.info[i].tp_lvup = levels[i];
    }
    w->flags |= KZR_RUN;
    w->screenX = 0;
    fronttest::FrameSink sink;
    sink.Frame();
    MenuKizunaResult_Draw();
    std::multiset<int> drawn;  // the digits' left texel
    for (const fronttest::QueuedSprite& q : fronttest::FrameSink::spritesOfPage(w->tex[5]))
        if (std::lround(q.y1 - q.y0) == 18) drawn.insert(int(std::lround(q.u0 * 256)));
    auto u = [w](int d) { return s16(w->cut[10 + d].u); };
    EXPECT_EQ(drawn, (std::multiset<int>{u(7), u(1), u(2)}));
}

// One entry: OK on the grid does nothing, Status opens the status window; an empty card refuses.
TEST_F(KizunaResultRun, OneEntryGridOkDoesNothingStatusOpens) {
    match_setting.game_mode = 0;
    MenuKizunaResult_Init();
    KIZUNA_RESULT_WORK* w = gpKizunaResult_Work;
    ASSERT_NE(w->status, nullptr);
    ASSERT_GT(w->status->pageCount, 0) << "a page per player of side 0";
    PLAYER_RESULT_TABLES& r = app_wk.ply_result;
    r = PLAYER_RESULT_TABLES{};
    r.info_num = 1;
    r.info[0].ply_id = w->pagePlayer[0];
    r.info[0].list_idx = -1;
    ASSERT_NO_FATAL_FAILURE(host.Create(4));
    host.Push(MenuKizunaResult_MainTask, &host);
    for (int f = 0; f < 100 && !(w->flags & KZR_CURSOR); f++) frame();
    ASSERT_NE(w->flags & KZR_CURSOR, 0);
    for (int f = 0; f < 5; f++) frame(f == 0 ? button(BTN_OK) : 0);
    EXPECT_EQ(w->flags & (KZR_CHART | KZR_HIDDEN | KZR_INOUT), 0) << "no bond chart for a single entry";
    // an empty card: Status refused
    frame(0x200);
    EXPECT_EQ(w->cursor, 1);
    for (int f = 0; f < 5; f++) frame(f == 0 ? button(BTN_STATUS) : 0);
    EXPECT_EQ(w->winState, 0);
    frame(0x100);
    EXPECT_EQ(w->cursor, 0);
    for (int f = 0; f < 60 && !(w->winState & 0x2); f++) frame(f == 0 ? button(BTN_STATUS) : 0);
    EXPECT_NE(w->winState & 0x2, 0) << "the status window is open";
    EXPECT_NE(w->winState & 0x20, 0) << "the grid dimmed behind it";
}

}  // namespace
