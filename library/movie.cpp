// Movie playback: the player around the movie middleware. A worker thread opens the movie, then
// decodes it into three YUV planes that the post-effect hook draws; stereo movies feed their
// sound to the audio interface's DMA through the audio repository.
#include "library/movie.h"

#include <cstring>

#include "library/MovieGlueAudio.h"
#include "library/MovieGlueAudioRepository.h"
#include "library/MovieGlueLogThrow.h"
#include "library/dvdControl.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "platform/gx/gx.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/g3d/g3d.h"
#include "platform/os/os.h"

namespace {

char MovieFileName[64];
OSThread MovieThread;
void* MovieThreadStack;
s32 MovieThreadFlag;  // 0 none, 1 running, 2 finished, 3 the open failed
MOInstance* Instance;
u32 VideoWidth, VideoHeight, AudioFrequency, AudioChannels, TotalFrames, Fps256;
u32 DecodedFrame;
u8 RequestFlag, PlayFlag, PauseFlag, DrawFlag, SoundFlag, SoundBuffFlag, LoopFlag;
// Asks the decoding thread to leave at its next safe point (the top of a loop or a wait).
u8 StopRequest;
f32 DrawX = 0.0f, DrawY = 0.0f, DrawW = 640.0f, DrawH = 480.0f;
f32 MB_Speed = 1.0f;
OSTick MB_TickStart, MB_TickEnd;
u8* YPlane;
u8* UPlane;
u8* VPlane;
void* VideoBufferPointers[3];
u32 VideoStrideInBytes[3];
OSMutex MovieMutex;
const MODebugFuncs DebugFuncs = {MoDebug, MoError};
MovieGlueAudioRepository AudioRepository;

constexpr u32 kStackSize = 16 * 1024;
constexpr OSPriority kThreadPriority = 17;

void Movie_ConsoleOutputError(MOResult r) {
    static const char* const text[] = {
        "*** Movie error MO_RESULT_OK ***\n",
        "*** Movie error MO_RESULT_FATAL ***\n",
        "*** Movie error MO_RESULT_NOT_OPENED ***\n",
        "*** Movie error MO_RESULT_ALREADY_OPENED ***\n",
        "*** Movie error MO_RESULT_OPEN_FAILED ***\n",
        "*** Movie error MO_RESULT_OUT_OF_MEMORY ***\n",
        "*** Movie error MO_RESULT_NULL ***\n",
        "*** Movie error MO_RESULT_NOT_INITIALIZED ***\n",
        "*** Movie error MO_RESULT_ALREADY_INITIALIZED ***\n",
        "*** Movie error MO_RESULT_UNINIT_FAILED ***\n",
        "*** Movie error MO_RESULT_NOT_CLOSED ***\n",
        "*** Movie error MO_RESULT_NO_AUDIO_TRACK ***\n",
        "*** Movie error MO_RESULT_NO_VALID_AUDIO_PACKET ***\n",
        "*** Movie error MO_RESULT_NO_VALID_IMAGE ***\n",
    };
    if (r <= 0 && r >= -13) {
        cprintf("%s", text[-r]);
    } else {
        cprintf("*** Movie error unkown ***\n");
    }
}

void freeStack() {
    if (MovieThreadStack) klvMemFree(MovieThreadStack);
    MovieThreadStack = nullptr;
}

// A detached thread on the one record with a 16 KB MEM1 stack; false (and the message) when not.
bool startThread(OSThreadStartFunction fn) {
    MovieThreadStack = klvMemGet(kStackSize, 32, 0);
    if (!MovieThreadStack) {
        cprintf("*** MovieThread Memory alloc error ***\n");
        return false;
    }
    std::memset(&MovieThread, 0, sizeof MovieThread);
    if (!OSCreateThread(&MovieThread, fn, nullptr, static_cast<u8*>(MovieThreadStack) + kStackSize, kStackSize,
                        kThreadPriority, OS_THREAD_ATTR_DETACH)) {
        cprintf("*** MovieThread Create error ***\n");
        freeStack();
        return false;
    }
    MovieThreadFlag = 1;
    OSResumeThread(&MovieThread);
    return true;
}

void* Movie_OpenThread(void*) {
    const MOResult r = MOOpen(Instance, MovieFileName);
    if (r != MO_RESULT_OK) {
        Movie_ConsoleOutputError(r);
        MOClose(Instance);
        MovieThreadFlag = 3;
    } else {
        MovieThreadFlag = 2;
    }
    return nullptr;
}

// Planes of the picture in MEM1: Y of W x (H + 4), U and V a quarter of that; black.
bool Movie_YuvSetup(u32 w, u32 h) {
    const u32 ySize = w * (h + 4), cSize = ySize / 4;
    YPlane = static_cast<u8*>(klvMemGet(ySize, 32, 0));
    UPlane = static_cast<u8*>(klvMemGet(cSize, 32, 0));
    VPlane = static_cast<u8*>(klvMemGet(cSize, 32, 0));
    if (!YPlane || !UPlane || !VPlane) return false;
    std::memset(YPlane, 0, ySize);
    std::memset(UPlane, 0x80, cSize);
    std::memset(VPlane, 0x80, cSize);
    return true;
}

void freePlanes() {
    for (u8** p : {&YPlane, &UPlane, &VPlane}) {
        if (*p) klvMemFree(*p);
        *p = nullptr;
    }
}

// The audio DMA callback: silence while paused or when nothing is queued.
void Movie_AudioCallback() {
    MovieGlueAudioFrame* f = nullptr;
    if (PauseFlag || MovieGlue_PopAudioFrame(&AudioRepository, &f) != MOVIE_GLUE_OK)
        MovieGlue_GetSilenceFrame(&AudioRepository, &f);
    if (f) MovieGlue_Write(f->samples, f->size);
}

void undoAudio() {
    if (SoundFlag) MovieGlue_AudioClose(klvGetAllocator(0));
    if (SoundBuffFlag) MovieGlue_CleanupAudioRepository(&AudioRepository, klvGetAllocator(0));
    SoundFlag = SoundBuffFlag = 0;
}

// After a successful open: the movie's facts, its planes, its sound; then playing.
void setupOpened() {
    AudioFrequency = MOGetAudioFrequency(Instance);
    AudioChannels = MOGetAudioChannels(Instance);
    VideoWidth = MOGetVideoWidth(Instance);
    VideoHeight = MOGetVideoHeight(Instance);
    TotalFrames = MOGetTotalFrames(Instance);
    Fps256 = MOGetVideoFps256(Instance);
    MOSetVideoFormat(Instance, 1);
    MOSetQualityEnhancement(Instance, 0);
    if (!Movie_YuvSetup(VideoWidth, VideoHeight)) {
        Movie_ConsoleOutputError(MO_RESULT_OUT_OF_MEMORY);
        freePlanes();
        MOClose(Instance);
        return;
    }
    if (AudioChannels == 2) {
        bool ok = MovieGlue_InitAudioRepository(&AudioRepository, klvGetAllocator(0)) == MOVIE_GLUE_OK;
        if (ok) SoundBuffFlag = 1;
        ok = ok && MovieGlue_AudioSetup(AudioFrequency, AudioChannels, Movie_AudioCallback, klvGetAllocator(0)) == 0;
        if (ok) SoundFlag = 1;
        ok = ok && MOSetAudioChannelOrdering(Instance, 0) == MO_RESULT_OK;
        if (!ok) {
            undoAudio();
            freePlanes();
            MOClose(Instance);
            return;
        }
    }
    PlayFlag = 1;
    MB_TickStart = MB_TickEnd = OSGetTick();
    klvwk.post_eff_hook = Movie_Draw;
}

// Algorithms 1: the open, only while a movie is requested.
void Movie_Start() {
    if (!RequestFlag) return;
    switch (MovieThreadFlag) {
    case 0:
        if (!startThread(Movie_OpenThread)) RequestFlag = 0;
        break;
    case 3:
        freeStack();
        RequestFlag = 0;
        MovieThreadFlag = 0;
        break;
    case 2:
        freeStack();
        RequestFlag = 0;
        MovieThreadFlag = 0;
        setupOpened();
        break;
    default: break;
    }
}

// Silent movies keep time by the clock: the frame about to be shown is due at
// (frame + 1) / frames-per-second after the start, scaled by the playback speed (256,000 / Fps256
// milliseconds a frame; the 85,000 of old played them three times too fast). The thread sleeps
// until then rather than spinning on the clock. True when a whole frame late.
bool paceByClock() {
    const s64 k = s64(256000.0f * MB_Speed);
    if (k <= 0 || Fps256 == 0) return false;
    const s64 target = s64(DecodedFrame + 1) * k / s64(Fps256);
    for (;;) {
        if (StopRequest) return false;
        const s64 elapsed = s64(OSTicksToMilliseconds(OSTime(u32(OSGetTick() - MB_TickStart))));
        const s64 late = s64(Fps256) * (elapsed - target) / k;
        if (late >= 0) return late > 0;
        OSSleepMilliseconds(target - elapsed);
    }
}

// A decoded frame: its picture into the planes under the mutex, its sound into the repository.
// The wait for the sound to drain happens after the mutex is let go: while paused the interrupt
// takes nothing, and the drawing would otherwise wait on the mutex for ever.
void decodedFrame() {
    if (AudioChannels == 0 && paceByClock()) MOSkipImage(Instance);
    OSLockMutex(&MovieMutex);
    VideoBufferPointers[0] = YPlane;
    VideoBufferPointers[1] = UPlane;
    VideoBufferPointers[2] = VPlane;
    VideoStrideInBytes[0] = VideoWidth;
    VideoStrideInBytes[1] = VideoStrideInBytes[2] = VideoWidth / 2;
    if (MOGetYUVImage(Instance, VideoBufferPointers, VideoStrideInBytes) == MO_RESULT_OK) DrawFlag = 1;
    if (AudioChannels == 2) {
        const u32 size = MOGetNextAudioPacketSize(Instance);
        MovieGlueAudioFrame* f = nullptr;
        if (MovieGlue_ReserveAudioFrame(&AudioRepository, size, &f) == MOVIE_GLUE_OK && f->samples) {
            if (MOGetAudioPacket(Instance, f->samples, size) != MO_RESULT_OK)
                cprintf("[SampleCode] MOGetAudioPackeFailed!\n");
            MovieGlue_PushAudioFrame(&AudioRepository, f);
        }
    } else {
        MOSkipAudioPacket(Instance);
    }
    OSUnlockMutex(&MovieMutex);
    if (AudioChannels == 2) {
        u32 queued = 0;
        while (!StopRequest && MovieGlue_GetPushedAudioFrames(&AudioRepository, &queued) == MOVIE_GLUE_OK && queued > 1)
            OSSleepMicroseconds(500);
    }
    OSSleepMicroseconds(100);
}

void* Movie_PlayThread(void*) {
    for (;;) {
        while (PauseFlag && !StopRequest) OSSleepMilliseconds(15);
        if (StopRequest) break;
        DecodedFrame = MOGetDecodedFrameNumber(Instance);
        if (AudioChannels == 0) DecodedFrame = DecodedFrame == MO_NO_FRAME ? 0 : DecodedFrame + 1;
        const MOResult r = MODecode(Instance);
        if (r == MO_DECODE_FRAME) {
            decodedFrame();
        } else if (r == MO_DECODE_END) {
            if (LoopFlag) {
                const u32 i = MOGetPreviousIntraFrameNumber(Instance, 0);
                MOGoToIFrame(Instance, i);
                continue;
            }
            break;
        }
    }
    MovieThreadFlag = 2;
    return nullptr;
}

}  // namespace

int Movie_Init() {
    DvdSetMEMAllocator(klvGetAllocator2(0));
    const MOResult r = MOInit(klvGetAllocator2(0));
    if (r != MO_RESULT_OK && r != MO_RESULT_ALREADY_INITIALIZED) {
        Movie_ConsoleOutputError(r);
        return 0;
    }
    if (!Instance && MOCreateInstance(&Instance, DvdGetMediumControl(), &DebugFuncs) != MO_RESULT_OK) {
        Instance = nullptr;
        Movie_Cleanup();
        return 0;
    }
    RequestFlag = PlayFlag = PauseFlag = DrawFlag = SoundFlag = SoundBuffFlag = LoopFlag = 0;
    StopRequest = 0;
    MovieThreadFlag = 0;
    OSInitMutex(&MovieMutex);
    return 1;
}

int Movie_Cleanup() {
    int ok = 1;
    if (RequestFlag || PlayFlag) ok &= Movie_Stop();
    RequestFlag = PlayFlag = PauseFlag = DrawFlag = SoundFlag = SoundBuffFlag = LoopFlag = 0;
    if (Instance && MODestroyInstance(Instance) != MO_RESULT_OK) ok = 0;
    Instance = nullptr;
    if (MOUninit() != MO_RESULT_OK) ok = 0;
    klvFreeMemAllocList();
    return ok;
}

void Movie_Play(const char* path) {
    if (MovieThreadFlag != 0) {
        cprintf("*** Movie_Play error ***\n");
        return;
    }
    std::strncpy(MovieFileName, path ? path : "", sizeof MovieFileName - 1);
    MovieFileName[sizeof MovieFileName - 1] = '\0';
    RequestFlag = 1;
    LoopFlag = 0;
}

void Movie_Exec() {
    Movie_Start();
    if (!PlayFlag) return;
    PauseFlag = (klvwk.pause_a & 0x4) || klvwk.disc_err != 0;
    if (MovieThreadFlag == 0) {
        StopRequest = 0;
        if (!startThread(Movie_PlayThread)) PlayFlag = 0;
    } else if (MovieThreadFlag == 2 || MovieThreadFlag == 3) {
        Movie_Stop();
    }
}

// Algorithms 5. The decoding thread is asked to leave at its next safe point (it holds the
// planes' mutex and the middleware's state while it decodes) and waited for.
int Movie_Stop() {
    if (!RequestFlag && !PlayFlag) return 1;
    int ok = 1;
    if (MovieThreadFlag == 1) {
        StopRequest = 1;
        while (MovieThreadFlag == 1) OSSleepMilliseconds(1);
    }
    if (MovieThreadFlag == 2 || MovieThreadFlag == 3) {
        OSSleepMilliseconds(4);
        OSSleepMilliseconds(4);
    }
    freeStack();
    MovieThreadFlag = 0;
    StopRequest = 0;
    RequestFlag = PlayFlag = PauseFlag = DrawFlag = LoopFlag = 0;
    if (klvwk.post_eff_hook == Movie_Draw) klvwk.post_eff_hook = nullptr;
    if (SoundFlag && MovieGlue_AudioClose(klvGetAllocator(0)) != 0) ok = 0;
    SoundFlag = 0;
    freePlanes();
    if (SoundBuffFlag && MovieGlue_CleanupAudioRepository(&AudioRepository, klvGetAllocator(0)) != MOVIE_GLUE_OK) ok = 0;
    SoundBuffFlag = 0;
    if (Instance) {
        const MOResult r = MOClose(Instance);
        if (r != MO_RESULT_OK && r != MO_RESULT_NOT_OPENED) ok = 0;
    }
    return ok;
}

void Movie_Pause() { PauseFlag = 1; }
bool Movie_IsPlay() { return RequestFlag || PlayFlag; }

int Movie_GetMovieSize(u32* w, u32* h) {
    if (!PlayFlag) return 0;
    if (w) *w = VideoWidth;
    if (h) *h = VideoHeight;
    return 1;
}

int Movie_GetFrame(u32* frame) {
    if (!PlayFlag) return 0;
    if (frame) *frame = DecodedFrame;
    return 1;
}

void Movie_SetPlaySpeed(float speed) { MB_Speed = speed; }
float Movie_GetPlaySpeed() { return MB_Speed; }

void Movie_SetDrawArea(float x, float y, float w, float h) {
    DrawX = x;
    DrawY = y;
    DrawW = w;
    DrawH = h;
}

// The planes drawn as one rectangle: Y, U and V textures and a combiner programme from YUV to RGB
// (full-range BT.601, as the movies are made). The signed constant enters first, as the only
// operand that keeps its sign; with Y' = Y / 2,
//   R = 2 (Y' + 0.701 V - 89.7), G = 2 (Y' - 0.357 V - 0.172 U + 67.7), B = 2 (Y' + 0.886 U - 113.4).
void Movie_Draw() {
    if (!DrawFlag) return;
    OSLockMutex(&MovieMutex);
    Movie_DrawPlanes(YPlane, UPlane, VPlane, VideoWidth, VideoHeight);
    OSUnlockMutex(&MovieMutex);
}

void Movie_DrawPlanes(u8* yPlane, u8* uPlane, u8* vPlane, u32 videoWidth, u32 videoHeight) {
    GXInvalidateTexAll();
    Mtx44 p;
    C_MTXOrtho(p, 0.0f, f32(klvwk.scr_h + klvsys.pal_lines), 0.0f, f32(klvwk.scr_w), 0.0f, 1.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mtx id;
    PSMTXIdentity(id);
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(0);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    GXSetColorUpdate(GX_TRUE);
    GXSetAlphaUpdate(GX_FALSE);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXSetCullMode(GX_CULL_NONE);
    GXTexObj tex[3];
    u8* planes[3] = {yPlane, uPlane, vPlane};
    for (int i = 0; i < 3; i++) {
        const u16 w = u16(i ? videoWidth / 2 : videoWidth), h = u16(i ? videoHeight / 2 : videoHeight);
        GXInitTexObj(&tex[i], planes[i], w, h, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
        GXInitTexObjLOD(&tex[i], GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex[i], GXTexMapID(GX_TEXMAP0 + i));
    }
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumIndStages(0);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    GXSetTevKColor(GX_KCOLOR0, GXColor{179, 0, 0, 0});
    GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 227, 0});
    GXSetTevKColor(GX_KCOLOR2, GXColor{0, 91, 0, 0});
    GXSetTevKColor(GX_KCOLOR3, GXColor{0, 44, 0, 0});
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{-90, 68, -113, 0});
    struct Stage {
        GXTexCoordID coord;
        u32 map;
        GXTevColorArg a, b, c, d;
        GXTevOp op;
        GXTevScale scale;
        GXTevKColorSel k;
    };
    const Stage st[6] = {
        {GX_TEXCOORD0, GX_TEXMAP0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, GX_CC_C0, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEV_KCSEL_1},
        {GX_TEXCOORD1, GX_TEXMAP2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEV_KCSEL_K0},
        {GX_TEXCOORD1, GX_TEXMAP1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEV_KCSEL_K1},
        {GX_TEXCOORD1, GX_TEXMAP2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB, GX_CS_SCALE_1, GX_TEV_KCSEL_K2},
        {GX_TEXCOORD1, GX_TEXMAP1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB, GX_CS_SCALE_1, GX_TEV_KCSEL_K3},
        {GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_TEV_ADD, GX_CS_SCALE_2, GX_TEV_KCSEL_1},
    };
    for (int i = 0; i < 6; i++) {
        const GXTevStageID s = GXTevStageID(i);
        GXSetTevOrder(s, st[i].coord, st[i].map, GX_COLOR_NULL);
        GXSetTevDirect(s);
        GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
        GXSetTevKColorSel(s, st[i].k);
        GXSetTevKAlphaSel(s, GX_TEV_KASEL_1);
        GXSetTevColorIn(s, st[i].a, st[i].b, st[i].c, st[i].d);
        GXSetTevColorOp(s, st[i].op, GX_TB_ZERO, st[i].scale, i == 5 ? GX_TRUE : GX_FALSE, GX_TEVPREV);
        GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
        // The alpha side (unused: no alpha writes) takes the colour side's operation, one programme shape.
        GXSetTevAlphaOp(s, st[i].op, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    GXSetNumTevStages(6);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(DrawX, DrawY, 0.0f);
    GXTexCoord2f32(0.0f, 0.0f);
    GXPosition3f32(DrawX + DrawW, DrawY, 0.0f);
    GXTexCoord2f32(1.0f, 0.0f);
    GXPosition3f32(DrawX + DrawW, DrawY + DrawH, 0.0f);
    GXTexCoord2f32(1.0f, 1.0f);
    GXPosition3f32(DrawX, DrawY + DrawH, 0.0f);
    GXTexCoord2f32(0.0f, 1.0f);
    GXEnd();
    nw4r::g3d::G3DState::Invalidate(0x7FF);
    GXDrawDone();
}
