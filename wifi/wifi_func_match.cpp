// The online menus' matching: the search for an opponent and the settings both consoles exchange,
// the friends' status as the menus show it, and the team each side sends the other.
#include <cstdio>
#include <cstring>

#include "app/pad_mem.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/PlayerDef.h"
#include "menu/MenuMemberChange.h"
#include "menu/MenuTeamSelectQX.h"
#include "platform/endian.h"
#include "wifi/wifi.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

// ---- Friends as the menus show them ----

int wifi_func_get_friendstatus(int slot) {
    if (!gp_wifi) return slot >= 0 && slot < 32 ? wifi_standin().friend_status[slot] : 0;
    switch (gp_wifi->roster.GetFriendStat(slot)) {
    case 0: return FRIEND_MENU_ONLINE;
    case 1: return FRIEND_MENU_WAITING;
    case 2: return FRIEND_MENU_PLAYING;
    // Four roster states fold into one menu state, so a caller cannot tell from the result which
    // of 3 to 6 the friend is in.
    case 3: case 4: case 5: case 6: return FRIEND_MENU_BUSY;
    case -2: return FRIEND_MENU_INVITES;
    case -3: return FRIEND_MENU_WITHDRAWN;
    case -5: return FRIEND_MENU_NOT_MUTUAL;
    default: return FRIEND_MENU_NONE;
    }
}

u64 wifi_func_get_friendcode() { return SavedataSys()->online.my_code; }

// The result points into the live save data, not at a copy, so later changes to the friend list
// show through it. A slot outside 0 to 31 gives nullptr, which the face and name getters below
// pass on as -1 and nullptr.
const USER_SVDT_FRIEND* wifi_func_get_friendstructdata(int slot) {
    if (slot < 0 || slot >= 32) return nullptr;
    return &SavedataSys()->online.friends[slot];
}

int wifi_func_get_friendsface(int slot) {
    const USER_SVDT_FRIEND* f = wifi_func_get_friendstructdata(slot);
    // The cast sign-extends the stored byte: 0xFF comes back as -1, the same value a bad slot
    // gives.
    return f ? s8(f->face) : -1;
}

const char* wifi_func_get_friendsname(int slot) {
    const USER_SVDT_FRIEND* f = wifi_func_get_friendstructdata(slot);
    return f ? f->nickname : nullptr;
}

// Without the online manager the roster cannot be changed.
int wifi_func_set_friendcode(int slot, u64 code) { return gp_wifi ? gp_wifi->roster.AddFriend(slot, code) : -3; }

int wifi_func_del_friendcode(int slot) { return gp_wifi ? gp_wifi->roster.DelFriend(slot) : 0; }

namespace {
// A bad slot and an empty entry both come out as 0, so callers need a single test for "no friend
// here".
u64 friend_code(int slot) {
    const USER_SVDT_FRIEND* f = wifi_func_get_friendstructdata(slot);
    return f ? u64(f->code) : 0;
}
// Rebuilds the target code from bytes 64 to 71 of a status record, highest byte first, the order
// make_status writes them in. Six zero bytes followed by 01 02 give 0x0102, or 258.
u64 status_target(const u8* rec) {
    u64 v = 0;
    for (int i = 0; i < 8; i++) v = (v << 8) | rec[64 + i];
    return v;
}
}  // namespace

// Looks at the player's own status record, not the friend's: the answer is 1 while that record
// carries the withdrawn mark in byte 74 and names this friend as its target. Once the status is
// replaced by a plain one, the answer falls back to 0.
int wifi_func_chk_refuse(int slot) {
    if (!gp_wifi || friend_code(slot) == 0) return 0;
    return gp_wifi->status[74] != 0 && status_target(gp_wifi->status) == friend_code(slot) ? 1 : 0;
}

void wifi_func_cancel_invite(int slot) {
    if (!gp_wifi) return wifi_standin_note("wifi_func_cancel_invite");
    // The withdrawal stands for 3600 frames; CManager::Loop1 counts them down and then publishes a
    // status without target or mark.
    wifi_change_status(friend_code(slot), true, 3600);
}

// ---- The search and the settings exchange ----

namespace {

// Waits are counted in frame_step units, 32 to a frame, so 60 * 32 = 1920. A longer step uses the
// wait up in fewer calls.
constexpr s32 MATCHED_WAIT = 1920;   // 60 frames after the match is full
constexpr s32 SETTING_WAIT = 960;    // 30 frames once the peer's user record came

bool error_pending() { return wifi::CError::Inst()->IsError(); }

// Closing may take more than one frame: busy (1 or 3) until it is done, then `code`.
int close_with(int busy, int code) { return gp_wifi->match.CloseConnection() == 0 ? busy : code; }

// Without this rule flag the search is for one chosen friend, and the friend's status then also
// decides when the wait ends.
bool open_search() { return (match_setting.rule_flags & MS_RULE_ONLINE) != 0; }

}  // namespace

// Runs the search as a state machine that moves at most one state a call. A positive start begins
// again, a negative one closes the connection, and 0 carries on. Results: 1 searching, 2 waiting
// for or holding the match, 3 exchanging settings, 0 finished, and -1 to -3 for failure.
int wifi_func_matching(int start) {
    // Progress lives in these statics between calls. 99 is the idle state and lands in the default
    // case, so the finishing 0 is reported once and later calls give 2.
    static int func_no = 99;
    static s32 wait_cnt = 0;
    static int init_typ = 0;
    if (!gp_wifi) return -1;
    wifi::CMatch& m = gp_wifi->match;
    if (start > 0) {
        init_typ = start;
        // Start 3 enters at the settings exchange and keeps the connection and the settings
        // already held; other positive values begin a new search.
        func_no = start == 3 ? 4 : 0;
        if (start != 3) {
            // wifi_func_matching_end adds its bits to the flags it finds, so a new search has to
            // begin with them at zero.
            std::memset(NetworkSetting(), 0, sizeof(wifi::NETWORK_SETTING));
            clear_setting();
            clear_user_mode(-2);
        }
    } else if (start < 0) {
        m.CloseConnection();
        return -1;
    }
    // A pending error is reported before the state is looked at, so no state advances while it
    // stands.
    if (error_pending()) return -1;
    switch (func_no) {
    case 0: {
        int type = 0, friend_index = 0;
        if (open_search()) {
            const int t = s8(match_setting.online[MS_ONLINE_MATCH_TYPE]);
            // Types other than 1 and 2 become 0: a stored 3 or 0xFF searches as type 0. Type 3 is
            // kept for the friend search below.
            type = t == 1 || t == 2 ? t : 0;
        } else {
            type = 3;
            friend_index = s8(match_setting.online[MS_ONLINE_FRIEND_SLOT]);
            gp_wifi->roster.UpdateRequest();
        }
        m.StartMatch(type, friend_index);
        func_no = 1;
        return 1;
    }
    case 1: {
        if (m.GetMatchStatus() == 4) {
            wifi::MATCH_GAME_INFO::mHomeID = 0;
            MySideInit();
            // The side is fixed once the match is full and is stored here because the team
            // exchange reads it later, both to pick the team to send and to find the opponent's.
            match_setting.online[MS_ONLINE_OWN_SIDE] = u8(s8(MySide()));
            func_no = 2;
            return 2;
        }
        if (m.thread_state == 1) return 1;
        // Once connected with the friend, its status shows this very match (playing, no target):
        // only the match filling up or failing ends the wait then.
        if (open_search() || m.GetMatchStatus() == 3) return 2;
        const int friend_status = wifi_func_get_friendstatus(s8(match_setting.online[MS_ONLINE_FRIEND_SLOT]));
        if (friend_status == FRIEND_MENU_WAITING || friend_status == FRIEND_MENU_INVITES) return 2;
        // Each reason has its own code: -3 withdrawn, -2 not mutual, -1 for the rest. The state
        // stays at 1 while closing is busy, so the next call comes back here and tries the close
        // again.
        if (friend_status == FRIEND_MENU_WITHDRAWN) return close_with(1, -3);
        if (friend_status == FRIEND_MENU_NOT_MUTUAL) return close_with(1, -2);
        return close_with(1, -1);
    }
    case 2:
        wait_cnt = MATCHED_WAIT;
        func_no = 3;
        return 2;
    case 3:
        // With a step of 32 the count goes from 1920 to 0 on the 60th call, and that call moves
        // on.
        wait_cnt -= klvwk.frame_step;
        if (wait_cnt > 0) return 2;
        // Start 2 wants the match alone: it ends here with the connection still up, and a later
        // call with start 3 can go on to the settings.
        if (init_typ == 2) {
            func_no = 99;
            return 0;
        }
        func_no = 4;
        return 2;
    case 4:
        // The own settings go out once, on the single call spent in this state; the states after
        // it just wait for the peer.
        wifi_func_matching_end();
        func_no = 5;
        return 2;
    case 5:
        // This wait has no deadline of its own. It ends when the peer's user record is there, or
        // through a pending error or a negative start, both handled above.
        if (check_user_info(-1)) {
            wait_cnt = SETTING_WAIT;
            func_no = 6;
        }
        return 3;
    case 6:
        // For these 30 frames neither the connection nor the peer's settings are looked at.
        if (wait_cnt > 0) {
            wait_cnt -= klvwk.frame_step;
            return 3;
        }
        // The connection is tested before the settings, so a peer that has left gives a failure
        // even if its settings had already come.
        if (ConnectNum() < 2) return close_with(3, -1);
        if (check_setting(-2)) {
            set_match_setting();
            wifi_func_clear_opponent_greeting();
            // Drops any team block left from before, so that wifi_func_get_match_setting waits for
            // one from this opponent.
            g_RivalSideRenewFlag = 0;
            func_no = 99;
            return 0;
        }
        return 3;
    default:
        return 2;
    }
}

namespace {
// Input delay in frames from the opponent's average round trip.
s16 input_delay(s32 rtt_ms) { return rtt_ms < 300 ? 5 : rtt_ms >= 600 ? 9 : 7; }
}  // namespace

// The own settings: the controllers that play, the team (a team of the player's own as its whole
// record), the input delay and the stadium; then the user record and the settings go out.
void wifi_func_matching_end() {
    if (!gp_wifi) {
        wifi_standin_note("wifi_func_matching_end");
        wifi_matching_standin().selected_team = MenuTeamSelectQX_GetSelectedTeamID(0);
        return;
    }
    wifi::NETWORK_SETTING& s = *NetworkSetting();
    // The bits are gathered in a local and stored together after the fields are filled, and bits
    // already set are kept.
    s32 flags = s.flags;
    for (int k = 0; k < MS_CONTROLLERS; k++) {
        const int side = MatchSetting_GetSide(k);
        // A controller counts as playing when it is on side 0 or 1; any other side value marks it
        // as not playing.
        s.pad[k] = side == 0 || side == 1 ? 1 : 0;
    }
    flags |= 0x1;
    const int team = MenuTeamSelectQX_GetSelectedTeamID(0);
    s.team_id = team;
    if (team == 0) MenuTeamSelectQX_Result_GetOrgData(0, &s.rim);
    flags |= 0x4;
    cprintf("set teamid 1 [%d]\n", team);
    const wifi::CMatch& m = gp_wifi->match;
    // With two consoles, own_aid ^ 1 is the other one: 0 gives 1 and 1 gives 0. A round trip of
    // 299 ms gives a delay of 5, 300 to 599 gives 7, and 600 gives 9.
    s.delay = input_delay(m.user_info[m.own_aid ^ 1].rtt_avg);
    flags |= 0x2;
    s.stadium = s16(MatchSetting_GetStadiumID());
    flags |= 0x8;
    s.flags = flags;
    // The user record leaves first, as the receiving side waits for it in state 5 before it looks
    // for the settings in state 6.
    send_user_info();
    set_mysetting();
    send_mysetting();
}

// ---- The team each side sends the other ----

namespace {

// Team block fields (big-endian); `local` bytes of each player record never travel.
enum : int {
    // Both consoles must agree on these offsets, and each field has to end before the next begins.
    // The name has 32 bytes, 17 to 48; the item uses have room for 32 entries of 8 bytes, 116 to
    // 371; the spent items have room for 8 halfwords, 374 to 389.
    TB_TEAM_ID = 0, TB_BASE_TEAM = 1, TB_FORMATION = 2, TB_UNIFORM = 3, TB_COACH = 4, TB_MANAGER = 6,
    TB_KEYMAN = 8, TB_POINT_BONUS = 12, TB_VARIANT = 16, TB_NAME = 17, TB_ITEM_NUM = 49, TB_ITEM_SAVED = 81,
    TB_USE_LIMIT = 113, TB_USE_COUNT = 114, TB_ITEM_USE = 116, TB_ITEM_USE_SIZE = 8, TB_SPENT_COUNT = 372,
    TB_SPENT = 374, TB_ITEM_FLAGS = 390, TB_SAVED_TEAM = 391,
};
// Offsets within one player record. The 16 moves fill 32 to 63 as halfwords and the 17 saved moves
// fill 138 to 171. The eight bytes at TP_LOCAL are skipped by both write_player and read_player.
enum : int {
    TP_ID = 0, TP_NUMBER = 2, TP_POSITION = 4, TP_PARAM_ROW = 8, TP_AWAKE = 12, TP_FLAGS = 16, TP_ENTRY = 20,
    TP_FACE = 24, TP_FACE2 = 28, TP_WAZA = 32, TP_UNION = 64, TP_PARAM_BASE = 66, TP_PARAM_EXT = 80,
    TP_LOCAL = 88, TP_ITEM_DELTA = 96, TP_KEYMAN_DELTA = 102, TP_GP = 108, TP_VELKOR = 110, TP_PARAM = 112,
    TP_ITEM_FLAGS = 118, TP_AWAKE_BONUS = 120, TP_KIZUNA = 122, TP_WAZA_SAVED = 138,
};
// Stops the build if the last team field would run into the player records or the saved moves, 17
// * 2 = 34 bytes, would run past the end of a record.
static_assert(TB_SAVED_TEAM < TEAM_BLOCK_PLAYERS && TP_WAZA_SAVED + 34 <= TEAM_BLOCK_PLAYER);

// Stores values at fixed offsets, big-endian, keeping the low bits: -1 stored by b becomes 0xFF.
// There are no bounds checks, so offsets have to come from the tables above.
struct Writer {
    u8* p;
    void b(int at, s32 v) { p[at] = u8(v); }
    void h(int at, s32 v) { put_be16(p + at, u16(v)); }
    void w(int at, s32 v) { put_be32(p + at, u32(v)); }
    void bytes(int at, const void* src, int n) { std::memcpy(p + at, src, size_t(n)); }
};
// The counterpart of Writer. sb, h and w give signed values, so a stored 0xFF reads as -1 through
// sb but as 255 through ub; the reader must pick the one that fits the field.
struct Reader {
    const u8* p;
    s8 sb(int at) const { return s8(p[at]); }
    u8 ub(int at) const { return p[at]; }
    s16 h(int at) const { return s16(get_be16(p + at)); }
    s32 w(int at) const { return s32(get_be32(p + at)); }
    void bytes(int at, void* dst, int n) const { std::memcpy(dst, p + at, size_t(n)); }
};

// Has to stay in step with read_player: a field added or moved in one needs the same change in the
// other.
void write_player(const MATCH_SETTING_PLAYER& pl, Writer o) {
    o.h(TP_ID, pl.ply_id);
    o.h(TP_NUMBER, pl.number);
    o.w(TP_POSITION, pl.position);
    o.w(TP_PARAM_ROW, pl.param_row);
    o.w(TP_AWAKE, pl.awake_level);
    o.w(TP_FLAGS, s32(pl.flags));
    o.w(TP_ENTRY, pl.entry_w20);
    o.w(TP_FACE, pl.face_tex);
    o.w(TP_FACE2, pl.face_tex2);
    // The 4 by 4 table goes out row by row: i = 6 is waza[1][2], stored at 32 + 12 = 44.
    for (int i = 0; i < 16; i++) o.h(TP_WAZA + 2 * i, pl.waza[i / 4][i % 4]);
    o.h(TP_UNION, pl.union_waza);
    o.bytes(TP_PARAM_BASE, pl.param_base, 14);
    o.bytes(TP_PARAM_EXT, pl.param_ext, 3);
    o.bytes(TP_ITEM_DELTA, pl.item_delta, 6);
    o.bytes(TP_KEYMAN_DELTA, pl.keyman_delta, 6);
    o.h(TP_GP, pl.gp);
    o.h(TP_VELKOR, pl.velkor_point);
    o.bytes(TP_PARAM, pl.param, 6);
    o.b(TP_ITEM_FLAGS, pl.item_flags);
    o.h(TP_AWAKE_BONUS, pl.awake_bonus);
    o.bytes(TP_KIZUNA, pl.kizuna, 16);
    for (int i = 0; i < 17; i++) o.h(TP_WAZA_SAVED + 2 * i, pl.waza_saved[i]);
}

// The local bytes (the prepared fused forms) stay as they are.
void read_player(Reader in, MATCH_SETTING_PLAYER* pl) {
    pl->ply_id = in.h(TP_ID);
    pl->number = in.h(TP_NUMBER);
    pl->position = in.w(TP_POSITION);
    pl->param_row = in.w(TP_PARAM_ROW);
    pl->awake_level = in.w(TP_AWAKE);
    pl->flags = u32(in.w(TP_FLAGS));
    pl->entry_w20 = in.w(TP_ENTRY);
    pl->face_tex = in.w(TP_FACE);
    pl->face_tex2 = in.w(TP_FACE2);
    for (int i = 0; i < 16; i++) pl->waza[i / 4][i % 4] = in.h(TP_WAZA + 2 * i);
    pl->union_waza = in.h(TP_UNION);
    in.bytes(TP_PARAM_BASE, pl->param_base, 14);
    in.bytes(TP_PARAM_EXT, pl->param_ext, 3);
    in.bytes(TP_ITEM_DELTA, pl->item_delta, 6);
    in.bytes(TP_KEYMAN_DELTA, pl->keyman_delta, 6);
    pl->gp = in.h(TP_GP);
    pl->velkor_point = in.h(TP_VELKOR);
    in.bytes(TP_PARAM, pl->param, 6);
    pl->item_flags = in.ub(TP_ITEM_FLAGS);
    pl->awake_bonus = in.h(TP_AWAKE_BONUS);
    in.bytes(TP_KIZUNA, pl->kizuna, 16);
    for (int i = 0; i < 17; i++) pl->waza_saved[i] = in.h(TP_WAZA_SAVED + 2 * i);
}

// A special move id: none (0 or below) or one of the move table's.
bool move_ok(s32 id) { return id <= 0 || id < app_wk.waza_tbl2_num; }
// The master's own model id passes even when it lies outside the model table; any other id must be
// an index into it.
bool model_ok(s32 id, s32 master) { return id == master || (id >= 0 && id < app_wk.mdl_num); }
// Face labels come with the player: the master's own, or none.
bool face_ok(s32 label, const PLAYER_DEF& master) {
    return label == 0 || label == s32(master.face_tex) || label == s32(master.face_tex2);
}
// The range is tested before the lookup, and the record found must carry the same id, so an entry
// that is blank or belongs to another player gives nullptr.
const PLAYER_DEF* master_of(s32 id) {
    const PLAYER_DEF* m = id > 0 && id <= PLYDEF_ID_MAX ? GetPlayerDefMaster(id) : nullptr;
    return m != nullptr && s32(m->ply_id) == id ? m : nullptr;
}

bool player_record_ok(Reader in) {
    const s32 id = in.h(TP_ID);
    // Id 0 marks an empty place in the team, which has no master to compare with.
    if (id == 0) return true;
    const PLAYER_DEF* m = master_of(id);
    if (m == nullptr || !face_ok(in.w(TP_FACE), *m) || !face_ok(in.w(TP_FACE2), *m)) return false;
    for (int i = 0; i < 16; i++)
        if (!move_ok(in.h(TP_WAZA + 2 * i))) return false;
    for (int i = 0; i < 17; i++)
        if (!move_ok(in.h(TP_WAZA_SAVED + 2 * i))) return false;
    return move_ok(in.h(TP_UNION));
}

// Compares a full definition with the master of the same id: the body type must match, and faces
// and models must be the master's or, for models, lie in the table. Id 0 has no master and fails
// here, so the caller skips empty places first.
bool definition_ok(const PLAYER_DEF& d) {
    const PLAYER_DEF* m = master_of(d.ply_id);
    if (m == nullptr || !face_ok(d.face_tex, *m) || !face_ok(d.face_tex2, *m)) return false;
    if (s32(d.body_type) != s32(m->body_type) || s32(d.team_id) < 0 || s32(d.team_id) >= TEAM_NUM) return false;
    for (int i = 0; i < 3; i++)
        if (!model_ok(d.face_mdl[i], m->face_mdl[i])) return false;
    if (!model_ok(d.body_mdl, m->body_mdl) || !model_ok(d.body_mdl2, m->body_mdl2)) return false;
    for (int i = 0; i < 16; i++)
        if (!move_ok(d.waza[i / 4][i % 4])) return false;
    return move_ok(d.union_waza);
}

// Returns a short text for the log at the first failed check, or nullptr when the payload passes.
// It reads the raw bytes and changes no match data.
const char* rival_side_fault(const u8* payload) {
    const Reader in{payload};
    const s8 team = in.sb(TB_TEAM_ID), base = in.sb(TB_BASE_TEAM);
    if (team < 0 || team >= TEAM_NUM || base < 0 || base >= TEAM_NUM) return "team id";
    if (in.ub(TB_UNIFORM) > 1) return "kit";
    // The count is read as signed, so a byte of 0x80 or more is negative and fails the first half
    // of the test.
    if (in.sb(TB_USE_COUNT) < 0 || in.sb(TB_USE_COUNT) > MS_ITEM_USE_MAX) return "item count";
    if (in.h(TB_SPENT_COUNT) < 0 || in.h(TB_SPENT_COUNT) > MS_ITEM_SPENT_MAX) return "item count";
    for (int k = 0; k < MS_PLAYERS; k++)
        if (!player_record_ok(Reader{payload + TEAM_BLOCK_PLAYERS + TEAM_BLOCK_PLAYER * k})) return "player record";
    for (int k = 0; k < MS_PLAYERS; k++) {
        PLAYER_DEF d;
        // Copied into a local because the definition sits at a byte offset in the payload. It
        // travels as its memory image, so both sides need the same PLAYER_DEF layout.
        std::memcpy(&d, payload + RIVAL_SIDE_DEFS + sizeof(PLAYER_DEF) * k, sizeof d);
        if (s32(d.ply_id) != 0 && !definition_ok(d)) return "player definition";
    }
    return nullptr;
}

// Static, so the pointer placed in the descriptor stays valid after the sending function returns.
// Each send overwrites it.
u8 s_Payload[RIVAL_SIDE_SIZE];

}  // namespace

void TeamBlock_Write(const MATCH_SETTING_TEAM& t, u8* out) {
    // Bytes that no field covers, such as 115 and the last byte of each item use, go out as 0
    // because the whole block is cleared first.
    std::memset(out, 0, TEAM_BLOCK_SIZE);
    Writer o{out};
    o.b(TB_TEAM_ID, t.team_id);
    o.b(TB_BASE_TEAM, t.base_team_id);
    o.b(TB_FORMATION, t.formation);
    o.b(TB_UNIFORM, t.uniform);
    o.h(TB_COACH, t.coach_id);
    o.h(TB_MANAGER, t.manager_id);
    o.h(TB_KEYMAN, t.keyman[0]);
    o.h(TB_KEYMAN + 2, t.keyman[1]);
    o.w(TB_POINT_BONUS, t.team_point_bonus);
    o.b(TB_VARIANT, t.team_variant);
    o.bytes(TB_NAME, t.team_name, MS_TEAM_NAME_LEN);
    o.bytes(TB_ITEM_NUM, t.item_num, MS_ITEM_KINDS);
    o.bytes(TB_ITEM_SAVED, t.item_num_saved, MS_ITEM_KINDS);
    o.b(TB_USE_LIMIT, t.item_use_limit);
    o.b(TB_USE_COUNT, t.item_use_count);
    for (int i = 0; i < MS_ITEM_USE_MAX; i++) {
        // Entry 2 starts at 116 + 16 = 132, with its kind at 132, slot at 134, player id at 136
        // and applied mark at 138.
        const int at = TB_ITEM_USE + TB_ITEM_USE_SIZE * i;
        o.h(at, t.item_use[i].kind);
        o.h(at + 2, t.item_use[i].slot);
        o.h(at + 4, t.item_use[i].ply_id);
        o.b(at + 6, t.item_use[i].applied);
    }
    o.h(TB_SPENT_COUNT, t.item_spent_count);
    for (int i = 0; i < MS_ITEM_SPENT_MAX; i++) o.h(TB_SPENT + 2 * i, t.item_spent[i]);
    o.b(TB_ITEM_FLAGS, t.team_item_flags);
    o.b(TB_SAVED_TEAM, t.saved_team);
    for (int k = 0; k < MS_PLAYERS; k++) write_player(t.player[k], Writer{out + TEAM_BLOCK_PLAYERS + TEAM_BLOCK_PLAYER * k});
}

// Takes over ids and counts as they stand, without range checks of its own; RivalSide_Apply runs
// RivalSide_Check on the payload before calling it.
void TeamBlock_Read(const u8* in, MATCH_SETTING_TEAM* t) {
    const Reader r{in};
    t->team_id = r.sb(TB_TEAM_ID);
    t->base_team_id = r.sb(TB_BASE_TEAM);
    t->formation = r.ub(TB_FORMATION);
    t->uniform = r.ub(TB_UNIFORM);
    t->coach_id = r.h(TB_COACH);
    t->manager_id = r.h(TB_MANAGER);
    t->keyman[0] = r.h(TB_KEYMAN);
    t->keyman[1] = r.h(TB_KEYMAN + 2);
    t->team_point_bonus = r.w(TB_POINT_BONUS);
    t->team_variant = r.sb(TB_VARIANT);
    // The name is shown as text: it ends inside its field.
    r.bytes(TB_NAME, t->team_name, MS_TEAM_NAME_LEN);
    // A name that fills the whole field loses its last byte to the terminator.
    t->team_name[MS_TEAM_NAME_LEN - 1] = 0;
    r.bytes(TB_ITEM_NUM, t->item_num, MS_ITEM_KINDS);
    r.bytes(TB_ITEM_SAVED, t->item_num_saved, MS_ITEM_KINDS);
    t->item_use_limit = r.sb(TB_USE_LIMIT);
    t->item_use_count = r.sb(TB_USE_COUNT);
    for (int i = 0; i < MS_ITEM_USE_MAX; i++) {
        const int at = TB_ITEM_USE + TB_ITEM_USE_SIZE * i;
        t->item_use[i].kind = r.h(at);
        t->item_use[i].slot = r.h(at + 2);
        t->item_use[i].ply_id = r.h(at + 4);
        t->item_use[i].applied = r.ub(at + 6);
    }
    t->item_spent_count = r.h(TB_SPENT_COUNT);
    for (int i = 0; i < MS_ITEM_SPENT_MAX; i++) t->item_spent[i] = r.h(TB_SPENT + 2 * i);
    t->team_item_flags = r.ub(TB_ITEM_FLAGS);
    t->saved_team = r.ub(TB_SAVED_TEAM);
    for (int k = 0; k < MS_PLAYERS; k++) read_player(Reader{in + TEAM_BLOCK_PLAYERS + TEAM_BLOCK_PLAYER * k}, &t->player[k]);
}

bool RivalSide_Check(const u8* payload) {
    const char* fault = rival_side_fault(payload);
    if (fault != nullptr) std::printf("menu team dropped [%s]\n", fault);
    return fault == nullptr;
}

// Lays out three parts: the team block, one 8-byte pair of position and flags per player, and the
// full definitions.
void RivalSide_Build(int side, u8* out) {
    TeamBlock_Write(match_setting.team[side], out);
    const PLAYER_DEF* defs = PlyDefSideList(side);
    for (int k = 0; k < MS_PLAYERS; k++) {
        u8* pair = out + RIVAL_SIDE_PAIRS + 8 * k;
        u8* def = out + RIVAL_SIDE_DEFS + sizeof(PLAYER_DEF) * k;
        // A side without a definition list sends zeros, which the receiver's check reads as empty
        // places.
        if (defs == nullptr) {
            std::memset(pair, 0, 8);
            std::memset(def, 0, sizeof(PLAYER_DEF));
            continue;
        }
        std::memcpy(pair, &defs[k].position, 4);
        std::memcpy(pair + 4, &defs[k].flags, 4);
        std::memcpy(def, &defs[k], sizeof(PLAYER_DEF));
    }
}

int RivalSide_Apply(int side, const u8* payload) {
    // Checked before anything is written, so a refused payload leaves the team and its definitions
    // as they were.
    if (!RivalSide_Check(payload)) return 0;
    MATCH_SETTING_TEAM& team = match_setting.team[side];
    TeamBlock_Read(payload, &team);
    PLAYER_DEF* defs = PlyDefSideList(side);
    const TEAM_DEF* team_def = getTeamDef(team.team_id, 0);
    for (int k = 0; defs != nullptr && k < MS_PLAYERS; k++) {
        PLAYER_DEF& d = defs[k];
        // A definition is replaced just where this side already holds a player; places empty here
        // stay empty.
        if (s32(d.ply_id) == 0) continue;
        std::memcpy(&d, payload + RIVAL_SIDE_DEFS + sizeof(PLAYER_DEF) * k, sizeof d);
        // Runs after the copy because it works on the received position, and with the kit and team
        // id that TeamBlock_Read has just stored.
        SetTeamDefToBody(&d, d.position, team.uniform, team_def);
        set_bodymdl_corvalen(side, &d);
    }
    return 1;
}

void wifi_func_send_match_setting() {
    if (!gp_wifi) {
        wifi_standin_note("wifi_func_send_match_setting");
        wifi_standin().match_setting_sent++;
        return;
    }
    // Any stored side other than 1 counts as side 0; the receiving function below uses the same
    // rule.
    RivalSide_Build(s8(match_setting.online[MS_ONLINE_OWN_SIDE]) == 1 ? 1 : 0, s_Payload);
    wifi::DIVISION_DESC desc{};
    desc.inner.kind = wifi::KIND_MENU;
    desc.inner.aid = 0xFF;
    desc.inner.command = MENU_CMD_TEAM;
    desc.inner.sub = 0;
    desc.inner.length = RIVAL_SIDE_SIZE;
    desc.data = s_Payload;
    gp_wifi->match.SendReliableMenu(wifi::CMD_DIVISION, 0, &desc, 16);
}

// A team that fails its checks counts as not received: the wait goes on until the screens'
// deadlines or the peer's leaving end it.
int wifi_func_get_match_setting() {
    if (!gp_wifi) return wifi_standin().peer_match_setting ? 1 : 0;
    // The flag is 0 with nothing to apply, 1 when a block has arrived and 2 once it is applied. At
    // 2 the block is not applied again, so later changes to the team survive repeated calls.
    if (g_RivalSideRenewFlag == 2) return 1;
    if (g_RivalSideRenewFlag == 1) {
        const int own = s8(match_setting.online[MS_ONLINE_OWN_SIDE]) == 1 ? 1 : 0;
        if (RivalSide_Apply(1 - own, g_RivalSide)) {
            g_RivalSideRenewFlag = 2;
            return 1;
        }
        g_RivalSideRenewFlag = 0;
    }
    // A peer that has left also gives 1, so the result means the wait is over, not that a team was
    // received.
    return ConnectNum() < 2 ? 1 : 0;
}

void wifi_func_clear_match_setting() {
    g_RivalSideRenewFlag = 0;
    if (gp_wifi) return;
    wifi_standin_note("wifi_func_clear_match_setting");
    wifi_standin().peer_match_setting = false;
    wifi_standin().peer_match_standby = false;
}

// The definitions are the last part of the payload and must end exactly at its size, or the length
// sent would not match the layout.
static_assert(RIVAL_SIDE_DEFS + MS_PLAYERS * int(sizeof(PLAYER_DEF)) == RIVAL_SIDE_SIZE);
