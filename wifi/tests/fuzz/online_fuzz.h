// What the match connection's harnesses share: an online manager connected to AID 1 inside the
// match program, its lock-step record in the phase the input's first byte names.
#pragma once
#include "app/mchg.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_thread.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

namespace fuzz {

inline wifi::CMatch* startOnline() {
    startHeaps();
    static bool done = false;
    if (!done) {
        done = true;
        wiiInitMutex();
        Savedata_InitSavedata();
        wifi_create();
    }
    app_wk.wifi_flag = 0x3;
    app_wk.team_info_num = 21;
    cur_maph = 3;
    wifi::CMatch* m = &gp_wifi->match;
    m->own_aid = 0;
    m->user_info[0].connect = -1;
    m->user_info[1].connect = 1;
    m->hosts = 2;
    m->ClearQueues();
    // each input starts without a split transfer under way
    m->division[0].Clear();
    m->division[1].Clear();
    return m;
}

inline void setPhase(u8 b) {
    wifi::SYNC_MATCH_INFO* i = wifi::MatchInfo();
    i->phase = s8(b & 15);
    i->next_phase = -1;
}

}  // namespace fuzz
