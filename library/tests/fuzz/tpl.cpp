// One-image TPL textures: klvTplOpen over the bytes read, then the graphics stand-in decodes the
// texels it was given, so a picture larger than its data is seen.
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_video.h"
#include "platform/gx/gx_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool grp = [] {
        klvInitGrp();
        klvsys.tex_num = 4;
        klvTexInit(klvMemGet(0x10000, 32, KLV_MEM1));
        return true;
    }();
    (void)grp;
    fuzz::Reader in(data, size);
    const int slot = in.u8() & 3;
    fuzz::ArenaBlock tpl(in.rest(), in.left());
    // The buffer ends where the copy of the TPL does: texels past the data are poisoned.
    fuzz::ArenaBlock buf(tpl.size());
    u8* end = nullptr;
    if (!fuzz::run([&] { end = klvTplOpen(tpl.data(), tpl.size(), slot, buf.data(), buf.size()); })) return 0;
    gxi::textureInvalidateAll();
    GXLoadTexObj(&texwk.tex_obj[slot], GX_TEXMAP0);
    gxi::textureResolve(GX_TEXMAP0);
    gxi::textureInvalidateAll();
    fuzz::run([&] { klvTexRelease(slot); });
    return 0;
}
