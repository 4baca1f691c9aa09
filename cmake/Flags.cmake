# Compiler settings shared by every target.
# Floating point stays strict single precision: the simulation's replays
# and known answers depend on the same result on every build.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math -msse2 -mfpmath=sse
                    -fno-strict-aliasing)
if(TW_WERROR)
  add_compile_options(-Werror)
endif()
# Every test executable links the whole game with its debug information;
# compressed, the release build takes less than half the disk (the asan
# build is mostly instrumented code, which this leaves as it is).
if(DEFINED ENV{CI})
  set(tw_compress_default ON)
else()
  set(tw_compress_default OFF)
endif()
option(TW_COMPRESS_DEBUG "Compress the debug sections of objects and executables" ${tw_compress_default})
if(TW_COMPRESS_DEBUG)
  add_compile_options(-gz=zlib)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
# Even compressed, some 250 whole-game copies of it outgrow a CI disk, and
# nothing there reads it: under CI the release programs are linked without it
# (the objects keep theirs; the asan build keeps it for its reports).
if(DEFINED ENV{CI} AND NOT TW_ASAN)
  set(tw_strip_default ON)
else()
  set(tw_strip_default OFF)
endif()
option(TW_STRIP_PROGRAMS "Link programs without their debug information" ${tw_strip_default})
if(TW_STRIP_PROGRAMS)
  add_link_options(-Wl,-S)
endif()
if(TW_ASAN)
  # Optimised, so that the undefined-behaviour checks see what release code
  # does (misaligned loads and bad casts that -O0 hides); asserts stay on.
  add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(TW_ASAN=1)
endif()
if(TW_FUZZ)
  # Undefined behaviour stops the run, so that libFuzzer keeps the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(TW_ASAN=1 TW_FUZZ=1)
endif()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
find_package(PkgConfig QUIET)
# The sample disc is packed into an ISO 9660 image by xorriso.
find_program(TW_XORRISO xorriso)
if(NOT TW_XORRISO)
  message(FATAL_ERROR "xorriso is not installed: it packs the sample disc. "
                      "Install the Debian package xorriso (./setup.sh does).")
endif()
if(PkgConfig_FOUND)
  pkg_check_modules(SDL2 QUIET IMPORTED_TARGET sdl2)
  pkg_check_modules(PNG QUIET IMPORTED_TARGET libpng)
endif()
