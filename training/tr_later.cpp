// What the framework calls of the games' camera hooks: least forms until those games are built.
#include "training/tkSubCls.h"

// The games' camera hooks (least forms: no change).
bool tr003_camera_ext() { return false; }
bool tr004_camera_ext() { return false; }
bool tr009_camera_ext() { return false; }
void tr001_camera_ext() {}
