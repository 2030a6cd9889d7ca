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
    // the contact animations of the kicks and the trap (the actions' candidate tables), the keeper's
    for (int n : {31, 63, 67, 32, 57, 62, 60, 58, 100, 106, 107}) {
        ASSERT_TRUE(t.count(n)) << n;
        EXPECT_TRUE(t.at(n).contact) << n;
        EXPECT_LT(t.at(n).contact_frame, t.at(n).frames) << n;
    }
    // the statements the humanoid gets are read by the model builder
    std::vector<AnimRow> rows;
    for (auto& [n, a] : t) rows.push_back(a);
    const std::string text = "file a.glb\nmodel m\nnode center - 0 0 0\n" + animTableModelText(rows);
    const std::vector<mdlb::File> f = mdlb::parseModelText(text);
    ASSERT_EQ(f.size(), 1u);
    ASSERT_EQ(f[0].models.size(), 1u);
    EXPECT_EQ(f[0].models[0].anims.size(), rows.size());
}

TEST(AnimTable, RefusesBrokenRows) {
    const std::string head = "no,name,frames,play,contact,angle,reach,height\n";
    struct {
        const char* row;
        const char* why;
    } cases[] = {
        {"31,kick,30,once,30,0,0.4,0.1", "not below the length 30"},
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
