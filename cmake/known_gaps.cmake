# Read by ctest after the discovered tests: each known gap is a check that fails until it is mended.
# Computer-only matches: no sample value sends the ball over a touch line or a defender's goal line.
set_tests_properties(MatchRun.EightSeedsGoOverTheTouchLinesAndTheDefendersGoalLine PROPERTIES WILL_FAIL TRUE)
# Club room: the member change opened on entry 1 does not leave for the organisation menu on the
# setting button.
set_tests_properties(ClubTeamSetting.EntryOneSettingButtonLeavesForTheOrganisationMenu PROPERTIES WILL_FAIL TRUE)
