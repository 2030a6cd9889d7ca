// The earlier-title bonus question as a player sees it at the first boot: every line of its text
// inside its popup box.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/lib/png_io.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};
Rgb rgb(u32 argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

TEST(BonusPopup, QuestionTextStaysInsideItsBox) {
    // The earlier titles' save folders the boot finds: one, the other, both (a message each).
    const std::vector<std::vector<const char*>> found = {{"41424344"}, {"45464748"}, {"41424344", "45464748"}};
    for (const auto& titles : found) {
        SCOPED_TRACE(titles.size() == 2 ? "both" : titles[0]);
        const fs::path dir = gametest::freshDir("bonus_popup");
        for (const char* t : titles) fs::create_directories(dir / "nand" / "title" / "00010000" / t);
        // Past the boot notice, a yes to the fresh-install question at frame 510; the bonus question
        // follows.
        std::ofstream(dir / "yes.txt") << gametest::kStrapLines << "510 0 A\n520 0 -\n";
        // only the frames just before the picture drawn: the picture of a run drawing every frame
        const gametest::GameRun run = gametest::runGame(dir, "--input yes.txt --frames 640 --draw-shots-only --shot 630:q.png");
        ASSERT_EQ(run.status, 0) << run.out;
        texfmt::Image img;
        std::string why;
        ASSERT_TRUE(texfmt::readPng((dir / "q.png").string(), &img, &why)) << why;
        // The box: the navy pixels' rectangle; the question's cursor bar (orange) lies in it.
        int x0 = img.w, x1 = -1, y0 = img.h, y1 = -1, bar = 0;
        for (int y = 0; y < img.h; y++)
            for (int x = 0; x < img.w; x++) {
                const Rgb c = rgb(img.at(x, y));
                if (c.b > 40 && c.b > c.r + 20 && c.r < 80) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
                bar += c.r > 180 && c.g > 90 && c.g < 170 && c.b < 80;
            }
        ASSERT_GE(x1, 0) << "no popup box in the picture";
        EXPECT_GT(bar, 1000) << "no cursor bar: not the question";
        // Text is bright: nothing bright outside the box (above the first save's help bar, the
        // bottom 40 rows).
        int outside = 0;
        for (int y = 0; y < img.h - 40; y++)
            for (int x = 0; x < img.w; x++) {
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
                const Rgb c = rgb(img.at(x, y));
                outside += c.r > 100 || c.g > 100 || c.b > 100;
            }
        EXPECT_EQ(outside, 0) << "text outside the box " << x0 << "," << y0 << " - " << x1 << "," << y1;
        fs::remove_all(dir);
    }
}

}  // namespace
