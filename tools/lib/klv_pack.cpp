// Packer: hash-chain matching with one step of lazy evaluation, fills for runs of one byte.
// Tokens: literals 0x01-0x3F, fills 0x40-0x5F only (0x60-0x7F would read as continuations after
// a copy), copies 0x80-0xFF with continuation bytes 0x60-0x7F, end 0x00.
#include "tools/lib/klv_pack.h"
#include <algorithm>
#include <cstring>
#include "library/klv_melt.h"
#include "platform/endian.h"

namespace {

constexpr size_t kWindow = 8191;      // largest copy distance
constexpr u32 kMaxLiteral = 8191;
constexpr u32 kMaxFill = 4099;
constexpr u32 kMaxMatch = 1u << 16;   // longer matches are simply split
constexpr u32 kNiceMatch = 1024;      // stop searching the chain past this
constexpr int kChainDepth = 96;
constexpr int kHashBits = 16;

struct Choice {
    int kind = 0;  // 0 none, 1 copy, 2 fill
    u32 len = 0;
    u32 dist = 0;
    u8 value = 0;  // fill byte
    int gain = 0;  // bytes saved against literals
};

int copy_cost(u32 len) { return 2 + int((len > 7 ? len - 7 + 30 : 0) / 31); }
int fill_cost(u32 len) { return len <= 19 ? 2 : 3; }

class Packer {
public:
    Packer(const u8* d, size_t n) : d_(d), n_(n), head_(size_t(1) << kHashBits, -1), prev_(kWindow + 1, -1) {
        run_.resize(n);
        for (size_t i = n; i-- > 0;) run_[i] = (i + 1 < n && d[i] == d[i + 1]) ? run_[i + 1] + 1 : 1;
    }

    void pack(std::vector<u8>& out) {
        size_t i = 0, lit = 0;  // literals pending from lit to i
        Choice cur = best(i);
        while (i < n_) {
            if (cur.gain <= 0) {
                insert(i);
                i++;
                cur = best(i);
                continue;
            }
            if (i + 1 < n_) {
                insert(i);
                Choice next = best(i + 1);
                if (next.gain > cur.gain + 1) {
                    i++;
                    cur = next;
                    continue;
                }
                flush_literals(out, lit, i);
                emit(out, cur);
                for (size_t k = i + 1; k < i + cur.len; k++) insert(k);
            } else {
                flush_literals(out, lit, i);
                emit(out, cur);
            }
            i += cur.len;
            lit = i;
            cur = best(i);
        }
        flush_literals(out, lit, n_);
        out.push_back(0x00);
    }

private:
    u32 hash(size_t i) const {
        u32 v;
        std::memcpy(&v, d_ + i, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    void insert(size_t i) {
        if (i + 4 > n_) return;
        u32 h = hash(i);
        prev_[i % (kWindow + 1)] = head_[h];
        head_[h] = long(i);
    }
    Choice best(size_t i) const {
        Choice c;
        if (i >= n_) return c;
        u32 run = run_[i], r = std::min(run, kMaxFill);
        if (r >= 4) {
            c.kind = 2;
            c.len = r;
            c.value = d_[i];
            c.gain = int(r) - fill_cost(r);
        }
        if (i + 4 > n_) return c;
        u32 limit = u32(std::min<size_t>(n_ - i, kMaxMatch));
        long cand = head_[hash(i)];
        u32 bestLen = 0, bestDist = 0;
        for (int depth = 0; cand >= 0 && depth < kChainDepth; depth++) {
            size_t dist = i - size_t(cand);
            if (dist > kWindow) break;
            if (d_[cand + bestLen] == d_[i + bestLen] || bestLen == 0) {
                u32 len = 0;
                while (len < limit && d_[cand + len] == d_[i + len]) len++;
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = u32(dist);
                    if (len >= kNiceMatch || len == limit) break;
                }
            }
            long nxt = prev_[size_t(cand) % (kWindow + 1)];
            if (nxt >= cand) break;  // slot reused by a newer position
            cand = nxt;
        }
        // Along a run a fill costs less per byte than a copy at distance 1, however long.
        if (bestLen >= 4 && !(r >= 4 && run + 3 >= bestLen)) {
            int g = int(bestLen) - copy_cost(bestLen);
            if (g > c.gain) {
                c.kind = 1;
                c.len = bestLen;
                c.dist = bestDist;
                c.gain = g;
            }
        }
        return c;
    }
    void flush_literals(std::vector<u8>& out, size_t from, size_t to) const {
        while (from < to) {
            u32 n = u32(std::min<size_t>(to - from, kMaxLiteral));
            if (n <= 31) {
                out.push_back(u8(n));
            } else {
                out.push_back(u8(0x20 | (n >> 8)));
                out.push_back(u8(n & 0xFF));
            }
            out.insert(out.end(), d_ + from, d_ + from + n);
            from += n;
        }
    }
    static void emit(std::vector<u8>& out, const Choice& c) {
        if (c.kind == 2) {
            u32 n = c.len - 4;
            if (c.len <= 19) {
                out.push_back(u8(0x40 | n));
            } else {
                out.push_back(u8(0x50 | (n >> 8)));
                out.push_back(u8(n & 0xFF));
            }
            out.push_back(c.value);
            return;
        }
        u32 first = std::min<u32>(c.len, 7);
        out.push_back(u8(0x80 | ((first - 4) << 5) | (c.dist >> 8)));
        out.push_back(u8(c.dist & 0xFF));
        for (u32 left = c.len - first; left > 0;) {
            u32 k = std::min<u32>(left, 31);
            out.push_back(u8(0x60 | k));
            left -= k;
        }
    }

    const u8* d_;
    size_t n_;
    std::vector<u32> run_;
    std::vector<long> head_;
    std::vector<long> prev_;
};

} // namespace

std::vector<u8> klvPack(const u8* data, size_t size, bool header) {
    std::vector<u8> out;
    if (size > 0xFFFFFFFFu) return out;
    if (header) {
        out.resize(KLV_MELT_HEADER_SIZE);
        std::memcpy(out.data(), KLV_MELT_MAGIC, 4);
        put_le32(out.data() + 4, u32(size));
        put_le32(out.data() + 8, 0);
    }
    out.reserve(out.size() + size / 2 + 16);
    Packer p(data, size);
    p.pack(out);
    return out;
}
