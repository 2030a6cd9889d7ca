// The users' pointer cursors: free-moving hand cursors for up to four users at once.
#pragma once

// Whether the pointer module runs.
bool MenuCsrPointer_IsExec();
// Disables every user's cursor (input ignored, hidden), keeping what a recover restores.
void MenuCsrPointer_DisableAllUser();
// Restores every user's cursor as it was before the disable.
void MenuCsrPointer_RecoverAllUser();
