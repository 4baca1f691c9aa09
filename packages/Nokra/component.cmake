# The pool allocator walks its lists through memory that the sanitizer
# build keeps poisoned, so it is built without the address checks.
if(TW_ASAN OR TW_FUZZ)
  set_source_files_properties(${TW_COMPONENT_DIR}/bMemory.cpp PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address")
endif()
