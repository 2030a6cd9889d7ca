// The member change of the team-setting screens: a user drags a starter plate onto another starter
// (the two swap positions) or onto a bench player of the reserve row (the two swap places in the
// side's list), or a bench player onto a starter.
#pragma once
#include "menu/Menu_CmnTeamMember.h"
#include "app/file.h"
#include "platform/types.h"
#include "ui/SprAnim.h"

class cTASK;
struct PLAYER_DEF;

namespace MENU_MEMBER_CHANGE {
struct MenuMemberChange_WORK;

namespace PLATE::SSCB {
// Keys 0, 20 and 300 place the reserve row; 10 draws the caption.
class CSetCallback : public SpriteAnimationCallback {
public:
    MenuMemberChange_WORK* work = nullptr;
    ~CSetCallback() override {}
    int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                         PRIM_SPR* prim) override;
};
}  // namespace PLATE::SSCB

constexpr int RESERVE_MAX = 5;

enum : u32 {
    F_DROP_AREA = 0x0001,
    F_DRAGGING = 0x0004,
    F_HELP = 0x0008,
    F_SIZE_TEST = 0x0010,
    F_STATUS = 0x0020,
    F_FLIP = 0x0040,
    F_ORGANIZE = 0x0080,
    F_PLATE_IN = 0x0100,
};

struct RESERVE {
    s32 plyid;
    s32 x, y;
    MenuCmnTeamMember_PrimPlayer prim;
    s32 held;
    bool lit;
};

struct MenuMemberChange_WORK {
    cTASK* task;
    cTASK* hostTask;
    s32 side;
    s32 user;
    s32 reserveCount;
    s32 areaX, areaY;
    STRUC_LAYOUT area;
    STRUC_LAYOUT* layout;
    u32 layoutRows;
    s32 ssaLabel[3];
    CSprAnim* ssa;
    PLATE::SSCB::CSetCallback* callback;
    RESERVE reserve[RESERVE_MAX];
    char emptyText[64];
    s32 emptyWidth;
    STRUC_LAYOUT emptyBox;
    STRUC_LAYOUT dropArea;
    s32 pickedIndex;
    s32 heldReserve;
    s32 cursorPlate;
    s32 heldPlate;
    s32 otAnim, otText, otBase, otFace, otHeld, otDrop;
    s32 rolloverValue;
    s32 titleId;
    u32 flags;
    s32 texPage;  // the row's picture when this work loaded it, else -1
    s32 plainX, plainY;  // where the row stands without its sprites (pixels)

    void Init(int side, int user, int layoutLabel);
    void PreExec();
    void Exec();
    void Draw();
    void Term();

    void InitReserver(int side);
    void SetReserver(int* facePage, bool* lit, STRUC_LAYOUT** faceUV, STRUC_LAYOUT** frameUV);
    void DrawReserver(int x, int y);
    int GetCsrToMember(int w, int h);
    void SetRollover(int index);
    void PlateInStart();
    bool IsPlateInEnd() const;
    void PlateLoopStart();
    void PlateOutStart();
    bool IsPlateOutEnd() const;
    void PlateOutEnd();
};

void MainTask(int phase, void* work);

// Bench rows by number of bench players: the first layout entry of the row.
extern const s32 nLytTable[6];

}  // namespace MENU_MEMBER_CHANGE

// Exchanges a starter (out) with a bench player (in) of the side; false, changing nothing, when
// either is not in the side's list.
bool MemberChange_XchgPlayerToReserver(int side, int outId, int inId);
// Two starters of the side exchange their positions; false when either is missing.
bool MemberChange_XchgStarters(int side, int idA, int idB);
// A player in his fused form takes the fused form's body models.
void set_bodymdl_corvalen(int side, PLAYER_DEF* def);
// The reserve whose face rectangle (x, y, w, h each) overlaps a w x h rectangle at (px, py) most, or
// contains the point when w or h is 0; -1 none.
int MemberChange_PickReserve(const s32 (*rects)[4], int count, int px, int py, int w, int h);
