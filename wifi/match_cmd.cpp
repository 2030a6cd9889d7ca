// Match commands: the dispatcher of the match channel, the user records and the user-mode barrier,
// the match settings of both users and the match built from them, sides, connection timers, the
// shared seed and the match manager's in-play signals.
#include <cstdio>
#include <cstring>

#include "app/mchg.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_calender.h"
#include "library/wii_debug.h"
#include "match/MatchSetting.h"
#include "match/match.h"
#include "match/matchinfo.h"
#include "match/matchmgr.h"
#include "platform/cx/cx.h"
#include "platform/os/os.h"
#include "wifi/wifi_manager.h"
#include "wifi/wifi_match.h"

namespace wifi {
// This console's own choices: set_mysetting copies them into its user block and send_mysetting
// sends a copy to the partner, so both have to run after the fields and their flags are filled in.
NETWORK_SETTING g_NetworkSetting;
// The AID that plays as side 0: MySideInit compares it with the own AID. CreateMatchInfo puts it
// back to 0 when it allocates a new record, and clear_sync leaves it alone.
s8 MATCH_GAME_INFO::mHomeID = 0;
}  // namespace wifi

namespace {

using wifi::RECV_DATA_HEADER;

constexpr u16 USER_VERSION = 0x0205;
constexpr int USER_INFO_BYTES = 76;
// The four marks a setting can carry: bit 1 the pads, 2 the input delay, 4 the team, 8 the
// stadium. A user's setting is complete when all four are there.
constexpr int SETTING_COMPLETE = 0xF;
constexpr int MATCH_PROGRAM = 3;
constexpr s16 DELAY_MIN = 1, DELAY_MAX = 20;
constexpr s16 STADIUM_MAX = 21;
constexpr int RTT_SAMPLES = 10;
constexpr s16 KEEPALIVE = 320;

// A test or an action on one user. The clearing ones return true, since check_user stops at the
// first false and would leave the users after it untouched.
typedef bool (*USER_PRED)(int aid, wifi::USER_INFO* rec, s32 a, s32 b);

wifi::CMatch* match_conn() { return gp_wifi ? &gp_wifi->match : nullptr; }

// who: an AID alone, -1 the peers, -2 everyone. Users without a record or a connection are
// skipped; nobody selected passes.
bool check_user(USER_PRED pred, signed char who, s32 a, s32 b) {
    if (pred == nullptr) return true;
    for (int aid = 0; aid < 2; aid++) {
        wifi::USER_INFO* rec = UserInfo(aid);
        if (rec == nullptr || rec->connect == 0) continue;
        if (who >= 0 && aid != who) continue;
        // The own record can hold connect -1, so asking for a value above 0 is what leaves this
        // console out of the peers.
        if (who == -1 && rec->connect <= 0) continue;
        // A who below -2 selects nobody and therefore passes. For -2, both connect -1 and values
        // above 0 count.
        if (who < -2 || (who == -2 && rec->connect != -1 && rec->connect <= 0)) continue;
        if (!pred(aid, rec, a, b)) return false;
    }
    return true;
}

bool pred_clear_mode(int, wifi::USER_INFO* rec, s32, s32) {
    rec->mode = 0;
    return true;
}
bool pred_mode(int, wifi::USER_INFO* rec, s32 mode, s32) { return rec->mode == mode; }
// Passes when the user has reached at least the wanted result, with both numbers inside 1000-1100.
// For mode 1010 a record at 1020 passes, while 1005 is too low and 1101 is outside the range.
bool pred_mode_result(int, wifi::USER_INFO* rec, s32 mode, s32) {
    const bool in_a = mode >= 1000 && mode <= 1100;
    const bool in_b = rec->mode >= 1000 && rec->mode <= 1100;
    return in_a && in_b && rec->mode >= mode;
}
// An empty nickname stands for a record whose CMD_USER_INFO has not come yet.
bool pred_info(int, wifi::USER_INFO* rec, s32, s32) { return rec->nickname[0] != 0; }
bool pred_setting(int aid, wifi::USER_INFO*, s32, s32) {
    return (wifi::MatchUserInfo(aid)->setting.flags & SETTING_COMPLETE) == SETTING_COMPLETE;
}
bool pred_clear_setting(int aid, wifi::USER_INFO*, s32, s32) {
    std::memset(&wifi::MatchUserInfo(aid)->setting, 0, sizeof(wifi::NETWORK_SETTING));
    return true;
}

// ---- Receivers ----

void on_ping(wifi::CMatch* m, const RECV_DATA_HEADER* h, const u8* d) {
    // The sender has shown it is alive, so its countdown starts again from the full value.
    m->user_info[h->aid].keepalive = KEEPALIVE;
    // The eight bytes go back unchanged: on_pong takes the word at offset 4 as its own earlier
    // clock reading, so the round trip is measured on one clock and the two consoles' clocks need
    // not agree.
    m->SendUnreliable(wifi::CMD_PONG, s16(get_be32(d + 4)), d, 8);
}

// The average moves by 1/(n+1) of the difference, n at most 10.
void on_pong(wifi::USER_INFO* u, const u8* d) {
    // Only the low 32 bits of the clock travel. The unsigned subtraction stays right across a
    // wrap: sent at 0xFFFFFF00 and back at 0x100 gives 0x200 ticks. The division turns ticks into
    // milliseconds.
    const u32 elapsed = (u32(OSGetTime()) - get_be32(d + 4)) / u32(OS_TIMER_CLOCK / 1000);
    wifi_rtt_sample(u, s32(elapsed));
}

bool nul_in(const char* s, int n) { return std::memchr(s, 0, size_t(n)) != nullptr; }

void on_user_info(wifi::USER_INFO* u, const u8* d) {
    // The caller has already found a NUL in the first 64 bytes, so the copy ends inside the name.
    // The offsets below mirror send_user_info: status at 64, version at 66, a reserved half-word
    // at 68, seed at 70 and rank at 72, which makes 76 bytes.
    std::strncpy(u->nickname, reinterpret_cast<const char*>(d), sizeof u->nickname);
    u->status = s8(d[64]);
    u->version = get_be16(d + 66);
    u->reserved = get_be16(d + 68);
    u->seed = s16(get_be16(d + 70));
    u->rank = s32(get_be32(d + 72));
}

// Only what the sender marked; bits are never cleared here.
void merge_setting(wifi::NETWORK_SETTING* to, const wifi::NETWORK_SETTING* from) {
    const s32 f = from->flags;
    if (f & 1) std::memcpy(to->pad, from->pad, sizeof to->pad);
    if (f & 2) to->delay = s16(from->delay);
    if (f & 8) to->stadium = s16(from->stadium);
    // Team 0 means the team travels as a whole record in rim. With another number the record is
    // not copied, and what rim held before stays.
    if (f & 4) {
        to->team_id = s32(from->team_id);
        if (s32(from->team_id) == 0) to->rim = from->rim;
    }
    // Marks add up over several messages: flags 3 followed by flags 12 give 15, which pred_setting
    // takes as complete.
    to->flags = s32(to->flags) | (f & SETTING_COMPLETE);
}

// Gives the reason for a refusal, or null when the setting can be used. Fields without their mark
// are not looked at, because merge_setting does not copy them either.
const char* bad_setting(const wifi::NETWORK_SETTING* s) {
    const s32 f = s->flags;
    if ((f & 2) && (s16(s->delay) < DELAY_MIN || s16(s->delay) > DELAY_MAX)) return "input delay outside 1-20";
    if ((f & 8) && (s16(s->stadium) < 0 || s16(s->stadium) > STADIUM_MAX)) return "stadium outside 0-21";
    if (f & 4) {
        const s32 team = s->team_id;
        // With team 0 there is no index to check, so the record itself has to pass its check
        // before set_match_setting builds a team from it.
        if (team == 0 && !PADMEM_IsValid(&s->rim, true)) return "team record fails its check";
        if (team != 0 && (team < 0 || team >= app_wk.team_info_num || team > 127)) return "no such team";
    }
    return nullptr;
}

// Sizes each command's payload must have (-1: any).
struct CMD_SIZE {
    s16 command;
    s32 size;
};
// A size of 0 means the command must come without a payload. send_mysetting gives the size of
// NETWORK_SETTING as its length, so that struct and the 1956 here have to change together.
constexpr CMD_SIZE kSizes[] = {
    {wifi::CMD_PING, 8},         {wifi::CMD_PONG, 8},        {wifi::CMD_PIECE, wifi::PIECE_DATA},
    {wifi::CMD_USER_INFO, 76},   {wifi::CMD_USER_MODE, 0},   {wifi::CMD_SETTING, 1956},
    {wifi::CMD_USER_STATUS, 0},
    {wifi::CMD_KEY_RAW, 800},    {wifi::CMD_SYNC_REQ, 12},   {wifi::CMD_SYNC_ANS, 12},
    {wifi::CMD_SYNC_END, 12},    {wifi::CMD_ADJUST, 4},      {wifi::CMD_RESET, 0},
    {wifi::CMD_RESET_ACK, 0},    {wifi::CMD_AVATAR_RENDA, 0}, {wifi::CMD_DROPOUT, 0},
    {wifi::CMD_RESET_PLAYER, s32(sizeof(wifi::SEND_RESET_PLAYER))},
    {wifi::CMD_RESET_BALL, s32(sizeof(wifi::SEND_RESET_BALL))},
};

// -2 for a command this channel does not know.
s32 wanted_size(s16 command) {
    // This size comes from a function call, which the constexpr table cannot hold.
    if (command == wifi::CMD_RESET_MATCH) return s32(wifi::ResetMatchSize());
    if (command == wifi::CMD_KEY_RL || command == wifi::CMD_RESERVE) return -1;
    for (const CMD_SIZE& c : kSizes)
        if (c.command == command) return c.size;
    return -2;
}

}  // namespace

namespace {
// A partner sending datagrams without end must not flood the log: each kind of refusal (its reason)
// is said at once, then at most once a second with the count of those it stood for, on the
// platform's clock.
struct RejectKind {
    // The pointer is kept, not the text, so a reason must outlive the table; string literals do.
    // Kinds are matched by content, so equal texts from two places share one entry.
    const char* reason;
    u32 count;  // refused since the kind was last said
    OSTime said;
};
RejectKind g_rejects[32];
int g_reject_kinds = 0;
// How many kinds have a count above 0. It lets wifi_rejects_say return without reading the clock
// or walking the table when nothing is held back.
u32 g_rejects_waiting = 0;

// Resets the entry but not g_rejects_waiting, which the caller has to lower.
void say_count(RejectKind& k, OSTime now) {
    std::fprintf(stderr, "wifi cmds rejected %u more times: %s\n", unsigned(k.count), k.reason);
    k.count = 0;
    k.said = now;
}
}  // namespace

// The kind picks the table entry and the text is what gets printed, so messages that differ in a
// number can share one limit: lengths 70 and 9000 are both "length outside the datagram". Returns
// true when the text was printed, false when it was only counted.
bool wifi_reject_said(int command, const char* kind, const char* text) {
    const OSTime now = OSGetTime();
    RejectKind* k = nullptr;
    for (int i = 0; i < g_reject_kinds && k == nullptr; i++)
        if (std::strcmp(g_rejects[i].reason, kind) == 0) k = &g_rejects[i];
    if (k == nullptr && g_reject_kinds < int(sizeof g_rejects / sizeof g_rejects[0])) {
        // A new kind is dated one second back, so the test below lets its first message through.
        k = &g_rejects[g_reject_kinds++];
        *k = RejectKind{kind, 0, now - OSSecondsToTicks(1)};
    }
    if (k != nullptr && now - k->said < OSSecondsToTicks(1)) {
        // The first message held back makes the kind a waiting one; later ones raise just its own
        // count.
        if (k->count++ == 0) g_rejects_waiting++;
        return false;
    }
    if (k != nullptr) {
        if (k->count > 0) g_rejects_waiting--;
        k->count = 0;
        k->said = now;
    }
    std::fprintf(stderr, "wifi cmd %d rejected: %s\n", command, text);
    eprintf("wifi cmd %d rejected: %s\n", command, text);
    return true;
}

void wifi_reject(int command, const char* reason) { wifi_reject_said(command, reason, reason); }

void wifi_reject_length(int command, s32 length) {
    char text[64];
    std::snprintf(text, sizeof text, "length %d outside the datagram", int(length));
    wifi_reject_said(command, "length outside the datagram", text);
}

// Nothing here runs by itself: counts are printed when this is called. A kind last said less than
// a second ago keeps its count for a later call.
void wifi_rejects_say() {
    if (g_rejects_waiting == 0) return;
    const OSTime now = OSGetTime();
    for (int i = 0; i < g_reject_kinds; i++) {
        RejectKind& k = g_rejects[i];
        if (k.count > 0 && now - k.said >= OSSecondsToTicks(1)) {
            say_count(k, now);
            g_rejects_waiting--;
        }
    }
}

// The first sample becomes the average, as n is 0. With an average of 40 over 4 samples, a new 90
// gives (90 + 160) / 5 = 50. Once n stays at 10, each sample weighs one eleventh, so the average
// keeps following the line.
void wifi_rtt_sample(wifi::USER_INFO* u, s32 ms) {
    const s32 n = u->rtt_num;
    u->rtt_avg = (ms + u->rtt_avg * n) / (n + 1);
    if (n < RTT_SAMPLES) u->rtt_num = s16(n + 1);
}

// The checks run from cheap to specific: manager and AID, program, payload size, then content. The
// receivers read fixed offsets without checks of their own, so a new fixed-size command needs its
// entry in kSizes as well as its case here.
void recv_command(const RECV_DATA_HEADER* h, void* data) {
    wifi::CMatch* m = match_conn();
    // The AID indexes user_info below, and there are two users.
    if (m == nullptr || h->aid > 1) return;
    const s16 cmd = h->command;
    const s16 sub = h->sub;
    const s32 len = h->length;
    // Commands from 1000 up belong to the match itself and are dropped without a log line while
    // another program runs.
    if (cmd >= 1000 && cur_maph != MATCH_PROGRAM) return;
    const s32 want = wanted_size(cmd);
    if (want == -2) return;
    if (want >= 0 && len != want) return wifi_reject(cmd, "wrong payload size");
    if (len > 0 && data == nullptr) return wifi_reject(cmd, "payload missing");
    const u8* d = static_cast<const u8*>(data);
    wifi::USER_INFO* u = &m->user_info[h->aid];
    switch (cmd) {
    case wifi::CMD_PING: on_ping(m, h, d); return;
    case wifi::CMD_PONG: on_pong(u, d); return;
    case wifi::CMD_PIECE: m->RecvDivision(h, data); return;
    case wifi::CMD_USER_INFO:
        if (!nul_in(reinterpret_cast<const char*>(d), 64)) return wifi_reject(cmd, "nickname without NUL");
        on_user_info(u, d);
        return;
    case wifi::CMD_USER_MODE: u->mode = sub; return;
    case wifi::CMD_USER_STATUS: u->status = s8(sub); return;
    case wifi::CMD_RESERVE:
        // a peer's text: printed only when it ends inside its payload
        if (len <= 0) return;
        // The %s below reads up to a NUL, so one has to lie within the payload.
        if (!nul_in(reinterpret_cast<const char*>(d), len)) return wifi_reject(cmd, "text without NUL");
        cprintf("<--- Wi-Fi reserve --->\n");
        cprintf("[%s]\n", reinterpret_cast<const char*>(d));
        return;
    case wifi::CMD_SETTING: {
        const auto* s = reinterpret_cast<const wifi::NETWORK_SETTING*>(d);
        // Checked as a whole before anything is merged: one bad field leaves the user's stored
        // setting as it was.
        if (const char* why = bad_setting(s)) return wifi_reject(cmd, why);
        merge_setting(&wifi::MatchUserInfo(h->aid)->setting, s);
        return;
    }
    case wifi::CMD_AVATAR_RENDA:
        if (sub < 0) return wifi_reject(cmd, "count below 0");
        match_info.mash_count = sub;
        return;
    case wifi::CMD_DROPOUT: set_dropout(false); return;
    // What remains is the lock-step's traffic. Commands with a fixed size have had it checked by
    // now.
    default: recv_sync_command(h, d); return;
    }
}

// ---- Senders ----

void send_commandR(short command, short sub, const void* data, long length) {
    if (wifi::CMatch* m = match_conn()) {
        m->SendReliable(command, sub, data, s32(length));
        return;
    }
    wifi_standin_note("send_commandR");
    wifi_standin().commands.push_back(command);
}

// Fills the own record with the same values it sends, so both consoles hold equal data for this
// user. wifi_random_seed depends on that.
void send_user_info() {
    wifi::CMatch* m = match_conn();
    wifi::USER_INFO* own = UserInfo(MyAID());
    if (m == nullptr || own == nullptr) return;
    u8 p[USER_INFO_BYTES] = {};
    std::snprintf(own->nickname, sizeof own->nickname, "%s", MyNameC());
    // At most 63 bytes are copied into the zeroed buffer, so byte 63 stays 0 and the receiver
    // finds its NUL.
    std::memcpy(p, own->nickname, strnlen(own->nickname, 63));
    p[64] = u8(own->status);
    own->version = USER_VERSION;
    own->reserved = 0;
    put_be16(p + 66, USER_VERSION);
    own->seed = s16(Calendar_GetDateID());
    put_be16(p + 70, u16(own->seed));
    // The rank is 0 when the roster has no svdt.
    own->rank = gp_wifi->roster.svdt ? s32(get_be32(gp_wifi->roster.svdt->ranking)) : 0;
    put_be32(p + 72, u32(own->rank));
    m->SendReliable(wifi::CMD_USER_INFO, 0, p, USER_INFO_BYTES);
}

void send_user_mode(short mode) {
    if (wifi::CMatch* m = match_conn()) m->SendReliable(wifi::CMD_USER_MODE, mode, nullptr, 0);
    // The own record gets the mode even without a connection, because a check over everyone (-2)
    // includes this console.
    if (wifi::USER_INFO* own = UserInfo(MyAID())) own->mode = mode;
}

void send_mysetting() {
    wifi::CMatch* m = match_conn();
    if (m == nullptr) return;
    // Static, so the pointer stored in the descriptor stays valid after the return. The next call
    // overwrites the contents.
    static wifi::NETWORK_SETTING buf;
    buf = wifi::g_NetworkSetting;
    // The inner part describes the real message, a CMD_SETTING of sizeof buf bytes. What is handed
    // over as CMD_DIVISION is just this descriptor, hence the smaller length in the call.
    wifi::DIVISION_DESC desc{};
    desc.inner.kind = wifi::KIND_RELIABLE;
    desc.inner.aid = 0xFF;
    desc.inner.command = wifi::CMD_SETTING;
    desc.inner.sub = 0;
    desc.inner.length = s32(sizeof buf);
    desc.data = &buf;
    m->SendReliable(wifi::CMD_DIVISION, 0, &desc, s32(sizeof desc));
}

// The own block takes the whole setting, flags included, where the partner's is merged piece by
// piece. Without this, check_setting(-2) would wait for the own user.
void set_mysetting() {
    if (wifi::MatchInfo()) wifi::MatchUserInfo(MyAID())->setting = wifi::g_NetworkSetting;
}

wifi::NETWORK_SETTING* NetworkSetting() { return &wifi::g_NetworkSetting; }

// ---- Predicates ----

void clear_user_mode(signed char who) { check_user(pred_clear_mode, who, 0, 0); }
int check_user_mode(short mode, signed char who) { return check_user(pred_mode, who, mode, 0) ? 1 : 0; }
int check_user_mode_result(short mode, signed char who) {
    return check_user(pred_mode_result, who, mode, 0) ? 1 : 0;
}
// A user without a record reads as 0, the same as a cleared mode.
int get_user_mode(signed char aid) {
    const wifi::USER_INFO* u = UserInfo(aid);
    return u ? u->mode : 0;
}
int check_user_info(signed char who) { return check_user(pred_info, who, 0, 0) ? 1 : 0; }
void clear_setting() {
    if (wifi::MatchInfo()) check_user(pred_clear_setting, -2, 0, 0);
}
int check_setting(signed char who) { return wifi::MatchInfo() && check_user(pred_setting, who, 0, 0) ? 1 : 0; }

// ---- The match built from both settings ----

void set_match_setting() {
    MySideInit();  // the sides follow the home AID, whatever the record held before
    // Starts at 0 and is raised in the loop to the larger of the two delays: 3 and 7 give 7 on
    // both consoles, which must load the same frame of keys.
    wifi::LOAD_DELAY_FRAME = 0;
    // No pad keeps a side from an earlier match; the loop gives one back to the own user's marked
    // pads.
    for (int k = 0; k < MS_CONTROLLERS; k++) {
        MatchSetting_SetSide(k, int(MS_SIDE_NONE));
        match_setting.control_option[k] = 0;
    }
    s16 ranks[2] = {0, 0};
    for (int aid = 0; aid < 2; aid++) {
        wifi::MATCH_USER_INFO* b = wifi::MatchUserInfo(aid);
        // The blocks are ordered by AID and the match by side, so the AID is translated first.
        // Both consoles then put the same user on the same side.
        const int side = aid == MyAID() ? MySide() : EnSide();
        const s32 team = b->setting.team_id;
        if (team == 0) {
            // The side is written into the record before it is handed over. The branch for a
            // numbered team sets its uniform to the side instead.
            put_be16(reinterpret_cast<u8*>(&b->setting.rim) + 32, u16(side));
            MatchSetting_SetTeamID(side, &b->setting.rim);
            MatchSetting_EntryPlayerForMatch(side, &b->setting.rim);
        } else {
            MatchSetting_SetTeamID(side, int(team));
            match_setting.team[side].uniform = u8(side);
            MatchSetting_EntryPlayerForMatch(side, int(team), 1);
        }
        cprintf("set teamid 2 [%d]\n", int(team));
        const wifi::USER_INFO* u = UserInfo(aid);
        if (u != nullptr) {
            std::memset(match_setting.team[side].team_name, 0, MS_TEAM_NAME_LEN);
            // One byte less than the field is copied after the clearing, so the name stays
            // terminated.
            std::memcpy(match_setting.team[side].team_name, u->nickname, strnlen(u->nickname, MS_TEAM_NAME_LEN - 1));
        }
        // The stadium comes from AID 0 alone, which gives both consoles the same one.
        if (aid == 0) MatchSetting_SetStadium(s16(b->setting.stadium));
        if (aid == MyAID())
            for (int k = 0; k < MS_CONTROLLERS; k++)
                MatchSetting_SetSide(k, b->setting.pad[k] != 0 ? side : int(MS_SIDE_NONE));
        ranks[side] = s16(u ? u->rank : 0);
        if (s16(b->setting.delay) > wifi::LOAD_DELAY_FRAME) wifi::LOAD_DELAY_FRAME = s16(b->setting.delay);
    }
    for (int side = 0; side < 2; side++) put_be16(match_setting.online + 2 * side, u16(ranks[side]));
}

// ---- Sides, timers, seed ----

void MySideInit() {
    // With the home AID at 0, AID 0 gets side 0 and AID 1 side 1. Run it again after clear_sync,
    // which sets the side to 0 on either console.
    if (wifi::SYNC_MATCH_INFO* i = wifi::MatchInfo()) i->side = MyAID() == wifi::MATCH_GAME_INFO::mHomeID ? 0 : 1;
}
int MySide() {
    wifi::SYNC_MATCH_INFO* i = wifi::MatchInfo();
    // Offline play has no record and takes side 0 quietly; the message is for a manager that
    // exists without one.
    if (i == nullptr) {
        if (gp_wifi) eprintf("error wifi_data access!!!");
        return 0;
    }
    return i->side;
}
int EnSide() { return MySide() == 0 ? 1 : 0; }
void BallSideInit() {
    if (wifi::SYNC_MATCH_INFO* i = wifi::MatchInfo()) i->ball_side = 0;
}
int BallSide() {
    const wifi::SYNC_MATCH_INFO* i = wifi::MatchInfo();
    return i ? i->ball_side : 0;
}

// Without a manager this console counts as the one host, which __check_sync_key_data_top takes as
// having nobody to wait for.
int ConnectNum() {
    const wifi::CMatch* m = match_conn();
    return m ? m->hosts : 1;
}
// The timers count 32 for each frame, so 10 frames are reached at 320.
int CheckOnlyTimer(long frames) {
    if (const wifi::CMatch* m = match_conn()) return m->only_time >= frames * 32 ? 1 : 0;
    return wifi_standin().only_timer ? 1 : 0;
}
int CheckFrameTimer(long frames) {
    if (const wifi::CMatch* m = match_conn()) return m->frame_timer >= frames * 32 ? 1 : 0;
    return wifi_standin().frame_timer >= frames * 32 ? 1 : 0;
}
void ResetFrameTimer() {
    if (wifi::CMatch* m = match_conn()) {
        m->frame_timer = 0;
        return;
    }
    wifi_standin_note("ResetFrameTimer");
    wifi_standin().frame_timer = 0;
}

// Both consoles take the seed of AID 0, not their own, so they start from the same number. It is 0
// without a record.
s32 wifi_random_seed() {
    const wifi::USER_INFO* u = UserInfo(0);
    return u ? s32(u->seed) : 0;
}

// ---- The match manager's in-play signals ----

void MMW_setInPlayForce(short) { match_mgr.restart_force = 1; }
void MMW_setInPlayInput(short) { match_mgr.restart_input = 1; }

// The in-play flag is `state_ready`, followed by the input and forced flags.
int MMW_chkInPlay(short mode, bool normal, bool force, bool input) {
    // Each signal counts only when its argument asks for it, and one is enough.
    const bool r = (normal && match_mgr.state_ready) || (force && match_mgr.restart_force) ||
                   (input && match_mgr.restart_input);
    // With mode 0 in an online key match the local signal decides. Otherwise every connected user
    // must have reported the mode too, so one console cannot go ahead alone.
    if (mode == 0 && is_wifi_key()) return r ? 1 : 0;
    return (r && check_user_mode(mode, -2)) ? 1 : 0;
}
