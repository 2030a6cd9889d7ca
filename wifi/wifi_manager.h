// The online manager: login to the online service, the own nickname and its check, the own status
// friends see, the friend roster, and (for their own modules) the match connection and ranking.
#pragma once
#include "app/savedata.h"
#include "library/wii_thread.h"
#include "platform/dwc/dwc.h"
#include "platform/types.h"
#include "wifi/wifi.h"
#include "wifi/wifi_match.h"

namespace wifi {

// The friend roster: the library's user data and friend records, and the save's online record.
class CUserData {
public:
    DWCUserData user;
    DWCFriendData friends[32];
    DWCUserData* save_user;       // the copies in the system block of the save
    DWCFriendData* save_friends;
    USER_SVDT* svdt;
    s8 dirty;

    void InitUserData();
    bool ChkDirtyFlag();
    void Save();
    u64 GetMyFriendCode() const { return svdt->my_code; }
    u64 GetMyFriendCodeInit();
    int AddFriend(int slot, u64 code) { return _AddFriend(slot, code); }
    int _AddFriend(int slot, u64 code);
    int DelFriend(int slot);
    int GetFriendStat(int slot);
    void UpdateRequest();
    static void updateServersCallback(int error, BOOL changed, void* param);
    static void friendStatusCallback(int index, u8 status, const char* data, void* param);
    static void deleteFriendCallback(int deleted, int same, void* param);

private:
    void requestUpdate();
};

// The ranking client (built with the rankings; idle until then).
class CRanking {
public:
    void Init(CUserData* roster);
    void Exec();
    void LibExit();
    void ErrorClear();
};

class CManager {
public:
    CManager();
    int Login();
    void Logout();
    int GetLoginStatus() const;
    bool IsLogin() const { return (flags & FLAG_LOGIN) != 0; }
    void ChangeName(const char* name);
    int StartNameCheck(const char* name);
    bool CheckNameCheck() const { return name_state == DWC_PROFANITY_STATE_SUCCESS; }
    void Loop1();
    void ExecLogin();
    void dwcInit();
    void dwcShutdown();
    static void loginCallback(int error, int profileID, void* param);
    static void th_login(void* param);

    enum : u16 { FLAG_LOGIN = 0x2 };
    u16 flags;
    u8 process;        // 0 idle, 1 login running, 2 nickname check running
    s8 login_state;    // 0 not started, 1 started, 2 requested, 3 succeeded, 4 taken over
    s32 name_state;
    s32 bad_words;
    u8 word_result[4];
    char nickname[32];
    u16 nickname_u16[32];
    KLV_THREAD login_thread;
    u8 login_thread_on;
    s32 net_error;
    s32 status_timer;  // frame-step units; -1 none
    u8 status[88];
    CUserData roster;
    CMatch match;
    CRanking ranking;
    alignas(32) u8 login_stack[32 * 1024];

private:
    void shutdownLibrary();
};

}  // namespace wifi

extern wifi::CManager* gp_wifi;
wifi::CManager* wifi_inst();
void wifi_create();
const char* MyNameC();
void wifi_change_status(u64 target, bool withdrawn, int frames);
// The online layer's settings: game name and code, the product number, the secret key.
struct WIFI_SETTINGS {
    const char* game_name;
    u32 game_code;
    int product;
    const char* secret_key;
};
const WIFI_SETTINGS& wifi_settings();
void* dwc_Alloc(int kind, u32 size, int align);
void dwc_Free(int kind, void* block, u32 size);
s32 dNetConnect_Start();
void dNetConnect_Finish();
void CreateMatchInfo();
void DeleteMatchInfo();
