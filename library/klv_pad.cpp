// Edges, auto-repeat, stick directions and history of the pad records.
#include "library/klv_pad.h"

#include <cmath>
#include <cstring>

#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_pad.h"
#include "platform/host/options.h"
#include "platform/host/present.h"
#include "platform/os/os.h"

KLV_PAD_WORK* g_pPad_wk = nullptr;

namespace {

constexpr f32 PI = 3.14159265358979323846f;
constexpr u32 BUILD_GC = 0x800;

// One bit's repeat: a pulse on the press, one when the delay is reached, then one per interval.
u32 repeatBits(u32 held, u32 pressed, u32* timer, u32* thresh, u32 step) {
    const u32 delay = (u32)klvwk.pad_rep_delay;
    const u32 interval = (u32)klvwk.pad_rep_interval;
    u32 rep = 0;
    for (int b = 0; b < 32; b++) {
        u32 bit = 1u << b;
        if (pressed & bit) {
            rep |= bit;
            timer[b] = 0;
            thresh[b] = delay;
        } else if (held & bit) {
            timer[b] += step;
            while (timer[b] >= thresh[b]) {
                rep |= bit;
                // Keeps the numbers small on a button held for a long time.
                if (thresh[b] > delay + 10 * interval) {
                    timer[b] -= 10 * interval;
                    thresh[b] -= 10 * interval;
                }
                thresh[b] += interval;
                if (interval == 0) break;  // a zero interval would never catch up
            }
        }
    }
    return rep;
}

// Step 1: the held word of the slot and a cleared stick word.
u32 subRead(int slot, KLV_PAD& pad) {
    pad.stick_held = 0;
    return slot < KLV_PAD_WII_MAX ? wiiConInput(slot) : pad.held;
}

// Step 2: the direction pad drives the left stick.
void subDpadStick(KLV_PAD& pad, u32 held) {
    if ((klvwk.flag & KLV_FLAG_NO_DPAD_STICK) == 0 && pad.kind >= PAD_KIND_WII &&
        pad.kind <= PAD_KIND_GC && (held & PAD_DIRS) != 0 && pad.no_dpad_stick == 0) {
        pad.l_ang = pad_dig2ana(held);
        pad.l_mag = 128.0f;
    }
}

// Step 4: held and pressed words.
void subEdges(int slot, KLV_PAD& pad, u32 held) {
    pad.held = held;
    pad.pressed = held & ~g_pPad_wk->old_held[slot];
    g_pPad_wk->old_held[slot] = held;
    pad.stick_pressed = pad.stick_held & ~g_pPad_wk->old_stick[slot];
    g_pPad_wk->old_stick[slot] = pad.stick_held;
}

// Step 6: the history ring.
void subHistory(KLV_PAD& pad) {
    pad.hist_index = (pad.hist_index + 1) % KLV_PAD_HIST_MAX;
    KLV_PAD_HIST& h = pad.hist[pad.hist_index];
    h.held = pad.held | pad.stick_held;
    h.pressed = pad.pressed | pad.stick_pressed;
    h.step = (u16)klvwk.frame_step;
    if (pad.hist_count < KLV_PAD_HIST_MAX) pad.hist_count++;
}

}  // namespace

void klvPadInit() {
    g_pPad_wk = (KLV_PAD_WORK*)klvMemGet(sizeof(KLV_PAD_WORK), 16, 0);
    if (!g_pPad_wk) sys_err_prt("FAILED klv_pad:%d Lines", 66);
    std::memset(g_pPad_wk, 0, sizeof(KLV_PAD_WORK));
    klvwk.pad_rep_delay = 416;
    klvwk.pad_rep_interval = 128;
}

void klvPadInput() {
    for (int slot = 0; slot < klvwk.pad_count && slot < KLV_PAD_WII_MAX; slot++) klvPadInput_sub(slot);
    for (int slot = klvwk.pad_count < 0 ? 0 : klvwk.pad_count; slot < KLV_PAD_MAX; slot++)
        klvwk.pad[slot].kind = PAD_KIND_NONE;
    if (klv_init_flag & BUILD_GC) {
        gcPadRead();
        for (int slot = KLV_PAD_WII_MAX; slot < KLV_PAD_MAX; slot++) klvPadInput_sub(slot);
    }
    // One line per presented frame, numbered as the input script, shots and faults number them;
    // the start-up read (before the first frame's logic) is not a frame.
    if (hostOptions().tracePads && klvwk.frame_count > 0) {
        const KLV_PAD* p = klvwk.pad;
        OSReport("pads %d: %d %x %x %x %x | %d %x %x %x %x | %d %x %x | %d %x %x\n", hostFrame(),
                 p[0].kind, p[0].held, p[0].pressed, p[0].repeat, p[0].stick_held, p[1].kind, p[1].held,
                 p[1].pressed, p[1].repeat, p[1].stick_held, p[2].kind, p[2].held, p[2].pressed, p[3].kind,
                 p[3].held, p[3].pressed);
    }
}

void klvPadInput_sub(int slot) {
    KLV_PAD& pad = klvwk.pad[slot];
    u32 held = subRead(slot, pad);
    subDpadStick(pad, held);
    pad.stick_held = set_anadig(pad.l_mag, pad.l_ang);
    subEdges(slot, pad, held);
    u32 step = (u32)klvwk.frame_step;
    pad.repeat = repeatBits(pad.held, pad.pressed, g_pPad_wk->btn_timer[slot],
                            g_pPad_wk->btn_thresh[slot], step);
    pad.stick_repeat = repeatBits(pad.stick_held, pad.stick_pressed, g_pPad_wk->stick_timer[slot],
                                  g_pPad_wk->stick_thresh[slot], step);
    subHistory(pad);
}

f32 pad_dig2ana(u32 word) {
    if (word & PAD_RIGHT) {
        if (word & PAD_DOWN) return -PI / 4;
        if (word & PAD_UP) return PI / 4;
        return 0.0f;
    }
    if (word & PAD_LEFT) {
        if (word & PAD_DOWN) return -3 * PI / 4;
        if (word & PAD_UP) return 3 * PI / 4;
        return PI;
    }
    if (word & PAD_DOWN) return -PI / 2;
    if (word & PAD_UP) return PI / 2;
    return 0.0f;
}

u32 set_anadig(f32 magnitude, f32 angle) {
    if (!(magnitude > 100.0f)) return 0;
    f32 a = angle;
    if (a < 0) a += 2 * PI;
    f32 deg = a * (180.0f / PI);
    // Boundaries belong to the upper sector; tiny float error at 60, 120... would move a
    // stick that sits exactly on a boundary, so compare in whole-degree steps with a margin.
    auto at = [&](f32 edge) { return deg >= edge - 1e-4f; };
    if (!at(30)) return PAD_RIGHT;
    if (!at(60)) return PAD_RIGHT | PAD_UP;
    if (!at(120)) return PAD_UP;
    if (!at(150)) return PAD_UP | PAD_LEFT;
    if (!at(210)) return PAD_LEFT;
    if (!at(240)) return PAD_LEFT | PAD_DOWN;
    if (!at(300)) return PAD_DOWN;
    if (!at(330)) return PAD_DOWN | PAD_RIGHT;
    return PAD_RIGHT;
}
