// The special-move dictionary: its move list over a fixture of a dozen moves (what is listed, the
// groups of the sorts), its callbacks over fixture work records, and the program run in-process on
// the sample disc as the club room enters it: the top menu's movies, the list, the sort and detail
// windows and the way out (pictures in build/shots/).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/appli.h"
#include "app/master.h"
#include "app/mess.h"
#include "app/nc6uty.h"
#include "app/tests/disc_files.h"
#include "clubroom/clubroom.h"
#include "library/tests/lib_testing.h"
#include "library/klv_main.h"
#include "library/tests/g3d_testing.h"
#include "library/wii_video.h"
#include "library/wii_sound.h"
#include "platform/gx/gx_host.h"
#include "platform/vi/vi.h"
#include "match/PlayerDef.h"
#include "match/waza.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "platform/host/present.h"
#include "platform/nw4r/snd/snd_host.h"
#include "platform/testing/test_tree.h"
#include "scene/tests/cursor_testing.h"
#include "scene/tests/exhibition_testing.h"
#include "tools/lib/container.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/layout_source.h"
#include "app/tests/sample_messages.h"
#include "tools/lib/tool_io.h"
#include "ui/Popup.h"
#include "ui/SSManager.h"
#include "ui/HissatsuWaza.h"
#include "ui/MenuTpData.h"
#include "ui/MenuWork.h"
#include "ui/UtilityKit.h"
#include "ui/tests/shape_testing.h"
#include "scene/tests/cut_frame.h"

namespace {

using namespace exhibitiontest;
using namespace NSMWVD;

constexpr u32 PLUS = 0x20, LEFT = 0x100, RIGHT = 0x200, DOWN = 0x400, UP = 0x800;

// ---- The list over a fixture ----

// A container section of big-endian words.
DcSection sec(std::initializer_list<s32> v, u32 count) {
    DcSection s;
    for (s32 x : v) s.data.insert(s.data.end(), {u8(u32(x) >> 24), u8(u32(x) >> 16), u8(u32(x) >> 8), u8(x)});
    s.count = count;
    return s;
}

// A container's bytes in the work pool, relocated as the loader leaves them.
u8* relocated(const std::vector<u8>& b, int label) {
    u8* blk = static_cast<u8*>(gwork_alloc(u32(b.size()), 16));
    std::memcpy(blk, b.data(), b.size());
    DCReloc(blk, u32(b.size()), label);
    return blk;
}

constexpr int kMoves = 20;

// Moves of the fixture (category 0 unless said): a change base and its result, unobtained, no scene,
// one of category 1, two with the reading equal to the name sort's boundary "ka", two sharing a
// reading, fusion, armed and avatar moves, a two-performer one and levels 0-2.
enum { M_BASE = 1, M_RESULT, M_UNKNOWN, M_NOSCENE, M_CAT1, M_KA, M_KA2, M_SAME_A, M_SAME_B, M_FUSION, M_ARMED,
       M_AVATAR, M_PAIR, M_LV0, M_NOOWNER };

class WazDictList : public ExhibitionRun {
protected:
    u8* rec = nullptr;
    u8* def = nullptr;
    u8* kindRecs = nullptr;
    be<u32>* kindPtr = nullptr;
    APP_WORK saved{};
    static MWVD_WORK& work() {
        static MWVD_WORK w;
        return w;
    }

    void SetUp() override {
        ExhibitionRun::SetUp();
        std::memcpy(static_cast<void*>(&saved), &app_wk, sizeof saved);
        rec = static_cast<u8*>(gwork_alloc(100 * kMoves, 16));
        def = static_cast<u8*>(gwork_alloc(WAZDT_DEF_SIZE * kMoves, 16));
        kindRecs = static_cast<u8*>(gwork_alloc(292 * kMoves, 16));
        kindPtr = static_cast<be<u32>*>(gwork_alloc(4 * kMoves, 16));
        std::memset(rec, 0, 100 * kMoves);
        std::memset(def, 0, WAZDT_DEF_SIZE * kMoves);
        std::memset(kindRecs, 0, 292 * kMoves);
        for (int m = 0; m < kMoves; m++) {
            kindPtr[m] = klvAddr(kindRecs + 292 * m);
            for (int k = 0; k < 3; k++) put_be32(kindRecs + 292 * m + 48 + 4 * k, u32(k + 1));  // player, team-mate, rival
        }
        app_wk.waza_tbl = rec;
        app_wk.waza_num = kMoves;
        app_wk.waza_tbl2 = def;
        app_wk.waza_tbl2_num = kMoves;
        app_wk.waza_sec[WAZ_KIND_PTR_SECTION] = reinterpret_cast<u8*>(kindPtr);
        app_wk.waza_sec_num[WAZ_KIND_PTR_SECTION] = kMoves;
        NS_WAZDT::ReleaseWazChangeData();
        MWVD_WORK& w = work();
        std::memset(static_cast<void*>(&w), 0, sizeof w);
        s_pMWVDWork = &w;
        w.layout[1] = LOLoad(30687, &w.layoutRows[1]);
        for (s32& t : w.menuTex) t = -1;
        static s32 changed[1] = {M_RESULT};
        w.changedMoves = changed;
        w.changedMoveNum = 1;
        for (int id = 1; id <= 30; id++) Savedata_SetPlayerFlag(id, 0, true);
        //   move        cat level flags perf reading
        move(M_BASE, 0, 1, 0, 1, 9001);
        move(M_RESULT, 0, 2, 0, 1, 9002);
        move(M_UNKNOWN, 0, 1, 0, 1, 9003);
        move(M_NOSCENE, 0, 1, 0, 1, 9004);
        put_be32(rec + 100 * M_NOSCENE + 20, 0);
        move(M_CAT1, 1, 1, 0, 1, 9005);
        move(M_KA, 0, 1, 0, 1, 7339);
        move(M_KA2, 0, 1, 0, 1, 7339);
        move(M_SAME_A, 0, 1, 0, 1, 9006);
        move(M_SAME_B, 0, 1, 0, 1, 9006);
        move(M_FUSION, 0, 1, 0x4, 1, 9007);
        move(M_ARMED, 0, 1, 0x2, 1, 9008);
        move(M_AVATAR, 0, 1, 0x1, 1, 9009);
        move(M_PAIR, 0, 1, 0, 2, 9010);
        move(M_LV0, 0, 0, 0, 1, 9011);
        move(M_NOOWNER, 0, 1, 0, 1, 9012);
        put_be16(def + WAZDT_DEF_SIZE * M_NOOWNER + WAZDT_OWNER_AT, 0);
        for (int m = 1; m < kMoves; m++)
            if (m != M_UNKNOWN) Savedata_SetWazaEnableFlag(m, true);
        install_change();
    }
    void TearDown() override {
        s_pMWVDWork = nullptr;
        NS_WAZDT::ReleaseWazChangeData();
        std::memcpy(&app_wk, static_cast<void*>(&saved), sizeof saved);
        ExhibitionRun::TearDown();
    }
    void move(int m, int cat, int level, int flags, int performers, int reading) {
        u8* r = rec + 100 * m;
        put_be32(r, u32(cat));
        put_be32(r + 8, u32(8000 + m));
        put_be32(r + 12, u32(reading));
        put_be32(r + 20, u32(m));
        put_be32(r + 72, 1);
        for (int k = 0; k < 3; k++) put_be16(r + 84 + 2 * k, u16(10 + k));
        u8* d = def + WAZDT_DEF_SIZE * m;
        put_be16(d + 2, u16(level));
        put_be16(d + 134, u16(flags));
        put_be16(d + WAZDT_PARTICIPANTS_AT, u16(performers));
        put_be16(d + WAZDT_OWNER_AT, 10);
    }
    // M_BASE becomes M_RESULT for player 10: the result is listed inside its base.
    void install_change() {
        std::string err;
        const std::vector<u8> b = dcBuild({sec({M_BASE, 0, 1, 0}, 4), sec({0, 0}, 2), sec({0, 0, 0, 0, 0, M_RESULT, 0, 0, 0, 0}, 2),
                                           sec({0, 0}, 2), sec({0}, 1)},
                                          &err);
        NS_WAZDT::SetWazChangeData(relocated(b, 40083), u32(b.size()));
    }
    const WazViewInfo* find(int m) const {
        for (int i = 0; i < work().moveNum; i++)
            if (work().list[i].move == m) return &work().list[i];
        return nullptr;
    }
    // The moves of group g in sorted order.
    std::vector<int> group(int g) const {
        std::vector<int> v;
        for (int k = 0; const WazViewInfo* r = _wazAt(g, k); k++) v.push_back(r->move);
        return v;
    }
};

// The top menu's category pictures name their category as the list's tab does, whole, in the space
// left of the movie's frame (x 134; the picture font is 24 pixels a character).
TEST(WazDictArt, CategoryPicturesNameTheirCategoryWhole) {
    MessTables mess;
    ASSERT_NO_FATAL_FAILURE(disctest::sampleMessages(mess));
    for (int c = 0; c < 4; c++)
        for (int i = 0; i < 4; i++) {
            const std::string file = "ui" + std::to_string(30915 + 4 * c + i) + ".art";
            std::vector<u8> art;
            ASSERT_TRUE(toolReadFile(std::string(GAME_SOURCE_DIR "/data/art/") + file, art)) << file;
            const std::string text(art.begin(), art.end());
            const size_t at = text.find("\nlabel ");
            ASSERT_NE(at, std::string::npos) << file;
            const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
            int x = 0, y = 0;
            char word[64] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "label %d %d %*s %63s", &x, &y, word), 3) << line;
            EXPECT_EQ(std::string(word), mess[1][size_t(404 + c)]) << file;
            int chars = 0;
            for (const char* p = word; *p; p++) chars += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
            EXPECT_LE(x + 24 * chars, 134) << file;
        }
}

// A list row's texts (the move's name, its TP cost and the TP word) are placed in boxes of their own
// width inside the row's frame, so that a centred name stays in the row.
TEST(WazDictArt, ListRowTextsLieInsideTheRow) {
    const std::vector<LayoutRec> lo = layoutRows(csvRead(GAME_SOURCE_DIR "/data/disc/menu/30687.lo.csv"), 170);
    const auto at = [&](int r, int k) { return int(s16(lo[size_t(r)].f[k])); };
    const int fx = at(138, 3), fy = at(138, 4), fw = at(138, 9), fh = at(138, 10);
    for (int r : {167, 168, 169}) {
        EXPECT_GT(at(r, 5), 0) << "row " << r << " has a width";
        EXPECT_GE(at(r, 3), fx) << r;
        EXPECT_LE(at(r, 3) + at(r, 5), fx + fw) << r;
        EXPECT_GE(at(r, 4), fy) << r;
        EXPECT_LE(at(r, 4) + at(r, 6), fy + fh) << r;
    }
}

TEST_F(WazDictList, WhichMovesAreListedAndHow) {
    _createWazList(0);
    EXPECT_EQ(work().builtCategory, 0);
    EXPECT_EQ(find(M_RESULT), nullptr) << "a change result is shown inside its base";
    EXPECT_EQ(find(M_NOSCENE), nullptr) << "a move without a scene is not listed";
    EXPECT_EQ(find(M_CAT1), nullptr);
    EXPECT_EQ(find(M_NOOWNER), nullptr) << "a move no player owns is not listed";
    ASSERT_NE(find(M_UNKNOWN), nullptr);
    EXPECT_EQ(find(M_UNKNOWN)->obtained, 0);
    EXPECT_EQ(find(M_UNKNOWN)->player, -1) << "an unknown entry holds its move alone";
    const WazViewInfo* base = find(M_BASE);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->obtained, 1);
    EXPECT_EQ(base->player, 10);
    EXPECT_EQ(base->partner1, 11);
    EXPECT_EQ(base->rival, 12);
    EXPECT_EQ(base->stadium, 1);
    // The unknown move's row: the unknown name, no move name.
    _sortWazList(0, 0);
    work().groupCursor = find(M_UNKNOWN)->group;
    int row = 0;
    while (_wazAt(work().groupCursor, row) != nullptr && _wazAt(work().groupCursor, row)->move != M_UNKNOWN) row++;
    sink.Frame();
    EXPECT_TRUE(_spriteSettingWazListList(row, 0, 0));
    EXPECT_TRUE(sink.hasText(MESSGet(1, 7337)));
    EXPECT_FALSE(sink.hasText(MESSGet(1, 8000 + M_UNKNOWN)));
    EXPECT_FALSE(_spriteSettingWazListList(row + 5, 0, 0)) << "a row past the group draws nothing";
}

TEST_F(WazDictList, SortsCutTheListIntoGroups) {
    _createWazList(0);
    // Level: fusion, armed, avatar, several performers, level 2+, 1, 0.
    _sortWazList(0, 0);
    EXPECT_EQ(work().groupNum, 7);
    EXPECT_EQ(group(0), std::vector<int>{M_FUSION});
    EXPECT_EQ(group(1), std::vector<int>{M_ARMED});
    EXPECT_EQ(group(2), std::vector<int>{M_AVATAR});
    EXPECT_EQ(group(3), std::vector<int>{M_PAIR});
    EXPECT_TRUE(group(4).empty());
    EXPECT_EQ(group(6), std::vector<int>{M_LV0});
    // An empty group still moves the next one's start on.
    EXPECT_EQ(work().groups[5].first, work().groups[4].first + work().groups[4].count);
    EXPECT_EQ(work().groups[4].first, 4);
    // Equal readings order by move id.
    const std::vector<int> lv1 = group(5);
    const auto at = [&](int m) { return std::find(lv1.begin(), lv1.end(), m) - lv1.begin(); };
    EXPECT_LT(at(M_SAME_A), at(M_SAME_B));
    EXPECT_LT(at(M_KA), at(M_KA2));
    // Name: a reading equal to a boundary goes to the next group.
    _sortWazList(0, 1);
    EXPECT_EQ(work().groupNum, 10);
    EXPECT_EQ(find(M_KA)->group, 1);
    EXPECT_EQ(find(M_BASE)->group, 1) << "ko... is past ka, before sa";
    // Category 1's special sort has one group.
    _createWazList(1);
    _sortWazList(1, 2);
    EXPECT_EQ(work().groupNum, 1);
    EXPECT_EQ(group(0), std::vector<int>{M_CAT1});
}

TEST_F(WazDictList, MovieNamesThatLeaveTheFolderPlayNothing) {
    ASSERT_NE(app_wk.name_tbl, nullptr);
    be<u32>* entry = const_cast<be<u32>*>(app_wk.name_tbl) + 2674;
    const u32 kept = entry->get();
    char* name = static_cast<char*>(gwork_alloc(16, 4));
    for (const char* bad : {"a/b", "a\\b", "..", "x..y", ""}) {
        std::strcpy(name, bad);
        *entry = klvAddr(name);
        EXPECT_EQ(_movieName(0, 0), nullptr) << bad;
    }
    std::strcpy(name, "wvd_ok");
    *entry = klvAddr(name);
    EXPECT_STREQ(_movieName(0, 0), "wvd_ok");
    EXPECT_EQ(_movieName(4, 0), nullptr);
    EXPECT_EQ(_movieName(0, -1), nullptr);
    *entry = kept;
}

// ---- Callbacks over fixture work records ----

class WazDictCallbacks : public WazDictList {};

PRIM_SPR part_at(int x, int y) {
    PRIM_SPR p{};
    for (auto& c : p.pos) c[0] = s16(16 * x), c[1] = s16(16 * y);
    return p;
}

SSAL_USER_DATA ud(int key, int a1 = 0, int a2 = 0, int a3 = 0) {
    SSAL_USER_DATA u{};
    u.lRect[0] = key, u.lRect[1] = a1, u.lRect[2] = a2, u.lRect[3] = a3;
    return u;
}

TEST_F(WazDictCallbacks, ScrollThumbStandsAtTheBarsTopWithOneMove) {
    _createWazList(0);
    _sortWazList(0, 0);
    MWVD_WORK& w = work();
    w.groupCursor = 0;  // one move
    w.moveCursor = 0;
    NSMWVD_CB::WAZ_LIST_WINDOW::CSetCallback cb;
    PRIM_SPR top = part_at(640, 174), thumb = part_at(640, 350);
    const SSAL_USER_DATA origin = ud(4, 0), bar = ud(4, 1);
    EXPECT_EQ(cb.CallbackFunction(nullptr, &origin, 16 * 640, 16 * 174, 1.0f, &top), 1);
    EXPECT_EQ(cb.CallbackFunction(nullptr, &bar, 16 * 640, 16 * 350, 1.0f, &thumb), 0);
    EXPECT_EQ(thumb.pos[0][1], 16 * 174);
    // The last of several moves: the thumb keeps its own place.
    w.groupCursor = 5;
    w.moveCursor = w.groups[5].count - 1;
    thumb = part_at(640, 350);
    cb.CallbackFunction(nullptr, &bar, 16 * 640, 16 * 350, 1.0f, &thumb);
    EXPECT_EQ(thumb.pos[0][1], 16 * 350);
}

// A list row's pieces move with the row; their display size stays the layout's (a mirrored piece's
// four corners all move).
TEST(WazDictRows, LayoutPiecesMoveWithTheRowAndKeepTheirSize) {
    STRUC_LAYOUT plate{};
    plate.x = 240, plate.y = 196, plate.w = 62, plate.h = 62, plate.tu = 65, plate.tv = 1, plate.dw = 360, plate.dh = 46;
    plate.col = 0x80808080u;
    PRIM_SPR p = _layoutSprite(plate, 10, 50, 7, 3847, 0, 0, false);
    EXPECT_EQ(p.pos[0][0], 250);
    EXPECT_EQ(p.pos[0][1], 246);
    EXPECT_EQ(p.pos[1][0], 360);
    EXPECT_EQ(p.pos[1][1], 46);
    EXPECT_EQ(p.tex, 7);
    EXPECT_EQ(p.layer, 3847);
    p = _layoutSprite(plate, 0, 0, 7, 3846, 0x40000000u, 2, false);
    EXPECT_EQ(p.col, 0x40808080u) << "the pulse takes the alpha only";
    STRUC_LAYOUT mirrored = plate;
    mirrored.dw = -360;
    p = _layoutSprite(mirrored, 10, 50, 7, 3847, 0, 0, false);
    EXPECT_EQ(p.pos[0][0], 250 + 360);
    EXPECT_EQ(p.pos[1][0], 250);
    EXPECT_EQ(p.pos[2][1], 246 + 46);
}

TEST_F(WazDictCallbacks, StadiumIconsShowTheNeighboursWrapping) {
    MWVD_WORK& w = work();
    w.stadiumNum = 3;
    const int st[3] = {3, 5, 9};
    for (int i = 0; i < 3; i++) w.stadiums[i] = st[i], w.stadiumTex[st[i]] = 100 + i;
    NSMWVD_CB::STADIUM_SELECT_ICON::CSetCallback cb;
    const struct {
        int cursor, arg, tex;
    } cases[] = {{0, -1, 102}, {0, 1, 101}, {2, 1, 100}, {1, 0, 101}};
    for (const auto& c : cases) {
        w.stadiumCursor = c.cursor;
        PRIM_SPR p{};
        const SSAL_USER_DATA u = ud(0, c.arg);
        EXPECT_EQ(cb.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p), 0);
        EXPECT_EQ(p.tex, c.tex) << c.cursor << " " << c.arg;
    }
    w.stadiumNum = 0;
    PRIM_SPR p{};
    const SSAL_USER_DATA u = ud(0, 1);
    EXPECT_EQ(cb.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p), 1) << "no stadium: hidden";
}

TEST_F(WazDictCallbacks, UniformRowsPastTheListDrawNothing) {
    MWVD_WORK& w = work();
    _initUniformData();
    ASSERT_GT(w.uniformNum, 2);
    w.uniformScroll = w.uniformNum - 2;
    NSMWVD_CB::UNIFORM_SELECT_LIST_ICON::CSetCallback inside(1), past(2);
    const SSAL_USER_DATA text = ud(0), emblem = ud(1);
    PRIM_SPR p{};
    sink.Frame();
    EXPECT_EQ(past.CallbackFunction(nullptr, &text, 0, 0, 1.0f, &p), 1);
    EXPECT_TRUE(sink.texts().empty());
    EXPECT_EQ(past.CallbackFunction(nullptr, &emblem, 0, 0, 1.0f, &p), 1);
    inside.CallbackFunction(nullptr, &text, 0, 0, 1.0f, &p);
    EXPECT_FALSE(sink.texts().empty());
}

TEST_F(WazDictCallbacks, NewMarksFollowTheScreen) {
    MWVD_WORK& w = work();
    PLAYER_DEF seen{}, unseen{};
    seen.ply_id = 21;
    unseen.ply_id = 22;
    Savedata_SetPlayerFlag(21, 3, true);
    w.cells[0].def = &seen;
    w.cells[1].def = &unseen;
    w.cellNum = 2;
    w.mode = MODE_PLAYER_WINDOW;
    const SSAL_USER_DATA u = ud(0);
    const auto shown = [&](int i) {
        NSMWVD_CB::CMN_NEW_ICON::CSetCallback cb(i);
        PRIM_SPR p{};
        const bool s = cb.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p) == 0;
        return s && p.layer == 3864;
    };
    EXPECT_FALSE(shown(0)) << "a player already seen";
    EXPECT_TRUE(shown(1)) << "a player not yet seen shows the mark";
    EXPECT_FALSE(shown(2)) << "an empty cell";
    // On the top menu: a category with an unseen move.
    w.mode = MODE_TOP;
    w.newFlags[2] = 1;
    NSMWVD_CB::CMN_NEW_ICON::CSetCallback two(2), three(3), four(4);
    PRIM_SPR p{};
    EXPECT_EQ(two.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p), 0);
    EXPECT_EQ(three.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p), 1);
    EXPECT_EQ(four.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p), 1);
}

// The ink of each text drawn (the renderer's fixed colour, or its default).
std::vector<u32>& inks() {
    static std::vector<u32> v;
    return v;
}

TEST_F(WazDictCallbacks, TheSortButtonOfAnOptionOffIsDimmed) {
    MWVD_WORK& w = work();
    w.category = 1;
    const SSAL_USER_DATA u = ud(0);
    auto* const prev = zen_text_capture;
    zen_text_capture = [](const char*, int, int, int) { inks().push_back(zen_wk.fix_on ? zen_wk.fix_col & 0xFFFFFFu : 0x808080u); };
    for (int k = 0; k < SORT_OPTIONS; k++) {
        NSMWVD_CB::SORT_BUTTON::CSetCallback cb(k);
        PRIM_SPR p{};
        inks().clear();
        EXPECT_EQ(cb.CallbackFunction(nullptr, &u, 0, 0, 1.0f, &p), 1);
        ASSERT_EQ(inks().size(), 1u) << k;
        EXPECT_EQ(inks()[0] == 0x404040u, k == 2) << "option " << k << " of category 1";
    }
    zen_text_capture = prev;
}

// ---- The program on the sample disc ----

class WazDict : public ExhibitionRun {
protected:
    void SetUp() override {
        ExhibitionRun::SetUp();
        for (int id = 1; id <= 411; id++) Savedata_SetPlayerFlag(id, 0, true);
        for (int m = 1; m < 468; m++) Savedata_SetWazaEnableFlag(m, true);
        wvd_movie_log = WVD_MOVIE_LOG{};
        // the room the club room would return to: label 3
        ClubroomEventManager::setRoomType(1);
        ClubroomEventManager::setSeason(3);
    }
    void TearDown() override {
        stop_dict();
        ExhibitionRun::TearDown();
    }
    void start_dict() {
        cur_maph = 2;
        cur_mapl = 33;
        last_maph = 4;
        last_mapl = 3;
        app_wk.loader_a = nullptr;
        mpprg_waza_visual_dictionary(MAPPRG_DATASET);
        if (void (*f)() = app_wk.loader_a) {
            app_wk.loader_a = nullptr;
            f();
        }
        mpprg_waza_visual_dictionary(MAPPRG_TOPLOOP);
        dict_running = true;
        ASSERT_TRUE(until_dict([] { return W() != nullptr && W()->mode == MODE_TOP; }));
    }
    static MWVD_WORK* W() { return s_pMWVDWork; }
    bool frame_dict(u32 pressed = 0, u32 repeat = 0) {
        KLV_PAD& pad = klvwk.pad[0];
        pad.kind = PAD_KIND_WII;
        pad.pressed = pressed;
        pad.repeat = pressed | repeat;
        pad.held = pressed | repeat;
        klvwk.frame_count++;
        mpprg_waza_visual_dictionary(MAPPRG_EXEC);
        sink.Frame();
        mpprg_waza_visual_dictionary(MAPPRG_DRAW);
        // The library's and the application's frame: the sound's update, the fade, a registered
        // scene's load and the retrace wait that lets its loader run.
        wiiSndUpdate();
        appFadeExec();
        if (app_wk.flag & APPF_WAZ_REGIST) {
            WAZRegistExec();
            OSSleepMicroseconds(500);
        }
        if (s_pWVDWork != nullptr && (s_pWVDWork->pMenuWork->nFlags & MENUWORK_LOADING)) OSSleepMilliseconds(1);
        if (s_pMWVDWork != nullptr && s_pMWVDWork->playingMovie >= 0) OSSleepMilliseconds(17);  // the movie's thread decodes
        return !(app_wk.flag & APPF_MCHG);
    }
    bool until_dict(const std::function<bool()>& cond, int max = 3000) {
        for (int i = 0; i < max; i++) {
            if (cond()) return true;
            if (!frame_dict()) return cond();
        }
        return false;
    }
    void press_dict(u32 b) {
        frame_dict(b);
        frame_dict();
    }
    static TASK_STEP top() {
        cTASK* t = W() != nullptr ? W()->pTask : nullptr;
        return t == nullptr || t->IsEmpty() ? nullptr : t->entries[t->top].step;
    }
    bool at(TASK_STEP s) { return until_dict([&] { return top() == s; }); }
    void point(int item) {
        const STRUC_LAYOUT& r = W()->layout[0][item];
        fronttest::placeCursor(0, UtilityKit::PartTextX(r.x.get() + r.dw.get() / 2), r.y.get() + r.dh.get() / 2);
        frame_dict();
    }
    void point_off() {
        fronttest::placeCursor(0, 20, 20);
        frame_dict();
    }
    void stop_dict() {
        if (!dict_running) return;
        mpprg_waza_visual_dictionary(MAPPRG_CLEANUP);
        g_taskMCHG.Clear();
        app_wk.flag &= ~APPF_MCHG;
        dict_running = false;
    }
    // Drawing costs ten times as much under the sanitizers: that build leaves the pictures to the
    // normal one.
    // (`again`: false for a pop-up, centred on the screen it opened on, which a 4:3 drawing of a
    // 16:9 frame would show at its 16:9 place)
    static void shot(const char* name, bool again = true) {
        if (gametest::sanitized()) return;
        disctest::endSprites();
        // the shape check's second rule: on 4:3 the frame itself, on 16:9 the screen drawn again on 4:3
        std::string screen = name;
        screen.resize(screen.size() - 4);
        if (!klvwk.wide) fronttest::expectNothingCutInShot(screen);
        int w = 0, h = 0;
        std::vector<u8> rgb = libtest::renderFrameRGB(w, h);  // a playing movie over the low layers
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
        if (klvwk.wide && again) fronttest::expectNothingCutDrawnAt43(screen, [] { mpprg_waza_visual_dictionary(MAPPRG_DRAW); });
    }
    bool dict_running = false;
};

TEST_F(WazDict, TheTopMenuPlaysTheMovieOfTheItemUnderThePointer) {
    wiiSetWideMode(0);
    start_dict();
    point(2);
    ASSERT_EQ(wvd_movie_log.plays, 1);
    const std::string want = std::string("movie/") + NameTblGet(2674 + 4 * W()->pictureVariant + 2) + ".mo";
    EXPECT_EQ(wvd_movie_log.path, want);
    const STRUC_LAYOUT& r = W()->layout[0][6];
    const f32 rx = UtilityKit::getScreenSizeRateX(), ry = UtilityKit::getScreenSizeRateY();
    EXPECT_FLOAT_EQ(wvd_movie_log.area[0], f32(r.x.get() - 106) * rx);
    EXPECT_FLOAT_EQ(wvd_movie_log.area[1], f32(r.y.get()) * ry);
    EXPECT_FLOAT_EQ(wvd_movie_log.area[2], f32(r.dw.get()) * rx);
    ASSERT_TRUE(until_dict([] { return W()->movieSwitch.lMode == 2; }, 200));
    shot("wvd_top_movie.png");
    // Another item while it plays: the movie stops and the other starts once it has ended.
    point(1);
    EXPECT_TRUE(until_dict([] { return wvd_movie_log.plays == 2; }, 200));
    EXPECT_EQ(wvd_movie_log.stops, 1);
    EXPECT_NE(std::string(wvd_movie_log.path).find(NameTblGet(2674 + 4 * W()->pictureVariant + 1)), std::string::npos);
    EXPECT_EQ(W()->playingMovie, 1);
    // Off the items: the request becomes -2, which stops the movie and is then dropped.
    point_off();
    EXPECT_TRUE(until_dict([] { return W()->playingMovie == -1 && W()->requestedMovie == -1; }, 200));
    for (int i = 0; i < 10; i++) frame_dict();
    EXPECT_EQ(wvd_movie_log.plays, 2);
    // A cancel request before a movie starts.
    W()->requestedMovie = -2;
    frame_dict();
    EXPECT_EQ(W()->requestedMovie, -1);
    EXPECT_EQ(wvd_movie_log.plays, 2);
}

// The level order's first group is the fused forms' moves: every category of the sample disc has
// some, and the group holds them and nothing else.
TEST_F(WazDict, EveryCategoryOpensOnItsFusionMoves) {
    start_dict();
    for (int c = 0; c < 4; c++) {
        point(c);
        frame_dict(A);
        ASSERT_TRUE(until_dict([] { return W()->mode == MODE_GROUPS && top() == _taskMenu_WazListLoop; })) << c;
        ASSERT_EQ(W()->sortedType, 0) << c;
        EXPECT_EQ(W()->groupCursor, 0) << c;
        EXPECT_GT(W()->groups[0].count, 0) << "category " << c;
        int fusion = 0;
        for (int i = 0; i < W()->moveNum; i++) fusion += WAZIsCorvalen(W()->list[i].move);
        EXPECT_EQ(W()->groups[0].count, fusion) << "category " << c;
        for (int m = 0; m < W()->groups[0].count; m++) {
            const int move = W()->list[W()->order[W()->groups[0].first + m]].move;
            EXPECT_EQ(WAZIsCorvalen(move), 1) << "category " << c << " move " << move;
        }
        frame_dict(B);
        ASSERT_TRUE(until_dict([] { return W()->mode == MODE_TOP; })) << c;
    }
}

TEST_F(WazDict, BrowsingSortingDetailsAndLeaving) {
    fronttest::ProgramLog log;
    start_dict();
    // Categories 0 and 3 in and out: each is built once.
    for (int c : {0, 3}) {
        point(c);
        frame_dict(A);
        ASSERT_TRUE(until_dict([] { return W()->mode == MODE_GROUPS && top() == _taskMenu_WazListLoop; })) << c;
        EXPECT_EQ(W()->builtCategory, c);
        EXPECT_GT(W()->moveNum, 0) << c;
        frame_dict(B);
        ASSERT_TRUE(until_dict([] { return W()->mode == MODE_TOP; })) << c;
    }
    // The pointer on item 2 asks for its movie; A builds category 2's list in level order.
    point(2);
    EXPECT_EQ(W()->category, 2);
    EXPECT_EQ(W()->playingMovie, 2);
    frame_dict(A);
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_GROUPS && W()->pTask->entries[W()->pTask->top].step == _taskMenu_WazListLoop; }));
    EXPECT_EQ(W()->builtCategory, 2);
    EXPECT_EQ(W()->sortedType, 0);
    // The sort window: the element order re-sorts the list.
    frame_dict(MINUS);
    ASSERT_TRUE(at(_taskMenu_SortWindowLoop));
    for (int i = 0; i < 3; i++) press_dict(DOWN);
    EXPECT_EQ(W()->sortCursor, 3);
    shot("wvd_sort.png");
    frame_dict(A);
    ASSERT_TRUE(until_dict([] { return W()->sortedType == 3 && W()->pTask->entries[W()->pTask->top].step == _taskMenu_WazListLoop; }));
    EXPECT_EQ(W()->groupNum, 5);
    // Holding left stops at group 0; a fresh press wraps to the last group.
    W()->groupCursor = 2;
    for (int i = 0; i < 5; i++) frame_dict(0, LEFT);
    EXPECT_EQ(W()->groupCursor, 0);
    frame_dict(LEFT);
    EXPECT_EQ(W()->groupCursor, W()->groupNum - 1);
    // A group with moves: its first move is selected and marked seen.
    int g = 0;
    while (g < W()->groupNum && W()->groups[g].count == 0) g++;
    ASSERT_LT(g, W()->groupNum);
    W()->groupCursor = g;
    frame_dict(A);
    ASSERT_EQ(W()->mode, MODE_MOVES);
    ASSERT_NE(W()->selected, nullptr);
    const int seen = W()->selected->move;
    EXPECT_FALSE(Savedata_ChkWazaZukanNotNewFlag(seen));
    frame_dict();
    EXPECT_TRUE(Savedata_ChkWazaZukanNotNewFlag(seen));
    press_dict(DOWN);
    for (int i = 0; i < 20; i++) frame_dict();
    {  // on 4:3 the rows' texts (a move's name, its TP and the label) stand on their rows
        const auto draw = [&] { frame_dict(); };
        const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
        shapetest::expectTextsMoveOnce(narrow, wide, 3850, 3851, 3);
    }
    shot("wvd_list.png");
    // The detail window with its thumbnail, and back.
    frame_dict(PLUS);
    ASSERT_TRUE(at(_taskMenu_WazDetailLoop));
    EXPECT_GE(W()->menuTex[THUMB_TEX], 0);
    for (int i = 0; i < 10; i++) frame_dict();
    {  // every text of the detail window starts inside its panel, on both shapes,
        const auto draw = [&] { frame_dict(); };
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "16:9" : "4:3");
            const shapetest::Frame f = shapetest::drawOn(wide, draw);
            const std::vector<shapetest::Piece> panel = f.on(3853, 3854);
            ASSERT_FALSE(panel.empty());
            float left = 1e9f, right = -1e9f;
            for (const shapetest::Piece& p : panel) left = std::min({left, p.x0, p.x1}), right = std::max({right, p.x0, p.x1});
            int texts = 0;
            for (const shapetest::Text& t : f.texts) {
                if (t.layer != 3863 || t.x < -1000 * 16) continue;
                texts++;
                EXPECT_GE(t.x / 16.0f, left) << "\"" << t.s << "\" starts left of the window at " << left;
                EXPECT_LT(t.x / 16.0f, right) << "\"" << t.s << "\"";
            }
            EXPECT_GE(texts, 3);
        }
        // and moves with it on 4:3 exactly once, a text holding the renderer's wide code by the
        // renderer alone
        const shapetest::Frame wide = shapetest::drawOn(true, draw), narrow = shapetest::drawOn(false, draw);
        shapetest::expectTextsMoveOnce(narrow, wide, 3863, 3864, 3);
        // The explanation reads in Japanese, as every text of the game, and so do every move's
        // explanation and lines: Shift-JIS, no English words, not the UTF-8 bytes.
        const auto japanese = [](const std::string& t) {
            bool wide = false;
            for (size_t i = 0; i < t.size(); i++) {
                const u8 b = u8(t[i]);
                if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return false;
                if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
                    const u8 n = i + 1 < t.size() ? u8(t[i + 1]) : 0;
                    if (n < 0x40 || n == 0x7F || n > 0xFC) return false;
                    wide = true, i++;
                } else if (b >= 0x80) {
                    return false;
                }
            }
            return wide;
        };
        const auto defText = [](int m, int at) {
            return s32(get_be32(app_wk.waza_tbl2 + WAZDT_DEF_SIZE * size_t(m) + size_t(at)));
        };
        ASSERT_NE(W()->selected, nullptr);
        const std::string shown = getWazaStr(defText(W()->selected->move, 76));
        EXPECT_TRUE(japanese(shown)) << shown;
        EXPECT_NE(wide.text("#W" + shown), nullptr) << "the detail shows the explanation";
        int texts = 0;
        for (int m = 1; m < app_wk.waza_tbl2_num; m++)
            for (int at : {76, 84, 88})
                if (defText(m, at) > 0) {
                    texts++;
                    const std::string t = getWazaStr(defText(m, at));
                    EXPECT_TRUE(japanese(t)) << "move " << m << " text at " << at << ": " << t;
                }
        EXPECT_GT(texts, 100);
    }
    wiiSetWideMode(0);
    frame_dict();
    shot("wvd_detail_4x3.png");
    wiiSetWideMode(1);
    frame_dict();
    shot("wvd_detail.png");
    frame_dict(B);
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_MOVES && W()->pTask->entries[W()->pTask->top].step == _taskMenu_WazListLoop; }));
    // Cancel twice: the top menu; category 1 refuses the special sort and keeps the window.
    frame_dict(B);
    EXPECT_EQ(W()->mode, MODE_GROUPS);
    frame_dict(B);
    ASSERT_TRUE(at(_taskMenu_TopMenuLoop));
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_TOP; }));
    point(1);
    frame_dict(A);
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_GROUPS && W()->pTask->entries[W()->pTask->top].step == _taskMenu_WazListLoop; }));
    frame_dict(MINUS);
    ASSERT_TRUE(at(_taskMenu_SortWindowLoop));
    press_dict(DOWN);
    press_dict(DOWN);
    frame_dict(A);
    for (int i = 0; i < 5; i++) frame_dict();
    EXPECT_EQ(top(), _taskMenu_SortWindowLoop) << "option 2 is off for category 1";
    EXPECT_EQ(W()->sortType, 0);
    frame_dict(B);
    ASSERT_TRUE(at(_taskMenu_WazListLoop));
    frame_dict(B);
    ASSERT_TRUE(at(_taskMenu_TopMenuLoop));
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_TOP; }));
    // Cancel opens the end question on its second choice; cancelling it returns.
    frame_dict(B);
    ASSERT_TRUE(until_dict([] { return W()->pPopup != nullptr; }));
    EXPECT_EQ(top(), _taskMenu_EndMenuPopup);
    EXPECT_EQ(W()->pPopup->nCursorId, 2);
    ASSERT_TRUE(until_dict([] { return W()->pPopup->sPhase == cPopup::PHASE_OPEN; }));
    frame_dict(B);
    ASSERT_TRUE(at(_taskMenu_TopMenuLoop));
    // Choice 1 ends the dictionary; the next frame goes back to the club room.
    frame_dict(B);
    ASSERT_TRUE(until_dict([] { return W()->pPopup != nullptr && W()->pPopup->sPhase == cPopup::PHASE_OPEN; }));
    press_dict(UP);
    frame_dict(A);
    ASSERT_TRUE(until_dict([] { return W() == nullptr || W()->pMenuWork->cResult == -1; }));
    EXPECT_TRUE(until_dict([&] { return !log.empty(); }));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.last().h, 4);
    EXPECT_EQ(log.last().l, 3);
    EXPECT_EQ(log.last().flags, 14);
}


// ---- The scene set-up and the replay's preparation over a fixture ----

// Moves of the set-up (their kind records' participants: player, team-mate, rival unless said):
// M_DUO owned by PA and PB with partners PP and PQ (PB and PP one character), changing to M_SOLO (one
// performer) for its owner PC and, in the dictionary only, to M_PAIRED when PQ partners; M_ANY takes
// any standard body as partner.
enum { M_DUO = 16, M_SOLO, M_PAIRED, M_ANY };
enum { PA = 301, PB, PP, PQ, PC, PR, PZ, PX, PY };

class WazDictScene : public WazDictList {
protected:
    PLAYER_DEF* defs = nullptr;
    void SetUp() override {
        WazDictList::SetUp();
        const size_t n = size_t(app_wk.plydef_num);
        defs = static_cast<PLAYER_DEF*>(gwork_alloc(u32(sizeof(PLAYER_DEF) * n), 16));
        std::memcpy(static_cast<void*>(defs), app_wk.plydef_tbl, sizeof(PLAYER_DEF) * n);
        app_wk.plydef_tbl = reinterpret_cast<u8*>(defs);
        for (int id = PA; id <= PY; id++) {
            defs[id].team_id = 2;
            defs[id].param_row = id - PA;
            defs[id].body_type = 0;
        }
        // Character list 1: PB and PP are one character.
        u8* chara = static_cast<u8*>(gwork_alloc(24, 4));
        std::memset(chara, 0, 24);
        put_be32(chara, 10000);
        put_be32(chara + 4, PB);
        put_be32(chara + 8, PP);
        app_wk.chara_list[1] = chara;
        app_wk.chara_list_num[1] = 1;
        for (int m = M_DUO; m <= M_ANY; m++) {
            put_be16(rec + 100 * m + 76, 2);
            put_be16(rec + 100 * m + 80, 3);
            put_be16(rec + 100 * m + 82, 1);
        }
        move(M_DUO, 0, 1, 0, 2, 9013);
        owners(M_DUO, {PA, PB});
        partners(M_DUO, {PP, PQ});
        defaults(M_DUO, {PA, PP, PR});
        move(M_SOLO, 0, 1, 0, 1, 9014);
        owners(M_SOLO, {PC});
        kinds(M_SOLO, {1, 3, 0, 0});
        defaults(M_SOLO, {PC, PR, 0});
        move(M_PAIRED, 0, 1, 0, 2, 9015);
        owners(M_PAIRED, {PA});
        partners(M_PAIRED, {PQ});
        defaults(M_PAIRED, {PA, PQ, PR});
        move(M_ANY, 0, 1, 0, 2, 9016);
        defaults(M_ANY, {PA, PZ, PR});
        // M_DUO: PC's own variant M_SOLO; with PQ as first partner the dictionary plays M_PAIRED.
        changes({M_DUO, 1, 1, 2, 0}, {0, 0, 0, 0, 0, M_SOLO, -1, 0, 0, 0, M_PAIRED, 0, -1, 0, 0});
        work().players[0] = -1;
        work().playerNum = 0;
    }
    void owners(int m, std::initializer_list<int> ids) {
        int k = 0;
        for (int id : ids) put_be16(def + WAZDT_DEF_SIZE * m + WAZDT_OWNER_AT + 2 * k++, u16(id));
    }
    void partners(int m, std::initializer_list<int> ids) {
        int k = 0;
        for (int id : ids) put_be16(def + WAZDT_DEF_SIZE * m + WAZDT_PARTNER_AT + 2 * k++, u16(id));
    }
    void defaults(int m, std::initializer_list<int> ids) {
        int k = 0;
        for (int id : ids) put_be16(rec + 100 * m + 84 + 2 * k++, u16(id));
    }
    void kinds(int m, std::initializer_list<int> ks) {
        int k = 0;
        for (int v : ks) put_be32(kindRecs + 292 * m + 48 + 4 * k++, u32(v));
    }
    void changes(std::initializer_list<s32> pool, std::initializer_list<s32> rules) {
        std::string err;
        const std::vector<u8> b = dcBuild({sec(pool, u32(pool.size())), sec({0, 0}, 2), sec(rules, u32(rules.size() / 5)),
                                           sec({0, 0}, 2), sec({0}, 1)},
                                          &err);
        NS_WAZDT::SetWazChangeData(relocated(b, 40083), u32(b.size()));
    }
    void available(std::initializer_list<int> ids) {
        MWVD_WORK& w = work();
        w.playerNum = 0;
        for (int id : ids) w.players[w.playerNum++] = id;
        for (int i = w.playerNum; i < PLAYER_IDS; i++) w.players[i] = -1;
        std::memcpy(w.shuffled, w.players, sizeof w.shuffled);
        for (int id : ids) Savedata_SetPlayerFlag(id, 0, true);
    }
    WazViewInfo& record(int m) {
        WazViewInfo& r = work().list[0];
        std::memset(&r, 0xFF, sizeof r);
        r.move = m;
        r.obtained = 1;
        _initWazListFromWazData(&r, m);
        work().selected = &r;
        return r;
    }
};

TEST_F(WazDictScene, ChoosingAPlayerClearsHisCharacterAndRefillsFromTheDefaults) {
    available({PA, PB, PP, PQ, PC, PR});
    WazViewInfo& r = record(M_DUO);
    ASSERT_EQ(r.player, PA);
    ASSERT_EQ(r.partner1, PP);
    _initWazSceneMenu();
    _settingWazScenePlayerWindow(0);
    _selWazScenePlayer(&r, defs + PB);
    EXPECT_EQ(r.player, PB);
    EXPECT_EQ(r.partner1, PQ) << "PP is PB's character: cleared, then the next default partner";
    EXPECT_EQ(r.rival, PR);
}

TEST_F(WazDictScene, APlayerWhoOwnsAnotherVariantSwitchesTheItems) {
    available({PA, PB, PP, PQ, PC, PR});
    WazViewInfo& r = record(M_DUO);
    _initWazSceneMenu();
    _initWazSceneMenuPartner();
    EXPECT_EQ(std::vector<u8>(work().sceneItemOn, work().sceneItemOn + 5), (std::vector<u8>{1, 1, 1, 1, 1}));
    EXPECT_EQ(work().partnerItemOn[0], 1);
    EXPECT_EQ(work().partnerItemOn[1], 0) << "one team-mate slot";
    _settingWazScenePlayerWindow(0);
    EXPECT_EQ(work().cellNum, 4) << "PA, PB with his other form PP, and PC of the variant";
    _selWazScenePlayer(&r, defs + PC);
    EXPECT_EQ(_getWazVariant(&r), M_SOLO);
    EXPECT_EQ(r.partner1, -1) << "the variant has no partner";
    EXPECT_EQ(work().sceneItemOn[1], 0);
    EXPECT_EQ(work().partnerItemOn[0], 0);
    _selWazScenePlayer(&r, defs + PA);
    EXPECT_EQ(_getWazVariant(&r), M_DUO);
    EXPECT_EQ(work().sceneItemOn[1], 1);
    EXPECT_EQ(work().partnerItemOn[0], 1);
}

TEST_F(WazDictScene, PartnerPagesTeamByTeam) {
    // Team 2 (organisation row 1) holds the candidates PA..PY at positions 0-8.
    available({PA, PB, PP, PQ, PC, PR, PZ, PX, PY});
    record(M_ANY);
    _settingWazScenePlayerWindow(1);
    EXPECT_EQ(work().windowTeam, 1);
    EXPECT_EQ(work().cellNum, 8) << "all but the player's own character";
    EXPECT_EQ(work().pageSwitch[0] + work().pageSwitch[1], 0) << "one team, one page: no arrows";
    // Twenty candidates on team 2: two pages that flip.
    std::vector<int> ids;
    for (int k = 0; k < 20; k++) ids.push_back(340 + k);
    MWVD_WORK& w = work();
    w.playerNum = 0;
    for (int id : ids) {
        defs[id].team_id = 2, defs[id].param_row = id - 340, defs[id].body_type = 0;
        w.players[w.playerNum++] = id;
    }
    _settingWazScenePlayerWindow(1);
    EXPECT_EQ(w.cellNum, 20);
    EXPECT_EQ(w.pageSwitch[0], 0);
    EXPECT_EQ(w.pageSwitch[1], 1);
    const int slides[3][2] = {{1, 1}, {1, 0}, {-1, 1}};  // direction, page after it
    for (const auto& s : slides) {
        _settingWazScenePlayerWindowPageSlide(s[0]);
        EXPECT_EQ(w.page, s[1]);
        EXPECT_EQ(w.windowTeam, 1);
    }
    // PA second team (team 3, row 2) with two: right from page 1 goes there, left comes back to
    // team 2's last page.
    for (int id : {360, 361}) {
        defs[id].team_id = 3, defs[id].param_row = id - 360, defs[id].body_type = 4;
        w.players[w.playerNum++] = id;
    }
    _settingWazScenePlayerWindow(1);
    EXPECT_EQ(w.pageSwitch[0], 1);
    _settingWazScenePlayerWindowPageSlide(1);
    EXPECT_EQ(w.page, 1);
    _settingWazScenePlayerWindowPageSlide(1);
    EXPECT_EQ(w.windowTeam, 2);
    EXPECT_EQ(w.windowTeamId, 3);
    EXPECT_EQ(w.cellNum, 2);
    EXPECT_EQ(w.page, 0);
    _settingWazScenePlayerWindowPageSlide(-1);
    EXPECT_EQ(w.windowTeam, 1);
    EXPECT_EQ(w.page, 1) << "back to a team: its last page";
}

TEST_F(WazDictScene, MoreFittingPlayersThanCellsKeepTheFirst32) {
    // Seven owners of five forms each: 35 players.
    u8* chara = static_cast<u8*>(gwork_alloc(24 * 7, 4));
    std::vector<int> owned;
    for (int c = 0; c < 7; c++) {
        put_be32(chara + 24 * c, u32(10000 + c));
        for (int k = 0; k < 5; k++) {
            const int id = 200 + 5 * c + k;
            put_be32(chara + 24 * c + 4 + 4 * k, u32(id));
            Savedata_SetPlayerFlag(id, 0, true);
            owned.push_back(id);
        }
    }
    app_wk.chara_list[1] = chara;
    app_wk.chara_list_num[1] = 7;
    owners(M_ANY, {200, 205, 210, 215, 220, 225, 230});
    record(M_ANY);
    _settingWazScenePlayerWindow(0);
    ASSERT_EQ(work().cellNum, 32);
    EXPECT_EQ(work().cells[31].def->ply_id.get(), owned[31]);
    EXPECT_EQ(work().pageSwitch[1], 1);
}

TEST_F(WazDictScene, ThePreviewOfAMove) {
    available({PA, PB, PP, PQ, PC, PR, PZ});
    WazViewInfo& r = record(M_DUO);
    ASSERT_NE(PlyDefSideList(0), nullptr);
    // The window's variant keeps the players' rule; the replay takes the full, dictionary-only rules.
    r.partner1 = PQ;
    EXPECT_EQ(_getWazVariant(&r), M_DUO);
    _initWazPreview(&r);
    const auto& rp = work().replay;
    EXPECT_EQ(rp.move, M_PAIRED);
    EXPECT_EQ(std::vector<s32>(rp.players, rp.players + 5), (std::vector<s32>{PA, PQ, PR, 0, 0}));
    ASSERT_NE(rp.defs[1], nullptr);
    EXPECT_EQ(rp.defs[1]->team_id.get(), r.userTeam);
    EXPECT_EQ(rp.defs[2]->ply_id.get(), PR);
    EXPECT_EQ(GetPLYIDToPlayerEntryTeam(PR, 1), rp.defs[2]) << "the rival stands in side 1's list";
    EXPECT_EQ(rp.mapId, g_StadiumDef[r.stadium].id);
    // Uniforms: one team's uniform of one kind on both sides (teams 1 and 4 count as one).
    const struct {
        int userTeam, userKind, rivalTeam, rivalKind, want;
    } cases[] = {{1, 0, 4, 0, 1}, {4, 1, 1, 1, 0}, {2, 0, 2, 0, 1}, {1, 0, 4, 1, 1}, {2, 0, 3, 0, 0}};
    for (const auto& c : cases) {
        r.userTeam = c.userTeam, r.userUniform = c.userKind, r.rivalTeam = c.rivalTeam, r.rivalUniform = c.rivalKind;
        _initWazPreview(&r);
        EXPECT_EQ(rp.uniform[2], c.want) << c.userTeam << "/" << c.userKind << " " << c.rivalTeam << "/" << c.rivalKind;
        EXPECT_EQ(rp.uniform[0], c.userKind);
    }
}

TEST_F(WazDictScene, PlayerChangesShowOnTheUsersSideOnly) {
    available({PA, PB, PP, PQ, PC, PR, PZ});
    WazViewInfo& r = record(M_SOLO);
    r.rival = PC;
    std::string err;
    // PC shows as PY in M_SOLO (exact rule 1).
    const std::vector<u8> b = dcBuild({sec({M_SOLO, 1, 0}, 3), sec({0, 0}, 2), sec({0, 0, 0, 0, 0, 1, PC, PY}, 2)}, &err);
    _setPlayerChangeData(relocated(b, 40129), u32(b.size()));
    _initWazPreview(&r);
    EXPECT_EQ(work().replay.players[0], PY);
    EXPECT_EQ(work().replay.players[1], PC) << "the rival side keeps its player";
    EXPECT_EQ(work().replay.defs[0]->ply_id.get(), PY);
    work().plyChgIdx = nullptr;
}

TEST_F(WazDictScene, RivalTeamParticipantsAndOddKinds) {
    available({PA, PB, PP, PZ});
    WazViewInfo& r = record(M_SOLO);
    r.rival = PR;
    // PA rival team-mate: a random player who is no performer's character (PB is PP's).
    kinds(M_SOLO, {1, 4, 0, 0});
    r.partner1 = PA;
    r.partner2 = PP;
    for (int i = 0; i < 10; i++) {
        _initWazPreview(&r);
        EXPECT_EQ(work().replay.players[1], PZ);
    }
    // Nobody left to draw: no participant.
    available({PA, PP, PB});
    _initWazPreview(&r);
    EXPECT_EQ(work().replay.players[1], 0);
    EXPECT_EQ(work().replay.defs[1], nullptr);
    // PA kind outside 1-8 is skipped; the list still ends at the first kind of 0.
    kinds(M_SOLO, {1, 9, 3, 0});
    _initWazPreview(&r);
    EXPECT_EQ(std::vector<s32>(work().replay.players, work().replay.players + 5), (std::vector<s32>{PC, 0, PR, 0, 0}));
}


// ---- The scene set-up and the replay on the sample disc ----

class WazDictReplay : public WazDict {
protected:
    static void SetUpTestSuite() {
        WazDict::SetUpTestSuite();
        ASSERT_NO_FATAL_FAILURE(g3dtest::startScene());  // the stadium's and the scene's models
        VIInit();  // the retraces the frame's buffer swap waits for
    }
    void SetUp() override {
        WazDict::SetUp();
        pdsp_reset();  // the program change's fresh character displays
        for (int f = 1; f <= 24; f++) Savedata_SetFlag(f, true);
        for (int s = 1; s < STADIUMS; s++) Savedata_SetFlag(81 + s, true);  // every stadium open
        for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++)
            if (const MENU_TP_DATA::UniformData* u = MENU_TP_DATA::GetUniformData(i)) Savedata_SetUniformFlagFromTeamID(u->team, 2, true);
    }
    // Into category 0's move list; the scene set-up's notice shows the first time only.
    void enter_list(bool notice) {
        point(0);
        frame_dict(A);
        ASSERT_TRUE(until_dict([] { return W()->mode == MODE_GROUPS && (top() == _taskMenu_WazListLoop || W()->pPopup != nullptr); }));
        if (notice) {
            ASSERT_NE(W()->pPopup, nullptr);
            ASSERT_TRUE(until_dict([] { return W()->pPopup->sPhase == cPopup::PHASE_OPEN; }));
            shot("wvd_scene_notice.png", false);
            frame_dict(A);
            ASSERT_TRUE(entered(_taskMenu_WazListLoop));
            EXPECT_TRUE(Savedata_ChkFlag(3390));
        }
        ASSERT_TRUE(entered(_taskMenu_WazListLoop));
        EXPECT_EQ(W()->pPopup, nullptr);
    }
    // The move list on the first obtained move whose players' variant `want` accepts.
    template <class Want>
    bool select(Want want) {
        for (int g = 0; g < W()->groupNum; g++)
            for (int m = 0; m < W()->groups[g].count; m++) {
                const WazViewInfo* r = _wazAt(g, m);
                if (r == nullptr || !r->obtained || !want(_getWazVariant(r))) continue;
                W()->groupCursor = g;
                frame_dict(A);
                for (int k = 0; k < m; k++) press_dict(DOWN);
                return W()->mode == MODE_MOVES && W()->selected == r;
            }
        return false;
    }
    static int own_team_slots(int move) {
        const be<s32>* k = WAZGetMdlType(move);
        int n = 0;
        for (int i = 0; k != nullptr && i < 4; i++) n += WAZIsGroupOwnGroup(k[i].get()) ? 1 : 0;
        return n;
    }
    // A frame of the replay as the library draws it: the backdrop, the stadium and performers, then
    // the menus over them.
    static std::vector<u8> frame3d(bool scene, int& w, int& h) {
        disctest::endSprites();
        // The library's frame empties the scene first: the program's drawing step, which runs the
        // scene player, runs inside it, and the application's hooks and lighting mode are the game's.
        const KLV_APP_HOOKS hooks = klvAppHooks;
        const MAPPRG prg = mapprg;
        const u32 flag = app_wk.flag, kflag = klvwk.flag;
        const u16 mode = klvwk.mode;
        klvResetOT();
        klvAppHooks.appLoop3 = appLoop3;
        klvAppHooks.appLoop3_PostUpdate = appLoop3_PostUpdate;
        klvAppHooks.appLoop4 = appLoop4;
        mapprg = mpprg_waza_visual_dictionary;
        klvwk.mode |= 0x10;
        if (!scene) klvwk.flag |= KLV_FLAG_NO_SCENE_DRAW;
        app_wk.flag |= APPF_INIT;
        klvLoop3();
        klvAppHooks = hooks;
        mapprg = prg;
        klvwk.mode = mode;
        klvwk.flag = (klvwk.flag & ~KLV_FLAG_NO_SCENE_DRAW) | (kflag & KLV_FLAG_NO_SCENE_DRAW);
        app_wk.flag = (app_wk.flag & ~u32(APPF_INIT)) | (flag & APPF_INIT);
        GXDrawDone();  // the copy to the frame buffer is the graphics processor's
        const GXRenderModeObj* rm = static_cast<const GXRenderModeObj*>(klvsys.rmode);
        w = rm->fbWidth, h = rm->xfbHeight;
        std::vector<u8> rgb(size_t(w) * h * 3);
        GXHostXfbToRGB(FrameBuffer[FrameBufferNo ^ 1], w, h, rgb.data());
        return rgb;
    }
    // The replay's picture, and the performers on it: a good part of the frame differs from the
    // same frame without the scene.
    static void shot3d(const char* name) {
        if (gametest::sanitized()) return;
        int w = 0, h = 0;
        const std::vector<u8> backdrop = frame3d(false, w, h);
        const std::vector<u8> rgb = frame3d(true, w, h);
        ASSERT_EQ(rgb.size(), backdrop.size());
        size_t differ = 0;
        for (size_t p = 0; p + 2 < rgb.size(); p += 3)
            differ += std::abs(rgb[p] - backdrop[p]) + std::abs(rgb[p + 1] - backdrop[p + 1]) + std::abs(rgb[p + 2] - backdrop[p + 2]) > 48;
        EXPECT_GT(differ, size_t(w) * h / 50) << "the stadium and performers drawn";
        const std::filesystem::path dir = std::filesystem::path(GAME_BINARY_DIR) / "shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(hostWritePng((dir / name).string(), rgb.data(), w, h));
    }
    // The step is on top and has started.
    bool entered(TASK_STEP s) {
        if (!at(s)) return false;
        frame_dict();
        return top() == s;
    }
    void scene_item(int item) {
        while (W()->sceneCursor != item) press_dict(DOWN);
    }
    // The replay of the selected move, from OK to the list; checks what each step leaves.
    void replay(const char* shotName) {
        const WazViewInfo* sel = W()->selected;
        const s8 sp = app_wk.gwork_sp;
        const u32 topMark = app_wk.gwork_top;
        frame_dict(A);
        ASSERT_TRUE(at(_taskMenu_WazPreviewPreLoadWait));
        ASSERT_TRUE(until_dict([] { return top() != _taskMenu_WazPreviewPreLoadWait; }));
        EXPECT_FALSE(W()->frameFlags & FF_PRELOAD);
        EXPECT_EQ(std::vector<f32>(klvwk.cam_eye, klvwk.cam_eye + 3), (std::vector<f32>{0, 36, 12}));
        EXPECT_EQ(std::vector<f32>(klvwk.cam_trg, klvwk.cam_trg + 3), (std::vector<f32>{0, 0, 0}));
        EXPECT_EQ(klvwk.cam_fov, _wvdGameParam(44));
        EXPECT_TRUE(app_wk.flag & 0x400u) << "the goal nets stay undrawn";
        ASSERT_TRUE(until_dict([] { return W()->mode == MODE_REPLAY && (W()->frameFlags & FF_SCENE); }));
        EXPECT_TRUE(klvwk.flag & KLV_FLAG_30FPS);
        EXPECT_TRUE(app_wk.flag & 0x8u) << "the scene plays";
        for (int i = 0; i < 40; i++) frame_dict();
        shot3d(shotName);
        // The sample scenes hide the stadium after their opening and show it again near their end.
        ASSERT_TRUE(until_dict([] { return !(app_wk.flag & 0x400u); }));
        const std::string name(shotName);
        if (app_wk.flag & 0x8u) shot3d((name.substr(0, name.size() - 4) + "_stadium.png").c_str());
        ASSERT_TRUE(until_dict([] { return top() == _taskMenu_WazListLoop; }, 6000));
        EXPECT_FALSE(klvwk.flag & KLV_FLAG_30FPS);
        EXPECT_EQ(W()->mode, MODE_MOVES);
        EXPECT_EQ(W()->selected, sel);
        EXPECT_EQ(app_wk.gwork_sp, sp);
        EXPECT_EQ(app_wk.gwork_top, topMark);
    }
};

TEST_F(WazDictReplay, SettingUpACombinedMoveAndReplaying) {
    start_dict();
    enter_list(true);
    ASSERT_TRUE(W()->sceneUnlocked);
    ASSERT_TRUE(select([](int v) { return own_team_slots(v) > 0 && _isAnyPartnerWaz(v); }));
    WazViewInfo* r = W()->selected;
    // The scene menu.
    frame_dict(MINUS);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    EXPECT_EQ(W()->mode, MODE_SCENE);
    EXPECT_TRUE(W()->sceneItemOn[1]);
    for (int i = 0; i < 20; i++) frame_dict();
    // The top band: each performer's face on its team's face page, left to right in role order.
    std::vector<fronttest::QueuedSprite> band;
    for (const auto& s : fronttest::FrameSink::sprites(2, 3))
        if (s.y1 < 80) band.push_back(s);
    ASSERT_FALSE(band.empty());
    const int sheet = std::max_element(band.begin(), band.end(), [](const auto& a, const auto& b) {
                          return a.x1 - a.x0 < b.x1 - b.x0;
                      })->tex;  // the band's own sheet
    std::sort(band.begin(), band.end(), [](const auto& a, const auto& b) { return a.x0 < b.x0; });
    std::vector<int> bandPages, performerPages;
    for (const auto& s : band)
        if (s.tex != sheet) bandPages.push_back(s.tex);
    for (const int id : {r->player, r->partner1, r->partner2, r->rival})
        if (const PLAYER_DEF* d = id > 0 ? UtilityKit::getPlayerDefAddrBase(id) : nullptr)
            performerPages.push_back(_stTeamFaceTex::getTexpageFromTeam(d->team_id.get()));
    ASSERT_FALSE(performerPages.empty());
    EXPECT_EQ(bandPages, performerPages) << "the performers' faces in the top band";
    shot("wvd_scene_menu.png");
    // The user's player: no page row (up on repeat stays, a press wraps to the last row).
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazScenePlayerWindow));
    EXPECT_EQ(W()->mode, MODE_PLAYER_WINDOW);
    EXPECT_EQ(W()->gridCursor, 0);
    frame_dict(0, UP);
    EXPECT_EQ(W()->gridCursor, 0);
    frame_dict(UP);
    EXPECT_EQ(W()->gridCursor, 12);
    frame_dict(DOWN);
    EXPECT_EQ(W()->gridCursor, 0) << "down from the last row: the first player row";
    const int owner = W()->cells[0].def->ply_id.get();
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    EXPECT_EQ(r->player, owner);
    // The partners: the first partner from another team's window.
    scene_item(1);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazSceneMenuPartnerLoop));
    EXPECT_TRUE(W()->partnerMode);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazScenePlayerWindow));
    ASSERT_TRUE(W()->pageSwitch[0]) << "partners on more than one team";
    const int firstTeam = W()->windowTeam;
    frame_dict(UP);
    EXPECT_LT(W()->gridCursor, 0) << "the partner window has a page row";
    frame_dict(RIGHT);
    if (W()->windowTeam == firstTeam) frame_dict(RIGHT);  // first its own second page
    EXPECT_NE(W()->windowTeam, firstTeam);
    for (int i = 0; i < 20; i++) frame_dict();
    // Player cells on screen: a face per cell, the new mark on those not seen yet.
    const int shown = std::min(16, W()->cellNum - 16 * W()->page);
    const int facePage = _stTeamFaceTex::getTexpageFromTeam(W()->windowTeamId);
    int faces = 0;
    for (const auto& s : fronttest::FrameSink::sprites(3855, 3856)) faces += s.tex == facePage ? 1 : 0;
    EXPECT_EQ(faces, shown);
    EXPECT_FALSE(fronttest::FrameSink::sprites(3864, 3865).empty()) << "players not yet seen";
    const char* teamName = MatchSetting_GetDefTeamName(W()->windowTeamId);
    ASSERT_NE(teamName, nullptr);
    bool header = false;
    for (const auto& t : sink.texts()) header |= t.layer == 3858 && t.text.find(teamName) != std::string::npos;
    EXPECT_TRUE(header) << "the window's header names its team";
    shot("wvd_player_window.png");
    for (int i = 0; i < W()->cellNum; i++) Savedata_SetPlayerFlag(W()->cells[i].def->ply_id.get(), 3, true);
    frame_dict();
    EXPECT_TRUE(fronttest::FrameSink::sprites(3864, 3865).empty()) << "all seen: no marks";
    frame_dict(DOWN);
    ASSERT_GE(W()->gridCursor, 0);
    // Right past the last column: the cursor wraps and, with more than one page, the page turns.
    while (W()->gridCursor % 4 != 3) press_dict(RIGHT);
    const int team = W()->windowTeam, page = W()->page;
    press_dict(RIGHT);
    EXPECT_EQ(W()->gridCursor % 4, 0);
    EXPECT_TRUE(W()->windowTeam != team || W()->page != page);
    const int partner = W()->cells[16 * W()->page + W()->gridCursor].def->ply_id.get();
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazSceneMenuPartnerLoop));
    EXPECT_EQ(r->partner1, partner);
    frame_dict(B);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    // The stadium: one step right, decided.
    scene_item(3);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_StadiumSelectLoop));
    ASSERT_GT(W()->stadiumNum, 1);
    const int from = W()->stadiumCursor;
    frame_dict(RIGHT);
    ASSERT_TRUE(until_dict([] { return W()->pendingStadium < 0; }));
    EXPECT_EQ(W()->stadiumCursor, (from + 1) % W()->stadiumNum);
    shot("wvd_stadium.png");
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    EXPECT_EQ(r->stadium, W()->stadiums[(from + 1) % W()->stadiumNum]);
    // The uniforms: over to the rival's side, another uniform decided; the window stays open.
    scene_item(4);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_UniformSelectLoop));
    ASSERT_GT(r->rival, 0);
    press_dict(RIGHT);
    ASSERT_TRUE(until_dict([] { return W()->uniformSide == 1 && W()->sideArrow->SlotEnded(2); }));
    const int rivalTeam = r->rivalTeam;
    press_dict(DOWN);
    const int picked = W()->uniforms[W()->uniformCursor].team;
    ASSERT_NE(picked, rivalTeam);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_UniformSelectLoop));
    EXPECT_EQ(r->rivalTeam, picked);
    const int kind = r->rivalUniform;
    frame_dict(MINUS);
    EXPECT_EQ(r->rivalUniform, kind == 1 ? 0 : 1) << "the setting button flips the side's kind";
    for (int i = 0; i < 10; i++) frame_dict();
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++) {
        const char* name = MESSGet(1, MENU_TP_DATA::GetUniformData(i)->name);
        EXPECT_TRUE(name != nullptr && *name != 0) << "uniform row " << i << " has a name";
        const int emblem = MENU_TP_DATA::GetUniformEmblemID(MENU_TP_DATA::GetUniformData(i));
        EXPECT_TRUE(emblem > 0 && emblem <= W()->cutNum[1]) << "uniform row " << i << " has an emblem cut";
    }
    shot("wvd_uniform.png");
    frame_dict(B);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    frame_dict(B);
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_MOVES && top() == _taskMenu_WazListLoop; }));
    EXPECT_EQ(W()->selected, r);
    // Its replay with the choices, then another move's with its defaults.
    replay("wvd_replay_combined.png");
    EXPECT_EQ(W()->replay.players[0], owner);
    press_dict(DOWN);
    ASSERT_NE(W()->selected, r);
    replay("wvd_replay_other.png");
    // Leaving and coming back: no second notice.
    frame_dict(B);
    frame_dict(B);
    ASSERT_TRUE(until_dict([] { return W()->mode == MODE_TOP; }));
    enter_list(false);
}

TEST_F(WazDictReplay, SelectEdges) {
    wiiSetWideMode(0);
    Savedata_SetFlag(3390, true);
    start_dict();
    // The sample's player changes: move 3 shows player 192's character in its second form.
    EXPECT_EQ(_getChangePlayerIDCore(3, 192), 204);
    EXPECT_EQ(_getChangePlayerIDCore(3, 7), -1);
    EXPECT_EQ(_getChangePlayerIDCore(1, 7), 8);
    enter_list(false);
    // A single performer's move: no rival side to switch to in the uniforms, silently.
    ASSERT_TRUE(select([](int v) { return own_team_slots(v) == 0; }));
    WazViewInfo* r = W()->selected;
    r->rival = -1;
    r->stadium = 99;
    frame_dict(MINUS);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    shot("wvd_scene_menu_43.png");
    // One page of the user's player: right past the last column only wraps.
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_WazScenePlayerWindow));
    ASSERT_FALSE(W()->pageSwitch[0] || W()->pageSwitch[1]);
    for (int i = 0; i < 3; i++) press_dict(RIGHT);
    EXPECT_EQ(W()->gridCursor, 3);
    press_dict(RIGHT);
    EXPECT_EQ(W()->gridCursor, 0);
    EXPECT_EQ(W()->page, 0);
    frame_dict(B);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    scene_item(3);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_StadiumSelectLoop));
    EXPECT_EQ(W()->stadiumCursor, 0) << "a stadium not in the list: the first entry";
    for (int i = 0; i < 10; i++) frame_dict();
    shot("wvd_stadium_43.png");
    frame_dict(B);
    ASSERT_TRUE(entered(_taskMenu_WazSceneLoop));
    EXPECT_EQ(r->stadium, 99) << "cancel keeps the choice";
    scene_item(4);
    frame_dict(A);
    ASSERT_TRUE(entered(_taskMenu_UniformSelectLoop));
    const int side = W()->uniformSide, cursor = W()->uniformCursor;
    nw4r::snd::SndHostClearLog();
    press_dict(RIGHT);
    press_dict(LEFT);
    EXPECT_EQ(W()->uniformSide, side);
    EXPECT_EQ(W()->uniformCursor, cursor);
    for (const nw4r::snd::SndLogEntry& e : nw4r::snd::SndHostLog()) EXPECT_NE(e.op, nw4r::snd::SNDLOG_START) << "silently";
    EXPECT_TRUE(W()->sideArrow->SlotEnded(0) && W()->sideArrow->SlotEnded(1) && W()->sideArrow->SlotEnded(2)) << "no arrows";
    shot("wvd_uniform_43.png");
}

}  // namespace
