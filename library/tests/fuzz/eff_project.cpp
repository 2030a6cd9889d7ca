// Effect and texture projects: klvEffAddPrj over the bytes read (a 16-bit length splits the input
// into the two projects); an accepted pair is relocated, each emitter is created, run for a few
// frames and drawn, then everything is removed again.
#include <cstring>

#include "library/klv_eff.h"
#include "library/klv_work.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "library/wii_video.h"
#include "platform/nw4r/ef/ef_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::startHeaps();
    static bool up = [] {
        klvInitGrp();
        klvEffInit(nullptr, 8, 16, 16, 64);
        return true;
    }();
    (void)up;
    fuzz::Reader in(data, size);
    const size_t split = in.u16();
    const size_t effSize = split < in.left() ? split : in.left();
    fuzz::ArenaBlock eff(in.rest(), effSize);
    fuzz::ArenaBlock tex(in.rest() + effSize, in.left() - effSize);
    auto* res = nw4r::ef::EffectSystem::GetInstance()->GetResource();
    if (!fuzz::run([&] { klvEffAddPrj(eff.data(), eff.size(), tex.data(), tex.size()); })) {
        // The effect project may have been taken before the texture project was refused.
        res->Reset();
        return 0;
    }
    klvEffRelocate();
    const auto* h = reinterpret_cast<const nw4r::ef::ProjectHeader*>(eff.data());
    const auto* em = reinterpret_cast<const nw4r::ef::EmitterData*>(eff.data() + h->recordOffset.get());
    const f32 pos[3] = {0, 0, 0};
    for (u32 i = 0; i < h->count.get() && i < 8; i++) klvEffCreate(em[i].name, 0.5f, pos);
    Mtx cam;
    PSMTXTrans(cam, 0, 0, -5);
    for (int f = 0; f < 4; f++) klvEffCalc(cam, pos, 0.1f, 100.0f);
    PSMTXCopy(cam, klvsys.cam_mtx);
    effDraw();
    klvEffDestroyAll();
    for (int f = 0; f < 2; f++) klvEffCalc(cam, pos, 0.1f, 100.0f);
    klvEffRemovePrj(g_pKlvEffEffWork, g_pKlvEffTexWork);
    return 0;
}
