#include "platform/dwc/dwc_link.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host/faults.h"

namespace dwclink {

namespace {

constexpr uint8_t kMagic0 = 'L', kMagic1 = 'K', kVersion = 1;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool initEnet() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

bool resolve(const std::string& host, uint16_t port, sockaddr_in* out) {
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
    *out = *reinterpret_cast<sockaddr_in*>(res->ai_addr);
    out->sin_port = htons(port);
    freeaddrinfo(res);
    return true;
}

std::vector<uint8_t> bytesOf(const sockaddr_in& a) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
    return std::vector<uint8_t>(p, p + sizeof a);
}

ENetAddress enetOf(const sockaddr_in& a) {
    ENetAddress e;
    e.host = a.sin_addr.s_addr;
    e.port = ntohs(a.sin_port);
    return e;
}

// ENet doubles a reliable command's retransmit time-out at each loss, without end. Where more than
// half the round trips fail (30 % lost each way loses 51 %), the expected wait of a packet grows
// without bound: our window fills with packets waiting seconds, and the side that only acknowledges
// goes unanswered for its ping's whole time-out and drops the link. Our window (64 packets) already
// bounds what is in flight, so a command goes again at the peer's current time-out (round trip and
// four deviations, at least kMinRetransmitMs). Held there it has reached its limit: the link still
// ends once nothing is acknowledged for ENet's minimum time-out.
constexpr uint32_t kMinRetransmitMs = 50;

void holdRetransmits(ENetPeer* p) {
    const uint32_t most = std::max(kMinRetransmitMs, p->roundTripTime + 4 * p->roundTripTimeVariance);
    for (ENetList* list : {&p->sentReliableCommands, &p->outgoingCommands})
        for (ENetListIterator it = enet_list_begin(list); it != enet_list_end(list); it = enet_list_next(it)) {
            ENetOutgoingCommand* c = reinterpret_cast<ENetOutgoingCommand*>(it);
            if (c->roundTripTimeout > most) c->roundTripTimeout = c->roundTripTimeoutLimit = most;
        }
}

}  // namespace

void makeToken(uint8_t* out, uint8_t aid, uint64_t token) {
    out[0] = kMagic0;
    out[1] = kMagic1;
    out[2] = kVersion;
    out[3] = aid;
    for (int i = 0; i < 8; i++) out[4 + i] = uint8_t(token >> (56 - 8 * i));
}

bool tokenValid(const uint8_t* p, size_t n, uint8_t from, uint64_t token) {
    if (n != kTokenSize || p[0] != kMagic0 || p[1] != kMagic1 || p[2] != kVersion || p[3] != from) return false;
    uint64_t t = 0;
    for (int i = 0; i < 8; i++) t = t << 8 | p[4 + i];
    return t == token && token != 0;
}

bool packetValid(size_t n) { return n > 0 && n <= kMaxPacket; }

Faults faultsFromOptions() {
    Faults f;
    s32 v = 0;
    auto pct = [](s32 x) { return x < 0 ? 0 : x > 100 ? 100 : int(x); };
    auto ms = [](s32 x) { return x < 0 ? 0 : x > 10000 ? 10000 : int(x); };
    if (hostFaultPeek("net.loss", &v)) f.loss = pct(v);
    if (hostFaultPeek("net.dup", &v)) f.dup = pct(v);
    if (hostFaultPeek("net.reorder", &v)) f.reorder = pct(v);
    if (hostFaultPeek("net.delay", &v)) f.delay = ms(v);
    if (hostFaultPeek("net.jitter", &v)) f.jitter = ms(v);
    if (hostFaultPeek("net.seed", &v)) f.seed = uint32_t(v) ? uint32_t(v) : 1;
    return f;
}

Link::~Link() { close(); }

void Link::close() {
    if (host_) {
        ENetHost* h = static_cast<ENetHost*>(host_);
        // Every packet ENet still holds is freed here: the count goes with them.
        for (size_t i = 0; i < h->peerCount; i++) enet_peer_reset(&h->peers[i]);
        enet_host_destroy(h);
        host_ = nullptr;
    }
    peer_ = nullptr;
    if (relayFd_ >= 0) ::close(relayFd_);
    relayFd_ = -1;
}

uint32_t Link::next() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return rng_;
}

void Link::packetFreed(ENetPacket* packet) {
    Link* l = static_cast<Link*>(packet->userData);
    if (l && l->unacked_ > 0) l->unacked_--;
}

uint16_t Link::open(const std::string& localHost, const Faults& faults, int timeoutMs) {
    if (!initEnet()) return 0;
    sockaddr_in local{};
    if (!resolve(localHost, 0, &local)) return 0;
    ENetAddress bind = enetOf(local);
    ENetHost* h = enet_host_create(&bind, 4, 2, 0, 0);
    if (!h) return 0;
    host_ = h;
    timeoutMs_ = timeoutMs;
    faults_ = faults;
    rng_ = faults.seed;
    ENetAddress got;
    enet_socket_get_address(h->socket, &got);
    sockaddr_in hostAddr = local;
    hostAddr.sin_port = htons(got.port);
    hostAddr_ = bytesOf(hostAddr);
    if (!faults.any()) return got.port;
    // The relay takes the advertised port; the host speaks only to it.
    relayFd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in r = local;
    r.sin_port = 0;
    socklen_t len = sizeof r;
    if (relayFd_ < 0 || ::bind(relayFd_, reinterpret_cast<sockaddr*>(&r), sizeof r) != 0 ||
        getsockname(relayFd_, reinterpret_cast<sockaddr*>(&r), &len) != 0) {
        close();
        return 0;
    }
    return ntohs(r.sin_port);
}

bool Link::start(uint8_t aid, const std::string& partnerHost, uint16_t partnerPort, uint64_t token) {
    aid_ = aid;
    token_ = token;
    sockaddr_in partner{};
    if (!host_ || !resolve(partnerHost, partnerPort, &partner)) return false;
    partnerAddr_ = bytesOf(partner);
    if (aid != 1) return true;
    ENetAddress to = enetOf(partner);
    if (relayFd_ >= 0) {
        sockaddr_in r{};
        socklen_t len = sizeof r;
        getsockname(relayFd_, reinterpret_cast<sockaddr*>(&r), &len);
        to = enetOf(r);
    }
    ENetPeer* p = enet_host_connect(static_cast<ENetHost*>(host_), &to, 2, 0);
    if (!p) return false;
    peer_ = p;
    return true;
}

std::vector<int> Link::fds() const {
    std::vector<int> v;
    if (partnerAddr_.empty()) return v;  // not run before the match (see service)
    if (host_) v.push_back(int(static_cast<ENetHost*>(host_)->socket));
    if (relayFd_ >= 0) v.push_back(relayFd_);
    return v;
}

void Link::onConnect(void* vp) {
    ENetPeer* p = static_cast<ENetPeer*>(vp);
    if (peer_ != nullptr && peer_ != p) {
        enet_peer_disconnect_now(p, 0);  // one partner only
        return;
    }
    const uint32_t min = uint32_t(timeoutMs_ / 2), max = uint32_t(timeoutMs_ * 4 / 5);
    enet_peer_timeout(p, 32, min, max);
    enet_peer_ping_interval(p, 250);
    // The window stays open: our own limit is 64 unacknowledged packets, and a jittery link would
    // otherwise throttle ENet's reliable window down to one datagram.
    enet_peer_throttle_configure(p, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
    if (aid_ == 1) {
        peer_ = p;
        uint8_t t[kTokenSize];
        makeToken(t, aid_, token_);
        enet_peer_send(p, 0, enet_packet_create(t, sizeof t, ENET_PACKET_FLAG_RELIABLE));
        tokenSent_ = true;
    }
}

void Link::onReceive(void* vp, int channel, const uint8_t* data, size_t n) {
    ENetPeer* p = static_cast<ENetPeer*>(vp);
    if (!verified_) {
        // Only the token may come first, and only from the peer that connected first.
        if ((peer_ != nullptr && peer_ != p) || channel != 0 || !tokenValid(data, n, uint8_t(1 - aid_), token_)) {
            std::fprintf(stderr, "online: a peer without the link token was disconnected\n");
            enet_peer_disconnect_now(p, 0);
            if (peer_ == p) peer_ = nullptr;
            return;
        }
        verified_ = true;
        peer_ = p;
        if (!tokenSent_) {
            uint8_t t[kTokenSize];
            makeToken(t, aid_, token_);
            enet_peer_send(p, 0, enet_packet_create(t, sizeof t, ENET_PACKET_FLAG_RELIABLE));
            tokenSent_ = true;
        }
        return;
    }
    if (p != peer_) {
        enet_peer_disconnect_now(p, 0);
        return;
    }
    if (!packetValid(n)) {
        std::fprintf(stderr, "online: a packet of %zu bytes from the partner was dropped\n", n);
        return;
    }
    inbox.push_back({channel, std::vector<uint8_t>(data, data + n)});
}

bool Link::send(int channel, const uint8_t* p, size_t n) {
    if (!up() || !packetValid(n)) return false;
    const bool reliable = channel == 0;
    ENetPacket* packet = enet_packet_create(p, n, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return false;
    if (reliable) {
        packet->userData = this;
        packet->freeCallback = packetFreed;
        unacked_++;
    }
    if (enet_peer_send(static_cast<ENetPeer*>(peer_), uint8_t(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void Link::fail() {
    if (peer_) enet_peer_disconnect_now(static_cast<ENetPeer*>(peer_), 0);
    peer_ = nullptr;
    failed_ = true;
}

// Datagrams from the partner go to our host untouched; ours to the partner meet the faults.
void Link::relay() {
    if (relayFd_ < 0) return;
    uint8_t buf[2048];
    sockaddr_in from{};
    for (;;) {
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(relayFd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) break;
        const bool fromHost = std::memcmp(&from, hostAddr_.data(), sizeof from) == 0;
        if (!fromHost) {
            if (!partnerAddr_.empty() && std::memcmp(&from, partnerAddr_.data(), sizeof from) == 0)
                sendto(relayFd_, buf, size_t(n), 0, reinterpret_cast<const sockaddr*>(hostAddr_.data()), sizeof from);
            continue;
        }
        if (partnerAddr_.empty() || int(next() % 100) < faults_.loss) continue;
        const int copies = int(next() % 100) < faults_.dup ? 2 : 1;
        for (int c = 0; c < copies; c++) {
            // Jitter varies the delay without passing earlier datagrams; a reordered one is held
            // back behind the next ones.
            int64_t due = nowMs() + faults_.delay + (faults_.jitter ? int64_t(next() % uint32_t(faults_.jitter + 1)) : 0);
            if (due < lastDue_) due = lastDue_;
            lastDue_ = due;
            if (int(next() % 100) < faults_.reorder) due += faults_.jitter + 5;
            Held h{due, std::vector<uint8_t>(buf, buf + n)};
            auto it = held_.begin();
            while (it != held_.end() && it->due <= due) ++it;
            held_.insert(it, std::move(h));
        }
    }
    const int64_t now = nowMs();
    while (!held_.empty() && held_.front().due <= now) {
        sendto(relayFd_, held_.front().data.data(), held_.front().data.size(), 0,
               reinterpret_cast<const sockaddr*>(partnerAddr_.data()), sizeof(sockaddr_in));
        held_.pop_front();
    }
}

void Link::service(int waitMs) {
    // Not before the match names the partner and the token: the partner may connect and send its
    // token before our own match notice is read, and a token checked too early fails.
    if (!host_ || partnerAddr_.empty()) return;
    ENetHost* h = static_cast<ENetHost*>(host_);
    relay();
    ENetEvent ev;
    int r;
    while ((r = enet_host_service(h, &ev, 0)) > 0) {
        switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
            onConnect(ev.peer);
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            onReceive(ev.peer, ev.channelID, ev.packet->data, ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (ev.peer == peer_) {
                peer_ = nullptr;
                failed_ = true;
            }
            break;
        default:
            break;
        }
    }
    if (r < 0) failed_ = true;
    enet_host_flush(h);
    if (peer_) holdRetransmits(static_cast<ENetPeer*>(peer_));
    relay();
    (void)waitMs;
}

}  // namespace dwclink
