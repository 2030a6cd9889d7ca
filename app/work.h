// The application's global record, the game allocator and the per-program work pool.
#pragma once
#include "library/wii_thread.h"
#include "platform/types.h"

class cPopup;
struct MESS_TABLE;
namespace nw4r { namespace g3d { class AnmScn; } }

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
    s8 no_nowloading;
    s8 app_pause;
    s8 mchg_nest;
    u8 tex_trns[2];
    nw4r::g3d::AnmScn* scn_anm;
    s32 chr_light_dist;
    s32 chr_light_height;
    u8 chr_light_sw;
    s8 user_pad[4];
    s8 pointer_want[4];
    s32 user_contype[4];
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
