// Fall-off curve blocks (file 4973): the block as loaded given to a model, a curve played by the
// name from the input's first byte choices (the block's own names and others) and run through
// its time line, once and looped, with the colour taken as the renderer takes it.
#include <string>
#include <vector>

#include "library/klvScnMdl.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/nw4r/g3d/g3d.h"
#include "tools/lib/model_build.h"

using namespace nw4r::g3d;

namespace {

ResMdl tile() {
    static ResFile f = [] {
        std::vector<mdlb::File> files = mdlb::parseModelText(
            "file tile.glb\nmodel tile\nnode tile - 0 0 0\nmat white color 1 1 1 1\nbox tile white 1 1 1\n");
        static std::vector<unsigned char> glb = mdlb::writeGlb(files.at(0));
        std::string err;
        ResFileData* d = ResFile::Parse(glb.data(), (u32)glb.size(), "tile.glb", &err);
        if (!d) std::abort();
        return ResFile(d);
    }();
    return f.GetResMdl(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool grp = klvInitGrp() != 0 || true;
    (void)grp;
    fuzz::Reader in(data, size);
    const u8 pick = in.u8();
    fuzz::ArenaBlock blk(in.rest(), in.left());
    KlvScnMdl* m = KlvScnMdl::Construct(klvGetAllocator(0), nullptr, tile(), 0x180, 1, nullptr);
    if (!m) std::abort();
    static const char* names[] = {"fo_shoot1", "fo_hero_1p", "fo_union", "", "fo_shoot"};
    m->SetFalloffData(blk.data(), blk.size());
    // A name table the fix-up cannot use stops the game (a fatal stop refuses the input).
    fuzz::run([&] {
        for (int round = 0; round < 2; round++) {
            m->PlayFalloff(names[pick % 5], (pick & 0x80) != 0);
            GXColor c;
            for (f32 dt : {0.0f, 1.0f / 60.0f, 0.25f, 1.0f, 10.0f, 1e9f}) {
                m->UpdateFalloff(dt);
                m->SetRegColor(&c);
            }
        }
    });
    m->Destroy();
    KlvScnMdl::ForgetFalloffData(blk.data());
    return 0;
}
