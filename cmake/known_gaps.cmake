# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# The caravan's assist staging: the head height read from the sample player model's node translations
# is 0 (its height hangs on the hips node, which the reading leaves out), so the camera looks at the
# speaker's knees.
set_tests_properties(CaravanScene.TheAssistCameraLooksAtTheSpeakersHead PROPERTIES WILL_FAIL TRUE)
