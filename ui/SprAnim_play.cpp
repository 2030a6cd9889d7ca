// The sprite-animation player: its texture table, data and play slots, and the time of each slot.
#include <cmath>
#include <cstring>

#include "app/work.h"
#include "library/wii_debug.h"
#include "ui/SprAnim.h"

// Keeps a pool of sprite-animation slots and moves their time. SSA_alloc sizes the pool, PlaySsa
// ties a play slot to the data slot of the same index and marks it to start, and Exec turns that
// mark into playing and later into ended. ulFlags holds the state of a slot, and zero there means
// it is free. sPlayNum counts the slots in use and lets Exec return at once when there are none. A
// new player has no slots, so PlaySsa refuses until SSA_alloc has run.
CSprAnim::CSprAnim() {
    std::memset(sTexID, 0, sizeof sTexID);
    for (s32& l : sFileLabel) l = -1;
    sTexNum = 0;
    pstData = nullptr;
    pstPlay = nullptr;
    sPlayNum = 0;
    sSlotNum = 0;
}

// Makes n zeroed data and play slots; if either allocation fails the player is left with none. It
// also empties the texture table, so textures must be registered after it.
void CSprAnim::SSA_alloc(int n) {
    if (n < 0) n = 0;
    pstData = nullptr;
    pstPlay = nullptr;
    if (n > 0) {
        pstData = static_cast<SSADATA*>(MEMAlloc(u32(n * sizeof(SSADATA)), 16, MEMAREA_GWORK, 21));
        pstPlay = static_cast<SSA_PLAYSLOT*>(MEMAlloc(u32(n * sizeof(SSA_PLAYSLOT)), 16, MEMAREA_GWORK, 21));
        if (pstData == nullptr || pstPlay == nullptr) {
            cprintf("SSA_alloc error %d\n", n);
            pstData = nullptr;
            pstPlay = nullptr;
            n = 0;
        } else {
            std::memset(pstData, 0, n * sizeof(SSADATA));
            std::memset(pstPlay, 0, n * sizeof(SSA_PLAYSLOT));
        }
    }
    sSlotNum = s16(n);
    sPlayNum = 0;
    sTexNum = 0;
    std::memset(sTexID, 0, sizeof sTexID);
    for (s32& l : sFileLabel) l = -1;
}

// A non-negative id already in the table is not added twice; negative ids skip that test and can
// take several entries. With 64 entries in use the call does nothing.
void CSprAnim::SSA_set_texture(int texId, int label) {
    if (sTexNum >= 64) return;
    if (texId >= 0)
        for (int i = 0; i < sTexNum; i++)
            if (sTexID[i] == texId) return;
    sTexID[sTexNum] = s16(texId);
    sFileLabel[sTexNum] = label;
    sTexNum++;
}

void CSprAnim::SSA_set_textureIdx(int idx, int texId, int label) {
    if (texId < 0 || idx < 0 || idx >= 64) return;
    sTexID[idx] = s16(texId);
    sFileLabel[idx] = label;
}

// Sets how many entries count as used, held to 0..64. SSA_set_DirectUseTextureIdx accepts only an
// index below this count, so this call has to come first.
void CSprAnim::SSA_set_DirectUseTextureMax(int n) { sTexNum = s16(n < 0 ? 0 : n > 64 ? 64 : n); }

void CSprAnim::SSA_set_DirectUseTextureIdx(int idx, int texId) {
    if (idx >= 0 && idx < sTexNum) sTexID[idx] = s16(texId);
}

// Returns 0 when the slot is started, -1 when it cannot be. The end time is copied from the data
// slot here, so the data must be loaded before. Controls left from an earlier play are detached
// and have to be attached again.
int CSprAnim::PlaySsa(int slot, long ot, long x, long y, unsigned long flags, SpriteAnimationCallback* cb) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return -1;
    SSA_PLAYSLOT& p = pstPlay[slot];
    const bool active = p.ulFlags != 0;
    p.pData = &pstData[slot];
    p.lTime = -1;
    p.lEndTime = p.pData->stData.lEndTime;
    p.lX = s32(x);
    p.lY = s32(y);
    p.lOT = s32(ot);
    p.fAlpha = 1.0f;
    p.ulFlags = u32(flags) | SSA_START;
    p.pMove = nullptr;
    p.pAlphaCtl = nullptr;
    p.pCallback = cb;
    if (p.lEndTime <= 0) cprintf("!!! PlaySsa EndFrame is 0 !!!\n");
    // a slot played again while active is still one slot
    if (!active) sPlayNum++;
    return 0;
}

// Clears the flags and also marks the attached controls idle in their own blocks. A slot already
// free returns early, so sPlayNum drops once per play.
void CSprAnim::EndSsa(long slot) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    SSA_PLAYSLOT& p = pstPlay[slot];
    if (p.pData == nullptr || p.ulFlags == 0) return;
    p.ulFlags = 0;
    p.pData = nullptr;
    if (p.pMove) p.pMove->ulType = 0, p.pMove = nullptr;
    if (p.pAlphaCtl) p.pAlphaCtl->ulActive = 0, p.pAlphaCtl = nullptr;
    if (sPlayNum > 0) sPlayNum--;
}

void CSprAnim::PauseSsa(int slot, bool rewind) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    pstPlay[slot].ulFlags |= SSA_PAUSE;
    if (rewind) pstPlay[slot].lTime = 0;
}

void CSprAnim::CancelPauseSsa(long slot) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    pstPlay[slot].ulFlags &= ~SSA_PAUSE;
}

void CSprAnim::ShowSsa(long slot, bool show) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    if (show)
        pstPlay[slot].ulFlags &= ~SSA_HIDE;
    else
        pstPlay[slot].ulFlags |= SSA_HIDE;
}

void CSprAnim::SSA_SetOffset(long slot, long x, long y) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    pstPlay[slot].lX = s32(x);
    pstPlay[slot].lY = s32(y);
}

void CSprAnim::SSA_SetOT(long slot, int ot) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    pstPlay[slot].lOT = ot;
}

void CSprAnim::SSA_SetAlpha(long slot, f32 alpha) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr) return;
    pstPlay[slot].fAlpha = alpha;
}

void CSprAnim::UpdateFrame(long slot, long time) {
    if (slot < 0 || slot >= sSlotNum || pstPlay == nullptr || pstPlay[slot].pData == nullptr) return;
    SSA_PLAYSLOT& p = pstPlay[slot];
    p.lTime = s32(time > p.lEndTime ? p.lEndTime : time);
}

namespace {

// Stops a value that has passed the target in the direction of travel: 105 with speed 3 and target
// 100 gives 100.
s32 toward(s32 v, s32 speed, s32 target) {
    if (speed > 0 && v > target) return target;
    if (speed < 0 && v < target) return target;
    return v;
}

// One run of a move control; true when it is done.
bool run_move(MOVE_CONTROL* m, SSA_PLAYSLOT& p, int d) {
    switch (m->ulType) {
    case 1:
        // Speed is in sixteenths per run and ignores d. From 10 with speed 40, (160 + 40) / 16
        // gives 12; the remainder is dropped, not carried over.
        p.lX = toward((16 * p.lX + m->lSpeedX) / 16, m->lSpeedX, m->lTargetX);
        p.lY = toward((16 * p.lY + m->lSpeedY) / 16, m->lSpeedY, m->lTargetY);
        return p.lX == m->lTargetX && p.lY == m->lTargetY;
    case 3: {
        f32 rate;
        // For this type lSpeedX holds the bits of a float, the share of the remaining distance
        // covered per round, so it is copied and not converted.
        std::memcpy(&rate, &m->lSpeedX, 4);
        // One round for each started 32 units of d: 40 gives 71 / 32 = 2. A reversed slot has a
        // negative d and gets none.
        for (int n = (d + 31) / 32; d > 0 && n > 0; n--) {
            p.lX = s32(f32(p.lX) + f32(m->lTargetX - p.lX) * rate);
            p.lY = s32(f32(p.lY) + f32(m->lTargetY - p.lY) * rate);
        }
        // Truncation can stall just short of the target: from 99 toward 100 at rate 0.5, 99.5
        // becomes 99 again. The snap lets the move finish.
        if (std::abs(m->lTargetX - p.lX) <= 1) p.lX = m->lTargetX;
        if (std::abs(m->lTargetY - p.lY) <= 1) p.lY = m->lTargetY;
        return p.lX == m->lTargetX && p.lY == m->lTargetY;
    }
    case 2: {
        // the slot moves from where the control found it to the target by the eased fraction
        if (!m->lStarted) m->lStartX = p.lX, m->lStartY = p.lY, m->lStarted = 1;
        m->fPhase += m->fPhaseSpeed * f32(d);
        if (m->fPhase > 2880.0f) m->fPhase = 2880.0f;
        // The phase counts 32 units per degree, so its limit of 2880 is 90 degrees, the full way.
        // At 960 the angle is 30 degrees and the slot is about halfway.
        const f32 s = std::sin(m->fPhase / 32.0f * 3.14159265f / 180.0f);
        p.lX = m->lStartX + s32(f32(m->lTargetX - m->lStartX) * s);
        p.lY = m->lStartY + s32(f32(m->lTargetY - m->lStartY) * s);
        if (m->fPhase == 2880.0f) {
            p.lX = m->lTargetX, p.lY = m->lTargetY;
            return true;
        }
        return false;
    }
    default: return true;
    }
}

// Adds fDelta once per run, whatever the step. Clamping to fTarget is what makes the equality test
// reliable.
bool run_alpha(ALPHA_CONTROL* a, SSA_PLAYSLOT& p) {
    if (!a->ulActive) return true;
    p.fAlpha += a->fDelta;
    if ((a->fDelta >= 0 && p.fAlpha > a->fTarget) || (a->fDelta < 0 && p.fAlpha < a->fTarget)) p.fAlpha = a->fTarget;
    if (p.fAlpha == a->fTarget) {
        a->ulActive = 0;
        return true;
    }
    return false;
}

}  // namespace

void CSprAnim::Exec(int step, int) {
    if (step < 1) step = 1;
    if (step > 128) step = 128;
    if (sPlayNum <= 0 || pstPlay == nullptr) return;
    int handled = 0;
    for (int i = 0; i < sSlotNum && handled < sPlayNum; i++) {
        SSA_PLAYSLOT& p = pstPlay[i];
        const u32 f = p.ulFlags;
        if (f == 0) continue;
        // A paused or hidden slot keeps its time and its controls wait, but a pending start still
        // passes, so the slot gets its first time even if paused right after PlaySsa.
        if ((f & (SSA_PAUSE | SSA_HIDE)) && !(f & SSA_START)) continue;
        const int d = (f & SSA_REVERSE) ? -step : step;
        if (p.pMove && run_move(p.pMove, p, d)) {
            p.pMove->ulType = 0;
            p.pMove = nullptr;
        }
        if (p.pAlphaCtl && run_alpha(p.pAlphaCtl, p)) p.pAlphaCtl = nullptr;
        if (f & SSA_START) {
            p.lTime = (f & SSA_REVERSE) ? p.lEndTime - 1 : 0;
            p.ulFlags = (f & ~SSA_START) | SSA_PLAY;
        } else if (f & SSA_PLAY) {
            p.lTime += d;
            // With an end of 100, time 90 and d 32, the sum 122 is past the end: a looping slot
            // restarts at 0 and drops the excess, another stays on 99 and is marked SSA_END.
            if (d > 0 && p.lTime >= p.lEndTime) {
                p.lTime = p.lEndTime - 1;
                if (f & SSA_LOOP)
                    p.lTime = 0;
                else
                    p.ulFlags = (f & ~SSA_PLAY) | SSA_END;
            } else if (d < 0 && p.lTime <= 0) {
                p.lTime = 0;
                if (f & SSA_LOOP)
                    p.lTime = p.lEndTime - 1;
                else
                    p.ulFlags = (f & ~SSA_PLAY) | SSA_END;
            }
        } else if ((f & SSA_END) && !(f & SSA_KEEP)) {
            // Runs on a later call than the one that set SSA_END, so the last frame stays up in
            // between.
            EndSsa(i);
        }
        handled++;
    }
}

// Returns a new player with slot arrays of its own. The texture table is copied after SSA_alloc
// because that call clears it.
CSprAnim* CSprAnim::Clone() {
    CSprAnim* c = new CSprAnim;
    c->SSA_alloc(sSlotNum);
    std::memcpy(c->sTexID, sTexID, sizeof sTexID);
    std::memcpy(c->sFileLabel, sFileLabel, sizeof sFileLabel);
    c->sTexNum = sTexNum;
    if (c->pstData && pstData) {
        std::memcpy(c->pstData, pstData, sSlotNum * sizeof(SSADATA));
        std::memcpy(c->pstPlay, pstPlay, sSlotNum * sizeof(SSA_PLAYSLOT));
        // a copied slot plays the copy's own data slot
        for (int i = 0; i < sSlotNum; i++)
            if (c->pstPlay[i].pData) c->pstPlay[i].pData = &c->pstData[i];
    }
    c->sPlayNum = 0;
    return c;
}

// Has SsaMakePreviewImage work on a zeroed array at time 0 and passes that array to the caller. A
// bad slot, no parts or a failed allocation gives null and a count of 0.
SS_LAYOUT* CSprAnim::GetLayoutData(long slot, long* count) {
    *count = 0;
    if (slot < 0 || slot >= sSlotNum || pstData == nullptr) return nullptr;
    SSADATA& d = pstData[slot];
    // The array gets n entries but the count handed back is n - 1: 5 parts report 4.
    const s32 n = d.stData.lPartsNum;
    auto* out = n > 0 ? static_cast<SS_LAYOUT*>(MEMAlloc(u32(n * sizeof(SS_LAYOUT)), 4, MEMAREA_GWORK, 21)) : nullptr;
    if (out == nullptr) {
        cprintf("SS_LAYOUT Alloc Error!!!\n");
        return nullptr;
    }
    std::memset(out, 0, n * sizeof(SS_LAYOUT));
    DRAW_PARAM dp{};
    dp.lTime = 0;
    dp.fAlpha = 1.0f;
    dp.lTexID = -1;
    dp.pLayout = out;
    SsaMakePreviewImage(&d, &dp);
    *count = n - 1;
    return out;
}

// The result points into the caller's array and is valid only as long as that is. Unnamed entries
// are passed over.
SS_LAYOUT* CSprAnim::SearchLayoutData(const char* name, SS_LAYOUT* layouts, long count) {
    if (name == nullptr || layouts == nullptr) return nullptr;
    for (long i = 0; i < count; i++)
        if (layouts[i].pszName && std::strcmp(layouts[i].pszName, name) == 0) return &layouts[i];
    return nullptr;
}
