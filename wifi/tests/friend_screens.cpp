// The friend list and the friend code screen inside the online menus' program on the sample disc,
// with a roster made offline: the key pad's cursor rows, caret and refusals, the list's scrolling,
// deletion, its texts and faces, the way to the key pad and back, and pictures of both screens
// in 16:9 and 4:3 (build/shots/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/data.h"
#include "app/mchg.h"
#include "app/mess.h"
#include "app/savedata.h"
#include "app/tests/disc_files.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_video.h"
#include "platform/dwc/dwc.h"
#include "platform/dwc/dwc_wire.h"
#include "scene/tests/front_testing.h"
#include "ui/InfoBar.h"
#include "ui/SprAnim.h"
#include "ui/TitleBar.h"
#include "wifi/MenuWiFi.h"
#include "wifi/WIFI_FRIENDCODE.h"
#include "wifi/WIFI_FRIENDLIST.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_screens.h"
#include "ui/tests/shape_testing.h"

namespace {

// Pad bits of a remote held alone.
constexpr u32 LEFT = 0x100, RIGHT = 0x200, DOWN = 0x400, UP = 0x800;
// In the list READY opens the key pad and SETTING asks whether to delete the friend under the
// cursor. In the key pad OK uses the key under the cursor and CANCEL steps back.
constexpr u32 OK = 0x8000, CANCEL = 0x4000, SETTING = 0x10, READY = 0x2000;

// One frame's buttons as the screens read them: pressed has the bits that went down in this frame,
// repeat has those and the ones a held button repeats. The difference matters because cursors wrap
// round only on a fresh press and stop at the end on a held one.
struct Press {
    u32 pressed = 0, repeat = 0;
};
Press fresh(u32 b) { return {b, b}; }
Press held(u32 b) { return {0, b}; }

// Nicknames in Shift-JIS: ＡＮＮ, Ｂ#nＯＢ, full-width ０１２, ケンタ, ＭＩＫＡ, ソラ, Ｒ.
const char* const kAnn = "\x82\x60\x82\x6D\x82\x6D";
const char* const kBob = "\x82\x61#n\x82\x6E\x82\x61";
// kBob as the screens show it: the '#' is replaced by a space, so the length stays the same.
const char* const kBobShown = "\x82\x61 n\x82\x6E\x82\x61";
const char* const kDigits = "\x82\x4F\x82\x50\x82\x51";
const char* const kKenta = "\x83\x50\x83\x93\x83\x5E";
const char* const kMika = "\x82\x6C\x82\x68\x82\x6A\x82\x60";
const char* const kSora = "\x83\x5C\x83\x89";
const char* const kR = "\x82\x71";

constexpr u64 kOwnCode = 7;  // profile numbers of the wire's codes
u64 code_of(u32 profile) { return dwcwire::friendCode(profile); }
// The remainder keeps at most twelve digits and the format pads with zeros, so the result has
// exactly twelve characters, one for each box of the key pad, and fits the 16 bytes with its end.
std::string digits_of(u64 code) {
    char s[16];
    std::snprintf(s, sizeof s, "%012llu", static_cast<unsigned long long>(code % 1000000000000ull));
    return s;
}

struct Friend {
    const char* name;  // nullptr: the code's digits the roster writes
    int face;          // the published face byte (0xFF not yet known)
};

// Runs the online menus' program frame by frame without a connection. start() sets the program up,
// fills the roster and enters the menus at the friend list; after that a test feeds presses
// through frame(), which runs the logic and then the drawing, and looks at the screens' work
// records, the savedata and the texts and sprites drawn. The program lives in globals, so SetUp()
// puts them back to a known state and TearDown() closes what start() opened. Helpers with fatal
// assertions leave only themselves, hence the ASSERT_NO_FATAL_FAILURE around their calls.
class FriendScreens : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The disc data is loaded once per process, even if the suite is repeated. The flag is set
        // last, so a failed boot is tried again.
        static bool booted = false;
        if (booted) return;
        ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
        SprAnim_Initialize();
        booted = true;
    }
    void SetUp() override {
        // Being static, this keeps the value the first SetUp() found. Each later one goes back to
        // it, which gives up the work memory a previous test's program took.
        static const s8 sp = app_wk.gwork_sp;
        app_wk.gwork_top = app_wk.gwork_reset;
        app_wk.gwork_sp = sp;
        app_wk.flag = 0;
        app_wk.wifi_flag = 0;
        g_taskMCHG.Clear();
        Savedata_InitSavedata();
        SavedataSys()->flag = 1;  // a nickname is registered
        SavedataSys()->online.my_code = code_of(kOwnCode);
        for (int u = 0; u < 4; u++) {
            app_wk.user_pad[u] = s8(u);
            klvwk.pad[u] = KLV_PAD{};
        }
        wiiSetWideMode(1);
        // The three values describe one and the same step and have to agree: 32 units are one
        // frame.
        klvwk.frame_step = 32;
        klvwk.frame_step_f = 32.0f;
        klvwk.frames_f = 1.0f;
        wifi_standin_reset();
        wifi::CError::Inst()->Clear();
        cur_maph = 2;
        cur_mapl = 30;
        DWCHostSetSearching(false);
    }
    void TearDown() override {
        // Some tests call TearDown() and SetUp() themselves to start the program afresh. The flag
        // keeps the clean-up from running for a program that was not started or is already closed.
        if (running) {
            mpprg_wifimenu(MAPPRG_CLEANUP);
            running = false;
        }
        wifi_release();
        DWCHostSetSearching(false);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
    }

    // The program up to the friend list taking input, with these friends in roster slots 0, 1, ...
    void start(const std::vector<Friend>& friends) {
        // Emptied first, so that a loader found below is one that the DATASET step has left.
        app_wk.loader_a = nullptr;
        mpprg_wifimenu(MAPPRG_DATASET);
        ASSERT_NE(gp_wifi, nullptr);
        if (void (*f)() = app_wk.loader_a) {
            // The pointer is cleared before the call, so the loader is not run a second time from
            // there.
            app_wk.loader_a = nullptr;
            f();
        }
        wifi::CUserData& r = gp_wifi->roster;
        for (size_t k = 0; k < friends.size(); k++) {
            // Friend k gets the code of profile 100 + k, so the tests can name a record by its
            // code: slot 2 holds code_of(102). Codes such as code_of(40) stay free for new
            // friends.
            ASSERT_EQ(r.AddFriend(int(k), code_of(u32(100 + k))), 0) << k;
            USER_SVDT_FRIEND& e = r.svdt->friends[k];
            // Written after AddFriend(), which has put the code's digits there; without a name
            // those digits stay.
            if (friends[k].name) std::snprintf(e.nickname, sizeof e.nickname, "%s", friends[k].name);
            e.face = u8(friends[k].face);
        }
        // the menus' program with its main task starting at the friend list, as the top menu's
        // friend-list choice leads there
        mpprg_wifimenu(MAPPRG_TOPLOOP);
        running = true;
        // The menus' own entry is dropped before it gets a frame. The roster has to be full by
        // now, because the first run of the new entry builds the friend list from it.
        gpWiFi_Work->task->Clear();
        gpWiFi_Work->task->Push(menus_from_the_list, gpWiFi_Work->task);
        ASSERT_TRUE(until([this] { return in_list(); }, 300));
    }
    // The menus' main task, entered at the friend list.
    static void menus_from_the_list(int phase, void* work) {
        MenuWiFi_WORK* w = gpMenuWiFi_Work;
        if (phase == TASK_PHASE_START) {
            w->flag = MWF_ERROR_CHECK;
            // Copies the roster into the menus' records and has to come before the list is pushed,
            // as the list works on those records and their number.
            w->friend_num = MenuWiFi_MakeFriendList();
            w->pause_error = 0;
            TitleBar_setOt(3893);
            InfoBar_setOt(3895);
            w->task.Push(WIFI_FRIENDLIST::Task_Main, &w->task);
        } else {
            MenuWiFi_MainTask(phase, work);
        }
    }
    // A frame's logic with these presses, then its drawing.
    void exec(Press p = {}) {
        // The whole pad state is written anew for each frame, so a press lasts one frame and a
        // call without one releases everything.
        KLV_PAD& pad = klvwk.pad[0];
        pad.kind = PAD_KIND_WII;
        pad.pressed = p.pressed;
        pad.repeat = p.repeat;
        // A held press has no pressed bit, so both words are joined to make the button count as
        // down.
        pad.held = p.repeat | p.pressed;
        klvwk.frame_count++;
        mpprg_wifimenu(MAPPRG_EXEC);
    }
    void draw() {
        sink.Frame();
        mpprg_wifimenu(MAPPRG_DRAW);
    }
    void frame(Press p = {}) {
        exec(p);
        draw();
    }
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more after the last. At most max frames run.
    bool until(const std::function<bool()>& cond, int max) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            frame();
        }
        return cond();
    }
    // A step counts only from its second run on. One that was just pushed, or has had its first
    // run only, is not yet taken as ready for a press.
    static bool on_top(const cTASK& t, TASK_STEP step) {
        return !t.IsEmpty() && t.entries[t.top].step == step && t.entries[t.top].runs > 1;
    }
    static MenuWiFi_WORK* M() { return gpMenuWiFi_Work; }
    static WIFI_FRIENDLIST::WORK* L() { return WIFI_FRIENDLIST::mpMenu_FriendList_Work; }
    static WIFI_FRIENDCODE::WORK* K() { return WIFI_FRIENDCODE::mpMenu_FriendCode_Work; }
    // The order of the tests matters: the list's own work record is looked at only once the menus
    // exist and say that the list is their screen.
    bool in_list() const { return M() && M()->screen == MWS_FRIENDLIST && on_top(L()->task, WIFI_FRIENDLIST::Task_Loop); }
    bool in_pad() const { return M() && M()->screen == MWS_FRIENDCODE && on_top(K()->task, WIFI_FRIENDCODE::Task_Loop); }
    // From the list to the key pad taking input.
    void open_pad() {
        frame(fresh(READY));
        ASSERT_TRUE(until([this] { return in_pad(); }, 300));
    }
    // A key pad as its panel leaves it on coming in.
    void fresh_pad() {
        WIFI_FRIENDCODE::WORK* c = K();
        // Fills bytes, and as the digits are s8 each box becomes -1, the mark of an empty one.
        std::memset(c->digit, -1, sizeof c->digit);
        c->cursor = c->caret = 0;
        c->last_digit = 0;
        c->last_button = -1;
        c->pressed = -1;
        c->flash = 0;
    }
    // One character per box, with '-' for an empty one, so that a gap shows in a failed
    // comparison.
    std::string typed() const {
        std::string s;
        for (s8 d : K()->digit) s += d < 0 ? '-' : char('0' + d);
        return s;
    }
    // Presses that walk the digit row from key `from` and type each digit.
    static std::vector<Press> typing(const std::string& digits, int from = 0) {
        std::vector<Press> v;
        // The position carries over from digit to digit and the walk doesn't wrap. From key 0,
        // "427" is four rights and OK, two lefts and OK, five rights and OK: 14 presses. The
        // cursor has to stand on key `from` beforehand, or other digits are typed.
        int at = from;
        for (char ch : digits) {
            const int d = ch - '0';
            for (; at < d; at++) v.push_back(fresh(RIGHT));
            for (; at > d; at--) v.push_back(fresh(LEFT));
            v.push_back(fresh(OK));
        }
        return v;
    }
    // The shown pop-up's message: its lines joined, without the line style a first text takes.
    std::string popup_text() const {
        const cPopup* p = M()->popup_cur;
        if (p == nullptr) return "";
        std::string s;
        const char* line = p->pItems[0].pText;
        // The lines lie one after another in the buffer, each with its own zero byte, so the next
        // one starts strlen + 1 further on.
        for (int l = 0; l < p->pItems[0].nLines; l++, line += std::strlen(line) + 1) s += (l ? "\n" : "") + std::string(line);
        const std::string style = MESSGet(0, 20);
        if (s.rfind(style, 0) == 0) s.erase(0, style.size());
        return s;
    }
    // Frames until the pop-up is open and takes input, then these presses, then until it is gone.
    void answer(std::vector<Press> presses) {
        ASSERT_TRUE(until([this] { return M()->popup_cur && M()->popup_cur->sPhase == cPopup::PHASE_OPEN; }, 120));
        // An idle frame follows each press, so the pop-up sees the button released before the next
        // one.
        for (Press p : presses) frame(p), frame();
        ASSERT_TRUE(until([this] { return !(M()->flag & MWF_POPUP); }, 120));
    }
    // The whole text has to match, styles at its front included; a part of a longer text is not
    // enough.
    bool drew(const std::string& text) const {
        for (const fronttest::QueuedText& t : sink.texts())
            if (t.text == text) return true;
        return false;
    }
    void picture(const char* name) {
        // Runs a full frame first, so a change of screen shape made just before is in the picture.
        // It also moves the program on by one frame.
        frame();
        disctest::shot(name);
    }

    bool running = false;
    fronttest::FrameSink sink;
};

// ---- The key pad ----

TEST_F(FriendScreens, KeyPadInputTable) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_NO_FATAL_FAILURE(open_pad());
    // Takes the first list by value, so `three` stays as it is for the next case that extends it.
    auto then = [](std::vector<Press> a, std::initializer_list<Press> b) {
        a.insert(a.end(), b);
        return a;
    };
    const auto twelve = typing("123456789012");
    const auto three = typing("427");
    struct Case {
        const char* what;
        std::vector<Press> input;
        int cursor, caret;
        const char* digits;
    };
    // Cursor values 0 to 9 are the digit keys, 10 is back, 11 and 12 move the caret left and
    // right, 13 is register. In the second case DOWN and two RIGHTs go from 0 to 10 to 12, three
    // OKs bring the caret to box 3, UP returns to key 5 and OK types it: the skipped boxes become
    // 0 and the result is "0005" with the caret on box 4.
    const Case cases[] = {
        {"the twelfth digit: caret on the last box, cursor on register", twelve, 13, 11, "123456789012"},
        {"the caret moved over empty boxes: typing fills them with 0",
         {fresh(DOWN), fresh(RIGHT), fresh(RIGHT), fresh(OK), fresh(OK), fresh(OK), fresh(UP), fresh(OK)}, 5, 4, "0005--------"},
        {"cancel after typing steps back onto the last digit", then(three, {fresh(CANCEL)}), 7, 2, "427---------"},
        {"a second cancel erases it", then(three, {fresh(CANCEL), fresh(CANCEL)}), 7, 1, "42----------"},
        {"cancel on the first box empties it", then(typing("5"), {fresh(CANCEL), fresh(CANCEL)}), 5, 0, "------------"},
        {"left held on key 0 stays", {held(LEFT), held(LEFT), held(LEFT)}, 0, 0, "------------"},
        {"a fresh left on key 0 goes to 9", {held(LEFT), fresh(LEFT)}, 9, 0, "------------"},
        {"a fresh right on key 9 goes to 0", {fresh(LEFT), held(RIGHT), fresh(RIGHT)}, 0, 0, "------------"},
        {"down from 7 goes to register", then(typing("7"), {fresh(DOWN)}), 13, 1, "7-----------"},
        {"up from register returns to 7", then(typing("7"), {fresh(DOWN), fresh(UP)}), 7, 1, "7-----------"},
        {"down from 3 goes to caret left",
         {fresh(RIGHT), fresh(RIGHT), fresh(RIGHT), fresh(DOWN)}, 11, 0, "------------"},
        {"left on back held stays, fresh wraps to register", {fresh(DOWN), held(LEFT), fresh(LEFT)}, 13, 0, "------------"},
        {"caret right stops on the last box",
         then({fresh(DOWN), fresh(RIGHT), fresh(RIGHT)}, {fresh(OK), fresh(OK), fresh(OK), fresh(OK), fresh(OK), fresh(OK),
                                                          fresh(OK), fresh(OK), fresh(OK), fresh(OK), fresh(OK), fresh(OK)}),
         12, 11, "------------"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen stays open through the table, so each case starts from boxes emptied in place
        // and the cursor on key 0, where typing() begins.
        fresh_pad();
        // No idle frames are needed here: fresh() sets the pressed bit itself, so two equal
        // presses in a row count as two.
        for (Press p : c.input) frame(p);
        EXPECT_EQ(K()->cursor, c.cursor);
        EXPECT_EQ(K()->caret, c.caret);
        EXPECT_EQ(typed(), c.digits);
        ASSERT_TRUE(in_pad()) << "the screen stays";
    }
    // a cancel on an empty first box ends the screen with "back": the list again, no friend more
    fresh_pad();
    frame(fresh(CANCEL));
    ASSERT_TRUE(until([this] { return in_list(); }, 300));
    EXPECT_EQ(M()->friend_num, 0);
}

TEST_F(FriendScreens, RefusedCodesShowTheirMessageAndKeepTheDigits) {
    ASSERT_NO_FATAL_FAILURE(start({{kAnn, 3}}));
    ASSERT_NO_FATAL_FAILURE(open_pad());
    struct Case {
        const char* what;
        std::string digits;
        bool searching;  // the roster cannot be changed during a search
        int message;
    };
    // Each code fails for one reason only. code_of(41), for instance, is a proper code that nobody
    // in the roster has, so just the running search can refuse it. code_of(100) is the friend
    // start() put into slot 0.
    const Case cases[] = {
        {"the own code", digits_of(code_of(kOwnCode)), false, 7449},
        {"not a friend code", "000000000001", false, 7446},
        {"already registered", digits_of(code_of(100)), false, 7448},
        {"the list cannot be changed now", digits_of(code_of(41)), true, 7447},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_pad();
        DWCHostSetSearching(c.searching);
        for (Press p : typing(c.digits)) frame(p);
        // The twelfth digit has moved the cursor here, so the OK below registers without any
        // further walking.
        ASSERT_EQ(K()->cursor, WIFI_FRIENDCODE::KEY_REGISTER);
        frame(fresh(OK));
        frame();
        ASSERT_EQ(M()->popup_cur, &K()->popup);
        EXPECT_EQ(popup_text(), std::string(MESSGet(1, c.message)));
        ASSERT_NO_FATAL_FAILURE(answer({fresh(OK)}));
        EXPECT_TRUE(in_pad());
        EXPECT_EQ(typed(), c.digits) << "the digits stay";
        EXPECT_EQ(M()->friend_num, 1);
    }
    // the codes the roster gives that the screen cannot bring about
    EXPECT_EQ(WIFI_FRIENDCODE::ResultMessage(-2), 7441);
    // Both results share the message that a running search gives.
    EXPECT_EQ(WIFI_FRIENDCODE::ResultMessage(-6), 7447);
    EXPECT_EQ(WIFI_FRIENDCODE::ResultMessage(-1000), 7447);
    // empty boxes count as -1: a short code is the roster's to refuse
    s8 d[12];
    std::memset(d, -1, sizeof d);
    d[0] = 1;
    // The first box counts 10^11 and the eleven empty ones take off 10^10 + ... + 1, which leaves
    // 88888888889.
    EXPECT_EQ(WIFI_FRIENDCODE::MakeCode(d), 100000000000ll - 11111111111ll);
}

// ---- The friend list ----

TEST_F(FriendScreens, SixFriendsScrollTwiceOnRowTwo) {
    ASSERT_NO_FATAL_FAILURE(start(std::vector<Friend>(6, {kAnn, 1})));
    EXPECT_EQ(M()->friend_num, 6);
    // Four rows are visible, so the friend under the cursor is top + row and top goes up to 6 - 4
    // = 2. Going down, the cursor waits on row 2 while the list scrolls and reaches row 3 only at
    // the end; going up it waits on row 1 in the same way. The steps build on each other, so their
    // order is part of the test.
    const struct {
        Press in;
        int row, top;
    } steps[] = {
        {fresh(DOWN), 1, 0}, {held(DOWN), 2, 0}, {held(DOWN), 2, 1}, {held(DOWN), 2, 2}, {held(DOWN), 3, 2},
        {held(DOWN), 3, 2},  // held on the last friend: stays
        {fresh(DOWN), 0, 0},  // a fresh press: the top
        {held(UP), 0, 0}, {fresh(UP), 3, 2}, {held(UP), 2, 2}, {held(UP), 1, 2}, {held(UP), 1, 1}, {held(UP), 1, 0},
        {held(UP), 0, 0},
    };
    int i = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(i++);
        frame(s.in);
        EXPECT_EQ(L()->cursor, s.row);
        EXPECT_EQ(L()->top, s.top);
    }
}

TEST_F(FriendScreens, FewFriendsWrapWithoutScrolling) {
    ASSERT_NO_FATAL_FAILURE(start(std::vector<Friend>(3, {kAnn, 1})));
    // Three friends fit the four rows, so top stays 0. Held presses stop at rows 2 and 0, fresh
    // ones jump to the other end.
    const struct {
        Press in;
        int row;
    } steps[] = {{held(DOWN), 1}, {held(DOWN), 2}, {held(DOWN), 2}, {fresh(DOWN), 0}, {held(UP), 0}, {fresh(UP), 2}};
    for (const auto& s : steps) {
        frame(s.in);
        EXPECT_EQ(L()->cursor, s.row);
        EXPECT_EQ(L()->top, 0);
    }
}

TEST_F(FriendScreens, WithThirtyTwoFriendsTheReadyButtonTellsTheListIsFull) {
    ASSERT_NO_FATAL_FAILURE(start(std::vector<Friend>(32, {kAnn, 1})));
    frame(fresh(READY));
    frame();
    ASSERT_EQ(M()->popup_cur, &L()->popup_full);
    EXPECT_EQ(popup_text(), std::string(MESSGet(1, 7441)));
    // No free record was found for a new friend. With room left this holds the record the new
    // friend will get, as when the key pad opens.
    EXPECT_EQ(M()->friend_word, -1);
    ASSERT_NO_FATAL_FAILURE(answer({fresh(OK)}));
    EXPECT_TRUE(in_list()) << "the list stays, no key pad";
}

TEST_F(FriendScreens, DeletingTheLastFriendLeavesTheCursorOnTheNewLast) {
    const struct {
        int friends;
        std::vector<Press> to_last;
        int top, row;  // after the deletion
    } cases[] = {
        {6, {fresh(UP)}, 1, 3},   // the top is pulled back
        {3, {fresh(UP)}, 0, 1},   // the empty row sends the cursor up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friends);
        // Each case needs a program of its own with another roster, so the previous one is closed
        // here. The last one is closed by the framework's own TearDown().
        TearDown();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(start(std::vector<Friend>(size_t(c.friends), {kAnn, 1})));
        for (Press p : c.to_last) frame(p);
        const int last = c.friends - 1;
        ASSERT_EQ(L()->row_slot[int(L()->cursor)], last);
        frame(fresh(SETTING));
        frame();
        ASSERT_EQ(M()->popup_cur, &L()->popup_delete);
        EXPECT_EQ(L()->popup_delete.nCursor, 1) << "the question opens on no";
        // UP goes from no to yes, then OK confirms; OK alone would keep the friend.
        ASSERT_NO_FATAL_FAILURE(answer({fresh(UP), fresh(OK)}));
        // Gives the list a frame after the pop-up has gone before its new state is read.
        frame();
        EXPECT_EQ(M()->friend_num, c.friends - 1);
        EXPECT_EQ(SavedataSys()->online.friends[last].code, 0u) << "gone from the roster";
        EXPECT_EQ(L()->top, c.top);
        EXPECT_EQ(L()->cursor, c.row);
        EXPECT_EQ(L()->row_slot[int(L()->cursor)], last - 1);
    }
}

TEST_F(FriendScreens, DeletingAMiddleFriendMovesTheLaterRecordsDown) {
    ASSERT_NO_FATAL_FAILURE(start(std::vector<Friend>(3, {kAnn, 1})));
    frame(held(DOWN));
    frame(fresh(SETTING));
    ASSERT_NO_FATAL_FAILURE(answer({fresh(UP), fresh(OK)}));
    frame();
    EXPECT_EQ(M()->friend_num, 2);
    EXPECT_EQ(u64(M()->friends[0].entry.code), code_of(100));
    // The menus' records are closed up after a deletion, but the roster is not: slot 1 stays empty
    // and code_of(102) stays in slot 2.
    EXPECT_EQ(u64(M()->friends[1].entry.code), code_of(102)) << "the third record moved down";
    EXPECT_EQ(u64(M()->friends[2].entry.code), 0u);
    EXPECT_EQ(M()->friends[31].entry.pad_00, 0xFF);
    EXPECT_EQ(SavedataSys()->online.friends[1].code, 0u) << "the roster's slot is emptied";
    EXPECT_EQ(u64(SavedataSys()->online.friends[2].code), code_of(102));
    EXPECT_EQ(L()->row_slot[0], 0);
    // row_slot gives the roster's slot, not the number of the menus' record: the second row shows
    // record 1, which is slot 2. Using one for the other would delete the wrong friend. -1 stands
    // for a row without a friend.
    EXPECT_EQ(L()->row_slot[1], 2);
    EXPECT_EQ(L()->row_slot[2], -1);
    EXPECT_EQ(L()->cursor, 1);
}

TEST_F(FriendScreens, TheDeleteQuestionNamesOnlyAFriendWithAFace) {
    ASSERT_NO_FATAL_FAILURE(start({{kAnn, 0xFF}, {kBob, 4}}));
    frame(fresh(SETTING));
    frame();
    EXPECT_EQ(popup_text(), std::string(MESSGet(1, 7440))) << "no face published: no name";
    ASSERT_NO_FATAL_FAILURE(answer({fresh(CANCEL)}));
    EXPECT_EQ(M()->friend_num, 2) << "no: nobody deleted";
    frame(held(DOWN));
    frame(fresh(SETTING));
    frame();
    char want[POPUP_TEXT_SIZE];
    // The expected text is made from the name already without its '#', so it matches only if the
    // screen has cleaned kBob in the same way.
    MenuWiFi_FormatName(want, sizeof want, MESSGet(1, 7443), kBobShown);
    EXPECT_EQ(popup_text(), std::string(want)) << "the name as text, its '#' made harmless";
    // The question opens on no, so OK at once deletes nobody.
    ASSERT_NO_FATAL_FAILURE(answer({fresh(OK)}));
    EXPECT_EQ(M()->friend_num, 2);
}

TEST_F(FriendScreens, RowsMarkANameThatIsStillTheCode) {
    ASSERT_NO_FATAL_FAILURE(start({{nullptr, 0xFF}, {kDigits, 2}, {kAnn, 3}, {"Ann#c00F", 4}}));
    const std::string style = std::string(MESSGet(0, 22)) + MESSGet(0, 26);
    // The mark goes before the code's digits, before full-width digits even if they are fewer than
    // twelve, and before half-width text. Of the four names only kAnn, full-width letters, is
    // drawn with the style alone.
    const std::string mark = style + MESSGet(0, 90);
    frame();
    EXPECT_TRUE(drew(mark + digits_of(code_of(100)))) << "the roster's digits";
    EXPECT_TRUE(drew(mark + kDigits)) << "full-width digits";
    EXPECT_TRUE(drew(style + kAnn)) << "a name";
    EXPECT_TRUE(drew(mark + "Ann c00F")) << "half-width, its '#' made harmless";
    EXPECT_TRUE(drew(std::string(MESSGet(0, 4)) + MESSGet(0, 26) + MESSGet(1, 7438)));
}

TEST_F(FriendScreens, FaceIdsOutsideTheTableDrawTheEmptyFace) {
    ASSERT_NO_FATAL_FAILURE(start({{kAnn, MENUWIFI_FACE_EMPTY}, {kKenta, 120}, {kMika, 5}, {kSora, 0xFF}}));
    ASSERT_EQ(M()->face_cut_num, MENUWIFI_FACE_EMPTY + 1);
    frame();
    auto faces = fronttest::FrameSink::spritesOfPage(M()->tex[10].page);
    ASSERT_EQ(faces.size(), 4u);
    // by row: the empty face, the face beyond the table, face 5, the unknown face
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.y0 < b.y0; });
    // Equal u0 and v0 mean the same face cut from the texture, so the sprites can be compared
    // without knowing where the empty face lies.
    EXPECT_FLOAT_EQ(faces[1].u0, faces[0].u0);
    EXPECT_FLOAT_EQ(faces[1].v0, faces[0].v0);
    EXPECT_FLOAT_EQ(faces[3].u0, faces[0].u0);
    EXPECT_FLOAT_EQ(faces[3].v0, faces[0].v0);
    // Without this the test would pass if all rows drew the empty face.
    EXPECT_FALSE(faces[2].u0 == faces[0].u0 && faces[2].v0 == faces[0].v0);
    // Numbers below the table and beyond it both end on the empty face, while 0 and 97 are kept as
    // they are.
    for (int face : {-1, 99, 127, 1000}) EXPECT_EQ(MenuWiFi_FaceCut(face), MENUWIFI_FACE_EMPTY) << face;
    for (int face : {0, 97}) EXPECT_EQ(MenuWiFi_FaceCut(face), face);
}

TEST_F(FriendScreens, ANewCodeGoesFromTheKeyPadIntoTheList) {
    ASSERT_NO_FATAL_FAILURE(start({{kAnn, 3}}));
    ASSERT_NO_FATAL_FAILURE(open_pad());
    EXPECT_EQ(M()->friend_word, 1) << "the first free record";
    const std::string code = digits_of(code_of(40));
    for (Press p : typing(code)) frame(p);
    frame(fresh(OK));
    // the list starts again: the new record, before the drawing takes the roster's name into it
    int i = 0;
    // Logic runs first and drawing only at the start of the next round, so the loop ends right
    // after the logic that changed the screen, with nothing drawn since. With frame() the drawing
    // would already have changed the record that is checked below.
    for (exec(); i < 300 && M()->screen != MWS_FRIENDLIST; i++) draw(), exec();
    ASSERT_EQ(M()->screen, MWS_FRIENDLIST);
    EXPECT_EQ(M()->friend_num, 2);
    EXPECT_EQ(u64(SavedataSys()->online.friends[1].code), code_of(40));
    const MENUWIFI_FRIEND& r = M()->friends[1];
    EXPECT_EQ(u64(r.entry.code), code_of(40));
    EXPECT_EQ(r.entry.face, 0xFF);
    EXPECT_NE(r.state, 0);
    std::string full;
    // In Shift-JIS the full-width digits are 0x82 followed by 0x4F to 0x58, so '4' becomes 0x82
    // 0x53.
    for (char ch : code) full += "\x82", full += char(0x4F + (ch - '0'));
    EXPECT_EQ(std::string(r.entry.nickname), full) << "the code in full-width digits";
    draw();
    ASSERT_TRUE(until([this] { return in_list(); }, 300));
    // The nickname has changed from the full-width digits of the new record to the roster's
    // half-width ones.
    EXPECT_TRUE(drew(std::string(MESSGet(0, 22)) + MESSGet(0, 26) + MESSGet(0, 90) + code)) << "the roster's digits, marked";
    frame(held(DOWN));
    EXPECT_EQ(L()->cursor, 1) << "the new friend is listed";
}

TEST_F(FriendScreens, AnOpponentConnectingEndsBothScreensWithBack) {
    ASSERT_NO_FATAL_FAILURE(start({{kAnn, 3}}));
    ASSERT_NO_FATAL_FAILURE(open_pad());
    // Set by hand, as no opponent connects in this test. Both screens are expected to leave
    // because of this flag, without a press.
    M()->flag |= MWF_CONNECTED;
    // the key pad leaves, the list starts again and leaves at once: the menus go on to the entry
    ASSERT_TRUE(until([this] { return !M()->task.IsEmpty() && M()->task.entries[M()->task.top].step == WIFI_ENTRY::Task_Main; }, 300));
    EXPECT_EQ(M()->friend_num, 1);
}

// ---- Pictures ----

TEST_F(FriendScreens, Pictures) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    for (int i = 0; i < 30; i++) frame();
    picture("friendlist_empty.png");
    // The roster is filled in start(), so a list with friends needs a new program.
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(start({{kAnn, 3}, {nullptr, 0xFF}, {kKenta, 12}, {kMika, 40}, {kSora, 7}, {kR, 60}}));
    frame(held(DOWN));
    for (int i = 0; i < 30; i++) frame();
    picture("friendlist_16x9.png");
    wiiSetWideMode(0);
    picture("friendlist_4x3.png");
    wiiSetWideMode(1);
    frame(fresh(SETTING));
    for (int i = 0; i < 30; i++) frame();
    picture("friendlist_delete.png");
    ASSERT_NO_FATAL_FAILURE(answer({fresh(CANCEL)}));
    ASSERT_NO_FATAL_FAILURE(open_pad());
    for (Press p : typing("0123456")) frame(p);
    for (int i = 0; i < 8; i++) frame();
    picture("friendcode_16x9.png");
    wiiSetWideMode(0);
    picture("friendcode_4x3.png");
    wiiSetWideMode(1);
    frame(fresh(DOWN));
    frame(fresh(RIGHT));
    for (int i = 0; i < 20; i++) frame();
    picture("friendcode_caret.png");
    // The cursor was left on the lower keys by the caret picture. typing() counts from key 0, so
    // the pad is put back first.
    fresh_pad();
    for (Press p : typing(digits_of(code_of(kOwnCode)))) frame(p);
    frame(fresh(OK));
    for (int i = 0; i < 30; i++) frame();
    picture("friendcode_own_code.png");
}

}  // namespace

// ---- The settings countdown ----

// Once the opponent is there the settings countdown stands in the top right corner over every
// settings screen: its plate, band and two digits laid out for the wide screen, so on 4:3 they
// move 106 pixels left with the rest of the screen and stay whole inside the picture, the digits
// on their plate, in every frame it is drawn.
TEST_F(FriendScreens, TheSettingsCountdownStandsOnItsPlateOnBothShapes) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    for (int i = 0; i < 30; i++) frame();
    M()->flag |= MWF_CONNECTED | MWF_TIME_WANTED;
    // 1920 units are a second, 60 frames of 32, so 48000 units show as 25.
    M()->countdown = 25 * 1920;
    // Lies between the layers given to the title bar, 3893, and the info bar, 3895.
    constexpr int kLayer = 3894;
    // Draws without running any logic, so both shapes show the same state and differ only by their
    // layout.
    const auto paint = [&] { draw(); };
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        const shapetest::Frame wide = shapetest::drawOn(true, paint), narrow = shapetest::drawOn(false, paint);
        shapetest::expectPiecesMoveOnce(narrow, wide, kLayer, kLayer + 1, 4);
        shapetest::expectInsideNarrow(narrow, kLayer, kLayer + 1, 4);
        // the plate (the widest piece) holds both digits
        for (const shapetest::Frame* f : {&wide, &narrow}) {
            const std::vector<shapetest::Piece> p = f->on(kLayer, kLayer + 1);
            ASSERT_GE(p.size(), 4u);
            const auto width = [](const shapetest::Piece& q) { return std::abs(q.x1 - q.x0); };
            // Widths are taken without their sign, since a piece may have its edges in either
            // order. The widest is the plate, which the digits are measured against.
            const shapetest::Piece plate = *std::max_element(p.begin(), p.end(), [&](const auto& a, const auto& b) { return width(a) < width(b); });
            // Digits are told from the plate and the band by size alone: at least 28 high and less
            // than 30 wide. Half a pixel is allowed at the plate's edges.
            int digits = 0;
            for (const shapetest::Piece& q : p)
                if (std::abs(q.y1 - q.y0) >= 28.0f && width(q) < 30.0f) {
                    digits++;
                    EXPECT_GE(std::min(q.x0, q.x1), std::min(plate.x0, plate.x1) - 0.5f);
                    EXPECT_LE(std::max(q.x0, q.x1), std::max(plate.x0, plate.x1) + 0.5f);
                }
            EXPECT_EQ(digits, 2) << "the tens and the ones of 25 seconds";
        }
    }
    draw();
    disctest::shot("online_countdown_16x9.png");
    wiiSetWideMode(0);
    draw();
    disctest::shot("online_countdown_4x3.png");
    wiiSetWideMode(1);
}
