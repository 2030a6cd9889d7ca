// The online nickname and face screen in-process on the sample disc: a first visit offline stores
// and saves the pair (a name of eight two-byte characters fills the record up to its NUL), a
// registered pair fills both windows and a cancelled face goes back to the name; logged in to a
// game-service (127.0.0.1) that lists a word, the listed name is refused: at the first connection the
// player types another, elsewhere the save takes the default name. Pictures in 16:9 and 4:3.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/mess.h"
#include "wifi/WIFI_NICKNAME.h"
#include "wifi/WIFI_TOPMENU.h"
#include "wifi/tests/menu_screen_testing.h"
#include "wifi/wifi_screens.h"

namespace {

const char kNickA[] = "\x82\xA0";  // あ, key 0 of the first page

class Nickname : public wifitest::MenuScreenTest<Nickname> {
protected:
    static WIFI_NICKNAME::WORK* nick() { return WIFI_NICKNAME::mpMenu_Nickname_Work; }
    bool at(TASK_STEP step) {
        return until([step] { return nick() != nullptr && wifitest::top_step(nick()->task) == step; });
    }
    // Types key 0 of the first page `n` times into the name entry.
    void type(int n) {
        ASSERT_TRUE(at(WIFI_NICKNAME::Task_NameInput_Exec));
        stNameWindow& w = nick()->name_win;
        w.keyboard = 0;
        w.keyCursor = 0;
        w.switchCursor = -1;
        for (int i = 0; i < n; i++) frame(btn(BTN_OK));
    }
    // Finishes the name and confirms it.
    void decide_name() {
        frame(PAD_PLUS);
        for (int f = 0; f < 120 && nick()->name_win.popup == nullptr; f++) frame();
        ASSERT_NE(nick()->name_win.popup, nullptr);
        ASSERT_TRUE(until([] { return nick()->name_win.popup->sPhase == cPopup::PHASE_OPEN; }));
        frame(btn(BTN_OK));
    }
    // In the face window: `right` moves, then the face decided (or the choice cancelled) and
    // confirmed.
    void face(int right, bool cancel = false) {
        ASSERT_TRUE(at(WIFI_NICKNAME::Task_SelectFace_Exec));
        frame();
        for (int i = 0; i < right; i++) frame(PAD_RIGHT, PAD_RIGHT), frame();
        frame(btn(cancel ? BTN_CANCEL : BTN_OK));
        stFaceSelectWindow& w = nick()->face_win;
        ASSERT_TRUE(until([&w] { return w.popup != nullptr && w.popup->sPhase == cPopup::PHASE_OPEN; }));
        if (cancel) frame(PAD_UP, PAD_UP);
        frame(btn(BTN_OK));
    }
    // The result step has just run: what the screen queued.
    std::vector<TASK_STEP> after_face() {
        EXPECT_TRUE(until([] { return wifitest::top_step(nick()->task) != WIFI_NICKNAME::Task_SelectFace_Exec &&
                                      wifitest::top_step(nick()->task) != WIFI_NICKNAME::Task_SelectFace_Result; }));
        return wifitest::steps(nick()->task);
    }
    static std::string saved_name() { return std::string(SavedataSys()->online.nickname); }
    // The error pop-up's message, its lines joined as the message writes them.
    static std::string error_text() {
        const POPUP_ITEM& it = nick()->popup_error.pItems[0];
        std::string s;
        const char* l = it.pText;
        for (int k = 0; k < it.nLines; k++, l += std::strlen(l) + 1) s += (k ? "\n" : "") + std::string(l);
        return s;
    }
};

TEST_F(Nickname, AFirstVisitOfflineStoresAndSavesAnEightCharacterName) {
    start();
    ASSERT_TRUE(at(WIFI_NICKNAME::Task_NameInput_Exec));
    EXPECT_EQ(menus()->screen, MWS_NICKNAME);
    EXPECT_EQ(std::memcmp(nick()->name_win.name, "\x81\x40", 2), 0) << "no name yet";
    prg.shots("wifi_nickname_name");
    type(8);
    decide_name();
    ASSERT_TRUE(at(WIFI_NICKNAME::Task_SelectFace_Exec));
    std::string eight;
    for (int i = 0; i < 8; i++) eight += kNickA;
    EXPECT_EQ(std::string(nick()->nickname), eight);
    prg.shots("wifi_nickname_face");
    face(3);
    EXPECT_EQ(after_face(), (std::vector<TASK_STEP>{WIFI_NICKNAME::Task_SelectFace_Out, MenuWiFi_Task_Save})) << "offline: no check";
    EXPECT_TRUE(menus()->flag & MWF_NEXT);
    const USER_SVDT& o = SavedataSys()->online;
    EXPECT_EQ(SavedataSys()->flag & 1u, 1u);
    // sixteen bytes of name, its NUL and the record's last byte, then the face (big-endian)
    EXPECT_EQ(std::memcmp(o.nickname, eight.data(), 16), 0);
    EXPECT_EQ(o.nickname[16], 0);
    EXPECT_EQ(o.nickname[17], 0);
    const u8* face = reinterpret_cast<const u8*>(&o.nick_face);
    EXPECT_EQ(face[0], 0);
    EXPECT_EQ(face[1], 3);
    EXPECT_EQ(nick()->face, 3);
    // the save runs, then without a friend code the first connection's notice
    ASSERT_TRUE(until([] { return wifitest::top_step(menus()->task) == MenuWiFi_Task_AskConnectWiFiConnection; }));
    EXPECT_TRUE(menus()->flag & MWF_FIRST_CONNECT);
}

TEST_F(Nickname, ARegisteredPairFillsBothWindowsAndACancelledFaceGoesBackToTheName) {
    const std::string mine = std::string(kNickA) + "\x82\xA2";  // あい
    Savedata_SetNickname(mine.c_str(), 20);
    SavedataSys()->online.my_code = 12345;
    start();
    ASSERT_TRUE(until([] { return wifitest::top_step(WIFI_TOPMENU::mpMenu_TopMenu_Work->task) == WIFI_TOPMENU::Task_Loop; }));
    frame(btn(BTN_SETTING));
    ASSERT_TRUE(at(WIFI_NICKNAME::Task_NameInput_Exec));
    EXPECT_EQ(std::string(nick()->name_win.name).substr(0, 4), mine);
    EXPECT_EQ(nick()->face_win.face, 20);
    // one more character, the name decided, the face cancelled
    type(1);
    decide_name();
    ASSERT_TRUE(at(WIFI_NICKNAME::Task_SelectFace_Exec));
    EXPECT_EQ(nick()->face_win.face, 20);
    face(0, true);
    EXPECT_EQ(after_face(), (std::vector<TASK_STEP>{WIFI_NICKNAME::Task_SelectFace_Out, WIFI_NICKNAME::Task_NameInput_In, WIFI_NICKNAME::Task_NameInput_Exec,
                                                    WIFI_NICKNAME::Task_NameInput_Result}));
    ASSERT_TRUE(at(WIFI_NICKNAME::Task_NameInput_Exec));
    EXPECT_EQ(std::string(nick()->name_win.name).substr(0, 6), mine + kNickA) << "the name typed before";
    EXPECT_FALSE(menus()->flag & (MWF_NEXT | MWF_BACK));
    EXPECT_EQ(saved_name(), mine) << "the save untouched";
    EXPECT_EQ(s16(SavedataSys()->online.nick_face), 20);
}

// Logged in to a service that lists the word あああ.
class ListedNickname : public Nickname {
protected:
    void SetUp() override {
        Nickname::SetUp();
        const std::filesystem::path dir = gametest::freshDir("wifi_nickname_words");
        words = dir / "words.txt";
        std::ofstream(words) << "# the online nickname screen's test: one listed word\n"
                             << "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\n";
        serve("wifi_nickname_service", {"--words", words.string()});
    }
    // A first visit typing the listed word, logged in by the time the face is chosen.
    void enter_listed(bool first) {
        start();
        ASSERT_TRUE(at(WIFI_NICKNAME::Task_NameInput_Exec));
        ASSERT_NO_FATAL_FAILURE(log_in());
        if (first) menus()->flag |= MWF_FIRST_CONNECT;
        type(3);
        decide_name();
        face(5);
        EXPECT_EQ(after_face(), (std::vector<TASK_STEP>{WIFI_NICKNAME::Task_SelectFace_Out, MenuWiFi_Task_Save, WIFI_NICKNAME::Task_Check}));
        ASSERT_TRUE(at(WIFI_NICKNAME::Task_Check));
        ASSERT_TRUE(until([] { return wifitest::top_step(nick()->task) != WIFI_NICKNAME::Task_Check; }, 1000));
        ASSERT_EQ(wifitest::top_step(nick()->task), WIFI_NICKNAME::Task_Error);
        EXPECT_FALSE(wifi::CError::Inst()->IsError());
    }
    std::filesystem::path words;
};

TEST_F(ListedNickname, AtTheFirstConnectionTheFieldEmptiesAndTheEntryReopens) {
    ASSERT_NO_FATAL_FAILURE(enter_listed(true));
    EXPECT_EQ(error_text(), MESSGet(1, 7390));
    EXPECT_EQ(wifitest::steps(nick()->task),
              (std::vector<TASK_STEP>{WIFI_NICKNAME::Task_Error, WIFI_NICKNAME::Task_NameInput_In, WIFI_NICKNAME::Task_NameInput_Exec, WIFI_NICKNAME::Task_NameInput_Result}));
    EXPECT_EQ(saved_name(), std::string(kNickA) + kNickA + kNickA) << "the refused name stays until another is typed";
    prg.shots("wifi_nickname_refused");
    ASSERT_TRUE(answer(&nick()->popup_error));
    ASSERT_TRUE(at(WIFI_NICKNAME::Task_NameInput_Exec));
    for (int c = 0; c < stNameWindow::kCells; c++)
        EXPECT_EQ(std::memcmp(nick()->name_win.name + 2 * c, "\x81\x40", 2), 0) << "cell " << c << " blank";
}

TEST_F(ListedNickname, ElsewhereTheSaveTakesTheDefaultNameAndItIsPublished) {
    ASSERT_NO_FATAL_FAILURE(enter_listed(false));
    const std::string def = MESSGet(1, 7391);
    EXPECT_EQ(error_text(), MESSGet(1, 7389));
    EXPECT_EQ(saved_name(), def);
    EXPECT_EQ(s16(SavedataSys()->online.nick_face), 5) << "the chosen face kept";
    EXPECT_EQ(std::string(gp_wifi->nickname), def);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gp_wifi->status)).substr(0, def.size()), def);
    ASSERT_TRUE(answer(&nick()->popup_error));
    // the screen ends with "next": logged in with the login's friend code, the top menu follows
    ASSERT_TRUE(until([] { return menus()->screen != MWS_NICKNAME; }));
    EXPECT_NE(wifi_func_get_friendcode(), 0u);
    EXPECT_EQ(wifitest::top_step(menus()->task), WIFI_TOPMENU::Task_Main);
}

}  // namespace
