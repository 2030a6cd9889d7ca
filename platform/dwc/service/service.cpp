// game-service: the online service the games log in to (identities, friends, presence, the name
// check, rankings). One thread, one poll loop; every change is committed to DIR/service.db before
// its answer is sent, so a service killed at any moment loses no answered request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dwc/dwc_wire.h"

using namespace dwcwire;

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitDir = 74;
// Counted from the moment of the accept. A refused login leaves pid at 0, so this also bounds how
// long a refused client can leave its error answer unread.
constexpr int kLoginDeadlineMs = 5000;
constexpr long kIdleSeconds = 120;
// Answers queued for a client that does not read them: past the first its requests wait unread (the
// socket's own buffers then hold the client back), past the second (pushes that others' requests
// cause) it is closed.
constexpr size_t kOutPause = 1 << 20;
constexpr size_t kOutClose = 4 << 20;
// Sent when a login is refused, after which the client is closed. kStoreFailed answers a single
// request and leaves the connection open.
constexpr int32_t kRefused = -20101;
constexpr int32_t kStoreFailed = -20102;
constexpr int kSaltSize = 16;
// Applied when a score is stored and again when one is read back, so a list stays within 0 to this
// value whatever the table holds.
constexpr int32_t kMaxRankScore = 999999;
// The game ranks in category 0 only, and its lists show 20 rows (the nearby one with the player's
// own row among them): nothing more is kept or sent.
constexpr uint32_t kRankCategories = 1;
// This also keeps the answer inside kMaxPayload: 9 bytes plus 20 rows of at most 778 is 15569. The
// 32 rows a request may ask for could come to 24905, which readHeader refuses.
constexpr uint8_t kListRows = 20;
// Requests taken from one client before the next is served: a client with many requests queued
// waits its turn like everyone else.
constexpr int kTurn = 4;
// Defaults of the options that bound what clients may take.
constexpr long kMaxClients = 256;           // below the usual limit of 1,024 descriptors
constexpr long kProfilesPerAddress = 30;    // new profiles one address may make in an hour

// The handler does nothing but set this flag, and serve() tests it once per round. A poll() that
// the signal interrupts returns with EINTR, which serve() does not take for a failure.
volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

// A steady clock, so setting the system time neither expires clients nor keeps them alive. The
// values mean nothing outside this process and must not be stored.
int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---- The store ----

class Store {
public:
    ~Store() {
        // sqlite3_close refuses to close while statements are unfinalized, so each Stmt must be
        // gone before its Store.
        if (db_) sqlite3_close(db_);
    }
    // Opened and written once (a store that opens but takes no write would refuse every first
    // login); false with the reason.
    bool open(const std::string& path, std::string* why) {
        // After a failed open db_ may still be a handle: it carries the error text and the
        // destructor closes it. It is null only when SQLite could not allocate it.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            *why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        // SQLite may open a write-protected file read-only even though read-write was asked for,
        // so a successful open proves nothing about writing.
        if (sqlite3_db_readonly(db_, "main") == 1) {
            *why = "it opens read-only";
            return false;
        }
        // The chain stops at its first failure. The reason is copied before the rollback, because
        // the rollback is a call of its own and would replace SQLite's last error.
        if (!ready() || !exec("CREATE TABLE IF NOT EXISTS started(at INTEGER)") || !begin() ||
            !exec("DELETE FROM started") || !exec("INSERT INTO started VALUES(strftime('%s','now'))") || !commit()) {
            *why = sqlite3_errmsg(db_);
            rollback();
            return false;
        }
        return true;
    }
    // Can run at every start, since each table and index is made only when missing. AUTOINCREMENT
    // keeps a pid from being given out twice, so an old friend code cannot come to mean a new
    // player. ranks_by_score has the same order as the query in rankGet. With WAL and
    // synchronous=NORMAL a commit survives the death of the process, though a power cut may undo
    // the latest ones.
    bool ready() {
        sqlite3_busy_timeout(db_, 2000);
        return exec("PRAGMA journal_mode=WAL") && exec("PRAGMA synchronous=NORMAL") &&
               exec("CREATE TABLE IF NOT EXISTS profiles(pid INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " user_id INTEGER UNIQUE NOT NULL, salt BLOB NOT NULL, hash BLOB NOT NULL)") &&
               exec("CREATE TABLE IF NOT EXISTS friends(owner INTEGER, slot INTEGER, friend INTEGER,"
                    " PRIMARY KEY(owner, slot))") &&
               exec("CREATE INDEX IF NOT EXISTS friends_by_friend ON friends(friend)") &&
               exec("CREATE TABLE IF NOT EXISTS pairs(a INTEGER, b INTEGER, PRIMARY KEY(a, b))") &&
               exec("CREATE TABLE IF NOT EXISTS ranks(pid INTEGER, category INTEGER, score INTEGER,"
                    " data BLOB, PRIMARY KEY(pid, category))") &&
               exec("CREATE INDEX IF NOT EXISTS ranks_by_score ON ranks(category, score DESC, pid)");
    }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // IMMEDIATE takes the write lock at once, so a store held by another process shows up here,
    // after the busy timeout of 2 seconds, and not halfway through the changes.
    bool begin() { return exec("BEGIN IMMEDIATE"); }
    bool commit() { return exec("COMMIT"); }
    void rollback() { exec("ROLLBACK"); }

    // A statement with its values bound in order; step() until done.
    struct Stmt {
        sqlite3_stmt* s = nullptr;
        // SQLite numbers parameters from 1. Each i() or b() fills the next one, so the calls must
        // follow the order of the question marks.
        int at = 1;
        ~Stmt() { sqlite3_finalize(s); }
        Stmt& i(int64_t v) { sqlite3_bind_int64(s, at++, v); return *this; }
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer need not outlive
        // the call.
        Stmt& b(const void* p, int n) { sqlite3_bind_blob(s, at++, p, n, SQLITE_TRANSIENT); return *this; }
        bool row() { return sqlite3_step(s) == SQLITE_ROW; }
        bool run() { return sqlite3_step(s) == SQLITE_DONE; }
        int64_t col(int c) const { return sqlite3_column_int64(s, c); }
        std::string blob(int c) const {
            // SQLite gives a null pointer for NULL and for an empty blob, and both become an empty
            // string. The bytes are copied because the column's memory lasts only until the next
            // step or the finalize.
            const void* p = sqlite3_column_blob(s, c);
            return p ? std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(s, c))) : std::string();
        }
    };
    // Null when the SQL cannot be prepared, so callers test the pointer before they bind. The
    // statement is finalized when the pointer goes out of scope.
    std::unique_ptr<Stmt> prep(const char* sql) {
        auto st = std::make_unique<Stmt>();
        if (sqlite3_prepare_v2(db_, sql, -1, &st->s, nullptr) != SQLITE_OK) return nullptr;
        return st;
    }
    int64_t lastId() { return sqlite3_last_insert_rowid(db_); }
    const char* error() { return sqlite3_errmsg(db_); }

private:
    sqlite3* db_ = nullptr;
};

// The salt is passed as the key of the hash, so equal secrets give different hashes under
// different salts. out must have room for 32 bytes.
void hashSecret(const uint8_t* secret, const uint8_t* salt, uint8_t* out) {
    crypto_generichash(out, 32, secret, kSecretSize, salt, kSaltSize);
}

// ---- Clients ----

enum Search { S_IDLE, S_OPEN, S_FRIENDS, S_PROPOSED, S_MATCHED };

// One connection and its place in match-making. While search is S_PROPOSED or S_MATCHED, partner
// is the other client's descriptor and that client's partner is this one's. tryPair sets both ends
// together, and matchLeave and matchEval undo both together. A change to one side alone would
// leave the other waiting for somebody who is gone.
struct Client {
    int fd = -1;
    int64_t since = 0;
    int64_t heard = 0;  // when its last whole frame came
    uint32_t pid = 0;  // 0 until logged in
    std::vector<uint8_t> in, out;
    bool closing = false;  // close once the queued answer is written
    std::string why;       // why it is closed (logged)
    std::string host;      // the address it connected from, given to its match partner
    // Match-making.
    int search = S_IDLE;
    int kind = S_IDLE;     // S_OPEN or S_FRIENDS while proposed or matched
    std::string key;
    std::vector<std::pair<std::string, int32_t>> ints;
    std::vector<uint32_t> wanted;    // a friend search: the friends it lists
    std::vector<uint32_t> rejected;  // candidates refused in this search
    uint32_t udp = 0;
    int partner = -1;
    // The answer to the current proposal: -1 none yet, 0 refused, 1 accepted. tryPair resets it
    // for each new proposal.
    int eval = -1;
};

// A line said at most once a second however often its event comes; the rest are counted into the
// next one.
struct Quiet {
    // When a line was last printed; -1 until the first one, which is therefore printed at once.
    int64_t at = -1;
    long more = 0;
    std::string last;
    // Five events within one second print the first line at once and count four. When the second
    // is over, the latest line is printed with "(4 more like it)".
    void say(const std::string& line, int64_t now) {
        last = line;
        if (at >= 0 && now - at < 1000) {
            more++;
            return;
        }
        flush(now, true);
    }
    // The counted ones, once their second has passed.
    void flush(int64_t now, bool force = false) {
        if (!force && (more == 0 || now - at < 1000)) return;
        if (more > 0) std::printf("%s (%ld more like it)\n", last.c_str(), more);
        else std::printf("%s\n", last.c_str());
        at = now;
        more = 0;
    }
};

// New profiles of one address: a bucket that refills over an hour.
struct Allowance {
    // Kept as a fraction, so the small refills between two attempts add up and are not rounded
    // away.
    double left = 0;
    int64_t at = 0;
};

// Kept by profile and not by connection: drop() only sets presence to 0, so a player's status is
// still there at the next login. It lives in memory and ends with the process.
struct Presence {
    uint8_t presence = 0;
    bool has_status = false;
    uint8_t status[kStatusSize] = {};
};

class Service {
public:
    Store store;
    std::vector<std::string> words;  // lower-case
    // References into a std::map survive the insertion and removal of other entries, and
    // match-making relies on this when it holds two clients at once. Iterators and references to
    // the erased client itself do not survive drop().
    std::map<int, Client> clients;   // by descriptor
    std::map<uint32_t, Presence> presence;

    int64_t idleMs = kIdleSeconds * 1000;  // a logged-in client that sends nothing for this long is closed
    size_t maxClients = kMaxClients;
    long profilesPerAddress = kProfilesPerAddress;

    void serve(int listener, int64_t deadline);

private:
    std::map<std::string, Allowance> allowances;  // by address
    Quiet refusedConnections, refusedProfiles;
    int spare = -1;             // a descriptor kept to refuse connections with when none is left
    int64_t listenAgain = 0;    // the listener is not polled until then after a failed accept

    void accept(int listener);
    bool newProfileAllowed(const std::string& host);
    void readFrom(Client& c);
    static bool frameReady(const Client& c);
    void handleFrames(Client& c);
    bool handle(Client& c, const Header& h, const uint8_t* p);
    void drop(int fd, const char* why);
    // Only queues the frame. The socket is written at the end of each round of serve(), so a
    // handler can call this without risk that the client vanishes under it.
    void send(Client& c, uint8_t type, uint32_t id, const Writer& w) {
        // The test comes before the append, so the queue can pass the limit by one frame at most.
        // What is dropped here is not missed, because serve() closes a client whose queue stays
        // above the limit.
        if (c.out.size() > kOutClose) return;  // closed below, once the loop comes round
        const std::vector<uint8_t> f = w.frame(type, id);
        c.out.insert(c.out.end(), f.begin(), f.end());
    }
    void error(Client& c, uint32_t id, int32_t code, int32_t type) {
        Writer w;
        w.s32(code);
        w.s32(type);
        send(c, T_ERROR, id, w);
    }
    bool login(Client& c, uint32_t id, Reader& r);
    bool friends(Client& c, uint32_t id, Reader& r);
    FriendState stateOf(uint32_t viewer, uint32_t other);
    void pushTo(uint32_t about, bool only_mutual);
    bool profanity(Client& c, uint32_t id, Reader& r);
    bool rankPut(Client& c, uint32_t id, Reader& r);
    bool rankGet(Client& c, uint32_t id, Reader& r);
    bool lists(uint32_t owner, uint32_t other);
    bool matchStart(Client& c, uint8_t type, uint32_t id, Reader& r);
    bool matchEval(Client& c, uint32_t id, Reader& r);
    void matchLeave(Client& c);
    void tryPair(Client& c);
    // Use this for a logged-in client only, since it writes the entry of c.pid. Friends who are
    // not mutual are told as well, but stateOf hides the new value from them.
    void setPresence(Client& c, uint8_t p) {
        presence[c.pid].presence = p;
        pushTo(c.pid, false);
    }
};

// Looks for the first client that c can be matched with and proposes each to the other. It does
// nothing when c is not searching, so callers can use it after any change of state. One call makes
// one proposal at most.
void Service::tryPair(Client& c) {
    if (c.search != S_OPEN && c.search != S_FRIENDS) return;
    for (auto& [fd, o] : clients) {
        // Skips c itself, clients not logged in or about to close, and a second connection of the
        // same player. Demanding an equal search state also leaves out those already proposed or
        // matched, and keeps open and friend searches apart.
        if (fd == c.fd || o.pid == 0 || o.pid == c.pid || o.closing || o.search != c.search) continue;
        auto refused = [](const Client& a, const Client& b) {
            return std::find(a.rejected.begin(), a.rejected.end(), b.pid) != a.rejected.end();
        };
        // A refusal counts whichever side holds it; otherwise two players who turned each other
        // down would be proposed again at once.
        if (refused(c, o) || refused(o, c)) continue;
        if (c.search == S_OPEN && o.key != c.key) continue;
        if (c.search == S_FRIENDS) {
            auto wants = [](const Client& a, const Client& b) {
                return std::find(a.wanted.begin(), a.wanted.end(), b.pid) != a.wanted.end();
            };
            // Both must name each other in this search and also have each other in their stored
            // friend lists. A code sent in the request alone is not enough to reach a player.
            if (!wants(c, o) || !wants(o, c) || !lists(c.pid, o.pid) || !lists(o.pid, c.pid)) continue;
        }
        for (Client* x : {&c, &o}) {
            Client& y = x == &c ? o : c;
            // Remembers which kind of search this was, so that it can resume if the proposal is
            // refused or the partner leaves.
            x->kind = x->search;
            x->search = S_PROPOSED;
            x->partner = y.fd;
            x->eval = -1;
            Writer w;
            // Each side is told about the other: the pid and int keys come from y, while the frame
            // goes to x.
            w.u32(y.pid);
            w.u8(uint8_t(y.ints.size()));
            for (auto& [name, v] : y.ints) w.str(name), w.s32(v);
            send(*x, T_MATCH_CANDIDATE, 0, w);
        }
        return;
    }
}

bool Service::matchStart(Client& c, uint8_t type, uint32_t id, Reader& r) {
    // Ends an earlier search or match first, while c still holds its partner. That partner is told
    // and may go back to searching before c's old values are cleared.
    matchLeave(c);
    c.ints.clear();
    c.wanted.clear();
    c.rejected.clear();
    c.key.clear();
    uint8_t count = 0;
    r.u32(&c.udp);
    if (type == T_MATCH_OPEN) {
        r.str(&c.key, kMaxKey);
    } else {
        // In a friend search count is first the number of friend codes and is then read again for
        // the int keys, which both kinds of request have at their end.
        r.u8(&count);
        for (int i = 0; i < count; i++) {
            uint64_t code = 0;
            r.u64(&code);
            // An invalid code is skipped and the request goes on. The pid is the code without its
            // last four digits: 121465 gives 12.
            if (friendCodeValid(code)) c.wanted.push_back(uint32_t(code / 10000));
        }
    }
    r.u8(&count);
    for (int i = 0; i < count; i++) {
        std::string name;
        int32_t v = 0;
        r.str(&name, kMaxKeyName), r.s32(&v);
        c.ints.emplace_back(name, v);
    }
    c.search = type == T_MATCH_OPEN ? S_OPEN : S_FRIENDS;
    // Queued before tryPair runs, so the client sees the answer to its request before a candidate
    // can arrive.
    send(c, T_OK, id, Writer());
    // Both kinds of search show as presence 2 to friends.
    setPresence(c, 2);
    tryPair(c);
    return true;
}

bool Service::matchEval(Client& c, uint32_t id, Reader& r) {
    uint8_t accept = 0;
    r.u8(&accept);
    send(c, T_OK, id, Writer());
    // An answer can come after the proposal has ended, for instance because the partner left while
    // it was under way. It is confirmed and otherwise ignored.
    if (c.search != S_PROPOSED || !clients.count(c.partner)) return true;
    c.eval = accept;
    Client& o = clients[c.partner];
    // Nothing is decided until both have answered, and that holds for a refusal too.
    if (o.eval < 0) return true;
    if (c.eval == 1 && o.eval == 1) {
        uint64_t token = 0;
        while (token == 0) randombytes_buf(&token, sizeof token);
        for (Client* x : {&c, &o}) {
            Client& y = x == &c ? o : c;
            x->search = S_MATCHED;
            Writer w;
            // The lower pid gets AID 0 and the higher AID 1, so the two always differ: pids 12 and
            // 40 get 0 and 1. AID 1 is the side that opens the peer link. Both receive the same
            // token, which is how the link recognises its partner.
            w.u8(x->pid < y.pid ? 0 : 1);
            w.str(y.host);
            w.u32(y.udp);
            w.u64(token);
            send(*x, T_MATCH_FOUND, 0, w);
        }
        setPresence(c, 3);
        setPresence(o, 3);
        return true;
    }
    // Refused on either side: both search on without each other.
    for (Client* x : {&c, &o}) {
        Client& y = x == &c ? o : c;
        // The refusal lasts for this search; matchStart clears the list when a new one begins.
        x->rejected.push_back(y.pid);
        x->search = x->kind;
        x->partner = -1;
    }
    // Both are reset before either searches again. If c's attempt already found a match, that does
    // not involve o, because each is now in the other's rejected list.
    tryPair(c);
    tryPair(o);
    return true;
}

// Takes c out of its search, proposal or match, and does nothing when c is idle. A matched partner
// becomes idle with presence 1, while a partner that was only proposed goes back to the search it
// came from.
void Service::matchLeave(Client& c) {
    if (c.search == S_IDLE) return;
    auto it = clients.find(c.partner);
    // Descriptors are reused by the system, so the number alone does not prove that this is the
    // partner. It must also point back at c.
    if ((c.search == S_PROPOSED || c.search == S_MATCHED) && it != clients.end() && it->second.partner == c.fd) {
        Client& o = it->second;
        send(o, T_PARTNER_GONE, 0, Writer());
        o.partner = -1;
        if (o.search == S_MATCHED) {
            o.search = S_IDLE;
            setPresence(o, 1);
        } else {
            o.search = o.kind;
            // c is still S_PROPOSED or closing at this point, so o cannot be paired with it again.
            // Resetting c before this call would allow that.
            tryPair(o);
        }
    }
    c.search = S_IDLE;
    c.partner = -1;
    // A client being closed is skipped because drop() announces its absence itself, after checking
    // for other connections of the same player.
    if (!c.closing && c.pid != 0) setPresence(c, 1);
}

// The one place where a client is removed. References to it are dead afterwards, so callers must
// return at once. A null why closes it without a log line.
void Service::drop(int fd, const char* why) {
    auto it = clients.find(fd);
    if (it == clients.end()) return;
    if (why) std::printf("client %d closed: %s\n", fd, why);
    // Set before matchLeave, so that the partner's new search passes this client over.
    it->second.closing = true;
    matchLeave(it->second);
    const uint32_t pid = it->second.pid;
    close(fd);
    clients.erase(it);
    if (pid != 0) {
        // One profile may be logged in on several connections; friends see it go offline only when
        // the last of them is gone.
        bool still = false;
        for (auto& [f, c] : clients) still |= c.pid == pid;
        if (!still) {
            presence[pid].presence = 0;
            pushTo(pid, false);
        }
    }
}

// One connection taken, or refused with a line: over --max-clients, or when the process has no
// descriptor left (the spare one is given up to take the connection off the queue and close it, so
// that the listener is not reported again at once). Any other failure rests the listener a moment.
void Service::accept(int listener) {
    const int64_t now = nowMs();
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // Nothing is left to take, or that one connection broke off before it was accepted. The
        // listener works on, so neither a pause nor a log line is needed.
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED) return;
        if ((err == EMFILE || err == ENFILE) && spare >= 0) {
            // Closing the spare frees exactly the descriptor that the waiting connection needs. It
            // is closed in turn, so that the spare can be opened again.
            close(spare);
            spare = -1;
            fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) close(fd);
            spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        // If the connection could not be taken off the queue, poll() would report the listener
        // again immediately and the loop would spin. A pause of 100 ms prevents that.
        if (fd < 0 || spare < 0) listenAgain = now + 100;
        refusedConnections.say(std::string("refused a connection: ") + std::strerror(err), now);
        return;
    }
    if (clients.size() >= maxClients) {
        close(fd);
        refusedConnections.say("refused a connection: " + std::to_string(clients.size()) +
                                   " clients connected, the most --max-clients allows",
                               now);
        return;
    }
    const int one = 1;
    // Sends small frames at once and does not hold them back to be joined with later ones.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Client c;
    c.fd = fd;
    c.since = c.heard = nowMs();
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    // Stays in place if the peer's address cannot be read. The text is both the key of the hourly
    // allowance and the host a match partner is told to reach.
    char host[INET6_ADDRSTRLEN] = "127.0.0.1";
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        if (peer.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, host, sizeof host);
        else if (peer.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, host, sizeof host);
    }
    c.host = host;
    clients[fd] = std::move(c);
}

// Takes one new profile from the address's allowance, or returns false when less than a whole one
// is left. With the default of 30 an hour, one comes back every 120 seconds: 120000 * 30 / 3600000
// = 1. The refill stops at the full allowance, so a quiet day does not build up credit.
bool Service::newProfileAllowed(const std::string& host) {
    const int64_t now = nowMs();
    auto [it, fresh] = allowances.try_emplace(host);
    Allowance& a = it->second;
    if (fresh) a.left = double(profilesPerAddress);
    else a.left = std::min(double(profilesPerAddress), a.left + double(now - a.at) * double(profilesPerAddress) / 3600000.0);
    // Moved on after a refusal as well. The time up to now is already counted in left and would
    // otherwise be added twice.
    a.at = now;
    if (a.left < 1) return false;
    a.left -= 1;
    return true;
}

// Bytes read while the client may send more: at most one largest frame waits unhandled.
void Service::readFrom(Client& c) {
    uint8_t buf[8192];
    // The largest frame is 16396 bytes, so reading continues until at least one such frame must be
    // complete. One more read of 8192 can follow, which puts the limit of the buffer at 24588
    // bytes.
    while (c.in.size() <= kHeaderSize + kMaxPayload) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.in.insert(c.in.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // An end of stream with no answers waiting is an ordinary goodbye and is not logged.
        // drop() destroys c, so the function returns with it.
        if (n == 0 && c.out.empty()) return drop(c.fd, nullptr);
        const std::string why = std::string(c.out.empty() ? "went away" : "went away with answers unread") + " (" +
                                (n == 0 ? "closed" : std::strerror(errno)) + ")";
        return drop(c.fd, why.c_str());
    }
}

// Whether a whole frame (or a header to refuse) waits for a client that takes its answers.
bool Service::frameReady(const Client& c) {
    if (c.closing || c.out.size() >= kOutPause || c.in.size() < kHeaderSize) return false;
    Header h;
    // A bad header counts as ready, so that handleFrames gets to see it and closes the client.
    // Waiting for the rest would trust a length that failed its check.
    return !readHeader(c.in.data(), &h) || c.in.size() >= kHeaderSize + h.length;
}

// This client's turn: a few of the whole frames read so far, while it takes its answers.
void Service::handleFrames(Client& c) {
    // Copied because a handler may drop the client, and c must not be touched after that.
    const int fd = c.fd;
    size_t used = 0;
    for (int taken = 0; taken < kTurn && clients.count(fd) && !c.closing && c.out.size() < kOutPause &&
                        c.in.size() - used >= kHeaderSize;
         taken++) {
        Header h;
        // With no valid length there is no way to find where the next frame starts, so the
        // connection cannot go on.
        if (!readHeader(c.in.data() + used, &h)) return drop(fd, "malformed frame header");
        if (c.in.size() - used < kHeaderSize + h.length) break;
        const uint8_t* p = c.in.data() + used + kHeaderSize;
        if (!payloadValid(h.type, p, h.length)) return drop(fd, "malformed frame payload");
        // Counts only whole, valid frames, so a client that trickles single bytes still becomes
        // idle.
        c.heard = nowMs();
        // False means that the client was dropped and c no longer exists, so the buffer must not
        // be trimmed either.
        if (!handle(c, h, p)) return;
        used += kHeaderSize + h.length;
    }
    // The handled frames are cut off together, since each removal from the front moves the rest of
    // the buffer.
    if (clients.count(fd)) c.in.erase(c.in.begin(), c.in.begin() + long(used));
}

bool Service::handle(Client& c, const Header& h, const uint8_t* p) {
    // payloadValid has already accepted this payload, so the handlers do not test each getter. A
    // handler must read the fields in the order that is checked there.
    Reader r(p, h.length);
    if (h.type == T_KEEP_ALIVE) return true;  // it only counts as heard
    if (c.pid == 0 && h.type != T_LOGIN) {
        drop(c.fd, "request before login");
        return false;
    }
    switch (h.type) {
    case T_LOGIN:
        // A second login on the same connection leaves the switch and is closed as an unexpected
        // frame.
        if (c.pid != 0) break;
        return login(c, h.id, r);
    case T_FRIENDS:
        return friends(c, h.id, r);
    case T_STATUS: {
        Presence& me = presence[c.pid];
        r.bytes(me.status, kStatusSize);
        me.has_status = true;
        send(c, T_OK, h.id, Writer());
        pushTo(c.pid, true);
        return true;
    }
    case T_PROFANITY:
        return profanity(c, h.id, r);
    case T_RANK_PUT:
        return rankPut(c, h.id, r);
    case T_RANK_GET:
        return rankGet(c, h.id, r);
    case T_MATCH_OPEN:
    case T_MATCH_FRIENDS:
        return matchStart(c, h.type, h.id, r);
    case T_MATCH_EVAL:
        return matchEval(c, h.id, r);
    case T_MATCH_CANCEL:
        // Confirmed even when c was not searching, since matchLeave then has nothing to do.
        matchLeave(c);
        send(c, T_OK, h.id, Writer());
        return true;
    default:
        break;
    }
    drop(c.fd, "unexpected frame type");
    return false;
}

// A user id of 0 asks for a new identity; any other must come with the pid and secret issued with
// it. A refusal returns true although the client is finished: closing makes serve() send the
// queued error before it closes the socket.
bool Service::login(Client& c, uint32_t id, Reader& r) {
    uint64_t user = 0;
    uint32_t pid = 0, game = 0;
    uint8_t secret[kSecretSize];
    r.u64(&user), r.u32(&pid), r.u32(&game), r.bytes(secret, kSecretSize);
    if (user == 0 && !newProfileAllowed(c.host)) {
        refusedProfiles.say("refused a new profile: " + c.host + " made " + std::to_string(profilesPerAddress) +
                                " this hour, the most --profiles-per-address allows",
                            nowMs());
        error(c, id, kRefused, 3);
        c.closing = true;
        c.why = "refused a new profile";
        return true;
    }
    // Both paths run inside a transaction. If the store stays locked past the busy timeout, the
    // login is refused and not left waiting.
    if (!store.begin()) return error(c, id, kRefused, 3), c.closing = true, c.why = "refused: the store is busy", true;
    if (user == 0) {
        // A first login: the service issues the identity.
        uint8_t salt[kSaltSize], hash[32];
        // Replaces whatever the client sent as its secret. Only the salt and the hash are stored,
        // so the answer below is the one time the service hands out a new secret.
        randombytes_buf(secret, kSecretSize);
        randombytes_buf(salt, kSaltSize);
        hashSecret(secret, salt, hash);
        bool made = false;
        // An attempt fails on an id of 0, on a user id already in the table or on a store error.
        // Four in a row give up.
        for (int tries = 0; tries < 4 && !made; tries++) {
            randombytes_buf(&user, sizeof user);
            // SQLite integers are signed with 64 bits, so the top bit is cleared to keep the id
            // positive.
            user &= 0x7FFFFFFFFFFFFFFFull;
            if (user == 0) continue;
            auto st = store.prep("INSERT INTO profiles(user_id, salt, hash) VALUES(?,?,?)");
            made = st && st->i(int64_t(user)).b(salt, kSaltSize).b(hash, 32).run();
        }
        if (!made || !store.commit()) {
            // Printed before the rollback, which would replace the store's error text.
            std::printf("client %d: new profile not stored: %s\n", c.fd, store.error());
            store.rollback();
            error(c, id, kRefused, 3);
            c.closing = true;
            c.why = "refused: the store failed";
            return true;
        }
        // The row id of the insert above, which is the profile's pid. One thread uses this
        // connection, so no other insert can have come between.
        pid = uint32_t(store.lastId());
        sodium_memzero(salt, sizeof salt);
    } else {
        auto st = store.prep("SELECT pid, salt, hash FROM profiles WHERE user_id=?");
        bool good = false;
        // The lookup uses the id without its top bit, and an id that had the bit set is then
        // refused, so it cannot pass as the profile with the remaining bits.
        if (st && st->i(int64_t(user & 0x7FFFFFFFFFFFFFFFull)).row() && uint64_t(user) <= 0x7FFFFFFFFFFFFFFFull) {
            const std::string salt = st->blob(1), hash = st->blob(2);
            uint8_t got[32];
            if (salt.size() == kSaltSize && hash.size() == 32) {
                hashSecret(secret, reinterpret_cast<const uint8_t*>(salt.data()), got);
                // The comparison takes the same time wherever the hashes differ. The pid must
                // match as well, since it is what the client will be known by.
                good = sodium_memcmp(got, hash.data(), 32) == 0 && uint32_t(st->col(0)) == pid;
            }
        }
        // The check wrote nothing, so ending the transaction this way just releases the lock.
        store.rollback();
        if (!good) {
            sodium_memzero(secret, sizeof secret);
            // An unknown user, a wrong secret and a wrong pid get the same answer, which does not
            // tell which of them it was.
            error(c, id, kRefused, 3);
            c.closing = true;
            c.why = "login refused";
            return true;
        }
    }
    // From here on the client counts as logged in: other requests are allowed, and the idle limit
    // takes over from the login deadline.
    c.pid = pid;
    Writer w;
    w.u64(user);
    w.u32(pid);
    w.bytes(secret, kSecretSize);
    w.u64(friendCode(pid));
    sodium_memzero(secret, sizeof secret);
    send(c, T_LOGIN_OK, id, w);
    presence[pid].presence = 1;
    pushTo(pid, false);
    return true;
}

bool Service::lists(uint32_t owner, uint32_t other) {
    auto st = store.prep("SELECT 1 FROM friends WHERE owner=? AND friend=?");
    return st && st->i(owner).i(other).row();
}

// How viewer sees other. Presence and status are filled in only when each lists the other. With a
// one-sided entry the viewer learns at most that they were mutual before, and in other cases gets
// an empty state.
FriendState Service::stateOf(uint32_t viewer, uint32_t other) {
    FriendState s;
    if (other == 0 || other == viewer) return s;
    const bool mine = lists(viewer, other), theirs = lists(other, viewer);
    if (mine && theirs) {
        s.flags = FS_MUTUAL;
        auto it = presence.find(other);
        if (it != presence.end()) {
            s.presence = it->second.presence;
            s.has_status = it->second.has_status;
            std::memcpy(s.status, it->second.status, kStatusSize);
        }
    } else if (mine) {
        auto st = store.prep("SELECT 1 FROM pairs WHERE a=? AND b=?");
        // pairs keeps the smaller pid first, so 3 and 9 are one row whichever of the two is
        // looking.
        if (st && st->i(std::min(viewer, other)).i(std::max(viewer, other)).row()) s.flags = FS_WAS_MUTUAL;
    }
    return s;
}

// Tells every logged-in client that lists `about` how it now sees it (only mutual friends for a
// status change).
void Service::pushTo(uint32_t about, bool only_mutual) {
    // Collected before the loop, so the statement is finished by the time stateOf runs queries of
    // its own for each client.
    std::vector<uint32_t> owners;
    if (auto st = store.prep("SELECT DISTINCT owner FROM friends WHERE friend=?")) {
        st->i(about);
        while (st->row()) owners.push_back(uint32_t(st->col(0)));
    }
    for (auto& [fd, c] : clients) {
        if (c.pid == 0 || c.pid == about || c.closing) continue;
        if (std::find(owners.begin(), owners.end(), c.pid) == owners.end()) continue;
        // Computed for each viewer, since the same change can look different to each of them.
        const FriendState s = stateOf(c.pid, about);
        if (only_mutual && !(s.flags & FS_MUTUAL)) continue;
        Writer w;
        w.u64(friendCode(about));
        w.state(s);
        send(c, T_PUSH_FRIEND, 0, w);
    }
}

// Replaces the whole list of this player in one transaction: the old rows are deleted and each
// valid code is stored under its slot. A failure on the way restores the old list.
bool Service::friends(Client& c, uint32_t id, Reader& r) {
    uint64_t codes[kFriends];
    for (uint64_t& q : codes) r.u64(&q);
    bool ok = store.begin();
    if (auto del = store.prep("DELETE FROM friends WHERE owner=?"); ok) ok = del && del->i(c.pid).run();
    for (int i = 0; ok && i < kFriends; i++) {
        // Empty slots and mistyped codes are left out here, but they keep their place in the
        // answer.
        if (!friendCodeValid(codes[i])) continue;
        const uint32_t other = uint32_t(codes[i] / 10000);
        if (other == c.pid) continue;
        auto ins = store.prep("INSERT OR REPLACE INTO friends(owner, slot, friend) VALUES(?,?,?)");
        ok = ins && ins->i(c.pid).i(i).i(other).run();
        // If the other player already lists this one, the two are mutual now, and the pair is
        // recorded for good. The row is not removed with the friend entry, which is how stateOf
        // can still report a past friendship.
        if (ok && lists(other, c.pid)) {
            auto pair = store.prep("INSERT OR IGNORE INTO pairs(a, b) VALUES(?,?)");
            ok = pair && pair->i(std::min(c.pid, other)).i(std::max(c.pid, other)).run();
        }
    }
    if (!ok || !store.commit()) {
        store.rollback();
        error(c, id, -20102, 5);
        return true;
    }
    Writer w;
    // One state for each slot in the order of the request, read after the commit so that it shows
    // the new list. The client can match them by position.
    for (uint64_t code : codes) {
        FriendState s;
        if (friendCodeValid(code)) s = stateOf(c.pid, uint32_t(code / 10000));
        w.state(s);
    }
    send(c, T_FRIENDS_OK, id, w);
    // Everyone who lists this player sees the change (a friend removed sees was-mutual).
    pushTo(c.pid, false);
    return true;
}

// A word counts as a hit when it contains a listed one anywhere, so with "bad" in the list "Badge"
// is a hit. The answer holds one byte for each word in the order asked, then the number of hits.
bool Service::profanity(Client& c, uint32_t id, Reader& r) {
    uint8_t count = 0;
    r.u8(&count);
    Writer w;
    w.u8(count);
    int32_t bad = 0;
    for (int i = 0; i < count; i++) {
        std::string word;
        r.str(&word, kMaxWordBytes);
        // The cast is needed because tolower is undefined for negative values, which the bytes of
        // UTF-8 letters can be where char is signed.
        for (char& ch : word) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        bool hit = false;
        for (const std::string& b : words) hit |= !b.empty() && word.find(b) != std::string::npos;
        w.u8(hit ? 1 : 0);
        bad += hit ? 1 : 0;
    }
    w.s32(bad);
    send(c, T_PROFANITY_OK, id, w);
    return true;
}

bool Service::rankPut(Client& c, uint32_t id, Reader& r) {
    uint32_t category = 0;
    int32_t score = 0;
    std::string data;
    r.u32(&category), r.s32(&score), r.str(&data, kMaxRankData);
    if (category >= kRankCategories) {
        error(c, id, kStoreFailed, 5);
        return true;
    }
    // A score outside the range is moved to its nearest end and still stored: -5 becomes 0.
    score = std::clamp<int32_t>(score, 0, kMaxRankScore);
    bool ok = store.begin();
    // A player has one row in a category, and the latest score replaces it even when it is lower.
    auto st = store.prep("INSERT OR REPLACE INTO ranks(pid, category, score, data) VALUES(?,?,?,?)");
    ok = ok && st && st->i(c.pid).i(category).i(score).b(data.data(), int(data.size())).run();
    // Finalizes the insert before COMMIT, so that no statement of the transaction is still open
    // when it ends.
    st.reset();
    if (!ok || !store.commit()) {
        store.rollback();
        error(c, id, kStoreFailed, 5);
        return true;
    }
    send(c, T_OK, id, Writer());
    return true;
}

// A list: the top rows, or the caller's own row followed by the rows around its place. Every row
// carries its order (1 + the number of higher scores). Only the rows sent are read (through the
// index by score), so a list costs the same in a category of any size.
bool Service::rankGet(Client& c, uint32_t id, Reader& r) {
    uint32_t category = 0;
    uint8_t mode = 0, count = 0;
    r.u32(&category), r.u8(&mode), r.u8(&count);
    if (category >= kRankCategories) {
        error(c, id, kStoreFailed, 5);
        return true;
    }
    count = std::min(count, kListRows);
    struct Row {
        uint32_t pid;
        uint32_t order;
        int32_t score;
        std::string data;
    };
    // Runs a query that yields one number. A failure gives 0, the same as an empty table.
    auto number = [&](const char* sql, std::initializer_list<int64_t> values) {
        auto st = store.prep(sql);
        if (!st) return int64_t(0);
        for (int64_t v : values) st->i(v);
        return st->row() ? st->col(0) : int64_t(0);
    };
    // Rows from place `from` (0 the first) in the order of the list.
    auto rowsFrom = [&](int64_t from, int64_t n) {
        std::vector<Row> rows;
        auto st = store.prep("SELECT pid, score, data FROM ranks WHERE category=? ORDER BY score DESC, pid LIMIT ? OFFSET ?");
        if (!st) return rows;
        st->i(category).i(n).i(from);
        while (st->row()) {
            // The same limits that rankPut applies, used again on the way out so that each row
            // fits its fields in the frame.
            const int32_t score = int32_t(std::clamp<int64_t>(st->col(1), 0, kMaxRankScore));
            rows.push_back({uint32_t(st->col(0)), 0, score, st->blob(2).substr(0, kMaxRankData)});
        }
        // The first row's order is counted; the next share it or take their place + 1.
        for (size_t i = 0; i < rows.size(); i++)
            rows[i].order = i > 0 && rows[i].score == rows[i - 1].score
                                ? rows[i - 1].order
                                : i > 0 ? uint32_t(from + int64_t(i) + 1)
                                        : uint32_t(1 + number("SELECT COUNT(*) FROM ranks WHERE category=? AND score>?",
                                                              {category, rows[0].score}));
        return rows;
    };
    const int64_t total = number("SELECT COUNT(*) FROM ranks WHERE category=?", {category});
    bool ranked = false;
    int32_t ownScore = 0;
    if (auto st = store.prep("SELECT score FROM ranks WHERE pid=? AND category=?")) {
        ranked = st->i(c.pid).i(category).row();
        if (ranked) ownScore = int32_t(std::clamp<int64_t>(st->col(0), 0, kMaxRankScore));
    }
    // Stays 0 for a caller without a score, which is how the answer says that there is no rank.
    uint32_t ownOrder = 0;
    int64_t own = 0;  // the caller's place
    if (ranked) {
        // The order is shared by equal scores, while the place is unique: ties are split by pid,
        // as in rowsFrom. With scores of 900 for pids 5 and 7 and 800 for pid 2, pid 7 has order 1
        // and place 1, and pid 2 has order 3 and place 2.
        const int64_t above = number("SELECT COUNT(*) FROM ranks WHERE category=? AND score>?", {category, ownScore});
        ownOrder = uint32_t(above + 1);
        own = above + number("SELECT COUNT(*) FROM ranks WHERE category=? AND score=? AND pid<?", {category, ownScore, c.pid});
    }
    std::vector<Row> rows;
    // Mode 0 asks only for the total and the caller's own order, so no rows are read for it.
    if (mode == 1 && count > 0) {
        rows = rowsFrom(0, count);
    } else if (mode == 2 && ranked && count > 0) {
        // Centres a window on the caller and shifts it inward at either end of the list. With 50
        // players and 20 rows, others is 19. From place 30 the window starts at 30 - 9 = 21. From
        // place 48 it would start at 39 and is pulled back to 30, so that it still holds 20 rows.
        const int64_t others = std::min<int64_t>(count - 1, total - 1);
        int64_t from = own > others / 2 ? own - others / 2 : 0;
        from = std::min(from, total - 1 - others);
        std::vector<Row> around = rowsFrom(from, others + 1);
        for (size_t i = 0; i < around.size(); i++)
            if (from + int64_t(i) == own) rows.insert(rows.begin(), around[i]);
            else if (rows.size() < size_t(others) + 1) rows.push_back(around[i]);
    }
    if (rows.size() > count) rows.resize(count);
    Writer w;
    w.u32(uint32_t(total));
    w.u32(ownOrder);
    w.u8(uint8_t(rows.size()));
    for (const Row& row : rows) w.u32(row.pid), w.u32(row.order), w.s32(row.score), w.str(row.data);
    send(c, T_RANK_LIST, id, w);
    return true;
}

// Each round waits in poll(), accepts, reads, handles a few requests for each client, writes, and
// then closes those that are finished. A negative deadline means no time limit.
void Service::serve(int listener, int64_t deadline) {
    // Opened at the start, while a descriptor is still to be had; accept() gives it up when they
    // run out.
    spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int64_t pruned = nowMs();
    while (!g_stop && (deadline < 0 || nowMs() < deadline)) {
        std::vector<pollfd> fds;
        // The listener stays at index 0 even while it rests, because the loop below takes the
        // clients from index 1 on.
        fds.push_back({listener, short(nowMs() < listenAgain ? 0 : POLLIN), 0});
        // A client with a full queue of answers, or a whole request still to handle, is not read
        // until it takes them or its turn comes.
        bool ready = false;
        for (auto& [fd, c] : clients) {
            // Lets the kernel's buffers fill up when a client sends faster than it is served, and
            // TCP then slows the sender down.
            const bool more = c.out.size() < kOutPause && c.in.size() <= kHeaderSize + kMaxPayload;
            fds.push_back({fd, short((more ? POLLIN : 0) | (c.out.empty() ? 0 : POLLOUT)), 0});
            ready |= frameReady(c);
        }
        // Does not wait while a whole request is ready. Otherwise it wakes after at most 100 ms,
        // which is how the deadline, the idle limits and the held-back log lines are noticed when
        // no traffic comes.
        const int n = poll(fds.data(), fds.size(), ready ? 0 : nowMs() < listenAgain ? 10 : 100);
        if (n < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) accept(listener);
        for (size_t i = 1; i < fds.size(); i++) {
            auto it = clients.find(fds[i].fd);
            if (it == clients.end()) continue;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(it->second);
        }
        // Every client's turn: a few requests each, so that one with many queued holds no one up.
        std::vector<int> turns;
        for (auto& [fd, c] : clients)
            if (frameReady(c)) turns.push_back(fd);
        // The descriptors are collected first because handling a request can drop a client, which
        // would break a loop running over the map itself.
        for (int fd : turns) {
            auto it = clients.find(fd);
            if (it != clients.end()) handleFrames(it->second);
        }
        // Write what is queued; close those that are done, late, idle or that take nothing.
        const int64_t now = nowMs();
        std::vector<std::pair<int, std::string>> gone;
        for (auto& [fd, c] : clients) {
            while (!c.out.empty()) {
                // May send only part of the queue; the rest stays in front and goes out when
                // poll() reports the socket writable again.
                const ssize_t w = ::send(fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
                if (w > 0) {
                    c.out.erase(c.out.begin(), c.out.begin() + w);
                    continue;
                }
                if (w < 0 && errno == EINTR) continue;
                if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                c.why = std::string("went away with answers unread (") + (w < 0 ? std::strerror(errno) : "no write") + ")";
                c.closing = true;
                // Emptied because these answers can no longer be delivered, and a closing client
                // is removed only once its queue is empty.
                c.out.clear();
                break;
            }
            // The first reason that applies is the one logged. A closing client with answers left
            // falls through to the limits below, so one that does not read them is still removed
            // in time.
            if (c.closing && c.out.empty()) gone.emplace_back(fd, c.why.empty() ? "closed by the service" : c.why);
            else if (c.out.size() > kOutClose) gone.emplace_back(fd, "does not read its answers");
            else if (c.pid == 0 && now - c.since > kLoginDeadlineMs) gone.emplace_back(fd, "no login within 5 s");
            else if (c.pid != 0 && now - c.heard > idleMs) gone.emplace_back(fd, "idle");
        }
        // Done after the loop, since drop() erases from the map and may also queue frames for
        // other clients. Those go out in the next round.
        for (auto& [fd, why] : gone) drop(fd, why.c_str());
        refusedConnections.flush(now);
        refusedProfiles.flush(now);
        // An address whose allowance is whole again is forgotten.
        if (now - pruned > 60000) {
            // Runs at most once a minute. Forgetting a full allowance changes nothing, because a
            // new entry starts full too.
            pruned = now;
            for (auto it = allowances.begin(); it != allowances.end();)
                if (it->second.left + double(now - it->second.at) * double(profilesPerAddress) / 3600000.0 >= double(profilesPerAddress))
                    it = allowances.erase(it);
                else
                    ++it;
        }
    }
    while (!clients.empty()) drop(clients.begin()->first, nullptr);
    if (spare >= 0) close(spare);
}

// Accepts a decimal number only when the whole text is used: "" and "12x" fail, and so does a
// value outside lo to hi. errno is cleared first because strtol sets it on overflow but does not
// reset it. out is left alone on failure.
bool parseInt(const char* s, long lo, long hi, long* out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || errno || v < lo || v > hi) return false;
    *out = v;
    return true;
}

constexpr const char* kUsage =
    "usage: game-service [--listen ADDR] [--port N] [--dir DIR] [--words FILE] [--lifetime S] [--idle S]\n"
    "                    [--max-clients N] [--profiles-per-address N]";

// Returns the exit code, so that main can report and leave in one statement.
int usage(const std::string& why) {
    std::fprintf(stderr, "game-service: %s\n%s (--help says more)\n", why.c_str(), kUsage);
    return kExitUsage;
}

void help() {
    std::printf("%s\n"
                "The online service the games log in to (game --online ADDR:PORT). It prints the port it\n"
                "listens on as its first line and where its store is as the second.\n"
                "  --listen ADDR   the address to listen on (default 127.0.0.1)\n"
                "  --port N        the TCP port, 0 for a free one (default 28910)\n"
                "  --dir DIR       the folder of the store service.db, made when missing (default: the\n"
                "                  current folder)\n"
                "  --words FILE    the name check's words, one a line (default: none listed)\n"
                "  --lifetime S    end after S seconds (default: run until SIGINT or SIGTERM)\n"
                "  --idle S        close a logged-in game that sends nothing for S seconds (default %ld)\n"
                "  --max-clients N refuse connections past N at once (default %ld; each takes a descriptor)\n"
                "  --profiles-per-address N\n"
                "                  new profiles (first logins) one address may make in an hour (default %ld)\n"
                "Exit codes: 0 ended, 2 bad command line or address, 74 DIR or its store not usable (not\n"
                "writable, for one).\n",
                kUsage, kIdleSeconds, kMaxClients, kProfilesPerAddress);
}

// DIR made when missing (as the game makes its save folder), then its store opened; false with the
// reason said.
bool openStore(Store& store, const std::string& dir, std::string* path) {
    std::error_code ec;
    // With an error code passed in, the filesystem calls report failures there and do not throw.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "game-service: cannot make the folder %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        std::fprintf(stderr, "game-service: %s is not a folder\n", dir.c_str());
        return false;
    }
    *path = (std::filesystem::absolute(dir, ec) / "service.db").lexically_normal().string();
    if (ec) *path = dir + "/service.db";
    // The store and the files the store keeps beside it (its log of changes) must be writable: the
    // calls that find out are made here, so that their own reason is the one said.
    std::string why;
    // Creates the file when it is missing. SQLite takes an empty file for a new database, so this
    // does not get in the way of the open below.
    const int fd = open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) why = std::strerror(errno);
    else close(fd);
    if (why.empty()) {
        // In WAL mode SQLite makes further files next to the database, so a writable service.db in
        // a folder that is not writable would still fail. The probe's random name cannot hit an
        // existing file, and it is removed at once.
        std::string probe = (std::filesystem::path(*path).parent_path() / ".service.db-probe-XXXXXX").string();
        const int p = mkostemp(probe.data(), O_CLOEXEC);
        if (p < 0) why = "cannot write in its folder: " + std::string(std::strerror(errno));
        else close(p), unlink(probe.c_str());
    }
    if (!why.empty() || !store.open(*path, &why)) {
        std::fprintf(stderr, "game-service: cannot use the store %s: %s\n", path->c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);  // the log is read as it is written
    std::string addr = "127.0.0.1", dir = ".", wordsFile;
    long port = 28910, lifetime = -1, idle = kIdleSeconds, maxClients = kMaxClients, perAddress = kProfilesPerAddress;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help") {
            help();
            return 0;
        }
        if (a != "--listen" && a != "--port" && a != "--dir" && a != "--words" && a != "--lifetime" && a != "--idle" &&
            a != "--max-clients" && a != "--profiles-per-address")
            return usage("unknown option " + a);
        // Every option except --help takes a value, so one check here covers them all before v is
        // read.
        if (i + 1 >= argc) return usage("missing value after " + a);
        const char* v = argv[++i];
        if (a == "--listen") addr = v;
        else if (a == "--port") {
            if (!parseInt(v, 0, 65535, &port)) return usage("--port wants 0 to 65535");
        } else if (a == "--dir") dir = v;
        else if (a == "--words") wordsFile = v;
        else if (a == "--lifetime") {
            if (!parseInt(v, 1, 86400 * 365, &lifetime)) return usage("--lifetime wants seconds above 0");
        } else if (a == "--max-clients") {
            if (!parseInt(v, 1, 1000000, &maxClients)) return usage("--max-clients wants 1 to 1000000");
        } else if (a == "--profiles-per-address") {
            if (!parseInt(v, 1, 1000000, &perAddress)) return usage("--profiles-per-address wants 1 to 1000000");
        } else if (!parseInt(v, 1, 86400, &idle)) {
            return usage("--idle wants 1 to 86400 seconds");
        }
    }
    // Must come before the random numbers and hashes of a login. A negative result is a failure,
    // while 1 only means that it was already done.
    if (sodium_init() < 0) return kExitDir;
    Service svc;
    svc.idleMs = idle * 1000;
    svc.maxClients = size_t(maxClients);
    svc.profilesPerAddress = perAddress;
    std::string storePath;
    if (dir.empty()) {
        std::fprintf(stderr, "game-service: --dir wants a folder\n");
        return kExitDir;
    }
    // The store is opened before the listener exists, so no client can connect to a service that
    // cannot keep its data.
    if (!openStore(svc.store, dir, &storePath)) return kExitDir;
    if (!wordsFile.empty()) {
        std::ifstream in(wordsFile);
        if (!in) return usage("cannot read " + wordsFile + ": " + std::strerror(errno));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            // profanity() lowers the words it is given and compares them directly, so the list
            // must be lower-case as well.
            for (char& ch : line) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            svc.words.push_back(line);
        }
    }
    addrinfo hints{}, *res = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    if (getaddrinfo(addr.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res)
        return usage("cannot use address " + addr);
    const int listener = socket(res->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Lets a restarted service bind its port again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener < 0 || bind(listener, res->ai_addr, res->ai_addrlen) != 0 || listen(listener, 64) != 0) {
        freeaddrinfo(res);
        std::fprintf(stderr, "game-service: cannot listen on %s:%ld: %s\n", addr.c_str(), port, std::strerror(errno));
        return kExitUsage;
    }
    freeaddrinfo(res);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // Asks which port was really bound, because --port 0 leaves the choice to the system.
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &len);
    const int got = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // Printed after listen() has succeeded, so a program that starts the service can read the port
    // from the first line and connect right away.
    std::printf("%d\nstore %s\n", got, storePath.c_str());
    std::fflush(stdout);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Keeps a write to a closed pipe, such as the log's reader going away, from ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    // The lifetime starts here and not at the start of the program; -1 runs until a signal comes.
    svc.serve(listener, lifetime > 0 ? nowMs() + lifetime * 1000 : -1);
    close(listener);
    return 0;
}
