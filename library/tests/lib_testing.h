// Shared start-up of the tests that queue and draw 2D through the library.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "library/klv_eff.h"
#include "library/klv_retc.h"
#include "library/klv_scene.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/gx/gx.h"
#include "platform/gx/gx_host.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"

namespace libtest {

// Arenas, heaps, graphics, the packet buffer and the drawing order table; with texNum > 0 also a
// texture table of that many slots over texBytes of MEM1.
inline void start2D(int texNum = 0, u32 texBytes = 0x40000) {
    OSInit();
    ASSERT_EQ(klvInitMem(), 1);
    ASSERT_EQ(klvInitGrp(), 1);
    klvsys.pkt_base = (u8*)klvMemGet(klv_pktbf_sz, 64, 0);
    klvsys.ot_base = (OT_LAYER*)klvMemGet(KLV_OT_LAYERS * sizeof(OT_LAYER), 64, 0);
    if (texNum > 0) {
        klvsys.tex_num = s16(texNum);
        klvTexInit(klvMemGet(texBytes, 32, 0));
    }
}

// The picture the last render presented, as RGB.
inline std::vector<u8> presentedRGB(int& w, int& h) {
    GXRenderModeObj* rm = (GXRenderModeObj*)klvsys.rmode;
    w = rm->fbWidth, h = rm->xfbHeight;
    std::vector<u8> rgb(size_t(w) * h * 3);
    GXHostXfbToRGB(FrameBuffer[FrameBufferNo], w, h, rgb.data());
    return rgb;
}

// Draws every layer, copies the frame to the frame buffer and returns the presented picture as RGB.
inline std::vector<u8> renderRGB(int& w, int& h) {
    klvBeforeRender();
    render_ot(0, KLV_OT_LAYERS);
    klvDoneRender();
    return presentedRGB(w, h);
}

// The same in the frame's order: the layers below 32, then (with `scene3D`) the scene through its
// camera and the particles unless hidden, then the post-effect hook (a playing movie), then the rest
// over it.
inline std::vector<u8> renderFrameRGB(int& w, int& h, bool scene3D = false) {
    klvBeforeRender();
    render_ot(0, 32);
    if (scene3D && klvsys.scn_root) {
        klvGetScnRoot()->DrawOpa();
        klvGetScnRoot()->DrawXlu();
        if (!(klvwk.flag & (KLV_FLAG_NO_EFF_DRAW1 | KLV_FLAG_NO_EFF_DRAW2))) effDraw();
    }
    if (klvwk.post_eff_hook != nullptr) klvwk.post_eff_hook();
    render_ot(32, KLV_OT_LAYERS);
    klvDoneRender();
    return presentedRGB(w, h);
}

}  // namespace libtest
