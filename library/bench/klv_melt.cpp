// Unpacking speed: the library's decoder against zlib's inflate on the same data, and memcpy of
// the output as the physical limit. Data: the sample disc's files and a 10 MB mixed corpus.
#include <benchmark/benchmark.h>
#include <zlib.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>
#include "library/klv_disc.h"
#include "library/klv_file.h"
#include "library/klv_melt.h"
#include "platform/endian.h"
#include "tools/lib/klv_pack.h"
#include "tools/lib/tool_io.h"

namespace {

// Each data set is kept in three forms: raw, packed with klvPack, and deflated by zlib. The
// benchmarks time klvUnpack, uncompress or a plain copy producing the raw bytes again. Both data
// sets are built on first use and then shared, and this happens before a benchmark enters its
// timed loop. After that loop the two decoders' output is compared with the raw bytes, and the
// klvUnpack runs also time both decoders back to back.
struct Sample {
    std::vector<u8> raw, packed, deflated;
};

// The seed is fixed, so repeated runs of one build work on the same bytes and their timings can be
// compared. Blocks of the five kinds are appended in random order until at least n bytes exist.
std::vector<u8> mixed_corpus(size_t n) {
    std::mt19937 rng(1234);
    std::vector<u8> v;
    v.reserve(n);
    static const char* words[] = {"player ", "ball ", "goal ", "keeper ", "pass ", "shot ", "the ", "stadium ", "\n"};
    while (v.size() < n) {
        switch (rng() % 5) {
        case 0:  // text
            // The 9 must equal the number of entries in words.
            for (int k = 0; k < 200; k++) for (const char* w = words[rng() % 9]; *w; w++) v.push_back(u8(*w));
            break;
        case 1:  // a run
            // A run is 4 to 3003 bytes long. Two times in three it is zeros, otherwise one random
            // byte value repeated.
            v.insert(v.end(), rng() % 3000 + 4, u8(rng() % 3 ? 0 : rng()));
            break;
        case 2:  // noise
            for (int k = 0; k < 2000; k++) v.push_back(u8(rng()));
            break;
        case 3:  // table-like records: small fields, slowly varying
            for (int k = 0; k < 500; k++) {
                // Each record is a 16-bit little-endian value and two zero bytes: k = 100 with a
                // random part of 2 gives 302, stored as 2E 01 00 00.
                u32 x = u32(k * 3 + rng() % 4);
                v.insert(v.end(), {u8(x), u8(x >> 8), 0, 0});
            }
            break;
        default:  // repeats of earlier data
            // The distance can reach 8000, so the source index stays inside v only once enough
            // data exists. Before that nothing is added and the outer loop draws again.
            if (v.size() > 8192) {
                size_t d = rng() % 8000 + 1, len = rng() % 4000 + 16, at = v.size();
                // Going byte by byte lets the source run into bytes just appended when d is less
                // than len; d = 1 repeats the last byte len times.
                for (size_t k = 0; k < len; k++) v.push_back(v[at + k - d]);
            }
        }
    }
    // The last block usually overshoots n, so the excess is cut off.
    v.resize(n);
    return v;
}

Sample make_sample(std::vector<u8> raw) {
    Sample s;
    s.raw = std::move(raw);
    s.packed = klvPack(s.raw.data(), s.raw.size());
    // compressBound gives the worst-case size, which the buffer needs up front. compress2 then
    // stores the real length in len, and the second resize trims to it so the ratio is right.
    uLongf len = compressBound(s.raw.size());
    s.deflated.resize(len);
    compress2(s.deflated.data(), &len, s.raw.data(), s.raw.size(), 6);
    s.deflated.resize(len);
    return s;
}

Sample& corpus() {
    static Sample s = make_sample(mixed_corpus(10u << 20));
    return s;
}

// The sample disc's files as the game sees them: every archive entry, unpacked where it is packed.
Sample& disc() {
    static Sample s = [] {
        std::vector<u8> all;
        for (int a = 0; a < KLV_DISC_ARC_COUNT; a++) {
            std::vector<u8> arc;
            if (!toolReadFile(std::string(GAME_BINARY_DIR) + "/disc/" + klv_disc_arc_name[a], arc) || arc.size() < 20) continue;
            u32 n = get_le32(arc.data());
            // Entries are numbered from 1. The count comes from the archive's first word and is
            // capped at KLV_ARC_INDEX_MAX.
            for (u32 i = 1; i <= n && i <= KLV_ARC_INDEX_MAX; i++) {
                KLV_ARC_ENTRY e = klvFileIndexEntry(a, arc.data(), int(i));
                // Skips empty entries and those reaching past the archive's end: offset 100 and
                // size 50 in a 140-byte archive gives 150, so it is passed over.
                if (e.size == 0 || size_t(e.offset) + e.size > arc.size()) continue;
                u8* f = arc.data() + e.offset;
                if (e.size >= KLV_MELT_HEADER_SIZE && klvUnpackHasHeader(f, e.size)) {
                    size_t at = all.size();
                    // The resize may move the buffer, so the place to unpack to is kept as an
                    // offset and data() is taken afterwards.
                    all.resize(at + klvUnpackGetSize(f, e.size));
                    klvUnpack(f, all.data() + at, e.size, u32(all.size() - at));
                } else {
                    all.insert(all.end(), f, f + e.size);
                }
            }
        }
        // The Disc benchmarks then report on this 1 MB of generated data under their usual names.
        if (all.empty()) all = mixed_corpus(1u << 20);  // no sample disc data built yet
        return make_sample(std::move(all));
    }();
    return s;
}

double seconds_per_run(const std::function<void()>& f) {
    using clock = std::chrono::steady_clock;
    // One untimed call first warms the caches and touches the output pages.
    f();
    int runs = 0;
    auto t0 = clock::now();
    // Runs at least once and until 100 ms have passed, then averages: a 30 ms call runs four
    // times, and 120 ms / 4 gives 30 ms.
    do {
        f();
        runs++;
    } while (clock::now() - t0 < std::chrono::milliseconds(100));
    return std::chrono::duration<double>(clock::now() - t0).count() / runs;
}

// Output speed of the decoder over that of inflate on the same data, measured side by side.
double speed_vs_zlib(Sample& s) {
    std::vector<u8> out(s.raw.size());
    double klv = seconds_per_run([&] { klvUnpack(s.packed.data(), out.data(), u32(s.packed.size()), u32(out.size())); });
    double zl = seconds_per_run([&] {
        uLongf len = out.size();
        uncompress(out.data(), &len, s.deflated.data(), s.deflated.size());
    });
    // Both produce the same number of bytes, so the speed ratio is the inverse of the time ratio:
    // 40 ms for zlib against 10 ms gives 4.
    return zl / klv;
}

void report(benchmark::State& st, const Sample& s) {
    // Counts unpacked bytes, not packed input, so the rates of all three methods compare directly.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(s.raw.size()));
    st.counters["packed_ratio"] = double(s.packed.size()) / double(s.raw.size());
    st.counters["zlib6_ratio"] = double(s.deflated.size()) / double(s.raw.size());
}

void run_klv(benchmark::State& st, Sample& s) {
    std::vector<u8> out(s.raw.size());
    for (auto _ : st) {
        klvUnpack(s.packed.data(), out.data(), u32(s.packed.size()), u32(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // Checks what the last iteration left in out, outside the timed loop.
    if (out != s.raw) st.SkipWithError("decoder output differs");
    report(st, s);
    st.counters["speed_vs_zlib"] = speed_vs_zlib(s);
}

void run_zlib(benchmark::State& st, Sample& s) {
    std::vector<u8> out(s.raw.size());
    for (auto _ : st) {
        // uncompress reads len as the buffer's capacity and overwrites it with the length
        // produced, so it is set anew each time.
        uLongf len = out.size();
        uncompress(out.data(), &len, s.deflated.data(), s.deflated.size());
        benchmark::DoNotOptimize(out.data());
    }
    if (out != s.raw) st.SkipWithError("inflate output differs");
    report(st, s);
}

void run_memcpy(benchmark::State& st, Sample& s) {
    std::vector<u8> out(s.raw.size());
    for (auto _ : st) {
        std::memcpy(out.data(), s.raw.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler assume the copied bytes are read, so it cannot drop repeated
        // identical copies.
        benchmark::ClobberMemory();
    }
    report(st, s);
}

void BM_Corpus_klvUnpack(benchmark::State& st) { run_klv(st, corpus()); }
void BM_Corpus_zlibInflate(benchmark::State& st) { run_zlib(st, corpus()); }
void BM_Corpus_memcpy(benchmark::State& st) { run_memcpy(st, corpus()); }
void BM_Disc_klvUnpack(benchmark::State& st) { run_klv(st, disc()); }
void BM_Disc_zlibInflate(benchmark::State& st) { run_zlib(st, disc()); }
void BM_Disc_memcpy(benchmark::State& st) { run_memcpy(st, disc()); }

BENCHMARK(BM_Corpus_klvUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Corpus_zlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Corpus_memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disc_klvUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disc_zlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Disc_memcpy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
