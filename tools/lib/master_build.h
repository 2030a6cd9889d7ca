// The master-data builder: every table the game loads at boot (player and team definitions,
// formations, special moves, game parameters, names, team information, ...) from the readable
// sources in data/master/, as data containers and the few resident pictures, cuts and layouts.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "platform/types.h"
#include "tools/lib/csv_source.h"

struct MasterFile {
    std::string name;  // file name in the output folder (listed as gen:NAME in the archive lists)
    std::vector<u8> data;
};

// The source files, read by name from a folder.
extern const char* const kMasterSources[];
extern const int kMasterSourceCount;

// Builds every file from the source texts (file name -> text). Throws CsvError naming the file
// and the line of a refused row: a missing field, a duplicate id, a value out of range or a
// reference to something the sources do not define.
std::vector<MasterFile> masterBuild(const std::map<std::string, std::string>& sources);
// Reads the sources from `dir`, then as above.
std::vector<MasterFile> masterBuildDir(const std::string& dir);
// Whether the fusion table gives this fused form the move (the form owns it in the dictionary).
bool masterFusedFormHolds(int player, int move);

// Container numbers of teams 1 to 24 (index 0: none); the game's table names the same files.
extern const int kMasterTeamContainer[25];

// Record sizes the game reads.
constexpr int MASTER_PLAYERS = 412;
constexpr int PLAYER_DEF_SIZE = 328;
constexpr int PREC96_SIZE = 96;
constexpr int TEAM_DEF_SIZE = 24;
constexpr int TEAM_MEMBER_SIZE = 68;
constexpr int TEAM_INFO_SIZE = 100;
constexpr int TEAM_INFO_NUM = 120;
constexpr int WAZA_KIND_SIZE = 100;
constexpr int WAZA_DEF_SIZE = 140;
constexpr int WAZA_SCENE_KIND_SIZE = 292;  // a scene kind record (container 40079 section 2)
constexpr int WAZA_AWAKE_DEF_SIZE = 18;    // an awakened prompt record (container 40079 section 7)
constexpr int PLAYER_PARAM_SIZE = 20;
constexpr int MOVE_ROW_SIZE = 48;
constexpr int WAZA_AWAKE_ROW_SIZE = 68;  // the moves' awakening levels of a player
constexpr int KIZUNA_LEVEL_ROWS = 101;   // bond level thresholds, levels 0 to 100
