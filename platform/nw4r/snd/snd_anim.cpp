// Reader of animation-sound data (FORMAT.md): checked once, then served as native records.
#include <cstring>
#include <new>

#include "platform/endian.h"
#include "platform/nw4r/snd/snd.h"
#include "platform/os/os.h"

namespace nw4r {
namespace snd {

namespace {
// Turns a block of big-endian animation sound data into two native arrays: event references, and
// the events they point to. Setup checks offsets, counts, event indices and labels before it sets
// any member, so a refused block leaves the reader empty. Labels are not copied but point into the
// caller's block, which must stay in place until Shutdown or the next Setup.
constexpr u32 ANM_HEADER = 36, ANM_REF = 16, ANM_EVENT = 20;

// Subtracting after the first test avoids the overflow that off + len could have. With size 64,
// offset 36 and length 32, the length exceeds the 28 bytes left and the answer is false.
bool fits(u64 off, u64 len, u64 size) { return off <= size && len <= size - off; }

bool refuse(const char* why, u32 n) {
    OSReport("snd: animation sound data refused: %s (%u)\n", why, n);
    return false;
}
}  // namespace

bool AnimSoundFileReader::Setup(const void* data) {
    Shutdown();
    if (!data) return false;
    const u8* d = static_cast<const u8*>(data);
    if (std::memcmp(d, "KASD", 4) != 0) return refuse("not animation sound data", 0);
    const u32 size = get_be32(d + 4);
    if (size < ANM_HEADER) return refuse("shorter than its header", size);
    const u32 frames = get_be32(d + 8);
    const u32 refN = get_be32(d + 12), refOff = get_be32(d + 16);
    const u32 evN = get_be32(d + 20), evOff = get_be32(d + 24);
    const u32 strOff = get_be32(d + 28), strSize = get_be32(d + 32);
    // The product is taken in 64 bits: 0x10000000 references of 16 bytes would wrap to 0 in 32
    // bits and pass.
    if (!fits(refOff, u64(refN) * ANM_REF, size)) return refuse("event references leave the data", refN);
    if (!fits(evOff, u64(evN) * ANM_EVENT, size)) return refuse("events leave the data", evN);
    if (!fits(strOff, strSize, size)) return refuse("labels leave the data", strSize);
    // Checked up front so that the index into ev further down needs no test.
    for (u32 i = 0; i < refN; i++)
        if (get_be32(d + refOff + i * ANM_REF + 12) >= evN) return refuse("reference to a missing event", i);
    Event* ev = new (std::nothrow) Event[evN ? evN : 1];
    EventRef* refs = new (std::nothrow) EventRef[refN ? refN : 1];
    if (!ev || !refs) {
        delete[] ev;
        delete[] refs;
        return refuse("out of memory", 0);
    }
    for (u32 i = 0; i < evN; i++) {
        const u8* p = d + evOff + i * ANM_EVENT;
        const u32 lo = get_be32(p + 4);
        const char* label = nullptr;
        if (lo != 0xFFFFFFFFu) {
            // A label needs its terminating zero inside the label block as well, because it is
            // handed out as a C string.
            if (lo >= strSize || !std::memchr(d + strOff + lo, 0, strSize - lo)) {
                delete[] ev;
                delete[] refs;
                return refuse("event label leaves the data", i);
            }
            label = reinterpret_cast<const char*>(d + strOff + lo);
        }
        const u32 pb = get_be32(p + 12);
        f32 pitch;
        std::memcpy(&pitch, &pb, 4);
        ev[i] = Event{get_be32(p), label, p[8], pitch, get_be32(p + 16)};
    }
    for (u32 i = 0; i < refN; i++) {
        const u8* p = d + refOff + i * ANM_REF;
        refs[i] = EventRef{s32(get_be32(p)), s32(get_be32(p + 4)), p[8], s8(p[9]), p[10], &ev[get_be32(p + 12)]};
    }
    frames_ = frames;
    count_ = refN;
    refs_ = refs;
    events_ = ev;
    return true;
}

void AnimSoundFileReader::Shutdown() {
    delete[] refs_;
    delete[] events_;
    refs_ = nullptr;
    events_ = nullptr;
    frames_ = count_ = 0;
}

const AnimSoundFileReader::EventRef* AnimSoundFileReader::GetEventRef(u32 i) const {
    return i < count_ ? &refs_[i] : nullptr;
}

}  // namespace snd
}  // namespace nw4r
