// Special-move scene templates (see waza_build.h).
//
// A scene file holds one model "waza_stage" (nodes `trn`, `root` and `hips`, the names the players'
// skeleton uses, and a small prop box) whose animations "P<t><i>" move a participant of body code t
// (0, 2, 3, 4, 5) in slot i (0-3) along its own path, the two props (wazaPropGroups: a glowing orb
// that rises and flies at the opponent, a patterned ring on the ground under the performer) with
// their node, colour, visibility, texture-pattern and texture-move animations, and the scene
// animation "WAZA_cam" (camera 0, and the scene's own sun and ambient light, so that the scene is lit
// on any stage, the dictionary's bare replay stage as well).
// A track's events carry the scene's event codes as user words (template_events): every family of
// codes appears; the scene ends on code 2000 two frames before the camera flight does. The lip track (GRP.BIN 4970)
// opens and closes the mouth (user words 0-3) over 60 frames.
#include "tools/lib/waza_build.h"

#include <cstdio>
#include <string>

#include "tools/lib/model_build.h"
#include "tools/lib/sndarc_build.h"

const char* const kWazaCameraName = "WAZA_cam";

int wazaTemplateOf(int kind, bool fusion) {
    if (fusion) return 3;
    return kind == 0 ? 0 : kind == 3 ? 2 : 1;
}

int wazaTemplateFrames(int tmpl) { return tmpl == 3 ? 120 : tmpl == 0 ? 100 : 90; }

namespace {

constexpr int BODY_CODES[] = {0, 2, 3, 4, 5};

// The orb: hidden until the performer calls it up, it rises from his feet, hangs pulsing and flies
// off toward the opponents' side.
mdlb::Model orb_prop(float frames) {
    mdlb::Model m;
    m.name = "wzorb";
    m.nodes = {{"trn", -1, {}, {}, true}, {"orb", 0, {}, {}, true}};
    mdlb::Material mat;
    mat.name = "orb";
    mat.color[0] = 1.0f, mat.color[1] = 0.85f, mat.color[2] = 0.3f;
    mat.lit = false;
    m.mats.push_back(mat);
    mdlb::Part ball;
    ball.node = 1;
    ball.size = {0.35f, 0.35f, 0.35f};
    m.parts.push_back(ball);
    mdlb::Anim fly;
    fly.name = "wzorb_fly";
    fly.frames = frames;
    mdlb::Track tr;
    tr.node = "orb";
    const float mid = frames * 0.5f;
    tr.trans = {{0, {-2.0f, 0.2f, 0}}, {mid * 0.5f, {-2.0f, 1.6f, 0}}, {mid, {-1.5f, 1.8f, 0}}, {frames, {4.0f, 1.2f, 0}}};
    tr.rot = {{0, {0, 0, 0}}, {frames, {90.0f, 720.0f, 0}}};
    fly.tracks.push_back(tr);
    m.anims.push_back(fly);
    mdlb::Anim glow;
    glow.name = "wzorb_glow";
    glow.frames = frames;
    glow.color["orb"]["mat"] = {{0, {255, 220, 80, 255}}, {mid * 0.5f, {255, 255, 255, 255}}, {mid, {255, 120, 40, 255}}, {frames, {255, 255, 200, 255}}};
    m.anims.push_back(glow);
    mdlb::Anim show;
    show.name = "wzorb_show";
    show.frames = frames;
    show.vis["orb"] = {{0, {0}}, {8, {1}}};
    m.anims.push_back(show);
    return m;
}

// The ring: a flat ring picture on the ground that turns, switches between its two pictures and
// scrolls them.
mdlb::Model ring_prop(float frames) {
    mdlb::Model m;
    m.name = "wzring";
    m.nodes = {{"trn", -1, {}, {}, true}, {"ring", 0, {-2.0f, 0.02f, 0}, {}, true}};
    mdlb::Material mat;
    mat.name = "ring";
    mat.tex = "ring_a";
    mat.pass = "xlu";
    mat.lit = false;
    mat.doubleSided = true;
    m.mats.push_back(mat);
    mdlb::Part q;
    q.node = 1;
    q.quad = true;
    q.size = {2.4f, 0, 2.4f};
    m.parts.push_back(q);
    mdlb::Anim spin;
    spin.name = "wzring_spin";
    spin.frames = frames;
    mdlb::Track tr;
    tr.node = "ring";
    tr.trans = {{0, {-2.0f, 0.02f, 0}}};
    tr.rot = {{0, {0, 0, 0}}, {frames, {0, 360.0f, 0}}};
    spin.tracks.push_back(tr);
    m.anims.push_back(spin);
    mdlb::Anim pat;
    pat.name = "wzring_pat";
    pat.frames = frames;
    for (int f = 0; f < int(frames); f += 6) pat.pattern["ring"].push_back({float(f), {float((f / 6) % 2)}});
    m.anims.push_back(pat);
    mdlb::Anim move;
    move.name = "wzring_move";
    move.frames = frames;
    move.srt["ring"] = {{0, {1, 1, 0, 0, 0}}, {frames, {2, 2, 180, 0.5f, 0.5f}}};
    m.anims.push_back(move);
    return m;
}

mdlb::Texture ring_texture(const char* name, const int (&c)[4], const int (&c2)[4]) {
    mdlb::Texture t;
    t.name = name;
    t.w = t.h = 8;
    t.checker = 2;
    for (int i = 0; i < 4; i++) t.color[i] = c[i], t.color2[i] = c2[i];
    return t;
}

mdlb::File scene_file(int tmpl) {
    mdlb::File f;
    f.name = "wazascene" + std::to_string(tmpl) + ".glb";
    mdlb::Model m;
    m.name = "waza_stage";
    m.nodes = {{"trn", -1, {}, {}, true}, {"root", 0, {}, {}, true}, {"hips", 1, {0, 1.0f, 0}, {}, true}};
    mdlb::Material mat;
    mat.name = "prop";
    m.mats.push_back(mat);
    mdlb::Part box;
    box.node = 1;
    box.size = {0.2f, 0.2f, 0.2f};
    m.parts.push_back(box);
    const float frames = float(wazaTemplateFrames(tmpl));
    for (int t : BODY_CODES) {
        for (int i = 0; i < 4; i++) {
            mdlb::Anim a;
            a.name = "P" + std::to_string(t) + std::to_string(i);
            a.frames = frames;
            // Participants come in from their own side of the stage and meet in the middle.
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            mdlb::Track tr;
            tr.node = "root";
            tr.trans = {{0, {side * (2.0f + i), 0, 1.0f + 0.5f * tmpl}}, {frames, {side * 0.5f, 0, 0}}};
            tr.rot = {{0, {0, side * 90.0f, 0}}, {frames, {0, side * (90.0f - 30.0f * tmpl), 0}}};
            a.tracks.push_back(tr);
            m.anims.push_back(a);
        }
    }
    // Heads: a slot's head nods and turns toward the middle; the own animation shakes the head.
    // They sit on a model of their own with the head's node "face" (never placed in the scene).
    mdlb::Model hm;
    hm.name = "waza_heads";
    hm.nodes = {{"face", -1, {}, {}, true}};
    hm.mats.push_back(mat);
    mdlb::Part hb;
    hb.node = 0;
    hb.size = {0.1f, 0.1f, 0.1f};
    hm.parts.push_back(hb);
    for (int i = 0; i < 4; i++) {
        mdlb::Anim a;
        a.name = "P" + std::to_string(i) + "_head";
        a.frames = frames;
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        mdlb::Track tr;
        tr.node = "face";
        tr.trans = {{0, {0, 0, 0}}};
        tr.rot = {{0, {0, 0, 0}}, {frames * 0.25f, {25, side * 20, 0}}, {frames * 0.5f, {-10, side * 35, 0}}, {frames, {0, 0, 0}}};
        a.tracks.push_back(tr);
        hm.anims.push_back(a);
    }
    for (const WazaOwnHead& h : wazaOwnHeads()) {
        bool have = false;
        for (const mdlb::Anim& a : hm.anims) have = have || a.name == h.anim;
        if (have) continue;
        mdlb::Anim a;
        a.name = h.anim;
        a.frames = frames;
        mdlb::Track tr;
        tr.node = "face";
        tr.trans = {{0, {0, 0, 0}}};
        for (int k = 0; k <= 8; k++) tr.rot.push_back({frames * float(k) / 8, {0, k % 2 == 0 ? 0.0f : (k % 4 == 1 ? 40.0f : -40.0f), k == 4 ? 15.0f : 0.0f}});
        a.tracks.push_back(tr);
        hm.anims.push_back(a);
    }
    // Capes: the extra part of a participant who wears one swings with "P<slot>_mant" (on a model
    // with the cape's root node "cape", never placed in the scene).
    mdlb::Model cm;
    cm.name = "waza_capes";
    cm.nodes = {{"cape", -1, {}, {}, true}};
    cm.mats.push_back(mat);
    cm.parts.push_back(hb);
    for (int i = 0; i < 4; i++) {
        mdlb::Anim a;
        a.name = "P" + std::to_string(i) + "_mant";
        a.frames = frames;
        mdlb::Track tr;
        tr.node = "cape";
        tr.trans = {{0, {0, 0, 0}}};
        for (int k = 0; k <= 6; k++) tr.rot.push_back({frames * float(k) / 6, {k % 2 == 0 ? -10.0f : -45.0f, 0, k % 2 == 0 ? 0.0f : 8.0f}});
        a.tracks.push_back(tr);
        cm.anims.push_back(a);
    }
    f.models.push_back(m);
    f.models.push_back(hm);
    f.models.push_back(cm);
    f.models.push_back(orb_prop(frames));
    f.models.push_back(ring_prop(frames));
    f.textures.push_back(ring_texture("ring_a", {255, 200, 60, 200}, {255, 80, 20, 90}));
    f.textures.push_back(ring_texture("ring_b", {120, 200, 255, 200}, {40, 80, 255, 90}));
    mdlb::SceneAnim s;
    s.name = kWazaCameraName;
    s.frames = frames;
    mdlb::SceneObj cam;
    cam.kind = "camera";
    cam.ref = 0;
    cam.mode = "aim";
    const float r = 6.0f + tmpl;
    cam.keys["pos"] = {{0, {-r, 1.5f, r}}, {frames / 2, {0, 2.0f + tmpl, r}}, {frames, {r, 1.0f, r * 0.5f}}};
    cam.keys["aim"] = {{0, {0, 1.0f, 0}}, {frames, {0, 1.2f, 0}}};
    cam.keys["fovy"] = {{0, {40}}, {frames, {30}}};
    cam.keys["near"] = {{0, {0.5f}}};
    cam.keys["far"] = {{0, {300}}};
    s.objs.push_back(cam);
    mdlb::SceneObj sun;
    sun.kind = "light";
    sun.keys["enable"] = {{0, {1}}};
    sun.keys["color"] = {{0, {255, 246, 230, 255}}};
    sun.keys["dir"] = {{0, {-0.4f, -0.8f, -0.45f}}};
    s.objs.push_back(sun);
    mdlb::SceneObj amb;
    amb.kind = "ambient";
    amb.keys["color"] = {{0, {96, 100, 110, 255}}};
    s.objs.push_back(amb);
    f.scenes.push_back(s);
    return f;
}

// A track: a labelled event at frame 0 naming the scene's stream (code 0 does nothing), then the
// coded events.
std::vector<u8> track(u32 frames, const std::vector<std::pair<s32, u32>>& keys, const std::string& stream) {
    std::vector<AnmSndRef> refs;
    std::vector<AnmSndEvent> events;
    if (!stream.empty()) {
        AnmSndEvent e;
        e.label = stream;
        refs.push_back({0, 1, 0x1 | 0x2, 0, 0, 0});
        events.push_back(e);
    }
    for (const auto& [frame, value] : keys) {
        AnmSndEvent e;
        e.userParam = value;
        refs.push_back({frame, frame + 1, 0x1 | 0x2, 0, 0, u32(events.size())});
        events.push_back(e);
    }
    return sndBuildAnimSound(frames, refs, events);
}

std::vector<u8> bytes(const std::vector<unsigned char>& v) { return std::vector<u8>(v.begin(), v.end()); }

// A template's events (user words) by frame: faces, outlines, layouts, the stadium, the effect
// line, post-effects, effects, rim colours, voices, lip-sync, the partner form and the end. The
// outline colours read game words 111-126 only (words 127-130 are the text layer's, 138 on the
// replay cameras').
// The shoot template's variant for the spirit shots whose spirit comes armed (moves of flag bit 1).
constexpr int WAZA_ARMED_TRACK = 4;

std::vector<std::pair<s32, u32>> template_events(int tmpl, s32 n) {
    std::vector<std::pair<s32, u32>> k;
    for (u32 slot = 0; slot < 4; slot++) k.push_back({0, 540 + 10 * slot});
    const std::pair<s32, u32> events[] = {
        {1, 1031}, {1, 1041}, {1, 1050}, {1, 1080},  // widths and colours of the outline layer
        {3, 1000}, {3, 1011},                        // participant 0 plain, participant 1 second colour
        {5, 1010}, {6, 110},                         // participant 0 second colour; stadium hidden
        {8, 800},  {10, 245}, {12, 120}, {12, 130},  // first voice line, effect line, layouts
        {14, 312}, {16, 900}, {16, 1300},            // bloom 2, surprised face, participant 0 talks
        {18, 410}, {18, 420}, {18, 430}, {20, 600},  // effects on the props, a rim colour
        {22, 801}, {24, 1060}, {26, 1310}, {26, 910}, {28, 901},
        {30, 121}, {30, 131}, {32, 300}, {34, 411}, {34, 421}, {34, 431}, {36, 500}, {36, 510},
        {38, 750}, {40, 760}, {42, 220}, {44, 230}, {46, 1020}, {48, 1000}, {50, 1040},
    };
    for (const auto& e : events)
        if (e.first < n - 12) k.push_back(e);
    if (tmpl == 3) {
        // Fusion: the trance and avatar voices, the partner form.
        k.push_back({n / 2, 830});
        k.push_back({n / 2 + 2, 810});
        k.push_back({n / 2 + 4, 820});
        k.push_back({n / 2 + 6, 1200});
    }
    if (tmpl == 1) k.push_back({n / 2, 250});  // speed lines in the duels
    if (tmpl == WAZA_ARMED_TRACK) {
        // The armed spirit's shout as the performer calls it up, then the spirit's own call as the
        // shot leaves.
        k.push_back({10, 810});
        k.push_back({n / 2, 820});
    }
    k.push_back({n - 12, 240});
    k.push_back({n - 12, 100});
    k.push_back({n - 11, 255});
    k.push_back({n - 2, 2000});
    return k;
}

}  // namespace

const std::vector<std::vector<std::string>>& wazaPropGroups() {
    static const std::vector<std::vector<std::string>> g = {
        {"wzorb.rmdl", "wzorb_fly.rcha", "wzorb_glow.rcla", "wzorb_show.rvia"},
        {"wzring.rmdl", "wzring_spin.rcha", "wzring_pat.rtpa", "wzring_move.rtsa"},
    };
    return g;
}

const std::vector<WazaEffectRow>& wazaEffectRows() {
    static const std::vector<WazaEffectRow> r = {
        {0, "WAZA_TRAIL", "wzorb", "orb"},
        {1, "WAZA_BURST", "wzring", "ring"},
        {3, "WAZA_BURST", "wzorb", "orb"},
    };
    return r;
}

std::string wazaVoiceBase(int move) {
    char b[16];
    std::snprintf(b, sizeof b, "WZ%03d", move);
    return b;
}

// Move 183 of player 301: the first row is taken when 56 is no team-mate of his in the scene (in
// the sample match 56 is his opponent), else the second.
const std::vector<WazaVoiceCombi>& wazaVoiceCombis() {
    static const std::vector<WazaVoiceCombi> c = {
        {183, 301, "WZ183_C1", {56}},
        {183, 301, "WZ183_C2", {}},
    };
    return c;
}

// Player 301's move 1 speaks the first lines on one side of the pitch and the second on the other.
const std::vector<std::string>& wazaVoiceAlternatives() {
    static const std::vector<std::string> a = {"WZ001_A0_301", "WZ001_B0_301"};
    return a;
}

// Player 40 (move 2's opponent in the sample match) and player 49 (whose cape joins his scenes).
const std::vector<int>& wazaHeadPlayers() {
    static const std::vector<int> p = {40, 49};
    return p;
}

const std::vector<WazaOwnHead>& wazaOwnHeads() {
    static const std::vector<WazaOwnHead> h = {{2, 350, "WZ_head_shake"}};
    return h;
}

// Player 350 in his two sample moves: code 910 at frame 26 of the track turns his face to frame 23
// after the surprised face (42) before it.
const std::vector<WazaFacialRow>& wazaFacialRows() {
    static const std::vector<WazaFacialRow> r = {{2, 0, 350, 23}, {235, 0, 350, 23}};
    return r;
}

const char* const kWazaFailStream = "WZSTRM_F";

std::string wazaTrackStream(int track) {
    if (track == WAZA_ARMED_TRACK) return "WZSTRM_A";
    return "WZSTRM_" + std::to_string(track);
}

// Every template track names its stream; with a stream ready the scene sets up a frame sooner.
std::string wazaStreamLabel(int track) { return wazaTrackStream(track); }

std::vector<MasterFile> wazaSceneFiles() {
    std::vector<MasterFile> out;
    for (int k = 0; k < 4; k++) {
        out.push_back({"wazascene" + std::to_string(k) + ".glb", bytes(mdlb::writeGlb(scene_file(k)))});
        const s32 n = wazaTemplateFrames(k);
        out.push_back({"wazatrack" + std::to_string(k) + ".bin", track(u32(n), template_events(k, n), wazaStreamLabel(k))});
    }
    // The shoot template's track with the armed spirit's two voices.
    const s32 n0 = wazaTemplateFrames(0);
    out.push_back({"wazaarmed.bin", track(u32(n0), template_events(WAZA_ARMED_TRACK, n0), wazaStreamLabel(WAZA_ARMED_TRACK))});
    // The failed move's track: the scene jumps from the cut frame to the target, where the faces drop.
    out.push_back({"wazafail.bin", track(100, {{0, 540}, {0, 550}, {5, 1010}, {WAZA_FAIL_TARGET, 542}, {WAZA_FAIL_TARGET + 2, 552},
                                               {WAZA_FAIL_TARGET + 4, 1000}, {98, 2000}},
                                           kWazaFailStream)});
    out.push_back({"grp4970.bin", track(60, {{0, 0}, {6, 2}, {12, 3}, {18, 1}, {24, 3}, {30, 2}, {36, 0}, {48, 1}, {54, 0}}, "")});
    return out;
}
