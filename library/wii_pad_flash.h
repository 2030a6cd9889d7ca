// Wii Remote memory pump.
#pragma once

void WPFlash_Init();
void WPFlash_Exec();
bool WPFlash_IsWriteAccess();
