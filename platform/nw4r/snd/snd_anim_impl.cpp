// The sound library's animation-sound player: frames walked one by one, trigger events start
// their sounds, range events hold theirs.
#include "platform/nw4r/snd/snd_anim.h"

#include <cmath>

#include "platform/os/os.h"

namespace nw4r {
namespace snd {
namespace detail {

// Turns the movement of an animation frame into sound starts, holds and stops. UpdateFrame frees
// the players whose sounds are gone, then walks each whole frame up to the new one, and atFrame
// offers every event reference to the trigger or range rules. Those rules find a running sound by
// comparing event pointers, and take a player through startOnPlayer when one is needed. Nothing is
// played until Setup has succeeded, and ResetFrame must come after it because it checks against
// the loaded frame count.
void AnimEventPlayer::ForceStop() {
    handle_.Stop(0);
    handle_.DetachSound();
    event_ = nullptr;
    stop_ = 0;
}

// Touches only sounds started by a range hold; those started without hold have stop_ at 0 and play
// on.
void AnimSoundCore::stopHeld() {
    for (int i = 0; i < count_; i++)
        if (player(i).stop_) player(i).ForceStop();
}

bool AnimSoundCore::Setup(const void* data) {
    if (setup_) {
        // Held sounds go first, while the events their players point to still exist;
        // reader_.Shutdown deletes those events.
        stopHeld();
        reader_.Shutdown();
        setup_ = 0;
    }
    if (!data) OSPanic(__FILE__, __LINE__, "NW4R:Pointer must not be NULL (animSoundData)");
    if (!reader_.Setup(data)) return false;
    if (reader_.GetFrameSize() == 0) OSPanic(__FILE__, __LINE__, "NW4R:Failed assertion mReader.GetFrameSize() != 0");
    // The start frame can't be chosen yet, as it depends on the direction given to the first
    // UpdateFrame.
    restart_ = 1;
    setup_ = 1;
    frame_ = 0.0f;
    loopCounter_ = 0;
    return true;
}

void AnimSoundCore::Shutdown() {
    if (!setup_) return;
    stopHeld();
    reader_.Shutdown();
    setup_ = 0;
}

namespace {
void check_frame(float frame, u32 frames) {
    // Written as a negated range test so that a NaN frame fails too.
    if (!(frame >= 0.0f && frame < float(frames)))
        OSPanic(__FILE__, __LINE__, "frame is out of bounds(%d)\n%d <= frame < %d not satisfied.", int(frame), 0, int(frames));
}
}  // namespace

void AnimSoundCore::ResetFrame(float frame, int loopCount) {
    check_frame(frame, reader_.GetFrameSize());
    frame_ = frame;
    loopCounter_ = loopCount;
    // Marks the given frame as not yet applied, so the next walk includes it. Clearing restart_
    // keeps UpdateFrame from replacing this position with its own start frame.
    first_ = 1;
    restart_ = 0;
}

void AnimSoundCore::UpdateFrame(float frame, PlayDirection dir) {
    if (!setup_) return;
    // 1. players whose sound ended are free again
    for (int i = 0; i < count_; i++) {
        AnimEventPlayer& p = player(i);
        // An event still listed on a player would make holdEvent believe its sound is running, so
        // this has to happen before the walk.
        if (!p.IsFree() && !p.handle_.IsAttachedSound()) {
            p.event_ = nullptr;
            p.stop_ = 0;
        }
    }
    // 2.
    if (restart_) {
        // Backward play of 60 frames begins at 59, forward play at 0.
        frame_ = dir == PLAY_DIRECTION_BACKWARD ? float(reader_.GetFrameSize()) - 1.0f : 0.0f;
        loopCounter_ = 0;
        first_ = 1;
        restart_ = 0;
    }
    // 3.
    check_frame(frame, reader_.GetFrameSize());
    if (dir == PLAY_DIRECTION_BACKWARD) walkBackward(frame);
    else walkForward(frame);
    frame_ = frame;
    first_ = 0;
}

// Frame numbers are walked in 64 bits: a frame count or a frame near the 32-bit limit must not
// overflow on the way through the wrap.
void AnimSoundCore::walkForward(float frame) {
    const s64 n = s64(reader_.GetFrameSize());
    const float cur = frame_;
    // The current frame was applied by the previous update, so the walk starts after it: from 10.0
    // or 10.5 at 11. On a first update a whole current frame is still due, so 10.0 starts at 10.
    s64 c = s64(std::floor(cur)) + 1;
    if (first_ && std::floor(cur) == cur) c = s64(cur);
    s64 end = s64(std::floor(frame));
    if (frame == cur && !first_) return;
    // With 60 frames, going from 58.5 to 1.2 gives c = 59 and end = 61, which visits frames 59, 0
    // and 1.
    if (frame < cur) end += n;  // through the wrap
    for (s64 k = c; k <= end; k++) {
        s64 f = k;
        if (k >= n) {
            f = k - n;
            // Counted before atFrame, so events on frame 0 already see the new loop number.
            if (k == n) loopCounter_++;
        }
        atFrame(s32(f), false);
    }
}

void AnimSoundCore::walkBackward(float frame) {
    const s64 n = s64(reader_.GetFrameSize());
    const float cur = frame_;
    // Mirror of the forward walk, rounding up. With 60 frames, going from 1.5 to 58.2 gives c = 1
    // and end = -1, which visits frames 1, 0 and 59 and lowers the loop count at -1.
    s64 c = s64(std::ceil(cur)) - 1;
    if (first_ && std::ceil(cur) == cur) c = s64(cur);
    s64 end = s64(std::ceil(frame));
    if (frame == cur && !first_) return;
    if (frame > cur) end -= n;  // through the wrap
    for (s64 k = c; k >= end; k--) {
        s64 f = k;
        if (k < 0) {
            f = k + n;
            if (k == -1) loopCounter_--;
        }
        atFrame(s32(f), true);
    }
}

// Uses the size of the loop count, so loops counted backward match as well. Offset 1 with interval
// 2 is active in loops 1, 3 and 5; interval 0 means every loop from the offset on.
bool AnimSoundCore::loopActive(const EventRef& r) const {
    const s32 L = loopCounter_ < 0 ? -loopCounter_ : loopCounter_;
    const s32 o = r.loopOffset < 0 ? 0 : r.loopOffset;
    if (L < o) return false;
    return r.loopInterval == 0 || (L - o) % r.loopInterval == 0;
}

void AnimSoundCore::atFrame(s32 c, bool backward) {
    using F = AnimSoundFileReader;
    for (u32 i = 0; i < reader_.GetEventCount(); i++) {
        const EventRef& r = *reader_.GetEventRef(i);
        const bool trig = (r.frameFlag & F::FRAME_FLAG_TRIGGER) != 0;
        const bool both = !(r.frameFlag & (F::FRAME_FLAG_NO_END | F::FRAME_FLAG_NO_START));
        // Ranges open at one or both ends skip this filter, because their rules compare the loop
        // count with the offset themselves.
        if ((trig || both) && !loopActive(r)) continue;
        if (trig) {
            trigger(r, c, backward);
        } else {
            if (both && r.startFrame >= r.endFrame)
                OSPanic(__FILE__, __LINE__, "NW4R:Failed assertion eventRef->frameInfo.startFrame < eventRef->frameInfo.endFrame");
            if (backward) rangeBackward(r, c);
            else rangeForward(r, c);
        }
    }
}

void AnimSoundCore::stopEvent(const EventRef& r) {
    for (int i = 0; i < count_; i++)
        if (player(i).IsPlaying(r.event)) player(i).ForceStop();
}

AnimEventPlayer* AnimSoundCore::freePlayer() {
    for (int i = 0; i < count_; i++)
        if (player(i).IsFree()) return &player(i);
    return nullptr;
}

AnimEventPlayer* AnimSoundCore::lowestPriority() {
    AnimEventPlayer* low = nullptr;
    // Only priorities below 128 can be picked, so the result may be null. On a tie the first
    // player wins.
    int pr = 128;
    for (int i = 0; i < count_; i++) {
        int p = player(i).GetPriority();
        if (p < pr) {
            pr = p;
            low = &player(i);
        }
    }
    return low;
}

void AnimSoundCore::startOnPlayer(const EventRef& r, bool hold) {
    const AnimSoundFileReader::Event& e = *r.event;
    const bool byLabel = e.soundId == SoundArchive::INVALID_ID;
    // A command event names no sound: it only reaches the callback, and must not take a player.
    if (byLabel && (!e.label || !*e.label)) return;
    AnimEventPlayer* p = freePlayer();
    if (!p) {
        p = lowestPriority();
        if (!p) return;
        p->ForceStop();
    }
    SoundStartable::StartResult res;
    if (hold) res = byLabel ? starter_->HoldSound(&p->handle_, e.label) : starter_->HoldSound(&p->handle_, e.soundId);
    else res = byLabel ? starter_->StartSound(&p->handle_, e.label) : starter_->StartSound(&p->handle_, e.soundId);
    // The event is recorded only after a successful start, so a failed one leaves the player free.
    if (res != SoundStartable::START_SUCCESS) return;
    if (hold) p->handle_.SetAutoStopCounter(0);
    // A volume of 64 becomes 0.5; 128 and above leave the sound's volume alone.
    if (e.volume < 128) p->handle_.SetVolume(float(e.volume) / 128.0f, 0);
    if (e.pitch != 1.0f) p->handle_.SetPitch(e.pitch);
    p->event_ = r.event;
    p->stop_ = hold ? 1 : 0;
}

void AnimSoundCore::trigger(const EventRef& r, s32 c, bool backward) {
    using F = AnimSoundFileReader;
    // This flag silences the whole trigger, its end included.
    if (r.frameFlag & F::FRAME_FLAG_NO_START) return;
    if (c == r.startFrame) {
        // Stopping the earlier sound of this event first makes a repeated trigger restart it
        // rather than layer a second one.
        stopEvent(r);
        report(EVENT_TRIGGER_START, c, r);
        triggerStart(r);
    }
    if (!(r.frameFlag & F::FRAME_FLAG_NO_END)) {
        s64 endFrame = r.endFrame;
        if (backward) {
            // Played backward, the end is mirrored around the start: start 10 and end 14 stop at
            // frame 6. Start 3 and end 10 would give -4, so it stops at frame 0.
            endFrame = 2 * s64(r.startFrame) - r.endFrame;
            if (endFrame < 0) endFrame = 0;
        }
        if (c == endFrame) {
            report(EVENT_TRIGGER_END, c, r);
            stopEvent(r);
        }
    }
}

// Called for every frame inside a range, so it must do nothing while a player already has the
// event.
void AnimSoundCore::holdEvent(const EventRef& r) {
    for (int i = 0; i < count_; i++)
        if (player(i).IsPlaying(r.event)) return;
    startOnPlayer(r, true);
}

void AnimSoundCore::rangeForward(const EventRef& r, s32 c) {
    using F = AnimSoundFileReader;
    const s32 L = loopCounter_ < 0 ? -loopCounter_ : loopCounter_;
    const s32 o = r.loopOffset < 0 ? 0 : r.loopOffset;
    const bool noEnd = r.frameFlag & F::FRAME_FLAG_NO_END, noStart = r.frameFlag & F::FRAME_FLAG_NO_START;
    if (noEnd && noStart) {
        holdEvent(r);
    } else if (noStart) {
        if (c == r.endFrame) report(EVENT_RANGE_END, c, r);
        // Without a start, the sound is held through all loops before the offset and stops at
        // endFrame in the offset loop. With offset 1 and end 20 that is all of loop 0, then frames
        // 0 to 19 of loop 1.
        if (L < o) holdEvent(r);
        else if (L == o) {
            if (c < r.endFrame) holdEvent(r);
            else if (c == r.endFrame) stopEvent(r);
        }
    } else if (noEnd) {
        if (c == r.startFrame) report(EVENT_RANGE_START, c, r);
        if (L > o || (L == o && c >= r.startFrame)) holdEvent(r);
    } else {
        if (c == r.startFrame) report(EVENT_RANGE_START, c, r);
        if (c == r.endFrame) report(EVENT_RANGE_END, c, r);
        // The end frame is outside the range: 10 to 14 is held on frames 10 to 13 and stopped at
        // 14.
        if (c >= r.startFrame && c < r.endFrame) holdEvent(r);
        else stopEvent(r);
    }
}

// Backward play enters a range at endFrame, so the start and end reports swap places. The excluded
// frame swaps too: a closed range of 10 to 14 is held on frames 14 down to 11 and stopped at 10.
void AnimSoundCore::rangeBackward(const EventRef& r, s32 c) {
    using F = AnimSoundFileReader;
    const s32 L = loopCounter_ < 0 ? -loopCounter_ : loopCounter_;
    const s32 o = r.loopOffset < 0 ? 0 : r.loopOffset;
    const bool noEnd = r.frameFlag & F::FRAME_FLAG_NO_END, noStart = r.frameFlag & F::FRAME_FLAG_NO_START;
    if (noEnd && noStart) {
        holdEvent(r);
    } else if (noStart) {
        if (c == r.endFrame) report(EVENT_RANGE_START, c, r);
        if (L < o || (L == o && c <= r.endFrame)) holdEvent(r);
    } else if (noEnd) {
        if (c == r.startFrame) report(EVENT_RANGE_END, c, r);
        if (L > o || (L == o && c > r.startFrame)) holdEvent(r);
        else if (L == o && c <= r.startFrame) stopEvent(r);
    } else {
        if (c == r.endFrame) report(EVENT_RANGE_START, c, r);
        if (c == r.startFrame) report(EVENT_RANGE_END, c, r);
        if (c > r.startFrame && c <= r.endFrame) holdEvent(r);
        else stopEvent(r);
    }
}

// Unlike stopHeld this also ends triggered sounds. The frame position and the loaded data stay, so
// a range is held again at the next walked frame inside it.
void AnimSoundCore::StopAllSound() {
    for (int i = 0; i < count_; i++) player(i).ForceStop();
}

}  // namespace detail
}  // namespace snd
}  // namespace nw4r
