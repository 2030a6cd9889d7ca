// The photo room: the team poses in the set (with the rally's trophy), a timed script plays
// music, a voice, a flash and the fades, then the program moves on.
#pragma once
#include "platform/types.h"
#include "ui/SSComponent.h"

struct _PWORK;
struct SV_TEAM_INFO;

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

    MEMBER member[kPlaces];
    s32 captain;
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

// The successor of the photo room.
void Photo_Successor();
