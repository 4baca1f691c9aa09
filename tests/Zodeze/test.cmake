add_dependencies(${TW_TARGET} tw_events_generated tw_messages_generated tw_queries_generated)
set(_rt ${CMAKE_BINARY_DIR}/generated/Generated/Messages/MessageRoundTrip.cpp)
set_source_files_properties(${_rt} PROPERTIES GENERATED TRUE)
target_sources(${TW_TARGET} PRIVATE ${_rt})

# The generator refuses a list whose stated sizes disagree with the fields.
set(_bad ${CMAKE_BINARY_DIR}/msggen-check)
file(MAKE_DIRECTORY ${_bad})
file(WRITE ${_bad}/size.tbl "T 0x1FEBE3FE int\nM MNotifyEscaped exported 24\nF fReason int\n")
file(WRITE ${_bad}/tail.tbl "M MGamePlayMoment internal 72\nF fPosition UMath::Vector4\nF fVector UMath::Vector4\nF fVelocity UMath::Vector4\nF fWorldID WUID\nF fAttribKey Key\n")
file(WRITE ${_bad}/typeid.tbl "M MNotifyEscaped exported 20\nF fReason int\n")
foreach(_case size tail typeid)
  add_test(NAME MsgGenRefuses_${_case}
    COMMAND tw_msggen messages ${_bad}/${_case}.tbl ${_bad}/out ${_bad}/stamp)
  set_tests_properties(MsgGenRefuses_${_case} PROPERTIES LABELS Zodeze WILL_FAIL TRUE)
endforeach()
# The same command takes a sound list, so the refusals above are about content.
file(WRITE ${_bad}/good.tbl "T 0x1FEBE3FE int\nM MNotifyEscaped exported 20\nF fReason int\n")
add_test(NAME MsgGenAccepts_good COMMAND tw_msggen messages ${_bad}/good.tbl ${_bad}/out ${_bad}/stamp)
set_tests_properties(MsgGenAccepts_good PROPERTIES LABELS Zodeze)
