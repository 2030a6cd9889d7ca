// The special-move dictionary's list on the sample disc's master data: building the list of the
// category with the most moves, and sorting it in each of the five orders (/0 level ... /4 TP).
// "ms" is one sort; the goal is under 1 ms ("goal_1ms"). BM_DictionaryReplayLoad: the replay's
// resource load (`_resLoadPreWaz`: the match interface's pictures, the stadium, the performers'
// characters and bodies) of the list's first obtained move with a rival, timed on the calling thread
// as the loader thread runs it, and released again between runs; "s" is one load, the goal under
// 0.5 s ("goal_500ms"). Times are wall-clock; the machine's load skews them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/file.h"
#include "app/file_res.h"
#include "app/master.h"
#include "app/savedata.h"
#include "app/work.h"
#include "library/klv_file.h"
#include "library/klv_tex.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "library/wii_video.h"
#include "match/gui.h"
#include "menu/MenuWazaVisualDictionary.h"
#include "platform/addr.h"
#include "platform/dvd/dvd_host.h"
#include "platform/os/os.h"

namespace {

constexpr u32 kPool = 0x1000000;
MWVD_WORK g_work;
int g_category = -1;

// The master data once, every player and move obtained, the largest category's list built.
void start() {
    if (g_category >= 0) return;
    OSInit();
    klvInitMem();
    klvInitGrp();
    klvsys.tex_num = 422;
    klvTexInit(klvMemGet(0x80000, 32, 0));
    DVDHostSetRoot(GAME_BINARY_DIR "/disc");
    DVDHostSetLatency(0);
    u8* pool = static_cast<u8*>(klvMemGet(kPool + 64, 64, 1));
    klvsys.mcb_buf = static_cast<u8*>(klvMemGet(0x300000, 32, 1));
    klvsys.mcb_buf_size = 0x300000;
    app_wk.gwork_base = app_wk.gwork_top = app_wk.gwork_reset = klvAddr(pool);
    app_wk.gwork_end = app_wk.gwork_base + kPool;
    app_wk.gwork_sp = 32;
    file_init();
    klvMcbOpen(0x3F0000);
    onm_load();
    PLYDEFLoad();
    klvMcbClose();
    NS_WAZDT::LoadWazChangeData();
    for (int id = 1; id <= 411; id++) Savedata_SetPlayerFlag(id, 0, true);
    for (int m = 1; m < 468; m++) Savedata_SetWazaEnableFlag(m, true);
    s_pMWVDWork = &g_work;
    int best = 0;
    for (int c = 0; c < 4; c++) {
        _createWazList(c);
        if (g_work.moveNum > best) best = g_work.moveNum, g_category = c;
    }
    _createWazList(g_category);
}

void BM_DictionarySort(benchmark::State& st) {
    start();
    const int order = int(st.range(0));
    double spent = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        _sortWazList(g_category, order);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.SetIterationTime(s);
        spent += s;
        benchmark::DoNotOptimize(g_work.groupNum);
    }
    const double ms = 1000.0 * spent / double(st.iterations());
    st.counters["ms"] = ms;
    st.counters["moves"] = g_work.moveNum;
    st.counters["goal_1ms"] = ms < 1.0 ? 1 : 0;
}
BENCHMARK(BM_DictionarySort)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DictionaryBuild(benchmark::State& st) {
    start();
    for (auto _ : st) {
        _createWazList(g_category);
        benchmark::DoNotOptimize(g_work.moveNum);
    }
    st.counters["moves"] = g_work.moveNum;
}
BENCHMARK(BM_DictionaryBuild)->Unit(benchmark::kMicrosecond);

void BM_DictionaryReplayLoad(benchmark::State& st) {
    start();
    NSMWVD::WazViewInfo* rec = nullptr;
    for (int i = 0; i < g_work.moveNum && rec == nullptr; i++)
        if (g_work.list[i].obtained && g_work.list[i].rival > 0) rec = &g_work.list[i];
    if (rec == nullptr) {
        st.SkipWithError("no obtained move with a rival");
        return;
    }
    _initWazPreview(rec);
    double spent = 0;
    for (auto _ : st) {
        g_work.frameFlags |= NSMWVD::FF_PRELOAD;
        const auto t0 = std::chrono::steady_clock::now();
        _resLoadPreWaz();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.SetIterationTime(s);
        spent += s;
        MAPRelease(g_work.replay.mapId);
        PLYMDL_ReleaseForce_Side(0);
        PLYMDL_ReleaseForce_Side(1);
        match_gui_term(true);
    }
    const double sec = spent / double(st.iterations());
    st.counters["s"] = sec;
    st.counters["goal_500ms"] = sec < 0.5 ? 1 : 0;
    st.counters["performers"] = double(std::count_if(g_work.replay.players, g_work.replay.players + 4, [](s32 p) { return p > 0; }));
}
BENCHMARK(BM_DictionaryReplayLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
BENCHMARK_MAIN();
