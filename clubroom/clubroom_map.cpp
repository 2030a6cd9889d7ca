// The club room's map.
#include "clubroom/clubroom_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file_res.h"
#include "app/mchg.h"
#include "app/work.h"
#include "chara/pchr.h"
#include "chara/pchr_map.h"
#include "library/klv_calc.h"
#include "library/klv_file.h"
#include "library/wii_memory.h"
#include "platform/nw4r/g3d/g3d.h"

using namespace nw4r::g3d;

// Turns a choice of place, room and season into a loaded map, then reads the map's named markers
// into game-frame nodes from which its own effects are placed. initialize comes first, regist
// queues the resources, generate builds everything from them, execute runs each frame, and
// releaseMap tears down and returns to the initial state. m_mapId tells the teardown whether a map
// is registered. m_rate and m_paused are shared by setPause and setAnmUpdateRate, so that a pause
// can be undone at the right speed.
const char* const ClubroomMap::s_camera_anime_filenames[CAM_ANMS] = {
    "cam_caravan", "cam_tirePunch", "cam_directKick", "cam_tireDash", "cam_gomBelt",
    "cam_shootBlock", "cam_sandBoard", "cam_dunvesk", "cam_cyclone"};

namespace {

constexpr int kRiverbedMap = 30, kRiverbedObject = 3922;
constexpr u32 kRiverbedBlock = 0x50108;
// The map's animation kinds in the item order (skeleton, colour, texture transform, pattern,
// visibility) to the map model's slots.
constexpr int kMapAnmSlot[ClubroomMap::ANM_KINDS] = {0, 2, 1, 3, 4};

// Null when no map is displayed, the kind is out of range or the handle lies outside 0 to 4095, so
// callers need only one test. Kind 1 reads slot 2.
AnmObj* map_anm(int kind) {
    if (map_wk.disp == nullptr || kind < 0 || kind >= ClubroomMap::ANM_KINDS) return nullptr;
    const s32 h = map_wk.anm[kMapAnmSlot[kind]];
    return h >= 0 && h < 4096 ? static_cast<AnmObj*>(app_wk.resobj[h].obj) : nullptr;
}

ResFile map_file() {
    return ResFile(map_wk.disp != nullptr ? static_cast<ResFileData*>(map_wk.disp->resfile) : nullptr);
}

}  // namespace

// A non-zero mapType overrides room and season. With mapType 0 and season 2, room 1 gives map 24
// and block 0x50102, and other rooms give map 28 and block 0x50106. Seasons must stay within 0 to
// 3, or the two runs of ids overlap.
void ClubroomMap::mapOf(int mapType, int roomType, int season, int* id, u32* block) {
    if (mapType != 0) {
        *id = kRiverbedMap;
        *block = kRiverbedBlock;
    } else if (roomType == 1) {
        *id = 22 + season;
        *block = 0x50100u + u32(season);
    } else {
        *id = 26 + season;
        *block = 0x50104u + u32(season);
    }
}

// Nodes 0 to 4 share the season's own number, and later nodes use the second table: season 2 gives
// 2 at node 4 but 5 at node 5.
int ClubroomMap::effectIdOf(int mapType, int season, int k) {
    if (mapType != 0) return k == 1 ? 7 : -1;
    if (k < 5) return season;
    static const int second[4] = {4, -1, 5, 6};
    return second[season & 3];
}

void ClubroomMap::nodePlace(const float t[3], float yawDeg, Node* out) {
    // R (a quarter turn about the library's upright axis) times the node's translation, then the
    // library's z, x and y as the game's x, y and z
    Mtx r, tr, m;
    PSMTXRotRad(r, 'y', float(M_PI) / 2.0f);
    PSMTXTrans(tr, t[0], t[1], t[2]);
    PSMTXConcat(r, tr, m);
    // A translation of (1, 2, 3) becomes about (3, 2, -1) after the turn, and so x -1, y 3, z 2
    // here.
    out->x = m[2][3];
    out->y = m[0][3];
    out->z = m[1][3];
    // The facing takes the same quarter turn as the position and is not wrapped, so 300 becomes
    // 390.
    out->facing = yawDeg + 90.0f;
}

void ClubroomMap::initialize() {
    m_mapId = -1;
    m_mapType = m_roomType = m_season = 0;
    m_object.initialize(nullptr);
    for (int t = 0; t < NODE_TYPES; t++)
        for (int i = 0; i < s_nodeCap[t]; i++) *getObjectNode(t, i) = Node{};
    for (Node& n : m_effectNode) n = Node{};
    for (ClubroomEffect& e : m_effect) e.initialize();
    for (f32& r : m_rate) r = 1.0f;
    // Pointers are dropped here without being destroyed, which is why releaseMap calls _release
    // before initialize.
    for (AnmScn*& a : m_camAnm) a = nullptr;
    m_paused = 0;
}

void ClubroomMap::regist(int mapType, int roomType, int season) {
    m_mapType = mapType;
    m_roomType = roomType;
    m_season = season;
    u32 block = 0;
    mapOf(mapType, roomType, season, &m_mapId, &block);
    // Both registrations have to fall between the open and the close to belong to this block.
    klvMcbOpen(block);
    MAPRegist(m_mapId, true);
    if (mapType != 0) m_object.regist(kRiverbedObject);
    klvMcbClose();
}

// The index is not checked: it must be below s_nodeCap for the type.
ClubroomMap::Node* ClubroomMap::getObjectNode(int type, int i) {
    switch (type) {
    case NODE_POS: return &m_pos[i];
    case NODE_ITEM: return &m_item[i];
    case NODE_SPITEM: return &m_spItem[i];
    case NODE_TROPHY: return &m_trophy[i];
    case NODE_CAM_EYE: return &m_camEye[i];
    case NODE_CAM_TARGET: return &m_camTarget[i];
    case NODE_SPEFFECT: return &m_spEffect[i];
    case NODE_SOUND: return &m_sound[i];
    default: return nullptr;
    }
}

// A negative type selects the effect nodes, which have no NODE_TYPE. The node is cleared first and
// named last, so a missing model or marker leaves an empty name.
void ClubroomMap::readNode(int type, int i, const char* model, const char* name) {
    Node* out = type >= 0 ? getObjectNode(type, i) : &m_effectNode[i];
    *out = Node{};
    ResFile f = map_file();
    ResMdl mdl = f.GetResMdl(model);
    if (!mdl.IsValid()) return;
    ResNode n = mdl.GetResNode(name);
    if (!n.IsValid()) return;
    Vec t;
    n.GetTranslate(&t);
    Quaternion q;
    n.GetRotate(&q);
    const float tv[3] = {t.x, t.y, t.z};
    // Twice the angle of y against w is the full turn when the node turns about the upright axis
    // alone: y and w both 0.707 give 45, doubled to 90 degrees.
    nodePlace(tv, 2.0f * std::atan2(q.y, q.w) * 180.0f / float(M_PI), out);
    std::snprintf(out->name, sizeof out->name, "%s", name);
}

void ClubroomMap::generate() {
    // 1.
    MAPCreate(m_mapId, false);
    // Markers, effects, cameras and the extra object all depend on the displayed map, so none is
    // made without it.
    if (map_wk.disp == nullptr) return;
    // 3. the markers by group
    char name[32];
    // Each call overwrites the one shared buffer, which is enough because readNode copies the
    // name. Index 7 with "Pos_" gives "Pos_007".
    auto numbered = [&](const char* prefix, int i) {
        std::snprintf(name, sizeof name, "%s%d%d%d", prefix, (i / 100) % 10, (i / 10) % 10, i % 10);
        return name;
    };
    for (int i = 0; i < 100; i++) readNode(NODE_POS, i, "RM_pos", numbered("Pos_", i));
    for (int i = 0; i < 21; i++) readNode(NODE_ITEM, i, "RM_pos_Item", numbered("Pos_Item_", i));
    static const char* const special[7] = {"Pos_Item_calendar", "Pos_Item_ibox", "Pos_Item_uni", "Pos_Item_emb",
                                           "Pos_Item_kanban", "Pos_Item_pc", "Pos_Item_food"};
    for (int i = 0; i < 7; i++) readNode(NODE_SPITEM, i, "RM_pos_Item", special[i]);
    // The marker is drawn at random, so this item's place can differ from one generate to the
    // next.
    std::snprintf(name, sizeof name, "%s%d%d", "Pos_Item_tobrin", 0, klvRndi(0, 2));
    readNode(NODE_SPITEM, 7, "RM_pos_Item", name);
    for (int i = 0; i < 9; i++) readNode(NODE_TROPHY, i, "RM_pos_Item", numbered("Pos_Trophy_", i));
    for (int i = 0; i < 12; i++) readNode(NODE_CAM_EYE, i, "RM_pos_Cam", numbered("Pos_Cam_", i));
    for (int i = 0; i < 12; i++) readNode(NODE_CAM_TARGET, i, "RM_pos_Cam", numbered("Pos_Target_", i));
    for (int k = 0; k < EFFECTS; k++) readNode(-1, k, "RM_pos_Eff", numbered("Pos_effect_", k));
    readNode(NODE_SPEFFECT, 0, "RM_pos_Eff", "Pos_effect_emb");
    readNode(NODE_SPEFFECT, 1, "RM_pos_Eff", "Pos_effect_food");
    for (int i = 0; i < 5; i++) readNode(NODE_SOUND, i, "RM_pos_Sound", numbered("Pos_Sound_", i));
    // 4. the map's effects
    for (int k = 0; k < EFFECTS; k++) {
        const Node& n = m_effectNode[k];
        // A marker that was not found has no place to put an effect.
        if (n.name[0] == '\0') continue;
        const colli::_Vec3D at{n.x, n.y, n.z};
        m_effect[k].generate(effectIdOf(m_mapType, m_season, k), false, nullptr, &at, n.facing);
    }
    // 6.
    for (int k = 0; k < ANM_KINDS; k++)
        if (AnmObj* o = map_anm(k)) m_rate[k] = o->GetUpdateRate();
    // 7. the special training's cameras
    ResFile f = map_file();
    if (f.GetResAnmScnNumEntries() > 0)
        for (int i = 0; i < CAM_ANMS; i++) {
            ResAnmScn r = f.GetResAnmScn(s_camera_anime_filenames[i]);
            // A camera animation the map lacks leaves its slot null, and the others keep their
            // index.
            if (!r.IsValid()) continue;
            u32 size = 0;
            AnmScnRes* a = AnmScnRes::Construct(klvGetAllocator(0), &size, r);
            if (a == nullptr) continue;
            a->SetFrame(0.0f);
            a->SetUpdateRate(1.0f);
            a->SetPlayPolicy(PlayPolicy_Onetime);
            m_camAnm[i] = a;
        }
    // 8.
    m_object.generate(false);
    // regist loads the object for the riverbed only. Origin and 90 degrees are what nodePlace
    // gives an unturned marker at the origin.
    if (_PWORK* pw = m_object.getWork()) {
        m_object.setPos(0.0f, 0.0f, 0.0f);
        m_object.setDirection(90.0f);
        if (pw->disp != nullptr) pw->disp->flag |= 0x8000;
    }
}

void ClubroomMap::execute() {
    m_object.update();
    for (ClubroomEffect& e : m_effect) e.update();
}

// Destroys the camera animations generate constructed and clears each slot, so a second call
// destroys none twice.
void ClubroomMap::_release() {
    m_object.release();
    for (ClubroomEffect& e : m_effect) e.release();
    for (AnmScn*& a : m_camAnm) {
        if (a != nullptr) a->Destroy();
        a = nullptr;
    }
}

void ClubroomMap::releaseMap() {
    // The id is -1 until regist and again after initialize, so a repeated call skips the map
    // teardown.
    if (m_mapId >= 0) {
        MAPDestroy();
        MAPRelease(m_mapId);
    }
    _release();
    initialize();
}

void ClubroomMap::setPause(bool on) {
    for (ClubroomEffect& e : m_effect) e.setPause(on);
    // Resuming restores m_rate, not the animation's current rate, which is 0 by then. Pausing
    // twice therefore loses nothing.
    for (int k = 0; k < ANM_KINDS; k++)
        if (AnmObj* o = map_anm(k)) o->SetUpdateRate(on ? 0.0f : m_rate[k]);
    m_object.setPause(on);
    m_paused = on ? 1 : 0;
}

void ClubroomMap::setDraw(bool on) {
    // The flag has the opposite sense: drawing on clears it.
    if (on) app_wk.flag &= ~u32(APPF_FREEZE_GRP);
    else app_wk.flag |= APPF_FREEZE_GRP;
}

// Target 0 is the map, 1 the object, and other values both. A rate set during a pause is stored
// and takes effect when setPause(false) runs.
void ClubroomMap::setAnmUpdateRate(int target, int kind, float rate) {
    if (target != 0) m_object.setAnmUpdateRate(kind, rate);
    if (target == 1) return;
    if (AnmObj* o = map_anm(kind)) {
        m_rate[kind] = rate;
        o->SetUpdateRate(m_paused ? 0.0f : rate);
    }
}

void ClubroomMap::setAnmFrame(int target, int kind, float frame) {
    if (target != 0) m_object.setAnmFrame(kind, frame);
    if (target == 1) return;
    if (AnmObj* o = map_anm(kind)) o->SetFrame(frame);
}

// Only one value can be returned, so any target but 1 reads the map, including those that set
// both.
float ClubroomMap::getAnmFrame(int target, int kind) {
    if (target == 1) return m_object.getAnmFrame(kind);
    const AnmObj* o = map_anm(kind);
    return o != nullptr ? o->GetFrame() : 0.0f;
}

// Null also means the map had no such animation. The map keeps ownership, and the pointer is dead
// after releaseMap.
AnmScn* ClubroomMap::getTrainingCamAnmScnRes(int type) const { return type >= 0 && type < CAM_ANMS ? m_camAnm[type] : nullptr; }
