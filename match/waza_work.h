// The special-move scene player's work record, shared by its registration (waza_regist.cpp), its
// models (waza_mdl.cpp) and the scene player that sets the scene up and plays it.
#pragma once
#include "app/task.h"
#include "chara/pchr.h"
#include "library/klv_pspr.h"
#include "library/wii_thread.h"
#include "platform/mtx/mtx.h"
#include "platform/nw4r/lyt/lyt.h"
#include "platform/types.h"

class cFile;
struct PLAYER_DEF;
struct PCHRDT;
namespace nw4r { namespace g3d { class KlvScnMdl; class ScnMdlExpand; class ResFile; class ScnGroup; class ScnObj; class AnmScn; class AnmObj; } }

// The node-scale callback a participant's body model runs at its node "root".
class WazaNodeCalcWorldCallback;

constexpr int WAZA_PARTICIPANTS = 8;
constexpr int WAZA_PLAYERS = 4;
constexpr int WAZA_BLOCKS = 38;
constexpr u32 WAZA_BAND_SIZE = 0x300000;  // the free band: a 3 MB block of its own
constexpr int WAZA_FILES = 7;

// One model of a participant: entry 0 the player, entry 1 his armed or fused partner.
struct WAZA_MODEL_ENTRY {
    _PDISP disp;                    // display record of the shadow pass (use: the entry is active)
    WazaNodeCalcWorldCallback* cb;
    s32 ply_id;
    f32 face;                       // face frame, 50 at first
    const PLAYER_DEF* def;
    nw4r::g3d::KlvScnMdl* body;
    nw4r::g3d::KlvScnMdl* head;
    nw4r::g3d::ScnMdlExpand* expand;
    u8 own;                         // 1 the player's own model, 0 the partner's
};

struct WAZA_PARTICIPANT {
    WAZA_MODEL_ENTRY mdl[2];
    s32 side;
    u8 talk;
};

// A prop of the scene and the effects placed at its nodes.
struct WAZA_PROP {
    nw4r::g3d::KlvScnMdl* mdl;
    char name[32];
};
struct WAZA_EFFECT {
    s32 prop;                       // -1 free
    const char* node;
    u32 handle;
};
// A numbered voice line: the digit that ends its name, its channel (4 or 5) and its progress.
struct WAZA_VOICE {
    u8 index, ch, load_req, loading, loaded, play_req, started;
};
constexpr int WAZA_VOICES = 9;
constexpr int WAZA_PROPS = 4;
constexpr int WAZA_EFFECTS = 4;
constexpr int WAZA_HEAD_ANMS = 16;

// A block of the allocator: kind 0 free, 1 heap, 2 work pool, 3 free band.
struct WAZA_BLOCK {
    u8* p;
    s32 kind;
};

// What the loader unpacks for the scene: the scene file, the sound-animation track, the failure
// track, layout archives 0 and 1, the effect project and its textures.
enum { WAZA_FILE_SCENE, WAZA_FILE_SND, WAZA_FILE_FAIL, WAZA_FILE_LAYOUT0, WAZA_FILE_LAYOUT1, WAZA_FILE_EFF_PRJ, WAZA_FILE_EFF_TEX };

// A 2D layout of the scene: its archive (one of the unpacked files), the accessor, the layout and
// its animation, the animation's frame, the projection over the layout's rectangle and the view.
struct WAZA_LAYOUT {
    const void* arc;
    u32 arc_size;
    s32 label;                      // the archive's file label (for messages)
    nw4r::lyt::ArcResourceAccessor* acc;
    nw4r::lyt::Layout* lyt;
    nw4r::lyt::AnimTransform* anm;
    f32 frame;
    s32 frame_num;
    Mtx44 proj;
    Mtx view;
    nw4r::ut::Rect rect;
};

struct WAZA_WORK {
    KLV_THREAD thread;
    WAZA_PARTICIPANT part[WAZA_PARTICIPANTS];
    // Lip-sync track.
    void* lip_data;
    void* lip_anm;
    f32 lip_frame;
    s32 lip_frames;
    s32 lip_value;
    // The registered scene.
    s32 start_id;                   // the started move
    s32 regist_id;                  // the registered move (the thread's argument points here)
    s32 side;
    s32 players[WAZA_PLAYERS + 1];  // participants, 0 ended
    s32 player_num;
    const u8* awake_def;            // the move's awakened prompt record
    // Block allocator over the work pool, the free band and the heaps.
    u8* band;                       // the band's own block
    u8* band_top;
    u8* band_bottom;
    WAZA_BLOCK block[WAZA_BLOCKS];
    // Layouts 0 and 1.
    WAZA_LAYOUT layout[2];
    // Awakened prompt sprites, their zoom and turn.
    PRIM_SPR prompt[2];
    Mtx prompt_zoom, prompt_rot;
    s32 prompt_num;
    // The unpacked files and their unpacked sizes, the loader's files.
    void* file[WAZA_FILES];
    u32 file_size[WAZA_FILES];
    cFile* cfile[WAZA_FILES];
    u32 packed_total;
    u32 unpacked_total;
    u8 stream_state;                // 0 none, 1 normal track, 2 failure track
    u8 failmode;
    u8 special;                     // 1 move 235, 2 move 155, else 0
    u8 awake;
    u8 loaded;                      // under mutex 0
    // The running scene.
    void* resfile;                  // the scene file as the 3D layer reads it
    nw4r::g3d::ScnGroup* group;
    nw4r::g3d::AnmScn* scene_anim;
    nw4r::g3d::ScnObj* stored;      // the child taken out of the group (code 220)
    void* snd_anm;                  // the sound-animation track's player
    f32 pos[3];                     // placement of the scene
    f32 cam_ofs[3];
    f32 dir;                        // facing, radians
    f32 view[3][4];                 // the view the camera hook wrote last
    s32 end_frame, fade_frame;
    f32 snd_frame;
    s32 snd_frames;
    f32 speed, base_speed;
    f32 ofs_x, ofs_z;
    const u8* eff_tbl;
    u32 eff_row[WAZA_EFFECTS];      // handle recorded per effect-table row
    WAZA_PROP prop[WAZA_PROPS];
    WAZA_EFFECT eff[WAZA_EFFECTS];
    u8 eff_added;                   // the effect project is in the effect layer
    u32 line;                       // the speed-line effect
    s32 vce_trance, vce_avatar, vce_armed;
    char vce_name[128];
    WAZA_VOICE voice[WAZA_VOICES];
    s32 voice_num;
    nw4r::g3d::AnmObj* head_anm[WAZA_HEAD_ANMS];  // face animations the scene bound to heads
    s32 head_anm_num;
    u8 snd_ready;
    u8 stream_play;
    u8 lyt_created[2], lyt_shown[2];
    s8 prompt_state;
    u8 effline_on;                  // the kind record asks for the effect line
    u8 effline_shown, effline_mode;
    u8 end_req, skipping, setup_skip, fade_started, shrunk, lip_on;
};

extern WAZA_WORK* g_pWaza;

namespace WAZA {
// The scene's task stack (set up and played by the scene player).
extern cTASK task;
// The loader thread's entry: the registration of the move its argument points at.
void thDataLoad(void* arg);
// Start (phase 0) of the scene's streamed sound; its state goes to stream_state.
void LoadStream(int phase);
// True when the scene has no stream or its stream is ready; a stream the sound layer refused or
// lost is forgotten (the scene plays on without it instead of waiting for ever).
bool StreamReady();
// The scene's steps, in their order.
void Start(int phase, void* work);
void LoadStream(int phase, void* work);
void Exec(int phase, void* work);
void FadeOut(int phase, void* work);
void Finish(int phase, void* work);
void FinishAvatar(int phase, void* work);
void FinishAdjust(int phase, void* work);
void FadeIn(int phase, void* work);
}  // namespace WAZA

namespace WAZA_REGIST {
extern cTASK mTask;
extern s32 mWaitTimer;
// The preload steps, in their order: five frames and an idle room texture queue; the loader thread
// (while it runs the heaps hand out their top end); the scene's streamed sound.
void Task_Wait(int phase, void* work);
void Task_Exec(int phase, void* work);
void Task_LoadStream(int phase, void* work);
}  // namespace WAZA_REGIST

// The scene player's pieces shared by its playback (waza_scene.cpp) and its events (waza_event.cpp).
void waz_cb_snd_anim(int type, long frame, const char* label, unsigned long code, void* arg);
void wazVceSetup();
void wazaExecVoice();
void xchg_facical(int code, int frame);
void xchg_edge(int code);
void wazShowEffLine(bool on);
void wazSkipFrame(int frame);
// Draws layout `index` (0 or 1) from the ordering table and advances its animation.
void wazaDrawLyt(void* index);
// The event reaction by code (the track's callback passes each event's user value here).
void wazEvent(u32 code);
// Sets a head's face frame (binding the head's first face animation when it has none).
void wazSetFace(WAZA_MODEL_ENTRY& e, f32 frame);
// The frame rate saved by the last frame of a scene.
extern f32 bef_frame_rate;

// The block allocator (the goal cut-scene uses it too).
void* WAZBlockAlloc(int size);
void WAZBlockFree();
// The participants of the registered scene (up to four ids, 0 ends).
void WAZSetPlayerList(int* players);
void WAZInit();
// Builds a participant's scene model from his definition and the scene file: the expansion that
// carries his head (null when a model cannot be made). Characters not registered stop the game.
nw4r::g3d::ScnMdlExpand* WAZCreateMdl(const PLAYER_DEF* def, nw4r::g3d::ResFile& scene, int slot, int side,
                                       int alternate, WazaNodeCalcWorldCallback* cb);
// The body and head models WAZCreateMdl added to the release list from entry `from` on (null when none).
void WAZAddedModels(int from, nw4r::g3d::KlvScnMdl** body, nw4r::g3d::KlvScnMdl** head);
// The body code of a body type in a participant's animation names ("P<code><slot>").
int WAZBodyCode(s32 type);
// The animation a bind put in release slot `slot` (null for a failed bind, slot < 0).
nw4r::g3d::AnmObj* WAZSlotAnm(int slot);
nw4r::g3d::AnmObj* WAZBindFaceAnm(const PLAYER_DEF* def, nw4r::g3d::KlvScnMdl* head);
// A new scene applies each character's head offset again.
void WAZMdlClearHeadOffsets();
// Releases a registered model unless a player of either side still wears it (the same player in
// another form, or another player showing the same model).
void WAZReleaseMDL(const PLAYER_DEF* def, int model);
