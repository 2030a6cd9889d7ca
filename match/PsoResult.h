// Penalty shoot-out score board: the marks of the last five pairs of kicks and the goal counts,
// a sprite-animation screen coming in, shown, scrolling one column and going out.
#pragma once

#include "platform/types.h"
#include "ui/SprAnim.h"

struct STRUC_LAYOUT;
class CPsoResult;

class CPsoResultCB : public SpriteAnimationCallback {
public:
    CPsoResult* mpBoard = nullptr;
    ~CPsoResultCB() override;
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};

// What the board shows for a part: a layout cut, hidden, or the part as it is.
enum : int { PSO_PART_NORMAL = -2, PSO_PART_HIDDEN = -1 };
// Layout rows of the board's cuts.
enum : int { PSO_CUT_GOAL = 0, PSO_CUT_MISS = 1, PSO_CUT_DIGIT0 = 2, PSO_CUT_MANY = 12 };

class CPsoResult {
public:
    enum STATE { HIDDEN = 0, COMING_IN = 1, SHOWN = 2, SCROLLING = 3, GOING_OUT = 4 };
    enum { SLOT_IN = 0, SLOT_LOOP = 1, SLOT_OUT = 2, SLOT_SCROLL = 3, SLOTS = 4 };

    s32 mTex[3];
    u8* mpSsa[4];
    s32 mSsaSize[4];
    u8 mLoaded[4];
    STRUC_LAYOUT* mpLayout;
    u32 mLayoutRows;
    u8 mWide;
    s32 mOffsetX;
    CSprAnim* mpPlayer;
    CPsoResultCB mCallback;
    s8 mShown[5][2];
    s8 mPending[5][2];
    s32 mGoals[2];
    s32 mState;

    CPsoResult();
    ~CPsoResult();
    void ResLoad();
    void SetTvWide(bool wide);
    void SetResult(const s8 marks[5][2]);
    void SetGoalNum(const int goals[2]);
    void ScreenIn();
    void ResultScroll();
    void ScreenOut();
    void Exec();
    void Draw();
    // The layout row a part of this key shows for the side, or PSO_PART_HIDDEN / PSO_PART_NORMAL.
    int PartCut(int key, int side) const;

private:
    bool SlotEnded(int slot) const;
    void Play(int slot, u32 flags);
};

// The textures, sprite sets and layout of the board.
constexpr int PSO_RESULT_TEX[3] = {30587, 30588, 30589};
constexpr int PSO_RESULT_SSA[4] = {33570, 33571, 33572, 33573};
constexpr int PSO_RESULT_LAYOUT = 30590;
