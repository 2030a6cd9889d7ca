// The users' pointer cursors.
#include "ui/MenuCsrPointer.h"

// Stubs: the pointer module is not built yet, so it never runs.
bool MenuCsrPointer_IsExec() { return false; }
void MenuCsrPointer_DisableAllUser() {}
void MenuCsrPointer_RecoverAllUser() {}
