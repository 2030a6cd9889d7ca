// The online manager against a running game-service (127.0.0.1 only): login on its own thread
// frame by frame, the identity kept over a save and a restart, start-up and service failures as
// online errors, the nickname check; the friend roster's refusals; the error classification.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/game_run.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "platform/addr.h"
#include "platform/dwc/dwc.h"
#include "platform/dwc/dwc_wire.h"
#include "platform/host/faults.h"
#include "platform/so/so.h"
#include "platform/os/os.h"
#include "ui/Popup.h"
#include "wifi/tests/service_test.h"
#include "wifi/wifi_manager.h"

namespace {

class Online : public wifitest::ServiceTest<Online> {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        Savedata_InitSavedata();
        app_wk.wifi_flag = 0;
        pool = static_cast<u8*>(klvMemGet(0x40000, 64, 1));
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + 0x40000;
        app_wk.gwork_sp = 32;
        wifi::CError::Inst()->Clear();
        wifi::CError::Inst()->popup = wifi::CError::Inst()->notice = nullptr;
    }
    void TearDown() override {
        ServiceTest::TearDown();
        if (pool) klvMemFree(pool);
    }
    void serve() { ServiceTest::serve("wifi_online", words()); }
    // Frames of the main loop (the login thread runs while the frame waits) until `done`, bounded
    // by wall time: the answers come from the service's process.
    template <class Done>
    bool frames(Done done) {
        return wifitest::waitFor(done);
    }
    u8* pool = nullptr;
};

}  // namespace

TEST_F(Online, FirstLoginIssuesTheIdentityKeptOverSaveAndRestart) {
    serve();
    wifi_create();
    wifi::CManager* m = gp_wifi;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(app_wk.wifi_flag, 0x1u);
    EXPECT_EQ(UserInfo(0), nullptr);  // not connected yet
    EXPECT_EQ(m->GetLoginStatus(), 0);
    EXPECT_EQ(m->roster.GetMyFriendCode(), 0u);
    ASSERT_EQ(m->Login(), 0);
    EXPECT_EQ(m->GetLoginStatus(), 1);
    EXPECT_EQ(m->Login(), 1);  // a login is under way
    ASSERT_TRUE(frames([&] { return m->GetLoginStatus() == 2; }));
    EXPECT_EQ(m->login_state, 4);
    EXPECT_TRUE(m->roster.ChkDirtyFlag());
    const u64 code = m->roster.GetMyFriendCode();
    EXPECT_EQ(code, dwcwire::friendCode(1));  // the first profile of a fresh service
    EXPECT_EQ(m->Login(), 1);                   // already logged in
    EXPECT_NE(UserInfo(0), nullptr);
    EXPECT_EQ(UserInfo(2), nullptr);
    EXPECT_EQ(UserInfo(-1), nullptr);
    m->roster.Save();
    EXPECT_FALSE(m->roster.ChkDirtyFlag());

    // Restart from the saved block: the same identity logs in again, nothing to save.
    wifi_release();
    EXPECT_EQ(gp_wifi, nullptr);
    EXPECT_EQ(app_wk.wifi_flag, 0u);
    wifi_create();
    m = gp_wifi;
    EXPECT_EQ(m->roster.GetMyFriendCode(), code);
    ASSERT_EQ(m->Login(), 0);
    ASSERT_TRUE(frames([&] { return m->GetLoginStatus() == 2; }));
    EXPECT_EQ(m->roster.GetMyFriendCode(), code);
    EXPECT_FALSE(m->roster.ChkDirtyFlag());
}

TEST_F(Online, SocketStartUpFailureIsANetworkError) {
    hostFaultSet("so.startup", -1, 1);
    wifi_create();
    wifi::CManager* m = gp_wifi;
    ASSERT_EQ(m->Login(), 0);
    EXPECT_EQ(m->GetLoginStatus(), 1);
    ASSERT_TRUE(frames([&] { return m->GetLoginStatus() == -1; }));
    wifi::CError* e = wifi::CError::Inst();
    EXPECT_EQ(e->GetErrorType(), 5);
    EXPECT_EQ(e->message, 7496);
    EXPECT_EQ(e->code, NETGetStartupErrorCode(-1));
    EXPECT_GE(e->code, 51000);
    EXPECT_LE(e->code, 51999);
    EXPECT_TRUE(e->ExecDialogError());
    const std::string line = e->popup->pItems[0].pText;
    EXPECT_EQ(line.rfind("#x24#=" + std::to_string(e->code), 0), 0u) << line;
    // Cleared, the stored code raises it again until the logout.
    wifi_func_clear_error();
    wifi_loop1();
    EXPECT_EQ(e->GetErrorType(), 5);
    m->Logout();
    EXPECT_EQ(m->GetLoginStatus(), 0);
    EXPECT_EQ(app_wk.wifi_flag & 0x2u, 0u);
    wifi_func_clear_error();
    wifi_loop1();
    EXPECT_EQ(e->GetErrorType(), 0);
}

TEST_F(Online, NoServiceIsAnErrorWithinFiveSeconds) {
    // A closed port of 127.0.0.1: a service started and ended leaves its port free.
    int port = 0;
    {
        gametest::Child gone;
        port = gametest::startService(gone, gametest::freshDir("wifi_gone"), 60);
        ASSERT_GT(port, 0);
        gone.end(SIGTERM);
    }
    DWCHostSetService(("127.0.0.1:" + std::to_string(port)).c_str());
    wifi_create();
    wifi::CManager* m = gp_wifi;
    ASSERT_EQ(m->Login(), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(frames([&] { return wifi::CError::Inst()->IsError(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(wifi::CError::Inst()->GetErrorType(), 5);
    EXPECT_EQ(wifi::CError::Inst()->code, 20110);
    EXPECT_EQ(wifi::CError::Inst()->message, 7493);
    wifi_loop1();
    EXPECT_EQ(m->login_state, 0);
}

// The threads of this process.
std::set<pid_t> process_threads() {
    std::set<pid_t> ids;
    std::error_code ec;
    for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec))
        ids.insert(pid_t(std::atol(t.path().filename().c_str())));
    return ids;
}

volatile sig_atomic_t g_loginCaught = 0;
void count_login_signal(int) { g_loginCaught = g_loginCaught + 1; }

// A signal caught while the login's connection is being made (the disc watch's SIGIO for a change
// beside the disc folder) is no failure: the connection is made once the other end takes it. The
// other end is a listener whose queue is full, so the login's first SYN is dropped and resent.
TEST_F(Online, ASignalWhileTheConnectionIsMadeIsNoFailure) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
    // One connection waiting to be taken fills the queue.
    const int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    DWCHostSetService(("127.0.0.1:" + std::to_string(ntohs(at.sin_port))).c_str());

    struct sigaction sa {}, old{};
    sa.sa_handler = count_login_signal;
    sa.sa_flags = SA_RESTART;  // as the disc watch's
    sigemptyset(&sa.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    g_loginCaught = 0;
    const std::set<pid_t> before = process_threads();
    wifi_create();
    ASSERT_EQ(gp_wifi->Login(), 0);
    // Frames run the login; every thread it started is signalled while the connection waits.
    for (int i = 0; i < 40; i++) {
        wifi_loop1();
        OSSleepMilliseconds(3);
        for (pid_t t : process_threads())
            if (!before.count(t)) syscall(SYS_tgkill, getpid(), t, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Room in the queue: the login's connection comes with its SYN's resend.
    close(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    close(filler);
    pollfd p{listener, POLLIN, 0};
    const bool came = poll(&p, 1, 10000) == 1;
    const int conn = came ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    EXPECT_GE(conn, 0) << "the login gave up its connection";
    EXPECT_GT(g_loginCaught, 0);
    sigaction(SIGUSR1, &old, nullptr);
    if (conn >= 0) close(conn);
    close(listener);
}

TEST_F(Online, ReleaseDuringALoginWaitsForTheThread) {
    serve();
    wifi_create();
    ASSERT_EQ(gp_wifi->Login(), 0);
    KLV_THREAD* t = &gp_wifi->login_thread;
    EXPECT_NE(t->state, 0);
    wifi_release();  // before any frame: the thread has not even run
    EXPECT_EQ(gp_wifi, nullptr);
    EXPECT_EQ(app_wk.wifi_flag, 0u);
}

TEST_F(Online, LoginFaultIsARefusal) {
    serve();
    hostFaultSet("dwc.login", -20101, 1);
    wifi_create();
    ASSERT_EQ(gp_wifi->Login(), 0);
    ASSERT_TRUE(frames([&] { return wifi::CError::Inst()->IsError(); }));
    EXPECT_EQ(wifi::CError::Inst()->GetErrorType(), 3);
    EXPECT_EQ(wifi::CError::Inst()->message, 7492);
    EXPECT_EQ(wifi_func_is_error_return_match(), 1);
}

TEST_F(Online, NameCheckPublishesOnlyACleanName) {
    serve();
    wifi_create();
    app_wk.wifi_flag |= 0x1;
    wifi::CManager* m = gp_wifi;
    EXPECT_EQ(m->StartNameCheck("Kenta"), 0);  // not logged in
    ASSERT_EQ(m->Login(), 0);
    ASSERT_TRUE(frames([&] { return m->IsLogin(); }));
    u8 before[88];
    std::memcpy(before, m->status, sizeof before);
    ASSERT_EQ(m->StartNameCheck("xxgrumblexx"), 1);
    ASSERT_TRUE(frames([&] { return m->process == 0; }));
    EXPECT_TRUE(m->CheckNameCheck());
    EXPECT_GT(m->bad_words, 0);
    EXPECT_EQ(std::memcmp(before, m->status, sizeof before), 0);
    ASSERT_EQ(m->StartNameCheck("Kenta"), 1);
    ASSERT_TRUE(frames([&] { return m->process == 0; }));
    EXPECT_EQ(m->bad_words, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(m->status), "Kenta");
    EXPECT_EQ(m->status_timer, 9600 - 32);  // 300 frames, one already counted in the same update
    EXPECT_EQ(m->status[76], 0x02);
    EXPECT_EQ(m->status[77], 0x05);
}

TEST_F(Online, RosterRefusalsAndNewEntries) {
    wifi_create();
    wifi::CUserData& r = gp_wifi->roster;
    const u64 mine = dwcwire::friendCode(7), other = dwcwire::friendCode(12);
    r.svdt->my_code = mine;
    struct Case {
        const char* what;
        int slot;
        u64 code;
        int fill;       // slots made valid first
        bool searching;
        int want;
    };
    const Case cases[] = {
        {"invalid code", -1, other + 1, 0, false, -1},
        {"own code", -1, mine, 0, false, -5},
        {"own code, list full", -1, mine, 32, false, -5},
        {"list full", -1, other, 32, false, -2},
        {"during a search", -1, other, 0, true, -3},
        {"free slot", -1, other, 0, false, 0},
    };
    for (const Case& c : cases) {
        std::memset(r.friends, 0, sizeof r.friends);
        std::memset(r.svdt->friends, 0, sizeof r.svdt->friends);
        for (int i = 0; i < c.fill; i++) DWC_CreateFriendKeyToken(&r.friends[i], dwcwire::friendCode(u32(100 + i)));
        DWCHostSetSearching(c.searching);
        r.dirty = 0;
        EXPECT_EQ(r.AddFriend(c.slot, c.code), c.want) << c.what;
        EXPECT_EQ(r.dirty, c.want == 0 ? 1 : 0) << c.what;
    }
    DWCHostSetSearching(false);
    // The new entry: slot 0, its code as 12 digits, face not yet known.
    EXPECT_EQ(r.svdt->friends[0].code, other);
    EXPECT_EQ(r.svdt->friends[0].face, 0xFF);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%012llu", static_cast<unsigned long long>(other));
    EXPECT_STREQ(r.svdt->friends[0].nickname, digits);
    EXPECT_EQ(std::strlen(digits), 12u);
    // Already there: -4, also when written to its own slot.
    EXPECT_EQ(r.AddFriend(-1, other), -4);
    EXPECT_EQ(r.AddFriend(0, other), -4);
    // Not a mutual friend yet: -5; an empty slot: -1.
    EXPECT_EQ(r.GetFriendStat(0), -5);
    EXPECT_EQ(r.GetFriendStat(1), -1);
    EXPECT_EQ(r.DelFriend(0), 1);
    EXPECT_EQ(r.svdt->friends[0].code, 0u);
    EXPECT_FALSE(DWC_IsValidFriendData(&r.friends[0]));
}

TEST(OnlineErrors, ClassificationTable) {
    wifi::CError* e = wifi::CError::Inst();
    struct Lib {
        s32 code, libType;
        s32 type, message;
    };
    const Lib libs[] = {
        {-20110, 5, 5, 7493}, {20101, 3, 3, 7492}, {20105, 1, 1, 7491}, {23001, 2, 2, 7492},
        {29000, 4, 4, 7494},  {29001, 0, 0, 7495}, {55000, 5, 5, 7496}, {80431, 5, 5, 7498},
        {12345, 7, 6, 7503},  {12345, 6, 5, 7500}, {12345, 1, 1, 7501}, {20100, 9, 5, 7496},
    };
    for (const Lib& c : libs) {
        EXPECT_EQ(e->GetErrorType(c.code, c.libType, nullptr), c.type) << c.code;
        EXPECT_EQ(e->message, c.message) << c.code;
    }
    struct App {
        ERROR_TYPE_APPLI kind;
        s32 type, message;
    };
    const App apps[] = {{ERROR_TYPE_APPLI_NONE, 0, 7480},   {ERROR_TYPE_APPLI_OTHER, 5, 7481},
                        {ERROR_TYPE_APPLI_SAVE, 5, 7482},   {ERROR_TYPE_APPLI_PARENTAL, 5, 7483},
                        {ERROR_TYPE_APPLI_RANKING, 4, 7486}, {ERROR_TYPE_APPLI_DISC, 5, 7487}};
    for (const App& c : apps) {
        e->Clear();
        e->SetAppError(c.kind);
        EXPECT_EQ(e->GetErrorType(), c.type) << c.kind;
        EXPECT_EQ(e->message, c.message) << c.kind;
        EXPECT_EQ(e->lib_type, 0);
    }
    e->Clear();
    e->SetNETError(-51000);
    EXPECT_EQ(e->code, 51000);
    EXPECT_EQ(e->GetErrorType(), 5);
    EXPECT_EQ(e->message, 7496);
    e->SetNETError(-1);  // unlisted: the network message of library type 6
    EXPECT_EQ(e->message, 7500);
    e->Clear();
}

TEST_F(Online, PendingErrorIsKeptAndDiscErrorWaitsForTheMatch) {
    wifi_create();
    wifi::CError* e = wifi::CError::Inst();
    e->SetAppError(ERROR_TYPE_APPLI_RANKING);
    EXPECT_EQ(e->ErrorCheck(), 4);  // pending: the library is not asked
    EXPECT_EQ(wifi_func_chk_error(), 1);
    wifi_func_clear_error();
    EXPECT_EQ(wifi_func_chk_error(), 0);
    // A disc error while the match thread is inside its step: the closing notice first.
    gp_wifi->match.inside = 1;
    e->SetAppError(ERROR_TYPE_APPLI_DISC);
    EXPECT_TRUE(e->ExecDialogError());
    EXPECT_EQ(e->dialog, 2);
    EXPECT_EQ(e->notice->bOpen, 1);
    EXPECT_EQ(e->popup->bOpen, 0);
    wifi_func_clear_error();
    // Without it, the error pop-up at once.
    gp_wifi->match.inside = 0;
    e->SetAppError(ERROR_TYPE_APPLI_DISC);
    EXPECT_TRUE(e->ExecDialogError());
    EXPECT_EQ(e->dialog, 1);
    EXPECT_EQ(e->popup->bOpen, 1);
}

TEST_F(Online, FriendStatusReadsNamesFacesAndInvitations) {
    wifi_create();
    wifi::CUserData& r = gp_wifi->roster;
    const u64 mine = dwcwire::friendCode(7), other = dwcwire::friendCode(12), third = dwcwire::friendCode(30);
    r.svdt->my_code = mine;
    ASSERT_EQ(r.AddFriend(2, other), 0);
    // A status record: text, invite target (big-endian), face, withdrawn flag.
    auto record = [](const char* text, u64 target, u8 face, bool withdrawn) {
        std::array<u8, 88> rec{};
        std::memset(rec.data(), 'x', 64);  // no terminator inside the field
        std::memcpy(rec.data(), text, std::strlen(text) + (std::strlen(text) < 63 ? 1 : 0));
        for (int i = 0; i < 8; i++) rec[size_t(64 + i)] = u8(target >> (56 - 8 * i));
        rec[73] = face;
        rec[74] = withdrawn ? 1 : 0;
        return rec;
    };
    struct Case {
        const char* what;
        u8 flags;
        bool has;
        const char* text;
        u64 target;
        bool withdrawn;
        int want;
        const char* name;  // the entry's nickname afterwards
    };
    const std::string digits = r.svdt->friends[2].nickname;
    const std::string long63(63, 'x');
    const Case cases[] = {
        {"not mutual", 0, true, "Ann", 0, false, -5, digits.c_str()},
        {"was mutual", 2, true, "Ann", 0, false, -5, digits.c_str()},
        {"no record yet", 1, false, "", 0, false, 1, digits.c_str()},
        {"a name", 1, true, "Ann", 0, false, 1, "Ann"},
        {"'_' keeps the name", 1, true, "_", 0, false, 1, "Ann"},
        {"invites this player", 1, true, "Ann", mine, false, -2, "Ann"},
        {"invitation withdrawn", 1, true, "Ann", mine, true, -3, "Ann"},
        {"invites another", 1, true, "Ann", third, false, -3, "Ann"},
        {"withdrawn from another", 1, true, "Ann", third, true, 1, "Ann"},
        {"text codes neutralised", 1, true, "#c0F0Bo", 0, false, 1, "\x81\x94" "c0F0Bo"},
        {"no terminator", 1, true, long63.c_str(), 0, false, 1, long63.c_str()},
    };
    for (const Case& c : cases) {
        const auto rec = record(c.text, c.target, 0x21, c.withdrawn);
        DWCHostHearFriend(&r.friends[2], c.flags, 1, c.has ? rec.data() : nullptr);
        r.svdt->friends[2].face = 0xFF;
        EXPECT_EQ(r.GetFriendStat(2), c.want) << c.what;
        EXPECT_STREQ(r.svdt->friends[2].nickname, c.name) << c.what;
        const bool read = c.flags == 1 && c.has;
        EXPECT_EQ(r.svdt->friends[2].face, read ? 0x21 : 0xFF) << c.what;
    }
}
