// Maths, camera and random numbers of the library.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "library/klv_calc.h"
#include "library/klv_work.h"
#include "library/tests/scene_testing.h"

namespace {
// The 521-word generator written again from its description, to check the library against.
struct RefRnd {
    std::vector<uint32_t> x = std::vector<uint32_t>(521);
    int j = 0;
    explicit RefRnd(uint32_t seed) {
        for (int i = 0; i < 17; i++) {
            uint32_t u = 0;
            for (int k = 0; k < 32; k++) {
                seed = (uint32_t)((uint64_t)seed * 1566083941u + 1u);
                u = (u >> 1) | (seed & 0x80000000u);
            }
            x[i] = u;
        }
        x[16] = x[15] ^ (x[0] >> 9) ^ (x[16] << 23);
        for (int i = 17; i < 521; i++) x[i] = x[i - 1] ^ (x[i - 17] << 23) ^ (x[i - 16] >> 9);
        for (int pass = 0; pass < 2; pass++) {
            for (int i = 0; i < 32; i++) x[i] ^= x[i + 489];
            for (int i = 32; i < 521; i++) x[i] ^= x[i - 32];
        }
        j = 520;
    }
    uint32_t next() {
        j = (j + 1) % 521;
        x[j] ^= x[(j + 521 - 32) % 521];
        return x[j];
    }
};
}  // namespace

TEST(KlvRnd, MatchesAnIndependentGeneratorForTwoSeeds) {
    for (uint32_t seed : {0u, 0x12345678u}) {
        RefRnd ref(seed);
        klvRndInit(seed);
        EXPECT_EQ(jrnd, 520);
        // The first value is word 0 xor word 489 of the refreshed table.
        EXPECT_EQ(rndx[0] ^ rndx[489], ref.x[0] ^ ref.x[489]);
        for (int i = 0; i < 1200; i++) ASSERT_EQ(klvRnd(), ref.next()) << "seed " << seed << " draw " << i;
    }
}

TEST(KlvRnd, RangesDrawAsSpecified) {
    klvRndInit(99);
    RefRnd ref(99);
    EXPECT_EQ(klvRndi(5, 5), 5);  // no draw
    EXPECT_EQ(klvRndi(0, 1), (int)(ref.next() % 2));
    EXPECT_EQ(klvRndi(-3, 3), -3 + (int)(ref.next() % 7));
    // A full-range spread is taken modulo on unsigned values.
    uint32_t r = ref.next();
    EXPECT_EQ(klvRndi(INT32_MIN / 2, INT32_MAX / 2), INT32_MIN / 2 + (int)(r % ((uint32_t)(INT32_MAX / 2) - (uint32_t)(INT32_MIN / 2) + 1u)));
    // The whole int range: every number is in it, taken as it is (its span wraps to 0).
    EXPECT_EQ(klvRndi(INT32_MIN, INT32_MAX), (int)(0x80000000u + ref.next()));
    f32 f = klvRndf(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(f, 1.0f + (f32)ref.next() * 2.0f / 4294967296.0f);
    EXPECT_EQ(klvRnd(), ref.next());
}

TEST(KlvCalc, AngleHelpers) {
    struct Case {
        f32 got, want;
    } cases[] = {
        {klvCalRegularAng(7.0f), 7.0f - 6.2831853f},
        {klvCalRegularAng(-7.0f), -7.0f + 6.2831853f},
        {klvCalRegularAng(1.0f), 1.0f},
        {klvCalDiffAng(3.0f, -3.0f), -6.0f + 6.2831853f},
        {klvCalMovAng(0.0f, 0.001f, 1.0f), 0.0f},
        {klvCalMovAng(0.0f, 1.0f, 0.2f), 0.2f},
        {klvCalMovAng(0.0f, -1.0f, 0.2f), -0.2f},
        {klvCalMovAng(3.0f, -3.0f, 1.0f), -6.0f + 6.2831853f},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f);
    // Sixteen corrections at most: a huge angle comes back still outside.
    EXPECT_NEAR(klvCalRegularAng(1000.0f), 1000.0f - 16 * 6.2831853f, 1e-2f);
}

TEST(KlvCalc, VectorsAndDistances) {
    f32 z[3] = {0, 0, 0};
    klvCalNormal(z);
    EXPECT_EQ(z[0], 0.0f);
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_EQ(z[2], 0.0f);
    f32 v[3] = {3, 0, 4};
    klvCalNormal(v);
    EXPECT_NEAR(v[0], 0.6f, 1e-6f);
    EXPECT_NEAR(v[2], 0.8f, 1e-6f);
    f32 a[3] = {1, 1, 1}, b[3] = {4, 5, 13};
    EXPECT_FLOAT_EQ(klvCalLen2d(a, b), 5.0f);
    EXPECT_FLOAT_EQ(klvCalLen3d(a, b), 13.0f);
    EXPECT_FLOAT_EQ(klvCalLen3d(a, a), 0.0f);
    EXPECT_NEAR(klvCalAng2d(a, b), std::atan2(4.0f, 3.0f), 1e-6f);
    f32 in[2] = {1, 0}, out[2];
    klvCalRot2d(out, in, 1.5707963f);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 1.0f, 1e-6f);
}

TEST(KlvCalc, CameraAnglesRoundTrip) {
    std::memset(&klvwk, 0, sizeof klvwk);
    const f32 eye[3] = {0, 4, 4}, trg[3] = {0, 0, 2};
    klvVecCpy(klvwk.cam_eye, eye);
    klvVecCpy(klvwk.cam_trg, trg);
    klvCamCalAng();
    EXPECT_NEAR(klvwk.cam_dist, std::sqrt(20.0f), 1e-5f);
    EXPECT_NEAR(klvwk.cam_hdist, 4.0f, 1e-5f);
    EXPECT_NEAR(klvwk.cam_hdiff, -2.0f, 1e-5f);
    EXPECT_NEAR(klvwk.cam_yaw, -1.5707963f, 1e-5f);
    klvwk.cam_trg[0] = klvwk.cam_trg[1] = klvwk.cam_trg[2] = 0;
    klvCamCalTrg();
    for (int i = 0; i < 3; i++) EXPECT_NEAR(klvwk.cam_trg[i], trg[i], 1e-5f);
    klvwk.cam_eye[0] = klvwk.cam_eye[1] = klvwk.cam_eye[2] = 0;
    klvCamCalCam();
    for (int i = 0; i < 3; i++) EXPECT_NEAR(klvwk.cam_eye[i], eye[i], 1e-5f);
}

TEST(KlvCalc, CameraMatrixNudgesADegenerateTarget) {
    struct Case {
        f32 eye[3], trg[3], want[3];
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, {1, 2.001f, 4}},  // same point: y and z nudged
        {{1, 2, 3}, {1, 2, 5}, {1, 2.001f, 5}},  // straight down the z axis: y only
        {{1, 2, 3}, {2, 2, 3}, {2, 2, 3}},       // a real direction: untouched
    };
    for (const Case& c : cases) {
        std::memset(&klvwk, 0, sizeof klvwk);
        std::memset(&klvsys, 0, sizeof klvsys);
        klvwk.cam_fov = 25;
        klvwk.cam_near = 0.1f;
        klvwk.cam_far = 1000.0f;
        klvwk.aspect = 4.0f / 3.0f;
        klvVecCpy(klvwk.cam_eye, c.eye);
        klvVecCpy(klvwk.cam_trg, c.trg);
        klvCalCamMat();  // no scene root: nothing at all
        EXPECT_EQ(klvwk.cam_trg[1], c.trg[1]);
        klvsys.scn_root = scenetest::hostScnRoot();
        klvCalCamMat();
        for (int i = 0; i < 3; i++) EXPECT_NEAR(klvwk.cam_trg[i], c.want[i], 1e-6f);
        // A valid rotation: finite rows of unit length.
        for (int r = 0; r < 3; r++) {
            f32 len = 0;
            for (int k = 0; k < 3; k++) {
                ASSERT_TRUE(std::isfinite(klvsys.cam_mtx[r][k]));
                len += klvsys.cam_mtx[r][k] * klvsys.cam_mtx[r][k];
            }
            EXPECT_NEAR(len, 1.0f, 1e-4f);
        }
    }
}

TEST(KlvCalc, CameraMatrixLooksFromEyeToTargetWithZUpAndRoll) {
    struct Case {
        f32 roll;
        f32 want[3];  // view-space position of the point one unit above the target
    } cases[] = {{0.0f, {0, 1, -5}}, {1.5707963f, {-1, 0, -5}}};
    for (const Case& c : cases) {
        std::memset(&klvwk, 0, sizeof klvwk);
        std::memset(&klvsys, 0, sizeof klvsys);
        klvwk.cam_fov = 25;
        klvwk.cam_near = 0.1f;
        klvwk.cam_far = 1000.0f;
        klvwk.aspect = 4.0f / 3.0f;
        klvwk.cam_roll = c.roll;
        const f32 eye[3] = {1, 2, 3}, trg[3] = {6, 2, 3};  // looking along +x of the library frame
        klvVecCpy(klvwk.cam_eye, eye);
        klvVecCpy(klvwk.cam_trg, trg);
        klvsys.scn_root = scenetest::hostScnRoot();
        klvCalCamMat();
        // The point above the target (library z up) in the 3D library's frame (x, y, z) -> (y, z, x).
        const f32 p[3] = {2, 4, 6};
        for (int r = 0; r < 3; r++) {
            const f32* m = klvsys.cam_mtx[r];
            EXPECT_NEAR(m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], c.want[r], 1e-4f) << "roll " << c.roll << " row " << r;
        }
    }
}
