// The save file as the boot reads it: the input is the whole file in flash memory, read by the flash
// job machine into the save task's image through a transfer buffer lent from the load cache, then
// judged by the save task's load (damaged, none, or loaded with its user made current). Only a whole
// file may load, and a failed read leaves nothing of the file, nor of the lent buffer, in the image.
// Input: the file itself; or, so that short inputs reach whole files, a big-endian length L longer
// than the rest of the input followed by the file's first bytes, the rest of the L bytes coming from
// a save the game made (the seed user_slot0.bin), zeros past its end.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/savedata.h"
#include "app/savetask.h"
#include "app/tests/savetask_heaps.h"
#include "app/work.h"
#include "library/klv_work.h"
#include "library/wii_flash.h"
#include "library/wii_memory.h"
#include "platform/addr.h"
#include "platform/endian.h"
#include "platform/nand/nand_host.h"
#include "platform/testing/fuzz.h"

namespace {

const char kHome[] = "/title/00010000/47414d45/data";
constexpr u8 kOld = 0xA5;  // what the load cache held before the save task borrowed it

std::string g_save;        // host path of the save file
std::vector<u8> g_fresh;   // the image before a load
std::vector<u8> g_base;    // a save the game made
std::vector<u8> g_file;

void once() {
    static bool done = false;
    if (done) return;
    done = true;
    static std::vector<u8> cache(0x300000, kOld);
    klvsys.mcb_buf = cache.data();
    klvsys.mcb_buf_size = u32(cache.size());
    const std::string root = fuzz::tempDir("save_file");
    if (!savetest::startSaveTask(root)) std::abort();
    g_save = root + kHome + "/savedata.bin";
    std::ifstream base(GAME_SOURCE_DIR "/app/tests/fuzz/corpus/save_file/user_slot0.bin", std::ios::binary);
    g_base.assign(std::istreambuf_iterator<char>(base), {});
    if (g_base.size() != SAVEDATA_FILE_SIZE) std::abort();
    std::ofstream(root + kHome + "/banner.bin", std::ios::binary) << std::string(61600, 'b');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::start();
    once();
    if (size > 2 * SAVEDATA_FILE_SIZE) return 0;
    g_file.assign(data, data + size);
    if (size >= 4) {
        const u32 len = get_be32(data);
        if (len > size - 4 && len <= 2 * SAVEDATA_FILE_SIZE) {
            g_file.assign(data + 4, data + size);
            for (size_t at = g_file.size(); at < len; at++) g_file.push_back(at < g_base.size() ? g_base[at] : 0);
        }
    }
    data = g_file.data();
    size = g_file.size();
    std::ofstream(g_save, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    SAVETASK::WORK& w = *SAVETASK::mpSaveWork;
    fuzz::run([&] {
        Savedata_InitSavedata();
        const u8* img = reinterpret_cast<const u8*>(&g_SavedataFile);
        g_fresh.assign(img, img + SAVEDATA_FILE_SIZE);
        w.task->Clear();
        w.popup = nullptr;
        w.flags = SAVETASK::SF_RUN | SAVETASK::SF_FILE | SAVETASK::SF_BANNER;
        w.task->Push(SAVETASK::Task_Load, nullptr);
        for (int i = 0; i < 100 && !w.task->IsEmpty() && !w.popup; i++) {
            Flash_Exec();
            SAVETASK::Exec();
            OSHostPoll();
        }
        if (!w.task->IsEmpty() && !w.popup) std::abort();  // the load must end or ask
        const bool loaded = w.task->IsEmpty();
        if (loaded && size < SAVEDATA_FILE_SIZE) std::abort();  // a file cut short was taken for whole
        if (loaded && std::memcmp(img, data, SAVEDATA_SIZE) != 0) std::abort();
        if (!loaded && w.popup != w.pop[SAVETASK::POP_BROKEN] &&
            std::memcmp(img, g_fresh.data(), SAVEDATA_FILE_SIZE) != 0)
            std::abort();  // a failed read left bytes in the image
        if (size < SAVEDATA_FILE_SIZE && std::memcmp(img, g_fresh.data(), SAVEDATA_FILE_SIZE) != 0) std::abort();
    });
    return 0;
}
