/*
 * Encodes and decodes the frames that game and service exchange, and turns profile ids into friend
 * codes that can be checked. Writer collects a payload big-endian, and frame() puts the 12-byte
 * header in front of a copy of it. On the way in, readHeader comes first and bounds the length,
 * payloadValid then walks the payload according to its type, and a handler can afterwards read the
 * same bytes with a fresh Reader. Reader keeps a position and a failure flag that stays set, so a
 * run of getters needs just one test at its end.
 */
#include "platform/dwc/dwc_wire.h"

#include <cstring>

namespace dwcwire {

// Reads kHeaderSize bytes from p without knowing how many there are, so the caller must have that
// many. On false, h may be partly filled: a length of 16385 is stored and then refused, while
// 16384 passes.
bool readHeader(const uint8_t* p, Header* h) {
    const uint16_t magic = uint16_t(p[0] << 8 | p[1]);
    if (magic != kMagic || p[2] != kVersion) return false;
    if (p[3] == 0 || p[3] >= T_TYPE_END) return false;
    h->type = p[3];
    h->id = uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7];
    h->length = uint32_t(p[8]) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11];
    return h->length <= kMaxPayload;
}

bool Reader::take(size_t n) {
    // Compares n with what is left instead of adding it to at_, which could wrap around. at_ never
    // passes n_, so the subtraction cannot. Once ok_ is false, later calls fail even when their
    // bytes are there.
    if (!ok_ || n > n_ - at_) return ok_ = false;
    return true;
}
bool Reader::u8(uint8_t* v) {
    if (!take(1)) return false;
    *v = p_[at_++];
    return true;
}
bool Reader::u32(uint32_t* v) {
    if (!take(4)) return false;
    *v = uint32_t(p_[at_]) << 24 | uint32_t(p_[at_ + 1]) << 16 | uint32_t(p_[at_ + 2]) << 8 | p_[at_ + 3];
    at_ += 4;
    return true;
}
bool Reader::s32(int32_t* v) {
    uint32_t u;
    if (!u32(&u)) return false;
    *v = int32_t(u);
    return true;
}
bool Reader::u64(uint64_t* v) {
    uint32_t hi, lo;
    if (!u32(&hi) || !u32(&lo)) return false;
    *v = uint64_t(hi) << 32 | lo;
    return true;
}
bool Reader::bytes(void* out, size_t n) {
    if (!take(n)) return false;
    std::memcpy(out, p_ + at_, n);
    at_ += n;
    return true;
}
bool Reader::str(std::string* out, size_t max) {
    uint8_t hi, lo;
    if (!u8(&hi) || !u8(&lo)) return false;
    const size_t n = size_t(hi) << 8 | lo;
    // Refused before anything is copied, and the flag is set by hand because both length bytes
    // were read without trouble.
    if (n > max) return ok_ = false;
    if (!take(n)) return false;
    out->assign(reinterpret_cast<const char*>(p_ + at_), n);
    at_ += n;
    return true;
}
bool Reader::state(FriendState* s) {
    return u8(&s->flags) && u8(&s->presence) && u8(&s->has_status) && bytes(s->status, kStatusSize) &&
           s->presence <= 3 && s->has_status <= 1 && (s->flags & ~3u) == 0;
}

void Writer::u32(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out_.push_back(uint8_t(v >> s));
}
void Writer::u64(uint64_t v) {
    u32(uint32_t(v >> 32));
    u32(uint32_t(v));
}
void Writer::bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
}
// The length goes out as 16 bits, so s must be shorter than 65536 bytes, and within its field's
// maximum for the other side to accept it.
void Writer::str(const std::string& s) {
    out_.push_back(uint8_t(s.size() >> 8));
    out_.push_back(uint8_t(s.size()));
    bytes(s.data(), s.size());
}
void Writer::state(const FriendState& s) {
    u8(s.flags);
    u8(s.presence);
    u8(s.has_status);
    bytes(s.status, kStatusSize);
}
// Leaves out_ as it is, so one payload can be framed again under another id. An empty T_OK with id
// 7 becomes 44 57 01 07, 00 00 00 07, 00 00 00 00.
std::vector<uint8_t> Writer::frame(uint8_t type, uint32_t id) const {
    Writer h;
    h.u8(uint8_t(kMagic >> 8));
    h.u8(uint8_t(kMagic));
    h.u8(kVersion);
    h.u8(type);
    h.u32(id);
    h.u32(uint32_t(out_.size()));
    std::vector<uint8_t> f = std::move(h.out_);
    f.insert(f.end(), out_.begin(), out_.end());
    return f;
}

// Where a getter's result is dropped, a short payload still sets the Reader's flag, and done()
// turns that, or leftover bytes, into false. Counts and ports are tested as soon as they are read,
// so a loop does not start on a count above its limit.
bool payloadValid(uint8_t type, const uint8_t* p, size_t n) {
    Reader r(p, n);
    uint8_t b = 0, count = 0;
    uint32_t w = 0;
    int32_t s = 0;
    uint64_t q = 0;
    uint8_t buf[kStatusSize];
    std::string str;
    FriendState st;
    switch (type) {
    case T_LOGIN:
        r.u64(&q), r.u32(&w), r.u32(&w), r.bytes(buf, kSecretSize);
        break;
    case T_LOGIN_OK:
        r.u64(&q), r.u32(&w), r.bytes(buf, kSecretSize), r.u64(&q);
        break;
    case T_ERROR:
        r.s32(&s), r.s32(&s);
        break;
    case T_FRIENDS:
        for (int i = 0; i < kFriends; i++) r.u64(&q);
        break;
    case T_FRIENDS_OK:
        for (int i = 0; i < kFriends; i++) r.state(&st);
        break;
    case T_STATUS:
        r.bytes(buf, kStatusSize);
        break;
    case T_OK:
        break;
    case T_PUSH_FRIEND:
        r.u64(&q), r.state(&st);
        break;
    case T_PROFANITY:
        if (r.u8(&count) && (count == 0 || count > kMaxWords)) return false;
        for (int i = 0; i < count; i++) r.str(&str, kMaxWordBytes);
        break;
    case T_PROFANITY_OK:
        if (r.u8(&count) && count > kMaxWords) return false;
        for (int i = 0; i < count; i++) r.u8(&b);
        r.s32(&s);
        break;
    case T_RANK_PUT:
        r.u32(&w), r.s32(&s), r.str(&str, kMaxRankData);
        break;
    case T_RANK_GET:
        // count holds the mode here (0 to 2) and is reused for the number of rows on the next
        // line.
        if (r.u32(&w) && r.u8(&count) && count > 2) return false;
        if (r.u8(&count) && (count == 0 || count > kFriends)) return false;
        break;
    case T_RANK_LIST:
        r.u32(&w), r.u32(&w);
        if (r.u8(&count) && count > kFriends) return false;
        for (int i = 0; i < count; i++) r.u32(&w), r.u32(&w), r.s32(&s), r.str(&str, kMaxRankData);
        break;
    case T_MATCH_OPEN:
        if (r.u32(&w) && (w == 0 || w > 65535)) return false;
        r.str(&str, kMaxKey);
        if (r.u8(&count) && count > kMaxKeys) return false;
        for (int i = 0; i < count; i++) r.str(&str, kMaxKeyName), r.s32(&s);
        break;
    case T_MATCH_FRIENDS:
        if (r.u32(&w) && (w == 0 || w > 65535)) return false;
        if (r.u8(&count) && count > kFriends) return false;
        for (int i = 0; i < count; i++) r.u64(&q);
        if (r.u8(&count) && count > kMaxKeys) return false;
        for (int i = 0; i < count; i++) r.str(&str, kMaxKeyName), r.s32(&s);
        break;
    case T_MATCH_CANDIDATE:
        r.u32(&w);
        if (r.u8(&count) && count > kMaxKeys) return false;
        for (int i = 0; i < count; i++) r.str(&str, kMaxKeyName), r.s32(&s);
        break;
    case T_MATCH_EVAL:
        if (r.u8(&b) && b > 1) return false;
        break;
    case T_MATCH_FOUND:
        if (r.u8(&b) && b > 1) return false;
        r.str(&str, kMaxHost);
        if (r.u32(&w) && (w == 0 || w > 65535)) return false;
        r.u64(&q);
        break;
    case T_MATCH_CANCEL:
    case T_PARTNER_GONE:
    case T_KEEP_ALIVE:
        break;
    default:
        return false;
    }
    return r.done();
}

namespace {
// Weighted digit sum modulo a prime above 9: any one changed digit of the profile id changes it.
uint32_t checkDigits(uint32_t profile) {
    // Takes the digits from the lowest up, with weights 7, 217 and so on. Profile 12 gives 1234 +
    // 2 * 7 + 1 * 217 = 1465, so its friend code is 121465.
    uint64_t sum = 1234;
    uint64_t weight = 7;
    for (int i = 0; i < 8; i++, profile /= 10) {
        sum += uint64_t(profile % 10) * weight;
        weight = weight * 31 % 9973;
    }
    return uint32_t(sum % 9973);
}
}  // namespace

// The check value stays below 9973, so it fits the last four digits and code / 10000 gives the
// profile back.
uint64_t friendCode(uint32_t profile) { return uint64_t(profile) * 10000 + checkDigits(profile); }

bool friendCodeValid(uint64_t code) {
    const uint64_t profile = code / 10000;
    // Profile 0 means nobody, and checkDigits covers eight digits, so a larger id is refused here.
    if (profile == 0 || profile >= 100000000) return false;
    return code % 10000 == checkDigits(uint32_t(profile));
}

}  // namespace dwcwire
