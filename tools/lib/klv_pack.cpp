// Packer: hash chains find the longest match at every position; a shortest-path parse over the
// tokens' exact byte costs then picks literals, fills and copies, block by block.
// Tokens: literals 0x01-0x3F, fills 0x40-0x5F only (0x60-0x7F would read as continuations after
// a copy), copies 0x80-0xFF with continuation bytes 0x60-0x7F, end 0x00.
// A copy costs the same at every distance, so only the longest match per position matters.
#include "tools/lib/klv_pack.h"
#include <algorithm>
#include <cstring>
#include <deque>
#include "library/klv_melt.h"
#include "platform/endian.h"

namespace {

constexpr size_t kWindow = 8191;      // largest copy distance
constexpr u32 kMaxLiteral = 8191;
constexpr u32 kMaxFill = 4099;
constexpr u32 kMaxMatch = 1u << 16;   // longer matches are simply split
constexpr u32 kNiceMatch = 512;       // taken at once, without weighing alternatives
constexpr u32 kAllLengths = 48;       // every length up to this is weighed; beyond, cost steps
constexpr u32 kTail = 16;             // and the last lengths before the full one
constexpr int kChainDepth = 64;
constexpr int kHashBits = 16;
constexpr size_t kBlock = 1u << 17;   // parse window
constexpr u32 kInf = 0xFFFFFFFFu;

u32 copy_cost(u32 len) { return 2 + (len > 7 ? (len - 7 + 30) / 31 : 0); }
u32 fill_cost(u32 len) { return len <= 19 ? 2 : 3; }

enum Kind : u8 { kNone, kCopy, kFill };

struct Token {
    Kind kind;
    u32 len;
    u32 dist;  // copies only
};

class Packer {
public:
    Packer(const u8* d, size_t n) : d_(d), n_(n), head_(size_t(1) << kHashBits, -1), prev_(kWindow + 1, -1) {
        run_.resize(n);
        for (size_t i = n; i-- > 0;) run_[i] = (i + 1 < n && d[i] == d[i + 1]) ? run_[i + 1] + 1 : 1;
    }

    void pack(std::vector<u8>& out) {
        out_ = &out;
        for (size_t at = 0; at < n_; at += kBlock) parse_block(at, std::min(n_, at + kBlock));
        flush_literals(n_);
        out.push_back(0x00);
    }

private:
    // ---- match finding ----
    // Inside a run of one byte a fill beats any copy of the run's length, so a copy there only
    // helps when it goes on past the run: its source must have exactly as much run left. Such
    // positions are keyed by byte and run length, which keeps long runs out of the 4-byte chains.
    u32 hash(size_t i) const {
        u32 v;
        if (run_[i] >= 4) {
            v = (run_[i] * 0x9E3779B1u) ^ (u32(d_[i]) * 0x85EBCA6Bu) ^ 0x5BD1E995u;
            v ^= v >> 15;
        } else {
            std::memcpy(&v, d_ + i, 4);
        }
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    void insert(size_t i) {
        if (i + 4 > n_) return;
        u32 h = hash(i);
        prev_[i % (kWindow + 1)] = head_[h];
        head_[h] = long(i);
    }
    // Longest earlier match at i within the window, up to limit bytes; inserts i.
    u32 find(size_t i, u32 limit, u32& dist) {
        u32 bestLen = 0;
        if (i + 4 <= n_ && limit >= 4) {
            long cand = head_[hash(i)];
            for (int depth = 0; cand >= 0 && depth < kChainDepth; depth++) {
                size_t dd = i - size_t(cand);
                if (dd > kWindow) break;
                if (d_[cand + bestLen] == d_[i + bestLen]) {
                    u32 len = 0;
                    while (len < limit && d_[cand + len] == d_[i + len]) len++;
                    if (len > bestLen) {
                        bestLen = len;
                        dist = u32(dd);
                        if (len >= kNiceMatch || len == limit) break;
                    }
                }
                long nxt = prev_[size_t(cand) % (kWindow + 1)];
                if (nxt >= cand) break;  // slot reused by a newer position
                cand = nxt;
            }
        }
        insert(i);
        return bestLen >= 4 ? bestLen : 0;
    }

    // ---- parsing ----
    // P: cheapest cost of the block's first k bytes ending on a copy or fill (or at the block start);
    // Q: the same ending on a literal run, which starts after a P position.
    void relax(size_t from, u32 len, Kind kind, u32 dist, u32 cost) {
        size_t to = from + len;
        u32 c = best(from) + cost;
        if (c < P_[to]) {
            P_[to] = c;
            tok_[to] = Token{kind, len, dist};
        }
    }
    u32 best(size_t k) const { return std::min(P_[k], Q_[k]); }

    void parse_block(size_t at, size_t end) {
        size_t m = end - at;
        P_.assign(m + 1, kInf);
        Q_.assign(m + 1, kInf);
        qfrom_.assign(m + 1, 0);
        tok_.assign(m + 1, Token{kNone, 0, 0});
        P_[0] = 0;
        std::deque<size_t> near;  // P positions within 31 bytes, increasing P[j] - j
        size_t farFrom = 0;
        bool farSet = false;
        long long farVal = 0;     // min of P[j] - j over positions 32 or more bytes back
        auto key = [&](size_t j) { return (long long)P_[j] - (long long)j; };
        size_t skipTo = 0;        // inside a long match taken at once: positions only inserted
        for (size_t k = 0; k <= m; k++) {
            // Literal runs ending at k.
            if (k >= 32 && P_[k - 32] != kInf && (!farSet || key(k - 32) < farVal)) {
                farVal = key(k - 32);
                farFrom = k - 32;
                farSet = true;
            }
            while (!near.empty() && near.front() + 31 < k) near.pop_front();
            if (k > 0) {
                long long q = kInf;
                if (!near.empty()) {
                    q = key(near.front()) + (long long)k + 1;
                    qfrom_[k] = u32(near.front());
                }
                if (farSet && farVal + (long long)k + 2 < q) {
                    q = farVal + (long long)k + 2;
                    qfrom_[k] = u32(farFrom);
                }
                Q_[k] = u32(q);
            }
            if (P_[k] != kInf) {
                while (!near.empty() && key(near.back()) >= key(k)) near.pop_back();
                near.push_back(k);
            }
            if (k == m) break;
            size_t i = at + k;
            if (k < skipTo) {
                insert(i);
                continue;
            }
            if (best(k) == kInf) {
                insert(i);
                continue;
            }
            u32 room = u32(std::min<size_t>(m - k, kMaxMatch));
            u32 run = std::min({run_[i], kMaxFill, room});
            u32 dist = 0;
            u32 len = find(i, room, dist);
            // Along a run a fill costs less than a copy; a long one is taken at once.
            if (run >= kNiceMatch || len >= kNiceMatch) {
                if (run >= 4 && u64(fill_cost(run)) * len <= u64(copy_cost(len)) * run) {
                    relax(k, run, kFill, 0, fill_cost(run));
                    skipTo = k + run;
                } else {
                    relax(k, len, kCopy, dist, copy_cost(len));
                    skipTo = k + len;
                }
                continue;
            }
            // Short tokens at every length; long ones at the ends of their cost steps and near
            // their full length, where the next token may want to start a little earlier.
            if (run >= 4) {
                for (u32 L = 4; L <= run; L++) {
                    if (L > kAllLengths && L + kTail < run) L = run - kTail;
                    relax(k, L, kFill, 0, fill_cost(L));
                }
            }
            if (len >= 4) {
                for (u32 L = 4; L <= len; L++) {
                    if (L > kAllLengths && L + kTail < len) {
                        for (u32 T = 38; T + kTail < len; T += 31)
                            if (T >= L) relax(k, T, kCopy, dist, copy_cost(T));
                        L = len - kTail;
                    }
                    relax(k, L, kCopy, dist, copy_cost(L));
                }
            }
        }
        emit_block(at, m);
    }

    void emit_block(size_t at, size_t m) {
        std::vector<Token> toks;  // backwards; literal runs as kNone with their length
        size_t k = m;
        bool inP = false;
        while (k > 0) {
            if (!inP && Q_[k] < P_[k]) {
                size_t j = qfrom_[k];
                toks.push_back(Token{kNone, u32(k - j), 0});
                k = j;
                inP = true;
                continue;
            }
            const Token& t = tok_[k];
            toks.push_back(t);
            k -= t.len;
            inP = false;
        }
        size_t pos = at;
        for (size_t x = toks.size(); x-- > 0;) {
            const Token& t = toks[x];
            if (t.kind != kNone) {
                flush_literals(pos);
                emit(t, d_[pos]);
                lit_ = pos + t.len;
            }
            pos += t.len;
        }
    }

    void flush_literals(size_t to) {
        std::vector<u8>& out = *out_;
        for (size_t from = lit_; from < to;) {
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
        lit_ = to;
    }
    void emit(const Token& t, u8 value) {
        std::vector<u8>& out = *out_;
        if (t.kind == kFill) {
            u32 n = t.len - 4;
            if (t.len <= 19) {
                out.push_back(u8(0x40 | n));
            } else {
                out.push_back(u8(0x50 | (n >> 8)));
                out.push_back(u8(n & 0xFF));
            }
            out.push_back(value);
            return;
        }
        u32 first = std::min<u32>(t.len, 7);
        out.push_back(u8(0x80 | ((first - 4) << 5) | (t.dist >> 8)));
        out.push_back(u8(t.dist & 0xFF));
        for (u32 left = t.len - first; left > 0;) {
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
    std::vector<u32> P_, Q_, qfrom_;
    std::vector<Token> tok_;
    std::vector<u8>* out_ = nullptr;
    size_t lit_ = 0;  // literals pending from here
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

std::vector<u8> klvPackStored(const u8* data, size_t size) {
    std::vector<u8> out;
    if (size > 0xFFFFFFFFu) return out;
    out.resize(KLV_MELT_HEADER_SIZE);
    std::memcpy(out.data(), KLV_MELT_MAGIC, 4);
    put_le32(out.data() + 4, u32(size));
    put_le32(out.data() + 8, 0);
    out.reserve(out.size() + size + size / kMaxLiteral * 2 + 3);
    for (size_t from = 0; from < size;) {
        const u32 n = u32(std::min<size_t>(size - from, kMaxLiteral));
        if (n <= 31) {
            out.push_back(u8(n));
        } else {
            out.push_back(u8(0x20 | (n >> 8)));
            out.push_back(u8(n & 0xFF));
        }
        out.insert(out.end(), data + from, data + from + n);
        from += n;
    }
    out.push_back(0x00);
    return out;
}
