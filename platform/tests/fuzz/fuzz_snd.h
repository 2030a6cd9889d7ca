// Harness side of the sound stand-in: a disc root of the harness's own and the sound system, once
// per process.
#pragma once
#include <string>

#include "platform/ax/ax_host.h"
#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_host.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/testing/fuzz.h"

namespace fuzz {

inline const std::string& startSoundDisc(const char* name) {
    start();
    static bool done = false;
    const std::string& root = tempDir(name);
    if (!done) {
        done = true;
        DVDHostSetRoot(root);
        DVDHostSetLatency(0);
        DVDInit();
        AXHostReset();
        nw4r::snd::SndHostReset();
        nw4r::snd::SoundSystem::InitSoundSystem(2, 1);
    }
    return root;
}

}  // namespace fuzz
