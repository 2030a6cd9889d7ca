// Interface kit utilities shared by windows, menus and the match: one sprite animation under a
// controller, part callbacks dispatched to plain functions, a screen's mode switch, per-user pad
// queries, the 852 x 480 layout space, sprites from layout cells, player definitions, rectangle
// tests, screen-to-floor picking and the head turning of 3D characters.
#pragma once
#include <cstdint>

#include "colli/Quater.h"
#include "colli/Vec2D.h"
#include "colli/Vec3D.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

struct _PWORK;
struct PRIM_SPR;
struct STRUC_LAYOUT;
struct PLAYER_DEF;

namespace UtilityKit {

// The argument of a callback function: the part being drawn and the owner's two words.
struct stSpriteAnimCbPack {
    const SSAL_PARTS* pParts;
    const SSAL_USER_DATA* pUserData;
    s32 lX, lY;
    f32 fAlpha;
    PRIM_SPR* pPrim;
    s32 lId;  // the user data's callback id (its rectangle's first word)
    u32 ulUser1, ulUser2;
};

typedef int (*SpriteAnimCbFunc)(stSpriteAnimCbPack*);

// Dispatches a part's callback id to an entry of the owner's function table; non-zero from the
// function leaves the part undrawn. Ids beyond the table (lFuncNum entries) and null entries draw
// the part as it is.
class CCallBackSpriteAnim : public SpriteAnimationCallback {
public:
    CCallBackSpriteAnim() = default;
    CCallBackSpriteAnim(SpriteAnimCbFunc* tbl, int num, u32 user1 = 0, u32 user2 = 0)
        : ulUser1(user1), ulUser2(user2), pFuncTbl(tbl), lFuncNum(num) {}
    ~CCallBackSpriteAnim() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;

    u32 ulUser1 = 0, ulUser2 = 0;
    SpriteAnimCbFunc* pFuncTbl = nullptr;
    s32 lFuncNum = 0;  // entries of pFuncTbl
};

// One sprite animation shown on a player the controller owns.
class CSpriteAnimCtrl {
public:
    enum : u32 { FLAG_LOT = 0x1, FLAG_LOOP = 0x2, FLAG_REVERSE = 0x4 };
    CSpriteAnimCtrl() { init(); }
    ~CSpriteAnimCtrl() { rel(); }
    CSpriteAnimCtrl(const CSpriteAnimCtrl&) = delete;
    CSpriteAnimCtrl& operator=(const CSpriteAnimCtrl&) = delete;

    void init();
    void rel();
    void setSppAddr(CSprAnim* spp) { pSpp = spp; }
    CSprAnim* getSppAddr() const { return pSpp; }
    void setPos(long x, long y) { lPosX = x, lPosY = y; }
    long getPosX() const { return lPosX; }
    long getPosY() const { return lPosY; }
    void setOffSetPos(long x, long y) { lOffSetPosX = x, lOffSetPosY = y; }
    long getOffSetPosX() const { return lOffSetPosX; }
    long getOffSetPosY() const { return lOffSetPosY; }
    void setOt(long ot) { lOt = ot; }
    long getOt() const { return lOt; }
    long getAnm() const { return lAnm; }
    void setAlpha(f32 a) { fAlpha = a; }
    void setCallBackClass(CCallBackSpriteAnim* cb) { pCallBack = cb; }

    void setAnm(int anm, bool loop, bool reverse);
    void update(bool hold);
    void draw();
    void RenewSsaPosition() { RenewSsaPosition(lAnm); }
    void RenewSsaPosition(long slot);
    bool isAnmEnd() const;
    bool isAnmLoop() const { return (ulFlags & FLAG_LOOP) != 0; }

    s32 lAnm;
    s32 lPosX, lPosY;
    s32 lOffSetPosX, lOffSetPosY;
    s32 lAddPosX, lAddPosY;
    CSprAnim* pSpp;
    STRUC_LAYOUT* pLot;
    u32 ulFlags;
    s32 lOt;
    f32 fAlpha;
    CCallBackSpriteAnim* pCallBack;

private:
    bool shown() const { return pSpp != nullptr && lAnm >= 0 && lAnm < pSpp->sSlotNum && pSpp->pstPlay; }
    void basePos(long* x, long* y) const;
};

// A screen's mode: a change written to lNextMode (and lNextParam) takes effect at the next update.
struct CModeSwitch {
    s32 lNextMode = -1;
    s32 lMode = 0;
    s32 lPrevMode = 0;
    s32 lCount = 0;
    s32 lNextParam = 0;
    s32 lParam = 0;
    bool update();
};

enum PADSTATE { PADSTATE_HOLD = 0, PADSTATE_TRG = 1, PADSTATE_REP = 2 };

// Pads and sticks of game user 0..3.
bool isPad(int user, int buttons, PADSTATE state);
bool getPadAnalog_L(int user, colli::_Vec2D* out);

// Screen.
bool isWideMonitor();
bool is43Monitor();
int getScreenSizeX();
int getScreenSizeY();
f32 getScreenSizeRateX();
f32 getScreenSizeRateY();
int getScreenWide34OffSet();
int getScreenWide43AutoOffSet();
// Placing by hand what the sprite layer does not move. Screens are laid out 852 units wide; on a
// 4:3 screen that layout is drawn 106 pixels further left, exactly once. A sprite flagged for the
// wide layout gets the move from the sprite layer; a text or an unflagged piece drawn at a layout
// part's place takes it here. `unit` is 16 for a place in 1/16 pixel.
int PartTextX(int x, int unit = 1);
// The other way: a place in screen pixels (a pointer, a projected point) in layout units, for a hit
// test against parts or for a sprite the sprite layer moves.
int LayoutFromScreenX(int x, int unit = 1);
void setFrameRate(bool sixty);
f32 getFrameRateParm();
bool getScreenPosTo3DMdlPosField(colli::_Vec3D* out, f32 sx, f32 sy);

// Sprites: with a primitive only fill it, with null queue one.
void drawSpriteByLot(PRIM_SPR* prim, const STRUC_LAYOUT* lot, long tex, long ot, f32 dx, f32 dy, bool inset,
                     unsigned short attr);
void setSprite_CenterScale(PRIM_SPR* prim, f32 scale);
void drawSprite_ScreenFit(PRIM_SPR* prim, long ot, unsigned long colour, long tex);
void drawSprite_ScreenExpand(PRIM_SPR* prim, long ot, unsigned long colour, long tex, bool cover43);

// Data.
PLAYER_DEF* getPlayerDefAddrBase(int id);
PLAYER_DEF* getPlayerDefAddrTemp(int i, int list);
void getPlayerDefAddrTempAllClr(int list);
bool isManager(int id);
bool isKantoku(int id);
bool isInnerRect(int x, int y, int rx, int ry, int w, int h);
bool isRectTest(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh);

// Head turning of one 3D character. The fields keep the match's names:
//   target = the point to look at (library frame, z up), quat = the current turn, axis = the current
//   look direction (model frame), weight = a blend for the next update only (negative: none),
//   limit = {largest turn, angle to start turning, angle to keep turning} in degrees,
//   rate = {blend per frame tracking, returning; degrees per frame tracking, returning}.
struct stKubifuriWork {
    enum : u32 {
        FLAG_NO_LOOK = 0x1,  // do not look at the target (return to rest)
        FLAG_OFF = 0x2,      // switched off: the callback leaves the head alone
        FLAG_TURNED = 0x4,   // currently turned toward the target (kept by the callback)
    };
    enum { LIMIT_MAX = 0, LIMIT_START = 1, LIMIT_KEEP = 2 };
    enum { RATE_BLEND_TRACK = 0, RATE_BLEND_RETURN = 1, RATE_SPEED_TRACK = 2, RATE_SPEED_RETURN = 3 };
    static constexpr f32 UPDATE_DEG_MIN = 0.01f;
    static constexpr f32 UPDATE_DEG_MAX = 180.0f;
    static constexpr f32 BLEND_DEG_RATE_MIN = 0.01f;
    static constexpr f32 BLEND_DEG_RATE_MAX = 1.0f;

    _PWORK* pw;         // owning character
    f32 target[3];
    colli::_Vec4D quat;
    f32 axis[3];
    f32 weight;
    f32 limit[3];
    f32 rate[4];
    u32 flag;
    // The character's per-frame callback (proc/proc_arg, work = this record): turns the model's
    // first node about the vertical axis toward the target.
    static void callBack(void* chara, uintptr_t work);
};

}  // namespace UtilityKit
