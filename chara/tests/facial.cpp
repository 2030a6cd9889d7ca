// Faces outside the match: the blink driver and the facial manager over small timelines, and the
// sample disc's two timelines.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "app/tests/master_boot.h"
#include "chara/Facial.h"
#include "chara/tests/chara_testing.h"
#include "library/klv_work.h"
#include "library/wii_memory.h"
#include "tools/lib/sndarc_build.h"

using namespace nw4r::g3d;

namespace {

// A timeline of `frames` frames whose trigger at frame f carries face value v.
void* Timeline(u32 frames, const std::vector<std::pair<s32, u32>>& keys) {
    std::vector<AnmSndRef> refs;
    std::vector<AnmSndEvent> events;
    for (const auto& [f, v] : keys) {
        AnmSndEvent e;
        e.userParam = v;
        refs.push_back({f, f + 1, 0x1 | 0x2, 0, 0, u32(events.size())});
        events.push_back(e);
    }
    const std::vector<u8> d = sndBuildAnimSound(frames, refs, events);
    void* blk = MEMAlloc(u32((d.size() + 31) & ~size_t(31)), 32, MEMAREA_MEM2, 9);
    std::memcpy(blk, d.data(), d.size());
    return blk;
}
void* Blink() { return Timeline(10, {{1, 1}, {3, 2}, {6, 0}}); }
void* Talk() { return Timeline(8, {{1, 3}, {4, 6}}); }

struct FaceWorld {
    charatest::World world;
    _PWORK* pw = nullptr;
    AnmObjTexSrtRes* srt = nullptr;
    FaceWorld() {
        klvwk.frame_step = 32;
        klvwk.flag &= ~KLV_FLAG_30FPS;
        world.Player(0, 0, 5);
        pw = pw_aloc_id(&world.side[0][0], nullptr, 5, 0, 1);
        EXPECT_NE(pw, nullptr);
        if (pw) srt = static_cast<AnmObjTexSrtRes*>(pw->disp->mdl->GetAnmObj(ANMOBJTYPE_TEXSRT));
        EXPECT_NE(srt, nullptr);
    }
    f32 Face() const { return srt->GetFrame(); }
};

// Plain works with their own serials (no models).
std::vector<_PWORK> Works(int n) {
    std::vector<_PWORK> w(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        std::memset((void*)&w[size_t(i)], 0, sizeof(_PWORK));
        w[size_t(i)].guid = u32(1000 + i);
    }
    return w;
}

}  // namespace

// The driver: one slot per work (by serial), first waits of 30-90 frames, a run that shows the
// timeline's faces and ends on face_base, later waits of 60-600 frames; a paused slot stands.
TEST(Facial, BlinkDriver) {
    FaceWorld w;
    cFacial f(0);
    f.RegistData(Blink());
    EXPECT_EQ(f.label, 4968);
    EXPECT_EQ(cFacial(1).label, 4969);
    ASSERT_EQ(f.length, 10);
    w.pw->face_base = 9;
    EXPECT_EQ(f.Entry(w.pw), 0);
    EXPECT_EQ(w.pw->face_base, 0);  // registering clears it
    _PWORK copy = *w.pw;             // the same serial is the same work
    EXPECT_EQ(f.Entry(&copy), 1);
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(f.slot[1].pw, nullptr);
    std::vector<_PWORK> more = Works(20);
    for (_PWORK& p : more) f.Entry(&p);
    EXPECT_EQ(f.count, FACIAL_SLOT_NUM);
    for (const cFacial::Slot& s : f.slot) {
        EXPECT_GE(s.wait, 960);
        EXPECT_LE(s.wait, 2880);
        EXPECT_EQ(s.frame, -1);
    }

    cFacial::Slot& s = f.slot[0];
    w.pw->face_base = 4;
    std::vector<f32> seen;
    int steps = 0;
    while (s.frame < 0 && steps++ < 200) f.Exec();
    ASSERT_EQ(s.frame, 0);
    EXPECT_GE(s.wait, 1920);  // the wait after this run, drawn as it starts
    EXPECT_LE(s.wait, 19200);
    EXPECT_NEAR(steps, 90, 61);
    for (int i = 0; i < 10; i++) {
        f.Exec();
        seen.push_back(w.Face());
    }
    // frame 1 shows 1, frame 3 shows 2, frame 6's 0 shows face_base; the end shows face_base
    EXPECT_EQ(seen[1], 1.0f);
    EXPECT_EQ(seen[3], 2.0f);
    EXPECT_EQ(seen[6], 4.0f);
    EXPECT_EQ(s.frame, 10);
    w.pw->face_base = 5;
    f.Exec();
    EXPECT_EQ(w.Face(), 5.0f);
    EXPECT_EQ(s.frame, -1);

    // paused: face_base shown, nothing moves
    s.wait = 0;
    f.Exec();
    ASSERT_EQ(s.frame, 0);
    f.Exec(), f.Exec();
    w.pw->face_base = 7;
    f.Pause(w.pw);
    EXPECT_EQ(w.Face(), 7.0f);
    const s32 frame = s.frame, wait = s.wait;
    for (int i = 0; i < 5; i++) f.Exec();
    EXPECT_EQ(s.frame, frame);
    EXPECT_EQ(s.wait, wait);
    EXPECT_EQ(w.Face(), 7.0f);
    f.Play(w.pw);
    f.Exec();
    EXPECT_EQ(s.frame, frame + 1);

    // kind 1 never waits
    cFacial g(1);
    g.RegistData(Blink());
    g.Entry(w.pw);
    EXPECT_EQ(g.slot[0].wait, 0);
    g.Exec();
    EXPECT_EQ(g.slot[0].frame, 0);
}

// The manager's face: base tens + blink + mouth. Channels not in use give the base's units and no
// blink; bases other than 0x and 2x never blink.
TEST(Facial, ManagerFaceFrames) {
    FaceWorld w;
    cFacialManager m;
    EXPECT_EQ(m.length[0], -1);
    m.RegistData(0, Blink());
    m.RegistData(1, Talk());
    EXPECT_EQ(m.length[0], 10);
    EXPECT_EQ(m.length[1], 8);

    struct Case {
        int use, base;
        f32 face;
    } idle[] = {{3, 27, 27.0f}, {0, 27, 27.0f}, {1, 27, 20.0f}, {-1, 35, 35.0f}};
    for (const Case& c : idle) {
        m.Entry(w.pw, c.use, c.base);
        m.Exec();
        EXPECT_EQ(w.Face(), c.face) << c.use << " " << c.base;
        m.Release(w.pw);
    }

    // a long run: bases 20 and 35 with both channels; blinks show only over 20
    for (int base : {20, 35}) {
        m.Entry(w.pw, 2, base);
        std::set<int> blink, mouth;
        for (int i = 0; i < 400; i++) {
            m.Exec();
            const int f = int(w.Face()) - base / 10 * 10;
            mouth.insert(f / 3 * 3);
            blink.insert(f % 3);
        }
        EXPECT_EQ(mouth, (std::set<int>{0, 3, 6})) << base;
        if (base == 20) EXPECT_EQ(blink, (std::set<int>{0, 1, 2}));
        else EXPECT_EQ(blink, (std::set<int>{0}));
        m.Release(w.pw);
    }

    // a work the body animation drives is left alone
    m.Entry(w.pw, 3, 45);
    w.pw->flag |= PW_FACE_ANM;
    m.SetFaceFrame(w.pw, 1.0f);
    m.Exec();
    EXPECT_EQ(w.Face(), 1.0f);
    w.pw->flag &= ~PW_FACE_ANM;
    m.Exec(w.pw);
    EXPECT_EQ(w.Face(), 45.0f);
    m.SetFaceBase(w.pw, 51);
    m.Exec(w.pw);
    EXPECT_EQ(w.Face(), 51.0f);
    // release: the slot empties and face_base shows
    w.pw->face_base = 6;
    m.Release(w.pw);
    EXPECT_FALSE(m.isEntry(w.pw));
    EXPECT_EQ(w.Face(), 6.0f);
}

// Slots: one per work, 18 at most; a second Entry only changes the channels and the base, and a
// channel switched on starts again.
TEST(Facial, ManagerSlots) {
    g3dtest::startScene();
    klvwk.frame_step = 32;
    cFacialManager m;
    m.RegistData(0, Blink());
    m.RegistData(1, Talk());
    std::vector<_PWORK> w = Works(19);
    for (_PWORK& p : w) m.Entry(&p, 2, 0);
    for (int i = 0; i < 18; i++) EXPECT_TRUE(m.isEntry(&w[size_t(i)])) << i;
    EXPECT_FALSE(m.isEntry(&w[18]));
    for (const cFacialManager::Slot& s : m.slot) {
        EXPECT_GE(s.ch[0].wait, 960);
        EXPECT_LE(s.ch[0].wait, 2880);
        EXPECT_EQ(s.ch[1].wait, 0);
    }

    m.Release(&w[3]);
    m.Entry(&w[18], 0, 27);
    EXPECT_EQ(m.slot[3].pw, &w[18]);
    m.Entry(&w[18], 1, 42);
    int n = 0;
    for (const cFacialManager::Slot& s : m.slot) n += s.pw == &w[18];
    EXPECT_EQ(n, 1);
    cFacialManager::Slot& s = m.slot[3];
    EXPECT_EQ(s.use, 2u);
    EXPECT_EQ(s.tens, 40);
    EXPECT_EQ(s.units, 2);
    // switched on again: the mouth restarts from idle
    m.Exec(&w[18]), m.Exec(&w[18]), m.Exec(&w[18]);
    EXPECT_EQ(s.ch[1].frame, 2);
    m.SetUse(&w[18], 0);
    m.SetUse(&w[18], 1);
    EXPECT_EQ(s.ch[1].frame, -1);
    EXPECT_EQ(s.ch[1].value, 0);
    EXPECT_EQ(s.ch[1].wait, 0);
}

// At 30 frames per second a channel moves two timeline frames a step.
TEST(Facial, ManagerAt30FramesPerSecond) {
    g3dtest::startScene();
    klvwk.frame_step = 64;
    cFacialManager m;
    m.RegistData(0, Blink());
    m.RegistData(1, Talk());
    std::vector<_PWORK> w = Works(2);
    for (bool fast : {false, true}) {
        _PWORK* p = &w[fast ? 1 : 0];
        if (fast) klvwk.flag |= KLV_FLAG_30FPS;
        else klvwk.flag &= ~KLV_FLAG_30FPS;
        m.Entry(p, 1, 0);
        m.Exec(p);
        const cFacialManager::Channel& c = m.slot[fast ? 1 : 0].ch[1];
        ASSERT_EQ(c.frame, 0);
        std::vector<s32> frames;
        for (int i = 0; i < 3; i++) {
            m.Exec(p);
            frames.push_back(c.frame);
        }
        EXPECT_EQ(frames, fast ? (std::vector<s32>{2, 4, 6}) : (std::vector<s32>{1, 2, 3}));
    }
    klvwk.flag &= ~KLV_FLAG_30FPS;
    klvwk.frame_step = 32;
}

// The sample disc's timelines load into MEM2 with their lengths.
TEST(Facial, DiscTimelines) {
    ASSERT_NO_FATAL_FAILURE(apptest::boot_master_data());
    cFacialManager m;
    m.Regist();
    EXPECT_EQ(m.length[0], 12);
    EXPECT_EQ(m.length[1], 32);
    EXPECT_EQ(klvAddr(m.data[0]) % 32, 0u);
    cFacial f(0);
    f.Regist();
    EXPECT_EQ(f.length, 12);
}
