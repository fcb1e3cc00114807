# Helpers shared by every subsystem's CMakeLists.txt.

set(MELVORN_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# melvorn_add_library(<name> SOURCES ... [DEPS ...])
# A static subsystem library; <name> is also the folder under src/.
function(melvorn_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${MELVORN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# melvorn_add_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
# One GoogleTest executable; every test in it becomes its own CTest case.
function(melvorn_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELVORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} melvorn_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# melvorn_add_bench(<name> SOURCES ... [DEPS ...])
function(melvorn_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELVORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} melvorn_testsupport benchmark::benchmark)
endfunction()

include(GoogleTest)
