// Sprite-animation files: the header check and the chunk readers that copy parts, keys and user
// data out of a file image into work-pool records. Every number is read little-endian from the
// bytes; every read is checked against what is left of the image and of the chunk.
#include <cstring>

#include "app/work.h"
#include "library/wii_debug.h"
#include "platform/endian.h"
#include "ui/SprAnim.h"

namespace {

// Packs four letters with the first in the lowest byte, the same order rd32 gives for those bytes
// in a file: "PART" is 0x54524150. Being constexpr, it can serve as a case label.
constexpr u32 tag4(const char (&t)[5]) {
    return u32(u8(t[0])) | u32(u8(t[1])) << 8 | u32(u8(t[2])) << 16 | u32(u8(t[3])) << 24;
}

// Answers 0 when the cursor is at or past the end, so the unsigned result cannot wrap into a huge
// count.
u32 left_of(const FILEDATA* in) {
    const u8* end = in->pucData + in->ulSize;
    return in->pucCur < end ? u32(end - in->pucCur) : 0;
}

// Reads and advances without any check; the caller must already have made sure that 4 bytes are
// there.
u32 rd32(FILEDATA* in) {
    u32 v = get_le32(in->pucCur);
    in->pucCur += 4;
    return v;
}

void* pool_alloc(u32 size) { return MEMAlloc(size, 16, MEMAREA_GWORK, 21); }

// Key count of a key-frame chunk: zero or negative is 0, capped at 9999.
s32 key_count(u32 raw) {
    s32 n = s32(raw);
    return n <= 0 ? 0 : n > 9999 ? 9999 : n;
}

// Curve types above 3 become 0. Taking the raw unsigned word catches negative numbers too, since
// they read as very large ones.
s32 curve_of(u32 raw) { return raw > 3 ? 0 : s32(raw); }

s32 clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The body of a key-frame chunk after its inheritance record: count, then keys of `rec` bytes.
// `rest` is the chunk's size. Answers the count (keys read by `one`) or -1 when the part fails.
template <class K, class F>
bool read_keys(SSAL_CHANNEL<K>& ch, u32 rest, u32 rec, int slack, const char* what, FILEDATA* in, F one) {
    // The channel is emptied first and filled in only at the end, so a failure leaves it without
    // keys. The answer is true on success, and a count of zero is a success.
    ch.lKeyNum = 0;
    ch.pKey = nullptr;
    if (rest < 4) return false;
    // The count is capped, not refused: a chunk claiming 20000 keys yields 9999, and the caller
    // steps over the remainder by chunk size.
    const s32 n = key_count(rd32(in));
    rest -= 4;
    if (n == 0) return true;
    // rec is the size of a key in the file, which need not equal sizeof(K). This one test covers
    // all the unchecked reads done by `one`.
    if (u64(rest) < u64(n) * rec) return false;
    // The slack records behind the last key stay zeroed and are not counted in lKeyNum.
    K* keys = static_cast<K*>(pool_alloc(u32((n + slack) * sizeof(K))));
    if (keys == nullptr) {
        cprintf("%s Alloc error\n", what);
        return false;
    }
    std::memset(keys, 0, sizeof(K) * size_t(n + slack));
    for (s32 i = 0; i < n; i++) one(keys[i], in);
    ch.lKeyNum = n;
    ch.pKey = keys;
    return true;
}

// Fields are read in file order. The words taken here must add up to the record size that
// SsaGetPartsData passes for this type, or the following keys are read out of step; the same holds
// for the colour and vertex readers.
void read_data_key(SSAL_KEYFRAMEDATA& k, FILEDATA* in) {
    k.lFrame = s32(rd32(in));
    k.lValue = s32(rd32(in));
    k.lCurve = curve_of(rd32(in));
    for (s32& p : k.lParam) p = s32(rd32(in));
}

void read_color_key(SSAL_KEYFRAMECOLOR& k, FILEDATA* in) {
    k.lFrame = s32(rd32(in));
    k.lKind = s32(rd32(in));
    k.lOp = s32(rd32(in));
    k.lCurve = curve_of(rd32(in));
    for (s32& p : k.lParam) p = s32(rd32(in));
    for (u32& c : k.ulColor) c = rd32(in);
}

void read_vertex_key(SSAL_KEYFRAMEVERTEX& k, FILEDATA* in) {
    k.lFrame = s32(rd32(in));
    // Four x, y pairs stand between the frame and the curve, unlike the colour key, whose colours
    // come last.
    for (auto& o : k.lOffset) o[0] = s32(rd32(in)), o[1] = s32(rd32(in));
    k.lCurve = curve_of(rd32(in));
    for (s32& p : k.lParam) p = s32(rd32(in));
}

// Limits of a data channel's values, as multiples of the value unit.
void limit_keys(SSAL_CHANNEL<SSAL_KEYFRAMEDATA>& ch, f32 lo, f32 hi, u32 unit) {
    // Limits are scaled to stored values: -128 to 127 with unit 100 becomes -12800 to 12700. The
    // header check caps the unit at 65536, so even 9999.99 times the unit, about 655 million, fits
    // 32 bits.
    const f32 u = f32(unit);
    const s32 mn = s32(lo * u), mx = s32(hi * u);
    for (s32 i = 0; i < ch.lKeyNum; i++) {
        s32& v = ch.pKey[i].lValue;
        if (v < mn) v = mn;
        if (v > mx) v = mx;
    }
}

// One UKEY body (`size` bytes) into a user-data record; false when a sub-chunk overruns it.
bool read_ukey(SSAL_USER_DATA& ud, u32 size, FILEDATA* in) {
    // The caller has already checked that `size` bytes are there; all reads below stay inside this
    // end.
    u8* end = in->pucCur + size;
    while (u32(end - in->pucCur) >= 8) {
        const u32 t = rd32(in), n = rd32(in);
        const u32 room = u32(end - in->pucCur);
        // A sub-chunk must be a multiple of 4 long and fit in what is left of the body; otherwise
        // the whole key is refused.
        if ((n & 3) != 0 || n > room) return false;
        // Worked out before the body is read, so unknown tags, short bodies and surplus bytes are
        // all stepped over alike.
        u8* next = in->pucCur + n;
        if (t == tag4("KEYT") && n >= 4) {
            ud.lFrame = s32(rd32(in));
        } else if (t == tag4("KEYN") && n >= 4) {
            ud.lFlags = s32(rd32(in));
        } else if (t == tag4("KEYR") && n >= 16) {
            for (s32& r : ud.lRect) r = s32(rd32(in));
        } else if (t == tag4("KEYP") && n >= 8) {
            for (s32& p : ud.lPoint) p = s32(rd32(in));
        } else if (t == tag4("KEYS") && n >= 1) {
            // A text of 256 bytes or more fills the field and leaves no terminating zero, so
            // readers must bound their copy. A shorter one is followed by the zeros the record was
            // cleared to.
            std::memcpy(ud.szText, in->pucCur, n < 256 ? n : 256);
        }
        in->pucCur = next;
    }
    // Fewer than 8 bytes cannot hold another sub-chunk and are skipped.
    in->pucCur = end;
    return true;
}

// UDAT: `size` bytes of sub-chunks, counted first, then read into (count + 1) zeroed records.
bool read_user_data(SSAL_CHANNEL<SSAL_USER_DATA>& ch, u32 size, FILEDATA* in) {
    ch.lKeyNum = 0;
    ch.pKey = nullptr;
    // An empty chunk is valid and means no user data; 1 to 7 bytes cannot hold a sub-chunk header
    // and fail.
    if (size == 0) return true;
    if (size < 8) return false;
    u8* const start = in->pucCur;
    u8* const end = start + size;
    s32 count = 0;
    // The first pass counts UKEY chunks and checks the sizes without moving in->pucCur, so a
    // malformed chunk is refused before anything is allocated.
    for (u8* p = start; end - p >= 8;) {
        const u32 t = get_le32(p), n = get_le32(p + 4);
        p += 8;
        if ((n & 3) != 0 || n > u32(end - p)) return false;
        if (t == tag4("UKEY")) count++;
        p += n;
    }
    // Other sub-chunks alone are no error: they are skipped and the channel stays empty.
    if (count == 0) {
        in->pucCur = end;
        return true;
    }
    auto* uds = static_cast<SSAL_USER_DATA*>(pool_alloc(u32((count + 1) * sizeof(SSAL_USER_DATA))));
    if (uds == nullptr) {
        cprintf("SSAL_USER_DATA Alloc error\n");
        return false;
    }
    // Fields whose sub-chunk is absent from a key therefore read as 0, and the extra record at the
    // end stays blank.
    std::memset(uds, 0, sizeof(SSAL_USER_DATA) * size_t(count + 1));
    s32 k = 0;
    while (end - in->pucCur >= 8) {
        const u32 t = rd32(in), n = rd32(in);
        if ((n & 3) != 0 || n > u32(end - in->pucCur)) return false;
        if (t == tag4("UKEY")) {
            // k stays below count, because this pass steps through the same chunks as the first
            // and read_ukey leaves the cursor exactly at the end of its body.
            if (!read_ukey(uds[k++], n, in)) return false;
        } else {
            in->pucCur += n;
        }
    }
    in->pucCur = end;
    // Set last, so a failure in any key leaves the channel empty and not half filled.
    ch.lKeyNum = count;
    ch.pKey = uds;
    return true;
}

// Maps a tag to its channel; null tells the caller to try the other chunk kinds. A tag added here
// is read as 28-byte keys, but value limits are chosen separately in SsaGetPartsData.
SSAL_CHANNEL<SSAL_KEYFRAMEDATA>* data_channel(SSAL_PARTS* p, u32 tag) {
    switch (tag) {
    case tag4("PRIO"): return &p->PRIO;
    case tag4("POSX"): return &p->POSX;
    case tag4("POSY"): return &p->POSY;
    case tag4("ANGL"): return &p->ANGL;
    case tag4("SCAX"): return &p->SCAX;
    case tag4("SCAY"): return &p->SCAY;
    case tag4("TRAN"): return &p->TRAN;
    case tag4("IMGX"): return &p->IMGX;
    case tag4("IMGY"): return &p->IMGY;
    case tag4("IMGW"): return &p->IMGW;
    case tag4("IMGH"): return &p->IMGH;
    case tag4("ORFX"): return &p->ORFX;
    case tag4("ORFY"): return &p->ORFY;
    default: return nullptr;
    }
}

// These channels hold plain numbers: they use 8-byte keys and are not scaled by the value unit.
SSAL_CHANNEL<SSAL_KEYFRAMEPARAM>* param_channel(SSAL_PARTS* p, u32 tag) {
    switch (tag) {
    case tag4("HIDE"): return &p->HIDE;
    case tag4("FLPH"): return &p->FLPH;
    case tag4("FLPV"): return &p->FLPV;
    default: return nullptr;
    }
}

}  // namespace

// Reads the eight header words and then judges them. Answers 1 for a usable header, or a negative
// code for the first check that fails; by then `out` may already hold the refused values.
int CSprAnim::SsaLoadHeader(SSIO_FILEHEADER* out, FILEDATA* in) {
    if (left_of(in) < 32) return -1;  // too short to hold a header
    std::memcpy(out->magic, in->pucCur, 4);
    in->pucCur += 4;
    out->lVersion = rd32(in);
    out->lExtra = rd32(in);
    // Kept apart as the raw frame count, while lEndFrame receives 32 steps per frame: 60 frames
    // become 1920. The range check below uses the raw count.
    const u32 end = rd32(in);
    out->lFlag = rd32(in);
    out->lPartsNum = rd32(in);
    out->lFrameRate = rd32(in);
    out->lValueUnit = rd32(in);
    // compared in frames: a product with 32 could wrap around
    out->lEndFrame = end <= 9999 ? end * 32 : end;
    if (std::memcmp(out->magic, "SSAD", 4) != 0) return -1;
    // The version must be at least 0x31500, and its upper half at most 3.
    if (out->lVersion < 0x31500) return -2;
    if ((out->lVersion >> 16) > 3) return -3;
    if (end > 9999) return -4;
    if (out->lFlag > 1) return -5;
    // At least one part is required, and the ceiling of 999 also bounds the parts allocation made
    // by SSA_load_data.
    if (out->lPartsNum < 1 || out->lPartsNum > 999) return -6;
    if (out->lFrameRate < 1 || out->lFrameRate > 1000) return -7;
    // A unit of 0 would make the stored values meaningless; the upper bound keeps the products in
    // limit_keys within 32 bits.
    if (out->lValueUnit < 1 || out->lValueUnit > 65536) return -8;
    return 1;
}

// Reads the body of one chunk whose tag and size the caller has already taken. On 1 the cursor
// stands exactly behind the chunk; on 0 its position is not defined and reading must stop.
int CSprAnim::SsaGetPartsData(SSAL_PARTS* part, u32 tag, u32 size, u32 unit, FILEDATA* in) {
    u32 avail = left_of(in);
    // Key-frame chunks carry an inheritance record outside their size.
    if (SSAL_CHANNEL<SSAL_KEYFRAMEDATA>* ch = data_channel(part, tag)) {
        // The sum is made in 64 bits: in 32 bits a size of 0xFFFFFFFC plus 8 would wrap to 4 and
        // pass.
        if (avail < 8 || u64(size) + 8 > avail) return 0;
        // Taken before reading, so bytes after the last key, such as those beyond the key cap, are
        // skipped.
        u8* next = in->pucCur + 8 + size;
        ch->stSucceed.lFlag = s32(rd32(in));
        ch->stSucceed.lRate = s32(rd32(in));
        if (!read_keys(*ch, size, 28, 2, "SSAL_KEYFRAMEDATA", in, read_data_key)) return 0;
        // Channels are told apart by address. The image and ORF channels have no limits and keep
        // the file's values.
        if (ch == &part->PRIO) limit_keys(*ch, -128, 127, unit);
        else if (ch == &part->POSX || ch == &part->POSY || ch == &part->ANGL) limit_keys(*ch, -9999.99f, 9999.99f, unit);
        else if (ch == &part->SCAX || ch == &part->SCAY) limit_keys(*ch, -99.99f, 99.99f, unit);
        else if (ch == &part->TRAN) limit_keys(*ch, 0, 1, unit);
        in->pucCur = next;
        return 1;
    }
    if (SSAL_CHANNEL<SSAL_KEYFRAMEPARAM>* ch = param_channel(part, tag)) {
        if (avail < 8 || u64(size) + 8 > avail) return 0;
        u8* next = in->pucCur + 8 + size;
        ch->stSucceed.lFlag = s32(rd32(in));
        ch->stSucceed.lRate = s32(rd32(in));
        // Two words per key, frame and value, which is the record size of 8.
        if (!read_keys(*ch, size, 8, 1, "SSAL_KEYFRAMEPARAM", in, [](SSAL_KEYFRAMEPARAM& k, FILEDATA* f) {
                k.lFrame = s32(rd32(f));
                k.lValue = s32(rd32(f));
            }))
            return 0;
        in->pucCur = next;
        return 1;
    }
    if (tag == tag4("PCOL") || tag == tag4("VERT") || tag == tag4("UDAT")) {
        if (avail < 8 || u64(size) + 8 > avail) return 0;
        u8* next = in->pucCur + 8 + size;
        // Read once into a local, since the three channels have different types but the same
        // leading record.
        SSAL_SUCCEEDVALUE sv;
        sv.lFlag = s32(rd32(in));
        sv.lRate = s32(rd32(in));
        bool ok;
        if (tag == tag4("PCOL")) {
            part->PCOL.stSucceed = sv;
            ok = read_keys(part->PCOL, size, 48, 1, "SSAL_KEYFRAMECOLOR", in, read_color_key);
        } else if (tag == tag4("VERT")) {
            part->VERT.stSucceed = sv;
            ok = read_keys(part->VERT, size, 56, 1, "SSAL_KEYFRAMEVERTEX", in, read_vertex_key);
        } else {
            part->UDAT.stSucceed = sv;
            ok = read_user_data(part->UDAT, size, in);
        }
        if (!ok) return 0;
        in->pucCur = next;
        return 1;
    }
    // Skipped unread, but it too carries 8 bytes outside its size, so it cannot go through the
    // default case.
    if (tag == tag4("PALT")) {
        if (u64(size) + 8 > avail) return 0;
        in->pucCur += size + 8;
        return 1;
    }
    // From here on the size covers the whole body.
    if (size > avail) return 0;
    u8* const next = in->pucCur + size;
    u32 rest = size;
    // Takes one word if the chunk still has one. Otherwise it answers false and leaves the target
    // as it was, so a short chunk keeps the zero set at load.
    auto word = [&](s32* dst) {
        if (rest < 4) return false;
        *dst = s32(rd32(in));
        rest -= 4;
        return true;
    };
    switch (tag) {
    case tag4("PART"): word(&part->lType); break;
    case tag4("NAME"):
        // The name field is a fixed 32 bytes; the last is forced to zero, leaving at most 31
        // characters.
        if (size < 32) return 0;
        std::memcpy(part->szName, in->pucCur, 32);
        part->szName[31] = 0;
        break;
    case tag4("AREA"): {
        s32* a[4] = {&part->lAreaLeft, &part->lAreaTop, &part->lAreaRight, &part->lAreaBottom};
        for (s32* v : a)
            if (word(v)) *v = clamp(*v, 0, 9999);
        // Width and height cannot come out negative: left 100 with right 40 gives right 100, an
        // empty area.
        if (part->lAreaRight < part->lAreaLeft) part->lAreaRight = part->lAreaLeft;
        if (part->lAreaBottom < part->lAreaTop) part->lAreaBottom = part->lAreaTop;
        break;
    }
    case tag4("ORGX"):
        if (word(&part->lOriginX)) part->lOriginX = clamp(part->lOriginX, -9999, 9999);
        break;
    case tag4("ORGY"):
        if (word(&part->lOriginY)) part->lOriginY = clamp(part->lOriginY, -9999, 9999);
        break;
    case tag4("MYID"): word(&part->lMyID); break;
    case tag4("PAID"): word(&part->lParentID); break;
    // Stored unchecked; the drawing code tests the range before it looks up a texture.
    case tag4("PCID"): word(&part->lPictureID); break;
    case tag4("SUCD"): word(&part->lSucd); break;
    case tag4("TBDT"): word(&part->lBlendType); break;
    case tag4("CHID"): {
        s32 raw;
        if (!word(&raw)) return 0;
        const s32 n = raw <= 0 ? 0 : raw > 9999 ? 9999 : raw;
        part->lChildNum = n;
        // Parts of type 1 keep the count without a list, so lChildNum above 0 does not mean
        // lplChildID is set. This relies on the PART chunk, which sets the type, coming first.
        if (part->lType == 1 || n == 0) break;
        // Counts from 1000 to 9999 pass the cap above but are refused here, as is a list longer
        // than the chunk.
        if (n > 999 || rest < u32(n) * 4) return 0;
        s32* ids = static_cast<s32*>(pool_alloc(u32(n) * 4));
        if (ids == nullptr) {
            cprintf("pParts->lChildNum Alloc error\n");
            part->lChildNum = 0;
            return 0;
        }
        for (s32 i = 0; i < n; i++) ids[i] = s32(rd32(in));
        part->lplChildID = ids;
        break;
    }
    // Unknown tags are accepted and stepped over.
    default: break;
    }
    in->pucCur = next;
    return 1;
}

// Fills a data slot from a file image. Answers -1 for a bad slot, a bad header or a misaligned
// chunk size with data still following, otherwise 0, even if reading stopped early; callers should
// look at the parts, not just at the answer. Keys and parts are copied, but stFile keeps pointing
// into the image.
int CSprAnim::SSA_load_data(int slot, u8* data, int size) {
    if (slot < 0 || slot >= sSlotNum || pstData == nullptr) {
        cprintf("* Failed SSA_load_data %d/%d adr=0x%x *\n\n", slot, sSlotNum, unsigned(uintptr_t(pstData)));
        return -1;
    }
    SSADATA& d = pstData[slot];
    d.stFile.pucData = data;
    d.stFile.pucCur = data;
    // A null image or a size of zero or less becomes 0 bytes, which the header check then refuses.
    d.stFile.ulSize = data != nullptr && size > 0 ? u32(size) : 0;
    SSIO_FILEHEADER h;
    if (SsaLoadHeader(&h, &d.stFile) != 1) {
        cprintf("*** ERROR! SSA_DATA HEADER ***\n");
        return -1;
    }
    SSAL_DATA& sd = d.stData;
    sd = SSAL_DATA{};
    sd.lValueUnit = s32(h.lValueUnit);
    sd.lFrameRate = s32(h.lFrameRate);
    sd.lEndTime = s32(h.lEndFrame);
    auto* parts = static_cast<SSAL_PARTS*>(pool_alloc(u32(h.lPartsNum * sizeof(SSAL_PARTS))));
    if (parts == nullptr) {
        cprintf("SSAL_PARTS Alloc error\n");
        return 0;
    }
    // Zeroed because chunks are optional: a part without a given chunk must show an empty channel,
    // not stale pointers.
    std::memset(parts, 0, sizeof(SSAL_PARTS) * h.lPartsNum);
    sd.pParts = parts;
    // The count comes from the header. If the file has fewer PART chunks, the remaining parts stay
    // all zero.
    sd.lPartsNum = s32(h.lPartsNum);
    FILEDATA* in = &d.stFile;
    s32 cur = -1;
    while (left_of(in) > 0) {
        if (left_of(in) < 8) break;  // a chunk header cut off by the image's end
        const u32 tag = rd32(in), csize = rd32(in);
        if ((csize & 3) != 0) {
            // An odd size in the last 8 bytes of the image is taken as the end of the data, not as
            // an error.
            if (left_of(in) == 0) return 0;
            cprintf("SsaPartsDataRead error\n");
            return -1;
        }
        // PART opens the next part and the chunks after it belong to that part, so cur moves
        // before the bound is checked. A surplus PART ends the reading and keeps what was loaded.
        if (tag == tag4("PART")) {
            if (++cur >= sd.lPartsNum) {
                cprintf("SsaPartsNumOver\n");
                break;
            }
        } else if (cur < 0) {
            cprintf("SsaPartsFirstTagNotParts\n");
            break;
        }
        // A failed chunk ends the loop, since the cursor can no longer be trusted to stand at a
        // chunk start; the parts read so far are kept.
        if (!SsaGetPartsData(&parts[cur], tag, csize, h.lValueUnit, in)) break;
    }
    return 0;
}
