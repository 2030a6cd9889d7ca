// Every screen the scripted roads reach, on both screen shapes: a road's script is played once on a
// 4:3 screen and once on a 16:9 one, with a picture at each screen's frame. Screens are laid out 852
// units wide and a 4:3 screen shows the middle 640 of them, so the 4:3 picture must show what the
// wide picture shows between units 106 and 746 (the wide picture squeezes 852 units into its 640
// pixels): its texts and frames where the wide one has them. The pieces anchored at a screen edge
// (a title plate, the pointer's reach) stand elsewhere on purpose; each screen's row names them. A
// screen that differs fails with its name, the cells that differ in layout units and its two
// pictures kept in build/shots/shape_NAME_43.png and _wide.png.
//
// A second rule needs no wide picture: on 4:3, each sprite and text the game queues for a screen's
// frame (the game's draw log) that stands at the same place three frames earlier (settled, not
// sliding) must not run past the 640-pixel picture's left or right edge; the few that stand there
// on purpose are named in edge_pieces(). Screens known to be wrong are listed in kKnownWrong: they
// must still fail, and a fixed one asks to be taken off the list. The scripts move the room's
// pointer in screen pixels, so on 4:3 the same presses point at other things of the room: a road
// through the room gives its 4:3 run its own pointer moves onto the same things, pressing on at the
// same frames (the way the two runs take, programs and menu blocks, must be one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "ui/tests/shape_cut.h"
#include "platform/endian.h"
#include "platform/testing/test_tree.h"
#include "tools/lib/png_io.h"

namespace {
namespace screen_shapes {

namespace fs = std::filesystem;

constexpr int kLayoutW = 852, kScreenW = 640, kMargin = 106;

// A rectangle in layout units (852 x 480), left and top inside, right and bottom outside.
struct Area {
    int x0, y0, x1, y1;
};

struct Screen {
    const char* name;
    int frame;
    std::vector<Area> edge;  // pieces anchored at a screen edge, left out of the comparison
};

struct Road {
    const char* name;
    std::function<void(std::ostream&)> script;
    std::vector<Screen> screens;
    // Leaves in its folder the save (DIR/nand) the road starts on; none: a new save file.
    std::function<void(const fs::path&)> setup = nullptr;
    std::string args = "";       // more of the game's arguments
    // The 4:3 run's script where the pointer's moves differ (none: `script`).
    std::function<void(std::ostream&)> narrow = nullptr;
};

void copy_file(std::ostream& s, const std::string& name, int end = 1 << 30, int skipFrom = 1 << 30) {
    std::ifstream in(std::string(GAME_SOURCE_DIR) + "/" + name);
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d", &frame) == 1 && (frame >= end || frame >= skipFrom)) continue;
        s << line << "\n";
    }
}

// The boot and menu scripts up to the main menu (before the menu script's exhibition choice).
void to_main_menu(std::ostream& s) {
    copy_file(s, "scene/tests/boot_script.txt");
    copy_file(s, "scene/tests/menu_script.txt", 2450);
}

// The boot script, then scene/tests/NAME (a road on a saved club).
std::function<void(std::ostream&)> after_boot(const char* name, int end = 1 << 30) {
    return [=](std::ostream& s) {
        copy_file(s, "scene/tests/boot_script.txt");
        copy_file(s, std::string("scene/tests/") + name, end);
    };
}
// `script` with its timed lines of frames [from, to) replaced by `moves`: the room's pointer moves
// in screen pixels, so on the narrower 4:3 picture the same presses take it onto other things of the
// room; the 4:3 run moves it onto the same ones and presses on from the same frames.
std::function<void(std::ostream&)> narrow_moves(std::function<void(std::ostream&)> script, int from, int to, std::string moves) {
    return [=](std::ostream& out) {
        std::stringstream all;
        script(all);
        bool put = false;
        for (std::string line; std::getline(all, line);) {
            int frame = 0;
            if (std::sscanf(line.c_str(), "%d", &frame) != 1) {
                out << line << "\n";
                continue;
            }
            if (frame >= from && !put) out << moves, put = true;
            if (frame < from || frame >= to) out << line << "\n";
        }
        if (!put) out << moves;
    };
}

// A new club's first visit to the room, saved (clubroom_save_script.txt).
void saved_first_visit(std::ostream& s) {
    to_main_menu(s);
    copy_file(s, "scene/tests/clubroom_script.txt");
    copy_file(s, "scene/tests/clubroom_save_script.txt");
}
// A new club's free room to the riverbed and a leave with a save (clubroom_free_script.txt).
void free_room_visit(std::ostream& s) {
    to_main_menu(s);
    copy_file(s, "scene/tests/clubroom_script.txt");
    copy_file(s, "scene/tests/clubroom_free_script.txt");
}

const char* kSave = "nand/title/00010000/47414d45/data/savedata.bin";
constexpr size_t kSlot0 = 9616;  // the first user record

std::vector<char> bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// Save flag `flag` of the first user record (big-endian words from 0x1C).
void set_flag(std::vector<char>& save, int flag) {
    char* word = save.data() + kSlot0 + 0x1C + flag / 32 * 4;
    put_be32(word, get_be32(word) | 1u << (flag % 32));
}
// Flag `kind` (0 revealed, 1 seen, 2 scouted) of player `id`.
void set_player_flag(std::vector<char>& save, int id, int kind) { set_flag(save, id + kind * 416 + 103); }

// 1,000 points and every player owned (the journey's club).
void journey_club(std::vector<char>& save) {
    put_be32(save.data() + kSlot0 + 0x1DC, 1000);
    for (int id = 1; id <= 411; id++) set_player_flag(save, id, 2);
}

// A setup: the scripts `first` played undrawn for `frames` on a new save, then `edit` on its file.
std::function<void(const fs::path&)> club(std::function<void(std::ostream&)> first, int frames,
                                          std::function<void(std::vector<char>&)> edit = nullptr) {
    return [=](const fs::path& dir) {
        {
            std::ofstream s(dir / "script.txt");
            first(s);
        }
        const gametest::GameRun r =
            gametest::runGame(dir, "--wide --no-render --frames " + std::to_string(frames) + " --input script.txt");
        ASSERT_EQ(r.status, 0) << r.out;
        if (!edit) return;
        std::vector<char> save = bytes(dir / kSave);
        ASSERT_GT(save.size(), kSlot0 + 0xAD74 + 60 * 412);
        edit(save);
        std::ofstream(dir / kSave, std::ios::binary | std::ios::trunc).write(save.data(), std::streamsize(save.size()));
    };
}

// A title plate in the top left corner of the screen.
const Area kTitle = {0, 0, 426, 60};
// The help line of a help text too long for a 4:3 screen, narrowed there to fit it.
const Area kLongHelp = {106, 440, 746, 480};
// The club room's mode icons, down the screen's two sides.
const Area kRoomIconsL = {106, 60, 200, 380}, kRoomIconsR = {636, 60, 746, 380};
// The whole screen: the live club room's 3D scene is each shape's own projection, its players move
// and the pointer (a balloon with it) stands at a place of the screen, not of the layout; such a
// screen is held to the second rule alone.
const std::vector<Area> kLiveRoom = {{0, 0, kLayoutW, 480}};
// A player's status card, 6 pixels inside the picture's left edge on both shapes, and the posed
// player beside it (the room's 3D scene in each shape's projection).
const std::vector<Area> kStatusCard = {kTitle, {106, 30, 520, 440}, {520, 60, 746, 440}};
// The scouting question's answer panel, kept to the screen's right edge (on 4:3 over the card's
// corner).
const Area kScoutAnswer = {500, 285, 746, 430};
// The journey's two member panels: side by side wider than a 4:3 picture, they close up on it.
const Area kMemberPanels = {106, 60, 746, 400};

const std::vector<Road>& front_roads() {
    static const std::vector<Road> r = {
        {"front_end",
         [](std::ostream& s) {
             for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_script.txt"})
                 copy_file(s, std::string("scene/tests/") + f);
         },
         {{"save_select", 1790, {kTitle}},
          {"name_entry", 1955, {kTitle}},
          {"main_menu", 2440, {kTitle}},
          {"pairing", 2840, {kTitle}},
          {"team_select", 3390, {kTitle}},
          {"team_select_decide", 3490, {kTitle}},
          {"team_setting", 4450, {kTitle}},
          {"match_rules", 4890, {kTitle}},
          {"versus", 5470, {kTitle}}}},
        {"exhibition_match",
         [](std::ostream& s) {
             for (const char* f : {"boot_script.txt", "menu_script.txt", "exhibition_script.txt", "exhibition_match_script.txt"})
                 copy_file(s, std::string("scene/tests/") + f, gametest::kDrawnRuns ? 34110 : 18300);
         },
         // (the sanitizer build, many times slower, stops at half time)
         gametest::kDrawnRuns ? std::vector<Screen>{{"half_time_result", 18280, {}},
                                                    {"game_set_board", 33900, {}},
                                                    // (the scorers' plate slides out past the left edge under the board)
                                                    {"full_time_result", 34000, {{0, 140, 230, 180}}},
                                                    {"post_match_menu", 34100, {}}}
                              : std::vector<Screen>{{"half_time_result", 18280, {}}}},
        {"mini_games",
         [](std::ostream& s) {
             to_main_menu(s);
             copy_file(s, "scene/tests/minigame_single_script.txt", 4150);
             copy_file(s, "scene/tests/minigame_round_script.txt");
         },
         {{"mg_how_to_play", 4380, {kTitle}},
          {"mg_game", 5200, {}},
          {"mg_result", 6600, {kTitle}},
          {"mg_ranking", 7550, {kTitle}},
          {"mg_game_select", 7750, {kTitle, kLongHelp}},
          // the pointer passed over the icons on its way down (it moves in screen pixels, so over
          // other icons on the two shapes), and the options icon turns on from where it was left
          {"mg_main_menu", 10190, {kTitle, {560, 110, 720, 230}}},
          {"mg_mode_select", 10580, {kTitle}},
          {"mg_triathlon_picks", 11960, {kTitle, kLongHelp}}}},
        {"mini_game_ranking",
         [](std::ostream& s) {
             to_main_menu(s);
             copy_file(s, "scene/tests/minigame_single_script.txt");
         },
         {{"mg_results_menu", 6250, {kTitle}},
          {"mg_records", 7010, {kTitle}},
          {"mg_character_select", 7840, {kTitle}}}},
        {"club_room",
         [](std::ostream& s) {
             to_main_menu(s);
             copy_file(s, "scene/tests/clubroom_tutorial_name_script.txt");
         },
         {{"room_flight", 2650, {kTitle}},
          {"room_tutorial_guide", 2880, {kTitle, kRoomIconsL, kRoomIconsR}},
          {"room_name_entry", 3070, {kTitle, kRoomIconsL, kRoomIconsR}},
          {"room_emblem", 3230, {kTitle, kRoomIconsL, kRoomIconsR}},
          {"room_icons", 3320, {kTitle, kRoomIconsL, kRoomIconsR}}}},
        {"caravan",
         [](std::ostream& s) {
             to_main_menu(s);
             copy_file(s, "scene/tests/clubroom_script.txt");
             copy_file(s, "scene/tests/clubroom_free_script.txt", 3172);
             copy_file(s, "scene/tests/clubroom_caravan_script.txt");
         },
         // the pointer's hand stands at a place of the screen, not of the layout; the room's 3D
         // backdrop (each shape's own projection of the room) shows above the panels and at the
         // right edge
         {{"caravan_select", 3360, {kTitle, {260, 220, 340, 280}, {106, 30, 746, 165}, {106, 165, 290, 205}, {580, 165, 746, 205}, {700, 165, 746, 300}}}}},
    };
    return r;
}

// The free room's way to the calendar's menu (clubroom_free_script.txt before its B), then a new
// season from it (clubroom_season_script.txt).
void season_change(std::ostream& s) {
    to_main_menu(s);
    copy_file(s, "scene/tests/clubroom_script.txt");
    copy_file(s, "scene/tests/clubroom_free_script.txt", 3372);
    copy_file(s, "scene/tests/clubroom_season_script.txt");
}

// A new club's first visit: the pointer onto the calendar, the item box, a player and the coach
// (clubroom_pointer_script.txt), the coach's card and its change window (clubroom_coach_script.txt).
void pointer_road(std::ostream& s) {
    to_main_menu(s);
    copy_file(s, "scene/tests/clubroom_script.txt");
    copy_file(s, "scene/tests/clubroom_pointer_script.txt");
    copy_file(s, "scene/tests/clubroom_coach_script.txt");
}

// The roads of the club room's menus, the journey and the boards (the real-run tests' scripts and
// saves, and the moments their pictures show): the normal build's, whose pictures these are; the
// sanitizer build plays the same scripts in those tests undrawn.
const std::vector<Road>& room_roads() {
    const std::vector<Area> room = {kTitle, kRoomIconsL, kRoomIconsR};
    static const std::vector<Road> r = {
        {"room_free", free_room_visit,
         {{"free_tutorial", 3077, kLiveRoom},
          {"free_icons", 3207, kLiveRoom},
          {"free_balloon", 3247, kLiveRoom},
          {"free_calendar_menu", 3362, room},
          {"free_focus", 3522, kLiveRoom},
          {"free_riverbed_tutorial", 4373, kLiveRoom},
          {"free_riverbed", 4443, kLiveRoom},
          {"free_return_question", 4743, room}},
         nullptr, "",
         // on 4:3 the pointer already rests on the calendar (the room panned left while it stood on
         // the tournament's icon at the edge): it stays there in place of its round over a player
         narrow_moves(free_room_visit, 3252, 3310, "")},
        // a new season from the calendar's menu: its question, then the room built again in spring
        {"room_season", season_change,
         {{"season_question", 3440, room}, {"season_spring", 3700, kLiveRoom}},
         nullptr, "", narrow_moves(season_change, 3252, 3310, "")},
        // the pointer onto the calendar, a player and the coach, his card and its change window
        // (on 4:3 the pointer's way after the calendar keeps off the screen's right edge, where the
        // item box stands beyond the panned room's reach)
        {"room_pointer", pointer_road,
         {{"room_calendar", 3222, kLiveRoom},
          {"room_player", 3362, kLiveRoom},
          {"room_coach", 3940, kLiveRoom},
          {"coach_card", 4150, kStatusCard},
          {"coach_change", 4330, room},
          {"coach_card_back", 4690, kStatusCard}},
         nullptr, "",
         // from the calendar (the same way on both shapes) left of the middle onto a player, and
         // down onto the coach, 16 pixels a frame
         narrow_moves(pointer_road, 3232, 3910, "3232 0 RIGHT\n3264 0 DOWN\n3265 0 -\n3310 0 LEFT\n3329 0 UP\n3331 0 -\n3400 0 LEFT\n3403 0 DOWN\n3408 0 -\n")},
        {"team_menus", after_boot("clubroom_team_script.txt"),

         {{"team_top", 2790, room},
          {"team_organize_list", 3150, room},
          {"team_organize_swapped", 3390, {kTitle, kLongHelp}},
          {"team_companions", 3635, {kTitle, kRoomIconsL, kRoomIconsR, kLongHelp}},
          {"team_companions_kick", 3690, {kTitle, kRoomIconsL, kRoomIconsR, kLongHelp}},
          {"team_list_status", 3890, kStatusCard},
          {"team_export", 4440, room},
          {"team_posed", 4890, kLiveRoom},
          {"team_posed_turned", 4990, kLiveRoom}},
         club(saved_first_visit, 3500, [](std::vector<char>& save) {
             for (int kind = 0; kind < 3; kind++) set_player_flag(save, 20, kind);
         })},
        {"team_custom",
         [](std::ostream& s) {
             copy_file(s, "scene/tests/boot_script.txt");
             std::ifstream team(std::string(GAME_SOURCE_DIR) + "/scene/tests/clubroom_team_script.txt");
             for (std::string line; std::getline(team, line) && line.rfind("# the hub", 0) != 0;) s << line << "\n";
             copy_file(s, "scene/tests/clubroom_custom_script.txt");
             s << "4200 0 RIGHT\n4202 0 -\n4230 0 A\n4232 0 -\n";
         },
         {{"custom_menu", 2950, room},
          {"custom_name", 3045, room},
          {"custom_numbers", 3330, room},
          {"custom_swap", 3480, room},
          {"custom_dial", 3540, room},
          {"custom_uniform", 3930, room},
          {"custom_emblem", 4280, room}},
         club(saved_first_visit, 3500)},
        {"points", after_boot("clubroom_points_script.txt"),
         {{"scout_notice", 2700, room},
          {"scout_status", 2840, {kTitle, kRoomIconsL, kRoomIconsR, kScoutAnswer}},
          {"scout_bought", 2960, room},
          {"shop_buy", 3390, room},
          {"shop_bought", 3480, room},
          {"item_box", 3700, room},
          {"item_box_preview", 3930, room}},
         club(saved_first_visit, 3500, [](std::vector<char>& save) {
             for (int id = 1; id < 412; id++)
                 if (id != 54) set_player_flag(save, id, 0);
             set_player_flag(save, 53, 2);
             put_be32(save.data() + kSlot0 + 0x1DC, 5000);
             save[kSlot0 + 0x1E0 + 20] = 2;
             const u32 first = get_be32(save.data() + kSlot0 + 0x63F6C);
             if (first < 412) save[kSlot0 + 0xAD74 + 60 * first + 14] = 35, save[kSlot0 + 0xAD74 + 60 * first + 15] = 55;
         }),
         "",
         // on 4:3 the pointer stops on the shop's icon short of the left edge's pan (held there, the
         // room would turn the item box out of its reach), and goes right onto the item box, let go
         // short of the right edge's pan (from x 508 held right pans the room, the box away from it)
         narrow_moves(narrow_moves(after_boot("clubroom_points_script.txt"), 3100, 3157, "3100 0 LEFT\n3130 0 -\n3150 0 DOWN\n3156 0 -\n"),
                      3600, 3652, "3600 0 RIGHT\n3624 0 UP\n3635 0 -\n")},
        {"uniform", after_boot("clubroom_uniform_script.txt"),
         {{"uniform_shop_buy", 2820, room}, {"item_box_staff_roll", 3300, room}, {"staff_roll", 3800, kLiveRoom}},
         club(saved_first_visit, 3500, [](std::vector<char>& save) {
             set_flag(save, 2);  // the uniform's sale
             put_be32(save.data() + kSlot0 + 0x1DC, 5000);
             save[kSlot0 + 0x1E0 + 25] = 1;
         }),
         "",
         // on 4:3 the pointer's way to the shop and on to the item box as on the points road
         narrow_moves(narrow_moves(after_boot("clubroom_uniform_script.txt"), 2450, 2507, "2450 0 LEFT\n2480 0 -\n2500 0 DOWN\n2506 0 -\n"),
                      3090, 3142, "3090 0 RIGHT\n3114 0 UP\n3125 0 -\n")},
        {"friendly_board", after_boot("clubroom_match_script.txt", 3710),
         {{"friendly_board", 3490, room}, {"friendly_level", 3700, room}},
         club(saved_first_visit, 3500, [](std::vector<char>& save) {
             for (int f : {14, 14 + 1975, 1969, 1975, 3278}) set_flag(save, f);
             save[kSlot0 + 0x1E0 + 25] = 1;
         })},
        {"room_type", after_boot("clubroom_room_type_script.txt"),
         {{"room_type_signboard", 2335, room},
          {"room_type_menu", 2450, room},
          {"room_type_question", 2520, room},
          {"room_type_old_room", 2890, room}},
         club(free_room_visit, 5123, [](std::vector<char>& save) { set_flag(save, 3284); })},
        {"journey", after_boot("clubroom_journey_script.txt"),
         {{"journey_course", 3200, room}, {"journey_members", 3366, {kTitle, kRoomIconsL, kRoomIconsR, kMemberPanels}}, {"journey_away", 3480, room}},
         club(free_room_visit, 5123, [](std::vector<char>& save) { journey_club(save); })},
        {"journey_end", after_boot("clubroom_journey_end_script.txt"),
         {{"journey_end", 2690, room},
          {"growth_results", 3890, room},
          {"journey_again", 4690, room},
          {"special_training", 5020, room},
          {"special_training_game", 7300, {}},
          {"special_training_play", 7600, {}},
          {"journey_back", 9300, room},
          {"journey_coach", 9770, room}},
         [](const fs::path& dir) {
             club(free_room_visit, 5123, [](std::vector<char>& save) { journey_club(save); })(dir);
             if (::testing::Test::HasFatalFailure()) return;
             club(after_boot("clubroom_journey_script.txt"), 3800)(dir);
         },
         "--clock \"2012-01-01 14:00:00\""},
    };
    return r;
}

// Every road of this build: the club room's are the normal build's only.
const std::vector<Road>& roads() {
    static const std::vector<Road> r = [] {
        std::vector<Road> v = front_roads();
        if (gametest::kDrawnRuns) v.insert(v.end(), room_roads().begin(), room_roads().end());
        return v;
    }();
    return r;
}

// A picture as grey levels.
struct Grey {
    int w = 0, h = 0;
    std::vector<float> v;
    float at(int x, int y) const { return v[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; }
};

bool read_grey(const fs::path& p, Grey* g, std::string* err) {
    texfmt::Image img;
    if (!texfmt::readPng(p.string(), &img, err)) return false;
    g->w = img.w, g->h = img.h;
    g->v.resize(size_t(img.w) * img.h);
    for (size_t k = 0; k < g->v.size(); k++) {
        const u32 c = img.argb[k];
        g->v[k] = 0.299f * float((c >> 16) & 0xFF) + 0.587f * float((c >> 8) & 0xFF) + 0.114f * float(c & 0xFF);
    }
    return true;
}

// The cells (kCell wide-picture pixels square) of the wide picture's middle 640 units in which the
// 4:3 picture, squeezed the same way, differs by more than kLevel grey levels on average, allowing a
// shift of two pixels across and one down or up for the two pictures' rounding. Both are blurred
// over three pixels first: a text squeezed by the renderer and one squeezed here differ in their
// sharp edges, a missing or moved one in its whole weight. Each cell that differs comes back as its
// area in layout units.
constexpr int kCell = 16;
constexpr float kLevel = 16.0f;

void blur(std::vector<float>& v, int w, int h) {
    std::vector<float> out(v.size());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float sum = 0;
            int n = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); yy++)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); xx++) sum += v[size_t(yy) * w + xx], n++;
            out[size_t(y) * w + x] = sum / float(n);
        }
    v.swap(out);
}

std::vector<Area> differing_cells(const Grey& narrow, const Grey& wide, const std::vector<Area>& edge) {
    const double unit = double(kLayoutW) / wide.w;  // layout units per wide pixel
    const int px0 = int(std::ceil(kMargin / unit)), px1 = int((kLayoutW - kMargin) / unit);
    const int w = px1 - px0, h = wide.h;
    const double rows = 480.0 / h;  // layout units per picture row
    // the 4:3 picture squeezed onto the wide picture's pixels: each wide pixel the mean of the 4:3
    // pixels its units cover
    std::vector<float> squeezed(size_t(w) * h), middle(size_t(w) * h);
    const double scale = double(narrow.w) / kScreenW;
    for (int y = 0; y < h; y++) {
        const int ny = std::clamp(int(y * double(narrow.h) / h), 0, narrow.h - 1);
        for (int c = 0; c < w; c++) {
            const double a = ((px0 + c) * unit - kMargin) * scale, b = ((px0 + c + 1) * unit - kMargin) * scale;
            double sum = 0, weight = 0;
            for (int x = int(std::floor(a)); x < int(std::ceil(b)); x++) {
                const double part = std::min<double>(b, x + 1) - std::max<double>(a, x);
                if (part <= 0) continue;
                sum += part * narrow.at(x, ny);
                weight += part;
            }
            squeezed[size_t(y) * w + c] = float(weight > 0 ? sum / weight : 0);
            middle[size_t(y) * w + c] = wide.at(px0 + c, y);
        }
    }
    blur(squeezed, w, h);
    blur(middle, w, h);
    std::vector<Area> out;
    for (int cy = 0; cy < h; cy += kCell) {
        for (int cx = 0; cx < w; cx += kCell) {
            const Area area = {int((px0 + cx) * unit), int(cy * rows), int(std::min(px0 + cx + kCell, px1) * unit),
                               int(std::min(cy + kCell, h) * rows)};
            bool masked = false;
            for (const Area& e : edge)
                if (area.x0 < e.x1 && e.x0 < area.x1 && area.y0 < e.y1 && e.y0 < area.y1) masked = true;
            if (masked) continue;
            float best = 1e9f;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -2; dx <= 2; dx++) {
                    float sum = 0;
                    int n = 0;
                    for (int y = cy; y < std::min(cy + kCell, h); y++)
                        for (int x = cx; x < std::min(cx + kCell, w); x++) {
                            const int sy = std::clamp(y + dy, 0, h - 1), sx = std::clamp(x + dx, 0, w - 1);
                            sum += std::fabs(middle[size_t(y) * w + x] - squeezed[size_t(sy) * w + sx]);
                            n++;
                        }
                    best = std::min(best, sum / float(n));
                }
            }
            if (best > kLevel) out.push_back(area);
        }
    }
    return out;
}

std::string describe(const std::vector<Area>& cells) {
    std::ostringstream s;
    s << cells.size() << " cells differ (layout units x0-x1 y0-y1):";
    size_t shown = 0;
    for (const Area& a : cells) {
        if (++shown > 24) {
            s << " ...";
            break;
        }
        s << " " << a.x0 << "-" << a.x1 << " " << a.y0 << "-" << a.y1 << ";";
    }
    return s.str();
}

using shapecut::cut_pieces;
using shapecut::Drawn;
using shapecut::known_wrong;
using shapecut::KnownWrong;
using shapecut::kSettle;
using shapecut::read_draw_log;

class ScreenShapes : public ::testing::TestWithParam<size_t> {};

// The comparison itself on two small pictures: a text in the wide picture's middle that the 4:3
// picture lacks (or shows 106 units too far right) is found in its cell; the same piece at its
// place on both passes; a piece only in the wide picture's outer bands is not compared.
TEST(ScreenShapesCompare, FindsAPieceMissingOrMisplacedOnTheNarrowScreen) {
    auto blank = [](int w) {
        Grey g;
        g.w = w, g.h = 96;
        g.v.assign(size_t(w) * g.h, 40.0f);
        return g;
    };
    // a bright block at layout units [x, x + 40) x [32, 56) in a picture of `w` pixels for `units`
    auto block = [](Grey& g, int units, int x, int dx = 0) {
        for (int y = 32; y < 56; y++)
            for (int px = 0; px < g.w; px++) {
                const double u = (px + 0.5) * units / g.w + dx;
                if (u >= x && u < x + 40) g.v[size_t(y) * g.w + px] = 220.0f;
            }
    };
    Grey wide = blank(640), narrow = blank(640);
    block(wide, kLayoutW, 400);
    block(narrow, kScreenW, 400 - kMargin);
    EXPECT_TRUE(differing_cells(narrow, wide, {}).empty()) << describe(differing_cells(narrow, wide, {}));
    Grey missing = blank(640);
    const std::vector<Area> cells = differing_cells(missing, wide, {});
    ASSERT_FALSE(cells.empty());
    for (const Area& a : cells) {
        EXPECT_LT(a.x0, 440);
        EXPECT_GT(a.x1, 400);
    }
    EXPECT_TRUE(differing_cells(missing, wide, {{380, 0, 460, 480}}).empty()) << "an edge piece is not compared";
    Grey twice = blank(640);
    block(twice, kScreenW, 400);  // not moved at all on the 4:3 screen
    EXPECT_FALSE(differing_cells(twice, wide, {}).empty());
    Grey outer = blank(640);
    block(outer, kLayoutW, 20);
    EXPECT_TRUE(differing_cells(blank(640), outer, {}).empty()) << "units 0-106 are not on a 4:3 screen";
}

// The second rule on a hand-made draw log: a settled sprite past the right edge and a settled text
// past the left one are named with their part and message; the same pieces sliding (elsewhere three
// frames before), a backdrop over the whole picture and pieces inside it are not.
TEST(ScreenShapesCut, ASettledPieceRunningPastAnEdgeIsNamed) {
    const std::string log =
        "draw 97 S 3850 12 600.0 700.0 10.0 40.0 128 30500.20 -1 \n"
        "draw 100 S 3850 12 600.0 700.0 10.0 40.0 128 30500.20 -1 \n"
        "draw 97 T 3851 2 -40.0 90.0 50.0 70.0 128 - 305 \x83\x4e\n"
        "draw 100 T 3851 2 -40.0 90.0 50.0 70.0 128 - 305 \x83\x4e\n"
        "draw 97 S 3852 13 500.0 680.0 100.0 140.0 128 - -1 \n"
        "draw 100 S 3852 13 560.0 740.0 100.0 140.0 128 - -1 \n"
        "draw 97 S 1 5 -106.0 746.0 0.0 480.0 128 - -1 \n"
        "draw 100 S 1 5 -106.0 746.0 0.0 480.0 128 - -1 \n"
        "draw 97 S 3853 14 100.0 300.0 0.0 40.0 128 - -1 \n"
        "draw 100 S 3853 14 100.0 300.0 0.0 40.0 128 - -1 \n"
        "draw 100 S 3854 14 650.0 700.0 0.0 40.0 0 - -1 \n";
    const std::vector<Drawn> drawn = read_draw_log(log);
    ASSERT_EQ(drawn.size(), 11u);
    const std::vector<std::string> cut = cut_pieces(drawn, "sample", 100);
    ASSERT_EQ(cut.size(), 2u) << ::testing::PrintToString(cut);
    EXPECT_NE(cut[0].find("sprite on layer 3850 (page 12) x 600 to 700"), std::string::npos) << cut[0];
    EXPECT_NE(cut[0].find("layout row 30500.20"), std::string::npos) << cut[0];
    EXPECT_NE(cut[1].find("text on layer 3851"), std::string::npos) << cut[1];
    EXPECT_NE(cut[1].find("message 305 \"\u30af\""), std::string::npos) << cut[1];
}

TEST_P(ScreenShapes, TheNarrowScreenShowsTheMiddleOfTheWideOne) {
    const Road& road = roads()[GetParam()];
    const fs::path root = gametest::freshDir(std::string("scene_screen_shapes_") + road.name);
    if (road.setup) {
        fs::create_directories(root / "setup");
        ASSERT_NO_FATAL_FAILURE(road.setup(root / "setup")) << road.name << ": its save";
    }
    int frames = 0;
    for (const Screen& s : road.screens) frames = std::max(frames, s.frame + 1);
    std::vector<std::string> programs[2];
    std::vector<Drawn> drawn;
    for (int wide = 0; wide < 2; wide++) {
        const fs::path dir = root / (wide ? "wide" : "narrow");
        fs::create_directories(dir);
        if (road.setup) fs::copy(root / "setup" / "nand", dir / "nand", fs::copy_options::recursive);
        {
            std::ofstream s(dir / "script.txt");
            (wide || !road.narrow ? road.script : road.narrow)(s);
        }
        std::string args = std::string(wide ? "--wide " : "") + "--trace --frames " + std::to_string(frames) +
                           " --input script.txt --draw-shots-only " + road.args;
        for (const Screen& s : road.screens) {
            args += " --shot " + std::to_string(s.frame) + ":" + s.name + ".png";
            if (!wide) args += " --draw-log " + std::to_string(s.frame) + " --draw-log " + std::to_string(s.frame - kSettle);
        }
        const gametest::GameRun r = gametest::runGame(dir, args);
        ASSERT_EQ(r.status, 0) << road.name << (wide ? " 16:9" : " 4:3") << "\n" << r.out;
        // the programs and the menus' blocks the road opens, in order
        for (size_t at = r.out.find("m"); at != std::string::npos; at = r.out.find("m", at + 1))
            for (const char* what : {"mchg start H:", "mcb open id="})
                if (r.out.compare(at, std::strlen(what), what) == 0)
                    programs[wide].push_back(r.out.substr(at, std::min(r.out.find(what[2] == 'h' ? " ---" : " ", at + std::strlen(what)), r.out.find('\n', at)) - at));
        if (!wide) drawn = read_draw_log(r.out);
    }
    size_t same = 0;
    while (same < programs[0].size() && same < programs[1].size() && programs[0][same] == programs[1][same]) same++;
    ASSERT_EQ(programs[0], programs[1]) << road.name << ": the road takes other ways on the two shapes after its "
                                        << (same > 0 ? programs[0][same - 1] : std::string("start")) << ": 4:3 "
                                        << (same < programs[0].size() ? programs[0][same] : "ends") << ", 16:9 "
                                        << (same < programs[1].size() ? programs[1][same] : "ends");
    const fs::path shots = fs::path(GAME_BINARY_DIR) / "shots";
    fs::create_directories(shots);
    for (const Screen& s : road.screens) {
        const std::string file = std::string(s.name) + ".png";
        Grey narrow, wide;
        std::string err;
        ASSERT_TRUE(read_grey(root / "narrow" / file, &narrow, &err)) << s.name << ": " << err;
        ASSERT_TRUE(read_grey(root / "wide" / file, &wide, &err)) << s.name << ": " << err;
        std::string wrong;
        const std::vector<Area> cells = differing_cells(narrow, wide, s.edge);
        if (!cells.empty()) wrong += "\n  the 4:3 picture is not the wide one's middle: " + describe(cells);
        const std::vector<std::string> cut = cut_pieces(drawn, s.name, s.frame);
        EXPECT_FALSE(cut.empty() && std::none_of(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.frame == s.frame; }))
            << "screen " << s.name << ": nothing in the draw log of frame " << s.frame;
        for (const std::string& c : cut) wrong += "\n  cut by the 4:3 picture's edge: " + c;
        const std::string where = "screen " + std::string(s.name) + " (road " + road.name + ", frame " + std::to_string(s.frame) + ")";
        if (const KnownWrong* k = known_wrong(s.name)) {
            EXPECT_FALSE(wrong.empty()) << where << " is right on both rules now: remove it from kKnownWrong (" << k->what << ")";
            if (!wrong.empty()) std::printf("known wrong: %s, %s:%s\n", where.c_str(), k->what, wrong.c_str());
        } else {
            EXPECT_TRUE(wrong.empty()) << where << ":" << wrong;
        }
        std::error_code ec;
        for (const char* shape : {"narrow", "wide"})
            fs::copy_file(root / shape / file,
                          shots / ("shape_" + std::string(s.name) + (shape[0] == 'n' ? "_43.png" : "_wide.png")),
                          fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Roads, ScreenShapes, ::testing::Range<size_t>(0, roads().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(roads()[i.param].name); });

}  // namespace screen_shapes
}  // namespace
