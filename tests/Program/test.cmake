# The suite runs the built program; one more test runs it on the sample disc.
if(TARGET torqueway)
  add_dependencies(${TW_TARGET} torqueway sample_disc carperf)
  add_test(NAME ProgramOnSampleDisc COMMAND torqueway --headless --frames 60)
  set_tests_properties(ProgramOnSampleDisc PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR")
endif()
if(TARGET torqueway)
  # The race's region bundle carries the sample cars' and two props' collision bounds.
  add_test(NAME ProgramOnSampleDiscLoadsBounds
    COMMAND torqueway --headless --frames 30 --log-chunks --SkipFE 1 --SkipFETrackNumber 6000)
  set_tests_properties(ProgramOnSampleDiscLoadsBounds PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "Bounds: loaded 4 collections"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR|Bounds: bounds chunk")
endif()
