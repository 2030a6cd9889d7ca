// Drawing order table and render-state cache.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "library/klv_retc.h"
#include "library/klv_work.h"
#include "platform/addr.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"

namespace {
// Drawing callbacks append their tags here, so the string records the order in which packets were
// drawn; SetUp empties it before each test.
std::string g_log;

void rec(void* arg) { g_log += static_cast<const char*>(arg); }
// Receives the packet's payload itself, not a caller's argument, and appends a single char, so the
// payload needs no terminator.
void rec_spr(void* payload) { g_log += *static_cast<const char*>(payload); }
void change_blend(void*) {
    wiiSetStateSemi(3);
    g_log += "b";
}

// The packet buffer and order table are allocated once for the suite and shared by its tests;
// SetUp clears the work structures and resets the table, so nothing queued by one test reaches the
// next.
class KlvRetc : public ::testing::Test {
protected:
    static u8* pkt;
    static OT_LAYER* ot;
    static void SetUpTestSuite() {
        OSInit();
        pkt = static_cast<u8*>(OSAllocFromMEM1ArenaLo(klv_pktbf_sz, 64));
        ot = static_cast<OT_LAYER*>(OSAllocFromMEM1ArenaLo(sizeof(OT_LAYER) * KLV_OT_LAYERS, 64));
    }
    void SetUp() override {
        std::memset(&klvwk, 0, sizeof klvwk);
        std::memset(&klvsys, 0, sizeof klvsys);
        // The memset has just cleared these pointers. They and the frame count must be set before
        // klvResetOT, which picks the packet half from the frame's parity.
        klvsys.pkt_base = pkt;
        klvsys.ot_base = ot;
        klvwk.frame_count = 1;
        klvResetOT();
        g_log.clear();
    }
    // `f` is gone by the time render_ot runs, so the packet has to hold its own copy. Only the
    // pointer in `tag` is kept, so the text must outlive the drawing; string literals do.
    static void queue(int layer, const char* tag) {
        OT_FUNC f = {rec, const_cast<char*>(tag)};
        klvSetOTFunc(layer, &f);
    }
};
u8* KlvRetc::pkt;
OT_LAYER* KlvRetc::ot;
}  // namespace

TEST_F(KlvRetc, LayersDrawInOrderAndEachLayerLastQueuedFirst) {
    queue(40, "E");
    queue(5, "B");
    queue(3, "A");
    queue(5, "C");  // queued after B, so drawn before it
    queue(4127, "F");
    // The end layer is exclusive: 32 to 32 is an empty range, and E in layer 40 stays queued until
    // the range 32 to 4126 is drawn.
    render_ot(32, 32);
    EXPECT_EQ(g_log, "");
    render_ot(0, 32);
    EXPECT_EQ(g_log, "ACB");
    render_ot(0, 32);  // emptied: nothing the second time
    EXPECT_EQ(g_log, "ACB");
    render_ot(32, 4126);
    render_ot(4126, 4128);
    EXPECT_EQ(g_log, "ACBEF");
}

TEST_F(KlvRetc, PacketLayoutAndTypeDispatch) {
    // SetUp does not restore this global handler table, so the test puts the slot back after
    // drawing.
    void (*saved)(void*) = otp_exec[0];
    otp_exec[0] = rec_spr;
    OT_TAG* t = entry_ottag(7, OTP_SPR0, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(klvAddr(t) % 4, 0u);
    EXPECT_EQ(t->payload % 32, 0u);
    EXPECT_GT(t->payload, klvAddr(t));
    EXPECT_LE(t->payload - klvAddr(t), 12u + 32u);
    *klvPtr<char>(t->payload) = 'S';
    // This packet is linked ahead of `t`, so the S in the log also shows that the walk carries on
    // past a type it does not know.
    OT_TAG* u = entry_ottag(7, 99, 4);  // unknown types are skipped
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->next, klvAddr(t));
    render_ot(7, 8);
    otp_exec[0] = saved;
    EXPECT_EQ(g_log, "S");
}

TEST_F(KlvRetc, HalvesFollowTheFrameParityAndAFullHalfDropsPackets) {
    EXPECT_EQ(klvsys.pkt_ptr, pkt);  // odd frame: first half
    klvwk.frame_count = 2;
    klvResetOT();
    EXPECT_EQ(klvsys.pkt_ptr, pkt + klv_pktbf_sz / 2);
    EXPECT_EQ(klvsys.pkt_end, pkt + klv_pktbf_sz);
    int n = 0;
    while (entry_ottag(1, OTP_FUNC, 1000)) n++;
    EXPECT_GT(n, 700);
    u8* before = klvsys.pkt_ptr;
    EXPECT_EQ(entry_ottag(1, OTP_FUNC, 1000), nullptr);
    EXPECT_EQ(klvsys.pkt_ptr, before);
    // Packets without payload use up the space too small for 1000 bytes, until not even
    // klvSetOTFunc's small packet fits.
    while (entry_ottag(1, OTP_FUNC, 0)) {
    }
    OT_FUNC f = {rec, const_cast<char*>("X")};
    u32 first = klvsys.ot[2].first;
    klvSetOTFunc(2, &f);  // does not fit: nothing queued
    EXPECT_EQ(klvsys.ot[2].first, first);
}

TEST_F(KlvRetc, CallerProcedureLeavesTheCacheForgotten) {
    wiiSetStateSemi(1);
    EXPECT_EQ(klvsys.rs_semi, 1);
    EXPECT_EQ(klvsys.rs_zwrite, 0);
    OT_FUNC f = {change_blend, nullptr};
    klvSetOTFunc(10, &f);
    render_ot(10, 11);
    EXPECT_EQ(g_log, "b");
    // The cache keeps neither the 1 set before drawing nor the procedure's 3, so a later request
    // for either mode is not mistaken for a repeat.
    EXPECT_EQ(klvsys.rs_semi, -1);
    EXPECT_EQ(klvsys.rs_tex, -99);
    EXPECT_EQ(klvsys.rs_zcmp, 1);
    EXPECT_EQ(klvsys.rs_zwrite, 1);
}

TEST_F(KlvRetc, CacheSkipsRepeatedRequests) {
    wiiSetStateTex(-5);
    EXPECT_EQ(klvsys.rs_tex, -5);
    EXPECT_EQ(klvsys.rs_tev, 0);
    klvsys.rs_tev = 7;  // a second identical request must not reach the combiner
    wiiSetStateTex(-5);
    EXPECT_EQ(klvsys.rs_tev, 7);
    // With compare off first, the blend modes below still update the remembered depth write: 5
    // turns it on, 2 turns it off.
    wiiSetStateZcmp(0);
    EXPECT_EQ(klvsys.rs_zcmp, 0);
    wiiSetStateSemi(5);
    EXPECT_EQ(klvsys.rs_zwrite, 1);  // remembered while compare is off
    wiiSetStateSemi(2);
    EXPECT_EQ(klvsys.rs_zwrite, 0);
}

TEST_F(KlvRetc, DepthToLayerClamps) {
    klvwk.cam_near = 0.1f;
    klvwk.cam_far = 1280.0f;
    // Nearer depths get higher layers, which draw later: the far plane gives 2, the near plane
    // 4086. Zero and negative depths give 4095.
    struct Case {
        float z;
        int want;
    } cases[] = {{0.1f, 4086}, {1280.0f, 2}, {2000.0f, 2}, {0.0f, 4095}, {-3.0f, 4095}, {0.05f, 4086}};
    for (const Case& c : cases) EXPECT_EQ(klvZtoOT(c.z), c.want) << c.z;
    // A tiny positive depth stays below 4095, the layer given to depths that are not positive.
    EXPECT_LE(klvZtoOT(1e-6f), 4094);
    // Layers beyond any integer are clamped before they are converted.
    struct Odd {
        // Converting NaN, infinity or an out-of-range float to int is undefined in C++, hence the
        // clamp comes first; NaN ends up in layer 2.
        float near, far, z;
        int want;
    } odd[] = {
        {0.1f, 1280.0f, 1e30f, 2},
        {0.1f, 1280.0f, INFINITY, 2},
        {0.1f, 1280.0f, NAN, 2},
        {1280.0f, 0.1f, 1e30f, 4094},  // a camera with its planes swapped
        {1280.0f, 0.1f, INFINITY, 4094},
        {5.0f, 5.0f, 7.0f, 4094},      // near = far: an infinite layer
        {5.0f, 5.0f, 5.0f, 2},         // 0 / 0
    };
    for (const Odd& c : odd) {
        klvwk.cam_near = c.near;
        klvwk.cam_far = c.far;
        EXPECT_EQ(klvZtoOT(c.z), c.want) << c.near << " " << c.far << " " << c.z;
    }
}

// Projection mode 1 follows the camera's orthographic flag.
TEST_F(KlvRetc, SceneProjectionFollowsTheOrthographicFlag) {
    klvwk.scr_w = 640;
    klvwk.scr_h = 456;
    klvwk.cam_fov = 30;
    klvwk.cam_near = 1.0f;
    klvwk.cam_far = 101.0f;
    klvwk.cam_dist = 20.0f;
    klvwk.aspect = 4.0f / 3.0f;
    struct Case {
        u32 flag;
        float p00;  // the x scale
    } cases[] = {
        {0, 3.7320508f / (4.0f / 3.0f)},  // perspective: cot(15 deg) / aspect
        // orthographic: half height 0.1 * 20 * (cos 15 / 1) * sin 15 = 0.5, half width 2/3
        {KLV_FLAG_ORTHO, 1.0f / (0.5f * 4.0f / 3.0f)},
    };
    for (const Case& c : cases) {
        klvwk.flag = c.flag;
        // Both cases request mode 1, and only the flag differs. Forgetting the cached mode keeps
        // the second request from being skipped as a repeat.
        klvsys.rs_pjmtx = -1;
        wiiSetStatePjMtx(1);
        f32 v[7];
        // v[0] is the projection type and v[1] the matrix's x scale: about 2.799 for perspective,
        // 1.5 for orthographic.
        GXGetProjectionv(v);
        EXPECT_EQ(v[0], c.flag ? 1.0f : 0.0f) << c.flag;  // GX_ORTHOGRAPHIC is 1
        EXPECT_NEAR(v[1], c.p00, 1e-4f) << c.flag;
    }
}
