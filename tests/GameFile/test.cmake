# The sample-disc test runs mkdisc on the project's data.
add_dependencies(${TW_TARGET} mkdisc)
target_compile_definitions(${TW_TARGET} PRIVATE TW_MKDISC_PROGRAM="$<TARGET_FILE:mkdisc>"
                                                TW_DATA_FOLDER="${CMAKE_SOURCE_DIR}/data")
