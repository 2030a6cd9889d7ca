// Sound layer over the platform's sound library: players, effect ring and play ids, music
// channels with fades, the voice state machine and the streamed animation sound.
#include "library/wii_sound.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "library/klvAnimSound.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "library/wii_memory.h"
#include "library/wii_thread.h"
#include "library/wii_video.h"
#include "platform/ax/ax.h"
#include "platform/nw4r/snd/snd_anim.h"
#include "platform/sc/sc.h"

using namespace nw4r::snd;

// Plays sounds from one archive: klvSndInit opens it, builds the players and the heap, and sets
// KLV_FLAG_SND_INIT last. Effects and voices start on player 0, while music and the streamed
// animation sound use players 2 and 1 when those are set up and player 0 otherwise. A running
// effect is found again by its play id, music and voices by channel number. Voices and the
// animation sound are prepared first and started later; wiiSndUpdate moves their states on, so
// they advance only while it keeps being called.
const char* wiiSndArchiveFilename = "VelkorWii.brsar";
// Bytes for the heap that wiiSndLoadGroup loads into: 0x380000 is 3584 KB, so start-up prints
// 3584.00KB.
u32 wiiSndHeapSize = 0x380000;
u32 wiiSndSteamExtendSize = 0;
// Added to the stream buffer size the library asks for on player 1: 256 KB more, where players 0
// and 2 get nothing extra by default. A changed value counts only from the next setup_player call.
u32 wiiSndSteamExtendSize_Anm = 0x40000;
u32 wiiSndSteamExtendSize_Bgm = 0;

SND_WK g_Snd;

namespace {

// Indexed by the library's start result, so the order must match its codes. start_err_name admits
// only 1 to 7, and success (0) never gets that far because start_err returns first.
const char* const kStartErr[] = {
    "", "START_ERR_LOW_PRIORITY", "START_ERR_INVALID_LABEL_STRING", "START_ERR_INVALID_SOUNDID",
    "START_ERR_NOT_DATA_LOADED", "START_ERR_NOT_ENOUGH_PLAYER_HEAP", "START_ERR_CANNOT_OPEN_FILE",
    "START_ERR_NOT_AVAILABLE",
};

const char* start_err_name(int r) { return (r >= 1 && r <= 7) ? kStartErr[r] : "START_ERR_UNKNOWN"; }

void start_err(const char* op, int r) {
    if (r == 0 || klvIsReleaseBuild()) return;
    cprintf("*** %s error [%s] ***\n", op, start_err_name(r));
}

bool snd_ready() { return (klvwk.flag & KLV_FLAG_SND_INIT) != 0; }
bool reset_latched() { return wiiwk.reset_last != 0; }
// Volume settings are stored in permille: 750 becomes 0.75 and is multiplied into the volume of
// the sound.
f32 vol(int k) { return f32(klvwk.volume[k]) / 1000.0f; }

// bytes/1024 with two decimals, as the start-up messages print them
int kb(u32 b) { return int(b / 1024); }
// Scales the remainder to hundredths and cuts it off: 1536 bytes leave 512, which gives 50,
// printed as 1.50KB. The remainder is below 1024, so the multiplication cannot overflow.
int kb100(u32 b) { return int((b % 1024) * 100 / 1024); }

// The set-up block doubles as the mark that a player exists: setup_player stores it once both
// blocks are there, and wiiSndArchiveShutdown clears it.
bool player_setup(int n) { return g_Snd.setup_mem[n] != nullptr; }
// Chosen anew at each start, so music loaded after wiiSndArchiveShutdown(2) runs on player 0,
// beside effects and voices.
SoundArchivePlayer& bgm_player() { return player_setup(2) ? g_Snd.player[2] : g_Snd.player[0]; }
SoundArchivePlayer& anm_player() { return player_setup(1) ? g_Snd.player[1] : g_Snd.player[0]; }

u32 extend_size(int n) {
    return n == 0 ? wiiSndSteamExtendSize : n == 1 ? wiiSndSteamExtendSize_Anm : wiiSndSteamExtendSize_Bgm;
}

// Allocates and sets up player n; false when the memory is missing.
bool setup_player(int n, s8 selector) {
    SoundArchivePlayer& p = g_Snd.player[n];
    const u32 setup = p.GetRequiredMemSize(&g_Snd.archive);
    const u32 strm = p.GetRequiredStrmBufferSize(&g_Snd.archive) + extend_size(n);
    void* a = klvMemGet(setup, 64, selector);
    void* b = klvMemGet(strm, 64, selector);
    // All or nothing: if one block is missing the other is given back, and the player's fields and
    // the byte totals stay as they were.
    if (!a || !b) {
        if (a) klvMemFree(a);
        if (b) klvMemFree(b);
        return false;
    }
    std::memset(a, 0, setup);
    std::memset(b, 0, strm);
    g_Snd.setup_mem[n] = a;
    g_Snd.strm_mem[n] = b;
    g_Snd.strm_size[n] = strm;
    klvsys.snd_setup_bytes += setup;
    klvsys.snd_strm_bytes += strm;
    if (!klvIsReleaseBuild()) {
        cprintf("  %d:Memory Allocated Setup  = 0x%x(%d.%02dKB)\n", n, setup, kb(setup), kb100(setup));
        cprintf("  %d:Memory Allocated Stream = 0x%x(%d.%02dKB)\n", n, strm, kb(strm), kb100(strm));
    }
    if (!p.Setup(&g_Snd.archive, a, setup, b, strm)) sys_err_prt("Failed SndArchivePlayer.Setup");
    return true;
}

// Stops a voice channel: a busy one over 15 frames (at once while a reset is latched), any other
// over 5; back to idle.
void vce_stop(VCE::METHOD& v) {
    // Busy covers a voice still being prepared as well as one that sounds; a voice that is ready
    // but not started takes the 5-frame path. The state drops to idle at once, so klvVcePlayChk
    // answers 0 while the library may still be fading.
    const bool busy = v.state == 0 || (v.state == 1 && v.playing);
    v.handle.Stop(busy ? (reset_latched() ? 0 : 15) : 5);
    v.play_ready = 0;
    v.playing = 0;
    v.state = -1;
}

// Three separate factors: a setting of 800, a base of 0.5 and a fade factor of 0.5 give 0.2.
// Because they are kept apart, klvBgmSetDefVol can change the base without losing the fade target.
f32 bgm_volume(const BGM::METHOD& b) { return vol(KLV_VOL_BGM) * b.base * b.fade_factor; }

// The handle of an effect with this play id, or null.
SoundHandle* se_find(int playId) {
    // Handles whose sound has ended are passed over, so an old play id gives null and the callers
    // do nothing.
    for (SoundHandle& h : g_Snd.se)
        if (h.IsAttachedSound() && h.GetId() == u32(playId)) return &h;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- start-up and players

void klvSndInit() {
    const bool talk = !klvIsReleaseBuild();
    // 1.
    klvsys.snd_setup_bytes = 0;
    klvsys.snd_strm_bytes = 0;
    // The order matters: the mixer needs the audio interface, and the sound system needs both.
    AIInit(nullptr);
    AXInitEx(1);
    SoundSystem::InitSoundSystem(2, 1);
    // 2.
    if (talk) cprintf("*** Start SndInitArchive [%s] ***\n", wiiSndArchiveFilename);
    // With the slash and the terminator, 64 bytes hold a name of up to 62 characters; snprintf
    // cuts a longer one.
    char path[64];
    std::snprintf(path, sizeof path, "/%s", wiiSndArchiveFilename);
    if (!g_Snd.archive.Open(path)) sys_err_prt("failed SndArchive.Open");
    // 3.
    if (talk) cprintf(" +Load HeaderData ---");
    u32 hs = g_Snd.archive.GetHeaderSize();
    // A size of 0 ends in the same error as a failed allocation. The block has to stay allocated,
    // since the archive goes on reading its header data from it.
    g_Snd.header_mem = hs ? klvMemGet(hs, 32, 1) : nullptr;
    if (!g_Snd.header_mem) sys_err_prt("ERR SndArchive.LoadHeader Mem Size 0");
    if (!g_Snd.archive.LoadHeader(g_Snd.header_mem, hs)) sys_err_prt("FAILED wii_sound:%d Lines", __LINE__);
    if (talk) cprintf(" Memory Allocated Header = 0x%x(%d.%02dKB)\n", hs, kb(hs), kb100(hs));
    if (talk) cprintf(" +Load LabelStringData ---");
    u32 ls = g_Snd.archive.GetLabelStringDataSize();
    // These strings are what wiiSndGetNameToID searches, so labels can be turned into ids only
    // after this load.
    g_Snd.label_mem = ls ? klvMemGet(ls, 32, 1) : nullptr;
    if (!g_Snd.label_mem) sys_err_prt("ERR SndArchive.LoadLabelStringData Mem Size 0");
    if (!g_Snd.archive.LoadLabelStringData(g_Snd.label_mem, ls)) sys_err_prt("FAILED wii_sound:%d Lines", __LINE__);
    if (talk) cprintf(" Memory Allocated Label = 0x%x(%d.%02dKB)\n", ls, kb(ls), kb100(ls));
    // 4.
    if (talk) cprintf(" +Allocate Play BufferSize ---\n");
    for (int n = 0; n < 3; n++)
        if (!setup_player(n, 1)) sys_err_prt("FAILED wii_sound:%d Lines", __LINE__);
    // 5.
    g_Snd.heap_mem = klvMemGet(wiiSndHeapSize, 16, 1);
    if (!g_Snd.heap_mem || !g_Snd.heap.Create(g_Snd.heap_mem, wiiSndHeapSize)) sys_err_prt("FAILED wii_sound:%d Lines", __LINE__);
    if (talk) cprintf(" Setup SndHeap %d.%02dKB\n", kb(wiiSndHeapSize), kb100(wiiSndHeapSize));
    // 6.
    AXSetMode(SCGetSoundMode() == 0 ? AX_OUTPUT_MONO : AX_OUTPUT_STEREO);
    // 7.
    for (SoundHandle& h : g_Snd.se) h.DetachSound();
    g_Snd.se_next = 0;
    g_Snd.se_playid = 1;
    for (BGM::METHOD& b : g_Snd.bgm) {
        b.base = 1.0f;
        b.fade_factor = 1.0f;
        b.fade = 0;
    }
    for (VCE::METHOD& v : g_Snd.vce) {
        v.state = -1;
        v.playing = 0;
        v.play_ready = 0;
    }
    g_Snd.vce_preparing = 0;
    // Set last: until then wiiSndUpdate, both finish steps and wiiSndArchiveSetup return without
    // touching the players.
    klvwk.flag |= KLV_FLAG_SND_INIT;
    if (talk) cprintf("*** FINISH wiiSndInitArchive [%s] ***\n", wiiSndArchiveFilename);
}

int wiiSndArchiveSetup(int n) {
    // Without the layer (no archive on the disc) there is nothing to set up.
    if (n < 1 || n > 2 || !snd_ready()) return 0;
    // 1 is returned only for a player that was already there. 0 covers one just built as well as a
    // refused call, so wiiSndIsPlayerSetup is the way to learn the outcome.
    if (player_setup(n)) return 1;
    if (!setup_player(n, 3)) sys_err_prt("FAILED wii_sound:%d Lines", __LINE__);
    return 0;
}

void wiiSndArchiveShutdown(int n) {
    if (n < 1 || n > 2 || !player_setup(n)) return;
    // The player works inside its two blocks from Setup onwards, so it is shut down before they
    // are freed.
    g_Snd.player[n].Shutdown();
    klvsys.snd_setup_bytes -= g_Snd.player[n].GetRequiredMemSize(&g_Snd.archive);
    // The stored size includes the extension, so the total stays right even if the extension
    // variable has changed since set-up.
    klvsys.snd_strm_bytes -= g_Snd.strm_size[n];
    klvMemFree(g_Snd.setup_mem[n]);
    klvMemFree(g_Snd.strm_mem[n]);
    // The null sends later starts back to player 0 and lets wiiSndArchiveSetup build the player
    // again.
    g_Snd.setup_mem[n] = nullptr;
    g_Snd.strm_mem[n] = nullptr;
    g_Snd.strm_size[n] = 0;
}

SoundArchivePlayer* wiiSndGetPlayer(int n) { return (n >= 0 && n < 3) ? &g_Snd.player[n] : nullptr; }
bool wiiSndIsPlayerSetup(int n) { return n >= 0 && n < 3 && player_setup(n); }
SoundHeap* wiiSndGetHeap() { return &g_Snd.heap; }

// ---------------------------------------------------------------- per frame and shut-down

void wiiSndUpdate() {
    if (!snd_ready()) return;
    // Held to the end of the function, so a return added below must unlock first.
    wiiLockMutexSound();
    // 1. voices
    g_Snd.vce_preparing = 0;
    for (int ch = 0; ch < 6; ch++) {
        VCE::METHOD& v = g_Snd.vce[ch];
        if (v.state == 0) {
            if (!v.handle.IsAttachedSound()) {
                // The sound was lost before it was ready. Without this step klvVcePlayChk would go
                // on reporting a voice in preparation.
                v.state = -1;
                v.playing = 0;
                v.play_ready = 0;
            } else if (v.handle.IsPrepared()) {
                v.state = 1;
                // Requested by klvVceLoad with a negative mode: the voice starts in the first
                // update that finds it prepared. Without the request it waits at state 1 for
                // klvVcePlay.
                if (v.play_ready) {
                    v.playing = 1;
                    v.play_ready = 0;
                    v.handle.StartPrepared();
                }
            } else {
                g_Snd.vce_preparing |= u8(1u << ch);
            }
        } else if (v.state == 1 && v.playing && !v.handle.IsAttachedSound()) {
            // The library detaches the handle when a sound ends, which is how the end of playback
            // is noticed here.
            v.playing = 0;
            v.state = -1;
        }
    }
    // 2. the streamed animation sound
    if (g_Snd.anm.state == 1) {
        if (g_Snd.anm.handle.IsAttachedSound() && g_Snd.anm.handle.IsPrepared()) g_Snd.anm.state = 2;
        else if (!g_Snd.anm.handle.IsAttachedSound()) g_Snd.anm.state = 0;
    } else if (g_Snd.anm.playing && !g_Snd.anm.handle.IsAttachedSound()) {
        // State 2 lasts through playback, so klvSndAnmLoadWait keeps answering 2 until the sound
        // has gone.
        g_Snd.anm.state = 0;
        g_Snd.anm.playing = 0;
    }
    // 3. music fades
    for (int ch = 0; ch < 2; ch++)
        if (g_Snd.bgm[ch].handle.IsPrepared()) klvBgmFadeChk(ch);
    // 4. players
    g_Snd.player[0].Update();
    if (player_setup(2)) g_Snd.player[2].Update();
    if (player_setup(1)) g_Snd.player[1].Update();
    wiiUnlockMutexSound();
}

// First half of the shut-down: stops music and voices, then asks the sound system to prepare for
// the reset. wiiSndFinish2 waits for that to complete, so it has to be called second.
void wiiSndFinish1() {
    if (!snd_ready()) return;
    for (BGM::METHOD& b : g_Snd.bgm) {
        b.handle.Stop(reset_latched() ? 0 : 15);
        b.handle.DetachSound();
        b.fade_factor = 0.0f;
        b.fade = 0;
    }
    for (VCE::METHOD& v : g_Snd.vce) vce_stop(v);
    SoundSystem::PrepareReset();
}

void wiiSndFinish2() {
    if (!snd_ready()) return;
    SoundSystem::WaitForResetReady();
}

void wiiSndSetMasterVolume(float v, int frames) { SoundSystem::SetMasterVolume(v, frames); }

void wiiSndLoadGroup(const char* label) { g_Snd.player[0].LoadGroup(label, &g_Snd.heap); }
// The heap works as a stack: the level returned here, given to wiiSndLoadState, drops what was
// loaded after the mark.
int wiiSndSaveState() { return g_Snd.heap.SaveState(); }
void wiiSndLoadState(int level) { g_Snd.heap.LoadState(level); }
int wiiSndGetSaveStateLev() { return g_Snd.heap.GetCurrentLevel(); }

int wiiSndGetNameToID(const char* label) {
    u32 id = g_Snd.archive.ConvertLabelStringToSoundId(label);
    if (id == SoundArchive::INVALID_ID) {
        if (!klvIsReleaseBuild()) cprintf("snd: no sound labelled \"%s\"\n", label ? label : "(null)");
        return -1;
    }
    return int(id);
}

// ---------------------------------------------------------------- effects

int klvSePlay(int id, int left, int right) {
    // 1. a free handle, searched as a ring from the saved index
    SoundHandle* h = nullptr;
    // The mask wraps the index, so from 30 the search runs 30, 31, 0, 1. se_next stays on the
    // handle taken: next time it is passed over if still busy and reused if its sound has ended.
    for (int k = 0; k < 32; k++) {
        int i = (g_Snd.se_next + k) & 31;
        if (!g_Snd.se[i].IsAttachedSound()) {
            g_Snd.se_next = i;
            h = &g_Snd.se[i];
            break;
        }
    }
    // With all 32 handles busy the new effect is dropped; no running one is cut off for it.
    if (!h) return -1;
    // 2.
    int r = g_Snd.player[0].StartSound(h, u32(id));
    if (!klvIsReleaseBuild() && r != SoundStartable::START_SUCCESS) {
        start_err("klvSePlay", r);
        return 0;
    }
    // 3.
    if (h->IsAttachedSound()) h->SetVolume(f32(left > right ? left : right) / 128.0f * vol(KLV_VOL_SE), 0);
    // 4.
    if (left != right) {
        // Sides above 128 count as 128 for the pan only: left 200 and right 64 give (64 - 128) /
        // 128 = -0.5, while the volume above still uses 200.
        int l = left < 128 ? left : 128, rr = right < 128 ? right : 128;
        h->SetPan(f32(rr - l) / 128.0f);
    }
    // 5.
    int playId = g_Snd.se_playid;
    // 0 is stepped over, so no effect carries play id 0.
    if (++g_Snd.se_playid == 0) g_Snd.se_playid = 1;
    h->SetId(u32(playId));
    return playId;
}

void klvSndSeSetVolume(int playId, int permille) {
    if (SoundHandle* h = se_find(playId)) h->SetVolume(f32(permille) / 1000.0f * vol(KLV_VOL_SE), 0);
}

void klvSeStop(int, int playId, int frames) {
    if (SoundHandle* h = se_find(playId)) {
        // 0 frames means the default fade of 15. Detaching then frees the handle for klvSePlay at
        // once, and the play id no longer finds the fading sound.
        h->Stop(frames == 0 ? 15 : frames);
        h->DetachSound();
    }
}

void klvSePause(int, int playId, bool pause, int frames) {
    SoundHandle* h = se_find(playId);
    if (!h) return;
    if (pause) h->Pause(true, frames);
    else if (h->IsPause()) h->Pause(false, frames);
    else if (!klvIsReleaseBuild()) cprintf("*** klvSePause Failed PauseCancel ***\n");
}

bool klvSndIsSePlay(int playId) { return se_find(playId) != nullptr; }

// ---------------------------------------------------------------- music

void klvBgmLoad(int ch, int id, int permille, int play) {
    // Only the lowest bit of the channel counts, so 2 means channel 0.
    BGM::METHOD& b = g_Snd.bgm[ch & 1];
    if (b.handle.IsAttachedSound()) {
        // The old music fades out by itself in the library; detaching lets the new music take the
        // handle without waiting for it.
        b.handle.Stop(15);
        b.handle.DetachSound();
    }
    b.base = f32(permille) / 1000.0f;
    b.fade_factor = 1.0f;
    b.fade = 0;
    SoundArchivePlayer& p = bgm_player();
    if (!klvIsReleaseBuild()) cprintf("klvBgmLoad( Page=%d ,SID=%d )\n", ch, id);
    int r = play ? p.StartSound(&b.handle, u32(id)) : p.PrepareSound(&b.handle, u32(id));
    if (r != SoundStartable::START_SUCCESS) {
        start_err("klvBgmLoad", r);
        return;
    }
    b.handle.SetVolume(bgm_volume(b), 0);
}

void klvBgmSetDefVol(int ch, int permille) {
    BGM::METHOD& b = g_Snd.bgm[ch & 1];
    b.base = f32(permille) / 1000.0f;
    b.handle.SetVolume(bgm_volume(b), 20);
}

bool klvBgmPlayChk(int ch) {
    const SoundHandle& h = g_Snd.bgm[ch & 1].handle;
    return h.IsAttachedSound() && h.IsPrepared();
}

void klvBgmFadeOut(int ch, int time, int target) {
    BGM::METHOD& b = g_Snd.bgm[ch & 1];
    // The target is in permille and time in 1/32 frames: 960 fades over 30 frames, and anything
    // below 32 acts at once. A target of 0 stops the sound after the fade, any other only changes
    // its volume.
    b.fade_factor = f32(target) / 1000.0f;
    if (target != 0) {
        if (b.handle.IsPrepared()) {
            b.fade = time;
            b.handle.SetVolume(bgm_volume(b), time / 32);
        }
    } else {
        b.handle.Stop(time / 32);
        b.fade = 0;
    }
}

int klvBgmFadeChk(int ch) {
    BGM::METHOD& b = g_Snd.bgm[ch & 1];
    if (!b.handle.IsAttachedSound()) {
        b.fade = 0;
        return 0;
    }
    // Until the music is prepared the stored value is returned unchanged; afterwards the library's
    // own count of remaining frames replaces it.
    if (!b.handle.IsPrepared()) return b.fade;
    if (b.fade == 0) return 0;
    int r = b.handle.GetRemainingFadeFrames();
    if (r == 0) {
        b.fade = 0;
        return 0;
    }
    b.fade = b.fade < 0 ? -r : r;
    return r;
}

void klvBgmStop(int ch) {
    BGM::METHOD& b = g_Snd.bgm[ch & 1];
    b.handle.Stop(reset_latched() ? 0 : 15);
    b.handle.DetachSound();
    // At 0 bgm_volume gives silence, even after klvBgmSetDefVol; klvBgmLoad puts the factor back
    // to 1.
    b.fade_factor = 0.0f;
    b.fade = 0;
}

void klvBgmPause(int ch, int mode) {
    SoundHandle& h = g_Snd.bgm[ch & 1].handle;
    if (!h.IsPrepared()) return;
    // 1 resumes, -1 pauses, and other values toggle.
    if (mode == 1) h.Pause(false, 0);
    else if (mode == -1) h.Pause(true, 0);
    else h.Pause(!h.IsPause(), 0);
}

// ---------------------------------------------------------------- voices

int klvVceLoad(u32 id, int ch, int mode) {
    // ch must be 0 to 5. A mode above 0 waits for a retrace and runs an update here, below 0
    // starts the voice once prepared, and 0 only prepares it. The result is 0 on success, -1
    // without enough free streams and 1 when the library refuses the sound.
    VCE::METHOD& v = g_Snd.vce[ch];
    if (v.handle.IsAttachedSound()) vce_stop(v);
    // At least three stream sounds must be free. The channel's earlier voice has already been
    // stopped by now, even if the load is refused.
    if (g_Snd.player[0].GetFreeStrmSoundCount() <= 2) return -1;
    v.play_ready = 0;
    v.playing = 0;
    v.state = -1;
    int r = g_Snd.player[0].PrepareSound(&v.handle, id);
    if (r != SoundStartable::START_SUCCESS) {
        start_err("klvVceLoad", r);
        return 1;
    }
    v.handle.SetVolume(vol(KLV_VOL_VCE), 0);
    v.id = id;
    if (mode > 0) {
        wiiVintWait(1);
        wiiSndUpdate();
        v.state = 1;
    } else if (mode < 0) {
        v.play_ready = 1;
        v.state = 0;
    } else {
        v.state = 0;
    }
    return 0;
}

int klvVcePlay(int id, int ch, int permille) {
    VCE::METHOD& v = g_Snd.vce[ch];
    bool ok;
    // Only a ready voice with the same id starts at once. Any other case, including the same id
    // still in preparation, loads afresh and leaves the start to wiiSndUpdate.
    if (v.state == 1 && v.id == u32(id)) {
        v.handle.StartPrepared();
        ok = true;
    } else {
        ok = klvVceLoad(u32(id), ch, -1) == 0;
    }
    // Follows the load because klvVceLoad sets the plain voice setting: 500 at a setting of 800
    // gives 0.4.
    v.handle.SetVolume(f32(permille) / 1000.0f * vol(KLV_VOL_VCE), 0);
    v.playing = 1;
    return ok ? 1 : 0;
}

int klvVcePlayChk(int ch) {
    const VCE::METHOD& v = g_Snd.vce[ch];
    if (v.state == 0) return 1;
    // A voice that is ready but not started counts as silent (0), like an idle one.
    if (v.state == 1) return v.playing ? 2 : 0;
    return 0;
}

int klvVceLoadEndChk(int ch) { return g_Snd.vce[ch].state; }

void klvVceSetPan(int ch, float pan) { g_Snd.vce[ch].handle.SetPan(pan); }

void klvVceStop(int ch) {
    if (ch < 0 || ch >= 6) return;
    vce_stop(g_Snd.vce[ch]);
}

void klvVcePause(int ch, bool pause, int frames) {
    VCE::METHOD& v = g_Snd.vce[ch];
    if (pause) {
        if (v.state == 0 || (v.state == 1 && v.playing)) v.handle.Pause(true, frames);
        else if (!klvIsReleaseBuild()) cprintf("*** klvVcePause Failed Pause ***\n");
    } else {
        if (v.handle.IsPause()) v.handle.Pause(false, frames);
        else if (!klvIsReleaseBuild()) cprintf("*** klvVcePause Failed PauseCancel ***\n");
    }
}

// ---------------------------------------------------------------- streamed animation sound

void klvSndAnmLoad(const char* label) {
    if (g_Snd.anm.handle.IsAttachedSound()) {
        g_Snd.anm.state = 0;
        g_Snd.anm.playing = 0;
        g_Snd.anm.handle.Stop(5);
    }
    int id = wiiSndGetNameToID(label);
    // Refuses id 0 as well as the -1 of an unknown label. An earlier sound has already been
    // stopped at this point.
    if (id <= 0) return;
    if (anm_player().PrepareSound(&g_Snd.anm.handle, u32(id)) != SoundStartable::START_SUCCESS) return;
    g_Snd.anm.state = 1;
    g_Snd.anm.playing = 0;
    g_Snd.anm.handle.SetVolume(vol(KLV_VOL_SE), 0);
}

int klvSndAnmLoadWait() { return g_Snd.anm.state; }

void klvSndAnmPlay() {
    // Ignored until wiiSndUpdate has raised the state to 2, so callers poll klvSndAnmLoadWait
    // first.
    if (g_Snd.anm.state != 2) return;
    g_Snd.anm.playing = 1;
    g_Snd.anm.handle.StartPrepared();
}

void klvSndAnmStop() {
    g_Snd.anm.state = 0;
    g_Snd.anm.playing = 0;
    g_Snd.anm.handle.Stop(5);
}

// ---------------------------------------------------------------- animation-sound players

namespace {
// One block: the player followed by its 8 event players.
template <class Impl, class Ev>
Impl* create_anim_sound() {
    // A single allocation holds both parts, so the event players cannot be freed on their own.
    // Placing them at sizeof(Impl) needs that size to be a multiple of Ev's alignment.
    void* mem = ::operator new(sizeof(Impl) + sizeof(Ev) * 8);
    Ev* ev = reinterpret_cast<Ev*>(static_cast<u8*>(mem) + sizeof(Impl));
    for (int i = 0; i < 8; i++) new (&ev[i]) Ev();
    // The archive player is chosen once, here, so player 1 must be set up before the object is
    // created if it is to be used.
    return new (mem) Impl(anm_player(), ev, 8);
}
}  // namespace

nw4r::snd::detail::AnimSoundImpl* wiiSndCreateAnimSound() {
    return create_anim_sound<detail::AnimSoundImpl, detail::AnimEventPlayer>();
}

nw4r::snd::detail::klvAnimSoundImpl* wiiSndCreateKlvAnimSound() {
    return create_anim_sound<detail::klvAnimSoundImpl, detail::klvAnimEventPlayer>();
}
