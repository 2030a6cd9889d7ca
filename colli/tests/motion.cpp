// Name tables and motion packs: written by the tool's writer, relocated in place, queried.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "colli/CStrHashTbl.h"
#include "colli/Hash.h"
#include "colli/HashStrTbl.h"
#include "colli/MotionData.h"
#include "library/Hash.h"
#include "library/HashStrTbl.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/os/os.h"
#include "tools/lib/motion_pack.h"
#include "platform/testing/test_tree.h"

using namespace mkmotion;

namespace {

// Relocated data holds 32-bit addresses, so blocks live in the arena.
u8* ArenaCopy(const std::vector<u8>& bytes) {
    // The static initialiser sets up the heaps on the first call only; later calls reuse the
    // stored result. Every test that needs the arena can therefore call this without caring about
    // order.
    static int heaps = klvInitMem();
    EXPECT_EQ(heaps, 1);
    u8* p = static_cast<u8*>(klvMemGet(static_cast<u32>(bytes.size()) + 32, 32, KLV_MEM2));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Ten names make a table of two buckets. Value 9 stands under two names to test the tie in the
// search by value.
std::vector<NameEntry> Names() {
    return {{"hips", 0}, {"spine", 1}, {"head", 2}, {"l_arm", 3}, {"r_arm", 4}, {"l_leg", 5},
            {"r_leg", 6}, {"neck", 7}, {"twin_a", 9}, {"twin_b", 9}};
}

// The fixture for the pack tests. Motion 0 uses collision set 0, motion 1 has none (-1) and motion
// 2 uses set 1, so motion indices and set indices differ from motion 1 onwards.
MotionPackDesc Pack() {
    MotionPackDesc d;
    d.jointCount = 3;
    d.jointNames = {{"hips", 0}, {"spine", 1}, {"head", 2}};
    d.motionSets = {0, -1, 1};
    CollisionSet s0;
    s0.names = {{"body", 0}, {"skirt", 1}};
    SphereChannel c;
    c.user = 1;
    c.joints = {0, 2};
    c.times = {0, 10, 20};
    // One flag per key: key 0 interpolates towards key 1, key 1 holds its value, and key 2
    // switches the channel off.
    c.flags = {colli::CMPK_KEY_LERP, 0, colli::CMPK_KEY_OFF};
    // Spheres are stored key by key with one entry per joint: the first two belong to time 0, the
    // next two to time 10. Element 0 therefore goes from (0, 0, 0) radius 1 to (10, 0, 0) radius
    // 3.
    c.data = {{0, 0, 0, 1}, {1, 1, 1, 0.5f}, {10, 0, 0, 3}, {2, 2, 2, 1.0f}, {5, 5, 5, 5}, {6, 6, 6, 6}};
    s0.channels.push_back(c);
    s0.channels.push_back(c);
    CollisionSet s1;
    s1.names = {{"hair", 0}};
    SphereChannel h;
    h.user = 3;
    h.joints = {2};
    h.times = {0};
    h.flags = {0};
    h.data = {{0, 0.2f, 0, 0.1f}};
    s1.channels.push_back(h);
    d.sets = {s0, s1};
    d.curves = {{{0, 1, 2}, {0.5f, 1.5f, 2.5f}}};
    return d;
}

} // namespace

// FNV-1 multiplies by the prime first and then xors the byte; the other order gives different
// values. For "a" the product ends in 0x1F, and 0x1F xor 0x61 gives the final 0x7E. Both
// namespaces have their own function, and the two must agree.
TEST(Hash, FnvOneInBothCopies) {
    struct { const char* s; u32 h; } cases[] = {{"", 0x811C9DC5u}, {"a", 0x050C5D7Eu}, {"foobar", 0x31F0B262u}};
    for (auto& c : cases) {
        EXPECT_EQ(colli::Hash_MakeString(c.s), c.h) << c.s;
        EXPECT_EQ(::Hash_MakeString(c.s), c.h) << c.s;
    }
}

TEST(NameTable, RelocatedAndSearchedInBothDirections) {
    for (bool big : {true, false}) {
        std::vector<u8> bytes = WriteNameTable(Names(), big);
        // Hand check of the header in the chosen order: 2 buckets, bucket array at 8.
        EXPECT_EQ(bytes[big ? 3 : 0], 2);
        EXPECT_EQ(bytes[big ? 7 : 4], 8);
        // Relocation rewrites a block in place, so each of the two implementations gets its own
        // copy. The flag passed to them asks for a byte swap and is therefore the opposite of big.
        u8* a = ArenaCopy(bytes);
        u8* b = ArenaCopy(bytes);
        auto* ct = colli::HashStrTbl_LocationFix(reinterpret_cast<colli::HashStrTblHeader*>(a), !big, bytes.size());
        auto* lt = ::HashStrTbl_LocationFix(reinterpret_cast<::HashStrTblHeader*>(b), !big, bytes.size());
        EXPECT_EQ(get_be32(a), 2u); // big-endian after relocation
        for (const auto& e : Names()) {
            long v = -1;
            ASSERT_TRUE(::HashStrTbl_Serch(lt, e.name.c_str(), &v)) << e.name;
            EXPECT_EQ(v, e.value);
        }
        long v;
        EXPECT_FALSE(::HashStrTbl_Serch(lt, "missing", &v));
        EXPECT_FALSE(::HashStrTbl_Serch(nullptr, "hips", &v));
        // The search by name accepts a null result pointer and then only tells whether the name
        // exists; the search by value below refuses one.
        EXPECT_TRUE(::HashStrTbl_Serch(lt, "head", nullptr));
        const char* name = nullptr;
        ASSERT_TRUE(colli::HashStrTbl_Serch(ct, 3, &name));
        EXPECT_STREQ(name, "l_arm");
        EXPECT_FALSE(colli::HashStrTbl_Serch(ct, 42, &name));
        EXPECT_FALSE(colli::HashStrTbl_Serch(ct, 3, nullptr));
        // A value under two names: the lower bucket, then the earlier entry.
        ASSERT_TRUE(colli::HashStrTbl_Serch(ct, 9, &name));
        // The bucket is the hash modulo the bucket count, here 2. The expected name is worked out
        // rather than fixed: twin_b wins only with the lower bucket, and in a shared bucket the
        // earlier entry, twin_a, is found.
        u32 ha = colli::Hash_MakeString("twin_a") % 2, hb = colli::Hash_MakeString("twin_b") % 2;
        EXPECT_STREQ(name, hb < ha ? "twin_b" : "twin_a");
    }
    EXPECT_EQ(colli::HashStrTbl_LocationFix(nullptr, false, 0), nullptr);
}

TEST(NameTable, EmptyBucketFailsAtOnce) {
    // One name in a table of one bucket, then the bucket cleared by hand.
    std::vector<u8> bytes = WriteNameTable({{"x", 1}}, true);
    // With one bucket, the word at 8 is the whole bucket array. Zero there means an empty bucket,
    // so the name is not found although its entry is still in the block.
    put_be32(bytes.data() + 8, 0);
    auto* t = ::HashStrTbl_LocationFix(reinterpret_cast<::HashStrTblHeader*>(ArenaCopy(bytes)), false, bytes.size());
    long v;
    EXPECT_FALSE(::HashStrTbl_Serch(t, "x", &v));
}

TEST(NameTableDeathTest, OffsetsOutsideTheBlockAreFatal) {
    // In the threadsafe style the child process runs the test again from its start, so the arena
    // is set up anew before the fatal call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<u8> good = WriteNameTable(Names(), true);
    // Each case breaks one word: the bucket count at 0, the offset of the bucket array at 4, the
    // first bucket's run at 8, and the first entry's name offset at 20. The two buckets end at 16,
    // where that entry starts with its hash.
    struct { const char* what; u32 at; u32 value; } bad[] = {
        {"bucket array", 4, 0x10000}, {"bucket count", 0, 0x1000000}, {"run", 8, 0xFFFF0}, {"name", 20, 0x7FFFFFF0},
    };
    for (auto& c : bad) {
        std::vector<u8> bytes = good;
        put_be32(bytes.data() + c.at, c.value);
        u8* p = ArenaCopy(bytes);
        EXPECT_DEATH(colli::HashStrTbl_LocationFix(reinterpret_cast<colli::HashStrTblHeader*>(p), false, bytes.size()),
                     "HashStrTbl")
            << c.what;
    }
    // A name without its terminating zero inside the block.
    std::vector<u8> cut = WriteNameTable({{"abcdefgh", 1}}, true);
    // The block then ends on a letter of the name. The size passed below is the shortened one, so
    // a zero that happens to follow in the arena must not count as the terminator.
    cut.erase(cut.end() - 4, cut.end());
    while (cut.back() == 0) cut.pop_back();
    u8* p = ArenaCopy(cut);
    EXPECT_DEATH(::HashStrTbl_LocationFix(reinterpret_cast<::HashStrTblHeader*>(p), false, cut.size()), "HashStrTbl");
}

TEST(NameTableDeathTest, RunOverTheBucketArrayIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Little-endian: one bucket (at 8) whose run starts at the bucket itself; its entry's hash is
    // the bucket word, which the entry's byte swap would turn back into garbage.
    std::vector<u8> t(40, 0);
    // Every offset here lies inside the 40 bytes, so range checks alone would pass. Read as an
    // entry, the bucket word at 8 is the hash, 36 the name offset and 7 the value; only the
    // overlap makes the table fatal.
    put_le32(&t[0], 1);
    put_le32(&t[4], 8);
    put_le32(&t[8], 8);
    put_le32(&t[12], 36);
    put_le32(&t[16], 7);
    t[36] = 'a';
    u8* p = ArenaCopy(t);
    EXPECT_DEATH(::HashStrTbl_LocationFix(reinterpret_cast<::HashStrTblHeader*>(p), true, t.size()), "HashStrTbl");
}

TEST(RuntimeNameSet, RegisterBuildSearch) {
    ArenaCopy({0}); // the heaps
    colli::CStrHashTbl small, big;
    small.SetMaxDataCount(3);
    big.SetMaxDataCount(100);
    // 25 is a quarter of 100, while a quarter of 3 would round down to no bucket at all; the small
    // table still gets 4.
    EXPECT_EQ(small.GetBucketCount(), 4);
    EXPECT_EQ(big.GetBucketCount(), 25);

    char copy[] = "smoke";
    // Refused names take no room: the duplicate and the null leave the count alone, so smoke,
    // spark and late fill the three places and only the next name is turned away.
    EXPECT_TRUE(small.Regist("smoke", 1));
    EXPECT_FALSE(small.Regist(copy, 2)); // equal name through another pointer
    EXPECT_FALSE(small.Regist(nullptr, 3));
    EXPECT_TRUE(small.Regist("spark", 4));
    long v = 0;
    EXPECT_FALSE(small.SerchData("smoke", &v)); // not built yet
    // Searches work on the links made here. Before this call nothing is found, and a name
    // registered afterwards stays out of reach.
    small.Build();
    EXPECT_TRUE(small.Regist("late", 5)); // stored but not linked
    EXPECT_TRUE(small.SerchData("smoke", &v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(small.SerchData("spark", &v));
    EXPECT_EQ(v, 4);
    EXPECT_FALSE(small.SerchData("late", &v));
    EXPECT_FALSE(small.Regist("full", 6)); // maximum 3 reached
    EXPECT_FALSE(small.SerchData(nullptr, &v));
}

// The parameter is the byte order of the written pack: true for big-endian, false for
// little-endian.
class MotionPack : public ::testing::TestWithParam<bool> {};

TEST_P(MotionPack, RelocatesOnceAndAnswersQueries) {
    std::vector<u8> bytes = WriteMotionPack(Pack(), GetParam());
    u8* p = ArenaCopy(bytes);
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    // Byte 5 records the byte order of the pack and byte 6 whether it has been relocated. The
    // second is checked after the call below.
    EXPECT_EQ(p[5], GetParam() ? 1 : 0);
    colli::LocationFix(mpk, bytes.size());
    EXPECT_EQ(p[6], 1);
    std::vector<u8> once(p, p + bytes.size());
    colli::LocationFix(mpk, bytes.size()); // the guard makes the second call a no-op
    EXPECT_EQ(std::vector<u8>(p, p + bytes.size()), once);

    // This counts the collision sets, of which there are two, not the three motions.
    EXPECT_EQ(colli::GetCollisionCount(mpk), 2);
    EXPECT_STREQ(colli::GetJointName(mpk, 2), "head");
    EXPECT_EQ(colli::GetJointName(mpk, 7), nullptr);
    // The first index here is a collision set, while the channel queries below take a motion.
    // Index 1 shows the difference: set 1 holds "hair", but motion 1 has no channels.
    EXPECT_STREQ(colli::GetCollisionName(mpk, 0, 1), "skirt");
    EXPECT_STREQ(colli::GetCollisionName(mpk, 1, 0), "hair");
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 0), 2);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 1), 0); // set -1
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 2), 1);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 3), 0);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, -1), 0);
    // Channel numbers start at 0, so 2 is one past the end of motion 0. A motion without a set
    // also answers null.
    EXPECT_EQ(colli::GetCollisionChannel(mpk, 0, 2), nullptr);
    EXPECT_EQ(colli::GetCollisionChannel(mpk, 1, 0), nullptr);
    const colli::CollisionChannel* ch = colli::GetCollisionChannel(mpk, 0, 0);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->user, 1);
    EXPECT_EQ(ch->elemCount, 2);
    EXPECT_EQ(klvPtr<be<s16>>(ch->joints)[1], 2);

    colli::CollisionDataSphere s;
    // Frame 5 is halfway between keys 0 and 10: x = (0 + 10) / 2 = 5 and the radius is (1 + 3) / 2
    // = 2.
    ASSERT_TRUE(colli::GetCollisionSphere(ch, 0, 5.0f, &s)); // key 0 interpolates to key 1
    EXPECT_FLOAT_EQ(s.center.x, 5.0f);
    EXPECT_FLOAT_EQ(s.radius, 2.0f);
    // Frame 15 lies between keys 1 and 2, but key 1 has no interpolation flag, so element 1 keeps
    // the value (2, 2, 2) with radius 1.
    ASSERT_TRUE(colli::GetCollisionSphere(ch, 1, 15.0f, &s)); // key 1 holds
    EXPECT_FLOAT_EQ(s.center.x, 2.0f);
    EXPECT_FLOAT_EQ(s.radius, 1.0f);
    EXPECT_FALSE(colli::GetCollisionSphere(ch, 0, 25.0f, &s)); // key 2 switches the channel off
    const colli::CollisionChannel* hair = colli::GetCollisionChannel(mpk, 2, 0);
    // With a single key there is nothing to interpolate to, so a frame far behind it still gets
    // that key's sphere.
    ASSERT_TRUE(colli::GetCollisionSphere(hair, 0, 99.0f, &s));
    EXPECT_FLOAT_EQ(s.center.y, 0.2f);

    // The motion table's curve channel: relocated and converted.
    u32 entry = get_be32(klvPtr<u8>(get_be32(p + 44)));
    auto* joint = klvPtr<colli::MotionJoint>(entry);
    auto* anm = klvPtr<colli::AnmChannel>(joint[1].slot[0]);
    EXPECT_EQ(anm->keyCount, 3u);
    EXPECT_FLOAT_EQ(klvPtr<be<f32>>(anm->values)[2], 2.5f);
}

// A curve that several joints name: each joint's channel keeps its own values in either order.
TEST_P(MotionPack, CurveOfEveryJointConvertedOnce) {
    MotionPackDesc d = Pack();
    d.jointCount = 2;
    std::vector<u8> bytes = WriteMotionPack(d, GetParam());
    u8* p = ArenaCopy(bytes);
    colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), bytes.size());
    auto* joint = klvPtr<colli::MotionJoint>(get_be32(klvPtr<u8>(get_be32(p + 44))));
    // Were shared values swapped once for each of the two joints, the second swap would undo the
    // first. The little-endian run would then read wrong numbers here.
    for (int j = 0; j < 2; ++j) {
        auto* anm = klvPtr<colli::AnmChannel>(joint[j].slot[0]);
        EXPECT_FLOAT_EQ(klvPtr<be<f32>>(anm->times)[1], 1.0f) << j;
        EXPECT_FLOAT_EQ(klvPtr<be<f32>>(anm->values)[2], 2.5f) << j;
    }
}

// The relocated mark, the overlap of tables and a pack without a collision table.
TEST_P(MotionPack, MarkOverlapsAndMissingTables) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<u8> good = WriteMotionPack(Pack(), GetParam());
    // The patches are written in the pack's own byte order, so the loader sees the intended value
    // in both runs.
    auto be32 = [&](std::vector<u8>& b, u32 at, u32 v) {
        if (GetParam()) put_be32(b.data() + at, v);
        else put_le32(b.data() + at, v);
    };
    // A pack from the disc with byte 6 set still holds offsets: it is refused, not taken as done.
    std::vector<u8> marked = good;
    marked[6] = 1;
    u8* p = ArenaCopy(marked);
    EXPECT_DEATH(colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), marked.size()), "MotionData.*relocated");
    // A block too short for the header is refused before its mark is read.
    p = ArenaCopy(marked);
    // The mark is byte 6, just outside a block of 6 bytes, so the size has to be checked first.
    EXPECT_DEATH(colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), 6), "shorter than its header");
    // Tables laid over each other: what one writes would rewrite what another relocated.
    const u32 collisionTbl = GetParam() ? get_be32(good.data() + 56) : get_le32(good.data() + 56);
    // Each case points one header word at bytes another table owns: 72 is the offset of the extra
    // records, 68 of the joint matrices and 44 of the motion table. The last field tells whether
    // the overlap also matters in a big-endian pack.
    struct { const char* what; u32 word, value; bool big; } overlaps[] = {
        {"extra records on the collision sets", 72, collisionTbl, true},
        {"joint matrices on the collision sets", 68, collisionTbl, false},  // converted only when little-endian
        {"motion table on the header", 44, 28, true},
    };
    for (auto& o : overlaps) {
        std::vector<u8> b = good;
        be32(b, o.word, o.value);
        // The halfword at 24 counts the extra records. It has to be 1 here, or there would be no
        // record to overlap anything.
        if (o.word == 72) {  // one extra record
            if (GetParam()) put_be16(b.data() + 24, 1);
            else put_le16(b.data() + 24, 1);
        }
        if (!o.big && GetParam()) continue;
        p = ArenaCopy(b);
        EXPECT_DEATH(colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), b.size()), "tables overlap") << o.what;
    }
    // No collision table: no collision name either.
    std::vector<u8> none = good;
    // A zero offset means that the table is absent; the queries must answer null and 0 instead of
    // following it.
    be32(none, 56, 0);
    p = ArenaCopy(none);
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    colli::LocationFix(mpk, none.size());
    EXPECT_EQ(colli::GetCollisionName(mpk, 0, 0), nullptr);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MotionPack, ::testing::Values(true, false));

TEST(MotionPackKeys, BracketingKeys) {
    colli::CollisionChannel ch{};
    be<f32> times[3] = {0.0f, 10.0f, 20.0f};
    // The channel stores a 32-bit address, so the times are copied from the stack into the arena.
    // 12 bytes are three floats.
    ch.times = klvAddr(ArenaCopy(std::vector<u8>(reinterpret_cast<u8*>(times), reinterpret_cast<u8*>(times) + 12)));
    // A second index of -1 means no following key. A frame on an inner key starts the next span
    // (10 gives 1, 2), but a frame on the last key still belongs to the span before it (20 gives
    // 1, 2). Before the first key only key 0 is given.
    struct { u32 keys; float frame; long k0, k1; } cases[] = {
        {1, 15, 0, -1}, {3, 15, 1, 2}, {3, 25, 2, -1}, {3, -5, 0, -1}, {3, 10, 1, 2}, {3, 20, 1, 2}, {3, 0, 0, 1},
    };
    for (auto& c : cases) {
        ch.keyCount = c.keys;
        long k0, k1;
        colli::GetKeyFrameIdx(&ch, c.frame, &k0, &k1);
        EXPECT_EQ(k0, c.k0) << c.frame;
        EXPECT_EQ(k1, c.k1) << c.frame;
    }
    ch.shape = 1; // only spheres are queried
    colli::CollisionDataSphere s;
    EXPECT_FALSE(colli::GetCollisionSphere(&ch, 0, 0.0f, &s));
}

TEST(MotionPackDeathTest, PackReachingOutsideItsBlockIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<u8> good = WriteMotionPack(Pack(), true);
    // The counts are halfwords and the offset is a full word, which the last field selects. A
    // count of 0x7FFF asks for far more records than the block has room for.
    struct { const char* what; u32 at; u32 value; bool word; } bad[] = {
        {"collision table offset", 56, 0x00FFFFF0, true},
        {"collision count", 18, 0x7FFF, false},
        {"joint count", 10, 0x7FFF, false},
        {"motion count", 8, 0x7FFF, false},
    };
    for (auto& c : bad) {
        std::vector<u8> bytes = good;
        if (c.word) put_be32(bytes.data() + c.at, c.value);
        else put_be16(bytes.data() + c.at, static_cast<u16>(c.value));
        u8* p = ArenaCopy(bytes);
        EXPECT_DEATH(colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), bytes.size()), "MotionData") << c.what;
    }
    // A pack cut short.
    u8* p = ArenaCopy(good);
    // The whole pack is in the arena and only the stated size is halved, so the bounds must come
    // from that size. Either message may appear, as the first range to fail can belong to a name
    // table.
    EXPECT_DEATH(colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), good.size() / 2), "MotionData|HashStrTbl");
}

TEST(MotionPackTool, WritesThePackFromText) {
    char dir[] = "/tmp/mkmotionXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string txt = std::string(dir) + "/pack.txt", out = std::string(dir) + "/pack.mpk";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the tool reads it. A key line gives the time, the flags, then centre and radius.
    std::ofstream(txt) << "order little\njoints 2\njoint 0 hips\njoint 1 head\nmotion 0\nset\nname 0 body\n"
                          "channel 2 1\nkey 0 2 0 0 0 1\nkey 4 0 4 0 0 3\n";
    std::string cmd = std::string(GAME_BINARY_DIR) + "/tools/mkmotion " + txt + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 76 is the header's size: the twelve offset words start at 28, and 28 + 12 * 4 = 76.
    ASSERT_GE(bytes.size(), 76u);
    u8* p = ArenaCopy(bytes);
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    colli::LocationFix(mpk, bytes.size());
    EXPECT_STREQ(colli::GetJointName(mpk, 1), "head");
    colli::CollisionDataSphere s;
    // Frame 2 is halfway between the keys at 0 and 4: x = (0 + 4) / 2 = 2 and the radius is (1 +
    // 3) / 2 = 2.
    ASSERT_TRUE(colli::GetCollisionSphere(colli::GetCollisionChannel(mpk, 0, 0), 0, 2.0f, &s));
    EXPECT_FLOAT_EQ(s.center.x, 2.0f);
    EXPECT_FLOAT_EQ(s.radius, 2.0f);
    // A channel line with no set before it must make the tool fail, which shows as a nonzero exit
    // status.
    std::ofstream(txt) << "channel 1 0\n";
    EXPECT_NE(std::system((cmd + " 2>/dev/null").c_str()), 0);
    std::system((std::string("rm -rf ") + dir).c_str());
}

// A pack laid out by hand from the format's tables, every table present, in either byte order:
// after relocation each field must read back big-endian, offsets as addresses, raw bytes untouched.
namespace {

// The writers take absolute offsets into b and do not check for overlaps, so the layout in the
// constructor has to keep its tables apart. Bytes that nobody writes stay zero, which serves as
// absent offset, empty bucket and end marker.
struct HandPack {
    // The last table, an empty name table at 832, takes 12 bytes and ends exactly at 844.
    std::vector<u8> b = std::vector<u8>(844, 0);
    bool big;
    // Big-endian puts the high byte first: 0x0102 becomes 01 02, and 02 01 in the other order.
    void W16(u32 at, u16 v) {
        for (int i = 0; i < 2; ++i) b[at + i] = static_cast<u8>(v >> (big ? 8 * (1 - i) : 8 * i));
    }
    void W32(u32 at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (big ? 8 * (3 - i) : 8 * i));
    }
    void WF(u32 at, f32 f) {
        u32 v;
        std::memcpy(&v, &f, 4);
        W32(at, v);
    }
    // Bytes written here are the same in both orders. The test expects them unchanged, which shows
    // that a field is not swapped by mistake.
    void Raw(u32 at, std::initializer_list<u8> bytes) {
        for (u8 v : bytes) b[at++] = v;
    }
    // A name table of one bucket: empty, or one entry whose name follows the end marker.
    void Names(u32 at, const char* name, s32 value) {
        W32(at, 1);
        W32(at + 4, 8);
        // Without a name the bucket word stays zero, and the table is just 12 bytes long.
        if (!name) return;
        // Offsets count from the start of the name table. The entry fills 12 to 23, a zero entry
        // at 24 to 35 ends the run, and the name starts at 36.
        W32(at + 8, 12);
        W32(at + 12, colli::Hash_MakeString(name));
        W32(at + 16, 36);
        W32(at + 20, static_cast<u32>(value));
        std::memcpy(b.data() + at + 36, name, std::strlen(name));
    }

    explicit HandPack(bool bigEndian) : big(bigEndian) {
        Raw(0, {'C', 'M', 'P', 'K', 0, static_cast<u8>(big ? 1 : 0), 0, 0});
        for (u32 at = 8; at <= 24; at += 2) W16(at, 1); // one of everything, one joint
        // The offsets fill the header words from 28 to 72 in order. The test keeps the same list,
        // and a table that moves must be changed in both.
        const u32 offs[12] = {708, 720, 76, 84, 104, 276, 300, 340, 424, 544, 636, 700};
        for (int i = 0; i < 12; ++i) W32(28 + 4 * i, offs[i]);
        for (int i = 0; i < 4; ++i) W16(76 + 2 * i, static_cast<u16>(i + 1)); // joint table
        // Motion list record.
        WF(84, 1.5f);
        Raw(88, {0xAA, 0xBB});
        W16(90, 7);
        Raw(92, {0xCC, 0xDD});
        W16(94, 8);
        W16(96, 0); // collision set
        W16(98, 9);
        W16(100, 10);
        Raw(102, {0xEE, 0xFF});
        // Motion table: one entry, one joint record using slots 0 (whole group) and 3.
        W32(104, 108);
        // Bit 0x008 marks slot 3 by itself, while 0x200 stands for the group stored in slot 0.
        // Slots follow as words from 112, so slot 3 is at 124.
        W16(108, 0x200 | 0x008);
        W32(112, 148);
        W32(116, 0x11223344); // absent slot: converted, not relocated
        W32(124, 180);
        // Curve channel: kind 0, two components, two keys, second curve array, no third.
        Raw(148, {0, 0, 0, 2});
        W32(156, 2);
        // The times take 212 to 219. Two components for two keys make four floats, 16 bytes, so
        // the value arrays lie at 220 and 236. The word at 172 stays zero for the third array.
        W32(160, 212);
        W32(164, 220);
        W32(168, 236);
        WF(212, 0.0f), WF(216, 5.0f);
        for (int i = 0; i < 4; ++i) WF(220 + 4 * i, 1.0f + i), WF(236 + 4 * i, 5.0f + i);
        // Sampled channel of three s16 per key, with a raw block.
        Raw(180, {1, 7, 0, 0});
        W32(188, 2);
        W32(192, 252);
        W32(196, 260);
        W32(208, 272);
        WF(252, 0.0f), WF(256, 10.0f);
        for (int i = 0; i < 6; ++i) W16(260 + 2 * i, static_cast<u16>(i + 1));
        Raw(272, {1, 2, 3, 4});
        // Interpolation table.
        W32(276, 2);
        W32(280, 284);
        // Each record of 8 bytes holds a halfword to convert, two raw bytes and a word to convert,
        // so a swap of the wrong width would show in its neighbours.
        for (u32 r = 284; r < 300; r += 8) W16(r, 0xFFFE), Raw(r + 2, {0x5A, 0xA5}), W32(r + 4, 0x01020304);
        // Versatile table: one s16 track.
        W32(300, 764), W32(304, 312), W32(308, 1);
        Raw(312, {1, 0x77, 0x77, 0x77});
        W32(316, 2), W32(320, 328), W32(324, 336);
        WF(328, 0.0f), WF(332, 1.0f);
        W16(336, 300), W16(338, 0xFF00);
        // Collision table: one sphere channel, one element on joint 0, two keys, the first interpolating.
        W32(340, 776), W32(344, 352), W32(348, 1);
        Raw(352, {2, 0});
        W16(354, 1);
        // Two keys, then the offsets of the joints, times, flags and spheres. Two keys with one
        // element of four floats take 32 bytes from 392, up to the trajectory table at 424.
        W32(356, 2), W32(360, 376), W32(364, 380), W32(368, 388), W32(372, 392);
        W16(376, 0);
        WF(380, 0.0f), WF(384, 10.0f);
        Raw(388, {0x02, 0x00});
        const f32 spheres[8] = {1, 2, 3, 0.5f, 3, 4, 5, 1.5f};
        for (int i = 0; i < 8; ++i) WF(392 + 4 * i, spheres[i]);
        // Trajectory table.
        W32(424, 820), W32(428, 436), W32(432, 1);
        Raw(436, {9, 9, 9, 9, 9, 1, 0x12, 0x34});
        W32(444, 0xA0B0C0D0), W32(448, 0x0A0B0C0D);
        Raw(452, {0x56, 0x78});
        W16(454, 1);
        // Six offsets lead to items of different widths: three words, one word, a halfword, two
        // single words and raw bytes. The words from 480 on stay zero as absent items.
        W32(456, 512), W32(460, 524), W32(464, 528), W32(468, 532), W32(472, 536), W32(476, 540);
        W32(512, 1), W32(516, 2), W32(520, 3), W32(524, 4), W16(528, 5), W32(532, 6), W32(536, 7);
        Raw(540, {5, 6, 7, 8});
        // Attach table.
        W32(544, 832), W32(548, 556), W32(552, 1);
        Raw(556, {0x9A, 0xBC});
        W16(558, 0x0102);
        // The last two offsets both name the raw bytes at 632, as does the extra record at 704.
        // Sharing them is allowed, since relocation does not rewrite those bytes.
        W32(560, 1), W32(564, 584), W32(568, 588), W32(572, 592), W32(576, 632), W32(580, 632);
        W32(584, 0x11), W32(588, 0x22);
        for (int i = 0; i < 10; ++i) W32(592 + 4 * i, 0x100u + i);
        Raw(632, {0xDE, 0xAD, 0xBE, 0xEF});
        for (int i = 0; i < 16; ++i) WF(636 + 4 * i, static_cast<f32>(i)); // joint matrix
        Raw(700, {0x31, 0x32, 0x33, 0x34});
        W32(704, 632); // extra record
        Names(708, nullptr, 0);
        Names(720, "hips", 0);
        Names(764, nullptr, 0);
        Names(776, "body", 0);
        Names(820, nullptr, 0);
        Names(832, nullptr, 0);
    }
};

} // namespace

class HandLaidPack : public ::testing::TestWithParam<bool> {};

TEST_P(HandLaidPack, EveryTableRelocatedAndConverted) {
    HandPack hp(GetParam());
    u8* p = ArenaCopy(hp.b);
    colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), static_cast<u32>(hp.b.size()));
    // Turns a pack offset into the 32-bit address that a relocated field must hold.
    auto addr = [&](u32 off) { return klvAddr(p + off); };
    auto raw = [&](u32 at, std::initializer_list<u8> bytes) {
        for (u8 v : bytes) EXPECT_EQ(p[at++], v) << "raw byte at " << at - 1;
    };
    EXPECT_EQ(p[6], 1);
    for (u32 at = 8; at <= 24; at += 2) EXPECT_EQ(get_be16(p + at), 1) << at;
    const u32 offs[12] = {708, 720, 76, 84, 104, 276, 300, 340, 424, 544, 636, 700};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(get_be32(p + 28 + 4 * i), addr(offs[i])) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(get_be16(p + 76 + 2 * i), i + 1);
    // Motion list.
    EXPECT_EQ(get_be_f32(p + 84), 1.5f);
    raw(88, {0xAA, 0xBB});
    EXPECT_EQ(get_be16(p + 90), 7);
    raw(92, {0xCC, 0xDD});
    EXPECT_EQ(get_be16(p + 94), 8);
    EXPECT_EQ(get_be16(p + 98), 9);
    EXPECT_EQ(get_be16(p + 100), 10);
    raw(102, {0xEE, 0xFF});
    // Motion table and its two channels.
    EXPECT_EQ(get_be32(p + 104), addr(108));
    EXPECT_EQ(get_be16(p + 108), 0x208);
    EXPECT_EQ(get_be32(p + 112), addr(148));
    EXPECT_EQ(get_be32(p + 116), 0x11223344u);
    EXPECT_EQ(get_be32(p + 124), addr(180));
    EXPECT_EQ(get_be32(p + 156), 2u);
    EXPECT_EQ(get_be32(p + 160), addr(212));
    EXPECT_EQ(get_be32(p + 164), addr(220));
    EXPECT_EQ(get_be32(p + 168), addr(236));
    // An absent array must stay zero; adding the base to it would make it look like an array at
    // the start of the pack.
    EXPECT_EQ(get_be32(p + 172), 0u);
    EXPECT_EQ(get_be_f32(p + 216), 5.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(get_be_f32(p + 220 + 4 * i), 1.0f + i);
        EXPECT_EQ(get_be_f32(p + 236 + 4 * i), 5.0f + i);
    }
    EXPECT_EQ(get_be32(p + 192), addr(252));
    EXPECT_EQ(get_be32(p + 208), addr(272));
    EXPECT_EQ(get_be_f32(p + 256), 10.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(get_be16(p + 260 + 2 * i), i + 1);
    raw(272, {1, 2, 3, 4});
    // Interpolation table.
    EXPECT_EQ(get_be32(p + 276), 2u);
    EXPECT_EQ(get_be32(p + 280), addr(284));
    for (u32 r = 284; r < 300; r += 8) {
        EXPECT_EQ(get_be16(p + r), 0xFFFE);
        raw(r + 2, {0x5A, 0xA5});
        EXPECT_EQ(get_be32(p + r + 4), 0x01020304u);
    }
    // Versatile table.
    EXPECT_EQ(get_be32(p + 300), addr(764));
    EXPECT_EQ(get_be32(p + 304), addr(312));
    EXPECT_EQ(get_be32(p + 308), 1u);
    raw(312, {1, 0x77, 0x77, 0x77});
    EXPECT_EQ(get_be32(p + 316), 2u);
    EXPECT_EQ(get_be_f32(p + 332), 1.0f);
    EXPECT_EQ(get_be16(p + 336), 300);
    EXPECT_EQ(get_be16(p + 338), 0xFF00);
    // Collision table, through the queries.
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    EXPECT_STREQ(colli::GetJointName(mpk, 0), "hips");
    EXPECT_STREQ(colli::GetCollisionName(mpk, 0, 0), "body");
    ASSERT_EQ(colli::GetCollisionChannelCount(mpk, 0), 1);
    const colli::CollisionChannel* ch = colli::GetCollisionChannel(mpk, 0, 0);
    ASSERT_EQ(reinterpret_cast<const u8*>(ch), p + 352);
    raw(388, {0x02, 0x00});
    colli::CollisionDataSphere s;
    // Frame 5 is the midpoint of the two keys, giving (2, 3, 4) and radius 1. These halves are
    // exact in binary floating point, so exact comparison works.
    ASSERT_TRUE(colli::GetCollisionSphere(ch, 0, 5.0f, &s));
    EXPECT_EQ(s.center.x, 2.0f);
    EXPECT_EQ(s.center.y, 3.0f);
    EXPECT_EQ(s.center.z, 4.0f);
    EXPECT_EQ(s.radius, 1.0f);
    // Trajectory table.
    EXPECT_EQ(get_be32(p + 424), addr(820));
    raw(436, {9, 9, 9, 9, 9, 1, 0x12, 0x34});
    EXPECT_EQ(get_be32(p + 444), 0xA0B0C0D0u);
    EXPECT_EQ(get_be32(p + 448), 0x0A0B0C0Du);
    raw(452, {0x56, 0x78});
    EXPECT_EQ(get_be16(p + 454), 1);
    const u32 items[6] = {512, 524, 528, 532, 536, 540};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(get_be32(p + 456 + 4 * i), addr(items[i])) << i;
    EXPECT_EQ(get_be32(p + 480), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(get_be32(p + 512 + 4 * i), u32(i + 1));
    EXPECT_EQ(get_be32(p + 524), 4u);
    EXPECT_EQ(get_be16(p + 528), 5);
    EXPECT_EQ(get_be32(p + 532), 6u);
    EXPECT_EQ(get_be32(p + 536), 7u);
    raw(540, {5, 6, 7, 8});
    // Attach table.
    EXPECT_EQ(get_be32(p + 544), addr(832));
    raw(556, {0x9A, 0xBC});
    EXPECT_EQ(get_be16(p + 558), 0x0102);
    EXPECT_EQ(get_be32(p + 560), 1u);
    EXPECT_EQ(get_be32(p + 576), addr(632));
    EXPECT_EQ(get_be32(p + 580), addr(632));
    EXPECT_EQ(get_be32(p + 584), 0x11u);
    EXPECT_EQ(get_be32(p + 588), 0x22u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(get_be32(p + 592 + 4 * i), 0x100u + i);
    raw(632, {0xDE, 0xAD, 0xBE, 0xEF});
    for (int i = 0; i < 16; ++i) EXPECT_EQ(get_be_f32(p + 636 + 4 * i), static_cast<f32>(i));
    // Extra record and a name table's own words.
    raw(700, {0x31, 0x32, 0x33, 0x34});
    EXPECT_EQ(get_be32(p + 704), addr(632));
    EXPECT_EQ(get_be32(p + 720), 1u);
    // Name table offsets are relative to the table, not the pack: 8 becomes 720 + 8 = 728, the
    // entry lies at 720 + 12 = 732 and the name at 720 + 36 = 756.
    EXPECT_EQ(get_be32(p + 724), addr(728));
    EXPECT_EQ(get_be32(p + 728), addr(732));
    EXPECT_EQ(get_be32(p + 732), colli::Hash_MakeString("hips"));
    EXPECT_EQ(get_be32(p + 736), addr(756));
    EXPECT_EQ(get_be32(p + 708 + 8), 0u); // an empty bucket stays empty
}

// A channel without keys answers no sphere instead of reading past its data.
TEST_P(HandLaidPack, ChannelWithoutKeysHasNoSphere) {
    HandPack hp(GetParam());
    // The word at 356 is the key count of the collision channel. Its offsets stay valid, so the
    // pack still relocates and the query has to notice the missing keys itself.
    hp.W32(356, 0);
    u8* p = ArenaCopy(hp.b);
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    colli::LocationFix(mpk, static_cast<u32>(hp.b.size()));
    colli::CollisionDataSphere s;
    EXPECT_FALSE(colli::GetCollisionSphere(colli::GetCollisionChannel(mpk, 0, 0), 0, 0.0f, &s));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, HandLaidPack, ::testing::Values(true, false));
