// The friend roster: identity, up to 32 friends, their published names, faces and invitations.
#include <cstdio>
#include <cstring>

#include "library/wii_debug.h"
#include "wifi/wifi_manager.h"

namespace {

// Builds the number most significant byte first, so eight bytes ending in 01 02 with zeros before
// them give 0x102 = 258.
u64 code_at(const u8* p) {
    u64 v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | p[i];
    return v;
}

bool sjis_lead(u8 c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A friend's text as a nickname: at most 63 bytes, and no text codes ('#' becomes the full-width
// sign), so a friend cannot restyle or break what the menus draw.
void safe_name(const char* text, char* out, size_t size) {
    // n counts bytes written, and one is always held back for the terminator. A pair needs n + 3
    // <= size: with size 64 it still fits at n = 61, while at n = 62 the text ends rather than
    // being cut inside a character.
    size_t n = 0;
    for (size_t i = 0; text[i] && n + 1 < size;) {
        const u8 c = u8(text[i]);
        if (sjis_lead(c) && text[i + 1]) {
            if (n + 3 > size) break;
            out[n++] = text[i++];
            out[n++] = text[i++];
        } else if (c == '#') {
            if (n + 3 > size) break;
            out[n++] = char(0x81);
            out[n++] = char(0x94);
            i++;
        } else {
            out[n++] = text[i++];
        }
    }
    out[n] = 0;
}

}  // namespace

namespace wifi {

void CUserData::InitUserData() {
    // A valid identity keeps its friends. A new one wipes them, and its own dirty mark makes
    // ChkDirtyFlag report true although the library's flag was just cleared.
    if (DWC_CheckUserData(&user)) {
        DWC_ReportUserData(&user);
        dirty = 0;
    } else {
        DWC_CreateUserData(&user);
        DWC_ClearDirtyFlag(&user);
        std::memset(friends, 0, sizeof friends);
        dirty = 1;
    }
}

bool CUserData::ChkDirtyFlag() { return DWC_CheckDirtyFlag(&user) || dirty != 0; }

void CUserData::Save() {
    // Both marks are cleared before the copy, so the saved user data does not carry a pending
    // change.
    DWC_ClearDirtyFlag(&user);
    dirty = 0;
    std::memcpy(save_user, &user, sizeof user);
    std::memcpy(save_friends, friends, sizeof friends);
}

u64 CUserData::GetMyFriendCodeInit() {
    const u64 code = DWC_CreateFriendKey(&user);
    svdt->my_code = code;
    return code;
}

void CUserData::requestUpdate() {
    // The outcome arrives later through the callbacks, which get this object as their parameter,
    // so it must outlive the request.
    if (!DWC_UpdateServersAsync(nullptr, updateServersCallback, this, friendStatusCallback, this,
                                deleteFriendCallback, this))
        cprintf("DWC_UpdateServersAsync() call Failed\n");
}

// Returns 0 when added, -1 for an invalid code, -2 for no usable slot, -3 while the library
// forbids changes, -4 for a duplicate and -5 for the player's own code. A negative slot means the
// first free one.
int CUserData::_AddFriend(int slot, u64 code) {
    if (!DWC_CheckFriendKey(&user, code)) {
        cprintf("invalid friend code\n");
        return -1;
    }
    if (code == GetMyFriendCode()) return -5;
    if (slot < 0) {
        for (slot = 0; slot < 32 && DWC_IsValidFriendData(&friends[slot]); slot++) {}
        if (slot == 32) {
            cprintf("Too many friends:)\n");
            return -2;
        }
    } else {
        if (slot >= 32) return -2;
        GetFriendStat(slot);
    }
    if (!DWC_CanChangeFriendList()) return -3;
    DWCFriendData token;
    DWC_CreateFriendKeyToken(&token, code);
    // The target slot is compared too, so entering a friend's code again over the same slot gives
    // -4.
    for (int i = 0; i < 32; i++)
        if (DWC_IsEqualFriendData(&friends[i], &token) || svdt->friends[i].code == code) return -4;
    friends[slot] = token;
    USER_SVDT_FRIEND& e = svdt->friends[slot];
    e.code = code;
    e.face = 0xFF;
    // Until a name arrives, the last twelve digits of the code stand in, zero-padded: code 42
    // shows as 000000000042.
    std::snprintf(e.nickname, sizeof e.nickname, "%012llu", static_cast<unsigned long long>(code % 1000000000000ull));
    if (is_wifi_connect()) requestUpdate();
    dirty = 1;
    return 0;
}

int CUserData::DelFriend(int slot) {
    if (slot < 0 || slot >= 32 || !DWC_CanChangeFriendList()) return 0;
    DWC_DeleteBuddyFriendData(&friends[slot]);
    // Code 0 takes the slot out of the code comparison in _AddFriend.
    svdt->friends[slot].code = 0;
    std::memset(svdt->friends[slot].nickname, 0, sizeof svdt->friends[slot].nickname);
    if (is_wifi_connect()) requestUpdate();
    dirty = 1;
    return 1;
}

void CUserData::UpdateRequest() {
    if (is_wifi_connect()) requestUpdate();
}

// Returns -1 for an empty slot, -5 when the buddy tests fail, -2 when this friend invites the
// player, -3 when the invitation is withdrawn or goes to someone else, otherwise the library's
// status.
int CUserData::GetFriendStat(int slot) {
    if (slot < 0 || slot >= 32 || !DWC_IsValidFriendData(&friends[slot])) return -1;
    u8 rec[88] = {};
    int size = 0;
    const int status = DWC_GetFriendStatusData(&friends[slot], reinterpret_cast<char*>(rec), &size);
    if (!DWC_IsBuddyFriendData(&friends[slot]) || DWC_WasBuddyFriendData(&friends[slot])) return -5;
    if (size == -1) return status;
    rec[63] = 0;  // the text ends inside its field whatever the friend sent
    const char* text = reinterpret_cast<const char*>(rec);
    USER_SVDT_FRIEND& e = svdt->friends[slot];
    if (text[0] != 0) {
        // A lone underscore leaves the stored name alone, but the face is still taken.
        if (std::strcmp(text, "_") != 0) {
            char name[sizeof e.nickname];
            safe_name(text, name, sizeof name);
            if (std::strcmp(name, e.nickname) != 0) {
                std::memcpy(e.nickname, name, sizeof name);
                dirty = 1;
            }
        }
        e.face = rec[73];
    }
    // The record holds the name in bytes 0 to 63, the invited player's code in 64 to 71, the face
    // in 73 and the withdrawn mark in 74.
    const u64 target = code_at(rec + 64);
    const bool withdrawn = rec[74] != 0;
    if (target != 0 && target == GetMyFriendCode()) return withdrawn ? -3 : -2;
    if (target != 0 && !withdrawn) return -3;
    return status;
}

void CUserData::updateServersCallback(int error, BOOL changed, void* param) {
    CUserData* r = static_cast<CUserData*>(param);
    if (error != 0) {
        cprintf("Error\n");
        return;
    }
    cprintf("Update Servers succeeded.\n");
    if (changed) r->dirty = 1;
}

void CUserData::friendStatusCallback(int, u8, const char*, void*) {}

void CUserData::deleteFriendCallback(int deleted, int same, void* param) {
    DWC_Printf(0, "friend[%d] was deleted (equal friend[%d]).\n", deleted, same);
    // The library changed the list itself here, outside DelFriend, so the roster has to be marked
    // for saving.
    static_cast<CUserData*>(param)->dirty = 1;
}

}  // namespace wifi
