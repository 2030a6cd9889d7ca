// Flash-memory job machine: each job's results, retries, buffers, requests from callbacks, and a
// write killed at every step of the stand-in or at random moments leaving the old or the new file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "library/wii_flash.h"
#include "platform/host/faults.h"
#include "platform/nand/nand_host.h"
#include "platform/os/os_host.h"

namespace {

// Buffers lent to the machine through mem_get and not yet returned through mem_free. SetUp sets it
// to zero and TearDown expects zero, so a job that keeps its transfer buffer on a failure path
// fails its test even when its result code is right.
int g_lent = 0;
void* mem_get(u32 size) {
    g_lent++;
    return std::malloc(size);
}
void mem_free(void* p) {
    g_lent--;
    std::free(p);
}

// Results in the order the callbacks ran. finish() takes growth of this list as the end of a job,
// so a callback given to a job must append here, as request_next does by calling record first.
std::vector<long> g_results;
void record(long r) { g_results.push_back(r); }

// Steps the machine until the job's callback has run; the frame count it took.
int finish(int maxFrames = 400) {
    // Waiting is for a result newer than those already recorded. The loop stops at the first one,
    // so a job requested inside that callback is still pending on return. Reaching maxFrames also
    // ends the loop.
    size_t before = g_results.size();
    int frames = 0;
    while (g_results.size() == before && frames < maxFrames) {
        Flash_Exec();
        OSHostPoll();
        frames++;
    }
    return frames;
}

// Call it once for each accepted request. After a refused request no new result would come and
// finish() would use up its 400 frames, which is why the tests assert the request itself first.
long job_result() {
    finish();
    return g_results.empty() ? 0 : g_results.back();
}

class FlashTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/flashtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base = tmpl;
        NANDHostSetRoot(base + "/nand");
        NANDHostResetLimits();
        hostFaultsClearAll();
        Flash_MemGet = mem_get;
        Flash_MemFree = mem_free;
        g_lent = 0;
        g_results.clear();
        Flash_Init();
        home = base + "/nand" + NANDHostHomeDir();
    }
    void TearDown() override {
        // Some tests end with a fault still armed, such as the unlimited nand.write fault, and it
        // must not reach the next test.
        hostFaultsClearAll();
        EXPECT_EQ(g_lent, 0) << "every buffer lent for a job is given back";
        std::system(("rm -rf " + base).c_str());
    }
    // Writes the host file directly, without the job machine. The temporary stream is closed at
    // the end of the statement, so the data is in the file before a job opens it.
    void put(const std::string& name, const std::string& data) { std::ofstream(home + "/" + name, std::ios::binary) << data; }
    std::string get(const std::string& name) {
        std::ifstream f(home + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::string base, home;
};

TEST_F(FlashTest, FileJobsAndTheirResults) {
    ASSERT_TRUE(Flash_ChkFile("missing", record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OPEN);
    ASSERT_TRUE(Flash_Delete("missing", record));
    EXPECT_EQ(job_result(), FLASH_RESULT_ERROR);
    ASSERT_TRUE(Flash_CreateFile("f.bin", 0x30, 0, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OK);
    ASSERT_TRUE(Flash_CreateFile("f.bin", 0x30, 0, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_ERROR);
    ASSERT_TRUE(Flash_ChkFile("f.bin", record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OK);

    // a length that is not a multiple of 32 is written padded and read back exactly
    std::vector<u8> data(100);
    // The step of 7 is odd, so the 100 byte values are all different and shifted or repeated data
    // cannot compare equal.
    for (size_t i = 0; i < data.size(); i++) data[i] = u8(i * 7 + 1);
    u32 written = 0;
    ASSERT_TRUE(Flash_SaveFile("f.bin", 100, data.data(), &written, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OK);
    // 100 bytes round up to the next multiple of 32, which is 128, and the count reports the
    // rounded transfer, not the length asked for.
    EXPECT_EQ(written, 128u);
    EXPECT_EQ(get("f.bin").size(), 128u);
    u32 size = 0;
    ASSERT_TRUE(Flash_GetFileSize("f.bin", &size, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OK);
    EXPECT_EQ(size, 128u);
    // The one extra byte is a guard: the load moves 128 bytes into the transfer buffer, but byte
    // 100 here must keep its 0xEE.
    std::vector<u8> back(101, 0xEE);
    u32 got = 0;
    ASSERT_TRUE(Flash_LoadFile("f.bin", 100, back.data(), &got, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OK);
    EXPECT_EQ(got, 128u);
    EXPECT_EQ(std::memcmp(back.data(), data.data(), 100), 0);
    EXPECT_EQ(back[100], 0xEE) << "only the size asked for reaches the caller";

    put("empty", "");
    ASSERT_TRUE(Flash_LoadFile("empty", 10, back.data(), &got, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_ERROR) << "a read of no bytes fails";
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(Flash_SaveFile("missing", 10, data.data(), &written, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OPEN);
}

TEST_F(FlashTest, DamageAndOtherFailuresMapToTheirCodes) {
    put("f", std::string(64, 'a'));
    // Each row arms one fault, runs one job on the same file and names the code its callback must
    // get. ECC and authentication errors count as damage, while NAND_RESULT_CORRUPT is expected as
    // a plain error. A single ECC error in nand.write is not listed because the machine retries
    // it; DamagedWriteIsCancelledAndRetriedThenReported covers that.
    struct Case {
        const char* fault;
        s32 value;
        int job;  // 0 check, 1 size, 2 read, 3 write
        long result;
    } cases[] = {
        {"nand.open", NAND_RESULT_ECC_CRIT, 0, FLASH_RESULT_BROKEN},
        {"nand.open", NAND_RESULT_AUTHENTICATION, 2, FLASH_RESULT_BROKEN},
        // a file that is there but cannot be opened is not a missing one
        {"nand.open", NAND_RESULT_ACCESS, 0, FLASH_RESULT_ERROR},
        {"nand.open", NAND_RESULT_NOEXISTS, 0, FLASH_RESULT_OPEN},
        {"nand.close", NAND_RESULT_ECC_CRIT, 0, FLASH_RESULT_BROKEN},
        {"nand.close", NAND_RESULT_BUSY, 1, FLASH_RESULT_ERROR},
        {"nand.length", NAND_RESULT_CORRUPT, 1, FLASH_RESULT_ERROR},
        {"nand.read", NAND_RESULT_ECC_CRIT, 2, FLASH_RESULT_BROKEN},
        {"nand.safeopen", NAND_RESULT_ECC_CRIT, 3, FLASH_RESULT_BROKEN},
        {"nand.safeopen", NAND_RESULT_NOEXISTS, 3, FLASH_RESULT_OPEN},
        {"nand.write", NAND_RESULT_MAXBLOCKS, 3, FLASH_RESULT_BROKEN},
        {"nand.safeclose", NAND_RESULT_AUTHENTICATION, 3, FLASH_RESULT_BROKEN},
        {"nand.safeclose", NAND_RESULT_CORRUPT, 3, FLASH_RESULT_ERROR},
    };
    u8 buf[64];
    u32 n;
    for (const Case& c : cases) {
        hostFaultSet(c.fault, c.value, 1);
        switch (c.job) {
        case 0: Flash_ChkFile("f", record); break;
        case 1: Flash_GetFileSize("f", &n, record); break;
        case 2: Flash_LoadFile("f", 64, buf, &n, record); break;
        // The new content differs from the 'a' bytes on disk, so even a partly written file shows
        // in the comparison below.
        default: std::memset(buf, 'b', sizeof buf); Flash_SaveFile("f", 64, buf, &n, record); break;
        }
        EXPECT_EQ(job_result(), c.result) << c.fault << "=" << c.value;
        hostFaultsClearAll();
        EXPECT_EQ(get("f"), std::string(64, 'a')) << "a failed write leaves the file as it was";
        EXPECT_FALSE(Flash_IsAccess());
    }
}

TEST_F(FlashTest, OnlyAMissingFileIsNoFile) {
    // a folder where the file should be, and a file the host refuses (root reads any mode, so the
    // refusal comes from the fault layer)
    ASSERT_EQ(mkdir((home + "/dir.bin").c_str(), 0755), 0);
    ASSERT_TRUE(Flash_ChkFile("dir.bin", record));
    EXPECT_EQ(job_result(), FLASH_RESULT_ERROR);
    put("f", "x");
    hostFaultSet("nand.open", NAND_RESULT_ACCESS, 1);
    ASSERT_TRUE(Flash_ChkFile("f", record));
    EXPECT_EQ(job_result(), FLASH_RESULT_ERROR);
    ASSERT_TRUE(Flash_ChkFile("gone", record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OPEN);
}

TEST_F(FlashTest, AReadShorterThanAskedFailsAndCopiesOnlyWhatItRead) {
    constexpr u32 kSize = 1718976;  // the save file's length
    // The transfer buffer is lent memory that holds someone else's bytes.
    Flash_MemGet = [](u32 size) -> void* {
        g_lent++;
        void* p = std::malloc(size);
        // Filling the lent buffer makes stale bytes visible: if the machine copied more than it
        // had read, 0xA5 would replace the 0x11 filling of the caller's buffer.
        std::memset(p, 0xA5, size);
        return p;
    };
    // Lengths on and beside multiples of 32 and around the full size. The last is longer than the
    // request: only kSize bytes are read, and that is a success.
    const u32 sizes[] = {1, 31, 32, 100, 4096, 9616, 9624, 436952, 1000000, kSize - 32, kSize - 1, kSize, kSize + 32};
    std::vector<u8> buf(kSize + 64);
    for (u32 n : sizes) {
        std::string data(n, '\0');
        for (u32 i = 0; i < n; i++) data[i] = char(i % 251 + 1);
        put("save", data);
        std::fill(buf.begin(), buf.end(), u8(0x11));
        u32 got = 12345;
        ASSERT_TRUE(Flash_LoadFile("save", kSize, buf.data(), &got, record));
        EXPECT_EQ(job_result(), n < kSize ? FLASH_RESULT_ERROR : FLASH_RESULT_OK) << n;
        EXPECT_EQ(got, std::min(n, kSize)) << n;
        const u32 copied = std::min(n, kSize);
        EXPECT_EQ(std::memcmp(buf.data(), data.data(), copied), 0) << n;
        EXPECT_EQ(size_t(std::count(buf.begin() + copied, buf.end(), u8(0x11))), buf.size() - copied)
            << n << ": nothing past the bytes read reaches the caller";
    }
}

TEST_F(FlashTest, DamagedWriteIsCancelledAndRetriedThenReported) {
    put("f", std::string(64, 'a'));
    u8 buf[64];
    std::memset(buf, 'n', sizeof buf);
    u32 n = 0;
    // Only the first attempt meets the fault, so the retry writes the data and the caller sees
    // plain success.
    hostFaultSet("nand.write", NAND_RESULT_ECC_CRIT, 1);
    ASSERT_TRUE(Flash_SaveFile("f", 64, buf, &n, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_OK);
    EXPECT_EQ(get("f"), std::string(64, 'n'));
    // damage that never goes away ends the job instead of retrying for ever
    hostFaultSet("nand.write", NAND_RESULT_ECC_CRIT, -1);
    std::memset(buf, 'z', sizeof buf);
    ASSERT_TRUE(Flash_SaveFile("f", 64, buf, &n, record));
    // This also limits the retrying: if the job had not ended within the 400 frames of finish(),
    // job_result would return the OK of the previous save.
    EXPECT_EQ(job_result(), FLASH_RESULT_BROKEN);
    EXPECT_EQ(get("f"), std::string(64, 'n'));
}

TEST_F(FlashTest, FreeSpaceAnswerBitsInOrder) {
    // Bits 0x1 and 0x4 mean no blocks, 0x2 and 0x8 no files, and blocks are reported first: 0x3
    // has both kinds and gives NOBLOCKS, while 0xA is 0x8 with 0x2 and gives NOFILES.
    struct Case {
        s32 answer;
        long result;
    } cases[] = {{0, FLASH_RESULT_OK}, {0x1, FLASH_RESULT_NOBLOCKS}, {0x2, FLASH_RESULT_NOFILES},
                 {0x3, FLASH_RESULT_NOBLOCKS}, {0x4, FLASH_RESULT_NOBLOCKS}, {0x8, FLASH_RESULT_NOFILES},
                 {0xA, FLASH_RESULT_NOFILES}};
    for (const Case& c : cases) {
        hostFaultSet("nand.answer", c.answer, 1);
        ASSERT_TRUE(Flash_ChkFree(109, 2, record));
        EXPECT_EQ(job_result(), c.result) << c.answer;
    }
    NANDHostSetLimits(100, 100, 100, 100);
    // With blocks of 16384 bytes, 1718976 bytes take 104.9, rounded up to 105, and 61600 take 3.8,
    // rounded up to 4. The 109 together exceed the limit of 100.
    ASSERT_TRUE(Flash_ChkFree(Flash_FileSizeToNANDBlock(1718976) + Flash_FileSizeToNANDBlock(61600), 2, record));
    EXPECT_EQ(job_result(), FLASH_RESULT_NOBLOCKS);
    EXPECT_EQ(Flash_FileSizeToNANDBlock(1718976), 105u);
    EXPECT_EQ(Flash_FileSizeToNANDBlock(61600), 4u);
    EXPECT_EQ(Flash_FileSizeToNANDBlock(0), 0u);
}

void request_next(long r) {
    record(r);
    // The follow-up job gets record as its callback, not this function, so the chain ends after
    // two results.
    EXPECT_TRUE(Flash_ChkFile("f", record)) << "the machine is idle when the callback runs";
}

TEST_F(FlashTest, OneJobAtATimeAndRequestsFromTheCallback) {
    put("f", "x");
    ASSERT_TRUE(Flash_ChkFile("f", request_next));
    EXPECT_TRUE(Flash_IsAccess());
    EXPECT_FALSE(Flash_ChkFile("f", record)) << "refused while a job is pending";
    EXPECT_FALSE(Flash_Delete("f", record));
    finish();
    ASSERT_EQ(g_results.size(), 1u);
    EXPECT_TRUE(Flash_IsAccess()) << "the request made in the callback waits for the next step";
    finish();
    ASSERT_EQ(g_results.size(), 2u);
    EXPECT_EQ(g_results[1], FLASH_RESULT_OK);
    EXPECT_FALSE(Flash_IsAccess());
    EXPECT_FALSE(Flash_Exec());
}

TEST_F(FlashTest, FailedInitRefusesEveryRequest) {
    // SetUp has already initialised the machine successfully; the fault is armed for the second
    // Flash_Init below.
    hostFaultSet("nand.init", NAND_RESULT_FATAL_ERROR, 1);
    Flash_Init();
    EXPECT_EQ(FlashAction, 3);
    u32 n;
    EXPECT_FALSE(Flash_ChkFile("f", record));
    EXPECT_FALSE(Flash_ChkFree(1, 1, record));
    EXPECT_FALSE(Flash_SaveFile("f", 4, &n, &n, record));
    for (int i = 0; i < 5; i++) EXPECT_FALSE(Flash_Exec());
    EXPECT_TRUE(g_results.empty());
    EXPECT_FALSE(Flash_IsAccess());
}

// ---- a write killed at any moment -------------------------------------------------------------
// The child (this program again, one test only) writes generation g over generation g-1 and is
// killed by itself at step K of the stand-in, or by the parent after a random delay.

constexpr u32 kImage = 1718976;

void fill(std::vector<u8>* img, u32 gen) {
    img->resize(kImage);
    for (u32 i = 0; i < kImage; i += 4) {
        // Each word depends on both generation and offset, so a mixture of two saves cannot pass
        // for either. For generation 1 at offset 4 it is 0x9E3779B1 ^ 4 = 0x9E3779B5.
        u32 w = gen * 0x9E3779B1u ^ i;
        std::memcpy(img->data() + i, &w, 4);
    }
    // The first word holds the plain generation number, from which generation_of rebuilds the
    // expected image.
    std::memcpy(img->data(), &gen, 4);
}

// The generation of a complete image, or -1 for anything torn.
long generation_of(const std::string& bytes) {
    if (bytes.size() != kImage) return -1;
    u32 gen;
    std::memcpy(&gen, bytes.data(), 4);
    std::vector<u8> want;
    fill(&want, gen);
    // The stored number is only a claim until the whole image matches. A file with the start of
    // generation 3 and the end of generation 2 claims 3, differs later on and gives -1.
    return std::memcmp(want.data(), bytes.data(), kImage) == 0 ? long(gen) : -1;
}

// Steps count up from 0, so a g_killAt of -1 matches none and leaves the killing to the parent.
int g_killAt = -1, g_steps = 0;
void kill_hook(const char*) {
    // SIGKILL cannot be caught, so no destructor, flush or clean-up runs, much as when power is
    // lost.
    if (g_steps++ == g_killAt) raise(SIGKILL);
}

void save_generation(u32 gen) {
    std::vector<u8> img;
    fill(&img, gen);
    u32 n = 0;
    // _Exit leaves at once with a code of its own, 3 for a refused request and 4 for a failed
    // save, which the step test reports as a bad status.
    if (!Flash_SaveFile("save.bin", kImage, img.data(), &n, record)) std::_Exit(3);
    finish(100000);
    if (g_results.back() != FLASH_RESULT_OK) std::_Exit(4);
}

TEST(FlashKillChild, Run) {
    const char* root = std::getenv("FLASH_KILL_ROOT");
    if (!root) GTEST_SKIP() << "run by FlashKill";
    NANDHostSetRoot(root);
    Flash_MemGet = mem_get;
    Flash_MemFree = mem_free;
    Flash_Init();
    g_killAt = std::atoi(std::getenv("FLASH_KILL_STEP"));
    // The hook is set after Flash_Init, so step 0 is the first step of the save and start-up steps
    // are not counted.
    NANDHostSetStepHook(kill_hook);
    u32 gen = u32(std::atoi(std::getenv("FLASH_KILL_GEN")));
    for (;; gen++) {  // a step hook kill ends the first save; a timed kill ends a run of saves
        save_generation(gen);
        std::printf("saved %u\n", gen);
        // Standard output goes to a file here, and neither SIGKILL nor _Exit would write out
        // buffered text.
        std::fflush(stdout);
        if (g_killAt >= 0) std::_Exit(0);
    }
}

class FlashKill : public FlashTest {
protected:
    // Starts the child; returns its pid.
    pid_t spawn(int step, u32 gen, const std::string& out) {
        pid_t pid = fork();
        if (pid == 0) {
            setenv("FLASH_KILL_ROOT", (base + "/nand").c_str(), 1);
            setenv("FLASH_KILL_STEP", std::to_string(step).c_str(), 1);
            setenv("FLASH_KILL_GEN", std::to_string(gen).c_str(), 1);
            if (!freopen(out.c_str(), "w", stdout)) _exit(5);
            // Running the program afresh gives the child new globals instead of copies of the
            // parent's. The filter picks a test without the FlashTest fixture, so the child
            // neither makes nor removes a folder.
            execl("/proc/self/exe", "child", "--gtest_filter=FlashKillChild.Run", (char*)nullptr);
            _exit(6);
        }
        return pid;
    }
    void create_first() {
        ASSERT_TRUE(Flash_CreateFile("save.bin", 0x30, 0, record));
        ASSERT_EQ(job_result(), FLASH_RESULT_OK);
        std::vector<u8> img;
        fill(&img, 1);
        u32 n;
        ASSERT_TRUE(Flash_SaveFile("save.bin", kImage, img.data(), &n, record));
        ASSERT_EQ(job_result(), FLASH_RESULT_OK);
    }
    // Boots the machine again and loads the file; its generation (-1 when torn).
    long boot_and_load() {
        // Initialising again plays the part of a reboot after the kill. By the time the load has
        // finished, the temporary file of an interrupted safe write must be gone.
        Flash_Init();
        std::string bytes(kImage, '\0');
        u32 n = 0;
        if (!Flash_LoadFile("save.bin", kImage, bytes.data(), &n, record)) return -2;
        if (job_result() != FLASH_RESULT_OK) return -3;
        struct stat st;
        EXPECT_NE(stat((home + "/save.bin.nand-safe-write").c_str(), &st), 0);
        return generation_of(bytes);
    }
};

TEST_F(FlashKill, KilledAtEveryStepLeavesTheOldOrTheNewFile) {
    create_first();
    u32 gen = 1;
    bool sawOld = false, sawNew = false;
    for (int step = 0; step < 40; step++) {
        pid_t pid = spawn(step, gen + 1, base + "/out");
        int status = 0;
        waitpid(pid, &status, 0);
        bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        long g = boot_and_load();
        ASSERT_TRUE(g == long(gen) || g == long(gen + 1)) << "step " << step << " left generation " << g;
        (g == long(gen) ? sawOld : sawNew) = true;
        // Continue from whichever generation survived. If step 0 leaves 1, the next child writes 2
        // again; once a kill leaves 2, the next one writes 3.
        gen = u32(g);
        if (!killed) break;  // past the last step: the write finished
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

TEST_F(FlashKill, KilledAtRandomMomentsEveryBootLoadsASavedImage) {
    create_first();
    std::mt19937 rng(1234);
    long last = 1;
    for (int round = 0; round < 12; round++) {
        pid_t pid = spawn(-1, u32(last + 1), base + "/out");
        usleep(std::uniform_int_distribution<int>(5000, 120000)(rng));
        kill(pid, SIGKILL);
        int status;
        // The child must be gone before the parent opens the same files.
        waitpid(pid, &status, 0);
        long g = boot_and_load();
        // The child saves one generation after another, so the file may be several ahead: from 1
        // it may finish 2 and 3 and die writing 4, leaving 3 or 4. The negative codes of
        // boot_and_load fail here too.
        ASSERT_GE(g, last) << "round " << round << ": torn or older file";
        last = g;
    }
}

} // namespace
