// The command line of `game`: the options of the first build, bad command lines and --help.
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>
#include "platform/host/options.h"
#include "platform/sc/sc.h"
#include "platform/testing/parse_words.h"

namespace {
// Runs option lists through the command-line parser and checks the record it leaves, the exit code
// and message of refused lines, and the frames chosen for drawing. Each list goes through this
// helper into gametest::parseWords, and the results are read back from hostOptions(), one record
// shared by the whole process. Tests that parse in their own process therefore copy the record
// first and assign it back afterwards. Refused lines and --help end the process, so they run
// inside EXPECT_EXIT, whose child process keeps the parser's changes away from the parent.
void parse(std::vector<std::string> words) { gametest::parseWords(std::move(words)); }
} // namespace

TEST(Options, FirstOptionsReachTheRecord) {
    HostOptions saved = hostOptions();
    parse({"--headless", "--frames", "30", "--clock", "2013-05-06 07:08:09", "--trace"});
    // A reference to the live record, not a copy, so the next parse changes what it shows.
    const HostOptions& o = hostOptions();
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 30);
    EXPECT_EQ(o.clock, "2013-05-06 07:08:09");
    EXPECT_TRUE(o.trace);
    EXPECT_TRUE(o.virtualClock);  // headless runs on the virtual clock
    // The date and the time may also come as two words.
    parse({"--clock", "2000-01-01", "00:00:00", "--fast"});
    EXPECT_EQ(hostOptions().clock, "2000-01-01 00:00:00");
    EXPECT_TRUE(hostOptions().fast);
    // --fast asks for the virtual clock too, here with no --headless on the same line.
    EXPECT_TRUE(hostOptions().virtualClock);
    // A leap day; a shot on the last frame played; a language by its code.
    parse({"--clock", "2012-02-29 23:59:59", "--frames", "30", "--shot", "29:last.png", "--lang", "fr"});
    EXPECT_EQ(hostOptions().clock, "2012-02-29 23:59:59");
    ASSERT_FALSE(hostOptions().shots.empty());
    // Frames count from 0, so a run of 30 frames ends with frame 29; the table of bad lines below
    // has 30:x.png refused for the same length.
    EXPECT_EQ(hostOptions().shots.back().frame, 29);
    // The language is read through SCGetLanguage rather than the record. Its number is the place
    // in the order --help prints, counted from 0: ja 0, en 1, de 2, fr 3.
    EXPECT_EQ(SCGetLanguage(), 3);
    // The rasteriser's threads: as asked, else the host's cores up to four.
    parse({"--gx-threads", "3"});
    EXPECT_EQ(hostOptions().gxThreads, 3);
    // The online service: a name or an address, a v6 address whole in brackets.
    for (const char* service : {"127.0.0.1:28910", "localhost:1", "[::1]:28910"}) {
        parse({"--online", service});
        EXPECT_EQ(hostOptions().online, service);
    }
    // An empty line must bring the default back, although the parse before the loop asked for 3
    // threads.
    parse({});
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound: 0
    // gives 1 thread, 2 gives 2 and 16 gives 4.
    EXPECT_EQ(hostOptions().gxThreads, std::clamp(cores, 1, 4));
    hostOptions() = saved;
}

TEST(Options, MatchPadGivesEachControllerItsSideCode) {
    HostOptions saved = hostOptions();
    parse({"--match", "3,4", "--match-pad", "0:side0", "--match-pad", "1:manager0", "--match-pad", "2:side1",
           "--match-pad", "3:coach1"});
    // The index is the controller number before the colon, the value a code for the role after it.
    // The order on the command line plays no part.
    EXPECT_EQ(hostOptions().matchPad[0], 0);
    EXPECT_EQ(hostOptions().matchPad[1], 5);
    EXPECT_EQ(hostOptions().matchPad[2], 1);
    EXPECT_EQ(hostOptions().matchPad[3], 6);
    // Restored before the second parse, so that no assignment from the first line can be mistaken
    // for a result of the second.
    hostOptions() = saved;
    parse({"--match", "3,4", "--match-pad", "3:manager1"});
    EXPECT_EQ(hostOptions().matchPad[3], 7);
    // A controller that no --match-pad names holds -1, which cannot be confused with side0, whose
    // code is 0.
    EXPECT_EQ(hostOptions().matchPad[0], -1);
    hostOptions() = saved;
}

TEST(OptionsDeathTest, MatchPadNamesTheFault) {
    // The controller is one past the last valid number while the role is good, so only the
    // controller can be blamed. The next check turns this round: controller 0 is good and side2 is
    // not a role.
    EXPECT_EXIT(parse({"--match", "3,4", "--match-pad", "4:side0"}), ::testing::ExitedWithCode(2),
                "--match-pad 4:side0: the controller must be 0 to 3");
    EXPECT_EXIT(parse({"--match", "3,4", "--match-pad", "0:side2"}), ::testing::ExitedWithCode(2),
                "--match-pad 0:side2: the role must be side0");
}

TEST(OptionsDeathTest, BadCommandLinesEndWithCodeTwo) {
    // Each row is meant to fail for one reason. The --match-pad rows carry --match so that its
    // absence is not the fault, except the row that tests just that. Dates are checked against the
    // calendar: 2013 has no 29 February and June has no 31st. The shot beyond the last frame
    // appears with --frames before and after it, so the comparison cannot depend on word order.
    const std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"},
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "12x"},
        {"--clock", "2012-13-01 10:00:00"},
        {"--clock", "1999-12-31 23:59:59"},
        {"--clock", "2012-01-01 24:00:00"},
        {"--clock", "2012-01-01 10:00:00 extra"},
        {"--clock", "2013-02-29 10:00:00"},
        {"--clock", "2012-06-31 10:00:00"},
        {"--lang", "jp"},
        {"--lang", ""},
        {"--frames", "30", "--shot", "30:x.png"},
        {"--shot", "31:x.png", "--frames", "30"},
        {"--gx-threads", "0"},
        {"--gx-threads", "9"},
        {"--gx-threads", "two"},
        {"--match", "3,4", "--match-pad", "4:side0"},
        {"--match", "3,4", "--match-pad", "0:side2"},
        {"--match", "3,4", "--match-pad", "0"},
        {"--match", "3,4", "--match-pad", "-1:side1"},
        {"--match-pad", "0:side0"},
        {"--online", "[::1"},
        {"--online", "[::1:28910"},
        {"--online", "[::1]x:28910"},
        {"--online", "::1:28910"},
        {"--online", "host]:28910"},
        {"--online", "127.0.0.1"},
        {"--online", "127.0.0.1:0"},
        {"--draw-log-after", "x:mchg start"},
        {"--draw-log-after", "5"},
        {"--draw-log-after", "5:"},
        {"--draw-log-after", "-1:mchg start"},
    };
    for (const auto& words : bad) {
        std::string shown;
        for (const std::string& w : words) shown += w + " ";
        // The words are joined into one string because the row would otherwise be unknown when a
        // check fails. The common text "see --help" is all that is matched here; exact reasons are
        // matched in the other death tests.
        EXPECT_EXIT(parse(words), ::testing::ExitedWithCode(2), "see --help") << shown;
    }
}

// Options the run cannot honour, each refused with its reason before anything runs.
TEST(OptionsDeathTest, UnusableCombinationsSayWhy) {
    // The expected text is used as a regular expression searched for in the child's stderr, so a
    // part of the message is enough. Repeating a controller is refused even with the same role, as
    // the coach0 row shows, and --shots-every takes two words, a number and a folder.
    const struct {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"--seed", "7"}, "--seed needs --match"},
        {{"--state-hash", "h.txt"}, "--state-hash needs --match"},
        {{"--match", "3,4", "--match-pad", "0:side0", "--match-pad", "0:side1"}, "--match-pad 0:side1: controller 0 is given twice"},
        {{"--match", "3,4", "--match-pad", "3:coach0", "--match-pad", "3:coach0"}, "controller 3 is given twice"},
        {{"--shot", "5:x.png", "--no-render"}, "--shot cannot be taken with --no-render"},
        {{"--no-render", "--shots-every", "10", "shots"}, "--shots-every cannot be taken with --no-render"},
        {{"--draw-shots-only"}, "--draw-shots-only needs --shot"},
        {{"--draw-shots-only", "--shot", "5:x.png", "--shots-every", "10", "shots"}, "--draw-shots-only needs --shot"},
        {{"--audio-out", "no_such_folder/a.wav"}, "--audio-out no_such_folder/a.wav: cannot write this file"},
        {{"--audio-out", "."}, "--audio-out .: cannot write this file"},
        {{"--sound-log", "no_such_folder/s.txt"}, "--sound-log no_such_folder/s.txt: cannot write this file"},
        {{"--match", "3,4", "--state-hash", "no_such_folder/h.txt"}, "--state-hash no_such_folder/h.txt: cannot write"},
        {{"--shots-every", "10", "no_such_folder/shots"}, "--shots-every 10 no_such_folder/shots: cannot write into the folder"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& w : c.words) shown += w + " ";
        EXPECT_EXIT(parse(c.words), ::testing::ExitedWithCode(2), c.says) << shown;
    }
    // With their match, and each controller once, they are taken.
    HostOptions saved = hostOptions();
    // Two controllers may share side0: a repeat is judged by controller, not by role.
    parse({"--match", "3,4", "--seed", "7", "--state-hash", "h.txt", "--match-pad", "0:side0", "--match-pad", "1:side0"});
    EXPECT_TRUE(hostOptions().seedGiven);
    EXPECT_EQ(hostOptions().stateHash, "h.txt");
    hostOptions() = saved;
}

// --draw-shots-only draws each screenshot's frame and the four before it, nothing else.
TEST(Options, DrawShotsOnlyDrawsTheFramesBeforeEachShot) {
    HostOptions saved = hostOptions();
    parse({"--frames", "300", "--draw-shots-only", "--shot", "100:a.png", "--shot", "200:b.png"});
    // The cases sit on both edges of each window. A shot at 100 draws 96 to 100, so 95 and 101 are
    // skipped; the shot at 200 does the same with 196 to 200.
    const struct { int frame; bool drawn; } cases[] = {
        {0, false}, {95, false}, {96, true}, {100, true}, {101, false}, {195, false}, {196, true}, {200, true}, {201, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hostDrawsFrame(c.frame), c.drawn) << c.frame;
    hostOptions() = saved;
    parse({"--frames", "300"});
    // Without --draw-shots-only, frame 0 is drawn even though no shot is near it; --no-render
    // below turns the same frame off.
    EXPECT_TRUE(hostDrawsFrame(0));
    hostOptions() = saved;
    parse({"--frames", "300", "--no-render"});
    EXPECT_FALSE(hostDrawsFrame(0));
    hostOptions() = saved;
}

// The pattern fixes the order of the listed parts, with .* spanning whatever stands between them
// and a single dot standing for the separator between language codes. Asking for help is no error,
// hence code 0 instead of 2.
TEST(OptionsDeathTest, HelpListsTheOptionsAndEndsWithCodeZero) {
    // The list goes to stdout; the child sends it to stderr, where the death test reads.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            parse({"--help"});
        },
        ::testing::ExitedWithCode(0),
        "usage: game.*--headless.*--frames N.*--lang ja.en.de.fr.es.it.nl.zh-hans.zh-hant.ko.*--clock.*--fast.*"
        "--trace.*--gx-threads N.*--help.*playing online.*game-service --dir DIR.*game --online HOST:PORT --online-match A"
        ".*74  an output asked for");
}
