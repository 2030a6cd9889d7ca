// The texture pages' data of the sample disc: player faces, team emblems and kits, the broadcast
// overlay, the option textures of the characters' extra models, the goal nets and the now-loading
// mark's picture; the texture-list table that names them is data/disc/texlist.txt (mktexlist).
// Everything here is drawn by code; no source files.
#pragma once
#include <string>
#include <vector>
#include "platform/types.h"
#include "tools/lib/disc_ids.h"
#include "tools/lib/tex_format.h"

struct ResFile {
    std::string name;  // file name in the output folder (gen:NAME in the archive lists)
    std::vector<u8> data;
};

// Labels the game and the master data agree on.
// The disc's own ranges are in tools/lib/disc_ids.h (mkdisc keeps them clear of the game's ids).
constexpr int RES_FACE_BASE = DISC_FACE_LABEL;           // face of player id n: base + n (n = 1..411)
constexpr int RES_FACE_NUM = 411;
constexpr int RES_EMBLEM_BASE = DISC_EMBLEM_LABEL;       // emblem of team t (1..24): base + t
constexpr int RES_EMBLEM_LL_BASE = DISC_EMBLEM_LL_LABEL; // large emblem of team t
constexpr int RES_KIT_HOME_BASE = DISC_KIT_HOME_LABEL;   // kit pictures of team t
constexpr int RES_KIT_AWAY_BASE = DISC_KIT_AWAY_LABEL;
// Texture lists 338 and 339 (one per commentator column): the commentator's picture, then the bars.
constexpr int RES_COMMENTATOR_A = DISC_COMMENTATOR_A_LABEL;
constexpr int RES_BROADCAST_A = DISC_BROADCAST_A_LABEL;  // list 338: three bars
constexpr int RES_COMMENTATOR_B = DISC_COMMENTATOR_B_LABEL;
constexpr int RES_BROADCAST_B = DISC_BROADCAST_B_LABEL;  // list 339: four bars
constexpr int RES_NLD_TEX = 30016;           // now-loading picture (texture page 8)
constexpr int RES_NLD_SSA = 32787;           // its sprite animation (mkssa, data/sprites/nld.txt)
constexpr int RES_BALLTAIL = DISC_BALLTAIL_LABEL;        // slot 0 of texture set 38
// Option textures: texture page 123 + k is drawn from label 34701 + k (k = 0..8); the option rows
// 525..532 of the texture-list table name them (row 525 two of them, the others one each).
constexpr int RES_OPT_TEX_BASE = DISC_OPT_TEX_LABEL;
constexpr int RES_OPT_TEX_NUM = 9;
constexpr int RES_OPT_TEX_PAGE = 123;
constexpr int RES_TEXLIST_OPT_FIRST = 525;
constexpr int RES_TEXLIST_OPT_LAST = 532;
constexpr int RES_EFFECT_FIRST = 101;       // model archive: effect and texture projects, 101..106
// Model records of the registry (container 40075 section 0): the player faces 1001..1008 (one model
// file, texture sets 1..8: skin tone and hair), the bodies 1101..1136 (record 1101 + 3 * (6u + c) +
// body type for uniform u and column c of the body table; one model file, texture sets 9..12: the
// home and away kits of field players and keepers; animation set 1), the ball.
constexpr int RES_MDL_FACE = 1001;
constexpr int RES_MDL_FACE_NUM = 8;
constexpr int RES_MDL_BODY = 1101;
constexpr int RES_MDL_BODY_NUM = 36;
constexpr int RES_MDL_BALL = 3889;
constexpr int RES_TEXSET_FACE = 1;           // texture sets 1..8: the faces
constexpr int RES_TEXSET_KIT = 9;            // 9 + 2u + keeper: the kits
constexpr int RES_TEXSET_PART = 13;          // the extra parts' replacement textures
constexpr int RES_ANMSET_PLAYER = 1;         // animation set 1: the players' (anims.glb)
constexpr int RES_ANMSET_TITLE = 64;         // set 64: the same file, the title's second bodies
// GRP.BIN labels of the registry's files (data/disc/GRP.BIN.list).
constexpr int RES_GRP_FACE = 7, RES_GRP_BODY = 8, RES_GRP_BALL = 9, RES_GRP_ANIMS = 10;
constexpr int RES_GRP_FACETEX = 11;          // 11..18 facetex1..8.glb
constexpr int RES_GRP_KITTEX = 19;           // 19..22 kit1..4.glb
constexpr int RES_GRP_PART = 23, RES_GRP_PARTTEX = 24;  // cape.glb, capetex.glb
constexpr int RES_GRP_STADIUM = 25, RES_GRP_STADIUM_OCT = 6;  // the maps' model file and collision
// Stadiums 4, 7 and 8 have model files of their own (labels 34-36).
constexpr int RES_GRP_STADIUM4 = 34, RES_GRP_STADIUM7 = 35, RES_GRP_STADIUM8 = 36;
constexpr int RES_MAP_NUM = 35;              // map records 0..34: "none", one per stadium id (1..21), the club room's 22..30, the training's stage 31, mini-game 6's 32
constexpr int RES_MDL_PART = 3890;          // the extra parts 3890..3905 (cape.glb, texture set 13)
constexpr int RES_MDL_PART_END = 3906;
// The title scene: the stage (title.glb: two models, the stage's animations, the scene animation),
// the carrier nodes (title_node.glb: two motions) and the ball (the ball's file).
constexpr int RES_MDL_TITLE_STAGE = 3917, RES_MDL_TITLE_NODE = 3918, RES_MDL_TITLE_BALL = 3919;
constexpr int RES_GRP_TITLE = 26, RES_GRP_TITLE_NODE = 27;
// The mini-game character select's stage 3911 and markers 3912-3916 (mgcs.txt), one file each.
constexpr int RES_MDL_MGCS_STAGE = 3911, RES_GRP_MGCS = 8110, RES_MGCS_NUM = 6;
// The main menu's six icons, one file each (mm_icon1.glb ... mm_icon6.glb).
constexpr int RES_MDL_MENU_ICON = 4012, RES_GRP_MENU_ICON = 28, RES_MENU_ICON_NUM = 6;
// The ending (ending.txt): the photo room's set 3878 and trophies 3880-3888 (one file), the staff
// roll's path 3920, runners 3921 and ground 3879, GRP labels 37-41.
constexpr int RES_MDL_PHOTO_SET = 3878, RES_MDL_TROPHY = 3880, RES_TROPHY_NUM = 9;
constexpr int RES_MDL_ENDING = 3920, RES_MDL_ENDING_RUN = 3921, RES_MDL_ENDING_MAP = 3879;
constexpr int RES_GRP_PHOTO_SET = 37, RES_GRP_TROPHY = 38, RES_GRP_ENDING = 39, RES_GRP_ENDING_RUN = 40,
              RES_GRP_ENDING_MAP = 41;
// Animation sets 64-92: the poses of the photo room and the staff roll, and the championship's 87-92
// (the players' animations).
constexpr int RES_ANMSET_POSE_FIRST = 64, RES_ANMSET_POSE_LAST = 92;
// The training (data/models/training.txt): its stage, map 31 (GRP 81, collision GRP 82), the medals
// 4085-4088 (GRP 83), the games' animation sets 10-34 and 127-141 (the players' file) and effect
// record 4 (GRP 107 and 108, data/effects/training.efx).
constexpr int RES_MAP_TRAINING = 31;
constexpr int RES_GRP_TRAINING = 81, RES_GRP_TRAINING_OCT = 82, RES_GRP_MEDAL = 83;
constexpr int RES_MDL_MEDAL = 4085, RES_MEDAL_NUM = 4;
// Mini-game 5's models: the belts 4048-4053 (GRP 7000), the ropes 4054-4057 (7001-7004), the post
// 4058 (7005), the goal 4059 (7006).
constexpr int RES_MDL_TR005_BELT = 4048, RES_MDL_TR005_ROPE = 4054, RES_MDL_TR005_POST = 4058, RES_MDL_TR005_GOAL = 4059;
constexpr int RES_GRP_TR005 = 7000;
// Mini-game 1's models (tr001.txt): the caravan 4018 (GRP 7820), the ropes 4019-4022 (7821-7824);
// its belts 4023-4028 are mini-game 5's belt file and its marker 4030 mini-game 5's post.
constexpr int RES_MDL_TR001_CARAVAN = 4018, RES_MDL_TR001_ROPE = 4019, RES_MDL_TR001_BELT = 4023, RES_MDL_TR001_MARKER = 4030;
constexpr int RES_GRP_TR001 = 7820;
// Mini-game 4's models: its ropes 4038-4041 are mini-game 1's rope files, its belts 4042-4047
// mini-game 5's belt file and its start and finish marker 4029 mini-game 5's post.
constexpr int RES_MDL_TR004_ROPE = 4038, RES_MDL_TR004_BELT = 4042, RES_MDL_TR004_MARKER = 4029;
// Mini-game 2's models (tr002.txt): the base 4036 (GRP 7819), the tyre ropes 4031-4034 (7825-7828),
// the frame 4035 (7829).
constexpr int RES_MDL_TR002_ROPE = 4031, RES_MDL_TR002_FRAME = 4035, RES_MDL_TR002_BASE = 4036;
constexpr int RES_GRP_TR002_BASE = 7819, RES_GRP_TR002 = 7825;
// Mini-game 3's tree 4037 (GRP 7830) and mini-game 6's cannon 4060 (7831) and stage, map 32 (7832,
// collision 7833).
constexpr int RES_MDL_TR003_TREE = 4037, RES_MDL_TR006_CANNON = 4060, RES_GRP_TR003 = 7830;
constexpr int RES_MAP_TR006 = 32, RES_GRP_TR006_STAGE = 7832, RES_GRP_TR006_STAGE_OCT = 7833;
// Mini-games 7 and 8 (training.txt, GRP labels 7840-7853): map 33, the slope (7840, collision 7841),
// map 34, a field (7842, 7843); stadium 20's own map (7844, sample.txt); the board 4062 (7845), the
// obstacles 4063-4065 (7846-7848); the table, bowl, empty bowl, chopsticks and cup 4070-4074 (7849-7853).
constexpr int RES_MAP_TR007 = 33, RES_MAP_TR_FIELD = 34, RES_GRP_TR007_MAP = 7840;
constexpr int RES_GRP_STADIUM20 = 7844, RES_GRP_TR007 = 7845, RES_GRP_TR008 = 7849;
constexpr int RES_MDL_TR007_BOARD = 4062, RES_MDL_TR008_TABLE = 4070;
// Mini-game 9 (tr009.txt): the prop 4075 (GRP 7890) and the items 4077-4084 (7891-7898).
constexpr int RES_MDL_TR009_PROP = 4075, RES_MDL_TR009_ITEM = 4077, RES_GRP_TR009 = 7890;
constexpr int RES_EFFECT_TRAINING = 4, RES_GRP_TRAINING_EFF = 107;
// The club room (room.txt, GRP labels 60-80): maps 22..30 (labels 60-68), the riverbed's object
// 3922 (69), the trophies 3924-3932 (70), held items 3933-3943 (71), the tobrin 3944 (72), the room
// items 3945-3996 (73; the calendars 3958-3961: 74), the item box 3997 (75), uniform rack 3999 (76),
// emblem 4000 (77), signboard 4001 (78), computer 4002 (79), the food 4003-4011 (80); effect record
// 5 (labels 109, 110); animation sets 35-63 (the players' file).
constexpr int RES_MAP_ROOM_FIRST = 22, RES_MAP_ROOM_LAST = 30, RES_GRP_ROOM_MAP = 60;
constexpr int RES_MDL_ROOM_OBJ = 3922, RES_GRP_ROOM_OBJ = 69;
constexpr int RES_ANMSET_ROOM_FIRST = 35, RES_ANMSET_ROOM_LAST = 63;
constexpr int RES_EFFECT_ROOM = 5, RES_EFFECT_NUM = 8;
// The cup's champion screen: effect record 6 (GRP labels 7700, 7701; data/effects/cup.efx).
constexpr int RES_EFFECT_CUP = 6, RES_GRP_CUP_EFF = 7700;
constexpr int RES_ANMSET_NUM = 142;  // animation sets 0..141
constexpr int RES_MDL_NUM = 4133;  // records up to 4132
// The caravan (caravan.txt, GRP labels 7100-7114): the cell positions 4089 (7100), the grounds
// 4090-4092 (7101-7103), map 2's clouds 4094 (7104), the road pieces and still objects 4101-4129
// (7105), the markers 4095-4100 (7106-7111), the gate 4130 (7112), the item boxes 4131, 4132 (7113, 7114).
constexpr int RES_MDL_CARAVAN_POS = 4089, RES_GRP_CARAVAN = 7100;
// The caravan's effects, record 7 (GRP 111, 112; data/effects/caravan.efx), and its characters'
// animation sets 103-126 (the players' file).
constexpr int RES_EFFECT_CARAVAN = 7, RES_GRP_CARAVAN_EFF = 111;
constexpr int RES_ANMSET_CARAVAN_FIRST = 103, RES_ANMSET_CARAVAN_LAST = 126;
// Each team's own field kits: model record 1201 + 2 (t - 1) + u (uniform u of team t, every body
// type), texture set 39 + 2 (t - 1) + u, GRP label 6001 + 2 (t - 1) + u (teamkit1..48.glb), named
// by game parameter words 3200 + 6 (t - 1) + 3 u + type. The keepers keep the shared kits.
constexpr int RES_MDL_TEAMKIT = 1201;
constexpr int RES_TEXSET_TEAMKIT = 39;
constexpr int RES_GRP_TEAMKIT = 6001;
constexpr int RES_PARAM_TEAMKIT = 3200;
constexpr int RES_TEAMKIT_NUM = 48;
// The club room's wall emblem (record 4000): texture set 87, file roomemblem.glb (GRP label 7300),
// its first texture the plate's own picture, which the room replaces by the saved team's emblem.
constexpr int RES_MDL_ROOM_EMBLEM = 4000;
constexpr int RES_TEXSET_ROOM_EMBLEM = RES_TEXSET_TEAMKIT + RES_TEAMKIT_NUM;
constexpr int RES_GRP_ROOM_EMBLEM_TEX = 7300;
constexpr const char* RES_ROOM_EMBLEM_TEX = "rem_emblem";
// The other teams whose uniforms the team menus offer (the uniform rows' teams past 24, in team
// order; the j-th of them): kits of their own after the wall emblem's set: model record 1249 + 2j + u,
// texture set 88 + 2j + u, game parameter words 3344 + 6j + 3u + body type; their files follow the
// first teams' by team number: GRP label 6001 + 2 (t - 1) + u (teamkit%d.glb).
constexpr int RES_EXTRAKIT_TEAMS[] = {25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 41, 42,
                                      43, 44, 58, 59, 60, 81, 82, 83, 84, 86, 93, 94};
constexpr int RES_EXTRAKIT_TEAM_NUM = sizeof RES_EXTRAKIT_TEAMS / sizeof RES_EXTRAKIT_TEAMS[0];
constexpr int RES_MDL_EXTRAKIT = RES_MDL_TEAMKIT + RES_TEAMKIT_NUM;
constexpr int RES_TEXSET_EXTRAKIT = RES_TEXSET_ROOM_EMBLEM + 1;
constexpr int RES_PARAM_EXTRAKIT = RES_PARAM_TEAMKIT + 3 * RES_TEAMKIT_NUM;
constexpr int RES_EXTRAKIT_NUM = 2 * RES_EXTRAKIT_TEAM_NUM;
constexpr int RES_TEXSET_NUM = RES_TEXSET_EXTRAKIT + RES_EXTRAKIT_NUM;
// Team t's field kit of uniform u: the game parameter word naming its models (plus the body type),
// its model record and its texture set; 0 for a team without kits of its own.
int resTeamKitParam(int t, int u);
int resTeamKitModel(int t, int u);
int resTeamKitTexSet(int t, int u);
int resTeamKitGrp(int t, int u);
// Shirt and shorts colours (RGB) of team t's uniform u (0 home, 1 away), the teams with kits of
// their own. Home shirts of any two of teams 1..24 differ clearly, every away shirt differs from
// every home shirt, and no field shirt is near the keepers' kits.
u32 resTeamKitShirt(int t, int u);
u32 resTeamKitShorts(int t, int u);
// The teams of the emblem table, 1..57: whether the team's emblem pictures exist (small and large,
// UI labels DISC_EMBLEM_LABEL + t and DISC_EMBLEM_LL_LABEL + t).
bool resHasEmblem(int t);
// Team t's emblem picture, size x size on a clear ground (as its emblem files draw it).
texfmt::Image resEmblemPicture(int t, int size);
// The keepers' shirts (RGB) of uniform u.
u32 resKeeperShirt(int u);
// The model builder's tables (container 40075 section 10, see resdata_build.cpp): texture name 1
// is the bodies' number texture "num00" (the kits hold "num00" ... "num99", RES_NUM_TEX_SIZE
// square); every face has the hair string of node-position table 0 and the cape cloth of the
// extra parts; faces 1005..1008 sit RES_FACE_OFS_Y higher on the neck.
constexpr int RES_TEXNAME_NUMBER = 1;
constexpr int RES_NUM_TEX_SIZE = 16;
constexpr float RES_FACE_OFS_Y = 0.015f;
constexpr int RES_FACE_OFS_FIRST = 1005;
constexpr int RES_GOALNET = 4810;            // 4810 and 4811 (stadium 3), model archive
constexpr int RES_TEXLIST_LIST_NLD = 1;      // texture list: the now-loading sprite set
constexpr int RES_TEXLIST_KIT_BASE = DISC_TEXLIST_KIT;   // texture list 400 + t: kits of team t
constexpr int RES_TEXLIST_NUM = 8604;     // sets 0..8603 (data/disc/texlist.txt)

// The goal net's mesh picture, size x size RGBA8 (a TPL that repeats): lines every 4 pixels.
std::vector<u8> goalnetTpl(int size);

std::vector<ResFile> resdataBuild();

// A team's face sheet: the faces of up to 32 player ids (0: none) in a 128 x 256 picture, four
// 32 x 32 cells a row in the order given.
constexpr int FACE_SHEET_CELLS = 32;
std::vector<u8> resFaceSheet(const std::vector<int>& ids);
