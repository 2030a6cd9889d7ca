// The master-data builder.
//
// Sources (data/master/, comma-separated with a header row, see csv_source.h):
//   players.csv     player definitions by id 0..411 (abilities, position, uniform number, ...)
//   teams.csv       teams 1..24 and the other teams whose uniforms or emblems the team menus offer
//                   (name, formation, coach, manager, body row, kit colours, rating)
//   members.csv     the 16 members of every team (slot order, kicker roles, key players)
//   formations.csv  formations and the position codes of their 11 slots
//   positions.csv   position codes with their kick-off places
//   moves.csv       special moves by id (kind, rank, power, element, performers); non-fusion ids
//                   from 200 are the teams' union moves
//   game_param.csv  the game parameter words by index
//   names.csv       fixed entries of the resident name table
//   charalists.csv  the three character-list tables (lists 10000 + n of up to five player ids)
//   items.csv       the item definitions by id 0..27 and the caravan key 99 (name texts, description,
//                   place of use, icon)
//   shop.csv        the item shop's entries in display order (items and uniforms, price, conditions)
//
// Files written (container n is file label n + 1 in DAT.BIN, so "dcN.bin" sits at line n + 1 - 40000
// of DAT.BIN.list):
//   dc40005  move texts: the names by move id, then the moves' explanations and lines (moves.csv's
//            text columns, each distinct text once): 0 the strings' bytes (count = texts), 1 their
//            addresses
//   dc40007  game parameters: 0 the parameter words, 1-3 and 5-6 further parameter tables (empty),
//            4 the node-move table (12-byte entries, empty until the model records exist)
//   dc40009  player growth container, section map:
//              0    the TP experience needed to rise from a TP value, s16 per value 100..255
//              1    awakening thresholds by awakening row (section 8): three s32 for stages 1-3
//              2    bond moves: rows of six s16 {three player ids (0 unused), the moves obtained
//                   at bonds 50, 75, 100}
//              4    move learning: rows of four s16 {move, up to three moves obtained first}
//              3    PLAYER_PARAM, 20 bytes by player id 0..411 (copied into new save records):
//                   the player's parameter row (below; the empty record 0 all zero)
//              5    the moves' awakening levels: 68-byte rows {s32 player id, 8 move ids awakened at
//                   level 1, 8 at level 3} (any other move at level 2), ended by a player id of 0
//              6    reserved (empty)
//              7    starting move rows, 24 halfwords for players 1..411 (row r = player r + 1)
//              8    awakening rows, 12 bytes (three move ids, leading non-zero words count)
//              9    {player id, awakening row} pairs of s32; the first pair is a header {0, 0}
//                   that the loader skips, a player id of 0 ends the list
//   dc40011  player relations: 0 KIZUNA_PARAMUP rows (6 parameters x 4 s16: unused, the rises at
//            bond levels 0, 1, 2), 1 a byte per player id naming his row, 2 the 4 x 4 s8 element
//            compatibility, 3 compatibility pairs (s16 id, id, value), 4-6 the character-list
//            tables (24-byte rows: list id 10000 + n, five player ids, 0 ended), 7 the bond level
//            thresholds (rows of three s16 by level 0..100: the points a pair of compatibility 0,
//            above 0 and below 0 needs to climb from that level; level 0 climbs by row 1), 8 bond-
//            event hints (8 bytes: move, three event keys, s16), 9 bond events (12 bytes: three
//            players, three event keys, s16), 10 team attribute rows (28 bytes, word at 16)
//   dc40013  0 formation rows (14 words: id, the team setting's layout file, the description text,
//            the 11 slots' position codes), 1 position rows by code (7 words: kick-off x, y, lane
//            0-6 by x (0 the centre, odd toward positive x, even toward negative x), depth
//            line 0-7 by y, group 1000 + line, x and y offsets 0)
//   dc40015  0 PLAYER_DEF by id (328 bytes), 1 the 96-byte player records by id
//   dc40017  the resident name table: 0 string addresses (count = entries), 1 the strings,
//            2 empty
//   (dc40075, the registries, is made by mkresdata with the texture pages' data:
//   tools/lib/resdata_build.cpp; dc40105, the texture-list table, by mktexlist from
//   data/disc/texlist.txt)
//   (dc40077, the animation-source table, is made by mkanimtbl with the players' animations)
//   dc40079  special-move tables (big-endian; a container's item n is header word 12 + 4n, so item
//            2k is section k's address and 2k + 1 its count):
//              0  the name table: string addresses (strings in section 3); 0 "", 1 the camera flight
//              1  the scene kind records' addresses, by kind index (the move id)
//              2  the scene kind records (292 bytes): 4 scene file, 8 camera name index, 16/48 the
//                 slots and their target kinds (1 the performer, 2 a team-mate, 3 the opponent, 4
//                 another opponent, 5 the fused performer), 96 head-animation names (-1), 144 no
//                 props, 148 prop groups (-1), 164-196 no layouts, 212 the track (the armed
//                 spirit shots' own, 5015, with their voices), 216 the failure track, 220/224 the
//                 effect project pair, 280 speed 1000 (waza_build.h templates)
//              3  the names' bytes
//              4  layout rows (16 bytes), row 0 only ("none")
//              5  the move kinds (100 bytes by move id; 8 and 16 the name and awakened name
//                 messages 8000 + id and 8500 + id; word 5 the scene kind index, 24/28 the
//                 failure cut and target frames)
//              6  the facial rows (16 bytes {move, participant, player, frame}, ended by a zero
//                 row; count the rows), then the prop lists and the effect table the kind records
//                 point at
//              7  awakened prompt records (18 bytes by move id)
//   dc40081  0 the move definitions (140 bytes by move id)
//   dc40085  extra voice tables: 0 the special-move scenes' combination voice rows, 1 the
//            alternative voice names (addresses into 2), 2 their bytes, 3 empty
//   dc40091  0 the body-model table (25 words by team id 0..119)
//   dc40109  0 the item records by id (12 bytes: 0 the name text shown in questions and by the club
//            room's menus, 2 the description text, 4 the name text of the team setting's list,
//            6 unused, 8 the place of use (1 team setting and match, 2 club room), 9 the icon index,
//            10 unused); 1 the shop entries (shop_entries); 2-7 the growth results' prizes (growth_prizes)
//   dc40115  0 team information, 100 bytes by team 0..119 (44 the rating marks, 48 and 52 the two
//            badges), 1 the team picture table, five s32 labels by team 0..119: emblem, large
//            emblem, home kit, away kit, the locked picture
//   dc400NN  team containers of teams 1..24 (kMasterTeamContainer): 0 the addresses of the TEAM_DEF
//            variants (one, then 0), followed by the definition, its member list and item list,
//            1 the team's 20-byte parameter rows by member (seven (value, cap) pairs: the GP, then
//            the six parameters; three more bytes: TP, TP maximum, growth; three unused),
//            2 the team's 16 x 16 s8 bond table (row: keyman's entry, column: team-mate's)
//   ui300NN  resident pictures, cuts and a layout of the boot (plain generated pictures)
//
// Decisions where the descriptions of these records disagree:
// - A record's layout is the one its owner gives: PLAYER_DEF (328 bytes) and TEAM_DEF/TEAM_MEMBER as
//   the match core lays them out. So the face picture labels are the words at 128 and 132; the word
//   at 120 (entry_w20) is the member's bench permission, which the side-list builder tests before
//   taking a substitute; the uniform number at 116 is a 32-bit word.
// - Registries keep flags; there is no reference count in any record here.
// - Data tables name containers by number; the file holding container n is label n + 1.
// - Container 40009 keeps sections 3 and 7 where the save image copies them from; the awakening
//   rows and the pairs naming them, which the boot reads, take sections 8 and 9.
//
// Fields no owner places are placed here (see the writers below): the 96-byte record's 24 words
// (Velkor gains 0-22, threshold 23); the move definition's fields; the team information's kit
// colours. A player's PLAYER_PARAM row (what a new save starts him with) is his team parameter row:
// the match enters a club's players from their save records as it enters a team's from its rows.
//
// Face models: a player's first candidate (PLAYER_DEF word 96) is face model 1001 + id % 8, the other
// two 1001; the face records share one model file and differ by texture set (skin, hair). A fused
// form (kFusedForms) has his base player's face model as the other two: the match makes the form
// in the middle of play, when only the models of the players who started are loaded, and the
// base player is one of them.
// Body models: the row of every team with kits of its own (1-24 and the uniform rows' teams past 24)
// in dc40091 names, in words 8 + 6u + c, the game parameter word whose next three words (by body
// type) hold the model ids (game_param.csv): for the keepers' columns (c odd) 3000 + 3 * (6u + c),
// the shared kits; for the field columns the team's own kit of uniform u (resTeamKitParam).
// Team information of the teams past 24: no face sheets; the classic kits and the players' own
// outfits show the emblem their uniform row names.
// Team parameter rows scale the sixth parameter (speed) as 2 * (speed - 20), so the sample spreads
// over every rank; the bonds and keyman rows follow fixed rules below (bond_value, keyman rows).
//
// Deterministic generation (no randomness): a player's special moves are chosen from the moves of
// each kind by his id (move_pick), the key players' awakening rows from their shoot moves, the
// 96-byte records from the abilities.
#include "tools/lib/master_build.h"
#include "tools/lib/mess_build.h"

#include <algorithm>
#include <array>
#include <map>
#include <cstdlib>
#include <set>

#include "platform/endian.h"
#include "tools/lib/container.h"
#include "tools/lib/disc_ids.h"
#include "tools/lib/falloff_build.h"
#include "tools/lib/layout_source.h"
#include "tools/lib/resdata_build.h"
#include "tools/lib/sndarc_build.h"
#include "tools/lib/tex_format.h"
#include "tools/lib/tool_io.h"
#include "tools/lib/waza_build.h"
#include "ui/MenuTpData.h"

const char* const kMasterSources[] = {"players.csv",    "teams.csv",      "members.csv", "formations.csv",
                                      "positions.csv",  "moves.csv",      "game_param.csv", "names.csv",
                                      "charalists.csv", "window_skin.csv", "popup_layout.csv", "items.csv",
                                      "shop.csv"};
const int kMasterSourceCount = sizeof kMasterSources / sizeof kMasterSources[0];

const int kMasterTeamContainer[25] = {0,     40023, 40027, 40043, 40025, 40029, 40031, 40035, 40019,
                                      40039, 40021, 40033, 40041, 40037, 40047, 40045, 40065, 40057,
                                      40059, 40049, 40051, 40053, 40055, 40061, 40063};

namespace {

// Labels of pictures other loaders make (faces, emblems) and the name-table entries of the names:
// the sample disc's own ranges (tools/lib/disc_ids.h), clear of every id the game names itself.
constexpr int FACE_LABEL_BASE = DISC_FACE_LABEL;                // face picture of player id n
constexpr int EMBLEM_LABEL_BASE = DISC_EMBLEM_LABEL;            // emblem of team t
constexpr int EMBLEM_LARGE_LABEL_BASE = DISC_EMBLEM_LL_LABEL;   // large emblem of team t
constexpr int TEAM_NAME_ENTRY = DISC_TEAM_NAME_ENTRY;           // name table entry of team t
constexpr int PLAYER_NAME_ENTRY = DISC_PLAYER_NAME_ENTRY;       // name table entry of player id n
constexpr int POSITION_BENCH = 34;
constexpr int MOVES_MIN = 156;                  // move-kind record 155 is patched at boot
// The save's move flag families (enabled from flag 2116, seen from 2616, obtained from 3116) end
// with the record's 3,584 flags, and its load check refuses a move set holding a larger id.
constexpr int MOVE_ID_LIMIT = 468;
constexpr int PARAM_WORDS_MIN = 2069;  // the boot copies words up to byte 8272
constexpr int TEAM_MEMBERS = 16;
constexpr int BODY_PARAM_BASE = 3000;  // game parameter words of the body models
constexpr int FACE_MODEL_FIRST = 1001;  // the sample faces, model records 1001..1008 (mkresdata)
constexpr int FACE_MODELS = 8;
constexpr int KIZUNA_KEY_ROWS = 4;     // keyman bonus rows: 0 none, 1-3 the marked keymen's by id
constexpr int KIZUNA_ROWS = KIZUNA_KEY_ROWS + 6;  // 4-9 every other member's, one parameter favoured

// The team whose emblem a team shows: its own, else the one its uniform row names (the classic kits
// and the players' own outfits wear another team's); 0 for none.
int emblem_team(int t) {
    if (resHasEmblem(t)) return t;
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++) {
        const MENU_TP_DATA::UniformData* d = MENU_TP_DATA::GetUniformData(i);
        if (d->team == t) return MENU_TP_DATA::GetUniformEmblemID(d);
    }
    return 0;
}

// The game's fusion table as (fused form, base player) pairs, in the game's row order; a form that
// two rows name keeps the first row's base.
struct FusedForm {
    int form, base;
};
constexpr FusedForm kFusedForms[] = {{380, 194}, {381, 208}, {382, 253}, {383, 209}, {384, 304},
                                     {377, 301}, {385, 301}, {386, 219}, {387, 193}, {388, 302},
                                     {378, 192}, {389, 192}, {379, 303}, {390, 350}, {391, 350}};
int face_model(int id) { return id ? FACE_MODEL_FIRST + id % FACE_MODELS : 0; }
// The second and third face-model candidates of a player: a fused form's base's, else the first.
int face_model_fallback(int id) {
    for (const FusedForm& f : kFusedForms)
        if (f.form == id) return face_model(f.base);
    return id ? FACE_MODEL_FIRST : 0;
}

// Big-endian writers into a byte vector.
struct Bytes {
    std::vector<u8>& v;
    size_t base;
    void put32(size_t at, s64 x) {
        for (int i = 0; i < 4; i++) v[base + at + i] = u8(u64(x) >> (24 - 8 * i));
    }
    void put16(size_t at, s64 x) {
        v[base + at] = u8(u64(x) >> 8);
        v[base + at + 1] = u8(x);
    }
    void put8(size_t at, s64 x) { v[base + at] = u8(x); }
};
Bytes rec(DcSection& s, size_t index, size_t size) {
    if (s.data.size() < (index + 1) * size) s.data.resize((index + 1) * size, 0);
    return Bytes{s.data, index * size};
}

DcSection empty() { return DcSection{}; }

std::vector<MasterFile>* g_out;
void container(int n, const std::vector<DcSection>& secs) {
    std::string err;
    std::vector<u8> b = dcBuild(secs, &err);
    if (b.empty()) throw CsvError("container " + std::to_string(n) + ": " + err);
    g_out->push_back({"dc" + std::to_string(n) + ".bin", std::move(b)});
}

// ---- Sources as records ----

struct Player {
    int id, team, position, number, element, body_type, scale;
    int ab[6];  // shoot, pass, dribble, defense, keeper, speed
    int tp, tp_max, growth;
    bool staff;
    std::string name;
    const CsvRow* row;
    s16 waza[4][4] = {};
    s16 union_waza = 0;
    int slot = 0;  // member slot in his team
};
struct Member {
    int team, slot, player;
    u32 flags;
};
struct Team {
    int no, name_mess, formation, coach, manager, body_row, rating;
    u32 kit_home, kit_away;
    std::string name;
    Member members[TEAM_MEMBERS];
};
struct Move {
    int id, kind, rank, power, element, performers, resident, fusion;
    int mash, mash_delay;  // spirit shot: the mashing set (0 none, 1, 2) and its delay in frames
    std::string name;
    // the explanation, the line of a move several players perform, the line naming its learners
    std::string text, text_sub, text_learner;
    int textAt = 0, subAt = 0, learnerAt = 0;  // their entries in the move texts (0: none)
};

const char* const kKinds[4] = {"shoot", "offense", "defense", "keeper"};
const char* const kAbilities[6] = {"shoot", "pass", "dribble", "defense", "keeper", "speed"};

int kind_of(const CsvRow& r, const std::string& field) {
    const std::string& k = r.text(field);
    for (int i = 0; i < 4; i++)
        if (k == kKinds[i]) return i;
    r.fail("field \"" + field + "\" is not one of shoot, offense, defense, keeper: \"" + k + "\"");
}

u32 roles_of(const CsvRow& r) {
    const std::string& s = r.text("roles");
    if (s == "-") return 0;
    static const char* const names[5] = {"pk", "ck1", "ck2", "fkn", "fkf"};
    u32 f = 0;
    size_t at = 0;
    while (at <= s.size()) {
        size_t plus = s.find('+', at);
        std::string one = s.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
        int k = -1;
        for (int i = 0; i < 5; i++)
            if (one == names[i]) k = i;
        if (k < 0) r.fail("field \"roles\": unknown role \"" + one + "\" (pk, ck1, ck2, fkn, fkf or -)");
        f |= 0x10u << k;
        if (plus == std::string::npos) break;
        at = plus + 1;
    }
    return f;
}

u32 colour_of(const CsvRow& r, const std::string& field) {
    const std::string& s = r.text(field);
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        r.fail("field \"" + field + "\" is not a colour RRGGBB: \"" + s + "\"");
    return 0xFF000000u | u32(std::stoul(s, nullptr, 16));
}

const CsvTable& source(const std::map<std::string, CsvTable>& t, const char* name) { return t.at(name); }

// The item records (dc40109 section 0): bytes 0 and 2 are where the club room's menus read the name
// and the description; the team setting's list name follows them.
DcSection items(const std::map<std::string, CsvTable>& src) {
    const CsvTable& t = source(src, "items.csv");
    csvUnique(t, {"id"});
    DcSection s;
    // ids 0 to 27 are the goods every menu lists; above them only the caravan's key (99) has a
    // record, for its name, and the ids between are empty records
    std::vector<bool> have(100, false);
    int count = 28;
    for (const CsvRow& r : t.rows) {
        const int id = int(r.num("id", 0, 99));
        count = std::max(count, id + 1);
        have[size_t(id)] = true;
        Bytes b = rec(s, size_t(id), 12);
        b.put16(0, r.num("name", 0, 32767));
        b.put16(2, r.num("description", 0, 32767));
        b.put16(4, r.num("list_name", 0, 32767));
        b.put8(8, r.num("place", id < 28 ? 1 : 0, 2));
        b.put8(9, r.num("icon", -1, 127));
    }
    for (int i = 0; i < 28; i++)
        if (!have[size_t(i)]) throw CsvError("items.csv: item " + std::to_string(i) + " is missing (items 0 to 27)");
    if (s.data.size() < size_t(12 * count)) s.data.resize(size_t(12 * count), 0);
    s.count = u32(count);
    return s;
}

// The shop entries (dc40109 section 1, 28 bytes in display order): 0 kind (0 item, 1 uniform), 2 the
// item or team id, 4 icon (-1 the default), 6 unused, 8 and 12 the name and description texts (an
// item's 0 takes its record's), 16 price, 18 the most one may own, 20/22 the list condition and
// 24/26 the sale condition (type, value). Prices of 0 or below pass: the game leaves them out.
DcSection shop_entries(const std::map<std::string, CsvTable>& src) {
    const CsvTable& t = source(src, "shop.csv");
    DcSection s;
    for (const CsvRow& r : t.rows) {
        Bytes b = rec(s, size_t(s.count), 28);
        const long long kind = r.num("kind", 0, 1);
        b.put16(0, kind);
        b.put16(2, kind == 0 ? r.num("id", 0, 27) : r.num("id", 1, 119));
        b.put16(4, r.num("icon", -1, 127));
        b.put32(8, r.num("name", 0, 32767));
        b.put32(12, r.num("description", 0, 32767));
        b.put16(16, r.num("price", -32768, 32767));
        b.put16(18, r.num("max", 1, 99));
        b.put16(20, r.num("list_type", -32768, 32767));
        b.put16(22, r.num("list_value", -32768, 32767));
        b.put16(24, r.num("sale_type", -32768, 32767));
        b.put16(26, r.num("sale_value", -32768, 32767));
        s.count++;
    }
    return s;
}

// Container 40109 after the items and the shop entries: 2 the opponents' points (rows of
// four s32: team id, points at grade 0, 1, 2), 3 the outcomes (rows of three s32: key, kind, value;
// keys -2 lost, -1 drawn, 1.. won by that many goals; kind 1 adds the value, 2 takes that per cent
// of the base), 4 the rally prizes (a 48-byte row per rally rank: six pairs of item id and chance in
// 100), 5-7 the rally victory values per rank (first win, later win): bond experience bonus,
// awakening experience bonus, points.
std::vector<DcSection> growth_prizes(DcSection items, DcSection shop) {
    std::vector<DcSection> secs(8);
    secs[0] = std::move(items);
    secs[1] = std::move(shop);
    DcSection& opp = secs[2];
    for (int t = 1; t <= 24; t++) {
        Bytes b = rec(opp, size_t(t - 1), 16);
        b.put32(0, t);
        b.put32(4, 100 + 5 * t);
        b.put32(8, 150 + 8 * t);
        b.put32(12, 220 + 12 * t);
    }
    opp.count = 24;
    static const int kOutcome[][3] = {{-2, 2, 30}, {-1, 2, 60}, {1, 1, 50}, {2, 1, 100}, {3, 1, 150}};
    DcSection& out = secs[3];
    for (size_t i = 0; i < 5; i++) {
        Bytes b = rec(out, i, 12);
        for (int k = 0; k < 3; k++) b.put32(size_t(4 * k), kOutcome[i][k]);
    }
    out.count = 5;
    // prizes: the room's training items (1-6) often, the rarer ones (18-23) at the higher ranks
    DcSection& prize = secs[4];
    for (int r = 0; r < 10; r++) {
        Bytes b = rec(prize, size_t(r), 48);
        const int pairs[6][2] = {{1 + r % 6, 30}, {2 + (r + 2) % 5, 20}, {18 + r % 6, 5 + r},
                                 {7 + r % 4, 10}, {12, 5}, {24 + r % 2, r >= 5 ? 5 : 0}};
        for (int k = 0; k < 6; k++) {
            b.put32(size_t(8 * k), pairs[k][0]);
            b.put32(size_t(8 * k + 4), pairs[k][1]);
        }
    }
    prize.count = 10;
    for (int v = 0; v < 3; v++) {
        DcSection& vt = secs[size_t(5 + v)];
        for (int r = 0; r < 10; r++) {
            const int first = v == 2 ? 500 + 250 * r : 200 + 50 * r;
            Bytes b = rec(vt, size_t(r), 8);
            b.put32(0, first);
            b.put32(4, first / 2);
        }
        vt.count = 10;
    }
    return secs;
}

// A player's 20-byte parameter row: seven (value, cap) pairs, the GP (the save's TP value and
// maximum) first, then the six parameters; the sheet's TP, TP maximum and growth; three unused.
void put_param_row(Bytes& r, const Player& p) {
    const int gp = 100 + p.tp_max / 4;
    r.put8(0, gp);
    r.put8(1, gp + 20);
    for (int a = 0; a < 6; a++) {
        const int v = a == 5 ? std::clamp(2 * (p.ab[a] - 20), 1, 120) : p.ab[a];
        r.put8(2 + 2 * a, v);
        r.put8(3 + 2 * a, std::min(127, v + 20));
    }
    r.put8(14, p.tp);
    r.put8(15, p.tp_max);
    r.put8(16, p.growth);
}

// Bond of member a toward member b of team t: values around the level thresholds 50, 75 and 100.
int bond_value(int t, int a, int b) {
    static const int v[8] = {49, 50, 51, 74, 75, 76, 99, 100};
    return v[size_t(t * 3 + a * 5 + b * 7) % 8];
}

constexpr int UNION_MOVE_FIRST = 200;
// The special-move tables' name table: 0 the empty name, 1 the camera flight of every scene.
constexpr int WAZA_NAME_CAMERA = 1;
// The layout names of the special-move scenes (name table of container 40079, after the camera):
// layout 0's archive root, layout and animation, the awakened variant's root, layout 1's root,
// layout and animation (the files of data/layouts/*.lyt).
constexpr int WAZA_NAME_LYT = 2;
const char* const kWazaLytNames[] = {"waza", "cut.klyt", "cut.klan", "waza_aw", "frame", "frame.klyt", "frame.klan"};
// The moves with layouts: both show layout 0 and layout 1 (layout table row 1); the first also has
// an awakened layout 0.
constexpr int WAZA_LYT_MOVES[] = {1, 2};
constexpr int WAZA_NAME_MSG = 8000;        // move names in the second message table
constexpr int WAZA_NAME_MSG_AWAKE = 8500;  // their awakened names
// The move whose scene also has a failure track and an effect project (team 3's spirit shot).
constexpr int WAZA_FAIL_MOVE = 242;
constexpr u32 WAZA_EFFECT_ROWS = 32;  // a scene's effect table: rows by event code 410..441
constexpr int UNION_REACH = 1500;  // partners gather within 15 units
constexpr int MASH_DELAY_MAX = 600;  // a spirit shot's mashing starts within 10 seconds of its scene
// The keeper's own moves: the default catches of the two teams, the reach of a keeper move, the
// keeper's fusion move. No player draws them as one of his moves.
constexpr int KEEPER_MOVES[] = {85, 86, 95, 155};
bool keeper_own(int id) { return std::find(std::begin(KEEPER_MOVES), std::end(KEEPER_MOVES), id) != std::end(KEEPER_MOVES); }
// Output-range rows of the game parameters (2106 + row) by kind: the duels, shots, keepers.
int range_row(int kind) { return kind == 0 ? 1 : kind == 3 ? 2 : 0; }

// After-scene data of the moves: the first knock-down action, the resident names of the after-scene
// effects (names.csv), the sound of a move that hits, saves or fuses, and the second sounds: the
// dribbler's touch after an offense move, the struck ball of a keeper's punch.
constexpr int ACT_AS_DAMAGE_FIRST = 47;
constexpr int AS_EFFECT_NAMES = 2720;
constexpr int AS_EFFECT_NUM = 4;
constexpr int AS_SOUND = 275;
constexpr int AS_SOUND_TOUCH = 102;
constexpr int AS_SOUND_PUNCH = 111;

// The special shot's ball effects by the move's element (0-3; 4 none and 5 the player's own share
// the last row): the burst at the ball (head kind) and its trail (tail kind), a spiral trail for
// the shots that mash. The game names the kinds' effects (SHH_*, SHB_* of data/effects/match.efx).
struct ShotLook {
    int head, tail, spiral;
};
constexpr ShotLook kShotLook[5] = {{3, 4, 31}, {8, 13, 35}, {4, 5, 33}, {5, 8, 34}, {1, 1, 24}};
const ShotLook& shot_look(const Move& m) { return kShotLook[std::min(m.element, 4)]; }

// The move's category: its kind, except that every fifth solo shoot move is a chain shoot (3) and a
// keeper move punches (4 or 5) or catches (3).
int move_category(const Move& m) {
    if (m.id == 0) return 0;
    if (m.kind == 0) return m.performers == 1 && m.id % 5 == 0 ? 3 : 0;
    if (m.kind == 3) return m.id % 3 == 0 ? 4 : m.id % 3 == 1 ? 5 : 3;
    return m.kind;
}

// The line of a position code: 0 keeper, 1 defence, 2 midfield, 3 attack (the bench counts as 2).
int player_line(int position) {
    return position == 0 ? 0 : position < 10 ? 1 : position < 20 ? 2 : position < 34 ? 3 : 2;
}

// What the special-move dictionary reads of a move. The definition's owner list (ten ids at byte 54):
// the players holding the move, in id order; a fusion move is held by the fused forms the fusion
// table gives it. The move kind record: 12 the name's reading (message
// WAZA_READING_MSG + id, katakana), 68 the thumbnail picture (one by kind), 72 the replay's stadium,
// 76-82 the user's team and uniform kind, the rival's team and uniform kind (s16), 84-90 the four
// default participants by scene slot (s16): the first owner, the partners (else team-mates of the
// owner), the rival team's keeper for a shot and its first outfield player otherwise.
constexpr int WAZA_READING_MSG = 9000;
constexpr int WAZA_THUMB_LABEL = 30931;  // + kind
constexpr int STADIUMS = 21;
void wazaDictionary(const std::vector<Move>& moves, const std::vector<Player>& players, const std::vector<Team>& teams,
                    DcSection& kindSec, DcSection& defSec) {
    for (const Move& m : moves) {
        if (m.id <= 0) continue;
        std::vector<const Player*> owners;
        for (const Player& p : players) {
            if (p.id == 0 || p.staff || owners.size() >= 10) continue;
            bool has = p.union_waza == m.id;
            has = has || (m.fusion && masterFusedFormHolds(p.id, m.id));
            for (const auto& row : p.waza)
                for (s16 w : row) has = has || w == m.id;
            if (has) owners.push_back(&p);
        }
        Bytes d = rec(defSec, size_t(m.id), WAZA_DEF_SIZE);
        for (size_t i = 0; i < owners.size(); i++) d.put16(54 + 2 * i, u16(owners[i]->id));
        Bytes k = rec(kindSec, size_t(m.id), WAZA_KIND_SIZE);
        if (!m.name.empty()) k.put32(12, u32(WAZA_READING_MSG + m.id));
        k.put32(68, u32(WAZA_THUMB_LABEL + m.kind));
        k.put32(72, u32(1 + m.id % STADIUMS));
        if (owners.empty()) continue;
        const Player& own = *owners[0];
        const int team = own.team >= 1 && own.team <= 24 ? own.team : 1 + m.id % 24;
        const int rivalTeam = team % 24 + 1;
        k.put16(76, u16(team));
        k.put16(78, 0);
        k.put16(80, u16(rivalTeam));
        k.put16(82, 1);
        // Partners: the definition's, else team-mates of the owner in member order.
        std::vector<int> mates;
        for (int j = 0; j < 10; j++)
            if (const s16 v = s16(d.v[d.base + 26 + 2 * size_t(j)] << 8 | d.v[d.base + 27 + 2 * size_t(j)]); v > 0) mates.push_back(v);
        for (const Member& mb : teams[size_t(team)].members)
            if (mb.player != own.id && mb.player > 0 && players[size_t(mb.player)].position != 0) mates.push_back(mb.player);
        const Team& rt = teams[size_t(rivalTeam)];
        const int rival = m.kind == 0 ? rt.members[0].player : rt.members[1].player;
        int mate = 0;
        for (int i = 0; i < 4; i++) {
            int v = 0;
            const int slotKind = i == 0 ? 1 : m.kind == 0 && i < m.performers ? 2 : i == (m.kind == 0 ? m.performers : 1) ? 3 : 0;
            if (slotKind == 1) v = own.id;
            else if (slotKind == 2 && size_t(mate) < mates.size()) v = mates[size_t(mate++)];
            else if (slotKind == 3) v = rival;
            k.put16(84 + 2 * size_t(i), u16(v));
        }
    }
}

// The k-th move of a kind for a player: moves of one kind are spread by the player's id.
// The awakening experience a player needs for stages 1, 2 and 3.
constexpr int kAwakeThreshold[3] = {1000, 3000, 6000};

int move_pick(const std::vector<int>& ofKind, int player, int k) {
    if (ofKind.empty()) return 0;
    return ofKind[size_t(player * 7 + k * 13) % ofKind.size()];
}


// The bond events of container 40011 (sections 8 and 9): each team's union move is hinted by one
// event key (the team's row number + 1), and that event names the move's performers, so that the
// bond chart lists the move for a pair of them before they have learnt it. `bonds` and `learning`
// are the growth rows of the union shooters and of the union moves, one of each per team.
std::vector<DcSection> bond_events(std::vector<DcSection> secs, const std::vector<std::array<int, 6>>& bonds,
                                   const std::vector<std::array<int, 4>>& learning) {
    const size_t n = std::min(bonds.size(), learning.size());
    secs[8].count = secs[9].count = u32(n);
    for (size_t r = 0; r < n; r++) {
        const int key = int(r) + 1;
        Bytes h = rec(secs[8], r, 8);
        h.put16(0, u16(learning[r][0]));
        h.put16(2, u16(key));
        Bytes e = rec(secs[9], r, 12);
        for (size_t i = 0; i < 3; i++) e.put16(2 * i, u16(bonds[r][i]));
        e.put16(6, u16(key));
    }
    return secs;
}

// Container 40011: keyman bonus rows (row 0 none; a marked key player of the sample takes row
// 1 + id % 3, any other team member row 4 + id % 6, which favours parameter id % 6, so that every
// starter the user makes a key player brings a bonus),
// the byte per player id naming his row, the element compatibility (same element 1, the next in
// the cycle 2, the one before -2, the opposite 0), a few compatibility pairs, the character lists.
std::vector<DcSection> relations(const std::map<std::string, CsvTable>& src, const std::vector<Team>& teams) {
    std::vector<DcSection> secs(11);
    DcSection& kz = secs[0];
    kz.count = KIZUNA_ROWS;
    rec(kz, KIZUNA_ROWS - 1, 48);
    for (int r = 1; r < KIZUNA_KEY_ROWS; r++)
        for (int p = 0; p < 6; p++) {
            Bytes b = rec(kz, size_t(r), 48);
            b.put16(size_t(8 * p + 2), r);
            b.put16(size_t(8 * p + 4), r + p % 2);
            b.put16(size_t(8 * p + 6), 2 * r);
        }
    for (int r = KIZUNA_KEY_ROWS; r < KIZUNA_ROWS; r++)
        for (int p = 0; p < 6; p++) {
            const int fav = p == r - KIZUNA_KEY_ROWS ? 1 : 0;
            Bytes b = rec(kz, size_t(r), 48);
            b.put16(size_t(8 * p + 2), 1 + fav);
            b.put16(size_t(8 * p + 4), 1 + fav);
            b.put16(size_t(8 * p + 6), 1 + 2 * fav);
        }
    DcSection& row = secs[1];
    row.count = MASTER_PLAYERS;
    rec(row, MASTER_PLAYERS - 1, 1);
    // a player marked as key player in any team keeps his marked row
    for (int marked = 0; marked < 2; marked++)
        for (int t = 1; t <= 24; t++)
            for (const Member& m : teams[size_t(t)].members) {
                if (m.player <= 0 || ((m.flags & 0x200u) != 0) != (marked == 1)) continue;
                rec(row, size_t(m.player), 1)
                    .put8(0, marked ? 1 + m.player % (KIZUNA_KEY_ROWS - 1) : KIZUNA_KEY_ROWS + m.player % 6);
            }
    DcSection& mtx = secs[2];
    mtx.count = 1;
    for (int e = 0; e < 4; e++)
        for (int f = 0; f < 4; f++) {
            static const int byStep[4] = {1, 2, 0, -2};
            rec(mtx, 0, 16).put8(size_t(4 * e + f), byStep[(f - e + 4) % 4]);
        }
    DcSection& pairs = secs[3];
    static const int kPairs[][3] = {{1, 2, 5}, {17, 18, -3}, {301, 309, 10}};
    pairs.count = 3;
    for (int i = 0; i < 3; i++) {
        Bytes b = rec(pairs, size_t(i), 6);
        for (int k = 0; k < 3; k++) b.put16(size_t(2 * k), kPairs[i][k]);
    }
    // Bond levels: the points (0 to 7,000) a pair needs to climb from each level. Early levels come
    // within a match or two (a few points an event), level 50 after some twenty matches together;
    // compatible pairs climb faster, incompatible ones start slower; every pair can reach 100.
    DcSection& lv = secs[7];
    lv.count = KIZUNA_LEVEL_ROWS;
    for (int l = 0; l < KIZUNA_LEVEL_ROWS; l++) {
        const int L = std::max(l, 1);
        Bytes b = rec(lv, size_t(l), 6);
        b.put16(0, 10 * L + 60 * L * L / 100);  // compatibility 0
        b.put16(2, 8 * L + 50 * L * L / 100);   // above 0
        b.put16(4, 14 * L + 56 * L * L / 100);  // below 0
    }
    // 8 the bond-event hints and 9 the bond events come with the union moves (bond_events). 10 the
    // team attribute rows by position code (the word at byte 16 picks the card's attribute frame:
    // 1000-1002, anything else the plain one).
    secs[8].count = 0;
    secs[9].count = 0;
    DcSection& attr = secs[10];
    static const int kAttr[4] = {1000, 1001, 1002, 0};
    attr.count = 4;
    for (int i = 0; i < 4; i++) rec(attr, size_t(i), 28).put32(16, kAttr[i]);
    const CsvTable& cl = source(src, "charalists.csv");
    csvUnique(cl, {"table", "list"});
    for (const CsvRow& r : cl.rows) {
        const int table = int(r.num("table", 0, 2));
        const int list = int(r.num("list", 10000, 10099));
        const std::string& ids = r.text("players");
        std::vector<int> who;
        for (size_t at = 0; at <= ids.size();) {
            const size_t plus = ids.find('+', at);
            const std::string one = ids.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
            char* end = nullptr;
            const long id = std::strtol(one.c_str(), &end, 10);
            if (one.empty() || *end != 0 || id < 1 || id >= MASTER_PLAYERS)
                r.fail("field \"players\": \"" + one + "\" is not a player id 1..411");
            who.push_back(int(id));
            if (plus == std::string::npos) break;
            at = plus + 1;
        }
        if (who.size() > 5) r.fail("field \"players\": more than five players");
        DcSection& sec = secs[size_t(4 + table)];
        const size_t n = size_t(list - 10000);
        const u32 before = sec.count;
        if (n + 1 > sec.count) sec.count = u32(n + 1);
        for (size_t k = before; k < sec.count; k++) rec(sec, k, 24).put32(0, 10000 + s64(k));
        Bytes b = rec(sec, n, 24);
        for (size_t k = 0; k < who.size(); k++) b.put32(4 + 4 * k, who[k]);
    }
    return secs;
}

// Files 4968 and 4969 of the model archive: the faces' timelines (animation-sound data without
// sounds; each event's user word is a face frame). 4968 blinks: half-shut, shut, half-shut, open.
// 4969 talks: the mouth offsets 3 and 6 of the expression sheet's rows, then closed.
std::vector<MasterFile> facial_timelines() {
    auto timeline = [](u32 frames, const std::vector<std::pair<s32, u32>>& keys) {
        std::vector<AnmSndRef> refs;
        std::vector<AnmSndEvent> events;
        for (const auto& [frame, value] : keys) {
            AnmSndEvent e;
            e.userParam = value;
            refs.push_back({frame, frame + 1, 0x1 | 0x2, 0, 0, u32(events.size())});
            events.push_back(e);
        }
        return sndBuildAnimSound(frames, refs, events);
    };
    return {{"grp4968.bin", timeline(12, {{1, 1}, {3, 2}, {6, 1}, {8, 0}})},
            {"grp4969.bin", timeline(32, {{2, 3}, {6, 6}, {10, 3}, {14, 6}, {18, 3}, {22, 6}, {26, 0}})}};
}

// File 4971 of the model archive: the ending's sound animation (no sounds; each event's user word
// moves a runner: 100-199 the first, 200-299 the second; x02-x04 the three turns, others the run).
// Its 9,600 frames (one display frame each: the roll runs at 30 a second) last until the sample
// credits' card has stood a while.
MasterFile ending_track() {
    constexpr s32 kFrames = 9600;
    std::vector<AnmSndRef> refs;
    std::vector<AnmSndEvent> events;
    const u32 cycle[4] = {0, 2, 3, 4};
    int n = 0;
    for (s32 f = 60; f < kFrames - 60; f += 120, n++) {
        AnmSndEvent e;
        e.userParam = (n % 2 ? 200u : 100u) + cycle[(n / 2) % 4];
        refs.push_back({f, f + 1, 0x1 | 0x2, 0, 0, u32(events.size())});
        events.push_back(e);
    }
    return {"grp4971.bin", sndBuildAnimSound(u32(kFrames), refs, events)};
}

}  // namespace

std::vector<MasterFile> masterBuild(const std::map<std::string, std::string>& texts) {
    std::vector<MasterFile> out;
    g_out = &out;
    std::map<std::string, CsvTable> src;
    for (int i = 0; i < kMasterSourceCount; i++) {
        auto it = texts.find(kMasterSources[i]);
        if (it == texts.end()) throw CsvError(std::string(kMasterSources[i]) + ": missing source file");
        src.emplace(kMasterSources[i], csvParse(it->second, kMasterSources[i]));
    }

    // ---- Positions and formations ----
    const CsvTable& posT = source(src, "positions.csv");
    csvUnique(posT, {"code"});
    std::set<int> codes;
    DcSection posSec;
    posSec.count = POSITION_BENCH + 1;
    rec(posSec, POSITION_BENCH, 28);
    for (const CsvRow& r : posT.rows) {
        int code = int(r.num("code", 0, POSITION_BENCH));
        r.text("name");
        Bytes b = rec(posSec, size_t(code), 28);
        const long long x = r.num("x", -5250, 5250), y = r.num("y", -5250, 5250), line = r.num("line", 0, 4);
        b.put32(0, x);
        b.put32(4, y);
        // The table's side plays towards -y, so its own goal is at +y and its left is +x.
        // lane: 0 the centre; 1, 3, 5 outward on the player's right (negative x here), 2, 4, 6 on his left
        const long long ax = x < 0 ? -x : x, band = ax < 500 ? 0 : ax < 1500 ? 1 : ax < 2500 ? 3 : 5;
        b.put32(8, band == 0 ? 0 : x < 0 ? band : band + 1);
        // depth line: 0 the keeper's line at the own goal, 7 the forwards' line, by the distance from it
        b.put32(12, std::clamp((4800 - y) / 600, 0ll, 7ll));
        b.put32(16, line < 4 ? 1000 + line : 0);               // group
        codes.insert(code);
    }
    if (!codes.count(0) || !codes.count(POSITION_BENCH))
        throw CsvError("positions.csv: codes 0 (keeper) and 34 (bench) must be defined");

    const CsvTable& formT = source(src, "formations.csv");
    csvUnique(formT, {"id"});
    std::map<int, std::vector<int>> formations;
    DcSection formSec;
    int formMax = 0;
    for (const CsvRow& r : formT.rows) formMax = std::max(formMax, int(r.num("id", 1, 31)));
    formSec.count = u32(formMax + 1);
    rec(formSec, size_t(formMax), 56);
    for (const CsvRow& r : formT.rows) {
        int id = int(r.num("id", 1, 31));
        r.text("name");
        Bytes b = rec(formSec, size_t(id), 56);
        b.put32(0, id);
        b.put32(4, r.num("layout", 0, 49999));
        b.put32(8, r.num("desc", 0, 65535));
        std::vector<int> slots;
        for (int k = 0; k < 11; k++) {
            int c = int(r.num("slot" + std::to_string(k), 0, POSITION_BENCH - 1));
            if (!codes.count(c)) r.fail("field \"slot" + std::to_string(k) + "\": position code " + std::to_string(c) + " is not in positions.csv");
            if ((k == 0) != (c == 0)) r.fail("slot 0 and only slot 0 holds the keeper (code 0)");
            b.put32(12 + 4 * k, c);
            slots.push_back(c);
        }
        formations[id] = slots;
    }
    container(40013, {formSec, posSec});

    // ---- Moves ----
    const CsvTable& moveT = source(src, "moves.csv");
    csvUnique(moveT, {"id"});
    std::vector<Move> moves;
    int moveMax = 0;
    for (const CsvRow& r : moveT.rows) {
        Move m;
        m.id = int(r.num("id", 0, 4095));
        if (m.id >= MOVE_ID_LIMIT)
            r.fail("move id " + std::to_string(m.id) + " not below " + std::to_string(MOVE_ID_LIMIT) +
                   ": a user record keeps each move's enabled, seen and obtained flags only for moves 0 to " +
                   std::to_string(MOVE_ID_LIMIT - 1));
        m.name = r.text("name", m.id == 0);
        m.kind = kind_of(r, "kind");
        m.rank = int(r.num("rank", 0, 3));
        m.power = int(r.num("power", 1, 99));
        m.element = int(r.num("element", 0, 5));
        m.performers = int(r.num("performers", 1, 4));
        m.resident = int(r.num("resident", 0, 1));
        m.fusion = int(r.num("fusion", 0, 1));
        m.mash = int(r.num("mash", 0, 2));
        m.mash_delay = int(r.num("mash_delay", 0, MASH_DELAY_MAX));
        m.text = r.text("text", true);
        m.text_sub = r.text("text_sub", true);
        m.text_learner = r.text("text_learner", true);
        if (m.mash != 0 && m.kind != 0) r.fail("field \"mash\": only a shoot move mashes");
        if (m.fusion && m.kind == 0 && m.mash == 0) r.fail("field \"mash\": a fusion shoot move mashes (1 or 2)");
        if ((m.mash != 0) != (m.mash_delay != 0))
            r.fail("field \"mash_delay\": 1.." + std::to_string(MASH_DELAY_MAX) + " for a move that mashes, else 0");
        moveMax = std::max(moveMax, m.id);
        moves.push_back(m);
    }
    if (moveMax + 1 < MOVES_MIN)
        throw CsvError("moves.csv: " + std::to_string(moveMax + 1) + " move ids, at least 156 needed");
    // The move texts: the names by move id, then every distinct explanation and line once.
    std::vector<std::string> moveTexts(size_t(moveMax) + 1);
    {
        std::map<std::string, int> at;
        auto entry = [&](const std::string& t) {
            if (t.empty()) return 0;
            auto [it, added] = at.emplace(t, int(moveTexts.size()));
            if (added) moveTexts.push_back(t);
            return it->second;
        };
        for (Move& m : moves) {
            moveTexts[size_t(m.id)] = m.name;
            m.textAt = entry(m.text);
            m.subAt = entry(m.text_sub);
            m.learnerAt = entry(m.text_learner);
        }
        // the game's text renderer reads Shift-JIS, as the message tables hold it
        for (std::string& t : moveTexts) {
            std::string sjis;
            if (!messToSjis(t, sjis)) throw CsvError("moves.csv: a move text has no Shift-JIS form: \"" + t + "\"");
            t = sjis;
        }
    }
    // Non-fusion moves from id 200 on are the teams' union moves (team 1 first, in id order): shoot
    // moves of two to four performers that no player draws as one of his own moves; and the teams'
    // spirit shots (team 1 first, in id order, again from the first when there are fewer than
    // teams): solo shoot moves that mash. Below 200 no move but a fusion move mashes, so the draws
    // of the players' own moves never give one.
    std::vector<int> unionMoves, spiritMoves;
    for (const CsvRow& r : moveT.rows) {
        const Move& m = moves[size_t(&r - &moveT.rows[0])];
        if (m.fusion) continue;
        if (m.id < UNION_MOVE_FIRST) {
            if (m.mash != 0) r.fail("field \"mash\": a spirit shot (non-fusion, mashing) takes an id from 200");
            continue;
        }
        if (m.mash != 0) {
            if (m.performers != 1) r.fail("a spirit shot (non-fusion, mashing) has one performer");
            spiritMoves.push_back(m.id);
            continue;
        }
        if (m.kind != 0 || m.performers < 2) r.fail("a union move (non-fusion, id from 200) must be a shoot move of 2 to 4 performers");
        unionMoves.push_back(m.id);
    }
    std::sort(unionMoves.begin(), unionMoves.end());
    std::sort(spiritMoves.begin(), spiritMoves.end());
    if (spiritMoves.empty()) throw CsvError("moves.csv: no spirit shot (a non-fusion shoot move from id 200 with mash 1 or 2)");
    std::vector<int> ofKind[4];
    // Name table of container 40079: the empty name, the camera flight, the layout names, then the
    // props' model and animation names and the effect table's names.
    std::vector<std::string> wazaNameList = {"", kWazaCameraName};
    for (const char* n : kWazaLytNames) wazaNameList.push_back(n);
    const auto wazaName = [&](const std::string& n) {
        for (size_t i = 0; i < wazaNameList.size(); i++)
            if (wazaNameList[i] == n) return s32(i);
        wazaNameList.push_back(n);
        return s32(wazaNameList.size() - 1);
    };
    // Section 6: the facial rows {move, participant, player, frame} ended by a zero row, the prop
    // list (each group a run of name indices ended by -1; every scene kind record with a move
    // starts its groups 0.. at propStart) at propAt, then the effect table (rows of three name
    // indices by event row; -1 none) of the move that loads an effect project.
    DcSection propSec;
    std::vector<s32> propStart;
    std::vector<s32> propWords;
    for (const WazaFacialRow& f : wazaFacialRows()) propWords.insert(propWords.end(), {f.move, f.participant, f.player, f.frame});
    propWords.insert(propWords.end(), 4, 0);
    const u32 propAt = u32(4 * propWords.size());
    for (const auto& g : wazaPropGroups()) {
        propStart.push_back(s32(propWords.size()) - s32(propAt / 4));
        for (const std::string& n : g) propWords.push_back(wazaName(n));
        propWords.push_back(-1);
    }
    const u32 effAt = u32(4 * propWords.size());
    propSec.data.assign(effAt + 12 * WAZA_EFFECT_ROWS, 0xff);
    for (size_t i = 0; i < propWords.size(); i++) Bytes{propSec.data, 0}.put32(4 * i, u32(propWords[i]));
    for (const WazaEffectRow& r : wazaEffectRows()) {
        Bytes row{propSec.data, 0};
        row.put32(effAt + 12 * u32(r.row), u32(wazaName(r.effect)));
        row.put32(effAt + 12 * u32(r.row) + 4, u32(wazaName(r.prop)));
        row.put32(effAt + 12 * u32(r.row) + 8, u32(wazaName(r.node)));
    }
    propSec.count = u32(wazaFacialRows().size());
    // Voice base names by move (string addresses at byte 96 of the scene records, into section 3).
    std::vector<std::pair<int, s32>> voiceBase;
    DcSection kindSec, defSec, sceneKindSec, awakeSec;
    kindSec.count = defSec.count = sceneKindSec.count = awakeSec.count = u32(moveMax + 1);
    rec(kindSec, size_t(moveMax), WAZA_KIND_SIZE);
    rec(defSec, size_t(moveMax), WAZA_DEF_SIZE);
    rec(sceneKindSec, size_t(moveMax), WAZA_SCENE_KIND_SIZE);
    rec(awakeSec, size_t(moveMax), WAZA_AWAKE_DEF_SIZE);
    // Every scene kind record, with or without a move, starts with no head animations, props or
    // layout names (-1).
    for (int id = 0; id <= moveMax; id++) {
        Bytes sk = rec(sceneKindSec, size_t(id), WAZA_SCENE_KIND_SIZE);
        for (size_t k = 0; k < 4; k++) sk.put32(96 + 4 * k, u32(-1)), sk.put32(148 + 4 * k, u32(-1));
        for (size_t at = 172; at <= 192; at += 4) sk.put32(at, u32(-1));
    }
    for (const Move& m : moves) {
        if (keeper_own(m.id) && m.kind != 3) throw CsvError("moves.csv: move " + std::to_string(m.id) + " must be a keeper move");
        if (m.id > 0 && !m.fusion && m.id < UNION_MOVE_FIRST && !keeper_own(m.id)) ofKind[m.kind].push_back(m.id);
        // Move kind (25 words): 0 kind, 8 the action given to the defenders hit (the four
        // knock-downs 47-50 in turn), 10 the after-scene word (a shoot move's follow-through kind
        // 1-4), 11 and 12 head and tail effect kinds (kShotLook), 13 the first after-scene effect (a resident
        // name index), 14 the second (every third move; 0 none), 15-16 sound ids (15: 275 for the
        // moves other than shoots and for fusion moves; 16: 102 for offense moves, 111 for keeper
        // punches; 0 none; a shoot's two are its ball's flight sounds); halfword at byte 92: the move's data stays loaded;
        // halfword at byte 94: the GP cost (10 a rank above 10).
        Bytes k = rec(kindSec, size_t(m.id), WAZA_KIND_SIZE);
        k.put32(0, m.kind);
        k.put32(20, m.id);  // the move's own scene kind record
        if (m.id) {
            k.put32(32, ACT_AS_DAMAGE_FIRST + m.id % 4);
            k.put32(40, m.kind == 0 ? 1 + m.id % 4 : 0);
            k.put32(52, AS_EFFECT_NAMES + m.id % AS_EFFECT_NUM);
            k.put32(56, m.id % 3 == 0 ? AS_EFFECT_NAMES + (m.id + 1) % AS_EFFECT_NUM : 0);
            k.put32(60, m.kind != 0 || m.fusion ? AS_SOUND : 0);
            const int category = move_category(m);
            k.put32(64, m.kind == 1 ? AS_SOUND_TOUCH : m.kind == 3 && (category == 4 || category == 5) ? AS_SOUND_PUNCH : 0);
        }
        k.put32(44, m.id ? shot_look(m).head : 0);
        k.put32(48, m.id ? (m.mash ? shot_look(m).spiral : shot_look(m).tail) : 0);
        // 8 and 16: the move's name and awakened name in the second message table
        if (m.id && !m.name.empty()) {
            k.put32(8, WAZA_NAME_MSG + m.id);
            k.put32(16, WAZA_NAME_MSG_AWAKE + m.id);
        }
        if (m.id) voiceBase.push_back({m.id, wazaName(wazaVoiceBase(m.id))});
        k.put16(92, m.resident);
        k.put16(94, m.id ? 10 + 10 * m.rank : 0);
        // Move definition (140 bytes): 0 slot (the rank), 2 rank, 6 GP cost, 8 element, 10 category
        // (the kind; every fifth shoot move a chain shoot, 3; keeper moves punch, 4 or 5, or catch,
        // 3), 18 time down of the players it hits in frames, 20 performers, 24 union reach (hundredths of a
        // unit; union moves), 26-45 ten partner ids (union moves, below), 46 power, 48 awakened power,
        // 50 shot type, 52 name entry (the move id), 132 the mashing delay of a spirit shot in frames
        // (other moves: 20 when several perform them, which also lets the menus' learning read their
        // partner list), 134 flags (bit 0 a fusion move or the first mashing set, bit 1 the second,
        // bit 2 a fusion move: a form change drops the moves of bits 0-1, the menus and the save
        // data know fused moves by bit 2).
        Bytes d = rec(defSec, size_t(m.id), WAZA_DEF_SIZE);
        d.put16(0, m.rank);
        d.put16(2, m.rank);
        d.put16(6, m.id ? 10 + 10 * m.rank : 0);
        d.put16(8, m.element);
        d.put16(10, move_category(m));
        d.put16(12, range_row(m.kind));
        d.put16(18, m.id ? 150 + 30 * m.rank : 0);
        d.put16(20, m.performers);
        d.put16(46, m.power);
        d.put16(48, m.id ? std::min(99, m.power + 10) : 0);
        d.put16(50, m.kind == 0 ? 1 + m.id % 3 : m.kind == 2 && m.id % 2 == 1 ? 2 : 0);
        d.put16(52, m.id);
        d.put16(132, m.mash != 0 ? m.mash_delay : m.performers > 1 ? 20 : 0);
        d.put16(134, (m.fusion ? 0x5 : 0) | (m.mash == 1 ? 0x1 : m.mash == 2 ? 0x2 : 0));
        // 76 the explanation, 80 the several-player line, 92-128 the learners' lines (move texts)
        d.put32(76, u32(m.textAt));
        d.put32(80, u32(m.subAt));
        for (size_t i = 0; i < 10; i++) d.put32(92 + 4 * i, u32(m.learnerAt));
        // Scene kind record: slots in use (0) or not (-1) at 16, their target kinds at 48 (1 the
        // performer, 2 a team-mate, 3 the opponent, 4 another opponent, 5 the fused performer).
        Bytes sk = rec(sceneKindSec, size_t(m.id), WAZA_SCENE_KIND_SIZE);
        std::vector<int> slots;
        if (m.id > 0) {
            if (m.fusion) slots = {5};
            else if (m.kind == 0) {
                slots.push_back(1);
                for (int j = 1; j < m.performers; j++) slots.push_back(2);
                slots.push_back(3);
            } else if (m.kind == 2) slots = {1, 3, 4};
            else slots = {1, 3};
        }
        for (size_t i = 0; i < 8; i++) {
            sk.put32(16 + 4 * i, i < slots.size() ? 0 : u32(-1));
            sk.put32(48 + 4 * i, i < slots.size() ? u32(slots[i]) : 0);
        }
        // Files and names: the template of the move's kind, the camera flight by name index; no
        // own head animations, props, layouts (name indices -1, labels 0) or effects but on the
        // one move that shows a failure track and an effect project.
        const int tmpl = wazaTemplateOf(m.kind, m.fusion != 0);
        sk.put32(4, DISC_WAZA_SCENE_LABEL + tmpl);
        sk.put32(8, WAZA_NAME_CAMERA);
        // A spirit shot of the second mashing set comes with an armed spirit (flag bit 1): its track
        // calls the armed and avatar voices.
        sk.put32(212, m.mash == 2 ? u32(DISC_WAZA_ARMED_TRACK_LABEL) : u32(DISC_WAZA_TRACK_LABEL + tmpl));
        // Every move's scene shows the template's props; the effect project's move also places
        // effects on them.
        if (m.id > 0) {
            sceneKindSec.pointers.push_back({u32(WAZA_SCENE_KIND_SIZE) * u32(m.id) + 144, 6, propAt});
            for (size_t g = 0; g < propStart.size() && g < 4; g++) sk.put32(148 + 4 * g, u32(propStart[g]));
        }
        if (m.id == WAZA_FAIL_MOVE) {
            sceneKindSec.pointers.push_back({u32(WAZA_SCENE_KIND_SIZE) * u32(m.id) + 228, 6, effAt});
            sk.put32(216, DISC_WAZA_FAIL_LABEL);
            sk.put32(220, DISC_WAZA_EFFECT_LABEL);
            sk.put32(224, DISC_WAZA_EFFECT_LABEL + 1);
            k.put32(24, WAZA_FAIL_CUT);
            k.put32(28, WAZA_FAIL_TARGET);
        }
        for (int lm : WAZA_LYT_MOVES) {
            if (m.id != lm) continue;
            sk.put32(164, DISC_WAZA_LAYOUT_LABEL);
            for (int k = 0; k < 3; k++) sk.put32(172 + 4 * size_t(k), u32(WAZA_NAME_LYT + k));
            if (lm == WAZA_LYT_MOVES[0]) {
                sk.put32(168, DISC_WAZA_LAYOUT_LABEL + 1);
                const int aw[3] = {WAZA_NAME_LYT + 3, WAZA_NAME_LYT + 1, WAZA_NAME_LYT + 2};
                for (int k = 0; k < 3; k++) sk.put32(184 + 4 * size_t(k), u32(aw[k]));
            }
            sk.put32(196, 1);
        }
        // Own head animations: player ids at 80, their animations' name indices at 96.
        size_t heads = 0;
        for (const WazaOwnHead& h : wazaOwnHeads())
            if (h.move == m.id && heads < 4) {
                sk.put32(80 + 4 * heads, h.player);
                sk.put32(96 + 4 * heads, u32(wazaName(h.anim)));
                heads++;
            }
        sk.put32(280, 1000);  // playback speed in thousandths
        // Awakened prompt: style 1 at frame 30 in the middle of the lower half, full size, the
        // scene's prompt layer.
        Bytes aw = rec(awakeSec, size_t(m.id), WAZA_AWAKE_DEF_SIZE);
        if (m.id > 0) {
            aw.put16(0, 1);
            aw.put16(2, 30);
            aw.put16(4, 426);
            aw.put16(6, 320);
            aw.put16(12, 1000);
            aw.put16(16, 0x1002);
        }
    }
    // The kind records are reached through a pointer table (section 1), their names through the
    // name table (section 0, strings in section 3); one empty layout row (section 4, row 0 "none").
    // The combination voice rows name their lines in the name table.
    std::vector<s32> combiWords;
    for (const WazaVoiceCombi& c : wazaVoiceCombis()) {
        combiWords.insert(combiWords.end(), {c.move, c.first, wazaName(c.name)});
        for (int x : c.excluded) combiWords.push_back(x);
        combiWords.push_back(0);
    }
    combiWords.push_back(0);
    std::vector<DcSection> wazaSecs(8), wazaNames;
    dcStringTable(wazaNames, wazaNameList);
    for (const auto& [id, name] : voiceBase)
        kindSec.pointers.push_back({u32(WAZA_KIND_SIZE) * u32(id) + 96, 3, wazaNames[0].pointers[size_t(name)].offset});
    for (DcPointer& p : wazaNames[0].pointers) p.section = 3;
    wazaSecs[0] = wazaNames[0];
    wazaSecs[3] = wazaNames[1];
    wazaSecs[1].count = sceneKindSec.count;
    for (u32 i = 0; i < sceneKindSec.count; i++) {
        wazaSecs[1].data.resize(4 * size_t(i + 1), 0);
        wazaSecs[1].pointers.push_back({4 * i, 2, u32(WAZA_SCENE_KIND_SIZE) * i});
    }
    wazaSecs[2] = sceneKindSec;
    // Layout rows {file label, root, layout, animation}: row 0 none, row 1 the letterbox frame.
    wazaSecs[4].count = 2;
    wazaSecs[4].data.assign(32, 0);
    {
        Bytes row{wazaSecs[4].data, 16};
        row.put32(0, DISC_WAZA_LAYOUT_LABEL + 2);
        for (int k = 0; k < 3; k++) row.put32(4 + 4 * size_t(k), u32(WAZA_NAME_LYT + 4 + k));
    }
    wazaSecs[5] = kindSec;
    wazaSecs[6] = propSec;
    wazaSecs[7] = awakeSec;
    // Container 40085: 0 the combination voice rows {move, first player, name index, excluded
    // players..., 0}, ended by a 0 move; 1 the alternative voice names (addresses into 2), ended by
    // 0; 2 their bytes; 3 empty.
    {
        std::vector<DcSection> v(4);
        for (s32 x : combiWords) {
            v[0].data.resize(v[0].data.size() + 4);
            Bytes{v[0].data, 0}.put32(v[0].data.size() - 4, u32(x));
        }
        v[0].count = u32(wazaVoiceCombis().size());
        std::vector<DcSection> alt;
        dcStringTable(alt, wazaVoiceAlternatives());
        v[1] = alt[0];
        for (DcPointer& p : v[1].pointers) p.section = 2;
        v[1].data.resize(v[1].data.size() + 4, 0);
        v[2] = alt[1];
        container(40085, v);
    }

    // Move names by move id (an id without a row names ""): section 0 the strings' bytes, its count
    // the number of names; section 1 their addresses, which header word 20 (section 1's address)
    // hands to the menus.
    {
        std::vector<DcSection> strSecs;
        dcStringTable(strSecs, moveTexts);
        for (DcPointer& p : strSecs[0].pointers) p.section = 0;
        strSecs[1].count = u32(moveTexts.size());
        container(40005, {strSecs[1], strSecs[0]});
    }

    // ---- Players ----
    const CsvTable& plT = source(src, "players.csv");
    csvUnique(plT, {"id"});
    std::vector<Player> players(MASTER_PLAYERS);
    std::vector<bool> have(MASTER_PLAYERS);
    for (const CsvRow& r : plT.rows) {
        Player p;
        p.row = &r;
        p.id = int(r.num("id", 0, MASTER_PLAYERS - 1));
        p.name = r.text("name", p.id == 0);
        p.team = int(r.num("team", 0, 24));
        const std::string& role = r.text("role");
        if (role != "player" && role != "coach" && role != "manager")
            r.fail("field \"role\" is not player, coach or manager: \"" + role + "\"");
        p.staff = role != "player";
        p.position = int(r.num("position", 0, POSITION_BENCH));
        if (!codes.count(p.position)) r.fail("field \"position\": code " + std::to_string(p.position) + " is not in positions.csv");
        p.number = int(r.num("number", 0, 99));
        p.element = int(r.num("element", 0, 3));
        p.body_type = int(r.num("body_type", 0, 3));
        p.scale = int(r.num("scale", 500, 2000));
        for (int a = 0; a < 6; a++) p.ab[a] = int(r.num(kAbilities[a], 1, 99));
        p.tp = int(r.num("tp", 0, 255));
        p.tp_max = int(r.num("tp_max", 0, 255));
        if (p.tp > p.tp_max) r.fail("field \"tp\" above \"tp_max\"");
        p.growth = int(r.num("growth", 1, 9));
        players[size_t(p.id)] = p;
        have[size_t(p.id)] = true;
    }
    for (int i = 0; i < MASTER_PLAYERS; i++)
        if (!have[size_t(i)]) throw CsvError("players.csv: player id " + std::to_string(i) + " is missing (ids 0 to 411)");
    // Special moves: shoot moves for forwards, defence moves for defenders, keeper moves for keepers.
    for (Player& p : players) {
        if (p.id == 0 || p.staff) continue;
        const int line = player_line(p.position);
        const int n[4] = {line == 3 ? 2 : line == 0 ? 0 : 1, line == 0 ? 0 : 1, line == 1 ? 2 : line == 2 ? 1 : 0,
                          line == 0 ? 2 : 0};
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < n[k]; j++) p.waza[k][j] = s16(move_pick(ofKind[k], p.id, j));
    }

    // ---- Teams and members ----
    const CsvTable& teamT = source(src, "teams.csv");
    csvUnique(teamT, {"team"});
    // Teams 1..24 field sides; the others (25..119) are team information only: the teams whose
    // uniforms and emblems the team menus offer.
    std::vector<Team> teams(25), others;
    std::vector<bool> haveTeam(25);
    for (const CsvRow& r : teamT.rows) {
        Team t{};
        t.no = int(r.num("team", 1, TEAM_INFO_NUM - 1));
        t.name = r.text("name");
        t.name_mess = int(r.num("name_mess", 1, 9999));
        t.formation = int(r.num("formation", 1, 31));
        if (!formations.count(t.formation)) r.fail("field \"formation\": formation " + std::to_string(t.formation) + " is not in formations.csv");
        t.coach = int(r.num("coach", 0, MASTER_PLAYERS - 1));
        t.manager = int(r.num("manager", 0, MASTER_PLAYERS - 1));
        t.body_row = int(r.num("body_row", 0, 119));
        t.rating = int(r.num("rating", 0, 5));
        t.kit_home = colour_of(r, "kit_home");
        t.kit_away = colour_of(r, "kit_away");
        if (t.no > 24) {
            if (emblem_team(t.no) <= 0) r.fail("team " + std::to_string(t.no) + " has no emblem of its own and no uniform row naming one");
            others.push_back(t);
            continue;
        }
        teams[size_t(t.no)] = t;
        haveTeam[size_t(t.no)] = true;
    }
    for (int t = 1; t <= 24; t++)
        if (!haveTeam[size_t(t)]) throw CsvError("teams.csv: team " + std::to_string(t) + " is missing (teams 1 to 24)");
    const CsvTable& memT = source(src, "members.csv");
    csvUnique(memT, {"team", "slot"});
    csvUnique(memT, {"player"});
    std::vector<std::vector<bool>> haveSlot(25, std::vector<bool>(TEAM_MEMBERS));
    for (const CsvRow& r : memT.rows) {
        Member m;
        m.team = int(r.num("team", 1, 24));
        m.slot = int(r.num("slot", 0, TEAM_MEMBERS - 1));
        m.player = int(r.num("player", 1, MASTER_PLAYERS - 1));
        if (players[size_t(m.player)].staff) r.fail("player " + std::to_string(m.player) + " is a coach or manager");
        m.flags = roles_of(r) | (r.num("key", 0, 1) ? 0x200u : 0u);
        teams[size_t(m.team)].members[m.slot] = m;
        haveSlot[size_t(m.team)][size_t(m.slot)] = true;
        players[size_t(m.player)].slot = m.slot;
    }
    for (int t = 1; t <= 24; t++) {
        Team& tm = teams[size_t(t)];
        const std::string where = "members.csv: team " + std::to_string(t);
        for (int k = 0; k < TEAM_MEMBERS; k++)
            if (!haveSlot[size_t(t)][size_t(k)]) throw CsvError(where + " has no member in slot " + std::to_string(k));
        // A full side: the keeper in slot 0, every set-piece role held, exactly two key players.
        u32 roles = 0;
        int keys = 0;
        for (const Member& m : tm.members) {
            roles |= m.flags & 0x1F0u;
            keys += (m.flags & 0x200u) ? 1 : 0;
        }
        if (players[size_t(tm.members[0].player)].position != 0) throw CsvError(where + ": slot 0 is not a keeper");
        for (int k = 1; k < 11; k++)
            if (players[size_t(tm.members[k].player)].position == 0) throw CsvError(where + ": a second keeper among the starters");
        if (roles != 0x1F0u) throw CsvError(where + ": not every kicker role (pk ck1 ck2 fkn fkf) is held");
        if (keys != 2) throw CsvError(where + ": " + std::to_string(keys) + " key players, two needed");
    }

    // Shooters, union moves and spirit shots: the three most forward starters of every team own shoot
    // moves in slots 0-2; the first owns the team's union move, whose partner list names the other
    // two, and has the team's spirit shot as his first shoot move (the one a charge reaches first).
    // Growth rows: the union shooters' bond brings the first shooter's three shoot moves (at
    // bonds 50, 75, 100); having the first of them learns the team's union move.
    std::vector<std::array<int, 6>> bondRows;
    std::vector<std::array<int, 4>> learnRows;
    for (int t = 1; t <= 24; t++) {
        std::vector<int> order;
        for (int k = 1; k < 11; k++) order.push_back(k);
        const auto line = [&](int k) { return player_line(players[size_t(teams[size_t(t)].members[k].player)].position); };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return line(a) > line(b); });
        Player* shooter[3];
        for (int j = 0; j < 3; j++) {
            shooter[j] = &players[size_t(teams[size_t(t)].members[order[size_t(j)]].player)];
            for (int s = 0; s < 3; s++) shooter[j]->waza[0][s] = s16(move_pick(ofKind[0], shooter[j]->id, s));
        }
        shooter[0]->waza[0][0] = s16(spiritMoves[size_t(t - 1) % spiritMoves.size()]);
        if (size_t(t) > unionMoves.size()) continue;
        const int u = unionMoves[size_t(t - 1)];
        const Move& um = *std::find_if(moves.begin(), moves.end(), [&](const Move& m) { return m.id == u; });
        if (um.performers > 3) throw CsvError("moves.csv: union move " + std::to_string(u) + " needs more partners than team " + std::to_string(t) + " has shooters");
        shooter[0]->union_waza = s16(u);
        Bytes d = rec(defSec, size_t(u), WAZA_DEF_SIZE);
        d.put16(24, UNION_REACH);
        for (int j = 1; j < um.performers; j++) d.put16(size_t(26 + 2 * (j - 1)), shooter[j]->id);
        std::array<int, 6> br{shooter[0]->id, shooter[1]->id, um.performers > 2 ? shooter[2]->id : 0,
                              shooter[0]->waza[0][0], shooter[0]->waza[0][1], shooter[0]->waza[0][2]};
        bondRows.push_back(br);
        learnRows.push_back({u, shooter[0]->waza[0][0], 0, 0});
    }
    wazaDictionary(moves, players, teams, wazaSecs[5], defSec);
    container(40079, wazaSecs);
    container(40081, {defSec});

    // The face sheets' cells: a team's members in member order, then its other players by id; a
    // player's cell is his face index (word 22).
    std::vector<std::vector<int>> sheets(25);
    std::vector<int> faceCell(size_t(MASTER_PLAYERS), 0);
    for (int t = 1; t <= 24; t++)
        for (const Member& mb : teams[size_t(t)].members) sheets[size_t(t)].push_back(mb.player);
    for (const Player& p : players)
        if (p.id > 0 && !p.staff && p.team >= 1 && p.team <= 24 &&
            std::find(sheets[size_t(p.team)].begin(), sheets[size_t(p.team)].end(), p.id) == sheets[size_t(p.team)].end() &&
            sheets[size_t(p.team)].size() < size_t(FACE_SHEET_CELLS))
            sheets[size_t(p.team)].push_back(p.id);
    for (int t = 1; t <= 24; t++)
        for (size_t k = 0; k < sheets[size_t(t)].size(); k++) faceCell[size_t(sheets[size_t(t)][k])] = int(k);

    // PLAYER_DEF table and the 96-byte records.
    DcSection defT, precT;
    defT.count = precT.count = MASTER_PLAYERS;
    for (const Player& p : players) {
        Bytes b = rec(defT, size_t(p.id), PLAYER_DEF_SIZE);
        b.put32(0, p.id);
        b.put32(12, PLAYER_NAME_ENTRY + p.id);  // name_no: the name table holds player names by id
        b.put32(44, p.staff ? 2 : 0);                             // chara_kind
        b.put32(48, p.staff ? 3 : 0);                             // motion_kind
        b.put32(52, 1 + (p.ab[0] > 60) + (p.ab[1] > 60) + (p.ab[2] > 60));  // ai_kind 1..4
        b.put32(60, p.body_type);
        b.put32(64, p.scale);
        b.put32(68, p.scale);
        // tech_bit: the seven dribble techniques (action ids 20-26) in turn, so every side has each.
        b.put32(72, p.id && !p.staff ? 20 + p.id % 7 : 0);
        b.put32(76, 0);  // anm_kind
        b.put32(80, p.team);
        b.put32(84, p.team);
        b.put32(88, faceCell[size_t(p.id)]);
        b.put32(92, p.position);
        b.put32(116, p.number);
        b.put32(120, (p.id && !p.staff) ? 1 : 0);  // entry_w20: may sit on the bench
        // Face models: the player's own of the sample faces, then the fallback.
        for (int k = 0; k < 3; k++) b.put32(96 + 4 * k, k == 0 ? face_model(p.id) : face_model_fallback(p.id));
        b.put32(128, p.id ? FACE_LABEL_BASE + p.id : 0);
        // the second face picture: a player's large cut-in facing team 1's way (the word at 128 faces
        // team 0's), a supporter's large picture; the sample has one picture a person
        b.put32(132, p.id ? FACE_LABEL_BASE + p.id : 0);
        b.put32(236, 0x00FFFFFF);  // skin_col: keep the model's colours
        b.put32(244, p.element);
        b.put32(248, p.id);
        // voice_no: one of the sample voice sets (voice labels 1-38 and 26-63; staff speak none).
        b.put32(260, (p.id && !p.staff) ? (p.id % 2 ? 1 : 26) : 0);
        b.put32(264, p.id);  // link_ply_id
        // waz_head: the special-move scenes play "P<slot>_head" on his head
        b.put32(268, std::count(wazaHeadPlayers().begin(), wazaHeadPlayers().end(), p.id) ? 1 : 0);
        int avg = (p.ab[0] + p.ab[1] + p.ab[2] + p.ab[3] + p.ab[4] + p.ab[5]) / 6;
        b.put16(272, p.staff || p.id == 0 ? 0 : 100 + avg * 10);  // scout_price
        b.put32(276, p.staff ? -1 : p.slot);                     // scout_lock: the place in his team
        b.put32(284, p.slot);
        for (int k = 0; k < 4; k++)
            for (int j = 0; j < 4; j++) b.put16(288 + 8 * k + 2 * j, p.waza[k][j]);
        b.put16(320, p.union_waza);
        // 96-byte record: Velkor gains of the event kinds 0-22 from the abilities, the threshold 23.
        Bytes q = rec(precT, size_t(p.id), PREC96_SIZE);
        for (int w = 0; w < 23; w++) q.put32(4 * w, p.id ? 1 + (p.ab[w % 6] + w) / 12 : 0);
        q.put32(92, p.id ? 600 : 0);
    }
    container(40015, {defT, precT});

    // Growth container 40009 (section map above).
    DcSection pparam, moveRows, awake, pairs;
    pparam.count = MASTER_PLAYERS;
    moveRows.count = MASTER_PLAYERS - 1;
    for (const Player& p : players) {
        Bytes b = rec(pparam, size_t(p.id), PLAYER_PARAM_SIZE);
        if (p.id == 0) continue;
        put_param_row(b, p);
        // Row entries 0-3 shoot, 4 a further move-set entry, 5-8 offense, 9-12 defense, 13-16 keeper,
        // 17-23 the save record's further move data (none).
        Bytes m = rec(moveRows, size_t(p.id - 1), MOVE_ROW_SIZE);
        for (int j = 0; j < 4; j++) {
            m.put16(2 * j, p.waza[0][j]);
            m.put16(2 * (5 + j), p.waza[1][j]);
            m.put16(2 * (9 + j), p.waza[2][j]);
            m.put16(2 * (13 + j), p.waza[3][j]);
        }
    }
    rec(awake, 0, 12);  // row 0: nothing to awaken
    rec(pairs, 0, 8);   // header pair
    int rows = 1;
    for (int t = 1; t <= 24; t++)
        for (const Member& mb : teams[size_t(t)].members) {
            if (!(mb.flags & 0x200u)) continue;
            const Player& p = players[size_t(mb.player)];
            Bytes a = rec(awake, size_t(rows), 12);
            int n = 1 + p.id % 3;
            for (int w = 0; w < n; w++) a.put32(4 * w, move_pick(ofKind[0], p.id, w + 2));
            Bytes pr = rec(pairs, size_t(rows), 8);
            pr.put32(0, p.id);
            pr.put32(4, rows);
            rows++;
        }
    rec(pairs, size_t(rows), 8);  // end: player id 0
    awake.count = u32(rows);
    pairs.count = u32(rows + 1);
    // The moves' awakening levels: every player who has moves wakes his first move of each kind at
    // level 1, his third (and a union move he leads) at level 3, the others at level 2; key
    // players start at levels 1 to 3, so each level shows in play.
    DcSection wakeLv;
    int wakeRows = 0;
    for (const Player& p : players) {
        std::vector<int> first, last;
        for (int k = 0; k < 4; k++) {
            if (p.waza[k][0] != 0) first.push_back(p.waza[k][0]);
            if (p.waza[k][2] != 0) last.push_back(p.waza[k][2]);
        }
        if (p.union_waza != 0) last.push_back(p.union_waza);
        if (first.empty() && last.empty()) continue;
        if (first.size() > 8 || last.size() > 8) throw CsvError("players.csv: player " + std::to_string(p.id) + " wakes more than 8 moves at one level");
        Bytes w = rec(wakeLv, size_t(wakeRows++), WAZA_AWAKE_ROW_SIZE);
        w.put32(0, p.id);
        for (size_t i = 0; i < first.size(); i++) w.put32(4 + 4 * i, first[i]);
        for (size_t i = 0; i < last.size(); i++) w.put32(36 + 4 * i, last[i]);
    }
    rec(wakeLv, size_t(wakeRows), WAZA_AWAKE_ROW_SIZE);  // end: player id 0
    wakeLv.count = u32(wakeRows + 1);
    // 0 the TP experience a TP value needs to rise (values 100 to 255), 1 the awakening thresholds
    // of the awakening rows (stages 1-3, as many as the row names), 2 the bond moves, 4 the move
    // learning rows.
    DcSection tpExp, thresholds, bondSec, learnSec;
    for (int v = 100; v <= 255; v++) rec(tpExp, size_t(v - 100), 2).put16(0, u16(40 + 4 * (v - 100)));
    tpExp.count = 156;
    for (int r = 0; r < rows; r++) {
        Bytes th = rec(thresholds, size_t(r), 12);
        for (int w = 0; w < 3; w++)
            if (get_be32(&awake.data[size_t(r) * 12 + 4 * size_t(w)]) != 0) th.put32(4 * size_t(w), u32(kAwakeThreshold[w]));
    }
    thresholds.count = u32(rows);
    for (size_t r = 0; r < bondRows.size(); r++) {
        Bytes b = rec(bondSec, r, 12);
        for (size_t i = 0; i < 6; i++) b.put16(2 * i, u16(bondRows[r][i]));
    }
    bondSec.count = u32(bondRows.size());
    for (size_t r = 0; r < learnRows.size(); r++) {
        Bytes b = rec(learnSec, r, 8);
        for (size_t i = 0; i < 4; i++) b.put16(2 * i, u16(learnRows[r][i]));
    }
    learnSec.count = u32(learnRows.size());
    container(40009, {tpExp, thresholds, bondSec, pparam, learnSec, wakeLv, empty(), moveRows, awake, pairs});

    // Team containers.
    for (int t = 1; t <= 24; t++) {
        const Team& tm = teams[size_t(t)];
        // Section 0: the list of definitions by variant (addresses, 0 ended), the definition, its
        // members (16 and an empty end entry) and its item list.
        DcSection def, prow, bond;
        def.count = 1;
        def.data.resize(8, 0);
        def.pointers.push_back({0, 0, 8});
        def.data.resize(8 + TEAM_DEF_SIZE, 0);
        Bytes d{def.data, 8};
        d.put32(0, t);
        d.put32(4, tm.body_row);
        d.put16(8, tm.formation);
        d.put16(10, tm.coach);
        d.put16(12, tm.manager);
        d.put16(14, tm.rating);
        const u32 memberAt = 8 + TEAM_DEF_SIZE, itemAt = memberAt + (TEAM_MEMBERS + 1) * TEAM_MEMBER_SIZE;
        def.pointers.push_back({8 + 16, 0, memberAt});
        def.pointers.push_back({8 + 20, 0, itemAt});
        def.data.resize(itemAt + 12, 0);
        prow.count = TEAM_MEMBERS;
        for (int k = 0; k < TEAM_MEMBERS; k++) {
            const Member& mb = tm.members[k];
            const Player& p = players[size_t(mb.player)];
            Bytes m{def.data, memberAt + size_t(k) * TEAM_MEMBER_SIZE};
            m.put16(0, p.id);
            m.put16(2, p.number);
            m.put32(4, k < 11 ? formations.at(tm.formation)[size_t(k)] : POSITION_BENCH);
            m.put32(8, k);
            // A key player starts awakened as far as his awakening row goes (1 + id % 3 moves).
            m.put32(12, (mb.flags & 0x200u) ? 1 + p.id % 3 : 0);
            m.put32(16, mb.flags);
            m.put32(20, 1);
            m.put32(24, FACE_LABEL_BASE + p.id);
            m.put32(28, FACE_LABEL_BASE + p.id);  // the second face picture, as in the definition
            for (int a = 0; a < 4; a++)
                for (int j = 0; j < 4; j++) m.put16(32 + 8 * a + 2 * j, p.waza[a][j]);
            m.put16(64, p.union_waza);
            Bytes r = rec(prow, size_t(k), 20);
            put_param_row(r, p);
        }
        // Item list: a recovery item twice, the team item and two parameter items, then the end mark.
        Bytes it{def.data, itemAt};
        const int kinds[] = {t % 3, t % 3, 10, 11 + t % 6, 11 + (t + 2) % 6, -1};
        for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; k++) it.put16(2 * k, kinds[k]);
        bond.count = 1;
        for (int a = 0; a < TEAM_MEMBERS; a++)
            for (int b = 0; b < TEAM_MEMBERS; b++) rec(bond, 0, 256).put8(size_t(16 * a + b), a == b ? 0 : bond_value(t, a, b));
        container(kMasterTeamContainer[t], {def, prow, bond});
    }

    // Team information (teams 0..119) and the body-model table.
    DcSection info, body, pics;
    info.count = body.count = pics.count = TEAM_INFO_NUM;
    rec(info, TEAM_INFO_NUM - 1, TEAM_INFO_SIZE);
    rec(body, TEAM_INFO_NUM - 1, 100);
    rec(pics, TEAM_INFO_NUM - 1, 20);
    std::vector<const Team*> infoTeams;
    for (int t = 1; t <= 24; t++) infoTeams.push_back(&teams[size_t(t)]);
    for (const Team& tm : others) infoTeams.push_back(&tm);
    for (int t = 0; t < TEAM_INFO_NUM; t++) rec(body, size_t(t), 100).put32(0, t);
    for (const Team* tp : infoTeams) {
        const Team& tm = *tp;
        const int t = tm.no;
        const bool side = t <= 24;
        // keepers (odd columns) wear the shared kits, field players their team's own
        Bytes b = rec(body, size_t(t), 100);
        for (int w = 0; w < 12 && resTeamKitParam(t, 0) > 0; w++)
            b.put32(size_t(4 * (8 + w)), w % 2 ? BODY_PARAM_BASE + 3 * w : resTeamKitParam(t, w / 6));
        const int e = emblem_team(t);
        Bytes i = rec(info, size_t(t), TEAM_INFO_SIZE);
        i.put32(0, tm.name_mess);
        i.put32(4, EMBLEM_LABEL_BASE + e);
        i.put32(8, EMBLEM_LARGE_LABEL_BASE + e);
        i.put32(12, s32(tm.kit_home));
        i.put32(16, s32(tm.kit_away));
        i.put32(20, tm.formation);
        i.put32(24, TEAM_NAME_ENTRY + t);
        i.put32(32, 0);  // parameter word index of the armed forms' body model: none
        // the face sheets of the scouting and the squad: one picture (the field sides only)
        i.put32(36, side ? DISC_TEAM_FACES_LABEL + t : 0);
        i.put32(40, side ? DISC_TEAM_FACES_LABEL + t : 0);
        i.put32(44, 1 + t % 5);
        i.put32(48, t % 3 == 0 ? 1 : 0);
        i.put32(52, t % 4 == 0 ? 1 : 0);
        Bytes pic = rec(pics, size_t(t), 20);
        pic.put32(0, EMBLEM_LABEL_BASE + e);
        pic.put32(4, EMBLEM_LARGE_LABEL_BASE + e);
        if (resTeamKitParam(t, 0) > 0) {
            pic.put32(8, DISC_KIT_HOME_LABEL + t);
            pic.put32(12, DISC_KIT_AWAY_LABEL + t);
        }
        pic.put32(16, DISC_TEAM_LOCKED_LABEL);
    }
    container(40115, {info, pics});
    container(40091, {body});

    // ---- Game parameters ----
    const CsvTable& gpT = source(src, "game_param.csv");
    csvUnique(gpT, {"word"});
    DcSection gp;
    gp.count = PARAM_WORDS_MIN;
    rec(gp, PARAM_WORDS_MIN - 1, 4);
    std::map<long long, const CsvRow*> gpRow;
    for (const CsvRow& r : gpT.rows) {
        long long w = r.num("word", 0, 65535);
        gpRow[w] = &r;
        long long v = r.num("value", -0x80000000ll, 0xFFFFFFFFll);
        // The goal nets stand at the goal line: +-47.25.
        if (w == 4 && v != 4725) r.fail("word 4 (goal-line half length) must be 4725");
        if (w >= gp.count) gp.count = u32(w + 1);
        rec(gp, size_t(w), 4).put32(0, v);
    }
    if (((u32(gp.data[16]) << 24) | (u32(gp.data[17]) << 16) | (u32(gp.data[18]) << 8) | gp.data[19]) != 4725)
        throw CsvError("game_param.csv: word 4 (goal-line half length, 4725) is missing");
    // Shots at a corner aim 0.6 inside word 13, then up to 0.4 further in or 0.8 out: with word 13 a
    // little wider than the posts some go wide (goal kicks) and most still meet the net. Narrower
    // than the posts no aimed shot ever misses; more than a metre wider, few ever score.
    auto gpWord = [&](size_t w) {
        return w * 4 + 4 > gp.data.size() ? 0u : get_be32(&gp.data[w * 4]);
    };
    if (u64(gpWord(13)) * 2 < u64(gpWord(1814)) || u64(gpWord(13)) * 2 > u64(gpWord(1814)) + 200)
        throw CsvError("game_param.csv: word 13 (the shots' aim half width) must be from half of word 1814 (the nets' "
                       "mouth width) to a metre more");
    // Spirit shots: per mashing set the full power M, the presses N that give it, and the marks that
    // light up on the way, rising presses that a mashing of N reaches. The marks of set 1 end where
    // set 2's words begin, those of set 2 before the shadow colours.
    struct MashSet {
        int m, n, marks, most;
    };
    for (const MashSet& ms : {MashSet{2075, 2076, 2077, 3}, MashSet{2081, 2082, 2083, 5}}) {
        const auto word = [&](int w, long long lo, long long hi, const std::string& what) {
            auto it = gpRow.find(w);
            if (it == gpRow.end()) throw CsvError("game_param.csv: word " + std::to_string(w) + " (" + what + ") is missing");
            const long long v = s32(gpWord(size_t(w)));
            if (v < lo || v > hi)
                it->second->fail("word " + std::to_string(w) + " (" + what + ") out of range " + std::to_string(lo) + ".." +
                                 std::to_string(hi) + ": " + std::to_string(v));
            return v;
        };
        word(ms.m, 0, 1000, "spirit shot's full extra power");
        const long long n = word(ms.n, 1, 1000, "presses of a spirit shot's full power");
        const long long marks = word(ms.marks, 1, ms.most, "number of spirit-shot mashing marks");
        long long before = 0;
        for (int k = 0; k < marks; k++)
            before = word(ms.marks + 1 + k, before + 1, n, "spirit-shot mashing mark, above the one before, at most the full presses");
    }
    // The match camera and the match GUI read these words and have no fallback: the camera the half
    // pitch width (3, centimetres), the broadcast view's yaw, pitch and field of view (42, 43, 44,
    // degrees) and the close restart views' pitch, distance and target height (2657-2659 goal kick,
    // 2660-2662 free kick, 2663-2665 corner, 2666-2668 throw-in; degrees, centimetres); the radar the
    // dot colours of the controllers' players (201-204) and of the two sides (2129, 2159), sprite
    // colour words with 0x80 for full.
    const struct {
        int first, last;
        long long lo, hi;
        const char* what;
    } matchWords[] = {{3, 3, 1, 10000, "the half pitch width"},
                      {42, 42, -360, 360, "the broadcast view's yaw"},
                      {43, 43, -89, 0, "the broadcast view's pitch"},
                      {44, 44, 1, 179, "the match camera's field of view"},
                      {2657, 2668, -89, 10000, "a close restart view's pitch, distance or height"},
                      {201, 204, -0x80000000ll, 0xFFFFFFFFll, "a controller's radar colour"},
                      {2129, 2129, -0x80000000ll, 0xFFFFFFFFll, "side 0's radar colour"},
                      {2159, 2159, -0x80000000ll, 0xFFFFFFFFll, "side 1's radar colour"}};
    for (const auto& m : matchWords)
        for (int w = m.first; w <= m.last; w++) {
            auto it = gpRow.find(w);
            if (it == gpRow.end()) throw CsvError("game_param.csv: word " + std::to_string(w) + " (" + m.what + ") is missing");
            const long long v = it->second->num("value", -0x80000000ll, 0xFFFFFFFFll);
            if (v < m.lo || v > m.hi) it->second->fail("word " + std::to_string(w) + " (" + m.what + ") out of range");
        }
    container(40007, {gp, empty(), empty(), empty(), empty(), empty(), empty()});

    // ---- Resident name table ----
    const CsvTable& nameT = source(src, "names.csv");
    csvUnique(nameT, {"index"});
    // Each entry has one owner: a fixed entry of names.csv, a player's or a team's name.
    const size_t nameCount = size_t(std::max(PLAYER_NAME_ENTRY + MASTER_PLAYERS, TEAM_NAME_ENTRY + TEAM_INFO_NUM));
    std::vector<std::string> names(nameCount), owner(nameCount);
    for (const Player& p : players) {
        names[size_t(PLAYER_NAME_ENTRY + p.id)] = p.name;
        owner[size_t(PLAYER_NAME_ENTRY + p.id)] = "the name of player " + std::to_string(p.id);
    }
    for (const Team* tm : infoTeams) {
        const int t = tm->no;
        if (!owner[size_t(TEAM_NAME_ENTRY + t)].empty())
            throw CsvError("name table entry " + std::to_string(TEAM_NAME_ENTRY + t) + " is both " +
                           owner[size_t(TEAM_NAME_ENTRY + t)] + " and the name of team " + std::to_string(t));
        names[size_t(TEAM_NAME_ENTRY + t)] = tm->name;
        owner[size_t(TEAM_NAME_ENTRY + t)] = "the name of team " + std::to_string(t);
    }
    for (const CsvRow& r : nameT.rows) {
        const size_t i = size_t(r.num("index", 1, (long long)nameCount - 1));
        if (!owner[i].empty()) r.fail("entry " + std::to_string(i) + " is also " + owner[i]);
        names[i] = r.text("text");
        owner[i] = "a fixed entry";
    }
    std::vector<DcSection> nameSecs;
    dcStringTable(nameSecs, names);
    nameSecs.push_back(empty());
    container(40017, nameSecs);

    // ---- Tables kept for later modules (present so the boot's section reads find them) ----
    container(40011, bond_events(relations(src, teams), bondRows, learnRows));
    container(40109, growth_prizes(items(src), shop_entries(src)));

    // ---- The teams' face sheets: the members' faces in member order, then the team's other players ----
    for (int t = 1; t <= 24; t++) out.push_back({"ui" + std::to_string(DISC_TEAM_FACES_LABEL + t) + ".tex", resFaceSheet(sheets[size_t(t)])});

    // ---- Resident pictures, cuts and layout of the boot ----
    struct Pic {
        int label;
        u32 colour;
    };
    for (Pic p : {Pic{30006, 0xFF2060A0}, Pic{30007, 0xFF30A050}}) {
        texfmt::Image img;
        img.w = img.h = 32;
        img.argb.assign(32 * 32, p.colour);
        for (int k = 0; k < 32; k++) img.at(k, 0) = img.at(k, 31) = img.at(0, k) = img.at(31, k) = 0xFFFFFFFF;
        std::string err;
        std::vector<u8> tex = texfmt::makeKvtx(img, texfmt::Kvtx::FS, &err);
        if (tex.empty()) throw CsvError("picture " + std::to_string(p.label) + ": " + err);
        out.push_back({"ui" + std::to_string(p.label) + ".tex", std::move(tex)});
    }
    // Page 9, the info bar's strip (its sprite takes 4 x 36 from (0, 0) and stretches it across the
    // picture): a dark band between two light lines.
    {
        texfmt::Image img;
        img.w = 8, img.h = 64;
        img.argb.assign(size_t(img.w) * img.h, 0u);
        for (int y = 0; y < 36; y++) {
            const u32 c = (y < 2 || y > 33) ? 0xE0A0B8D0u : 0xC0101820u + u32(y / 6);
            for (int x = 0; x < img.w; x++) img.at(x, y) = c;
        }
        std::string err;
        std::vector<u8> tex = texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
        if (tex.empty()) throw CsvError("picture 30104: " + err);
        out.push_back({"ui30104.tex", std::move(tex)});
    }
    // Page 11, the help bar's strip (sprite set 608 stretches 254 x 38 from (1, 1) across the
    // picture): a translucent navy band darkening downward under a light top line.
    {
        texfmt::Image img;
        img.w = 256, img.h = 64;
        img.argb.assign(size_t(img.w) * img.h, 0u);
        for (int y = 0; y < 40; y++) {
            const u32 shade = u32(0x38 - y / 2), a = 0xD8;
            const u32 c = y < 3 ? 0xF0B0C8E8u : (a << 24 | (shade / 3) << 16 | (shade / 2 + 8) << 8 | shade);
            for (int x = 0; x < img.w; x++) img.at(x, y) = c;
        }
        std::string err;
        std::vector<u8> tex = texfmt::makeKvtx(img, texfmt::Kvtx::FF, &err);
        if (tex.empty()) throw CsvError("picture 30110: " + err);
        out.push_back({"ui30110.tex", std::move(tex)});
    }
    out.push_back({"ui30008.cut", texCutFile({{0, 0, 32, 32, 1, 0x80808080u}, {0, 0, 16, 16, 1, 0x80808080u},
                                              {32, 0, 16, 16, 1, 0x80808080u}})});  // on the window skin 30012
    // The popup's window-skin cuts (0-17, 25-29) and its reference layout (rows 0-32).
    out.push_back({"ui30011.cut", texCutFile(texCutRows(source(src, "window_skin.csv"), 30))});
    out.push_back({"ui30013.lo", layoutFile(layoutRows(source(src, "popup_layout.csv"), 33))});
    // File 4973 of the model archive: the fall-off colour curves every character model is given,
    // named as the resident name table's entries 2690-2697 (hero time of users 0, 1, 2 and of the
    // others, the three shoot-power levels, the union shoot): a glow that rises and falls.
    {
        static const char* const kNames[8] = {"fo_hero_1p", "fo_hero_2p", "fo_hero_3p", "fo_hero_com",
                                              "fo_shoot1",  "fo_shoot2",  "fo_shoot3",  "fo_union"};
        static const u32 kPeak[8] = {0xF0C020, 0x40A0F0, 0x60E060, 0xE0E0E0, 0x808020, 0xC0A020, 0xF08020, 0xF040F0};
        std::vector<falloff::Curve> curves;
        for (int i = 0; i < 8; i++) {
            falloff::Curve c;
            c.name = kNames[i];
            c.length = 30;
            for (int ch = 0; ch < 3; ch++) {
                const f32 peak = f32((kPeak[i] >> (16 - 8 * ch)) & 0xFF);
                c.rgb[ch].keys = {{0.0f, 0.0f, 0.0f}, {15.0f, peak, 0.0f}, {30.0f, 0.0f, 0.0f}};
            }
            curves.push_back(c);
        }
        out.push_back({"grp4973.bin", falloff::WriteFalloff(curves)});
    }
    for (MasterFile& f : facial_timelines()) out.push_back(std::move(f));
    out.push_back(ending_track());
    for (MasterFile& f : wazaSceneFiles()) out.push_back(std::move(f));
    return out;
}

std::vector<MasterFile> masterBuildDir(const std::string& dir) {
    std::map<std::string, std::string> texts;
    for (int i = 0; i < kMasterSourceCount; i++) {
        std::vector<u8> b;
        if (!toolReadFile(dir + "/" + kMasterSources[i], b))
            throw CsvError(std::string(kMasterSources[i]) + ": cannot read " + dir + "/" + kMasterSources[i]);
        texts[kMasterSources[i]] = std::string(b.begin(), b.end());
    }
    return masterBuild(texts);
}
