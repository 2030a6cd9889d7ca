// The match connection between two consoles: match-making, the packet format, the per-peer send
// queues, split transfers and their reassembly, and the lock-step record both consoles keep.
#pragma once
#include "app/pad_mem.h"
#include "library/wii_thread.h"
#include "platform/endian.h"
#include "platform/types.h"
#include "wifi/wifi.h"

namespace wifi {

constexpr int PACKET_MAX = 1408;          // a packet, and a datagram
constexpr int PACKET_HEADER = 12;
constexpr int PIECE_DATA = 1396;          // a split-transfer piece's data
constexpr int PIECE_BYTES = 1372;         // message bytes a piece carries
constexpr int PIECE_MAX = 64;
constexpr int SEND_SLOTS = 64;
constexpr int RECV_BUFFER = 16384;

enum : u8 { KIND_RELIABLE = 0x7F, KIND_UNRELIABLE = 0x7E, KIND_MENU = 0xFF };

// Match channel commands.
enum : s16 {
    CMD_PING = 0, CMD_PONG = 1, CMD_RESERVE = 2, CMD_DIVISION = 3, CMD_PIECE = 4, CMD_USER_INFO = 101,
    CMD_USER_STATUS = 102, CMD_USER_MODE = 103,
    CMD_SETTING = 203, CMD_KEY_RAW = 1001, CMD_KEY_RL = 1002, CMD_SYNC_REQ = 1006, CMD_SYNC_ANS = 1007,
    CMD_SYNC_END = 1008, CMD_ADJUST = 1009, CMD_RESET = 1010, CMD_RESET_PLAYER = 1011, CMD_RESET_BALL = 1012,
    CMD_RESET_MATCH = 1013, CMD_RESET_ACK = 1014, CMD_AVATAR_RENDA = 1015, CMD_DROPOUT = 1100,
};

// The 12-byte head of every packet (big-endian).
struct RECV_DATA_HEADER {
    be<u16> checksum;
    u8 kind;
    u8 aid;        // the addressed AIDs as sent; the sender's AID once received
    be<s16> command;
    be<s16> sub;
    be<s32> length;
};
static_assert(sizeof(RECV_DATA_HEADER) == PACKET_HEADER);

// Sum of header bytes 2-11 and of the data, modulo 65,536.
u16 PacketChecksum(const RECV_DATA_HEADER& h, const void* data, s32 length);

// A split transfer's request: the message's header and where the message is (never sent).
struct DIVISION_DESC {
    RECV_DATA_HEADER inner;
    const void* data;
};

// A ring of datagrams waiting to be sent to one peer.
struct SEND_BUFF {
    s16 read;
    s16 write;
    s16 count;
    s16 size[SEND_SLOTS];
    u8 slot[SEND_SLOTS][PACKET_MAX];
    void Clear() { read = write = count = 0; }
};

// The reassembly of one sender's split transfer.
struct RECV_DATA_DIVISION {
    s16 count;
    u64 mask;
    s16 command;
    s16 sub;
    RECV_DATA_HEADER header;
    u8 data[PIECE_MAX * PIECE_BYTES];
    // The last transfer refused for a split message inside it, whose later pieces go without a word.
    bool refused = false;
    s16 refused_count = 0, refused_command = 0, refused_sub = 0;
    // -1 refused; -2 the first piece, -3 a later piece, of a split transfer inside one, refused
    // (the buffer unchanged in all three); 0 taken, 1 the message is whole.
    int Unite(const RECV_DATA_HEADER& h, const u8* piece);
    void Clear();
};

class CMatch {
public:
    CMatch();
    s8 mode;
    s16 friend_index;
    KLV_THREAD thread;
    s8 thread_state;  // 0 not running, 1 started, 2 in its loop
    s8 error;
    s8 stop;
    s8 inside;        // the match thread is inside the library's processing
    char key[128];
    char filter[128];
    s8 state;         // 0 idle, 1 search requested, 2 searching, 3 connected, 4 full
    s8 own_aid;
    u8 hosts;
    s32 only_time;    // frame-step units with one host connected
    s32 frame_timer;  // frame-step units since the lock-step last moved on
    USER_INFO user_info[2];
    u8 recv_buf[2][RECV_BUFFER];
    SEND_BUFF send_rel[2];
    SEND_BUFF send_unrel[2];
    RECV_DATA_DIVISION division[2];
    alignas(32) u8 stack[32 * 1024];

    int StartMatch(int mode, int friendIndex);
    int GetMatchStatus() const { return error ? -1 : state; }
    int CloseConnection();
    void ExecMatching();
    void SetMatchCallback();
    void RenewConnectStatus();
    void SendReliable(s16 command, s16 sub, const void* data, s32 length);
    void SendUnreliable(s16 command, s16 sub, const void* data, s32 length);
    void SendReliableMenu(s16 command, s16 sub, const void* data, s32 length);
    void _SendDataRequest(RECV_DATA_HEADER* h, const void* data);
    int _SendData(SEND_BUFF* q, bool reliable, int aid, int max);
    void _SendDivisionDataRequest(const RECV_DATA_HEADER* h, const DIVISION_DESC* desc);
    void RecvDivision(const RECV_DATA_HEADER* h, const void* piece);
    void ClearQueues();

    static void th_match(void* param);
    static void matchedSCCallback(int error, BOOL cancel, BOOL self, BOOL isServer, int index, void* param);
    static void newClientCallback(int index, void* param);
    static int evalCallback(int index, void* param);
    static BOOL connectAttemptCallback(u8* userData, void* param);
    static void suspendCallback(int result, BOOL suspend, void* param);
    static void closeCallback(int error, BOOL isLocal, BOOL isServer, u8 aid, int index, void* param);
    static void sendCallback(int size, u8 aid, void* param);
    static void recvCallback(u8 aid, u8* buffer, int size, void* param);
};

// The open search's accept rule: own and candidate rank (0 or above 99,999 unranked), own mode and
// the candidate's user type.
bool MatchAccept(s32 ownRank, s32 ownMode, s32 candRank, s32 candType);
// Piece k of the split transfer of a message (`inner` its header, `message` its bytes):
// PIECE_DATA bytes.
void DivisionPiece(u8* piece, const RECV_DATA_HEADER& inner, const void* message, int k);
// A message that cannot travel inside a split message: one of the split transfer's own commands,
// which would be handed back to the reassembly without end (a menu message's commands are its own,
// read elsewhere).
bool SplitInsideSplit(const RECV_DATA_HEADER& inner);
// Pieces a split message of `length` bytes travels in, and the longest such message.
int DivisionCount(s32 length);
constexpr s32 DIVISION_MAX = (PIECE_MAX - 1) * PIECE_BYTES;

// ---- The lock-step record ----

// a - b between frame numbers, wrapping: the partner's numbers are its own and may lie anywhere.
inline s32 FrameDiff(s32 a, s32 b) { return s32(u32(a) - u32(b)); }
inline s32 FrameAdd(s32 a, s32 b) { return s32(u32(a) + u32(b)); }

// One player's state as the home console sends it in a reset.
struct SEND_RESET_PLAYER {
    u8 team;
    u8 member;
    u8 zero[2];
    f32 pos[3];
    f32 mvec[3];
    f32 dir;
    u32 flag;
    u8 area[128];  // the player work's match area
};
struct SEND_RESET_BALL {
    f32 pos[3];
    f32 mvec[3];
    u32 flag;
    u8 area[40];
};
// The match records travel as pointer-free images (pointers into the character pool as slot
// numbers); their sizes are those of this build.
struct SEND_RESET_MATCH;
u32 ResetMatchSize();

struct SYNC_RESET_AREA {
    u8 player_got[22];
    u8 ball_got;
    u8 match_got;
    u8 acked;
    SEND_RESET_PLAYER player[2][11];
    SEND_RESET_BALL ball;
    u8* match;  // ResetMatchSize() bytes, allocated with the record
};

struct SYNC_MATCH_INFO {
    s32 top_frame;
    s32 peer_top_frame;
    s32 adjust_frame;
    s32 adjust_queue[2];
    s8 phase;
    s8 next_phase;
    s8 frame_state;
    s8 retry;
    s8 side;
    s8 ball_side;
    s8 sync_f;
    // Relative frame of the last adjust's end: older peer key data was sent before the partner
    // ended that adjust, and the entries in it may since have been written anew.
    s32 peer_floor;
    MATCH_USER_INFO user[2];
    SYNC_RESET_AREA reset;
};

extern SYNC_MATCH_INFO* gp_MatchInfo;
extern s32 LOAD_DELAY_FRAME;
SYNC_MATCH_INFO* MatchInfo();

struct MATCH_GAME_INFO {
    static s8 mHomeID;
};

}  // namespace wifi

// The command dispatcher of the match channel, and the menu channel's (the online menus' own).
void recv_command(const wifi::RECV_DATA_HEADER* header, void* data);
void recv_command_menu(const wifi::RECV_DATA_HEADER* header, void* data);
void send_user_info();
void send_mysetting();
void set_mysetting();
void clear_setting();
int check_setting(signed char who);
int check_user_info(signed char who);
int get_user_mode(signed char aid);
void set_match_setting();
int ConnectNum();
wifi::NETWORK_SETTING* NetworkSetting();
// The sync step's pieces.
int __check_sync_key_data_top();
int create_game_hash();
void send_sync_reset_match();
void set_sync_reset();
void reset_reset_player(const wifi::SEND_RESET_PLAYER* record);
// The peer's key data as received (commands 1001 and 1002): 800 bytes, newest entry first.
void recv_key_data(const u8* entries);
// The lock-step's commands (key data, handshake, adjust, reset), from recv_command.
void recv_sync_command(const wifi::RECV_DATA_HEADER* header, const u8* data);
// A received packet dropped: one line naming the command and why, the first of its reason at once
// and the rest at most once a second with their count (wifi_rejects_say, each frame).
void wifi_reject(int command, const char* reason);
void wifi_reject_length(int command, s32 length);
// As wifi_reject, `text` said for the reason `kind`; true when it was said now (not only counted).
bool wifi_reject_said(int command, const char* kind, const char* text);
void wifi_rejects_say();
// One round-trip sample into a user's average.
void wifi_rtt_sample(wifi::USER_INFO* user, s32 ms);
// Whether the lock-step record exists and the online manager runs it.
bool wifi_sync_live();
