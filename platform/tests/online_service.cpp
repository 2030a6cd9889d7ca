// The online service and the online library stand-in: the wire format against hand-laid bytes,
// hostile clients, the store surviving a kill, and two games' libraries making friends through it.
// Every process runs on 127.0.0.1, ends by itself (--lifetime) and is killed at the end of its test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "platform/dwc/dwc.h"
#include "platform/dwc/dwc_link.h"
#include "platform/dwc/dwc_wire.h"
#include "platform/dwc/testing/rogue_service.h"
#include "platform/types.h"

using namespace dwcwire;

namespace {

// A raw client of the service.
struct Raw {
    int fd = -1;
    explicit Raw(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(u16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Raw() {
        if (fd >= 0) close(fd);
    }
    void send(const std::vector<u8>& b) { (void)!::send(fd, b.data(), b.size(), MSG_NOSIGNAL); }
    // One whole frame within `ms`: its header and payload; type 0 when the service closed or said
    // nothing.
    std::vector<u8> in;  // bytes read past the last frame taken
    Header recv(std::vector<u8>* payload, int ms = 3000) {
        Header h;
        for (;;) {
            if (in.size() >= kHeaderSize && readHeader(in.data(), &h) && in.size() >= kHeaderSize + h.length) {
                payload->assign(in.begin() + kHeaderSize, in.begin() + long(kHeaderSize + h.length));
                in.erase(in.begin(), in.begin() + long(kHeaderSize + h.length));
                return h;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) return Header{};
            u8 b[4096];
            const ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n <= 0) return Header{};
            in.insert(in.end(), b, b + n);
        }
    }
    // Whether the service has closed this connection (within `ms`).
    bool closedBy(int ms = 3000) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        u8 b[256];
        for (;;) {
            const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
            if (n == 0) return true;
            if (n < 0) return errno != EAGAIN;
            if (poll(&p, 1, ms) <= 0) return false;
        }
    }
};

std::vector<u8> loginFrame(u64 user, u32 profile, const u8* secret, u32 id = 1) {
    Writer w;
    w.u64(user);
    w.u32(profile);
    w.u32(0x50454552);
    u8 zero[kSecretSize] = {};
    w.bytes(secret ? secret : zero, kSecretSize);
    return w.frame(T_LOGIN, id);
}

struct Identity {
    u64 user = 0;
    u32 profile = 0;
    u8 secret[kSecretSize] = {};
    u64 code = 0;
};

Identity firstLogin(Raw& c) {
    Identity id;
    c.send(loginFrame(0, 0, nullptr));
    std::vector<u8> p;
    const Header h = c.recv(&p);
    EXPECT_EQ(h.type, T_LOGIN_OK);
    Reader r(p.data(), p.size());
    r.u64(&id.user), r.u32(&id.profile), r.bytes(id.secret, kSecretSize), r.u64(&id.code);
    return id;
}

}  // namespace

TEST(OnlineWire, HeaderAndPayloadAgainstBytes) {
    // magic "DW", version 1, type 7 (OK), request id 0x01020304, length 0
    const u8 ok[12] = {0x44, 0x57, 0x01, 0x07, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0};
    Header h;
    ASSERT_TRUE(readHeader(ok, &h));
    EXPECT_EQ(h.type, T_OK);
    EXPECT_EQ(h.id, 0x01020304u);
    EXPECT_EQ(Writer().frame(T_OK, 0x01020304u), std::vector<u8>(ok, ok + 12));
    struct Case {
        u8 bytes[12];
        bool valid;
    };
    const Case cases[] = {
        {{0x44, 0x57, 0x02, 0x07, 0, 0, 0, 1, 0, 0, 0, 0}, false},             // version
        {{0x57, 0x44, 0x01, 0x07, 0, 0, 0, 1, 0, 0, 0, 0}, false},             // magic
        {{0x44, 0x57, 0x01, 0x00, 0, 0, 0, 1, 0, 0, 0, 0}, false},             // type 0
        {{0x44, 0x57, 0x01, 0x30, 0, 0, 0, 1, 0, 0, 0, 0}, false},             // unknown type
        {{0x44, 0x57, 0x01, 0x07, 0, 0, 0, 1, 0, 0, 0x40, 0x00}, true},        // 16 KB
        {{0x44, 0x57, 0x01, 0x07, 0, 0, 0, 1, 0, 0, 0x40, 0x01}, false},       // above 16 KB
    };
    for (const Case& c : cases) EXPECT_EQ(readHeader(c.bytes, &h), c.valid) << int(c.bytes[3]);
    // A name-check request: one word "ab" (length 2, then the bytes); a word above its maximum or
    // a count of 0 is refused.
    const u8 word[] = {1, 0, 2, 'a', 'b'};
    EXPECT_TRUE(payloadValid(T_PROFANITY, word, sizeof word));
    EXPECT_FALSE(payloadValid(T_PROFANITY, word, sizeof word - 1));
    const u8 none[] = {0};
    EXPECT_FALSE(payloadValid(T_PROFANITY, none, 1));
    const u8 tooLong[] = {1, 0, 97};
    EXPECT_FALSE(payloadValid(T_PROFANITY, tooLong, sizeof tooLong));
    const u8 extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(payloadValid(T_ERROR, extra, sizeof extra));
    EXPECT_TRUE(payloadValid(T_ERROR, extra, 8));
}

TEST(OnlineWire, FriendCodesCatchAnyChangedDigit) {
    for (u32 profile : {1u, 2u, 37u, 12345678u, 99999999u}) {
        const u64 code = friendCode(profile);
        ASSERT_TRUE(friendCodeValid(code));
        EXPECT_LT(code, 1000000000000ull);
        for (u64 place = 1; place < 1000000000000ull; place *= 10) {
            const int digit = int(code / place % 10);
            for (int to = 0; to < 10; to++) {
                if (to == digit) continue;
                EXPECT_FALSE(friendCodeValid(code + (u64(to) - u64(digit)) * place)) << code << " at " << place;
            }
        }
    }
    EXPECT_FALSE(friendCodeValid(0));
    EXPECT_FALSE(friendCodeValid(5));
}

TEST(OnlineService, HostileClientsAreClosedAndOthersServedOn) {
    const auto dir = gametest::freshDir("svc_hostile");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 30);
    ASSERT_GT(port, 0);
    Raw good(port);
    const Identity me = firstLogin(good);
    ASSERT_NE(me.profile, 0u);
    EXPECT_EQ(me.code, friendCode(me.profile));

    Writer oversize;
    std::vector<u8> big = oversize.frame(T_OK, 1);
    big[8] = 0, big[9] = 0, big[10] = 0x40, big[11] = 0x01;  // 16,385 bytes announced
    std::vector<u8> unknown = Writer().frame(T_OK, 1);
    unknown[3] = 0x7F;
    Writer status;
    u8 rec[kStatusSize] = {};
    status.bytes(rec, sizeof rec);
    u8 wrong[kSecretSize];
    std::memcpy(wrong, me.secret, sizeof wrong);
    wrong[0] ^= 1;
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {"oversize length", big},
        {"unknown type", unknown},
        {"request before login", status.frame(T_STATUS, 1)},
        {"wrong secret", loginFrame(me.user, me.profile, wrong)},
    };
    for (const Case& c : cases) {
        Raw bad(port);
        bad.send(c.bytes);
        EXPECT_TRUE(bad.closedBy()) << c.what;
        // The logged-in client is still served.
        good.send(status.frame(T_STATUS, 7));
        std::vector<u8> p;
        const Header h = good.recv(&p);
        EXPECT_EQ(h.type, T_OK) << c.what;
        EXPECT_EQ(h.id, 7u) << c.what;
    }
    // The right secret logs in again as the same profile.
    Raw again(port);
    again.send(loginFrame(me.user, me.profile, me.secret));
    std::vector<u8> p;
    EXPECT_EQ(again.recv(&p).type, T_LOGIN_OK);
}

TEST(OnlineService, AnsweredChangesSurviveAKill) {
    const auto dir = gametest::freshDir("svc_kill");
    std::vector<Identity> ids;
    std::vector<std::pair<u32, s32>> ranked;  // answered ranking puts
    std::vector<std::pair<size_t, size_t>> friendsAnswered;
    {
        gametest::Child svc;
        const int port = gametest::startService(svc, dir, 30);
        ASSERT_GT(port, 0);
        std::vector<std::unique_ptr<Raw>> clients;
        for (int i = 0; i < 4; i++) {
            clients.push_back(std::make_unique<Raw>(port));
            ids.push_back(firstLogin(*clients.back()));
        }
        // A burst from every client; the service dies in its middle.
        u32 rid = 10;
        for (int round = 0; round < 40; round++) {
            for (size_t i = 0; i < clients.size(); i++) {
                Writer w;
                if (round % 2 == 0) {
                    w.u32(0), w.s32(s32(round * 10 + int(i))), w.str("x");
                    clients[i]->send(w.frame(T_RANK_PUT, ++rid));
                } else {
                    const size_t other = (i + 1 + size_t(round / 2) % 3) % clients.size();
                    for (int s = 0; s < kFriends; s++) w.u64(s == 0 ? ids[other].code : 0);
                    clients[i]->send(w.frame(T_FRIENDS, ++rid));
                }
                if (round == 21 && i == 1) svc.signal_(SIGKILL);
                std::vector<u8> p;
                Header h;
                do h = clients[i]->recv(&p, 1000);
                while (h.type == T_PUSH_FRIEND);
                if (h.type == T_OK) ranked.emplace_back(ids[i].profile, s32(round * 10 + int(i)));
                if (h.type == T_FRIENDS_OK) friendsAnswered.emplace_back(i, (i + 1 + size_t(round / 2) % 3) % clients.size());
            }
        }
        svc.end();
    }
    ASSERT_FALSE(ranked.empty());
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 30);
    ASSERT_GT(port, 0);
    // Every identity logs in; each one's last answered score and friend list are there.
    std::vector<std::unique_ptr<Raw>> clients;
    for (const Identity& id : ids) {
        clients.push_back(std::make_unique<Raw>(port));
        clients.back()->send(loginFrame(id.user, id.profile, id.secret));
        std::vector<u8> p;
        ASSERT_EQ(clients.back()->recv(&p).type, T_LOGIN_OK);
    }
    Writer get;
    get.u32(0), get.u8(1), get.u8(20);  // the top list
    clients[0]->send(get.frame(T_RANK_GET, 99));
    std::vector<u8> p;
    Header h;
    do h = clients[0]->recv(&p);
    while (h.type == T_PUSH_FRIEND);
    ASSERT_EQ(h.type, T_RANK_LIST);
    Reader r(p.data(), p.size());
    u8 count = 0;
    u32 total = 0, order = 0;
    r.u32(&total), r.u32(&order), r.u8(&count);
    std::map<u32, s32> scores;
    for (int i = 0; i < count; i++) {
        u32 pid = 0, row_order = 0;
        s32 score = 0;
        std::string data;
        r.u32(&pid), r.u32(&row_order), r.s32(&score), r.str(&data, kMaxRankData);
        EXPECT_EQ(data, "x");
        scores[pid] = score;
    }
    EXPECT_TRUE(r.done());
    std::map<u32, s32> last;
    for (auto& [pid, score] : ranked) last[pid] = score;
    for (auto& [pid, score] : last) EXPECT_EQ(scores[pid], score) << "profile " << pid;
    // The last answered friend list of each client comes back as its list: its friend is listed
    // (mutual or not, the state is known).
    std::map<size_t, size_t> lastFriend;
    for (auto& [i, other] : friendsAnswered) lastFriend[i] = other;
    for (auto& [i, other] : lastFriend) {
        Writer w;
        for (int s = 0; s < kFriends; s++) w.u64(s == 0 ? ids[other].code : 0);
        clients[i]->send(w.frame(T_FRIENDS, 200));
        do h = clients[i]->recv(&p);
        while (h.type == T_PUSH_FRIEND);
        EXPECT_EQ(h.type, T_FRIENDS_OK) << "client " << i;
    }
}

namespace {
// The resident memory of a process in kB (0 when it cannot be read).
long residentKb(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (f == nullptr) return 0;
    long kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// What game-service prints (both streams) and its exit code, run with `args` in `dir`.
std::pair<int, std::string> runService(const std::filesystem::path& dir, const std::string& args) {
    const std::string cmd = "cd '" + dir.string() + "' && exec '" + GAME_BINARY_DIR + "/game-service' " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return {-1, out};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int st = pclose(p);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}
}  // namespace

// A logged-in client that asks for large ranking lists and never reads them: the service stops
// reading it once its answers pile up, so its memory stays bounded, another client's login is
// answered meanwhile, and once the flooder reads, every answer comes, in order.
TEST(OnlineService, AClientThatReadsNothingIsHeldBackNotQueuedWithoutBound) {
    const auto dir = gametest::freshDir("svc_flood");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 120);
    ASSERT_GT(port, 0);
    // Twelve ranked players with full records: a top list is about 9.5 KB.
    for (int i = 0; i < 12; i++) {
        Raw r(port);
        firstLogin(r);
        Writer w;
        w.u32(0), w.s32(1000 + i), w.str(std::string(kMaxRankData, char('a' + i)));
        r.send(w.frame(T_RANK_PUT, 2));
        std::vector<u8> p;
        ASSERT_EQ(r.recv(&p).type, T_OK);
    }
    Raw flood(port);
    firstLogin(flood);
    const long before = residentKb(svc.pid);
    ASSERT_GT(before, 0);
    std::vector<u8> burst;
    constexpr u32 kRequests = 20000;
    for (u32 id = 1; id <= kRequests; id++) {
        Writer get;
        get.u32(0), get.u8(1), get.u8(20);
        const std::vector<u8> f = get.frame(T_RANK_GET, id);
        ASSERT_EQ(f.size(), 18u);
        burst.insert(burst.end(), f.begin(), f.end());
    }
    // Sent as far as the sockets take them (the service stops reading while its answers wait).
    size_t sent = 0;
    while (sent < burst.size()) {
        pollfd p{flood.fd, POLLOUT, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = ::send(flood.fd, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0 && errno != EAGAIN) break;
        if (n > 0) sent += size_t(n);
    }
    {
        // answered in milliseconds on an idle machine; the bound is for a loaded one
        Raw other(port);
        other.send(loginFrame(0, 0, nullptr));
        std::vector<u8> p;
        EXPECT_EQ(other.recv(&p, 20000).type, T_LOGIN_OK) << "another client's login waits behind the flood";
    }
    // 20,000 answers of 9.5 KB are 190 MB; held back, the service grows by its cap and a little
    // (under the sanitizers, by what they hold of the memory freed meanwhile too). Its memory is
    // watched until it has stood still for a second (or passed the bound).
    const long kBoundKb = (gametest::sanitized() ? 128 : 64) * 1024;
    long grown = 0, last = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int still = 0; still < 5 && grown < kBoundKb && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        grown = residentKb(svc.pid) - before;
        still = grown == last ? still + 1 : 0;
        last = grown;
    }
    EXPECT_LT(grown, kBoundKb) << "kB grown";
    // Reading, the flooder gets its answers one by one, none lost; what was left unsent goes too.
    u32 next = 1;
    bool ok = true;
    while (next <= kRequests && ok) {
        std::vector<u8> p;
        const Header h = flood.recv(&p, 20000);
        ok = h.type == T_RANK_LIST && h.id == next;
        EXPECT_TRUE(ok) << "answer " << next << ": type " << int(h.type) << " id " << h.id;
        next++;
        while (ok && sent < burst.size()) {
            const ssize_t n = ::send(flood.fd, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) break;
            sent += size_t(n);
        }
    }
}

// A logged-in client that says nothing for the service's --idle seconds is closed; one that sends a
// keep-alive stays, and the online library sends its own while it has nothing to ask.
TEST(OnlineService, AnIdleClientIsClosedAndAKeptAliveOneStays) {
    const auto dir = gametest::freshDir("svc_idle");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 60, {"--idle", "2"});
    ASSERT_GT(port, 0);
    gametest::Child peer;
    ASSERT_TRUE(peer.start({std::string(GAME_BINARY_DIR) + "/dwc-peer"}));
    ASSERT_EQ(peer.ask("service 127.0.0.1:" + std::to_string(port)), "ok");
    ASSERT_EQ(peer.ask("silence 300"), "ok");
    ASSERT_EQ(peer.ask("login").rfind("login 0 ", 0), 0u);
    Raw idle(port), kept(port);
    firstLogin(idle);
    firstLogin(kept);
    // the idle one is closed; the other keeps sending a keep-alive meanwhile
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < until) {
        kept.send(Writer().frame(T_KEEP_ALIVE, 0));
        closed = idle.closedBy(300);
    }
    EXPECT_TRUE(closed);
    // past the deadline once more, both that stayed are served
    for (int i = 0; i < 10; i++) {
        kept.send(Writer().frame(T_KEEP_ALIVE, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    Writer status;
    u8 rec[kStatusSize] = {};
    status.bytes(rec, sizeof rec);
    kept.send(status.frame(T_STATUS, 5));
    std::vector<u8> p;
    EXPECT_EQ(kept.recv(&p, 10000).type, T_OK);
    EXPECT_EQ(peer.ask("status Ann", 10000), "ok");
    EXPECT_EQ(peer.ask("update", 10000).rfind("update 0 ", 0), 0u) << "the library's login was kept";
}

// The command line: an unknown option is named so, a missing folder is made, one that cannot be
// made says the system's reason, and the store's path is the second line after the port.
TEST(OnlineService, TheCommandLineSaysWhatIsWrongAndWhereTheStoreIs) {
    const auto dir = gametest::freshDir("svc_cli");
    { std::FILE* f = std::fopen((dir / "plain").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    struct Case {
        const char* args;
        int code;
        std::vector<std::string> says;  // each somewhere in what it printed
    };
    const std::string here = std::filesystem::canonical(dir).string();
    const Case cases[] = {
        {"--bogus 1", 2, {"unknown option --bogus"}},
        {"--port", 2, {"missing value after --port"}},
        {"--idle 0", 2, {"--idle"}},
        {"--help", 0, {"--dir DIR", "--idle S", "default 28910", "Exit codes: 0", "74"}},
        {"--dir plain/store", 74, {"plain/store", "Not a directory"}},
        {"--port 0 --lifetime 1 --dir new/deeper", 0, {"\nstore " + here + "/new/deeper/service.db\n"}},
        {"--port 0 --lifetime 1", 0, {"\nstore " + here + "/service.db\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto [code, out] = runService(dir, c.args);
        EXPECT_EQ(code, c.code) << out;
        for (const std::string& s : c.says) EXPECT_NE(out.find(s), std::string::npos) << out;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "new" / "deeper" / "service.db"));
}

// ---- This process's own library against a hostile or silent service ----

namespace {
// The library of this process, logging in through a service at `port`; shut down with the object.
struct OwnLibrary {
    DWCUserData user;
    DWCFriendData friends[32] = {};
    int loginError = 1;
    bool loginDone = false;
    explicit OwnLibrary(int port) {
        DWC_Init(1, "peer", 0x50454552, nullptr, nullptr);
        DWC_CreateUserData(&user);
        DWCHostSetService(("127.0.0.1:" + std::to_string(port)).c_str());
    }
    ~OwnLibrary() {
        DWC_Shutdown();
        DWCHostSetAnswerDeadline(0);
    }
    void login() {
        DWC_InitFriendsMatch(&user, 0, "000000", 0, 0, friends, 32);
        static const u16 kNoName[1] = {0};
        DWC_LoginAsync(kNoName, nullptr, [](int e, int, void* self) {
            static_cast<OwnLibrary*>(self)->loginError = e;
            static_cast<OwnLibrary*>(self)->loginDone = true;
        }, this);
        pumpUntil([this] { return loginDone; });
    }
    template <class Done>
    static bool pumpUntil(Done done, int ms = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            DWC_ProcessFriendsMatch();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static int lastError(int* type) {
        int code = 0;
        DWC_GetLastErrorEx(&code, type);
        return code;
    }
};
}  // namespace

// A request the service leaves unanswered ends, after the deadline, as a service gone (-20103,
// type 5) whatever the request: the login, a friend list, a ranking download. Left alone, each
// would keep the game waiting for ever.
TEST(OnlineService, ARequestLeftUnansweredEndsAsTheServiceLost) {
    const auto dir = gametest::freshDir("svc_silent");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 90);
    ASSERT_GT(port, 0);
    struct Case {
        const char* what;
        u8 swallowed;
    };
    for (const Case c : {Case{"login", T_LOGIN}, Case{"friend list", T_FRIENDS}, Case{"ranking download", T_RANK_GET}}) {
        SCOPED_TRACE(c.what);
        dwctest::RogueService rogue(port, {c.swallowed});
        ASSERT_GT(rogue.port(), 0);
        OwnLibrary lib(rogue.port());
        testing::internal::CaptureStderr();
        // Short, but only once the login it does not keep is answered (a loaded machine's store
        // may take a while over its first commit).
        if (c.swallowed == T_LOGIN) DWCHostSetAnswerDeadline(500);
        lib.login();
        DWCHostSetAnswerDeadline(500);
        if (c.swallowed == T_LOGIN) {
            EXPECT_TRUE(lib.loginDone) << "the login was left waiting";
            EXPECT_EQ(lib.loginError, DWC_CODE_LOST);
        } else {
            ASSERT_EQ(lib.loginError, 0);
            if (c.swallowed == T_FRIENDS) {
                ASSERT_TRUE(DWC_UpdateServersAsync(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
                EXPECT_TRUE(OwnLibrary::pumpUntil([] { int t = 0; return OwnLibrary::lastError(&t) != 0; }));
            } else {
                ASSERT_EQ(DWC_RnkInitialize("token" "peer", &lib.user), DWC_RNK_SUCCESS);
                const DWCRnkGetParam param{12, 1, 20, 0};
                ASSERT_EQ(DWC_RnkGetScoreAsync(DWC_RNK_GET_MODE_TOPLIST, 0, 1, &param), DWC_RNK_SUCCESS);
                int r = 0;
                EXPECT_TRUE(OwnLibrary::pumpUntil([&] { return (r = DWC_RnkProcess()) != 0; }));
                EXPECT_EQ(r, DWC_RNK_ERROR_LOST);
                DWC_RnkShutdown();
            }
        }
        const std::string err = testing::internal::GetCapturedStderr();
        int type = 0;
        EXPECT_EQ(OwnLibrary::lastError(&type), DWC_CODE_LOST);
        EXPECT_EQ(type, 5);
        EXPECT_EQ(rogue.swallowed(), 1);
        EXPECT_NE(err.find("online: the service did not answer a request within 500 ms"), std::string::npos) << err;
    }
}

// A service pushing the states of ever new codes: only the friend list's are kept (the others
// would fill the game's memory), and the dropped ones are said with their count, not one by one.
TEST(OnlineService, PushesForCodesOutsideTheFriendListAreDroppedAndCounted) {
    const auto dir = gametest::freshDir("svc_pushes");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 90);
    ASSERT_GT(port, 0);
    constexpr u64 kPushes = 200000;
    dwctest::RogueService rogue(port, {}, kPushes);
    ASSERT_GT(rogue.port(), 0);
    u64 dropped = 0;
    int lines = 0;
    {
        OwnLibrary lib(rogue.port());
        // The rogue's codes follow from 1,000,000: a friend among the first, one the very last, and
        // one never listed.
        DWC_CreateFriendKeyToken(&lib.friends[0], friendCode(1000000 + 5));
        DWC_CreateFriendKeyToken(&lib.friends[1], friendCode(u32(1000000 + kPushes - 1)));
        DWCFriendData stranger;
        DWC_CreateFriendKeyToken(&stranger, friendCode(1000000 + 6));
        testing::internal::CaptureStderr();
        lib.login();
        ASSERT_EQ(lib.loginError, 0);
        // Pushes come in order: the last one heard, every one was.
        char data[88];
        int size = 0;
        EXPECT_TRUE(OwnLibrary::pumpUntil([&] { return DWC_GetFriendStatusData(&lib.friends[1], data, &size) == 1; }, 60000));
        EXPECT_EQ(DWC_GetFriendStatusData(&lib.friends[0], data, &size), 1);
        EXPECT_TRUE(DWC_IsBuddyFriendData(&lib.friends[0]));
        EXPECT_EQ(DWC_GetFriendStatusData(&stranger, data, &size), DWC_STATUS_OFFLINE);
        DWC_ShutdownFriendsMatch();
        const std::string err = testing::internal::GetCapturedStderr();
        for (size_t at = err.find("online: dropped "); at != std::string::npos; at = err.find("online: dropped ", at + 1)) {
            unsigned long long n = 0;
            char what[32] = {};
            if (std::sscanf(err.c_str() + at, "online: dropped %llu %31s", &n, what) == 2 && std::string(what) == "friend")
                dropped += n, lines++;
        }
    }
    EXPECT_EQ(dropped, kPushes - 2);
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 100) << "said once a second at most";
}

namespace {
// The service's processor time so far (user and system) in ms, from /proc; -1 when unreadable.
long cpuMs(pid_t pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (f == nullptr) return -1;
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* p = std::strrchr(buf, ')');  // the fields after the command's name
    unsigned long ut = 0, st = 0;
    if (n == 0 || p == nullptr ||
        std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &ut, &st) != 2)
        return -1;
    return long((ut + st) * 1000 / u64(sysconf(_SC_CLK_TCK)));
}

// Lines the service prints until one holds `what` (within `ms`); that line, or "" when none did.
std::string lineWith(gametest::Child& svc, const std::string& what, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        const std::string l = svc.line(200);
        if (l.find(what) != std::string::npos) return l;
    }
    return "";
}

bool logsIn(Raw& c, const Identity& id) {
    c.send(loginFrame(id.user, id.profile, id.secret));
    std::vector<u8> p;
    Header h;
    do h = c.recv(&p);
    while (h.type == T_PUSH_FRIEND);
    return h.type == T_LOGIN_OK;
}

// The answer to a request (pushes skipped).
Header answer(Raw& c, std::vector<u8>* p) {
    Header h;
    do h = c.recv(p);
    while (h.type == T_PUSH_FRIEND);
    return h;
}
}  // namespace

// Connections past --max-clients, or past what the process's descriptor limit leaves, are taken off
// the queue and closed with a line; the service does not spin meanwhile (its processor time over a
// wait stays small: a spinning one takes most of it on an idle machine, and a loaded machine only
// gives it less), and once a client goes, a new one is served.
TEST(OnlineService, ConnectionsPastTheLimitAreRefusedWithALineWithoutSpinning) {
    struct Case {
        const char* what;
        long nofile;  // the descriptor limit it runs under (0: the test's own)
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"at --max-clients", 0, {"--max-clients", "6"}, "the most --max-clients allows"},
        {"at the descriptor limit", 24, {}, "Too many open files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = gametest::freshDir("svc_limit");
        gametest::Child svc;
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
        if (c.nofile > 0) {
            rlimit low = was;
            low.rlim_cur = rlim_t(c.nofile);
            ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        }
        const int port = gametest::startService(svc, dir, 60, c.args);  // the child keeps the limit
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
        ASSERT_GT(port, 0);
        ASSERT_EQ(svc.line(), "store " + std::filesystem::canonical(dir).string() + "/service.db");
        Identity id;
        std::vector<std::unique_ptr<Raw>> in;
        // Logged-in clients until the service refuses one.
        bool refused = false;
        for (int i = 0; i < 40 && !refused; i++) {
            auto r = std::make_unique<Raw>(port);
            ASSERT_GE(r->fd, 0);
            if (i == 0) {
                id = firstLogin(*r);
                in.push_back(std::move(r));
                continue;
            }
            if (logsIn(*r, id)) in.push_back(std::move(r));
            else refused = true;
        }
        ASSERT_TRUE(refused);
        const std::string said = lineWith(svc, "refused a connection");
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // More knock while it is full: each is closed, and the service rests.
        std::vector<std::unique_ptr<Raw>> more;
        for (int i = 0; i < 4; i++) more.push_back(std::make_unique<Raw>(port));
        const long before = cpuMs(svc.pid);
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (auto& m : more) EXPECT_TRUE(m->closedBy(5000));
        EXPECT_LT(cpuMs(svc.pid) - before, 400) << "ms of processor time over a 2 s wait";
        // One goes; a new client takes its place and is served.
        in.pop_back();
        bool served = false;
        for (int tries = 0; tries < 50 && !served; tries++) {
            Raw next(port);
            served = logsIn(next, id);
            if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(served);
    }
}

namespace {
// game-service run in `dir` with `args` as a user that file permissions hold (the test's own, or
// "nobody" when the test runs as root, whom they do not hold); what it printed and its exit code.
std::pair<int, std::string> runServiceUnprivileged(const std::filesystem::path& dir, std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return {-1, ""};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]), close(out[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
        args.insert(args.begin(), std::string(GAME_BINARY_DIR) + "/game-service");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, text};
}
}  // namespace

// A store the service cannot write ends it at once with code 74 and the reason of the call that
// failed, rather than a service that refuses every first login: a read-only store, a folder it
// cannot write in (where the store would be made, or its log of changes kept beside it).
TEST(OnlineService, AStoreItCannotWriteEndsItWithTheReason) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool store;           // a store is there
        fs::perms storeMode;  // then with these permissions
        fs::perms dirMode;
    };
    const fs::perms rx = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const Case cases[] = {
        {"a read-only store", true, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, fs::perms::all},
        {"a folder it cannot write, no store", false, fs::perms::none, rx},
        {"a folder it cannot write, a writable store", true, fs::perms::all, rx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = gametest::freshDir("svc_readonly");
        fs::permissions(dir, fs::perms::all);
        if (c.store) {
            const auto [code, out] = runServiceUnprivileged(dir, {"--port", "0", "--lifetime", "1", "--dir", "."});
            ASSERT_EQ(code, 0) << out;
            fs::permissions(dir / "service.db", c.storeMode);
        }
        fs::permissions(dir, c.dirMode);
        const auto [code, out] = runServiceUnprivileged(dir, {"--port", "0", "--lifetime", "5", "--dir", "."});
        fs::permissions(dir, fs::perms::all);
        EXPECT_EQ(code, 74) << out;
        EXPECT_EQ(out.rfind("game-service: cannot use the store " + fs::canonical(dir).string() + "/service.db: ", 0), 0u)
            << "said first, before a port: " << out;
        EXPECT_NE(out.find("Permission denied\n"), std::string::npos) << out;
    }
}

// What one client may take: new profiles per address (--profiles-per-address; a known identity
// still logs in), ranking categories the game uses (0 only), and the rows a list shows (20, the
// nearby list with the caller's own row first and every row's competition order).
TEST(OnlineService, OneClientTakesOnlyWhatTheGameUses) {
    const auto dir = gametest::freshDir("svc_bounds");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 60, {"--profiles-per-address", "30"});
    ASSERT_GT(port, 0);
    // 30 players scoring 100, 101, 98, 97, ... 71, each with its own record.
    std::vector<Identity> ids;
    for (int i = 0; i < 30; i++) {
        Raw r(port);
        ids.push_back(firstLogin(r));
        Writer w;
        w.u32(0), w.s32(i == 0 ? 100 : i == 1 ? 101 : 100 - i), w.str("p" + std::to_string(i));
        r.send(w.frame(T_RANK_PUT, 2));
        std::vector<u8> p;
        ASSERT_EQ(answer(r, &p).type, T_OK);
    }
    {
        Raw over(port);
        over.send(loginFrame(0, 0, nullptr));
        std::vector<u8> p;
        ASSERT_EQ(over.recv(&p).type, T_ERROR) << "the 31st new profile of the hour";
        Reader r(p.data(), p.size());
        s32 code = 0;
        r.s32(&code);
        EXPECT_EQ(code, -20101);
        EXPECT_TRUE(over.closedBy());
        EXPECT_NE(lineWith(svc, "refused a new profile: 127.0.0.1 made 30 this hour"), "");
    }
    Raw me(port);
    ASSERT_TRUE(logsIn(me, ids[20])) << "a known identity";
    // Another category: refused, nothing kept.
    for (u8 type : {T_RANK_PUT, T_RANK_GET}) {
        Writer w;
        if (type == T_RANK_PUT) w.u32(1), w.s32(5), w.str("x");
        else w.u32(7), w.u8(1), w.u8(20);
        me.send(w.frame(type, 3));
        std::vector<u8> p;
        EXPECT_EQ(answer(me, &p).type, T_ERROR) << int(type);
    }
    struct Row {
        u32 pid, order;
        s32 score;
    };
    auto list = [&](u8 mode, u8 count, u32* total, u32* own) {
        Writer w;
        w.u32(0), w.u8(mode), w.u8(count);
        me.send(w.frame(T_RANK_GET, 4));
        std::vector<u8> p;
        EXPECT_EQ(answer(me, &p).type, T_RANK_LIST);
        Reader r(p.data(), p.size());
        u8 n = 0;
        r.u32(total), r.u32(own), r.u8(&n);
        std::vector<Row> rows(n);
        for (Row& row : rows) {
            std::string data;
            r.u32(&row.pid), r.u32(&row.order), r.s32(&row.score), r.str(&data, kMaxRankData);
        }
        EXPECT_TRUE(r.done());
        return rows;
    };
    // Scores by place: profile 2 (101), profile 1 (100), then profiles 3.. with 98, 97, ...: the
    // caller (profile 21) scores 80, the 21st place.
    u32 total = 0, own = 0;
    const std::vector<Row> top = list(1, 32, &total, &own);
    EXPECT_EQ(total, 30u);
    EXPECT_EQ(own, 21u);
    ASSERT_EQ(top.size(), 20u) << "the rows a list shows, whatever was asked";
    EXPECT_EQ(top[0].pid, ids[1].profile);
    EXPECT_EQ(top[0].score, 101);
    EXPECT_EQ(top[1].pid, ids[0].profile);
    for (size_t i = 0; i < top.size(); i++) EXPECT_EQ(top[i].order, u32(i + 1)) << i;
    const std::vector<Row> near = list(2, 20, &total, &own);
    ASSERT_EQ(near.size(), 20u);
    EXPECT_EQ(near[0].pid, ids[20].profile) << "the caller's own row first";
    EXPECT_EQ(near[0].order, 21u);
    EXPECT_EQ(near[0].score, 80);
    // The 19 around: places 11 to 30 but the 21st (the window cannot reach past the last row).
    for (size_t i = 1; i < near.size(); i++) {
        const u32 place = u32(i < 11 ? 10 + i : 11 + i);
        EXPECT_EQ(near[i].order, place) << i;
        EXPECT_EQ(near[i].pid, ids[place - 1].profile) << i;
    }
    // Equal scores share their order: the 22nd player scores the caller's 80 as well.
    {
        Raw r(port);
        ASSERT_TRUE(logsIn(r, ids[21]));
        Writer w;
        w.u32(0), w.s32(80), w.str("tie");
        r.send(w.frame(T_RANK_PUT, 5));
        std::vector<u8> p;
        ASSERT_EQ(answer(r, &p).type, T_OK);
    }
    const std::vector<Row> near2 = list(2, 3, &total, &own);
    EXPECT_EQ(own, 21u);
    ASSERT_EQ(near2.size(), 3u);
    EXPECT_EQ(near2[0].pid, ids[20].profile);
    EXPECT_EQ(near2[1].order, 20u);
    EXPECT_EQ(near2[2].pid, ids[21].profile);
    EXPECT_EQ(near2[2].order, 21u) << "shares the caller's order";
}

// A client that goes away leaving answers unread is logged with why it went, not as refused.
TEST(OnlineService, AClientGoneWithAnswersUnreadIsLoggedSo) {
    const auto dir = gametest::freshDir("svc_gone");
    gametest::Child svc;
    const int port = gametest::startService(svc, dir, 60);
    ASSERT_GT(port, 0);
    std::vector<u8> burst;
    for (int i = 0; i < 20; i++) {  // lists of 16 KB
        Raw r(port);
        firstLogin(r);
        Writer w;
        w.u32(0), w.s32(5 + i), w.str(std::string(kMaxRankData, 'z'));
        r.send(w.frame(T_RANK_PUT, 2));
        std::vector<u8> p;
        ASSERT_EQ(r.recv(&p).type, T_OK);
    }
    Raw flood(port);
    firstLogin(flood);
    Writer get;
    get.u32(0), get.u8(1), get.u8(20);
    for (u32 i = 0; i < 3000; i++) {
        const std::vector<u8> f = get.frame(T_RANK_GET, i + 1);
        burst.insert(burst.end(), f.begin(), f.end());
    }
    flood.send(burst);
    std::vector<u8> p;
    ASSERT_EQ(flood.recv(&p).type, T_RANK_LIST);
    const linger hard{1, 0};  // gone at once, with a reset
    setsockopt(flood.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(flood.fd);
    flood.fd = -1;
    const std::string l = lineWith(svc, "closed:");
    EXPECT_NE(l.find("went away with answers unread"), std::string::npos) << l;
}

namespace {
struct TwoPeers : testing::Test {
    gametest::Child svc, a, b;
    int port = 0;
    void SetUp() override {
        port = gametest::startService(svc, gametest::freshDir("svc_peers"), 150);
        ASSERT_GT(port, 0);
        const std::string service = "service 127.0.0.1:" + std::to_string(port);
        for (gametest::Child* c : {&a, &b}) {
            ASSERT_TRUE(c->start({std::string(GAME_BINARY_DIR) + "/dwc-peer"}));
            ASSERT_EQ(c->ask(service), "ok");
        }
    }
    void TearDown() override {
        a.end();
        b.end();
        svc.end();
    }
    static u64 code(const std::string& login) {
        int err = 0, pid = 0;
        unsigned long long c = 0;
        return std::sscanf(login.c_str(), "login %d %d %llu", &err, &pid, &c) == 3 && err == 0 ? c : 0;
    }
};
}  // namespace

TEST_F(TwoPeers, FriendsBecomeMutualSeeStatusThenWasMutual) {
    const u64 ca = code(a.ask("login")), cb = code(b.ask("login"));
    ASSERT_NE(ca, 0u);
    ASSERT_NE(cb, 0u);
    EXPECT_NE(ca, cb);
    // A fresh service folder gives known codes: profiles follow first logins.
    EXPECT_EQ(ca, friendCode(1));
    EXPECT_EQ(cb, friendCode(2));
    EXPECT_EQ(a.ask("check " + std::to_string(cb)), "1");
    EXPECT_EQ(a.ask("check " + std::to_string(cb + 10)), "0");
    EXPECT_EQ(a.ask("add 0 " + std::to_string(cb)), "ok");
    EXPECT_EQ(a.ask("update"), "update 0 0");  // one-sided: not mutual yet
    EXPECT_EQ(b.ask("add 3 " + std::to_string(ca)), "ok");
    EXPECT_EQ(b.ask("update"), "update 0 1");
    EXPECT_EQ(a.ask("status Alice"), "ok");
    EXPECT_EQ(b.ask("status Bob"), "ok");
    // Mutual (flags 1), logged in (1), with the other's record.
    EXPECT_EQ(a.ask("wait 0 1 1"), "friend 0 1 1 88 Bob");
    EXPECT_EQ(b.ask("wait 3 1 1"), "friend 3 1 1 88 Alice");
    // A deletes B: B sees was-mutual (flags 2) and no status.
    EXPECT_EQ(a.ask("del 0"), "ok");
    EXPECT_EQ(a.ask("update"), "update 0 0");
    EXPECT_EQ(b.ask("wait 3 2 0"), "friend 3 2 0 -1 -");
}

namespace {
// Both log in (A first: profile 1, AID 0) and search with the same key; each answers its
// `matched ERR AID` line.
void searchBoth(gametest::Child& a, gametest::Child& b, std::string* ma, std::string* mb, int waitMs = 15000) {
    ASSERT_EQ(a.ask("login").rfind("login 0 ", 0), 0u);
    ASSERT_EQ(b.ask("login").rfind("login 0 ", 0), 0u);
    const std::string cmd = "search MAS_ANY_0_0 0 " + std::to_string(waitMs);
    ASSERT_TRUE(a.tell(cmd));
    ASSERT_TRUE(b.tell(cmd));
    *ma = a.line(waitMs + 5000);
    *mb = b.line(waitMs + 5000);
}
}  // namespace

TEST_F(TwoPeers, OpenSearchPairsTheTwoWithAidZeroTheLowerProfile) {
    std::string ma, mb;
    searchBoth(a, b, &ma, &mb);
    EXPECT_EQ(ma, "matched 0 0");
    EXPECT_EQ(mb, "matched 0 1");
    EXPECT_EQ(a.ask("valid"), "1");
    EXPECT_EQ(b.ask("valid"), "1");
    ASSERT_TRUE(a.tell("sendrel 50"));
    EXPECT_EQ(b.ask("recvcheck 50"), "recv 50 ok");
    EXPECT_EQ(a.line(), "sent 50");
}

// A's first packets, sent the moment A is matched, reach B with the link's rise while B is busy
// elsewhere: B's match callback gives the receive buffer only after that, and they wait for it.
TEST_F(TwoPeers, PacketsThatComeWithTheLinksRiseWaitForTheReceiveBuffer) {
    ASSERT_EQ(a.ask("login").rfind("login 0 ", 0), 0u);
    ASSERT_EQ(b.ask("login").rfind("login 0 ", 0), 0u);
    ASSERT_EQ(b.ask("gap 300"), "ok");
    ASSERT_TRUE(a.tell("search MAS_ANY_0_0 0 15000"));
    ASSERT_TRUE(b.tell("search MAS_ANY_0_0 0 15000"));
    ASSERT_EQ(a.line(20000), "matched 0 0");
    ASSERT_TRUE(a.tell("sendrel 5"));
    EXPECT_EQ(b.line(20000), "matched 0 1");
    EXPECT_EQ(a.line(5000), "sent 5");
    ASSERT_EQ(b.ask("gap 0"), "ok");
    EXPECT_EQ(b.ask("recvcheck 5 3000", 5000), "recv 5 ok");
}

TEST_F(TwoPeers, ARejectingEvaluationOnEitherSidePreventsThePair) {
    for (gametest::Child* rejecting : {&a, &b}) {
        TearDown();
        SetUp();
        ASSERT_EQ(rejecting->ask("reject 1"), "ok");
        std::string ma, mb;
        searchBoth(a, b, &ma, &mb, 1500);
        EXPECT_EQ(ma, "matched -2 -1") << (rejecting == &a ? "A" : "B") << " rejects";
        EXPECT_EQ(mb, "matched -2 -1") << (rejecting == &a ? "A" : "B") << " rejects";
    }
}

TEST_F(TwoPeers, ReliablePacketsArriveWholeOnceInOrderThroughALossyLink) {
    for (gametest::Child* c : {&a, &b})
        for (const char* f : {"net.loss=30", "net.delay=20", "net.jitter=20", "net.reorder=10", "net.dup=5"})
            ASSERT_EQ(c->ask(std::string("fault ") + f), "ok");
    ASSERT_EQ(b.ask("fault net.seed=7"), "ok");
    std::string ma, mb;
    searchBoth(a, b, &ma, &mb);
    ASSERT_EQ(ma, "matched 0 0");
    ASSERT_EQ(mb, "matched 0 1");
    // 64 packets a round trip at most, and half the round trips fail: about 25 s.
    ASSERT_TRUE(a.tell("sendrel 10000 90000"));
    EXPECT_EQ(b.ask("recvcheck 10000 90000", 95000), "recv 10000 ok");
    EXPECT_EQ(a.line(5000), "sent 10000");
}

TEST_F(TwoPeers, AStoppedPartnerFillsTheReliableWindow) {
    std::string ma, mb;
    searchBoth(a, b, &ma, &mb);
    ASSERT_EQ(ma, "matched 0 0");
    ASSERT_EQ(mb, "matched 0 1");
    b.signal_(SIGSTOP);
    // 64 wait unacknowledged: not sendable, and the next send is refused.
    EXPECT_EQ(a.ask("fill 100"), "filled 64 0 0");
    b.signal_(SIGCONT);
    EXPECT_EQ(a.ask("waitsendable 15000", 20000), "1");
    EXPECT_EQ(b.ask("valid"), "1");
}

TEST_F(TwoPeers, AKilledPartnerEndsTheLinkThroughTheServiceOrItsTimeOut) {
    std::string ma, mb;
    searchBoth(a, b, &ma, &mb);
    ASSERT_EQ(ma, "matched 0 0");
    b.end();
    // the service's notice, well before the link's own time-out (5 s at least)
    const int ms = std::atoi(a.ask("waitinvalid 4000", 8000).c_str());
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 4000);
}

TEST_F(TwoPeers, WithoutTheServiceTheLinkTimesOut) {
    std::string ma, mb;
    searchBoth(a, b, &ma, &mb);
    ASSERT_EQ(ma, "matched 0 0");
    svc.end();
    EXPECT_EQ(a.ask("valid"), "1");  // the link does not need the service
    b.end();
    const int ms = std::atoi(a.ask("waitinvalid 20000", 25000).c_str());
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 20000);
}

TEST_F(TwoPeers, FriendSearchPairsMutualFriends) {
    const u64 ca = code(a.ask("login")), cb = code(b.ask("login"));
    ASSERT_EQ(a.ask("add 0 " + std::to_string(cb)), "ok");
    ASSERT_EQ(b.ask("add 0 " + std::to_string(ca)), "ok");
    ASSERT_EQ(a.ask("update"), "update 0 0");
    ASSERT_EQ(b.ask("update"), "update 0 1");
    ASSERT_TRUE(a.tell("friends"));
    ASSERT_TRUE(b.tell("friends"));
    EXPECT_EQ(a.line(20000), "matched 0 0");
    EXPECT_EQ(b.line(20000), "matched 0 1");
}

namespace {
// An ENet host of the test on 127.0.0.1, for hostile and hand-made peers.
struct TestHost {
    ENetHost* host = nullptr;
    TestHost() {
        enet_initialize();
        ENetAddress a;
        enet_address_set_host(&a, "127.0.0.1");
        a.port = 0;
        host = enet_host_create(&a, 4, 2, 0, 0);
    }
    ~TestHost() {
        if (host) enet_host_destroy(host);
    }
    u16 port() const {
        ENetAddress a;
        enet_socket_get_address(host->socket, &a);
        return a.port;
    }
    // The next event of `type` within `ms` (its peer, and a received packet's data).
    bool waitFor(ENetEventType type, int ms, ENetPeer** peer = nullptr, std::vector<u8>* data = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        ENetEvent ev;
        while (std::chrono::steady_clock::now() < end) {
            if (enet_host_service(host, &ev, 10) <= 0) continue;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                if (data) data->assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
            }
            if (ev.type == type) {
                if (peer) *peer = ev.peer;
                return true;
            }
        }
        return false;
    }
};

void sendPacket(ENetPeer* p, const std::vector<u8>& b) {
    enet_peer_send(p, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
}
}  // namespace

namespace {
// A searches with the key K; the test's raw client `t` answers it as the partner, its host `mine`
// connecting with the token. The service's endpoint of A and the token.
struct Partnered {
    std::string host;
    u32 udp = 0;
    u64 token = 0;
};
Partnered searchAgainstTheTest(gametest::Child& a, Raw& t, TestHost& mine) {
    Partnered got;
    if (!a.tell("search K 0 15000")) return got;
    Writer open;
    open.u32(mine.port()), open.str("K"), open.u8(0);
    t.send(open.frame(T_MATCH_OPEN, 2));
    // The test judges its candidate, then learns A's endpoint and the token.
    u8 aid = 9;
    for (int i = 0; i < 20 && aid == 9; i++) {
        std::vector<u8> p;
        const Header h = t.recv(&p);
        if (h.type == 0) break;  // no answer from the service
        if (h.type == T_MATCH_CANDIDATE) {
            Writer yes;
            yes.u8(1);
            t.send(yes.frame(T_MATCH_EVAL, 3));
        } else if (h.type == T_MATCH_FOUND) {
            Reader r(p.data(), p.size());
            r.u8(&aid), r.str(&got.host, kMaxHost), r.u32(&got.udp), r.u64(&got.token);
        }
    }
    if (aid != 1) got.token = 0;
    return got;
}

ENetAddress addressOf(const Partnered& p) {
    ENetAddress to;
    enet_address_set_host(&to, p.host.c_str());
    to.port = u16(p.udp);
    return to;
}

// The partner of the test's host, connected and verified: its peer, or null.
ENetPeer* linkUp(TestHost& mine, const Partnered& p) {
    const ENetAddress to = addressOf(p);
    ENetPeer* me = enet_host_connect(mine.host, &to, 2, 0);
    if (!mine.waitFor(ENET_EVENT_TYPE_CONNECT, 3000)) return nullptr;
    std::vector<u8> good(12), got;
    dwclink::makeToken(good.data(), 1, p.token);
    sendPacket(me, good);
    if (!mine.waitFor(ENET_EVENT_TYPE_RECEIVE, 3000, nullptr, &got)) return nullptr;
    return dwclink::tokenValid(got.data(), got.size(), 0, p.token) ? me : nullptr;
}

}  // namespace

TEST_F(TwoPeers, HostilePeersAreRefusedAndTheLinkStays) {
    ASSERT_EQ(a.ask("login").rfind("login 0 1 ", 0), 0u);
    Raw t(port);
    firstLogin(t);
    TestHost mine, stranger;
    ASSERT_NE(mine.host, nullptr);
    ASSERT_NE(stranger.host, nullptr);
    const Partnered partner = searchAgainstTheTest(a, t, mine);
    ASSERT_NE(partner.token, 0u) << "A was not matched with the test";
    // A stranger whose first packet carries a wrong token is disconnected.
    const ENetAddress to = addressOf(partner);
    ENetPeer* s = enet_host_connect(stranger.host, &to, 2, 0);
    ASSERT_TRUE(stranger.waitFor(ENET_EVENT_TYPE_CONNECT, 3000));
    std::vector<u8> bad(12);
    dwclink::makeToken(bad.data(), 1, partner.token ^ 1);
    sendPacket(s, bad);
    EXPECT_TRUE(stranger.waitFor(ENET_EVENT_TYPE_DISCONNECT, 3000));
    // The partner with the right token: the link comes up on both sides.
    ENetPeer* me = linkUp(mine, partner);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(a.line(5000), "matched 0 0");
    // Above one datagram: dropped, the link stays, the next packet arrives.
    sendPacket(me, std::vector<u8>(1409, 0xAB));
    std::vector<u8> seq0(64);
    for (size_t i = 4; i < seq0.size(); i++) seq0[i] = u8(i);
    sendPacket(me, seq0);
    ASSERT_TRUE(a.tell("recvcheck 1 3000"));
    mine.waitFor(ENET_EVENT_TYPE_DISCONNECT, 500);  // keeps our host sending meanwhile
    EXPECT_EQ(a.line(5000), "recv 1 ok");
    EXPECT_EQ(a.ask("valid"), "1");
}

// A partner sending unreliable datagrams at full rate while the game takes none (busy between two
// pumps, as a game loading its match is): what waits for the game stays bounded, the oldest are
// dropped and counted, and the link stays.
TEST_F(TwoPeers, APartnersFloodWaitsBoundedAndItsDropsAreCounted) {
    a.end();
    const auto err = gametest::freshDir("svc_flood") / "a.err";
    // Under the sanitizer, freed blocks wait in its quarantine (256 MB) before they are reused: kept
    // small here, so that what grows is what the library keeps.
    ASSERT_TRUE(a.start({"/bin/sh", "-c",
                         "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1\" exec '" +
                             std::string(GAME_BINARY_DIR) + "/dwc-peer' 2>'" + err.string() + "'"}));
    ASSERT_EQ(a.ask("service 127.0.0.1:" + std::to_string(port)), "ok");
    ASSERT_EQ(a.ask("login").rfind("login 0 1 ", 0), 0u);
    Raw t(port);
    firstLogin(t);
    TestHost mine;
    ASSERT_NE(mine.host, nullptr);
    const Partnered partner = searchAgainstTheTest(a, t, mine);
    ASSERT_NE(partner.token, 0u) << "A was not matched with the test";
    ENetPeer* me = linkUp(mine, partner);
    ASSERT_NE(me, nullptr);
    ASSERT_EQ(a.line(5000), "matched 0 0");
    // A now waits for its next command: it takes nothing meanwhile. Our side sends unthrottled.
    enet_peer_throttle_configure(me, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    const long before = residentKb(a.pid);
    ASSERT_GT(before, 0);
    std::vector<u8> ping(1400, 0x5A);
    constexpr int kFlood = 150000;  // 210 MB, were they all kept
    for (int i = 0; i < kFlood; i++) {
        enet_peer_send(me, 1, enet_packet_create(ping.data(), ping.size(), ENET_PACKET_FLAG_UNSEQUENCED));
        if (i % 64 == 63) {
            ENetEvent ev;
            while (enet_host_service(mine.host, &ev, 0) > 0)
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    enet_host_flush(mine.host);
    mine.waitFor(ENET_EVENT_TYPE_DISCONNECT, 1000);  // A's network thread takes them meanwhile
    const long during = residentKb(a.pid);
    EXPECT_LT(during - before, 32 * 1024) << "KB grown while the partner flooded";
    EXPECT_EQ(a.ask("valid"), "1") << "the link stays";
    // Its library shut down, whatever it had still to count is said.
    ASSERT_TRUE(a.tell("quit"));
    while (!a.line(5000).empty()) {}
    a.end();
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    u64 dropped = 0;
    for (size_t at = said.find("online: dropped "); at != std::string::npos; at = said.find("online: dropped ", at + 1)) {
        unsigned long long n = 0;
        if (std::sscanf(said.c_str() + at, "online: dropped %llu unreliable datagrams of the partner", &n) == 1) dropped += n;
    }
    EXPECT_GT(dropped, 0u) << said;
}
