// The library's three global records (cleared by main) and the build word.
#pragma once
#include "platform/types.h"
#include "platform/os/os.h"
#include "platform/mem/mem.h"
#include "library/klv_pad.h"

// Build word: 0x1 release build (console print, debug text, banner and timing lines silent),
// 0x4 HOME button menu glue active, 0x200/0x400 Nunchuk and Classic Controller read,
// 0x800 GameCube controllers (clear). A debug build clears bit 0.
#ifdef GAME_DEBUG
constexpr u32 klv_init_flag = 0x605u & ~1u;
#else
constexpr u32 klv_init_flag = 0x605u;
#endif
inline bool klvIsReleaseBuild() { return (klv_init_flag & 1u) != 0; }

// Bits of the klvwk flag word the library reads.
enum : u32 {
    KLV_FLAG_DEBTEXT = 0x2,          // debug builds: on-screen debug text and fps line
    KLV_FLAG_CPRINT = 0x4,           // debug builds: console print on
    KLV_FLAG_TIMING = 0x8,           // debug builds: frame timing line
    KLV_FLAG_EFF_OWN = 0x80,         // the effect block was taken from the heap by the library
    KLV_FLAG_SND_INIT = 0x100,       // the sound layer is set up
    KLV_FLAG_RATEBAR = 0x10,
    KLV_FLAG_NO_RATEBAR = 0x20,
    KLV_FLAG_30FPS = 0x400,
    KLV_FLAG_SIDEWAYS = 0x10000,
    KLV_FLAG_OUTLINE = 0x20000,
    KLV_FLAG_OUTLINE2 = 0x40000,
    KLV_FLAG_NO_DPAD_STICK = 0x80000,  // the direction pad never drives the left stick
    KLV_FLAG_ORTHO = 0x400000,
    KLV_FLAG_FIXED_STEP = 0x800000,
    KLV_FLAG_NO_EFF_CALC = 0x1000000,
    KLV_FLAG_NO_EFF_DRAW1 = 0x2000000,
    KLV_FLAG_NO_EFF_DRAW2 = 0x4000000,
    KLV_FLAG_MEM_TAIL = 0x10000000,
    KLV_FLAG_ZSCALE_RESET = 0x20000000,
};

// Bits of the display control word.
enum : u32 { KLV_DISP_NOWLOADING = 0x800000 };

typedef void (*KLV_HOOK)();

enum { KLV_VOL_BGM = 0, KLV_VOL_SE = 1, KLV_VOL_VCE = 2 };

struct KLVWK {
    // start-up and frame loop (klv_main, wii_main)
    u32 flag;
    u16 mode;
    u16 pause_a;            // logic pause; 0x4 HOME button menu open
    u16 pause_b;            // logic pause of pause menus and error screens
    s16 speed;              // frame-step scale, 128 = normal
    s16 deb_x, deb_y;       // debug text origin (klv_debug)
    s32 frame_count;
    s32 total_steps;
    s32 frame_step;         // last frame in 1/32 of a 60 Hz frame, scaled
    f32 frame_step_f;
    f32 frames_f;           // frame step / 32
    f32 frames_raw_f;       // raw step / 32, before the speed multiplier
    f32 light_dir[3];
    u32 light_col;
    u32 ambient_col;
    u32 clear_col;
    u32 fog_col;
    f32 fog_start, fog_end;
    s32 outline_width[2];
    u32 outline_col[2];     // 0xAARRGGBB
    KLV_HOOK world_hook;
    KLV_HOOK post_opa_hook;
    KLV_HOOK pre_xlu_hook;
    KLV_HOOK post_eff_hook;
    KLV_HOOK soft_reset_hook;
    s8 units_per_frame;     // 32, or 39 on PAL 50 Hz
    s8 disc_err;            // 0, 4, 6 or 11
    void* disc_err_pic[3];
    u16 volume[5];          // per mille, 1000 = full: the volume settings the sound layer applies
                            // (KLV_VOL_BGM, KLV_VOL_SE, KLV_VOL_VCE)
    // camera (klv_calc)
    s32 cam_fov;            // vertical angle, degrees
    f32 cam_near, cam_far;
    f32 cam_val;            // kept for the game
    f32 cam_roll;           // radians about the view axis
    f32 cam_eye[3];
    f32 cam_trg[3];
    f32 cam_yaw, cam_pitch;
    f32 cam_dist, cam_hdist, cam_hdiff;
    f32 cam_dir[3];         // unit vector from eye to target
    // video (wii_video)
    f32 aspect;
    s16 scr_w, scr_h;       // frame-buffer width and EFB height
    s16 w2d, h2d;           // 2D screen: 640 or 852 by 480
    s16 scr_x, scr_y;
    s16 vid_x, vid_y;       // video origin of the render mode
    s8 wide;
    u32 disp_ctrl;          // display control word: 0x800000 while the now-loading mark plays
    // pads (klv_pad, wii_pad)
    KLV_PAD pad[KLV_PAD_MAX];
    s8 pad_count;           // Wii Remote slots read (4)
    s8 vib_off;             // rumble switched off in the options
    s8 vib_enable[4];       // per Wii Remote pad: the game lets it rumble
    s16 pad_rep_delay;      // frame-step units before the first repeat (416)
    s16 pad_rep_interval;   // frame-step units between repeats (128)
};

struct KLVSYS {
    // heaps and allocators (wii_memory)
    MEMHeapHandle mem1_heap;
    MEMHeapHandle mem2_heap;
    u32 mem1_size;
    u32 mem2_size;
    MEMAllocator alloc1;        // plain MEM1
    MEMAllocator alloc2;        // plain MEM2
    MEMAllocator alloc_list1;   // listing MEM1
    MEMAllocator alloc_list2;   // listing MEM2
    // frame loop (klv_main)
    f32 cam_mtx[3][4];          // scene camera matrix, read back every frame
    f32 cam_pos[3];             // and the camera's position
    u8* pkt_base;               // packet buffer
    u8* pkt_ptr;                // write pointer in the current half
    u8* pkt_end;                // end of the current half
    OSTime time_frame, time_logic, time_logic_end, time_logic_end_prev;
    OSTime time_scn, time_scn_end, time_draw, time_draw_end;
    s32 zcmp_layer;             // depth-compare threshold layer (4101)
    void* scn_root;             // scene root (klv_scene); null while there is no scene
    struct OT_LAYER* ot;        // drawing order table in use (klv_retc)
    struct OT_LAYER* ot_base;   // the allocated table
    // render-state cache (klv_retc), -1 = not set
    s16 rs_tex;                 // -99 = not set
    s8 rs_vtxfmt, rs_zcmp, rs_zwrite, rs_pjmtx, rs_semi, rs_tev;
    s8 rs_light, rs_light_var, rs_fog, rs_cull, rs_clip;
    u8 rs_light_mask;
    s8 light_var;               // lighting variant set by the model layer
    // video (wii_video)
    s8 wide;
    s8 prog;                    // 480p output
    s8 tv_group;                // 0 NTSC and others, 1 PAL 50 Hz or 60 Hz
    s8 pixfmt;
    void* fifo;
    void* fifo_obj;             // GXFifoObj*
    void* rmode;                // GXRenderModeObj* (the library's copy)
    s32 pal_lines;              // XFB height - EFB height
    f32 copy_yscale;            // EFB height / XFB height
    f32 shadow_param;           // read by the character shadows (0.2)
    // sound layer (wii_sound): bytes of archive-player set-up and stream memory held
    u32 snd_setup_bytes;
    u32 snd_strm_bytes;
    // debug output (klv_debug)
    s32 deb_font_tex;           // debug text font texture id, 0 once the application started
    s32 deb_text_layer;         // debug text layer (4105); glyphs go one above it
    // load cache (klv_file): the block buffer the application allocates
    u8* mcb_buf;
    u32 mcb_buf_size;
    s8 mcb_state;               // 0 closed, 1 open, -1 none, -2 make
    u8* mcb_tbl;                // index table
    s32 mcb_entries;            // E
    s32 mcb_tbl_size;           // T
    u32 mcb_last_id;
    char* mcb_idx_path;
    char* mcb_blk_path;
    u32* mcb_stamps;            // expected stamp of each archive
    // animation sounds (klvAnimSound): the global sound event callback
    void (*anm_snd_cb)(long id, const char* label, u32 param, void* panm);
    // texture table (klv_tex)
    s16 tex_num;                // texture slots, set by the application before klvTexInit
};

struct WIIWK {
    // worker threads and mutexes (wii_main)
    s8 thread_count;            // worker threads resumed and not yet ended
    OSMutex mutex_thread;       // guards thread_count
    OSMutex mutex_print;        // console print
    OSMutex mutex_sound;        // the sound layer's per-frame update
    OSMutex mutex_mcb;          // load cache open and close
    OSMutex mutex_gx;           // texture uploads into GX objects
    OSMutex mutex[8];           // general mutexes (klvLockMutex)
    // reset, power and exits (wii_main)
    u8 reset_req;               // request bits: 0x1 power, 0x2 restart, 0x8 menu, 0x10 data manager, 0x80 held off
    u8 reset_last;              // last handled requests
    // video (wii_video)
    vs32 retrace;               // incremented by the post-retrace callback
    u32 retrace_last;           // count handed to the last callback
    s8 tvout;                   // 1 black or shown, 0 the next swap lifts the black
};

extern KLVWK klvwk;
extern KLVSYS klvsys;
extern WIIWK wiiwk;
