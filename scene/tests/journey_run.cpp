// The training journey played headless from the pads: three players sent on the first course and
// saved; the next power-on, with the clock past the journey's end, the end announced, the journey
// collected through the growth results and, back at the riverbed, a special training played
// through, back to the riverbed again, and the coach changed from his card.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/tests/game_run.h"
#include "platform/endian.h"
#include "scene/tests/front_testing.h"
#include "tools/lib/png_io.h"

namespace {

namespace fs = std::filesystem;

const char* kSaveFile = "nand/title/00010000/47414d45/data/savedata.bin";
constexpr size_t kUser0 = 9616;          // the first user record
constexpr size_t kPoints = 0x1DC;        // its point balance
constexpr size_t kFlags = 0x1C;          // its numbered flags
constexpr size_t kJourneys = 0xAA88;     // its away-training slots

std::vector<char> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The script files, each line kept unless it is a frame at or past `end`.
void append(std::ofstream& s, const char* file, int end = 1 << 30) {
    std::ifstream in(std::string(GAME_SOURCE_DIR "/scene/tests/") + file);
    for (std::string line; std::getline(in, line);) {
        int frame = 0;
        if (std::sscanf(line.c_str(), "%d", &frame) == 1 && frame >= end) continue;
        s << line << "\n";
    }
}

TEST(JourneyRun, ThreePlayersGoAwayAndComeBackThroughTheGrowthResults) {
    // a club that has visited the riverbed and left with a save (the free room's run)
    const fs::path dir = gametest::freshDir("scene_journey_run");
    {
        std::ofstream s(dir / "script.txt");
        append(s, "boot_script.txt");
        append(s, "menu_script.txt", 2450);
        append(s, "clubroom_script.txt");
        append(s, "clubroom_free_script.txt");
    }
    ASSERT_EQ(gametest::runGame(dir, "--wide --no-render --frames 5123 --input script.txt").status, 0);
    // 1,000 points and every player owned
    std::vector<char> save = read_file(dir / kSaveFile);
    ASSERT_GT(save.size(), kUser0 + kJourneys + 96);
    put_be32(save.data() + kUser0 + kPoints, 1000);
    for (int id = 1; id <= 411; id++) {
        const int flag = id + 2 * 416 + 103;
        char* word = save.data() + kUser0 + kFlags + flag / 32 * 4;
        put_be32(word, get_be32(word) | 1u << (flag % 32));
    }
    std::ofstream(dir / kSaveFile, std::ios::binary | std::ios::trunc).write(save.data(), std::streamsize(save.size()));

    {
        std::ofstream s(dir / "script.txt", std::ios::trunc);
        append(s, "boot_script.txt");
        append(s, "clubroom_journey_script.txt");
    }
    std::string args = "--wide --frames 3800 --input script.txt --trace";
    args += gametest::kDrawnRuns ? " --shot 3200:journey_run_course.png --shot 3366:journey_run_members.png --shot 3480:journey_run_away.png --draw-shots-only"
                             : " --no-render";
    const gametest::GameRun away = gametest::runGame(dir, args);
    ASSERT_EQ(away.status, 0) << away.out;
    EXPECT_NE(away.out.find("mcb open id=50506"), std::string::npos) << "the journey's block";
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(away.out)), "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(4,5)(2,7)")
        << "the room, then the main menu";
    save = read_file(dir / kSaveFile);
    const char* slot = save.data() + kUser0 + kJourneys;
    EXPECT_EQ(get_be32(slot), 1u) << "course 0 runs";
    int members = 0;
    for (int i = 0; i < 16; i++) members += get_be32(slot + 12 + 4 * i) != 0;
    EXPECT_EQ(members, 3);
    EXPECT_EQ(s32(get_be32(save.data() + kUser0 + kPoints)), 900);

    // the next power-on, four hours on
    {
        std::ofstream s(dir / "script.txt", std::ios::trunc);
        append(s, "boot_script.txt");
        append(s, "clubroom_journey_end_script.txt");
    }
    args = "--wide --frames 10200 --clock \"2012-01-01 14:00:00\" --input script.txt --trace";
    args += gametest::kDrawnRuns ? " --shot 2690:journey_run_end.png --shot 3890:journey_run_results.png"
                                   " --shot 4690:journey_run_again.png --shot 5020:journey_run_training.png"
                                   " --shot 7300:journey_run_special.png --shot 9300:journey_run_back.png"
                                   " --shot 9770:journey_run_coach.png --draw-shots-only"
                                 : " --no-render";
    const gametest::GameRun back = gametest::runGame(dir, args);
    ASSERT_EQ(back.status, 0) << back.out;
    EXPECT_EQ(fronttest::programString(fronttest::programLogOfTrace(back.out)),
              "(0,1)(0,2)(6,0)(6,1)(0,0)(2,21)(2,7)(4,5)(2,24)(4,5)(2,12)(5,0)(4,5)")
        << "collected through the growth results, back to the room, a special training played and the room again";
    const size_t special = back.out.find("mcb open id=50505");
    EXPECT_NE(special, std::string::npos) << "the special training's block";
    // after the training, back in the room: the coach's block, and his card showing the new coach
    const size_t coach = back.out.find("mcb open id=5050a", special == std::string::npos ? 0 : special);
    ASSERT_NE(coach, std::string::npos) << "the coach's block after the training";
    EXPECT_NE(back.out.find("idx=6281", coach), std::string::npos) << "the new coach's face for his card";
    // the pictures, for a person to look at
    fs::create_directories(fs::path(GAME_BINARY_DIR) / "shots");
    for (const char* shot : {"journey_run_course.png", "journey_run_members.png", "journey_run_away.png", "journey_run_end.png", "journey_run_results.png",
                             "journey_run_again.png", "journey_run_training.png", "journey_run_special.png", "journey_run_back.png",
                             "journey_run_coach.png"}) {
        std::error_code ec;
        if (gametest::kDrawnRuns) fs::copy_file(dir / shot, fs::path(GAME_BINARY_DIR) / "shots" / shot, fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(dir);
}

// A new save's first visit: the pointer onto the coach (clubroom_pointer_script.txt), his card, the
// change window from it and coach 281 decided (clubroom_coach_script.txt).
TEST(JourneyRun, TheCoachIsChangedFromHisCard) {
    const fs::path dir = gametest::freshDir("scene_journey_run_coach");
    {
        std::ofstream s(dir / "script.txt");
        append(s, "boot_script.txt");
        append(s, "menu_script.txt", 2450);
        append(s, "clubroom_script.txt");
        append(s, "clubroom_pointer_script.txt");
        append(s, "clubroom_coach_script.txt");
    }
    std::string args = "--wide --frames 4700 --input script.txt --trace";
    args += gametest::kDrawnRuns ? " --shot 4330:coach_run_change.png --shot 4690:coach_run_card.png --draw-shots-only"
                                 : " --no-render";
    const gametest::GameRun r = gametest::runGame(dir, args);
    ASSERT_EQ(r.status, 0) << r.out;
    const size_t block = r.out.find("mcb open id=5050a");
    ASSERT_NE(block, std::string::npos) << "the coach's block";
    EXPECT_NE(r.out.find("idx=6281", block), std::string::npos) << "the new coach's face for his card";
    fs::create_directories(fs::path(GAME_BINARY_DIR) / "shots");
    for (const char* shot : {"coach_run_change.png", "coach_run_card.png"}) {
        std::error_code ec;
        if (gametest::kDrawnRuns) fs::copy_file(dir / shot, fs::path(GAME_BINARY_DIR) / "shots" / shot, fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(dir);
}


// Points of a picture in the notebook computer's screen colour, light blue, inside a rectangle.
int screen_blue_points(const fs::path& png, int x0, int y0, int x1, int y1) {
    texfmt::Image img;
    std::string err;
    if (!texfmt::readPng(png.string(), &img, &err)) return -1;
    int n = 0;
    for (int y = y0; y < y1 && y < img.h; y++)
        for (int x = x0; x < x1 && x < img.w; x++) {
            const u32 c = img.at(x, y);
            const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
            n += r >= 80 && r <= 160 && g >= 160 && g <= 220 && b >= 210;
        }
    return n;
}

// A new save's first visit, played on both screens: the pointer onto the coach, his card and the
// person's window from it (C, the card's first key with a Nunchuk). Behind them the room is a
// captured picture; none of its objects (the computer on its desk, the calendar) stands in front
// of it, where the computer's light-blue screen showed near the right edge.
TEST(JourneyRun, NoRoomObjectStandsBeforeTheCoachsCardAndWindow) {
    struct Case {
        const char* shape;
        const char* args;
        const char* pointer;  // the script that brings the pointer onto the coach
        int card, window;     // frames of the card opening and of the window shown
        const char* tail;     // A on the coach, C for his window
    } const cases[] = {
        {"43", "", "", 3170, 3500, "3087 0 A\n3089 0 -\n3130 0 LEFT\n3139 0 UP\n3142 0 -\n3150 0 A\n3152 0 -\n3400 0 C\n3402 0 -\n"},
        {"wide", "--wide", "clubroom_pointer_script.txt", 3980, 4300, "3960 0 A\n3962 0 -\n4210 0 C\n4212 0 -\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const fs::path dir = gametest::freshDir(std::string("scene_coach_window_") + c.shape);
        {
            std::ofstream s(dir / "script.txt");
            append(s, "boot_script.txt");
            append(s, "menu_script.txt", 2450);
            append(s, "clubroom_script.txt");
            if (*c.pointer) append(s, c.pointer);
            s << c.tail;
        }
        const std::string card = std::string("coach_card_") + c.shape + ".png", window = std::string("coach_window_") + c.shape + ".png";
        std::string args = std::string(c.args) + " --frames " + std::to_string(c.window + 1) + " --input script.txt";
        args += gametest::kDrawnRuns ? " --shot " + std::to_string(c.card) + ":" + card + " --shot " + std::to_string(c.window) + ":" + window + " --draw-shots-only"
                                     : " --no-render";
        const gametest::GameRun r = gametest::runGame(dir, args);
        ASSERT_EQ(r.status, 0) << r.out;
        if (gametest::kDrawnRuns) {
            for (const std::string& shot : {card, window}) {
                EXPECT_EQ(screen_blue_points(dir / shot, 480, 100, 640, 260), 0) << shot;
                std::error_code ec;
                fs::create_directories(fs::path(GAME_BINARY_DIR) / "shots");
                fs::copy_file(dir / shot, fs::path(GAME_BINARY_DIR) / "shots" / shot, fs::copy_options::overwrite_existing, ec);
            }
        }
        fs::remove_all(dir);
    }
}

}  // namespace
