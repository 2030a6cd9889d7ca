// The peer link between two matched games: one ENet host per game process, channel 0 reliable and
// ordered, channel 1 unreliable. The first packet each way carries the service's link token; a
// peer that fails it is disconnected. Under a net.* fault a small relay sits between this process's
// host and its partner and spoils what this process sends. Owned by the library's network thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct _ENetPacket;

namespace dwclink {

constexpr size_t kTokenSize = 12;  // magic "LK", version 1, sender AID, token u64
constexpr size_t kMaxPacket = 1408;
constexpr int kMaxUnacked = 64;

void makeToken(uint8_t* out, uint8_t aid, uint64_t token);
// A token packet from the peer of AID `from`: size, magic, version, AID and token.
bool tokenValid(const uint8_t* p, size_t n, uint8_t from, uint64_t token);
// A game packet from the verified partner: not empty, at most one datagram.
bool packetValid(size_t n);

// The datagram faults of this process (percent, milliseconds, seed).
struct Faults {
    int loss = 0, dup = 0, reorder = 0, delay = 0, jitter = 0;
    uint32_t seed = 1;
    bool any() const { return loss || dup || reorder || delay || jitter; }
};
Faults faultsFromOptions();

struct Received {
    int channel;
    std::vector<uint8_t> data;
};

class Link {
public:
    ~Link();
    // Binds this process's ENet host (and the relay under faults) on `localHost`; the UDP port the
    // partner is to reach, 0 on failure.
    uint16_t open(const std::string& localHost, const Faults& faults, int timeoutMs);
    void setTimeout(int timeoutMs) { timeoutMs_ = timeoutMs; }
    // The service matched us: our AID, the partner's endpoint and the token. AID 1 connects.
    bool start(uint8_t aid, const std::string& partnerHost, uint16_t partnerPort, uint64_t token);
    // Runs the host (and relay) for up to `waitMs`; the descriptors to poll first.
    void service(int waitMs);
    std::vector<int> fds() const;
    bool up() const { return verified_ && tokenSent_ && peer_ != nullptr; }
    bool failed() const { return failed_; }
    bool sendable() const { return unacked_ < kMaxUnacked; }
    int unacked() const { return unacked_; }
    bool send(int channel, const uint8_t* p, size_t n);
    // Ends the link from this side (the partner is disconnected).
    void fail();
    std::deque<Received> inbox;
    void close();

private:
    void relay();
    void onConnect(void* peer);
    void onReceive(void* peer, int channel, const uint8_t* p, size_t n);
    void* host_ = nullptr;  // ENetHost
    void* peer_ = nullptr;  // the partner's ENetPeer once verified or connecting
    uint8_t aid_ = 0;
    uint64_t token_ = 0;
    bool verified_ = false, tokenSent_ = false, failed_ = false;
    int timeoutMs_ = 10000;
    int unacked_ = 0;
    // The relay.
    Faults faults_;
    int relayFd_ = -1;
    uint32_t rng_ = 1;
    std::vector<uint8_t> hostAddr_, partnerAddr_;  // sockaddr bytes
    struct Held {
        int64_t due;
        std::vector<uint8_t> data;
    };
    std::deque<Held> held_;
    int64_t lastDue_ = 0;
    std::vector<uint8_t> reordered_;
    uint32_t next();

public:
    static void packetFreed(_ENetPacket* packet);
};

}  // namespace dwclink
