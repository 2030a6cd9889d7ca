// The options program in-process on the sample disc: the sound and game pages editing the user's
// option block, what leaving with or without saving keeps, and the password table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include "app/mchg.h"
#include "app/nc6uty.h"
#include "app/savedata.h"
#include "app/task.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_pad.h"
#include "ui/ClubroomComment.h"
#include "library/wii_video.h"
#include "menu/MenuSetting.h"
#include "menu/MenuTutorial.h"
#include "menu/SettingPassword.h"
#include "platform/endian.h"
#include "scene/MenuProgram.h"
#include "scene/mapsys.h"
#include "scene/tests/front_testing.h"
#include "scene/tests/program_testing.h"
#include "app/mess.h"
#include "ui/InfoBar.h"
#include "ui/NameWindow.h"
#include "ui/Popup.h"
#include "ui/tests/shape_testing.h"
#include "tools/lib/art_build.h"
#include "tools/lib/font_build.h"
#include "tools/lib/tool_io.h"

namespace {

using namespace MENU_SETTING;
using PRG = MAPPRG_MENU<CMenuSetting>;

class OptionsMenu : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(progtest::boot()); }
    void SetUp() override {
        progtest::fresh(1);
        std::memset(&g_Savedata_Usr, 0, sizeof g_Savedata_Usr);
        g_Savedata_Usr.vol_bgm = 500;
        g_Savedata_Usr.vol_se = 750;
        g_Savedata_Usr.vol_voice = 1000;
        g_Savedata_Usr.rumble = 1;
        g_Savedata_Usr.option = 0x15F;
        g_Savedata_Usr.play_unit = 1234;
        SavedataSys()->cur_slot = 0;
        g_sDataUser = -1;
        Setting_ApplySound();
    }
    void TearDown() override { stop(); }

    void start() { prg.start(2, 14, 2, 7); }
    void stop() { prg.stop(); }
    static CMenuSetting* menu() { return PRG::menu(); }
    static u32 btn(int b) { return appButtonMask(b, wiiConGetExtension(0)); }
    bool frame(u32 p = 0, u32 rep = 0) {
        const u32 now[4] = {p, 0, 0, 0};
        return prg.frame(now, rep);
    }
    bool until(const std::function<bool()>& cond, int max = 600) { return prg.until(cond, max); }
    void settle(int n = 30) { until([] { return false; }, n); }
    static int depth(const KIT_UTILITY::CSSMenuComponent* c) { return c->pTask->capacity - c->pTask->top; }
    // The top page waits in its loop (its stack: in, loop, out less the in).
    bool at_top() {
        return until([] { return menu()->pSet0 != nullptr && menu()->pSet0->bVisible && depth(menu()->pSet0) == 2 && depth(menu()) == 1; });
    }
    bool in_page(const CMenuSettingPage* g) {
        return until([g] { return g->bVisible && depth(g) == 1; });
    }
    // Answers the open question: the first choice or the second.
    void answer(bool first) {
        ASSERT_TRUE(until([] { return menu()->pSet0->pOpen != nullptr; }));
        settle();
        if (first) frame(PAD_UP);
        frame(btn(BTN_OK));
        settle(20);
    }

    progtest::Program prg{mpprg_setting};
    fronttest::ProgramLog programs;
};

// Drawn on 4:3 the pages' labels and values stand in their boxes: 106 pixels left of their 16:9
// places, as the boxes are.
TEST_F(OptionsMenu, OnFourThreeTheLabelsAndValuesMoveWithTheirBoxes) {
    start();
    ASSERT_TRUE(at_top());
    settle(20);
    const auto draw = [&] { frame(); };
    shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    {
        SCOPED_TRACE("top page");
        shapetest::expectTextsMoveOnce(narrow, wide, 3893, 3894, 5);
    }
    prg.shots("options_top");
    frame(btn(BTN_OK));  // item 0: the game page
    ASSERT_TRUE(in_page(menu()->pSet3));
    settle(20);
    wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    {
        SCOPED_TRACE("game page");
        shapetest::expectTextsMoveOnce(narrow, wide, 3904, 3905, 4);
    }
    prg.shots("options_game");
    frame(btn(BTN_OK));
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    ASSERT_TRUE(in_page(menu()->pSet1));
    settle(20);
    wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    SCOPED_TRACE("sound page");
    shapetest::expectTextsMoveOnce(narrow, wide, 3897, 3898, 4);
}

// The row's arrows stand clear of its label, the longest ones included, and on both sides of its
// value: on the game page's "ディフェンス操作" set to manual, on the sound page's music row and its
// vibration row.
TEST_F(OptionsMenu, TheArrowsStandBesideTheValueNotOnTheLabel) {
    start();
    ASSERT_TRUE(at_top());
    const auto draw = [&] { frame(); };
    // the arrows on `layer`, left to right, against the label and the value (empty: pips)
    const auto check = [&](int labelMsg, int valueMsg, int layer) {
        for (bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "16:9" : "4:3");
            const shapetest::Frame f = shapetest::drawOn(wide, draw);
            const std::string label = MESSGet(1, labelMsg);
            const shapetest::Text* l = nullptr;
            for (const shapetest::Text& t : f.texts)
                if (t.s == label && t.x > 0) l = &t;
            ASSERT_NE(l, nullptr) << label;
            const float l0 = float(l->x) / 16, l1 = l0 + float(disp_zen(label.c_str(), -2000, 0, 75));
            std::vector<shapetest::Piece> a = f.on(layer, layer + 1);
            ASSERT_EQ(a.size(), 2u);
            std::sort(a.begin(), a.end(), [](const auto& p, const auto& q) { return p.x0 < q.x0; });
            for (const shapetest::Piece& p : a) {
                const float y = (p.y0 + p.y1) / 2;
                EXPECT_TRUE(std::max(p.x0, p.x1) <= l0 || std::min(p.x0, p.x1) >= l1)
                    << label << " at " << l0 << ".." << l1 << ", an arrow at " << p.x0 << ".." << p.x1;
                EXPECT_NEAR(y, float(l->y) / 16 + 9, 14) << "on the label's row";
            }
            if (valueMsg < 0) continue;
            const std::string value = MESSGet(1, valueMsg);
            const shapetest::Text* v = nullptr;
            for (const shapetest::Text& t : f.texts)
                if (t.s == value && t.x > 0 && std::abs(t.y - l->y) < 16) v = &t;
            ASSERT_NE(v, nullptr) << value;
            const float v0 = float(v->x) / 16, v1 = v0 + float(disp_zen(value.c_str(), -2000, 0, 75));
            for (const shapetest::Piece& p : a)
                EXPECT_TRUE(std::max(p.x0, p.x1) <= v0 || std::min(p.x0, p.x1) >= v1)
                    << value << " at " << v0 << ".." << v1 << ", an arrow at " << p.x0 << ".." << p.x1;
            EXPECT_LE(std::max(a[0].x0, a[0].x1), v0);
            EXPECT_GE(std::min(a[1].x0, a[1].x1), v1);
        }
    };
    frame(btn(BTN_OK));  // the game page
    ASSERT_TRUE(in_page(menu()->pSet3));
    frame(PAD_DOWN);
    frame(PAD_RIGHT);
    ASSERT_TRUE(until([] { return menu()->pSet3->aValue[1] == 1; }));
    settle(20);
    {
        SCOPED_TRACE("game page");
        check(548, 581, 3903);
    }
    prg.shots("options_game_arrow");
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    ASSERT_TRUE(in_page(menu()->pSet1));
    settle(20);
    {
        SCOPED_TRACE("sound page, music");
        check(593, -1, 3898);
    }
    prg.shots("options_sound_arrow");
    for (int i = 0; i < 3; i++) frame(PAD_DOWN);
    settle(20);
    SCOPED_TRACE("sound page, vibration");
    check(596, 537, 3898);
}

TEST_F(OptionsMenu, LeavingWithoutSavingPutsBackTheEntryCopy) {
    start();
    const SAVEDATA_USR entry = g_Savedata_Usr;
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    ASSERT_TRUE(in_page(menu()->pSet1));
    EXPECT_EQ(menu()->pSet1->aValue[0], 2);
    frame(PAD_RIGHT);
    EXPECT_EQ(u16(g_Savedata_Usr.vol_bgm), 750);
    EXPECT_EQ(klvwk.volume[KLV_VOL_BGM], 750);
    frame(btn(BTN_OK));  // accepted
    ASSERT_TRUE(at_top());
    g_Savedata_Usr.play_unit = 1300;  // time goes on meanwhile
    frame(btn(BTN_CANCEL));
    ASSERT_NO_FATAL_FAILURE(answer(false));  // save? no
    ASSERT_NO_FATAL_FAILURE(answer(true));   // leave without saving? yes
    ASSERT_TRUE(until([] { return false; }, 300) || !programs.empty());
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 7, 47}));
    EXPECT_EQ(u32(g_Savedata_Usr.play_unit), 1300u) << "the time played stays";
    g_Savedata_Usr.play_unit = entry.play_unit;
    EXPECT_EQ(std::memcmp(&g_Savedata_Usr, &entry, sizeof entry), 0);
    EXPECT_EQ(klvwk.volume[KLV_VOL_BGM], 500);
}

TEST_F(OptionsMenu, VibrationOffThenCancelLeavesItOn) {
    start();
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    ASSERT_TRUE(in_page(menu()->pSet1));
    for (int i = 0; i < 3; i++) frame(PAD_DOWN);
    frame(PAD_RIGHT);
    ASSERT_TRUE(until([] { return menu()->pSet1->aValue[3] == 1; }));
    EXPECT_EQ(u16(g_Savedata_Usr.rumble), 0);
    EXPECT_EQ(klvwk.vib_off, 1);
    frame(btn(BTN_CANCEL));
    ASSERT_TRUE(at_top());
    EXPECT_EQ(u16(g_Savedata_Usr.rumble), 1);
    EXPECT_EQ(klvwk.vib_off, 0);
}

TEST_F(OptionsMenu, SoundLevelsAreVolumesInQuarters) {
    const struct {
        u16 volume;
        s8 level;
    } cases[] = {{0, 0}, {249, 0}, {250, 1}, {999, 3}, {1000, 4}};
    for (const auto& c : cases) {
        SetUp();
        g_Savedata_Usr.vol_se = c.volume;
        start();
        ASSERT_TRUE(at_top());
        frame(PAD_DOWN);
        frame(btn(BTN_OK));
        ASSERT_TRUE(in_page(menu()->pSet1));
        EXPECT_EQ(menu()->pSet1->aValue[1], c.level) << c.volume;
        stop();
    }
}

// On the sound page the info bar describes the row under the cursor; it does not repeat the
// row's label.
TEST_F(OptionsMenu, SoundPageInfoBarDescribesTheRowNotItsLabel) {
    start();
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    ASSERT_TRUE(in_page(menu()->pSet1));
    for (int row = 0; row < 4; row++) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        ASSERT_EQ(menu()->pSet1->nRow, row);
        settle(5);
        const std::string info = MESSGet(1, InfoBar_getString());
        ASSERT_FALSE(info.empty());
        int texts = 0, reading = 0;
        for (const fronttest::QueuedText& t : prg.sink().texts()) {
            if (t.layer != 3897) continue;
            texts++;
            reading += t.text.find(info) != std::string::npos;
        }
        EXPECT_GE(texts, 5) << "the rows' labels and the info bar";
        EXPECT_EQ(reading, 1) << "only the info bar reads " << info;
        frame(PAD_DOWN);
    }
}

TEST_F(OptionsMenu, GamePageDefaultKeepsExtraTimeAndShootOut) {
    for (u16 rule : {u16(0x000), u16(0x003), u16(0x001)}) {
        SetUp();
        g_Savedata_Usr.option = rule;
        start();
        ASSERT_TRUE(at_top());
        frame(btn(BTN_OK));  // item 0: the game page
        ASSERT_TRUE(in_page(menu()->pSet3));
        frame(btn(BTN_SETTING));
        ASSERT_TRUE(at_top()) << "the default step closes the page as accepted";
        EXPECT_EQ(u16(g_Savedata_Usr.option) & 0x3, rule & 0x3) << rule;
        EXPECT_EQ(u16(g_Savedata_Usr.option) & 0x15C, 0x15C) << rule;
        stop();
    }
}

TEST_F(OptionsMenu, WithoutSaveDataTheSaveItemIsRefused) {
    app_wk.flag |= APPF_NOSAVE;
    start();
    ASSERT_TRUE(at_top());
    frame(PAD_UP);  // wraps to item 4
    ASSERT_EQ(menu()->pSet0->nCursor, 4);
    frame(btn(BTN_OK));
    settle(60);
    EXPECT_EQ(menu()->pSet0->nResult, 0);
    EXPECT_EQ(depth(menu()->pSet0), 2) << "still in the loop";
    EXPECT_TRUE(programs.empty());
}

// ---- The password table the tool made ----

class OptionsMenuPassword : public OptionsMenu {
protected:
    // Types a word as the name window's result and confirms it.
    void enter(const char* word) {
        stNameWindow* n = menu()->pName;
        n->setName(word);
        n->modeSwitch.lPrevMode = stNameWindow::M_DECIDE;
        n->modeSwitch.lMode = stNameWindow::M_FINISHED;
        std::snprintf(n->name, sizeof n->name, "%s", word);
    }
};

TEST_F(OptionsMenuPassword, ToolMadeTableUnlocksOnceAndPadsShortWords) {
    start();
    ASSERT_TRUE(at_top());
    ASSERT_TRUE(menu()->bPassword) << "the sample's table reads";
    const SETTING_PASSWORD_TABLE& t = menu()->password;
    // a listed word finds its slot; a word that is its first letters does not
    EXPECT_EQ(SettingPassword_Find(t, "KICKOFF"), 0);
    EXPECT_EQ(SettingPassword_Find(t, "EXTRATIME"), 7);
    EXPECT_EQ(SettingPassword_Find(t, "KICK"), -1);
    EXPECT_EQ(SettingPassword_Find(t, "KICKOFFX"), -1);
    // a short word compares as its zero-padded 16 bytes
    char padded[17] = "CORNER";
    EXPECT_EQ(SettingPassword_Find(t, padded), 2);
    u8 a[SETTING_PASSWORD_LEN], b[SETTING_PASSWORD_LEN];
    SettingPassword_Scramble("CORNER", a);
    SettingPassword_Scramble("CORNER\0\0\0\0", b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    // the first use unlocks the player, the second reports it
    const int player = t.player[0];
    ASSERT_FALSE(Savedata_ChkPlayerFlag(player, 0));
    for (int i = 0; i < 3; i++) frame(PAD_DOWN);  // item 3
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([] { return menu()->pName != nullptr && menu()->pTask->capacity - menu()->pTask->top == 2; }));
    frame();
    enter("KICKOFF");
    ASSERT_TRUE(until([] { return menu()->pPassOpen != nullptr; }));
    EXPECT_EQ(menu()->pPassOpen, menu()->pPassOk);
    EXPECT_TRUE(Savedata_ChkPlayerFlag(player, 0));
    settle();
    frame(btn(BTN_OK));
    ASSERT_TRUE(at_top());
    EXPECT_EQ(menu()->pSet0->nCursor, 3) << "the cursor stays on the password";
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([] { return menu()->pTask->capacity - menu()->pTask->top == 2; }));
    frame();
    enter("KICKOFF");
    ASSERT_TRUE(until([] { return menu()->pPassOpen != nullptr; }));
    EXPECT_EQ(menu()->pPassOpen, menu()->pPassNg) << "already unlocked";
    EXPECT_TRUE(Savedata_ChkPlayerFlag(player, 0));
}

// After a wrong word and its notice the entry starts again and reads the keys: a direction moves
// the key cursor and cancel on the empty name leaves, through its question, for the top page.
TEST_F(OptionsMenuPassword, AfterAWrongWordTheKeysMoveAndCancelLeaves) {
    start();
    ASSERT_TRUE(at_top());
    for (int i = 0; i < 3; i++) frame(PAD_DOWN);  // item 3
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([] { return menu()->pName != nullptr && menu()->pTask->capacity - menu()->pTask->top == 2; }));
    frame();
    enter("NOSUCHWORD");
    ASSERT_TRUE(until([] { return menu()->pPassOpen != nullptr; }));
    EXPECT_EQ(menu()->pPassOpen, menu()->pPassNg);
    settle();
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([] { return menu()->pPassOpen == nullptr; }));
    settle();
    stNameWindow* n = menu()->pName;
    ASSERT_EQ(n->modeSwitch.lMode, stNameWindow::M_INPUT);
    const int key = n->keyCursor, sw = n->switchCursor;
    frame(PAD_DOWN, PAD_DOWN);
    frame();
    EXPECT_TRUE(n->keyCursor != key || n->switchCursor != sw) << "the cursor moves";
    frame(btn(BTN_CANCEL));
    // cancel on the empty name asks whether to leave; yes leaves for the top page
    ASSERT_TRUE(until([n] { return n->modeSwitch.lMode == stNameWindow::M_QUIT && n->popup != nullptr; }));
    settle();
    frame(PAD_UP);
    frame(btn(BTN_OK));
    EXPECT_TRUE(at_top()) << "the entry left";
}

// The password keyboard stands alone over the dimmed top page, and its decide question asks about
// the password, not a name.
TEST_F(OptionsMenuPassword, TheKeyboardAsksAboutThePassword) {
    start();
    ASSERT_TRUE(at_top());
    for (int i = 0; i < 3; i++) frame(PAD_DOWN);  // item 3
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([] { return menu()->pName != nullptr && menu()->pTask->capacity - menu()->pTask->top == 2; }));
    for (int i = 0; i < 40; i++) frame();
    // the top page's item labels are not drawn over the keys
    const shapetest::Frame shown = shapetest::drawOn(true, [&] { frame(); });
    for (int item = 0; item < 5; item++) {
        const std::string label = MESSGet(1, 525 + item);
        for (const shapetest::Text& t : shown.texts)
            EXPECT_TRUE(t.s.find(label) == std::string::npos || label.empty()) << "item " << item << "'s label over the keyboard";
    }
    prg.shots("options_password");
    stNameWindow* n = menu()->pName;
    n->setName("KICK");
    n->modeSwitch.lNextMode = stNameWindow::M_DECIDE;  // as the decide key asks
    for (int i = 0; i < 30 && n->popup == nullptr; i++) frame();
    ASSERT_NE(n->popup, nullptr);
    const std::string question = n->popup->pItems[0].pText != nullptr ? n->popup->pItems[0].pText : "";
    EXPECT_NE(question.find("\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68"), std::string::npos) << "the question names the password";
    EXPECT_EQ(question.find("\x96\xBC\x91\x4F"), std::string::npos) << "and no name";
    for (int i = 0; i < 20; i++) frame();
    prg.shots("options_password_question");
}

// The lecture's button guides are whole pictures in their own 40 x 40 faces (nothing of a face runs
// into the space around it, as a cut word would), and the faces of the pages that name the stick or
// the cross pad are drawn as a stick and a pad, symmetric either way, not words.
TEST(TutorialArt, TheLecturesGuideFacesArePicturesInTheirFaces) {
    std::vector<u8> bytes;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/art/ui35579.art", bytes));
    FontRaster font;
    std::string err;
    ASSERT_TRUE(font.open("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", &err)) << err;
    texfmt::Image page;
    ASSERT_TRUE(artDraw(std::string(bytes.begin(), bytes.end()), "ui35579.art", &font, &page, &err)) << err;
    std::map<int, bool> used;  // guide face -> named by a page as the stick or the pad
    std::map<int, std::string> texts;
    std::ifstream lecture(GAME_SOURCE_DIR "/data/disc/lecture.txt");
    for (std::string line; std::getline(lecture, line);) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "text") {
            int n = 0;
            char colon = 0;
            in >> n >> colon;
            std::getline(in, texts[n]);
        } else if (word == "page") {
            int f[11] = {};
            for (int& v : f) in >> v;
            for (int k = 0; k < 3; k++) {
                const std::string& arg = texts[f[2 + k]];
                const bool direction = arg.find("スティック") != std::string::npos || arg.find("十字") != std::string::npos;
                for (int g : {f[5 + k], f[8 + k]})
                    if (g >= 0) used[g] = used[g] || (direction && g == f[5 + k]);
            }
        }
    }
    ASSERT_FALSE(used.empty());
    int pictures = 0;
    for (const auto& [face, direction] : used) {
        SCOPED_TRACE(testing::Message() << "guide face " << face);
        char name[64];
        std::snprintf(name, sizeof name, GAME_SOURCE_DIR "/data/sprites/tut_guide%02d.txt", face);
        std::ifstream sprite(name);
        const std::string text((std::istreambuf_iterator<char>(sprite)), std::istreambuf_iterator<char>());
        const size_t at = text.find(" image ");
        ASSERT_NE(at, std::string::npos) << name;
        int u = 0, v = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at, " image %d %d %d %d", &u, &v, &w, &h), 4);
        const auto ink = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < page.w && y < page.h && (page.at(x, y) >> 24) > 0x20;
        };
        // a 4-pixel band around the face: the space between the faces
        int spill = 0;
        for (int y = v - 4; y < v + h + 4; y++)
            for (int x = u - 4; x < u + w + 4; x++)
                if ((x < u || y < v || x >= u + w || y >= v + h) && ink(x, y)) spill++;
        EXPECT_EQ(spill, 0) << "ink beside the face";
        if (!direction) continue;
        pictures++;
        int odd = 0, drawn = 0;
        const u32 back = page.at(u + w / 2 - 12, v + h / 2 - 12);
        for (int y = v; y < v + h; y++)
            for (int x = u; x < u + w; x++) {
                const u32 a = page.at(x, y), b = page.at(2 * u + w - 1 - x, y), c = page.at(x, 2 * v + h - 1 - y);
                odd += a != b || a != c;
                drawn += std::abs(x - (u + w / 2)) < 12 && std::abs(y - (v + h / 2)) < 12 && a != back;
            }
        EXPECT_LE(odd, w * h / 50) << "not symmetric: letters";
        EXPECT_GE(drawn, 40) << "more than a blank ball";
    }
    EXPECT_GE(pictures, 2) << "the stick's and the pad's faces";
}

TEST(OptionsPasswordFile, ReaderRefusesOtherSizesAndPlayers) {
    u8 file[SETTING_PASSWORD_FILE] = {};
    SETTING_PASSWORD_TABLE t{};
    EXPECT_TRUE(SettingPassword_Read(file, sizeof file, &t));
    EXPECT_FALSE(SettingPassword_Read(file, sizeof file - 1, &t));
    EXPECT_FALSE(SettingPassword_Read(nullptr, sizeof file, &t));
    put_be32(file + SETTING_PASSWORDS * SETTING_PASSWORD_SLOT + 4 * 3, 412);
    EXPECT_FALSE(SettingPassword_Read(file, sizeof file, &t));
    put_be32(file + SETTING_PASSWORDS * SETTING_PASSWORD_SLOT + 4 * 3, 411);
    EXPECT_TRUE(SettingPassword_Read(file, sizeof file, &t));
    EXPECT_EQ(t.player[3], 411);
}

}  // namespace

namespace {

using MENU_TUTORIAL::CMenuTutorial;
using TPRG = MAPPRG_MENU<CMenuTutorial>;

// The tutorial program from the options, on the sample's lectures.
class TutorialMenu : public OptionsMenu {
protected:
    void TearDown() override {
        stopTutorial();
        OptionsMenu::TearDown();
        extension_typ[0] = -1;
    }
    void startTutorial(int ext) {
        extension_typ[0] = s8(ext);
        tprg.start(2, 15, 2, 14);
    }
    void stopTutorial() { tprg.stop(); }
    static CMenuTutorial* tut() { return TPRG::menu(); }
    // Newly pressed (`now`) and repeated (`rep`) words for one frame.
    bool tframe(u32 now = 0, u32 rep = 0) {
        const u32 p[4] = {now, 0, 0, 0};
        return tprg.frame(p, rep);
    }
    bool tuntil(const std::function<bool()>& cond, int max = 600) { return tprg.until(cond, max); }
    // The topic list waits for input (its stack: the loop and the out-step).
    bool in_list() { return tuntil([] { return depth(tut()) == 2; }) && tframe(); }
    bool in_lecture() { return tuntil([] { return depth(tut()) == 4 && tut()->pWindow->bVisible && !tut()->pWindow->SlotEnded(1); }); }
    // Opens topic t from the top of the list.
    bool open_topic(int t) {
        if (!in_list()) return false;
        for (int i = 0; i < t; i++) tframe(PAD_DOWN);
        tframe(btn(BTN_OK));
        return in_lecture() && tframe();
    }
    // The lecture window (layers 5-7) and every other piece of the menu seen on 16:9 (panel, guides,
    // page-turn and next marks) inside the 4:3 picture: the background (4) and the bars are the whole
    // width, and the topic rows slide off both pictures while a lecture is up. The comment's glyphs
    // (font pages on layer 3897) inside the balloon (layer 3896) on both shapes.
    static void expectLectureFits(const shapetest::Frame& narrow, const shapetest::Frame& wide) {
        EXPECT_GE(narrow.on(5, 8).size(), 3u) << "the lecture window";
        shapetest::expectInsideNarrow(narrow, 5, 4000, 5);
        for (const shapetest::Frame* f : {&narrow, &wide}) {
            SCOPED_TRACE(f == &narrow ? "4:3" : "16:9");
            const std::vector<shapetest::Piece> balloon = f->on(3896, 3897);
            ASSERT_EQ(balloon.size(), 1u);
            const shapetest::Piece& b = balloon[0];
            int glyphs = 0;
            for (const shapetest::Piece& g : f->on(3897, 3898)) {
                if (g.tex != 2 && g.tex != 3) continue;
                SCOPED_TRACE(testing::Message() << "glyph x " << g.x0 << " to " << g.x1 << " y " << g.y0 << " to " << g.y1);
                EXPECT_GE(std::min(g.x0, g.x1), std::min(b.x0, b.x1));
                EXPECT_LE(std::max(g.x0, g.x1), std::max(b.x0, b.x1));
                EXPECT_GE(std::min(g.y0, g.y1), std::min(b.y0, b.y1));
                EXPECT_LE(std::max(g.y0, g.y1), std::max(b.y0, b.y1));
                glyphs++;
            }
            EXPECT_GT(glyphs, 5);
        }
    }
    progtest::Program tprg{mpprg_tutorial};
};

TEST_F(TutorialMenu, ControllerPagesStartInTheLayoutOfTheFirstRemote) {
    const struct {
        int ext, layout;
    } cases[] = {{2, 0}, {1, 2}, {0, 1}, {-1, 1}};
    for (const auto& c : cases) {
        startTutorial(c.ext);
        EXPECT_EQ(tut()->nController, c.layout) << c.ext;
        EXPECT_EQ(tut()->nLast, 5) << "the sample's six topics";
        stopTutorial();
    }
}

// Drawn on 4:3 the lecture's topic rows, its title and the lecturer's comment stand in their boxes
// and the scroll bar beside the rows: all 106 pixels left of their 16:9 places.
TEST_F(TutorialMenu, OnFourThreeTheLectureMovesOnceTextsAndPieces) {
    startTutorial(1);
    ASSERT_TRUE(in_list());
    tuntil([] { return false; }, 20);
    const auto draw = [&] { tframe(); };
    shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    {
        SCOPED_TRACE("topic rows");
        shapetest::expectTextsMoveOnce(narrow, wide, 3893, 3894, 5);
    }
    {
        SCOPED_TRACE("the rows' plates and the scroll bar");
        shapetest::expectPiecesMoveOnce(narrow, wide, 3892, 3893, 4);
    }
    tprg.shots("tutorial_topics");
    tframe(btn(BTN_OK));
    ASSERT_TRUE(in_lecture() && tframe());
    tframe(btn(BTN_OK));  // the comment shows whole
    ASSERT_FALSE(tut()->pComment->IsTyping());
    tuntil([] { return false; }, 20);
    wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
    {
        SCOPED_TRACE("the title");
        shapetest::expectTextsMoveOnce(narrow, wide, 7, 8);
    }
    {
        SCOPED_TRACE("the comment");
        shapetest::expectTextsMoveOnce(narrow, wide, 3897, 3898);
    }
    expectLectureFits(narrow, wide);
    tprg.shots("tutorial_page");
}

// Every page of every topic in every controller layout, on both shapes: the lecture window (frame,
// picture, border, title), its panel, button guides and page marks stand inside the 4:3 picture,
// and the comment's glyphs inside its balloon.
TEST_F(TutorialMenu, EveryPagesWindowAndCommentFitTheirPlaces) {
    // the Classic Controller, the Wii Remote alone, with the Nunchuk
    for (int ext : {2, 0, 1}) {
        for (int t = 0; t <= 5; t++) {
            SCOPED_TRACE(testing::Message() << "extension " << ext << " topic " << t);
            startTutorial(ext);
            ASSERT_TRUE(open_topic(t));
            for (int page = 0; page < tut()->nPageNum; page++) {
                SCOPED_TRACE(testing::Message() << "page " << page);
                tframe(btn(BTN_OK));  // the comment shows whole
                ASSERT_FALSE(tut()->pComment->IsTyping());
                tuntil([] { return false; }, 10);
                const auto draw = [&] { tframe(); };
                const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
                expectLectureFits(narrow, wide);
                // the moving lecture's guide: the stick (Classic Controller), the cross pad (remote)
                if (t == 1 && page == 0 && ext != 1) tprg.shots(ext == 2 ? "tutorial_guide_stick" : "tutorial_guide_pad");
                tframe(PAD_RIGHT);
            }
            stopTutorial();
        }
    }
}

TEST_F(TutorialMenu, OkCompletesTheCommentAndRightTurnsEvenWhileTyping) {
    startTutorial(1);
    ASSERT_TRUE(open_topic(1));
    ASSERT_EQ(tut()->nPageNum, 2);
    ASSERT_TRUE(tut()->pComment->IsTyping());
    tframe(btn(BTN_OK));
    EXPECT_FALSE(tut()->pComment->IsTyping()) << "the comment shows whole";
    EXPECT_EQ(tut()->nPage, 0) << "without turning";
    tframe(btn(BTN_OK));
    EXPECT_EQ(tut()->nPage, 1) << "a second OK turns";
    tframe(PAD_LEFT);
    EXPECT_EQ(tut()->nPage, 0);
    ASSERT_TRUE(tut()->pComment->IsTyping());
    tframe(PAD_RIGHT);
    EXPECT_EQ(tut()->nPage, 1) << "right turns while typing";
    tframe(PAD_RIGHT);
    EXPECT_EQ(tut()->nPage, 1) << "the last page stays";
}

TEST_F(TutorialMenu, SettingButtonSwitchesTheLayoutOnControllerPagesOnly) {
    startTutorial(1);
    ASSERT_TRUE(open_topic(1));  // page 0 is worded for the controller
    tframe(btn(BTN_SETTING));
    ASSERT_TRUE(tuntil([] { return depth(tut()) == 4; }));
    EXPECT_EQ(tut()->nController, 0) << "from Nunchuk (2) to the Classic Controller (0)";
    tframe(btn(BTN_OK));
    tframe(btn(BTN_OK));
    ASSERT_EQ(tut()->nPage, 1);  // a page for every controller
    tframe(btn(BTN_SETTING));
    settle(30);
    EXPECT_EQ(tut()->nController, 0);
}

TEST_F(TutorialMenu, FreshUpOnTheFirstTopicWrapsAndARepeatDoesNot) {
    startTutorial(1);
    ASSERT_TRUE(in_list());
    tframe(0, PAD_UP);  // held: the repeat alone
    EXPECT_EQ(tut()->nCursor, 0);
    tframe(PAD_UP);
    EXPECT_EQ(tut()->nCursor, 5);
    EXPECT_EQ(tut()->nScroll, 1) << "last - 4";
    tframe(PAD_DOWN);
    EXPECT_EQ(tut()->nCursor, 0);
    EXPECT_EQ(tut()->nScroll, 0);
    // a list of fewer than five topics has nothing to scroll
    tut()->data.topicNum = 3;
    tut()->nLast = 2;
    tframe(PAD_UP);
    EXPECT_EQ(tut()->nCursor, 2);
    EXPECT_EQ(tut()->nScroll, 0);
}

TEST_F(TutorialMenu, TheEndQuestionsFirstChoiceEndsIt) {
    startTutorial(1);
    ASSERT_TRUE(in_list());
    tframe(btn(BTN_CANCEL));
    ASSERT_TRUE(tuntil([] { return tut()->bPopup && tut()->pPopup->bOpen; }));
    EXPECT_EQ(tut()->nHelp, 979);
    for (int i = 0; i < 30; i++) tframe();
    tframe(PAD_UP);
    tframe(btn(BTN_OK));
    ASSERT_TRUE(tuntil([] { return false; }, 300) || !programs.empty());
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 14, 15})) << "back to the options";
}

TEST(TutorialText, FormatsTakeOneStringAndAnythingElseLiterally) {
    const struct {
        const char* fmt;
        const char* arg;
        const char* want;
    } cases[] = {
        {"%s to pass", "A", "A to pass"}, {"no argument", "A", "no argument"}, {"100%% sure %s", "x", "100% sure x"},
        {"%d goals", "A", "%d goals"},   {"%s and %s", "A", "%s and %s"},    {"%s", nullptr, "%s"},
        {"%n%s", "A", "%n%s"},           {"end %", "A", "end %"},
    };
    for (const auto& c : cases) {
        char out[64];
        Tutorial_Format(out, sizeof out, c.fmt, c.arg);
        EXPECT_STREQ(out, c.want) << c.fmt;
    }
    char small[4];
    Tutorial_Format(small, sizeof small, "%sxyz", "abc");
    EXPECT_STREQ(small, "abc");
}

}  // namespace

namespace {

// Options to the sound page, then to the tutorial, a lecture, and back to the options.
TEST_F(TutorialMenu, OptionsSoundPageTutorialLectureAndBack) {
    start();
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);
    frame(btn(BTN_OK));
    ASSERT_TRUE(in_page(menu()->pSet1));
    frame(0, PAD_LEFT);
    for (int i = 0; i < 20; i++) frame();
    prg.shots("options_sound");
    frame(btn(BTN_OK));
    ASSERT_TRUE(at_top());
    frame(PAD_DOWN);  // the tutorial
    frame(btn(BTN_OK));
    ASSERT_TRUE(until([] { return false; }, 300) || !programs.empty());
    ASSERT_FALSE(programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 15, 47}));
    stop();
    programs.clear();
    startTutorial(1);
    ASSERT_TRUE(open_topic(2));
    EXPECT_EQ(tut()->nPageNum, 2);
    tframe(btn(BTN_CANCEL));  // the lecture goes, the list returns
    ASSERT_TRUE(in_list());
    EXPECT_EQ(tut()->nCursor, 2);
    tframe(btn(BTN_CANCEL));
    ASSERT_TRUE(tuntil([] { return tut()->bPopup && tut()->pPopup->bOpen; }));
    for (int i = 0; i < 30; i++) tframe();
    tframe(PAD_UP);
    tframe(btn(BTN_OK));
    ASSERT_TRUE(tuntil([] { return false; }, 300) || !programs.empty());
    EXPECT_EQ(programs.last(), (fronttest::ProgramChange{2, 14, 15}));
}

}  // namespace
