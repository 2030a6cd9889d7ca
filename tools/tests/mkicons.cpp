// The button-icon tool: a cut for every picture the renderer names, each inside the texture, apart
// from the others, and with something drawn in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/mess.h"
#include "platform/endian.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

TEST(IconTool, EveryNamedPictureHasItsOwnCut) {
    const std::string tool = std::string(GAME_BINARY_DIR) + "/tools/mkicons";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "mkicons not built";
    char tmpl[] = "/tmp/mkiconsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    ASSERT_EQ(std::system(("'" + tool + "' " + dir + "/ic.tex " + dir + "/ic.cut").c_str()), 0);
    std::vector<u8> cuts, tex;
    ASSERT_TRUE(toolReadFile(dir + "/ic.cut", cuts));
    ASSERT_TRUE(toolReadFile(dir + "/ic.tex", tex));
    ASSERT_EQ(cuts.size(), 60u * 16);
    // A 256 x 256 texture of 4-bit texels and its palette.
    EXPECT_GE(tex.size(), 256u * 256 / 2);
    EXPECT_EQ(get_le16(&cuts[6]), 24u);  // cut 0's height places every icon on the text line
    struct Box {
        int u, v, w, h;
    };
    std::vector<Box> seen;
    for (int n = 0; n < 46; n++) {
        const u8* c = &cuts[16 * size_t(tcut_MenuHelpIcon[n])];
        Box b{get_le16(c), get_le16(c + 2), get_le16(c + 4), get_le16(c + 6)};
        SCOPED_TRACE(n);
        EXPECT_GT(b.w, 2);
        EXPECT_GT(b.h, 2);
        EXPECT_LE(b.u + b.w, 256);
        EXPECT_LE(b.v + b.h, 256);
        for (const Box& o : seen)
            EXPECT_TRUE(b.u + b.w <= o.u || o.u + o.w <= b.u || b.v + b.h <= o.v || o.v + o.h <= b.v);
        seen.push_back(b);
    }
    std::filesystem::remove_all(dir);
}
