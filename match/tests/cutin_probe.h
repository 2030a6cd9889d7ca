// The cut-in component made for a suite that starts cut-ins: its work, players, stacks and records
// in a work pool of the probe's own, every slot an animation of one part (2 frames unless chosen).
// What a start did is read from the records it filled, the stacks it pushed and the GUI's bits.
#pragma once
#include <gtest/gtest.h>

#include "app/task.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/tests/lib_testing.h"
#include "library/wii_memory.h"
#include "match/gui.h"
#include "match/gui_cutin.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "library/klv_tex.h"
#include "ui/tests/ssad_testing.h"

namespace cutintest {

class CutinProbe {
public:
    // A fresh component: the pool rewound, the GUI state only initialised.
    void start() {
        static u8* pool = [] {
            // the heaps, and the texture pages the starts reserve and free
            if (klvsys.mem1_heap == nullptr) libtest::start2D(kPages, 0x100000);
            return static_cast<u8*>(klvMemGet(kPool, 64, 0));
        }();
        ASSERT_NE(pool, nullptr);
        app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
        app_wk.gwork_end = app_wk.gwork_base + kPool;
        app_wk.gwork_sp = 32;
        GUI::g_Work.state = GUI_ST_CUTIN_INIT;
        CUTIN::Create();
        ASSERT_NE(CUTIN::gpCutIn_Work, nullptr);
        load_all();
    }
    // Every slot's animation lasts this many frames.
    void frames(u32 n) {
        anim = ssadtest::Ssad(n, 2).part(1, 0, -1).part(0, 0, -1, {0, 0, 16, 16}).b;
        if (CUTIN::gpCutIn_Work != nullptr) load_all();
    }
    void stop() {
        CUTIN::gpCutIn_Work = nullptr;
        GUI::g_Work.state = 0;
    }

    static const CUTIN::CSetCallback& rec(int n) { return *CUTIN::gpCutIn_Work->callback[n]; }
    static bool showing() { return (GUI::g_Work.state & GUI_ST_CUTIN_SHOW) != 0; }
    static bool main_busy() { return !CUTIN::gpCutIn_Work->task->IsEmpty(); }
    static bool whisper_busy(int side) { return !CUTIN::gpCutIn_Work->whisper[side]->IsEmpty(); }
    // Nothing started: no sequence anywhere and the bit clear.
    static bool idle() { return !showing() && !main_busy() && !whisper_busy(0) && !whisper_busy(1); }

private:
    void load_all() {
        for (int i = 0; i < CUTIN::SLOT_NUM; i++) CUTIN::gpCutIn_Work->player->SSA_load_data(i, anim.data(), int(anim.size()));
        CUTIN::gpCutIn_Work->overlay->SSA_load_data(0, anim.data(), int(anim.size()));
    }
    static constexpr u32 kPool = 0x40000;
    static constexpr s16 kPages = 422;
    std::vector<u8> anim = ssadtest::Ssad(2, 2).part(1, 0, -1).part(0, 0, -1, {0, 0, 16, 16}).b;
};

}  // namespace cutintest
