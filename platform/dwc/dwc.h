// The online library stand-in: login, friends, presence, the name check, match-making and the peer
// link against our own service (game-service), under the calls the online layer makes. Its records
// are of our own layout. Callbacks run only inside DWC_ProcessFriendsMatch, on the calling thread.
#pragma once
#include "platform/types.h"

// The library's user data: the identity the service issued, kept in the save (64 bytes).
struct DWCUserData {
    u8 bytes[64];
};
// One friend record (12 bytes): kind, flags, then the friend code.
struct DWCFriendData {
    u8 bytes[12];
};
static_assert(sizeof(DWCUserData) == 64 && sizeof(DWCFriendData) == 12);

typedef void* (*DWCAllocEx)(int kind, u32 size, int align);
typedef void (*DWCFreeEx)(int kind, void* block, u32 size);
typedef void (*DWCLoginCallback)(int error, int profileID, void* param);
typedef void (*DWCUpdateServersCallback)(int error, BOOL changed, void* param);
typedef void (*DWCFriendStatusCallback)(int index, u8 status, const char* data, void* param);
typedef void (*DWCDeleteFriendListCallback)(int deletedIndex, int srcIndex, void* param);

// Library error types and the status values a friend can have.
enum { DWC_ERROR_NONE = 0, DWC_ERROR_NETWORK = 20 };
enum { DWC_STATUS_OFFLINE = 0, DWC_STATUS_ONLINE = 1, DWC_STATUS_MATCH_ANYBODY = 2, DWC_STATUS_PLAYING = 3 };
enum { DWC_PROFANITY_STATE_NOT_INITIALIZED = 0, DWC_PROFANITY_STATE_PROCESSING = 1,
       DWC_PROFANITY_STATE_SUCCESS = 2, DWC_PROFANITY_STATE_ERROR = 3 };

// Our codes for the stand-in's own failures.
enum : int {
    DWC_CODE_UNREACHABLE = -20110,  // no service at the address (type 5)
    DWC_CODE_REFUSED = -20101,      // the service refused the login (type 3)
    DWC_CODE_LOST = -20103,         // the service went away (type 5)
    DWC_CODE_NO_LINK = -23001,      // the peer link did not come up (type 2)
};

int DWC_Init(int mode, const char* gameName, u32 gameCode, DWCAllocEx alloc, DWCFreeEx free);
void DWC_Shutdown();
void DWC_SetReportLevel(u32 level);
void DWC_Printf(u32 level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

void DWC_CreateUserData(DWCUserData* data);
BOOL DWC_CheckUserData(const DWCUserData* data);
void DWC_ReportUserData(const DWCUserData* data);
BOOL DWC_CheckDirtyFlag(const DWCUserData* data);
void DWC_ClearDirtyFlag(DWCUserData* data);

void DWC_InitFriendsMatch(DWCUserData* data, int productID, const char* secretKey, int sendBufSize,
                          int recvBufSize, DWCFriendData* friendList, int friendListLen);
void DWC_ShutdownFriendsMatch();
BOOL DWC_LoginAsync(const u16* ingameName, const char* reserved, DWCLoginCallback cb, void* param);
void DWC_ProcessFriendsMatch();

int DWC_GetLastErrorEx(int* code, int* type);
void DWC_ClearError();

BOOL DWC_SetOwnStatusData(const void* data, u32 size);
u8 DWC_GetFriendStatusData(const DWCFriendData* friendData, char* data, int* size);

u64 DWC_CreateFriendKey(const DWCUserData* data);
BOOL DWC_CheckFriendKey(const DWCUserData* data, u64 code);
void DWC_CreateFriendKeyToken(DWCFriendData* token, u64 code);
BOOL DWC_IsValidFriendData(const DWCFriendData* data);
BOOL DWC_IsEqualFriendData(const DWCFriendData* a, const DWCFriendData* b);
BOOL DWC_IsBuddyFriendData(const DWCFriendData* data);
BOOL DWC_WasBuddyFriendData(const DWCFriendData* data);
BOOL DWC_CanChangeFriendList();
void DWC_DeleteBuddyFriendData(DWCFriendData* data);
BOOL DWC_UpdateServersAsync(const char* reserved, DWCUpdateServersCallback updateCb, void* updateParam,
                            DWCFriendStatusCallback statusCb, void* statusParam,
                            DWCDeleteFriendListCallback deleteCb, void* deleteParam);

BOOL DWC_CheckProfanityAsync(const u16** words, int wordsNum, const char* reserved, int timeout, char* result,
                             int* badWordsNum);
int DWC_CheckProfanityProcess();

// ---- Match-making and the peer link (two games: AID 0, the lower profile id, and AID 1) ----
typedef void (*DWCMatchedSCCallback)(int error, BOOL cancel, BOOL self, BOOL isServer, int index, void* param);
typedef void (*DWCNewClientCallback)(int index, void* param);
typedef int (*DWCEvalPlayerCallback)(int index, void* param);
typedef BOOL (*DWCConnectAttemptCallback)(u8* userData, void* param);
typedef void (*DWCConnectionClosedCallback)(int error, BOOL isLocal, BOOL isServer, u8 aid, int index, void* param);
typedef void (*DWCUserSendCallback)(int size, u8 aid, void* param);
typedef void (*DWCUserRecvCallback)(u8 aid, u8* buffer, int size, void* param);
typedef void (*DWCSuspendCallback)(int result, BOOL suspend, void* data);

void DWC_SetConnectionKeepAliveTime(u32 ms);
u8 DWC_AddMatchKeyInt(u8 keyID, const char* name, const int* value);
u8 DWC_AddMatchKeyString(u8 keyID, const char* name, const char* value);
// The filter names the key string: only "key_str='...'"; equal keys match.
BOOL DWC_ConnectToAnybodyAsync(u8 numEntry, u8 maxEntry, const char* filter, DWCMatchedSCCallback matchedCb,
                               void* matchedParam, DWCNewClientCallback newClientCb, void* newClientParam,
                               DWCEvalPlayerCallback evalCb, void* evalParam, DWCConnectAttemptCallback attemptCb,
                               u8* userData, void* attemptParam);
// A friend search: friends (slots of the friend list; null: all) who search for this player too.
BOOL DWC_ConnectToFriendsAsync(u8 numEntry, const u8* friendIdxList, int friendIdxListLen, u8 maxEntry,
                               DWCMatchedSCCallback matchedCb, void* matchedParam, DWCNewClientCallback newClientCb,
                               void* newClientParam, DWCEvalPlayerCallback evalCb, void* evalParam,
                               DWCConnectAttemptCallback attemptCb, u8* userData, void* attemptParam);
// The candidate's int key as its evaluation reads it.
int DWC_GetMatchIntValue(int index, const char* name, int idx, int defaultValue);
BOOL DWC_RequestSuspendMatchAsync(BOOL suspend, DWCSuspendCallback cb, void* param);
void DWC_CloseAllConnectionsHard();
u8 DWC_GetMyAID();
int DWC_GetNumConnectionHost();
int DWC_GetAIDList(u8** list);
BOOL DWC_IsValidAID(u8 aid);
void DWC_SetRecvBuffer(u8 aid, void* buffer, u32 size);
void DWC_SetConnectionClosedCallback(DWCConnectionClosedCallback cb, void* param);
void DWC_SetUserSendCallback(DWCUserSendCallback cb, void* param);
void DWC_SetUserRecvCallback(DWCUserRecvCallback cb, void* param);
// Reliable and ordered (false while 64 reliable packets wait unacknowledged), and unreliable; at
// most 1,408 bytes a packet.
BOOL DWC_IsSendableReliable(u8 aid);
BOOL DWC_SendReliable(u8 aid, const void* buffer, int size);
BOOL DWC_SendUnreliable(u8 aid, const void* buffer, int size);

// Host side: the service's address ("HOST:PORT"; the command line's --online unless set here).
void DWCHostSetService(const char* hostPort);
// Tests: how long the connection may stay silent before it tells the service it is still there
// (30 s unless set; for connections made after the call).
void DWCHostSetKeepAlive(int ms);
// Tests: how long the service may leave a request unanswered before the game counts it as gone
// (-20103, type 5; 10 s unless set).
void DWCHostSetAnswerDeadline(int ms);
// Whether the stand-in is searching for a match (a friend list cannot change meanwhile); tests and
// the match-making calls set it.
void DWCHostSetSearching(bool searching);
// Tests: the library has heard from the service about the friend of `record` (flags 1 mutual, 2
// was mutual; presence; its 88-byte status record, or none).
void DWCHostHearFriend(DWCFriendData* record, u8 flags, u8 presence, const void* status);

// ---- Rankings: one record per profile and category on the service ----
enum { DWC_RNK_SUCCESS = 0, DWC_RNK_IN_ERROR = 1, DWC_RNK_ERROR_INVALID_PARAMETER = 2,
       DWC_RNK_ERROR_INIT_ALREADYINITIALIZED = 3, DWC_RNK_ERROR_NOTREADY = 7, DWC_RNK_ERROR_INVALID_KEY = 8,
       DWC_RNK_ERROR_NOMEMORY = 9, DWC_RNK_ERROR_LOST = 10, DWC_RNK_PROCESS_NOTASK = 14 };
enum { DWC_RNK_STATE_NOTREADY = 0, DWC_RNK_STATE_INITIALIZED = 1, DWC_RNK_STATE_PUT_ASYNC = 2,
       DWC_RNK_STATE_GET_ASYNC = 3, DWC_RNK_STATE_COMPLETED = 4, DWC_RNK_STATE_ERROR = 5 };
enum { DWC_RNK_GET_MODE_ORDER = 0, DWC_RNK_GET_MODE_TOPLIST = 1, DWC_RNK_GET_MODE_NEAR = 2 };
constexpr u32 DWC_RNK_DATA_MAX = 764;
constexpr u32 DWC_RNK_ROWS_MAX = 32;

// Download parameters: size of the record, sort order (1 higher scores first), row limit, since.
struct DWCRnkGetParam {
    u32 size;
    u32 sort;
    u32 limit;
    u32 since;
};
// One row of a download; `userdata` points into the library's result until the next request.
struct DWCRnkData {
    u32 order;
    u32 pid;
    s32 score;
    u32 region;
    u32 lastupdate;
    u32 size;
    void* userdata;
};

// The initialisation string is the game's token followed by its name; the user data gives the
// profile the records belong to. Requests need a logged-in library (else they end in an error).
int DWC_RnkInitialize(const char* initString, const DWCUserData* user);
int DWC_RnkShutdown();
int DWC_RnkPutScoreAsync(u32 category, u32 region, s32 score, const void* data, u32 size);
int DWC_RnkGetScoreAsync(int mode, u32 category, u32 region, const DWCRnkGetParam* param);
// 0 while a request runs, DWC_RNK_PROCESS_NOTASK once it has ended (see DWC_RnkGetState).
int DWC_RnkProcess();
int DWC_RnkGetState();
int DWC_RnkResGetTotal(u32* total);
int DWC_RnkResGetOrder(u32* order);
int DWC_RnkResGetRowCount(u32* count);
int DWC_RnkResGetRow(DWCRnkData* out, u32 index);
