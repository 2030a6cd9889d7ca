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

using namespace mkmotion;

namespace {

// Relocated data holds 32-bit addresses, so blocks live in the arena.
u8* ArenaCopy(const std::vector<u8>& bytes) {
    static int heaps = klvInitMem();
    EXPECT_EQ(heaps, 1);
    u8* p = static_cast<u8*>(klvMemGet(static_cast<u32>(bytes.size()) + 32, 32, KLV_MEM2));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

std::vector<NameEntry> Names() {
    return {{"hips", 0}, {"spine", 1}, {"head", 2}, {"l_arm", 3}, {"r_arm", 4}, {"l_leg", 5},
            {"r_leg", 6}, {"neck", 7}, {"twin_a", 9}, {"twin_b", 9}};
}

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
    c.flags = {colli::CMPK_KEY_LERP, 0, colli::CMPK_KEY_OFF};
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
        EXPECT_TRUE(::HashStrTbl_Serch(lt, "head", nullptr));
        const char* name = nullptr;
        ASSERT_TRUE(colli::HashStrTbl_Serch(ct, 3, &name));
        EXPECT_STREQ(name, "l_arm");
        EXPECT_FALSE(colli::HashStrTbl_Serch(ct, 42, &name));
        EXPECT_FALSE(colli::HashStrTbl_Serch(ct, 3, nullptr));
        // A value under two names: the lower bucket, then the earlier entry.
        ASSERT_TRUE(colli::HashStrTbl_Serch(ct, 9, &name));
        u32 ha = colli::Hash_MakeString("twin_a") % 2, hb = colli::Hash_MakeString("twin_b") % 2;
        EXPECT_STREQ(name, hb < ha ? "twin_b" : "twin_a");
    }
    EXPECT_EQ(colli::HashStrTbl_LocationFix(nullptr, false, 0), nullptr);
}

TEST(NameTable, EmptyBucketFailsAtOnce) {
    // One name in a table of one bucket, then the bucket cleared by hand.
    std::vector<u8> bytes = WriteNameTable({{"x", 1}}, true);
    put_be32(bytes.data() + 8, 0);
    auto* t = ::HashStrTbl_LocationFix(reinterpret_cast<::HashStrTblHeader*>(ArenaCopy(bytes)), false, bytes.size());
    long v;
    EXPECT_FALSE(::HashStrTbl_Serch(t, "x", &v));
}

TEST(NameTableDeathTest, OffsetsOutsideTheBlockAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<u8> good = WriteNameTable(Names(), true);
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
    cut.resize(cut.size() - 4);
    while (cut.back() == 0) cut.pop_back();
    u8* p = ArenaCopy(cut);
    EXPECT_DEATH(::HashStrTbl_LocationFix(reinterpret_cast<::HashStrTblHeader*>(p), false, cut.size()), "HashStrTbl");
}

TEST(RuntimeNameSet, RegisterBuildSearch) {
    ArenaCopy({0}); // the heaps
    colli::CStrHashTbl small, big;
    small.SetMaxDataCount(3);
    big.SetMaxDataCount(100);
    EXPECT_EQ(small.GetBucketCount(), 4);
    EXPECT_EQ(big.GetBucketCount(), 25);

    char copy[] = "smoke";
    EXPECT_TRUE(small.Regist("smoke", 1));
    EXPECT_FALSE(small.Regist(copy, 2)); // equal name through another pointer
    EXPECT_FALSE(small.Regist(nullptr, 3));
    EXPECT_TRUE(small.Regist("spark", 4));
    long v = 0;
    EXPECT_FALSE(small.SerchData("smoke", &v)); // not built yet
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

class MotionPack : public ::testing::TestWithParam<bool> {};

TEST_P(MotionPack, RelocatesOnceAndAnswersQueries) {
    std::vector<u8> bytes = WriteMotionPack(Pack(), GetParam());
    u8* p = ArenaCopy(bytes);
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    EXPECT_EQ(p[5], GetParam() ? 1 : 0);
    colli::LocationFix(mpk, bytes.size());
    EXPECT_EQ(p[6], 1);
    std::vector<u8> once(p, p + bytes.size());
    colli::LocationFix(mpk, bytes.size()); // the guard makes the second call a no-op
    EXPECT_EQ(std::vector<u8>(p, p + bytes.size()), once);

    EXPECT_EQ(colli::GetCollisionCount(mpk), 2);
    EXPECT_STREQ(colli::GetJointName(mpk, 2), "head");
    EXPECT_EQ(colli::GetJointName(mpk, 7), nullptr);
    EXPECT_STREQ(colli::GetCollisionName(mpk, 0, 1), "skirt");
    EXPECT_STREQ(colli::GetCollisionName(mpk, 1, 0), "hair");
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 0), 2);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 1), 0); // set -1
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 2), 1);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, 3), 0);
    EXPECT_EQ(colli::GetCollisionChannelCount(mpk, -1), 0);
    EXPECT_EQ(colli::GetCollisionChannel(mpk, 0, 2), nullptr);
    EXPECT_EQ(colli::GetCollisionChannel(mpk, 1, 0), nullptr);
    const colli::CollisionChannel* ch = colli::GetCollisionChannel(mpk, 0, 0);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->user, 1);
    EXPECT_EQ(ch->elemCount, 2);
    EXPECT_EQ(klvPtr<be<s16>>(ch->joints)[1], 2);

    colli::CollisionDataSphere s;
    ASSERT_TRUE(colli::GetCollisionSphere(ch, 0, 5.0f, &s)); // key 0 interpolates to key 1
    EXPECT_FLOAT_EQ(s.center.x, 5.0f);
    EXPECT_FLOAT_EQ(s.radius, 2.0f);
    ASSERT_TRUE(colli::GetCollisionSphere(ch, 1, 15.0f, &s)); // key 1 holds
    EXPECT_FLOAT_EQ(s.center.x, 2.0f);
    EXPECT_FLOAT_EQ(s.radius, 1.0f);
    EXPECT_FALSE(colli::GetCollisionSphere(ch, 0, 25.0f, &s)); // key 2 switches the channel off
    const colli::CollisionChannel* hair = colli::GetCollisionChannel(mpk, 2, 0);
    ASSERT_TRUE(colli::GetCollisionSphere(hair, 0, 99.0f, &s));
    EXPECT_FLOAT_EQ(s.center.y, 0.2f);

    // The motion table's curve channel: relocated and converted.
    u32 entry = get_be32(klvPtr<u8>(get_be32(p + 44)));
    auto* joint = klvPtr<colli::MotionJoint>(entry);
    auto* anm = klvPtr<colli::AnmChannel>(joint[1].slot[0]);
    EXPECT_EQ(anm->keyCount, 3u);
    EXPECT_FLOAT_EQ(klvPtr<be<f32>>(anm->values)[2], 2.5f);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MotionPack, ::testing::Values(true, false));

TEST(MotionPackKeys, BracketingKeys) {
    colli::CollisionChannel ch{};
    be<f32> times[3] = {0.0f, 10.0f, 20.0f};
    ch.times = klvAddr(ArenaCopy(std::vector<u8>(reinterpret_cast<u8*>(times), reinterpret_cast<u8*>(times) + 12)));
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
    EXPECT_DEATH(colli::LocationFix(reinterpret_cast<colli::CMPKHeader*>(p), good.size() / 2), "MotionData|HashStrTbl");
}

TEST(MotionPackTool, WritesThePackFromText) {
    char dir[] = "/tmp/mkmotionXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string txt = std::string(dir) + "/pack.txt", out = std::string(dir) + "/pack.mpk";
    std::ofstream(txt) << "order little\njoints 2\njoint 0 hips\njoint 1 head\nmotion 0\nset\nname 0 body\n"
                          "channel 2 1\nkey 0 2 0 0 0 1\nkey 4 0 4 0 0 3\n";
    std::string cmd = std::string(GAME_BINARY_DIR) + "/tools/mkmotion " + txt + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 76u);
    u8* p = ArenaCopy(bytes);
    auto* mpk = reinterpret_cast<colli::CMPKHeader*>(p);
    colli::LocationFix(mpk, bytes.size());
    EXPECT_STREQ(colli::GetJointName(mpk, 1), "head");
    colli::CollisionDataSphere s;
    ASSERT_TRUE(colli::GetCollisionSphere(colli::GetCollisionChannel(mpk, 0, 0), 0, 2.0f, &s));
    EXPECT_FLOAT_EQ(s.center.x, 2.0f);
    EXPECT_FLOAT_EQ(s.radius, 2.0f);
    std::ofstream(txt) << "channel 1 0\n";
    EXPECT_NE(std::system((cmd + " 2>/dev/null").c_str()), 0);
    std::system((std::string("rm -rf ") + dir).c_str());
}
