// The boot's read of the special-move tables (container 40079): a hand-written container with two
// kind records behind a pointer table, a name table, a prop list, layout rows, scene and awakened
// records is taken as the scenes read it; each broken address, index or count stops the boot
// naming the container instead of letting a scene read past its data.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/master.h"
#include "app/work.h"
#include "app/tests/fuzz/fuzz_pool.h"
#include "library/tests/fuzz/fuzz_arena.h"
#include "match/waza.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "library/wii_memory.h"
#include "tools/lib/container.h"

namespace {

constexpr u32 kMoves = 156;  // the boot marks scene record 155
constexpr u32 kPool = 0x100000;
constexpr u32 kProps = 48;  // the prop list after section 6's facial rows

void put(std::vector<u8>& v, size_t at, s32 x) { put_be32(&v[at], u32(x)); }

// Address word i of a section left out of the relocation, holding a plain number.
void unrelocated(DcSection& s, size_t i, s32 v) {
    s.pointers.erase(s.pointers.begin() + long(i));
    put(s.data, 4 * i, v);
}

// Sections: 0 names (addresses into 3), 1 kind pointers (into 2), 2 two kind records, 3 the
// strings "", "WAZA_cam", "prop_a", 4 two layout rows, 5 scene records, 6 two facial rows and their
// end mark, then a prop list (at 48) and an effect table (at 64), 7 awakened records. Scene record m
// names kind record m; pointer m is record 1 for m = 3, else record 0.
struct Tables {
    std::vector<DcSection> s = std::vector<DcSection>(8);
    Tables() {
        const std::vector<std::string> names = {"", "WAZA_cam", "prop_a"};
        u32 at = 0;
        for (size_t i = 0; i < names.size(); i++) {
            s[0].data.resize(4 * (i + 1), 0);
            s[0].pointers.push_back({u32(4 * i), 3, at});
            s[3].data.insert(s[3].data.end(), names[i].begin(), names[i].end());
            s[3].data.push_back(0);
            at += u32(names[i].size() + 1);
        }
        s[0].count = 3;
        s[2].data.assign(2 * 292, 0);
        s[2].count = 2;
        for (size_t r = 0; r < 2; r++) {
            const size_t b = 292 * r;
            put(s[2].data, b + 4, 5001);
            put(s[2].data, b + 8, 1);  // the camera flight's name
            put(s[2].data, b + 48, 1);
            put(s[2].data, b + 52, 3);
            for (size_t k = 0; k < 4; k++) put(s[2].data, b + 96 + 4 * k, -1), put(s[2].data, b + 148 + 4 * k, -1);
            for (size_t a = 172; a <= 192; a += 4) put(s[2].data, a + b, -1);
        }
        // Record 1: prop groups at 0 ({2}) and 2 ({1}), layout row 1, an effect table.
        put(s[2].data, 292 + 148, 0);
        put(s[2].data, 292 + 152, 2);
        put(s[2].data, 292 + 196, 1);
        s[2].pointers = {{292 + 144, 6, kProps}, {292 + 228, 6, kProps + 16}};
        s[1].data.assign(4 * kMoves, 0);
        s[1].count = kMoves;
        for (u32 m = 0; m < kMoves; m++) s[1].pointers.push_back({4 * m, 2, m == 3 ? 292u : 0u});
        s[4].data.assign(32, 0);
        s[4].count = 2;
        put(s[4].data, 16, 5041);
        put(s[4].data, 24, 1);
        put(s[4].data, 28, -1);
        s[5].data.assign(100 * kMoves, 0);
        s[5].count = kMoves;
        for (u32 m = 0; m < kMoves; m++) put(s[5].data, 100 * m + 20, s32(m));
        s[6].data.assign(kProps + 16 + 12 * 32, 0);
        const s32 facial[] = {3, 0, 350, 23, 2, 1, 40, 7};
        for (size_t i = 0; i < std::size(facial); i++) put(s[6].data, 4 * i, facial[i]);
        put(s[6].data, kProps, 2);
        put(s[6].data, kProps + 4, -1);
        put(s[6].data, kProps + 8, 1);
        put(s[6].data, kProps + 12, -1);
        s[7].data.assign(18 * kMoves, 0);
        s[7].count = kMoves;
    }
};

class WazaTables : public testing::Test {
protected:
    static void SetUpTestSuite() {
        OSInit();
        ASSERT_EQ(klvInitMem(), 1);
        fuzz::startWorkPool(kPool);
    }
    // The container relocated in a heap block and read as the boot reads it.
    void boot(const Tables& t, const std::function<void(std::vector<u8>&)>& patch = {}) {
        std::string err;
        std::vector<u8> b = dcBuild(t.s, &err);
        ASSERT_FALSE(b.empty()) << err;
        if (patch) patch(b);
        blk = std::make_unique<fuzz::ArenaBlock>(b.data(), b.size());
        DCReloc(blk->data(), blk->size(), 40079);
        MasterContainerSet(40079, blk->data(), blk->size());
    }
    std::unique_ptr<fuzz::ArenaBlock> blk;
};

TEST_F(WazaTables, KindRecordsComeThroughThePointerTableAndNameTheirStrings) {
    boot(Tables());
    ASSERT_EQ(app_wk.waza_num, s32(kMoves));
    const u8* r3 = WAZGetSceneKind(3);
    const u8* r4 = WAZGetSceneKind(4);
    EXPECT_EQ(r3, app_wk.waza_sec[2] + 292);
    EXPECT_EQ(r4, app_wk.waza_sec[2]);
    EXPECT_EQ(s32(WAZGetMdlType(3)[1]), 3);
    EXPECT_STREQ(klvPtr<const char>(get_be32(app_wk.waza_sec[0] + 4 * get_be32(r3 + 8))), "WAZA_cam");
    // The prop list: group 0 at word 0 names "prop_a", group 1 at word 2 the camera's name.
    const u8* props = klvPtr<const u8>(get_be32(r3 + 144));
    const auto prop = [&](int group) {
        const s32 name = s32(get_be32(props + 4 * get_be32(r3 + 148 + 4 * group)));
        return std::string(klvPtr<const char>(get_be32(app_wk.waza_sec[0] + 4 * name)));
    };
    EXPECT_EQ(prop(0), "prop_a");
    EXPECT_EQ(prop(1), "WAZA_cam");
    EXPECT_EQ(get_be32(app_wk.waza_sec[4] + 16 * get_be32(r3 + 196)), 5041u);
    EXPECT_EQ(get_be32(app_wk.waza_tbl + 100 * 155), 3u) << "the boot's mark on record 155";
}

TEST_F(WazaTables, BrokenAddressesIndicesAndCountsStopNamingTheContainer) {
    struct Case {
        const char* what;
        std::function<void(Tables&)> breakIt;
    } cases[] = {
        {"kind record 7", [](Tables& t) { unrelocated(t.s[1], 7, 0); }},
        {"kind record 3", [](Tables& t) { unrelocated(t.s[1], 3, 16); }},
        {"kind record name 0", [](Tables& t) { put(t.s[2].data, 8, 3); }},
        {"kind record name 3", [](Tables& t) { put(t.s[2].data, 292 + 96, 9); }},
        {"prop name 3", [](Tables& t) { put(t.s[6].data, kProps + 8, 7); }},
        {"prop group 3", [](Tables& t) { put(t.s[2].data, 292 + 148, 100000); }},
        {"layout row 0", [](Tables& t) { put(t.s[2].data, 196, 2); }},
        {"layout row name 1", [](Tables& t) { put(t.s[4].data, 20, 3); }},
        {"effect table 3", [](Tables& t) {
             t.s[2].pointers.pop_back();
             put(t.s[2].data, 292 + 228, 64);
         }},
        {"scene kind index 9", [](Tables& t) { put(t.s[5].data, 100 * 9 + 20, s32(kMoves)); }},
        {"awakened records 155", [](Tables& t) { t.s[7].count = kMoves - 1; }},
        {"name 1", [](Tables& t) { unrelocated(t.s[0], 1, 8); }},
    };
    for (const Case& c : cases) {
        Tables t;
        c.breakIt(t);
        EXPECT_DEATH(boot(t), std::string("data container broken : container=40079 ") + c.what) << c.what;
    }
}

// Section 6's facial rows are the table the scenes' codes 910..913 read; rows that run to the
// section's end without the end mark, or end the block, stop the boot.
TEST_F(WazaTables, FacialRowsOpenSectionSix) {
    boot(Tables());
    ASSERT_EQ(app_wk.waza_facial, app_wk.waza_sec[6]);
    EXPECT_EQ(get_be32(app_wk.waza_facial + 16 + 8), 40u) << "the second row's player";
    EXPECT_EQ(s32(get_be32(app_wk.waza_facial + 32)), 0) << "the end mark";

    // Section 6 holds only rows: the kind record points at no props or effects.
    const auto only_rows = [](Tables& t, std::vector<s32> words) {
        t.s[2].pointers.clear();
        for (size_t a : {292 + 144, 292 + 228}) put(t.s[2].data, a, 0);
        for (size_t k = 0; k < 4; k++) put(t.s[2].data, 292 + 148 + 4 * k, -1);
        t.s[6].data.assign(4 * words.size(), 0);
        for (size_t i = 0; i < words.size(); i++) put(t.s[6].data, 4 * i, words[i]);
    };
    Tables ok;
    only_rows(ok, {0});
    boot(ok);
    EXPECT_EQ(app_wk.waza_facial, app_wk.waza_sec[6]) << "an empty table";
    // Section 7 (its unrelocated offset at header byte 12 + 8 x 7) starting 8 bytes into the first row.
    const auto cut_row = [](std::vector<u8>& b) { put_be32(&b[12 + 8 * 7], get_be32(&b[12 + 8 * 6]) + 8); };
    const struct {
        const char* what;
        std::vector<s32> rows;
        std::function<void(std::vector<u8>&)> patch;
    } cases[] = {
        {"facial row 2", {3, 0, 350, 23, 2, 1, 40, 7}, {}},  // no end mark before section 7
        {"facial row 0", {3, 0, 350, 23}, cut_row},
    };
    for (const auto& c : cases) {
        Tables t;
        only_rows(t, c.rows);
        EXPECT_DEATH(boot(t, c.patch), std::string("data container broken : container=40079 ") + c.what) << c.what;
    }
}

// Container 40085: 0 combination voice rows {move, first, name index, excluded..., 0} ended by a 0
// move, 1 alternative voice names (addresses into 2) ended by 0, 2 their bytes, 3 empty. The
// special-move tables are booted first (three names).
struct Voices {
    std::vector<DcSection> s = std::vector<DcSection>(4);
    Voices() {
        const s32 rows[] = {183, 301, 2, 56, 0, 183, 301, 1, 0, 0};
        for (s32 w : rows) s[0].data.resize(s[0].data.size() + 4), put(s[0].data, s[0].data.size() - 4, w);
        s[0].count = 2;
        s[1].data.assign(12, 0);
        s[1].count = 2;
        s[1].pointers = {{0, 2, 0}, {4, 2, 4}};
        const char bytes[] = "WZA\0WZB";
        s[2].data.assign(bytes, bytes + sizeof bytes);
    }
};

class WazaVoiceTables : public WazaTables {
protected:
    void voices(const Voices& v) {
        std::string err;
        const std::vector<u8> b = dcBuild(v.s, &err);
        ASSERT_FALSE(b.empty()) << err;
        vblk = std::make_unique<fuzz::ArenaBlock>(b.data(), b.size());
        DCReloc(vblk->data(), vblk->size(), 40085);
        MasterContainerSet(40085, vblk->data(), vblk->size());
    }
    std::unique_ptr<fuzz::ArenaBlock> vblk;
};

TEST_F(WazaVoiceTables, CombinationRowsAndAlternativesAreTheScenesVoiceLists) {
    boot(Tables());
    voices(Voices());
    ASSERT_NE(app_wk.waza_vce_combi, nullptr);
    EXPECT_EQ(get_be32(app_wk.waza_vce_combi + 20), 183u) << "the second row after the first's exclusion";
    ASSERT_NE(app_wk.waza_vce_alt, nullptr);
    EXPECT_STREQ(klvPtr<const char>(u32(app_wk.waza_vce_alt[0])), "WZA");
    EXPECT_STREQ(klvPtr<const char>(u32(app_wk.waza_vce_alt[1])), "WZB");
    EXPECT_EQ(u32(app_wk.waza_vce_alt[2]), 0u);
    // Empty sections: no lists.
    voices(Voices{} = [] {
        Voices v;
        for (DcSection& x : v.s) x = DcSection{};
        return v;
    }());
    EXPECT_EQ(app_wk.waza_vce_combi, nullptr);
    EXPECT_EQ(app_wk.waza_vce_alt, nullptr);

    const struct {
        const char* what;
        std::function<void(Voices&)> breakIt;
    } cases[] = {
        {"combination name 0", [](Voices& v) { put(v.s[0].data, 8, 3); }},
        {"combination name 1", [](Voices& v) { put(v.s[0].data, 28, -1); }},
        {"combination row 1", [](Voices& v) {  // the excluded list runs to the section's end
             put(v.s[0].data, 32, 7), put(v.s[0].data, 36, 7);
             v.s[0].data.resize(48, 7);
         }},
        {"alternative voice 1", [](Voices& v) {
             v.s[1].pointers.pop_back();
             put(v.s[1].data, 4, 0x7fff0000);
         }},
    };
    for (const auto& c : cases) {
        Voices v;
        c.breakIt(v);
        EXPECT_DEATH(voices(v), std::string("data container broken : container=40085 ") + c.what) << c.what;
    }
}

}  // namespace
