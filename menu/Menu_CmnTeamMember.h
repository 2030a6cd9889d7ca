// The team-member panel shared by the team-setting screens: per-user sides and pointer rollovers,
// the coach and manager plates with their users and masks, the side's player plates.
#pragma once
#include "platform/endian.h"
#include "platform/types.h"

struct STRUC_LAYOUT;
struct MenuCmnTeamMember_PrimPlayerPrim;

struct MenuCmnTeamMember_USER {
    s32 side;
    s32 rollover;
    u16 accessFlag;
};

struct MenuCmnTeamMember_SUPPORTER {
    s32 selected;  // user on the plate, -1 (or 4) none
    bool mask;
};

struct PLAYER_DEF;
struct stStatusWindow;
struct stHissatsuWazaWindow;
struct stStatusData;
struct stHissatsuWazaData;
struct MATCH_SETTING_PLAYER;
class cTASK;

// A side's window steps: who drives them, the pages and switches, and the host's stack.
struct MenuCmnTeamMember_SIDETASK {
    s32 user;
    s32 startPage;
    s32 wazaPage;
    s8 slideAnim;
    s8 enableWaza;
    s8 enableChangePage;
    u8 statusOpen;
    s8 wazaOpen;
    s32 editMode;
    s32 winSide;
    s32 wazaType;
    s32 itemMarkDx, itemMarkDy;  // the side-wide item mark from the side's display origin
    s32 itemMarkW, itemMarkH;    // its size (0: the item mark's own)
    s32 itemMarkX, itemMarkY;
    cTASK* host;
};

// One player's plate: which player, in which formation slot, and the corner of its face rectangle.
struct MenuCmnTeamMember_PrimPlayer {
    s32 plyid;
    PLAYER_DEF* def;
    s32 slot;  // -1 not placed
    s32 x, y;
    s32 rx, ry;  // the same corner from the panel's display origin
};

// A coach or manager plate as built: face page (-1 an empty plate), draw order and place.
struct MenuCmnTeamMember_PrimPlayerPrim {
    s32 facePage;
    s32 ot;
    s32 x, y;
    const STRUC_LAYOUT* faceUV;
    const STRUC_LAYOUT* frameUV;
};

struct MenuCmnTeamMember_WORK {
    s32 side;
    MenuCmnTeamMember_USER user[4];
    MenuCmnTeamMember_SUPPORTER supporter[2];
    u32 flags;
    MenuCmnTeamMember_PrimPlayer plate[2][11];
    s32 plateW, plateH;  // a plate's hit rectangle (icon-set entry 0)
    s32 orgX[2], orgY[2];  // display origin of each side's plates
    STRUC_LAYOUT* panelLayout;  // 30500
    u32 panelRows;
    STRUC_LAYOUT* iconLayout;   // 30132
    u32 iconRows;
    STRUC_LAYOUT* formLayout[32];  // by formation id
    u32 formRows[32];
    MenuCmnTeamMember_PrimPlayerPrim supporterPrim[2];
    u32 texLoaded;  // the textures this panel loaded (bit by table entry)
    // Candidate faces loaded by MenuCmnTeamMember_TexEntrySupporter (page, label; 0 none).
    s32 candPage[2][9];
    s32 candLabel[2][9];
    s32 rolloverValue;
    bool (*setRolloverCB)(int user, int x, int y, int index, bool changed);
    void (*resRolloverCB)(int user, int rollover);
    s32 pickup[4];  // per user: the plate carried with the pointer, -1 none
    bool clubRoom;
    // The status and special-move windows of each side and the state of their steps.
    stStatusWindow* statusWindow[2];
    stHissatsuWazaWindow* wazaWindow[2];
    MenuCmnTeamMember_SIDETASK sideTask[2];
    // Where the coach (0) and manager (1) masks lie: on the panel's own plate of that role until a
    // host moves them.
    s32 maskX[2], maskY[2];
};

extern MenuCmnTeamMember_WORK* gpMenuCmnTeamMember_Work;

void MenuCmnTeamMember_Init(int side);
// The club room's panel: the room has loaded the panel's textures itself.
void MenuCmnTeamMember_Room_Init(int side);
void MenuCmnTeamMember_Term();
void MenuCmnTeamMember_Exec(u32 mask);
void MenuCmnTeamMember_Draw();
void MenuCmnTeamMember_SetUserSide(int user, int side);
int MenuCmnTeamMember_GetUserSide(int user);
u16 MenuCmnTeamMember_GetUserToAccessFlag(int user);
void MenuCmnTeamMember_SelectSupporter(int role, int user);
void MenuCmnTeamMember_SetMaskSupporter(int role, bool on);
// The darkening over the whole panel area, and over the coach or manager plate alone; the two plate
// masks move to x or y first unless that value is -10000.
void MenuCmnTeamMember_MaskPlayer(int ot);
void MenuCmnTeamMember_MaskKantoku(int ot, int x, int y);
void MenuCmnTeamMember_MaskManager(int ot, int x, int y);
void MenuCmnTeamMember_ResRolloverAllUser();
// A layout cell's texture rectangle on `page` (-1 untextured), shown at (x, y) in its display size.
void MenuCmnTeamMember_DrawCell(const STRUC_LAYOUT* c, int page, int x, int y, u32 col, int ot);
// Icon-set cell n at a plate's corner (x, y) plus the cell's own offset.
void MenuCmnTeamMember_DrawIconCell(int n, int page, int x, int y, u32 col, int ot);
void MenuCmnTeamMember_SetRolloverCB(bool (*set)(int, int, int, int, bool), void (*res)(int, int));
// Places the side's 11 starters on its formation (mirrored with `flip`) in `area` (null: panel
// entry 2); the other pointers may be null.
void MenuCmnTeamMember_SetPrimPlayer(int side, bool flip, STRUC_LAYOUT* area, int* facePage, bool* lit,
                                     STRUC_LAYOUT** faceUV, STRUC_LAYOUT** frameUV, bool);
void MenuCmnTeamMember_SetDispOrg(int side, int x, int y);
STRUC_LAYOUT* MenuCmnTeamMember_GetIndexLayout(int n);
STRUC_LAYOUT* MenuCmnTeamMember_GetIndexIconsetLayout(int n);
void MenuCmnTeamMember_ShowPlayer(int side, bool show);
// The side whose header and emblem the panel shows.
void MenuCmnTeamMember_SetSide(int side);
int MenuCmnTeamMember_GetIndexToPlyID(int index, int side);
void MenuCmnTeamMember_GetIndexToPos(int index, int side, int* x, int* y);
// A coach (role 0) or manager (1) plate: face page >= 1 a face, else an empty plate; an offset of
// -2000 counts as 0; out null: the panel's own plate of that role.
void MenuCmnTeamMember_SetPrimSupporter(int role, int ot, int facePage, int dx, int dy, STRUC_LAYOUT* faceUV,
                                        STRUC_LAYOUT* frameUV, MenuCmnTeamMember_PrimPlayerPrim* out);
// The coach and manager plates as the panel holds them.
void MenuCmnTeamMember_DrawSupporter();
void MenuCmnTeamMember_RenderPrimSupporter(const MenuCmnTeamMember_PrimPlayerPrim* prim, int selected, bool mask);
int MenuCmnTeamMember_GetCsrToPlayer(int user, bool bySize);
// Places the side's players on a formation's slots (x, y, w, h of each slot entry inside the area
// entry, scaled from the area's display size, the pitch the layouts are drawn for, when it has one),
// mirrored for the far side with `flip`.
void MenuCmnTeamMember_PlacePlates(int side, const s32 codes[11], const STRUC_LAYOUT* slots, const STRUC_LAYOUT* area,
                                   bool flip);
// The plate of `side` under a point of the 852-pixel layout space (or, by size, overlapped most by a
// plate-sized rectangle there); -1 none.
int MenuCmnTeamMember_GetPointToPlayer(int side, int x, int y, bool bySize);
void MenuCmnTeamMember_SetDispItemEff(bool on);
// Where the side's side-wide item mark is drawn: `entry` from the side's display origin (its display
// size, when it has one, the mark's).
void MenuCmnTeamMember_SetItemTeamOrg(int side, const STRUC_LAYOUT* entry);

// An item's definition record of the master item table.
struct ITEM_DEF {
    be<s16> name;         // shown in questions (and by the club room's menus)
    be<s16> description;
    be<s16> listName;     // shown in the team setting's list
    be<s16> unused;
    u8 place;             // 1 team setting and match, 2 club room
    s8 icon;              // into the menu's item icon cuts
    u8 pad[2];
};
static_assert(sizeof(ITEM_DEF) == 12);
// Null for an item past the table.
// The coach candidates' faces into pages firstPageA, firstPageA + 1, ..., the managers' into
// firstPageB, ...; each candidate's face page becomes its page. Freed with the panel.
void MenuCmnTeamMember_TexEntrySupporter(int firstPageA, int firstPageB);
const ITEM_DEF* MenuCmnTeamMember_ItemGetDef(int item);
// The item is used in this place: the club room's items there, the others elsewhere.
bool MenuCmnTeamMember_ItemIsPossibleUse(int item);
// One plate (base, face, frame, position chip, key mark) with its corner at (x, y).
void MenuCmnTeamMember_RenderPlate(const PLAYER_DEF* def, int x, int y, f32 alpha, bool base, int ot);
// A plate of member `index` of the side's player definitions, drawn at (x, y), for a screen that
// lays the members out itself (not on a formation).
void MenuCmnTeamMember_SetPrimPlayerSub(int side, int index, int x, int y, MenuCmnTeamMember_PrimPlayer* out);
void MenuCmnTeamMember_SetPrimPlayerPos(MenuCmnTeamMember_PrimPlayer* prim, int x, int y);
// Such a plate with the part's alpha (0-1); nothing for an empty one.
void MenuCmnTeamMember_RenderPrimPlayer(const MenuCmnTeamMember_PrimPlayer* prim, f32 alpha);
// A user lifts a plate (it follows the pointer) or puts it back.
void MenuCmnTeamMember_PickupPlayer(int user, int plate, bool on);

// ---- Status and special-move windows (Menu_CmnTeamMember_status.cpp) ----
void MenuCmnTeamMember_CreateStatusWindow();
void MenuCmnTeamMember_TermStatusWindow();
void MenuCmnTeamMember_ExecStatusWindow();
void MenuCmnTeamMember_DrawStatusWindow();
void MenuCmnTeamMember_ReInitStatusWindow(int side);
// The special-move pages of the side's listed players (end of the plates' placing).
void MenuCmnTeamMember_SetWazaPages(int side);
void MenuCmnTeamMember_StatusWindow_TaskStart(int user, int side, int page, cTASK* host);
void MenuCmnTeamMember_StatusWindow_TaskStartUp(int user, int side, int page, bool slideAnim,
                                                void (*fn)(int, void*), void* work, cTASK* host);
// A sub-menu's status window on its own stack, run in this order: its start step, the window's
// steps, its finish step; OK sound.
void MenuCmnTeamMember_SubStatusOpen(cTASK* task, void (*start)(int, void*), void (*finish)(int, void*), void* work,
                                     int user, int side, int page, bool slideAnim);
// What a sub-menu's start and finish steps do around the window: the status help while it owns the
// help bar, the side's pointers resting, move sets editable only where the side takes them from the save.
void MenuCmnTeamMember_SubStatusStart(int side, int user, bool help);
void MenuCmnTeamMember_SubStatusFinish(int side, bool help);
void MenuCmnTeamMember_StatusWindow_Item_Open(int user, int side, int page, bool slideAnim, cTASK* host);
void MenuCmnTeamMember_StatusWindow_Item_Close(int side, cTASK* host);
void MenuCmnTeamMember_StatusWindow_Open(int side, int page);
void MenuCmnTeamMember_StatusWindow_Close(int side);
void MenuCmnTeamMember_StatusWindow_EnableWaza(int side, bool on);
void MenuCmnTeamMember_StatusWindow_EnableChangePage(int side, bool on);
void MenuCmnTeamMember_StatusWindow_DisableCTrance(int side, bool on);
// Pass-throughs to the side's status window; parm is a page parameter 0-5, flag an item bit.
void MenuCmnTeamMember_StatusWindow_StartRankUpEff(int side, int parm);
void MenuCmnTeamMember_StatusWindow_EndRankUpEff(int side);
void MenuCmnTeamMember_StatusWindow_SetNoDrawRank(int side, int parm, bool hide);
int MenuCmnTeamMember_StatusWindow_GetRank(int side, int parm);
void MenuCmnTeamMember_StatusWindow_UpdateParam(int side, int flag);
int MenuCmnTeamMember_StatusWindow_GetPage(int side);
// The side's status page of a player (pages leave out empty places and supporters); -1 none.
int MenuCmnTeamMember_StatusWindow_GetPlyIDToPage(int side, int plyid);
void MenuCmnTeamMember_StatusWindow_SetOT(int ot);
void MenuCmnTeamMember_StatusWindow_SetArrowDraw(bool on);
void MenuCmnTeamMember_StatusWindow_ReMapping(int side);
void MenuCmnTeamMember_StatusWindow_SetUser(int side, int user);
bool MenuCmnTeamMember_StatusWindow_Eff_IsEndUpdateTP(int side);
void MenuCmnTeamMember_StatusWindow_Eff_UpdateTP(int side, int amount);
void MenuCmnTeamMember_CreateWazaObj(int side, int user, int first, bool sided, bool editable);
void MenuCmnTeamMember_WazaWindow_ReMapping(int side);
void MenuCmnTeamMember_WazaWindow_EnableEdit(int side, bool on);
void MenuCmnTeamMember_WazaWindow_EditSetting(int side, bool forceOff);
void MenuCmnTeamMember_WazaWindow_ExecDisable(int side, bool on);
void MenuCmnTeamMember_WazaWindow_UpdateTP(int side, int tp);
// Status-page parameter parm (page order) of a match record, as the page shows it.
int MenuCmnTeamMember_StatusPageValue(const MATCH_SETTING_PLAYER* rec, int parm);
// One status page and one special-move page of a listed player from his match record (and, when
// editing or with save data, the user's saved move set).
void MenuCmnTeamMember_StatusPage(int side, const MATCH_SETTING_PLAYER* rec, PLAYER_DEF* def, bool edit,
                                  stStatusData* page);
void MenuCmnTeamMember_WazaPage(const MATCH_SETTING_PLAYER* rec, PLAYER_DEF* def, bool save, stHissatsuWazaData* page);
// Whether the side's move sets come from the user's save data.
bool MenuCmnTeamMember_ChkUseFromSavedata(int side);
void MenuCmnTeamMember_UpdateWazaSet(int side);
