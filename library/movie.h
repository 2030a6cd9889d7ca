// Movie playback: the query of the HOME button permission.
#pragma once

bool Movie_IsPlay();
void Movie_Pause();
int Movie_Stop();
