// The per-screen source: a small source's slots and the keys of the animation file it becomes; the
// refusals, each naming the line; the title screen's source as the title reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lib/screen_source.h"
#include "tools/lib/ssa_build.h"
#include "tools/lib/tool_io.h"

namespace {

// The result points into the animation's own part list, so it holds only while that animation
// lives unchanged. A missing name gives null, and each caller asserts on that before reading
// through it.
const SsaPart* part(const SsaAnim& a, const std::string& n) {
    for (const SsaPart& p : a.parts)
        if (p.name == n) return &p;
    return nullptr;
}

// Flattens one channel into (frame, value) pairs in stored order, so a single comparison checks
// the number of keys, their order and their values together.
std::vector<std::pair<s32, s32>> keys(const SsaPart& p, int channel) {
    std::vector<std::pair<s32, s32>> v;
    for (const SsaKey& k : p.data[channel].keys) v.push_back({k.frame, k.value});
    return v;
}

TEST(ScreenSource, SpritesAndKeysBecomeParts) {
    // The slots come out of numerical order and name the anim before its own line, so this text
    // also needs lookup by slot number and anim names that may be declared later.
    const std::string text =
        "screen s\nslot 2 file 32000 a\nslot 1 set 7 a\nanim a 100\n"
        "sprite logo 1 4 8 20 10 at 100 50 from 10 fade 10 until 80 out 20 slide 0 -40 10\n"
        "key call 1000 at 5 6 from 30 slide 100 0 10 args 1 2 3\n"
        "sprite face 0 1 1 8 8 at 1 1 from 5 callback 10 2 -1 0\n";
    ScreenSource src;
    std::string err;
    ASSERT_TRUE(screenParse(text, "s.txt", &src, &err)) << err;
    ASSERT_NE(src.slot(1), nullptr);
    // A set slot is checked by its set number and a file slot by its label; both kinds are found
    // through the same lookup.
    EXPECT_EQ(src.slot(1)->set, 7);
    EXPECT_EQ(src.slot(2)->label, 32000);
    // The parsed anim is written out and read back, so the expectations below test the bytes of
    // the file rather than the parser's own structures.
    const std::vector<u8> bytes = screenAnimFile(src.anims[0], "s.txt", &err);
    ASSERT_FALSE(bytes.empty()) << err;
    SsaAnim a;
    ASSERT_TRUE(ssaRead(bytes, &a, &err)) << err;
    EXPECT_EQ(a.endFrame, 100u);
    const SsaPart* logo = part(a, "logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->picture, 1);
    // The origin is the middle of the 20 x 10 cut, (10, 5), which makes the position after "at"
    // the sprite's centre.
    EXPECT_EQ(logo->origin[0], 10);
    EXPECT_EQ(logo->origin[1], 5);
    // unseen until 10, in over 10 frames, out from 80 to 100; sliding down from 40 above
    EXPECT_EQ(keys(*logo, SSAK_TRAN), (std::vector<std::pair<s32, s32>>{{0, 0}, {10, 0}, {20, 1000}, {80, 1000}, {100, 0}}));
    // Positions are stored in thousandths. The slide starts at 50 - 40 = 10, written 10000, is
    // held there until frame 10, and reaches 50 at frame 10 + 10 = 20.
    EXPECT_EQ(keys(*logo, SSAK_POSY), (std::vector<std::pair<s32, s32>>{{0, 10000}, {10, 10000}, {20, 50000}}));
    const SsaPart* call = part(a, "call");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->type, 2);
    // The one user key sits at the "from" frame. Its first value is the id after the name, and
    // args 1 2 3 fill the next three, so the last of them lands in rect[3].
    ASSERT_EQ(call->user.keys.size(), 1u);
    EXPECT_EQ(call->user.keys[0].frame, 30);
    EXPECT_EQ(call->user.keys[0].rect[0], 1000);
    EXPECT_EQ(call->user.keys[0].rect[3], 3);
    // a key slides like a sprite: in from 100 to the right over frames 30 to 40
    EXPECT_EQ(keys(*call, SSAK_POSX), (std::vector<std::pair<s32, s32>>{{0, 105000}, {30, 105000}, {40, 5000}}));
    // a drawn part with a callback: its key and arguments from its first frame
    const SsaPart* face = part(a, "face");
    ASSERT_NE(face, nullptr);
    // Zero is a real picture number here, so it can't be taken to mean a part without one.
    EXPECT_EQ(face->picture, 0);
    ASSERT_EQ(face->user.keys.size(), 1u);
    EXPECT_EQ(face->user.keys[0].frame, 5);
    EXPECT_EQ(face->user.keys[0].rect[0], 10);
    // The callback's id and three arguments fill the rect in the order written, and a negative
    // argument keeps its sign.
    EXPECT_EQ(face->user.keys[0].rect[2], -1);
}

TEST(ScreenSource, BadSourcesAreRefusedNamingTheLine) {
    const std::string head = "screen s\nanim a 60\n";
    const struct {
        std::string text, why;
    } cases[] = {
        {"anim a 60\n", "no screen line"},
        {head + "sprite p 0 0 0 8 8 at 1 1 fade 70\n", ":3: p runs past the end of a"},
        {head + "sprite p 0 0 0 8 8 at 1 1 out 5\n", ":3: p: out needs until"},
        {head + "sprite p 0 0 0 8 8 at 1 1\nsprite p 0 0 0 8 8 at 1 1\n", ":4: part p named twice"},
        {head + "sprite p 0 0 0 0 8 at 1 1\n", ":3: sprite of no size"},
        {head + "sprite p 64 0 0 8 8 at 1 1\n", ":3: sprite needs a picture"},
        {head + "key k 5 at 1 1 fade 2\n", ":3: unknown option fade"},
        {head + "sprite p 0 0 0 8 8 at 1 1 callback 3 1\n", ":3: bad value after callback"},
        {"screen s\nslot 1 file 9 missing\n", "slot 1 names a missing anim missing"},
        {"screen s\nslot 1 set 9 a\nslot 1 set 9 a\nanim a 1\n", ":3: slot 1 named twice"},
        {"screen s\ntexture 30014 134\ntexture 30015 134\n", ":3: texture page 134 named twice"},
        {"screen s\nsprite p 0 0 0 8 8 at 1 1\n", ":2: sprite before any anim"},
    };
    for (const auto& c : cases) {
        std::string err;
        // No source is passed to receive the result, so a refusal has to work with a null output
        // and report through the error text alone.
        EXPECT_FALSE(screenParse(c.text, "bad.txt", nullptr, &err)) << c.text;
        EXPECT_NE(err.find(c.why), std::string::npos) << err;
        // Finding the name at position 0 means the message starts with it, which is required even
        // of errors that give no line number, such as the missing screen line.
        EXPECT_EQ(err.rfind("bad.txt:", 0), 0u) << err;
    }
}

// What the title loads and plays by slot, as its program names them.
TEST(ScreenSource, TheTitleSourceHoldsTheTitlesSlots) {
    std::vector<u8> in;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/screens/title.txt", in));
    ScreenSource src;
    std::string err;
    ASSERT_TRUE(screenParse(std::string(in.begin(), in.end()), "title.txt", &src, &err)) << err;
    ASSERT_NE(src.slot(1), nullptr);
    EXPECT_EQ(src.slot(1)->set, 590);
    // Slots 2 to 7 carry consecutive labels, 32781 to 32786. Slot 3 is asserted here too, which
    // the intro check below relies on.
    for (int s = 2; s <= 7; s++) {
        ASSERT_NE(src.slot(s), nullptr) << s;
        EXPECT_EQ(src.slot(s)->label, 32779 + s) << s;
    }
    bool call = false;
    // The parser refuses a slot whose anim is missing, so the anim looked up here exists once the
    // source has parsed.
    for (const ScreenPart& p : src.anim(src.slot(3)->anim)->parts) call |= p.key && p.id == 1000;
    EXPECT_TRUE(call) << "the intro carries the title call's key";
    // An empty result is how the writer reports failure, so each anim has to build, including
    // those no slot check above touches.
    for (const ScreenAnim& a : src.anims) EXPECT_FALSE(screenAnimFile(a, "title.txt", &err).empty()) << err;
}

// The training results' face windows (199 x 99 about their places) and, at each participant's
// total place, the rank shape (64 x 32, 40 above) and the total's strip (199 x 24) for two, three and
// four participants: all inside units 106-746, which a 4:3 screen shows, and none over another.
TEST(ScreenSource, TheTrainingResultsWindowsFitTheNarrowScreen) {
    std::vector<u8> in;
    ASSERT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/screens/tr_result.txt", in));
    ScreenSource src;
    std::string err;
    ASSERT_TRUE(screenParse(std::string(in.begin(), in.end()), "tr_result.txt", &src, &err)) << err;
    const ScreenAnim* win = src.anim("tr_rs_win_loop");
    const ScreenAnim* total = src.anim("tr_rs_total_loop");
    ASSERT_NE(win, nullptr);
    ASSERT_NE(total, nullptr);
    // Copies out a named part's position. When the name is missing it returns false and leaves
    // both outputs as they were.
    auto at = [](const ScreenAnim* a, const std::string& n, s32* x, s32* y) {
        for (const ScreenPart& p : a->parts)
            if (p.name == n) {
                *x = p.at[0], *y = p.at[1];
                return true;
            }
        return false;
    };
    struct Box {
        std::string what;
        s32 x0, y0, x1, y1;
    };
    // The names are spelled out because they follow no single pattern: with two participants the
    // windows begin with 1 but the totals with 2, and the second name ends in _COM.
    const struct {
        int n;
        std::vector<std::string> wins, totals;
    } counts[] = {
        {2, {"1ChrSet_pos_1P", "1ChrSet_pos_2P_COM"}, {"2Total_pos_1P", "2Total_pos_2P_COM"}},
        {3, {"3ChrSet_pos_1P", "3ChrSet_pos_2P", "3ChrSet_pos_3P"}, {"3Total_pos_1P", "3Total_pos_2P", "3Total_pos_3P"}},
        {4, {"4ChrSet_pos_1P", "4ChrSet_pos_2P", "4ChrSet_pos_3P", "4ChrSet_pos_4P"},
         {"4Total_pos_1P", "4Total_pos_2P", "4Total_pos_3P", "4Total_pos_4P"}},
    };
    for (const auto& c : counts) {
        SCOPED_TRACE(testing::Message() << c.n << " participants");
        std::vector<Box> boxes;
        for (int k = 0; k < c.n; k++) {
            s32 x = 0, y = 0;
            ASSERT_TRUE(at(win, c.wins[size_t(k)], &x, &y)) << c.wins[size_t(k)];
            // The odd size 199 x 99 is rounded up to 100 and 50 each way, so the box is one unit
            // larger than the window in both directions.
            boxes.push_back({c.wins[size_t(k)], x - 100, y - 50, x + 100, y + 50});
            ASSERT_TRUE(at(total, c.totals[size_t(k)], &x, &y)) << c.totals[size_t(k)];
            // The shape's centre is 40 above the place and it is 32 high, so it spans y - 56 to y
            // - 24. That leaves 12 units clear above the strip, which starts at y - 12.
            boxes.push_back({c.totals[size_t(k)] + "'s rank", x - 32, y - 56, x + 32, y - 24});
            boxes.push_back({c.totals[size_t(k)] + "'s strip", x - 100, y - 12, x + 100, y + 12});
        }
        for (size_t i = 0; i < boxes.size(); i++) {
            const Box& b = boxes[i];
            EXPECT_TRUE(b.x0 >= 106 && b.x1 <= 746) << b.what << " at x " << b.x0 << " to " << b.x1;
            // Starting after i compares each pair once and never a box with itself; four
            // participants give 12 boxes and 66 pairs.
            for (size_t j = i + 1; j < boxes.size(); j++) {
                const Box& o = boxes[j];
                // Two boxes are apart if they are separated along either axis. The comparisons
                // allow equality, so boxes that only share an edge pass.
                EXPECT_TRUE(b.x1 <= o.x0 || o.x1 <= b.x0 || b.y1 <= o.y0 || o.y1 <= b.y0) << b.what << " over " << o.what;
            }
        }
    }
}

}  // namespace
