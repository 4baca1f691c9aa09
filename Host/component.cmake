# The GS's pixel loops are built per format in files that each need far
# more memory to compile than any other file (over 1 GB in release, several
# GB under the sanitizers). They take turns in a pool sized from the
# machine's memory: at most half of it for them, so that a build with the
# default job count fits a machine of 3 GB a core.
set(tw_pixel_sources "")
foreach(pattern PixelPipeline.cpp PixelRuns*.cpp SpriteRunWord*.cpp)
  file(GLOB found CONFIGURE_DEPENDS ${TW_COMPONENT_DIR}/gs/${pattern})
  list(APPEND tw_pixel_sources ${found})
endforeach()
if(tw_pixel_sources)
  get_target_property(tw_host_sources ${TW_TARGET} SOURCES)
  list(REMOVE_ITEM tw_host_sources ${tw_pixel_sources})
  set_property(TARGET ${TW_TARGET} PROPERTY SOURCES ${tw_host_sources})
  add_library(${TW_TARGET}_pixels OBJECT ${tw_pixel_sources})
  target_link_libraries(${TW_TARGET}_pixels PUBLIC tw_common)
  target_sources(${TW_TARGET} PRIVATE $<TARGET_OBJECTS:${TW_TARGET}_pixels>)

  # Peak memory of the largest of them (MiB), measured with a margin.
  if(TW_ASAN OR TW_FUZZ)
    set(tw_pixel_job_mib 3584)
  else()
    set(tw_pixel_job_mib 1536)
  endif()
  cmake_host_system_information(RESULT tw_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
  math(EXPR tw_pixel_jobs "${tw_memory_mib} / 2 / ${tw_pixel_job_mib}")
  if(tw_pixel_jobs LESS 1)
    set(tw_pixel_jobs 1)
  endif()
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS tw_pixel_compile=${tw_pixel_jobs})
  set_property(TARGET ${TW_TARGET}_pixels PROPERTY JOB_POOL_COMPILE tw_pixel_compile)
  message(STATUS "GS pixel files: ${tw_pixel_jobs} compile(s) at a time (${tw_memory_mib} MiB of memory)")
endif()

# The movie decoders (Host/ipu, Host/vp6) hand pictures to libavcodec.
find_package(PkgConfig REQUIRED)
pkg_check_modules(AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)
target_link_libraries(${TW_TARGET} PUBLIC PkgConfig::AVCODEC)
