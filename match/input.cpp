// Match button input.
#include "match/input.h"

#include <cstring>

#include "app/work.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "match/matchinfo.h"

// Turns pad state into one button record per user each frame and answers whether an assigned
// action fires. BTNLoopTop packs the local users' pads into key records, passes them through
// save_key_data and load_key_data when is_wifi_key says so, and unpacks all eight, taking the
// edges from the previous frame's records. BTNGetAssign tests an action's word against the result,
// or against a pad directly when live. BTNLoopEnd has to follow the frame's queries, because it
// overwrites the history that releases and the next edges are measured against.
BTN_WORK gBtnWork[BTN_USER_NUM];
BTN_WORK gBefWork[BTN_USER_NUM];
u16 gBtnHist[BTN_USER_NUM][3];

// Per action, per controller kind 0-3: mode in the top 4 bits (0x8 pressed, 0x4 released,
// 0x2 shake, 0x1 pressed or direction pressed, 0 held), button or direction mask below.
const u32 btn_assign[BTN_ASSIGN_NUM][4] = {
    {0x40008000, 0x40000010, 0x40000020, 0x40000010},  // 0
    {0x40008000, 0x40000010, 0x40000020, 0x40000010},  // 1
    {0x00004000, 0x00000020, 0x00000040, 0x00000020},  // 2
    {0x40001000, 0x40000f00, 0x40000010, 0x40000080},  // 3
    {0x80008000, 0x80000010, 0x80000020, 0x80000010},  // 4
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 5
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 6
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 7
    {0x80008000, 0x80000010, 0x80000020, 0x80000010},  // 8
    {0x80000010, 0x80010000, 0x80000004, 0x80000004},  // 9
    {0x20000000, 0x20000000, 0x80000080, 0x80000040},  // 10
    {0x10000800, 0x10000800, 0x10000800, 0x10000800},  // 11
    {0x10000400, 0x10000400, 0x10000400, 0x10000400},  // 12
    {0x8000c030, 0x80030030, 0x800000f0, 0x80000010},  // 13
    {0x8000c030, 0x80030030, 0x800000f0, 0x80000010},  // 14
    {0x80008000, 0x80000010, 0x80000020, 0x80000010},  // 15
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 16
    {0x40001000, 0x40000f00, 0x40000010, 0x40000080},  // 17
    {0x20000000, 0x20000000, 0x80000080, 0x80000040},  // 18
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 19
    {0x20000000, 0x20000000, 0x80000080, 0x80000040},  // 20
    {0x40001000, 0x40000f00, 0x40000010, 0x40000080},  // 21
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 22
    {0x00004000, 0x00000020, 0x00000040, 0x00000020},  // 23
    {0x40004000, 0x40000020, 0x40000040, 0x40000020},  // 24
    {0x80008000, 0x80000010, 0x80000020, 0x80000010},  // 25
    {0x00008000, 0x00000010, 0x00000020, 0x00000010},  // 26
    {0x20000000, 0x20000000, 0x80000080, 0x80000040},  // 27
    {0x00000020, 0x00020000, 0x00000002, 0x00000002},  // 28
    {0x80000010, 0x80010000, 0x80000004, 0x80000004},  // 29
    {0x40001000, 0x40000f00, 0x40000010, 0x40000080},  // 30
    {0x80001000, 0x80000f00, 0x80000010, 0x80000080},  // 31
    {0x00001000, 0x00000f00, 0x00000010, 0x00000080},  // 32
    {0x80008000, 0x80000010, 0x80000020, 0x80000010},  // 33
    {0x80004000, 0x80000020, 0x80000040, 0x80000020},  // 34
    {0x80008000, 0x80000010, 0x80000020, 0x80000010},  // 35
};

namespace {

constexpr f32 TWO_PI = 6.2831854f;
// The library's sticks run 0-128 with a dead zone of 100; the match keeps 0-10.
constexpr f32 PAD_MAG_SCALE = 128.0f / 10.0f;

}  // namespace

// Divides by 12.8, so a full 128 becomes 10 and 64 becomes 5.
f32 BTNPadMagnitude(f32 pad_magnitude) { return pad_magnitude / PAD_MAG_SCALE; }

BTN_WORK* BTNWork(int user) { return (user >= 0 && user < BTN_USER_NUM) ? &gBtnWork[user] : nullptr; }

void BTNPackKey(wifi::KEY_DATA* key, s8 kind, f32 magnitude, f32 value, u32 held, f32 angle) {
    key->kind = kind;
    key->magnitude = magnitude > 10.0f ? s8(100) : s8(magnitude * 10.0f);
    // Clamped before the cast, since converting a float outside the target's range is undefined.
    key->value = s8(value > 127.0f ? 127.0f : (value < -128.0f ? -128.0f : value));
    key->btn_hi = u8(held >> 16);
    key->btn = u16(held);
    key->angle = s16(angle * 360.0f / TWO_PI);
}

// An edge is a bit set now and clear in before: held 0x30 after 0x10 gives pressed 0x20.
void BTNUnpackKey(const wifi::KEY_DATA* key, const BTN_WORK* before, BTN_WORK* out) {
    out->kind = key->kind;
    out->magnitude = 0.1f * f32(key->magnitude);
    out->angle = TWO_PI * f32(s16(key->angle)) / 360.0f;
    out->value = f32(u8(key->value));
    // set_anadig works on the library's stick scale, so the magnitude is multiplied back first:
    // 7.2 becomes 92.16.
    out->dir = set_anadig(out->magnitude * PAD_MAG_SCALE, out->angle);
    out->dir_pressed = out->dir & ~before->dir;
    out->held = u32(key->btn_hi) << 16 | u32(u16(key->btn));
    out->pressed = out->held & ~before->held;
}

void BTNLoopTop() {
    wifi::KEY_DATA keys[BTN_USER_NUM];
    std::memset(keys, 0, sizeof keys);
    for (int k = 0; k < 4; k++) {
        const int n = app_wk.user_pad[k];
        // A user without a valid pad keeps the zeroed record, which reads as kind 0 with nothing
        // held, not as a negative kind.
        if (n < 0 || n >= KLV_PAD_MAX) continue;
        const KLV_PAD& pad = klvwk.pad[n];
        BTNPackKey(&keys[k], s8(app_wk.user_contype[k]), BTNPadMagnitude(pad.l_mag), pad.acc_value, pad.held,
                   pad.l_ang);
    }
    // Blanked before the save, so the empty keys are also what save_key_data receives.
    if (app_wk.wifi_flag & (0x8 | 0x10)) std::memset(keys, 0, sizeof keys);
    if (is_wifi_key()) {
        save_key_data(keys);
        load_key_data(keys);
    }
    for (int k = 0; k < BTN_USER_NUM; k++) BTNUnpackKey(&keys[k], &gBefWork[k], &gBtnWork[k]);
}

void BTNLoopEnd() {
    for (int k = 0; k < BTN_USER_NUM; k++) {
        gBefWork[k] = gBtnWork[k];
        // Sixteen bits suffice for the release test because the table's release words all keep
        // their mask in the low half; a release on a higher bit would never fire.
        gBtnHist[k][1] = u16(gBtnWork[k].held);
        gBtnHist[k][2] = u16(gBtnWork[k].dir);
    }
}

bool BTNGetAssign(int user, int action, bool live) {
    if (user < 0 || user >= BTN_USER_NUM || action < 0 || action >= BTN_ASSIGN_NUM) return false;
    s32 kind;
    u32 held, pressed, dir_pressed;
    f32 magnitude;
    if (live) {
        const KLV_PAD& pad = klvwk.pad[user];
        kind = pad.kind;
        held = pad.held;
        pressed = pad.pressed;
        dir_pressed = pad.stick_pressed;
        magnitude = BTNPadMagnitude(pad.l_mag);
    } else {
        const BTN_WORK& w = gBtnWork[user];
        kind = w.kind;
        held = w.held;
        pressed = w.pressed;
        dir_pressed = w.dir_pressed;
        magnitude = w.magnitude;
    }
    // A partner's key record may carry any kind byte: only the four kinds have a column.
    if (kind < 0 || kind > 3) return false;
    // Action 3 on kind 1 is 0x40000f00: mode 0x4 with mask 0xf00. It fires once any of those four
    // bits was held last frame and none is held now, so letting go of one while holding another
    // does nothing.
    const u32 w = btn_assign[action][kind];
    const u32 mask = w & 0x0fffffff;
    if (w & 0x80000000) return (pressed & mask) != 0;
    if (w & 0x40000000) return (gBtnHist[user][1] & mask) != 0 && (held & mask) == 0;
    // These words carry no mask. The test is a level, not an edge: it stays true while the
    // magnitude is at least 3.5 (44.8 on the pad's scale) and button_time3 is not running.
    if (w & 0x20000000) {
        if (match_info.button_time3[user] > 0.0f) return false;
        return magnitude >= 3.5f;
    }
    if (w & 0x10000000) return ((pressed | dir_pressed) & mask) != 0;
    return (held & mask) != 0;
}
