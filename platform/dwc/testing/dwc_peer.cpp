// dwc-peer: one game's online library driven line by line from standard input, for the tests that
// run two games against game-service. Each command prints one line.
//   service HOST:PORT | silence MS | fault NAME=VALUE | keepalive MS | login | code | check CODE |
//   add SLOT CODE | del SLOT | update | status TEXT [TARGET [WITHDRAWN]] | friend SLOT | wait SLOT FLAGS PRESENCE |
//   reject 0|1 | search KEY RANK | friends | sendrel N | recvcheck N | fill N | waitsendable MS |
//   valid | waitinvalid MS | gap MS | quit
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dwc/dwc.h"
#include "platform/host/faults.h"

namespace {

DWCUserData g_user;
DWCFriendData g_friends[32];
// The starting values read as failure, so a first login whose callback never comes prints error 1
// and profile 0.
int g_loginError = 1, g_profile = 0;
bool g_loginDone = false;
int g_updateError = -1;
BOOL g_changed = FALSE;
bool g_updateDone = false;

int g_rank = 0;
int g_gapMs = 0;  // a pause after each pump while waiting: a game busy with its frame
bool g_reject = false;
int g_matchError = 1, g_matchAid = -1;
bool g_matchDone = false;
// Static storage, because onMatched hands this address to the library and packets can arrive
// during any later pump.
u8 g_recvBuf[2048];
// No command resets these two counters. recvcheck therefore counts from the start of the process,
// while each sendrel or fill numbers its messages from 0 again.
u32 g_received = 0, g_expect = 0;
bool g_recvBad = false;

using Clock = std::chrono::steady_clock;

// A match here has two players with aids 0 and 1, so the partner of 0 is 1 and the partner of 1 is
// 0.
int partnerAid() { return 1 - DWC_GetMyAID(); }

// The server is reported as aid 0 and the client as aid 1; a failed match leaves -1. The receive
// buffer is set only on success, since partnerAid needs an aid from an established match.
void onMatched(int error, BOOL, BOOL, BOOL isServer, int, void*) {
    g_matchError = error;
    g_matchAid = error == 0 ? (isServer ? 0 : 1) : -1;
    g_matchDone = true;
    if (error == 0) DWC_SetRecvBuffer(u8(partnerAid()), g_recvBuf, sizeof g_recvBuf);
}

int onEval(int, void*) { return g_reject ? 0 : 1; }

// Sequence numbers must come whole, once and in order.
void onRecv(u8, u8* buf, int size, void*) {
    u32 seq = 0;
    // A message too short to hold its sequence number marks the run bad and is not counted.
    if (size < 4) {
        g_recvBad = true;
        return;
    }
    std::memcpy(&seq, buf, 4);
    // Each payload byte depends on its place and on the number: for seq 300, byte 4 must be 304 &
    // 255 = 48. A damaged or shifted message fails here even if its number is right.
    for (int i = 4; i < size; i++) g_recvBad |= buf[i] != u8(seq + i);
    g_recvBad |= seq != g_expect;
    // The expectation follows the number just received, so later messages are judged against it;
    // g_recvBad stays set after the first mismatch.
    g_expect = seq + 1;
    g_received++;
}

// Builds the 64-byte message that onRecv checks. The number is copied in host byte order, and the
// receiver reads it back the same way.
bool sendSeq(u32 seq) {
    u8 p[64];
    std::memcpy(p, &seq, 4);
    for (int i = 4; i < int(sizeof p); i++) p[i] = u8(seq + i);
    return DWC_SendReliable(u8(partnerAid()), p, sizeof p) != 0;
}

// Pumps the library until done() holds or ms have passed. The condition is tested before each
// pump, so one that already holds costs nothing; with a gap set, the wait may overrun by about one
// gap.
template <class Done>
bool pumpUntil(Done done, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end) return false;
        DWC_ProcessFriendsMatch();
        if (g_gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_gapMs));
    }
    return true;
}

void pumpFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) DWC_ProcessFriendsMatch();
}

// Bit 0 says the friend is a buddy now, bit 1 that it was one before, so 3 means both. The wait
// command compares its FLAGS with this value.
u8 flagsOf(int slot) { return u8((DWC_IsBuddyFriendData(&g_friends[slot]) ? 1 : 0) | (DWC_WasBuddyFriendData(&g_friends[slot]) ? 2 : 0)); }

std::string friendLine(int slot) {
    char data[88] = {};
    int size = 0;
    const int presence = DWC_GetFriendStatusData(&g_friends[slot], data, &size);
    // The text part of a record is its first 64 bytes. Ending it here keeps the print out of the
    // friend code that follows at byte 64.
    data[63] = 0;
    std::ostringstream o;
    o << "friend " << slot << " " << int(flagsOf(slot)) << " " << presence << " " << size << " "
      << (size > 0 ? data : "-");
    return o.str();
}

}  // namespace

int main() {
    // Line buffering makes each answer reach a driver on the other end of a pipe as soon as the
    // line is complete.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DWC_Init(1, "peer", 0x50454552, nullptr, nullptr);
    DWC_CreateUserData(&g_user);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "service") {
            std::string hp;
            in >> hp;
            DWCHostSetService(hp.c_str());
            std::printf("ok\n");
        } else if (cmd == "silence") {  // the longest the service connection stays silent
            int ms = 0;
            in >> ms;
            DWCHostSetKeepAlive(ms);
            std::printf("ok\n");
        } else if (cmd == "login") {
            DWC_InitFriendsMatch(&g_user, 0, "000000", 0, 0, g_friends, 32);
            static const u16 kNoName[1] = {0};
            // Cleared before the call, so the wait below cannot end on the result of an earlier
            // login.
            g_loginDone = false;
            DWC_LoginAsync(kNoName, nullptr, [](int e, int p, void*) { g_loginError = e, g_profile = p, g_loginDone = true; },
                           nullptr);
            pumpUntil([] { return g_loginDone; });
            std::printf("login %d %d %llu\n", g_loginError, g_profile,
                        static_cast<unsigned long long>(DWC_CreateFriendKey(&g_user)));
        } else if (cmd == "code") {
            std::printf("%llu\n", static_cast<unsigned long long>(DWC_CreateFriendKey(&g_user)));
        } else if (cmd == "check") {
            unsigned long long code = 0;
            in >> code;
            std::printf("%d\n", DWC_CheckFriendKey(&g_user, code) ? 1 : 0);
        } else if (cmd == "add" || cmd == "del") {
            int slot = 0;
            // del is given without a code; the value then stays 0 and is not used.
            unsigned long long code = 0;
            in >> slot >> code;
            if (slot < 0 || slot >= 32) {
                std::printf("bad slot\n");
                continue;
            }
            if (cmd == "add") DWC_CreateFriendKeyToken(&g_friends[slot], code);
            else DWC_DeleteBuddyFriendData(&g_friends[slot]);
            std::printf("ok\n");
        } else if (cmd == "update") {
            g_updateDone = false;
            const BOOL sent = DWC_UpdateServersAsync(
                nullptr, [](int e, BOOL c, void*) { g_updateError = e, g_changed = c, g_updateDone = true; }, nullptr,
                nullptr, nullptr, nullptr, nullptr);
            // A refused call has no callback to wait for. Both a refusal and a timeout print -1 as
            // the error.
            if (sent) pumpUntil([] { return g_updateDone; });
            std::printf("update %d %d\n", sent && g_updateDone ? g_updateError : -1, g_changed ? 1 : 0);
        } else if (cmd == "status") {
            std::string text;
            unsigned long long target = 0;
            int withdrawn = 0;
            in >> text >> target >> withdrawn;
            // the game's own record: text, the friend code invited (big-endian), withdrawn flag
            u8 rec[88] = {};
            // At most 63 characters are copied into a zeroed record, so byte 63 stays 0 and ends
            // even the longest text.
            std::strncpy(reinterpret_cast<char*>(rec), text.c_str(), 63);
            // The highest byte goes first: i = 0 shifts by 56 into byte 64, i = 7 shifts by 0 into
            // byte 71.
            for (int i = 0; i < 8; i++) rec[64 + i] = u8(target >> (56 - 8 * i));
            rec[74] = withdrawn != 0 ? 1 : 0;
            DWC_SetOwnStatusData(rec, sizeof rec);
            pumpFor(100);
            std::printf("ok\n");
        } else if (cmd == "friend") {
            int slot = 0;
            in >> slot;
            // Takes in friend states that arrived while this process was blocked on standard
            // input.
            pumpFor(50);
            std::printf("%s\n", slot >= 0 && slot < 32 ? friendLine(slot).c_str() : "bad slot");
        } else if (cmd == "wait") {
            int slot = 0, flags = 0, presence = 0;
            in >> slot >> flags >> presence;
            if (slot < 0 || slot >= 32) {
                std::printf("bad slot\n");
                continue;
            }
            pumpFor(50);
            // Flags and presence must match in the same test. After five seconds the wait gives up
            // and the line is printed anyway, so the driver must compare it itself.
            pumpUntil([&] {
                int size = 0;
                char data[88];
                return flagsOf(slot) == flags && DWC_GetFriendStatusData(&g_friends[slot], data, &size) == presence;
            });
            std::printf("%s\n", friendLine(slot).c_str());
        } else if (cmd == "fault") {
            std::string f, err;
            in >> f;
            std::printf("%s\n", hostFaultParse(f, &err) ? "ok" : err.c_str());
        } else if (cmd == "keepalive") {
            unsigned ms = 0;
            in >> ms;
            DWC_SetConnectionKeepAliveTime(ms);
            std::printf("ok\n");
        } else if (cmd == "gap") {
            in >> g_gapMs;
            std::printf("ok\n");
        } else if (cmd == "reject") {
            int r = 0;
            in >> r;
            g_reject = r != 0;
            std::printf("ok\n");
        } else if (cmd == "search" || cmd == "friends") {
            std::string key;
            if (cmd == "search") in >> key >> g_rank;
            g_matchDone = false;
            DWC_SetUserRecvCallback(onRecv, nullptr);
            BOOL ok;
            if (cmd == "search") {
                DWC_AddMatchKeyInt(0, "USER_RANK", &g_rank);
                // The key becomes a filter on the matching string: key abc gives key_str='abc'.
                ok = DWC_ConnectToAnybodyAsync(2, 2, ("key_str='" + key + "'").c_str(), onMatched, nullptr, nullptr,
                                               nullptr, onEval, nullptr, nullptr, nullptr, nullptr);
            } else {
                ok = DWC_ConnectToFriendsAsync(2, nullptr, 32, 2, onMatched, nullptr, nullptr, nullptr, onEval, nullptr,
                                               nullptr, nullptr, nullptr);
            }
            if (!ok) {
                std::printf("matched -1 -1\n");
                continue;
            }
            // The timeout is an optional last word. With the line used up, the read leaves 15000
            // untouched; "friends 3000" waits three seconds.
            int wait = 15000;
            in >> wait;
            pumpUntil([] { return g_matchDone; }, wait);
            // -2 stands for no answer in time, apart from the errors the callback reports and from
            // the -1 of a refused start.
            std::printf("matched %d %d\n", g_matchDone ? g_matchError : -2, g_matchAid);
        } else if (cmd == "sendrel") {
            u32 n = 0, sent = 0;
            int ms = 60000;
            in >> n >> ms;
            const auto end = Clock::now() + std::chrono::milliseconds(ms);
            while (sent < n && Clock::now() < end) {
                // The count sent is also the next sequence number, so a refused send repeats the
                // same number. Pumping only when nothing can be sent lets the queue drain.
                if (DWC_IsSendableReliable(u8(partnerAid())) && sendSeq(sent)) sent++;
                else DWC_ProcessFriendsMatch();
            }
            std::printf("sent %u\n", sent);
        } else if (cmd == "recvcheck") {
            u32 n = 0;
            int ms = 60000;
            in >> n >> ms;
            pumpUntil([n] { return g_received >= n || g_recvBad; }, ms);
            pumpFor(200);  // nothing more, nothing twice
            std::printf("recv %u %s\n", g_received, g_recvBad ? "bad" : "ok");
        } else if (cmd == "fill") {
            u32 n = 0, sent = 0;
            in >> n;
            while (sent < n && DWC_IsSendableReliable(u8(partnerAid())) && sendSeq(sent)) sent++;
            pumpFor(100);
            const int sendable = DWC_IsSendableReliable(u8(partnerAid())) ? 1 : 0;
            // One more message after the fill, carrying the next number in order, shows whether a
            // send still succeeds once 100 ms have been pumped.
            const int next = sendSeq(sent) ? 1 : 0;
            std::printf("filled %u %d %d\n", sent, sendable, next);
        } else if (cmd == "waitsendable") {
            int ms = 0;
            in >> ms;
            const bool ok = pumpUntil([] { return DWC_IsSendableReliable(u8(partnerAid())) != 0; }, ms);
            std::printf("%d\n", ok ? 1 : 0);
        } else if (cmd == "valid") {
            pumpFor(20);
            std::printf("%d\n", DWC_IsValidAID(u8(partnerAid())) ? 1 : 0);
        } else if (cmd == "waitinvalid") {
            int ms = 0;
            in >> ms;
            // The printed time runs from the command until the partner's aid turns invalid; -1
            // means it stayed valid for the whole wait.
            const auto start = Clock::now();
            const bool ok = pumpUntil([] { return !DWC_IsValidAID(u8(partnerAid())); }, ms);
            const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            std::printf("%ld\n", ok ? took : -1L);
        } else if (cmd == "quit") {
            break;
        } else {
            std::printf("unknown %s\n", cmd.c_str());
        }
    }
    DWC_Shutdown();
    return 0;
}
