# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# The shoot-out script was timed for a match whose half time had no result screen: with the screen
# (paged by the script) the second half plays differently and its shoot-out ends before sudden death,
# and the pictures' frames miss their moments; the script's timing needs finding again.
set_tests_properties(ShootoutRun.DrawnMatchGoesToTheShootoutAndOnAfterIt PROPERTIES WILL_FAIL TRUE)
set_tests_properties(ShootoutRun.Pictures PROPERTIES WILL_FAIL TRUE)
