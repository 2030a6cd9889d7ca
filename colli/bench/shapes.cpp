// Shape tests and the convex distance in one run: calls per second of each.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "colli/AABB.h"
#include "colli/Capsule.h"
#include "colli/GJK.h"
#include "colli/OBB.h"
#include "colli/Triangle.h"

using namespace colli;

namespace {
// Each array holds exactly 256 entries, because the benchmarks pick them with & 255; another count
// would need other masks.
struct Data {
    std::vector<_OBB> boxes;
    std::vector<_Capsule> caps;
    std::vector<_Sphere> spheres;
    std::vector<_Triangle> tris;
    std::vector<_Line> lines;
    Data() {
        // The fixed seed gives the same shapes in every run, so timings can be compared.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> U(-2, 2);
        for (int i = 0; i < 256; ++i) {
            // Braced initialisers are evaluated left to right, so the draws come in a fixed order.
            // The x half size lies between 0.6 and 1.4, since U gives -2 to 2 and is scaled by
            // 0.2.
            _Vec3D c = {U(rng), U(rng), U(rng)}, h = {1 + U(rng) * 0.2f, 1, 1}, a = {U(rng), U(rng), U(rng)},
                   b = {U(rng), U(rng), U(rng)}, d = {U(rng), U(rng), U(rng)};
            _Vec4D q = {U(rng), U(rng), U(rng), U(rng)};
            // Four random numbers are not of unit length, so they are normalised before they serve
            // as a rotation.
            Quater_Normal(&q);
            _OBB o;
            OBB_Init(&o, &c, &h, &q);
            boxes.push_back(o);
            _Capsule cap;
            Capsule_InitPos(&cap, &a, &b, 0.3f);
            caps.push_back(cap);
            spheres.push_back({c, 0.5f});
            // The triangle shares a and b with the capsule of the same index, and a and d with the
            // line. The benchmarks shift the second index, so a triangle is not paired with a
            // shape built from its own corners.
            tris.push_back({a, b, d});
            _Line l;
            Line_InitPos(&l, &a, &d);
            lines.push_back(l);
        }
    }
};
const Data& D() {
    // Built on the first call, which each benchmark makes before its timed loop.
    static Data d;
    return d;
}
} // namespace

static void BM_OBB_IsOverlap(benchmark::State& st) {
    const Data& d = D();
    size_t i = 0;
    for (auto _ : st) {
        // The index wraps, so box 255 is paired with box 0. DoNotOptimize keeps the compiler from
        // dropping a call whose result is unused.
        benchmark::DoNotOptimize(OBB_IsOverlap(&d.boxes[i & 255], &d.boxes[(i + 1) & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_OBB_IsOverlap);

static void BM_OBB_ChkCapsule(benchmark::State& st) {
    const Data& d = D();
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(OBB_ChkCapsule(&d.boxes[i & 255], &d.caps[(i + 7) & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_OBB_ChkCapsule);

static void BM_Capsule_ChkCapsule(benchmark::State& st) {
    const Data& d = D();
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(Capsule_ChkCapsule(&d.caps[i & 255], &d.caps[(i + 3) & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Capsule_ChkCapsule);

static void BM_Triangle_ChkSphere(benchmark::State& st) {
    const Data& d = D();
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(Triangle_ChkSphere(&d.tris[i & 255], &d.spheres[(i + 5) & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Triangle_ChkSphere);

static void BM_Triangle_ChkCapsule(benchmark::State& st) {
    const Data& d = D();
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(Triangle_ChkCapsule(&d.tris[i & 255], &d.caps[(i + 5) & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Triangle_ChkCapsule);

static void BM_Triangle_ChkLineInterPos(benchmark::State& st) {
    const Data& d = D();
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(Triangle_ChkLineInterPos(&d.tris[i & 255], &d.lines[(i + 9) & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Triangle_ChkLineInterPos);

static void BM_AABB_ChkLineSegment(benchmark::State& st) {
    const Data& d = D();
    _AABB box;
    _Vec3D lo = {-1, -1, -1}, hi = {1, 1, 1};
    // The line ends are drawn from -2 to 2 on each axis, so they fall both inside and outside this
    // box.
    AABB_Init(&box, &lo, &hi);
    size_t i = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(AABB_ChkLineSegment(&box, &d.lines[i & 255]));
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_AABB_ChkLineSegment);

static void BM_Gjk_CalcDist(benchmark::State& st) {
    _Gjk a{}, b{};
    a.type = GJK_BOX;
    a.size[0] = a.size[1] = a.size[2] = 1;
    // The bound exceeds the length of the size vector, sqrt(3) = 1.73; for the cylinder 1.2
    // exceeds sqrt(0.25 + 1) = 1.12.
    a.bound.radius = 1.8f;
    b.type = GJK_CYLINDER;
    b.size[0] = 0.5f;
    b.size[1] = 1;
    b.bound.radius = 1.2f;
    std::vector<_Mat44> poses(64);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> U(-1, 1);
    for (auto& m : poses) {
        _Vec4D q = {U(rng), U(rng), U(rng), U(rng)};
        Quater_Normal(&q);
        Quater_MakeMat44(&m, &q);
        // Row 3 holds the translation: x from 2 to 4, y from -1 to 1.
        m.m[3][0] = 3 + U(rng);
        m.m[3][1] = U(rng);
    }
    _Mat44 id;
    Mat44_Init(&id);
    Gjk_SetPosRot(&a, &id);
    size_t i = 0;
    for (auto _ : st) {
        // The new pose and the fresh simplex belong to each query, so their cost is part of the
        // measured time.
        Gjk_SetPosRot(&b, &poses[i & 63]);
        _GjkSimplex s;
        Gjk_InitSimplex(&s, 0.001f);
        Gjk_CalcDist(&s, &a, &b);
        benchmark::DoNotOptimize(s.dist2);
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Gjk_CalcDist);

BENCHMARK_MAIN();
