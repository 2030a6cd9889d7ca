// One placed object of the club room (a room item, the calendar, item box, uniform rack, emblem,
// signboard, computer, food, tobrin, a trophy, a held item or the riverbed's object): its model, up
// to four animations of each of five kinds, pause, visibility, one effect and a screen hit test;
// and the lookups of which model each object uses for the room type, season and events.
#pragma once
#include "clubroom/clubroom_effect.h"
#include "colli/Vec2D.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

struct _PWORK;
class ClubroomManager;
namespace nw4r { namespace g3d { class AnmObj; } }

class ClubroomItem {
public:
    enum { ANM_CHR, ANM_CLR, ANM_SRT, ANM_PAT, ANM_VIS, ANM_KINDS };
    static constexpr int ANM_ENTRIES = 4;
    static constexpr int ROOM_ITEMS = 21, TROPHIES = 9, JOINT_ITEMS = 35, FOOD_TYPES = 9;

    void initialize(ClubroomManager* manager);
    void reset();
    bool regist(int model);
    void generate(bool shadow);
    void update();
    void release();
    bool isGenerate() const;
    float getPosX() const;
    float getPosY() const;
    float getPosZ() const;
    void setPos(float x, float y, float z);
    void initializePosition();
    void setDirection(float degrees);
    void setDirection(float x, float y, float z);
    float getDirection() const;
    void setForceNoDraw(bool on);
    void setDraw(bool on);
    void setPause(bool on);
    nw4r::g3d::AnmObj* getAnmObj(int kind) const;
    void setAnm(int kind, int entry, float rate, float frame);
    void setAnm(int kind, int entry, float frame);
    void setAnmUpdateRate(int kind, float rate);
    void setAnmFrame(int kind, float frame);
    float getAnmFrame(int kind) const;
    int getAnmFrameMax(int kind) const { return m_anm[kind].frames; }
    bool isAnmEnd(int kind) const;
    void get2DPos(colli::_Vec2D* out, const colli::_Vec3D* offset) const;
    float chkHit2D(const colli::_Vec2D* point, float dx, float dz, float w, float h) const;

    int getModel() const { return m_model; }
    _PWORK* getWork() const { return m_pw; }
    int getPlaying(int kind) const { return m_anm[kind].playing; }
    int getHandle(int kind, int entry) const { return m_anm[kind].handle[entry]; }
    bool isPaused() const { return m_paused != 0; }
    bool isForceNoDraw() const { return m_forceNoDraw != 0; }
    ClubroomEffect& effect() { return m_effect; }

    static int getJointItemKind(int kind);
    static int getItemKind(int m, int roomType, int season, int slot, bool event);
    static int getItemEffKind(int m, int roomType, int season, int slot, bool event);
    static int getCalendarKind(int m, int season);
    static int getIBoxKind(int m);
    static int getUniformKind(int m);
    static int getEmblemKind(int m);
    static int getSignboardKind(int m);
    static int getNotePCKind(int m);
    static int getTobrinKind(int m);
    static int getTrophyKind(int m, int trophyClass, int trophy);
    static int getFoodType(int m, int roomType, int season, bool withFood);
    static int getFoodKind(int type);
    static int getFoodEffKind(int type);
    static const char* getFoodName(int type);

private:
    struct AnmSlot {
        s32 handle[ANM_ENTRIES];
        s32 playing;
        f32 rate;
        s32 frames;
        u8 loop;
    };
    ClubroomManager* m_manager = nullptr;
    s32 m_model = -1;
    _PWORK* m_pw = nullptr;
    u8 m_paused = 0, m_shadow = 0;
    AnmSlot m_anm[ANM_KINDS]{};
    struct AnmInfo {
        s32 frames;
        bool loop;
    } m_info[ANM_KINDS][ANM_ENTRIES]{};
    ClubroomEffect m_effect;
    u8 m_forceNoDraw = 0;
};
