// The online library stand-in's login, friends, presence and name check. A network thread of the
// host owns the service socket and never touches the game's state; what it receives waits in an
// inbox that DWC_ProcessFriendsMatch empties on the calling thread, running the callbacks there
// with the stand-in's lock released.
#include "platform/dwc/dwc.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dwc/dwc_internal.h"
#include "platform/dwc/dwc_link.h"
#include "platform/dwc/dwc_wire.h"
#include "platform/host/faults.h"
#include "platform/host/options.h"

using namespace dwcwire;

namespace {

// User data (big-endian): 0 size, 4 user id, 12 profile id, 16 game code, 20 secret, 52 flags
// (bit 0 dirty), 56 reserved, 60 check word over bytes 0-59.
constexpr u32 kUserSize = 64;
enum { UD_SIZE = 0, UD_USER = 4, UD_PROFILE = 12, UD_GAME = 16, UD_SECRET = 20, UD_FLAGS = 52, UD_CHECK = 60 };
// Friend record: 0 kind (0 empty, 1 friend code), 1 flags (1 mutual, 2 was mutual), 4 code.
enum { FD_KIND = 0, FD_FLAGS = 1, FD_CODE = 4 };

u32 get32(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
void put32(u8* p, u32 v) {
    for (int i = 0; i < 4; i++) p[i] = u8(v >> (24 - 8 * i));
}
u64 get64(const u8* p) { return u64(get32(p)) << 32 | get32(p + 4); }
void put64(u8* p, u64 v) {
    put32(p, u32(v >> 32));
    put32(p + 4, u32(v));
}
// A 32-bit FNV-1a hash of the bytes before UD_CHECK. The check word itself is left out, so storing
// it does not change the result.
u32 checkWord(const u8* p) {
    u32 h = 2166136261u;
    for (int i = 0; i < UD_CHECK; i++) h = (h ^ p[i]) * 16777619u;
    return h;
}
// Must follow every write to the bytes below UD_CHECK, the flags included; otherwise
// DWC_CheckUserData refuses the data the next time the game loads it.
void seal(DWCUserData* d) { put32(d->bytes + UD_CHECK, checkWord(d->bytes)); }

// What an open request was for. State::pending keeps it by request id, because T_OK and T_ERROR do
// not say themselves which kind of request they answer.
enum class Req : u8 { LOGIN, FRIENDS, STATUS, PROFANITY, MATCH, RANK };

// One row of the last ranking download.
struct RankRow {
    // DWC_RnkResGetRow hands out a pointer into data, so a row must stay in place until the next
    // download or a ranking shutdown clears the list.
    u32 order = 0, pid = 0;
    s32 score = 0;
    std::string data;
};

// What may wait between the peer link and the game: a partner that sends faster than the game takes
// (a flood, or a game busy loading) loses its oldest unreliable datagrams; one that fills the queue
// with reliable ones, which cannot be dropped, ends the link.
constexpr size_t kMaxWaitingUnreliable = 256;
constexpr size_t kMaxWaitingReliable = 4096;
// Frames of the service waiting for the game's pump: past this the network thread stops reading
// the socket until the game has taken them, and the service waits in its turn.
constexpr size_t kMaxInbox = 4096;

// Things dropped without end by a hostile service or partner are said once a second at most, with
// their count, on the link's own clock.
enum class Drop { PUSH, RECV, SEND, COUNT };
// Shared by the game's threads and the network thread. Its lock is the innermost one: drops are
// counted while State::lock or Net::lock is held, so nothing done under it may take either of
// those.
struct DropNotes {
    std::mutex lock;
    u64 count[size_t(Drop::COUNT)] = {};
    std::chrono::steady_clock::time_point last[size_t(Drop::COUNT)] = {};
    bool said[size_t(Drop::COUNT)] = {};
};
DropNotes& dropNotes() {
    static DropNotes d;
    return d;
}
const char* dropWhat(size_t k) {
    switch (Drop(k)) {
    case Drop::PUSH: return "friend states the service pushed for codes outside the friend list";
    case Drop::RECV: return "unreliable datagrams of the partner the game had not taken";
    case Drop::SEND: return "unreliable datagrams for the partner the link had not sent";
    default: return "";
    }
}
// Says the counts whose second has passed (all of them with `all`).
void dropsSay(bool all) {
    // The first drop of a kind is said at once; later ones gather until a second has passed since
    // the last message. One drop followed by 50 in the same second gives "dropped 1" and later
    // "dropped 50", at the first call after that second.
    DropNotes& d = dropNotes();
    std::lock_guard<std::mutex> l(d.lock);
    const auto now = std::chrono::steady_clock::now();
    for (size_t k = 0; k < size_t(Drop::COUNT); k++) {
        if (d.count[k] == 0 || (!all && d.said[k] && now - d.last[k] < std::chrono::seconds(1))) continue;
        std::fprintf(stderr, "online: dropped %llu %s\n", static_cast<unsigned long long>(d.count[k]), dropWhat(k));
        d.count[k] = 0;
        d.last[k] = now;
        d.said[k] = true;
    }
}
void dropped(Drop kind, u64 n = 1) {
    {
        // The inner block gives the lock back before dropsSay takes the same mutex, which is not
        // recursive; without it the thread would block on itself.
        DropNotes& d = dropNotes();
        std::lock_guard<std::mutex> l(d.lock);
        d.count[size_t(kind)] += n;
    }
    dropsSay(false);
}

// Datagrams of the partner waiting for the game, within the bounds above.
struct Waiting {
    // Channel 0 is the reliable one. `reliable` counts the channel 0 entries of q, so q.size() -
    // reliable is the number of unreliable ones; whoever changes q must keep the count in step.
    std::deque<dwclink::Received> q;
    size_t reliable = 0;
    // False when the reliable ones overflow (the datagram is not kept).
    bool push(dwclink::Received&& r) {
        if (r.channel == 0) {
            if (reliable >= kMaxWaitingReliable) return false;
            reliable++;
        } else if (q.size() - reliable >= kMaxWaitingUnreliable) {
            // The oldest unreliable datagram goes, wherever it stands among the reliable ones, and
            // the order of the rest is kept. With 256 unreliable ones waiting, the new one still
            // gets in and the number stays 256.
            for (auto it = q.begin(); it != q.end(); ++it)
                if (it->channel != 0) {
                    q.erase(it);
                    break;
                }
            dropped(Drop::RECV);
        }
        q.push_back(std::move(r));
        return true;
    }
    // Needs a non-empty queue: the front's channel is read before it is removed.
    void pop_front() {
        if (q.front().channel == 0) reliable--;
        q.pop_front();
    }
    void clear() {
        q.clear();
        reliable = 0;
    }
    bool empty() const { return q.empty(); }
    void swap(Waiting& o) {
        q.swap(o.q);
        std::swap(reliable, o.reliable);
    }
};

// What the game asks of the peer link, and what the network thread publishes of it.
struct LinkShare {
    // Set by linkRequest and cleared by the network thread when it takes them, so each is acted on
    // once. Several may be taken in the same turn; the close is then carried out before the open,
    // and the open before the start.
    bool openReq = false, startReq = false, closeReq = false;
    dwclink::Faults faults;
    int timeoutMs = 10000;
    u8 aid = 0;
    std::string partnerHost;
    u16 partnerPort = 0;
    u64 token = 0;
    std::deque<std::pair<int, std::vector<u8>>> sendQ;
    int queuedReliable = 0;
    // Published.
    u16 port = 0;
    bool openFailed = false;
    bool up = false, failed = false;
    int unacked = 0;
    Waiting recv;
};

// The meeting point of the game's threads and the network thread. `lock` guards what changes while
// both run; wake and keepAliveMs are set before the thread starts and only read until it is
// joined. The object is deleted by netStop, after the join.
struct Net {
    std::mutex lock;
    std::condition_variable cv;
    std::thread thread;
    // A pipe whose written byte cuts the network thread's poll short, so that a request goes out
    // at once. Both ends are -1 when it could not be made; requests then wait for the poll's own
    // time limit.
    int wake[2] = {-1, -1};
    bool stop = false;
    std::vector<u8> out;
    std::deque<std::pair<Header, std::vector<u8>>> inbox;
    bool failed = false;   // could not connect, or the service went away
    bool connected = false;
    LinkShare link;
    // The pump compares this with State::seenEvents to tell whether anything is new since its last
    // visit, so whatever it should wake up for must raise the count.
    u64 events = 0;        // grows with everything published for the pump
    int keepAliveMs = 30000;  // a frame at least this often, so that the service keeps the login
    // Kept beside `out` so that the network thread can start each request's answer deadline when
    // it takes the frames to send them.
    std::vector<u32> asked;  // ids of the requests in `out`
};

// The library's whole state, one per process. Lock order is State::lock, then Net::lock, then the
// drop counters' lock. Callbacks are gathered while State::lock is held and run after it is
// released, because they may call the library again.
struct State {
    std::mutex lock;  // three threads call the library
    bool inited = false;
    std::string gameName;
    u32 gameCode = 0;
    std::string service;
    // user and friends point at the game's own memory, which must stay in place until
    // DWC_ShutdownFriendsMatch. The library writes there too: the identity after a first login,
    // and the friends' flags.
    DWCUserData* user = nullptr;
    DWCFriendData* friends = nullptr;
    int friendCount = 0;
    bool searching = false;
    // Login and requests.
    bool loggedIn = false;
    bool loginOpen = false;
    DWCLoginCallback loginCb = nullptr;
    void* loginParam = nullptr;
    // Starts at 1 because id 0 marks frames that answer no request, such as the service's pushes.
    u32 nextId = 1;
    std::map<u32, Req> pending;
    // Server update callbacks.
    DWCUpdateServersCallback updateCb = nullptr;
    void* updateParam = nullptr;
    DWCFriendStatusCallback statusCb = nullptr;
    void* statusParam = nullptr;
    // Friends as last heard, by code.
    std::map<u64, FriendState> heard;
    // Own status waiting for the login.
    bool ownStatusSet = false;
    u8 ownStatus[kStatusSize] = {};
    // Name check.
    int profanityState = DWC_PROFANITY_STATE_NOT_INITIALIZED;
    char* profanityResult = nullptr;
    int profanityWords = 0;
    int* profanityBad = nullptr;
    // Rankings: requests still open, the state and the last download.
    bool rnkInit = false;
    int rnkOpen = 0;
    int rnkState = DWC_RNK_STATE_NOTREADY;
    u32 rnkTotal = 0, rnkOrder = 0;
    std::vector<RankRow> rnkRows;
    // The last error.
    int errorCode = 0;
    int errorType = 0;
    Net* net = nullptr;
    u64 seenEvents = 0;
    // Match-making: 0 idle, 1 opening the link's port, 2 searching, 3 a candidate being judged,
    // 4 linking, 5 connected.
    int match = 0;
    bool friendSearch = false;
    std::string key;
    std::vector<u64> wanted;
    // Names with pointers to the game's variables. The values are read when the search is sent,
    // not when a key is added, so the variables must live until then.
    std::vector<std::pair<std::string, const int*>> intKeys;
    std::vector<std::pair<std::string, s32>> candidate;
    DWCMatchedSCCallback matchedCb = nullptr;
    void* matchedParam = nullptr;
    DWCEvalPlayerCallback evalCb = nullptr;
    void* evalParam = nullptr;
    u8 myAid = 0;
    u32 keepAliveMs = 10000;
    std::chrono::steady_clock::time_point linkDeadline;
    void* recvBuf[2] = {};
    u32 recvSize[2] = {};
    DWCConnectionClosedCallback closedCb = nullptr;
    void* closedParam = nullptr;
    DWCUserSendCallback sendCb = nullptr;
    void* sendParam = nullptr;
    DWCUserRecvCallback recvCb = nullptr;
    void* recvParam = nullptr;
    DWCSuspendCallback suspendCb = nullptr;
    void* suspendParam = nullptr;
    bool suspendDue = false;
    // Datagrams of the partner not yet handed over: the first may come with the link's rise,
    // before the match callback has given the receive buffer.
    Waiting undelivered;
    BOOL suspendValue = FALSE;
};

State& st() {
    static State s;
    return s;
}

void setError(State& s, int code, int type) {
    s.errorCode = code;
    s.errorType = type;
}

// ---- The network thread ----

bool splitHostPort(const std::string& hp, std::string* host, std::string* port) {
    // Splits at the last colon, so an IPv6 address in brackets works: "[::1]:28910" gives the host
    // "::1" and the port "28910". An empty host or an empty port is refused.
    const size_t colon = hp.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= hp.size()) return false;
    *host = hp.substr(0, colon);
    if (host->size() > 2 && host->front() == '[' && host->back() == ']') *host = host->substr(1, host->size() - 2);
    *port = hp.substr(colon + 1);
    return true;
}

// Returns a connected, non-blocking socket, or -1. The addresses the name resolves to are tried in
// turn, each with up to three seconds to connect. The port must be a number, as AI_NUMERICSERV
// rules out service names.
int connectTo(const std::string& hp) {
    std::string host, port;
    if (!splitHostPort(hp, &host, &port)) return -1;
    addrinfo hints{}, *res = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &res) != 0) return -1;
    int fd = -1;
    for (addrinfo* a = res; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int err = 0;
            socklen_t len = sizeof err;
            // A signal caught meanwhile (the disc watch's SIGIO) is no failure: the wait goes on to
            // its deadline.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
            int ready = -1;
            for (long left = 3000; left > 0;) {
                ready = poll(&p, 1, int(left));
                if (ready >= 0 || errno != EINTR) break;
                // The time left is worked out from the fixed deadline, so repeated signals cannot
                // stretch the wait beyond three seconds.
                left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            }
            // poll also reports the socket as ready when the connection has failed; SO_ERROR tells
            // the two apart.
            if (ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) break;
        } else if (errno == 0 || errno == EISCONN) {
            break;
        }
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd >= 0) {
        const int one = 1;
        // The frames are small and often single, so they are sent at once instead of being held
        // back to be joined with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// The service closes a logged-in game that has said nothing for two minutes; a game in its menus or
// in a match over the peer link may have nothing to ask for that long.
std::atomic<int> g_keepAliveMs{30000};
// The longest the game waits for an answer of the service: of the order of the connect's own
// deadline, and far above what an answer takes (a few milliseconds; a commit of the store, tens).
std::atomic<int> g_answerMs{10000};

// The network thread. After connecting, each turn takes the game's requests under the lock, runs
// the peer link and the socket without it, and publishes the results under it again. It runs no
// callback and does not touch State. It ends when told to stop, or when the socket is gone and no
// link is left.
void netMain(Net* n, std::string address) {
    errno = 0;
    // Runs without the lock, so the game can queue frames meanwhile; they go out on the loop's
    // first turn. A stop asked for during the connect is seen only once it has returned.
    int fd = connectTo(address);
    {
        std::lock_guard<std::mutex> l(n->lock);
        n->connected = fd >= 0;
        n->failed = fd < 0;
    }
    n->cv.notify_all();
    if (fd < 0) return;
    {
        std::lock_guard<std::mutex> l(n->lock);
        n->events++;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<u8> in, unsent;
    // Requests not yet answered, oldest first, with the moment the game asked.
    std::deque<std::pair<u32, Clock::time_point>> awaiting;
    bool held = false;  // the game has not taken what came: the socket is not read meanwhile
    Clock::time_point heldSince;
    auto lastSent = Clock::now();
    dwclink::Link* link = nullptr;
    std::string localHost = "127.0.0.1";
    {
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        char host[INET6_ADDRSTRLEN];
        // The link is opened on the address this host uses towards the service. If that is not an
        // IPv4 address, the loopback default stays.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 && a.ss_family == AF_INET &&
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, host, sizeof host))
            localHost = host;
    }
    for (;;) {
        std::vector<u8> out;
        std::vector<u32> asked;
        std::deque<std::pair<int, std::vector<u8>>> sends;
        bool open = false, start = false, closeLink = false, inboxFull = false;
        LinkShare req;
        {
            std::lock_guard<std::mutex> l(n->lock);
            if (n->stop) break;
            // Swapped out rather than worked on in place: the game's threads wait only for the
            // exchange, not for the sending.
            out.swap(n->out);
            asked.swap(n->asked);
            inboxFull = n->inbox.size() >= kMaxInbox;
            LinkShare& k = n->link;
            open = k.openReq, start = k.startReq, closeLink = k.closeReq;
            k.openReq = k.startReq = k.closeReq = false;
            req.faults = k.faults, req.timeoutMs = k.timeoutMs, req.aid = k.aid;
            req.partnerHost = k.partnerHost, req.partnerPort = k.partnerPort, req.token = k.token;
            // The datagrams leave sendQ and enter unacked within one hold of the lock, so the sum
            // unackedLocked computes does not dip: with 3 reliable ones queued and 5
            // unacknowledged, it is 8 before and 8 after. A dip would let the game send beyond its
            // window.
            sends.swap(k.sendQ);
            // Handed to ENet below: counted as unacknowledged from now on.
            for (auto& q : sends) k.unacked += q.first == 0 ? 1 : 0;
        }
        const auto now = Clock::now();
        // The answer deadline runs from this turn, so the time spent connecting does not count
        // against a request made meanwhile.
        for (u32 id : asked) awaiting.emplace_back(id, now);
        // While the game leaves the service's frames untaken, the service is not waited on.
        if (inboxFull && !held) held = true, heldSince = now;
        if (!inboxFull && held) {
            held = false;
            // Moves the start times on by the length of the hold. A request already 2 s old when a
            // hold of 5 s begins is still 2 s old when it ends, not 7.
            for (auto& a : awaiting) a.second += now - heldSince;
        }
        dropsSay(false);
        // The peer link, run by this thread alone.
        if (closeLink && link) {
            delete link;
            link = nullptr;
        }
        u16 port = 0;
        bool openFailed = false;
        if (open) {
            // A link left from an earlier match is replaced; there is one at most.
            delete link;
            link = new dwclink::Link;
            port = link->open(localHost, req.faults, req.timeoutMs);
            if (port == 0) {
                delete link;
                link = nullptr;
                openFailed = true;
            }
        }
        if (start && link && !link->start(req.aid, req.partnerHost, req.partnerPort, req.token)) openFailed = true;
        if (link) {
            link->setTimeout(req.timeoutMs);
            // Datagrams taken in a turn without a link go no further: `sends` is local and is
            // dropped at the end of the turn.
            for (auto& [channel, data] : sends) link->send(channel, data.data(), data.size());
            link->service(0);
        }
        // Sent only when nothing else is on its way, since any frame shows the service that the
        // game is alive. It carries id 0 and so adds nothing to the requests awaiting an answer.
        if (fd >= 0 && out.empty() && unsent.empty() && now - lastSent >= std::chrono::milliseconds(n->keepAliveMs))
            out = Writer().frame(T_KEEP_ALIVE, 0);
        if (!out.empty()) lastSent = now;
        unsent.insert(unsent.end(), out.begin(), out.end());
        // What the socket takes now; the rest waits for it (a service that does not read is
        // caught by the answers' deadline, not waited on here).
        bool lost = false;
        size_t sent = 0;
        while (fd >= 0 && sent < unsent.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
            // SIGPIPE, which would end the process by default. If 60 of 100 bytes are taken, the
            // other 40 stay at the front of unsent and POLLOUT is asked for below.
            const ssize_t w = send(fd, unsent.data() + sent, unsent.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0) sent += size_t(w);
            else if (w < 0 && errno == EINTR) continue;
            else {
                if (w < 0 && errno != EAGAIN) lost = true;
                break;
            }
        }
        unsent.erase(unsent.begin(), unsent.begin() + long(sent));
        bool overflow = false;
        {
            std::lock_guard<std::mutex> l(n->lock);
            LinkShare& k = n->link;
            // Only a change against the last published values counts as an event. Otherwise each
            // turn of a running link, every few milliseconds, would wake a waiting pump for
            // nothing.
            const bool wasUp = k.up, wasFailed = k.failed;
            const int wasUnacked = k.unacked;
            k.queuedReliable = 0;
            for (auto& q : k.sendQ) k.queuedReliable += q.first == 0 ? 1 : 0;
            if (open) k.port = port;
            if (openFailed) k.openFailed = true;
            // When a close and an open are taken in the same turn, the port just published belongs
            // to the new link and must stand.
            if (closeLink && !open) k.port = 0;
            k.up = link && link->up();
            k.failed = link && link->failed();
            k.unacked = link ? link->unacked() : 0;
            bool got = false;
            if (link)
                while (!link->inbox.empty()) {
                    // The link's inbox is emptied even after an overflow; the failure is published
                    // first and the link itself is ended below, outside the lock.
                    if (!k.recv.push(std::move(link->inbox.front()))) overflow = true;
                    link->inbox.pop_front();
                    got = true;
                }
            if (overflow) k.failed = true;
            if (got || open || openFailed || k.up != wasUp || k.failed != wasFailed || k.unacked != wasUnacked) {
                n->events++;
                n->cv.notify_all();
            }
        }
        if (overflow && link && !link->failed()) {
            std::fprintf(stderr, "online: the partner's reliable packets outran what the game takes: the link is closed\n");
            link->fail();
        }
        // Without the service (it went away) the link runs on until it ends.
        const short events = short(fd < 0 ? 0 : (held ? 0 : POLLIN) | (unsent.empty() ? 0 : POLLOUT));
        // The order is fixed: the socket at 0, the wake pipe at 1, the link's sockets after them.
        // poll skips a negative descriptor, so a closed socket or a missing pipe can keep its
        // place.
        std::vector<pollfd> p = {{fd, events, 0}, {n->wake[0], POLLIN, 0}};
        if (link)
            for (int lf : link->fds()) p.push_back({lf, POLLIN, 0});
        // 2 ms with a link, which has to be serviced steadily; 20 ms while reading is held or an
        // answer is due, so that the end of the hold and the deadline are noticed; 200 ms when
        // there is nothing to watch but the keep-alive.
        poll(p.data(), p.size(), link ? 2 : held || !awaiting.empty() ? 20 : 200);
        if (p[1].revents & POLLIN) {
            char drain[64];
            // Empties the pipe, since one turn serves all the requests made so far. The pipe does
            // not block, so the loop ends when nothing is left in it.
            while (read(n->wake[0], drain, sizeof drain) > 0) {}
        }
        // poll reports POLLHUP and POLLERR without being asked for them, so a broken connection
        // can show even while reading is held.
        if (fd >= 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            u8 buf[8192];
            const ssize_t r = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r > 0) in.insert(in.end(), buf, buf + r);
            else if (r == 0 || (errno != EAGAIN && errno != EINTR)) lost = true;
        }
        // Whole frames into the inbox; one that fails its layout ends the connection.
        size_t used = 0;
        std::vector<std::pair<Header, std::vector<u8>>> got;
        while (!lost && in.size() - used >= kHeaderSize) {
            Header h;
            if (!readHeader(in.data() + used, &h)) {
                std::fprintf(stderr, "online: malformed frame from the service\n");
                lost = true;
                break;
            }
            // The frame is not complete yet: its bytes stay in `in` until a later turn has brought
            // the rest.
            if (in.size() - used < kHeaderSize + h.length) break;
            const u8* payload = in.data() + used + kHeaderSize;
            if (!payloadValid(h.type, payload, h.length)) {
                std::fprintf(stderr, "online: malformed frame from the service\n");
                lost = true;
                break;
            }
            // An answer takes its request off the deadline list. Frames with id 0 are pushes and
            // answer nothing.
            if (h.id != 0)
                for (auto it = awaiting.begin(); it != awaiting.end(); ++it)
                    if (it->first == h.id) {
                        awaiting.erase(it);
                        break;
                    }
            got.emplace_back(h, std::vector<u8>(payload, payload + h.length));
            used += kHeaderSize + h.length;
        }
        in.erase(in.begin(), in.begin() + long(used));
        // A service that keeps a request unanswered past the deadline is as good as gone: the game
        // would otherwise wait on it for ever.
        if (!lost && fd >= 0 && !held && !awaiting.empty() &&
            Clock::now() - awaiting.front().second > std::chrono::milliseconds(g_answerMs.load())) {
            std::fprintf(stderr, "online: the service did not answer a request within %d ms\n", g_answerMs.load());
            lost = true;
        }
        {
            std::lock_guard<std::mutex> l(n->lock);
            // Frames read whole before a loss in the same turn are still handed over, ahead of the
            // failure mark, and the pump handles them in that order.
            for (auto& g : got) n->inbox.push_back(std::move(g));
            if (lost) n->failed = true;
            if (!got.empty() || lost) n->events++;
        }
        if (!got.empty() || lost) n->cv.notify_all();
        // From here fd stays -1: nothing is sent or read any more and no answer is due. A running
        // peer link keeps the loop alive, so a match can go on without the service.
        if (lost && fd >= 0) {
            close(fd);
            fd = -1;
            in.clear();
            unsent.clear();
            awaiting.clear();
        }
        if (fd < 0 && !link) break;
    }
    dropsSay(true);
    delete link;
    if (fd >= 0) close(fd);
}

// Needs State::lock. Does nothing when a Net exists already. The address set with
// DWCHostSetService comes first, then the host option, then the built-in default.
void netStart(State& s) {
    if (s.net) return;
    Net* n = new Net;
    n->keepAliveMs = g_keepAliveMs.load();
    if (pipe2(n->wake, O_NONBLOCK | O_CLOEXEC) != 0) n->wake[0] = n->wake[1] = -1;
    std::string address = s.service.empty() ? hostOptions().online : s.service;
    if (address.empty()) address = kDwcDefaultService;
    n->thread = std::thread(netMain, n, address);
    s.net = n;
}

// Takes the Net over and deletes it; null is allowed. The caller has already removed it from
// State, so no other thread finds it there. A Net made for an injected login fault has no thread,
// hence the joinable test.
void netStop(Net* n) {
    if (!n) return;
    {
        std::lock_guard<std::mutex> l(n->lock);
        n->stop = true;
    }
    if (n->wake[1] >= 0) (void)!write(n->wake[1], "x", 1);
    if (n->thread.joinable()) n->thread.join();
    if (n->wake[0] >= 0) close(n->wake[0]);
    if (n->wake[1] >= 0) close(n->wake[1]);
    delete n;
}

// Queues one frame and remembers what it asked for. Needs State::lock and a Net. The answer comes
// back to onFrame with the same id, on a later pump.
u32 request(State& s, Req kind, u8 type, const Writer& w) {
    const u32 id = s.nextId++;
    s.pending[id] = kind;
    const std::vector<u8> f = w.frame(type, id);
    {
        // The frame and its id are added within one hold of the lock, so the network thread takes
        // both in the same turn and no request goes out without its deadline.
        std::lock_guard<std::mutex> l(s.net->lock);
        s.net->out.insert(s.net->out.end(), f.begin(), f.end());
        s.net->asked.push_back(id);
    }
    // The pipe does not block. A write that fails because it is full loses nothing, as the bytes
    // already in it wake the thread.
    if (s.net->wake[1] >= 0) (void)!write(s.net->wake[1], "x", 1);
    return id;
}

void sendStatus(State& s) {
    Writer w;
    w.bytes(s.ownStatus, kStatusSize);
    request(s, Req::STATUS, T_STATUS, w);
}

// User data fresh from DWC_CreateUserData holds zeros for the user and the profile. The service
// then answers with an identity, which onFrame stores in the user data.
void sendLogin(State& s) {
    Writer w;
    const u8* u = s.user->bytes;
    w.u64(get64(u + UD_USER));
    w.u32(get32(u + UD_PROFILE));
    w.u32(s.gameCode);
    w.bytes(u + UD_SECRET, kSecretSize);
    request(s, Req::LOGIN, T_LOGIN, w);
}

// ---- Received frames ----

using Calls = std::vector<std::function<void()>>;

// The first slot holding this friend code, or -1. Empty slots are skipped by their kind byte,
// whatever their code bytes say.
int slotOf(const State& s, u64 code) {
    for (int i = 0; i < s.friendCount; i++)
        if (s.friends[i].bytes[FD_KIND] == 1 && get64(s.friends[i].bytes + FD_CODE) == code) return i;
    return -1;
}

// Ends whatever still waits on the service: an open login hears of it through its callback, while
// the name check and the rankings go to their error states. The match is left alone, since the
// peer link can outlive the service. With both login flags cleared, the pump does not report the
// same failure again.
void failAll(State& s, int code, int type, Calls* calls) {
    setError(s, code, type);
    if (s.loginOpen && s.loginCb) {
        // Callback and parameter are copied, here and wherever a call is queued: it runs after the
        // lock is released, when State may already hold others.
        DWCLoginCallback cb = s.loginCb;
        void* p = s.loginParam;
        calls->push_back([cb, code, p] { cb(code, 0, p); });
    }
    s.loginOpen = false;
    s.loggedIn = false;
    if (s.profanityState == DWC_PROFANITY_STATE_PROCESSING) s.profanityState = DWC_PROFANITY_STATE_ERROR;
    if (s.rnkOpen > 0) s.rnkOpen = 0, s.rnkState = DWC_RNK_STATE_ERROR;
    // An answer that still arrives after this finds no request and is ignored by onFrame.
    s.pending.clear();
}

// Posts wishes for the network thread, which acts on them at its next turn. It needs State::lock,
// and Net::lock must not be held, as it is taken here.
void linkRequest(State& s, bool open, bool start, bool close) {
    if (!s.net) return;
    {
        std::lock_guard<std::mutex> l(s.net->lock);
        LinkShare& k = s.net->link;
        if (open) {
            // The results of an earlier open are cleared along with the request. matchStep waits
            // for a port other than 0 and would otherwise take the old link's port for the new
            // one.
            k.openReq = true;
            k.port = 0;
            k.openFailed = false;
            k.faults = dwclink::faultsFromOptions();
        }
        k.startReq |= start;
        if (close) {
            // The published state is cleared at once, without waiting for the thread to delete the
            // link, so that the next pump does not take the old link for a live one or hand over
            // its datagrams.
            k.closeReq = true;
            k.sendQ.clear();
            k.up = k.failed = false;
            k.unacked = 0;
            k.recv.clear();
        }
        k.timeoutMs = int(s.keepAliveMs);
    }
    if (s.net->wake[1] >= 0) (void)!write(s.net->wake[1], "x", 1);
}

// Back to no match: the link closed, the service told, the friend list free again.
void matchReset(State& s) {
    // The service is told only when a match was under way and the login still stands. With none
    // running, only the link's close is posted.
    if (s.match != 0 && s.net && s.loggedIn) request(s, Req::MATCH, T_MATCH_CANCEL, Writer());
    linkRequest(s, false, false, true);
    s.undelivered.clear();
    s.match = 0;
    s.searching = false;
}

// Ends a search or a linking with an error. The game gets the code through its match callback and
// can also ask DWC_GetLastErrorEx. The state is idle again by the time the callback runs, so a new
// search may be started from inside it.
void matchFail(State& s, int code, int type, Calls* calls) {
    setError(s, code, type);
    DWCMatchedSCCallback cb = s.matchedCb;
    void* p = s.matchedParam;
    matchReset(s);
    if (cb) calls->push_back([cb, code, p] { cb(code, FALSE, TRUE, FALSE, 0, p); });
}

// Ends an established match. A match has two members with the numbers 0 and 1, so the partner's is
// 1 - myAid: for myAid 0 the callback gets server TRUE and aid 1.
void closed(State& s, Calls* calls) {
    DWCConnectionClosedCallback cb = s.closedCb;
    void* p = s.closedParam;
    const BOOL server = s.myAid == 0;
    const u8 aid = u8(1 - s.myAid);
    matchReset(s);
    if (cb) calls->push_back([cb, server, aid, p] { cb(0, FALSE, server, aid, 0, p); });
}

// Runs from the pump's list of calls, after State::lock was released, so it takes the lock itself.
// The state is checked anew because a callback before it, or the judging itself, may have ended
// the search. A refusal goes back to searching; an acceptance stays in state 3 until
// T_MATCH_FOUND.
void evalAnswer(bool accept) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.match != 3 || !s.net) return;
    Writer w;
    w.u8(accept ? 1 : 0);
    request(s, Req::MATCH, T_MATCH_EVAL, w);
    if (!accept) s.match = 2;
}

// Moves the match on from the pump's copy of the link's state, once the received frames are
// handled. The tests are separate ifs, not a chain, so one call can go from linking to connected
// and queue the first datagrams as well, behind the match callback.
void matchStep(State& s, LinkShare& link, Calls* calls) {
    if (s.match == 1) {
        if (link.openFailed) {
            matchFail(s, DWC_CODE_NO_LINK, 2, calls);
        } else if (link.port != 0) {
            // The search can be sent only now, because it tells the service the port that the
            // network thread has opened. The integer keys are read through the game's pointers at
            // this moment.
            Writer w;
            w.u32(link.port);
            if (s.friendSearch) {
                w.u8(u8(s.wanted.size()));
                for (u64 c : s.wanted) w.u64(c);
            } else {
                w.str(s.key);
            }
            w.u8(u8(s.intKeys.size()));
            for (auto& [name, v] : s.intKeys) w.str(name), w.s32(v ? *v : 0);
            request(s, Req::MATCH, s.friendSearch ? T_MATCH_FRIENDS : T_MATCH_OPEN, w);
            s.match = 2;
        }
    }
    if (s.match == 4) {
        if (link.up) {
            s.match = 5;
            DWCMatchedSCCallback cb = s.matchedCb;
            void* p = s.matchedParam;
            const BOOL server = s.myAid == 0;
            if (cb) calls->push_back([cb, server, p] { cb(0, FALSE, TRUE, server, 0, p); });
        } else if (link.failed || std::chrono::steady_clock::now() > s.linkDeadline) {
            matchFail(s, DWC_CODE_NO_LINK, 2, calls);
        }
    }
    if (s.match == 5) {
        const u8 aid = u8(1 - s.myAid);
        bool overflow = false;
        // `link` is a copy that ends with this pump, so its datagrams move to State, where they
        // wait until the game has set both a receive callback and a buffer.
        for (auto& r : link.recv.q) overflow |= !s.undelivered.push(std::move(r));
        DWCUserRecvCallback cb = s.recvCb;
        void* p = s.recvParam;
        void* buf = s.recvBuf[aid];
        const u32 room = s.recvSize[aid];
        for (; cb && buf && !s.undelivered.empty(); s.undelivered.pop_front()) {
            auto data = std::make_shared<std::vector<u8>>(std::move(s.undelivered.q.front().data));
            // All datagrams go through the game's one buffer, each copied in just before its own
            // callback, so the game must be done with the bytes when the callback returns. What
            // exceeds the buffer is cut off. The shared pointer lets the queued call be copied
            // without copying the data.
            calls->push_back([cb, p, buf, room, aid, data] {
                const size_t n = data->size() < room ? data->size() : room;
                std::memcpy(buf, data->data(), n);
                cb(aid, static_cast<u8*>(buf), int(n), p);
            });
        }
        // Queued after the datagrams above, so the game receives what has arrived before it hears
        // that the connection closed.
        if (link.failed || overflow) closed(s, calls);
    }
    if (s.suspendDue) {
        // The answer to a suspend request is made here, one pump later and without the service;
        // clearing the mark keeps it to a single callback.
        s.suspendDue = false;
        DWCSuspendCallback cb = s.suspendCb;
        void* p = s.suspendParam;
        const BOOL v = s.suspendValue;
        if (cb) calls->push_back([cb, v, p] { cb(0, v, p); });
    }
}

// Handles one frame under State::lock and queues the callbacks it leads to. The network thread
// lets through only payloads of a valid layout, so the reads here are not checked one by one.
void onFrame(State& s, const Header& h, const std::vector<u8>& p, Calls* calls) {
    Reader r(p.data(), p.size());
    // A frame with id 0 keeps this kind. None of the answer cases below accepts STATUS, so a push
    // cannot pass for the answer to a login, a download or a name check.
    Req kind = Req::STATUS;
    if (h.id != 0) {
        auto it = s.pending.find(h.id);
        if (it == s.pending.end()) return;  // an answer nobody waits for
        kind = it->second;
        s.pending.erase(it);
    }
    if (h.type == T_ERROR) {
        int32_t code = 0, type = 0;
        r.s32(&code), r.s32(&type);
        // A refused login fails everything else that is open too, as nothing can be asked without
        // one. Other refusals touch only their own kind of request.
        if (kind == Req::LOGIN) return failAll(s, code, type, calls);
        if (kind == Req::PROFANITY) s.profanityState = DWC_PROFANITY_STATE_ERROR;
        if (kind == Req::RANK && s.rnkOpen > 0) s.rnkOpen--, s.rnkState = DWC_RNK_STATE_ERROR;
        if (kind == Req::FRIENDS && s.updateCb) {
            DWCUpdateServersCallback cb = s.updateCb;
            void* up = s.updateParam;
            calls->push_back([cb, up] { cb(DWC_ERROR_NETWORK, FALSE, up); });
        }
        return;
    }
    switch (h.type) {
    case T_LOGIN_OK: {
        if (kind != Req::LOGIN) return;
        u64 user = 0, code = 0;
        u32 profile = 0;
        u8 secret[kSecretSize];
        r.u64(&user), r.u32(&profile), r.bytes(secret, kSecretSize), r.u64(&code);
        u8* u = s.user->bytes;
        if (get64(u + UD_USER) != user || get32(u + UD_PROFILE) != profile) {
            // A first login: the service's identity goes into the user data, to be saved.
            put64(u + UD_USER, user);
            put32(u + UD_PROFILE, profile);
            std::memcpy(u + UD_SECRET, secret, kSecretSize);
            put32(u + UD_FLAGS, get32(u + UD_FLAGS) | 1);
            seal(s.user);
        }
        std::memset(secret, 0, sizeof secret);
        s.loggedIn = true;
        s.loginOpen = false;
        // A status given before the login could not be sent then; it was kept and follows now.
        if (s.ownStatusSet) sendStatus(s);
        if (s.loginCb) {
            DWCLoginCallback cb = s.loginCb;
            void* lp = s.loginParam;
            calls->push_back([cb, profile, lp] { cb(0, int(profile), lp); });
        }
        break;
    }
    case T_FRIENDS_OK: {
        if (kind != Req::FRIENDS) return;
        bool changed = false;
        // The answer holds a state for each of the kFriends places, in slot order. Each one is
        // read, even for a slot that is empty or past the game's list, since skipping a read would
        // shift all that follow.
        for (int i = 0; i < kFriends; i++) {
            FriendState f;
            r.state(&f);
            if (i >= s.friendCount || s.friends[i].bytes[FD_KIND] != 1) continue;
            u8& flags = s.friends[i].bytes[FD_FLAGS];
            // Only a change of the flags is reported as a change; a new presence or status reaches
            // the cache without it.
            changed |= flags != f.flags;
            flags = f.flags;
            s.heard[get64(s.friends[i].bytes + FD_CODE)] = f;
        }
        if (s.updateCb) {
            DWCUpdateServersCallback cb = s.updateCb;
            void* up = s.updateParam;
            calls->push_back([cb, changed, up] { cb(DWC_ERROR_NONE, changed ? TRUE : FALSE, up); });
        }
        break;
    }
    case T_PUSH_FRIEND: {
        u64 code = 0;
        FriendState f;
        r.u64(&code), r.state(&f);
        // Only the friend list's own codes are kept: a service that pushes others would grow the
        // cache without bound.
        const int slot = slotOf(s, code);
        if (slot < 0) {
            dropped(Drop::PUSH);
            break;
        }
        s.heard[code] = f;
        s.friends[slot].bytes[FD_FLAGS] = f.flags;
        if (s.statusCb) {
            DWCFriendStatusCallback cb = s.statusCb;
            void* sp = s.statusParam;
            const u8 presence = f.presence;
            calls->push_back([cb, slot, presence, sp] { cb(slot, presence, nullptr, sp); });
        }
        break;
    }
    case T_MATCH_CANDIDATE: {
        // A new candidate may come while one is still being judged and then replaces it, values
        // included.
        if (s.match != 2 && s.match != 3) return;
        u32 profile = 0;
        u8 count = 0;
        r.u32(&profile), r.u8(&count);
        s.candidate.clear();
        for (int i = 0; i < count; i++) {
            std::string name;
            int32_t v = 0;
            r.str(&name, kMaxKeyName), r.s32(&v);
            s.candidate.emplace_back(name, v);
        }
        s.match = 3;
        DWCEvalPlayerCallback cb = s.evalCb;
        void* ep = s.evalParam;
        // Judged after the lock is released, because the game's callback reads the candidate's
        // values with DWC_GetMatchIntValue, which takes the lock. Without a callback the candidate
        // is accepted; with one, only a positive result accepts.
        calls->push_back([cb, ep] { evalAnswer(cb == nullptr || cb(0, ep) > 0); });
        break;
    }
    case T_MATCH_FOUND: {
        if (s.match != 3 || !s.net) return;
        u8 aid = 0;
        std::string host;
        u32 port = 0;
        u64 token = 0;
        r.u8(&aid), r.str(&host, kMaxHost), r.u32(&port), r.u64(&token);
        s.myAid = aid;
        {
            // The partner's details are in place before linkRequest raises startReq. The network
            // thread copies both within one hold of the lock, so it cannot start towards an
            // incomplete address.
            std::lock_guard<std::mutex> l(s.net->lock);
            LinkShare& k = s.net->link;
            k.aid = aid, k.partnerHost = host, k.partnerPort = u16(port), k.token = token;
        }
        linkRequest(s, false, true, false);
        s.match = 4;
        s.linkDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        break;
    }
    case T_PARTNER_GONE:
        // What the loss means depends on how far the match was: an established one closes, one
        // still linking fails, and a candidate under judgement only sends the game back to
        // searching.
        if (s.match == 5) closed(s, calls);
        else if (s.match == 4) matchFail(s, DWC_CODE_NO_LINK, 2, calls);
        else if (s.match == 3) s.match = 2;
        break;
    case T_OK:
        // The state is completed when the last open request is answered. With two uploads open,
        // the first answer takes the count from 2 to 1 and the second to 0. An error among them
        // sticks.
        if (kind == Req::RANK && s.rnkOpen > 0 && --s.rnkOpen == 0 && s.rnkState != DWC_RNK_STATE_ERROR)
            s.rnkState = DWC_RNK_STATE_COMPLETED;
        break;
    case T_RANK_LIST: {
        if (kind != Req::RANK || s.rnkOpen == 0) return;
        u8 count = 0;
        r.u32(&s.rnkTotal), r.u32(&s.rnkOrder), r.u8(&count);
        // Replaces the rows of an earlier download; an empty list is a valid answer and leaves
        // none.
        s.rnkRows.assign(count, RankRow());
        for (RankRow& row : s.rnkRows) {
            r.u32(&row.pid), r.u32(&row.order), r.s32(&row.score), r.str(&row.data, kMaxRankData);
        }
        if (--s.rnkOpen == 0 && s.rnkState != DWC_RNK_STATE_ERROR) s.rnkState = DWC_RNK_STATE_COMPLETED;
        break;
    }
    case T_PROFANITY_OK: {
        if (kind != Req::PROFANITY || s.profanityState != DWC_PROFANITY_STATE_PROCESSING) return;
        u8 count = 0;
        r.u8(&count);
        for (int i = 0; i < count; i++) {
            u8 b = 0;
            r.u8(&b);
            // The service's count is not relied on for the game's array: results beyond the number
            // of words asked about are read and dropped.
            if (s.profanityResult && i < s.profanityWords) s.profanityResult[i] = char(b);
        }
        int32_t bad = 0;
        r.s32(&bad);
        if (s.profanityBad) *s.profanityBad = bad;
        s.profanityState = DWC_PROFANITY_STATE_SUCCESS;
        break;
    }
    default:
        break;
    }
}

// Stops while a character of four bytes still fits, so a long word is cut between characters and
// stays under kMaxWordBytes. The units D83D DE00 join to 0x1F600 and become F0 9F 98 80. A
// surrogate without its partner is encoded alone, in three bytes. Looking at w[1] is allowed
// because w[0] is not the terminator.
void utf16ToUtf8(const u16* w, std::string* out) {
    for (; *w && out->size() < kMaxWordBytes - 4; w++) {
        u32 c = *w;
        if (c >= 0xD800 && c <= 0xDBFF && w[1] >= 0xDC00 && w[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (w[1] - 0xDC00);
            w++;
        }
        if (c < 0x80) {
            *out += char(c);
        } else if (c < 0x800) {
            *out += char(0xC0 | c >> 6);
            *out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += char(0xE0 | c >> 12);
            *out += char(0x80 | (c >> 6 & 0x3F));
            *out += char(0x80 | (c & 0x3F));
        } else {
            *out += char(0xF0 | c >> 18);
            *out += char(0x80 | (c >> 12 & 0x3F));
            *out += char(0x80 | (c >> 6 & 0x3F));
            *out += char(0x80 | (c & 0x3F));
        }
    }
}

}  // namespace

const char* const kDwcDefaultService = "127.0.0.1:28910";

// The game code given here goes into new user data, is compared by DWC_CheckUserData and is sent
// with the login, so this call comes before those. The allocator callbacks are ignored.
int DWC_Init(int, const char* gameName, u32 gameCode, DWCAllocEx, DWCFreeEx) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.inited = true;
    s.gameName = gameName ? gameName : "";
    s.gameCode = gameCode;
    return 0;
}

void DWC_ShutdownFriendsMatch() {
    State& s = st();
    std::unique_lock<std::mutex> l(s.lock);
    Net* n = s.net;
    // Taken out of State first: calls from other threads find no Net and do nothing while the join
    // is under way.
    s.net = nullptr;
    // The network thread is joined without the lock: it never takes it.
    l.unlock();
    netStop(n);
    l.lock();
    s.loggedIn = false;
    s.loginOpen = false;
    // Callbacks still waiting are dropped, not called. The pointers to the game's memory are
    // dropped as well, so the game may free its user data, friend list and buffers once this
    // returns.
    s.loginCb = nullptr;
    s.pending.clear();
    s.heard.clear();
    s.updateCb = nullptr;
    s.statusCb = nullptr;
    s.ownStatusSet = false;
    s.profanityState = DWC_PROFANITY_STATE_NOT_INITIALIZED;
    s.profanityResult = nullptr;
    s.profanityBad = nullptr;
    if (s.rnkOpen > 0) s.rnkOpen = 0, s.rnkState = DWC_RNK_STATE_ERROR;
    s.user = nullptr;
    s.friends = nullptr;
    s.friendCount = 0;
    s.match = 0;
    s.searching = false;
    s.intKeys.clear();
    s.candidate.clear();
    s.matchedCb = nullptr;
    s.evalCb = nullptr;
    s.closedCb = nullptr;
    s.recvCb = nullptr;
    s.sendCb = nullptr;
    s.recvBuf[0] = s.recvBuf[1] = nullptr;
    // The next Net counts its events from 0 again, so the last seen number must not carry over.
    s.seenEvents = 0;
}

void DWC_Shutdown() {
    // Called before the lock is taken, since it takes the same lock itself and the mutex is not
    // recursive.
    DWC_ShutdownFriendsMatch();
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.inited = false;
    s.searching = false;
    setError(s, 0, 0);
}

void DWC_SetReportLevel(u32) {}

void DWC_Printf(u32, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

// Makes user data without an identity: user, profile and secret stay zero until the first login.
// The game code comes from DWC_Init, which must have run.
void DWC_CreateUserData(DWCUserData* d) {
    std::memset(d->bytes, 0, sizeof d->bytes);
    put32(d->bytes + UD_SIZE, kUserSize);
    put32(d->bytes + UD_GAME, st().gameCode);
    seal(d);
}

// The size and the check word catch blank or damaged data; the game code then catches intact data
// that belongs to another game.
BOOL DWC_CheckUserData(const DWCUserData* d) {
    if (get32(d->bytes + UD_SIZE) != kUserSize || get32(d->bytes + UD_CHECK) != checkWord(d->bytes)) return FALSE;
    return get32(d->bytes + UD_GAME) == st().gameCode ? TRUE : FALSE;
}

void DWC_ReportUserData(const DWCUserData* d) {
    std::printf("DWC user data: profile %u\n", unsigned(get32(d->bytes + UD_PROFILE)));
}

BOOL DWC_CheckDirtyFlag(const DWCUserData* d) { return (get32(d->bytes + UD_FLAGS) & 1) ? TRUE : FALSE; }

void DWC_ClearDirtyFlag(DWCUserData* d) {
    put32(d->bytes + UD_FLAGS, get32(d->bytes + UD_FLAGS) & ~1u);
    // The flags are covered by the check word, so clearing a flag calls for a new one.
    seal(d);
}

void DWC_InitFriendsMatch(DWCUserData* data, int, const char*, int, int, DWCFriendData* list, int len) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.user = data;
    s.friends = list;
    // The length is brought into 0 to kFriends, because the friends frame has exactly kFriends
    // places.
    s.friendCount = len < 0 ? 0 : len > kFriends ? kFriends : len;
}

// TRUE means only that the login was queued; its outcome reaches the callback from a later
// DWC_ProcessFriendsMatch. FALSE comes back without user data, while a login is open, or when
// already logged in, and the callback is then not used.
BOOL DWC_LoginAsync(const u16*, const char*, DWCLoginCallback cb, void* param) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (!s.user || s.loginOpen || s.loggedIn) return FALSE;
    s.loginCb = cb;
    s.loginParam = param;
    s.loginOpen = true;
    s32 fault = 0;
    if (hostFaultTake("dwc.login", &fault)) {
        // Answered at the next pump, as a refusal from the service would be.
        s.pending[0xFFFFFFFFu] = Req::LOGIN;
        s.errorCode = 0;
        // This Net has no thread and no socket, only an inbox already holding the refusal under
        // the id entered in pending, so that it takes the same way through onFrame as a real one.
        Net* n = new Net;
        Writer w;
        w.s32(fault);
        w.s32(3);
        Header h;
        h.type = T_ERROR;
        h.id = 0xFFFFFFFFu;
        h.length = 8;
        std::vector<u8> f = w.frame(T_ERROR, h.id);
        // Inbox entries hold the payload alone, so the header that frame() wrote is cut off: what
        // remains is the code and the type, 4 bytes each.
        n->inbox.emplace_back(h, std::vector<u8>(f.begin() + kHeaderSize, f.end()));
        n->connected = true;
        s.net = n;
        return TRUE;
    }
    // The Net has to exist before request can queue anything in it. The login frame waits there
    // until the thread has connected.
    netStart(s);
    sendLogin(s);
    return TRUE;
}

// The pump, to be called regularly: without it no answer is handled, no match moves on and no
// callback runs. It empties the network thread's side under both locks, handles the frames in
// order, then a failure, then the match, and runs the callbacks last, with no lock held.
void DWC_ProcessFriendsMatch() {
    State& s = st();
    Calls calls;
    {
        std::lock_guard<std::mutex> l(s.lock);
        Net* n = s.net;
        if (!n) return;
        std::deque<std::pair<Header, std::vector<u8>>> inbox;
        bool failed = false, connected = false;
        LinkShare link;
        {
            std::unique_lock<std::mutex> nl(n->lock);
            // Under the virtual clock no time passes while the game waits: give the service up to
            // one retrace of real time to answer what is open.
            const bool open = !s.pending.empty() || (!n->connected && !n->failed) || s.match != 0;
            if (n->inbox.empty() && n->link.recv.empty() && open && hostOptions().virtualClock) {
                const u64 seen = s.seenEvents;
                // The wait gives Net::lock back, so the network thread can publish. It ends early
                // on an event not yet seen or on a failure, at once if either has already
                // happened.
                n->cv.wait_for(nl, std::chrono::microseconds(16683), [n, seen] { return n->events != seen || n->failed; });
            }
            s.seenEvents = n->events;
            // Everything is taken in one exchange under the lock, so the frames and the link's
            // state used below belong to the same moment, and the network thread is held up only
            // briefly.
            inbox.swap(n->inbox);
            failed = n->failed;
            connected = n->connected;
            link.port = n->link.port;
            link.openFailed = n->link.openFailed;
            link.up = n->link.up;
            link.failed = n->link.failed;
            link.unacked = n->link.unacked;
            link.queuedReliable = n->link.queuedReliable;
            link.recv.swap(n->link.recv);
        }
        for (auto& [h, p] : inbox) onFrame(s, h, p, &calls);
        if (failed) {
            const bool was = s.loggedIn || s.loginOpen;
            // Comes after the frames, so an answer that arrived just before the loss still counts.
            // The code tells a service that was never reached from one that went away later.
            if (was) failAll(s, connected ? DWC_CODE_LOST : DWC_CODE_UNREACHABLE, 5, &calls);
        }
        matchStep(s, link, &calls);
    }
    for (auto& c : calls) c();
}

// Reading the error does not clear it: it stays until a later error replaces it or it is set back
// to 0. Either pointer may be null.
int DWC_GetLastErrorEx(int* code, int* type) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (code) *code = s.errorCode;
    if (type) *type = s.errorType;
    return s.errorCode != 0 ? DWC_ERROR_NETWORK : DWC_ERROR_NONE;
}

void DWC_ClearError() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    setError(s, 0, 0);
}

BOOL DWC_SetOwnStatusData(const void* data, u32 size) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (!data || size > kStatusSize) return FALSE;
    // Cleared first, so that a shorter status is followed by zeros and not by the end of the
    // previous one; the frame has a fixed kStatusSize.
    std::memset(s.ownStatus, 0, sizeof s.ownStatus);
    std::memcpy(s.ownStatus, data, size);
    s.ownStatusSet = true;
    if (s.loggedIn && s.net) sendStatus(s);
    return TRUE;
}

// Answers from the cache without asking the service. A friend who is not mutual, or of whom
// nothing was heard, is offline. size is set to -1 when there is no status, and to kStatusSize
// otherwise; data then needs room for that many bytes.
u8 DWC_GetFriendStatusData(const DWCFriendData* f, char* data, int* size) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (size) *size = -1;
    if (!f || f->bytes[FD_KIND] != 1) return DWC_STATUS_OFFLINE;
    auto it = s.heard.find(get64(f->bytes + FD_CODE));
    if (it == s.heard.end() || !(it->second.flags & FS_MUTUAL)) return DWC_STATUS_OFFLINE;
    if (it->second.has_status) {
        if (data) std::memcpy(data, it->second.status, kStatusSize);
        if (size) *size = kStatusSize;
    }
    return it->second.presence;
}

u64 DWC_CreateFriendKey(const DWCUserData* d) {
    const u32 profile = get32(d->bytes + UD_PROFILE);
    // 0 until a first login has stored a profile, as there is nothing yet to make a code from.
    return profile ? friendCode(profile) : 0;
}

BOOL DWC_CheckFriendKey(const DWCUserData*, u64 code) { return friendCodeValid(code) ? TRUE : FALSE; }

// The code is stored as given; DWC_IsValidFriendData does the judging. The flags start at 0, so
// the friend is not mutual until the service says so.
void DWC_CreateFriendKeyToken(DWCFriendData* t, u64 code) {
    std::memset(t->bytes, 0, sizeof t->bytes);
    t->bytes[FD_KIND] = 1;
    put64(t->bytes + FD_CODE, code);
}

BOOL DWC_IsValidFriendData(const DWCFriendData* f) {
    return f && f->bytes[FD_KIND] == 1 && friendCodeValid(get64(f->bytes + FD_CODE)) ? TRUE : FALSE;
}

BOOL DWC_IsEqualFriendData(const DWCFriendData* a, const DWCFriendData* b) {
    return DWC_IsValidFriendData(a) && DWC_IsValidFriendData(b) &&
           get64(a->bytes + FD_CODE) == get64(b->bytes + FD_CODE) ? TRUE : FALSE;
}

BOOL DWC_IsBuddyFriendData(const DWCFriendData* f) {
    return DWC_IsValidFriendData(f) && (f->bytes[FD_FLAGS] & FS_MUTUAL) ? TRUE : FALSE;
}

BOOL DWC_WasBuddyFriendData(const DWCFriendData* f) {
    return DWC_IsValidFriendData(f) && (f->bytes[FD_FLAGS] & FS_WAS_MUTUAL) ? TRUE : FALSE;
}

BOOL DWC_CanChangeFriendList() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    return s.searching ? FALSE : TRUE;
}

void DWC_DeleteBuddyFriendData(DWCFriendData* f) {
    if (f) std::memset(f->bytes, 0, sizeof f->bytes);
}

// Sends the friend list and sets the callbacks for the answer and for later pushes. The delete
// callback is different: it runs before this function returns, on the calling thread, once the
// lock is released.
BOOL DWC_UpdateServersAsync(const char*, DWCUpdateServersCallback updateCb, void* updateParam,
                            DWCFriendStatusCallback statusCb, void* statusParam,
                            DWCDeleteFriendListCallback deleteCb, void* deleteParam) {
    State& s = st();
    std::vector<std::pair<int, int>> deleted;
    {
        std::lock_guard<std::mutex> l(s.lock);
        if (!s.loggedIn || !s.net || !s.friends) return FALSE;
        s.updateCb = updateCb;
        s.updateParam = updateParam;
        s.statusCb = statusCb;
        s.statusParam = statusParam;
        // A friend listed twice keeps its first slot.
        for (int i = 0; i < s.friendCount; i++)
            for (int j = 0; j < i; j++)
                if (DWC_IsEqualFriendData(&s.friends[i], &s.friends[j])) {
                    // The slot is emptied at once, so later comparisons pass over it. With the
                    // same friend in slots 0, 2 and 5, the game hears of 2 as a copy of 0 and of 5
                    // as a copy of 0.
                    DWC_DeleteBuddyFriendData(&s.friends[i]);
                    deleted.emplace_back(i, j);
                    break;
                }
        // One code for each of the kFriends places, 0 where there is none. The place in the frame
        // is the slot number, which is how the answer's states are matched to friends.
        Writer w;
        for (int i = 0; i < kFriends; i++)
            w.u64(i < s.friendCount && DWC_IsValidFriendData(&s.friends[i]) ? get64(s.friends[i].bytes + FD_CODE) : 0);
        request(s, Req::FRIENDS, T_FRIENDS, w);
    }
    if (deleteCb)
        for (auto [gone, same] : deleted) deleteCb(gone, same, deleteParam);
    return TRUE;
}

// result and badWordsNum are kept and written by a later pump, so they must stay in place while
// the state is PROCESSING. One check runs at a time, because there is one set of these pointers.
BOOL DWC_CheckProfanityAsync(const u16** words, int wordsNum, const char*, int, char* result, int* badWordsNum) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s32 fault = 0;
    if (hostFaultTake("dwc.profanity", &fault)) {
        setError(s, fault, 5);
        return FALSE;
    }
    if (!s.loggedIn || !s.net || !words || wordsNum <= 0 || wordsNum > kMaxWords) return FALSE;
    if (s.profanityState == DWC_PROFANITY_STATE_PROCESSING) return FALSE;
    Writer w;
    w.u8(u8(wordsNum));
    for (int i = 0; i < wordsNum; i++) {
        std::string u8word;
        // A null word is sent as an empty one, so that the results still line up with the game's
        // array.
        if (words[i]) utf16ToUtf8(words[i], &u8word);
        w.str(u8word);
    }
    s.profanityResult = result;
    s.profanityWords = wordsNum;
    s.profanityBad = badWordsNum;
    s.profanityState = DWC_PROFANITY_STATE_PROCESSING;
    request(s, Req::PROFANITY, T_PROFANITY, w);
    return TRUE;
}

int DWC_CheckProfanityProcess() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    return s.profanityState;
}

// Taken over when a Net is made, so a change does not reach a connection already running.
void DWCHostSetKeepAlive(int ms) { g_keepAliveMs = ms > 0 ? ms : 30000; }

// Read by the network thread on each check, so a change applies to requests already open. Zero or
// less restores the default, as with the keep-alive.
void DWCHostSetAnswerDeadline(int ms) { g_answerMs = ms > 0 ? ms : 10000; }

// The address is read by netStart, so it has to be set before the login that makes the connection;
// null or an empty text falls back to the host option.
void DWCHostSetService(const char* hostPort) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.service = hostPort ? hostPort : "";
}

// Puts a friend's state into the record and the cache as if the service had sent it, but runs no
// status callback. status is null or points at kStatusSize bytes.
void DWCHostHearFriend(DWCFriendData* record, u8 flags, u8 presence, const void* status) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (!record || record->bytes[FD_KIND] != 1) return;
    record->bytes[FD_FLAGS] = flags;
    FriendState f;
    f.flags = flags;
    f.presence = presence;
    f.has_status = status != nullptr;
    if (status) std::memcpy(f.status, status, kStatusSize);
    s.heard[get64(record->bytes + FD_CODE)] = f;
}

void DWCHostSetSearching(bool searching) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.searching = searching;
}

// ---- Match-making and the peer link ----

namespace {

std::string keyOfFilter(const char* filter) {
    const std::string f = filter ? filter : "";
    const std::string head = "key_str='";
    // The filter key_str='abc' yields abc; anything else is used as it is. The length test makes
    // sure that the closing quote is not the opening one.
    if (f.compare(0, head.size(), head) == 0 && f.size() > head.size() && f.back() == '\'')
        return f.substr(head.size(), f.size() - head.size() - 1);
    return f;
}

// Needs State::lock. Checks that a search can begin, notes what is wanted and asks for the link's
// port. No search goes to the service yet: matchStep sends it once the port is known. On FALSE,
// nothing of an earlier search has been changed.
BOOL startSearch(State& s, bool friends, const char* filter, const u8* list, int listLen,
                 DWCMatchedSCCallback matchedCb, void* matchedParam, DWCEvalPlayerCallback evalCb, void* evalParam) {
    s32 fault = 0;
    if (hostFaultTake("dwc.match", &fault)) {
        setError(s, fault, 2);
        return FALSE;
    }
    if (!s.loggedIn || !s.net || s.match != 0) return FALSE;
    s.friendSearch = friends;
    s.key = keyOfFilter(filter).substr(0, kMaxKey);
    s.wanted.clear();
    if (friends) {
        // Without a list, all the friends are wanted. With one, its entries are slot numbers;
        // those outside the friend list or naming an empty slot are passed over, and no more
        // entries are read than there are friends.
        for (int i = 0; i < (list ? listLen : s.friendCount) && i < s.friendCount; i++) {
            const int slot = list ? list[i] : i;
            if (slot >= 0 && slot < s.friendCount && s.friends[slot].bytes[FD_KIND] == 1)
                s.wanted.push_back(get64(s.friends[slot].bytes + FD_CODE));
        }
    }
    s.matchedCb = matchedCb;
    s.matchedParam = matchedParam;
    s.evalCb = evalCb;
    s.evalParam = evalParam;
    s.match = 1;
    s.searching = true;
    linkRequest(s, true, false, false);
    return TRUE;
}

}  // namespace

void DWC_SetConnectionKeepAliveTime(u32 ms) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    // Used as the link's timeout. It reaches the network thread with the next link request, so it
    // should be set before a search begins.
    s.keepAliveMs = ms < 1000 ? 1000 : ms;
}

// Only the pointer is kept, so the game may go on changing the value until the search is sent. A
// name added before gets the new pointer in place of a second entry.
u8 DWC_AddMatchKeyInt(u8 keyID, const char* name, const int* value) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (!name || !value) return 0;
    const std::string n = std::string(name).substr(0, kMaxKeyName);
    for (auto& k : s.intKeys)
        if (k.first == n) return k.second = value, keyID;
    if (int(s.intKeys.size()) < kMaxKeys) s.intKeys.emplace_back(n, value);
    return keyID;
}

u8 DWC_AddMatchKeyString(u8 keyID, const char* name, const char* value) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (name && value && std::strcmp(name, "key_str") == 0) s.key = std::string(value).substr(0, kMaxKey);
    return keyID;
}

BOOL DWC_ConnectToAnybodyAsync(u8, u8, const char* filter, DWCMatchedSCCallback matchedCb, void* matchedParam,
                               DWCNewClientCallback, void*, DWCEvalPlayerCallback evalCb, void* evalParam,
                               DWCConnectAttemptCallback, u8*, void*) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    return startSearch(s, false, filter, nullptr, 0, matchedCb, matchedParam, evalCb, evalParam);
}

BOOL DWC_ConnectToFriendsAsync(u8, const u8* list, int listLen, u8, DWCMatchedSCCallback matchedCb,
                               void* matchedParam, DWCNewClientCallback, void*, DWCEvalPlayerCallback evalCb,
                               void* evalParam, DWCConnectAttemptCallback, u8*, void*) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    return startSearch(s, true, nullptr, list, listLen, matchedCb, matchedParam, evalCb, evalParam);
}

// Reads the values of the candidate last received, which is what the game's judging callback asks
// for. A name the candidate did not send gives the default.
int DWC_GetMatchIntValue(int, const char* name, int, int defaultValue) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    for (auto& [n, v] : s.candidate)
        if (name && n == name) return v;
    return defaultValue;
}

// Only possible in an established match. The answer comes from the next pump, and the friend list
// becomes changeable at once, as searching is cleared here.
BOOL DWC_RequestSuspendMatchAsync(BOOL suspend, DWCSuspendCallback cb, void* param) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.match != 5) return FALSE;
    s.suspendCb = cb;
    s.suspendParam = param;
    s.suspendValue = suspend;
    s.suspendDue = true;
    s.searching = false;
    return TRUE;
}

// Back to idle without any callback: neither the closed callback nor the match callback hears of
// it.
void DWC_CloseAllConnectionsHard() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    matchReset(s);
}

u8 DWC_GetMyAID() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    return s.myAid;
}

int DWC_GetNumConnectionHost() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    // The game counts itself: 2 in a match, 1 when only logged in, 0 without a login.
    return s.match == 5 ? 2 : s.loggedIn ? 1 : 0;
}

int DWC_GetAIDList(u8** list) {
    static u8 aids[2] = {0, 1};
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (list) *list = aids;
    return s.match == 5 ? 2 : 1;
}

BOOL DWC_IsValidAID(u8 aid) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.match != 5 || aid > 1) return FALSE;
    // The own number is valid throughout the match; the partner's depends on the link's current
    // state, which is read under the network thread's lock.
    if (aid == s.myAid) return TRUE;
    std::lock_guard<std::mutex> nl(s.net->lock);
    return s.net->link.up && !s.net->link.failed ? TRUE : FALSE;
}

// The buffer is indexed by the sender's number, so in a match only the partner's is used.
// Datagrams that arrive before it is set are kept and handed over by a later pump.
void DWC_SetRecvBuffer(u8 aid, void* buffer, u32 size) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (aid > 1) return;
    s.recvBuf[aid] = buffer;
    s.recvSize[aid] = size;
}

void DWC_SetConnectionClosedCallback(DWCConnectionClosedCallback cb, void* param) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.closedCb = cb;
    s.closedParam = param;
}

void DWC_SetUserSendCallback(DWCUserSendCallback cb, void* param) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.sendCb = cb;
    s.sendParam = param;
}

void DWC_SetUserRecvCallback(DWCUserRecvCallback cb, void* param) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.recvCb = cb;
    s.recvParam = param;
}

namespace {
// Reliable packets handed over and not yet acknowledged (queued ones included).
int unackedLocked(State& s) {
    // Takes Net::lock itself, so the caller must hold State::lock alone. Both parts are read in
    // one hold, so a datagram just moving from the queue to the link is counted once.
    std::lock_guard<std::mutex> nl(s.net->lock);
    int n = s.net->link.unacked;
    for (auto& q : s.net->link.sendQ) n += q.first == 0 ? 1 : 0;
    return n;
}

// Queues one datagram for the partner; channel 0 is reliable and 1 is not. TRUE means queued, not
// delivered. The bytes are copied, so the game may reuse its buffer at once.
BOOL sendOn(u8 aid, const void* buffer, int size, int channel) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.match != 5 || aid > 1 || aid == s.myAid || !buffer || !dwclink::packetValid(size_t(size < 0 ? 0 : size)))
        return FALSE;
    // The window bounds what the partner has not confirmed. Net::lock is released between this
    // count and the queueing below, but State::lock is still held, so no other sender can slip in
    // between.
    if (channel == 0 && unackedLocked(s) >= dwclink::kMaxUnacked) return FALSE;
    {
        std::lock_guard<std::mutex> nl(s.net->lock);
        if (!s.net->link.up) return FALSE;
        const u8* b = static_cast<const u8*>(buffer);
        auto& q = s.net->link.sendQ;
        // The network thread takes the queue whole at each turn; should it fall behind, the oldest
        // unreliable datagram makes room (reliable ones are bounded by the window above).
        if (channel != 0 && size_t(std::count_if(q.begin(), q.end(), [](const auto& e) { return e.first != 0; })) >=
                                kMaxWaitingUnreliable) {
            q.erase(std::find_if(q.begin(), q.end(), [](const auto& e) { return e.first != 0; }));
            dropped(Drop::SEND);
        }
        q.emplace_back(channel, std::vector<u8>(b, b + size));
    }
    if (s.net->wake[1] >= 0) (void)!write(s.net->wake[1], "x", 1);
    return TRUE;
}
}  // namespace

// Tells whether the window has room for one more reliable packet; a game that waits for TRUE
// before sending is not refused on that ground.
BOOL DWC_IsSendableReliable(u8 aid) {
    s32 fault = 0;
    if (hostFaultTake("dwc.sendable", &fault)) return FALSE;
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.match != 5 || aid > 1 || aid == s.myAid) return FALSE;
    return unackedLocked(s) < dwclink::kMaxUnacked ? TRUE : FALSE;
}

BOOL DWC_SendReliable(u8 aid, const void* buffer, int size) { return sendOn(aid, buffer, size, 0); }

BOOL DWC_SendUnreliable(u8 aid, const void* buffer, int size) { return sendOn(aid, buffer, size, 1); }

// ---- Rankings ----

int DWC_RnkInitialize(const char* initString, const DWCUserData* user) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.rnkInit) return DWC_RNK_ERROR_INIT_ALREADYINITIALIZED;
    // DWC_CheckUserData takes no lock, so it may be called while State::lock is held.
    if (!initString || !user || !DWC_CheckUserData(user)) return DWC_RNK_ERROR_INVALID_PARAMETER;
    s.rnkInit = true;
    s.rnkOpen = 0;
    s.rnkState = DWC_RNK_STATE_INITIALIZED;
    s.rnkRows.clear();
    return DWC_RNK_SUCCESS;
}

int DWC_RnkShutdown() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    s.rnkInit = false;
    s.rnkOpen = 0;
    s.rnkState = DWC_RNK_STATE_NOTREADY;
    s.rnkRows.clear();
    return DWC_RNK_SUCCESS;
}

namespace {
// Sends a ranking request; without a login it ends in an error at the next process call.
int rankRequest(State& s, u8 type, const Writer& w, int state) {
    // Needs State::lock, like request, which it uses. An injected fault comes first and is
    // returned directly, without touching the ranking state.
    s32 fault = 0;
    if (hostFaultTake("dwc.rnk", &fault)) return fault != 0 ? fault : DWC_RNK_IN_ERROR;
    if (!s.rnkInit) return DWC_RNK_ERROR_NOTREADY;
    // An error among requests still open must not be painted over by a new one. Once none is open,
    // a new request starts afresh from its own state.
    if (s.rnkState != DWC_RNK_STATE_ERROR || s.rnkOpen == 0) s.rnkState = state;
    if (!s.net || !s.loggedIn) {
        // The call itself succeeds and the failure shows in the state, so the game meets it in
        // DWC_RnkProcess just as it meets a lost connection.
        s.rnkState = DWC_RNK_STATE_ERROR;
        return DWC_RNK_SUCCESS;
    }
    s.rnkOpen++;
    request(s, Req::RANK, type, w);
    return DWC_RNK_SUCCESS;
}
}  // namespace

int DWC_RnkPutScoreAsync(u32 category, u32, s32 score, const void* data, u32 size) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (size > kMaxRankData || (size > 0 && !data)) return DWC_RNK_ERROR_INVALID_PARAMETER;
    Writer w;
    w.u32(category);
    w.s32(score);
    // Built with an explicit length, because the game's data may contain zero bytes.
    w.str(std::string(static_cast<const char*>(data), size));
    return rankRequest(s, T_RANK_PUT, w, DWC_RNK_STATE_PUT_ASYNC);
}

int DWC_RnkGetScoreAsync(int mode, u32 category, u32, const DWCRnkGetParam* param) {
    // A test holds each download back for a while of real time, so that the uploads of two games
    // that finished one match together are both in it.
    s32 wait_ms = 0;
    if (hostFaultPeek("dwc.rnk.wait", &wait_ms) && wait_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (mode < DWC_RNK_GET_MODE_ORDER || mode > DWC_RNK_GET_MODE_NEAR) return DWC_RNK_ERROR_INVALID_PARAMETER;
    // The order mode asks for a single place and needs no parameters; the other modes must give a
    // limit from 1 to DWC_RNK_ROWS_MAX.
    u32 limit = 1;
    if (mode != DWC_RNK_GET_MODE_ORDER) {
        if (!param || param->limit == 0 || param->limit > DWC_RNK_ROWS_MAX) return DWC_RNK_ERROR_INVALID_PARAMETER;
        limit = param->limit;
    }
    Writer w;
    w.u32(category);
    w.u8(u8(mode));
    w.u8(u8(limit));
    // The old rows go as soon as a new download is asked for, and with them the data pointers that
    // DWC_RnkResGetRow handed out.
    s.rnkRows.clear();
    s.rnkTotal = s.rnkOrder = 0;
    return rankRequest(s, T_RANK_GET, w, DWC_RNK_STATE_GET_ASYNC);
}

// Only reports; the answers themselves are taken in by DWC_ProcessFriendsMatch, which has to keep
// running. SUCCESS means requests are still open, NOTASK that all have ended well, and an error
// that at least one was lost or refused.
int DWC_RnkProcess() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (!s.rnkInit) return DWC_RNK_ERROR_NOTREADY;
    if (s.rnkOpen > 0) return DWC_RNK_SUCCESS;
    return s.rnkState == DWC_RNK_STATE_ERROR ? DWC_RNK_ERROR_LOST : DWC_RNK_PROCESS_NOTASK;
}

int DWC_RnkGetState() {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    return s.rnkState;
}

int DWC_RnkResGetTotal(u32* total) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    // The results can be read only in the completed state, so a total left from before an error or
    // during a new download is not given out.
    if (s.rnkState != DWC_RNK_STATE_COMPLETED || !total) return DWC_RNK_IN_ERROR;
    *total = s.rnkTotal;
    return DWC_RNK_SUCCESS;
}

int DWC_RnkResGetOrder(u32* order) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.rnkState != DWC_RNK_STATE_COMPLETED || !order) return DWC_RNK_IN_ERROR;
    *order = s.rnkOrder;
    return DWC_RNK_SUCCESS;
}

int DWC_RnkResGetRowCount(u32* count) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.rnkState != DWC_RNK_STATE_COMPLETED || !count) return DWC_RNK_IN_ERROR;
    *count = u32(s.rnkRows.size());
    return DWC_RNK_SUCCESS;
}

int DWC_RnkResGetRow(DWCRnkData* out, u32 index) {
    State& s = st();
    std::lock_guard<std::mutex> l(s.lock);
    if (s.rnkState != DWC_RNK_STATE_COMPLETED || !out || index >= s.rnkRows.size()) return DWC_RNK_IN_ERROR;
    // The record's data pointer leads into this row, not to a copy. The game must use or copy the
    // bytes before the next download or DWC_RnkShutdown.
    RankRow& row = s.rnkRows[index];
    *out = DWCRnkData{row.order, row.pid, row.score, 0, 0, u32(row.data.size()), row.data.data()};
    // A traced run says each row the game takes, so that a test sees whom a list holds.
    if (hostOptions().trace)
        std::printf("DWC rank row %u: order %u profile %u score %d\n", unsigned(index), unsigned(row.order),
                    unsigned(row.pid), int(row.score));
    return DWC_RNK_SUCCESS;
}
