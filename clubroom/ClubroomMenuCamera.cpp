// Stub until the club room menus are built: the menu camera of the coach and manager views, which
// the tutorial's lecture room borrows. This least form puts the camera where a lecturer standing at
// the left of the picture is seen whole.
#include "clubroom/clubroom.h"
#include "library/klv_calc.h"
#include "library/klv_work.h"

void ClubroomMenu::setMenuCameraParm_ManagerKantoku(float distance) {
    klvwk.cam_eye[0] = 0.0f;
    klvwk.cam_eye[1] = distance;
    klvwk.cam_eye[2] = 1.0f;
    klvwk.cam_yaw = -1.5707964f;  // looking along -y, at the lecturer's face
    klvwk.cam_pitch = 0.0f;
    klvwk.cam_dist = distance;
    klvwk.cam_fov = 40;
    klvCamCalTrg();
}
