// Training input in one button layout, the power gauges, music, voices, effects, the ball's sound
// and the texture-memory choice.
#include <cstring>

#include "app/sound.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_calc.h"
#include "library/klv_eff.h"
#include "library/klv_pad.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "match/PlayerDef.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "training/tkSubCls.h"
#include "training/training.h"

namespace {
constexpr u32 kBtnA = 0x10, kBtnB = 0x20, kBtnY = 0x40, kBtnX = 0x80, kLeft = 0x100, kRight = 0x200,
              kDown = 0x400, kUp = 0x800, kBtn1 = 0x4000, kBtn2 = 0x8000, kBtnC = 0x10000, kBtnZ = 0x20000;
constexpr int kGageStep = 3;
constexpr u32 kMem1Budget = 0x800000;
constexpr u32 kMem1Spare = 0x100000;
constexpr int kVoicePerGroup = 39;
}  // namespace

// Remaps eight buttons in one pass. Sources and targets are the same eight buttons, so the source
// bits are cleared first and the new ones are set from the saved old word; reading the word while
// it changes could map a button twice. Bits outside the table stay. Example: 0x8100 (2 and left)
// becomes 0x410 (A and down).
void tkSubCls::padcnv1_bitchgR(unsigned long& word) {
    static const u32 from[8] = {kBtn1, kBtn2, kBtnA, kBtnB, kLeft, kRight, kDown, kUp};
    static const u32 to[8] = {kBtnB, kBtnA, kBtn1, kBtn2, kDown, kUp, kRight, kLeft};
    const unsigned long old = word;
    for (u32 b : from) word &= ~static_cast<unsigned long>(b);
    for (int i = 0; i < 8; i++)
        if (old & from[i]) word |= to[i];
}

// Returns the controller style, 0 to 2, with the buttons in out brought to one layout. A computer
// participant or a k out of range gets a zeroed pad and -1.
int tkSubCls::tkPadInput(int k, KLV_PAD* out) {
    if (k < 0 || k >= 4 || k >= ply_num || com_flag[k]) {
        std::memset(static_cast<void*>(out), 0, sizeof *out);
        return -1;
    }
    const int c = pad_no[k];
    *out = klvwk.pad[c];
    u32* words[3] = {&out->held, &out->pressed, &out->repeat};
    const u32 more[3] = {out->stick_held, out->stick_pressed, out->stick_repeat};
    const int style = app_wk.user_contype[c];
    for (int i = 0; i < 3; i++) {
        u32& w = *words[i];
        // The stick bits join before the conversion, so they go through the same remapping as the
        // buttons.
        w |= more[i];
        if (style == 0) {
            unsigned long v = w;
            padcnv1_bitchgR(v);
            w = u32(v);
        } else if (style == 1) {
            const u32 old = w;
            w &= ~(kBtnC | kBtnZ);
            if (old & kBtnC) w |= kBtnX;
            if (old & kBtnZ) w |= kBtnY;
        } else if (style != 2) {
            // With any other style the three button words are emptied, while the remaining fields
            // keep the copied pad.
            out->held = out->pressed = out->repeat = 0;
            return -1;
        }
    }
    return style;
}

// Moves the gauge at most 3 towards the value per call without overshooting: from 50 with a target
// of 52 it stops at 52. Games 1 and 6 take the value at once.
void tkSubCls::tkSetPowGage(int k, int value, int mark) {
    if (k < 0 || k >= 4) return;
    value = value < 0 ? 0 : value > 100 ? 100 : value;
    int g = gage[k];
    if (game == 1 || game == 6) g = value;
    else if (g < value) g = g + kGageStep > value ? value : g + kGageStep;
    else g = g - kGageStep < value ? value : g - kGageStep;
    gage[k] = s8(g);
    gage_mark[k] = s8(mark);
}

void tkSubCls::tkClearGage() {
    for (int k = 0; k < 4; k++) gage[k] = gage_mark[k] = 0;
}

void tkSubCls::tkClearBgm() {
    SNDBgmFadeOut(0, 30);
    bgm2_id = 54;
    bgm2_delay = 4160;
}

void tkSubCls::tkSeLoad() {
    SNDLoadSEGrp(3);
    SNDLoadSEGrp(10);
}

namespace {
// The section is a table of big-endian 32-bit addresses; a zero entry or an index past the end
// means no name.
const char* section_name(const u8* sec, u32 num, u32 i) {
    if (sec == nullptr || i >= num) return nullptr;
    const u32 a = get_be32(sec + 4 * i);
    return a == 0 ? nullptr : klvPtr<const char>(a);
}
}  // namespace

void tkSubCls::trFixVce(int slot, int i) {
    const char* name = section_name(prm_sec[1], prm_num[1], u32(i));
    if (i >= 0 && name != nullptr && name[0] != 0) SNDVceLoad(const_cast<char*>(name), slot, -1);
}

void tkSubCls::trChrVce(int slot, _PWORK* pw, int line) {
    if (pw == nullptr || line < 0) return;
    const PLAYER_DEF* def = GetPlayerDefMaster(pw->ply_id);
    if (def == nullptr) return;
    const int v = def->voice_no;
    if (v < 0 || u32(v) >= prm_num[2]) return;
    const int g = s16(get_be16(prm_sec[2] + 2 * v));
    if (g <= 0) return;
    const char* name = section_name(prm_sec[3], prm_num[3], u32(kVoicePerGroup * (g - 1) + line));
    if (name != nullptr && name[0] != 0) SNDVceLoad(const_cast<char*>(name), slot, -1);
}

void tkSubCls::trChrVce(int slot, _PWORK* pw, int line, int* timer) {
    // The timer restarts even when no voice was found to load.
    trChrVce(slot, pw, line);
    *timer = klvRndi(7680, 13440);
}

void tkSubCls::trChrVceRnd(int slot, _PWORK* pw, int lo, int hi, int* timer) {
    // A timer at 0 is only armed, without a voice; a running one loads a random line when it runs
    // out and is then armed again.
    if (*timer != 0) {
        *timer -= klvwk.frame_step;
        if (*timer > 0) return;
        trChrVce(slot, pw, klvRndi(lo, hi));
    }
    *timer = klvRndi(3840, 11520);
}

unsigned long tkSubCls::trEffCreate(const char* name, f32 angle, const f32* pos, f32 dz) {
    const f32 p[3] = {pos[0], pos[1], pos[2] + dz};
    return klvEffCreate(name, angle, p);
}

void tkSubCls::trEffDestroy(unsigned long handle) {
    if (handle != 0) klvEffDestroy(u32(handle));
}

int trGetTexMemTyp(int size) {
    const u32 sz = u32(size < 0 ? 0 : size);
    const u32 used = tkSubCls::texmem_mem1_sz, free1 = klvGetMemFreeSize(0);
    // Type 0 needs the total to stay within 8 MB and 1 MB to remain free beyond this size. The
    // sums are 64-bit so that they cannot wrap. Only a granted size is added to the total.
    if (u64(used) + sz > kMem1Budget || used > free1 || u64(sz) + kMem1Spare > free1) return 1;
    tkSubCls::texmem_mem1_sz = used + sz;
    return 0;
}

void trBallSePlay(int, int level) {
    if (tkSubCls::tr_ball_se_enb) SNDSePlay(klvRndi(76, 81), level, level);
}
