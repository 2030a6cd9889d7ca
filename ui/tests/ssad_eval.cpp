// Evaluating sprite animations: channel curves, defaults and holds, flags, colours, user data,
// parents' motion handed to children, and the draw order.
#include <cmath>
#include <deque>

#include "ui/tests/ssad_testing.h"

using namespace ssadtest;

namespace {

// Evaluates small animations at chosen times and compares the resulting channel values with
// expected numbers. A test describes a file with the Ssad builder, at() loads it into a new
// player, empties the shared calculation pools and evaluates it, and v() reads a value out of the
// result. Times count 32 to the frame, and values are whole numbers in thousandths, so 1000 stands
// for 1.0. Because results are built in the shared pools, a result has to be read before the next
// call of at().
class SsadEval : public SsadTest {
protected:
    // Loads `f` and evaluates it at time T; null when evaluation fails.
    SSAL_DATA* at(const Ssad& f, int T) {
        // A deque does not move its elements when it grows, so references to earlier players stay
        // valid, and the players live until the test ends.
        CSprAnim& a = players.emplace_back();
        // Null stands for a refused load as well as for a failed evaluation.
        if (load(a, f) != 0) return nullptr;
        // Emptying the pools first gives each evaluation the full capacity; without this, the
        // records of earlier cases would add up until a later one was refused.
        SprAnim_ResetCalcBuff();
        return CSprAnim::SsdataMakeCurrentFrameData(&a.pstData[0].stData, T);
    }
    // An evaluated channel carries its current value in its first key, whatever number of keys the
    // file had. The channel must have a key array, since there is no null check.
    static s32 v(const SSAL_CHANNEL<SSAL_KEYFRAMEDATA>& c) { return c.pKey[0].lValue; }
    static s32 v(const SSAL_CHANNEL<SSAL_KEYFRAMEPARAM>& c) { return c.pKey[0].lValue; }
    std::deque<CSprAnim> players;
};

// Float references, written out here from the curve definitions.
float hermite_ref(float t, float y0, float y1, float c1, float c3) {
    float h00 = 2 * t * t * t - 3 * t * t + 1, h01 = -2 * t * t * t + 3 * t * t;
    float h10 = t * t * t - 2 * t * t + t, h11 = t * t * t - t * t;
    return y0 * h00 + y1 * h01 + (c1 - y0) * h10 + (c3 - y1) * h11;
}
// The controls are offsets: the first pair from the start key, the second from the end key. Time
// runs along x, so the curve parameter for the wanted x is found first and y is read there. With
// keys (0, 0) and (10, 100) and controls 3, 60, -2, -30, the x points are 0, 3, 8, 10 and the y
// points 0, 60, 70, 100.
float bezier_ref(float x0, float y0, float x1, float y1, const float c[4], float t) {
    const float px[4] = {x0, x0 + c[0], x1 + c[2], x1}, py[4] = {y0, y0 + c[1], y1 + c[3], y1};
    auto B = [](const float* p, float s) {
        float r = 1 - s;
        return r * r * r * p[0] + 3 * r * r * s * p[1] + 3 * r * s * s * p[2] + s * s * s * p[3];
    };
    const float target = x0 + t * (x1 - x0);
    // Halving works because x rises steadily with the parameter for the controls used here. At t =
    // 0.5 the target is 5; the first middle, 0.5, gives x = 5.375, so hi drops to 0.5.
    float lo = 0, hi = 1;  // bisection to the end
    for (int i = 0; i < 40; i++) {
        float m = (lo + hi) / 2;
        (B(px, m) > target ? hi : lo) = m;
    }
    return B(py, (lo + hi) / 2);
}

TEST_F(SsadEval, DataChannels) {
    const s32 u = 1000;
    struct Case {
        const char* what;
        // A key is frame, value, curve, then four curve parameters; curve 0 is a step, 1 linear, 2
        // Hermite and 3 Bezier. The key's own curve governs the stretch up to the next key.
        std::vector<std::array<s32, 7>> keys;
        int T;
        s32 want;
    };
    const Case cases[] = {
        {"linear half way", {{0, 0, 1, 0, 0, 0, 0}, {10, u, 1, 0, 0, 0, 0}}, 160, s32(0.5f * u)},
        {"step holds until the next key", {{0, 0, 0, 0, 0, 0, 0}, {10, u, 1, 0, 0, 0, 0}}, 319, 0},
        {"step at the next key", {{0, 0, 0, 0, 0, 0, 0}, {10, u, 1, 0, 0, 0, 0}}, 320, u},
        {"before the first key: default", {{5, 300, 1, 0, 0, 0, 0}, {10, u, 1, 0, 0, 0, 0}}, 100, 0},
        {"linear past the last key holds", {{0, 0, 1, 0, 0, 0, 0}, {4, 700, 1, 0, 0, 0, 0}}, 300, 700},
        {"Hermite past the last key holds", {{0, 0, 2, 0, 50, 0, 9}, {4, 700, 2, 0, 80, 0, 40}}, 300, 700},
        {"Bezier past the last key holds", {{0, 0, 3, 0, 0, 0, 0}, {4, 700, 3, 2000, 900, -1000, 5}}, 300, 700},
        {"step past the last key holds", {{0, 0, 0, 0, 0, 0, 0}, {4, 700, 0, 0, 0, 0, 0}}, 300, 700},
        {"one Bezier key on its frame", {{3, 250, 3, 3000, 9000, 0, 0}}, 96, 250},
    };
    for (const Case& c : cases) {
        // Part 0 is the root and the part under test comes second, hence pParts[1] although its id
        // is 0.
        SSAL_DATA* d = at(Ssad(10, 2).part(1, 0, -1).part(0, 0, -1).keys("POSX", c.keys), c.T);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(v(d->pParts[1].POSX), c.want) << c.what;
    }
    // Defaults of channels without keys.
    SSAL_DATA* d = at(Ssad(10, 2).part(1, 0, -1).part(0, 0, -1), 64);
    ASSERT_NE(d, nullptr);
    // Transparency and scale default to one whole unit, so a part without keys is opaque and full
    // size, while position defaults to 0.
    EXPECT_EQ(v(d->pParts[1].TRAN), u);
    EXPECT_EQ(v(d->pParts[1].SCAX), u);
    EXPECT_EQ(v(d->pParts[1].SCAY), u);
    EXPECT_EQ(v(d->pParts[1].POSY), 0);
    // With no HIDE keys the part is shown; that differs from a part with HIDE keys, which is
    // hidden before the first of them.
    EXPECT_EQ(v(d->pParts[1].HIDE), 0);
    // Outside 0..end time there is nothing to draw.
    EXPECT_EQ(at(Ssad(10, 2).part(1, 0, -1).part(0, 0, -1), 321), nullptr);
    // End frame 10 is time 320, which still evaluates; 321 and -1 lie just outside on either side.
    EXPECT_EQ(at(Ssad(10, 2).part(1, 0, -1).part(0, 0, -1), -1), nullptr);
}

TEST_F(SsadEval, CurvesAgainstReferences) {
    const s32 u = 1000;
    for (int T : {0, 32, 100, 160, 250, 319}) {
        const float t = float(T) / 320.0f;
        // Hermite uses the second and fourth parameters, 300 and -50, as its controls.
        SSAL_DATA* h = at(Ssad(20, 2).part(1, 0, -1).part(0, 0, -1).keys("POSX", {{0, 100 * u, 2, 0, 300 * u, 0, -50 * u}, {10, 40 * u, 1, 0, 0, 0, 0}}), T);
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(v(h->pParts[1].POSX), hermite_ref(t, 100, 40, 300, -50) * u, 2) << T;
        // The curve climbs at most 3 * 60 = 180 per unit of parameter, so an error of 1/512 moves
        // the value by about 0.35, well inside the allowed 1.5.
        const float c[4] = {3, 60, -2, -30};
        SSAL_DATA* b = at(Ssad(20, 2).part(1, 0, -1).part(0, 0, -1).keys("POSX", {{0, 0, 3, 3 * u, 60 * u, -2 * u, -30 * u}, {10, 100 * u, 1, 0, 0, 0, 0}}), T);
        ASSERT_NE(b, nullptr);
        // eight halvings find the curve parameter to 1/512
        EXPECT_NEAR(v(b->pParts[1].POSX), bezier_ref(0, 0, 10, 100, c, t) * u, 1.5f * u) << T;
    }
}

TEST_F(SsadEval, FlagsColoursUserData) {
    Ssad f(20, 2);
    f.part(1, 0, -1).part(0, 0, -1).params("HIDE", {{5, 0}, {12, 1}});
    // The key at frame 10 is of kind 0, so the colour fades out towards it: halfway, alpha 0xFF
    // becomes 0x80 while the colour bytes stay 2040C0.
    f.colours({{0, 1, 0, 1, 0, 0, 0, 0, 0xFF2040C0, 0, 0, 0}, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
    f.user({{2, 2, {7, 0, 0, 0}, ""}, {8, 2, {9, 0, 0, 0}, ""}});
    struct Case {
        int T;
        s32 hide;
        u32 colour;
        s32 key;
    };
    const Case cases[] = {
        {0, 1, 0xFF2040C0, 7},    // hidden before the first HIDE key; key 0 in force before it
        {159, 1, 0, 7},
        {160, 0, 0x802040C0, 2},  // frame 5: the key of frame 2
        {320, 0, 0x002040C0, 9},  // the fade ends at alpha 0
        {400, 1, 0x002040C0, 9},
    };
    for (const Case& c : cases) {
        SSAL_DATA* d = at(f, c.T);
        ASSERT_NE(d, nullptr);
        const SSAL_PARTS& p = d->pParts[1];
        EXPECT_EQ(v(p.HIDE), c.hide) << c.T;
        // The kind stays 1 even after the kind-0 key is reached, with alpha 0 showing that the
        // fade is over.
        EXPECT_EQ(p.PCOL.pKey[0].lKind, 1) << c.T;
        // Time 159 is there for the flag and user data just before frame 5; its table colour is
        // only a filler.
        if (c.T != 159) EXPECT_EQ(p.PCOL.pKey[0].ulColor[0], c.colour) << c.T;
        // The table writes 2 for the user key at frame 2, whose first number is 7; other entries
        // are the expected number itself.
        const s32 want = c.key == 2 ? 7 : c.key;
        EXPECT_EQ(p.UDAT.pKey[0].lRect[0], want) << c.T;
    }
    // Corner colours blend per byte; a kind-0 key before a kind-2 key fades in from alpha 0.
    Ssad g(20, 2);
    g.part(1, 0, -1).part(0, 0, -1);
    g.colours({{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {10, 2, 0, 0, 0, 0, 0, 0, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80808080}});
    SSAL_DATA* d = at(g, 160);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pParts[1].PCOL.pKey[0].lKind, 2);
    // Only alpha is halved, FF to 80; the blue byte stays FF, so the empty first key does not
    // darken the colour.
    EXPECT_EQ(d->pParts[1].PCOL.pKey[0].ulColor[0], 0x800000FFu);
    EXPECT_EQ(d->pParts[1].PCOL.pKey[0].ulColor[3], 0x40808080u);
    EXPECT_EQ(ssdataGetBlendColor(0x00FF0000, 0xFF00FF00, 0.5f), 0x80808000u);
}

TEST_F(SsadEval, ParentsHandDownMotion) {
    const s32 u = 1000;
    // Parent (id 0) moves from x 100 to 300 over 10 frames; children offset 10 px.
    auto file = [&](s32 rate, s32 parentFlip, s32 childFlipInherit) {
        Ssad f(10, 3);
        f.part(1, 0, -1);
        f.part(0, 0, -1).keys("POSX", {{0, 100 * u, 1, 0, 0, 0, 0}, {10, 300 * u, 1, 0, 0, 0, 0}});
        // Channel calls apply to the part added last, so the parent's flip must be set before the
        // child is added.
        if (parentFlip) f.params("FLPH", {{0, 1}});
        f.part(0, 1, 0).keys("POSX", {{0, 10 * u, 0, 0, 0, 0, 0}}, 1, rate);
        f.params("FLPH", {{0, 0}}, childFlipInherit);
        return f;
    };
    struct Case {
        const char* what;
        s32 rate, flip, inherit;
        int T;
        s32 x, childFlip;
    };
    // The rate counts in ten-thousandths and scales how far the parent has moved since time 0. At
    // time 160 the parent is at 200, so rate 5000 gives 100 + 50 + 10 = 160. An inherited flip
    // turns the child's own offset round: 200 - 10 = 190.
    const Case cases[] = {
        {"rate 10000 follows", 10000, 0, 0, 160, 210, 0},
        {"rate 10000 at the start", 10000, 0, 0, 0, 110, 0},
        {"rate 0 keeps the time-0 place", 0, 0, 0, 160, 110, 0},
        {"half rate", 5000, 0, 0, 160, 160, 0},
        {"flipped parent negates x", 10000, 1, 1, 160, 190, 1},
        {"flip not inherited", 10000, 1, 0, 160, 210, 0},
    };
    for (const Case& c : cases) {
        SSAL_DATA* d = at(file(c.rate, c.flip, c.inherit), c.T);
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(v(d->pParts[2].POSX), c.x * u) << c.what;
        EXPECT_EQ(v(d->pParts[2].FLPH), c.childFlip) << c.what;
    }
    // A parent's scale and angle turn the child's offset; its transparency multiplies.
    Ssad f(10, 3);
    f.part(1, 0, -1);
    // The parent doubles the child's x offset, 10 to 20, and then turns it a quarter, which lands
    // on y = -20.
    f.part(0, 0, -1).keys("SCAX", {{0, 2 * u, 0, 0, 0, 0, 0}}).keys("ANGL", {{0, s32(1.5707964f * u), 0, 0, 0, 0, 0}});
    f.keys("TRAN", {{0, u / 2, 0, 0, 0, 0, 0}}).params("HIDE", {{0, 1}});
    f.part(0, 1, 0).keys("POSX", {{0, 10 * u, 0, 0, 0, 0, 0}}, 1).keys("POSY", {{0, 0, 0, 0, 0, 0, 0}}, 1);
    f.keys("SCAX", {{0, u, 0, 0, 0, 0, 0}}, 1).keys("ANGL", {{0, 0, 0, 0, 0, 0, 0}}, 1);
    f.keys("TRAN", {{0, u / 2, 0, 0, 0, 0, 0}}, 1).params("HIDE", {{0, 0}}, 1);
    SSAL_DATA* d = at(f, 0);
    ASSERT_NE(d, nullptr);
    const SSAL_PARTS& c = d->pParts[2];
    EXPECT_EQ(v(c.POSX), 0);   // (20, 0) turned a quarter
    EXPECT_EQ(v(c.POSY), -20 * u);
    EXPECT_EQ(v(c.SCAX), 2 * u);
    EXPECT_NEAR(v(c.ANGL), 1.5707964f * u, 1);
    EXPECT_EQ(v(c.TRAN), u / 4);
    // A hidden parent hides the child, although the child's own key says shown.
    EXPECT_EQ(v(c.HIDE), 1);
}

TEST_F(SsadEval, BrokenParentChainsStayBounded) {
    // Parent ids naming no part, or each other in a loop, with every channel inherited.
    Ssad f(10, 4);
    f.part(1, 0, -1);
    f.part(0, 0, 1).params("HIDE", {{0, 0}}, 1).params("FLPH", {{0, 0}}, 1).keys("POSX", {{0, 1000, 0, 0, 0, 0, 0}}, 1);
    f.part(0, 1, 0).params("HIDE", {{0, 0}}, 1).params("FLPV", {{0, 1}}, 1);
    f.part(0, 2, 999999).params("HIDE", {{0, 0}}, 1).params("FLPH", {{0, 1}}, 1);
    // Only completion and a result are checked; following parents without a bound would hang on
    // the two parts that name each other.
    for (int T : {0, 100}) EXPECT_NE(at(f, T), nullptr);
}

TEST_F(SsadEval, DrawOrder) {
    struct Case {
        const char* what;
        std::vector<s32> prio;  // per part 1..n-1, or -999 for no PRIO keys; 1000 a type-3 part
        std::vector<s32> want;  // part ids first to last
    };
    const Case cases[] = {
        {"equal: the later part first", {-999, -999, -999}, {2, 1, 0}},
        {"highest first", {5, 9, 1}, {1, 0, 2}},
        {"type 3 above all", {100, 1000, 120}, {1, 2, 0}},
        {"negative below none", {-3, -999, 4}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        Ssad f(10, u32(c.prio.size() + 1));
        f.part(1, 0, -1);
        for (size_t i = 0; i < c.prio.size(); i++) {
            f.part(c.prio[i] == 1000 ? 3 : 0, s32(i), -1);
            // A part without PRIO keys ranks as 0, which is why -3 falls behind it and 4 goes
            // before it.
            if (c.prio[i] != -999 && c.prio[i] != 1000) f.keys("PRIO", {{0, c.prio[i] * 1000, 0, 0, 0, 0, 0}});
        }
        SSAL_DATA* d = at(f, 0);
        ASSERT_NE(d, nullptr);
        SSAL_PRIORITY* p = CSprAnim::SsdataAllocDrawPriority(1, d->lPartsNum);
        ASSERT_NE(p, nullptr);
        ssdataCalcFrameDrawPriority(d, p, 0);
        // The ids wanted begin at entry 1 of the list; entry 0 is not checked.
        for (size_t i = 0; i < c.want.size(); i++) EXPECT_EQ(p->plPartsID[i + 1], c.want[i]) << c.what << " " << i;
    }
}

TEST_F(SsadEval, PoolsHandOutBelowTheirCapacity) {
    // With parents every part is evaluated twice, 13 data channels of two records each: the 7168
    // data keys hold 137 parts (7124 keys) but not 138 (7176).
    for (int n : {137, 138}) {
        Ssad f(10, u32(n));
        f.part(1, 0, -1);
        // Part 1 has no parent and the others hang from it, which is enough to call for the second
        // evaluation.
        for (int i = 1; i < n; i++) f.part(0, i - 1, i == 1 ? -1 : 0);
        SSAL_DATA* d = at(f, 0);
        if (n == 137)
            EXPECT_NE(d, nullptr);
        else
            EXPECT_EQ(d, nullptr);
    }
    // Clears what the refused 138-part request may have taken, so the counts below start from
    // zero.
    SprAnim_ResetCalcBuff();
    EXPECT_NE(CSprAnim::GetCalcSsaData(511), nullptr);
    // After 511 even one more is refused, so the pool stops short of being completely full.
    EXPECT_EQ(CSprAnim::GetCalcSsaData(1), nullptr);
    EXPECT_EQ(g_CalcData[CALC_DATA].used, 1) << "the header of a refused request is given back";
}

}  // namespace
