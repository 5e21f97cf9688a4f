# The two shapes every module is built from: its library and its fuzz
# targets. Sources are found by one glob pattern per module.

# kelva_add_library(<name> SOURCES <patterns> [SHARED]
#                   [GENERATED <files>] [EXPORTS <files>] [DELIVERABLE <library>]
#                   [HEADERS <dirs>] [INCLUDE <dirs>] [FRIENDS <targets>]
#                   [LIBS <libs>])
#
# <name> holds the module's internals: every file the patterns (relative to
# the module folder, e.g. src/*.cpp; one per source folder) find, less the
# EXPORTS. It is a
# static library, with the GENERATED sources, that the module's tests, fuzz targets and programs link;
# with SHARED it is itself the shared library (the platform layer, whose
# state must exist once per process).
# EXPORTS are the files of exported C functions: they become the object
# library <name>_exports, which the deliverable and the tests share.
# DELIVERABLE names the shipped shared library: the exports over the
# internals, exporting nothing else, staged into the program folder.
# HEADERS are the module's public folders, given to whatever links <name>
# or the deliverable. INCLUDE are the internals' own folders: private to
# the module. The targets of the module's own folder and of its tests/ and
# fuzz/ folders see them, and so do the FRIENDS, the few targets elsewhere
# allowed further in (a data builder, a benchmark of the internals).
# The module's tests/ folder is added, and its fuzz/ folder with KELVA_FUZZ.
function(kelva_add_library name)
  cmake_parse_arguments(ARG "SHARED" "DELIVERABLE" "SOURCES;GENERATED;EXPORTS;HEADERS;INCLUDE;FRIENDS;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kelva_add_library(${name}): SOURCES <patterns> is required")
  endif()
  set(sources)
  foreach(pattern IN LISTS ARG_SOURCES)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND sources ${found})
  endforeach()
  set(exports)
  foreach(file IN LISTS ARG_EXPORTS)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND exports ${file})
  endforeach()
  if(exports)
    list(REMOVE_ITEM sources ${exports})
  endif()
  if(NOT sources)
    message(FATAL_ERROR "kelva_add_library(${name}): ${ARG_SOURCES} finds no source")
  endif()

  list(APPEND sources ${ARG_GENERATED})
  if(ARG_SHARED)
    add_library(${name} SHARED ${sources})
  else()
    add_library(${name} STATIC ${sources})
  endif()
  set(headers)
  foreach(dir IN LISTS ARG_HEADERS)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND headers ${dir})
  endforeach()
  set(internals)
  foreach(dir IN LISTS ARG_INCLUDE)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND internals ${dir})
  endforeach()
  target_include_directories(${name} PUBLIC ${headers} PRIVATE ${internals})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})

  if(exports)
    add_library(${name}_exports OBJECT ${exports})
    target_link_libraries(${name}_exports PUBLIC ${name})
  endif()

  if(ARG_DELIVERABLE)
    if(NOT exports)
      message(FATAL_ERROR "kelva_add_library(${name}): a DELIVERABLE needs its EXPORTS")
    endif()
    add_library(${ARG_DELIVERABLE} SHARED $<TARGET_OBJECTS:${name}_exports>)
    target_link_libraries(${ARG_DELIVERABLE} PRIVATE ${name})
    target_include_directories(${ARG_DELIVERABLE} PUBLIC ${headers})
    # Only the exported functions leave the library.
    target_link_options(${ARG_DELIVERABLE} PRIVATE -Wl,--exclude-libs,ALL)
    kelva_stage(${ARG_DELIVERABLE})
  elseif(ARG_SHARED)
    kelva_stage(${name})
  endif()

  set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
    list(APPEND folders ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(KELVA_FUZZ AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
    add_subdirectory(fuzz)
    list(APPEND folders ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  endif()
  if(internals)
    # Once every module is configured, so that friends defined later exist.
    cmake_language(EVAL CODE "
      cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
        CALL _kelva_open_internals [[${name}]] [[${internals}]] [[${folders}]] [[${ARG_FRIENDS}]])")
  endif()
endfunction()

# The module's own targets and its friends see its internals: libraries in
# its tests/ and fuzz/ folders (fixtures) pass them on to the tests that
# use them.
function(_kelva_open_internals name internals folders friends)
  list(GET folders 0 module)
  foreach(folder IN LISTS folders)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(target STREQUAL name OR type MATCHES "^(UTILITY|INTERFACE_LIBRARY)$")
        continue()
      endif()
      if(folder STREQUAL module OR NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
        target_include_directories(${target} PRIVATE ${internals})
      else()
        target_include_directories(${target} PUBLIC ${internals})
      endif()
    endforeach()
  endforeach()
  # A friend that is a library passes them on to the targets that use it
  # (a data builder's tool and tests).
  foreach(target IN LISTS friends)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
      target_include_directories(${target} PUBLIC ${internals})
    else()
      target_include_directories(${target} PRIVATE ${internals})
    endif()
  endforeach()
endfunction()

# kelva_fuzz_replay(<name>): the test fuzz.<name> (label fuzz) runs the
# target once over each file of its committed corpus, fuzz/corpus/<name>/
# in the module folder (seeds and every input that once found a fault).
# libFuzzer given files runs each once and does no fuzzing.
function(kelva_fuzz_replay name)
  file(GLOB inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}/*)
  if(NOT inputs)
    message(FATAL_ERROR "${name}: no corpus in ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
  endif()
  add_test(NAME fuzz.${name} COMMAND ${name} ${inputs})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# kelva_add_fuzzer(<name> SOURCES <files> [LIBS <libs>] [INSTRUMENT <libs>]
#                  [INCLUDE <dirs>])
#
# A libFuzzer target, built only with KELVA_FUZZ, with its corpus replay
# test (kelva_fuzz_replay). Run it for longer as
#   <name> -max_total_time=300 -rss_limit_mb=2048 <scratch folder> fuzz/corpus/<name>
# INSTRUMENT names the libraries, among LIBS, whose code the fuzzer should
# see coverage of. With clang they are compiled with
# -fsanitize=fuzzer-no-link. Code whose literals must be code page 932
# compiles only with g++: there the fuzzer and a copy of each INSTRUMENT
# library (<lib>_cov) get g++'s trace-pc coverage, which
# fuzz_coverage_counters.cpp feeds into libFuzzer's counters, and the
# driver comes from clang's runtime library.
function(kelva_add_fuzzer name)
  if(NOT KELVA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INSTRUMENT;INCLUDE" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    foreach(lib IN LISTS ARG_INSTRUMENT)
      get_target_property(done ${lib} KELVA_FUZZ_INSTRUMENTED)
      if(NOT done)
        target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
        set_target_properties(${lib} PROPERTIES KELVA_FUZZ_INSTRUMENTED ON)
      endif()
    endforeach()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${ARG_INCLUDE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    kelva_fuzz_replay(${name})
    return()
  endif()

  file(GLOB runtime /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
  if(NOT runtime)
    message(WARNING "libclang_rt.fuzzer not found (package libclang-rt-dev or clang); ${name} is not built")
    return()
  endif()
  list(GET runtime 0 runtime)
  set(coverage -fsanitize-coverage=trace-pc,trace-cmp)
  if(KELVA_TEST_TREE)
    # A test tree only replays the corpus, which needs no coverage of the
    # libraries: they are linked as they are instead of compiled again.
    set(ARG_INSTRUMENT)
  endif()
  if(NOT TARGET kelva_fuzz_counters)
    # The counters themselves must not be instrumented.
    add_library(kelva_fuzz_counters OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_coverage_counters.cpp)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kelva_unity_alone_in_copies)
  endif()
  set(libs ${ARG_LIBS})
  foreach(lib IN LISTS ARG_INSTRUMENT)
    if(NOT TARGET ${lib}_cov)
      get_target_property(lib_sources ${lib} SOURCES)
      get_target_property(lib_dir ${lib} SOURCE_DIR)
      list(TRANSFORM lib_sources PREPEND ${lib_dir}/ REGEX "^[^/$]")
      set_property(GLOBAL APPEND PROPERTY KELVA_INSTRUMENTED_COPIES ${lib}_cov)
      add_library(${lib}_cov STATIC ${lib_sources})
      target_include_directories(${lib}_cov PUBLIC $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
      target_link_libraries(${lib}_cov PUBLIC $<TARGET_PROPERTY:${lib},INTERFACE_LINK_LIBRARIES>)
      target_compile_options(${lib}_cov PRIVATE ${coverage})
      # The library's generated sources are made by its own folder's rules.
      add_dependencies(${lib}_cov ${lib})
    endif()
    list(TRANSFORM libs REPLACE "^${lib}$" ${lib}_cov)
  endforeach()
  add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:kelva_fuzz_counters>)
  target_include_directories(${name} PRIVATE ${ARG_INCLUDE})
  target_compile_options(${name} PRIVATE ${coverage})
  # Our trace-pc hook replaces the runtime's, which only reports that it is unsupported.
  target_link_options(${name} PRIVATE -Wl,--allow-multiple-definition)
  target_link_libraries(${name} PRIVATE ${libs} ${runtime})
  kelva_fuzz_replay(${name})
endfunction()

# Called once every folder is read: a source that compiles alone in its
# library's unity build (kelva_unity_alone, said after the library's fuzz
# folder is read) does so in the library's instrumented copy too.
function(kelva_unity_alone_in_copies)
  get_property(copies GLOBAL PROPERTY KELVA_INSTRUMENTED_COPIES)
  foreach(copy IN LISTS copies)
    string(REGEX REPLACE "_cov$" "" lib ${copy})
    get_target_property(lib_dir ${lib} SOURCE_DIR)
    get_target_property(copy_dir ${copy} SOURCE_DIR)
    get_target_property(sources ${copy} SOURCES)
    foreach(source IN LISTS sources)
      get_source_file_property(alone ${source} DIRECTORY ${lib_dir} SKIP_UNITY_BUILD_INCLUSION)
      if(alone)
        set_source_files_properties(${source} DIRECTORY ${copy_dir}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# kelva_add_program(<name> SOURCES <pattern> [LIBS <libs>])
# A program of the system, from the files the pattern finds in its folder,
# staged into the program folder.
function(kelva_add_program name)
  cmake_parse_arguments(ARG "" "SOURCES" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SOURCES})
  if(NOT sources)
    message(FATAL_ERROR "kelva_add_program(${name}): ${ARG_SOURCES} finds no source")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  kelva_stage(${name})
endfunction()
