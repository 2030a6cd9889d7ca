// Sprite drawing: each visible play slot is evaluated at its time, its parts ordered and turned
// into four-corner sprites; user-data keys play sounds and call the slot's part callback. In
// layout mode the same walk measures the parts instead of queuing them.
#include <cmath>
#include <cstring>

#include "library/klv_calc.h"
#include "library/klv_pspr.h"
#include "library/wii_sound.h"
#include "ui/SprAnim.h"

// Turns the animation slots into screen sprites. A slot's time picks the frame data, the root part
// gives a shared offset and alpha, and the remaining parts are walked in priority order, built as
// four corners with texture coordinates, and queued. The slot's callback can take a part over
// before it is queued. All settings travel in one DRAW_PARAM; when its layout pointer is set, the
// same walk writes measurements and queues nothing. Corner positions and texture coordinates are
// held in sixteenths and clamped to 16 bits as they are stored.
SpriteAnimationCallback::~SpriteAnimationCallback() {}
// The default answers 0, meaning "not handled", so the part goes on to be queued; a non-zero
// answer for a part makes DrawPreviewParts drop its sprite.
int SpriteAnimationCallback::CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) {
    return 0;
}

namespace {

// Float to int toward zero. Converting a NaN or an out-of-range float is undefined in C++, so NaN
// becomes 0 and the rest saturates at 2147483520, the largest float below 2^31.
s32 trunc_i(f32 v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 0x7FFFFF80;
    if (v <= -2147483520.0f) return -0x7FFFFF80;
    return s32(v);
}

// Float to a 64-bit int toward zero, saturating: parts far off the screen stay far off.
s64 trunc_l(f32 v) {
    // NaN is the one value that differs from itself; it becomes 0 here instead of reaching the
    // cast.
    if (!(v == v)) return 0;
    if (v >= 4.0e18f) return s64(4.0e18);
    if (v <= -4.0e18f) return -s64(4.0e18);
    return s64(v);
}

// A pivot for the rotation: anything beyond the 16-bit corners is as good as the edge.
s32 s32_of(s64 v) { return s32(v < -(1 << 24) ? -(1 << 24) : v > (1 << 24) ? (1 << 24) : v); }

// Saturates where a plain cast would wrap: 40000 becomes 32767, not -25536, so a far-off corner
// stays on its own side of the screen.
s16 s16_of(s64 v) { return s16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Primitive corners: top-left, bottom-left, bottom-right, top-right.
enum { TL, BL, BR, TR };

// Exchanges the lowest and third colour bytes and halves all three, so that 255 becomes 127, close
// to the neutral 0x80 of an untinted sprite. The top byte of c is dropped for the given alpha:
// 0x00FF8040 with alpha 128 gives 0x8020407F.
u32 corner_colour(u32 c, u32 alpha) {
    const u32 b0 = c & 0xFF, b1 = (c >> 8) & 0xFF, b2 = (c >> 16) & 0xFF;
    return alpha << 24 | (b0 >> 1) << 16 | (b1 >> 1) << 8 | (b2 >> 1);
}

}  // namespace

// Slots are drawn in index order, so a later slot is queued after an earlier one. An ended slot
// still shows its picture until it is hidden.
void CSprAnim::Draw() {
    if (pstPlay == nullptr) return;
    for (int i = 0; i < sSlotNum; i++) {
        const u32 f = pstPlay[i].ulFlags;
        if ((f & (SSA_PLAY | SSA_END)) && !(f & SSA_HIDE)) draw_slot(i);
    }
}

// A negative slot draws the first sPlayNum slots, otherwise just the one asked for, which may lie
// beyond sPlayNum but not beyond sSlotNum. Unlike Draw, this skips ended slots without SSA_KEEP
// and does not look at SSA_HIDE.
void CSprAnim::SSA_Draw(int slot) {
    if (sPlayNum < 1 || pstPlay == nullptr) return;
    const int from = slot >= 0 ? slot : 0, to = slot >= 0 ? slot + 1 : sPlayNum;
    for (int i = from; i < to && i < sSlotNum; i++) {
        const u32 f = pstPlay[i].ulFlags;
        if ((f & SSA_END) && !(f & SSA_KEEP)) continue;
        draw_slot(i);
    }
}

void CSprAnim::draw_slot(int slot) {
    SSA_PLAYSLOT& p = pstPlay[slot];
    if (p.ulFlags == 0 || p.pData == nullptr) return;  // never played
    SprAnim_ResetCalcBuff();
    // A local copy, because the walk overwrites time, alpha, texture and name; the slot's own
    // values must survive for the next draw. pLayout is not filled in, so this path draws.
    DRAW_PARAM dp{};
    dp.lFlag = (p.ulFlags & SSA_WIDE) ? 1 : 0;
    dp.lX = p.lX;
    dp.lY = p.lY;
    dp.lTime = p.lTime;
    dp.fAlpha = p.fAlpha;
    dp.lTexID = -1;
    dp.lOT = p.lOT;
    dp.pCallback = p.pCallback;
    SsaMakePreviewImage(p.pData, &dp);
}

// Evaluates one animation at dp->lTime. Changes dp as it goes, including pLayout, so a caller must
// not reuse dp without setting it up again.
void CSprAnim::SsaMakePreviewImage(SSADATA* slot, DRAW_PARAM* dp) {
    if (dp->lTime < 0 || dp->fAlpha <= 0) return;
    const bool layout = dp->pLayout != nullptr;
    SSAL_DATA* data;
    SSAL_PRIORITY* prio = nullptr;
    s32 e = 0;
    // With prebuilt frames the time itself is the key index. Otherwise the data is made for this
    // one time, and its keys are read at index 0.
    if (slot->pFullFrame && slot->pFullPriority) {
        data = slot->pFullFrame;
        prio = slot->pFullPriority;
        e = dp->lTime;
    } else {
        data = SsdataMakeCurrentFrameData(&slot->stData, dp->lTime);
        // DrawPreviewParts indexes the keys with dp->lTime, so it has to match e, which stays 0 on
        // this path.
        dp->lTime = 0;
        if (data == nullptr) return;
    }
    const s32 n = data->lPartsNum;
    // Stored values are multiples of this unit; the fallback to 1 keeps the divisions below from
    // dividing by zero.
    const s32 u = data->lValueUnit > 0 ? data->lValueUnit : 1;
    if (n <= 0 || data->pParts == nullptr) return;
    SSAL_PARTS& root = data->pParts[0];
    // A channel without a key at this index answers null, and the caller then uses its default.
    auto entry = [&](auto& ch) { return ch.pKey && ch.lKeyNum > e ? &ch.pKey[e] : nullptr; };
    const auto* rx = entry(root.POSX);
    const auto* ry = entry(root.POSY);
    const auto* rh = entry(root.HIDE);
    const auto* rt = entry(root.TRAN);
    // Integer division, so the root moves in whole steps: a value of 250 with unit 100 shifts the
    // parts by 2. The parts' own positions keep their fraction.
    const s32 x0 = rx ? rx->lValue / u : 0, y0 = ry ? ry->lValue / u : 0;
    if (rh && rh->lValue != 0 && !layout) return;
    f32 a = rt ? f32(rt->lValue) * (1.0f / f32(u)) : 1.0f;
    // The root's transparency is held to 0..1 before it scales the slot's alpha: 50 with unit 100
    // and a slot alpha of 0.5 gives 0.25 for the parts.
    a = (a > 1 ? 1 : a < 0 ? 0 : a) * dp->fAlpha;
    // If no order can be allocated, prio stays null and the loop below falls back to array order.
    if (prio == nullptr) {
        prio = SsdataAllocDrawPriority(1, n);
        if (prio) ssdataCalcFrameDrawPriority(data, prio, e);
    }
    // Comes before the alpha test so that the root's sound and callback keys still work while its
    // own transparency is 0. The root has no sprite, hence the null primitive, and its position is
    // passed in whole units, not sixteenths.
    if (SSAL_USER_DATA* ud = entry(root.UDAT)) {
        dp->fAlpha = a;
        SsdataDrawUserData(&root, ud, x0 + dp->lX, y0 + dp->lY, dp, nullptr);
    }
    if (a <= 0 && !layout) return;
    const SSAL_PARTS* loaded = slot->stData.pParts;
    const s32 loadedNum = slot->stData.lPartsNum;
    // Part 0 is the root and is not drawn itself. Layout mode keeps array order and hidden parts,
    // so entry k of the caller's array belongs to part k + 1; the array needs n - 1 entries.
    for (s32 i = 1; i < n; i++) {
        s32 j = i;
        if (!layout && prio) {
            // The priority list holds part IDs, not indices, so the ID is looked up. If no part
            // carries it, j stays at i.
            for (s32 k = 1; k < n; k++)
                if (data->pParts[k].lMyID == prio->plPartsID[i]) {
                    j = k;
                    break;
                }
        }
        SSAL_PARTS& part = data->pParts[j];
        const auto* h = entry(part.HIDE);
        if (!layout && h && h->lValue != 0) continue;
        // Without a usable texture the part gets -1: it is not queued unless a callback sets a
        // texture, but its callbacks and user data still run. The picture number comes from the
        // file, so it is checked before it indexes sTexID.
        if (part.lType == 2 || part.lType == 3 || sTexNum == 0 || part.lPictureID < 0 || part.lPictureID >= 64)
            dp->lTexID = -1;
        else
            dp->lTexID = sTexID[part.lPictureID];
        dp->fAlpha = a;
        dp->pszName = loaded && j < loadedNum ? loaded[j].szName : part.szName;
        DrawPreviewParts(&part, dp, u, x0, y0);
        // Moves on for hidden parts too, which keeps entries and parts in step.
        if (layout) dp->pLayout++;
    }
}

// Builds one part: reads its keys at index dp->lTime, works out the scaled rectangle, then either
// fills a layout entry or applies offsets and rotation, asks the callbacks and queues the sprite.
void CSprAnim::DrawPreviewParts(SSAL_PARTS* part, DRAW_PARAM* dp, int unit, int x0, int y0) {
    if (dp->fAlpha <= 0) return;
    const bool layout = dp->pLayout != nullptr;
    const s64 e = dp->lTime;
    const f32 inv = 1.0f / f32(unit > 0 ? unit : 1);
    // Gives the key's value in real units, or def where the channel has no such key: 0 leaves a
    // position alone, 1 leaves scale and transparency alone.
    auto val = [&](const SSAL_CHANNEL<SSAL_KEYFRAMEDATA>& ch, f32 def) {
        return ch.pKey && ch.lKeyNum > e ? f32(ch.pKey[e].lValue) * inv : def;
    };
    auto flag = [&](const SSAL_CHANNEL<SSAL_KEYFRAMEPARAM>& ch) {
        return ch.pKey && ch.lKeyNum > e ? ch.pKey[e].lValue : 0;
    };
    const f32 px = f32(x0) + val(part->POSX, 0), py = f32(y0) + val(part->POSY, 0);
    const bool hasAngle = part->ANGL.pKey && part->ANGL.lKeyNum > e;
    const f32 ang = val(part->ANGL, 0);
    f32 sx = val(part->SCAX, 1), sy = val(part->SCAY, 1);
    f32 tr = val(part->TRAN, 1);
    if (tr > 1) tr = 1;
    const s64 hide = flag(part->HIDE);
    // Drawing can stop early for an invisible part, which also skips its user data. Layout goes
    // on, since hidden parts are measured as well.
    if (!layout && (sx == 0 || sy == 0 || tr <= 0 || hide != 0)) return;
    const f32 ta = tr * dp->fAlpha;
    // Alpha runs from 0 to 128, with 128 as full: 0.5 gives 64. The result is truncated and then
    // clamped.
    const u32 A = ta == 1.0f ? 128u : u32(trunc_l(128.0f * ta) < 0 ? 0 : trunc_l(128.0f * ta) > 128 ? 128 : trunc_l(128.0f * ta));
    const s64 fh = flag(part->FLPH), fv = flag(part->FLPV);
    const s64 ix = trunc_l(val(part->IMGX, 0)), iy = trunc_l(val(part->IMGY, 0));
    const s64 iw = trunc_l(val(part->IMGW, 0)), ih = trunc_l(val(part->IMGH, 0));
    const s64 ofx = trunc_l(val(part->ORFX, 0)), ofy = trunc_l(val(part->ORFY, 0));
    const s64 ox = part->lOriginX + ofx, oy = part->lOriginY + ofy;
    const s64 W = part->lAreaRight - part->lAreaLeft + iw, H = part->lAreaBottom - part->lAreaTop + ih;
    // X is the part's position in sixteenths; the edges below are laid out from it around the
    // origin. With lX 100, px 20.5, ox 8, W 32 and sx 2, X is 1800 + 128 = 1928, left is 1928 -
    // 256 = 1672 and right is 2696, a width of 1024 or 64 pixels.
    const s64 X = trunc_l(16.0f * (f32(dp->lX) + px - f32(ox))) + 16 * ox;
    const s64 Y = trunc_l(16.0f * (f32(dp->lY) + py - f32(oy))) + 16 * oy;
    s64 left = X + trunc_l(-sx * 16.0f * f32(ox));
    s64 right = trunc_l(f32(X) + sx * 16.0f * f32(W)) + trunc_l(-sx * 16.0f * f32(ox));
    s64 top = Y + trunc_l(-sy * 16.0f * f32(oy));
    s64 bottom = trunc_l(f32(Y) + sy * 16.0f * f32(H)) + trunc_l(-sy * 16.0f * f32(oy));
    // A negative scale puts right before left. Swapping keeps TL the smallest corner, which the
    // corner order and the layout sizes rely on; texture mirroring comes from the flip keys alone.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);

    PRIM_SPR prim{};
    prim.col = A << 24 | 0x808080u;
    prim.attr = 0x1E1;
    s64 pos[4][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
    const SSAL_KEYFRAMECOLOR* col = part->PCOL.pKey && part->PCOL.lKeyNum > e ? &part->PCOL.pKey[e] : nullptr;
    if (col && col->lKind == 2) {
        // Key colours are listed top-left, top-right, bottom-left, bottom-right, while the
        // primitive runs down the left side first.
        static const int toPrim[4] = {TL, TR, BL, BR};
        for (int i = 0; i < 4; i++) prim.col4[toPrim[i]] = corner_colour(col->ulColor[i], A);
        prim.attr |= SPR_COL4;
    } else if (col && col->lKind == 1) {
        // With a single colour the key's top byte scales the alpha: 0x80 on an alpha of 128 gives
        // 64. With four colours that byte is ignored.
        prim.col = corner_colour(col->ulColor[0], u32(trunc_l(f32(A) * f32(col->ulColor[0] >> 24) / 255.0f)));
    }
    // Blend types 2 and 3 replace bit 0 with bit 1 or bit 2; other types keep bit 0.
    if (part->lBlendType == 2) prim.attr = (prim.attr & ~1u) | 2u;
    else if (part->lBlendType == 3) prim.attr = (prim.attr & ~1u) | 4u;
    prim.tex = s16_of(dp->lTexID);
    prim.layer = s16_of(dp->lOT);
    // The texture window is drawn in by one texel on each side: an area from 0 to 32 runs from 16
    // to 496 in sixteenths. IMGX and IMGY slide the window, IMGW and IMGH move its far edges.
    const s64 uL = 16 * (part->lAreaLeft + ix + 1), uR = 16 * (part->lAreaRight + ix + iw - 1);
    const s64 vT = 16 * (part->lAreaTop + iy + 1), vB = 16 * (part->lAreaBottom + iy + ih - 1);
    const SSAL_KEYFRAMEVERTEX* vert = part->VERT.pKey && part->VERT.lKeyNum > e ? &part->VERT.pKey[e] : nullptr;

    // Layout ends inside this block, so measuring does not play sounds, call callbacks or queue
    // sprites.
    if (layout) {
        SS_LAYOUT& l = *dp->pLayout;
        l = SS_LAYOUT{};
        l.sX = s16_of(left);
        l.sY = s16_of(top);
        l.sW = s16_of(right - left);
        l.sH = s16_of(bottom - top);
        l.sU = s16_of(uL);
        l.sV = s16_of(vT);
        l.sUW = s16_of(uR - uL);
        l.sVH = s16_of(vB - vT);
        l.fAngle = ang;
        if (vert) {
            // The top-right vertex offset widens the box: 3 at scale 2 adds 96. At a negative
            // scale d is negative, so the box narrows and its left edge moves right by the same
            // amount.
            if (vert->lOffset[1][0] != 0) {
                const s64 d = trunc_l(16.0f * f32(vert->lOffset[1][0]) * sx);
                l.sW = s16_of(l.sW + d);
                if (sx <= 0) l.sX = s16_of(l.sX - d);
            }
            if (vert->lOffset[2][1] != 0) {
                const s64 d = trunc_l(16.0f * f32(vert->lOffset[2][1]) * sy);
                l.sH = s16_of(l.sH + d);
                if (sy <= 0) l.sY = s16_of(l.sY - d);
            }
        }
        if (prim.attr & SPR_COL4) {
            for (int i = 0; i < 4; i++) l.ulColor[i] = prim.col4[i];
            l.ulFlags |= 8;
        } else {
            for (u32& c : l.ulColor) c = prim.col;
        }
        l.sTexID = s16_of(dp->lTexID);
        l.pszName = dp->pszName;
        l.ulFlags |= prim.attr & 7;
        if (fh) l.ulFlags |= 0x10;
        if (fv) l.ulFlags |= 0x20;
        l.cHide = hide != 0 ? 1 : 0;
        if (ofx != 0) l.sX = s16_of(l.sX + trunc_l(-f32(ofx) * sx));
        if (ofy != 0) l.sY = s16_of(l.sY + trunc_l(-f32(ofy) * sy));
        return;
    }

    s64 uv[4][2] = {{uL, vT}, {uL, vB}, {uR, vB}, {uR, vT}};
    // A flip exchanges texture coordinates between opposite corners and leaves the positions
    // untouched.
    if (fh) {
        std::swap(uv[TL][0], uv[TR][0]);
        std::swap(uv[BL][0], uv[BR][0]);
    }
    if (fv) {
        std::swap(uv[TL][1], uv[BL][1]);
        std::swap(uv[TR][1], uv[BR][1]);
    }
    for (int i = 0; i < 4; i++) prim.uv[i][0] = s16_of(uv[i][0]), prim.uv[i][1] = s16_of(uv[i][1]);

    // Corner shifts are gathered apart from pos, because the rotation needs the plain rectangle
    // for its size and takes the shifts separately.
    s64 d[4][2] = {};
    if (iw != 0) {
        if (sx == 1) d[BR][0] += 16 * iw, d[TR][0] += 16 * iw;
        else if (sx > 0) d[BR][0] += trunc_l(sx * 16.0f * f32(iw)), d[TR][0] += trunc_l(sx * 16.0f * f32(iw));
        else if (sx < 0) d[TL][0] += trunc_l(-sx * 16.0f * f32(iw)), d[BL][0] += trunc_l(-sx * 16.0f * f32(iw));
    }
    if (ih != 0) {
        if (sy == 1) d[BL][1] += 16 * ih, d[BR][1] += 16 * ih;
        else if (sy > 0) d[BL][1] += trunc_l(sy * 16.0f * f32(ih)), d[BR][1] += trunc_l(sy * 16.0f * f32(ih));
        else if (sy < 0) d[TL][1] += trunc_l(-sy * 16.0f * f32(ih)), d[TR][1] += trunc_l(-sy * 16.0f * f32(ih));
    }
    for (int i = 0; i < 4; i++) {
        if (ofx != 0) d[i][0] += trunc_l(-16.0f * f32(ofx) * sx);
        if (ofy != 0) d[i][1] += trunc_l(-16.0f * f32(ofy) * sy);
    }
    if (vert) {
        // Vertex offsets run clockwise from top-left and primitive corners the other way round, so
        // entries 1 and 3 cross over in pos_map. neg_map exchanges left and right corners, as a
        // negative horizontal scale does.
        static const int pos_map[4] = {0, 3, 2, 1}, neg_map[4] = {1, 2, 3, 0};
        f32 s = sx;
        const int* m = s > 0 ? pos_map : neg_map;
        if (s <= 0) s = -s;
        for (int i = 0; i < 4; i++) d[i][0] += trunc_l(s * 16.0f * f32(vert->lOffset[m[i]][0]));
        s = sy;
        m = s > 0 ? pos_map : neg_map;
        if (s <= 0) s = -s;
        for (int i = 0; i < 4; i++) d[i][1] += trunc_l(s * 16.0f * f32(vert->lOffset[m[i]][1]));
    }
    for (int i = 0; i < 4; i++) prim.pos[i][0] = s16_of(pos[i][0]), prim.pos[i][1] = s16_of(pos[i][1]);
    if (hasAngle && ang != 0) {
        s16 off[4][2];
        for (int i = 0; i < 4; i++) off[i][0] = s16_of(d[i][0]), off[i][1] = s16_of(d[i][1]);
        // The pivot is measured from the top-left corner. The scaled origin is cut to whole pixels
        // before going to sixteenths: 5 at scale 1.5 is 7, so 112.
        s32 pivot[2] = {s32_of(16 * trunc_l(f32(part->lOriginX) * sx) + 16 * ofx), s32_of(16 * trunc_l(f32(part->lOriginY) * sy) + 16 * ofy)};
        RotateSprite(&prim, ang, off, pivot);
    } else {
        for (int i = 0; i < 4; i++)
            prim.pos[i][0] = s16_of(s64(pos[i][0]) + d[i][0]), prim.pos[i][1] = s16_of(s64(pos[i][1]) + d[i][1]);
    }
    // While the global switch is on, the callback sees each part that gets this far, with a null
    // user-data record. A non-zero answer drops both the part's user data and its sprite.
    if (g_ssaCallbackNeed_f && dp->pCallback) {
        if (dp->lFlag) prim.attr = (prim.attr & 0xFFFFu) | 0x10000u | SPR_WIDE;
        if (dp->pCallback->CallbackFunction(part, nullptr, prim.pos[TL][0], prim.pos[TL][1], dp->fAlpha, &prim)) return;
    }
    // A user-data callback sees the part as wide-laid too, so that what it places on the part (a
    // text, a sprite of its own) moves with it on a 4:3 screen.
    if (dp->lFlag) prim.attr = (prim.attr & 0xFFFFu) | 0x10000u | SPR_WIDE;
    if (SSAL_USER_DATA* ud = part->UDAT.pKey && part->UDAT.lKeyNum > e ? &part->UDAT.pKey[e] : nullptr)
        if (SsdataDrawUserData(part, ud, prim.pos[TL][0], prim.pos[TL][1], dp, &prim)) return;
    // Set again because the callback receives a writable primitive and may have changed attr.
    if (dp->lFlag) prim.attr = (prim.attr & 0xFFFFu) | 0x10000u | SPR_WIDE;
    // Tested after the callbacks, so a texture or alpha they set in the primitive counts.
    if ((prim.col >> 24) != 0 && prim.tex >= 0) klvSetSprt(&prim);
}

// Runs one user-data key: flag 8 plays the sound named by its text, flag 2 calls the callback.
// Text alone answers 1 even when no sound has that name, so the part's sprite is left out; a
// callback's answer replaces that.
int CSprAnim::SsdataDrawUserData(SSAL_PARTS* part, SSAL_USER_DATA* ud, long x, long y, DRAW_PARAM* dp, PRIM_SPR* prim) {
    if (ud == nullptr || ud->lFlags == 0 || ud->lFrame < 0 || dp->pLayout) return 0;
    int r = 0;
    if ((ud->lFlags & 8) && ud->szText[0]) {
        // a text filling the field has no terminating zero: at most 255 bytes are a label
        char label[256];
        std::memcpy(label, ud->szText, 255);
        label[255] = 0;
        const int id = wiiSndGetNameToID(label);
        if (id >= 0) klvSePlay(id, 128, 128);
        r = 1;
    }
    if ((ud->lFlags & 2) && dp->pCallback) r = dp->pCallback->CallbackFunction(part, ud, x, y, dp->fAlpha, prim);
    return r;
}

// Rotates an upright rectangle about a pivot given relative to its top-left corner. The shifts in
// d are added before turning, so they rotate with the sprite.
void CSprAnim::RotateSprite(PRIM_SPR* prim, f32 angle, s16 (*d)[2], s32* pivot) {
    const s32 W = prim->pos[TR][0] - prim->pos[TL][0], H = prim->pos[BL][1] - prim->pos[TL][1];
    // W and H are divisors below; an empty sprite is left unrotated.
    if (W == 0 || H == 0) return;
    // The pivot is cut to a whole percent of the size: 333 in a width of 1000 becomes 33 percent,
    // so -330. The turned corners are still placed around the exact pivot through bx and by.
    const s32 qx = s32(-(s64(W) * ((100 * s64(pivot[0])) / W)) / 100);
    const s32 qy = s32(-(s64(H) * ((100 * s64(pivot[1])) / H)) / 100);
    const s32 c[4][2] = {{qx + d[0][0], qy + d[0][1]},
                         {qx + d[1][0], qy + H + d[1][1]},
                         {qx + W + d[2][0], qy + H + d[2][1]},
                         {qx + W + d[3][0], qy + d[3][1]}};
    const f32 a = klvCalRegularAng(-angle);
    const s32 bx = prim->pos[TL][0] + pivot[0], by = prim->pos[TL][1] + pivot[1];
    // the library's 2D rotation, its cosine and sine taken once for the four corners
    const f32 cs = std::cos(a), sn = std::sin(a);
    for (int i = 0; i < 4; i++) {
        const f32 x = f32(c[i][0]), y = f32(c[i][1]);
        prim->pos[i][0] = s16_of(s64(trunc_i(x * cs - y * sn)) + bx);
        prim->pos[i][1] = s16_of(s64(trunc_i(x * sn + y * cs)) + by);
    }
}

// Turns the four corners as they stand about a centre in the same coordinates as the corners, so
// an already distorted sprite keeps its shape and no percent rounding takes place.
void CSprAnim::RotateSprite(PRIM_SPR* prim, f32 angle, s32* centre) {
    const f32 a = -angle;
    for (int i = 0; i < 4; i++) {
        const f32 in[2] = {f32(s64(prim->pos[i][0]) - centre[0]), f32(s64(prim->pos[i][1]) - centre[1])};
        f32 out[2];
        klvCalRot2d(out, in, a);
        prim->pos[i][0] = s16_of(s64(trunc_i(out[0])) + s64(centre[0]));
        prim->pos[i][1] = s16_of(s64(trunc_i(out[1])) + s64(centre[1]));
    }
}
