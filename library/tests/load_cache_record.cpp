// The game program records the load cache with --record-load-cache: the index carries the
// archives' stamps and the boot block; a disc with the recorded files boots, and one whose
// recorded stamps are stale stops at start-up.
#include <gtest/gtest.h>

#include "library/tests/game_run.h"
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "library/klv_disc.h"
#include "platform/endian.h"
#include "tools/lib/tool_io.h"
#include "platform/testing/test_tree.h"

namespace {

namespace fs = std::filesystem;

int run_game(const std::string& args, const fs::path& dir, std::string* out) {
    gametest::GameRun r = gametest::runGame(dir, "--frames 75 --trace " + args);
    *out += r.out;
    return r.status;
}

TEST(LoadCacheRecord, GameRecordsBootBlockWithStamps) {
    fs::path dir = fs::temp_directory_path() / ("load_cache_record_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "rec");
    std::string out;
    ASSERT_EQ(run_game("--record-load-cache '" + (dir / "rec").string() + "'", dir, &out), 0) << out;

    std::vector<u8> index, blocks;
    ASSERT_TRUE(toolReadFile((dir / "rec/mcb0.bln").string(), index)) << out;
    ASSERT_TRUE(toolReadFile((dir / "rec/mcb1.bln").string(), blocks)) << out;
    const size_t E = KLV_DISC_MCB_ENTRIES;
    ASSERT_EQ(index.size(), 49152u);
    for (int k = 0; k < KLV_DISC_ARC_COUNT; k++) EXPECT_EQ(get_le32(&index[12 * E - 4 - 4 * k]), klv_disc_arc_stamp[k]) << k;
    // The boot block is the first entry; no loader reads inside it yet, so it may hold only the
    // end record, but it always ends with one.
    EXPECT_EQ(get_le32(&index[0]), 0x3F0000u);
    u32 ofs = get_le32(&index[4]), size = get_le32(&index[8]);
    ASSERT_GE(size, 12u);
    ASSERT_LE(size_t(ofs) + size, blocks.size());
    size_t pos = ofs;
    while (get_le32(&blocks[pos]) != 0x7FFFu) {
        pos += 12 + get_le32(&blocks[pos + 8]);
        ASSERT_LT(pos + 12, size_t(ofs) + size + 1);
    }
    EXPECT_EQ(pos + 12, size_t(ofs) + size);

    // A disc made of the archives, the sound archive and the recorded files boots with the cache
    // required.
    fs::create_directories(dir / "disc");
    for (int k = 0; k < KLV_DISC_ARC_COUNT; k++)
        fs::copy_file(fs::path(GAME_BINARY_DIR) / "disc" / klv_disc_arc_name[k], dir / "disc" / klv_disc_arc_name[k]);
    fs::copy_file(fs::path(GAME_BINARY_DIR) / "disc/VelkorWii.brsar", dir / "disc/VelkorWii.brsar");
    fs::copy_file(fs::path(GAME_BINARY_DIR) / "disc/strap.bin", dir / "disc/strap.bin");
    fs::copy_file(dir / "rec/mcb0.bln", dir / "disc/mcb0.bln");
    fs::copy_file(dir / "rec/mcb1.bln", dir / "disc/mcb1.bln");
    out.clear();
    EXPECT_EQ(run_game("--disc '" + (dir / "disc").string() + "'", dir, &out), 0) << out;
    EXPECT_NE(out.find("mcb initialize"), std::string::npos) << out;

    // A stamp of other archives: the recorded index is refused and the run stops.
    put_le32(&index[12 * E - 4 - 4 * 2], klv_disc_arc_stamp[2] + 1);
    ASSERT_TRUE(toolWriteFile((dir / "disc/mcb0.bln").string(), index));
    out.clear();
    EXPECT_EQ(run_game("--disc '" + (dir / "disc").string() + "'", dir, &out), 70) << out;
    EXPECT_NE(out.find("No MCB (init)"), std::string::npos) << out;
    fs::remove_all(dir);
}

} // namespace
