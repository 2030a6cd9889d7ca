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

// A player's ranking record as the save keeps it and the service stores it (156 bytes).
struct RANKING_DATA {
    char nickname[24];  // Shift-JIS, NUL-terminated
    be<s16> face;
    u8 pad_1a[6];
    be<s32> score;      // at most 999,999
    be<s32> games;      // at most 99,999
    be<s32> hours;      // online play time, at most 9,999
    be<s32> time;       // below one hour, frame-step units
    u8 pad_30[108];
};
static_assert(sizeof(RANKING_DATA) == 156);

constexpr int RANKING_ROWS = 20;
constexpr s32 RANKING_SCORE_MAX = 999999;
constexpr s32 RANKING_GAMES_MAX = 99999;
constexpr s32 RANKING_HOURS_MAX = 9999;
constexpr s32 RANKING_HOUR = 6912000;
constexpr s32 RANKING_RANK_MAX = 99999;
constexpr s16 RANKING_FACE_EMPTY = 98;

// The ranking part of the save's online record (from its byte 2,592).
struct USER_SVDT_RANKING {
    be<s32> own_rank;  // 0: not ranked
    RANKING_DATA own;
    be<s32> top_rank[RANKING_ROWS];
    RANKING_DATA top[RANKING_ROWS];
    be<s32> near_rank[RANKING_ROWS];
    RANKING_DATA near[RANKING_ROWS];
};
static_assert(sizeof(USER_SVDT_RANKING) == sizeof(USER_SVDT::ranking));
USER_SVDT_RANKING* RankingOf(USER_SVDT* svdt);

int CompareRankingData(const RANKING_DATA* a, const RANKING_DATA* b);
// Rows of a stored list that came from the service: the leading rows ranked 1 or more.
int RankingRowsReceived(const be<s32>* ranks);
// A record from the service made safe to show: a terminated name without control codes, every
// number in its range.
void SanitizeRankingData(RANKING_DATA* r);

// The ranking client: uploads the own record, downloads the top and nearby lists, within a budget
// of requests.
class CRanking {
public:
    enum : u32 { FLAG_INIT = 0x1, FLAG_SEND = 0x2, FLAG_RECV = 0x4 };
    static constexpr s32 BUDGET_START = 403200;
    static constexpr s32 BUDGET_LIMIT = 576000;
    static constexpr s32 BUDGET_STEP = 57600;
    static constexpr int ROWS_MAX = 64;

    CRanking();
    void Init(CUserData* roster);
    int LibInit();
    void LibExit();
    void ErrorClear();
    void Exec();
    int SendData(u32 category, s32 score, const RANKING_DATA* record);
    int RecvData(u32 category, int mode, const DWCRnkGetParam* param);
    void SetDownloadData(USER_SVDT* svdt);
    // Keeps row i of a download with its record made safe.
    void CopyRow(u32 i, const DWCRnkData& row);
    static void CreateTopListParam(DWCRnkGetParam* param);
    static void CraeteNearbyParam(DWCRnkGetParam* param);
    bool IsBusy(u32 bit) const { return (flags & bit) != 0; }
    bool IsBudgetOut() const { return budget >= BUDGET_LIMIT; }

    u32 flags;
    s32 last_error;  // 0 none, -1 not initialised, -2 over budget, else the library's code
    CUserData* roster;
    s32 budget;      // frame-step units
    s32 category;
    s32 mode;        // 0 own order, 1 top list, 2 nearby list
    DWCRnkGetParam param;
    u32 own_order;
    u32 row_count;
    u32 total;
    DWCRnkData rows[ROWS_MAX];
    RANKING_DATA list[ROWS_MAX];

private:
    int request(bool send, u32 category, s32 score, const RANKING_DATA* record, int mode, const DWCRnkGetParam* p);
    void readResult();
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
    const char* ranking_token;  // the ranking service's 52 characters, before the game name
};
const WIFI_SETTINGS& wifi_settings();
void* dwc_Alloc(int kind, u32 size, int align);
void dwc_Free(int kind, void* block, u32 size);
s32 dNetConnect_Start();
void dNetConnect_Finish();
void CreateMatchInfo();
void DeleteMatchInfo();
