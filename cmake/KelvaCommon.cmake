# Settings every Kelva target shares.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_C_STANDARD_REQUIRED ON)
# Object and static libraries end up inside shared libraries.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# Programs and libraries staged together in one folder find each other there.
set(CMAKE_BUILD_RPATH "\$ORIGIN")

# Narrow literals are code page 932 at run time; sources are UTF-8.
# //TRANSLIT because the standard library's own headers hold a few
# literals with no CP932 form (the micro sign in <chrono>); our own
# literals are checked by a test that compares their bytes.
add_compile_options(-Wall -Wextra)
# Warnings are errors in CI and in the project's scripts; off by default so
# that a newer compiler's new warning does not break a user's build.
if(KELVA_WERROR)
  add_compile_options(-Werror)
  # GCC 12 at -O3 reports overlaps and overflows inside libstdc++'s own
  # std::string code wherever a literal is prepended to a string (inlined
  # insert at position 0 with a size it cannot bound). These reports are
  # compiler false positives; in Release trees built by GCC 12 they stay
  # warnings, visible in the log, instead of stopping the build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
     AND CMAKE_BUILD_TYPE STREQUAL "Release")
    add_compile_options(-Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=array-bounds)
  endif()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP932//TRANSLIT)
else()
  # clang has no CP932 execution charset; it builds only the fuzz targets,
  # whose literals then stay UTF-8.
  message(WARNING "${CMAKE_CXX_COMPILER_ID} keeps narrow literals in UTF-8: fuzz builds only")
endif()

# The generated data. Declared here, before any module is read, because
# the engines' data tests (read before data/) depend on them. Every tree
# generates the dictionaries the program needs to start; the sanitizer
# trees test the generators only on small fixtures and run no data tests.
if(KELVA_SANITIZE)
  set(data_tests_default OFF)
else()
  set(data_tests_default ON)
endif()
option(KELVA_DATA_TESTS "Run the tests on the generated dictionaries (label data)"
       ${data_tests_default})
option(KELVA_ANALYSER_DICTIONARY "Generate the analyser's dictionary from the IPA dictionary source"
       ON)
option(KELVA_GRADE_FILTERS "Generate the grade filter dictionaries from the kanji dictionary" ON)
# Read by the filters' generator and by the engine's tests, which are
# configured before it.
set(KELVA_KANJIDIC_XML /usr/share/edict/kanjidic2.xml.gz CACHE FILEPATH
    "The kanji dictionary in XML (package kanjidic-xml)")
set(KELVA_KANJIDIC_NOTICE /usr/share/doc/kanjidic-xml/copyright CACHE FILEPATH
    "The kanji dictionary's copyright notice")

# Whole builds (CI) compile each target's sources in batches, one compiler
# run per batch: most of a file's compile time goes on the headers it
# shares with its neighbours. An edit then recompiles its whole batch, so
# it is off by default. A file that cannot share a batch is marked with
# kelva_unity_alone below.
option(KELVA_UNITY_BUILD "Compile each target's sources in batches (faster whole builds, slower edits)" OFF)
if(KELVA_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  # GCC takes a batch's sources for headers and warns of their classes
  # that use the anonymous namespace, which is only a fault in a header
  # shared by several sources: the builds without batches check the
  # headers themselves.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# kelva_unity_alone(<files>): these sources of the current folder's targets
# compile on their own in unity builds. Most share the name of something
# in their anonymous namespace with a neighbour: together they would fail
# to compile or, worse, quietly call the neighbour's overload. A few meet a
# GCC 12 false warning inside libstdc++ only when batched (inlining
# decisions change with the batch).
function(kelva_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

if(KELVA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(KELVA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KELVA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KELVA_SANITIZE must be empty, 'address' or 'thread'")
endif()

# A tree that is built to run the tests and then thrown away (CI) never
# sees a debugger: line tables (-g1) still give file and line in the
# sanitizers' and the tests' stack traces, for a fraction of the compile
# time and size of full debug information. Its sanitizer trees build at
# -O1, which runs the tests several times faster than -O0 and catches the
# same faults; assertions stay on in every build type that has them.
option(KELVA_TEST_TREE "Build to run the tests, not to debug: -g1, and -O1 under the sanitizers" OFF)
set(KELVA_TEST_CODE_OPTIONS "")
if(KELVA_TEST_TREE)
  add_compile_options(-g1)
  # The tests' own code is compiled without optimisation: it is most of
  # what such a tree compiles (GoogleTest's macros and matchers expand to
  # a great deal of code), -O0 compiles it in half the time under the
  # sanitizers and two thirds of it without, and it runs once per case.
  # The code under test keeps the tree's optimisation.
  set(KELVA_TEST_CODE_OPTIONS -O0)
  if(KELVA_SANITIZE)
    add_compile_options(-O1)
    # GCC 12's false reports inside libstdc++ (see -Werror above) come at
    # -O1 too once the sanitizers' checks are inlined into a batch (a
    # vector's resize to a size it cannot bound, a regex state moved before
    # its function member is set): warnings here, still
    # errors in the plain tree.
    if(KELVA_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      add_compile_options(-Wno-error=restrict -Wno-error=stringop-overflow -Wno-error=array-bounds
                          -Wno-error=maybe-uninitialized)
    endif()
  endif()
endif()

# kelva_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [OWN_PCH])
# One GoogleTest executable per module; every test case is registered
# with CTest under the given labels (unit, data, gui). Cases whose suite
# name ends in ProcessTest or DeathTest fork or spawn: they get "process"
# in place of "unit", so that -L unit runs the fast suite and -L process
# the rest. The test main checks that the names tell the truth. OWN_PCH
# is for a test whose libraries change the compile flags the shared
# precompiled headers depend on (the execution character set, say).
function(kelva_add_test name)
  cmake_parse_arguments(ARG "OWN_PCH" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  list(REMOVE_ITEM ARG_LABELS process)
  set(process_labels ${ARG_LABELS})
  list(TRANSFORM process_labels REPLACE "^unit$" process)
  list(APPEND process_labels process)
  list(REMOVE_DUPLICATES process_labels)
  if(NOT ARG_SOURCES)
    return()  # a module whose tests have not arrived yet
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kelva_test_main GTest::gtest GTest::gmock)
  # GoogleTest's headers are most of each test file's compile time. All
  # tests share one precompiled copy: each copy is over 100 MB. -pthread
  # defines _REENTRANT, which the copy's validity depends on, so every
  # test is built with it whether its libraries ask for it or not.
  target_compile_options(${name} PRIVATE -pthread ${KELVA_TEST_CODE_OPTIONS})
  if(ARG_OWN_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  else()
    target_precompile_headers(${name} REUSE_FROM kelva_test_pch)
  endif()
  set(serial "")
  if("gui" IN_LIST ARG_LABELS)
    # Each GUI test case gets a virtual display of its own, one at a time:
    # activation and focus belong to a whole display.
    find_program(KELVA_XVFB_RUN xvfb-run REQUIRED)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${KELVA_XVFB_RUN} -a)
    set(serial " RUN_SERIAL TRUE")
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
  # The discovery passes properties on as a flat list, which loses a
  # second label; give every discovered test its labels afterwards, in one
  # call per test: a second call adds labels instead of replacing them.
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_script}
    "set(kelva_tests \"${CMAKE_CURRENT_BINARY_DIR}/${name}[1]_tests.cmake\")\n"
    "if(NOT EXISTS \"\${kelva_tests}\")\n"
    "  return()\n"
    "endif()\n"
    "file(STRINGS \"\${kelva_tests}\" kelva_lines REGEX \"^add_test\")\n"
    "foreach(kelva_line IN LISTS kelva_lines)\n"
    "  if(kelva_line MATCHES \"^add_test\\\\(\\\\[=\\\\[([^]]+)\\\\]=\\\\]\")\n"
    "    set(kelva_test \"\${CMAKE_MATCH_1}\")\n"
    "    if(kelva_test MATCHES \"^${name}\\\\.([^./]*/)?[^./]*(ProcessTest|DeathTest)\\\\.\")\n"
    "      set_tests_properties(\"\${kelva_test}\" PROPERTIES LABELS \"${process_labels}\"${serial})\n"
    "    else()\n"
    "      set_tests_properties(\"\${kelva_test}\" PROPERTIES LABELS \"${ARG_LABELS}\"${serial})\n"
    "    endif()\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()

# kelva_stage(<target> [SUBDIR dir]): copy a built program or library
# into the staged program folder after each build.
function(kelva_stage target)
  cmake_parse_arguments(ARG "" "SUBDIR" "" ${ARGN})
  set(dest ${KELVA_DIST_DIR})
  if(ARG_SUBDIR)
    set(dest ${KELVA_DIST_DIR}/${ARG_SUBDIR})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/
    VERBATIM)
endfunction()
include(KelvaModules)
