# Compiles each exported header of include/ alone, twice in a row (its
# guard), as C11 (strictly) and as C++20, with warnings as errors and only include/
# on the include path, so that a header that needs anything of the
# project's internals, or C++ in a C header, fails here.
#   cmake -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -DHEADERS=<include/>
#         -DWORK=<scratch folder> -P check_public_headers.cmake
file(GLOB headers ${HEADERS}/*.h)
if(NOT headers)
  message(FATAL_ERROR "No header in ${HEADERS}")
endif()
file(MAKE_DIRECTORY ${WORK})
set(failed)
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME_WE)
  foreach(language c cpp)
    set(source ${WORK}/${name}.${language})
    file(WRITE ${source} "#include \"${name}.h\"\n#include \"${name}.h\"\n")
    if(language STREQUAL "c")
      set(command ${C_COMPILER} -std=c11 -pedantic-errors)
    else()
      # A record that ends in a flexible array is C; C++ compilers take it
      # as the extension every caller of such a header relies on.
      set(command ${CXX_COMPILER} -std=c++20)
    endif()
    execute_process(
      COMMAND ${command} -Wall -Wextra -Werror -fsyntax-only -I${HEADERS} ${source}
      RESULT_VARIABLE result
      ERROR_VARIABLE errors)
    if(result EQUAL 0)
      message(STATUS "${name}.h as ${language}: compiles")
    else()
      message("${name}.h as ${language}: does not compile\n${errors}")
      list(APPEND failed ${name}.h/${language})
    endif()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "Headers that do not compile alone: ${failed}")
endif()
