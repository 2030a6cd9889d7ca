// mkpassword: the options' password table from its readable source.
//   mkpassword SOURCE OUT
// Source: eight lines "WORD PLAYER" ('#' starts a comment); a word is 1 to 16 printable ASCII
// characters, a player id 0-411. The words are stored through the game's own scrambling.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "menu/SettingPassword.h"
#include "platform/endian.h"
#include "tools/lib/tool_io.h"

int main(int argc, char** argv) {
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: mkpassword SOURCE OUT\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkpassword SOURCE OUT\n");
        return 2;
    }
    std::vector<u8> in;
    if (!toolReadFile(argv[1], in)) {
        std::fprintf(stderr, "mkpassword: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<u8> out(SETTING_PASSWORD_FILE, 0);
    std::istringstream text(std::string(in.begin(), in.end()));
    int n = 0, line = 0;
    for (std::string l; std::getline(text, l);) {
        line++;
        if (const size_t h = l.find('#'); h != std::string::npos) l.resize(h);
        std::istringstream w(l);
        std::string word;
        long player = -1;
        if (!(w >> word)) continue;
        std::string rest;
        if (!(w >> player) || (w >> rest) || player < 0 || player > 411 || word.size() > SETTING_PASSWORD_LEN ||
            n >= SETTING_PASSWORDS) {
            std::fprintf(stderr, "mkpassword: %s:%d: want WORD (1-16 characters) PLAYER (0-411), eight lines\n", argv[1], line);
            return 1;
        }
        SettingPassword_Scramble(word.c_str(), &out[size_t(n) * SETTING_PASSWORD_SLOT]);
        put_be32(&out[SETTING_PASSWORDS * SETTING_PASSWORD_SLOT + 4 * size_t(n)], u32(player));
        n++;
    }
    if (n != SETTING_PASSWORDS) {
        std::fprintf(stderr, "mkpassword: %s: %d words, want %d\n", argv[1], n, SETTING_PASSWORDS);
        return 1;
    }
    if (!toolWriteFile(argv[2], out)) {
        std::fprintf(stderr, "mkpassword: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
