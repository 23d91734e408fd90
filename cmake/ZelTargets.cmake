# Helpers shared by every folder's CMakeLists.txt.

# zel_add_module(name SOURCES ...): a shared object loaded by name with dlopen.
# Lower-case file name without the "lib" prefix, as the module loader looks for it.
function(zel_add_module name)
  cmake_parse_arguments(ARG "" "FILE_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  if(NOT ARG_FILE_NAME)
    string(TOLOWER "${name}" ARG_FILE_NAME)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME "${ARG_FILE_NAME}")
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# The test programs' own sources (GoogleTest cases, fixtures, fuzz harnesses) are compiled with
# ZEL_TEST_CODE_OPTIONS, after the build type's flags: by default -Og with line tables only
# (-g1), which still gives file and line in every sanitizer report and backtrace. The code under
# test keeps the build type's optimisation and full debug information. The macro-heavy test
# sources are most of the build's compile time at -O2 -g, and their objects most of what the
# linker reads for the many test programs; this cuts both to about a third. Debug builds keep
# their own flags.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ZEL_TEST_CODE_OPTIONS_DEFAULT "")
else()
  set(ZEL_TEST_CODE_OPTIONS_DEFAULT "-Og;-g1")
endif()
set(ZEL_TEST_CODE_OPTIONS "${ZEL_TEST_CODE_OPTIONS_DEFAULT}" CACHE STRING
    "Compile options of the test programs' own sources (semicolon list; empty for the build type's)")

# zel_add_test(name SOURCES ... LIBS ... [LABELS ...] [DISPLAY] [WORKING_DIRECTORY dir] [PROGRAM program]
#              [GTEST_FILTER pattern])
# One GoogleTest executable registered as one ctest. DISPLAY marks tests that need an
# X server; the test command runs ctest under Xvfb, so they find DISPLAY set.
# With PROGRAM, the tests named with the same program share one executable, which saves a link
# per test against the large sanitized libraries: <name> is then an object library of SOURCES
# (compile options, definitions, include folders and dependencies set on <name> apply as before;
# LIBS and the libraries linked to <name> are linked into the program), and the ctest <name> runs
# the program on the tests defined in SOURCES only (Ostrane/tests/grouped_tests_main.cpp). The ctest
# <program>_sources fails when a test of the program is defined in none of its sources. Tests
# sharing a program must not define the same names outside an anonymous namespace.
# With GTEST_FILTER the ctest <name> runs only the tests the filter names (a file whose tests run
# as several ctests adds the others itself with add_test).
function(zel_add_test name)
  if(NOT ZEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "DISPLAY;NO_MAIN" "WORKING_DIRECTORY;TIMEOUT;PROGRAM;GTEST_FILTER" "SOURCES;LIBS;LABELS" ${ARGN})
  set(program ${name})
  set(arguments "")
  if(ARG_PROGRAM)
    if(ARG_NO_MAIN)
      message(FATAL_ERROR "zel_add_test(${name}): a test with its own main cannot share a program")
    endif()
    set(program ${ARG_PROGRAM})
    add_library(${name} OBJECT ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ZEL_TEST_CODE_OPTIONS})
    target_link_libraries(${name} PUBLIC GTest::gtest GTest::gmock ${ARG_LIBS})
    if(NOT TARGET ${program})
      add_executable(${program} "${CMAKE_SOURCE_DIR}/Ostrane/tests/grouped_tests_main.cpp")
      set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
      target_compile_options(${program} PRIVATE ${ZEL_TEST_CODE_OPTIONS})
      target_link_libraries(${program} PRIVATE GTest::gtest)
      add_test(NAME ${program}_sources COMMAND ${program} --zel-test-sources-check
        "--zel-test-source=$<JOIN:$<TARGET_PROPERTY:${program},ZEL_TEST_SOURCES>,$<COMMA>>")
      set_tests_properties(${program}_sources PROPERTIES TIMEOUT 60)
    endif()
    target_link_libraries(${program} PRIVATE ${name})
    # What a test depends on (modules it loads, add_dependencies on <name>) the program waits for:
    # an object library's dependencies only order its compiles.
    # (A deferred call reads its variables when it runs, so the names are written in here.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL zel_test_program_dependencies [[${name}]] [[${program}]])")
    set(files "")
    foreach(source IN LISTS ARG_SOURCES)
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      file(RELATIVE_PATH source "${CMAKE_SOURCE_DIR}" "${source}")
      list(APPEND files "${source}")
    endforeach()
    set_property(TARGET ${program} APPEND PROPERTY ZEL_TEST_SOURCES ${files})
    list(JOIN files "," files)
    set(arguments "--zel-test-source=${files}")
  else()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_compile_options(${name} PRIVATE ${ZEL_TEST_CODE_OPTIONS})
    if(ARG_NO_MAIN)
      target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${ARG_LIBS})
    else()
      target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
    endif()
  endif()
  if(ARG_GTEST_FILTER)
    list(APPEND arguments "--gtest_filter=${ARG_GTEST_FILTER}")
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  endif()
  add_test(NAME ${name} COMMAND ${program} ${arguments} WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}")
  set(labels ${ARG_LABELS})
  if(ARG_DISPLAY)
    list(APPEND labels display)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "ZEL_STAGE_DIR=${ZEL_STAGE_DIR};ZEL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(labels)
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    if(ARG_PROGRAM)
      # The program's source check carries the labels of its tests (a labelled run checks it too).
      get_test_property(${program}_sources LABELS known)
      if(NOT known)
        set(known "")
      endif()
      list(APPEND known ${labels})
      list(REMOVE_DUPLICATES known)
      set_tests_properties(${program}_sources PROPERTIES LABELS "${known}")
    endif()
  endif()
  if("threads" IN_LIST labels)
    set_property(GLOBAL APPEND PROPERTY ZEL_THREAD_TESTS ${program})
  endif()
endfunction()

# zel_test_program_dependencies(test program): the program of a test that shares one gets the
# test's added dependencies, once every folder is read (zel_add_test's PROGRAM).
function(zel_test_program_dependencies name program)
  get_target_property(dependencies ${name} MANUALLY_ADDED_DEPENDENCIES)
  if(dependencies)
    add_dependencies(${program} ${dependencies})
  endif()
endfunction()

# zel_add_thread_tests_target(): the target "thread_tests" builds the programs of every test labelled
# "threads" (and, through their dependencies, the modules they load), so the ThreadSanitizer build
# compiles only what its tests run. Called once at the end of the top-level CMakeLists.txt.
function(zel_add_thread_tests_target)
  get_property(tests GLOBAL PROPERTY ZEL_THREAD_TESTS)
  add_custom_target(thread_tests)
  if(tests)
    list(REMOVE_DUPLICATES tests)
    add_dependencies(thread_tests ${tests})
  endif()
endfunction()

# zel_add_benchmark(name SOURCES ... LIBS ...): a timing program, built but not run by ctest.
function(zel_add_benchmark name)
  if(NOT ZEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # zelBenchReport.h: report lines that also land in the CSV file ZEL_BENCH_CSV names.
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/SDK/Bench")
endfunction()

# zel_add_fuzz_target(name SOURCES ... LIBS ... CORPUS dir [DRIVER_ARGS ...] [LABELS ...] [TIMEOUT s])
# A fuzz target. With ZEL_LIBFUZZER it links libFuzzer (clang only); otherwise it links the base
# library's corpus driver and ctest runs it as <name>_corpus over CORPUS, DRIVER_ARGS first.
function(zel_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;TIMEOUT" "SOURCES;LIBS;LABELS;DRIVER_ARGS" ${ARGN})
  if(ZEL_LIBFUZZER)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARG_SOURCES} "${CMAKE_SOURCE_DIR}/Ostrane/tests/fuzz_corpus_driver.cpp")
    target_compile_options(${name} PRIVATE ${ZEL_TEST_CODE_OPTIONS})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(NOT ZEL_LIBFUZZER)
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 300)
    endif()
    add_test(NAME ${name}_corpus COMMAND ${name} ${ARG_DRIVER_ARGS} "${ARG_CORPUS}")
    set_tests_properties(${name}_corpus PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
      set_tests_properties(${name}_corpus PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  endif()
endfunction()

# zel_add_version_notes(): gives every program, shared library and module of the tree the
# version note (ELF note "Ostrane", type 1, text "a.b.c.d" of the project's version). Called once
# at the end of the top-level CMakeLists.txt, after every folder has defined its targets.
function(zel_add_version_notes)
  set(ZEL_VERSION_TEXT "${PROJECT_VERSION}")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/ZelVersionNote.c.in"
                 "${CMAKE_BINARY_DIR}/generated/ZelVersionNote.c" @ONLY)
  add_library(ZelVersionNote OBJECT "${CMAKE_BINARY_DIR}/generated/ZelVersionNote.c")
  # Data only: no sanitizer code, so programs built without sanitizers can carry it too.
  target_compile_options(ZelVersionNote PRIVATE -fno-sanitize=all)
  set(pending "${CMAKE_SOURCE_DIR}")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:ZelVersionNote>)
      endif()
    endforeach()
  endwhile()
endfunction()
