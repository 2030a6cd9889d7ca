// What a growth call leaves for the growth results screen: the player result table and the lists of
// new moves, awakenings, joining characters and learners.
#pragma once
#include "platform/types.h"

constexpr int PLAYER_RESULT_MAX = 16;
constexpr int WAZA_GET_MAX = 48;
constexpr int AWAKE_RESULT_MAX = 16;
constexpr int JOIN_EVENT_MAX = 16;
constexpr int LEARNER_MAX = 16;

struct PLAYER_RESULT_INFO {
    s32 ply_id;
    s32 list_idx;             // index in the side's 16-entry PLAYER_DEF list
    s32 kizuna_before[16];    // per table entry: the saved bond before the raise
    s32 kizuna_gain[16];      // per table entry: bond points earned toward it
    s32 same_num;             // 0 alone, n >= 1 leads a group of n forms, -1 a later form
    s32 same_member[16];      // leader only: the group's table indices, leader first
    s32 other_member[16];     // leader only: the entries of other characters
    s32 gain_sum;
    s32 partners;
    u8 kizuna_lvup[16];       // per table entry: levels 50, 75, 100 crossed
    u8 kizuna_rank;           // 0 none, 1-3
    u8 new_waza;
    u8 tp_lvup;
    u8 kizuna_reward;
    u8 awakened;
};

struct WAZA_GET_INFO {
    s16 waza_id;  // negative: a companion of the record before
    s16 ply_id[3];
};

struct AWAKE_RESULT_INFO {
    s16 ply_id;
    s16 stage;
    s16 waza_id[3];
};

struct PLAYER_RESULT_TABLES {
    PLAYER_RESULT_INFO info[PLAYER_RESULT_MAX];
    s32 info_num;
    WAZA_GET_INFO waza_get[WAZA_GET_MAX];
    s32 waza_get_num;
    AWAKE_RESULT_INFO awake[AWAKE_RESULT_MAX];
    s32 awake_num;
    s32 join_event[JOIN_EVENT_MAX];
    s32 join_event_num;
    s32 learner[LEARNER_MAX];
    s32 learner_num;
};
