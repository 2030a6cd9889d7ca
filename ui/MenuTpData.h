// The team menus' constant tables: the display order of teams, the teams that can be organised,
// the uniforms, the emblems, and the back numbers with their stored codes. Three tables are put in
// the display order once at start-up.
#pragma once
#include "platform/types.h"

struct MENU_TP_DATA {
    struct TeamOrgData {
        s32 team;
        s32 emblem;  // 0 the team's own, -1 none
    };
    struct UniformData {
        s32 owner;   // -1 listed always; 0 in the per-player mode; a player id: that player's only
        s32 team;
        s32 emblem;  // 0 the team's
        s32 name;    // message id
        u8 flags;    // bit 0 always; bit 1 no home/away variant; bit 2 no position variant
    };
    struct EmblemData {
        s32 emblem;  // the id of the team that bears it
        s32 name;    // message id
        const char* texture;  // name of the emblem texture in the emblem resource file
    };

    static constexpr int TEAM_PRIORITY_NUM = 69;
    static constexpr int TEAM_ORG_NUM = 26;
    static constexpr int UNIFORM_NUM = 48;
    static constexpr int EMBLEM_NUM = 56;
    static constexpr int BACK_NUMBER_NUM = 35;

    static void Initialize();
    static int GetTeamSortPriority(int team);
    static const TeamOrgData* GetTeamOrgData(int i);
    static int GetTeamOrgEmblemID(const TeamOrgData* d);
    static const UniformData* GetUniformData(int i);
    static int GetUniformEmblemID(const UniformData* d);
    static bool IsUniformNoHomeAwayFromTeam(int team);
    static bool IsUniformNoPositionFromTeam(int team);
    static const EmblemData* GetEmblemData(int i);
    static const EmblemData* GetEmblemDataFromTeam(int id);
    static int GetBackNumberIdxFromTNNumber(int code);
    static int GetBackNumberOfTNNumber(int i);
    static int GetBackNumberOfNumber(int i);
    static int GetBackNumberOfTNNumberFromNumber(int shown);
    static int GetBackNumberOfNumberFromTNNumber(int code);

    static int _sortTeamOrg(const void* a, const void* b);
    static int _sortUniform(const void* a, const void* b);
    static int _sortEmblem(const void* a, const void* b);

    static const s32 s_teamPriorityDataTbl[TEAM_PRIORITY_NUM];
    static TeamOrgData s_teamOrgDataTbl[TEAM_ORG_NUM];
    static UniformData s_uniformDataTbl[UNIFORM_NUM];
    static EmblemData s_emblemDataTbl[EMBLEM_NUM];
    static const s32 s_backNumberDataTbl[BACK_NUMBER_NUM][2];
    static bool s_bInit;
};
