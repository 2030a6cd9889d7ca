// Save images: a whole valid image (two user records) edited by the input, then the boot's load
// check and what the game does with an accepted image: the current record made current, the slot
// summaries of the file screens, the move flags, the team's flags and the players' condition.
// The image reaches the check as the flash job wrote it into its buffer; the file itself is read
// by the flash stand-in, fuzzed apart from this (a whole image is 1.7 MB, too large an input).
#include <cstring>
#include <vector>

#include "app/savedata.h"
#include "app/savedata_master.h"
#include "app/work.h"
#include "platform/endian.h"
#include "platform/testing/fuzz.h"

namespace {

// Where edits land: the system block, and in each user record its head, names, players, bonds,
// team and move sets (the fields read as indexes or strings).
std::vector<u32> bases() {
    std::vector<u32> b = {0};
    for (u32 s = 0; s < SAVEDATA_SLOTS; s++)
        for (u32 f : {0x0u, 0x200u, 0xAD74u, 0x10E04u, 0x63F5Cu, 0x640ACu, 0x67764u}) b.push_back(SAVEDATA_SYS_SIZE + s * SAVEDATA_USR_SIZE + f);
    return b;
}

SAVEDATA& good() {
    static SAVEDATA* g = [] {
        static std::vector<u8> param(1799 * 4);
        be<s32> points(1500);
        std::memcpy(param.data() + 1798 * 4, &points, 4);
        app_wk.game_param = param.data();
        app_wk.game_param_num = s32(param.size() / 4);
        Savedata_InitSavedata();
        Savedata_InitUsrData("P", 0);
        for (int s = 0; s < 4; s += 2) Savedata_UpdateUsr(s);
        static SAVEDATA copy;
        copy = g_Savedata;
        return &copy;
    }();
    return *g;
}

}  // namespace

// Input: edits of [u8 base][u16 offset][u8 length][bytes].
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    static const std::vector<u32> kBases = bases();
    g_Savedata = good();
    u8* img = reinterpret_cast<u8*>(&g_Savedata);
    fuzz::Reader in(data, size);
    while (in.left() >= 4) {
        const u32 at = kBases[in.u8() % kBases.size()] + in.u16();
        u32 len = in.u8() % 33;
        for (u32 i = 0; i < len && in.left(); i++) {
            const u8 v = in.u8();
            if (at + i < SAVEDATA_SIZE) img[at + i] = v;
        }
    }
    fuzz::run([&] {
        if (Savedata_IsBroken(g_Savedata)) return;
        const int slot = g_Savedata.sys.cur_slot;
        if (g_Savedata.usr[slot].marker != 0) Savedata_SetUsr(slot);
        volatile size_t sink = 0;
        for (int s = 0; s < int(SAVEDATA_SLOTS); s++) {
            if (!Savedata_IsSavedataUse(s)) continue;
            sink = sink + std::strlen(Savedata_GetSavedata_UserName(s)) + std::strlen(Savedata_GetSavedata_TeamName(s));
            sink = sink + size_t(Savedata_GetSavedata_Emblem(s)) + size_t(Savedata_GetSavedata_FaceIcon(s));
            int y, mo, d, h, mi;
            Savedata_GetSavedata_Date(s, &y, &mo, &d, &h, &mi);
            Savedata_GetSavedata_PlayTime(s, &h, &mi);
        }
        for (int p = 0; p < int(SAVEDATA_PLAYERS); p++) Savedata_SetWazaEnableFlag_PlyID(p);
        Savedata_InitFlagSaveData(g_Savedata_Usr.team);
        Savedata_ChangePlayerCondition();
    });
    return 0;
}
