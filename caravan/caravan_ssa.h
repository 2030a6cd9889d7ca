// The caravan interface's sprite-animation callbacks: one object of each is made with the map
// scene and deleted with the work. Each holds the state its panel reads while drawing.
#pragma once
#include "ui/SprAnim.h"

class CSprAnim;
struct CARAVAN_EVENT_DATA;
struct PLAYER_DEF;

#define CARAVAN_SSA_CALLBACK_DECL                                                                   \
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha, \
                         PRIM_SPR* prim) override;

namespace SSA {
namespace NEXT {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace NEXT
namespace INFO {
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nOffsetX = 0;  // the points panel's offset, 1/16 pixel (pushed aside in easy mode)
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace INFO
namespace MENU_TOP {
class CSetCallback : public SpriteAnimationCallback {
public:
    u8 nActive = 0;      // bit k: icon k's size animation runs
    u8 nHover = 0;       // bit k: icon k is under the pointer
    s32 nCounter = 0;    // the hovered icon's pulse
    f32 fScale[4] = {};  // the four icons' scales
    s32 nRect[4][4] = {};  // the icons' boxes in pointer coordinates (left, top, right, bottom)
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace MENU_TOP
namespace SCROLL {
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace SCROLL
namespace TEAM {
// The team roster panel.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nOriginX = 0, nOriginY = 0;
    s32 nColumnX = 0, nRowY = 0;
    s32 nCursor = 0;          // slot 0-15
    s32 nMarked = 0;          // -1 none
    u8 bCursorSprite = 0;
    u8 bCaptainMark = 0;
    s32 nItemNum = 0;         // the caravan item table
    const void* pItemTbl = nullptr;
    s32 nListNum = 0;
    s32 nList[10] = {};
    s32 nListTop = 0;
    s32 nSelect = 0;
    u8 nDispFlag = 0;
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace TEAM
namespace INFO_BALLOON {
// The marker balloon's contents.
class CSetCallback : public SpriteAnimationCallback {
public:
    u16 nToughness = 0;
    u16 nCorner = 0;
    char szLine1[128] = {};
    char szLine2[128] = {};
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace INFO_BALLOON
namespace VS_DIALOGUE {
// The versus card: the cell's event it shows and the option chosen (0 yes, 1 no).
class CSetCallback : public SpriteAnimationCallback {
public:
    u8 nSelect = 0;
    s16 nNoRow = 0;                               // y of the no option's part, pixels
    const ::CARAVAN_EVENT_DATA* pEvent = nullptr;
    CSprAnim* pPlayer = nullptr;
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace VS_DIALOGUE
namespace CONDITION {
// The condition panel: its player, the sixteen players, the panel's message and the stopped columns.
class CSetCallback : public SpriteAnimationCallback {
public:
    CSprAnim* pPlayer = nullptr;
    PLAYER_DEF* pDef[16] = {};
    s32 nMessage = 0;
    u8 nStopped = 0;
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
class CSetBadCallback : public SpriteAnimationCallback {
public:
    ~CSetBadCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
class CSetNormalCallback : public SpriteAnimationCallback {
public:
    ~CSetNormalCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
class CSetGoodCallback : public SpriteAnimationCallback {
public:
    ~CSetGoodCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace CONDITION
namespace VS_EFFECT {
// The name plate's appearance.
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nTexPage = 0;
    u8 bWideOnly = 0;
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace VS_EFFECT
namespace ITEM {
// The random item games.
class CSetCallback : public SpriteAnimationCallback {
public:
    CSprAnim* pPlayer = nullptr;
    s32 nGuide = 0;
    s32 nState = 0;
    f32 fRadius = 0.0f;
    s32 nCenter[2] = {};
    s32 nRef[2] = {};
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace ITEM
namespace MAP_SELECT {
class CSetCallback : public SpriteAnimationCallback {
public:
    s32 nMap = 0;  // the chosen map, 1-3
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace MAP_SELECT
namespace APPEAR_TEAM {
// The appearing team's animation: its signal parts reveal the character.
class CSetCallback : public SpriteAnimationCallback {
public:
    u8 bReveal = 0;
    ~CSetCallback() override {}
    CARAVAN_SSA_CALLBACK_DECL
};
}  // namespace APPEAR_TEAM
}  // namespace SSA

#undef CARAVAN_SSA_CALLBACK_DECL

// The fifteen callbacks of the work, in their order.
struct CARAVAN_SSA_CALLBACKS {
    SSA::NEXT::CSetCallback* pNext;
    SSA::INFO::CSetCallback* pInfo;
    SSA::MENU_TOP::CSetCallback* pMenuTop;
    SSA::SCROLL::CSetCallback* pScroll;
    SSA::TEAM::CSetCallback* pTeam;
    SSA::INFO_BALLOON::CSetCallback* pInfoBalloon;
    SSA::VS_DIALOGUE::CSetCallback* pVsDialogue;
    SSA::CONDITION::CSetCallback* pCondition;
    SSA::CONDITION::CSetBadCallback* pConditionBad;
    SSA::CONDITION::CSetNormalCallback* pConditionNormal;
    SSA::CONDITION::CSetGoodCallback* pConditionGood;
    SSA::VS_EFFECT::CSetCallback* pVsEffect;
    SSA::ITEM::CSetCallback* pItem;
    SSA::MAP_SELECT::CSetCallback* pMapSelect;
    SSA::APPEAR_TEAM::CSetCallback* pAppearTeam;
};
