// The coach and manager of a side: the current two, the candidate lists with their face plates, and
// the sub-menu that picks from them and applies each pick at once.
#pragma once
#include "platform/types.h"
#include "ui/SprAnim.h"

struct STRUC_LAYOUT;
struct MenuCmnTeamMember_PrimPlayerPrim;

// A side's coach (0) or manager (1) as the team-setting screens show it.
struct MenuSelectSupporter_WORK {
    s32 id;        // character id, 0 none
    s32 facePage;  // 0 none
    s32 user;      // the user who took the role, -1 none
    STRUC_LAYOUT* faceUV;
    STRUC_LAYOUT* frameUV;
};

class cSupporterInfo {
public:
    static constexpr int CAND_MAX = 9;
    struct CURRENT {
        s32 id;
        s32 ot;
        s32 faceX, faceY, frameX, frameY;
        MenuCmnTeamMember_PrimPlayerPrim* prim;
    };
    struct CAND {
        s32 id;
        MenuCmnTeamMember_PrimPlayerPrim* prim;
        s32 faceX, faceY, frameX, frameY;
        s8 selected;
        s8 enabled;
        s32 facePage;
        bool ownPage;  // the face was loaded for this list
        s32 hit[4];    // x0, y0, x1, y1; x1 < x0 none
    };
    struct GROUP {
        CAND cand[CAND_MAX];
        s32 candCount;
    };
    CURRENT current[2];
    GROUP group[2];
    s32 side;

    explicit cSupporterInfo(int side);
    ~cSupporterInfo();
    void Setup(int ot, STRUC_LAYOUT* layout);
    void MakePrimList(int group, int index, int ot);
    void RenderPrim(int group, int x, int y);
    // The candidate of a group whose hit rectangle holds the point, -1 none.
    int HitTest(int group, int x, int y) const;
    // The candidates' faces: loaded (when not yet in a page) / given back.
    void LoadFaces();
    void FreeFaces();
};

// Candidates of a group: 9 coaches, 8 managers, from the game parameter block.
int MenuSelectSupporter_GetCandidate(int group, int index);
// Whether a candidate may be chosen: in the club room, and for a side set from a saved team in
// game modes 0-2, only when the save has unlocked him.
bool MenuSelectSupporter_IsEnable(int side, int id);

void MenuSelectSupporter_Init(int user, int side);
void MenuSelectSupporter_Exec();
void MenuSelectSupporter_PreExec();
void MenuSelectSupporter_Draw();
void MenuSelectSupporter_Term();
void MenuSelectSupporter_MainTask(int phase, void* hostTask);
int MenuSelectSupporter_GetSupporter(int k);
// The coach and manager of a side for display: id, face page (the given one, else the side's
// supporter page) and layout overrides; page 0 for a side without one.
void MenuSelectSupporter_Setup(int side, MenuSelectSupporter_WORK* work, int* facePage, STRUC_LAYOUT** faceUV,
                               STRUC_LAYOUT** frameUV);

enum : u8 { SK_ENTERED = 0x01, SK_ENTERED2 = 0x02, SK_CANCELLED = 0x10 };

namespace SUPPORTER_SELE::PLATE {
// Keys 10 and 20 the captions of the coach and manager rows, 110 and 120 the groups; no part with
// a key is drawn itself.
class CSetCallback : public SpriteAnimationCallback {
public:
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace SUPPORTER_SELE::PLATE

struct MenuSelectSupporter_MENU {
    s32 side;
    s32 user;
    class cTASK* task;
    cTASK* hostTask;
    CSprAnim* ssa;  // set 770 with files 32962 and 32961; null: plain rows
    SUPPORTER_SELE::PLATE::CSetCallback* cb;
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    cSupporterInfo* info;
    s32 timer;  // the in and out slides
    u8 flags;
};
extern MenuSelectSupporter_MENU* gpSKWork;

// What the hub is told (the team setting hub owns these).
void MenuTeamSettingS_StartSelectSupporter();
void MenuTeamSettingS_FinishSelectSupporter();
void MenuTeamSettingS_SetKantoku(int id);
void MenuTeamSettingS_SetManager(int id);
