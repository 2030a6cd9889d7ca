// Caravan map sources: the container words a small map gives (against bytes written out by hand)
// and the sources the tool refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/be_words.h"
#include "tools/lib/caravan_build.h"

namespace {

std::string grid(const char* row0, const char* row9) {
    std::string s = std::string("row ") + row0 + "\n";
    for (int y = 1; y < 9; y++) s += "row . . . . . . . . . .\n";
    return s + "row " + row9 + "\n";
}

std::vector<u8> words(std::initializer_list<u32> w) { return gametest::beWords(w); }

TEST(CaravanSource, GivesTheseRecords) {
    // A road is given as column, row, direction and length. Direction 0 is east, so the path runs
    // from (0, 0) to (2, 0); direction 1 is south-east, so seven steps from (2, 0) end at (9, 7).
    const std::string src = grid("S!A . 1 . . . . . . .", ". . . . . . . . . 2!G") +
                            "path 0 0 0 2   # start to event 1\n"
                            "oneway 2 0 1 7\n"
                            "event 2000 12 1 1\n"
                            "event 2002 0 7 1 0 0 0 0 0 2842 2843\n"
                            "road 1 1 1 2 0 0 0\n"
                            "target 2 1500 500 500 1500\n"
                            "appear 2 1\n";
    std::vector<DcSection> s;
    std::string err;
    ASSERT_TRUE(caravanParseMap(src, s, &err)) << err;
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].count, 3u);  // the unused record 0 and two events
    // Event records are 80 bytes and record 0 is unused, so event 1 starts at byte 80 and event 2
    // at 160. The tenth and eleventh words of event 2 lie at 160 + 36.
    EXPECT_EQ(std::vector<u8>(s[0].data.begin() + 80, s[0].data.begin() + 96), words({2000, 12, 1, 1}));
    EXPECT_EQ(std::vector<u8>(s[0].data.begin() + 160 + 36, s[0].data.begin() + 160 + 44), words({2842, 2843}));
    EXPECT_EQ(s[1].count, 2u);  // one condition and the end
    // The statement's seven words fill a record of eight, with a 0 put in after the event number.
    // A record of zeros ends the table.
    EXPECT_EQ(s[1].data, words({1, 0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // cells (0, 0), (1, 0), (2, 0): start with the anchor and road east; a road square; event 1
    // with the road back west and the one-way road south-east
    EXPECT_EQ(std::vector<u8>(s[2].data.begin(), s[2].data.begin() + 24),
              words({1000, 0x80000001u, 0, 0x11, 1, 0x12}));
    // Cell (x, y) lies at 8 * (10 * y + x), so 99 is the last cell, (9, 9). It holds event 2 and
    // the mark of !G, with no road bits.
    EXPECT_EQ(std::vector<u8>(s[2].data.begin() + 8 * 99, s[2].data.end()), words({2, 0x40000000u}));
    // (8, 6) on the way south-east; the one-way road leaves no mark at its far end (9, 7)
    EXPECT_EQ(std::vector<u8>(s[2].data.begin() + 8 * 68, s[2].data.begin() + 8 * 68 + 8), words({0, 0x22}));
    // Direction d sets bit d and the way back bit d + 4, so a two-way road would have left 0x20
    // here.
    EXPECT_EQ(std::vector<u8>(s[2].data.begin() + 8 * 79, s[2].data.begin() + 8 * 79 + 8), words({0, 0}));
    EXPECT_EQ(s[3].count, 2u);
    // A target keeps the order of its statement, event number first. The count of 2 for one
    // statement again includes the end.
    EXPECT_EQ(std::vector<u8>(s[3].data.begin(), s[3].data.begin() + 20), words({2, 1500, 500, 500, 1500}));
    EXPECT_EQ(s[4].count, 2u);
    EXPECT_EQ(std::vector<u8>(s[4].data.begin(), s[4].data.begin() + 12), words({2, 1, 0}));
}

TEST(CaravanSource, RefusesBrokenMaps) {
    const std::string ok = grid("S 1 . . . . . . . .", ". . . . . . . . . .");
    struct Case {
        std::string src, why;
    } cases[] = {
        {ok + "path 9 9 0 1\n", "line 11: the road leaves the grid"},
        {ok + "path 0 0 6 1\n", "line 11: the road leaves the grid"},
        {ok, "line 0: cell (1, 0) names event 1 outside the table"},
        {grid("S 3 . . . . . . . .", ". . . . . . . . . .") + "event 2000 1\nevent 2000 2\n",
         "line 0: cell (1, 0) names event 3 outside the table"},
        {ok + "event 2000\nroad 1 8 1 2 0 0 0\n", "line 12: road direction outside 0-7"},
        {ok + "event 2000\nroad 1 0 1 2 0 0 0 9\n", "line 12: road takes 1 to 7 words"},
        {ok + "event 0 1\n", "line 11: event with a first word of 0 would end its table"},
        {"row S . .\n", "line 1: a row holds ten cells"},
        {ok + "row . . . . . . . . . .\n", "line 11: more than ten rows"},
        {grid("S . . . . . . . . .", ". . . . . . . . . .").substr(4 + 20), "line 0: the grid needs ten rows"},
        {grid("S!X . . . . . . . . .", ". . . . . . . . . ."), "line 1: unknown mark in S!X"},
        {ok + "bridge 1 2\n", "line 11: unknown statement bridge"},
    };
    for (const Case& c : cases) {
        std::vector<DcSection> s;
        std::string err;
        EXPECT_FALSE(caravanParseMap(c.src, s, &err)) << c.why;
        // The whole message must match, so rewording a refusal in the parser means changing it
        // here too.
        EXPECT_EQ(err, c.why);
    }
}

TEST(CaravanSource, PrizesGiveTheseRecordsAndRefuseBrokenGroups) {
    std::vector<DcSection> s;
    std::string err;
    // Ranks may come in any order within a group: group 1 lists them 3, 2, 1.
    ASSERT_TRUE(caravanParseItems("# prizes\nprize 0 1 1\nprize 0 2 2\nprize 0 4 3\nprize 1 5 3\nprize 1 6 2\nprize 1 7 1\n", s, &err))
        << err;
    ASSERT_EQ(s.size(), 1u);
    // Six prizes give a count of 6: unlike the map's tables, this one has no end record.
    EXPECT_EQ(s[0].count, 6u);
    EXPECT_EQ(s[0].data, words({0, 1, 1, 0, 2, 2, 0, 4, 3, 1, 5, 3, 1, 6, 2, 1, 7, 1}));
    const struct {
        const char* src;
        const char* why;
    } cases[] = {
        {"prize 0 1 1\nprize 0 2 2\nprize 1 4 3\n", "line 3: group 0 lacks a rank"},
        {"prize 0 1 1\nprize 0 2 2\nprize 0 3 3\nprize 1 4 1\n", "line 0: group 1 lacks a rank"},
        {"prize 0 1 1\nprize 0 2 2\nprize 0 3 3\nprize 1 1 1\nprize 1 2 2\nprize 1 3 3\nprize 0 4 1\n",
         "line 7: group 0 split by another group"},
        {"prize 0 28 1\n", "line 1: prize GROUP ITEM RANK (item 0-27, rank 1-3)"},
        {"prize 0 1 4\n", "line 1: prize GROUP ITEM RANK (item 0-27, rank 1-3)"},
        {"prize 0 1\n", "line 1: prize GROUP ITEM RANK (item 0-27, rank 1-3)"},
        {"event 2000\n", "line 1: unknown statement event"},
        {"# none\n", "line 0: no prizes"},
    };
    for (const auto& c : cases) {
        // s and err are shared by the cases, so each refusal has to replace the message of the one
        // before.
        EXPECT_FALSE(caravanParseItems(c.src, s, &err)) << c.why;
        EXPECT_EQ(err, c.why);
    }
}

}  // namespace
