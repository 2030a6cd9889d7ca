// The boot's resident master data from the sample disc (archive indexes, load cache, onm_load and
// PLYDEFLoad, as the strap's data thread runs them), against reading the same bytes of the same
// files with plain reads. The ratio is the counter "ratio" (goal: under 3).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/file.h"
#include "app/master.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_retc.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"

namespace {

constexpr u32 kPool = 0x1000000;

struct Read {
    std::string path;
    u64 offset;
    u32 length;
};
std::vector<Read> g_reads;

void record(int fd, u64 offset, u32 length) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    g_reads.push_back({path, offset, length});
}

bool g_ready;
u8* g_pool;

void start() {
    if (g_ready) return;
    g_ready = true;
    OSInit();
    klvInitMem();
    klvInitGrp();
    klvsys.pkt_base = (u8*)klvMemGet(klv_pktbf_sz, 64, 0);
    klvsys.ot_base = (OT_LAYER*)klvMemGet(KLV_OT_LAYERS * sizeof(OT_LAYER), 64, 0);
    klvsys.tex_num = 422;
    klvTexInit(klvMemGet(0x80000, 32, 0));
    klvsys.deb_font_tex = 0;
    DVDHostSetRoot(GAME_BINARY_DIR "/disc");
    DVDHostSetLatency(0);
    g_pool = (u8*)klvMemGet(kPool + 64, 64, 1);
    klvsys.mcb_buf = (u8*)klvMemGet(0x300000, 32, 1);
    klvsys.mcb_buf_size = 0x300000;
    // The console's memory is physical. On the host the first write to each arena page traps (in a
    // virtual machine, several microseconds a page), and every boot here lands in fresh pages, since
    // the resident blocks of the last one are not given back. Touch every arena page once, keeping
    // its bytes, as the plain reads reuse their buffer: both sides then run on memory already there.
    for (u32 a : {OS_MEM1_BASE, OS_MEM2_BASE})
        for (u32 off = 0; off < (a == OS_MEM1_BASE ? OS_MEM1_SIZE : OS_MEM2_SIZE); off += 4096) {
            volatile u8* p = klvPtr<u8>(a + off);
            *p = *p;
        }
}

// One boot of the master data into a fresh pool; the MEM2 copies of the last boot are given back.
void boot() {
    klvwk.mode = 0;
    klvwk.flag = 0;
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(g_pool);
    app_wk.gwork_end = app_wk.gwork_base + kPool;
    app_wk.gwork_sp = 32;
    std::memset(g_sTexFlag, 0, sizeof g_sTexFlag);
    // The now-loading mark's sprite file is kept in the cache across program changes, not boots.
    for (SSA_CACHE& c : app_wk.ssa) c = SSA_CACHE{};
    if (app_wk.plydef_tbl) MEMFree(app_wk.plydef_tbl);
    if (app_wk.prec96_tbl) MEMFree(app_wk.prec96_tbl);
    app_wk.plydef_tbl = app_wk.prec96_tbl = nullptr;
    file_init();
    klvMcbOpen(0x3F0000);
    onm_load();
    PLYDEFLoad();
    klvMcbClose();
}

// The same reads with open, pread and close per file.
u64 plain_reads(const std::vector<Read>& reads, std::vector<u8>& buf) {
    u64 bytes = 0;
    std::map<std::string, int> fds;
    for (const Read& r : reads) {
        int& fd = fds[r.path];
        if (fd == 0) fd = open(r.path.c_str(), O_RDONLY);
        if (buf.size() < r.length) buf.resize(r.length);
        for (u32 done = 0; done < r.length;) {
            ssize_t n = pread(fd, buf.data() + done, r.length - done, off_t(r.offset + done));
            if (n <= 0) break;
            done += u32(n);
        }
        bytes += r.length;
    }
    for (auto& f : fds) close(f.second);
    return bytes;
}

void BM_BootMasterData(benchmark::State& st) {
    start();
    // The reads of one boot.
    g_reads.clear();
    DVDHostSetReadHook(record);
    boot();
    DVDHostSetReadHook(nullptr);
    const std::vector<Read> reads = g_reads;
    std::vector<u8> buf;
    double bootSec = 0, plainSec = 0;
    u64 bytes = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        boot();
        auto t1 = std::chrono::steady_clock::now();
        bytes = plain_reads(reads, buf);
        auto t2 = std::chrono::steady_clock::now();
        bootSec += std::chrono::duration<double>(t1 - t0).count();
        plainSec += std::chrono::duration<double>(t2 - t1).count();
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    st.counters["reads"] = double(reads.size());
    st.counters["bytes"] = double(bytes);
    st.counters["plain_ms"] = plainSec * 1000 / double(st.iterations());
    st.counters["ratio"] = plainSec > 0 ? bootSec / plainSec : 0;
}
BENCHMARK(BM_BootMasterData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
