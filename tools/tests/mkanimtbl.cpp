// The players' animation table: every number the actions request is there with its length and
// policy, kicks, traps, keeper and set-piece animations carry contact data inside their length, and
// the tool refuses broken rows naming file and line.
#include <gtest/gtest.h>

#include <map>

#include "tools/lib/anim_table.h"
#include "tools/lib/model_build.h"

namespace {
std::map<int, AnimRow> Table() {
    std::map<int, AnimRow> m;
    for (const AnimRow& a : animTableRows(csvRead(GAME_SOURCE_DIR "/data/models/anims.csv"))) m[a.no] = a;
    return m;
}
}  // namespace

TEST(AnimTable, EveryRequestedNumberWithItsContact) {
    const std::map<int, AnimRow> t = Table();
    const int ranges[][2] = {{1, 26},   {30, 34},   {36, 48},   {51, 60},   {62, 63},   {66, 71},   {73, 77},
                             {79, 89},  {91, 98},   {100, 100}, {106, 107}, {110, 115}, {117, 122}, {126, 160},
                             {170, 187}};
    for (auto& r : ranges)
        for (int n = r[0]; n <= r[1]; n++) EXPECT_TRUE(t.count(n)) << n;
    // the contact animations of the kicks and the trap (the actions' candidate tables), the keeper's,
    // running and standing, and the set pieces'
    const std::vector<int> contact = {31,  63,  67,  32,  57,  62,  53,  55,  60,  58,  5,   30,  9,   10,  11,  12,
                                      13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  95,  96,  97,  98,
                                      100, 25,  26,  1,   2,   3,   4,   33,  34,  51,  74,  75,  76,  84,  85,  94,
                                      117, 118, 119, 120, 121, 122, 66,  68,  69,  52,  54,  56,  59,  106, 107};
    for (int n : contact) {
        ASSERT_TRUE(t.count(n)) << n;
        EXPECT_TRUE(t.at(n).contact) << n;
        EXPECT_LT(t.at(n).contact_frame, t.at(n).frames) << n;
    }
    // a mirrored twin meets the ball on the same frame at the same reach, on the other side
    const int twins[][2] = {{31, 68}, {32, 69}, {53, 52}, {55, 54}, {57, 56}, {60, 59}, {67, 66}};
    for (auto& tw : twins) {
        const AnimRow &a = t.at(tw[0]), &b = t.at(tw[1]);
        EXPECT_EQ(a.frames, b.frames) << tw[0];
        EXPECT_EQ(a.contact_frame, b.contact_frame) << tw[0];
        EXPECT_NE(a.angle, 0.0) << tw[0];
        EXPECT_EQ(b.angle, -a.angle) << tw[0];
        EXPECT_EQ(a.reach, b.reach) << tw[0];
        EXPECT_EQ(a.height, b.height) << tw[0];
    }
    // running and standing loop; the keeper's saves end so that their get-up follows
    for (int n : {1, 2, 3, 4, 25, 33, 34, 51, 100, 117, 122}) EXPECT_TRUE(t.at(n).loop) << n;
    for (int n : {9, 12, 13, 16, 19, 22, 95, 98}) EXPECT_FALSE(t.at(n).loop) << n;
    // the phases of a slide, a fall and a stumble move on when their animation ends: a looping one
    // would leave the player on the ground for the rest of the match
    for (int n : {6, 8, 37, 38, 40, 41, 44, 45, 47, 48}) EXPECT_FALSE(t.at(n).loop) << n;
}

TEST(AnimTable, RefusesBrokenRows) {
    const std::string head = "no,name,frames,play,contact,angle,reach,height\n";
    struct {
        const char* row;
        const char* why;
    } cases[] = {
        {"31,kick,30,once,30,0,0.4,0.1", "not below the length 30"},
        {"31,kick,30,once,40,0,0.4,0.1", "contact frame 40 is not below the length 30"},  // ends before it kicks
        {"31,kick,30,once,12,0,,0.1", "must give frame, angle, reach and height"},
        {"31,kick,30,twice,,,,", "loop or once"},
        {"0,kick,30,once,,,,", "no"},
        {"31,kick,0,once,,,,", "frames"},
        {"31,kick,30,once,12,9,0.4,0.1", "beyond a turn"},
        {"31,kick,30,once,12,0,-1,0.1", "negative"},
        {"31,the kick,30,once,,,,", "letters, digits and _"},
    };
    for (auto& c : cases) {
        try {
            animTableRows(csvParse(head + c.row + "\n", "anims.csv"));
            ADD_FAILURE() << c.row;
        } catch (const CsvError& e) {
            EXPECT_NE(std::string(e.what()).find("anims.csv line 2"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(animTableRows(csvParse(head + "5,a,30,once,,,,\n5,b,30,once,,,,\n", "anims.csv")), CsvError);
}

// The dribble moves end their phases on these animations: the sample table has them all playing
// once, and a table that lacks one or loops it is refused naming the number.
TEST(AnimTable, DribbleMoveAnimationsPlayOnce) {
    std::vector<AnimRow> rows = animTableRows(csvRead(GAME_SOURCE_DIR "/data/models/anims.csv"));
    EXPECT_NO_THROW(animTableCheckOneShots(rows));
    const int probe[] = {73, 148, 160, 170, 173, 187};
    for (int n : probe) {
        std::vector<AnimRow> looping = rows, missing;
        for (AnimRow& a : looping)
            if (a.no == n) a.loop = true;
        for (const AnimRow& a : rows)
            if (a.no != n) missing.push_back(a);
        for (const auto* t : {&looping, &missing}) {
            try {
                animTableCheckOneShots(*t);
                ADD_FAILURE() << n;
            } catch (const CsvError& e) {
                EXPECT_NE(std::string(e.what()).find("animation " + std::to_string(n) + " "), std::string::npos) << e.what();
            }
        }
    }
}

// The animation-source table of a two-row table, laid out by hand: entries 0..2 of section 1 (the
// players' set), numbers sharing a clip name one string, contact data only where given.
TEST(AnimTable, SourceTableEntries) {
    const std::string text =
        "no,name,frames,play,contact,angle,reach,height\n"
        "2,kick,30,once,12,0.5,0.4,0.1\n"
        "1,run,40,loop,,,,\n"
        "3,run2,40,loop,,,,\n";
    const std::vector<AnimRow> rows = animTableRows(csvParse(text, "anims.csv"));
    const std::vector<u8> dc = animTableSource(rows);
    ASSERT_GE(dc.size(), 32u);
    const auto be = [&](size_t at) { return u32(dc[at]) << 24 | u32(dc[at + 1]) << 16 | u32(dc[at + 2]) << 8 | dc[at + 3]; };
    ASSERT_EQ(be(0), 142u) << "sections: the empty set 0, the players' set and its copies 64-92 and 96-101, up to the training's 141";
    EXPECT_EQ(be(12 + 8 * 96 + 4), be(12 + 8 * 1 + 4)) << "the character select's sets hold the players' entries";
    EXPECT_EQ(be(12 + 8 * 94 + 4), 0u) << "the sets between stay empty";
    EXPECT_EQ(be(16), 0u);
    ASSERT_EQ(be(24), 4u) << "entries 0..3";
    const size_t sec = be(20);
    // words of each entry apart from the name: +4 key, +8 node, +12 face, +16, +20 frame, +24.. f32
    const u32 want[4][8] = {
        {0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
        {0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
        {2, 0, 0xFFFFFFFFu, 0, 12, 0x3F000000u, 0x3ECCCCCDu, 0x3DCCCCCDu},
        {0, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0},
    };
    const char* names[4] = {nullptr, "loop40", "once30c12", "loop40"};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        for (int w = 0; w < 8; w++) EXPECT_EQ(be(sec + 36 * i + 4 + 4 * w), want[i][w]) << "word " << w + 1;
        const u32 name = be(sec + 36 * i);
        if (names[i] == nullptr) {
            EXPECT_EQ(name, 0u);
            continue;
        }
        ASSERT_LT(name, dc.size());
        EXPECT_STREQ(reinterpret_cast<const char*>(&dc[name]), names[i]);
    }
    EXPECT_EQ(be(sec + 36 * 1), be(sec + 36 * 3)) << "one clip, one string";

    // the clips: one per name, each as long as its numbers, the kick's right leg moving
    mdlb::Model skeleton;
    skeleton.name = "humanoid";
    const mdlb::File f = animTableFile(rows, skeleton, "anims.glb");
    ASSERT_EQ(f.models.size(), 1u);
    ASSERT_EQ(f.models[0].anims.size(), 2u);
    for (const mdlb::Anim& a : f.models[0].anims) {
        if (a.name == "loop40") {
            EXPECT_TRUE(a.loop);
            EXPECT_EQ(a.frames, 40.0f);
        } else {
            EXPECT_EQ(a.name, "once30c12");
            EXPECT_EQ(a.frames, 30.0f);
            EXPECT_EQ(a.contact, 12);
            bool leg = false;
            for (const mdlb::Track& t : a.tracks) leg |= t.node == "leg_r" && !t.rot.empty();
            EXPECT_TRUE(leg);
        }
    }
}
