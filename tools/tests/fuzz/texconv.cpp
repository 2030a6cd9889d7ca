// texconv's conversions of a decoded picture (PNG decoding is libpng's): a picture of the input's
// size and texels into each KVTX kind or TPL format; what the tool writes the game must open.
#include <string>
#include <vector>
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "tools/lib/tex_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool grp = [] {
        klvInitGrp();
        klvsys.tex_num = 1;
        klvTexInit(klvMemGet(0x10000, 32, KLV_MEM1));
        return true;
    }();
    (void)grp;
    fuzz::Reader in(data, size);
    const u8 mode = in.u8();
    texfmt::Image img;
    img.w = in.u8() % 65;  // up to 64 x 64: the conversions, not the sizes, are fuzzed here
    img.h = in.u8() % 65;
    img.argb.resize(size_t(img.w) * img.h);
    for (u32& c : img.argb) c = in.u32();
    std::string err;
    std::vector<uint8_t> out;
    const bool kvtx = !(mode & 0x80);
    {
        KlvHostNew host;  // texconv's memory is the host's, not the console's
        if (kvtx) {
            out = texfmt::makeKvtx(img, texfmt::Kvtx((mode & 0x7F) % 6), &err);
        } else {
            static const texfmt::Fmt fmts[] = {texfmt::I4, texfmt::I8, texfmt::IA4, texfmt::IA8, texfmt::RGB565, texfmt::RGB5A3, texfmt::RGBA8};
            texfmt::TplParams params;
            params.wrapS = (mode >> 3) % 3;
            params.wrapT = (mode >> 5) % 3;
            out = texfmt::makeTpl(img, fmts[(mode & 0x7F) % 7], params, &err);
        }
    }
    if (out.empty()) return 0;
    fuzz::ArenaBlock file(out.data(), out.size());
    if (kvtx) {
        if (!fuzz::run([&] { klvTexCheck(file.data(), file.size(), 0); })) std::abort();  // the tool wrote what the game refuses
        fuzz::run([&] { klvTexOpen(file.data(), 0); });
    } else {
        fuzz::ArenaBlock buf(file.size() + 64);
        if (!fuzz::run([&] { klvTplOpen(file.data(), file.size(), 0, buf.data(), buf.size()); })) std::abort();
    }
    fuzz::run([&] { klvTexRelease(0); });
    return 0;
}
