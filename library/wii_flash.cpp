// Flash-memory job machine.
#include "library/wii_flash.h"

// Placeholder until the job machine exists: no job is ever pending.
void Flash_Init() {}
bool Flash_Exec() { return false; }
// Placeholder job state until the job machine exists: stays idle unless a test sets it.
int FlashAction = 0;
bool Flash_IsAccess() { return FlashAction == 1 || FlashAction == 2; }
