// Wii Remote memory pump.
#include "library/wii_pad_flash.h"

// Placeholder until the pump exists: nothing to write.
void WPFlash_Init() {}
void WPFlash_Exec() {}
// Placeholder until the pump exists: no write is ever running.
bool WPFlash_IsWriteAccess() { return false; }
