// Layout archives: attached with the sample's roots, their layouts and animations built from what
// the accessor hands out, then used as the special-move scenes use them: animated over and past
// their frames, matrices computed and drawn.
#include <cstring>
#include <vector>

#include "platform/nw4r/lyt/lyt.h"
#include "platform/testing/fuzz.h"

using namespace nw4r::lyt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    // Exactly the bytes, so that a read past them is seen by the sanitizer.
    std::vector<u8> buf(data, data + size);
    static const char* const roots[] = {"waza", "waza_aw", "frame", "r"};
    static const char* const layouts[] = {"cut.klyt", "frame.klyt", "a.klyt"};
    static const char* const anims[] = {"cut.klan", "frame.klan", "a.klan"};
    for (const char* root : roots) {
        ArcResourceAccessor acc;
        if (!acc.Attach(buf.data(), u32(buf.size()), root)) return 0;
        for (int i = 0; i < 3; i++) {
            u32 ls = 0, as = 0;
            void* l = acc.GetResource(RES_TYPE_LAYOUT, layouts[i], &ls);
            void* a = acc.GetResource(RES_TYPE_ANIMATION, anims[i], &as);
            if (l == nullptr) continue;
            Layout lyt;
            if (!lyt.Build(l, ls, &acc)) continue;
            AnimTransform* t = a != nullptr ? lyt.CreateAnimTransform(a, as, &acc) : nullptr;
            if (t != nullptr) lyt.BindAnimation(t);
            DrawInfo info;
            Mtx44 p;
            const nw4r::ut::Rect r = lyt.GetLayoutRect();
            C_MTXOrtho(p, r.top, r.bottom, r.left, r.right, -1000, 1000);
            GXSetProjection(p, GX_ORTHOGRAPHIC);
            const int frames = t != nullptr ? t->GetFrameSize() : 1;
            for (int f = -1; f <= frames + 1; f += frames / 4 + 1) {
                if (t != nullptr) t->SetFrame(f32(f));
                lyt.Animate();
                lyt.CalculateMtx(info);
                lyt.Draw(info);
            }
        }
    }
    return 0;
}
