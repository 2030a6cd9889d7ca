// Sprite-animation player, menu data, help bar and popup services the application core calls.
#pragma once
#include "platform/types.h"
#include "ui/Popup.h"

struct PRIM_SPR;

// ---- Loaded sprite-animation data -----------------------------------------------------------
// Files are little-endian tagged chunks; the loader copies what it reads into these records in the
// work pool. Values of the continuous channels are fixed point over the file's value unit.

struct SSAL_SUCCEEDVALUE {
    s32 lFlag;  // non-zero: the channel follows the parent part
    s32 lRate;  // how much, in 1/10000
};

struct SSAL_KEYFRAMEDATA {
    s32 lFrame;
    s32 lValue;
    s32 lCurve;  // 0 step, 1 linear, 2 Hermite, 3 Bezier
    s32 lParam[4];
};

struct SSAL_KEYFRAMEPARAM {
    s32 lFrame;
    s32 lValue;
};

struct SSAL_KEYFRAMECOLOR {
    s32 lFrame;
    s32 lKind;  // 0 none, 1 one colour, 2 one per corner
    s32 lOp;
    s32 lCurve;
    s32 lParam[4];
    u32 ulColor[4];  // top-left, top-right, bottom-left, bottom-right
};

struct SSAL_KEYFRAMEVERTEX {
    s32 lFrame;
    s32 lOffset[4][2];  // top-left, top-right, bottom-right, bottom-left
    s32 lCurve;
    s32 lParam[4];
};

struct SSAL_USER_DATA {
    s32 lFrame;
    s32 lFlags;  // 2 call the part callback, 8 play the sound named by szText
    s32 lRect[4];
    s32 lPoint[2];
    char szText[256];
};

template <class K> struct SSAL_CHANNEL {
    s32 lKeyNum;
    SSAL_SUCCEEDVALUE stSucceed;
    K* pKey;
};

struct SSAL_PARTS {
    s32 lType;  // 1 root, 2 and 3 untextured
    char szName[32];
    s32 lAreaLeft, lAreaTop, lAreaRight, lAreaBottom;
    s32 lOriginX, lOriginY;
    s32 lMyID;
    s32 lParentID;
    s32 lChildNum;
    s32* lplChildID;
    s32 lPictureID;
    s32 lSucd;
    s32 lBlendType;
    SSAL_CHANNEL<SSAL_KEYFRAMEDATA> PRIO, POSX, POSY, ANGL, SCAX, SCAY, TRAN;
    SSAL_CHANNEL<SSAL_KEYFRAMEPARAM> HIDE, FLPH, FLPV;
    SSAL_CHANNEL<SSAL_USER_DATA> UDAT;
    SSAL_CHANNEL<SSAL_KEYFRAMECOLOR> PCOL;
    SSAL_CHANNEL<SSAL_KEYFRAMEVERTEX> VERT;
    SSAL_CHANNEL<SSAL_KEYFRAMEDATA> IMGX, IMGY, IMGW, IMGH, ORFX, ORFY;
};

struct SSAL_DATA {
    s32 lPartsNum;
    s32 lValueUnit;
    s32 lFrameRate;
    s32 lEndTime;  // end frame x 32
    SSAL_PARTS* pParts;
};

struct SSAL_PRIORITY {
    s32* plPartsID;
    s32* plPriority;
};

struct FILEDATA {
    u8* pucData;
    u8* pucCur;
    u32 ulSize;
};

struct SSADATA {
    FILEDATA stFile;
    SSAL_DATA stData;
    SSAL_DATA* pFullFrame;        // a pre-evaluated copy: nothing fills it
    SSAL_PRIORITY* pFullPriority;
};

struct SSIO_FILEHEADER {
    char magic[4];
    u32 lVersion;
    u32 lExtra;
    u32 lEndFrame;  // stored as the end time (x 32)
    u32 lFlag;
    u32 lPartsNum;
    u32 lFrameRate;
    u32 lValueUnit;
};

// State of one part while children take over their parent's motion.
struct FRAMESTATE {
    f32 x, y, angle, scaleX, scaleY, trans;
    s32 hide, flipH, flipV;
};

struct POSPARAM {
    f32 x0, y0, x1, y1, c0, c1, c2, c3;
};

class SpriteAnimationCallback {
public:
    virtual ~SpriteAnimationCallback();
    // Non-zero: the player leaves the part undrawn (drawn here, or hidden).
    virtual int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                                 PRIM_SPR* prim);
};

struct MOVE_CONTROL {
    u32 ulType;  // 0 done, 1 constant speed, 2 sine ease, 3 proportional ease
    s32 lTargetX, lTargetY;
    s32 lSpeedX, lSpeedY;  // type 1: 1/16 pixel per Exec; type 3: lSpeedX holds a float rate
    f32 fPhase, fPhaseSpeed;
    // Where a type-2 move starts; taken from the slot on its first run.
    s32 lStartX, lStartY;
    s32 lStarted;
};

struct ALPHA_CONTROL {
    u32 ulActive;
    f32 fTarget;
    f32 fDelta;
};

struct SSA_PLAYSLOT {
    s32 lTime;  // 1/32 frame; -1 until the first Exec
    s32 lEndTime;
    u32 ulFlags;
    s32 lX, lY;
    s32 lOT;
    f32 fAlpha;
    SSADATA* pData;
    MOVE_CONTROL* pMove;
    ALPHA_CONTROL* pAlphaCtl;
    SpriteAnimationCallback* pCallback;
};

// Play flags.
enum : u32 {
    SSA_START = 0x1,
    SSA_PLAY = 0x2,
    SSA_PAUSE = 0x4,
    SSA_LOOP = 0x8,
    SSA_KEEP = 0x10,
    SSA_END = 0x20,
    SSA_WIDE = 0x40,
    SSA_HIDE = 0x80,
    SSA_REVERSE = 0x1000,
};

struct SS_LAYOUT {
    s16 sX, sY, sW, sH;
    s16 sU, sV, sUW, sVH;
    f32 fAngle;
    u32 ulColor[4];
    u32 ulFlags;
    s16 sTexID;
    u8 cHide;
    const char* pszName;
};

struct DRAW_PARAM {
    s32 lFlag;
    s32 lX, lY;
    s32 lTime;
    f32 fAlpha;
    s32 lTexID;
    s32 lOT;
    SpriteAnimationCallback* pCallback;
    SS_LAYOUT* pLayout;
    const char* pszName;
};

class CSprAnim {
public:
    CSprAnim();

    s16 sTexID[64];
    s32 sFileLabel[64];  // labels reach 49999
    s16 sTexNum;
    SSADATA* pstData;
    SSA_PLAYSLOT* pstPlay;
    s16 sPlayNum;
    s16 sSlotNum;

    void SSA_alloc(int n);
    int SSA_load_data(int slot, u8* data, int size);
    static int SsaLoadHeader(SSIO_FILEHEADER* out, FILEDATA* in);
    static int SsaGetPartsData(SSAL_PARTS* part, u32 tag, u32 size, u32 valueUnit, FILEDATA* in);

    void SSA_set_texture(int texId, int label);
    void SSA_set_textureIdx(int idx, int texId, int label);
    int SSA_getFileLabel(int idx) const { return idx >= 0 && idx < 64 ? sFileLabel[idx] : -1; }
    int SSA_getTextureMax() const { return sTexNum; }
    void SSA_set_DirectUseTextureMax(int n);
    void SSA_set_DirectUseTextureIdx(int idx, int texId);
    // Texture slot of a table entry (-1 outside the table).
    int SSA_getTexturePage(int idx) const { return idx >= 0 && idx < 64 ? sTexID[idx] : -1; }

    int PlaySsa(int slot, long ot, long x, long y, unsigned long flags, SpriteAnimationCallback* cb);
    void EndSsa(long slot);
    void PauseSsa(int slot, bool rewind);
    void CancelPauseSsa(long slot);
    void ShowSsa(long slot, bool show);
    void SSA_SetOffset(long slot, long x, long y);
    void SSA_SetOT(long slot, int ot);
    void SSA_SetAlpha(long slot, f32 alpha);
    void UpdateFrame(long slot, long time);
    void Exec(int step, int);
    void Draw();
    void SSA_Draw(int slot);
    CSprAnim* Clone();
    SS_LAYOUT* GetLayoutData(long slot, long* count);
    static SS_LAYOUT* SearchLayoutData(const char* name, SS_LAYOUT* layouts, long count);

    // The player has play slots, and the flags of one (0 outside them).
    bool HasParts() const { return pstPlay != nullptr && sSlotNum > 0; }
    u32 SlotFlags(int slot) const { return slot >= 0 && slot < sSlotNum && pstPlay ? pstPlay[slot].ulFlags : 0; }
    // A slot has run to its end, or the player shows nothing at all: what a screen's step waits for.
    bool SlotEnded(int slot) const {
        const u32 f = SlotFlags(slot);
        return sPlayNum <= 0 || f == 0 || (f & SSA_END) != 0;
    }

    // Evaluation into the scratch pools.
    static SSAL_DATA* GetCalcSsaData(int n);
    static bool SsdataGetPartsKeyFrameData(SSAL_PARTS* part, int childNum, int keys);
    static SSAL_DATA* SsdataMakeCurrentFrameData(const SSAL_DATA* src, int time);
    static SSAL_PRIORITY* SsdataAllocDrawPriority(int records, int parts);

    // Drawing.
    void SsaMakePreviewImage(SSADATA* slot, DRAW_PARAM* dp);
    void DrawPreviewParts(SSAL_PARTS* part, DRAW_PARAM* dp, int unit, int x0, int y0);
    int SsdataDrawUserData(SSAL_PARTS* part, SSAL_USER_DATA* ud, long x, long y, DRAW_PARAM* dp, PRIM_SPR* prim);
    static void RotateSprite(PRIM_SPR* prim, f32 angle, s16 (*offsets)[2], s32* pivot);
    static void RotateSprite(PRIM_SPR* prim, f32 angle, s32* centre);

private:
    void draw_slot(int slot);
};

// Scratch pools of the evaluation: capacity, used count and buffer of each.
struct CALC_POOL {
    s32 capacity;
    s32 used;
    void* buff;
};
enum {
    CALC_DATA, CALC_PARTS, CALC_CHILD, CALC_KEYDATA, CALC_KEYPARAM, CALC_USERDATA, CALC_KEYCOLOR,
    CALC_KEYVERTEX, CALC_PRIORITY, CALC_PRIO_ID, CALC_PRIO_VALUE, CALC_POOL_NUM
};
extern CALC_POOL g_CalcData[CALC_POOL_NUM];
void SprAnim_ResetCalcBuff();

extern u8 g_ssaCallbackNeed_f;

// Channel evaluation (exposed for the tables that test it).
int ssdataGetKeyPosData(int time, int num, const SSAL_KEYFRAMEDATA* keys, int* prev, int* next);
int ssdataCalcKeyFrameData(int time, int unit, const SSAL_KEYFRAMEDATA* keys, int num, SSAL_KEYFRAMEDATA* out,
                           int index, f32 min, f32 max, f32 def);
f32 ssdataCalcBezier(const POSPARAM* p, f32 t);
u32 ssdataGetBlendColor(u32 a, u32 b, f32 rate);
void ssdataCalcFrameDrawPriority(SSAL_DATA* data, SSAL_PRIORITY* prio, int entry);

void SprAnim_Initialize();

// The menu kit's help bar, title bar and team tables.
#include "ui/HelpBar.h"
#include "ui/TitleBar.h"
#include "ui/MenuTpData.h"
