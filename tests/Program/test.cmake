# The suite runs the built program; one more test runs it on the sample disc.
if(TARGET torqueway)
  add_dependencies(${TW_TARGET} torqueway)
  add_test(NAME ProgramOnSampleDisc COMMAND torqueway --headless --frames 60)
  set_tests_properties(ProgramOnSampleDisc PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR")
endif()
