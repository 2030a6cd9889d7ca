// The texture-list table (container 40105, DAT.BIN file 40106): for each sprite set, the labels a
// sprite screen loads: its sprite-animation file first, then its textures, ended by 0.
//
// Source (data/disc/texlist.txt): "sets N" gives the table's size (sets 0..N-1); then one row per
// set that is not empty: the set number, then its labels (file labels: archive x 10000 + index,
// 1..49999). '#' starts a comment. A set is listed once; a row holds at most 65 labels (a sprite
// file and the 64 textures a player holds).
#pragma once
#include <map>
#include <string>
#include <vector>
#include "platform/types.h"

struct TexListTable {
    s32 sets = 0;
    std::map<s32, std::vector<s32>> rows;
};

bool texlistParse(const std::string& text, const std::string& file, TexListTable* out, std::string* err);
// The container's bytes (one section: the address of each set's zero-ended label run).
std::vector<u8> texlistBuild(const TexListTable& t, std::string* err);
