add_dependencies(${TW_TARGET} tw_events_generated)
