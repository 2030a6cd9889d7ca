// The goal cut-scenes of the sample disc: one scene file per goal scene (a .glb of the 3D layer,
// platform/nw4r/g3d/FORMAT.md) built from a few motion styles, and the goal-scene list that names
// them (a data container). Source: a table with a row per scene number (data/goalscene/).
#pragma once
#include <string>
#include <vector>

#include "tools/lib/csv_source.h"
#include "tools/lib/model_build.h"

constexpr int GOALSCENE_NUM = 34;
constexpr int GOALSCENE_CONTAINER = 40131;  // the list (file label 40132 of the data archive)
constexpr int GOALSCENE_LABEL_BASE = 200;   // scene n is file 200 + n of the model archive
// List layout: section 0 the record addresses by scene number (35 words, word 0 null); section 1
// the 36-byte records {lead word 0, file label, name address, four slot kinds, packed size 0,
// unpacked size 0}; section 2 the names.
constexpr int GOALSCENE_REC_SIZE = 36;

struct GoalSceneRow {
    int scene = 0;
    std::string style;  // solo, pair, trio, duel, keeper
    int kinds[4] = {};  // slot kinds in slot order, 0 ends
    int frames = 0;
    float yaw = 0;      // the camera's side of the group, degrees
    float dist = 0;     // the camera's distance, metres
};

// One row per scene 1..34, each once; refusals name the line.
std::vector<GoalSceneRow> goalSceneRows(const CsvTable& t);
// The scene file of a row: the scene animation "GD%02d" (camera 0, light 0, ambient 0), the body
// animations "P%d%d" (body code 0, 2, 3, 4, 5 and slot) and head animations "P%d_head" of every
// slot in use, on skeletons named as the players' model; the model "ball" with its animation "ball".
mdlb::File goalSceneFile(const GoalSceneRow& r);
// The list container of all rows.
std::vector<unsigned char> goalSceneList(const std::vector<GoalSceneRow>& rows, std::string* err);
