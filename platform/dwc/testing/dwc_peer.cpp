// dwc-peer: one game's online library driven line by line from standard input, for the tests that
// run two games against game-service. Each command prints one line.
//   service HOST:PORT | login | code | check CODE | add SLOT CODE | del SLOT | update |
//   status TEXT | friend SLOT | wait SLOT FLAGS PRESENCE | quit
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/dwc/dwc.h"

namespace {

DWCUserData g_user;
DWCFriendData g_friends[32];
int g_loginError = 1, g_profile = 0;
bool g_loginDone = false;
int g_updateError = -1;
BOOL g_changed = FALSE;
bool g_updateDone = false;

using Clock = std::chrono::steady_clock;

template <class Done>
bool pumpUntil(Done done, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (Clock::now() > end) return false;
        DWC_ProcessFriendsMatch();
    }
    return true;
}

void pumpFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) DWC_ProcessFriendsMatch();
}

u8 flagsOf(int slot) { return u8((DWC_IsBuddyFriendData(&g_friends[slot]) ? 1 : 0) | (DWC_WasBuddyFriendData(&g_friends[slot]) ? 2 : 0)); }

std::string friendLine(int slot) {
    char data[88] = {};
    int size = 0;
    const int presence = DWC_GetFriendStatusData(&g_friends[slot], data, &size);
    data[63] = 0;
    std::ostringstream o;
    o << "friend " << slot << " " << int(flagsOf(slot)) << " " << presence << " " << size << " "
      << (size > 0 ? data : "-");
    return o.str();
}

}  // namespace

int main() {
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
        } else if (cmd == "login") {
            DWC_InitFriendsMatch(&g_user, 0, "000000", 0, 0, g_friends, 32);
            static const u16 kNoName[1] = {0};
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
            if (sent) pumpUntil([] { return g_updateDone; });
            std::printf("update %d %d\n", sent && g_updateDone ? g_updateError : -1, g_changed ? 1 : 0);
        } else if (cmd == "status") {
            std::string text;
            in >> text;
            u8 rec[88] = {};
            std::strncpy(reinterpret_cast<char*>(rec), text.c_str(), 63);
            DWC_SetOwnStatusData(rec, sizeof rec);
            pumpFor(100);
            std::printf("ok\n");
        } else if (cmd == "friend") {
            int slot = 0;
            in >> slot;
            pumpFor(50);
            std::printf("%s\n", slot >= 0 && slot < 32 ? friendLine(slot).c_str() : "bad slot");
        } else if (cmd == "wait") {
            int slot = 0, flags = 0, presence = 0;
            in >> slot >> flags >> presence;
            if (slot < 0 || slot >= 32) {
                std::printf("bad slot\n");
                continue;
            }
            pumpUntil([&] {
                int size = 0;
                char data[88];
                return flagsOf(slot) == flags && DWC_GetFriendStatusData(&g_friends[slot], data, &size) == presence;
            });
            std::printf("%s\n", friendLine(slot).c_str());
        } else if (cmd == "quit") {
            break;
        } else {
            std::printf("unknown %s\n", cmd.c_str());
        }
    }
    DWC_Shutdown();
    return 0;
}
