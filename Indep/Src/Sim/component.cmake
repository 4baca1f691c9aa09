# The kernel posts the generated frame events.
add_dependencies(${TW_TARGET} tw_events_generated)
