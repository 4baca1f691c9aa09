# Its whole-program runs are slow: spread them over the test jobs, in
# pieces small enough that the last to start ends soon after the others.
set(TW_SHARDS 16)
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
if(TARGET torqueway)
  # The race's bundles link the sample skeleton, the starter girl's and the
  # characters' and the track's animation banks.
  add_test(NAME ProgramOnSampleDiscLinksTheAnimationBanks
    COMMAND torqueway --headless --frames 30 --log-chunks --SkipFE 1)
  set_tests_properties(ProgramOnSampleDiscLinksTheAnimationBanks PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "LoaderQivGLSkeletons: \"Global.InGameA.bun\": skeleton \"ROOT\" linked, 7 bone\\(s\\)\nLoaderQivGLSkeletons: \"Global.InGameA.bun\": skeleton \"FGirl3Askl\" linked, 7 bone\\(s\\)\nLoaderQivGLAnimations: \"Global.InGameA.bun\": bank \"characters\" linked, [0-9]+ bytes, 4 animation\\(s\\).*LoaderQivGLAnimations: \"TRACKS.L6R_A.BUN\": bank \"L6R_A\" linked, [0-9]+ bytes, 1 animation"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR|refused")
endif()
if(TARGET torqueway)
  # The profile's car stable is built from the sample disc's cars, presets
  # and preset skins (a car of each, after the bonus cars, in the order of
  # the frontend collections).
  add_test(NAME ProgramOnSampleDiscFillsTheCarStable COMMAND torqueway --headless --frames 30)
  set_tests_properties(ProgramOnSampleDiscFillsTheCarStable PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "Startup: data access layer.*Player profile: 16 car\\(s\\) in the stable: vantor \\(debug COBALTFPBLUE\\)[^\n]* vantor \\(preset vantor_drift\\)[^\n]* (kestrel \\(preset\\) vantor|vantor \\(preset\\) kestrel) \\(preset\\) vantor \\(stock\\) kestrel \\(stock\\).*GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR|MEMCARD")
  # Both save files list their records in order once the career's are made,
  # and the memory-card messages come from the sample disc's table.
  add_test(NAME ProgramOnSampleDiscListsTheSaveFilesRecords COMMAND torqueway --headless --frames 30)
  set_tests_properties(ProgramOnSampleDiscListsTheSaveFilesRecords PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "Save files: 12 profile record\\(s\\), 9 career record\\(s\\); 38 memory-card message text\\(s\\).*GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR|MEMCARD|Memory card:")
  # The career game makes the disc's race days and tiers once the gameplay vaults stream:
  # three of the disc and the six custom slots cloned from its template.
  add_test(NAME ProgramOnSampleDiscBuildsTheCareer COMMAND torqueway --headless --frames 30)
  set_tests_properties(ProgramOnSampleDiscBuildsTheCareer PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "Startup: career\nCareer: 11 race day\\(s\\), 4 tier\\(s\\).*GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR")
  # The direct race's transmission switch goes through the options to the profile the car reads.
  add_test(NAME ProgramOnSampleDiscSetsTheTransmissionThroughTheProfile
    COMMAND torqueway --headless --frames 60 --SkipFE 1 --SkipFETransmissionSetup 1)
  set_tests_properties(ProgramOnSampleDiscSetsTheTransmissionThroughTheProfile PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "QuickGame: player 1's transmission setting 1"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR")
endif()
if(TARGET torqueway)
  # The first language starts the memory-card library, which the front end's frames then drive.
  add_test(NAME ProgramOnSampleDiscStartsTheCardLibrary COMMAND torqueway --headless --frames 30)
  set_tests_properties(ProgramOnSampleDiscStartsTheCardLibrary PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "38 memory-card message text\\(s\\); card library started.*GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR|MEMCARD")
  # Memory cards switched off: the library is never started and no card is listed.
  add_test(NAME ProgramWithoutMemoryCardsAsksNoCard COMMAND torqueway --headless --frames 30 --IsMemcardEnabled 0)
  set_tests_properties(ProgramWithoutMemoryCardsAsksNoCard PROPERTIES LABELS Program TIMEOUT 120
    PASS_REGULAR_EXPRESSION "38 memory-card message text\\(s\\)\n.*GameFlow: GAMEFLOW_STATE_IN_FRONTEND"
    FAIL_REGULAR_EXPRESSION "torqueway: ERROR|card library started|listed by the card layer")
endif()
