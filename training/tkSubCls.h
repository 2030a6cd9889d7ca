// The training framework: what the nine mini-games share (program shape, construction on the loader
// thread, the training mode and the return program, participants and spectators, the parameter file,
// the follow camera, pad input, gauges, music, voices, effects and the HUD's sprite players).
#pragma once
#include "platform/types.h"
#include "app/task.h"
#include "library/klv_pspr.h"
#include "ui/SprAnim.h"

struct _PWORK;
struct PLAYER_DEF;
struct KLV_TEXCUT;
struct KLV_PAD;
struct STRUC_LAYOUT;
namespace nw4r { namespace g3d { class AnmScnRes; class ScnProc; struct ResFileData; } }
constexpr int TR_CAM_HALVES = 121;  // 11 a game, the shared record from 110
class cPopup;
class tkSubCls;

// ---- HUD sprite players ----
class cSSA : public SpriteAnimationCallback {
public:
    // One slot of a player's table (slot 0 unused).
    struct SSA_TBL {
        s32 label;  // slot 1: the sprite set, later slots: a sub-animation
        u8 flags;   // TBL_* below
        s8 next;    // the slot that follows with TBL_CHAIN
        s16 ot;     // drawing layer
    };
    enum : u8 { TBL_CALLBACK = 0x1, TBL_CHAIN = 0x2, TBL_LOOP = 0x4, TBL_KEEP = 0x8 };
    ~cSSA() override;
    void set_cssa_work(int n, signed char* running, unsigned long* times, SSA_TBL* table);
    void start(int slot, unsigned long flags);
    bool exec();
    bool is_run() const;
    void end2(int first, int last);
    static void set_tcut_to_uv4(const KLV_TEXCUT* cut, PRIM_SPR* prim, signed char flip, short page);
    // Loads slot 1's set and the later sub-animations; keeps the game.
    void load_tbl(tkSubCls* game);
    bool running(int slot) const { return slot > 0 && slot < num && run[slot] != 0; }
    unsigned long time(int slot) const { return slot > 0 && slot < num ? times_[slot] : 0; }

    s32 num = 0;
    signed char* run = nullptr;
    unsigned long* times_ = nullptr;
    CSprAnim spr;
    SSA_TBL* tbl = nullptr;
    s32 drawing = 0;  // the slot being drawn
    tkSubCls* game = nullptr;
};

// Start panel: the game's name and rules.
class cSSA_ST : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    signed char run_[4] = {};
    unsigned long t_[4] = {};
    char last_se[64] = {};
};
// Triathlon overview: the three games, then the points panel.
class cSSA_TO : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    signed char run_[7] = {};
    unsigned long t_[7] = {};
};
// Help line: one training message beside the button.
class cSSA_HE : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    signed char run_[4] = {};
    unsigned long t_[4] = {};
    s32 mess = 0;  // the help text (main message table)
};
// Bonus and combo pop-ups.
class cSSA_TR : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
    signed char run_[18] = {};
    unsigned long t_[18] = {};
    s32 combo[2] = {};
    s32 bonus = 15;  // 15, 20, 25 or 30
    s32 idx14 = 0;
};
// The opening's two bands.
class cSSA_RT : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    signed char run_[7] = {};
    unsigned long t_[7] = {};
};
// The result screen.
class cSSA_RS : public cSSA {
public:
    static constexpr int kFaceParts = 64;
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    void set_atc_mode(int n);
    void draw_facewind(int x, int y, int participant);
    void collect(const SSAL_PARTS* part, const PRIM_SPR* prim);
    void draw_text(const char* text, const PRIM_SPR& box, int align, long dx, long dy, int layer);
    int face_slot(const SSAL_PARTS* part, int n) const;
    int total_slot(const SSAL_PARTS* part, int n) const;
    int score_place(const char* name) const;
    int score_digit(const SSAL_PARTS* part, long y, PRIM_SPR* prim);
    void banner_sound();
    void per_rank(PRIM_SPR* prim, const s8* ranks, int lo, int hi, const PRIM_SPR* shape_of_rank);
    void tri_totals(const SSAL_PARTS* part, PRIM_SPR* prim);
    // The parts of a triathlon total's digits, units first (-1 none).
    static void tri_digit_parts(s32 total, int* out);
    signed char run_[36] = {};
    unsigned long t_[36] = {};
    s8 atc_mode = 0;     // the opening's turn panel (1-4), 0 in the results
    s8 medal_stage = 0;  // 1 once the medal's entry mark is reached, then 2-6 by the results
    s8 se_pending = 0;
    s8 collect_ended = 0, pos_known = 0, total_se = 0;
    s32 face_num = 0;
    char face_name[kFaceParts][64] = {};
    PRIM_SPR face_spr[kFaceParts] = {};
    long total_x[4] = {}, total_y[4] = {};
    s16 place_x[3] = {}, place_y[3] = {};
    PRIM_SPR rank_shape[12] = {};
    PRIM_SPR tri_part[8] = {};
    u8 tri_have = 0;
};
class cSSA_TitleBar : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    signed char run_[3] = {};
    unsigned long t_[3] = {};
};
class cSSA_HelpBar : public cSSA {
public:
    void load_init(tkSubCls* g);
    int CallbackFunction(const SSAL_PARTS*, const SSAL_USER_DATA*, long, long, f32, PRIM_SPR*) override;
    signed char run_[4] = {};
    unsigned long t_[4] = {};
    s32 mess = 0;  // the help message shown (0 none)
};

// A snapshot of the library camera, in this order.
struct CAMPUSH {
    f32 val, roll, yaw, pitch, dist, hdist, hdiff;
    f32 eye[3], trg[3], dir[3];
};
static_assert(sizeof(CAMPUSH) == 16 * 4);

struct TKCAM_WORK {
    s16 fov;
    f32 speed;  // the eye's
    f32 dist, yaw, pitch;
    f32 trg[3];  // the eased target
    CAMPUSH a;   // the game's camera
    CAMPUSH b;   // the camera the frame started with
};

// The results' work (the game fills the scores, texts, kind and the home rank before the first call).
struct TR_RESULT {
    // From the game.
    s32 total;
    s32 score[4];
    char score_text[4][128];
    s8 score_kind;  // 2: lower is better
    // The sequence.
    s8 init, mode, help_shown, decided;
    s8 saving;  // 0 none, 1 saving, -1 done or not needed
    s8 stored;  // the decision kept while saving
    s32 elapsed, vce_timer;
    s8 lvup, kzup, awake, newrec, win;
    s8 banners, banner_place[3];
    s8 grp_state[3];  // fusion unlocks, new moves, awakenings: 0 idle, -1 pending, 1 running
    s32 grp_delay[3];
    s8 ann_done;
    cTASK ann;
    cPopup* popup;
    char total_text[16];
    s8 rank[4];
    s32 tri_pnt[4];
    s8 tri_rank[4];
    _PWORK* medal;
    unsigned long medal_eff;
    s32 medal_timer;
    f32 medal_spin, medal_speed, medal_scale;
    s8 cam_on;
    f32 cam_trg[3], cam_dist, cam_yaw, cam_pitch, cam_amp, cam_period;
    u32 cam_timer;
};

// Training modes.
enum : s8 { TRMODE_DEBUG = -1, TRMODE_ROOM = 0, TRMODE_SINGLE = 1, TRMODE_CARAVAN = 2, TRMODE_VERSUS = 3, TRMODE_TRIATHLON = 4 };

class tkSubCls {
public:
    // ---- Statics kept across program changes ----
    static void* m_melt_buff;
    static u32 texmem_mem1_sz;
    static s8 ret_map_bakf, ret_map_typ;
    static s32 ret_maph, ret_mapl;
    static s8 g_tri_game_idx;
    static s8 g_tri_game_no[3];
    static s8 g_tri_ply_atc[4];
    static s32 g_tri_ttlpnt[4];
    static s8 tr_ball_se_enb;
    static s8 last_deb_mchgf;
    static s8 bgm_last;  // the previous music draw (-1 none)
    static tkSubCls* running;  // the game object of the running program, for the free services

    // ---- Life cycle ----
    void tkConstructor();
    // Construction's first steps in the game's memory block `block`: the framework, the participants
    // and the spectators (up to `limit`, their count to `spectators`); returns the participant count.
    int tkConstructStart(u32 block, int limit, s32* spectators);
    // The participants' animations (block + 2) and characters, with the spectators'.
    void tkConstructChrs(u32 block, int n, int spectators);
    // The common resources and the effect group `effects` closing the game's own block, then the
    // stage map `stage` from its block.
    void tkConstructStage(int effects, u32 stage_block, int stage);
    void tkResEntryCommon();
    void tkDestructor();
    void tkLoopTop();
    // The flow every game shares around its play (state 4): 0-3 the scene animation and the opening,
    // 5 time up (no pause menu, the end sound, caption, gauges and music), 6 the caption's end. True
    // in state 6 once the caption has ended: the game scores, aims the results camera and takes 7.
    bool tkFlowCommon(s8* state, s32* sub_timer = nullptr);
    // State 4's clock: pause menu on, the time counts down; true on the frame it runs out (takes 5).
    bool tkFlowCountdown(s8* state, s32* remain);
    // The HUD's texture-page map as the games draw their displays (entries 0 to 4).
    void tkHudPages();
    // The first layout record of the participants' score plates (2, 3 or 4 participants).
    int tkScoreBase() const { return ply_num == 2 ? 74 : ply_num == 3 ? 76 : 79; }
    void tkLoop1();
    void tkLoop3();
    void tkMchgReturn(int kind);

    // ---- Participants and characters ----
    int tkGetPlyNum() const { return ply_num; }
    int tkGetPlyIdx(int k) const { return k >= 0 && k < 4 ? ply_idx[k] : 0; }
    PLAYER_DEF* tkGetPlyDef(int k);
    int tkGetGalleryIdx(int i) const { return i >= 0 && i < 16 ? gallery[i] : 0; }
    PLAYER_DEF* tkGetGalleryDef(int i);
    int tkGetKappaIdx() const { return kappa_idx; }
    PLAYER_DEF* tkGetKappaDef();
    int tkTestMember(int* out, int n);
    int tkGetGalleryMember(int limit);
    PLAYER_DEF* tkMakeKappaDef();
    void tkChrAnmLoad();
    void tkChrLoad(int n, int spectators);
    void tkChrTexLoad(int n);
    static void tkChgAnm(_PWORK* pw, short anm);
    static int tkChkAnmNo(_PWORK* pw);
    static bool tkChkAnmEnd(_PWORK* pw);
    static void tkPauseAnm(_PWORK* pw, int on);
    static f32 tkGetAnmFrame(_PWORK* pw);
    static void tkChgAnmBland(_PWORK* pw, short from, short to, f32 rate);
    static void tkSetAnmBlendRate(_PWORK* pw, f32 rate);
    static bool tkChkAnmBland(_PWORK* pw);
    static void tkCalPosFront(const f32* pos, f32 angle, f32 dist, f32* out);
    static void tkColliCalc(_PWORK* pw);
    static void tkSetDsppos(_PWORK* pw);
    static void tkSetGndFit(_PWORK* pw);
    static void tkPwSetScale(_PWORK* pw, f32 s);
    static f32 tkCalSinVal(f32 period, f32 phase, f32 amp, unsigned t);
    static f32 tkCalCosVal(f32 period, f32 phase, f32 amp, unsigned t);
    static bool tkChkNodeExist(_PWORK* pw, const char* name);
    static int tkGetNode(_PWORK* pw, const char* name);
    void tkGalleryCtrl(_PWORK** list, int count, int base);

    // ---- Camera ----
    const s16* trGetCamParam(int kind) const;
    f32 trGetCamParamLen() const;
    void tkCamInit(f32* target);
    void tkCamExec(f32* target, int immediate);
    static void tkCamPush(CAMPUSH* c);
    static void tkCamPop(const CAMPUSH* c);

    // ---- Input, gauges, sound, effects ----
    int tkPadInput(int k, KLV_PAD* out);
    static void padcnv1_bitchgR(unsigned long& word);
    void tkSetPowGage(int k, int value, int mark);
    void tkClearGage();
    void tkClearBgm();
    static void tkSeLoad();
    void trFixVce(int slot, int i);
    void trChrVce(int slot, _PWORK* pw, int line);
    void trChrVce(int slot, _PWORK* pw, int line, int* timer);
    void trChrVceRnd(int slot, _PWORK* pw, int lo, int hi, int* timer);
    static unsigned long trEffCreate(const char* name, f32 angle, const f32* pos, f32 dz);
    static void trEffDestroy(unsigned long handle);

    // ---- Pause menu ----
    void tr_pause_menu();
    void pmenu_enable(int on);
    void tr_help_set(int id);
    void pause_help_hide();
    void pause_confirm_open(int item);
    void pause_outcome(int item);

    // ---- Records ----
    bool tkRegScore(int score);

    // ---- HUD displays ----
    static void (*hud_observer)(const PRIM_SPR&);  // sees every HUD sprite (tests)
    static void (*se_observer)(int);               // sees every sound effect of the kit (tests)
    void trSe(int se);
    void ui_dataset();
    void ui_release();
    const STRUC_LAYOUT* lot(int rec) const;
    void hud_put(PRIM_SPR& p);
    bool lot_prim(int rec, int layer, long dx, long dy, PRIM_SPR* p) const;
    void lot_draw(int rec, int layer, long dx, long dy);
    void digit_draw(int rec, int d, bool styleB, int layer, long dx, long dy, u32 col);
    long lot_mid(int L) const;
    long lot_y(int L) const;
    long lot_x(int rec) const;
    long lot_right(int rec) const;
    void centred_digits(int n, const int* recs, int count, int sep, int L, int layer);
    void tkLot1Draw(int rec, int layer);
    void tkAnnTime2(int t, int L, int layer);
    void tkAnnNumb(int n, int L, int layer);
    void tkAnnLen(int n, int L, int layer);
    void tkNumADrawRed(int rec, int d, int t, int layer, int dx, int dy);
    void score_counter(int k, int n, int L, int layer, int units, int tens, int icon, int label);
    void score_digits(int n, const int* recs, int count, int shown, long dx, long dy, int layer);
    void tkScoreLen(int n, int L, int layer);
    void tkScoreTime(int k, int t, int L, int layer);
    void tkScorePnt(int k, int n, int L, int layer);
    void tkScorePow(int k, int n, int L, int layer);
    void tkScoreHon(int k, int n, int L, int layer);
    void tkScoreHai(int k, int n, int L, int layer);
    void tkScoreKai(int k, int n, int L, int layer);
    void icon_draw(int k, int rec, int layer, long dx, long dy);
    void gauge_bar(int bar, int a, int b, long dx, long dy, int layer);
    void tkStaminaGage(int full, int a, int b, int L, int layer);
    static int tyre_value(int a, int b);
    void tkTyreGage(int a, int b, int L, int layer);
    void tkTyreBtn(int k, int L, int layer);
    void draw_plwind(int k, int x, int y, int value, int mark);
    void trMarkerDraw(_PWORK* pw, int k);
    void onm_cut_draw(int cut, long x, long y, int layer);
    int face_page(int k);
    void fuki_face_put(long cx, long cy, long w, long h, int page, int layer);
    void disp_fuki_face(_PWORK* pw, int x, int y, int scale, short page);
    void disp_fuki_face7(_PWORK* pw, int x, int y, int scale, short page);

    // ---- Opening and captions ----
    void tkOpeningStart();
    bool tkOpeningExec() const;
    void tkTelopFinish();
    void tkTelopMiss();
    bool IsTelopRun() const;
    nw4r::g3d::AnmScnRes* scene_anm() const;
    void tkSceneAnmStart(int plain);
    void tkSceneAnmExec();
    void tkSceneAnmGetCam();
    int IsSceneAnmExec() const;
    void scene_release();

    // ---- Results ----
    enum { RES_MENU = 1, RES_RETURN = 2 };
    void clr_tp_kz();
    void tkResultExe();
    void tkResultDraw();
    void tkResultCam(f32 x, f32 y);
    // Player k's line on the results: the count in text `mess`, its score, and its share of the total.
    void tkScoreLine(int k, s32 value, int mess);
    // The home rank from the class's three thresholds (table entries from `first`, 4 a class).
    void tkScoreRank(int first);
    void tkResultCont();
    void res_cal_rank();
    void res_cal_ttlrank();
    void add_kizuna_tp_up();
    static int getManagerToVceIdx(int id);
    static void kizunaresult_AnnCTrance(int phase, void* index);
    static void kizunaresult_AnnWazaBrandNew(int phase, void* index);
    static void kizunaresult_AnnAwake(int phase, void* index);
    bool res_better(s32 a, s32 b) const;
    void res_room_gains();
    void res_ann_pending();
    void res_first();
    void ann_popup(int lines);
    void ann_show();
    bool ann_step(int phase);
    void res_announce();
    void res_medal();
    void medal_build();
    void medal_place();
    void res_voice();
    void res_camera();
    void res_decide(int kind);
    void res_input();

    // ---- The object (cleared to zero by the loader before the constructor) ----
    u32 frame;
    s8 game;  // 0-8
    s8 mode;
    s8 telop;
    s8 cam_freeze;
    s8 ply_class;
    s8 ply_num, human_num, com_num;
    s8 pad_no[4];
    s8 com_flag[4];
    s8 gage[4];
    s8 gage_mark[4];
    s8 bonus_kind[4];
    s8 balloon_num;
    s8 balloon[4];
    s32 anm_cnt[4];
    s16 tpage_map[40];
    u16 popup_flag;
    s16 tpage_icon;
    s16 tpage_hud;
    // The parameter file's sections.
    u8* prm_file;
    const u8* prm_sec[5];
    u32 prm_num[5];
    s16 cam_tbl[TR_CAM_HALVES];  // section 4 in host order (zeros where the file has none)
    const STRUC_LAYOUT* hud_lo;  // the HUD layout once loaded
    s32 hud_lo_num;
    s8 special;
    // Results (their Part fills these).
    s8 result_rank;
    s8 result_flags;
    TKCAM_WORK* cam;
    s8 scn_state, scn_mode;
    u32 scn_frame;
    s32 scn_timer;
    s8 finish_telop;
    s8 tri_turn_num;
    s8 tri_turn[4];
    s32 team[2];
    s32 chr_id[4];
    s32 ply_idx[4];
    s32 gallery[16];
    s32 gallery_num;
    s32 kappa_idx;
    u8 plydef_save[20 * 328];
    s8 pause_ok, pause_open;
    s16 pause_item;
    cPopup* popup_main;
    s8 howto_open, confirm_open;
    cPopup* popup_confirm;
    s32 bgm_id, bgm_delay, bgm2_id, bgm2_delay;
    s32 count_last, count_zoom;
    s8 helpbar_shown;
    u8* scn_file;
    void* scn_anm_save;
    void* scn_anm;                      // the opening's scene animation
    nw4r::g3d::ResFileData* scn_res;    // the scene animations' file
    KLV_TEXCUT* hud_cut;                // the HUD's digit cuts
    KLV_TEXCUT* hud_cut2;
    f32 scn_cam_trg[3];
    f32 scn_cam_pos[3];
    f32 scn_cam_ang[2];
    s8 result_shown;
    TR_RESULT res;
    void** result_buf[2];
    s32 room_words[7];
    cSSA_ST ssa_st;
    cSSA_TO ssa_to;
    cSSA_HE ssa_he;
    cSSA_TR ssa_tr;
    cSSA_RT ssa_rt;
    cSSA_RS ssa_rs;
    cSSA_TitleBar ssa_titlebar;
    cSSA_HelpBar ssa_helpbar;

    // HUD layout record n's position in 1/16 pixel (0, 0 before the HUD is loaded).
    void hud_pos(int n, long* x, long* y) const;
    // Parameter word n (0 beyond the section).
    s32 P(int n) const;
    // Steps of the constructor and the top loop.
    void choose_mode();
    void choose_participants();
    void load_params();
    void stage_nodes();
};

// The parameter file's sections, checked: false (nothing taken) when a section is missing, its
// entries leave the block or a name pointer does not end inside it.
struct TR_PARAM_FILE {
    const u8* sec[5];
    u32 num[5];
};
bool trParamFileRead(const u8* blk, u32 size, TR_PARAM_FILE* out);

// Cuts line n of a text at the "#n" code into out (size bytes, ended, never splitting a two-byte
// character); the position after the copied text.
const char* str_get_1line(const char* text, int n, char* out, int size);

// Debug-build lines of the training (the release build prints none).
void trLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes a message format with string arguments: the format's conversions (%s, %d with an optional
// width) must be exactly `kinds` ("s", "sd", ...), else the format is copied as it stands.
void trFormat(char* out, int size, const char* fmt, const char* kinds, const char* const* args);

// The draw state of untextured, vertex-coloured, alpha-blended primitives; `depth` tests the depth
// buffer (the scene's own quads), else they draw over everything.
void trGxFlatColour(bool depth);

// A sprite part by name; a sprite primitive moved (1/16 pixel).
// Scene procedure of the results: dims the scene behind the medal.
void result_mask_draw(nw4r::g3d::ScnProc* proc, bool opaque);
bool trPartIs(const SSAL_PARTS* part, const char* name);
void trMovePrim(PRIM_SPR* prim, long dx, long dy);

// The pause menu's items (id, message) for a training mode, in play or with the result shown; the
// count. `base` is the mode's first message (trPauseMenuBase).
int trPauseMenuItems(int mode, bool shown, int base, int (*out)[2]);
int trPauseMenuBase(int mode);
// The confirmation of a menu item: its first text line, line count, yes and no; false for none.
bool trPauseConfirm(int item, int mode, bool shown, int* first, int* lines, int* yes, int* no);

// The side under which participant k's character is built.
int trGetCharacter(int participant);
