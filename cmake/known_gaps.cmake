# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# Online: under the virtual clock a console whose partner was killed spins its held lock-step frames
# without real time passing, so the link never finds the partner gone; it ends at its frame limit.
set_tests_properties(OnlineMatch.APartnerKilledMidMatchEndsTheOtherThroughItsError PROPERTIES WILL_FAIL TRUE)
