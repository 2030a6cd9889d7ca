// Penalty shoot-out score board.
#include "match/PsoResult.h"

#include <cstring>
#include <new>

#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "library/klv_pspr.h"
#include "library/klv_work.h"

namespace {

// Feeds the current marks and goal counts into a sprite animation with separate slots for coming
// in, looping, scrolling and going out. Exec advances the player and moves mState on when the
// running slot ends, while the callback asks PartCut what a part has to show. ResLoad must come
// before the screen calls for anything to appear, and SetTvWide before them too, since the offset
// is read when a slot starts.
constexpr long OT_BOARD = 4096;

// Coordinates are stored in sixteenths. A free-UV sprite takes four corners, the other kind an
// origin and a size: tu 10 and w 20 give u 160 and 480 in the first case, u 160 and width 320 in
// the second.
void set_cut(PRIM_SPR* p, const STRUC_LAYOUT& c) {
    const s16 u0 = s16(c.tu * 16), v0 = s16(c.tv * 16), u1 = s16((c.tu + c.w) * 16), v1 = s16((c.tv + c.h) * 16);
    if (p->attr & SPR_FREE_UV) {
        const s16 uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        std::memcpy(p->uv, uv, sizeof uv);
    } else {
        p->uv[0][0] = u0, p->uv[0][1] = v0, p->uv[1][0] = s16(c.w * 16), p->uv[1][1] = s16(c.h * 16);
    }
}

}  // namespace

CPsoResultCB::~CPsoResultCB() {}

// The key is the part's third user-data word; the side is its fifth (the same word the game-set
// display reads its side from).
int CPsoResultCB::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA* ud, long, long, f32, PRIM_SPR* prim) {
    if (ud == nullptr || mpBoard == nullptr) return 0;
    const int key = ud->lRect[0], side = ud->lRect[2];
    if (key == 200) {
        if (prim != nullptr && (side == 0 || side == 1)) prim->tex = s16(80 + side);
        return 0;
    }
    const int cut = mpBoard->PartCut(key, side);
    if (cut == PSO_PART_NORMAL) return 0;
    if (cut == PSO_PART_HIDDEN) return 1;
    // A missing layout, or a row beyond its end, leaves the part with its own picture.
    if (prim != nullptr && mpBoard->mpLayout != nullptr && u32(cut) < mpBoard->mLayoutRows)
        set_cut(prim, mpBoard->mpLayout[cut]);
    return 0;
}

CPsoResult::CPsoResult() {
    for (s32& t : mTex) t = -1;
    for (int k = 0; k < SLOTS; k++) mpSsa[k] = nullptr, mSsaSize[k] = 0, mLoaded[k] = 0;
    mpLayout = nullptr;
    mLayoutRows = 0;
    mWide = 0;
    mOffsetX = 0;
    mpPlayer = nullptr;
    mCallback.mpBoard = this;
    // Filling the bytes with -1 makes each cell a kick not yet taken, which PartCut hides.
    std::memset(mShown, -1, sizeof mShown);
    std::memset(mPending, -1, sizeof mPending);
    mGoals[0] = mGoals[1] = 0;
    mState = HIDDEN;
}

CPsoResult::~CPsoResult() {
    for (s32 t : mTex)
        if (t >= 0) TEXFree(t);
    // The player was built by placement new in gwork memory, so its destructor is called directly;
    // delete would hand the block to the wrong allocator.
    if (mpPlayer != nullptr) mpPlayer->~CSprAnim();
}

void CPsoResult::ResLoad() {
    for (int k = 0; k < 3; k++) mTex[k] = TEXLoad_Alloc(PSO_RESULT_TEX[k]);
    void* mem = gwork_alloc(sizeof(CSprAnim), 16);
    if (mem == nullptr) return;
    mpPlayer = new (mem) CSprAnim;
    mpPlayer->SSA_alloc(SLOTS);
    for (int k = 0; k < SLOTS; k++) {
        mLoaded[k] = SSALoadSub(mpPlayer, k, PSO_RESULT_SSA[k]) != 0 ? 1 : 0;
    }
    for (int k = 0; k < 3; k++)
        if (mTex[k] >= 0) mpPlayer->SSA_set_texture(mTex[k], PSO_RESULT_TEX[k]);
    mpLayout = LOLoad(PSO_RESULT_LAYOUT, &mLayoutRows);
}

void CPsoResult::SetTvWide(bool wide) {
    mWide = wide ? 1 : 0;
    mOffsetX = wide ? -100 : 0;
}

void CPsoResult::SetResult(const s8 marks[5][2]) { std::memcpy(mPending, marks, sizeof mPending); }

void CPsoResult::SetGoalNum(const int goals[2]) { mGoals[0] = goals[0], mGoals[1] = goals[1]; }

void CPsoResult::Play(int slot, u32 flags) {
    if (mpPlayer != nullptr) mpPlayer->PlaySsa(slot, OT_BOARD, mOffsetX, 0, flags, &mCallback);
}

// Without a player a slot counts as ended, so the states still move on.
bool CPsoResult::SlotEnded(int slot) const { return mpPlayer == nullptr || mpPlayer->SlotEnded(slot); }

void CPsoResult::ScreenIn() {
    Play(SLOT_IN, 64);
    mState = COMING_IN;
}

void CPsoResult::ResultScroll() {
    if (mpPlayer != nullptr) mpPlayer->EndSsa(SLOT_LOOP);
    Play(SLOT_SCROLL, 64);
    mState = SCROLLING;
}

void CPsoResult::ScreenOut() {
    if (mpPlayer != nullptr) mpPlayer->EndSsa(SLOT_LOOP);
    Play(SLOT_OUT, 64);
    mState = GOING_OUT;
}

void CPsoResult::Exec() {
    if (mpPlayer != nullptr) mpPlayer->Exec(klvwk.frame_step, 0);
    // New marks are held back while the old ones scroll and are swapped in when the scroll ends;
    // otherwise they would jump a column before the movement. Goal counts are not delayed.
    if (mState != SCROLLING) std::memcpy(mShown, mPending, sizeof mShown);
    if (mState == COMING_IN || mState == SCROLLING) {
        if (SlotEnded(mState == COMING_IN ? SLOT_IN : SLOT_SCROLL)) {
            Play(SLOT_LOOP, 72);
            mState = SHOWN;
            std::memcpy(mShown, mPending, sizeof mShown);
        }
    } else if (mState == GOING_OUT) {
        if (SlotEnded(SLOT_OUT)) mState = HIDDEN;
    }
}

void CPsoResult::Draw() {
    if (mState != HIDDEN && mpPlayer != nullptr) mpPlayer->Draw();
}

int CPsoResult::PartCut(int key, int side) const {
    if (key >= 1 && key <= 5) {
        if (side != 0 && side != 1) return PSO_PART_HIDDEN;
        const s8 m = mShown[key - 1][side];
        if (m < 0) return PSO_PART_HIDDEN;
        return m == 1 ? PSO_CUT_GOAL : PSO_CUT_MISS;
    }
    if (key == 6) return PSO_PART_HIDDEN;
    if (key == 300 || (key >= 400 && key <= 401) || (key >= 500 && key <= 502)) {
        if (side != 0 && side != 1) return PSO_PART_HIDDEN;
        const int g = mGoals[side];
        // The length of the count selects one of three digit groups and the others hide. For 12,
        // key 300 is hidden, key 400 gives row 4 (digit 2) and key 401 gives row 3 (digit 1).
        if (key == 300) return g > 9 || g < 0 ? PSO_PART_HIDDEN : PSO_CUT_DIGIT0 + g;
        if (key == 400 || key == 401) {
            if (g < 10 || g > 99) return PSO_PART_HIDDEN;
            return PSO_CUT_DIGIT0 + (key == 400 ? g % 10 : g / 10);
        }
        if (g < 100) return PSO_PART_HIDDEN;
        // From 1000 on, the three parts show this same cut instead of digits.
        if (g >= 1000) return PSO_CUT_MANY;
        const int d = key == 500 ? g % 10 : key == 501 ? (g / 10) % 10 : g / 100;
        return PSO_CUT_DIGIT0 + d;
    }
    return PSO_PART_NORMAL;
}
