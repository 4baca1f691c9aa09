# The interpreter dispatches each instruction by its own indirect jump; GCC
# would merge those jumps back into one unless told not to.
set_source_files_properties(${TW_COMPONENT_DIR}/source/lvm.cpp PROPERTIES
  COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-fno-gcse;-fno-crossjumping>")
