// The game program refuses a command line it cannot honour before its first frame, with exit
// code 2 and a message that names the problem; a disc that lacks one archive stops the boot with
// the file and the disc folder named, once, on standard error; a missing sound archive or a stadium
// octree the reader cannot use stops the game as damaged data (exit 70).
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <filesystem>
#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "platform/endian.h"
#include "tools/lib/arc_build.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
}

struct Refused {
    std::string args;
    const char* says;
};

// Each command line ends with exit code 2 and its message before the first frame, echoing no raw byte.
void expectRefused(const fs::path& dir, const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
        // A frame count of its own, or one that ends a run the case would not end.
        const std::string frames = c.args.find("--frames") == std::string::npos ? "--frames 20 " : "";
        const gametest::GameRun run = gametest::runGame(dir, "--trace-pads " + frames + c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_EQ(run.out.find("pads "), std::string::npos) << c.args << ": a frame was played";
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << c.args << ": a raw byte was echoed";
    }
}

TEST(GameCommandLine, RefusedBeforeTheFirstFrame) {
    const fs::path dir = gametest::freshDir("game_command_line");
    fs::create_directories(dir / "empty_disc");
    fs::create_directories(dir / "a_folder");
    std::ofstream(dir / "not_a_folder") << "x";
    const std::vector<Refused> cases = {
        {"--disc no_such_disc", "--disc no_such_disc: no such folder"},
        {"--disc empty_disc", "--disc empty_disc holds none of the game's archives (GRP.BIN,"},
        {"--input a_folder", "--input a_folder: is a folder"},
        {"--shot 3:no_such_folder/x.png", "cannot write into the folder no_such_folder"},
        {"--shot 3:not_a_folder/x.png", "cannot write into the folder not_a_folder"},
        {"--frames 10 --shot 10:x.png", "the run plays frames 0 to 9 (--frames 10)"},
        {"--shot 10:x.png --frames 5", "the run plays frames 0 to 4"},
        {"--clock '2013-02-29 10:00:00'", "--clock needs a real date"},
        {"--clock '2012-04-31 10:00:00'", "--clock needs a real date"},
        {"--lang xx", "--lang needs one of ja|en|"},
        {"--fault dvd.status=4294967296", "the value must be a 32-bit signed number"},
        {"--fault dvd.status=4x2147483648", "the count after x must be 1 to 2147483647"},
        {"--fault dvd.status=4@frame2147483648", "the frame after @frame must be 0 to 2147483647"},
        {"--seed 7", "--seed needs --match"},
        {"--state-hash h.txt", "--state-hash needs --match"},
        {"--match 3,4 --match-pad 0:side0 --match-pad 0:coach1", "--match-pad 0:coach1: controller 0 is given twice"},
        {"--shot 5:x.png --no-render", "--shot cannot be taken with --no-render"},
        {"--shots-every 5 shots --no-render", "--shots-every cannot be taken with --no-render"},
        // Folders that cannot be made: under a file, and where no folder can be made at all (the
        // first is refused as the command line is read, the second when the run makes it).
        {"--shots-every 5 not_a_folder/shots", "--shots-every 5 not_a_folder/shots: cannot write into the folder"},
        {"--shots-every 5 /proc/shots", "--shots-every 5 /proc/shots: cannot"},
        {"--audio-out no_such_folder/a.wav", "--audio-out no_such_folder/a.wav: cannot write this file"},
        {"--input long.txt", "game: --input long.txt: input script line 2: longer than 4096 characters"},
        {"--input /dev/zero", "game: --input /dev/zero: input script line 1: longer than 4096 characters"},
    };
    std::ofstream(dir / "long.txt") << "0 0 A\n0 0 - # " << std::string(5000, 'x') << "\n";
    expectRefused(dir, cases);
    // Accepted: a leap day, every language of the list.
    const gametest::GameRun ok = gametest::runGame(dir, "--clock '2012-02-29 23:59:59' --lang zh-hant --frames 1");
    EXPECT_EQ(ok.status, 0) << ok.out;
    fs::remove_all(dir);
}

// Words that are no script, options that cannot go together or twice, and what to type instead;
// output folders given with a trailing slash are made; without a home the save folder is asked for.
TEST(GameCommandLine, RefusedCombinationsSayWhatToType) {
    const fs::path dir = gametest::freshDir("game_command_words");
    std::ofstream(dir / "not_a_folder") << "x";
    std::ofstream(dir / "noise.bin") << "\x1b[2J\x07\xff 0 A\n";
    expectRefused(dir, {
        // Random bytes stop at their first line, shown without the bytes themselves.
        {"--input noise.bin", "game: --input noise.bin: input script line 1: bad frame '\\x1B[2J\\x07\\xFF'"},
        {"--input /dev/urandom", "game: --input /dev/urandom: input script line "},
        // Options that cannot go together, or twice, or with words after their value.
        {"--model-view --match 3,4", "--model-view cannot be taken with --match"},
        {"--match-shootout", "--match-shootout needs --match"},
        {"--remote '0:classic extra'", "--remote needs N:core|nunchuk|classic"},
        {"--remote 1:core --remote 1:classic", "--remote: channel 1 is given twice"},
        {"--tv pal --tv ntsc", "--tv is given twice"},
        {"--wide --wide", "--wide is given twice"},
        // What to type instead.
        {"-h", "unknown option -h: type game --help for the options"},
        {"--tv=pal", "unknown option --tv=pal: give the value as the next word, --tv pal"},
        {"--tv", "--tv needs an argument: --tv ntsc|pal|eurgb60"},
        {"--record-load-cache not_a_folder", "--record-load-cache not_a_folder: cannot write into the folder"},
        {"--record-load-cache not_a_folder/rec", "--record-load-cache not_a_folder/rec: cannot write into the folder"},
        {"--record-load-cache /proc/rec/", "--record-load-cache /proc/rec: cannot make the folder"},
    });
    // Output folders given with a trailing slash, made when missing.
    const gametest::GameRun folders =
        gametest::runGame(dir, "--frames 21 --shots-every 10 shots/ --record-load-cache rec/ --remote 0:core --remote 1:classic");
    EXPECT_EQ(folders.status, 0) << folders.out;
    EXPECT_TRUE(fs::exists(dir / "shots" / "frame000020.png"));
    EXPECT_TRUE(fs::is_directory(dir / "rec"));
    // Without a home folder the save folder has no default: it is asked for, nothing is written here.
    const std::string cmd = "cd '" + dir.string() + "' && env -u HOME -u XDG_DATA_HOME '" + GAME_BINARY_DIR +
                            "/game' --headless --frames 1 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string homeless;
    for (char buf[512]; std::fgets(buf, sizeof buf, p);) homeless += buf;
    const int st = pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << homeless;
    EXPECT_NE(homeless.find("game: neither HOME nor XDG_DATA_HOME is set: give the save folder with --save DIR"),
              std::string::npos) << homeless;
    EXPECT_FALSE(fs::exists(dir / ".local"));
    fs::remove_all(dir);
}

// Every option's text starts in one column: on the option's line, or on the next when the option
// with its argument is too long for the column.
TEST(GameCommandLine, HelpColumnsLineUp) {
    const fs::path dir = gametest::freshDir("game_help");
    const gametest::GameRun help = gametest::runGame(dir, "--help");
    ASSERT_EQ(help.status, 0) << help.out;
    std::istringstream in(help.out.substr(help.out.find("options:\n") + 9, help.out.find("\nexit codes:") - help.out.find("options:\n") - 9));
    size_t column = 0;
    int options = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line[0] != ' ') break;  // the next section's heading
        ASSERT_GE(line.size(), 3u) << line;
        const bool option = line.compare(0, 4, "  --") == 0;
        size_t at = line.find_first_not_of(' ', option ? line.find("  ", 2) : 0);
        if (option && line.find("  ", 2) == std::string::npos) continue;  // its text on the next line
        options += option ? 1 : 0;
        if (column == 0) column = at;
        EXPECT_EQ(at, column) << line;
    }
    EXPECT_GT(options, 30);
    fs::remove_all(dir);
}

// A team id outside the sample table names the ids there are.
TEST(GameCommandLine, BadTeamNamesTheTeams) {
    const fs::path dir = gametest::freshDir("game_bad_team");
    const gametest::GameRun run = gametest::runGame(dir, "--match 0,4 --no-render");
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("game: --match: team 0 (side 0) is not in the team table; the teams are 1 to "),
              std::string::npos) << run.out;
    fs::remove_all(dir);
}

// Standard output that cannot take what the run prints fails it (74), said on standard error; a
// named pipe nobody reads is refused at once, not waited on.
TEST(GameCommandLine, StandardOutputAndPipesThatCannotBeWritten) {
    const fs::path dir = gametest::freshDir("game_stdout");
    const gametest::GameRun help = gametest::runGame(dir, "--help", "2>&1 >/dev/full");
    EXPECT_EQ(help.status, 74) << help.out;
    EXPECT_NE(help.out.find("game: standard output cannot be written (No space left on device)"), std::string::npos) << help.out;
    const gametest::GameRun run = gametest::runGame(dir, "--frames 2 --trace-pads", "2>&1 >/dev/full");
    EXPECT_EQ(run.status, 74) << run.out;
    EXPECT_NE(run.out.find("game: standard output cannot be written"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exit: an output could not be written (74)"), std::string::npos) << run.out;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    const gametest::GameRun pipe = gametest::runGame(dir, "--frames 30 --sound-log pipe");
    EXPECT_EQ(pipe.status, 2) << pipe.out;
    EXPECT_NE(pipe.out.find("game: --sound-log pipe: cannot be written (a named pipe that nobody reads)"), std::string::npos)
        << pipe.out;
    fs::remove_all(dir);
}

// A disc archive whose packed data is damaged stops the boot as damaged data (70), naming the
// archive and the place the broken stream was read from.
TEST(GameCommandLine, DamagedArchiveNamesTheFile) {
    const fs::path dir = gametest::freshDir("game_damaged_archive");
    fs::create_directories(dir / "disc");
    // The disc keeps no link that leads out of it: the other files are linked hard where they can be.
    for (const auto& e : fs::directory_iterator(fs::path(GAME_BINARY_DIR) / "disc")) {
        const fs::path to = dir / "disc" / e.path().filename();
        std::error_code ec;
        if (e.path().filename() == "UI.BIN" || e.is_directory()) fs::copy(e.path(), to, fs::copy_options::recursive);
        else if (fs::create_hard_link(e.path(), to, ec); ec) fs::copy_file(e.path(), to);
    }
    {
        // Everything after the archive's index zeroed: no entry is packed data any more.
        std::fstream f(dir / "disc/UI.BIN", std::ios::in | std::ios::out | std::ios::binary);
        const std::string zeros(fs::file_size(dir / "disc/UI.BIN") - KLV_ARC_INDEX_BYTES, '\0');
        f.seekp(KLV_ARC_INDEX_BYTES);
        f.write(zeros.data(), std::streamsize(zeros.size()));
    }
    const gametest::GameRun run = gametest::runGame(dir, "--disc disc --frames 300");
    EXPECT_EQ(run.status, 70) << run.out;
    EXPECT_NE(run.out.find("no header\nin UI.BIN at 0x"), std::string::npos) << run.out;
    fs::remove_all(dir);
}

// An output asked for that cannot be written fails the run (exit 74) with the option and the
// reason, at the first write that fails or at its closing; nothing is reported as written.
TEST(GameCommandLine, OutputThatCannotBeWrittenFailsTheRun) {
    const fs::path dir = gametest::freshDir("game_output_fails");
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"--frames 30 --audio-out /dev/full", "game: --audio-out /dev/full: cannot be written (No space left on device)"},
        {"--frames 30 --shot 10:/dev/full", "game: --shot 10:/dev/full: cannot be written (No space left on device)"},
        {"--match 3,4 --seed 7 --no-render --state-hash /dev/full",
         "game: --state-hash /dev/full: cannot be written (No space left on device)"},
        {"--match 3,4 --seed 7 --no-render --frames 600 --sound-log /dev/full",
         "game: --sound-log /dev/full: cannot be written (No space left on device)"},
        {"--frames 75 --record-load-cache rec", "game: --record-load-cache rec: rec/mcb0.bln cannot be written (No space left"},
    };
    // A recording whose files open but take no bytes.
    fs::create_directories(dir / "rec");
    fs::create_symlink("/dev/full", dir / "rec" / "mcb0.bln");
    fs::create_symlink("/dev/full", dir / "rec" / "mcb1.bln");
    for (const Case& c : cases) {
        const gametest::GameRun run = gametest::runGame(dir, c.args);
        EXPECT_EQ(run.status, 74) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find("exit: an output could not be written (74)"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("audio: "), std::string::npos) << c.args << ": reported as written\n" << run.out;
        EXPECT_EQ(run.out.find("result: "), std::string::npos) << c.args << ": played on\n" << run.out;
    }
    // The same outputs into files that can be written: the run ends as asked.
    const gametest::GameRun ok = gametest::runGame(dir, "--frames 30 --audio-out a.wav --shot 10:s.png --shots-every 10 shots");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("audio: "), std::string::npos) << ok.out;
    EXPECT_TRUE(fs::exists(dir / "s.png"));
    EXPECT_TRUE(fs::exists(dir / "shots" / "frame000020.png"));
    EXPECT_FALSE(fs::exists(dir / "shots" / "frame000030.png")) << "a shot of the frame after the last";
    fs::remove_all(dir);
}

TEST(GameCommandLine, MissingArchiveNamesTheFileAndTheDiscOnce) {
    const fs::path dir = gametest::freshDir("game_missing_archive");
    fs::create_directories(dir / "disc");
    for (const char* name : klv_disc_arc_name)
        if (std::string(name) != "UI.BIN") fs::copy_file(fs::path(GAME_BINARY_DIR) / "disc" / name, dir / "disc" / name);
    fs::copy_file(fs::path(GAME_BINARY_DIR) / "disc/strap.bin", dir / "disc/strap.bin");  // the boot notice comes first
    const gametest::GameRun out = gametest::runGame(dir, "--disc disc --frames 100", "2>/dev/null");
    const gametest::GameRun all = gametest::runGame(dir, "--disc disc --frames 100");
    const std::string real = fs::canonical(dir / "disc").string();
    EXPECT_EQ(all.status, 70) << all.out;
    EXPECT_EQ(count(all.out, "File not found : /UI.BIN"), 1u) << all.out;
    EXPECT_NE(all.out.find("The disc in the folder " + real + " has no archive UI.BIN."), std::string::npos) << all.out;
    EXPECT_EQ(out.out.find("UI.BIN"), std::string::npos) << "the message goes to standard error only:\n" << out.out;
    fs::remove_all(dir);
}

// The sound archive a match needs: a disc without it stops the boot as a damaged copy does (exit
// 70, the same message), never plays on in silence with another match.
TEST(GameCommandLine, MissingSoundArchiveStopsAsADamagedOneDoes) {
    const fs::path dir = gametest::freshDir("game_missing_sound");
    std::string said[2];
    for (int k = 0; k < 2; k++) {
        fs::remove_all(dir / "disc");
        fs::copy(fs::path(GAME_BINARY_DIR) / "disc", dir / "disc", fs::copy_options::recursive);
        if (k == 0) {
            fs::remove(dir / "disc/VelkorWii.brsar");
        } else {
            fs::resize_file(dir / "disc/VelkorWii.brsar", 40);
        }
        const gametest::GameRun run = gametest::runGame(dir, "--disc disc --frames 100");
        EXPECT_EQ(run.status, 70) << run.out;
        const size_t at = run.out.find("failed SndArchive.Open");
        EXPECT_NE(at, std::string::npos) << run.out;
        if (at != std::string::npos) said[k] = run.out.substr(at, run.out.find('\n', at) - at);
    }
    EXPECT_EQ(said[0], said[1]);
    fs::remove_all(dir);
}

// The stadium's collision octree (GRP label 6): an empty, random, cut or flipped block stops the
// match as damaged disc data (exit 70, "octree block broken"), never plays on without collision.
TEST(GameCommandLine, StadiumOctreeTheReaderCannotUseStopsTheMatch) {
    const fs::path dir = gametest::freshDir("game_bad_octree");
    std::vector<u8> arc;
    ASSERT_TRUE(toolReadFile((fs::path(GAME_BINARY_DIR) / "disc/GRP.BIN").string(), arc));
    std::vector<std::vector<u8>> files;
    for (u32 i = 1; i <= get_le32(arc.data()) && i <= KLV_ARC_INDEX_MAX; i++) {
        const KLV_ARC_ENTRY e = klvFileIndexEntry(0, arc.data(), int(i));
        files.emplace_back(arc.begin() + e.offset, arc.begin() + e.offset + e.size);
    }
    ASSERT_GE(files.size(), 6u);
    std::vector<u8> oct(klvUnpackGetSize(files[5].data(), u32(files[5].size())));
    klvUnpack(files[5].data(), oct.data(), u32(files[5].size()), u32(oct.size()));
    std::vector<u8> random(4096);
    for (size_t i = 0; i < random.size(); i++) random[i] = u8(i * 2654435761u >> 13);
    std::vector<u8> flipped = oct;
    for (size_t i = 0; i < flipped.size(); i += 4) std::reverse(flipped.begin() + long(i), flipped.begin() + long(std::min(i + 4, flipped.size())));
    const struct {
        const char* what;
        std::vector<u8> block;
    } cases[] = {
        {"empty", {}},
        {"random", random},
        {"cut in half", std::vector<u8>(oct.begin(), oct.begin() + long(oct.size() / 2))},
        {"byte-flipped", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "disc");
        fs::copy(fs::path(GAME_BINARY_DIR) / "disc", dir / "disc", fs::copy_options::recursive);
        std::vector<std::vector<u8>> bad = files;
        bad[5] = klvPack(c.block.data(), c.block.size());
        std::vector<u8> out;
        std::string err;
        ASSERT_TRUE(arcBuild(bad, out, &err)) << err;
        ASSERT_TRUE(toolWriteFile((dir / "disc/GRP.BIN").string(), out));
        const gametest::GameRun run = gametest::runGame(dir, "--disc disc --no-render --match 3,4 --frames 600");
        EXPECT_EQ(run.status, 70) << run.out;
        EXPECT_NE(run.out.find("octree block broken"), std::string::npos) << run.out;
    }
    fs::remove_all(dir);
}

}  // namespace
