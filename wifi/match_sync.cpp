// The lock-step record: both consoles' rings of key data, their sending and receiving, the game
// hash each frame carries, and the gates the frame loop and the match ask before running a frame.
// Without an online manager the offline script answers instead.
#include <cstring>
#include <new>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "platform/nw4r/g3d/g3d.h"
#include "library/wii_memory.h"
#include "match/MatchSetting.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchrnd.h"
#include "platform/cx/cx.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

namespace wifi {
SYNC_MATCH_INFO* gp_MatchInfo = nullptr;
// The value before a match is set up; set_match_setting replaces it with the larger of both users'
// delays.
s32 LOAD_DELAY_FRAME = 5;
SYNC_MATCH_INFO* MatchInfo() { return gp_MatchInfo; }
}  // namespace wifi

using wifi::gp_MatchInfo;
using wifi::KEY_FRAME;
using wifi::KEY_RING;
using wifi::KEY_SENT;

namespace {

// Bits of app_wk.wifi_flag. SYNC_CHECK makes the gates below ask the lock-step's state, and
// SYNC_OFF overrides it and lets frames run.
constexpr u32 SYNC_CHECK = 0x200;
constexpr u32 SYNC_PAUSE = 0x400;
constexpr u32 SYNC_OFF = 0x800;
constexpr u32 HASH_HOLD = 0x1000000;
constexpr u32 DESYNC = 0x2000000;
constexpr s8 PHASE_RUN = 9;

// What the frame gates answer without live sync, set through wifi_standin_set_frame.
bool standin_frame = true;

// The remainder of a negative number is negative in C++, and slot minus delay can be below 0 early
// on. Adding the ring size once more turns slot -1 into the last entry.
int ring(int slot) { return ((slot % KEY_RING) + KEY_RING) % KEY_RING; }
u32 flags() { return app_wk.wifi_flag; }

wifi::MATCH_USER_INFO& own_block() { return gp_MatchInfo->user[MyAID() & 1]; }
wifi::MATCH_USER_INFO& peer_block() { return gp_MatchInfo->user[(MyAID() & 1) ^ 1]; }

u32 byte_sum(const void* p, size_t n) {
    const u8* b = static_cast<const u8*>(p);
    u32 s = 0;
    for (size_t i = 0; i < n; i++) s += b[i];
    return s;
}

// Adds the four bytes of the random counter to the game hash, so consoles that drew a different
// number of times differ even with equal players. A count of 0x0102 adds 3. The sum is cut to one
// byte.
u8 frame_hash() {
    const u32 c = u32(MatchRandomCount());
    return u8(u32(create_game_hash()) + (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) + (c >> 24));
}

// Everything but the ring, the settings and the home AID.
void clear_sync(wifi::SYNC_MATCH_INFO* i) {
    i->top_frame = i->peer_top_frame = 0;
    i->adjust_frame = 0;
    i->adjust_queue[0] = i->adjust_queue[1] = 0;
    i->phase = 0;
    i->frame_state = 0;
    i->next_phase = -1;
    i->retry = 0;
    i->side = 0;
    i->sync_f = 0;
    i->peer_floor = 0;
    // The wipe below covers this pointer too. It is kept aside and put back, or the allocated
    // buffer would be lost.
    u8* match = i->reset.match;
    std::memset(&i->reset, 0, sizeof i->reset);
    i->reset.match = match;
    if (match) std::memset(match, 0, wifi::ResetMatchSize());
    for (wifi::MATCH_USER_INFO& u : i->user) {
        u.frame = u.slot = u.unused = 0;
        std::memset(u.ring, 0, sizeof u.ring);
    }
}

}  // namespace

bool wifi_sync_live() { return gp_MatchInfo != nullptr && gp_wifi != nullptr; }

void CreateMatchInfo() {
    // Allocates once; later calls reuse the record and just clear it. The raw memory needs the
    // placement new before its members are used.
    if (gp_MatchInfo == nullptr) {
        void* p = MEMAlloc(sizeof(wifi::SYNC_MATCH_INFO), 4, MEMAREA_MEM2, 27);
        gp_MatchInfo = new (p) wifi::SYNC_MATCH_INFO{};
        gp_MatchInfo->reset.match = static_cast<u8*>(MEMAlloc(wifi::ResetMatchSize(), 4, MEMAREA_MEM2, 27));
        wifi::MATCH_GAME_INFO::mHomeID = 0;
    }
    clear_sync(gp_MatchInfo);
    // The settings go as well here, unlike in ClearMatchInfo, which keeps them.
    for (wifi::MATCH_USER_INFO& u : gp_MatchInfo->user) std::memset(&u.setting, 0, sizeof u.setting);
}

void DeleteMatchInfo() {
    if (gp_MatchInfo == nullptr) return;
    // Freed first, since its pointer lives inside the record.
    if (gp_MatchInfo->reset.match) MEMFree(gp_MatchInfo->reset.match);
    MEMFree(gp_MatchInfo);
    gp_MatchInfo = nullptr;
}

wifi::MATCH_USER_INFO* wifi::MatchUserInfo(long aid) {
    if (gp_MatchInfo) return &gp_MatchInfo->user[aid & 1];
    return &wifi_standin().user_info[aid & 1];
}

void wifi::ClearMatchInfo() {
    if (gp_MatchInfo) {
        clear_sync(gp_MatchInfo);
        return;
    }
    wifi_standin_note("wifi::ClearMatchInfo");
}

// ---- Recording and loading ----

void save_key_data(wifi::KEY_DATA* pads) {
    if (!wifi_sync_live()) {
        WIFI_STANDIN& w = wifi_standin();
        for (int k = 0; k < 4; k++) w.own_keys[k] = pads != nullptr ? pads[k] : wifi::KEY_DATA{};
        return;
    }
    wifi::MATCH_USER_INFO& o = own_block();
    // Keys are recorded at the newest slot but played LOAD_DELAY_FRAME slots later, which leaves
    // the partner's record time to arrive.
    KEY_FRAME& e = o.ring[ring(o.slot)];
    e.valid = 1;
    e.frame = o.frame;
    e.event = 0;
    // The hash is marked for comparison only while the check is on and not held. It is stored
    // either way.
    e.hash_valid = (flags() & SYNC_CHECK) && !(flags() & HASH_HOLD) ? 1 : 0;
    e.hash = frame_hash();
    for (int k = 0; k < 4; k++) e.pad[k] = pads != nullptr ? pads[k] : wifi::KEY_DATA{};
    // Marks the end of the record, so an entry from the ring's previous lap is not taken for the
    // next frame.
    o.ring[ring(o.slot + 1)].valid = 0;
}

void save_hash_data() {
    if (!wifi_sync_live()) return;
    wifi::MATCH_USER_INFO& o = own_block();
    // Replaces the hash save_key_data stored for this slot and leaves the pads and frame number
    // alone.
    o.ring[ring(o.slot)].hash = frame_hash();
}

void save_event_data(signed char code) {
    if (!wifi_sync_live()) return;
    wifi::MATCH_USER_INFO& o = own_block();
    KEY_FRAME& e = o.ring[ring(o.slot)];
    // The highest code of a frame wins. save_key_data sets the event to 0, so a code saved before
    // it is lost.
    if (code > e.event) e.event = code;
}

// Both consoles' records of the frame: this console's as users 0-3, the partner's as 4-7.
void load_key_data(wifi::KEY_DATA* out) {
    if (!wifi_sync_live()) {
        WIFI_STANDIN& w = wifi_standin();
        std::array<wifi::KEY_DATA, 4> partner = {};
        if (!w.partner_keys.empty()) {
            partner = w.partner_keys.front();
            w.partner_keys.pop_front();
        }
        for (int k = 0; k < 4; k++) {
            out[k] = w.own_keys[k];
            out[4 + k] = partner[size_t(k)];
        }
        return;
    }
    // With slot 12 and a delay of 5, both rings are read at slot 7, so each console plays the same
    // pair of records.
    const int e = own_block().slot - wifi::LOAD_DELAY_FRAME;
    for (int aid = 0; aid < 2; aid++) {
        wifi::MATCH_USER_INFO& u = gp_MatchInfo->user[aid];
        const int at = aid == MyAID() ? 0 : 4;
        for (int k = 0; k < 4; k++) out[at + k] = u.ring[ring(e)].pad[k];
        // Entries behind the loaded one lose their mark, so they cannot pass for new ones when the
        // ring comes round.
        for (int k = 1; k <= 30; k++) u.ring[ring(e - k)].valid = 0;
    }
}

void send_sync_frame() {
    if (!wifi_sync_live()) {
        wifi_standin_note("send_sync_frame");
        return;
    }
    wifi::MATCH_USER_INFO& o = own_block();
    u8 raw[wifi::KEY_BYTES];
    // Newest first, with the earlier frames repeated behind it. The send is unreliable, and a lost
    // datagram is made good by the next one that arrives.
    for (int i = 0; i < KEY_SENT; i++) std::memcpy(raw + 40 * i, &o.ring[ring(o.slot - i)], 40);
    u8 packed[wifi::KEY_BYTES + 4] = {};
    const u32 n = CXCompressRL(raw, sizeof raw, packed);
    wifi::CMatch& m = gp_wifi->match;
    // A result of 0 means there is no packed data, so the plain entries go out under their own
    // command.
    if (n == 0) {
        m.SendUnreliable(wifi::CMD_KEY_RAW, 0, raw, wifi::KEY_BYTES);
        return;
    }
    // Rounds the length up to a multiple of 4 and passes the added count as sub. 37 bytes get 3
    // more and travel as 40; 40 bytes get none. The buffer was zeroed, so the filler is 0.
    const u32 pad = (4 - n % 4) % 4;
    m.SendUnreliable(wifi::CMD_KEY_RL, s16(pad), packed, s32(n + pad));
}

// Entries go to the slots of the own frames with the same relative numbers; nothing older than
// the executed slot is written.
void recv_key_data(const u8* entries) {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    if (I == nullptr || I->phase == 0) return;
    const s32 newest = s32(get_be32(entries + 4));
    wifi::MATCH_USER_INFO& o = own_block();
    wifi::MATCH_USER_INFO& p = peer_block();
    // The partner's frame numbers may lie anywhere: the window is checked in 64 bits.
    const s64 r = s64(newest) - I->peer_top_frame;
    // Both numbers are relative to each console's own top frame. With the partner at 112 from 100,
    // r is 12; with this console at 210 from 200, m is 10. At slot 10 its newest entry then goes
    // to slot 12, two ahead.
    const s64 m = s64(o.frame) - I->top_frame;
    const s64 D = wifi::LOAD_DELAY_FRAME;
    // Below the window the frame has already been executed, and above it the entry would wrap onto
    // slots still in use. For m = 10 and a delay of 5, r may run from 5 to 4 + KEY_RING.
    if (r < m - D || r >= m - D + KEY_RING || r < I->peer_floor) return;
    p.frame = newest;
    const int t = o.slot + int(r - m);
    const int e = ring(o.slot - D);
    for (int i = 0; i < KEY_SENT; i++) {
        KEY_FRAME& to = p.ring[ring(t - i)];
        std::memcpy(&to, entries + 40 * i, 40);
        to.valid = 1;
        // The executed slot is the last one written; older entries in the datagram are ignored.
        if (ring(t - i) == e) break;
    }
    p.ring[ring(t + 1)].valid = 0;
}

// Asks for the partner's entry of the frame to load and for the one after it. A detected desync
// holds the frame even when both are there.
int __check_sync_key_data_top() {
    if (!wifi_sync_live()) return 1;
    if (ConnectNum() == 1) return 1;
    if (flags() & DESYNC) return 0;
    const int e = own_block().slot - wifi::LOAD_DELAY_FRAME;
    const wifi::MATCH_USER_INFO& p = peer_block();
    return p.ring[ring(e)].valid && p.ring[ring(e + 1)].valid ? 1 : 0;
}

s32 sync_count() {
    if (!wifi_sync_live()) return wifi_standin().sync_counter;
    return wifi::FrameDiff(own_block().frame, gp_MatchInfo->top_frame);
}

// ---- The game hash: 22 players and the ball, each a byte sum ----

namespace {

// The controlling user as both consoles see it: own 0-3 and the peer's 4-7 alike, the computer 4.
u8 hashed_user(u8 user) { return user >= 4 ? u8(user - 4) : user; }

u32 player_sum(int g) {
    _PWORK* p = get_pw(u8(g));
    struct {
        u8 team, member;
        s16 act;
        s16 anm_no, blend;
        f32 pos[3], mvec[3];
        u8 area[sizeof p->user_area];
        MI_PL_INFO info;
    } s;
    // The sum covers the struct's padding bytes too, so they have to be zero. Fields whose source
    // is missing stay 0 as well.
    std::memset(&s, 0, sizeof s);
    s.team = p->team;
    s.member = p->team_no;
    s.act = s16(p->act);
    if (_PDISP* d = pw_get_pdisp(p))
        if (const _PANM* a = d->anm) s.anm_no = a->no, s.blend = a->blend_cnt;
    std::memcpy(s.pos, p->pos, sizeof s.pos);
    std::memcpy(s.mvec, p->mvec, sizeof s.mvec);
    std::memcpy(s.area, p->user_area, sizeof s.area);
    // Overwrites the user byte inside the copied area, not in the player's own work.
    s.area[offsetof(_PWORK, user) - offsetof(_PWORK, user_area)] = hashed_user(p->user);
    if (const MI_PL_INFO* i = MI_getPlInfo(p)) s.info = *i;
    return byte_sum(&s, sizeof s) & 0xFF;
}

u32 ball_sum() {
    u32 s = 0;
    // Without a ball work just the predicted positions count.
    if (const _PWORK* b = bctrl.pw) s += byte_sum(b->pos, sizeof b->pos) + byte_sum(b->mvec, sizeof b->mvec);
    s += byte_sum(bctrl.future_pos, sizeof bctrl.future_pos);
    return s & 0xFF;
}

}  // namespace

int create_game_hash() {
    // Frames that are not run in step give 0, as their state need not match the partner's.
    if (!check_same_frame()) return 0;
    u32 h = 0;
    // Each part is at most 255, so the total stays within 23 * 255 = 5865. frame_hash cuts it to a
    // byte.
    for (int g = 0; g < 22; g++) h += player_sum(g);
    return int(h + ball_sum());
}

// ---- Gates ----

int check_sync_none() { return !wifi_sync_live() || gp_MatchInfo->phase == 0 ? 1 : 0; }

int check_sync_frame() {
    if (!wifi_sync_live()) return wifi_standin().sync_frame ? 1 : 0;
    return (flags() & SYNC_OFF) || gp_MatchInfo->frame_state == PHASE_RUN ? 1 : 0;
}
int check_adjust_frame() {
    if (!wifi_sync_live()) return wifi_standin().adjust ? 1 : 0;
    return gp_MatchInfo->frame_state == 11 ? 1 : 0;
}
int check_adjust_frame2() {
    if (!wifi_sync_live()) return wifi_standin().adjust2 ? 1 : 0;
    return gp_MatchInfo->frame_state == 10 || gp_MatchInfo->frame_state == 11 ? 1 : 0;
}
int check_sync_reset() {
    if (!wifi_sync_live()) return wifi_standin().sync_reset ? 1 : 0;
    return gp_MatchInfo->phase >= 12 && gp_MatchInfo->phase <= 15 ? 1 : 0;
}

namespace {
// The frame state must be 9 or 11, and sync_f must be set as well.
bool frame_passes() {
    const s8 fs = gp_MatchInfo->frame_state;
    return gp_MatchInfo->sync_f && (fs == PHASE_RUN || fs == 11);
}
}  // namespace

int check_exec_frame() {
    if (!wifi_sync_live()) return standin_frame ? 1 : 0;
    // Differs from check_same_frame when the check is off: the frame runs, but it does not count
    // as one shared with the partner, so it is not hashed.
    if ((flags() & SYNC_OFF) || !(flags() & SYNC_CHECK)) return 1;
    return frame_passes() ? 1 : 0;
}
int check_same_frame() {
    if (!wifi_sync_live()) return standin_frame ? 1 : 0;
    if (flags() & SYNC_OFF) return 1;
    if (!(flags() & SYNC_CHECK)) return 0;
    return frame_passes() ? 1 : 0;
}
void wifi_standin_set_frame(bool executed) { standin_frame = executed; }

// The players' animations stop while paused. A held frame must leave them as it found them: a
// cross-fade keeps the rate it started with, so the pause's end gives each blend its rate back, or
// the console that held would run the rest of that fade frozen while its partner's moved on.
void set_sync_pause(bool on) {
    if (on) {
        // A second call would read the rate already set to 0 and store it as the one to restore.
        if (app_wk.wifi_flag & SYNC_PAUSE) return;
        app_wk.wifi_flag |= SYNC_PAUSE;
        if (!wifi_sync_live()) return;
        for (int i = 0; panm != nullptr && i < panm_num; i++) {
            _PANM& a = panm[i];
            if (a.use == 0 || a.blend == nullptr) continue;
            // The pointer is kept beside the rate, so the release can tell whether the slot still
            // has the same blend.
            a.held = a.blend;
            a.held_rate = a.blend->GetUpdateRate();
            a.blend->SetUpdateRate(0.0f);
        }
    } else {
        if (!(app_wk.wifi_flag & SYNC_PAUSE)) return;
        app_wk.wifi_flag &= ~SYNC_PAUSE;
        for (int i = 0; panm != nullptr && i < panm_num; i++) {
            _PANM& a = panm[i];
            // A blend that replaced the held one during the pause keeps its own rate, since the
            // stored rate belongs to the old one.
            if (a.use != 0 && a.blend != nullptr && a.held == a.blend) a.blend->SetUpdateRate(a.held_rate);
            a.held = nullptr;
        }
    }
}
