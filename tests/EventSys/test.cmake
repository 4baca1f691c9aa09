add_dependencies(${TW_TARGET} tw_events_generated)

# The generator refuses a table that lost an event or mislabels one.
set(_bad ${CMAKE_BINARY_DIR}/eventgen-check)
file(MAKE_DIRECTORY ${_bad})
file(STRINGS ${CMAKE_SOURCE_DIR}/Indep/Src/generated/Events/EventDefs.tbl _lines)
list(FILTER _lines EXCLUDE REGEX "^E E911Call ")
string(REPLACE ";" "\n" _text "${_lines}")
file(WRITE ${_bad}/missing.tbl "${_text}\n")
add_test(NAME EventGenRefusesMissingEvent
  COMMAND tw_eventgen ${_bad}/missing.tbl ${_bad}/none ${_bad}/out ${_bad}/stamp)
set_tests_properties(EventGenRefusesMissingEvent PROPERTIES LABELS EventSys WILL_FAIL TRUE)
file(WRITE ${_bad}/props.tbl "E EShowRaceCountdown 0 0 16\nF fisHidden UInt32 a\n")
add_test(NAME EventGenRefusesBadProperties
  COMMAND tw_eventgen ${_bad}/props.tbl ${_bad}/none ${_bad}/out ${_bad}/stamp)
set_tests_properties(EventGenRefusesBadProperties PROPERTIES LABELS EventSys WILL_FAIL TRUE)
