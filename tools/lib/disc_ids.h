// The sample disc's own id ranges and the check that keeps them clear of the ids the game's code
// names. The game names many file labels, resident name-table entries, texture-list sets, model
// records and load-cache blocks itself (data/disc/fixed_ids.txt); where it leaves the choice to the
// data (a player's face picture, a team's emblems, the names behind the records' name entries, ...)
// the sample disc takes the ranges below, and mkdisc refuses a build where one lands on a fixed id
// or on another of them.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"

// Message ids (table 1), game-parameter words and user-record bytes follow the data's ids.
enum class DiscIdKind { Label, Name, TexList, Model, LoadCache, Message, GameParam, SaveByte, Count };
// "label", "name", "texlist", "model", "lc", "mess", "prm", "save": the kinds as the table names them.
const char* discIdKindName(DiscIdKind k);

// UI.BIN labels (file label 30000 + file number). Bases leave room for every player id (0..411)
// and team id (0..119) a record can hold.
constexpr int DISC_FACE_LABEL = 36000;         // face picture of player id n: 36000 + n
constexpr int DISC_EMBLEM_LABEL = 35200;       // emblem of team t: 35200 + t
constexpr int DISC_EMBLEM_LL_LABEL = 35400;    // large emblem of team t: 35400 + t
constexpr int DISC_KIT_HOME_LABEL = 34400;     // home kit picture of team t (a team with kits)
constexpr int DISC_KIT_AWAY_LABEL = 34500;     // away kit picture of team t
constexpr int DISC_TEAM_LOCKED_LABEL = 35300;  // the picture of a team not yet usable
constexpr int DISC_TEAM_FACES_LABEL = 35500;   // face sheet of team t (1..24): its members' faces
constexpr int DISC_BALLTAIL_LABEL = 34601;     // the ball trail's texture file
constexpr int DISC_OPT_TEX_LABEL = 34701;      // option textures, 34701..34709
constexpr int DISC_COMMENTATOR_A_LABEL = 35000;  // the first commentator's picture
constexpr int DISC_BROADCAST_A_LABEL = 35001;  // broadcast overlay bars, 35001..35003
constexpr int DISC_COMMENTATOR_B_LABEL = 35010;  // the second commentator's picture
constexpr int DISC_BROADCAST_B_LABEL = 35011;  // and 35011..35014
// GRP.BIN labels of the special-move scenes (the scene kind records name them): the scene files and
// sound-animation tracks of the templates by move kind (shoot, duel, keeper, fusion), a failure
// track and an effect project with its textures.
constexpr int DISC_WAZA_SCENE_LABEL = 5001;    // scene file of template k: 5001 + k
constexpr int DISC_WAZA_TRACK_LABEL = 5011;    // sound-animation track of template k: 5011 + k
constexpr int DISC_WAZA_ARMED_TRACK_LABEL = 5015;  // the track of the shots with an armed spirit
constexpr int DISC_WAZA_FAIL_LABEL = 5021;     // the failure-mode track
constexpr int DISC_WAZA_EFFECT_LABEL = 5031;   // effect project 5031, its textures 5032
constexpr int DISC_WAZA_TEMPLATES = 4;
constexpr int DISC_WAZA_LAYOUT_LABEL = 5041;   // layout archives: 5041 layout 0, 5042 its awakened variant, 5043 layout 1
// Resident name-table entries.
constexpr int DISC_TEAM_NAME_ENTRY = 3200;     // name of team t: 3200 + t
constexpr int DISC_PLAYER_NAME_ENTRY = 3400;   // short name of player id n: 3400 + n
// Texture-list sets.
constexpr int DISC_TEXLIST_KIT = 400;          // kits of team t: list 400 + t

// One range of the sample disc's own ids, first..last inclusive.
struct DiscIdRange {
    DiscIdKind kind;
    s64 first, last;
    const char* what;
};
// Every range the sample disc chooses itself.
const std::vector<DiscIdRange>& discOwnIds();

// The fixed ids by kind, as sorted, disjoint ranges.
struct DiscFixedIds {
    std::vector<std::pair<s64, s64>> ranges[int(DiscIdKind::Count)];
    // The first fixed id of kind k within first..last, or -1 when none is.
    s64 firstIn(DiscIdKind k, s64 first, s64 last) const;
};
// Parses the fixed-id table (format at the top of data/disc/fixed_ids.txt). Refuses an unknown
// kind, a malformed id or range, a range that runs backwards, and an id listed twice; the message
// names the line.
bool discFixedIdsParse(const std::string& text, DiscFixedIds& out, std::string* err);
// Refuses (false, with the reason) a range of `own` that holds a fixed id, and two ranges of one
// kind in `own` that share an id.
bool discIdsCheck(const std::vector<DiscIdRange>& own, const DiscFixedIds& fixed, std::string* err);
