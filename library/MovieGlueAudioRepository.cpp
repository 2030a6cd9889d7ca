// The movie's audio frames: reserved and pushed by the decoding thread, popped by the audio
// interrupt; the ring index is the count mod 8.
#include "library/MovieGlueAudioRepository.h"

#include <cstdint>
#include <cstring>

namespace {
// Moves up by at most 31 bytes, which the 32 extra bytes of each block cover: 0x1004 becomes
// 0x1020.
u8* align32(void* p) { return reinterpret_cast<u8*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t(31)); }
}  // namespace

s32 MovieGlue_InitAudioRepository(MovieGlueAudioRepository* repo, MEMAllocator* allocator) {
    if (!repo || !allocator) return MOVIE_GLUE_BAD;
    // Cleared first, so that the cleanup after a failed allocation finds null for a block it must
    // not free.
    std::memset(repo, 0, sizeof *repo);
    repo->bufferBlock = MEMAllocFromAllocator(allocator, MOVIE_AUDIO_BUFFER + 32);
    repo->silenceBlock = MEMAllocFromAllocator(allocator, MOVIE_AUDIO_SILENCE + 32);
    if (!repo->bufferBlock || !repo->silenceBlock) {
        MovieGlue_CleanupAudioRepository(repo, allocator);
        return MOVIE_GLUE_OUT_OF_MEMORY;
    }
    repo->buffer = align32(repo->bufferBlock);
    repo->silenceBuffer = align32(repo->silenceBlock);
    std::memset(repo->silenceBuffer, 0, MOVIE_AUDIO_SILENCE);
    repo->silence = {MOVIE_AUDIO_SILENCE, repo->silenceBuffer};
    return MOVIE_GLUE_OK;
}

s32 MovieGlue_CleanupAudioRepository(MovieGlueAudioRepository* repo, MEMAllocator* allocator) {
    if (!repo || !allocator) return MOVIE_GLUE_BAD;
    // The blocks go back by their original addresses, not the aligned ones; the clear below makes
    // a repeated cleanup free nothing.
    if (repo->bufferBlock) MEMFreeToAllocator(allocator, repo->bufferBlock);
    if (repo->silenceBlock) MEMFreeToAllocator(allocator, repo->silenceBlock);
    std::memset(repo, 0, sizeof *repo);
    return MOVIE_GLUE_OK;
}

// The descriptor at the push count gets room at the write offset, or at the buffer's start when
// the rest is too short.
s32 MovieGlue_ReserveAudioFrame(MovieGlueAudioRepository* repo, u32 size, MovieGlueAudioFrame** frame) {
    if (!repo || !frame || !repo->buffer || size > MOVIE_AUDIO_BUFFER) return MOVIE_GLUE_BAD;
    // No count moves here: reserving again before a push returns the same descriptor.
    MovieGlueAudioFrame* f = &repo->frames[repo->pushCount % MOVIE_AUDIO_FRAMES];
    // A frame's samples are never split: at offset 95000 a frame of 2000 bytes finds 1000 left and
    // starts at 0.
    if (MOVIE_AUDIO_BUFFER - repo->writeOffset < size) repo->writeOffset = 0;
    f->size = size;
    f->samples = repo->buffer + repo->writeOffset;
    *frame = f;
    return MOVIE_GLUE_OK;
}

s32 MovieGlue_PushAudioFrame(MovieGlueAudioRepository* repo, MovieGlueAudioFrame* frame) {
    if (!repo || frame != &repo->frames[repo->pushCount % MOVIE_AUDIO_FRAMES]) return MOVIE_GLUE_BAD;
    // Taken from the frame itself, so a reserve that went back to the start carries over, and a
    // size lowered since then gives the rest back.
    repo->writeOffset = u32(frame->samples - repo->buffer) + frame->size;
    // Raised last, since a pop may take the frame as soon as the counts differ.
    repo->pushCount = repo->pushCount + 1;
    return MOVIE_GLUE_OK;
}

s32 MovieGlue_PopAudioFrame(MovieGlueAudioRepository* repo, MovieGlueAudioFrame** frame) {
    if (!repo || !frame || repo->popCount == repo->pushCount) return MOVIE_GLUE_BAD;
    *frame = &repo->frames[repo->popCount % MOVIE_AUDIO_FRAMES];
    repo->popCount = repo->popCount + 1;
    return MOVIE_GLUE_OK;
}

s32 MovieGlue_GetPushedAudioFrames(MovieGlueAudioRepository* repo, u32* count) {
    // The unsigned subtraction holds across overflow: push count 2 and pop count 0xFFFFFFFE give 4
    // frames.
    if (!repo || !count) return MOVIE_GLUE_BAD;
    *count = repo->pushCount - repo->popCount;
    return MOVIE_GLUE_OK;
}

s32 MovieGlue_GetSilenceFrame(MovieGlueAudioRepository* repo, MovieGlueAudioFrame** frame) {
    // Silence bypasses the ring and its counts, so it can be had when no frame is waiting.
    if (!repo || !frame || !repo->silenceBuffer) return MOVIE_GLUE_BAD;
    *frame = &repo->silence;
    return MOVIE_GLUE_OK;
}
