// The table of ids the game names itself, and the sample disc's own ranges held clear of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tools/lib/disc_ids.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

using K = DiscIdKind;

// Covers the fixed id table at three levels: parsing its text, checking the disc's own ranges
// against the parsed result, and running the built mkdisc on small source directories. This helper
// loads the project's real table, so an edit to that data file can change the outcome of the test
// that uses it; the others write their tables inline. Refusals are mostly compared as whole
// messages, which makes the wording, the line numbers and the id named part of what is tested.
std::string realTable() {
    std::vector<u8> b;
    EXPECT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/fixed_ids.txt", b));
    return std::string(b.begin(), b.end());
}

TEST(DiscIds, TableReadsKindsIdsRangesAndComments) {
    DiscFixedIds t;
    std::string err;
    // A kind is the first word of a line only.
    EXPECT_FALSE(discFixedIdsParse("# a comment\nlabel 30001-30013 4968  # trailing\n\nlabel 32197\r\nname 3071\tlc 0x3F0000\n",
                                   t, &err));
    // Comment and blank lines are counted too, which makes the name line the fifth. Its second
    // word "lc" is read as an id, not as a new kind.
    EXPECT_EQ(err, "line 5: \"lc\" is not an id or a range A-B");
    // The same table object is used again after the failed parse, so the exact lists below also
    // show that nothing from the first text is left in it.
    ASSERT_TRUE(discFixedIdsParse("# a comment\nlabel 32197 30001-30013 4968  # trailing\n\r\nname 3071-3117\n"
                                  "lc 0x3F0000\t0x18000-0x1819B\r\ntexlist 338-339\nmodel 3889",
                                  t, &err))
        << err;
    // Ranges come out in ascending order whatever the order in the text, and a single id becomes a
    // range with equal ends.
    EXPECT_EQ(t.ranges[int(K::Label)], (std::vector<std::pair<s64, s64>>{{4968, 4968}, {30001, 30013}, {32197, 32197}}));
    EXPECT_EQ(t.ranges[int(K::LoadCache)], (std::vector<std::pair<s64, s64>>{{0x18000, 0x1819B}, {0x3F0000, 0x3F0000}}));
    // firstIn gives the lowest listed id between two inclusive bounds, or -1. Here 30010 lies
    // inside 30001-30013, so the lower bound itself is the answer.
    EXPECT_EQ(t.firstIn(K::Label, 30010, 30100), 30010);
    EXPECT_EQ(t.firstIn(K::Label, 30014, 32196), -1);
    EXPECT_EQ(t.firstIn(K::Label, 30014, 32197), 32197);
    EXPECT_EQ(t.firstIn(K::Name, 3000, 3071), 3071);
    EXPECT_EQ(t.firstIn(K::Model, 1, 3888), -1);
    EXPECT_EQ(t.firstIn(K::TexList, 339, 400), 339);
}

TEST(DiscIds, TableRefusesRepeatsAndMalformedLines) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Repeats are found by value, not by spelling: 0x40001 and 262145 are the same id, and two
    // ranges that only touch at 30013 already clash. The accepted size depends on the kind, since
    // label 50000 is refused while lc 262145 is read as an id.
    const Case cases[] = {
        {"label 30005\nlabel 30005\n", "label 30005 is listed twice (lines 1 and 2)"},
        {"label 30001-30013\n# x\nlabel 30013-30020\n", "label 30013 is listed twice (lines 1 and 3)"},
        {"name 3071-3117 3100\n", "name 3100 is listed twice (lines 1 and 1)"},
        {"lc 0x40001 262145\n", "lc 262145 is listed twice (lines 1 and 1)"},
        {"labels 30005\n", "line 1: unknown kind \"labels\""},
        {"label\n", "line 1: no ids after \"label\""},
        {"label 30013-30001\n", "line 1: range \"30013-30001\" runs backwards"},
        {"label 50000\n", "line 1: \"50000\" is not an id or a range A-B"},
        {"label -5\n", "line 1: \"-5\" is not an id or a range A-B"},
        {"label 30001-\n", "line 1: \"30001-\" is not an id or a range A-B"},
        {"label 3x\n", "line 1: \"3x\" is not an id or a range A-B"},
        {"model 99999999999999\n", "line 1: \"99999999999999\" is not an id or a range A-B"},
    };
    for (const Case& c : cases) {
        DiscFixedIds t;
        std::string err;
        EXPECT_FALSE(discFixedIdsParse(c.text, t, &err)) << c.text;
        EXPECT_EQ(err, c.why) << c.text;
    }
    // The same ids under different kinds are different ids.
    DiscFixedIds t;
    std::string err;
    EXPECT_TRUE(discFixedIdsParse("label 3071\nname 3071\nmodel 3071\ntexlist 3071\nlc 3071\n", t, &err)) << err;
}

// The disc's own ranges hold no id of the table and share none among themselves; the ranges the
// sample disc took before (faces 33000 + id, emblems 34000 + team and 34200 + team, names 3000 + id
// and 500 + team) are refused by the same check.
TEST(DiscIds, OwnRangesStayClearOfTheGamesIds) {
    DiscFixedIds fixed;
    std::string err;
    ASSERT_TRUE(discFixedIdsParse(realTable(), fixed, &err)) << err;
    EXPECT_TRUE(discIdsCheck(discOwnIds(), fixed, &err)) << err;

    struct Case {
        DiscIdRange r;
        const char* why;
    };
    // The message names the lowest table id inside the range, which need not be its first: names
    // 500-619 are stopped by 600.
    const Case old[] = {
        {{K::Label, 33001, 33411, "player faces"}, "labels 33001-33411 (player faces) take label 33006, which the game names itself"},
        {{K::Label, 34001, 34024, "team emblems"}, "labels 34001-34024 (team emblems) take label 34001, which the game names itself"},
        {{K::Label, 34201, 34224, "large team emblems"},
         "labels 34201-34224 (large team emblems) take label 34201, which the game names itself"},
        {{K::Name, 3000, 3411, "player names"}, "names 3000-3411 (player names) take name 3071, which the game names itself"},
        {{K::Name, 500, 619, "team names"}, "names 500-619 (team names) take name 600, which the game names itself"},
        {{K::TexList, 338, 338, "a list"}, "texlists 338-338 (a list) take texlist 338, which the game names itself"},
        {{K::Model, 3889, 3889, "a ball"}, "models 3889-3889 (a ball) take model 3889, which the game names itself"},
        {{K::LoadCache, 0x40001, 0x40001, "a map"}, "lcs 262145-262145 (a map) take lc 262145, which the game names itself"},
    };
    for (const Case& c : old) {
        EXPECT_FALSE(discIdsCheck({c.r}, fixed, &err)) << c.why;
        EXPECT_EQ(err, c.why);
    }
    // Ids the former ranges ran into.
    for (s64 v : {33093, 33134, 33373, 33378, 33386, 33389, 34001, 34002}) EXPECT_EQ(fixed.firstIn(K::Label, v, v), v);
    // With both bounds equal, firstIn is a plain membership test.
    for (s64 v : {3071, 3117, 3119}) EXPECT_EQ(fixed.firstIn(K::Name, v, v), v);
}

TEST(DiscIds, OwnRangesOfOneKindMayNotShareAnId) {
    // An empty table leaves the ranges themselves as the only possible cause of a refusal.
    DiscFixedIds none;
    std::string err;
    // The clashing ranges are the first and third, with a lower one listed between them, so
    // comparing only neighbours in the given order would miss the clash. Both ends belong to a
    // range, so meeting at 36411 is enough.
    EXPECT_FALSE(discIdsCheck({{K::Label, 36001, 36411, "faces"}, {K::Label, 35001, 35003, "bars"},
                               {K::Label, 36411, 36420, "more"}},
                              none, &err));
    EXPECT_EQ(err, "labels 36001-36411 (faces) and labels 36411-36420 (more) share label 36411");
    EXPECT_TRUE(discIdsCheck({{K::Label, 3400, 3811, "a"}, {K::Name, 3400, 3811, "b"}}, none, &err)) << err;
    EXPECT_FALSE(discIdsCheck({{K::Name, 10, 9, "backwards"}}, none, &err));
    EXPECT_EQ(err, "malformed range names 10-9 (backwards)");
}

// mkdisc reads the table beside the archive lists and builds nothing when it repeats an id or
// when an own range lands on one of its ids; nor when a list names a label twice.
TEST(DiscIds, MkdiscRefusesATableThatRepeatsAnIdOrHoldsAnOwnId) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/disc_ids_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, tool = std::string(GAME_BINARY_DIR) + "/tools/mkdisc";
    // Replaces the table, runs the tool and returns its status, zero meaning success. Each run
    // overwrites the err file, so said() reports on the latest run only.
    auto run = [&](const std::string& table) {
        const std::string t = table;
        EXPECT_TRUE(toolWriteFile(dir + "/src/fixed_ids.txt", reinterpret_cast<const u8*>(t.data()), t.size()));
        return std::system((tool + " " + dir + "/out --src " + dir + "/src 2>" + dir + "/err").c_str());
    };
    auto said = [&] {
        std::vector<u8> b;
        toolReadFile(dir + "/err", b);
        return std::string(b.begin(), b.end());
    };
    // The table is written into src, so the directory has to exist before the first run.
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/src").c_str()), 0);
    // This accepted table is the baseline: the runs after it change only the table, so their
    // failures come from its text.
    EXPECT_EQ(run("label 30005\n"), 0) << said();
    EXPECT_NE(run("label 30005\nname 3071-3117\nlabel 30005\n"), 0);
    EXPECT_NE(said().find("label 30005 is listed twice (lines 1 and 3)"), std::string::npos) << said();
    EXPECT_NE(run("label 36005\n"), 0);
    EXPECT_NE(said().find("labels 36001-36411 (player faces) take label 36005"), std::string::npos) << said();
    EXPECT_NE(run("name 3450\n"), 0);
    EXPECT_NE(said().find("(player names) take name 3450"), std::string::npos) << said();
    // An archive list names each label once: a line that goes back to a label already filled (by a
    // file or a numbered run) is refused.
    ASSERT_EQ(std::system(("printf x > " + dir + "/src/a && printf y > " + dir + "/src/f1 && printf z > " + dir +
                           "/src/f2 && printf w > " + dir + "/src/f3").c_str()),
              0);
    struct List {
        const char* text;
        bool ok;
    };
    // Labels count upward from the number after @. In the first list, a takes 5 and the run takes
    // 6 to 8, so @9 is still ahead. In the last, the run takes 5 to 7, so @7 goes back to a filled
    // label. In the third, the second a has already taken 6.
    const List lists[] = {
        {"@5\na\nf%d 1..3\n@9\na\n", true},
        {"@5\na\n@5\na\n", false},
        {"@5\na\na\n@6\na\n", false},
        {"@5\nf%d 1..3\n@7\na\n", false},
    };
    for (const List& l : lists) {
        const std::string t = l.text;
        ASSERT_TRUE(toolWriteFile(dir + "/src/GRP.BIN.list", reinterpret_cast<const u8*>(t.data()), t.size()));
        // The table is the one accepted earlier, so the result depends on the list alone.
        EXPECT_EQ(run("label 30005\n") == 0, l.ok) << l.text << said();
        if (!l.ok) EXPECT_NE(said().find("is not a later label"), std::string::npos) << said();
    }
    // The last list was a refused one; it goes first so that the missing table is the cause of the
    // next failure.
    std::remove((dir + "/src/GRP.BIN.list").c_str());
    std::remove((dir + "/src/fixed_ids.txt").c_str());
    // The command is spelled out because run() would write the table again. A missing table must
    // be an error, not count as an empty one.
    EXPECT_NE(std::system((tool + " " + dir + "/out --src " + dir + "/src 2>" + dir + "/err").c_str()), 0);
    EXPECT_NE(said().find("cannot read"), std::string::npos) << said();
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
