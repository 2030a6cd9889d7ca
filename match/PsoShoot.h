// Penalty shoot-out: the rules of one penalty (where the shot goes, whether it is controlled and
// whether the keeper keeps it) that the match's penalty kick uses too.
#pragma once

// Whether a penalty shot is controlled (placeholder until the shoot-out is built: always).
bool PsoShoot_ChkShootControl(int strong, int bonus);
// Whether a keeper who guessed right keeps the shot (placeholder until the shoot-out is built:
// always).
bool PsoShoot_ChkShootSaving(int strong, int a, int b);
// The target point (x across the goal, y along the pitch toward -y, z height) of a penalty shot
// for column and row 0..2; the caller turns y to the goal attacked (placeholder until the
// shoot-out is built: the centre of the goal mouth). Returns the last random height offset.
float PsoShoot_GetShootTarget(int column, int row, bool controlled, float* out);
