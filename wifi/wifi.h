// Online play services the application core and the match call.
#pragma once
#include <array>
#include <deque>
#include <string>
#include <vector>
#include "app/pad_mem.h"
#include "platform/endian.h"
#include "platform/types.h"

int is_wifi_mode();
int is_wifi_connect();
int is_wifi_key();
int check_same_frame();
int check_exec_frame();
int check_sync_none();
void set_sync_pause(bool on);
void wifi_loop1();
void wifi_loop3();
int can_wifi_func_close_match();
int can_wifi_func_logout();
int wifi_func_close_match();
void wifi_func_logout();
int wifi_func_chk_error();
void wifi_log_frame_info();
void wifi_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void mpprg_wifimenu(int step);
void mpprg_deb_wifi_test(int step);

// The game's own online errors (kinds).
enum ERROR_TYPE_APPLI {
    ERROR_TYPE_APPLI_NONE = 0,
    ERROR_TYPE_APPLI_OTHER = 1,
    ERROR_TYPE_APPLI_SAVE = 2,      // online play is not possible with the save as it is
    ERROR_TYPE_APPLI_PARENTAL = 3,  // the console's parental controls restrict online messaging
    ERROR_TYPE_APPLI_RANKING = 4,   // a ranking request failed
    ERROR_TYPE_APPLI_DISC = 5,      // a disc error interrupted online play
};

class cPopup;

namespace wifi {
// The one record of the current online error: its type, code and message, and its dialog.
class CError {
public:
    static CError* Inst();
    void Alloc();
    void Free();
    void Clear();
    bool IsError() const { return type != 0; }
    s32 GetErrorType() const { return type; }
    s32 ErrorCheck();
    void SetNETError(s32 code);
    void SetAppError(ERROR_TYPE_APPLI kind);
    // The classifications: the error type, with the message copied into `text` when not null.
    s32 GetErrorType(s32 code, s32 libType, char* text);
    s32 GetErrorType(s32 kind, char* text);
    bool ExecDialogError();
    bool DrawDialogError();
    // The help text of the dialog's pop-up, 0 while it shows none or offers nothing to press.
    int DialogHelpId() const;

    s32 type;          // 0 none, 1-4 the library's, 5 others, 6 fatal
    char text[512];
    s32 code;          // absolute value
    s32 lib_type;      // 0 for an application error
    s32 appli;
    s32 dialog;        // 0 closed, 1 showing the error, 2 waiting for the match to close
    cPopup* popup;     // the error, with its one choice
    cPopup* notice;    // a line without a choice
    s32 message;       // the message id of `text`
};

// One user's input of a frame as the lock-step exchanges it (big-endian, 8 bytes).
struct KEY_DATA {
    s8 kind;        // controller kind
    s8 magnitude;   // stick magnitude x 10, 100 at most
    s8 value;       // third analogue value
    u8 btn_hi;      // pad word bits 16-23
    be<u16> btn;    // pad word bits 0-15
    be<s16> angle;  // stick angle, whole degrees
};
static_assert(sizeof(KEY_DATA) == 8);

// The user record of an online peer (what the match reads of it).
struct USER_INFO {
    char nickname[64];
    u16 version;
    u16 reserved;
    s8 connect;
    s8 status;
    s32 rank;
    s16 keepalive;
    s16 rtt_num;
    s32 rtt_avg;
    s16 mode;
    s16 seed;
};
}  // namespace wifi

// ---- What the match asks of the online layer. Until online play is built these answer as a
// console that is not logged in: no partner, nobody to wait for, nothing exchanged. ----
int check_sync_frame();
void set_sync_start(bool on);
void set_sync_adjust(long frames);
s32 sync_count();
void save_event_data(signed char kind);
void save_key_data(wifi::KEY_DATA* keys);
void load_key_data(wifi::KEY_DATA* keys);
void save_hash_data();
int MyAID();
int MySide();
int EnSide();
void MySideInit();
void BallSideInit();
int BallSide();
wifi::USER_INFO* UserInfo(long aid);
s32 wifi_random_seed();
void wifi_func_clear_opponent_greeting();
int wifi_func_get_match_side();
// The rank a side's user brought to the match (signed 16 bits); 0 without a connection.
s16 wifi_func_get_rank(int side);
u32 wifi_func_get_opponent_usernum();
void wifi_func_get_match_start();
int wifi_func_get_is_match_start();
void wifi_func_set_opponent_greeting(int slot, int kind);
int wifi_func_get_opponent_greeting(int slot);
// The ranking upload: start (true), then step it until it answers 0 (done) or below 0 (failed).
int wifi_func_ranking(bool start, bool cancel);
// Sends a match command reliably (with `length` bytes of data).
void send_commandR(short command, short sub, const void* data, long length);
// The result screen's paging between the consoles: this console moves to the next page or has
// finished the screen; whether the peer has done either.
void wifi_func_get_result_next();
int wifi_func_get_is_result_next();
void wifi_func_get_result_finish();
int wifi_func_get_is_result_finish();
// The two-side team setting: this console's setting and standby notices, and whether the peer's
// have come (its setting into match_setting).
void wifi_func_send_match_setting();
void wifi_func_send_match_standby();
int wifi_func_get_match_setting();
int wifi_func_get_match_standby();
void wifi_func_clear_match_setting();
// Online play shut down; the online user data changed since it was saved, and its save.
void wifi_release();
int wifi_func_chk_need_save();
void wifi_func_save_userdata();
s32 wifi_func_calc_ranking_score(long own, long partner, long goal_diff, bool forced);

// The user-mode barrier and the match manager's in-play signals (match commands).
void clear_user_mode(signed char who);
void send_user_mode(short mode);
int check_user_mode(short mode, signed char who);
int check_user_mode_result(short mode, signed char who);
void MMW_setInPlayForce(short mode);
void MMW_setInPlayInput(short mode);
int MMW_chkInPlay(short mode, bool normal, bool force, bool input);

// Test hook of the offline stand-in: whether this frame is one both consoles execute (the value
// check_same_frame and check_exec_frame give while the online flag words say online).
void wifi_standin_set_frame(bool executed);

// ---- The lock-step's frame gate and the online error dialog (what the match program asks). ----
int check_adjust_frame();
int check_adjust_frame2();
int check_sync_reset();
int CheckOnlyTimer(long frames);
int CheckFrameTimer(long frames);
void ResetFrameTimer();
void exec_sync_frame();
void send_sync_frame();
void save_deb_info();
int wifi_func_is_error_return_match();
int wifi_func_is_error_return_disconnect();
int wifi_func_is_error_fatal();
void wifi_func_clear_error();
void wifi_func_repair_error_disconnect();
void wifi_func_error_dialog_init();
void wifi_func_error_dialog_term();
int wifi_func_error_dialog_exec();
void wifi_func_error_dialog_draw();
int wifi_func_error_dialog_help();  // the open dialog's help text, 0 for none

namespace wifi {
// ---- A user's match settings (command 203) and its block of the lock-step record ----

struct NETWORK_SETTING {
    be<s32> flags;  // 1 controllers, 2 input delay, 4 team, 8 stadium
    u8 pad[4];      // non-zero: the console's controller slot plays
    be<s16> delay;
    be<s16> stadium;
    be<s32> team_id;  // 0: the record that follows
    SAVEDATA_RIM rim;
};
static_assert(sizeof(NETWORK_SETTING) == 1956);

// A console's ring of frames, and the newest of them that each key-data packet carries.
constexpr int KEY_RING = 60;
constexpr int KEY_SENT = 20;
constexpr int KEY_BYTES = KEY_SENT * 40;

// One frame of a console's input (40 bytes, big-endian as stored and sent).
struct KEY_FRAME {
    s8 valid;
    s8 event;
    u8 hash_valid;
    u8 hash;
    be<s32> frame;
    KEY_DATA pad[4];
};
static_assert(sizeof(KEY_FRAME) == 40);

struct MATCH_USER_INFO {
    NETWORK_SETTING setting;
    s32 frame;
    s32 slot;
    s32 unused;
    KEY_FRAME ring[KEY_RING];
};

MATCH_USER_INFO* MatchUserInfo(long aid);
void ClearMatchInfo();
}  // namespace wifi

// The offline stand-in's script (tests switch the online flags on and set what the online layer
// answers). Every stand-in call the match makes is recorded in `calls`, newest last.
struct WIFI_STANDIN {
    enum ErrorKind { ERR_OTHER, ERR_RETURN_MATCH, ERR_DISCONNECT, ERR_FATAL };
    bool error = false;           // an online error is pending
    ErrorKind error_kind = ERR_OTHER;
    int dialog_exec_left = 0;     // error-dialog frames still running before its exec returns 0
    bool only_timer = false;      // the online layer's own time-out has fired
    bool partner_silent = false;  // the partner sends nothing: the frame timer runs
    s32 frame_timer = 0;          // step units since the partner's last answer
    bool sync_frame = true;       // check_sync_frame
    bool adjust = false;          // check_adjust_frame
    bool adjust2 = false;         // check_adjust_frame2
    bool sync_reset = false;      // check_sync_reset
    s32 sync_counter = 0;         // sync_count: the lock-step counter both consoles share
    wifi::MATCH_USER_INFO user_info[2] = {};
    // The partner console's four key records (its users, played here as users 4 to 7) for each
    // coming executed frame, oldest first; a frame with nothing queued has no partner input.
    std::deque<std::array<wifi::KEY_DATA, 4>> partner_keys;
    wifi::KEY_DATA own_keys[4] = {};  // this console's records as last saved
    // The end of a match: this console's side, the partner's users (a bit per controller slot),
    // whether the host has announced the start of the next step, the greeting kind the partner's
    // slot u sent last (0 none), what this console sent (slot * 10 + kind, in order), the ranking
    // upload's answers (each call after the first takes the next; an empty queue answers 0), and
    // the reliable commands sent.
    int match_side = 0;
    u32 opponent_usernum = 0;
    bool is_match_start = false;
    int match_start_sent = 0;
    int opponent_greeting[4] = {};
    std::vector<int> greetings_sent;
    std::deque<int> ranking;
    std::vector<int> commands;
    bool need_save = false;       // wifi_func_chk_need_save
    // The result screen: pages this console moved on and finish notices it sent; whether the peer
    // has moved past the shown page or finished the screen.
    int result_next_sent = 0;
    int result_finish_sent = 0;
    bool peer_result_next = false;
    bool peer_result_finish = false;
    // The two-side team setting: notices sent, and whether the peer's setting and standby came.
    int match_setting_sent = 0;
    int match_standby_sent = 0;
    bool peer_match_setting = false;
    bool peer_match_standby = false;
    // Each friend slot's menu status while no online session runs (0: none).
    int friend_status[32] = {};
    std::vector<std::string> calls;
};
WIFI_STANDIN& wifi_standin();
int wifi_standin_ranking(bool start);
// Login, the first login's save and the nickname check: 1-3 busy, 0 done; -1 failed, -2 the save
// cannot take online play, -3 the nickname is listed, -4 parental controls.
int wifi_func_connect_wificonnection(bool start);
// The saved nickname's check: 3 checking, 2 clean (once), 0 idle, -3 listed, -99 an error pending.
int wifi_func_check_nickname(bool start);
void wifi_func_change_nickname();

// The menu channel: greetings (command 2, sub = slot x 256 + greeting) and the opponent's team
// (command 3, 8,604 bytes: its team block, 16 word pairs and 16 player definitions).
enum : s16 { MENU_CMD_GREETING = 2, MENU_CMD_TEAM = 3 };
constexpr int MENU_GREETING_MAX = 127;
constexpr s32 RIVAL_SIDE_SIZE = 8604;
extern u8 g_GreetingWork[4];
extern u8 g_RivalSide[RIVAL_SIDE_SIZE];
extern s8 g_RivalSideRenewFlag;  // 0 nothing, 1 received, 2 applied
// Records a call in the offline script's `calls`.
void wifi_standin_note(const char* name);

// The online bytes of match_setting past the two ranks: the own side, the match type of an open
// search (1 or 2) and the roster slot of the friend of a friend match (each signed 8 bits).
enum { MS_ONLINE_OWN_SIDE = 4, MS_ONLINE_MATCH_TYPE = 5, MS_ONLINE_FRIEND_SLOT = 6 };

// Matching: 1 searching, 2 connected or waiting, 3 exchanging settings, 0 done; -1 error or
// cancelled, -2 the friend is not mutual, -3 the friend withdrew or is busy. Start with 1 or 2 (an
// open search's match types; 2 ends once matched), 3 (settings only) or a negative value (close).
int wifi_func_matching(int start);
// A friend's status as the menus show it.
enum {
    FRIEND_MENU_NONE = 0, FRIEND_MENU_ONLINE = 1, FRIEND_MENU_WAITING = 2, FRIEND_MENU_PLAYING = 3,
    FRIEND_MENU_INVITES = 4, FRIEND_MENU_WITHDRAWN = 5, FRIEND_MENU_BUSY = 6, FRIEND_MENU_NOT_MUTUAL = 7,
};
int wifi_func_get_friendstatus(int slot);
struct USER_SVDT_FRIEND;
u64 wifi_func_get_friendcode();
const USER_SVDT_FRIEND* wifi_func_get_friendstructdata(int slot);
// A friend's published face (signed: -1 not yet known) and nickname (64 bytes, not always ended
// inside them); -1 and null outside the slots.
int wifi_func_get_friendsface(int slot);
const char* wifi_func_get_friendsname(int slot);
// The roster's registration of a code in a slot (0 done; -1 invalid, -2 full, -3 not changeable
// now, -4 already there, -5 the own code) and its deletion.
int wifi_func_set_friendcode(int slot, u64 code);
int wifi_func_del_friendcode(int slot);
// This console has refused the friend's invitation (its own status names the friend, withdrawn).
int wifi_func_chk_refuse(int slot);
void wifi_func_cancel_invite(int slot);

// The team a side sends the other (menu command 3): its team block of 3,228 bytes (big-endian; 16
// player records of 176 bytes from byte 412, bytes 88-95 of each local and never sent), then per
// player slot its definition's position and flag words, then its 16 player definitions.
struct MATCH_SETTING_TEAM;
constexpr int TEAM_BLOCK_SIZE = 3228;
constexpr int TEAM_BLOCK_PLAYERS = 412;
constexpr int TEAM_BLOCK_PLAYER = 176;
constexpr int RIVAL_SIDE_PAIRS = TEAM_BLOCK_SIZE;
constexpr int RIVAL_SIDE_DEFS = RIVAL_SIDE_PAIRS + 16 * 8;
void TeamBlock_Write(const MATCH_SETTING_TEAM& team, u8* out);
// Keeps each player's local bytes.
void TeamBlock_Read(const u8* in, MATCH_SETTING_TEAM* team);
// The team, players, models, faces and moves of a received team against the master data; a
// failure says one line.
bool RivalSide_Check(const u8* payload);
void RivalSide_Build(int side, u8* out);
// Checks and applies a received team to a side: 1 applied, 0 dropped.
int RivalSide_Apply(int side, const u8* payload);

// What the online menu's team select asks of the online layer, played by the stand-in: the
// matching countdown (step units; negative: not enabled) runs down by the frame step on each
// timeout query, the result code the menu last set, the pause-error requests (counted up and down)
// and the team the peer sees once matching ends.
struct WIFI_MATCHING_STANDIN {
    s32 countdown = -1;
    int result = 0;
    int pause_error = 0;
    int show_time = 0;
    int selected_team = -1;
};
WIFI_MATCHING_STANDIN& wifi_matching_standin();
void wifi_func_matching_end();
void MenuWiFi_SetResult(int code);
int MenuWiFi_IsMatchingTimeout();
int MenuWiFi_IsEnableMatchingTimeout();
void MenuWiFi_ShowMatchingTime(int on);
void MenuWiFi_PauseErrorConfirm(int on);
void MenuWiFi_Task_PauseErrorConfirm(int phase, void* work);
void MenuWiFi_Task_PauseCancelErrorConfirm(int phase, void* work);
// Back to a console that is not logged in (the script cleared).
void wifi_standin_reset();
