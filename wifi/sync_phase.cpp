// The lock-step's sync step: the handshake that pairs the two frame counters, the running step with
// its desync check, the adjust that re-aligns both consoles after scenes, and the reset that copies
// the home console's match to the other.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/work.h"
#include "chara/pchr.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/ainpc.h"
#include "match/ballctrl.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "match/matchply.h"
#include "match/matchrnd.h"
#include "platform/cx/cx.h"
#include "ui/UtilityKit.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

using wifi::gp_MatchInfo;
using wifi::KEY_FRAME;
using wifi::KEY_RING;

namespace {

constexpr u32 SYNC_CHECK = 0x200;
constexpr u32 SYNC_OFF = 0x800;
// While this bit is set, step_run skips the desync comparison but still counts frames. mark_reset
// sets it, and the adjust that ends a reset takes it off again.
constexpr u32 HASH_HOLD = 0x1000000;
// Raised when a comparison fails. It is dropped by the next clean comparison, by a finished reset
// exchange, by the end of an adjust or when the check is switched off.
constexpr u32 DESYNC = 0x2000000;
constexpr u32 WAS_RESET = 0x10000000;
constexpr s32 RESET_FRAMES = 60;
constexpr s32 RESET_ADJUST = 10;
constexpr s32 START_ADJUST = 2;
// How far past this console's count the partner's adjust frame may lie: its lead (at most the key
// ring) and the largest adjust, with room to spare.
constexpr s32 ADJUST_REACH = 2 * wifi::KEY_RING + RESET_ADJUST;
constexpr int RESET_ANIM = 34;
constexpr int MATCH_HEAD = 12;

// C++ keeps the sign of the dividend in %, so a slot a few places before 0 would give a negative
// index. Adding KEY_RING and reducing again wraps it: slot -1 becomes KEY_RING - 1, and slot
// KEY_RING becomes 0.
int ring(int slot) { return ((slot % KEY_RING) + KEY_RING) % KEY_RING; }
bool home() { return MyAID() == 0; }
// The low bit of the console's id picks its block and the same bit flipped picks the partner's, so
// the two accessors can't return the same one.
wifi::MATCH_USER_INFO& own_block() { return gp_MatchInfo->user[MyAID() & 1]; }
wifi::MATCH_USER_INFO& peer_block() { return gp_MatchInfo->user[(MyAID() & 1) ^ 1]; }
wifi::CMatch& conn() { return gp_wifi->match; }

void send12(s16 command, s32 a, s32 b, s32 c) {
    u8 p[12];
    put_be32(p, u32(a));
    put_be32(p + 4, u32(b));
    put_be32(p + 8, u32(c));
    conn().SendReliable(command, 0, p, 12);
}

// ---- Step endings ----

void advance(s8 phase) {
    // Frame and slot have to move together, because desync_check looks frames up by slot.
    // frame_state keeps the phase that was handled in this step, while I->phase may already hold
    // the next one.
    ResetFrameTimer();
    own_block().frame = wifi::FrameAdd(own_block().frame, 1);
    own_block().slot = ring(own_block().slot + 1);
    gp_MatchInfo->frame_state = phase;
}
void count(s8 phase) {
    // The same move as advance, but the frame timer is left running. The handshake's waiting
    // phases use it, so the timer there measures the time until an answer resets it.
    own_block().frame = wifi::FrameAdd(own_block().frame, 1);
    own_block().slot = ring(own_block().slot + 1);
    gp_MatchInfo->frame_state = phase;
}
void hold_send(s8 phase) {
    // The frame doesn't move here: the console sends its current sync frame again and stays where
    // it is until the phase allows counting.
    gp_MatchInfo->sync_f = s8(__check_sync_key_data_top());
    send_sync_frame();
    gp_MatchInfo->frame_state = phase;
}
void hold_every_second(s8 phase) {
    // A held step resends on even frame counts alone, which halves the traffic while the partner
    // catches up.
    if ((klvwk.frame_count & 1) == 0) send_sync_frame();
    gp_MatchInfo->frame_state = phase;
}

void adjust(s32 frames) {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    // The target is this console's count plus the given frames: at count 100, adjust(10) proposes
    // 110. It is held to at least 1, because 0 marks an empty place in adjust_queue and the
    // receiver refuses anything below 1. Phase 10 then waits for the partner's own proposal.
    const s32 at = sync_count() + frames;
    I->adjust_frame = at < 1 ? 1 : at;
    I->phase = 10;
    save_key_data(nullptr);
    u8 p[4];
    put_be32(p, u32(I->adjust_frame));
    conn().SendReliable(wifi::CMD_ADJUST, s16(I->adjust_frame), p, 4);
}

void clear_reset_area() {
    wifi::SYNC_RESET_AREA& r = gp_MatchInfo->reset;
    // The match image lives in a separate buffer that the area merely points to. The pointer has
    // to be taken out before the memset and put back after it, or the buffer would be lost; the
    // buffer itself is then zeroed by its own size.
    u8* match = r.match;
    std::memset(&r, 0, sizeof r);
    r.match = match;
    std::memset(match, 0, wifi::ResetMatchSize());
}

// A reset is under way: the check stops until its adjust ends. Both consoles are marked alike,
// the one that found the desync and the one told of it, as every restart after it starts the
// players' animations afresh only where the mark is set.
void mark_reset() { app_wk.wifi_flag = (app_wk.wifi_flag & ~SYNC_CHECK) | HASH_HOLD | WAS_RESET; }

void clear_start_fields() {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    // Puts the handshake back to its starting point. next_phase uses -1 for "nothing pending",
    // since 0 is a real phase. The partner's ring is wiped so that entries from an earlier run
    // can't pair with frames of the new one.
    own_block().frame = 0;
    I->phase = 0;
    I->next_phase = -1;
    I->frame_state = 0;
    I->top_frame = I->peer_top_frame = 0;
    I->peer_floor = 0;
    wifi::MATCH_USER_INFO& p = peer_block();
    p.slot = p.unused = 0;
    std::memset(p.ring, 0, sizeof p.ring);
}

// ---- The running step's check ----

s32 own_rel(const KEY_FRAME& k) { return wifi::FrameDiff(k.frame, gp_MatchInfo->top_frame); }
// The two raw counters start at different values, so frames are compared by their distance from
// each console's top frame. With tops of 100 here and 46 at the partner, own frame 130 and partner
// frame 76 are both 30 and count as the same frame.
s32 peer_rel(const KEY_FRAME& k) { return wifi::FrameDiff(k.frame, gp_MatchInfo->peer_top_frame); }
bool paired(const KEY_FRAME& a, const KEY_FRAME& b) { return a.valid && b.valid && own_rel(a) == peer_rel(b); }
bool differ(const KEY_FRAME& a, const KEY_FRAME& b) { return a.hash != b.hash || a.event != b.event; }

// 1 desync, 0 clean, -1 nothing compared.
int desync_check() {
    // The entry LOAD_DELAY_FRAME slots back decides whether there is anything to compare: it must
    // pair and carry a valid hash on both sides, otherwise the answer is -1 and the caller leaves
    // the DESYNC bit as it was. Both rings are read at this console's slot numbers, so pairing by
    // relative frame guards against leftovers in the same slot.
    const int s = own_block().slot;
    const int e = s - wifi::LOAD_DELAY_FRAME;
    const KEY_FRAME* o = own_block().ring;
    const KEY_FRAME* p = peer_block().ring;
    const KEY_FRAME& a = o[ring(e)];
    const KEY_FRAME& b = p[ring(e)];
    if (!paired(a, b) || a.hash_valid != 1 || b.hash_valid != 1) return -1;
    if (differ(a, b)) return 1;
    // The newer entries are walked in order up to, but not including, the current slot. The first
    // one that doesn't pair ends the walk without counting as a desync.
    for (int k = e + 1; ring(k) != ring(s); k++) {
        if (!paired(o[ring(k)], p[ring(k)])) break;
        if (differ(o[ring(k)], p[ring(k)])) return 1;
    }
    return 0;
}

void step_run() {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    bprintf("Sync Frame m[%d] y[%d]\n", int(own_block().frame), int(peer_block().frame));
    // Once the partner has gone for good its last entries describe frames this console no longer
    // holds for: there is nothing left to compare, nor anyone to reset with.
    if ((app_wk.wifi_flag & SYNC_CHECK) && !(app_wk.wifi_flag & (HASH_HOLD | SYNC_OFF))) {
        const int r = desync_check();
        if (r == 0) app_wk.wifi_flag &= ~DESYNC;
        if (r == 1) {
            app_wk.wifi_flag |= DESYNC;
            bprintf("Sync Error !!!\n");
            std::printf("Sync Error !!! frame %d\n", int(sync_count()));
            // The step ends here without counting, so the frame at which the desync was found
            // stays put. The home console goes to phase 12 to send its match and the other to 14
            // to wait for it; CMD_RESET goes out before the records do, which lets the partner
            // prepare its area.
            I->sync_f = s8(__check_sync_key_data_top());
            mark_reset();
            I->phase = home() ? 12 : 14;
            conn().SendReliable(wifi::CMD_RESET, 0, nullptr, 0);
            return;
        }
    }
    I->sync_f = s8(__check_sync_key_data_top());
    // The count moves on when check_same_frame agrees. Otherwise the console holds its frame and
    // repeats its data, which is what keeps the two in lock-step.
    if ((app_wk.wifi_flag & SYNC_CHECK) && check_same_frame()) advance(9);
    else hold_every_second(9);
}

void step_adjust_wait() {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    // Nothing happens until the partner's proposal is in the queue. Both consoles then take the
    // later of the two frames, so they settle on the same one: with 110 here and 112 from the
    // partner, both count to 112. A second queued proposal moves up for the next adjust.
    if (I->adjust_queue[0] != 0) {
        I->phase = 11;
        if (I->adjust_queue[0] > I->adjust_frame) I->adjust_frame = I->adjust_queue[0];
        I->adjust_queue[0] = I->adjust_queue[1];
        I->adjust_queue[1] = 0;
    }
    hold_send(10);
}

void step_adjust_count() {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    // Counts on without waiting for the partner until the agreed frame is reached. From count 102
    // to a target of 112 that takes ten steps, and the eleventh call falls through to the restart
    // below. The test is for equality, so the target must not lie behind the count.
    if (I->adjust_frame != sync_count()) {
        save_key_data(nullptr);
        I->sync_f = 1;
        advance(11);
        return;
    }
    I->phase = 9;
    app_wk.wifi_flag &= ~DESYNC;
    // mark_reset had stopped the check; after a reset it is started again here. An ordinary adjust
    // has no WAS_RESET mark and leaves the check bits alone.
    if (app_wk.wifi_flag & WAS_RESET) app_wk.wifi_flag = (app_wk.wifi_flag | SYNC_CHECK) & ~HASH_HOLD;
    // Both consoles get here at the same agreed frame, so restarting the random numbers at this
    // point has them draw from the same place in the match.
    MatchRandomInit();
    match_info.off_time = 0.0f;
    // The floor takes its value from adjust_frame, so it has to be set before that field is
    // cleared.
    I->peer_floor = I->adjust_frame;
    I->adjust_frame = 0;
    I->adjust_queue[0] = 0;
    save_key_data(nullptr);
    // Partner entries from before the adjust are made invalid, so desync_check can't pair them
    // with frames counted after it.
    for (KEY_FRAME& k : peer_block().ring) k.valid = 0;
    hold_send(11);
}

// ---- The reset's records ----

void build_player(wifi::SEND_RESET_PLAYER* r, int team, int member) {
    _PWORK* p = get_pw(u8(team), u8(member));
    std::memset(r, 0, sizeof *r);
    // Team and member are filled in before the null check, so even an empty record can be filed by
    // the receiver. It must be, because reset_whole waits for 22 player records whether or not the
    // players exist.
    r->team = u8(team);
    r->member = u8(member);
    if (p == nullptr) return;  // no such player on the pitch: an empty record
    std::memcpy(r->pos, p->pos, sizeof r->pos);
    std::memcpy(r->mvec, p->mvec, sizeof r->mvec);
    r->dir = p->dir;
    r->flag = p->flag;
    std::memcpy(r->area, p->user_area, sizeof r->area);
}

void build_ball(wifi::SEND_RESET_BALL* r) {
    std::memset(r, 0, sizeof *r);
    const _PWORK* b = bctrl.pw;
    // Without a ball the record stays zero but is still sent, as the receiver needs it to complete
    // the set.
    if (b == nullptr) return;
    std::memcpy(r->pos, b->pos, sizeof r->pos);
    std::memcpy(r->mvec, b->mvec, sizeof r->mvec);
    r->flag = b->flag;
    std::memcpy(r->area, b->user_area, sizeof r->area);
}

void step_reset_send() {
    // Clearing first also drops an acked mark left from an earlier reset, which would end phase 13
    // too soon. The records are built in this console's own area and not just sent: phase 15
    // applies them here as well, so both consoles restart from the same data.
    clear_reset_area();
    wifi::SYNC_RESET_AREA& area = gp_MatchInfo->reset;
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 11; k++) {
            wifi::SEND_RESET_PLAYER& r = area.player[t][k];
            build_player(&r, t, k);
            conn().SendReliable(wifi::CMD_RESET_PLAYER, 0, &r, s32(sizeof r));
        }
    build_ball(&area.ball);
    conn().SendReliable(wifi::CMD_RESET_BALL, 0, &area.ball, s32(sizeof area.ball));
    send_sync_reset_match();
    gp_MatchInfo->phase = 13;
    hold_send(12);
}

void step_reset_wait_ack() {
    // The home console keeps its records until the partner confirms that it has the whole set.
    // Applying them clears the area, match buffer included, so that step must wait for the ack.
    if (gp_MatchInfo->reset.acked) {
        gp_MatchInfo->phase = 15;
        app_wk.wifi_flag &= ~DESYNC;
    }
    hold_send(13);
}

bool reset_whole() {
    const wifi::SYNC_RESET_AREA& r = gp_MatchInfo->reset;
    // The set is whole with 22 player marks, the ball and the match record. The order of arrival
    // doesn't matter, and a repeated record merely sets its mark again.
    for (u8 got : r.player_got)
        if (!got) return false;
    return r.ball_got && r.match_got;
}

void step_reset_wait_data() {
    if (reset_whole()) {
        // The ack goes out once, as the phase moves to 15 in the same step. It says that the data
        // has arrived, not that it has been applied.
        conn().SendReliable(wifi::CMD_RESET_ACK, 0, nullptr, 0);
        gp_MatchInfo->phase = 15;
        app_wk.wifi_flag &= ~DESYNC;
    }
    hold_send(14);
}

void step_reset_apply() {
    // The records must be applied before the area is cleared. set_sync_reset puts both consoles at
    // the count the home console sent; if that was 500, the added 60 frames make it 560 and the
    // adjust proposes 570 on both sides. adjust also sets phase 10, so the next step waits for the
    // partner's proposal.
    set_sync_reset();
    clear_reset_area();
    own_block().frame = wifi::FrameAdd(own_block().frame, RESET_FRAMES);
    adjust(RESET_ADJUST);
    hold_send(15);
}

}  // namespace

// ---- The match records' images: pointers into the character pool travel as slot numbers ----

namespace {

struct PTR_FIELD {
    size_t offset;
};

// Where the two records hold pointers to characters.
const PTR_FIELD* mgr_pointers(int* n) {
    // assist_pw holds three pointers in a row, hence the three entries one pointer apart. Sender
    // and receiver both use this table, so a new character pointer in MATCH_MGR has to be added
    // here or it would arrive as a raw address from the other console.
    static const PTR_FIELD k[] = {
        {offsetof(MATCH_MGR, waza) + offsetof(QX_WAZA_DATA, user)},
        {offsetof(MATCH_MGR, waza) + offsetof(QX_WAZA_DATA, target)},
        {offsetof(MATCH_MGR, slow_player)},
        {offsetof(MATCH_MGR, assist_pw)},
        {offsetof(MATCH_MGR, assist_pw) + sizeof(_PWORK*)},
        {offsetof(MATCH_MGR, assist_pw) + 2 * sizeof(_PWORK*)},
    };
    *n = int(sizeof k / sizeof k[0]);
    return k;
}

template <class F>
void info_pointers(F f) {
    // Calls f with the byte offset of each character pointer in MATCH_INFO: eleven shooters, three
    // union partners of the special shot, then three union partners and one head-turn target per
    // player entry. The same walk writes slot numbers when sending and reads them back when
    // applying, so the two sides can't disagree on the list.
    for (int i = 0; i < 11; i++) f(offsetof(MATCH_INFO, shoot_pw) + i * sizeof(_PWORK*));
    for (int i = 0; i < 3; i++)
        f(offsetof(MATCH_INFO, sp_shoot) + offsetof(MI_SP_SHOOT, sp_union_pw) + i * sizeof(_PWORK*));
    for (int p = 0; p < MI_PLAYERS; p++) {
        for (int i = 0; i < 3; i++)
            f(offsetof(MATCH_INFO, union_work) + p * sizeof(MP_UNION_WORK) + offsetof(MP_UNION_WORK, union_pw) +
              i * sizeof(_PWORK*));
        f(offsetof(MATCH_INFO, head_turn) + p * sizeof(UtilityKit::stKubifuriWork) +
          offsetof(UtilityKit::stKubifuriWork, pw));
    }
}

// The record's own, per-console parts: the users' bits and per-user input, the kept scene.
struct LOCAL_AREA {
    size_t offset, size;
};
// apply_image puts these areas back after the image has landed. A new member that belongs to one
// console's own users must be listed here, or a reset would overwrite it with the home console's
// value.
const LOCAL_AREA kInfoLocal[] = {
    {offsetof(MATCH_INFO, user_bit), sizeof(MATCH_INFO::user_bit)},
    {offsetof(MATCH_INFO, user_chg_time), sizeof(MATCH_INFO::user_chg_time)},
    {offsetof(MATCH_INFO, button), sizeof(MATCH_INFO::button)},
    {offsetof(MATCH_INFO, button_time), sizeof(MATCH_INFO::button_time)},
    {offsetof(MATCH_INFO, button_time2), sizeof(MATCH_INFO::button_time2)},
    {offsetof(MATCH_INFO, button_time3), sizeof(MATCH_INFO::button_time3)},
};
const LOCAL_AREA kMgrLocal[] = {
    {offsetof(MATCH_MGR, map_saved), sizeof(MATCH_MGR::map_saved)},
};

u64 to_slot(const void* field) {
    _PWORK* p;
    // The pointer is copied out by bytes because the field is reached through a plain offset.
    // Slots are numbered from 1 so that 0 can stand for no character: pwk + 5 travels as 6. A null
    // pointer, or one outside the 96 entries, becomes 0.
    std::memcpy(&p, field, sizeof p);
    if (p < pwk || p >= pwk + 96) return 0;
    return u64(p - pwk) + 1;
}

void from_slot(void* field, const void* image) {
    u64 v;
    std::memcpy(&v, image, sizeof v);
    // The reverse of to_slot: 6 gives &pwk[5]. Zero or a number above 96 gives null, so a received
    // value can't point outside the pool.
    _PWORK* p = v >= 1 && v <= 96 ? &pwk[v - 1] : nullptr;
    std::memcpy(field, &p, sizeof p);
}

void image_of(u8* out, const void* rec, size_t size, const PTR_FIELD* ptrs, int n) {
    // The record is copied whole and its pointer fields are then overwritten with slot numbers. A
    // slot number is eight bytes and lands on the pointer itself, so pointers must be eight bytes
    // wide or the neighbouring member would be hit.
    std::memcpy(out, rec, size);
    for (int i = 0; i < n; i++) {
        const u64 v = to_slot(static_cast<const u8*>(rec) + ptrs[i].offset);
        std::memcpy(out + ptrs[i].offset, &v, sizeof v);
    }
}

// Kept areas are copied back after the image lands.
template <size_t N>
void apply_image(u8* rec, const u8* image, size_t size, const LOCAL_AREA (&local)[N]) {
    // Large enough for the bigger of the two records and static to keep it off the stack, so this
    // function must not be entered again while it runs. Afterwards the record's pointer fields
    // still hold slot numbers; the caller has to run from_slot over them before they are used.
    static u8 saved[sizeof(MATCH_INFO) > sizeof(MATCH_MGR) ? sizeof(MATCH_INFO) : sizeof(MATCH_MGR)];
    std::memcpy(saved, rec, size);
    std::memcpy(rec, image, size);
    for (const LOCAL_AREA& a : local) std::memcpy(rec + a.offset, saved + a.offset, a.size);
}

}  // namespace

// The head is two big-endian words and four bytes, 4 + 4 + 4 = 12, and then come raw images of the
// two match records. Those images are native memory, so both consoles must have the same layout
// and byte order for MATCH_MGR and MATCH_INFO.
struct wifi::SEND_RESET_MATCH {
    be<s32> frame;
    be<s32> clock;
    u8 restart_team;
    u8 state;
    u8 ball_state;
    u8 zero;
    u8 mgr[sizeof(MATCH_MGR)];
    u8 info[sizeof(MATCH_INFO)];
};
static_assert(offsetof(wifi::SEND_RESET_MATCH, mgr) == MATCH_HEAD);
static_assert(sizeof(wifi::SEND_RESET_MATCH) <= (wifi::PIECE_MAX - 1) * wifi::PIECE_BYTES);

u32 wifi::ResetMatchSize() { return u32(sizeof(wifi::SEND_RESET_MATCH)); }

void send_sync_reset_match() {
    auto* r = reinterpret_cast<wifi::SEND_RESET_MATCH*>(gp_MatchInfo->reset.match);
    std::memset(r, 0, sizeof *r);
    // The relative count is sent rather than the raw frame, since the raw counters differ between
    // the consoles. The receiver adds it to its own top frame.
    r->frame = sync_count();
    r->clock = s32(match_mgr.count);
    r->restart_team = match_mgr.setplay_team;
    r->state = u8(match_mgr.state);
    r->ball_state = u8(match_info.mi_state);
    int n = 0;
    const PTR_FIELD* mp = mgr_pointers(&n);
    image_of(r->mgr, &match_mgr, sizeof match_mgr, mp, n);
    std::memcpy(r->info, &match_info, sizeof match_info);
    // Reads the pointers from the live record and writes their slot numbers over the raw addresses
    // just copied into the image.
    info_pointers([&](size_t off) {
        const u64 v = to_slot(reinterpret_cast<const u8*>(&match_info) + off);
        std::memcpy(r->info + off, &v, sizeof v);
    });
    // The receiver keeps its own copy of this area, so the sender's is blanked in the image.
    for (const LOCAL_AREA& a : kMgrLocal) std::memset(r->mgr + a.offset, 0, a.size);
    wifi::DIVISION_DESC desc{};
    desc.inner.kind = wifi::KIND_RELIABLE;
    desc.inner.aid = 0xFF;
    desc.inner.command = wifi::CMD_RESET_MATCH;
    desc.inner.sub = 0;
    desc.inner.length = s32(sizeof *r);
    // The descriptor names the record by address instead of holding it. The record lies in
    // reset.match, which outlives this call and stays untouched through phase 13.
    desc.data = r;
    conn().SendReliable(wifi::CMD_DIVISION, 0, &desc, s32(sizeof desc));
}

void reset_reset_player(const wifi::SEND_RESET_PLAYER* r) {
    _PWORK* p = get_pw(r->team, r->member);
    if (p == nullptr) return;
    // Running specials, charged power and union shots are ended before the record's values go in,
    // so that the record has the last word on flag, position and area.
    MP_endHeroTime(p);
    MP_endOffSpTime(p, 0);
    MP_endDefSpTime(p, 0);
    MP_endGkSpTime(p, 0);
    MP_resetShootPower(p);
    MP_resetCorvPower(p);
    MP_endUnionShoot(p);
    p->flag = r->flag;
    std::memcpy(p->pos, r->pos, sizeof p->pos);
    std::memcpy(p->mvec, r->mvec, sizeof p->mvec);
    p->dir = r->dir;
    // The first four bytes (team, member, global index, controlling user) stay this console's.
    std::memcpy(p->user_area + 4, r->area + 4, sizeof r->area - 4);
    p->act = 0;
    pw_ini_anm(p, RESET_ANIM, 0);
    if (_PDISP* d = pw_get_pdisp(p))
        if (_PANM* a = d->anm) a->flag = u16((a->flag | 0x8000) & ~(0x2000 | 0x2 | 0x1));
}

void set_sync_reset() {
    wifi::SYNC_RESET_AREA& area = gp_MatchInfo->reset;
    // Runs on both consoles with the same records, and the order of the calls is part of the
    // result: random numbers and AI first, then players, ball and match records, and last the
    // restart, which reads what the earlier steps restored.
    MatchRandomInit();
    InitAIWork();
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 11; k++) reset_reset_player(&area.player[t][k]);
    // The ball work is set up afresh before the received values are written, or it could undo
    // them. Of the ball's area just the first six bytes are taken over.
    bctrl_work_reinit();
    if (_PWORK* b = bctrl.pw) {
        b->flag = area.ball.flag;
        std::memcpy(b->pos, area.ball.pos, sizeof b->pos);
        std::memcpy(b->mvec, area.ball.mvec, sizeof b->mvec);
        std::memcpy(b->user_area, area.ball.area, 4);
        b->user_area[4] = area.ball.area[4];
        b->user_area[5] = area.ball.area[5];
        const f32 rest[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // a rotation is four words: the unturned one
        bctrl_set_pos(b->pos, rest, false);
    }
    const auto* r = reinterpret_cast<const wifi::SEND_RESET_MATCH*>(area.match);
    // Own top frame plus the home console's count gives both consoles the same relative frame:
    // with a top of 46 and a sent count of 500 the raw frame becomes 546.
    own_block().frame = wifi::FrameAdd(gp_MatchInfo->top_frame, s32(r->frame));
    apply_image(reinterpret_cast<u8*>(&match_mgr), r->mgr, sizeof match_mgr, kMgrLocal);
    int n = 0;
    const PTR_FIELD* mp = mgr_pointers(&n);
    // Slot numbers are read from the received image and not from match_mgr, and are turned back
    // into this console's own pointers.
    for (int i = 0; i < n; i++) from_slot(reinterpret_cast<u8*>(&match_mgr) + mp[i].offset, r->mgr + mp[i].offset);
    apply_image(reinterpret_cast<u8*>(&match_info), r->info, sizeof match_info, kInfoLocal);
    info_pointers([&](size_t off) { from_slot(reinterpret_cast<u8*>(&match_info) + off, r->info + off); });
    f32 ball[3] = {0.0f, 0.0f, 0.0f};
    if (bctrl.pw) std::memcpy(ball, bctrl.pw->pos, sizeof ball);
    // The restart is requested after the images have landed, as they would otherwise overwrite the
    // state it sets. off_tm likewise comes from the restored record, and sel_near works with the
    // restored player positions, so both consoles pick the same players.
    MM_reqStateF(MM_STATE_RESYNC, r->restart_team, ball, true, 0.0f, false);
    MM_setStateF(MM_STATE(0));
    const u8 t = match_info.off_tm;
    const u8 own = sel_near(ball, t, 0);
    const u8 other = sel_near(ball, u8(t ^ 1), 0);
    MI_setInformationF(MI_STATE(1), t, own, other, own, true, false);
}

// ---- The sync step and its switches ----

void exec_sync_frame() {
    if (!wifi_sync_live()) {
        wifi_standin_note("exec_sync_frame");
        WIFI_STANDIN& w = wifi_standin();
        // Without a live link just the timer is kept: it grows by the frame step while the partner
        // is silent and otherwise returns to 0.
        w.frame_timer = w.partner_silent ? w.frame_timer + klvwk.frame_step : 0;
        return;
    }
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    // A reset asked for by the partner is taken up here, at the start of a step, so the phase
    // doesn't change under a step already running.
    if (I->next_phase != -1) {
        I->phase = I->next_phase;
        I->next_phase = -1;
    }
    switch (I->phase) {
    case 0: advance(0); break;
    case 1:
        I->phase = 2;
        // The home console's frame at the moment of the request becomes its zero point.
        // on_sync_ans later measures the round trip from it.
        I->top_frame = own_block().frame;
        I->peer_top_frame = 0;
        I->retry = 0;
        send12(wifi::CMD_SYNC_REQ, own_block().frame, 0, 0);
        advance(1);
        break;
    case 2:
    case 6:
    case 7: count(I->phase); break;
    case 3:
        // Reached when the partner refused the request. retry was set to 0 in phase 1, so it drops
        // to -1 at once and the next step sends a new request.
        if (--I->retry <= 0) I->phase = 1;
        advance(3);
        break;
    case 4:
    case 8: {
        // adjust overwrites the phase with 10, so the phase being handled is kept for frame_state.
        const s8 was = I->phase;
        adjust(START_ADJUST);
        hold_send(was);
        break;
    }
    case 5:
        I->phase = 6;
        I->top_frame = own_block().frame;
        I->peer_top_frame = 0;
        advance(5);
        break;
    case 9: step_run(); break;
    case 10: step_adjust_wait(); break;
    case 11: step_adjust_count(); break;
    case 12: step_reset_send(); break;
    case 13: step_reset_wait_ack(); break;
    case 14: step_reset_wait_data(); break;
    case 15: step_reset_apply(); break;
    default: advance(I->phase); break;
    }
}

void set_sync_start(bool on) {
    if (!wifi_sync_live()) return;
    if (on) {
        // Switching on a check that is already on changes nothing, so a handshake under way isn't
        // restarted. The phase must be set after clear_start_fields, which zeroes it: 1 makes the
        // home console ask, 5 makes the other one wait to be asked.
        if (app_wk.wifi_flag & SYNC_CHECK) return;
        app_wk.wifi_flag |= SYNC_CHECK;
        cprintf("WFF_SYNC_CHECK on [%s,%d]\n", __FILE__, __LINE__);
        clear_start_fields();
        gp_MatchInfo->phase = home() ? 1 : 5;
    } else {
        if (!(app_wk.wifi_flag & SYNC_CHECK)) return;
        app_wk.wifi_flag &= ~(SYNC_CHECK | DESYNC);
        cprintf("WFF_SYNC_CHECK off [%s,%d]\n", __FILE__, __LINE__);
        clear_start_fields();
    }
}

void set_sync_adjust(long frames) {
    // Ignored during a reset, which ends with an adjust of its own; a second one would replace the
    // phase the reset is in.
    if (!wifi_sync_live() || check_sync_reset()) return;
    adjust(s32(frames));
}

// ---- The lock-step's commands ----

namespace {

void on_sync_req(const u8* d) {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    const s32 f0 = s32(get_be32(d));
    const s32 g = own_block().frame;
    // The guest accepts in phase 6 alone and answers with its frame and a 0. The top frame it
    // notes here is provisional until CMD_SYNC_END corrects it. In other phases it answers 1,
    // which sends the home console back to ask again.
    if (I->phase == 6) {
        peer_block().frame = f0;
        I->peer_top_frame = f0;
        I->phase = 7;
        I->top_frame = g;
        cprintf("SYNC GUEST RECEIVE [HOST:%d GUEST:%d]\n", int(f0), int(g));
        send12(wifi::CMD_SYNC_ANS, g, 0, f0);
    } else {
        send12(wifi::CMD_SYNC_ANS, g, 1, f0);
    }
    ResetFrameTimer();
}

void on_sync_ans(const u8* d) {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    if (get_be32(d + 4) != 0) {
        I->phase = 3;
        return;
    }
    const s32 g = s32(get_be32(d));
    // Half the round trip is taken as the time the request needed. If it left at frame 100 and the
    // answer comes at 108, h is 4; a guest that reported 50 was therefore at 46 when the home
    // console stood at 100. That 46 becomes the partner's top frame and is sent back with
    // CMD_SYNC_END.
    const s32 h = wifi::FrameDiff(own_block().frame, I->top_frame) / 2;
    I->phase = 4;
    I->peer_top_frame = wifi::FrameDiff(g, h);
    ResetFrameTimer();
    send12(wifi::CMD_SYNC_END, own_block().frame, I->peer_top_frame, 0);
    cprintf("SYNC HOST RECEIVE [HOST:%d GUEST:%d] Sub[%d]\n", int(own_block().frame), int(g), int(h));
}

void on_sync_end(const u8* d) {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    // The guest takes over the top frame the home console worked out for it. Its partner top is
    // still the frame from the request, so both sides now hold the same pair, 100 and 46 in the
    // example above.
    I->top_frame = s32(get_be32(d + 4));
    I->phase = 8;
    ResetFrameTimer();
    cprintf("SYNC COMP GUEST RECEIVE [HOST:%d GUEST:%d] TOP[HOST:%d GUEST:%d]\n", int(s32(get_be32(d))),
            int(own_block().frame), int(I->peer_top_frame), int(I->top_frame));
}

bool in_reset(s8 phase) { return phase >= 12 && phase <= 15; }
// A reset's records may come before the step that takes up the pending phase.
bool awaiting_reset(const wifi::SYNC_MATCH_INFO* I) { return I->phase == 14 || I->next_phase == 14; }

}  // namespace

void recv_sync_command(const wifi::RECV_DATA_HEADER* h, const u8* d) {
    wifi::SYNC_MATCH_INFO* I = gp_MatchInfo;
    if (I == nullptr || gp_wifi == nullptr) return;
    const s16 cmd = h->command;
    const s32 len = h->length;
    switch (cmd) {
    case wifi::CMD_KEY_RAW: recv_key_data(d); return;
    case wifi::CMD_KEY_RL: {
        // The sub field carries the number of padding bytes, which must come off the length before
        // unpacking. The unpacked data has to be exactly KEY_BYTES long, or the whole message is
        // dropped.
        const s16 pad = h->sub;
        if (pad < 0 || pad > 3 || len - pad <= 0) return wifi_reject(cmd, "pad count outside 0-3");
        u8 raw[wifi::KEY_BYTES];
        if (CXSecureUncompressRL(d, u32(len - pad), raw, sizeof raw) != wifi::KEY_BYTES) {
            eprintf("CXUncompress error!!!");
            return wifi_reject(cmd, "CXUncompress error!!!");
        }
        recv_key_data(raw);
        return;
    }
    case wifi::CMD_SYNC_REQ: on_sync_req(d); return;
    case wifi::CMD_SYNC_ANS:
        // An answer counts while a request is open. A late or repeated one would otherwise shift
        // the top frames of a match already running.
        if (I->phase != 2) return wifi_reject(cmd, "outside phase 2");
        on_sync_ans(d);
        return;
    case wifi::CMD_SYNC_END:
        if (I->phase != 7) return wifi_reject(cmd, "outside phase 7");
        on_sync_end(d);
        return;
    case wifi::CMD_ADJUST: {
        const s32 f = s32(get_be32(d));
        // An honest partner proposes its own count plus a few frames, and cannot lead this console
        // by more than its key ring: a frame beyond would have the match count towards it for good.
        if (f < 1 || s64(f) > s64(sync_count()) + ADJUST_REACH) return wifi_reject(cmd, "adjust frame out of reach");
        // Zero means an empty place, which is why frames below 1 are refused above. The queue
        // holds two proposals; another one arriving before the first is used replaces the second.
        if (I->adjust_queue[0] == 0) I->adjust_queue[0] = f;
        else I->adjust_queue[1] = f;
        return;
    }
    case wifi::CMD_RESET:
        // If both consoles find the desync at once, each is already in phase 12 or 14 and ignores
        // the other's request. The area is cleared now rather than when the phase is taken up,
        // because records that arrive in between would be wiped.
        if (I->phase >= 9 && I->phase <= 11) {
            I->next_phase = home() ? 12 : 14;
            clear_reset_area();
            mark_reset();
        }
        return;
    case wifi::CMD_RESET_PLAYER: {
        if (!awaiting_reset(I)) return wifi_reject(cmd, "outside phase 14");
        const auto* r = reinterpret_cast<const wifi::SEND_RESET_PLAYER*>(d);
        if (r->team > 1 || r->member > 10) return wifi_reject(cmd, "team above 1 or member above 10");
        std::memcpy(&I->reset.player[r->team][r->member], r, sizeof *r);
        // Marks run by team and then member, so team 1, member 3 sets entry 14 of 22. The range
        // check above keeps both this index and the record's place inside their arrays.
        I->reset.player_got[r->team * 11 + r->member] = 1;
        return;
    }
    case wifi::CMD_RESET_BALL:
        if (!awaiting_reset(I)) return wifi_reject(cmd, "outside phase 14");
        std::memcpy(&I->reset.ball, d, sizeof I->reset.ball);
        I->reset.ball_got = 1;
        return;
    case wifi::CMD_RESET_MATCH:
        if (!awaiting_reset(I)) return wifi_reject(cmd, "outside phase 14");
        std::memcpy(I->reset.match, d, wifi::ResetMatchSize());
        I->reset.match_got = 1;
        return;
    case wifi::CMD_RESET_ACK:
        // An ack outside the reset phases is ignored, so a late one can't mark a reset that isn't
        // running.
        if (in_reset(I->phase)) I->reset.acked = 1;
        return;
    default: return;
    }
}
