# Read by ctest after the discovered tests: time-outs for the runs that outgrow the usual 300 s.
# Six scripted roads from power-on played one after the other, each shaped by what the one before
# showed (the first five up to the replay they learn about): over 2 minutes under the sanitizers
# beside a busy build (about 25 s alone in the normal tree).
set_tests_properties(MenuRun.GoalReplaysLeftAloneRunToTheirEndAndGiveTheMatchBack PROPERTIES TIMEOUT 900)
