// What the framework calls of the games' camera hooks: least forms until those games are built.
#include "training/tkSubCls.h"

// The games' camera hooks (least forms: no change).
bool tr004_camera_ext() { return false; }
bool tr009_camera_ext() { return false; }
