// Manager and coach assist system: up to two supporters per side on remotes of their own place a
// recovery area, give a tactic, mark a spot and cheer a special move with swings.
#pragma once
#include "platform/types.h"

// A controller slot's part in the match.
struct ASSIST_USER {
    s32 kind;        // 0 plays for a side, 1 manager or coach, 3 takes no part
    f32 pointer[2];  // pointer x, y in 1/16 pixel (kind 1, updated in play)
};

// One screen side's supporters.
struct ASSIST_MANAGER {
    s32 mgr_user;       // controller slot of the manager; -1 none
    s32 shake_count;
    u8 shake_armed;
    f32 shake_time;
    f32 shake_last[2];
    s32 area_stock;
    f32 area_time;      // frames left of the recovery area; -1 none
    f32 area_pos[3];
    u32 area_eff;
    f32 mgr_refuse;
    s32 coach_user;     // controller slot of the coach; -1 none
    s32 tactics_stock;
    s32 tactics;        // 0 none, 1, 2
    f32 tactics_time;
    u8 tactics_new;
    f32 point_time;     // frames left of the marked spot; -1 none
    f32 point_pos[3];
    u32 point_eff;
    f32 voice_wait;
    f32 coach_refuse;
};

struct ASSIST_WORK {
    ASSIST_USER user[4];
    ASSIST_MANAGER mgr[2];
};
extern ASSIST_WORK* as_p;

void AS_Init();
void AS_Init(int part, bool refill);
void AS_GoScene();
void AS_ComeScene();
void AS_Disp(bool normal);
void AS_Restart();
void AS_Ctrl(bool play);
// The supporter's cheering of the team's special move reached ten swings.
bool AS_chkWazaShakeOk(u8 team);
// The coach tactic of record t (t_is_side) or of the side showing internal team t; 0 none.
int AS_getTactics(u8 t, bool t_is_side);
// The coach's marked spot of a team (copied to out) while it lasts.
bool AS_chkPoint(u8 team, float* out);
void AS_playVoice(int side, int voice, bool steal, bool keep);

// Test seams: the effect and map services the assist work calls (the game's own by default).
struct AS_SERVICES {
    u32 (*eff_create)(const char* name, const float* pos);
    bool (*eff_alive)(u32 handle);
    void (*eff_destroy)(u32 handle);
    void (*eff_scale)(u32 handle, float x, float y, float z);
    // The pitch point under a screen point (pixels): 1 with out[0..1] set, 0 when nothing is hit.
    int (*map_hit)(s32 sx, s32 sy, float* out);
};
extern AS_SERVICES as_services;
const AS_SERVICES& AS_defaultServices();

// The supporter voice played last (side, voice id, channel), kept for the replay and tests.
struct AS_VOICE_LOG {
    int num;
    int side;
    int voice;
    int ch;
};
extern AS_VOICE_LOG as_voice_log;
