# The vehicle statistics tests compare the commands with what carperf prints.
add_dependencies(${TW_TARGET} carperf)
