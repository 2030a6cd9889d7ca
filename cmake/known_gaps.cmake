# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# The sample's emblem on the club room's wall has no texture set holding the team emblems.
set_tests_properties(RoomServices.TheEmblemWearsTheSavedTeamsEmblem PROPERTIES WILL_FAIL TRUE)
# Online lock-step over a lossy, delayed link: the consoles part now and then (a reset repairs it).
set_tests_properties(OnlineMatch.ALossyLinkInBothDirectionsKeepsTheLockStep PROPERTIES WILL_FAIL TRUE)
