// Data container, texture-cut and layout file writers.
#include "tools/lib/container.h"

#include <vector>

#include "platform/endian.h"

// Checks and serialises the table files into byte vectors. A container is built from sections that
// dcStringTable() or other code has filled: dcBuild() first runs the pointer check, then lays the
// sections out, and last writes the data, the resolved pointers and the relocation table.
// Texture-cut and layout files need no such pass, being fixed-size little-endian records written
// straight into a zeroed buffer.
bool dcCheckPointers(const std::vector<DcSection>& secs, std::string* err) {
    // One mark per word of the section: a table of many pointers checks in linear time, and the
    // message is only made for the pointer that fails.
    std::vector<bool> named;
    for (size_t k = 0; k < secs.size(); k++) {
        named.assign(secs[k].data.size() / 4, false);
        for (const DcPointer& p : secs[k].pointers) {
            auto fail = [&](const char* why) {
                if (err) *err = "section " + std::to_string(k) + ": pointer at " + std::to_string(p.at) + why;
                return false;
            };
            // Widening to 64 bits keeps a huge `at` from wrapping past the test. The section index
            // is proved valid before it is used, and an offset equal to the target's size is
            // allowed.
            if (u64(p.at) + 4 > secs[k].data.size() || (p.at & 3) || p.section < 0 || size_t(p.section) >= secs.size() ||
                p.offset > secs[size_t(p.section)].data.size())
                return fail(" does not fit (word inside the section, 4-aligned, target inside its section)");
            if (named[p.at / 4]) return fail(" is named twice (it would be relocated twice)");
            named[p.at / 4] = true;
        }
    }
    return true;
}

std::vector<u8> dcBuild(const std::vector<DcSection>& secs, std::string* err) {
    if (!dcCheckPointers(secs, err)) return {};
    // Offsets are 32-bit words: the whole block, relocation table included, must fit them.
    u64 pos64 = (12 + 8 * u64(secs.size()) + 15) & ~u64(15);
    u64 K64 = 0;
    for (const auto& s : secs) {
        pos64 = (pos64 + s.data.size() + 15) & ~u64(15);
        K64 += s.pointers.size();
    }
    if (pos64 + 4 + 4 * K64 > 0xFFFFFFFFu) {
        if (err) *err = "the container does not fit 4 GiB";
        return {};
    }
    const u32 S = u32(secs.size());
    std::vector<u32> at(S);
    // Repeats the layout in 32 bits, which cannot wrap after the size check above. All positions
    // must be known before writing, because a pointer may target a later section.
    u32 pos = (12 + 8 * S + 15) & ~15u;
    for (u32 k = 0; k < S; k++) {
        at[k] = pos;
        pos = (pos + u32(secs[k].data.size()) + 15) & ~15u;
    }
    const u32 R = pos;
    const u32 K = u32(K64);
    std::vector<u8> b(R + size_t(4) + 4 * size_t(K), 0);
    put_be32(&b[0], S);
    put_be32(&b[4], R);
    put_be32(&b[R], K);
    u32 j = 0;
    for (u32 k = 0; k < S; k++) {
        const DcSection& s = secs[k];
        put_be32(&b[12 + 8 * k], at[k]);
        put_be32(&b[16 + 8 * k], s.count);
        std::copy(s.data.begin(), s.data.end(), b.begin() + at[k]);
        for (const DcPointer& p : s.pointers) {
            // The word gets its target's offset from the start of the block, and the relocation
            // table records where that word lies. With a target section at 64 and offset 8 it
            // holds 72.
            put_be32(&b[at[k] + p.at], at[size_t(p.section)] + p.offset);
            put_be32(&b[R + 4 + 4 * j++], at[k] + p.at);
        }
    }
    return b;
}

void dcStringTable(std::vector<DcSection>& out, const std::vector<std::string>& strings) {
    DcSection ptrs, bytes;
    // The byte section's future index: the pointer section takes out.size(), so the two must be
    // pushed in this order.
    int target = int(out.size()) + 1;
    ptrs.count = u32(strings.size());
    bytes.count = 0;
    for (const std::string& s : strings) {
        // Both sizes are read before the data grows. For "ab" and "c" the pointer words lie at 0
        // and 4 and target bytes 0 and 3.
        ptrs.pointers.push_back({u32(ptrs.data.size()), target, u32(bytes.data.size())});
        ptrs.data.resize(ptrs.data.size() + 4, 0);
        bytes.data.insert(bytes.data.end(), s.begin(), s.end());
        bytes.data.push_back(0);
        bytes.count++;
    }
    out.push_back(std::move(ptrs));
    out.push_back(std::move(bytes));
}

std::vector<u8> texCutFile(const std::vector<TexCutRec>& cuts) {
    std::vector<u8> b(16 * cuts.size(), 0);
    for (size_t i = 0; i < cuts.size(); i++) {
        u8* p = &b[16 * i];
        const TexCutRec& c = cuts[i];
        put_le16(p, c.u);
        put_le16(p + 2, c.v);
        put_le16(p + 4, c.w);
        put_le16(p + 6, c.h);
        // Bytes 10 and 11 of the record stay zero, keeping col at offset 12.
        put_le16(p + 8, c.kind);
        put_le32(p + 12, c.col);
    }
    return b;
}

std::vector<u8> layoutFile(const std::vector<LayoutRec>& cells) {
    // The count takes the first word and the next four bytes stay zero; two cells make 8 + 56 = 64
    // bytes.
    std::vector<u8> b(8 + 28 * cells.size(), 0);
    put_le32(&b[0], u32(cells.size()));
    for (size_t i = 0; i < cells.size(); i++) {
        u8* p = &b[8 + 28 * i];
        for (int h = 0; h < 12; h++) put_le16(p + 2 * h, cells[i].f[h]);
        put_le32(p + 24, cells[i].col);
    }
    return b;
}
