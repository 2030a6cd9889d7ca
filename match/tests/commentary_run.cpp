// The commentary as a listener hears it: the built game plays a computer match headless with
// --audio-out and --sound-log; the log says where each commentary line started and ended, the
// recording says it was heard there. Lines start with the match and keep coming, one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "library/tests/game_run.h"

namespace {

constexpr long kRate = 32000;  // output frames a second

struct Line {
    std::string label;
    long start = 0, end = -1;  // output frames; end -1: still sounding when the run ended
};

struct Recording {
    std::vector<short> left;
    // Root mean square of the left channel over [a, b).
    double rms(long a, long b) const {
        a = std::max(a, 0L), b = std::min(b, long(left.size()));
        double s = 0;
        for (long i = a; i < b; i++) s += double(left[size_t(i)]) * left[size_t(i)];
        return b > a ? std::sqrt(s / double(b - a)) : 0.0;
    }
};

Recording readWav(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<unsigned char> v((std::istreambuf_iterator<char>(f)), {});
    Recording r;
    for (size_t o = 44; o + 3 < v.size(); o += 4) r.left.push_back(short(v[o] | v[o + 1] << 8));
    return r;
}

TEST(CommentaryRun, TheLinesAreHeardWhereTheGameSpokeThem) {
    const auto dir = gametest::freshDir("commentary_run");
    const gametest::GameRun run =
        gametest::runGame(dir, "--match 3,4 --seed 7 --frames 2400 --no-render --audio-out m.wav --sound-log m.txt");
    ASSERT_EQ(run.status, 0) << run.out;

    // The log: "FRAME OP LABEL"; commentary lines are BRD_nnn, music BGM_nn.
    std::ifstream log(dir / "m.txt");
    std::vector<Line> lines;
    long music = -1;
    bool overlap = false;
    for (std::string text; std::getline(log, text);) {
        std::istringstream in(text);
        long at = 0;
        std::string op, label;
        ASSERT_TRUE(in >> at >> op >> label) << text;
        if (label.rfind("BGM_", 0) == 0 && op == "S" && music < 0) music = at;
        if (label.rfind("BRD_", 0) != 0) continue;
        if (op == "S") {
            if (!lines.empty() && lines.back().end < 0) overlap = true;
            lines.push_back({label, at});
        } else if (!lines.empty() && lines.back().end < 0) {
            lines.back().end = at;  // ended, or cut off by a stop
        }
    }
    ASSERT_GE(lines.size(), 5u) << "a commentated minute";
    EXPECT_FALSE(overlap) << "one line at a time";
    ASSERT_GE(music, 0) << "the match's music";
    // The opening remark comes with the match's start (its music), within a second.
    EXPECT_GE(lines[0].start, music);
    EXPECT_LT(lines[0].start - music, kRate);
    // While the match plays a silence remark follows at most 600 frames after the last line ends:
    // no gap between lines reaches 25 seconds.
    for (size_t k = 1; k < lines.size(); k++)
        EXPECT_LT(lines[k].start - lines[k - 1].end, 25 * kRate) << lines[k].label << " at " << lines[k].start;

    // The recording: each line's stretch stands well above what sounds outside the lines.
    const Recording wav = readWav(dir / "m.wav");
    ASSERT_GT(long(wav.left.size()), lines.back().start);
    double outside = 0;
    long outsideFrames = 0;
    for (size_t k = 0; k + 1 < lines.size(); k++) {
        const long a = lines[k].end, b = lines[k + 1].start;
        if (b <= a) continue;
        const double r = wav.rms(a, b);
        outside += r * r * double(b - a);
        outsideFrames += b - a;
    }
    ASSERT_GT(outsideFrames, 10 * kRate);
    const double quiet = std::sqrt(outside / double(outsideFrames));
    for (const Line& l : lines) {
        if (l.end < 0) continue;
        EXPECT_GT(wav.rms(l.start, l.end), 1.6 * quiet) << l.label << " at " << l.start << " (outside the lines " << quiet << ")";
    }
}

}  // namespace
