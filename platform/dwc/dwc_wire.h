// The online service's wire format, spoken by the online library stand-in and by game-service.
// A frame: a 12-byte big-endian header (magic, version, type, request id, payload length), then a
// fixed payload per type. Strings carry their length and are refused above their field's maximum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dwcwire {

constexpr uint16_t kMagic = 0x4457;  // "DW"
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderSize = 12;
constexpr uint32_t kMaxPayload = 16384;
constexpr int kFriends = 32;
constexpr int kStatusSize = 88;
constexpr int kSecretSize = 32;
constexpr int kMaxWords = 16;
constexpr size_t kMaxWordBytes = 96;    // one word, UTF-8
constexpr size_t kMaxRankData = 764;    // a ranking record's own data
constexpr size_t kMaxKey = 127;         // a match key string
constexpr size_t kMaxKeyName = 31;      // an int key's name
constexpr int kMaxKeys = 8;
constexpr size_t kMaxHost = 63;

// Frame types. Requests come from a game, answers carry the request's id; pushes carry id 0.
enum Type : uint8_t {
    T_LOGIN = 1,         // user id u64, profile u32, game code u32, secret[32] (user id 0: first login)
    T_LOGIN_OK = 2,      // user id u64, profile u32, secret[32], friend code u64
    T_ERROR = 3,         // code s32, library error type s32
    T_FRIENDS = 4,       // 32 friend codes u64 (0: empty slot)
    T_FRIENDS_OK = 5,    // 32 x friend state
    T_STATUS = 6,        // status[88]
    T_OK = 7,            // empty
    T_PUSH_FRIEND = 8,   // friend code u64, then one friend state
    T_PROFANITY = 9,     // count u8, then count strings (max kMaxWordBytes)
    T_PROFANITY_OK = 10, // count u8, count result bytes, bad count s32
    T_RANK_PUT = 11,     // category u32, score s32, data string (max kMaxRankData)
    T_RANK_GET = 12,     // category u32, mode u8 (0 own order, 1 top, 2 nearby), count u8 (1 to 32)
    T_RANK_LIST = 13,    // total u32, own order u32, count u8 (max 32) x (profile u32, order u32,
                         // score s32, data string (max kMaxRankData)); nearby: row 0 the caller's
    T_MATCH_OPEN = 14,   // UDP port u32, key string (max kMaxKey), count u8 (max kMaxKeys) x int key
    T_MATCH_FRIENDS = 15,  // UDP port u32, count u8 (max 32) x friend code u64, count u8 x int key
    T_MATCH_CANDIDATE = 16,  // push: profile u32, count u8 x int key
    T_MATCH_EVAL = 17,   // accept u8 (0 or 1)
    T_MATCH_FOUND = 18,  // push: own AID u8, partner host string (max 63), partner port u32, token u64
    T_MATCH_CANCEL = 19, // empty: leave the search or the match
    T_PARTNER_GONE = 20, // push: empty
    T_KEEP_ALIVE = 21,   // empty, unanswered: a logged-in game that has said nothing for a while
    T_TYPE_END
};

// A friend as the service sees it from one side.
struct FriendState {
    uint8_t flags = 0;     // FS_MUTUAL, FS_WAS_MUTUAL
    uint8_t presence = 0;  // 0 offline, 1 logged in, 2 open search, 3 full match
    uint8_t has_status = 0;
    uint8_t status[kStatusSize] = {};
};
enum : uint8_t { FS_MUTUAL = 1, FS_WAS_MUTUAL = 2 };

struct Header {
    uint8_t type = 0;
    uint32_t id = 0;
    uint32_t length = 0;
};

// Reads the header; false when magic, version, type or length are out of bounds.
bool readHeader(const uint8_t* p, Header* h);

// Payload reader: every getter fails once the payload is short; `done` also wants no bytes left.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool u8(uint8_t* v);
    bool u32(uint32_t* v);
    bool s32(int32_t* v);
    bool u64(uint64_t* v);
    bool bytes(void* out, size_t n);
    bool str(std::string* out, size_t max);
    bool state(FriendState* s);
    bool done() const { return ok_ && at_ == n_; }
    bool ok() const { return ok_; }

private:
    bool take(size_t n);
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

class Writer {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u32(uint32_t v);
    void s32(int32_t v) { u32(uint32_t(v)); }
    void u64(uint64_t v);
    void bytes(const void* p, size_t n);
    void str(const std::string& s);
    void state(const FriendState& s);
    // The whole frame: header then payload.
    std::vector<uint8_t> frame(uint8_t type, uint32_t id) const;

private:
    std::vector<uint8_t> out_;
};

// A received payload checked against its type's layout (the service's and the library's one gate
// for outside frames).
bool payloadValid(uint8_t type, const uint8_t* p, size_t n);

// Friend codes: profile id x 10,000 plus four check digits, at most 12 digits.
uint64_t friendCode(uint32_t profile);
bool friendCodeValid(uint64_t code);

}  // namespace dwcwire
