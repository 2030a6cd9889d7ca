// Shared start-up of the sound tests: heaps, the sample disc's sound archive, the sound layer.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_sound.h"
#include "library/wii_thread.h"
#include "platform/ax/ax_host.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/os/os.h"
#include "platform/testing/test_tree.h"

namespace sndtest {

inline void startSound() {
    static bool once = false;
    if (once) return;  // the layer is set up once per program, as at boot
    once = true;
    OSInit();
    if (!klvsys.mem1_heap) {
        ASSERT_EQ(klvInitMem(), 1);
    }
    wiiInitMutex();
    DVDHostSetRoot(std::string(GAME_BINARY_DIR) + "/disc");
    DVDInit();
    for (u16& v : klvwk.volume) v = 1000;
    klvSndInit();
    wiiSndLoadGroup("GRP_01");
    ASSERT_TRUE(klvwk.flag & KLV_FLAG_SND_INIT);
}

inline void retraces(int n) {
    for (int i = 0; i < n; i++) AXHostRetrace(16683);
}

// Stops everything the layer holds and empties the log.
inline void quiet() {
    for (int ch = 0; ch < 2; ch++) klvBgmStop(ch);
    for (int ch = 0; ch < 6; ch++) klvVceStop(ch);
    for (auto& h : g_Snd.se) h.Stop(0);
    klvSndAnmStop();
    retraces(20);
    for (int n = 0; n < 3; n++)
        if (auto* p = wiiSndGetPlayer(n)) p->StopAllSound(0);
    retraces(1);
    nw4r::snd::SndHostClearLog();
    for (u16& v : klvwk.volume) v = 1000;
    wiiwk.reset_last = 0;
}

inline std::vector<nw4r::snd::SndLogEntry> ops(char op) {
    std::vector<nw4r::snd::SndLogEntry> out;
    for (const auto& e : nw4r::snd::SndHostLog())
        if (e.op == op) out.push_back(e);
    return out;
}

inline int id(const char* label) { return wiiSndGetNameToID(label); }

}  // namespace sndtest
