// The texture-list source: what it refuses (by file and line) and the container it makes.
#include <gtest/gtest.h>

#include "app/file.h"
#include "app/file_res.h"
#include "app/work.h"
#include "library/wii_memory.h"
#include "platform/endian.h"
#include "platform/os/os.h"
#include "tools/lib/texlist_build.h"

namespace {

TEST(TexList, SourceRules) {
    const std::pair<const char*, const char*> bad[] = {
        {"1 30016\n", "t.txt:1: the first line must be sets N"},
        {"sets 10\nsets 11\n", "t.txt:2: a second sets line"},
        {"sets 10\n10 30016\n", "t.txt:2: set 10 outside 0..9"},
        {"sets 10\n-1 30016\n", "t.txt:2: set -1 outside"},
        {"sets 10\n3 30016\n3 30017\n", "t.txt:3: set 3 listed twice"},
        {"sets 10\n3\n", "t.txt:2: set 3 without labels"},
        {"sets 10\n3 50000\n", "t.txt:2: label 50000 outside 1..49999"},
        {"sets 10\n3 0\n", "t.txt:2: label 0 outside"},
        {"sets 10\n3 3x\n", "t.txt:2: label 3x outside"},
        {"# nothing\n", "t.txt:1: no sets line"},
    };
    for (const auto& [src, want] : bad) {
        TexListTable t;
        std::string err;
        EXPECT_FALSE(texlistParse(src, "t.txt", &t, &err)) << src;
        EXPECT_NE(err.find(want), std::string::npos) << src << " -> " << err;
    }
    std::string many = "sets 2\n1";
    // 66 labels, one more than a set may hold.
    for (int i = 0; i < 66; i++) many += " 30001";
    TexListTable t;
    std::string err;
    EXPECT_FALSE(texlistParse(many, "t.txt", &t, &err));
    EXPECT_NE(err.find("more than 65 labels"), std::string::npos) << err;
}

TEST(TexList, ContainerReadsBackInTheGame) {
    OSInit();
    static bool heaps = klvInitMem() != 0;
    ASSERT_TRUE(heaps);
    TexListTable t;
    std::string err;
    // The sets are given out of order, with gaps and trailing comments, so the container must
    // place them by number.
    ASSERT_TRUE(texlistParse("sets 5  # five sets\n4 32789 30016 # last\n1 30001\n", "t.txt", &t, &err)) << err;
    std::vector<u8> dc = texlistBuild(t, &err);
    ASSERT_FALSE(dc.empty()) << err;
    // The container is relocated before it is handed to TEXListSet, as the lists are then read in
    // place.
    DCReloc(dc.data(), u32(dc.size()), 40105);
    TEXListSet(dc.data(), u32(dc.size()));
    EXPECT_EQ(app_wk.texlist_num, 5);
    // Sets 0, 2 and 3 were not listed and must come back as empty lists.
    const std::vector<std::vector<s32>> want = {{}, {30001}, {}, {}, {32789, 30016}};
    for (int i = 0; i < 5; i++) {
        std::vector<s32> got;
        // A list ends at a zero, which is why the source rules refuse 0 as a label.
        for (const be<s32>* l = TEXListGet(i); *l != 0; l++) got.push_back(*l);
        EXPECT_EQ(got, want[size_t(i)]) << i;
    }
    // The container's bytes are freed when the test returns, so the game's table is cleared and
    // cannot be used after that.
    app_wk.texlist_tbl = nullptr;
    app_wk.texlist_num = 0;
}

}  // namespace
