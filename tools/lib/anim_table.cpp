// The players' animation table (see anim_table.h).
#include "tools/lib/anim_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "tools/lib/container.h"

namespace {
// The whole cell must be one finite number: an empty cell stops strtod at its start, "1.5x" leaves
// text behind, and "inf" and "nan", which strtod accepts, fail the isfinite test.
double real(const CsvRow& r, const std::string& f) {
    const std::string& s = r.text(f);
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v)) r.fail(f + " is not a number: " + s);
    return v;
}
}  // namespace

std::vector<AnimRow> animTableRows(const CsvTable& t) {
    std::vector<AnimRow> out;
    std::set<int> seen;
    for (const CsvRow& r : t.rows) {
        AnimRow a;
        a.no = (int)r.num("no", 1, 255);
        // insert reports false in second when the number is already in the set.
        if (!seen.insert(a.no).second) r.fail("animation " + std::to_string(a.no) + " given twice");
        a.name = r.text("name");
        for (char c : a.name)
            if (!std::isalnum((unsigned char)c) && c != '_') r.fail("animation names are letters, digits and _: " + a.name);
        if (a.name.size() > 31) r.fail("animation names are at most 31 characters: " + a.name);
        a.frames = (int)r.num("frames", 1, 600);
        const std::string& play = r.text("play");
        if (play != "loop" && play != "walk" && play != "once") r.fail("play must be loop, walk or once: " + play);
        // "walk" counts as looping too, so such a row has both flags set; code that tells them
        // apart has to test walk first.
        a.loop = play != "once";
        a.walk = play == "walk";
        const char* cf[] = {"contact", "angle", "reach", "height"};
        int given = 0;
        // Counts the filled contact cells; only none or all four are accepted, so contact alone
        // tells whether the other fields mean anything.
        for (const char* f : cf) given += !r.text(f, true).empty();
        if (given != 0 && given != 4) r.fail("contact data must give frame, angle, reach and height");
        if (given == 4) {
            a.contact = true;
            a.contact_frame = (int)r.num("contact", 0, 600);
            // Frames count from 0, so a 40-frame animation can have its contact on frames 0 to 39.
            if (a.contact_frame >= a.frames)
                r.fail("contact frame " + std::to_string(a.contact_frame) + " is not below the length " + std::to_string(a.frames));
            a.angle = real(r, "angle");
            a.reach = real(r, "reach");
            a.height = real(r, "height");
            // The limit is a full turn in radians rounded up at the fourth decimal, so a turn
            // written as 6.2832 still passes.
            if (std::fabs(a.angle) > 6.2832) r.fail("contact angle beyond a turn");
            if (a.reach < 0 || a.height < 0) r.fail("contact reach and height must not be negative");
        }
        out.push_back(a);
    }
    return out;
}

// Goes through the ranges in rising order and stops at the first number that is absent or loops,
// so one run reports one problem.
void animTableCheckOneShots(const std::vector<AnimRow>& rows) {
    const int ranges[][2] = {{73, 73}, {148, 160}, {170, 187}};
    for (const auto& r : ranges)
        for (int n = r[0]; n <= r[1]; n++) {
            const auto it = std::find_if(rows.begin(), rows.end(), [n](const AnimRow& a) { return a.no == n; });
            if (it == rows.end()) throw CsvError("anims.csv: animation " + std::to_string(n) + " is missing (a dribble move ends on it)");
            if (it->loop) throw CsvError("anims.csv: animation " + std::to_string(n) + " must play once (a dribble move ends on it)");
        }
}

std::string animClipName(const AnimRow& a) {
    // The angle, reach and height are not part of the name: rows that differ only in those share a
    // clip, and animTableSource keeps the values per number. A walking row of 40 frames gives
    // "walk40".
    std::string n = (a.walk ? "walk" : a.loop ? "loop" : "once") + std::to_string(a.frames);
    if (a.contact) n += "c" + std::to_string(a.contact_frame);
    return n;
}

namespace {
// Adds one key to the node's rotation or translation track, creating the track on first use. Keys
// stay in the order of the calls, and the clip makers below call with rising frames for each node.
void key(mdlb::Anim& an, const char* node, bool rot, float frame, float x, float y, float z) {
    mdlb::Track* t = nullptr;
    for (mdlb::Track& k : an.tracks)
        if (k.node == node) t = &k;
    if (t == nullptr) {
        // The pointer is taken after the push, because growing the vector may move the tracks.
        an.tracks.push_back({node, {}, {}});
        t = &an.tracks.back();
    }
    (rot ? t->rot : t->trans).push_back({frame, {x, y, z}});
}

// A stride cycle over the clip's length: legs and arms swing against each other, the waist bobs.
void stride(mdlb::Anim& an) {
    // For a 40-frame clip h is 20 and q is 10.
    const float n = an.frames, h = n / 2, q = n / 4;
    for (float f : {0.0f, h, n}) {
        // The swing is reversed at the half and back at the end, so the last key equals the first
        // and the loop closes without a jump.
        const float s = f == h ? -1.0f : 1.0f;
        key(an, "leg_l", true, f, -35 * s, 0, 0);
        key(an, "leg_r", true, f, 35 * s, 0, 0);
        key(an, "arm_l", true, f, 35 * s, 0, 6);
        key(an, "arm_r", true, f, -35 * s, 0, -6);
    }
    // Two bobs a cycle, one for each step: in 40 frames the waist is low at 0, 20 and 40 and high
    // at 10 and 30.
    for (float f : {0.0f, q, h, h + q, n}) key(an, "waist", false, f, 0, (f == q || f == h + q) ? 0.98f : 0.93f, 0);
    // The knees bend half a cycle apart, the left at the first quarter and the right at the third.
    key(an, "knee_l", true, 0, 20, 0, 0), key(an, "knee_l", true, q, 70, 0, 0), key(an, "knee_l", true, n, 20, 0, 0);
    key(an, "knee_r", true, 0, 20, 0, 0), key(an, "knee_r", true, h + q, 70, 0, 0), key(an, "knee_r", true, n, 20, 0, 0);
    for (float f : {0.0f, n}) key(an, "spine", true, f, -10, 0, 0);
}

// The right leg drawn back, then through the ball on the contact frame and after it.
void kick(mdlb::Anim& an, int contact) {
    // With 30 frames and contact on 18, the leg is furthest back on frame 12, meets the ball on
    // 18, is still following through on 24 and is at rest again on 30.
    const float n = an.frames, c = (float)contact, back = c * 2 / 3, after = std::min(n, c + (n - c) / 2);
    key(an, "leg_r", true, 0, 0, 0, 0), key(an, "leg_r", true, back, 50, 0, 0), key(an, "leg_r", true, c, -70, 0, 0);
    key(an, "leg_r", true, after, -45, 0, 0), key(an, "leg_r", true, n, 0, 0, 0);
    key(an, "knee_r", true, 0, 0, 0, 0), key(an, "knee_r", true, back, 80, 0, 0), key(an, "knee_r", true, c, 5, 0, 0);
    key(an, "knee_r", true, n, 0, 0, 0);
    key(an, "arm_l", true, 0, 0, 0, 10), key(an, "arm_l", true, c, -20, 0, 50), key(an, "arm_l", true, n, 0, 0, 10);
    key(an, "arm_r", true, 0, 0, 0, -10), key(an, "arm_r", true, c, 30, 0, -40), key(an, "arm_r", true, n, 0, 0, -10);
    key(an, "spine", true, 0, 0, 0, 0), key(an, "spine", true, back, -15, 0, 0), key(an, "spine", true, c, 10, 0, 0);
    key(an, "spine", true, n, 0, 0, 0);
}

// A dip and rise with the arms raised half-way through.
void dip(mdlb::Anim& an) {
    // The first and last keys of each track are equal, so the clip ends in the pose it began with.
    const float n = an.frames, h = n / 2;
    key(an, "waist", false, 0, 0, 0.95f, 0), key(an, "waist", false, h, 0, 0.85f, 0), key(an, "waist", false, n, 0, 0.95f, 0);
    key(an, "arm_l", true, 0, 0, 0, 8), key(an, "arm_l", true, h, 0, 0, 70), key(an, "arm_l", true, n, 0, 0, 8);
    key(an, "arm_r", true, 0, 0, 0, -8), key(an, "arm_r", true, h, 0, 0, -70), key(an, "arm_r", true, n, 0, 0, -8);
    key(an, "knee_l", true, 0, 0, 0, 0), key(an, "knee_l", true, h, 40, 0, 0), key(an, "knee_l", true, n, 0, 0, 0);
    key(an, "knee_r", true, 0, 0, 0, 0), key(an, "knee_r", true, h, 40, 0, 0), key(an, "knee_r", true, n, 0, 0, 0);
}

// Writes a big-endian word over existing bytes; the buffer must already reach at + 4.
void put32(std::vector<u8>& b, size_t at, u32 v) {
    b[at] = u8(v >> 24), b[at + 1] = u8(v >> 16), b[at + 2] = u8(v >> 8), b[at + 3] = u8(v);
}
u32 bits(double v) {
    const float f = (float)v;
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}
}  // namespace

mdlb::File animTableFile(const std::vector<AnimRow>& rows, const mdlb::Model& skeleton, const std::string& name) {
    mdlb::File f;
    f.name = name;
    mdlb::Model m;
    m.name = skeleton.name;
    m.nodes = skeleton.nodes;
    std::set<std::string> done;
    for (const AnimRow& a : rows) {
        const std::string clip = animClipName(a);
        // The first row with a clip name makes the clip; later rows with the same name would
        // generate the same keys.
        if (!done.insert(clip).second) continue;
        mdlb::Anim an;
        an.name = clip;
        an.frames = (float)a.frames;
        an.loop = a.loop;
        // -1 stands for no contact, since 0 is a valid contact frame.
        an.contact = a.contact ? a.contact_frame : -1;
        // Only walking clips move "trn", by kAnimWalkStep for each frame of length, so long and
        // short walks cover ground at the same average rate.
        if (a.walk) key(an, "trn", false, 0, 0, 0, 0), key(an, "trn", false, an.frames, 0, 0, kAnimWalkStep * an.frames);
        // Looping is tested first: a looping row with contact data gets the stride, though its
        // contact frame is still recorded.
        if (a.loop) stride(an);
        else if (a.contact) kick(an, a.contact_frame);
        else dip(an);
        m.anims.push_back(an);
    }
    f.models.push_back(m);
    return f;
}

std::vector<u8> animTableSource(const std::vector<AnimRow>& rows) {
    int last = 0;
    for (const AnimRow& a : rows) last = std::max(last, a.no);
    DcSection set;
    // One entry for each number from 0 to the largest, so a number indexes the table directly;
    // entry 0 stays without a clip because rows start at 1.
    set.count = u32(last + 1);
    set.data.assign(36 * size_t(last + 1), 0);
    std::map<std::string, u32> names;
    // Done for every entry, including numbers with no row; their other words stay 0.
    for (int i = 0; i <= last; i++) put32(set.data, 36 * size_t(i) + 12, u32(-1));
    for (const AnimRow& a : rows) {
        const std::string clip = animClipName(a);
        if (!names.count(clip)) {
            // Names are remembered as offsets, not addresses, because the data keeps growing and
            // may move. A name shared by several rows is stored once.
            names[clip] = u32(set.data.size());
            set.data.insert(set.data.end(), clip.begin(), clip.end());
            set.data.push_back(0);
        }
        const size_t e = 36 * size_t(a.no);
        // The name's address is left to a pointer record: the word at e in section 1 refers to the
        // name's offset. Number 73 has its entry at 36 * 73 = 2628.
        set.pointers.push_back({u32(e), 1, names[clip]});
        if (!a.contact) continue;
        put32(set.data, e + 4, u32(a.no));
        put32(set.data, e + 20, u32(a.contact_frame));
        put32(set.data, e + 24, bits(a.angle));
        put32(set.data, e + 28, bits(a.reach));
        put32(set.data, e + 32, bits(a.height));
    }
    // Pads with zeros to a multiple of 4, as the names can end at any byte: 7201 becomes 7204.
    set.data.resize((set.data.size() + 3) & ~size_t(3), 0);
    std::string err;
    // the title's second bodies play the players' animations as set 64, the ending's poses as
    // sets 64-92, the mini-game character select's sets 96-101 and the caravan's 103-126; the table
    // reaches the training's last set
    std::vector<DcSection> sections(ANIM_SET_TRAINING_LAST + 1);
    sections[1] = set;
    // A copied set still has pointers naming section 1; they are changed to k so that each copy
    // refers to the names in its own data.
    auto copy = [&](int k) {
        sections[size_t(k)] = set;
        for (DcPointer& p : sections[size_t(k)].pointers) p.section = k;
    };
    for (int k = ANIM_SET_TITLE; k <= ANIM_SET_POSE_LAST; k++) copy(k);
    for (int k = ANIM_SET_MGCS_FIRST; k <= ANIM_SET_MGCS_LAST; k++) copy(k);
    for (int k = ANIM_SET_CARAVAN_FIRST; k <= ANIM_SET_CARAVAN_LAST; k++) copy(k);
    std::vector<u8> dc = dcBuild(sections, &err);
    if (dc.empty()) throw std::runtime_error("animation source: " + err);
    return dc;
}
