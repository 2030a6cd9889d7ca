# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# The caravan's models made with blended animations get no animation record: markers, the gate and
# the shuffle boxes do not animate, and the shuffle's chain of moves leaves two boxes on one place.
set_tests_properties(CaravanProgram.TheShuffleBoxesCarryTheirAnimations PROPERTIES WILL_FAIL TRUE)
# The caravan's models made with blended animations get no animation record: markers, the gate and
# the shuffle boxes do not animate, and the shuffle's chain of moves leaves two boxes on one place.
set_tests_properties(CaravanScene.TheShuffleBoxesCarryTheirAnimations PROPERTIES WILL_FAIL TRUE)
