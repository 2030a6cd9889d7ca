// Caravan mode inside: the map data as loaded (big-endian records), the mode work and the map
// services the event steps share.
#pragma once
#include "app/task.h"
#include "caravan/caravan_ssa.h"
#include "library/klv_pspr.h"
#include "match/PlayerDef.h"
#include "platform/endian.h"
#include "platform/types.h"

struct _PDISP;
struct _PANM;
struct _PWORK;
struct SV_CARAVAN;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;
struct stClubroomBalloon;
struct stClubroomCommentString;
struct stStatusWindow;
struct stHissatsuWazaWindow;
class CSprAnim;
namespace nw4r::g3d { class AnmScnRes; class AnmObjMatClrRes; }

constexpr int CARAVAN_GRID = 10;
constexpr int CARAVAN_CELLS = CARAVAN_GRID * CARAVAN_GRID;
constexpr int CARAVAN_TASKS = 16;
constexpr int CARAVAN_KIZUNA_LAYER = 0xF1D;  // the bond chart's base layer
constexpr int CARAVAN_ANM_KINDS = 20;  // rows of the character animation table
// Words of the game parameter block: the fourteen caravan camera words, the switch word (0x100 the
// start shots on every visit) and the frames a held direction is gathered.
constexpr int CARAVAN_PRM_CAMERA = 2511, CARAVAN_PRM_SWITCH = 2525, CARAVAN_PRM_GATHER = 2526;

// Cell contents besides event indices.
enum : s32 { CARAVAN_CELL_START = 1000, CARAVAN_CELL_WAYPOINT = 1001 };
// Road word marks besides the eight direction bits.
enum : u32 { CARAVAN_ROAD_GOAL = 0x40000000u, CARAVAN_ROAD_ANCHOR = 0x80000000u };
// Event kinds and the subkinds of 2002.
enum : s32 { CARAVAN_EV_MATCH = 2000, CARAVAN_EV_DUEL = 2001, CARAVAN_EV_OTHER = 2002, CARAVAN_EV_NONE = 2003 };
enum : s32 {
    CARAVAN_SUB_ASSIST = 1,
    CARAVAN_SUB_ITEM = 2,
    CARAVAN_SUB_ITEMGAME = 3,
    CARAVAN_SUB_SHUFFLE = 4,
    CARAVAN_SUB_CONDUP = 5,
    CARAVAN_SUB_JUMP = 6,
    CARAVAN_SUB_GATE = 7,
};

// Mode flags of the work.
enum : u32 {
    CARAVAN_FLAG_POINTER = 0x1,
    CARAVAN_FLAG_POPUP = 0x4,
    CARAVAN_FLAG_ROLLOVER = 0x8,
    CARAVAN_FLAG_ARMED = 0x10,
    CARAVAN_FLAG_PASSED = 0x20,
    CARAVAN_FLAG_MARKER_ANIM = 0x40,
    CARAVAN_FLAG_ROUTE_CHANGED = 0x80,
    CARAVAN_FLAG_FIRST_VISIT = 0x100,
    CARAVAN_FLAG_UI = 0x200,
    CARAVAN_FLAG_UI_ACTION = 0x400,
    CARAVAN_FLAG_CHARACTER = 0x800,
    CARAVAN_FLAG_CONDITION = 0x1000,
    CARAVAN_FLAG_ITEM_GAME = 0x2000,
    CARAVAN_FLAG_MENU = 0x4000,
    CARAVAN_FLAG_WAZA = 0x8000,
    CARAVAN_FLAG_WAZA_WINDOW = 0x10000,
    CARAVAN_FLAG_KIZUNA = 0x20000,
    CARAVAN_FLAG_PANEL = 0x40000,
    CARAVAN_FLAG_CAPTURE = 0x100000,
    CARAVAN_FLAG_ROUTE_INIT = 0x200000,
    CARAVAN_FLAG_START_WAIT = 0x4000000,
    CARAVAN_FLAG_MAP_CLEARED = 0x8000000,
    CARAVAN_FLAG_BIRD_VIEW = 0x10000000,
};

// Caravan block flags (save) and the per-map flags.
enum : u32 { CARAVAN_SV_ENDING = 0x1, CARAVAN_SV_ENTERED = 0x10 };
enum : u32 { CARAVAN_MAP_START_SEEN = 0x1, CARAVAN_MAP_POS_VALID = 0x2, CARAVAN_MAP_RESULT = 0x4, CARAVAN_MAP_REMATCH = 0x8 };

// ---- Map data (containers 40121/40123/40125, 40119) ----

struct CARAVAN_CELL {
    be<s32> value;  // 0, an event index, 1000 start, 1001 waypoint
    be<u32> road;   // bit d: a road leaves in direction d; goal and anchor marks
};
static_assert(sizeof(CARAVAN_CELL) == 8);

struct CARAVAN_EVENT_DATA {
    be<s32> kind;
    be<s32> team;    // 2002: not read
    be<s32> sub;     // match: level; duel: mini-game 1-9; 2002: subkind
    be<s32> arg3;    // match: computer level; item id; item game; target map; gate count
    be<s32> arg4;    // item count; item set; arrival cell value
    be<s32> voice5;
    be<s32> voice6;
    be<s32> chara;   // player id of the event's character (0 none)
    be<s32> box;     // item box appearance
    be<s32> text9;
    be<s32> text10;
    be<s32> face;
    be<s32> scout[3];
    be<s32> scout_ex[5];
};
static_assert(sizeof(CARAVAN_EVENT_DATA) == 80);

struct CARAVAN_ROAD_SETTING_DATA {
    be<s32> key;    // cell value of the road's start cell (0 ends the table)
    be<s32> w1;
    be<s32> dir;
    be<s32> type;   // 1 a cell must be cleared, 2 save flags
    be<s32> req[3]; // type 1: cell, second cell, view cell; type 2: three save flag ids
    be<s32> bit;    // type 2: bit of the opened-route word
};
static_assert(sizeof(CARAVAN_ROAD_SETTING_DATA) == 32);

struct CARAVAN_BG_DATA {
    be<s32> model;
    be<s32> name_text;
    be<s32> band_h;
    be<u32> band_top, band_bottom;
    be<u32> band_attr;
};
static_assert(sizeof(CARAVAN_BG_DATA) == 24);

struct CARAVAN_TARGET_DATA {
    be<s32> type;   // 1 target, 2-4 camera limits (0 ends the table)
    be<s32> w[6];
};
static_assert(sizeof(CARAVAN_TARGET_DATA) == 28);

struct CARAVAN_APPEAR_DATA {
    be<s32> cell;   // 0 ends the table
    be<s32> need[15];
};
static_assert(sizeof(CARAVAN_APPEAR_DATA) == 64);

// One prize of the item games (container 40127): the records of a group run together.
struct CARAVAN_RANDOM_ITEM_DATA {
    be<s32> group;
    be<s32> item;
    be<s32> rank;   // 1-3
};
static_assert(sizeof(CARAVAN_RANDOM_ITEM_DATA) == 12);

// The sprite-animation players of the work, in their order.
enum : int {
    CARAVAN_SPR_START,
    CARAVAN_SPR_CLEAR,
    CARAVAN_SPR_MAIN,
    CARAVAN_SPR_SCROLL,
    CARAVAN_SPR_TEAM,
    CARAVAN_SPR_VS,
    CARAVAN_SPR_CONDITION,
    CARAVAN_SPR_EFFECT,
    CARAVAN_SPR_ITEM,
    CARAVAN_SPR_MAPSEL,
    CARAVAN_SPR_APPEAR,
    CARAVAN_SPR_NUM = CARAVAN_SPR_APPEAR + 4,
};

// The appearing teams: their ids, the bits of the teams that appear on each map and their sprite sets.
namespace CARAVAN_APPEAR {
extern const s32 nAppearTeam[4];
extern const u32 nAppearFlag[3];
extern const s32 nAppearSSA[4];
}  // namespace CARAVAN_APPEAR

struct ROUTE_SETTING {
    const char* name;
    f32 rot;
    s32 dx, dy;
    s32 pad;
};
extern const ROUTE_SETTING g_RouteSetting[8];
extern const s32 g_nCaravanMapTbl[4];
// Caravan animation sets by body type.
extern const s32 caravan_anmid_tbl[25];

// Checks a map container (relocated, `size` bytes): event indices inside the table, terminators,
// roads inside the grid. A fault stops the game naming the container.
void CaravanMap_Check(const void* blk, u32 size, int label);
// Loads the characters of the work's event cells into their markers; a supporter as the character
// of a match or duel stops the game.
struct Caravan_WORK;
void caravan_load_cell_charas(Caravan_WORK* w);
// Whether a player's character model is still shown on the map: by the map character (with
// `with_map_chara`) or by a cell's character.
bool chk_mdl_use(int player, bool with_map_chara);
// Row `row` of the condition panel's faces for a definition, moved by (x, y); an empty row without
// a player.
void make_face_spr(int row, PLAYER_DEF* def, int x, int y);
// Checks the common container 40119 (background records for three maps, the terminated tables).
void CaravanCommon_Check(const void* blk, u32 size, int label);
// Checks the prize container 40127 against the events of a map: every item game's group present as
// one run holding ranks 1-3 (the draws read a run without bounds). Returns the record count.
u32 CaravanItems_Check(const void* blk, u32 size, int label, const CARAVAN_EVENT_DATA* events, u32 event_num);

// ---- The work ----

// One row of the condition panel's faces: frame, face, face overlay and condition mark.
struct CARAVAN_FACE_ROW {
    PRIM_SPR prim[4];
    u8 used;
};
constexpr int CARAVAN_FACE_ROWS = 16;

// The random item games' state: the item sprites (slot reels, roulette cells, shuffle box icons),
// the roulette's prize sprite, the reels, the ring and the shuffle's boxes.
struct CARAVAN_ITEM_GAME {
    s32 timer;                               // frame-step units (the shuffle)
    PRIM_SPR spr[12];
    PRIM_SPR prize;
    s16 kind;                                // 1 slot, 2 roulette, 3 shuffle
    s16 reel[3];                             // prize record shown per reel, -1 merged away
    s16 reel_num[3];
    s16 cell[12];                            // roulette item ids, -1 empty
    f32 angle, speed, cell_step, tick;       // degrees, degrees per frame, radians, degrees
    u8 spin, result;
    s16 box_item[3];                         // item hidden in box b
    s16 box_at[3];                           // box at position p, -1 while left
    s16 box_dest[3];                         // destination of box b, -1 none
    s16 vacate;                              // the position to be emptied next
    s16 box_anm[3];                          // the animation each shuffle box was given
};

struct Caravan_WORK {
    struct _MARKER {
        _PDISP* mdl;
        s32 corner[4][3];
        _PWORK* chara;
        PLAYER_DEF def;
        _PDISP* holder;
        _PDISP* route[8];
        _PDISP* arrow[8];
        _PDISP* event_route[8];
        _PDISP* roll_disp;
        f32 roll_pos[3];
        f32 roll_ang;
        u8 gold;
        u8 roll;
    };

    u8 map;                                  // 1-3
    cTASK* task;
    void* popup;
    nw4r::g3d::AnmScnRes* scn_anm[4];
    s32 scn_anm_frames;
    u8 start_seq;
    void* map_scene;                         // the map's scene file (an opened resource file)
    // Tables set by the loads.
    CARAVAN_BG_DATA* bg;
    CARAVAN_CELL* grid;                      // 100 cells, row-major
    CARAVAN_ROAD_SETTING_DATA* road;
    CARAVAN_EVENT_DATA* event;
    u32 event_num;
    CARAVAN_TARGET_DATA* target;
    be<s32>* anm_tbl;
    be<s32>* name_tex;
    be<s32>* uniform_set;
    CARAVAN_APPEAR_DATA* appear;
    CARAVAN_ROAD_SETTING_DATA* road_map[4];
    CARAVAN_RANDOM_ITEM_DATA* random_item;
    u32 random_item_num;
    be<s32>* rally;
    u32 rally_num;
    _PWORK* player;                          // the map character
    s16 player_cell[2];                      // its cell (column, row)
    f32 player_pos[3];
    _PWORK* match_player;
    f32 start_pos[2];
    s8 start_cell[2];
    s8 move_dir;
    _PWORK* bg_chara[2];
    _PDISP* bg_disp[2];                      // the map's backgrounds (the second on map 2 only)
    s8 route_map[CARAVAN_GRID][CARAVAN_GRID];
    s8 target_cell[4][2];
    s32 next_goal;
    s32 next_goal_shown;
    s8 roll_cell[2];
    f32 spacing;
    f32 anchor[2];
    s32 limit[4];                            // left, up, right, down
    s32 limit2[4];
    u8 limit_world;
    void* file[40];                          // decoration model files 0-37, backgrounds 38-39
    void* pos_file;                          // the cell-position model's file
    _MARKER marker[CARAVAN_GRID][CARAVAN_GRID];
    s32 gather;
    s8 tally[8];
    s32 cam_param[14];
    f32 bg_anchor[2];
    s32 item_num;
    const void* item_tbl;
    f32 h_min, h_max;
    f32 vs_save[4];                          // the staged cell character's position and facing
    _PWORK* lost_chara;                      // the opponent of a match just lost (the walk back)
    _PWORK* guide;                           // the guide character and its animation's time left
    f32 guide_time;
    u32 eff;                                 // the event effect
    u32 mk_eff[8];                           // the marker effects by direction, with their cells
    s8 mk_eff_cell[2][8];
    s32 pulse;                               // the rollover marker's pulse
    // camera pan state: speed, direction, requested target, the start shots' origin, velocity and
    // the requested distance (0 keeps it)
    f32 pan_speed, pan_dir;
    f32 req_trg[2];
    f32 pan_vel[2];
    f32 req_dist;
    f32 step_timer;                          // the event steps' shared timer
    CARAVAN_ROAD_SETTING_DATA* step_road;    // the last road record a search handled (null: from the start)
    u8 fade_pending;                         // the start shots: a cross-fade started last frame
    s32 tex_page;
    s32 team_emblem;
    u32 ui_request;
    f32 scroll_fade;                         // the bird's-eye banner's fade, 0-384
    s16 emblem[25];
    s16 duel_icon[2][9];
    u8 step;
    s8 other_route;
    s32 tips;
    s32 bgm_cur, bgm_req, bgm_map;
    s32 name_tex_slot[2];
    // Sprite players and their pictures (the loads).
    CSprAnim* spr[CARAVAN_SPR_NUM];
    s32 ui_tex;                              // the interface texture
    KLV_TEXCUT* mapsel_cut;
    s32 mapsel_tex[2][3];                    // the map pictures, large and small
    // The pointer's balloon, the panels' cuts and layouts, the windows.
    stClubroomBalloon* balloon;
    stClubroomCommentString* comment;
    KLV_TEXCUT* cond_cut;
    s32 cond_bg_tex[2];
    KLV_TEXCUT* panel_cut[4];                // 30812, 30103, 31351, 30671
    STRUC_LAYOUT* panel_lo;
    u32 panel_lo_num;
    KLV_TEXCUT* item_cut;
    STRUC_LAYOUT* item_lo;
    u32 item_lo_num;
    s32 item_box_tex[3];
    stStatusWindow* status_win;
    stHissatsuWazaWindow* waza_win;
    s32 cap_tex;                             // the screen-capture page
    CARAVAN_FACE_ROW face_row[CARAVAN_FACE_ROWS];
    _PDISP* shuffle_box[3][2];               // the item games' boxes, plain and gold
    _PDISP* show_mdl;                        // "obj02", shown by the other-map route check
    CARAVAN_SSA_CALLBACKS cb;
    CARAVAN_ITEM_GAME ig;
    u8 cond_lines;                           // the bonus lines: 0x1 << row, 0x10 diagonal, 0x20 anti-diagonal
    s8 cond_stage;                           // the raise effect's stage
    f32 cond_snd;                            // the spin sound's timer
    KLV_TEXCUT* mark_cut;                    // the marks' cuts: 0 a target, 1 the user's
    PRIM_SPR mark_prim[3];                   // the user's mark, then the two target marks
    // The ground's colour animations (0 at rest, 1 back from the tint, 2 tinted), their lengths
    // and which one runs.
    nw4r::g3d::AnmObjMatClrRes* clr_anm[3];
    s32 clr_frames[3];
    s32 clr_state;
    u32 flag;
    // The item use: the parameter raised (0-6), by how much, and whether the chosen player can gain.
    s16 use_kind, use_amount;
    u8 use_ok;
};
extern Caravan_WORK* gpCaravan_Work;

// ---- Save block and map services ----
SV_CARAVAN& caravan_sv();
int caravan_cur_map();                               // the save's current map, 1-3
bool caravan_is_cleared(int map, int cell);          // cell = column + 10 * row
void caravan_set_cleared(int map, int cell);
bool caravan_is_revealed(int map, int cell);
u32 caravan_map_flags(int map);

// Cells of the work's grid (null outside).
CARAVAN_CELL* caravan_cell(int x, int y);
// The event record of a cell value (null for 0, 1000, 1001 or an index outside the table).
CARAVAN_EVENT_DATA* caravan_event(s32 value);
// The event of a cell, null without one or for a do-nothing event.
const CARAVAN_EVENT_DATA* caravan_cell_event(int x, int y);
int caravan_bgm_base(int map);  // 114, 125, 136
// A word of the game parameter block by byte offset (0 beyond the block).
s32 caravan_param(int byte);

int get_route_length(int x, int y, int dir, bool reverse);
int road_pass_chk(int key, int dir, CARAVAN_ROAD_SETTING_DATA* after);
void remake_settingdata();
CARAVAN_ROAD_SETTING_DATA* get_roaddata(int value, CARAVAN_ROAD_SETTING_DATA* after);
CARAVAN_ROAD_SETTING_DATA* get_roaddata_req(int value, int, CARAVAN_ROAD_SETTING_DATA* after);
CARAVAN_ROAD_SETTING_DATA* get_roaddata_other_map(int map, int flag, CARAVAN_ROAD_SETTING_DATA* after);
bool AnalyzeEvent(int x, int y, bool pop, bool force);

// Scene services.
void disp_all_object(bool show);
void disp_mdl(bool show);
void screen_cap_callback(void*);
_PDISP* dispose_mdl_sub(void* file, const char* name, const f32* pos, bool blend);
// A display record of the mode given back with its animation record.
void caravan_free_disp(_PDISP* d);
void dispose_mdl_bg();
void dispose_mdl();
// The marker model a cell gets: its name and file index (a null name for an empty cell); the
// cell's cleared bit is set where the rule says so.
const char* caravan_marker_model(int x, int y, int* file);
// Names and file index of the pieces of a road of len steps in direction d.
void caravan_piece(int d, int len, int* file, const char** normal, const char** arrow);
// Whether the normal piece of (x, y) in direction d is hidden by the route visibility rule.
bool caravan_route_hidden(int x, int y, int d);
// The world position of a cell (its node in the cell-position model, game frame); false when the
// node is missing (out keeps its value).
bool caravan_cell_pos(int x, int y, f32* out);
// Pan limits and cell spacing from the map's camera records.
void caravan_set_limits();
// The map character's cell (the saved cell while there is no character).
void caravan_player_cell(int* x, int* y);
// The map handed back to the user: the interface and pointer again, the markers' effect, the route.
void caravan_hand_back();
// Per-frame marker walk and the scene's clean-up at the program change.
void caravan_exec_markers();
// Runs colour animation i (0-2) of the ground from its first frame at the rate given.
void caravan_bg_colour(int i, f32 rate);
// The ground's colours back at rest once the way back from the tint has played.
void caravan_exec_bg_colour();
void caravan_term_scene();

// ---- Characters ----
struct KLV_PAD;
// The lead player's definition in side 0's list (the first player when none has the lead flag).
PLAYER_DEF* caravan_lead_def();
// The display a character's body and animations are on, and its animation record.
_PDISP* caravan_body(_PWORK* c);
_PANM* caravan_anm(_PWORK* c);
// The map character of the lead player on a cell.
_PWORK* caravan_make_player(const f32* pos, int x, int y);
void caravan_scale_chara(_PWORK* c);
// The cells' characters and placeholders of the scene build.
void caravan_make_cell_charas();
bool pdisp_build_chara(int x, int y);
void caravan_set_revealed(int map, int cell);
int set_anm(_PWORK* c, int kind, int blend, int face);
void set_match_player_mdl(PLAYER_DEF* def, bool replace);
f32 get_head_height(_PDISP* d, PLAYER_DEF* def);
f32 get_vs_init_height(_PWORK* c);
void pdisp_to_pwork(int x, int y);
void pdisp_to_joint(int x, int y);
void set_vs_character(int x, int y);
// Registers a player's body model with the caravan's animations of its body type.
void caravan_register_body(const PLAYER_DEF& d);
void end_vs_character(int x, int y, bool restore);
void set_assist_character(int x, int y);
void end_assist_character(int x, int y);
void chr_ctrl();

// ---- Roads and the walk ----
const KLV_PAD* caravan_main_pad();
bool caravan_dir_held();
// The road of a cell in direction d is open: no normal piece, or one of its two pieces shown.
bool caravan_road_open(int x, int y, int d);
void set_routemap_sub(s8 map[CARAVAN_GRID][CARAVAN_GRID], s8 value, int x, int y);
int route_move_chk(int x, int y, s8 map[CARAVAN_GRID][CARAVAN_GRID], bool enabled);
void set_pad_dir(int x, int y);
int pass_marker_chk();
void disp_target_route(int x, int y);
int set_enable_route(CARAVAN_ROAD_SETTING_DATA* road, bool sound);

// ---- Camera ----
void reset_camera_trg(f32& x, f32& y, f32 yaw, int kind);
int set_camera_trg(f32& x, f32& y, f32 yaw, f32 angle, f32 strength, int kind);
int ctrl_map_camera(int kind, bool held);
void start_camera_cb();

// ---- Markers ----
void play_marker_effect(int slot, int x, int y);
void play_marker_effect();
void marker_calc_screenpos();
void rollover_chk();
void rollover_exe();
void rollover_mark_reset(Caravan_WORK::_MARKER& m);
// Prepares carrying (or putting back) the characters on a marker; the drawing step carries it out.
void rollover_mark_joint_flag(Caravan_WORK::_MARKER& m, bool join);
void rollover_mark_joint(Caravan_WORK::_MARKER& m, int x, int y);
// Ends the rollover marker and its balloon and clears the rollover and menu flags.
void caravan_rollover_end();
// The event popup: one text line and the closing line, opened at line 0 (in the work pool's mark).
void caravan_popup_open(const char* text, u16 flags);
bool caravan_popup_done();
void caravan_popup_close();
// A sprite part's rectangle in pixels (moved 106 left on a 4:3 screen) and a text centred in it,
// made smaller when wider.
struct CARAVAN_PART_BOX {
    int x, y, w, layer;
};
CARAVAN_PART_BOX caravan_part_box(const PRIM_SPR* p);
void caravan_fitted_text(const char* text, const CARAVAN_PART_BOX& b, int y, int size);
// The map character steps 1.5 back along the road it came by and walks back to that cell.
void caravan_turn_back();
// The map camera back on the map character.
void caravan_map_camera();
void play_balloon(int x, int y);
int common_maker_ctrl();

// The map's own music requested and played when it changes.
void caravan_map_music();
// The roster panel's cursor over the 4 x 4 faces: -1 while the club room's loader runs, 0 no
// direction held, 1 moved, 2 held without a move.
int team_cursor_ctrl(bool end_effect, bool with_status);
// The roster panel's player: a slot played (with the roster callback), ended, still playing, and
// the player advanced by the frame step.
void caravan_panel_play(int slot, int ot, u32 flags, bool with_callback);
void caravan_panel_end(int slot);
bool caravan_panel_playing(int slot);
void caravan_panel_step();
// A panel screen's last step: the panel leaves and its flags are cleared.
void caravan_panel_close(int phase);
// Side 0's slots a and b exchanged (with the room team's same two players); slot 0 then leads.
void caravan_swap_players(int a, int b);
// The status pages of side 0's players registered again, with `moves` the special-move pages too.
void caravan_regist_pages(bool moves);
// The items 18-27 owned, in id order (at most 10); their count.
int caravan_owned_items(s32 list[10]);
// One move of the item strip's selection (v icons of `count` shown from `top`) by the pad's up and
// down, held (repeat) or pressed; true when it moved.
bool caravan_item_list_move(int count, s32* top, s32* sel, u32 repeat, u32 pressed);
// A player's parameter (0-5, 6 the technique) raised in his save record by `amount`, never past its
// maximum; the new value.
int caravan_raise_param(int player, int kind, int amount);
// How far the item strip's gauge knob moves down its range for the list position.
int caravan_item_knob(int top_plus_sel, int count, int range);

// The interface requests: plays what the request word asks; 1 when an animation was started.
int ui_action_chk();
void ui_ssa_stop();
// The map's help text (the menu's with `menu`), each with its form for a game without saving.
int caravan_map_help(bool menu);
// Sets the help bar's text, starting the bar when it is not shown.
void caravan_set_help(int id);
// A map help text in the form naming the buttons of user 0's controller.
int caravan_pad_help(int id);
// A question from a mark of the work pool: a text line, yes and (with two choices) no; the mode
// draws it while it is the work's popup; `cursor` counts the choices (0 yes). Its answer: 0 open,
// 1 yes, 2 no or cancelled.
class cPopup;
cPopup* caravan_question(const char* text, int choices, int layer, int cursor, u16 flags);
// An empty popup of `lines` lines from a mark of the work pool, made the work's popup (answered and
// closed as a question).
cPopup* caravan_popup_new(int lines, int layer);
int caravan_question_answer();
void caravan_question_close();
// The players, pointer, balloon, windows and bars at the program change (safe without a work).
void caravan_term_menus();
