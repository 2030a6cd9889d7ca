/*
 * Builds hashed name tables and motion packs as flat byte images in either byte order, and reads
 * the text that describes a pack. ParseMotionPackText fills a MotionPackDesc, which
 * WriteMotionPack lays out behind a 76-byte header, embedding the images WriteNameTable returns.
 * Both writers reserve zeroed space first and put values in by position, because most offsets are
 * known only once the data they point to has been placed. A section with nothing to store leaves
 * its header offset at zero.
 */
#include "tools/lib/motion_pack.h"

#include <cstring>
#include <sstream>

#include "colli/Hash.h"

namespace mkmotion {

namespace {

// A growing byte image whose multi-byte values take the chosen order. Places are named by
// position, not pointer, because growth may move the storage.
class Writer {
public:
    explicit Writer(bool be) : m_be(be) {}
    std::vector<u8>& Bytes() { return m_b; }
    u32 Size() const { return static_cast<u32>(m_b.size()); }
    void Align(u32 a) {
        while (m_b.size() % a) m_b.push_back(0);
    }
    // Appends n zero bytes and returns where they start, so fields that are not written afterwards
    // read as zero.
    u32 Reserve(u32 n) {
        u32 at = Size();
        m_b.resize(m_b.size() + n, 0);
        return at;
    }
    void Put8(u32 at, u8 v) { m_b[at] = v; }
    void Put16(u32 at, u16 v) { PutN(at, v, 2); }
    void Put32(u32 at, u32 v) { PutN(at, v, 4); }
    // An offset within the pack: the loader takes only offsets below the pack's size.
    void PutOff(u32 at, u32 v) {
        Put32(at, v);
        if (v > m_maxOff) m_maxOff = v;
    }
    // Covers offsets written through PutOff; those inside an appended name table count from that
    // table's own start and are not tracked.
    u32 MaxOff() const { return m_maxOff; }
    void PutF(u32 at, f32 f) {
        u32 v;
        std::memcpy(&v, &f, 4);
        Put32(at, v);
    }
    void Append(const std::vector<u8>& d) { m_b.insert(m_b.end(), d.begin(), d.end()); }

private:
    // Writes the low n bytes of v: 0x1234 with n = 2 becomes 12 34 in big-endian order and 34 12
    // in little-endian order.
    void PutN(u32 at, u32 v, int n) {
        for (int i = 0; i < n; ++i) {
            int shift = m_be ? (n - 1 - i) * 8 : i * 8;
            m_b[at + i] = static_cast<u8>(v >> shift);
        }
    }
    bool m_be;
    std::vector<u8> m_b;
    u32 m_maxOff = 0;
};

} // namespace

// The image is a count, the offset of the bucket array, the buckets, the entry runs and then the
// name strings. Every offset is relative to the table's first byte, so the result can be appended
// anywhere in a pack unchanged.
std::vector<u8> WriteNameTable(const std::vector<NameEntry>& names, bool bigEndian) {
    Writer w(bigEndian);
    // Integer division: 9 names give 2 buckets, while 0 to 7 names give 1, which also keeps the
    // modulo below from dividing by zero.
    u32 n = static_cast<u32>(names.size() / 4);
    if (n < 1) n = 1;
    w.Reserve(8);
    w.Put32(0, n);
    w.Put32(4, 8);
    u32 buckets = w.Reserve(4 * n);
    std::vector<std::vector<const NameEntry*>> runs(n);
    // A name's bucket is its hash modulo the bucket count. Names sharing a bucket, duplicates
    // included, keep their given order.
    for (const auto& e : names) runs[colli::Hash_MakeString(e.name.c_str()) % n].push_back(&e);
    std::vector<std::pair<u32, const NameEntry*>> namePatch;
    for (u32 b = 0; b < n; ++b) {
        // An empty bucket keeps offset 0 and has no run, so no terminator either.
        if (runs[b].empty()) continue;
        w.Put32(buckets + 4 * b, w.Size());
        for (const NameEntry* e : runs[b]) {
            // An entry is 12 bytes: hash, name offset, value. The name offset is filled in later,
            // since the strings follow all the runs.
            u32 at = w.Reserve(12);
            w.Put32(at, colli::Hash_MakeString(e->name.c_str()));
            w.Put32(at + 8, static_cast<u32>(e->value));
            namePatch.push_back({at + 4, e});
        }
        w.Reserve(12); // the run ends with an entry without a name
    }
    for (auto& [at, e] : namePatch) {
        w.Put32(at, w.Size());
        // The extra byte stays zero and ends the string.
        u32 s = w.Reserve(static_cast<u32>(e->name.size() + 1));
        std::memcpy(w.Bytes().data() + s, e->name.c_str(), e->name.size());
    }
    w.Align(4);
    return w.Bytes();
}

// Sections go out in a fixed order, each offset being the image size just before its data is
// reserved. The header and every section keep the size a multiple of 4, so the words that follow
// stay aligned.
std::vector<u8> WriteMotionPack(const MotionPackDesc& d, bool bigEndian) {
    Writer w(bigEndian);
    w.Reserve(76);
    std::memcpy(w.Bytes().data(), "CMPK", 4);
    w.Put8(5, bigEndian ? 1 : 0);
    // These counts are cut to 16 bits. The parser bounds the motions and sets; a caller filling
    // the description itself must keep all of them in range.
    w.Put16(8, static_cast<u16>(d.motionSets.size()));
    w.Put16(10, static_cast<u16>(d.jointCount));
    w.Put16(12, static_cast<u16>(d.curves.size()));
    w.Put16(18, static_cast<u16>(d.sets.size()));

    if (!d.jointNames.empty()) {
        w.PutOff(32, w.Size());
        w.Append(WriteNameTable(d.jointNames, bigEndian));
    }
    if (d.jointCount > 0) {
        w.PutOff(36, w.Size());
        u32 jt = w.Reserve(8u * d.jointCount);
        // Each 8-byte record starts with the joint's own index; its other bytes stay zero.
        for (int j = 0; j < d.jointCount; ++j) w.Put16(jt + 8 * j, static_cast<u16>(j));
        w.PutOff(68, w.Size());
        u32 jm = w.Reserve(64u * d.jointCount);
        // A matrix is 16 floats, so a step of 20 bytes is one row of 16 plus one column of 4:
        // bytes 0, 20, 40 and 60 are the diagonal.
        for (int j = 0; j < d.jointCount; ++j)
            for (int k = 0; k < 4; ++k) w.PutF(jm + 64 * j + 20 * k, 1.0f); // identity matrices
    }
    if (!d.motionSets.empty()) {
        w.PutOff(40, w.Size());
        u32 ml = w.Reserve(20u * static_cast<u32>(d.motionSets.size()));
        for (size_t i = 0; i < d.motionSets.size(); ++i) {
            w.PutF(ml + 20 * i, static_cast<f32>(i));
            // A set of -1 is stored as 0xFFFF.
            w.Put16(ml + 20 * i + 12, static_cast<u16>(d.motionSets[i]));
        }
    }
    if (!d.curves.empty()) {
        w.PutOff(44, w.Size());
        u32 tbl = w.Reserve(4u * static_cast<u32>(d.curves.size()));
        for (size_t m = 0; m < d.curves.size(); ++m) {
            const CurveChannel& c = d.curves[m];
            // The key count comes from times, so values must hold at least as many entries.
            u32 k = static_cast<u32>(c.times.size());
            // Each joint has a channel and arrays of its own: a channel is relocated, and in the
            // little-endian order its arrays are converted, once per slot naming it.
            std::vector<u32> chans;
            for (int j = 0; j < d.jointCount; ++j) {
                u32 times = w.Reserve(4 * k);
                for (u32 i = 0; i < k; ++i) w.PutF(times + 4 * i, c.times[i]);
                u32 vals = w.Reserve(4 * k);
                for (u32 i = 0; i < k; ++i) w.PutF(vals + 4 * i, c.values[i]);
                u32 ch = w.Reserve(32);
                w.Put8(ch + 3, 1);
                w.Put32(ch + 8, k);
                w.PutOff(ch + 12, times);
                w.PutOff(ch + 16, vals);
                // Channel positions are kept until the 40-byte joint records are reserved, since
                // those records must lie in one unbroken array after all the channels.
                chans.push_back(ch);
            }
            w.PutOff(tbl + 4 * m, w.Size());
            u32 jr = w.Reserve(40u * static_cast<u32>(d.jointCount));
            for (int j = 0; j < d.jointCount; ++j) {
                w.Put16(jr + 40 * j, 0x001);
                w.PutOff(jr + 40 * j + 4, chans[j]);
            }
        }
    }
    if (!d.sets.empty()) {
        w.PutOff(56, w.Size());
        u32 tbl = w.Reserve(12u * static_cast<u32>(d.sets.size()));
        for (size_t s = 0; s < d.sets.size(); ++s) {
            const CollisionSet& set = d.sets[s];
            w.PutOff(tbl + 12 * s, w.Size());
            w.Append(WriteNameTable(set.names, bigEndian));
            u32 n = static_cast<u32>(set.channels.size());
            // The channel records are reserved together before their arrays, so the reader can
            // step through them by 24 bytes.
            u32 chs = w.Reserve(24 * n);
            w.PutOff(tbl + 12 * s + 4, chs);
            w.Put32(tbl + 12 * s + 8, n);
            for (u32 c = 0; c < n; ++c) {
                const SphereChannel& sc = set.channels[c];
                u32 at = chs + 24 * c;
                u32 e = static_cast<u32>(sc.joints.size()), k = static_cast<u32>(sc.times.size());
                w.Put8(at, static_cast<u8>(sc.user));
                w.Put8(at + 1, static_cast<u8>(sc.shape));
                w.Put16(at + 2, static_cast<u16>(e));
                w.Put32(at + 4, k);
                u32 j = w.Reserve(2 * e);
                for (u32 i = 0; i < e; ++i) w.Put16(j + 2 * i, static_cast<u16>(sc.joints[i]));
                // Three joints take 6 bytes, so 2 bytes of padding follow before the float times.
                w.Align(4);
                w.PutOff(at + 8, j);
                u32 t = w.Reserve(4 * k);
                for (u32 i = 0; i < k; ++i) w.PutF(t + 4 * i, sc.times[i]);
                w.PutOff(at + 12, t);
                u32 f = w.Reserve(k);
                // Keys beyond the end of flags get 0.
                for (u32 i = 0; i < k; ++i) w.Put8(f + i, i < sc.flags.size() ? sc.flags[i] : 0);
                w.Align(4);
                w.PutOff(at + 16, f);
                // Spheres are stored key by key, with one per joint inside each key. The record
                // holds no sphere count, so data must have joints times keys entries, as the
                // parser ensures.
                u32 dd = w.Reserve(16 * static_cast<u32>(sc.data.size()));
                for (size_t i = 0; i < sc.data.size(); ++i)
                    for (int q = 0; q < 4; ++q) w.PutF(dd + 16 * static_cast<u32>(i) + 4 * q, sc.data[i][q]);
                w.PutOff(at + 20, dd);
            }
        }
    }
    // If the image is already a multiple of 32, this adds nothing, and an offset to an empty table
    // can equal the size: at 320 bytes, an offset of 320 gets 32 more bytes below.
    w.Align(32);
    // An empty table at the very end would sit at the pack's size, which no loader accepts.
    if (w.MaxOff() >= w.Size()) w.Reserve(32);
    return w.Bytes();
}

// Reads one statement per line and stops at the first error, leaving what was read so far in d.
// Entries are appended to d, so it should start empty.
bool ParseMotionPackText(const std::string& text, MotionPackDesc* d, bool* bigEndian, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    *bigEndian = true;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A # starts a comment anywhere in a line, so a name cannot contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "order") {
            std::string o;
            ls >> o;
            if (o != "big" && o != "little") return fail("order is big or little");
            *bigEndian = o == "big";
        } else if (word == "joints") {
            int n;
            if (!(ls >> n) || n < 0 || n > 32767) return fail("joints COUNT");
            d->jointCount = static_cast<s16>(n);
        } else if (word == "joint") {
            NameEntry e;
            if (!(ls >> e.value >> e.name)) return fail("joint ID NAME");
            d->jointNames.push_back(e);
        } else if (word == "motion") {
            int s;
            if (!(ls >> s) || s < -32768 || s > 32767) return fail("motion SET is -32768 to 32767");
            d->motionSets.push_back(static_cast<s16>(s));
        } else if (word == "set") {
            // Later name and channel lines belong to the latest set, and key lines to its latest
            // channel.
            d->sets.emplace_back();
        } else if (word == "name") {
            NameEntry e;
            if (d->sets.empty() || !(ls >> e.value >> e.name)) return fail("name ID NAME after set");
            d->sets.back().names.push_back(e);
        } else if (word == "channel") {
            int user, j;
            if (d->sets.empty() || !(ls >> user)) return fail("channel USER JOINT... after set");
            if (user < -128 || user > 127) return fail("channel USER is -128 to 127");
            SphereChannel c;
            c.user = static_cast<s8>(user);
            while (ls >> j) {
                if (j < -32768 || j > 32767) return fail("channel JOINT is -32768 to 32767");
                c.joints.push_back(static_cast<s16>(j));
            }
            // The loop ends at the end of the line or at a word that is not a number; "channel 0 1
            // x" stops at x before the end and is refused.
            if (!ls.eof()) return fail("channel USER JOINT...");
            if (c.joints.empty()) return fail("channel needs joints");
            if (c.joints.size() > 65535) return fail("channel has more than 65535 joints");
            d->sets.back().channels.push_back(c);
        } else if (word == "key") {
            if (d->sets.empty() || d->sets.back().channels.empty()) return fail("key after channel");
            SphereChannel& c = d->sets.back().channels.back();
            f32 t;
            int flags;
            if (!(ls >> t >> flags)) return fail("key TIME FLAGS x y z r ...");
            if (flags < 0 || flags > 255) return fail("key FLAGS is 0 to 255");
            // A key carries four numbers per joint: a channel of 2 joints needs a time, flags and
            // 8 sphere values.
            for (size_t e = 0; e < c.joints.size(); ++e) {
                std::array<f32, 4> s;
                if (!(ls >> s[0] >> s[1] >> s[2] >> s[3])) return fail("key needs a sphere per joint");
                c.data.push_back(s);
            }
            // Added after the spheres are read, so times and flags stay equal in length and data
            // holds one full group per key.
            c.times.push_back(t);
            c.flags.push_back(static_cast<u8>(flags));
        } else {
            return fail("unknown word " + word);
        }
    }
    // The header keeps these counts in 16 bits.
    if (d->motionSets.size() > 65535) return fail("more than 65535 motions");
    if (d->sets.size() > 65535) return fail("more than 65535 sets");
    return true;
}

} // namespace mkmotion
