// The ids the boot's records name on the sample disc: every player's face picture and name entry,
// every team's emblems, name entry and kit list resolve to what the sources say, and none of them
// is an id the game names itself (data/disc/fixed_ids.txt).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/tests/master_boot.h"
#include "app/work.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/disc_ids.h"
#include "tools/lib/tool_io.h"

namespace {

class DiscIdsBoot : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data()); }
    static DiscFixedIds fixed() {
        std::vector<u8> b;
        DiscFixedIds t;
        std::string err;
        EXPECT_TRUE(toolReadFile(GAME_SOURCE_DIR "/data/disc/fixed_ids.txt", b));
        EXPECT_TRUE(discFixedIdsParse(std::string(b.begin(), b.end()), t, &err)) << err;
        return t;
    }
};

bool onDisc(int label) { return file_resolve(label).size > 0; }

TEST_F(DiscIdsBoot, PlayersFacesAndNamesResolveClearOfTheGamesIds) {
    const DiscFixedIds f = fixed();
    const CsvTable players = csvRead(GAME_SOURCE_DIR "/data/master/players.csv");
    std::set<s32> faces, names;
    int checked = 0;
    for (const CsvRow& r : players.rows) {
        const int id = int(r.num("id", 0, 411));
        const PLAYER_DEF* d = GetPlayerDefMaster(id);
        ASSERT_NE(d, nullptr) << id;
        const s32 name = d->name_no.get();
        EXPECT_EQ(std::string(NameTblGet(name)), r.text("name", true)) << "player " << id;
        EXPECT_EQ(f.firstIn(DiscIdKind::Name, name, name), -1) << "player " << id << " name entry " << name;
        EXPECT_TRUE(names.insert(name).second) << "player " << id << " shares name entry " << name;
        if (id == 0) continue;
        const s32 face = d->face_tex.get();
        EXPECT_TRUE(onDisc(face)) << "player " << id << " face " << face;
        EXPECT_EQ(f.firstIn(DiscIdKind::Label, face, face), -1) << "player " << id << " face " << face;
        EXPECT_TRUE(faces.insert(face).second) << "player " << id << " shares face " << face;
        checked++;
    }
    EXPECT_EQ(checked, 411);
}

TEST_F(DiscIdsBoot, TeamsEmblemsAndNamesResolveClearOfTheGamesIds) {
    const DiscFixedIds f = fixed();
    const CsvTable teams = csvRead(GAME_SOURCE_DIR "/data/master/teams.csv");
    ASSERT_NE(app_wk.team_info, nullptr);
    std::set<s32> seen;
    int checked = 0;
    for (const CsvRow& r : teams.rows) {
        const int t = int(r.num("team", 1, 24));
        const u8* info = app_wk.team_info + 100 * t;
        const s32 emblem = s32(get_be32(info + 4)), large = s32(get_be32(info + 8)), name = s32(get_be32(info + 24));
        for (s32 l : {emblem, large}) {
            EXPECT_TRUE(onDisc(l)) << "team " << t << " emblem " << l;
            EXPECT_EQ(f.firstIn(DiscIdKind::Label, l, l), -1) << "team " << t << " emblem " << l;
            EXPECT_TRUE(seen.insert(l).second) << "team " << t << " shares emblem " << l;
        }
        EXPECT_EQ(std::string(NameTblGet(name)), r.text("name")) << "team " << t;
        EXPECT_EQ(f.firstIn(DiscIdKind::Name, name, name), -1) << "team " << t << " name entry " << name;
        checked++;
    }
    EXPECT_EQ(checked, 24);
}

// The kit lists the texture-list table holds for each team (400 + team) name the kit pictures the
// disc holds at its own labels.
TEST_F(DiscIdsBoot, KitListsNameTheKitPictures) {
    const DiscFixedIds f = fixed();
    for (int t = 1; t <= 24; t++) {
        SCOPED_TRACE(t);
        const int list = DISC_TEXLIST_KIT + t;
        EXPECT_EQ(f.firstIn(DiscIdKind::TexList, list, list), -1);
        const be<s32>* l = TEXListGet(list);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l[0].get(), DISC_KIT_HOME_LABEL + t);
        EXPECT_EQ(l[1].get(), DISC_KIT_AWAY_LABEL + t);
        EXPECT_EQ(l[2].get(), 0);
        for (int k = 0; k < 2; k++) EXPECT_TRUE(onDisc(l[k].get())) << l[k].get();
    }
}

}  // namespace
