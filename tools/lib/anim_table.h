// The players' animation table (data/models/anims.csv): per animation number its length, play
// policy and, for kicks, traps, keeper and set-piece animations, the contact data.
#pragma once
#include <string>
#include <vector>

#include "tools/lib/csv_source.h"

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
// Model-description lines (data/models/README.md) of the animations: one `anim` each with its
// length, policy and contact frame, and a breathing key pair on "center" so every one has a node.
std::string animTableModelText(const std::vector<AnimRow>& rows);
