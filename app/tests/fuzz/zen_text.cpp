// Message text as the renderer reads it: control codes, ruby, icons and line breaks, drawn and
// measured at the input's scale, with the game parameter words the ruby and colours read taken
// from the input too.
#include <cstring>
#include <vector>
#include "app/file.h"
#include "app/mess.h"
#include "app/work.h"
#include "library/klv_retc.h"
#include "library/klv_pspr.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_video.h"

namespace {
KLV_TEXCUT make_cut(int u, int v, int w, int h) {
    KLV_TEXCUT c{};
    c.u = s16(u), c.v = s16(v), c.w = s16(w), c.h = s16(h);
    c.col = 0x80808080u;
    return c;
}
void ignore(const PRIM_SPR&) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static u16 codes[200];
    static u8 ages[200];
    static s8 sets[200];
    static KLV_TEXCUT rubi[84], icons[60];
    static std::vector<u8> param(220 * 4);
    static bool up = [] {
        klvInitGrp();
        klvsys.pkt_base = (u8*)klvMemGet(klv_pktbf_sz, 64, 0);
        klvsys.ot_base = (OT_LAYER*)klvMemGet(KLV_OT_LAYERS * sizeof(OT_LAYER), 64, 0);
        klvsys.tex_num = 32;
        klvTexInit(klvMemGet(0x40000, 32, 0));
        for (int i = 0; i < 84; i++) rubi[i] = make_cut(i * 12, 0, 12, 12);
        for (int i = 0; i < 60; i++) icons[i] = make_cut(i * 32, 0, 20 + i, 24);
        return true;
    }();
    (void)up;
    fuzz::Reader in(data, size);
    // Scale (per mille, as the callers give it), the three ruby words and two colour words.
    const int scale = 100 + in.u16() % 3000;
    for (int w : {0x1FC / 4, 0x200 / 4, 0x204 / 4, 0x208 / 4, 217, 218}) {
        const u32 v = in.u32();
        for (int i = 0; i < 4; i++) param[size_t(4 * w + i)] = u8(v >> (24 - 8 * i));
    }
    app_wk.game_param = param.data();
    app_wk.game_param_num = 220;
    klvResetOT();
    klvSetSprtMend();
    zen_wk = ZEN_WORK{};
    zen_wk.ot = ZEN_LAYER_DEFAULT;
    zen_wk.code = codes;
    zen_wk.age = ages;
    zen_wk.fset = sets;
    zen_cache_clear();
    zen_font[0] = zen_font[1] = nullptr;
    zen_rubi_cut = rubi;
    zen_rubi_num = 84;
    tcut_help_icon = icons;
    tcut_help_icon_num = 60;
    app_wk.user_contype[0] = -1;
    zen_sprt_capture = ignore;
    // The text ends at its zero, exactly where the sanitizer sees a read past it.
    std::vector<char> text(in.rest(), in.rest() + in.left());
    text.push_back(0);
    disp_zenf(text.data(), 0, 0, scale);
    disp_zenf(text.data(), ZEN_MEASURE_X, 0, scale);
    zen_sprt_capture = nullptr;
    app_wk.game_param = nullptr;
    app_wk.game_param_num = 0;
    return 0;
}
