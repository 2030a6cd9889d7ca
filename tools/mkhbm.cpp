// mkhbm DIR: the HOME button menu's data files of our overlay (platform/hbm/hbm.h) into DIR: a
// layout per console language, and the sound, speaker, message and configuration files it loads.
#include <cstdio>
#include <string>

#include "tools/lib/tool_io.h"

namespace {
struct Layout {
    const char* file;
    const char* text[4];  // title, return, Wii Menu, reset
};
const Layout kLayouts[] = {
    {"homeBtn.arc", {"HOME MENU", "MODORU", "WII MENU", "RISETTO"}},
    {"homeBtn_ENG.arc", {"HOME MENU", "CLOSE", "WII MENU", "RESET"}},
    {"homeBtn_GER.arc", {"HOME-MENUE", "ZURUECK", "WII-MENUE", "NEUSTART"}},
    {"homeBtn_FRA.arc", {"MENU HOME", "RETOUR", "MENU WII", "REDEMARRER"}},
    {"homeBtn_SPA.arc", {"MENU HOME", "VOLVER", "MENU WII", "REINICIAR"}},
    {"homeBtn_ITA.arc", {"MENU HOME", "INDIETRO", "MENU WII", "RIAVVIA"}},
    {"homeBtn_NED.arc", {"HOME-MENU", "TERUG", "WII-MENU", "RESET"}},
    {"homeBtn_CHN.arc", {"HOME MENU", "FANHUI", "WII MENU", "CHONGZHI"}},
    {"homeBtn_KOR.arc", {"HOME MENU", "DOLAGAGI", "WII MENU", "RISET"}},
};

bool put(const std::string& path, const std::string& s) {
    if (toolWriteFile(path, reinterpret_cast<const u8*>(s.data()), s.size())) return true;
    std::fprintf(stderr, "mkhbm: cannot write %s\n", path.c_str());
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkhbm DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const Layout& l : kLayouts) {
        std::string s = "KHBM 1\n";
        for (const char* t : l.text) s += std::string(t) + "\n";
        if (!put(dir + "/" + l.file, s)) return 1;
    }
    // The overlay plays no sounds of its own and reads no messages or settings: small marker files.
    if (!put(dir + "/HomeButtonSe.arc", "KHBM sound 1\n") || !put(dir + "/SpeakerSe.arc", "KHBM speaker 1\n") ||
        !put(dir + "/home.csv", "KHBM messages 1\n") || !put(dir + "/config.txt", "KHBM config 1\n"))
        return 1;
    return 0;
}
