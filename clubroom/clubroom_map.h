// The club room's map: the 3D scene of the club room, the old club room or the riverbed, and the
// named marker nodes the rest of the room is placed by; its seasonal effects, the special
// training's camera animations and the riverbed's extra object.
#pragma once
#include "clubroom/clubroom_effect.h"
#include "clubroom/clubroom_item.h"
#include "platform/types.h"

namespace nw4r { namespace g3d { class AnmScn; } }

class ClubroomMap {
public:
    enum NODE_TYPE { NODE_POS, NODE_ITEM, NODE_SPITEM, NODE_TROPHY, NODE_CAM_EYE, NODE_CAM_TARGET, NODE_SPEFFECT,
                     NODE_SOUND, NODE_TYPES };
    static constexpr int EFFECTS = 10, ANM_KINDS = 5, CAM_ANMS = 9;
    struct Node {
        char name[32];  // empty: not in the map
        f32 x, y, z;    // game frame
        f32 facing;     // degrees
    };
    static constexpr int s_nodeCap[NODE_TYPES] = {100, 21, 8, 9, 12, 12, 2, 5};
    static const char* const s_camera_anime_filenames[CAM_ANMS];

    void initialize();
    void regist(int mapType, int roomType, int season);
    void generate();
    void execute();
    void releaseMap();
    Node* getObjectNode(int type, int i);
    const Node* getEffectNode(int k) const { return &m_effectNode[k]; }
    void setPause(bool on);
    void setDraw(bool on);
    void setAnmUpdateRate(int target, int kind, float rate);
    void setAnmFrame(int target, int kind, float frame);
    float getAnmFrame(int target, int kind);
    nw4r::g3d::AnmScn* getTrainingCamAnmScnRes(int type) const;

    int getMapId() const { return m_mapId; }
    ClubroomEffect& effect(int k) { return m_effect[k]; }
    ClubroomItem& object() { return m_object; }
    // Map id and load-cache block of a place (the table of the regist).
    static void mapOf(int mapType, int roomType, int season, int* id, u32* block);
    // The map's effect id at effect node k (-1 none).
    static int effectIdOf(int mapType, int season, int k);
    // A marker's game-frame place from its translation and turn in the 3D library's frame.
    static void nodePlace(const float t[3], float yawDeg, Node* out);

private:
    void _release();
    void readNode(int type, int i, const char* model, const char* name);

    s32 m_mapId = -1;
    ClubroomItem m_object;
    s32 m_mapType = 0, m_roomType = 0, m_season = 0;
    Node m_pos[100], m_item[21], m_spItem[8], m_trophy[9], m_camEye[12], m_camTarget[12];
    Node m_effectNode[EFFECTS], m_spEffect[2], m_sound[5];
    u8 m_paused = 0;
    ClubroomEffect m_effect[EFFECTS];
    f32 m_rate[ANM_KINDS] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    nw4r::g3d::AnmScn* m_camAnm[CAM_ANMS] = {};
};
