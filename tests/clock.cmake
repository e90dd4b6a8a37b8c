# A preload that moves the wall clock of a host under test (tests of clock steps).
# It stays uninstrumented: it runs before any sanitizer runtime is ready.
add_library(zarn_clock_shift SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fakes/clock/clock_shift.c)
target_compile_options(zarn_clock_shift PRIVATE -fno-sanitize=all)
target_link_options(zarn_clock_shift PRIVATE -fno-sanitize=all)
target_link_libraries(zarn_clock_shift PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(zarn_tests zarn_clock_shift)
target_compile_definitions(zarn_tests PRIVATE ZARN_CLOCK_SHIFT_LIB="$<TARGET_FILE:zarn_clock_shift>")
