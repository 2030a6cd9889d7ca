// Flash-memory job machine.
#pragma once

void Flash_Init();
bool Flash_Exec();
// True while a job is requested or running (FlashAction 1 or 2).
bool Flash_IsAccess();
// Job state: 0 idle, 1 running, 2 requested, 3 unusable.
extern int FlashAction;
