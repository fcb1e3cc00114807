# Helpers shared by every subsystem's CMakeLists.txt.

set(MELVORN_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# Our builds of the suite's sibling libraries (siblings/) all land here; the
# demo host links them into its host folder, where the library looks first.
set(MELVORN_SIBLINGS_DIR ${CMAKE_BINARY_DIR}/siblings)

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
  set_property(GLOBAL APPEND PROPERTY MELVORN_BENCHMARKS ${name})
endfunction()

# Writes <build>/bench/benchmarks.txt: the path of every benchmark program,
# one a line, for make bench.
function(melvorn_write_bench_list)
  get_property(benches GLOBAL PROPERTY MELVORN_BENCHMARKS)
  set(paths "")
  foreach(b IN LISTS benches)
    string(APPEND paths "$<TARGET_FILE:${b}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/benchmarks.txt CONTENT "${paths}")
endfunction()

# melvorn_add_fuzz_target(<name> SOURCES ... [DEPS ...])
# In fuzz/<name>/: SOURCES define LLVMFuzzerTestOneInput (see fuzz/FuzzCheck.h)
# and corpus/ holds the seed inputs. Every build gets fuzz_replay_<name> and a
# test that runs the checks over the corpus; a build with MELVORN_FUZZ also
# gets the libFuzzer program fuzz_<name>.
function(melvorn_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  add_executable(fuzz_replay_${name} ${ARG_SOURCES})
  target_include_directories(fuzz_replay_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_compile_options(fuzz_replay_${name} PRIVATE ${MELVORN_WARNINGS})
  target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_DEPS} melvorn_fuzz_replay)
  add_test(NAME fuzz_replay.${name} COMMAND fuzz_replay_${name} ${corpus})
  set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
  if(MELVORN_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
    target_compile_options(fuzz_${name} PRIVATE ${MELVORN_WARNINGS})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} melvorn_fuzz_check)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(melvorn_fuzzers fuzz_${name})
  endif()
endfunction()

include(GoogleTest)

# melvorn_add_sibling(<name> SOURCES ... [DEPS ...] MAP <version script>)
# One of our builds of the suite's sibling libraries: lib<name>.so in
# MELVORN_SIBLINGS_DIR, exporting only what its version script lists.
function(melvorn_add_sibling name)
  cmake_parse_arguments(ARG "" "MAP" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MELVORN_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_MAP} -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES
    LINK_DEPENDS ${ARG_MAP}
    LIBRARY_OUTPUT_DIRECTORY ${MELVORN_SIBLINGS_DIR})
  add_dependencies(melvorn_siblings ${name})
endfunction()
