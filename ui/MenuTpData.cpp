// The team menus' tables and their look-ups; Initialize sorts three of them into the display order.
#include "ui/MenuTpData.h"

#include <cstdlib>

// Answers look-ups on teams, uniforms, emblems and back numbers from static tables, either by row
// index or by a linear search on an id. A team's rank is its position in the list below, and
// Initialize orders the organisation, uniform and emblem rows by that rank. A row index can
// therefore mean a different row before and after that call, while a search by id finds the same
// content either way. A miss yields null, false or -1, or the list's length in the case of a rank.
const s32 MENU_TP_DATA::s_teamPriorityDataTbl[TEAM_PRIORITY_NUM] = {
    14, 21, 55, 43, 37, 49, 44, 50, 22, 53, 52, 51, 54, 42, 19, 20, 46, 47,  48, 23, 15, 24, 1,  2,
    33, 3,  4,  6,  26, 27, 5,  28, 29, 25, 7,  8,  9,  10, 34, 32, 35, 30,  31, 11, 17, 16, 12, 13,
    18, 41, 40, 36, 39, 45, 56, 57, 88, 89, 102, 60, 59, 58, 86, 81, 82, 83, 84, 93, 94};

// Not const because Initialize reorders it in place: row 0 is team 1 as written and team 14
// afterwards, since 14 heads the priority list. Teams 88 and 89 carry -1 and have no row in the
// emblem table.
MENU_TP_DATA::TeamOrgData MENU_TP_DATA::s_teamOrgDataTbl[TEAM_ORG_NUM] = {
    {1, 0},  {2, 0},  {3, 0},  {4, 0},  {6, 0},  {5, 0},  {7, 0},  {8, 0},  {9, 0},   {10, 0},  {11, 0}, {14, 0}, {13, 0},
    {12, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 0}, {24, 0}, {88, -1}, {89, -1}};

// The rows whose owner is not -1 borrow emblem 1, 8 or 14, because their own team ids have no row
// in the emblem table and a 0 would resolve to an id that finds nothing. The other rows keep 0,
// and their team ids do have an emblem row.
MENU_TP_DATA::UniformData MENU_TP_DATA::s_uniformDataTbl[UNIFORM_NUM] = {
    {-1, 1, 0, 4067, 0x1},   {-1, 8, 0, 4074, 0x1},    {-1, 2, 0, 4068, 0x1},   {-1, 33, 0, 4088, 0x1},
    {-1, 3, 0, 4069, 0x1},   {-1, 5, 0, 4071, 0x1},    {-1, 6, 0, 4072, 0x1},   {-1, 25, 0, 4081, 0x1},
    {-1, 26, 0, 4082, 0x1},  {-1, 27, 0, 4083, 0x1},   {-1, 28, 0, 4084, 0x1},  {-1, 29, 0, 4085, 0x1},
    {-1, 7, 0, 4073, 0x1},   {-1, 9, 0, 4075, 0x1},    {-1, 10, 0, 4076, 0x1},  {-1, 16, 0, 4086, 0x1},
    {-1, 17, 0, 4087, 0x1},  {-1, 30, 0, 4089, 0x1},   {-1, 31, 0, 4090, 0x1},  {-1, 34, 0, 4091, 0x1},
    {-1, 32, 0, 4092, 0x1},  {-1, 35, 0, 4093, 0x1},   {-1, 11, 0, 4077, 0x1},  {-1, 13, 0, 4079, 0x1},
    {-1, 12, 0, 4078, 0x1},  {-1, 14, 0, 4080, 0x1},   {-1, 15, 0, 4098, 0x1},  {-1, 19, 0, 4100, 0x1},
    {-1, 20, 0, 4101, 0x1},  {-1, 21, 0, 4102, 0x1},   {-1, 22, 0, 4103, 0x1},  {-1, 23, 0, 4104, 0x1},
    {-1, 24, 0, 4105, 0x1},  {-1, 41, 0, 4106, 0x1},   {-1, 18, 0, 4107, 0x1},  {-1, 42, 0, 4108, 0x1},
    {-1, 43, 0, 4109, 0x1},  {-1, 44, 0, 4110, 0x1},   {0, 60, 14, 4099, 0x7},  {0, 59, 1, 4095, 0x7},
    {0, 58, 8, 4094, 0x7},   {193, 86, 14, 4097, 0x4}, {157, 81, 1, 4096, 0x6}, {164, 82, 1, 4096, 0x6},
    {166, 83, 1, 4096, 0x6}, {160, 84, 1, 4096, 0x6},  {221, 93, 14, 4096, 0x6}, {222, 94, 14, 4096, 0x6}};

// The emblem id is both the sort key and the search key, so it must stay unique:
// GetEmblemDataFromTeam returns the first match and would never reach a second.
MENU_TP_DATA::EmblemData MENU_TP_DATA::s_emblemDataTbl[EMBLEM_NUM] = {
    {1, 4155, "GDS_emb_drimarfio"}, {4, 4182, "GDS_emb_kami"},      {8, 4156, "GDS_emb_savasta"},
    {2, 4157, "GDS_emb_brataren"},  {33, 4158, "GDS_emb_isolde"},   {3, 4159, "GDS_emb_fentorta"},
    {5, 4160, "GDS_emb_fendri"},    {6, 4161, "GDS_emb_nisa"},      {25, 4162, "GDS_emb_aldren"},
    {26, 4163, "GDS_emb_borvik"},   {27, 4164, "GDS_emb_cestal"},   {28, 4165, "GDS_emb_dunmor"},
    {29, 4166, "GDS_emb_elvasti"},  {7, 4167, "GDS_emb_kalem"},     {9, 4168, "GDS_emb_taka"},
    {10, 4169, "GDS_emb_wenfen"},   {16, 4170, "GDS_emb_lojuqu"},   {17, 4171, "GDS_emb_griju"},
    {30, 4172, "GDS_emb_farrow"},   {31, 4173, "GDS_emb_galdin"},   {34, 4174, "GDS_emb_jarnvik"},
    {32, 4175, "GDS_emb_hestra"},   {35, 4176, "GDS_emb_kestor"},   {11, 4177, "GDS_emb_corren"},
    {13, 4178, "GDS_emb_lulemel"},  {12, 4179, "GDS_emb_ostmar"},   {14, 4180, "GDS_emb_vika"},
    {15, 4181, "GDS_emb_satorlo"},  {19, 4196, "GDS_emb_zowenpe"},  {20, 4197, "GDS_emb_lunokhal"},
    {21, 4189, "GDS_emb_drisalo"},  {22, 4183, "GDS_emb_gribra"},   {23, 4201, "GDS_emb_brara"},
    {24, 4202, "GDS_emb_lomar"},    {41, 4204, "GDS_emb_pellam"},   {18, 4203, "GDS_emb_lubra"},
    {42, 4188, "GDS_emb_quarren"},  {43, 4191, "GDS_emb_rosmar"},   {44, 4194, "GDS_emb_selvik"},
    {45, 4208, "GDS_emb_tarnow"},   {36, 4206, "GDS_emb_lendra"},   {37, 4192, "GDS_emb_morvane"},
    {39, 4207, "GDS_emb_nastor"},   {40, 4205, "GDS_emb_orlaine"},  {46, 4198, "GDS_emb_ulmeri"},
    {47, 4199, "GDS_emb_varden"},   {48, 4200, "GDS_emb_wystan"},   {49, 4193, "GDS_emb_yarrow"},
    {50, 4195, "GDS_emb_zeltra"},   {51, 4186, "GDS_emb_ambrel"},   {52, 4185, "GDS_emb_corvane"},
    {53, 4184, "GDS_emb_dellor"},   {54, 4187, "GDS_emb_estrin"},   {55, 4190, "GDS_emb_fallow"},
    {56, 4209, "GDS_emb_grendel"},  {57, 4210, "GDS_emb_halvard"}};

// Stored code (the TN number kept in the save data) and the number shown.
const s32 MENU_TP_DATA::s_backNumberDataTbl[BACK_NUMBER_NUM][2] = {
    {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},    {8, 8},    {9, 9},
    {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16},  {17, 17},  {18, 18},
    {19, 19}, {20, 20}, {21, 21}, {22, 22}, {23, 23}, {24, 24}, {25, 25},  {26, 26},  {27, 27},
    {28, 28}, {29, 29}, {30, 30}, {78, 78}, {98, 105}, {96, 273}, {97, 723}, {99, 728}};

bool MENU_TP_DATA::s_bInit = false;

// Ranks lie between 0 and 69, so the subtraction cannot overflow. Team 21 (rank 1) against team 1
// (rank 22) gives -21, which puts 21 first.
int MENU_TP_DATA::_sortTeamOrg(const void* a, const void* b) {
    return GetTeamSortPriority(static_cast<const TeamOrgData*>(a)->team) -
           GetTeamSortPriority(static_cast<const TeamOrgData*>(b)->team);
}

int MENU_TP_DATA::_sortUniform(const void* a, const void* b) {
    return GetTeamSortPriority(static_cast<const UniformData*>(a)->team) -
           GetTeamSortPriority(static_cast<const UniformData*>(b)->team);
}

// Emblem rows have no team field; their emblem id is a team id, so the same ranks apply.
int MENU_TP_DATA::_sortEmblem(const void* a, const void* b) {
    return GetTeamSortPriority(static_cast<const EmblemData*>(a)->emblem) -
           GetTeamSortPriority(static_cast<const EmblemData*>(b)->emblem);
}

// No two rows of a table share a team and every team is in the display order, so the sort's
// result does not depend on the sort.
void MENU_TP_DATA::Initialize() {
    // Later calls leave the rows where they are, so pointers handed out after the first call keep
    // pointing at the same entries.
    if (s_bInit) return;
    std::qsort(s_teamOrgDataTbl, TEAM_ORG_NUM, sizeof(TeamOrgData), _sortTeamOrg);
    std::qsort(s_uniformDataTbl, UNIFORM_NUM, sizeof(UniformData), _sortUniform);
    std::qsort(s_emblemDataTbl, EMBLEM_NUM, sizeof(EmblemData), _sortEmblem);
    s_bInit = true;
}

int MENU_TP_DATA::GetTeamSortPriority(int team) {
    for (int i = 0; i < TEAM_PRIORITY_NUM; i++)
        if (s_teamPriorityDataTbl[i] == team) return i;
    // An unlisted team gets 69, one past the last rank, and so sorts behind every listed one.
    return TEAM_PRIORITY_NUM;
}

// The pointer refers to the live table, so one taken before Initialize may show another team after
// it. An index past the end gives null, which lets a caller walk the rows until null.
const MENU_TP_DATA::TeamOrgData* MENU_TP_DATA::GetTeamOrgData(int i) {
    return i >= 0 && i < TEAM_ORG_NUM ? &s_teamOrgDataTbl[i] : nullptr;
}

// Turns the row's shorthand into a usable id: 0 becomes the team's own id, so team 5 gives 5,
// while 88 passes its -1 through. A null row also gives -1, so the two cases look alike to the
// caller.
int MENU_TP_DATA::GetTeamOrgEmblemID(const TeamOrgData* d) {
    if (d == nullptr) return -1;
    return d->emblem != 0 ? d->emblem : d->team;
}

const MENU_TP_DATA::UniformData* MENU_TP_DATA::GetUniformData(int i) {
    return i >= 0 && i < UNIFORM_NUM ? &s_uniformDataTbl[i] : nullptr;
}

// The row of team 60 gives its borrowed emblem 14; the row of team 33 holds 0 and gives 33.
int MENU_TP_DATA::GetUniformEmblemID(const UniformData* d) {
    if (d == nullptr) return -1;
    return d->emblem != 0 ? d->emblem : d->team;
}

namespace {
// Searches by team rather than by index, so the result holds whether or not the table has been
// sorted.
const MENU_TP_DATA::UniformData* first_uniform(int team) {
    for (int i = 0; i < MENU_TP_DATA::UNIFORM_NUM; i++)
        if (MENU_TP_DATA::s_uniformDataTbl[i].team == team) return &MENU_TP_DATA::s_uniformDataTbl[i];
    return nullptr;
}
}  // namespace

// Team 86 has flags 0x4, so this is false for it while the position query is true; team 81 has 0x6
// and both are true. A team without a uniform row gives false.
bool MENU_TP_DATA::IsUniformNoHomeAwayFromTeam(int team) {
    const UniformData* d = first_uniform(team);
    return d != nullptr && (d->flags & 0x2) != 0;
}

bool MENU_TP_DATA::IsUniformNoPositionFromTeam(int team) {
    const UniformData* d = first_uniform(team);
    return d != nullptr && (d->flags & 0x4) != 0;
}

const MENU_TP_DATA::EmblemData* MENU_TP_DATA::GetEmblemData(int i) {
    return i >= 0 && i < EMBLEM_NUM ? &s_emblemDataTbl[i] : nullptr;
}

// Expects a resolved emblem id, not just any team: 60 finds nothing, but the 14 that
// GetUniformEmblemID returns for its row does.
const MENU_TP_DATA::EmblemData* MENU_TP_DATA::GetEmblemDataFromTeam(int id) {
    for (int i = 0; i < EMBLEM_NUM; i++)
        if (s_emblemDataTbl[i].emblem == id) return &s_emblemDataTbl[i];
    return nullptr;
}

// The result is a row position, not a number to show: code 98 gives 31. It suits the two index
// getters below, which answer -1 when handed the -1 of a miss.
int MENU_TP_DATA::GetBackNumberIdxFromTNNumber(int code) {
    for (int i = 0; i < BACK_NUMBER_NUM; i++)
        if (s_backNumberDataTbl[i][0] == code) return i;
    return -1;
}

int MENU_TP_DATA::GetBackNumberOfTNNumber(int i) { return i >= 0 && i < BACK_NUMBER_NUM ? s_backNumberDataTbl[i][0] : -1; }
int MENU_TP_DATA::GetBackNumberOfNumber(int i) { return i >= 0 && i < BACK_NUMBER_NUM ? s_backNumberDataTbl[i][1] : -1; }

// Searches the shown column, which differs from the code in the last four rows: 105 gives code 98,
// while 98 itself gives -1 because no row shows it.
int MENU_TP_DATA::GetBackNumberOfTNNumberFromNumber(int shown) {
    for (int i = 0; i < BACK_NUMBER_NUM; i++)
        if (s_backNumberDataTbl[i][1] == shown) return s_backNumberDataTbl[i][0];
    return -1;
}

// Goes through the row index: code 96 is row 32, which shows 273.
int MENU_TP_DATA::GetBackNumberOfNumberFromTNNumber(int code) {
    const int i = GetBackNumberIdxFromTNNumber(code);
    return i >= 0 ? s_backNumberDataTbl[i][1] : -1;
}
