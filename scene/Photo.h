// The photo room: the team poses in the set (with the rally's trophy), a timed script plays
// music, a voice, a flash and the fades, then the program moves on.
#pragma once
#include "match/PlayerDef.h"
#include "platform/types.h"
#include "ui/SSComponent.h"

struct _PWORK;
struct SV_TEAM_INFO;
namespace nw4r { namespace g3d { class AnmScn; } }

// Pose number -> animation set of the photo room and the staff roll (0: the body's own set).
extern const s32 photo_anmid_tbl[24];
// A member's pose number (0-23) and pose kind (1 and 3 stand at the back).
int Ending_Pose(const PLAYER_DEF* def);
int Ending_PoseKind(const PLAYER_DEF* def);
// Marks the body's model record with the pose's animation set (before the body is registered; a
// body model shared by several places takes the first one's).
void Ending_SetPose(const PLAYER_DEF* def);
// The same with a pose animation set of the caller's choice (0: none).
void Ending_MarkPoseSet(int body_mdl, s32 set);
// The name-table entry of carrier node 0 (slot k: this + k) in the ending's models.
constexpr int ENDING_NODE_NAME = 3119;
// The club team's team (the bodies' kits).
int Ending_ClubTeam();
// A model of the registry shown at the origin with its first animation (null without it).
_PWORK* Ending_StageModel(int id);
// A node of a shown model in the game's frame (z up) and its facing; false without it.
bool Ending_StageNode(_PWORK* set, const char* name, f32 pos[3], f32* dir);
// Takes a scene animation off the scene root and the program's slot, and destroys it.
void Ending_ReleaseAnmScn(nw4r::g3d::AnmScn*& scn);

namespace MENU_PHOTO {

constexpr int kPlaces = 18;
constexpr u32 kMemberFront = 0x4000;   // stands in the front row (places 0 and 1)
constexpr u32 kMemberCaptain = 0x1;    // wears the captain mark
constexpr int kUniformSpare = 34;

struct MEMBER {
    s32 ply_id;
    s32 uniform;
    _PWORK* pw;
};

extern const s32 m_sTrophyTable[10];
extern const char* const m_sEffectTable[9];
extern const s32 m_sVoiceTable[8];

// Step 1 of Load over the room list `team`: the places' players and uniform values, the captain's
// place (-1 none). `own_uniform(id)` is the player's own uniform value, `supporter(id)` true for
// a supporter (for the second uniform rule).
void SetPlaces(const SV_TEAM_INFO& team, MEMBER out[kPlaces], s32* captain, s32 (*own_uniform)(s32),
               bool (*supporter)(s32));
// The set's slot of each place (the poses' kinds of places 2-15 by `pose_kind`).
void AssignSlots(const MEMBER places[kPlaces], s32 (*pose_kind)(s32 place), s32 slot[kPlaces]);
// The map: the rally's stadium (outside 1-21: 10), otherwise 19.
int MapOf(int game_mode, int stadium);
// The voice entry of a manager (-1: a random entry 0-4).
int VoiceEntry(int manager);
// The team a member's body is shown in (-1: the club team's).
int BodyTeam(int ply_id);
// The set's model and its place nodes' trophy node.
constexpr int kSetModel = 3878;
// Load-cache blocks: a player's models (this + player id), the set with its trophies and child.
constexpr u32 kPlayerBlock = 98816, kSetBlock = 245761;
// The pose animation sets, read as one group with the set.
constexpr int kPoseAnmFirst = 64, kPoseAnmLast = 86;
constexpr const char* kTrophyNode = "Pos_Trophy";
// The child: the flash and the photo's border (sprite set 1788, pages from 158, layer 4000).
constexpr int kChildSet = 1788, kChildFlash = 33978, kChildBorder = 33979;
constexpr int kChildPage = 158, kChildPageEnd = 164, kChildLayer = 4000;

class CMenuPhoto : public KIT_UTILITY::CSSMenuComponent {
public:
    CMenuPhoto();
    ~CMenuPhoto() override;
    void Load() override;
    void Init() override;
    void EventExec();
    void RunEvent(int code);
    void OnTopLoop() { Init(); }
    void OnLoop3() { AllDraw(); }
    void OnExit();
    // Load steps 2-4, Init's characters, set, trophy and map, and their release.
    void RegistMembers();
    void RegistPoses();
    void RegistBodies();
    void LoadChild();
    void CreateSet();
    void ReleaseSet();

    MEMBER member[kPlaces];
    PLAYER_DEF def[kPlaces];  // as shown: kit, number, captain mark
    s32 slot[kPlaces];        // the set's place of each
    _PWORK* set;              // model 3878
    nw4r::g3d::AnmScn* scn;   // the set's camera
    u8 map_made;
    s32 pages;  // texture pages taken from 158
    s32 captain;
    s32 supporters;  // places shown by a supporter (their models are read apart)
    s32 map;
    s32 trophy_idx;
    s32 trophy_mdl;  // 0 none
    _PWORK* trophy;
    s32 voice;
    s32 event;
    s32 time;  // step units
    KIT_UTILITY::CSSComponent* child;
    u8 stop;
};

void AlgoStart(int phase, void* work);
void AlgoLoop(int phase, void* work);

}  // namespace MENU_PHOTO

class CMapprgPhoto {
public:
    void OnLoop1();
    MENU_PHOTO::CMenuPhoto* menu = nullptr;
};

// The running photo room's holder (null outside it).
CMapprgPhoto* Photo_Holder();
// The successor of the photo room.
void Photo_Successor();
