// The training records screen on the sample disc: the rows it fills from a hand-written table, its
// steps through games and classes, the marks it clears, the pages it leaves to others, the score
// formats it trusts only as far as the call goes, and a picture of a table (build/shots/).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/file_res.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_pad.h"
#include "match/PlayerDef.h"
#include "menu/MenuTrainingRecord.h"
#include "menu/tests/team_testing.h"
#include "platform/endian.h"
#include "platform/host/present.h"
#include "training/training.h"
#include "ui/HelpBar.h"
#include "ui/MenuWork.h"

namespace {

using namespace MENU_TRAININGRECORD;

// Every test here starts from the same emptied menu state. The list at game parameter words 297 to
// 305, which gives the game shown at each of the nine positions, is copied in SetUp and written
// back in TearDown. The master data is booted once for the suite, so a word patched by one test
// would otherwise reach the next.
class TrainingRecord : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(teamtest::boot_with_sprites()); }
    void SetUp() override {
        teamtest::fresh_help_menu();
        klvwk.frames_f = 1.0f;
        for (int p = 0; p < 9; p++) order_[p] = GameParam(297 + p);
        press(0);
    }
    void TearDown() override {
        for (int p = 0; p < 9; p++) set_word(297 + p, order_[p]);
        press(0);
        HelpBar_Term();  // its work lies in the heap the next test empties
    }
    // Writes the master data in place: the parameters are big-endian 32-bit words, so word 301
    // lies at byte 1204. TearDown puts back only words 297 to 305; a test that patches another
    // must restore it itself.
    static void set_word(int n, s32 v) { put_be32(const_cast<u8*>(app_wk.game_param) + 4 * n, u32(v)); }
    // Held, repeating and newly pressed get the same bits, so every call counts as a fresh press,
    // even with the same button twice running. The stick words are zeroed to leave the buttons as
    // the only input.
    static void press(u32 bits) {
        KLV_PAD& p = klvwk.pad[0];
        p.kind = PAD_KIND_WII;
        p.held = p.repeat = p.pressed = bits;
        p.stick_pressed = p.stick_held = p.stick_repeat = 0;
    }
    static u32 button(int btn) { return appButtonMask(btn, wiiConGetExtension(0)); }
    // A player of the master table with a face: its ID.
    static int player_with_face(int skip = 0) {
        // The skip count drops only for players that qualify, since the tests before it
        // short-circuit. With skip 1 the first match lowers it to 0 and the second is returned.
        // The result is 0 when too few players qualify.
        for (int id = 1; id < 400; id++) {
            const PLAYER_DEF* d = GetPlayerDefMaster(id);
            if (d != nullptr && s32(d->team_id) > 0 && skip-- == 0) return id;
        }
        return 0;
    }
    // Entries are reset before they are filled, so their player slots are empty until a test sets
    // them. Entries past the given scores keep what they held. Grades run 4, 3, 2, 1, 0 down the
    // table, which the screen turns into medals 0 to 4. The class counts from 1 here, one more
    // than the screen's own class number.
    static void fill(int game, int cls, std::initializer_list<s32> scores) {
        SV_TR_RECORD* t = trRecordTable(game, cls);
        int k = 0;
        for (s32 s : scores) {
            t[k] = SV_TR_RECORD{};
            t[k].score = s;
            t[k].grade = s16(4 - k % 5);
            t[k].team = 1;
            k++;
        }
    }
    s32 order_[9] = {};
};

TEST_F(TrainingRecord, RowsRanksFacesMarksAndColours) {
    // position 4 holds game 2, so the row's game comes through the list and not the position
    set_word(297 + 4, 2);
    fill(2, 2, {500, 500, 400, 400, 300});
    const int a = player_with_face(), b = player_with_face(1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    SV_TR_RECORD* t = trRecordTable(2, 2);
    t[0].player[0] = 0, t[0].player[1] = s16(b);  // an empty first slot closes up
    t[1].player[0] = s16(a), t[1].player[1] = s16(b), t[1].player[2] = s16(a);  // beyond class 2: cleared
    // New marks take 20 flags a game and 5 a class, one for each row. Game 2, class 1, row 3 gives
    // 3391 + 40 + 5 + 3 = 3439, so only row 3 may show the mark.
    Savedata_SetFlag(3391 + 20 * 2 + 5 * 1 + 3, true);
    CMenuTrainingRecord m;
    // Position 4 leads to game 2 through the patched list, and the screen's class 1 reads the
    // table filled above as class 2.
    m.RankDataUpdate(4, 1);
    // Equal scores share the rank of the first of them and the next lower score skips ahead: 500,
    // 500, 400, 400, 300 give 0, 0, 2, 2, 4.
    const long ranks[5] = {0, 0, 2, 2, 4};
    for (int k = 0; k < ROWS; k++) {
        EXPECT_EQ(m.m_Row[k].game, 2) << k;
        EXPECT_EQ(m.m_Row[k].rank, ranks[k]) << k;
        EXPECT_EQ(m.m_Row[k].medal, k % 5) << k;
        EXPECT_EQ(m.m_bNewMark[k], k == 3) << k;
    }
    const PLAYER_DEF* db = GetPlayerDefMaster(b);
    EXPECT_EQ(m.m_Row[0].face_team[0], s32(db->team_id));
    EXPECT_EQ(m.m_Row[0].face_cell[0], s32(db->w88));
    // -1 marks a face slot with nothing to draw. Player b stood in the second slot and has moved
    // to the first, so the second must be empty.
    EXPECT_EQ(m.m_Row[0].face_team[1], -1);
    EXPECT_EQ(m.m_Row[1].face_team[1], s32(db->team_id));
    EXPECT_EQ(m.m_Row[1].face_team[2], -1) << "class 2 shows two slots";
    EXPECT_EQ(m.m_Row[2].face_team[0], -1) << "a default entry shows no faces";
    // The colour's low bytes come from the parameter word and its top byte is forced to FF. The
    // second slot reads word 197 here; in class 0 it reads word 200, with word 205 for the second
    // colour.
    EXPECT_EQ(m.m_Row[0].colour[1], u32(GameParam(197)) | 0xFF000000u);

    // class 0: the second slot takes the computer's colours
    fill(2, 1, {10});
    m.RankDataUpdate(4, 0);
    EXPECT_EQ(m.m_Row[0].colour[1], u32(GameParam(200)) | 0xFF000000u);
    EXPECT_EQ(m.m_Row[0].colour2[1], u32(GameParam(205)) | 0xFF000000u);
    EXPECT_EQ(m.m_Row[0].colour[0], u32(GameParam(196)) | 0xFF000000u);
}

TEST_F(TrainingRecord, ScoreFormatsTakeOnlyTheConversionsPassed) {
    const struct {
        long game, score;
        const char* format;
        const char* want;
    } cases[] = {
        {0, 123, "%d.%dm", "P12.3m"},   // tenths as two numbers
        {3, 75, "%d.%d s", "P7.5 s"},
        {1, 42, "%d times", "P42 times"},
        {1, 42, "%d.%d", "P%d.%d"},     // more conversions than passed: as it stands
        {0, 123, "%d", "P%d"},          // fewer
        {2, 5, "%s!", "P%s!"},          // another kind
        {2, 5, "100%% %d", "P100% 5"},
    };
    // Games 0 and 3 pass two numbers, the whole part and the tenth, so 123 becomes 12 and 3; games
    // 1 and 2 pass one. A format whose conversions don't match is copied behind the label
    // unformatted. A doubled percent sign is no conversion and comes out as one.
    for (const auto& c : cases) {
        char out[256];
        MenuTrainingRecord_ScoreText(out, sizeof out, "P", c.format, c.game, c.score);
        EXPECT_STREQ(out, c.want) << c.format;
    }
    // a label never runs past its buffer
    std::string longFormat(600, 'x');
    char out[256];
    MenuTrainingRecord_ScoreText(out, sizeof out, "P", longFormat.c_str(), 1, 1);
    // The label and format make 601 characters, cut to 255 so that the terminator still fits in
    // the 256 bytes.
    EXPECT_EQ(std::strlen(out), 255u);
}

// Runs the screen without the menu system around it: start takes it through its data loading,
// frame runs one step of its task, and the test calls OnExit itself.
class TrainingRecordRun : public TrainingRecord {
protected:
    void start(long position, long players) {
        // Position and player count must be set before OnDatset. The loader hook is cleared first,
        // so finding it filled proves that this screen registered it. The test then takes the
        // loader's turn, and only after that may OnTopLoop run.
        MenuTrainingRecord_SetTraining(position);
        MenuTrainingRecord_SetPlayerCount(players);
        app_wk.loader_a = nullptr;
        screen.OnDatset();
        ASSERT_EQ(g_pMenuTrainingRecord, &screen);
        ASSERT_NE(app_wk.loader_a, nullptr);
        app_wk.loader_a();
        app_wk.loader_a = nullptr;
        screen.OnTopLoop();
    }
    void frame(u32 bits = 0) {
        press(bits);
        screen.OnLoop1();
        HelpBar_Exec();
    }
    // Presses and waits until the loop step takes input again.
    void act(u32 bits) {
        // The buttons are down for one frame only. If that frame leaves the loop step, empty
        // frames follow until it is back, 200 at most. A press that changes no step returns at
        // once.
        frame(bits);
        for (int f = 0; f < 200 && !in_loop(); f++) frame();
        ASSERT_TRUE(in_loop());
    }
    // The run count must be above 0 as well: a step just put on top of the task has not yet looked
    // at the pad.
    bool in_loop() const {
        return !screen.m_Task.IsEmpty() && screen.m_Task.entries[screen.m_Task.top].step == AlgoLoop &&
               screen.m_Task.entries[screen.m_Task.top].runs > 0;
    }
    CMenuTrainingRecord screen;
};

TEST_F(TrainingRecordRun, GamesAndClassesCycleLeavingClearsTheMarks) {
    // a page another screen holds stays loaded; the screen's own go
    const int held = TEXLoad_Alloc(30363);
    ASSERT_GT(held, 0);
    // another screen's face sheet of team 1, in the shared face table
    const int face = TEXLoad_Alloc(_stTeamFaceTex::getFlabTeamN(1));
    ASSERT_GT(face, 0);
    _stTeamFaceTex::init();
    _stTeamFaceTex::setTexpage(1, face);
    Savedata_SetFlag(3391, true);
    Savedata_SetFlag(3571, true);
    Savedata_SetFlag(3572, true);
    ASSERT_NO_FATAL_FAILURE(start(0, 3));
    EXPECT_EQ(screen.m_sPageList[0], held);
    EXPECT_EQ(screen.m_sCnstList[0], 1);
    const int own = screen.m_sPageList[13];
    ASSERT_GT(own, 0);
    EXPECT_EQ(screen.m_sCnstList[13], 0);
    for (int f = 0; f < 200 && !in_loop(); f++) frame();
    ASSERT_TRUE(in_loop());
    // Three players were asked for, and the screen keeps the number counted from 0.
    EXPECT_EQ(screen.m_lPlayerCount, 2);

    ASSERT_NO_FATAL_FAILURE(act(PAD_LEFT));
    EXPECT_EQ(screen.m_lTrainingNo, 8) << "left from the first game shows the ninth";
    ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    EXPECT_EQ(screen.m_lTrainingNo, 0) << "and right from the ninth the first";
    ASSERT_NO_FATAL_FAILURE(act(PAD_RIGHT));
    EXPECT_EQ(screen.m_Row[0].game, GameParam(298));
    // Starting from class 2, each press goes one up and 3 is followed by 0. Six presses pass the
    // wrap twice.
    const long classes[] = {3, 0, 1, 2, 3, 0};
    for (long c : classes) {
        ASSERT_NO_FATAL_FAILURE(act(button(BTN_SETTING)));
        EXPECT_EQ(screen.m_lPlayerCount, c);
        EXPECT_EQ(screen.m_Row[0].cls, c);
    }
    EXPECT_TRUE(Savedata_ChkFlag(3391)) << "marks stay while the screen is shown";
    // Cancel only begins the way out. The marks are cleared by the time bFinished is set, before
    // OnExit is called. The flags checked below fix the end of the cleared range: 3571 goes, 3572
    // stays.
    frame(button(BTN_CANCEL));
    for (int f = 0; f < 300 && !screen.bFinished; f++) frame();
    ASSERT_TRUE(screen.bFinished);
    EXPECT_FALSE(Savedata_ChkFlag(3391));
    EXPECT_FALSE(Savedata_ChkFlag(3571));
    EXPECT_TRUE(Savedata_ChkFlag(3572)) << "past the nine tables";
    screen.OnExit();
    EXPECT_EQ(g_pMenuTrainingRecord, nullptr);
    EXPECT_EQ(g_sTrainingNo, 1) << "the shown position is kept for the next showing";
    EXPECT_EQ(TEX_getFileLabel(held), 30363) << "another screen's page is left loaded";
    EXPECT_EQ(TEX_isUse(own), 0);
    EXPECT_EQ(_stTeamFaceTex::page[1], face) << "the other screen's face table entry is kept";
    EXPECT_EQ(TEX_getFileLabel(face), _stTeamFaceTex::getFlabTeamN(1));
    EXPECT_EQ(_stTeamFaceTex::page[2], -1) << "the screen's own sheets go";
    // The screen left these two pages loaded, so the test frees them. The face table is emptied
    // last, or it would still name a freed page.
    TEXFree(held);
    TEXFree(face);
    _stTeamFaceTex::init();
}

TEST_F(TrainingRecordRun, PictureOfATable) {
    fill(0, 2, {523, 523, 410, 302, 95});
    SV_TR_RECORD* t = trRecordTable(0, 2);
    const int a = player_with_face(), b = player_with_face(5);
    t[0].player[0] = s16(a), t[0].player[1] = s16(b);
    t[1].player[0] = s16(b);
    // Flag 3397 is row 1 of class 1 in game 0. Starting with two players shows that same class.
    Savedata_SetFlag(3391 + 5 * 1 + 1, true);
    ASSERT_NO_FATAL_FAILURE(start(0, 2));
    // drawn every frame: the rows report their places while drawn
    auto draw = [&] {
        klvResetOT();
        screen.OnLoop3();
        disctest::endSprites();
    };
    for (int f = 0; f < 200 && !in_loop(); f++) frame(), draw();
    for (int f = 0; f < 20; f++) frame(), draw();
    int w = 0, h = 0;
    std::vector<u8> rgb = libtest::renderRGB(w, h);
    const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    // Only the writing of the file is tested; what the picture shows is left to the eye.
    EXPECT_TRUE(hostWritePng((dir / "training_records.png").string(), rgb.data(), u32(w), u32(h)));
    screen.OnExit();
}

}  // namespace
