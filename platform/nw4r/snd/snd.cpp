// Sound library stand-in: archive, heap, players, handles and the software mixer.
#include "platform/nw4r/snd/snd.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ax/ax.h"
#include "platform/ax/ax_host.h"
#include "platform/endian.h"
#include "platform/host/output.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/nw4r/snd/snd_internal.h"

namespace nw4r {
namespace snd {
namespace detail {

namespace {
// Sounds from a "KSAR" archive are played here by mixing them in software. An archive is opened,
// its header and labels go into the caller's buffers, and a player loads wave groups into a heap.
// Starting a sound fills a slot of the shared table in st and links it to a handle, which later
// changes its volume, pan, pitch or pause. For each audio tick the mixer callback adds up the
// slots, frees the ended ones and advances the fades. The header must be loaded before a player is
// set up, and a group before its sounds start; a stream instead waits for the player's next
// update.
constexpr int MAX_SOUNDS = 256;
constexpr int MAX_PLAYERS = 8;

struct SndState {
    Sound sounds[MAX_SOUNDS];
    SoundArchivePlayer* players[MAX_PLAYERS] = {};
    bool init = false;
    bool resetting = false;
    f32 master = 1.0f, masterTarget = 1.0f;
    int masterFrames = 0;
    u64 ticks = 0;
    u64 serial = 0;
    std::vector<SndLogEntry> log;
    FILE* logFile = nullptr;
    std::string logPath;
    std::vector<u8> strmBuf;
    std::vector<s32> acc;
};
// Never destroyed: players and handles of static records may still call in while the program ends.
SndState& st = *new SndState;
// Counted in entries: at 100,000 the oldest 50,000 are dropped, so the next push leaves 50,001.
constexpr size_t LOG_MAX = 100000;

u32 be32(const u8* p) { return get_be32(p); }

// Starts an asynchronous read and spins until the drive is no longer busy. Only a transfer of
// exactly len bytes counts as success; a length of 0 succeeds without touching dst.
bool read_file(ArchiveData* a, void* dst, u32 len, u32 off) {
    if (len == 0) return true;
    if (!DVDReadAsyncPrio(&a->file, dst, s32(len), s32(off), nullptr, 2)) return false;
    while (DVDGetCommandBlockStatus(&a->file.cb) == DVD_STATE_BUSY) {
    }
    return a->file.cb.state == DVD_STATE_END && a->file.cb.transferredSize == len;
}

// Subtracting instead of adding keeps the test free of wrap-around: off 0x10 with len 0xFFFFFFF8
// would add up to 8 and seem to fit.
bool fits(u32 off, u32 len, u32 size) { return off <= size && len <= size - off; }

// A rejected archive says why, naming the file.
bool refuse(const ArchiveData* a, const char* why, u32 n) {
    OSReport("snd: %s: %s (%u)\n", a->path.c_str(), why, n);
    return false;
}
}  // namespace

// The header holds three 32-bit counts (12 bytes), then the sound, group and wave records in that
// order. The id is not checked here, so callers compare it with soundCount first.
SoundInfo ArchiveData::sound(u32 id) const {
    const u8* p = hdr + 12 + id * ARC_SOUND_SIZE;
    return SoundInfo{be32(p), p[4], p[5], p[6], p[7], be32(p + 8), be32(p + 12)};
}
u32 ArchiveData::groupLabel(u32 g) const { return be32(hdr + 12 + soundCount * ARC_SOUND_SIZE + g * ARC_GROUP_SIZE); }
u32 ArchiveData::groupDataOffset(u32 g) const { return be32(hdr + 12 + soundCount * ARC_SOUND_SIZE + g * ARC_GROUP_SIZE + 4); }
u32 ArchiveData::groupSize(u32 g) const { return be32(hdr + 12 + soundCount * ARC_SOUND_SIZE + g * ARC_GROUP_SIZE + 8); }
// Wave records come last, so the sizes of both earlier tables are skipped to reach them.
WaveInfo ArchiveData::wave(u32 i) const {
    const u8* p = hdr + 12 + soundCount * ARC_SOUND_SIZE + groupCount * ARC_GROUP_SIZE + i * ARC_WAVE_SIZE;
    return WaveInfo{be32(p), be32(p + 4), be32(p + 8), get_be16(p + 12), get_be16(p + 14), be32(p + 16)};
}
// Offsets in the table count from the start of the label block, whose first 4 bytes are the label
// count. Gives null while no labels are loaded or when the index is out of range.
const char* ArchiveData::label(u32 i) const {
    if (!lbl || i >= labelCount) return nullptr;
    return reinterpret_cast<const char*>(lbl + be32(lbl + 4 + 4 * i));
}

// s may be null, as for the master volume; the entry then carries invalid ids and player -1. Every
// event goes to the memory log, but only starts, stops and ends of a sound reach the file.
void logEvent(char op, const Sound* s, f32 value, s32 frames) {
    SndLogEntry e{st.ticks, op, s ? s->soundId : SoundArchive::INVALID_ID, s ? s->userId : SoundArchive::INVALID_ID,
                  value, frames, s ? s->playerIndex : -1};
    if (st.log.size() >= LOG_MAX) st.log.erase(st.log.begin(), st.log.begin() + LOG_MAX / 2);  // a long run keeps the recent half
    st.log.push_back(e);
    if (st.logFile != nullptr && s != nullptr && (op == SNDLOG_START || op == SNDLOG_STOP || op == SNDLOG_END)) {
        // at the output's sample frame, so a line of the log finds its place in a recording
        const unsigned long long at = AXHostFramesRendered();
        // Goes from the sound's record to its label index and on to the text; without a label the
        // line shows "#" and the sound id.
        const char* label = s->arc != nullptr && s->soundId < s->arc->soundCount ? s->arc->label(s->arc->sound(s->soundId).label) : nullptr;
        const int n = label != nullptr ? std::fprintf(st.logFile, "%llu %c %s\n", at, op, label)
                                       : std::fprintf(st.logFile, "%llu %c #%u\n", at, op, unsigned(s->soundId));
        // flushed line by line: a power-off may end the program without closing it
        if (n < 0 || std::fflush(st.logFile) != 0) {
            // Built before fclose, which may overwrite errno. The file pointer is then cleared
            // before the failure is reported, so nothing writes to the closed file.
            const std::string why = "--sound-log " + st.logPath + ": cannot be written (" + std::strerror(errno) + ")";
            std::fclose(st.logFile);
            st.logFile = nullptr;
            hostOutputFailed(why);
        }
    }
}

// Passing null finds the first free slot, which is how Setup picks one.
int playerIndex(const SoundArchivePlayer* p) {
    for (int i = 0; i < MAX_PLAYERS; i++)
        if (st.players[i] == p) return i;
    return -1;
}

// The end is logged while the slot still holds its ids. The handle is unlinked before the slot is
// cleared, or it would go on to control whichever sound takes the slot next.
void freeSound(Sound* s) {
    if (!s->used) return;
    logEvent(SNDLOG_END, s, 0.0f, 0);
    if (s->handle) s->handle->sound_ = nullptr;
    *s = Sound{};
}

void stopSoundsOfGroup(const ArchiveData* arc, u32 group) {
    for (Sound& s : st.sounds) {
        // Streams are passed over because they read from the archive file and hold no pointer into
        // group memory.
        if (!s.used || s.stream || s.arc != arc) continue;
        const SoundInfo si = arc->sound(s.soundId);
        if (arc->wave(si.wave).group == group) freeSound(&s);
    }
}

namespace {
// Moves by the remaining distance divided by the remaining frames, which gives a straight line:
// from 1 to 0 in 4 frames the values are 0.75, 0.5, 0.25 and 0. The last step returns the target
// itself, so no rounding error is left over.
f32 step_toward(f32 v, f32 target, int& frames) {
    if (frames <= 0) return target;
    v += (target - v) / f32(frames);
    frames--;
    return frames == 0 ? target : v;
}

// One audio tick: the moving values advance one frame, sounds whose fade-out ends are freed.
void tick_controls() {
    st.ticks++;
    st.master = step_toward(st.master, st.masterTarget, st.masterFrames);
    for (Sound& s : st.sounds) {
        if (!s.used) continue;
        if (s.volFrames > 0) s.volume = step_toward(s.volume, s.volTarget, s.volFrames);
        // Runs with no fade pending too: step_toward then returns the target, 0 for a paused sound
        // and 1 for a playing one.
        s.pauseGain = step_toward(s.pauseGain, s.paused ? 0.0f : 1.0f, s.pauseFrames);
        if (s.stopping) {
            // A stop over 4 ticks from full gain leaves gains of 0.75, 0.5 and 0.25, and the
            // fourth tick frees the sound.
            if (--s.stopFrames <= 0) {
                freeSound(&s);
                continue;
            }
            s.stopGain = s.stopTotal > 0 ? f32(s.stopFrames) / f32(s.stopTotal) : 0.0f;
        }
    }
}

// Frames of sound s from frame index i (clamped), as left/right s16.
inline void sample_at(const Sound& s, const u8* base, u32 i, s32& l, s32& r) {
    // Samples are big-endian 16-bit. A stereo frame takes 4 bytes, left first; a mono frame takes
    // 2 and goes to both sides. The index is used as given, so the caller must keep it in range.
    if (s.channels == 2) {
        l = s16(get_be16(base + size_t(i) * 4));
        r = s16(get_be16(base + size_t(i) * 4 + 2));
    } else {
        l = r = s16(get_be16(base + size_t(i) * 2));
    }
}

// With acc null the sound only moves on (nobody hears it): the same steps, no samples read.
void mix_sound(Sound& s, s32* acc, u32 n) {
    // A frame count of 0 marks a sound that has already ended and only waits to be freed.
    if (!s.started || !s.prepared || s.frames == 0) return;
    // A paused sound keeps moving while its pause fade runs, so the fade can be heard; after that
    // its position stands still.
    if (s.paused && s.pauseFrames == 0) return;
    // Positions are 32.32 fixed point, whole frames in the upper half. A sound at half the output
    // rate and pitch 1 steps by 0x80000000, half a source frame per output sample.
    const u64 stepFx = u64(double(s.pitch) * double(s.rate) / double(AX_SAMPLE_RATE) * 4294967296.0);
    const u64 endFx = u64(s.frames) << 32;
    if (!acc) {
        // The steps of the loop below taken a run at a time: up to the end, or the tick's last.
        for (u32 k = 0; k < n;) {
            if (s.pos >= endFx) {
                if (!s.loop) {
                    s.frames = 0;
                    return;
                }
                // The overshoot carries over into the loop, so the pitch stays even across the
                // jump: with 100 frames and a loop start of 20, position 100.25 becomes 20.25.
                s.pos = (u64(s.loopStart) << 32) + (s.pos - endFx);
                // Mirrors the audible path below, where a stream drops the overshoot and gives up
                // the rest of the tick. Without this, the position would depend on whether anyone
                // was listening.
                if (s.stream) {
                    s.pos = u64(s.loopStart) << 32;
                    return;
                }
                if (s.pos >= endFx) {  // a loop shorter than a step: one step, as the loop takes it
                    s.pos += stepFx;
                    k++;
                    continue;
                }
            }
            // pos < endFx: every step of the run starts below the end, and the step after it would
            // meet the end (or the tick is over).
            u64 run = n - k;
            // A step of 0 would never reach the end, so the whole remainder is then one run and
            // the division is skipped.
            if (stepFx != 0) {
                // Rounds the number of steps up: with 10 units to go and a step of 4, (10 + 3) / 4
                // gives 3 steps, starting at 0, 4 and 8. The sum can pass 64 bits, hence the wider
                // type.
                const unsigned __int128 toEnd = (unsigned __int128)(endFx - s.pos) + stepFx - 1;
                run = std::min<u64>(run, u64(toEnd / stepFx));
            }
            s.pos += stepFx * run;
            k += u32(run);
        }
        return;
    }
    // The gains multiply, so a volume fade, a stop fade, a pause fade and a master fade can run at
    // the same time without disturbing each other.
    const f32 gain = s.arcVolume * s.volume * s.stopGain * s.pauseGain * st.master;
    // Pan only lowers the far side: at 0 both sides get the full gain, at 0.5 the left gets half
    // and the right stays full.
    const f32 gl = gain * std::min(1.0f, 1.0f - s.pan);
    const f32 gr = gain * std::min(1.0f, 1.0f + s.pan);
    // Levels above full are allowed (effect levels are not clamped); 16× is far beyond any use.
    const s64 il = s64(std::clamp(gl, 0.0f, 16.0f) * 32768.0f), ir = s64(std::clamp(gr, 0.0f, 16.0f) * 32768.0f);
    // A stream's frames for this tick are read from the archive file in one piece.
    const u8* base = s.data;
    // Stream data is buffered from this frame on, so stream indices below are taken relative to
    // it.
    u32 first = u32(s.pos >> 32);
    if (s.stream) {
        u64 last = (s.pos + stepFx * n) >> 32;
        u32 count = u32(std::min<u64>(last + 2, s.frames) - first);
        if (s.loop && last + 2 > s.frames) count = s.frames - first;
        const u32 bpf = s.channels * 2u;
        size_t bytes = size_t(count) * bpf;
        if (st.strmBuf.size() < bytes + 8) st.strmBuf.resize(bytes + 8);
        ssize_t got = bytes ? pread(s.arc->file.hostFd, st.strmBuf.data(), bytes, off_t(s.fileOffset) + off_t(first) * bpf) : 0;
        if (got < 0) got = 0;
        // The buffer is shared by all streams. Clearing what the read did not fill makes a short
        // or failed read sound as silence instead of another stream's old samples.
        std::memset(st.strmBuf.data() + got, 0, st.strmBuf.size() - size_t(got));
        base = st.strmBuf.data();
    }
    for (u32 k = 0; k < n; k++) {
        if (s.pos >= endFx) {
            if (!s.loop) {
                s.frames = 0;  // ended: freed after the mix
                return;
            }
            s.pos = (u64(s.loopStart) << 32) + (s.pos - endFx);
            if (s.stream) {
                // the loop jumps back in the file: read from there on the next tick
                s.pos = u64(s.loopStart) << 32;
                return;
            }
        }
        u32 i = u32(s.pos >> 32);
        // The top 16 bits of the fraction weigh the two neighbouring frames: at 0.25 frac is
        // 16384, and between samples 100 and 200 the result is 125.
        u32 frac = u32(s.pos & 0xFFFFFFFFu) >> 16;
        // The last frame blends into the loop start, which keeps the seam smooth; without a loop
        // it blends with itself.
        u32 j = i + 1 < s.frames ? i + 1 : (s.loop ? s.loopStart : i);
        s32 l0, r0, l1, r1;
        if (s.stream) {
            // At the loop seam j may lie before the buffered part of the file; the current frame
            // is then held instead.
            u32 bi = i - first, bj = (j >= first) ? j - first : bi;
            sample_at(s, base, bi, l0, r0);
            sample_at(s, base, bj, l1, r1);
        } else {
            sample_at(s, base, i, l0, r0);
            sample_at(s, base, j, l1, r1);
        }
        // Neighbours may differ by up to 65,535: the step times the fraction needs 64 bits.
        const s64 l = l0 + ((s64(l1 - l0) * frac) >> 16);
        const s64 r = r0 + ((s64(r1 - r0) * frac) >> 16);
        // The levels are fixed point with 32768 as full, so shifting by 15 leaves a sample of 1000
        // at full level unchanged. Sums stay 32 bits wide until every sound is in.
        acc[k * 2] += s32((l * il) >> 15);
        acc[k * 2 + 1] += s32((r * ir) >> 15);
        s.pos += stepFx;
    }
}

// With out null the same steps run but no samples are made, so positions, fades and ends stay on
// time.
void mixer(s16* out, u32 n) {
    s32* acc = nullptr;
    if (out) {
        if (st.acc.size() < size_t(n) * 2) st.acc.resize(size_t(n) * 2);
        acc = st.acc.data();
        // Sounds add onto this buffer, so it has to start at zero; during a reset it stays that
        // way and the output is silence.
        std::memset(acc, 0, size_t(n) * 2 * sizeof(s32));
    }
    if (!st.resetting) {
        for (Sound& s : st.sounds)
            if (s.used) mix_sound(s, acc, n);
    }
    // Clipping waits until all sounds are added: two samples of 30,000 give 60,000, cut to 32,767,
    // while a third of -30,000 would bring the sum back into range.
    if (out)
        for (u32 k = 0; k < n * 2; k++) out[k] = s16(std::clamp(acc[k], -32768, 32767));
    // Done before tick_controls raises the tick count, so the end is logged under the tick in
    // which the sound ran out.
    for (Sound& s : st.sounds)
        if (s.used && s.started && s.prepared && s.frames == 0) freeSound(&s);
    tick_controls();
}

// The slot found is not reserved; it counts as taken only once the caller sets used.
Sound* alloc_sound() {
    for (Sound& s : st.sounds)
        if (!s.used) return &s;
    return nullptr;
}
}  // namespace
}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- archive

bool SoundArchive::IsAvailable() const { return data_ && data_->hdr; }
u32 SoundArchive::GetSoundCount() const { return IsAvailable() ? data_->soundCount : 0; }

SoundArchive::SoundType SoundArchive::GetSoundType(u32 id) const {
    if (!IsAvailable() || id >= data_->soundCount) return SOUND_TYPE_INVALID;
    return SoundType(data_->sound(id).type);
}

namespace {
// Compares the labels one by one and returns the first match. Null arguments and an archive
// without labels give NO_INDEX.
u32 find_label(const ArchiveData* a, const char* label) {
    if (!a || !a->lbl || !label) return NO_INDEX;
    for (u32 i = 0; i < a->labelCount; i++)
        if (std::strcmp(a->label(i), label) == 0) return i;
    return NO_INDEX;
}
}  // namespace

// Works in two searches: the text gives a label index, and the first sound record with that index
// gives the id. A label used only by a group therefore yields INVALID_ID.
u32 SoundArchive::ConvertLabelStringToSoundId(const char* label) const {
    u32 li = find_label(data_, label);
    if (li == NO_INDEX || !data_->hdr) return INVALID_ID;
    for (u32 i = 0; i < data_->soundCount; i++)
        if (data_->sound(i).label == li) return i;
    return INVALID_ID;
}

// Same two searches as for sounds, over the group records; both tables refer to one label list.
u32 SoundArchive::ConvertLabelStringToGroupId(const char* label) const {
    u32 li = find_label(data_, label);
    if (li == NO_INDEX || !data_->hdr) return INVALID_ID;
    for (u32 g = 0; g < data_->groupCount; g++)
        if (data_->groupLabel(g) == li) return g;
    return INVALID_ID;
}

// Gives null for an unknown id and also for a sound whose label is not loaded or not set.
const char* SoundArchive::GetSoundLabelString(u32 id) const {
    if (!IsAvailable() || id >= data_->soundCount) return nullptr;
    return data_->label(data_->sound(id).label);
}

DvdSoundArchive::DvdSoundArchive() { data_ = new ArchiveData; }
DvdSoundArchive::~DvdSoundArchive() {
    Close();
    delete data_;
}

// Reads only the fixed frame and notes where the header, label and data blocks lie. LoadHeader and
// LoadLabelStringData must follow before sounds can be found by name. Whatever was open before is
// closed first.
bool DvdSoundArchive::Open(const char* path) {
    Close();
    ArchiveData* a = data_;
    a->path = path;
    if (!DVDOpen(path, &a->file)) return refuse(a, "cannot open", 0);
    a->open = true;
    u8 f[ARC_FRAME_SIZE];
    if (a->file.length < ARC_FRAME_SIZE || !read_file(a, f, ARC_FRAME_SIZE, 0)) {
        Close();
        return refuse(a, "shorter than its frame", a->file.length);
    }
    if (std::memcmp(f, "KSAR", 4) != 0 || get_be16(f + 4) != 1) {
        Close();
        return refuse(a, "not a sound archive of version 1", 0);
    }
    a->fileSize = be32(f + 8);
    a->hdrOff = be32(f + 12), a->hdrSize = be32(f + 16);
    a->lblOff = be32(f + 20), a->lblSize = be32(f + 24);
    a->dataOff = be32(f + 28), a->dataSize = be32(f + 32);
    const u32 len = a->file.length;
    // Besides lying inside the file, the header must hold its three counts (12 bytes) and the
    // label block its one (4 bytes), because the loaders read these before checking anything else.
    if (a->fileSize != len || !fits(a->hdrOff, a->hdrSize, len) || !fits(a->lblOff, a->lblSize, len) ||
        !fits(a->dataOff, a->dataSize, len) || a->hdrSize < 12 || a->lblSize < 4) {
        Close();
        return refuse(a, "a block leaves the file", len);
    }
    return true;
}

// Forgets the header and label buffers without freeing them, since they belong to the caller.
void DvdSoundArchive::Close() {
    ArchiveData* a = data_;
    if (!a) return;
    if (a->open) DVDClose(&a->file);
    // The path survives the reset because Open closes a rejected archive first and names it in the
    // report afterwards.
    std::string path = a->path;
    *a = ArchiveData{};
    a->path = path;
}

// Tells the caller how large a buffer LoadHeader needs; 0 while no archive is open.
u32 DvdSoundArchive::GetHeaderSize() const { return data_->open ? data_->hdrSize : 0; }
u32 DvdSoundArchive::GetLabelStringDataSize() const { return data_->open ? data_->lblSize : 0; }

// The buffer is kept, not copied, so it must stay valid while the archive is in use. Each record
// is checked once here, which lets the accessors and the mixer read without checks of their own.
bool DvdSoundArchive::LoadHeader(void* buffer, u32 size) {
    ArchiveData* a = data_;
    if (!a->open || !buffer || size < a->hdrSize) return false;
    u8* h = static_cast<u8*>(buffer);
    if (!read_file(a, h, a->hdrSize, a->hdrOff)) return refuse(a, "header read failed", 0);
    // Held in 64 bits because a count near 2^32 times a record size would wrap in 32 and slip past
    // the size test.
    const u64 sc = be32(h), gc = be32(h + 4), wc = be32(h + 8);
    if (12 + sc * ARC_SOUND_SIZE + gc * ARC_GROUP_SIZE + wc * ARC_WAVE_SIZE > a->hdrSize)
        return refuse(a, "the tables leave the header", a->hdrSize);
    // Group numbers index groupData, groupHeap and groupLevel, so the count is capped before any
    // of them is used.
    if (gc > MAX_GROUPS) return refuse(a, "too many groups", u32(gc));
    // Set ahead of the checks because the accessors read through hdr; each failure below sets it
    // back to null, so IsAvailable stays false.
    a->hdr = h;
    a->soundCount = u32(sc), a->groupCount = u32(gc), a->waveCount = u32(wc);
    for (u32 g = 0; g < a->groupCount; g++)
        if (!fits(a->groupDataOffset(g), a->groupSize(g), a->dataSize)) {
            a->hdr = nullptr;
            return refuse(a, "group data leaves the file", g);
        }
    for (u32 w = 0; w < a->waveCount; w++) {
        const WaveInfo wi = a->wave(w);
        // Samples are 16 bits wide: 1,000 stereo frames take 4,000 bytes.
        const u64 bytes = u64(wi.frames) * wi.channels * 2;
        bool ok = (wi.channels == 1 || wi.channels == 2) && wi.format == 0 && wi.rate >= 1000 && wi.rate <= 96000;
        // A wave without a group is measured against the whole data block; any other has an offset
        // relative to its group and must end inside it.
        if (ok && wi.group == NO_INDEX) ok = wi.offset <= a->dataSize && bytes <= a->dataSize - wi.offset;
        else if (ok) ok = wi.group < a->groupCount && wi.offset <= a->groupSize(wi.group) && bytes <= a->groupSize(wi.group) - wi.offset;
        if (!ok) {
            a->hdr = nullptr;
            return refuse(a, "wave leaves its data", w);
        }
    }
    for (u32 s = 0; s < a->soundCount; s++) {
        const SoundInfo si = a->sound(s);
        bool ok = si.wave < a->waveCount && si.type >= 1 && si.type <= 3;
        // Streams, and only streams, must have a wave without a group. detail_SetupSound relies on
        // this when it uses the group number of other sounds as an index.
        if (ok) ok = (si.type == SOUND_TYPE_STRM) == (a->wave(si.wave).group == NO_INDEX);
        // Keeps the loop jump on an existing frame; it also rejects a looped sound with an empty
        // wave.
        if (ok && (si.flags & 1)) ok = si.loopStart < a->wave(si.wave).frames;
        if (!ok) {
            a->hdr = nullptr;
            return refuse(a, "sound record is broken", s);
        }
    }
    return true;
}

bool DvdSoundArchive::LoadLabelStringData(void* buffer, u32 size) {
    ArchiveData* a = data_;
    if (!a->open || !buffer || size < a->lblSize) return false;
    u8* l = static_cast<u8*>(buffer);
    if (!read_file(a, l, a->lblSize, a->lblOff)) return refuse(a, "label read failed", 0);
    const u64 n = be32(l);
    if (4 + n * 4 > a->lblSize) return refuse(a, "label offsets leave the block", u32(n));
    for (u32 i = 0; i < n; i++) {
        u32 o = be32(l + 4 + 4 * i);
        // The terminator must lie inside the block, or comparing and printing labels would run
        // past the buffer.
        if (o >= a->lblSize || !std::memchr(l + o, 0, a->lblSize - o)) return refuse(a, "label leaves the block", i);
    }
    // With the header already loaded, each label index in it is checked against the count.
    if (a->hdr) {
        for (u32 s = 0; s < a->soundCount; s++) {
            u32 li = a->sound(s).label;
            if (li != NO_INDEX && li >= n) return refuse(a, "sound label out of range", s);
        }
        for (u32 g = 0; g < a->groupCount; g++) {
            u32 li = a->groupLabel(g);
            if (li != NO_INDEX && li >= n) return refuse(a, "group label out of range", g);
        }
    }
    // Set only after every check, so a refused block never becomes visible to the lookups.
    a->lbl = l;
    a->labelCount = u32(n);
    return true;
}

// ---------------------------------------------------------------- heap

SoundHeap::SoundHeap() { OSInitMutex(&mutex_); }
SoundHeap::~SoundHeap() { Destroy(); }

// The memory stays the caller's; the heap only hands out parts of it, starting at level 0.
bool SoundHeap::Create(void* mem, u32 size) {
    if (!mem || size == 0) return false;
    base_ = static_cast<u8*>(mem);
    size_ = size;
    used_ = 0;
    level_ = 0;
    return true;
}

void SoundHeap::Destroy() {
    if (!base_) return;
    // Stops the sounds and forgets the groups that live in this heap while its memory is still
    // known.
    LoadState(0);
    base_ = nullptr;
    size_ = used_ = 0;
}

// Notes the fill mark and opens a new level. With 1,000 bytes used at level 0 it returns 1, and
// LoadState(1) later goes back to 1,000. At level 31 nothing more is saved and 31 is returned
// again.
int SoundHeap::SaveState() {
    OSLockMutex(&mutex_);
    int lev = level_;
    if (level_ < 31) {
        levelUsed_[level_] = used_;
        lev = ++level_;
    }
    OSUnlockMutex(&mutex_);
    return lev;
}

void SoundHeap::LoadState(int level) {
    OSLockMutex(&mutex_);
    if (level < 0) level = 0;
    // A level above the current one is ignored. The current level itself is allowed and drops what
    // was loaded since its save.
    if (level <= level_) {
        // Groups loaded above the level go: their sounds stop first.
        for (SoundArchivePlayer* p : st.players) {
            if (!p || !p->GetSoundArchive()) continue;
            ArchiveData* a = p->GetSoundArchive()->data_;
            for (u32 g = 0; g < a->groupCount; g++) {
                // A group carries the level at which it was loaded: LoadState(1) drops those of
                // level 1 and up, while those of level 0 stay.
                if (a->groupData[g] && a->groupHeap[g] == this && a->groupLevel[g] >= level) {
                    // Playing sounds point straight into the group's memory, so they must go
                    // before the space is handed out again.
                    stopSoundsOfGroup(a, g);
                    a->groupData[g] = nullptr;
                    a->groupHeap[g] = nullptr;
                }
            }
        }
        used_ = level > 0 ? levelUsed_[level - 1] : 0;
        level_ = level;
    }
    OSUnlockMutex(&mutex_);
}

int SoundHeap::GetCurrentLevel() const {
    OSLockMutex(&mutex_);
    int l = level_;
    OSUnlockMutex(&mutex_);
    return l;
}

u32 SoundHeap::GetFreeSize() const { return size_ - used_; }

// Hands out space in ascending order from 32-byte boundaries: with 40 bytes used the next block
// starts at 64. Single blocks cannot be returned; LoadState moves the mark back. It takes no lock
// itself, as LoadGroup already holds the mutex.
void* SoundHeap::Alloc(u32 size, int) {
    u32 a = (used_ + 31) & ~31u;
    if (a > size_ || size > size_ - a) return nullptr;
    used_ = a + size;
    return base_ + a;
}

// ---------------------------------------------------------------- players

SoundStartable::StartResult SoundStartable::StartSound(SoundHandle* h, u32 id) { return detail_SetupSound(h, id, true); }
// Sets the sound up in the same way as a start but leaves it standing still until the handle's
// StartPrepared.
SoundStartable::StartResult SoundStartable::PrepareSound(SoundHandle* h, u32 id) { return detail_SetupSound(h, id, false); }
SoundStartable::StartResult SoundStartable::StartSound(SoundHandle* h, const char* label) {
    u32 id = detail_ConvertLabelStringToSoundId(label);
    if (id == SoundArchive::INVALID_ID) {
        OSReport("snd: no sound labelled \"%s\"\n", label ? label : "(null)");
        return START_ERR_INVALID_LABEL_STRING;
    }
    return StartSound(h, id);
}
SoundStartable::StartResult SoundStartable::PrepareSound(SoundHandle* h, const char* label) {
    u32 id = detail_ConvertLabelStringToSoundId(label);
    if (id == SoundArchive::INVALID_ID) {
        OSReport("snd: no sound labelled \"%s\"\n", label ? label : "(null)");
        return START_ERR_INVALID_LABEL_STRING;
    }
    return PrepareSound(h, id);
}
SoundStartable::StartResult SoundStartable::HoldSound(SoundHandle* h, u32 id) {
    // If the handle already has this sound, it plays on and is only marked, so calling this every
    // frame does not restart it. The handle must not be null.
    if (h->sound_ && h->sound_->soundId == id) {
        h->sound_->held = true;
        return START_SUCCESS;
    }
    StartResult r = StartSound(h, id);
    if (r == START_SUCCESS && h->sound_) h->sound_->held = true;
    return r;
}
SoundStartable::StartResult SoundStartable::HoldSound(SoundHandle* h, const char* label) {
    u32 id = detail_ConvertLabelStringToSoundId(label);
    if (id == SoundArchive::INVALID_ID) {
        OSReport("snd: no sound labelled \"%s\"\n", label ? label : "(null)");
        return START_ERR_INVALID_LABEL_STRING;
    }
    return HoldSound(h, id);
}

SoundArchivePlayer::SoundArchivePlayer() {}
SoundArchivePlayer::~SoundArchivePlayer() { Shutdown(); }

u32 SoundArchivePlayer::GetRequiredMemSize(const SoundArchive*) const { return 0x2000; }
// A fixed amount per stream that does not depend on the archive; Setup refuses a smaller buffer.
u32 SoundArchivePlayer::GetRequiredStrmBufferSize(const SoundArchive*) const { return STREAM_SOUNDS * 0x4000; }

bool SoundArchivePlayer::Setup(const SoundArchive* archive, void* buffer, u32 size, void* strm, u32 strmSize) {
    if (!archive || !archive->IsAvailable() || !buffer || size < GetRequiredMemSize(archive)) return false;
    if (strmSize > 0 && !strm) return false;
    if (strmSize < GetRequiredStrmBufferSize(archive)) return false;
    // A player that is set up again keeps its slot; a new one takes the first free slot and fails
    // when all 8 are taken.
    int slot = playerIndex(this);
    if (slot < 0) {
        slot = playerIndex(nullptr);
        if (slot < 0) return false;
        st.players[slot] = this;
    }
    archive_ = archive;
    strmBufferSize_ = strmSize;
    return true;
}

void SoundArchivePlayer::Shutdown() {
    // Without an archive there is nothing to undo, so the destructor may follow an explicit
    // Shutdown.
    if (!archive_) return;
    for (Sound& s : st.sounds)
        if (s.used && s.owner == this) freeSound(&s);
    archive_ = nullptr;
    int slot = playerIndex(this);
    if (slot >= 0) st.players[slot] = nullptr;
}

void SoundArchivePlayer::Update() {
    for (Sound& s : st.sounds) {
        if (!s.used || s.owner != this) continue;
        // A stream starts with a count of 1, so the first update after its set-up makes it ready;
        // until then the mixer passes over it.
        if (!s.prepared && s.prepareUpdates > 0 && --s.prepareUpdates == 0) s.prepared = true;
    }
}

bool SoundArchivePlayer::LoadGroup(const char* label, SoundHeap* heap) {
    if (!archive_) return false;
    u32 g = archive_->ConvertLabelStringToGroupId(label);
    if (g == SoundArchive::INVALID_ID) {
        OSReport("snd: no group labelled \"%s\"\n", label ? label : "(null)");
        return false;
    }
    return LoadGroup(g, heap);
}

bool SoundArchivePlayer::LoadGroup(u32 g, SoundHeap* heap) {
    if (!archive_ || !heap || !heap->IsValid()) return false;
    ArchiveData* a = archive_->data_;
    if (g >= a->groupCount) return false;
    // A loaded group is not read twice; it stays in the heap and at the level where it was first
    // loaded.
    if (a->groupData[g]) return true;
    // Held across allocation, reading and noting the level, so that a LoadState cannot move the
    // heap's mark in between.
    OSLockMutex(heap->GetMutex());
    u32 size = a->groupSize(g);
    void* mem = heap->Alloc(size, int(g));
    bool ok = mem != nullptr;
    if (!ok) OSReport("snd: group %u does not fit in the sound heap (%u bytes)\n", g, size);
    if (ok) ok = read_file(a, mem, size, a->dataOff + a->groupDataOffset(g));
    if (ok) {
        a->groupData[g] = static_cast<u8*>(mem);
        a->groupLevel[g] = heap->level_;
        a->groupHeap[g] = heap;
    }
    OSUnlockMutex(heap->GetMutex());
    return ok;
}

bool SoundArchivePlayer::IsLoadedGroup(u32 g) const {
    return archive_ && g < archive_->data_->groupCount && archive_->data_->groupData[g];
}

int SoundArchivePlayer::GetFreeStrmSoundCount() const {
    int used = 0;
    for (const Sound& s : st.sounds)
        if (s.used && s.owner == this && s.stream) used++;
    return STREAM_SOUNDS - used;
}

// Includes prepared, paused and fading sounds, since each of them occupies a slot.
int SoundArchivePlayer::GetPlayingSoundCount() const {
    int n = 0;
    for (const Sound& s : st.sounds)
        if (s.used && s.owner == this) n++;
    return n;
}

void SoundArchivePlayer::StopAllSound(int fadeFrames) {
    for (Sound& s : st.sounds)
        if (s.used && s.owner == this) stopSound(&s, fadeFrames);
}

u32 SoundArchivePlayer::detail_ConvertLabelStringToSoundId(const char* label) {
    return archive_ ? archive_->ConvertLabelStringToSoundId(label) : SoundArchive::INVALID_ID;
}

// Common path of starting and preparing. The refusals for a missing archive, an unknown id and
// unloaded data come first, then room is made, and only then is the handle touched. h must not be
// null.
SoundStartable::StartResult SoundArchivePlayer::detail_SetupSound(SoundHandle* h, u32 id, bool start) {
    if (!archive_ || st.resetting) return START_ERR_NOT_AVAILABLE;
    ArchiveData* a = archive_->data_;
    if (id >= a->soundCount) {
        OSReport("snd: sound id %u is not in the archive\n", id);
        return START_ERR_INVALID_SOUNDID;
    }
    const SoundInfo si = a->sound(id);
    const WaveInfo wi = a->wave(si.wave);
    const bool stream = si.type == SoundArchive::SOUND_TYPE_STRM;
    if (!stream && !a->groupData[wi.group]) return START_ERR_NOT_DATA_LOADED;
    // Room: a full player gives way to the new sound only when the new one matters as much.
    int limit = stream ? STREAM_SOUNDS : SOUNDS;
    int count = 0;
    Sound* lowest = nullptr;
    for (Sound& s : st.sounds) {
        // Streams and other sounds have separate limits, so neither kind pushes out the other.
        if (!s.used || s.owner != this || s.stream != stream) continue;
        count++;
        // Picks the sound with the lowest priority and, among equals, the one with the smallest
        // serial, which is the oldest.
        if (!lowest || s.priority < lowest->priority || (s.priority == lowest->priority && s.serial < lowest->serial))
            lowest = &s;
    }
    if (count >= limit) {
        // A tie goes to the new sound: one of priority 64 replaces another of 64 but is refused
        // against 65. The replaced sound is cut without a fade.
        if (!lowest || lowest->priority > si.priority) return START_ERR_LOW_PRIORITY;
        freeSound(lowest);
    }
    Sound* s = alloc_sound();
    if (!s) return START_ERR_NOT_ENOUGH_PLAYER_HEAP;
    // The handle's former sound is released, not stopped, and plays on without a handle. This
    // comes after the last refusal, so a failed start does not detach it.
    h->DetachSound();
    *s = Sound{};
    s->used = true;
    s->soundId = id;
    s->owner = this;
    s->playerIndex = playerIndex(this);
    s->arc = a;
    s->type = si.type;
    s->priority = si.priority;
    // A stored volume of 127 is full level; larger bytes boost, 254 giving 2.0.
    s->arcVolume = f32(si.volume) / 127.0f;
    s->stream = stream;
    s->frames = wi.frames;
    s->channels = wi.channels;
    s->rate = wi.rate;
    s->loop = (si.flags & 1) != 0;
    s->loopStart = si.loopStart;
    if (stream) {
        s->fileOffset = a->dataOff + wi.offset;
        s->prepareUpdates = 1;  // the first data arrives with the player's next update
    } else {
        s->data = a->groupData[wi.group] + wi.offset;
        s->prepared = true;
    }
    s->started = start;
    // Rises with each set-up, which gives the order of age used when a sound must give way.
    s->serial = ++st.serial;
    s->handle = h;
    h->sound_ = s;
    logEvent(start ? SNDLOG_START : SNDLOG_PREPARE, s, 0.0f, 0);
    return START_SUCCESS;
}

// ---------------------------------------------------------------- handles

void SoundHandle::DetachSound() {
    if (sound_) sound_->handle = nullptr;
    sound_ = nullptr;
}

void SoundHandle::Stop(int fadeFrames) {
    if (sound_) stopSound(sound_, fadeFrames);
}

namespace detail {
void stopSound(Sound* s, int fadeFrames) {
    logEvent(SNDLOG_STOP, s, 0.0f, fadeFrames);
    // A fade would not be heard from a sound that is not started, not ready or fully paused, so
    // such a sound is freed at once. The log then shows a stop followed by an end.
    if (fadeFrames <= 0 || !s->started || !s->prepared || (s->paused && s->pauseFrames == 0)) {
        freeSound(s);
        return;
    }
    // A fade that will finish as soon or sooner is kept: with 5 frames left, a request for 20
    // changes nothing.
    if (s->stopping && s->stopFrames <= fadeFrames) return;
    s->stopping = true;
    s->stopTotal = fadeFrames;
    // Scaled to the gain already reached, so a new stop does not jump back up: at gain 0.5 a
    // 10-frame fade starts with 5 frames left, and the next tick gives 4 / 10.
    s->stopFrames = std::max(1, int(s->stopGain * f32(fadeFrames) + 0.5f));
}
}  // namespace detail

void SoundHandle::Pause(bool pause, int fadeFrames) {
    Sound* s = sound_;
    // Repeating the current state does nothing, not even change the length of a running fade.
    if (!s || s->paused == pause) return;
    logEvent(SNDLOG_PAUSE, s, pause ? 1.0f : 0.0f, fadeFrames);
    s->paused = pause;
    // The fade starts from the gain reached so far, so resuming halfway through a pause fade makes
    // no jump.
    s->pauseFrames = fadeFrames > 0 ? fadeFrames : 0;
    if (fadeFrames <= 0) s->pauseGain = pause ? 0.0f : 1.0f;
}

bool SoundHandle::IsPause() const { return sound_ && sound_->paused; }
bool SoundHandle::IsPrepared() const { return sound_ && sound_->prepared; }

// Has no effect on a sound already started. A stream may be started before its data is ready; it
// is then heard after the player's update.
void SoundHandle::StartPrepared() {
    Sound* s = sound_;
    if (!s || s->started) return;
    s->started = true;
    logEvent(SNDLOG_START, s, 0.0f, 0);
}

void SoundHandle::SetVolume(f32 volume, int frames) {
    Sound* s = sound_;
    if (!s) return;
    if (!(volume >= 0.0f)) volume = 0.0f;  // NaN too
    logEvent(SNDLOG_VOLUME, s, volume, frames);
    // Replaces a running volume fade and goes on from the present volume. There is no upper limit
    // here, as volumes above 1 boost the sound.
    s->volTarget = volume;
    s->volFrames = frames > 0 ? frames : 0;
    if (frames <= 0) s->volume = volume;
}

void SoundHandle::SetPan(f32 pan) {
    Sound* s = sound_;
    if (!s) return;
    // NaN is tested separately because the comparisons in clamp do not catch it; it becomes the
    // centre.
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    logEvent(SNDLOG_PAN, s, pan, 0);
    s->pan = pan;
}

// Scales the step through the wave, so 2 plays an octave higher and in half the time.
void SoundHandle::SetPitch(f32 pitch) {
    Sound* s = sound_;
    if (!s) return;
    pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.0625f, 8.0f);  // a pitch may come from data
    logEvent(SNDLOG_PITCH, s, pitch, 0);
    s->pitch = pitch;
}

void SoundHandle::SetId(u32 id) {
    if (sound_) sound_->userId = id;
}
u32 SoundHandle::GetId() const { return sound_ ? sound_->userId : SoundArchive::INVALID_ID; }
u32 SoundHandle::GetSoundId() const { return sound_ ? sound_->soundId : SoundArchive::INVALID_ID; }

// The longer of the volume fade and the stop fade; a pause fade does not count.
int SoundHandle::GetRemainingFadeFrames() const {
    if (!sound_) return 0;
    return std::max(sound_->volFrames, sound_->stopping ? sound_->stopFrames : 0);
}

int SoundHandle::GetPlayerPriority() const { return sound_ ? sound_->priority : 0; }
void SoundHandle::SetAutoStopCounter(int frames) {
    if (sound_) sound_->autoStop = frames;
}

// ---------------------------------------------------------------- system

void SoundSystem::InitSoundSystem(s32, s32) {
    // Both arguments are ignored. Also ends a reset begun by PrepareReset, so sounds can start
    // again.
    st.init = true;
    st.resetting = false;
    AXHostSetMixer(mixer);
}
bool SoundSystem::IsInitializedSoundSystem() { return st.init; }
void SoundSystem::ShutdownSoundSystem() {
    AXHostSetMixer(nullptr);
    st.init = false;
}

void SoundSystem::SetMasterVolume(f32 volume, int fadeFrames) {
    volume = std::clamp(volume, 0.0f, 1.0f);
    // Logged without a sound, since it applies to the whole mix.
    logEvent(SNDLOG_MASTER, nullptr, volume, fadeFrames);
    st.masterTarget = volume;
    st.masterFrames = fadeFrames > 0 ? fadeFrames : 0;
    if (fadeFrames <= 0) st.master = volume;
}
f32 SoundSystem::GetMasterVolume() { return st.master; }

// From here on new sounds are refused and the mixer outputs silence, until InitSoundSystem or
// SndHostReset clears the flag.
void SoundSystem::PrepareReset() { st.resetting = true; }
// Does not wait: each remaining sound is freed at once, which also empties its handle.
void SoundSystem::WaitForResetReady() {
    for (Sound& s : st.sounds)
        if (s.used) freeSound(&s);
}

// ---------------------------------------------------------------- host

const std::vector<SndLogEntry>& SndHostLog() { return st.log; }
void SndHostClearLog() { st.log.clear(); }
u64 SndHostTicks() { return st.ticks; }
int SndHostActiveSounds() {
    int n = 0;
    for (const Sound& s : st.sounds) n += s.used ? 1 : 0;
    return n;
}

bool SndHostOpenLogFile(const std::string& path, std::string* why) {
    SndHostCloseLogFile();
    std::string reason;
    // The local string takes the reason when the caller does not ask for it.
    detail::st.logFile = hostOpenOutput(path, "w", why != nullptr ? why : &reason);
    detail::st.logPath = path;
    if (detail::st.logFile == nullptr) return false;
    // Registered again on each successful open; the extra calls at exit find no file and return.
    std::atexit(SndHostCloseLogFile);
    return true;
}

void SndHostCloseLogFile() {
    if (detail::st.logFile == nullptr) return;
    std::fclose(detail::st.logFile);
    detail::st.logFile = nullptr;
}

// Invalid ids are shown as -1, so an entry without a sound reads snd=-1 id=-1 p=-1.
std::string SndHostFormat(const SndLogEntry& e) {
    char b[128];
    std::snprintf(b, sizeof b, "%llu %c snd=%d id=%d v=%.3f f=%d p=%d", (unsigned long long)e.tick, e.op,
                  e.soundId == SoundArchive::INVALID_ID ? -1 : int(e.soundId), e.id == SoundArchive::INVALID_ID ? -1 : int(e.id),
                  double(e.value), int(e.frames), int(e.player));
    return b;
}

// Handles are unlinked before the slots are cleared, so none points to an empty slot. No ends are
// logged; the players, the serial counter and an open log file stay as they are.
void SndHostReset() {
    for (Sound& s : st.sounds)
        if (s.used && s.handle) s.handle->sound_ = nullptr;
    for (Sound& s : st.sounds) s = Sound{};
    st.log.clear();
    st.master = st.masterTarget = 1.0f;
    st.masterFrames = 0;
    st.resetting = false;
    st.ticks = 0;
}

}  // namespace snd
}  // namespace nw4r
