// The club room's camera: a pitched free camera that pans over the floor within the map's limits
// and eases between three zoom levels, fixed views handed in by menus, and a one-second opening
// move; written into the library camera each frame, blended from the previous one.
#pragma once
#include "colli/Vec2D.h"
#include "colli/Vec3D.h"
#include "platform/types.h"

class ClubroomCamera {
public:
    enum CameraMode { MODE_NONE = -1, MODE_CURSOR = 0, MODE_PAD = 1, MODE_FIX = 2, MODE_FIX2 = 3, MODE_FIRST = 4 };

    void initialize();
    void reset();
    // Mode 0 reads `target` as the cursor's movement (x, y); modes 2-4 read both as points.
    void update(colli::_Vec3D* eye, colli::_Vec3D* target);
    void changeCameraMode(CameraMode mode);
    void changeMap(int map);
    void setZoomLevel(int level);
    void changeZoomLevel(int level);
    bool isCameraFirstMotionEnd() const;
    void setCameraAtMove(const colli::_Vec2D* pan);
    void pushAllData();
    void popAllData();

    int getMode() const { return m_mode; }
    int getZoomLevel() const { return m_zoom; }
    int getMap() const { return m_map; }
    f32 getZoomFollow() const { return m_zoomFollow; }
    f32 getModeTimer() const { return m_timer; }
    f32 getEase() const { return m_ease; }
    f32 getPitch() const { return m_pitch; }
    const colli::_Vec3D& getEye() const { return m_eye; }
    const colli::_Vec3D& getTarget() const { return m_target; }
    const colli::_Vec2D& getPan() const { return m_pan; }
    const colli::_Vec2D& getLag() const { return m_lag; }
    void setLag(const colli::_Vec2D& lag) { m_lag = lag; }
    void setBase(const colli::_Vec3D& b) { m_base = b; }
    void setPush(f32 v) { m_push = v; }
    void setHeightOffset(f32 v) { m_height = v; }
    void setTilt(f32 v) { m_tilt = v; }
    // The eye-to-target distance of the free camera this frame.
    f32 getDistance() const;

    static const f32 s_camXMoveMin[2], s_camXMoveMax[2], s_camYMoveMin[2], s_camYMoveMax[2];
    static const f32 s_camXMoveMinAdd[2][3], s_camXMoveMaxAdd[2][3], s_camYMoveMinAdd[2][3], s_camYMoveMaxAdd[2][3];
    static const f32 s_camZAsobiLength, s_camMoveAsobiLengthX, s_camMoveAsobiLengthY;
    static const f32 s_camZLengthBase[3], s_camZLengthAdd[3], s_camXDegreeBase[3], s_camXDegreeAdd[3];
    static const f32 s_viewAngle[3], s_camZoomMoveParm[3];

private:
    void calcNormalMode();
    void setViewDir();

    s32 m_mode = -1;
    colli::_Vec3D m_eye{}, m_target{};
    f32 m_unused = 0.0f;
    colli::_Vec3D m_base{};
    colli::_Vec3D m_dir{};
    colli::_Vec2D m_pan{}, m_lag{};
    f32 m_push = 0.0f, m_height = 0.0f;
    f32 m_ease = 0.0f;
    f32 m_pitch = 0.0f;
    f32 m_fov = 0.0f;
    s32 m_zoom = 1;
    f32 m_tilt = 0.0f;
    f32 m_timer = 0.0f;
    s32 m_map = 0;
    u8 m_mapChanged = 0;
    f32 m_zoomFollow = 1.0f;
};
