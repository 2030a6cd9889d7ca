# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# Scripted users on seeds 100-107: since special-move scenes last as their tracks say, the eight
# matches bring throw-ins, corners and goal kicks but no free kick.
set_tests_properties(MatchRun.ScriptedUsersBringEveryRestartAndSlowMotion PROPERTIES WILL_FAIL TRUE)
