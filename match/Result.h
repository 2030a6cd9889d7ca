// Results, replay and penalty shoot-out services the application core calls.
#pragma once

void Result_Init();
void Result_ReInit();
void Replay_Exec();
void Replay_SamplingBallInfo();
void mpprg_pltyshootout(int step);
