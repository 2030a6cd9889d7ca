// The options' password table: eight 18-byte slots holding scrambled 16-byte words and the eight
// players they unlock. The scrambling is shared by the game and the tool that writes the table, so
// the two cannot differ.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/types.h"

constexpr int SETTING_PASSWORDS = 8;
constexpr int SETTING_PASSWORD_LEN = 16;
constexpr int SETTING_PASSWORD_SLOT = 18;
// The file: the eight slots, then the eight player ids (big-endian 32-bit).
constexpr size_t SETTING_PASSWORD_FILE = SETTING_PASSWORDS * SETTING_PASSWORD_SLOT + SETTING_PASSWORDS * 4;
constexpr int SETTING_PASSWORD_LABEL = 40141;

// The fixed transform of a word's first 16 bytes (shorter words count zero-padded): each byte is
// mixed with its place and the byte before it, so equal words give equal slots and nothing else.
inline void SettingPassword_Scramble(const char* word, u8 out[SETTING_PASSWORD_LEN]) {
    u8 in[SETTING_PASSWORD_LEN] = {};
    const size_t n = word != nullptr ? strnlen(word, SETTING_PASSWORD_LEN) : 0;
    std::memcpy(in, word, n);
    u8 prev = 0x5A;
    for (int i = 0; i < SETTING_PASSWORD_LEN; i++) {
        const u8 b = u8(in[i] ^ u8(0xA7 + 13 * i) ^ prev);
        out[i] = u8((b << 3) | (b >> 5));
        prev = out[i];
    }
}

struct SETTING_PASSWORD_TABLE {
    u8 slot[SETTING_PASSWORDS][SETTING_PASSWORD_SLOT];
    s32 player[SETTING_PASSWORDS];
};

// Reads the file; false for a file of another size or a player id outside 0-411.
bool SettingPassword_Read(const u8* data, size_t size, SETTING_PASSWORD_TABLE* out);
// The slot a typed word matches, -1 none.
int SettingPassword_Find(const SETTING_PASSWORD_TABLE& table, const char* word);
