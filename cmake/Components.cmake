# Every component folder becomes one static library, found from the tree:
# packages/*, Indep/Src/*, Indep/Libs/*, Indep/SrcSD/*, env/ovrin/*, Host,
# Psx2/src and Indep/SourceLists.
# A folder may hold a component.cmake that adds to its target (extra
# libraries, dependencies), and subfolders with a generate.cmake that add
# generated sources; the target's name is in TW_TARGET there.
# Executables link all component libraries whole (see tw_link_all), so
# components need not declare their dependencies on each other.

set(TW_TOOLS_LIB tw_tools_lib)
# A test suite's time limit; the sanitizer build runs the whole-game suites
# several times slower.
if(TW_ASAN)
  set(tw_suite_timeout 2400)
else()
  set(tw_suite_timeout 600)
endif()
# The program-wide new and delete. With the game in a shared library they are
# built into each program instead: the sanitizer's runtime is loaded before
# that library and would otherwise serve them.
set(TW_PROGRAM_WIDE ${CMAKE_SOURCE_DIR}/Indep/Src/Misc/GlobalAlloc.cpp)

add_library(tw_common INTERFACE)
target_include_directories(tw_common INTERFACE
  ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/packages
  ${CMAKE_SOURCE_DIR}/Indep/Src
  ${CMAKE_SOURCE_DIR}/Indep/Libs
  ${CMAKE_SOURCE_DIR}/Indep/SrcSD
  ${CMAKE_SOURCE_DIR}/Psx2/src
  ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tw_common INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

set_property(GLOBAL PROPERTY TW_LIBS "")

function(tw_component_name dir out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" name "${rel}")
  set(${out} "tw_${name}" PARENT_SCOPE)
endfunction()

function(tw_add_component dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(TW_SHARED_GAME)
    list(REMOVE_ITEM srcs ${TW_PROGRAM_WIDE})
  endif()
  tw_component_name(${dir} TW_TARGET)
  if(NOT srcs AND NOT EXISTS ${dir}/component.cmake)
    return()
  endif()
  add_library(${TW_TARGET} STATIC ${srcs})
  target_link_libraries(${TW_TARGET} PUBLIC tw_common)
  if(EXISTS ${dir}/component.cmake)
    set(TW_COMPONENT_DIR ${dir})
    include(${dir}/component.cmake)
  endif()
  # A generated family keeps its build rules in <folder>/generate.cmake.
  file(GLOB parts LIST_DIRECTORIES true ${dir}/*)
  list(SORT parts)
  foreach(part ${parts})
    if(IS_DIRECTORY ${part} AND EXISTS ${part}/generate.cmake)
      include(${part}/generate.cmake)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TW_LIBS ${TW_TARGET})
endfunction()

function(tw_discover_components)
  foreach(root packages Indep/Src Indep/Libs Indep/SrcSD env/ovrin)
    file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${root}/*)
    list(SORT dirs)
    foreach(d ${dirs})
      if(IS_DIRECTORY ${d})
        tw_add_component(${d})
      endif()
    endforeach()
  endforeach()
  # Indep/SourceLists: the build units whose static initialisers register
  # the objects of the main program (linked whole, as every component is).
  foreach(d Host Psx2/src tools/lib Indep/SourceLists)
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${d})
      tw_add_component(${CMAKE_SOURCE_DIR}/${d})
    endif()
  endforeach()
  # Generated headers (targets named *_generated) are included across
  # components, so every library waits for them.
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  list(FILTER targets INCLUDE REGEX "_generated$")
  get_property(libs GLOBAL PROPERTY TW_LIBS)
  if(targets)
    foreach(lib ${libs})
      add_dependencies(${lib} ${targets})
    endforeach()
  endif()
  if(TW_SHARED_GAME)
    # The same whole-archive link as tw_link_all, made once.
    set(stub ${CMAKE_BINARY_DIR}/tw_game_stub.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// The game's code comes from the component libraries.\n")
    endif()
    add_library(tw_game SHARED ${stub})
    add_library(tw_program_wide OBJECT ${TW_PROGRAM_WIDE})
    target_link_libraries(tw_program_wide PUBLIC tw_common)
    list(REMOVE_ITEM libs ${TW_TOOLS_LIB})
    string(REPLACE ";" "," joined "${libs}")
    target_link_libraries(tw_game PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${joined}>" tw_common)
    if(TARGET PkgConfig::PNG)
      target_link_libraries(tw_game PRIVATE PkgConfig::PNG)
    endif()
  endif()
endfunction()

# Links every component library whole. Factories, chunk loaders, activities
# and message classes register themselves from static initialisers, and
# nothing references such a unit by name: linked as plain archives they would
# be dropped. The writers' library is linked as an archive (only tools and
# tests use it). The code generators are built without these libraries.
function(tw_link_all target)
  if(TW_SHARED_GAME)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tw_program_wide>)
    target_compile_definitions(${target} PRIVATE TW_SHARED_GAME=1)
    target_link_libraries(${target} PRIVATE tw_game ${TW_TOOLS_LIB} tw_common)
    if(TARGET PkgConfig::PNG)
      target_link_libraries(${target} PRIVATE PkgConfig::PNG)
    endif()
    return()
  endif()
  get_property(libs GLOBAL PROPERTY TW_LIBS)
  set(archives "")
  if(TW_TOOLS_LIB IN_LIST libs)
    list(REMOVE_ITEM libs ${TW_TOOLS_LIB})
    set(archives ${TW_TOOLS_LIB})
  endif()
  if(libs)
    string(REPLACE ";" "," joined "${libs}")
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${joined}>")
  endif()
  target_link_libraries(${target} PRIVATE ${archives})
  target_link_libraries(${target} PRIVATE tw_common)
  if(TARGET PkgConfig::PNG)
    target_link_libraries(${target} PRIVATE PkgConfig::PNG)
  endif()
endfunction()

# SDL2 is loaded by Host/sdl when first needed; only programs that call SDL
# themselves (tests and benchmarks with virtual pads) link it.
function(tw_link_sdl target)
  if(TARGET PkgConfig::SDL2)
    target_link_libraries(${target} PRIVATE PkgConfig::SDL2)
  endif()
endfunction()

function(tw_add_program)
  set(main ${CMAKE_SOURCE_DIR}/Indep/Src/Misc/main.cpp)
  if(EXISTS ${main})
    add_executable(torqueway ${main})
    tw_link_all(torqueway)
  endif()
endfunction()

# tools/<name>/ with a main.cpp is one program; tools/lib is the writers'
# library that tests and tools share.
function(tw_add_tools)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tools/*)
  foreach(d ${dirs})
    if(IS_DIRECTORY ${d} AND EXISTS ${d}/main.cpp)
      get_filename_component(name ${d} NAME)
      file(GLOB srcs CONFIGURE_DEPENDS ${d}/*.cpp)
      add_executable(${name} ${srcs})
      tw_link_all(${name})
      if(EXISTS ${d}/tool.cmake)
        set(TW_TARGET ${name})
        include(${d}/tool.cmake)
      endif()
    endif()
  endforeach()
endfunction()

# tests/<Label>/ is one GoogleTest program and one CTest label. A folder
# with its own main.cpp supplies main; others get gtest_main.
function(tw_add_tests)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/Support/*.cpp)
  foreach(d ${dirs})
    get_filename_component(label ${d} NAME)
    if(NOT IS_DIRECTORY ${d} OR label STREQUAL "Support")
      continue()
    endif()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${d}/*.cpp)
    if(NOT srcs)
      continue()
    endif()
    set(exe test_${label})
    add_executable(${exe} ${srcs} ${support})
    tw_link_all(${exe})
    tw_link_sdl(${exe})
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${exe} PRIVATE GTest::gmock)
    if(NOT EXISTS ${d}/main.cpp)
      target_link_libraries(${exe} PRIVATE GTest::gtest_main)
    else()
      target_link_libraries(${exe} PRIVATE GTest::gtest)
    endif()
    # A suite's test.cmake may set TW_SHARDS: its tests then run as that many
    # CTest tests (GoogleTest shards), so that slow whole-program suites
    # spread over the test jobs instead of running on one.
    set(TW_SHARDS 1)
    if(EXISTS ${d}/test.cmake)
      set(TW_TARGET ${exe})
      include(${d}/test.cmake)
    endif()
    set(env "TW_SOURCE_DIR=${CMAKE_SOURCE_DIR};TW_BUILD_DIR=${CMAKE_BINARY_DIR}")
    if(TW_SHARDS GREATER 1)
      math(EXPR last "${TW_SHARDS} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${label}-${i} COMMAND ${exe} --gtest_brief=1)
        # Started first: they are the longest.
        set_tests_properties(${label}-${i} PROPERTIES LABELS ${label} TIMEOUT ${tw_suite_timeout} COST 1000
          ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${TW_SHARDS};GTEST_SHARD_INDEX=${i}")
      endforeach()
    else()
      add_test(NAME ${label} COMMAND ${exe} --gtest_brief=1)
      set_tests_properties(${label} PROPERTIES LABELS ${label} TIMEOUT ${tw_suite_timeout}
        ENVIRONMENT "${env}")
    endif()
  endforeach()
endfunction()

function(tw_add_benchmarks)
  if(NOT benchmark_FOUND)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(s ${srcs})
    get_filename_component(name ${s} NAME_WE)
    add_executable(bench_${name} ${s})
    tw_link_all(bench_${name})
    tw_link_sdl(bench_${name})
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(bench_${name} PRIVATE benchmark::benchmark_main)
    # Benchmarks that drive a test fixture's world need its assertion library.
    if(TARGET GTest::gtest)
      target_link_libraries(bench_${name} PRIVATE GTest::gtest)
    endif()
  endforeach()
  # The start-up benchmark's references: a plain program that reads the
  # files it is given, and the same program linked like torqueway (every
  # shared library loaded) that does nothing.
  if(EXISTS ${CMAKE_SOURCE_DIR}/bench/reader/main.cpp)
    add_executable(bench_reader ${CMAKE_SOURCE_DIR}/bench/reader/main.cpp)
    add_executable(bench_empty ${CMAKE_SOURCE_DIR}/bench/reader/main.cpp)
    target_link_options(bench_empty PRIVATE -Wl,--no-as-needed)
    tw_link_all(bench_empty)
    add_dependencies(bench_GameFlow bench_reader bench_empty torqueway)
  endif()
endfunction()

# fuzz/<name>.cpp defines LLVMFuzzerTestOneInput. With TW_FUZZ it is a
# libFuzzer program; otherwise fuzz/driver/ supplies a seeded mutation
# driver and the target runs as a CTest test under the Fuzz label.
# fuzz/support/ is linked into every fuzz program.
function(tw_add_fuzzers)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  file(GLOB driver CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/driver/*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/support/*.cpp)
  foreach(s ${srcs})
    get_filename_component(name ${s} NAME_WE)
    if(TW_FUZZ)
      add_executable(fuzz_${name} ${s} ${support})
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    else()
      if(NOT driver)
        continue()
      endif()
      add_executable(fuzz_${name} ${s} ${driver} ${support})
      add_test(NAME fuzz_${name} COMMAND fuzz_${name})
      set_tests_properties(fuzz_${name} PROPERTIES LABELS Fuzz TIMEOUT 600)
    endif()
    tw_link_all(fuzz_${name})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    # Inputs that once failed, kept in fuzz/seeds/<name>/ (fuzz/support/KeptInputs).
    target_compile_definitions(fuzz_${name} PRIVATE TW_FUZZ_KEPT_DIR="${CMAKE_SOURCE_DIR}/fuzz/seeds")
  endforeach()
endfunction()
