// The application's global record, the game allocator and the per-program work pool.
#pragma once
#include "library/wii_thread.h"
#include "platform/endian.h"
#include "platform/types.h"

class cPopup;
struct PD_STRING_ROW;
struct PD_CLOTH_ROW;
struct TEAM_DEF;
struct MESS_TABLE;
struct KLV_TEXCUT;
struct STRUC_LAYOUT;
typedef KLV_TEXCUT* KLV_TEXCUT_PTR;
typedef STRUC_LAYOUT* STRUC_LAYOUT_PTR;
#include "app/file_res.h"  // SSA_CACHE
#include "app/player_result.h"
namespace nw4r { namespace g3d { class AnmScn; class ScnObj; } }

// State flags (app_wk.flag).
enum : u32 {
    APPF_INIT = 0x1,
    APPF_WAZ_REGIST = 0x2,
    APPF_FB_NOALPHA = 0x100,
    APPF_FREEZE_CHR = 0x200,
    APPF_FREEZE_GRP = 0x400,
    APPF_FREEZE_ANM = 0x800,
    APPF_AUTOSAVE_OK = 0x4000,
    APPF_NOSAVE = 0x8000,
    APPF_AUTOSAVE_PEND = 0x10000,
    APPF_ONLINE_SAVE_NG = 0x20000,  // the save cannot take online play
    APPF_WAZ_CAM = 0x40000,
    APPF_CHR_LIGHT = 0x80000,
    APPF_SCN_DIRLIGHT = 0x100000,
    APPF_GOALDIRECT = 0x800000,
    APPF_STEP_SUSPEND = 0x2000000,
    APPF_HOME_OK = 0x4000000,
    APPF_NOWLOADING = 0x40000000,
    APPF_MCHG = 0x80000000,
};
// State flags 2 (app_wk.flag2).
enum : u32 {
    APPF2_BOOTPRG = 0x1,
    APPF2_ABORT = 0x80000000,
    APPF2_FORCE_LOW = 0x40000000,
    APPF2_FORCE_HIGH = 0x20000000,
};
// Online flags (app_wk.wifi_flag).
enum : u32 {
    APPW_MODE = 0x1,
    APPW_NO_FADE = 0x8,
    APPW_GAME_STEP = 0x100,
    APPW_SYNC_PAUSE = 0x400,
    APPW_SYNC_BYPASS = 0x800,
    APPW_RANKING_FRESH = 0x1000,  // the ranking lists are up to date
    APPW_PEER_OK = 0x40000000,
};

struct RESOBJ_SLOT {
    void* obj;
    s32 tag;
};

struct APP_WORK {
    u32 flag;
    u32 flag2;
    u32 flag3;       // further start bits of the subsystems that read them
    u32 flag4;
    u32 wifi_flag;
    void (*loop_hook)();
    // Loader requests of a program's data set.
    void (*loader_a)();
    void (*loader_b)(void*);
    void* loader_b_arg;
    u8 loader_use;          // loads under way on the shared loader thread (0..16)
    s8 no_nowloading;
    s8 movie_run;    // a movie program plays
    s8 app_pause;
    s8 mchg_nest;
    u8 tex_trns[2];
    nw4r::g3d::AnmScn* scn_anm;
    s32 cam_placed;  // library frame in which the game placed klvwk's camera (0 never)
    s32 chr_light_dist;
    s32 chr_light_height;
    u8 chr_light_sw;
    s8 user_pad[4];
    s8 pointer_want[4];  // per user: non-zero keeps the remote's pointer on (a coach or manager in a match)
    s32 user_contype[4];
    s32 user_vib[4];     // per user: rumble option (1 on)
    // Work pool.
    u32 gwork_base;
    u32 gwork_end;
    u32 gwork_top;
    u32 gwork_reset;
    s8 gwork_sp;
    u32 gwork_mark[32];
    // Fades.
    s32 fade_time;
    s32 fade_elapsed;
    s16 fade_delay;
    s16 fade_alpha;
    u8 fade_mode;
    s16 fade_ot;
    s32 fadein_frames;
    s32 fadeout_frames;
    s32 wait_time;
    // Program change.
    s32 prg_words[3];
    s32 prg_rec[8];
    s32 stadium;        // stadium of class 488
    cPopup* disconnect_popup;
    MESS_TABLE* mess;
    const u8* game_param;   // game parameter block (big-endian words), once loaded
    const u8* team_info;    // team information table (100-byte records), once loaded
    s32 team_info_num;      // its record count
    const u8* team_pic;     // team picture table: five picture labels (s32) by team id, once loaded
    s32 team_pic_num;       // its row count
    s32 game_param_num;     // its length in words; reads beyond it give 0
    KLV_THREAD mchg_thread; // the scheduler's loader thread
    // Sound choice: the sound tables once loaded (sections of their container: 0 parameter words,
    // 1 music labels, 2 voice labels, 3 effect labels, 4 effect-group labels; label tables hold
    // addresses), the sound-heap level after the resident group, the group word, the match music.
    const u8* snd_tbl[5];
    u32 snd_tbl_num[5];
    s32 snd_res_level;
    s32 snd_grp_word;
    s32 bgm_variant;
    s32 bgm_num;
    // Resource object registry.
    RESOBJ_SLOT resobj[4096];
    s8 resobj_uselist;
    s32 resobj_listnum;
    s16 resobj_list[4096];

    // ---- Master data, loaded once at boot (onm_load, PLYDEFLoad) ----
    // Registries (container 40075): model records, texture sets, animation sets, effect records,
    // special-team-change keys and rows, map records; section 10 kept as one pointer (the model
    // builder's tables below).
    u8* mdl_tbl;
    s32 mdl_num;
    u8* texdt_tbl;
    s32 texdt_num;
    u8* anmdt_tbl;
    s32 anmdt_num;
    u8* effdt_tbl;
    s32 effdt_num;
    u8* stc_key_tbl;
    s32 stc_key_num;
    u8* stc_row_tbl;
    s32 stc_row_num;
    u8* mapdt_tbl;
    s32 mapdt_num;
    u8* reg_sec10;
    u8* anm_src;                 // the animation-source table's container (one section per set)
    u8* gparam_tbl[7];           // container 40007's sections (0 the parameter block, 4 the node moves)
    s32 gparam_tbl_num[2];       // element counts of sections 0 and 1
    u8* node_move_tbl;           // 12-byte entries
    s32 node_move_num;
    u32* node_move_size;         // their sizes, count words
    // Working copies of parameter words the match and the modes read and may change.
    s32 gp_w4[14];               // bytes 4..56
    s32 gp_w164[10];             // bytes 164..200
    s32 gp_w7796[26];            // bytes 7796..7872, 7880..7900
    s16 gp_h8216[4];             // bytes 8216..8228 as halfwords
    u8 gp_b8252[3];              // bytes 8252..8260 as bytes
    s16 gp_h8264;
    s32 gp_w8268, gp_w8272;
    u32 gp_flag;                 // bit 0: word 7876 is 1; bit 1 always
    s32 gp_w180, gp_w1000, gp_w0;  // gp_w180: the markers' follow rate in thousandths
    u8 gp_b3;
    s16 gp_h123[9];              // 123..131
    u8* formation_tbl;           // 14 words a formation
    s32 formation_num;
    u8* pos_tbl;                 // 7 words a position code
    s32 pos_num;
    const be<u32>* name_tbl;     // the resident name table: string addresses by index
    s32 name_num;
    u8* name_bytes;
    u8* tbl40017_2;
    u8* body_tbl;                // 25 words a team id
    u8* waza_sec[8];             // container 40079's sections (5 the move kinds)
    s32 waza_sec_num[8];
    u8* waza_tbl;                // move kinds, 100 bytes by move id
    s32 waza_num;
    u8* waza_tbl2;               // move definitions, 140 bytes by move id
    s32 waza_tbl2_num;
    u32 waza_resident[128];      // bit n: move kind n keeps its data loaded (move ids below 4096)
    s32 waza_id;                 // the registered special move, -1 none
    s32 waza_prev_id;            // the one registered when the last goal scene started
    const u8* waza_vce_combi;    // combination voice rows {move, first player, name index, excluded..., 0}, 0 ended
    const be<u32>* waza_vce_alt; // alternative voice names (string addresses), 0 ended
    const u8* waza_facial;       // facial rows {move, participant, player, frame}, ended by a move below 1
    // The move-change tables (container 40083) while the match or the dictionary holds them: the
    // definition pool and index with the definition count, the rules (5 words) and their count, the
    // player-set pool and index with the set count; the pools' word counts bound every read.
    const be<s32>* wazchg_def_pool;
    const be<s32>* wazchg_def_idx;
    s32 wazchg_def_num;
    const be<s32>* wazchg_rule;
    s32 wazchg_rule_num;
    const be<s32>* wazchg_plyr_pool;
    const be<s32>* wazchg_plyr_idx;
    s32 wazchg_plyr_num;
    s32 wazchg_def_pool_num, wazchg_plyr_pool_num;
    u8* snd_sec[7];              // container 40103's sections
    // Section 6: the commentary lines, two label addresses (one per commentator) by line number.
    const u8* brd_line_tbl;
    s32 brd_line_num;
    s32 team_def_num;
    const TEAM_DEF* team_def_tbl[120];  // per team id its decoded definitions by variant
    s32 team_def_var[120];              // variants of each team
    u8* team_param_tbl[120];     // per team id its 20-byte parameter rows
    s32 team_param_num[120];
    u8* team_tbl3[120];          // the third per-team table
    u8* texlist_tbl;             // zero-ended label lists by list number
    u32 texlist_size;
    u8* bond_sec[7];             // container 40011
    // Player relations from container 40011: character lists (24-byte rows), element and pair
    // compatibility, keyman bonus rows and the byte per player id naming a keyman's row.
    const u8* chara_list[3];
    s32 chara_list_num[3];
    const u8* compat_mtx;        // 4 x 4 s8 by element
    const u8* compat_pair;       // rows of three s16: id, id, value
    s32 compat_pair_num;
    const u8* kizuna_paramup;    // KIZUNA_PARAMUP rows: 6 x 4 s16
    s32 kizuna_paramup_num;
    const u8* kizuna_row;        // by player id: the keyman's row
    s32 kizuna_row_num;
    const u8* kizuna_level;      // bond level thresholds: rows of three s16 by level
    s32 kizuna_level_num;
    // Bond events: hint rows (move, three event keys; s16) and event rows (three players, three
    // keys; s16); the team attribute rows (28 bytes, the attribute word at byte 16).
    const u8* kizuna_hint;
    s32 kizuna_hint_num;
    const u8* kizuna_event;
    s32 kizuna_event_num;
    const u8* team_attr_tbl;
    s32 team_attr_num;
    f32 wide_rate;               // widescreen factor of the match markers' x offsets
    u8* shop_hdr;                // container 40109's header, sections 0 and 1 with counts
    u8* shop_sec[2];
    s32 shop_num[2];
    // Growth results' prizes of container 40109: opponents' points (four s32: team, grades 0-2),
    // outcomes (three s32: key, kind, value), rally prizes (48-byte rows: six item and chance
    // pairs) and the rally victory values (two s32: first win, later win) of the bond experience
    // bonus, the awakening experience bonus and the points.
    const u8* bst_opp;
    s32 bst_opp_num;
    const u8* bst_outcome;
    s32 bst_outcome_num;
    const u8* rally_prize;
    s32 rally_prize_num;
    const u8* rally_victory[3];
    s32 rally_victory_num[3];
    u8* tbl40013_hdr;
    u8* tbl40091;
    u8* exvoice[4];              // container 40085 (exvoice_load)
    u8* res4973;                 // file 4973, unpacked: the fall-off colour curves of the models
    u32 res4973_size;
    KLV_TEXCUT_PTR tcut_res[3];  // cut tables 30426, 30008, 30011
    s32 tcut_res_num[3];
    STRUC_LAYOUT_PTR lo_res;     // layout 30013
    cPopup* popup;               // the shared popup
    u8* plydef_list[2];          // the two side lists (20 PLAYER_DEF each)
    u8* plydef_tbl;              // master PLAYER_DEF table by player id (MEM2)
    s32 plydef_num;
    u8* prec96_tbl;              // 96-byte player records (MEM2)
    s32 prec96_num;
    u8* awake_tbl;               // 12-byte awakening rows
    s32 awake_num;
    u8* waza_awake_tbl;          // the moves' awakening levels: 68-byte rows by player, id 0 ended
    s32 waza_awake_num;
    // Growth tables of container 40009: the TP experience needed per TP value from 100 (s16), the
    // awakening thresholds (three s32 by awakening row), the bond moves (rows of six s16: three
    // players, the moves at bond 50, 75, 100) and the move learning rows (four s16: the move, the
    // moves it needs).
    u8* tp_exp_tbl;
    s32 tp_exp_num;
    u8* awake_thr_tbl;
    s32 awake_thr_num;
    u8* kizuna_waza_tbl;
    s32 kizuna_waza_num;
    u8* waza_learn_tbl;
    s32 waza_learn_num;
    PLAYER_RESULT_TABLES ply_result;  // the last growth call's results
    u8* plyscratch;              // 40 PLAYER_DEF of scratch
    s32 plyscratch_num;
    u8 roombody_flag;            // team body look-ups use the club room's list
    // Character tables of the model builder from the registries' section 10 (MDLTablesSet; null
    // when absent).
    const be<u32>* texname_tbl;  // texture names: string addresses by index
    s32 texname_num;
    const u8* chr_tbl;           // 12-byte entries: character id, a word, a value
    s32 chr_num;
    const be<s32>* nodepos_pair; // (character id, table index) pairs
    s32 nodepos_pair_num;
    const be<u32>* nodepos_tbl;  // node-position tables (20-byte entries) by index
    s32 nodepos_tbl_num;
    const PD_STRING_ROW* const* nodepos_rows;  // each table's rows read for the strings
    const be<u32>* cloth_pair;   // (character id, address of its 16-byte cloth definition) pairs
    s32 cloth_pair_num;
    const PD_CLOTH_ROW* const* cloth_rows;    // each pair's definition read for the cloth
    void* mdl_tables_host;       // the block holding the rows read
    s16 tr_child[2];             // training: characters queued as extra body children
    const char* tr_child_node[2];
    struct _PDISP* tr_child_disp[2];  // their display records once built on a body
    // Resource registries' state beside the master tables.
    u32 anm_src_size;            // the animation-source container's length
    s32 texlist_num;             // lists in the texture-list table
    void* colli_blk;             // the stadium's collision block
    void* ball_scene[2];         // the ball's physics scenes: real, prediction
    u32 colli_size;
    void* balltail_obj;
    s32 room_state[7];           // the club-room state the training results need
    SSA_CACHE ssa[SSA_CACHE_NUM];  // sprite-file cache
};
extern APP_WORK app_wk;

// Allocation areas of MEMAlloc.
enum { MEMAREA_MEM1 = 0, MEMAREA_MEM2 = 1, MEMAREA_GWORK = 2, MEMAREA_MEM1_2 = 3, MEMAREA_MEM2_1 = 4 };

void* MEMAlloc(u32 size, int align, int area, int tag);
void MEMFree(void* p);

void* gwork_alloc(u32 size, u32 align);
void gwork_add(u32 size, u32 align);
u32 gwork_align(u32 align);
s32 gwork_rest(int pool);
s32 gwork_rest();
void gwork_sp_init();
void gwork_push();
void gwork_pop();
int gwork_getMemoryMode();
void gwork_setMemoryMode(int mode);
void gwork_setNormalMode();
void gwork_setExtendMode();
void* gworkEx_allocMem(u32 size);
void gworkEx_restart();
void gworkEx_freeMem();

extern u32 pgworkEx;
extern u32 pgworkEx_top;
extern u32 pgworkEx_end;
extern u32 pgworkEx_size;
extern s32 gworkMemoryMode;

struct _PDISP;
struct _PANM;
extern _PDISP* pdsp;
extern s32 pdsp_num;
extern _PANM* panm;
extern s32 panm_num;
void pdsp_reset();
