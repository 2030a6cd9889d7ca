// The save task in the booted game: an empty flash creates the file and banner after "yes", the
// next boot loads them, damaged files take the broken-file path, injected faults are survived or
// reported with their popups.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "library/tests/game_run.h"
#include "platform/endian.h"

namespace fs = std::filesystem;

namespace {

const char kHome[] = "nand/title/00010000/47414d45/data";

class SaveBoot : public testing::Test {
protected:
    void SetUp() override {
        dir = gametest::freshDir(std::string("savetask_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::ofstream(dir / "yes.txt") << "0 0 - ext nunchuk\n430 0 A\n432 0 -\n470 0 A\n472 0 -\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    gametest::GameRun boot(const std::string& args) { return gametest::runGame(dir, "--trace " + args); }
    fs::path save() const { return dir / kHome / "savedata.bin"; }
    fs::path banner() const { return dir / kHome / "banner.bin"; }
    std::vector<char> read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(f), {});
    }
    void write(const fs::path& p, const std::vector<char>& b) {
        std::ofstream(p, std::ios::binary).write(b.data(), std::streamsize(b.size()));
    }
    // Creates the files by answering yes on an empty flash.
    void create(const std::string& extra = "") {
        gametest::GameRun r = boot("--frames 650 --input yes.txt " + extra);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_NE(r.out.find("savetask: popup 1\n"), std::string::npos) << r.out;  // the create question
        ASSERT_NE(r.out.find("savetask: saved\n"), std::string::npos) << r.out;
        ASSERT_EQ(fs::file_size(save()), 1718976u);
        ASSERT_EQ(fs::file_size(banner()), 61600u);
    }
    fs::path dir;
};

TEST_F(SaveBoot, EmptyFlashCreatesTheFilesAndTheNextBootLoadsThem) {
    create();
    std::vector<char> img = read(save());
    EXPECT_EQ(get_be32(img.data()), 0x27u);
    EXPECT_EQ(get_be32(img.data() + 4), 9608u);
    std::vector<char> ban = read(banner());
    EXPECT_EQ(std::string(ban.data(), 4), "WIBN");

    gametest::GameRun r = boot("--frames 450");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("savetask: loaded\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("savetask: popup 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--- mchg start H:2 L:7 ---"), std::string::npos) << r.out;

    // a user in slot 0 becomes current
    be<u32> marker(0x48), length(0x68540);
    std::memcpy(img.data() + 9616, &marker, 4);
    std::memcpy(img.data() + 9620, &length, 4);
    write(save(), img);
    r = boot("--frames 450");
    EXPECT_NE(r.out.find("savetask: slot 0 current\n"), std::string::npos) << r.out;
}

TEST_F(SaveBoot, DamagedFilesTakeTheBrokenPath) {
    create();
    const std::vector<char> img = read(save()), ban = read(banner());
    struct Case {
        const char* what;
        size_t at;      // byte of the save file to change; -1: cut the banner short
        char value;
    } cases[] = {
        {"banner of 61,599 bytes", size_t(-1), 0},
        {"version word", 3, 0x28},
        {"slot marker", 9616 + 3, 0x47},
        {"current slot", 12, 9},
    };
    for (const Case& c : cases) {
        std::vector<char> s = img, b = ban;
        if (c.at == size_t(-1)) b.pop_back();
        else s[c.at] = c.value;
        write(save(), s);
        write(banner(), b);
        gametest::GameRun r = boot("--frames 450");
        EXPECT_NE(r.out.find("savetask: popup 8\n"), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.find("savetask: loaded\n"), std::string::npos) << c.what;
    }
}

TEST_F(SaveBoot, DamagedWriteIsRetriedAndAFullFlashIsReported) {
    create("--fault nand.write=-5x1");
    EXPECT_EQ(read(save()).size(), 1718976u);
    fs::remove_all(dir / "nand");
    gametest::GameRun r = boot("--frames 450 --fault nand.answer=1");
    EXPECT_NE(r.out.find("savetask: popup 3\n"), std::string::npos) << r.out;  // not enough blocks
    EXPECT_FALSE(fs::exists(save()));
    r = boot("--frames 450 --fault nand.answer=8");
    EXPECT_NE(r.out.find("savetask: popup 4\n"), std::string::npos) << r.out;  // not enough files
}

}  // namespace
