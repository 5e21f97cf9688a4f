# kelva_embed_source(<file> <symbol> <variable>): sets <variable> to a
# generated source that defines the bytes of a resource file as
#   extern const unsigned char <symbol>[];  extern const size_t <symbol>Size;
# regenerated whenever the file changes; pass it as a library's GENERATED
# source, so that the library's fuzz copies get it too.
# kelva_embed_resource(<target> <file> <symbol>): adds that source to the
# target.
#
# The same file, run as a script (cmake -P) with IN, OUT and SYMBOL set,
# writes that source file.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${bytes}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " body "${body}")
  file(WRITE "${OUT}.tmp"
    "// Generated from ${IN}; do not edit.\n"
    "#include <cstddef>\n"
    "extern const unsigned char ${SYMBOL}[];\n"
    "extern const size_t ${SYMBOL}Size;\n"
    "const unsigned char ${SYMBOL}[] = {\n    ${body}0x00};\n"
    "const size_t ${SYMBOL}Size = ${size};\n")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

set(KELVA_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(kelva_embed_source file symbol variable)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}_resource.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol} -P ${KELVA_EMBED_SCRIPT}
    DEPENDS ${file} ${KELVA_EMBED_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  set(${variable} ${out} PARENT_SCOPE)
endfunction()

function(kelva_embed_resource target file symbol)
  kelva_embed_source(${file} ${symbol} out)
  target_sources(${target} PRIVATE ${out})
endfunction()
