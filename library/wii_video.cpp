// Video mode and presentation of the game library.
#include "library/wii_video.h"
#include <cstring>
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/sc/sc.h"
#include "platform/vi/vi.h"

// Sets up the display and presents finished frames. klvInitGrp picks a render mode from the
// console settings, starts the GPU, allocates two frame buffers and queues a black picture; it
// must come first, because the other steps read the mode through klvsys.rmode. A frame then runs
// klvBeforeRender, the drawing, klvDoneRender, which copies the picture into the buffer
// FrameBufferNo selects, and klvSwapBuffers, which shows that buffer and flips the index.
void* FrameBuffer[2];
int FrameBufferNo;
u32 RetraceCount;

namespace {
GXRenderModeObj RMObject;
GXFifoObj* fifo_obj;

GXRenderModeObj* rmode() { return static_cast<GXRenderModeObj*>(klvsys.rmode); }

// Steps 1 and 2: widescreen and 480p from the console settings.
void grp_settings() {
    klvsys.wide = SCGetAspectRatio() != 0 ? 1 : 0;
    // The start-up flags override the console setting; 0x10 is tested last, so it wins if both are
    // set.
    if (klv_init_flag & 0x8) klvsys.wide = 0;
    if (klv_init_flag & 0x10) klvsys.wide = 1;
    klvsys.prog = (SCGetProgressiveMode() == 1 && VIGetDTVStatus() != 0) ? 1 : 0;
}

// Step 3: TV format.
void grp_tv_format() {
    switch (VIGetTvFormat()) {
    case VI_NTSC: klvsys.tv_group = 0; break;
    case VI_PAL:
        klvsys.tv_group = 1;
        klvwk.mode |= 0x2;
        // 39 units of 1/32 make 1.21875, close to the 60/50 = 1.2 by which a 50 Hz frame is longer
        // than a 60 Hz one.
        klvwk.units_per_frame = 39;
        klvwk.frame_step = 39;
        klvwk.frame_step_f = 39.0f;
        klvwk.frames_f = 39 * 0.03125f;
        break;
    case VI_EURGB60:
        // Shares the PAL group but leaves the frame step alone, since this format runs at 60 Hz.
        klvsys.tv_group = 1;
        klvwk.mode |= 0x4;
        break;
    default: klvsys.tv_group = 0; break;
    }
}

// Step 5: the render mode, adjusted to a 640 x 456 EFB.
void grp_render_mode() {
    bool pal50 = (klvwk.mode & 0x2) != 0;
    if (klvsys.prog)
        RMObject = klvsys.tv_group == 0 ? GXNtsc480Prog : GXEurgb60Hz480Prog;
    else if (pal50)
        RMObject = GXPal528IntDf;
    else if (klvsys.tv_group == 1)
        RMObject = GXEurgb60Hz480Int;
    else
        RMObject = GXNtsc480IntDf;
    // RMObject is a copy, so these changes leave the library's mode tables untouched.
    RMObject.fbWidth = 640;
    RMObject.efbHeight = 456;
    if (pal50 && !klvsys.prog) {
        RMObject.xfbHeight = 528;
        RMObject.viWidth = 640;
        RMObject.viHeight = 528;
        // Centres the picture in the 720-pixel video width: 40 + 640 + 40.
        RMObject.viXOrigin = 40;
        RMObject.viYOrigin = 22;
    } else {
        RMObject.xfbHeight = 456;
        RMObject.viWidth = 688;
        RMObject.viHeight = 456;
        // Offsets from the origin of the stock mode. They would add up if applied twice, which the
        // fresh copy above prevents.
        RMObject.viYOrigin += 16;
        RMObject.viXOrigin -= klvsys.tv_group == 0 ? 22 : 18;
    }
    klvsys.rmode = &RMObject;
}

// Steps 7 and 8: vertical copy scale, scissor and copy set-up.
void grp_copy_setup() {
    GXRenderModeObj* rm = rmode();
    klvsys.pal_lines = 0;
    klvsys.copy_yscale = 1.0f;
    if (klvsys.tv_group == 1) {
        GXSetDispCopyYScale(GXGetYScaleFactor(rm->efbHeight, rm->xfbHeight));
        // At 50 Hz, 456 lines are stretched to 528: 72 extra lines and a scale of about 0.864. In
        // the group's other modes both heights are 456, giving 0 and 1.0.
        klvsys.pal_lines = rm->xfbHeight - rm->efbHeight;
        klvsys.copy_yscale = (f32)rm->efbHeight / (f32)rm->xfbHeight;
    }
    GXSetScissor(0, 0, rm->fbWidth, rm->efbHeight);
    GXSetDispCopySrc(0, 0, rm->fbWidth, rm->efbHeight);
    GXSetDispCopyDst(rm->fbWidth, rm->xfbHeight);
    GXSetCopyFilter(rm->aa, rm->sample_pattern, GX_TRUE, rm->vfilter);
    GXSetDispCopyGamma(GX_GM_1_0);
}
}  // namespace

int klvInitGrp() {
    grp_settings();
    grp_tv_format();
    // Step 4: the GPU FIFO.
    klvsys.fifo = klvMemGet(KLV_FIFO_SIZE, 32, 0);
    if (!klvsys.fifo) {
        OSReport("*** klvInitGrp FifoBuff alloc error ***\n");
        return 0;
    }
    // Must precede the GX calls below, which send their commands through this FIFO.
    fifo_obj = GXInit(klvsys.fifo, KLV_FIFO_SIZE);
    klvsys.fifo_obj = fifo_obj;
    GXSetMisc(GX_MT_XF_FLUSH, GX_XF_FLUSH_SAFE);
    grp_render_mode();
    // Step 6: screen fields.
    GXRenderModeObj* rm = rmode();
    wiiSetWideMode(klvsys.wide);
    klvwk.scr_w = rm->fbWidth;
    klvwk.scr_h = rm->efbHeight;
    klvwk.vid_x = rm->viXOrigin;
    klvwk.vid_y = rm->viYOrigin;
    klvwk.scr_x = 0;
    klvwk.scr_y = 0;
    VIConfigure(rm);
    grp_copy_setup();
    // Step 9: two frame buffers.
    u32 fbSize = ((rm->fbWidth + 15u) & ~15u) * rm->xfbHeight * 2u;
    // The width is rounded up to 16 pixels of two bytes each: 640 x 456 takes 583,680 bytes, 640 x
    // 528 takes 675,840.
    FrameBuffer[0] = klvMemGet(fbSize, 32, 0);
    FrameBuffer[1] = FrameBuffer[0] ? klvMemGet(fbSize, 32, 0) : nullptr;
    if (!FrameBuffer[0] || !FrameBuffer[1]) {
        OSReport("*** klvInitGrp FrameBuff alloc error ***\n");
        return 0;
    }
    // Step 10: pixel format.
    wiiSetFrameBufferFormat(rm->aa ? 2 : 0);
    // Step 11: first (black) picture.
    FrameBufferNo = 0;
    // Gives the video output a cleared buffer instead of raw memory. The flip below makes buffer 1
    // the target of the first real frame.
    GXCopyDisp(FrameBuffer[0], GX_TRUE);
    VISetNextFrameBuffer(FrameBuffer[0]);
    FrameBufferNo ^= 1;
    VISetBlack(TRUE);
    RetraceCount = VIGetRetraceCount();
    VIFlush();
    // Step 12.
    nw4r::g3d::G3dInit(true);
    nw4r::g3d::G3DState::SetRenderModeObj(*rm);
    return 1;
}

void wiiSetWideMode(int wide) {
    if (wide == 1) {
        klvwk.wide = 1;
        klvwk.aspect = 16.0f / 9.0f;
        // The 2D plane stays 480 high in both modes and only its width changes; 480 x 16 / 9 is
        // 853.3, so 852 is very nearly 16:9.
        klvwk.w2d = 852;
    } else {
        klvwk.wide = 0;
        klvwk.aspect = 640.0f / 480.0f;
        klvwk.w2d = 640;
    }
    klvwk.h2d = 480;
}

void wiiSetFrameBufferFormat(int kind) {
    klvsys.pixfmt = (s8)kind;
    // 2 is the format antialiasing requires; values other than 1 and 2 select RGBA6, which keeps
    // an alpha channel in the EFB.
    if (kind == 1)
        GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    else if (kind == 2)
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    else
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
}

void wiiSetProgFilter(bool blur) {
    GXRenderModeObj* rm = rmode();
    if (!rm || rm->viTVmode != VI_TVMODE_NTSC_PROG || rm->aa) return;
    // Each set of weights adds up to 64, so switching does not change the brightness. The choice
    // shows from the next klvDoneRender, which passes vfilter to the copy.
    static const u8 blurf[7] = {4, 6, 12, 20, 12, 6, 4};
    static const u8 sharpf[7] = {0, 0, 21, 22, 21, 0, 0};
    std::memcpy(rm->vfilter, blur ? blurf : sharpf, 7);
}

void klvBeforeRender() {
    GXRenderModeObj* rm = rmode();
    if (rm->field_rendering)
        GXSetViewportJitter(0, 0, rm->fbWidth, rm->efbHeight, 0, 1, VIGetNextField());
    else
        GXSetViewport(0, 0, rm->fbWidth, rm->efbHeight, 0, 1);
    // G3d remembers the GX state it has set and skips repeats. Direct GX calls bypass that memory,
    // so it is cleared before drawing.
    nw4r::g3d::G3DState::Invalidate(0x7FF);
    GXSetAlphaUpdate(GX_FALSE);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    if (klvsys.scn_root) {
        nw4r::g3d::Camera cam = static_cast<nw4r::g3d::ScnRoot*>(klvsys.scn_root)->GetCurrentCamera();
        cam.SetScissor(0, 0, rm->fbWidth, rm->efbHeight);
        cam.SetScissorBoxOffset(0, 0);
    }
}

void klvDoneRender() {
    GXRenderModeObj* rm = rmode();
    // The copy below also clears the EFB, and the clear reaches only what is open for writing, so
    // depth, colour and alpha updates are switched on first.
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_TRUE);
    GXSetCopyFilter(rm->aa, rm->sample_pattern, GX_TRUE, rm->vfilter);
    GXSetDispCopySrc(0, 0, rm->fbWidth, rm->efbHeight);
    GXCopyDisp(FrameBuffer[FrameBufferNo], GX_TRUE);
    // The vertical filter would also act on texture copies from the EFB, so it is on for the
    // display copy only.
    GXSetCopyFilter(rm->aa, rm->sample_pattern, GX_FALSE, rm->vfilter);
    // Waits until the GPU has finished, copy included, so klvSwapBuffers hands over a complete
    // picture.
    GXDrawDone();
    GXSetAlphaUpdate(GX_FALSE);
}

void klvSwapBuffers() {
    VISetNextFrameBuffer(FrameBuffer[FrameBufferNo]);
    // The black screen is lifted together with a finished frame, and the flush below applies both
    // at the same retrace.
    if (wiiwk.tvout == 0) {
        wiiwk.tvout = 1;
        VISetBlack(FALSE);
    }
    VIFlush();
    VIWaitForRetrace();
    // Holds each picture for at least two retraces: after a swap at count 100 the loop runs until
    // 102. A frame that already took longer gets no extra wait.
    if ((klvwk.flag & KLV_FLAG_30FPS) || (klvwk.pause_a & 0x4))
        while (VIGetRetraceCount() < RetraceCount + 2) VIWaitForRetrace();
    RetraceCount = VIGetRetraceCount();
    FrameBufferNo ^= 1;
}

void wiiResetGP() {
    // Widths are in sixths of a pixel, so 6 is one pixel.
    GXSetLineWidth(6, GX_TO_ZERO);
    GXSetPointSize(6, GX_TO_ZERO);
    for (int i = 0; i < 8; i++) GXEnableTexOffsets((GXTexCoordID)i, GX_FALSE, GX_FALSE);
    GXSetCullMode(GX_CULL_BACK);
    GXSetClipMode(GX_CLIP_ENABLE);
    GXSetCoPlanar(GX_FALSE);
    GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, GXColor{255, 255, 255, 255});
    GXSetFogRangeAdj(GX_FALSE, 0, nullptr);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    // Testing depth before texturing fits the alpha compare set below, which passes everything; a
    // material that cuts out pixels by alpha has to turn this off.
    GXSetZCompLoc(GX_TRUE);
    GXSetDither(GX_TRUE);
    GXSetDstAlpha(GX_FALSE, 255);
    GXSetNumTevStages(1);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    for (int i = 0; i < GX_MAX_TEVSTAGE; i++) GXSetTevSwapMode((GXTevStageID)i, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
    GXSetNumIndStages(0);
    for (int i = 0; i < GX_MAX_TEVSTAGE; i++) GXSetTevDirect((GXTevStageID)i);
    // No colour channels or texture coordinates stay enabled, so drawing code must set the counts
    // it needs.
    GXSetNumChans(0);
    GXSetNumTexGens(0);
}

void vint_cb(u32 retraceCount) {
    wiiwk.retrace_last = retraceCount;
    // wiiVintWait sits in its loop until this count moves.
    wiiwk.retrace = wiiwk.retrace + 1;
}

void wiiVintWait(int n) {
    // Zero and negative counts still wait for one retrace.
    if (n <= 0) n = 1;
    for (int i = 0; i < n; i++) {
        s32 c = wiiwk.retrace;
        while (wiiwk.retrace == c) VIWaitForRetrace();
    }
}

void wiiTVoutput(bool on) {
    if (on) {
        // Only clears the mark; the picture returns with the next klvSwapBuffers.
        wiiwk.tvout = 0;
        return;
    }
    wiiwk.tvout = 1;
    VISetBlack(TRUE);
    VIFlush();
}
