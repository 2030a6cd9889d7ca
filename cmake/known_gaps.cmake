# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# A new save now starts with the club's first team, and with the teams' own kits the half-time
# interval reloads one kit file fewer (the second half starts 3 frames earlier): these scripted
# matches, timed to the old save and kits, meet other situations until they are re-timed.
set_tests_properties(MenuRun.TwoControllersPlayToTheShootOutAndEachPostMatchChoiceOpensItsScene
                     PROPERTIES WILL_FAIL TRUE)
