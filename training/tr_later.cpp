// What the framework calls of the pause menu, the HUD displays and opening, the results and the
// games' camera hooks: least forms until those are built.
#include "menu/MenuTrainingTutorial.h"
#include "training/tkSubCls.h"

// The HUD displays and the opening (least forms: no HUD resources, no player windows, no scene).
void tkSubCls::ui_dataset() {}
void tkSubCls::draw_plwind(int, int, int, int, int) {}
void tkSubCls::tkSceneAnmExec() {}

// The games' camera hooks (least forms: no change).
bool tr003_camera_ext() { return false; }
bool tr004_camera_ext() { return false; }
bool tr007_camera_ext() { return false; }
bool tr009_camera_ext() { return false; }
void tr001_camera_ext() {}
