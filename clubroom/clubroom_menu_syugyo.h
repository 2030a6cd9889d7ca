// The training journey (the room's mode 26, hosted by the coach at the whiteboard): five courses
// that send chosen players away for a real-time period against the console's clock, the member
// select with its line-up editor, the member view of a running journey and the collection of an
// ended one through the growth results.
#pragma once
#include "platform/types.h"
#include "clubroom/clubroom_menu_siai.h"
#include "ui/SSManager.h"
#include "ui/UtilityKit.h"

class cPopup;
struct PLAYER_DEF;
struct stClubroomComment;

class ClubroomMenuSyugyo {
public:
    static constexpr int kCourses = 5, kMembers = 16, kList = 32, kTeams = 27, kQueue = 8;
    enum Selectable { SEL_LACK_POINT, SEL_LACK_MEMBER, SEL_OK };
    enum Entry { ENTRY_FREE, ENTRY_LINEUP, ENTRY_TAKEN };
    // The screens of a visit.
    enum Screen { SCR_COURSE, SCR_MEMBER, SCR_CHOSEN, SCR_EDITOR, SCR_EDITOR_CONFIRM, SCR_PAY, SCR_VIEW,
                  SCR_CALLBACK, SCR_WAIT, SCR_DONE };

    // ---- the rules ----
    // Owned players (ids 1-411) less the line-up's members and every member away on a journey.
    static int AvailableMembers();
    // A slot's member id counts (ids outside 1-411 are empty).
    static bool IsMember(s32 id) { return id >= 1 && id <= 411; }
    // Packs a slot's members towards the front.
    static void PackSlot(int k);
    // The greeting's labels in playing order (at most kQueue); the first visit's flag is set and the
    // growth results' event flag cleared.
    static int Greeting(char out[kQueue][16]);
    // Collection of an ended journey: the rewards go through the growth results (the room leaves by
    // mode 53).
    static void Collect(int k);

    void init(short ot0, short ot1, short ot2);
    void regist();
    void registAsync();
    static stClubroomComment* commentWindow();
    // The whiteboard host's step: starts (first) and runs the visit; false once it has ended.
    static bool run(bool first);
    void open();
    void exec();
    void draw();
    void term();

    // Course states: each slot's state, rest time and selectability.
    void _task_CourseSelectIn();
    // The reward stars (0-3) of course k for TP (0), bond (1) and awakening (2).
    static int RewardStars(int k, int kind);
    // The comment label of the course under the cursor.
    const char* CourseLabel(int k) const;
    // The player list of one team (0 own team, 1-26 team-organisation rows): the first team with
    // players after `team` in `dir`'s direction (the own team passed over with skipOwn); false when
    // none.
    bool _CreatePlayerList(int team, int dir, bool skipOwn, bool testOnly);
    void _UpdatePlayerListCanSelect(bool lineUpMode);
    // Decide on a grid entry of member select; false for an error.
    bool DecideMember(int cell);
    // Removes a chosen member (chosen list); false for an empty cell.
    bool RemoveChosen(int cell);
    // The line-up check: true when the editor is needed.
    bool _task_TeamOrgCheck();
    // Decide on a free entry of the editor's list; false for an error.
    bool DecideEditor(int cell);
    // Empties every replaced line-up slot again.
    void ClearReplacements();
    // Starts the journey of course `k` with the chosen members and the edited line-up; the room
    // actors to reload. The points are paid when the pay window closes (ApplyPoints).
    int StartJourney(int k);
    void ApplyPoints();
    // Go in the pay window: the journey starts, the points are paid and the room actors are waited
    // for (with the loading notice when more than five reload).
    void PayGo(int k);
    bool LoadingShown() const { return (m_drawFlag & 8) != 0; }

    // A course button: its course's picture, state mark, cover and member count.
    class ButtonCB : public SpriteAnimationCallback {
    public:
        ClubroomMenuSyugyo* owner = nullptr;
        s32 button = 0, value = 0;
        u8 enabled = 0;
        int CallbackFunction(const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y, f32 alpha,
                             PRIM_SPR* prim) override;
    };
    // The course board's texts, stars and marks.
    static int CSSMCrsCallbackFunc(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                                   f32 alpha, PRIM_SPR* prim);
    // The member board's and the line-up window's grids, texts, summary and pay window.
    static int CSSMMbrCallbackFunc(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                                   f32 alpha, PRIM_SPR* prim);
    static int CSSMOrgCallbackFunc(void* user, const SSAL_PARTS* part, const SSAL_USER_DATA* ud, long x, long y,
                                   f32 alpha, PRIM_SPR* prim);
    // A player's face on its plate, centred at (cx, cy) of the wide screen; dimmed unless bright.
    void _DrawPlayerIcon(s32 player, int cx, int cy, int size, bool bright, int layer) const;
    // Which member board groups and line-up window groups the screen shows (bit g).
    static unsigned MemberGroups(int screen, bool editor, bool view);
    static unsigned LineUpGroups(int screen, bool editor);
    // Each button shows its course and stands at that course's place.
    void RefreshButtons();
    void wazaStep();
    // Horizontal page or team change in member select (dir -1 or +1).
    void TurnPage(int dir);

    // ---- work ----
    s16 m_ot[3] = {};
    static constexpr int kTextures = 26;
    CSSManager* m_crs = nullptr;
    CSSManager* m_mbr = nullptr;  // the member board
    CSSManager* m_org = nullptr;  // the line-up window
    ButtonCB m_button[kCourses];
    NSClubroomMenu::MenuCuts m_courseCut, m_faceCut, m_emblemCut;
    // the visit's pages; the first three are the titles of course select, member select and
    // line-up editing
    s32 m_tex[kTextures] = {};
    unsigned m_mbrShown = 0, m_orgShown = 0;
    u16 m_drawFlag = 0;
    s32 m_cursor = 0;  // course
    s32 m_payCursor = 0;
    s32 m_state[kCourses] = {}, m_restH[kCourses] = {}, m_restM[kCourses] = {}, m_sel[kCourses] = {};
    char m_courseLabel[kCourses][16] = {};
    char m_queue[kQueue][16] = {};
    s32 m_queueNum = 0, m_queuePos = 0, m_talked = -1;
    u8 m_registered = 0;
    // the player list
    s32 m_gridCursor = 0, m_team = 0, m_page = 0, m_pages = 1, m_teamSwitch = 1;
    u8 m_full = 0, m_viewMode = 0;
    s32 m_chosenCursor = 0;
    const PLAYER_DEF* m_entry[kList] = {};
    s32 m_entryId[kList] = {};
    s32 m_entrySel[kList] = {};
    s32 m_entryNum = 0;
    // the selection
    s32 m_chosen[kMembers] = {};
    s32 m_chosenNum = 0, m_required = 0;
    // the line-up edit
    s32 m_old[kMembers] = {}, m_new[kMembers] = {};
    s32 m_firstEmpty = -1, m_savedTeam = 0, m_savedPage = 0;
    s32 m_pointChange = 0;
    u8 m_reloadMany = 0, m_editor = 0;
    // the visit
    s32 m_screen = SCR_COURSE;
    u8 m_ended = 0, m_leave = 0;
    cPopup* m_popup = nullptr;
    s32 m_wait = 0;
    // the status window: the player shown, its phase (0 closed, 1 loading, 2 shown, 3 closing) and
    // face page
    s32 m_statusPlayer = 0, m_statusPhase = 0, m_statusFace = -1;
    // the bond chart of the chosen members: 0 closed, 1 loading, 2 shown
    s32 m_kizunaPhase = 0;
    // Opens the status window for a player of a list (an empty cell is an error).
    bool OpenStatus(s32 player);

private:
    void setScreen(int s);
    void refreshCourses();
    void courseLoop();
    void memberLoop();
    void chosenLoop();
    void editorLoop();
    void payLoop();
    void viewLoop();
    // A question (message `text`, or `line` when given) with one or two choices.
    void openPopup(int text, int choices, int cursor, const char* line = nullptr);
    void talk();
    void statusStep();
    void kizunaStep();
    void showBoards();
    int page(int label) const;
};

namespace NSClubroomMenu {
ClubroomMenuSyugyo& SyugyoPart();
}
