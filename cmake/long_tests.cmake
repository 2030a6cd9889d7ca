# Read by ctest after the discovered tests: time-outs for the runs that outgrow the usual 300 s.
# Six scripted roads from power-on played one after the other, each shaped by what the one before
# showed: 4 to 5 minutes under the sanitizers beside a busy build (40 s alone in the normal tree).
set_tests_properties(MenuRun.GoalReplaysLeftAloneRunToTheirEndAndGiveTheMatchBack PROPERTIES TIMEOUT 900)
