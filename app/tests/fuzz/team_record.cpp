// Wii Remote team records: the input is what a remote's memory holds (the stand-in's file of
// channel 0), read by the remote memory task's load of every remote as the team-select screen
// starts it, each record checked by its version and check words and then by team select's own
// check before it may be offered.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/pad_mem.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "menu/MenuTeamSelectQX.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"
#include "platform/wpad/wpad.h"
#include "platform/wpad/wpad_host.h"

namespace {
const char16_t kTitle[] = u"Football Club";
}  // namespace

// Input: a flags byte (bit 0: the rest is the whole file as the stand-in stores it; otherwise the
// rest is the memory behind our own title), then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static u8* pool = [] {
        const std::string& root = fuzz::tempDir("rim");
        NANDHostSetRoot(root);
        std::filesystem::create_directories(root + "/wiiremote-memory");
        u8* p = static_cast<u8*>(klvMemGet(0x40000, 64, 1));
        if (!p) std::abort();
        return p;
    }();
    if (size < 1) return 0;
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + 0x40000;
    app_wk.gwork_sp = 32;
    WPADHostReset();
    for (int c = 0; c < 4; c++) {
        WPADHostState s;
        s.connected = c == 0;
        WPADHostSetState(c, s);
        app_wk.user_contype[c] = c == 0 ? 1 : -1;
    }
    klvwk.frame_step = 32;
    std::memset(&klvwk.pad[0], 0, sizeof klvwk.pad[0]);

    std::vector<u8> file;
    if (data[0] & 1) {
        file.assign(data + 1, data + size);
    } else {
        file.assign(4 + 64 + WPAD_GAMEDATA_SIZE, 0);
        std::memcpy(file.data(), "WRGD", 4);
        for (int i = 0; kTitle[i]; i++) put_be16(file.data() + 4 + 2 * i, u16(kTitle[i]));
        std::memcpy(file.data() + 68, data + 1, std::min<size_t>(size - 1, WPAD_GAMEDATA_SIZE));
    }
    std::ofstream(WPADHostGameDataPath(0), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    fuzz::run([&] {
        Padmemtask_Init();
        static u8 all[4 * SAVEDATA_RIM_SIZE];
        std::memset(all, 0, sizeof all);
        Padmemtask_StartLoadAll(all);
        for (int i = 0; i < 600 && Padmemtask_Exec(); i++) OSHostPoll();
        if (Padmemtask_GetExistResult() & 1) {
            // Accepted: the record is a whole, checked team.
            const SAVEDATA_RIM* rim = reinterpret_cast<const SAVEDATA_RIM*>(all);
            if (!PADMEM_IsValid(rim, true)) std::abort();
            if (TEAMSELECT_QX::ChkOrgTeam(rim)) {
                const int e = reinterpret_cast<const RIM_TEAM*>(rim->team)->emblem;
                if (e < 0 || e >= TSQX_TEAM_IDS || e >= app_wk.team_pic_num) std::abort();
            }
        }
        Padmemtask_Term();
    });
    return 0;
}
