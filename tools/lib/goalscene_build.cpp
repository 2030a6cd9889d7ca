// The sample disc's goal cut-scenes: a handful of motion styles turned into 34 scene files that
// differ in who takes part, how long they play and where the camera stands.
#include "tools/lib/goalscene_build.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "platform/endian.h"
#include "tools/lib/container.h"

namespace {

using mdlb::Key;
using mdlb::V3;

// Turns table rows into cut-scene files and into the list that names them. goalSceneRows checks
// the rows, goalSceneFile makes one scene from a row, and goalSceneList writes the records for the
// whole set. Within a scene, place_of decides where each slot stands and what it does, and the
// body, head and camera code all ask it, so they stay in agreement. The animation names are built
// from the scene number, body code and slot.
constexpr int BODY_CODES[5] = {0, 2, 3, 4, 5};

// The skeleton the body animations are keyed on: the players' model's node names and rest places.
struct Bone {
    const char* name;
    const char* parent;
    // Offset from the parent, not from the ground: the head's height is the sum down the chain,
    // 0.95 + 0.12 + 0.22 + 0.2 + 0.08 = 1.57.
    V3 at;
};
// Parents must come before their children, because goalSceneFile looks for a parent only among the
// nodes already added.
const Bone kBones[] = {
    {"trn", "", {0, 0, 0}},           {"root", "trn", {0, 0, 0}},         {"hips", "root", {0, 0.95f, 0}},
    {"spine", "hips", {0, 0.12f, 0}}, {"chest", "spine", {0, 0.22f, 0}},  {"neck", "chest", {0, 0.2f, 0}},
    {"head", "neck", {0, 0.08f, 0}},  {"arm_l", "chest", {0.21f, 0.14f, 0}}, {"elbow_l", "arm_l", {0, -0.28f, 0}},
    {"arm_r", "chest", {-0.21f, 0.14f, 0}}, {"elbow_r", "arm_r", {0, -0.28f, 0}}, {"leg_l", "hips", {0.1f, -0.06f, 0}},
    {"knee_l", "leg_l", {0, -0.42f, 0}},    {"leg_r", "hips", {-0.1f, -0.06f, 0}}, {"knee_r", "leg_r", {0, -0.42f, 0}},
};

bool enemy(int kind) { return kind == 3 || kind == 4 || kind == 7 || kind == 8; }

// The track starts without keys; body_anim uses that to drop joints an act leaves alone.
mdlb::Track track(const char* node) {
    mdlb::Track t;
    t.node = node;
    return t;
}

// What one participant does: a celebration (run in, jump, arms up) or, dejected, a slump.
enum class Act { Celebrate, Slump, Kneel };

struct Place {
    V3 at;       // where the motion ends
    Act act;
};

// Places by style and slot; the camera looks at the group's middle.
Place place_of(const std::string& style, int slot) {
    if (style == "solo") return {{0, 0, 0}, Act::Celebrate};
    if (style == "pair") return slot == 0 ? Place{{0, 0, 0}, Act::Celebrate} : Place{{1.3f, 0, -0.8f}, Act::Celebrate};
    if (style == "trio") {
        static const V3 at[3] = {{0, 0, 0}, {1.3f, 0, -0.8f}, {-1.3f, 0, -0.8f}};
        // The remainder keeps a fourth slot inside the array; slot 3 shares slot 0's place.
        return {at[slot % 3], Act::Celebrate};
    }
    if (style == "duel") return slot == 0 ? Place{{0, 0, 0}, Act::Celebrate} : Place{{2.6f, 0, 3.0f}, Act::Kneel};
    // keeper: the keeper who was beaten in front, the scorer and his mates behind him
    static const V3 at[4] = {{0, 0, 0}, {2.5f, 0, -4.0f}, {3.8f, 0, -4.6f}, {1.2f, 0, -4.8f}};
    // Reached by any style not matched above; goalSceneRows lets only "keeper" get this far.
    return {at[slot % 4], slot == 0 ? Act::Slump : Act::Celebrate};
}

// Fills one local track per joint according to the act, then keeps those that received keys. Key
// times mix fractions of the length with fixed frame offsets, so they stay in order only if the
// clip is long enough; the 60-frame minimum in goalSceneRows ensures that.
mdlb::Anim body_anim(const std::string& name, const Place& p, float frames, float pace) {
    mdlb::Anim a;
    a.name = name;
    a.frames = frames;
    const float f = frames;
    auto trn = track("trn");
    auto hips = track("hips");
    auto chest = track("chest");
    auto head = track("head");
    auto arm_l = track("arm_l"), arm_r = track("arm_r"), elbow_l = track("elbow_l"), elbow_r = track("elbow_r");
    auto leg_l = track("leg_l"), leg_r = track("leg_r"), knee_l = track("knee_l"), knee_r = track("knee_r");
    switch (p.act) {
    case Act::Celebrate: {
        // run in over the first 40 %, strides of 10 frames (pace by body), a jump, arms held high
        const float run = f * 0.4f;
        trn.trans = {{0, {p.at.x, 0, p.at.z - 5.0f}}, {run, {p.at.x, 0, p.at.z}}, {run + 8, {p.at.x, 0.45f, p.at.z}},
                     {run + 16, {p.at.x, 0, p.at.z}}, {f, {p.at.x, 0, p.at.z}}};
        // A pace of 0.7 puts a key every 7 frames, 1.3 every 13; the running distance stays the
        // same, so only the cadence changes.
        const float stride = 10.0f * pace;
        for (float k = 0; k <= run; k += stride) {
            // The sign flips with each stride, swapping the legs; each arm swings against the leg
            // on its own side.
            const float s = (int(k / stride) % 2) ? 1.0f : -1.0f;
            leg_l.rot.push_back({k, {35 * s, 0, 0}});
            leg_r.rot.push_back({k, {-35 * s, 0, 0}});
            knee_l.rot.push_back({k, {s > 0 ? -10.0f : -45.0f, 0, 0}});
            knee_r.rot.push_back({k, {s > 0 ? -45.0f : -10.0f, 0, 0}});
            arm_l.rot.push_back({k, {-30 * s, 0, 10}});
            arm_r.rot.push_back({k, {30 * s, 0, -10}});
        }
        // The last stride key is no later than run, so these come after it and straighten the legs
        // during the jump.
        for (auto* t : {&leg_l, &leg_r, &knee_l, &knee_r}) t->rot.push_back({run + 4, {0, 0, 0}});
        arm_l.rot.push_back({run + 6, {0, 0, 165}});
        arm_r.rot.push_back({run + 6, {0, 0, -165}});
        arm_l.rot.push_back({f * 0.8f, {0, 0, 150}});
        arm_r.rot.push_back({f * 0.8f, {0, 0, -150}});
        arm_l.rot.push_back({f, {0, 0, 165}});
        arm_r.rot.push_back({f, {0, 0, -165}});
        chest.rot = {{0, {12, 0, 0}}, {run, {12, 0, 0}}, {run + 8, {-15, 0, 0}}, {f, {-10, 0, 0}}};
        head.rot = {{0, {0, 0, 0}}, {run + 8, {-20, 0, 0}}, {f, {-10, 0, 0}}};
        break;
    }
    // The figure stays in place; the pose is mostly reached by 30 % of the clip, then chest and
    // head sink a little further.
    case Act::Slump:
        trn.trans = {{0, {p.at.x, 0, p.at.z}}, {f, {p.at.x, 0, p.at.z}}};
        chest.rot = {{0, {0, 0, 0}}, {f * 0.3f, {35, 0, 0}}, {f, {40, 0, 0}}};
        head.rot = {{0, {0, 0, 0}}, {f * 0.3f, {25, 0, 0}}, {f, {30, 0, 0}}};
        arm_l.rot = {{0, {0, 0, 20}}, {f * 0.3f, {0, 0, 5}}, {f, {0, 0, 5}}};
        arm_r.rot = {{0, {0, 0, -20}}, {f * 0.3f, {0, 0, -5}}, {f, {0, 0, -5}}};
        break;
    case Act::Kneel:
        // The whole figure drops by 0.42, the hip-to-knee length in kBones, while the legs fold
        // over the same quarter of the clip.
        trn.trans = {{0, {p.at.x, 0, p.at.z}}, {f * 0.25f, {p.at.x, -0.42f, p.at.z}}, {f, {p.at.x, -0.42f, p.at.z}}};
        // Both keys hold the same half turn, so the kneeling figure faces the other way from start
        // to end.
        hips.rot = {{0, {0, 180, 0}}, {f, {0, 180, 0}}};
        leg_l.rot = {{0, {0, 0, 0}}, {f * 0.25f, {-80, 0, 0}}, {f, {-80, 0, 0}}};
        leg_r.rot = {{0, {0, 0, 0}}, {f * 0.25f, {-80, 0, 0}}, {f, {-80, 0, 0}}};
        knee_l.rot = {{0, {0, 0, 0}}, {f * 0.25f, {90, 0, 0}}, {f, {90, 0, 0}}};
        knee_r.rot = {{0, {0, 0, 0}}, {f * 0.25f, {90, 0, 0}}, {f, {90, 0, 0}}};
        chest.rot = {{0, {0, 0, 0}}, {f * 0.3f, {30, 0, 0}}, {f, {30, 0, 0}}};
        elbow_l.rot = {{0, {0, 0, 0}}, {f * 0.3f, {-60, 0, 0}}, {f, {-60, 0, 0}}};
        elbow_r.rot = {{0, {0, 0, 0}}, {f * 0.3f, {-60, 0, 0}}, {f, {-60, 0, 0}}};
        break;
    }
    for (auto* t : {&trn, &hips, &chest, &head, &arm_l, &arm_r, &elbow_l, &elbow_r, &leg_l, &leg_r, &knee_l, &knee_r})
        if (!t->trans.empty() || !t->rot.empty()) a.tracks.push_back(*t);
    return a;
}

mdlb::Curve curve(std::initializer_list<mdlb::VKey> k) { return mdlb::Curve(k); }

}  // namespace

std::vector<GoalSceneRow> goalSceneRows(const CsvTable& t) {
    // Scene numbers must not repeat; together with the 1 to 34 range this lets the size of seen
    // prove that none is absent.
    csvUnique(t, {"scene"});
    std::vector<GoalSceneRow> out;
    std::set<int> seen;
    for (const CsvRow& row : t.rows) {
        GoalSceneRow r;
        r.scene = int(row.num("scene", 1, GOALSCENE_NUM));
        r.style = row.text("style");
        if (r.style != "solo" && r.style != "pair" && r.style != "trio" && r.style != "duel" && r.style != "keeper")
            row.fail("unknown style " + r.style);
        bool ended = false;
        for (int k = 0; k < 4; k++) {
            r.kinds[k] = int(row.num("kind" + std::to_string(k), 0, 8));
            // Kinds 3, 0, 0, 0 pass, but 3, 0, 1, 0 is refused: goalSceneFile counts slots up to
            // the first zero and would drop the later one.
            if (ended && r.kinds[k] != 0) row.fail("a slot kind after the list's end");
            ended = ended || r.kinds[k] == 0;
        }
        if (r.kinds[0] == 0) row.fail("no participant");
        r.frames = int(row.num("frames", 60, 1200));
        r.yaw = float(row.num("yaw", -180, 180));
        // The table is in centimetres: 350 becomes 3.5.
        r.dist = float(row.num("dist_cm", 150, 2000)) / 100.0f;
        seen.insert(r.scene);
        out.push_back(r);
    }
    if (int(seen.size()) != GOALSCENE_NUM) throw CsvError(t.file + ": every scene 1.." + std::to_string(GOALSCENE_NUM) + " needs a row");
    return out;
}

// Assembles the actor, head and ball models and then the scene animation, all lasting r.frames. It
// expects a row that goalSceneRows has accepted.
mdlb::File goalSceneFile(const GoalSceneRow& r) {
    char name[32];
    std::snprintf(name, sizeof name, "goal%02d.glb", r.scene);
    mdlb::File file;
    file.name = name;
    const float f = float(r.frames);
    int slots = 0;
    while (slots < 4 && r.kinds[slots] != 0) slots++;

    // The participants' motions, on a skeleton named as the players' bodies.
    mdlb::Model actor;
    actor.name = "gd_actor";
    for (const Bone& b : kBones) {
        mdlb::Node n;
        n.name = b.name;
        n.t = b.at;
        // The first bone's empty parent name matches no node, so its parent keeps the default
        // value.
        for (size_t k = 0; k < actor.nodes.size(); k++)
            if (actor.nodes[k].name == b.parent) n.parent = int(k);
        actor.nodes.push_back(n);
    }
    for (int i = 0; i < slots; i++) {
        Place p = place_of(r.style, i);
        // Each slot gets its motion once per body code, so three slots give 15 animations; code 4
        // in slot 1 is "P41".
        for (int code : BODY_CODES) {
            char an[16];
            std::snprintf(an, sizeof an, "P%d%d", code, i);
            // small bodies take quicker strides, large ones slower
            const float pace = code == 4 ? 0.7f : code == 2 ? 1.3f : 1.0f;
            actor.anims.push_back(body_anim(an, p, f, pace));
        }
    }
    file.models.push_back(actor);

    // The heads nod on their own root.
    mdlb::Model head;
    head.name = "gd_head";
    mdlb::Node hn;
    hn.name = "face";
    head.nodes.push_back(hn);
    for (int i = 0; i < slots; i++) {
        mdlb::Anim a;
        char an[16];
        std::snprintf(an, sizeof an, "P%d_head", i);
        a.name = an;
        a.frames = f;
        auto t = track("face");
        // Slumping and kneeling participants bend the head the opposite way from celebrating ones,
        // matching the body's act.
        const bool down = place_of(r.style, i).act != Act::Celebrate;
        // Even slots turn 8 degrees one way and odd slots the other, so neighbours do not move
        // alike.
        t.rot = {{0, {0, 0, 0}}, {f * 0.5f, {down ? 20.0f : -12.0f, float(8 * (i % 2 ? 1 : -1)), 0}}, {f, {0, 0, 0}}};
        a.tracks.push_back(t);
        head.anims.push_back(a);
    }
    file.models.push_back(head);

    // The ball, bouncing away behind the group.
    mdlb::Model ball;
    ball.name = "ball";
    mdlb::Node bn;
    bn.name = "ball";
    bn.t = V3{0, 0.11f, 0};
    ball.nodes.push_back(bn);
    mdlb::Material white;
    white.name = "ball";
    mdlb::Material patch;
    patch.name = "ball_patch";
    patch.color[0] = patch.color[1] = patch.color[2] = 0.1f;
    ball.mats = {white, patch};
    mdlb::Part body;
    body.size = V3{0.22f, 0.22f, 0.22f};
    mdlb::Part band;
    // Index into ball.mats, so the order there matters: 1 is the dark patch.
    band.mat = 1;
    // Slightly wider than the body's 0.22, so the band stands out from its surface.
    band.size = V3{0.225f, 0.06f, 0.225f};
    ball.parts = {body, band};
    mdlb::Anim ba;
    ba.name = "ball";
    ba.frames = f;
    auto bt = track("ball");
    // Height 0.11 is half the ball's size, so it touches the ground at 40 % and 70 % of the clip,
    // with a lower second bounce between, and then rolls out.
    bt.trans = {{0, {-0.6f, 0.11f, -3.0f}}, {f * 0.2f, {-0.9f, 0.8f, -5.0f}}, {f * 0.4f, {-1.2f, 0.11f, -6.5f}},
                {f * 0.55f, {-1.3f, 0.35f, -7.2f}}, {f * 0.7f, {-1.35f, 0.11f, -7.6f}}, {f, {-1.4f, 0.11f, -7.8f}}};
    bt.rot = {{0, {0, 0, 0}}, {f * 0.7f, {-720, 0, 0}}, {f, {-760, 0, 0}}};
    ba.tracks.push_back(bt);
    ball.anims.push_back(ba);
    file.models.push_back(ball);

    // Camera 0 circles the group; a low sun and the ambient light.
    mdlb::SceneAnim sc;
    char sn[16];
    // Must match the name goalSceneList writes for the same scene.
    std::snprintf(sn, sizeof sn, "GD%02d", r.scene);
    sc.name = sn;
    sc.frames = f;
    // Becomes the average place of the slots in use at a fixed height of 1; a pair gives x 0.65, z
    // -0.4.
    V3 mid{0, 1.0f, 0};
    for (int i = 0; i < slots; i++) {
        const V3 a = place_of(r.style, i).at;
        mid.x += a.x / float(slots);
        mid.z += a.z / float(slots);
    }
    mdlb::SceneObj cam;
    cam.kind = "camera";
    cam.mode = "aim";
    const float rad = 3.14159265f / 180.0f;
    mdlb::Curve pos, aim;
    // Five evenly spaced keys swing the camera 48 degrees in all while it rises from 1.3 to 1.7
    // and closes from 1.15 to 0.95 of the distance: 4 metres goes from 4.6 to 3.8.
    for (int k = 0; k <= 4; k++) {
        const float fr = f * float(k) / 4.0f;
        const float yaw = (r.yaw + 12.0f * float(k)) * rad;
        const float d = r.dist * (1.15f - 0.05f * float(k));
        // Yaw 0 places the camera on the group's +z side, the side the runners head towards.
        pos.push_back({fr, {mid.x + d * std::sin(yaw), 1.3f + 0.1f * float(k), mid.z + d * std::cos(yaw)}});
        aim.push_back({fr, {mid.x, mid.y, mid.z}});
    }
    cam.keys["pos"] = pos;
    cam.keys["aim"] = aim;
    cam.keys["fovy"] = curve({{0, {40}}, {f, {34}}});
    // A single key at frame 0 serves for values that do not change.
    cam.keys["near"] = curve({{0, {0.1f}}});
    cam.keys["far"] = curve({{0, {400}}});
    mdlb::SceneObj sun;
    sun.kind = "light";
    sun.keys["enable"] = curve({{0, {1}}});
    sun.keys["color"] = curve({{0, {255, 246, 230, 255}}});
    sun.keys["dir"] = curve({{0, {-0.4f, -0.8f, -0.45f}}});
    mdlb::SceneObj amb;
    amb.kind = "ambient";
    amb.keys["color"] = curve({{0, {96, 100, 110, 255}}});
    sc.objs = {cam, sun, amb};
    file.scenes.push_back(sc);
    return file;
}

// Fills three sections: addresses by scene number, fixed-size records and name strings. Links
// between them are given as pointer entries of source offset, target section and target offset.
// Rows may come in any order, since each position follows from the scene number, which must lie in
// 1 to 34.
std::vector<unsigned char> goalSceneList(const std::vector<GoalSceneRow>& rows, std::string* err) {
    std::vector<DcSection> s(3);
    s[0].data.assign(4 * (GOALSCENE_NUM + 1), 0);
    s[0].count = GOALSCENE_NUM + 1;
    s[1].data.assign(size_t(GOALSCENE_REC_SIZE) * GOALSCENE_NUM, 0);
    s[1].count = GOALSCENE_NUM;
    for (const GoalSceneRow& r : rows) {
        // Scene 3 has its record at byte 72 and its address word at byte 12; word 0 gets no
        // pointer and stays zero.
        const u32 at = u32(GOALSCENE_REC_SIZE * (r.scene - 1));
        s[0].pointers.push_back({u32(4 * r.scene), 1, at});
        // Stays valid through the loop body because only section 2's data grows there.
        u8* rec = s[1].data.data() + at;
        put_be32(rec + 4, u32(GOALSCENE_LABEL_BASE + r.scene));
        char name[16];
        std::snprintf(name, sizeof name, "GD%02d", r.scene);
        // Taken before the name is appended, so the size is the offset where it will begin.
        s[1].pointers.push_back({at + 8, 2, u32(s[2].data.size())});
        for (const char* c = name; *c; c++) s[2].data.push_back(u8(*c));
        s[2].data.push_back(0);
        // The kinds fill bytes 12 to 27; the last two words keep the zeros from the initial fill.
        for (int k = 0; k < 4; k++) put_be32(rec + 12 + 4 * k, u32(r.kinds[k]));
    }
    while (s[2].data.size() % 4) s[2].data.push_back(0);
    // This section counts bytes, padding included, where the other two count entries: 34 names of
    // 5 bytes make 170, padded to 172.
    s[2].count = u32(s[2].data.size());
    return dcBuild(s, err);
}
