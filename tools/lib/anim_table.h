// The players' animation table (data/models/anims.csv): per animation number its length, play
// policy and, for kicks, traps, keeper and set-piece animations, the contact data.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/lib/csv_source.h"
#include "tools/lib/model_build.h"

struct AnimRow {
    int no = 0;
    std::string name;
    int frames = 0;
    bool loop = false;
    bool contact = false;  // the four contact fields are set
    int contact_frame = 0;
    double angle = 0, reach = 0, height = 0;
};

// The rows of a parsed table. Refused (CsvError naming file and line): names other than up to 31
// letters, digits and _, numbers outside 1..255 or
// twice, lengths outside 1..600, a play other than loop or once, contact data given in part, a
// contact frame not below the length, angles beyond a turn, negative reach or height.
std::vector<AnimRow> animTableRows(const CsvTable& t);
// The animations whose end closes a phase of the dribble moves (73, 148-160, 170-187): each must be
// in the table and play once, or a move would wait forever. Throws CsvError naming the first number
// missing or looping.
void animTableCheckOneShots(const std::vector<AnimRow>& rows);
// The clip an animation number plays: numbers of one length, policy and contact frame share one
// ("loop40", "once30", "once30c18").
std::string animClipName(const AnimRow& a);
// The animation file of the players' set: the skeleton's nodes (no meshes) and one generated clip per
// distinct clip name: loops a running stride, one-shots with contact a kick of the right leg that
// meets the ball on the contact frame, other one-shots a dip with the arms raised.
mdlb::File animTableFile(const std::vector<AnimRow>& rows, const mdlb::Model& skeleton, const std::string& name);
// The animation set the title gives its players' second bodies: a copy of the players' set.
constexpr int ANIM_SET_TITLE = 64;
// The poses (the photo room and the staff roll 64-86, the championship 87-92): copies of the players' set.
constexpr int ANIM_SET_POSE_LAST = 92;
// The mini-game character select's sets 96-101 (by body type), copies of the players' set.
constexpr int ANIM_SET_MGCS_FIRST = 96, ANIM_SET_MGCS_LAST = 101;
// The last training set (mini-games 6 to 8 use sets 127-141): the table reaches it, its sets empty.
constexpr int ANIM_SET_TRAINING_LAST = 141;
// The animation-source table (container 40077): section 0 empty, section 1 the players' set and
// sections 64-92 its copies (the sets between empty), one
// 36-byte entry per number 0..largest (big-endian): +0 address of the clip name (0 for a number the
// table lacks), +4 the number when the entry carries contact data, +8 0 (no partial node), +12 -1
// (no face frame), +16 0, +20 the contact frame, +24 angle, +28 reach, +32 height (f32); the names
// follow the entries in the same section.
std::vector<u8> animTableSource(const std::vector<AnimRow>& rows);
