// Online play services the application core and the match call.
#pragma once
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
void wifi_func_close_match();
void wifi_func_logout();
int wifi_func_chk_error();
void wifi_log_frame_info();
void wifi_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void mpprg_wifimenu(int step);
void mpprg_deb_wifi_test(int step);

enum ERROR_TYPE_APPLI { ERROR_TYPE_APPLI_DISC = 5 };

namespace wifi {
class CError {
public:
    static CError* Inst();
    void SetAppError(ERROR_TYPE_APPLI type);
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
void wifi_func_get_result_next();
void wifi_func_clear_match_setting();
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
