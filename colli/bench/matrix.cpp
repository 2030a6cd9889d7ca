// The 4x4 product and vector transforms against Eigen's fixed-size types.
#include <benchmark/benchmark.h>

#include <eigen3/Eigen/Dense>
#include <random>
#include <vector>

#include "colli/Mat44.h"

using namespace colli;

namespace {
// Must stay a power of two, because the loops wrap their index with & (kN - 1).
constexpr int kN = 256;
// Holds the same random values twice, once in the library's types and once in Eigen's, so each
// pair of benchmarks works on equal input. The fixed seed repeats the sequence from run to run.
struct Data {
    std::vector<_Mat44> m;
    std::vector<Eigen::Matrix4f> e;
    std::vector<_Vec3D> v;
    std::vector<Eigen::RowVector4f> ev;
    Data() {
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> U(-2, 2);
        for (int i = 0; i < kN; ++i) {
            _Mat44 a;
            Eigen::Matrix4f b;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) b(r, c) = a.m[r][c] = U(rng);
            m.push_back(a);
            e.push_back(b);
            _Vec3D p = {U(rng), U(rng), U(rng)};
            v.push_back(p);
            // The fourth component of 1 brings the matrix's last row into the product, as the
            // translation of a row vector.
            ev.emplace_back(p.x, p.y, p.z, 1.0f);
        }
    }
};
// Built on the first call and shared afterwards. Each benchmark calls it before its timed loop, so
// the setup isn't measured.
const Data& D() {
    static Data d;
    return d;
}
} // namespace

static void BM_Mat44_Mul(benchmark::State& st) {
    const Data& d = D();
    _Mat44 out;
    size_t i = 0;
    for (auto _ : st) {
        // Multiplies neighbouring matrices; at i = 255 the second index wraps to 0.
        Mat44_Mul(&out, &d.m[i & (kN - 1)], &d.m[(i + 1) & (kN - 1)]);
        // Keeps the compiler from dropping a product nobody reads.
        benchmark::DoNotOptimize(out);
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Mat44_Mul);

static void BM_Eigen_Matrix4f_Mul(benchmark::State& st) {
    const Data& d = D();
    Eigen::Matrix4f out;
    size_t i = 0;
    for (auto _ : st) {
        // noalias writes straight into out without a temporary, which is valid because out is
        // neither operand.
        out.noalias() = d.e[i & (kN - 1)] * d.e[(i + 1) & (kN - 1)];
        benchmark::DoNotOptimize(out);
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Eigen_Matrix4f_Mul);

static void BM_Mat44_MulVec(benchmark::State& st) {
    const Data& d = D();
    _Vec3D out;
    size_t i = 0;
    for (auto _ : st) {
        // Cycles through 8 matrices but all 256 vectors; the Eigen counterpart uses the same
        // indices.
        Mat44_MulVec(&out, &d.m[i & 7], &d.v[i & (kN - 1)]);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Mat44_MulVec);

static void BM_Eigen_RowVector4f_Mul(benchmark::State& st) {
    const Data& d = D();
    Eigen::RowVector4f out;
    size_t i = 0;
    for (auto _ : st) {
        out.noalias() = d.ev[i & (kN - 1)] * d.e[i & 7];
        benchmark::DoNotOptimize(out);
        ++i;
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Eigen_RowVector4f_Mul);

static void BM_Mat44_MulVecBatch(benchmark::State& st) {
    const Data& d = D();
    // A private copy, since the shared data is const and the batch call takes a writable array.
    std::vector<_Vec3D> pts = d.v;
    for (auto _ : st) {
        Mat44_MulVec(pts.data(), &d.m[0], kN);
        benchmark::DoNotOptimize(pts.data());
    }
    // One iteration handles kN points, so the rate counts points and compares with the
    // single-vector runs.
    st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_Mat44_MulVecBatch);

static void BM_Eigen_BatchTransform(benchmark::State& st) {
    const Data& d = D();
    // Row-major storage keeps the four floats of a point next to each other.
    Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor> pts(kN, 4);
    for (int i = 0; i < kN; ++i) pts.row(i) = d.ev[i];
    Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor> out(kN, 4);
    for (auto _ : st) {
        out.noalias() = pts * d.e[0];
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations() * kN);
}
BENCHMARK(BM_Eigen_BatchTransform);

BENCHMARK_MAIN();
