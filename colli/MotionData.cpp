/*
 * Turns a character data block loaded as a file image into one that can be read in place, then
 * answers queries on its names and keyed collision spheres. LocationFix must run before the
 * queries: it converts values to big-endian when the header says they are not, and replaces
 * offsets with 32-bit addresses, going from the header down through the tables. One Pack carries
 * the base, the size and the claimed bytes through that walk, so broken or overlapping data stops
 * the program. The queries then go from a motion to its collision set, to a channel, to the keys
 * around a frame. Channel pointers lead into the block, which must outlive them.
 */
#include "colli/MotionData.h"

#include <cstring>

#include "library/wii_debug.h"
#include "platform/addr.h"


namespace colli {

namespace {

struct Pack {
    unsigned long base;
    u32 size;
    bool swap;
    MotionPackClaims* claims;

    // Records holding offsets are relocated, so always taken; a second claim is an overlap.
    u8* At(u32 off, u64 count, u32 unit) const { return MotionPack_At(base, size, off, count, unit, claims); }
    // Arrays of values are taken only when they are converted; otherwise only bounds-checked.
    u8* Data(u32 off, u64 count, u32 unit) const {
        // Converting the same array twice would restore the wrong byte order, so claims matter
        // only when swapping; without a swap, tables may share an array.
        return MotionPack_At(base, size, off, count, unit, swap ? claims : nullptr);
    }
    u8* Read(u32 off, u64 count, u32 unit) const { return MotionPack_At(base, size, off, count, unit, nullptr); }
    // The offset in the pack of a relocated address; fatal when it lies outside.
    u32 OffsetOf(u32 addr) const {
        // The subtraction is unsigned, so an address below the base wraps to a large value and the
        // single comparison catches both ends.
        u32 off = addr - klvAddr(reinterpret_cast<void*>(base));
        if (off >= size) sys_err_prt("FAILED MotionData:%d Lines\nmotion pack name table broken", __LINE__);
        return off;
    }
    // Rewrites the word in place as an address but returns the offset, which callers need for the
    // bounds check that follows; 0 means an optional table is absent.
    u32 Fix(be<u32>* w, bool optional) const { return MotionPack_Fix(w, base, size, swap, optional); }
    void W16(void* p, u32 n = 1) const {
        if (swap) MotionPack_Swap16(p, n);
    }
    void W32(void* p, u32 n = 1) const {
        if (swap) MotionPack_Swap32(p, n);
    }
};

u32 Count(s16 n) {
    // A negative count cast to u32 would become huge: -1 turns into 4294967295 elements.
    if (n < 0) sys_err_prt("FAILED MotionData:%d Lines\nmotion pack count below zero", __LINE__);
    return static_cast<u32>(n);
}

// Slot k of a joint record is present when one of its flag bits is set.
const u16 kSlotBits[9] = {0x001 | 0x200, 0x002, 0x004, 0x008 | 0x400, 0x010, 0x020, 0x040 | 0x800, 0x080, 0x100};

// Relocates the name table at an offset of the pack, then takes its pieces: header, buckets,
// runs of entries and names.
void FixNameTable(const Pack& pk, u32 off) {
    auto* t = reinterpret_cast<HashStrTblHeader*>(pk.base + off);
    // The table must be relocated first, because its count, buckets and names are read below in
    // converted form, as addresses.
    HashStrTbl_LocationFix(t, pk.swap, pk.size - off);
    pk.At(off, 1, sizeof(HashStrTblHeader));
    u32 n = t->count;
    auto* bucket = reinterpret_cast<const be<u32>*>(pk.At(pk.OffsetOf(t->buckets), n, 4));
    for (u32 i = 0; i < n; ++i) {
        if (bucket[i] == 0u) continue;
        for (u32 pos = pk.OffsetOf(bucket[i]);; pos += sizeof(HashStrTblEntry)) {
            // A run has no stored length and ends at an entry whose name is 0. That closing entry
            // is claimed as well, since the claim comes before the test.
            auto* e = reinterpret_cast<const HashStrTblEntry*>(pk.At(pos, 1, sizeof(HashStrTblEntry)));
            if (e->name == 0u) break;
            u32 name = pk.OffsetOf(e->name);
            // The search is limited to the bytes left in the pack, so a name without its final
            // zero is reported and not read past the end. The claim below includes that zero,
            // hence the + 1.
            const void* end = std::memchr(reinterpret_cast<const u8*>(pk.base) + name, 0, pk.size - name);
            if (!end) sys_err_prt("FAILED MotionData:%d Lines\nmotion pack name table broken", __LINE__);
            pk.At(name, static_cast<const u8*>(end) - (reinterpret_cast<const u8*>(pk.base) + name) + 1, 1);
        }
    }
}

void FixNames(const Pack& pk, be<u32>* word) {
    u32 off = pk.Fix(word, true);
    if (off) FixNameTable(pk, off);
}

// Reads the three words of a versatile/collision/trajectory/attach entry; returns the items.
u8* FixNamedTable(const Pack& pk, NamedTable* e, u32 itemSize, u32* count) {
    FixNames(pk, &e->names);
    u32 items = pk.Fix(&e->items, false);
    // The count must be converted before it is read, as it sizes the bounds check on the items.
    pk.W32(&e->count);
    *count = e->count;
    return pk.At(items, *count, itemSize);
}

void FixMotionTable(const Pack& pk, u32 off, u32 entries, u32 joints) {
    be<u32>* entry = reinterpret_cast<be<u32>*>(pk.At(off, entries, 4));
    for (u32 i = 0; i < entries; ++i) {
        u32 jOff = pk.Fix(&entry[i], false);
        MotionJoint* jr = reinterpret_cast<MotionJoint*>(pk.At(jOff, joints, sizeof(MotionJoint)));
        for (u32 j = 0; j < joints; ++j) {
            // The flags are converted before they are tested, since they decide which slots hold
            // offsets. With flags 0x0400, for example, slot 3 alone is present.
            pk.W16(&jr[j].flags);
            u16 flags = jr[j].flags;
            for (int s = 0; s < 9; ++s) {
                if (!(flags & kSlotBits[s])) {
                    // An absent slot is no offset: its word is converted as a plain value and must
                    // not be relocated.
                    pk.W32(&jr[j].slot[s]);
                    continue;
                }
                u32 chOff = pk.Fix(&jr[j].slot[s], false);
                auto* ch = reinterpret_cast<AnmChannel*>(pk.At(chOff, 1, sizeof(AnmChannel)));
                // The channel's own data is claimed in the same set, so channels that overlap each
                // other or another table are caught too.
                AnmData_LocationFix(ch, pk.base, pk.swap, pk.size, pk.claims);
            }
        }
    }
}

void FixInterpTable(const Pack& pk, u32 off, u32 entries) {
    auto* e = reinterpret_cast<InterpEntry*>(pk.At(off, entries, sizeof(InterpEntry)));
    for (u32 i = 0; i < entries; ++i) {
        pk.W32(&e[i].count);
        u32 n = e[i].count;
        u8* rec = pk.Data(pk.Fix(&e[i].records, false), n, 8);
        for (u32 r = 0; r < n; ++r) {
            // Within the 8 bytes of a record, the s16 at 0 and the u32 at 4 are converted; the two
            // single bytes at 2 have no byte order and stay as they are.
            pk.W16(rec + r * 8);
            pk.W32(rec + r * 8 + 4);
        }
    }
}

void FixVersatileTable(const Pack& pk, u32 off, u32 entries) {
    auto* e = reinterpret_cast<NamedTable*>(pk.At(off, entries, sizeof(NamedTable)));
    for (u32 i = 0; i < entries; ++i) {
        u32 n;
        auto* tr = reinterpret_cast<VersatileTrack*>(FixNamedTable(pk, &e[i], sizeof(VersatileTrack), &n));
        for (u32 t = 0; t < n; ++t) {
            pk.W32(&tr[t].keyCount);
            u32 k = tr[t].keyCount;
            pk.W32(pk.Data(pk.Fix(&tr[t].times, false), k, 4), k);
            u32 vOff = pk.Fix(&tr[t].values, false);
            int type = tr[t].type;
            // The track type sets the width of a value: two bytes for 1 and 4, four for 2, 5 and
            // 6, one for 0 and 3. Single bytes are only bounds-checked. For another type the
            // offset is relocated but the values are left untouched.
            if (type == 1 || type == 4) pk.W16(pk.Data(vOff, k, 2), k);
            else if (type == 2 || type == 5 || type == 6) pk.W32(pk.Data(vOff, k, 4), k);
            else if (type == 0 || type == 3) pk.Read(vOff, k, 1);
        }
    }
}

void FixCollisionTable(const Pack& pk, u32 off, u32 entries) {
    auto* e = reinterpret_cast<NamedTable*>(pk.At(off, entries, sizeof(NamedTable)));
    for (u32 i = 0; i < entries; ++i) {
        u32 n;
        auto* ch = reinterpret_cast<CollisionChannel*>(FixNamedTable(pk, &e[i], sizeof(CollisionChannel), &n));
        for (u32 c = 0; c < n; ++c) {
            pk.W16(&ch[c].elemCount);
            pk.W32(&ch[c].keyCount);
            u32 elems = Count(ch[c].elemCount);
            u32 keys = ch[c].keyCount;
            pk.W16(pk.Data(pk.Fix(&ch[c].joints, false), elems, 2), elems);
            pk.W32(pk.Data(pk.Fix(&ch[c].times, false), keys, 4), keys);
            pk.Read(pk.Fix(&ch[c].flags, false), keys, 1);
            u32 floats = static_cast<u32>(CollisionChannel_ElemFloats(ch[c].shape));
            // The product is taken in 64 bits so that large counts cannot wrap past the bounds
            // check; once it has passed, the 32-bit product below fits. Ten keys of three spheres
            // give 30 records of 16 bytes, or 120 floats. An unknown shape has 0 floats, so
            // nothing is converted.
            u8* data = pk.Data(pk.Fix(&ch[c].data, false), static_cast<u64>(keys) * elems, floats * 4);
            pk.W32(data, keys * elems * floats);
        }
    }
}

void FixTrajectoryTable(const Pack& pk, u32 off, u32 entries) {
    auto* e = reinterpret_cast<NamedTable*>(pk.At(off, entries, sizeof(NamedTable)));
    for (u32 i = 0; i < entries; ++i) {
        u32 n;
        auto* it = reinterpret_cast<TrajectoryItem*>(FixNamedTable(pk, &e[i], sizeof(TrajectoryItem), &n));
        for (u32 t = 0; t < n; ++t) {
            pk.W32(&it[t].w8);
            pk.W32(&it[t].w12);
            pk.W16(&it[t].count2);
            // This count is a single unsigned byte, so it needs neither conversion nor the sign
            // check that count2 gets.
            u32 p = it[t].pointCount;
            u32 q = Count(it[t].count2);
            pk.W32(pk.Data(pk.Fix(&it[t].points, false), p, 12), p * 3);
            pk.W32(pk.Data(pk.Fix(&it[t].p24, false), p, 4), p);
            pk.W16(pk.Data(pk.Fix(&it[t].p28, false), p, 2), p);
            pk.W32(pk.Data(pk.Fix(&it[t].q32, false), q, 4), q);
            pk.W32(pk.Data(pk.Fix(&it[t].q36, false), q, 4), q);
            // These nine words become addresses where they are set, but what they point to is not
            // converted.
            for (auto& w : it[t].raw) pk.Fix(&w, true);
        }
    }
}

void FixAttachTable(const Pack& pk, u32 off, u32 entries) {
    auto* e = reinterpret_cast<NamedTable*>(pk.At(off, entries, sizeof(NamedTable)));
    for (u32 i = 0; i < entries; ++i) {
        u32 n;
        auto* it = reinterpret_cast<AttachItem*>(FixNamedTable(pk, &e[i], sizeof(AttachItem), &n));
        for (u32 a = 0; a < n; ++a) {
            pk.W16(&it[a].s2);
            pk.W32(&it[a].count);
            u32 c = it[a].count;
            pk.W32(pk.Data(pk.Fix(&it[a].a8, false), c, 4), c);
            pk.W32(pk.Data(pk.Fix(&it[a].a12, false), c, 4), c);
            pk.W32(pk.Data(pk.Fix(&it[a].a16, false), c, 40), c * 10);
            // These two offsets are relocated only; the data behind them keeps the byte order of
            // the file.
            pk.Fix(&it[a].raw20, false);
            pk.Fix(&it[a].raw24, false);
        }
    }
}

// A pack marked relocated holds, in every header offset, 0 or an address inside the pack; a pack
// from the disc with the mark set does not, and would be read through offsets taken as pointers.
bool HeaderRelocated(const CMPKHeader* mpk, u32 size) {
    const u32 base = klvAddr(mpk);
    const be<u32>* offs = &mpk->nameTbl;
    for (int i = 0; i < 12; ++i) {
        u32 a = offs[i];
        // An address inside the header is refused as well, since no table can start there. A
        // leftover offset fails by wrapping: 0x4C less a base of 0x80001000 is 0x7FFFF04C, beyond
        // the size of the pack.
        if (a != 0 && (a - base < sizeof(CMPKHeader) || a - base >= size)) return false;
    }
    return true;
}

// Follows a motion to its record and from there to the table entry its set number selects. Null
// covers a motion out of range, a missing table and a motion without collision (set -1), so
// callers need just one test.
const NamedTable* CollisionSet(const CMPKHeader* mpk, long motion) {
    if (motion < 0 || motion >= mpk->motionCount || mpk->motionList == 0u || mpk->collisionTbl == 0u) return nullptr;
    const MotionRecord* rec = klvPtr<const MotionRecord>(mpk->motionList) + motion;
    s16 set = rec->collisionSet;
    // A set beyond the table would read outside the pack.
    if (set < 0 || set >= mpk->collisionCount) return nullptr;
    return klvPtr<const NamedTable>(mpk->collisionTbl) + set;
}

} // namespace

// The counts give the stride of the data array, so FixCollisionTable relies on them to size and
// convert it; a new shape must be added here.
int CollisionChannel_ElemFloats(int shape) {
    switch (shape) {
    case 0: return 4;
    case 1:
    case 2: return 7;
    case 3: return 10;
    default: return 0;
    }
}

// Relocates the whole pack in place. The mark is set as the last step, and a second call on a
// finished pack returns without changes, because relocating twice would add the base to addresses.
void LocationFix(CMPKHeader* mpk, u32 size) {
    // This comes before any field is read, since even the mark lies inside the header.
    if (size < sizeof(CMPKHeader)) sys_err_prt("FAILED MotionData:%d Lines\nmotion pack shorter than its header", __LINE__);
    // 1. Once only; the mark alone is not trusted.
    if (mpk->relocated) {
        if (HeaderRelocated(mpk, size)) return;
        sys_err_prt("FAILED MotionData:%d Lines\nmotion pack marked relocated but holding offsets", __LINE__);
    }
    MotionPackClaims claims(size);
    Pack pk{reinterpret_cast<unsigned long>(mpk), size, mpk->byteOrder != 1, &claims};
    // Claiming the header first makes any table that overlaps it an error.
    pk.At(0, 1, sizeof(CMPKHeader));
    // 2. and 3. Header counts and offsets.
    pk.W16(&mpk->motionCount, 9);
    be<u32>* offs = &mpk->nameTbl;
    u32 off[12];
    // The offsets are kept in a local array because the header words hold addresses from here on.
    // The twelve fields are consecutive, so they can be walked from nameTbl, and the indices used
    // below follow the order of declaration.
    for (int i = 0; i < 12; ++i) off[i] = pk.Fix(&offs[i], true);
    u32 joints = Count(mpk->jointCount);
    // 4. Name tables.
    for (int i = 0; i < 2; ++i)
        if (off[i]) FixNameTable(pk, off[i]);
    // 5. Joint table and motion list.
    if (off[2]) pk.W16(pk.Data(off[2], joints, 8), joints * 4);
    if (off[3]) {
        u32 n = Count(mpk->motionCount);
        // The record's raw bytes are skipped; only its float and its 16-bit words have a byte
        // order to convert.
        auto* rec = reinterpret_cast<MotionRecord*>(pk.Data(off[3], n, sizeof(MotionRecord)));
        for (u32 i = 0; i < n; ++i) {
            pk.W32(&rec[i].f0);
            pk.W16(&rec[i].s6w);
            pk.W16(&rec[i].s10w);
            pk.W16(&rec[i].collisionSet, 3); // with the words at 14 and 16
        }
    }
    // 6. Tables in order.
    if (off[4]) FixMotionTable(pk, off[4], Count(mpk->motionTblCount), joints);
    if (off[5]) FixInterpTable(pk, off[5], Count(mpk->interpCount));
    if (off[6]) FixVersatileTable(pk, off[6], Count(mpk->versatileCount));
    if (off[7]) FixCollisionTable(pk, off[7], Count(mpk->collisionCount));
    if (off[8]) FixTrajectoryTable(pk, off[8], Count(mpk->trajectoryCount));
    if (off[9]) FixAttachTable(pk, off[9], Count(mpk->attachCount));
    // 7. Joint matrices.
    if (off[10]) pk.W32(pk.Data(off[10], joints, 64), joints * 16);
    // 8. Extra records.
    if (off[11]) {
        u32 n = Count(mpk->extraCount);
        auto* ex = reinterpret_cast<ExtraRecord*>(pk.At(off[11], n, sizeof(ExtraRecord)));
        for (u32 i = 0; i < n; ++i) pk.Fix(&ex[i].data, false);
    }
    // 9. Done.
    mpk->relocated = 1;
}

long GetCollisionCount(const CMPKHeader* mpk) { return mpk->collisionCount; }

const char* GetJointName(const CMPKHeader* mpk, long id) {
    const char* name = nullptr;
    if (!HashStrTbl_Serch(klvPtr<const HashStrTblHeader>(mpk->jointNameTbl), id, &name)) return nullptr;
    return name;
}

// The set is an index into the collision table, not a motion number as in
// GetCollisionChannelCount.
const char* GetCollisionName(const CMPKHeader* mpk, long set, long id) {
    // Without a collision table, or with a set beyond it, there is no name to read.
    if (mpk->collisionTbl == 0u || set < 0 || set >= mpk->collisionCount) return nullptr;
    const NamedTable* e = klvPtr<const NamedTable>(mpk->collisionTbl) + set;
    const char* name = nullptr;
    if (!HashStrTbl_Serch(klvPtr<const HashStrTblHeader>(e->names), id, &name)) return nullptr;
    return name;
}

long GetCollisionChannelCount(const CMPKHeader* mpk, long motion) {
    const NamedTable* set = CollisionSet(mpk, motion);
    return set ? static_cast<long>(set->count.get()) : 0;
}

// Returns null for a motion without a set and for an index outside it, so a loop up to
// GetCollisionChannelCount always gets a channel.
const CollisionChannel* GetCollisionChannel(const CMPKHeader* mpk, long motion, long i) {
    const NamedTable* set = CollisionSet(mpk, motion);
    if (!set || i < 0 || i >= static_cast<long>(set->count.get())) return nullptr;
    return klvPtr<const CollisionChannel>(set->items) + i;
}

// Finds the keys on either side of a frame; k1 = -1 means there is no pair to interpolate and k0
// alone applies. Before the first key that is key 0, after the last key the last one. A channel
// without keys also yields k0 = 0, so the caller must rule that out before reading.
void GetKeyFrameIdx(const CollisionChannel* ch, f32 frame, long* k0, long* k1) {
    long k = static_cast<long>(ch->keyCount.get());
    const be<f32>* t = klvPtr<const be<f32>>(ch->times);
    if (k <= 1 || frame < t[0]) {
        *k0 = 0;
        *k1 = -1;
        return;
    }
    if (frame > t[k - 1]) {
        *k0 = k - 1;
        *k1 = -1;
        return;
    }
    long lo = 0, hi = k - 1;
    for (;;) {
        long mid = (lo + hi) / 2;
        // Stops once lo and hi are neighbours. With times 0, 10, 20, 30 and frame 15, the range
        // goes from 0..3 to 1..3 to 1..2, giving keys 1 and 2. A frame equal to an inner key takes
        // that key as k0.
        if (mid <= lo || mid >= hi) break;
        if (frame < t[mid]) hi = mid;
        else lo = mid;
    }
    *k0 = lo;
    *k1 = hi;
}

// False means there is no sphere at this frame: another shape, no keys, or a key that switches it
// off; out is then left unchanged. The element e is not checked and must be from 0 to elemCount -
// 1.
bool GetCollisionSphere(const CollisionChannel* ch, long e, f32 frame, CollisionDataSphere* out) {
    // A channel without keys has no record to read.
    if (ch->shape != 0 || ch->keyCount == 0u) return false;
    long k0, k1;
    GetKeyFrameIdx(ch, frame, &k0, &k1);
    const u8* flags = klvPtr<const u8>(ch->flags);
    if (flags[k0] & CMPK_KEY_OFF) return false;
    long elems = ch->elemCount;
    const be<f32>* data = klvPtr<const be<f32>>(ch->data);
    // Records are grouped by key, then by element, at four floats each: with 3 elements, key 2 and
    // element 1 start at float (2 * 3 + 1) * 4 = 28.
    const be<f32>* a = data + (k0 * elems + e) * 4;
    // The k1 test keeps -1 from being used as an index; without the interpolation flag, the values
    // of k0 hold until the next key.
    if (k1 >= 0 && (flags[k0] & CMPK_KEY_LERP)) {
        const be<f32>* times = klvPtr<const be<f32>>(ch->times);
        const be<f32>* b = data + (k1 * elems + e) * 4;
        // Between keys at 10 and 20, frame 15 gives t = 0.5, so radii 2 and 4 blend to 3.
        f32 t = (frame - times[k0]) / (times[k1] - times[k0]);
        _Vec3D ca = {a[0], a[1], a[2]}, cb = {b[0], b[1], b[2]};
        Vec3D_Interpolate(&out->center, &ca, &cb, t);
        out->radius = a[3] + t * (b[3] - a[3]);
        return true;
    }
    out->center = {a[0], a[1], a[2]};
    out->radius = a[3];
    return true;
}

} // namespace colli
