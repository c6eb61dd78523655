# cmake -DBIN=<stub.bin> -DSYMBOLS=<stub.sym> -DNAME=<name> -DLABELS=<a;b;...> -DOUT=<header> -P embed_stub.cmake
# writes a header holding the assembled bytes of a 68000 stub as the array <name>
# and, for each label listed, its offset in the stub as <name>_<label>.
file(READ ${BIN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
file(STRINGS ${SYMBOLS} lines)
set(constants "")
foreach(label ${LABELS})
  set(found "")
  foreach(line ${lines})
    if(line MATCHES "^([0-9a-f]+) [tTaA] ${label}$")
      set(found ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(found STREQUAL "")
    message(FATAL_ERROR "${SYMBOLS}: no label ${label}")
  endif()
  math(EXPR offset "0x${found}")
  string(APPEND constants "constexpr std::uint32_t ${NAME}_${label} = ${offset};\n")
endforeach()
file(WRITE ${OUT}.new "// Made by cmake/embed_stub.cmake from the assembled stub; do not edit.
#pragma once
#include <cstdint>

constexpr unsigned char ${NAME}[${size}] = {
    ${bytes}
};
${constants}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
