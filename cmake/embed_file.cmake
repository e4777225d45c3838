# Script mode: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DNAME=<function> -P embed_file.cmake
# Writes a C++ source with `std::span<const unsigned char> <NAME>()` returning
# the file's bytes (inside namespace qp::embedded).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" len)
math(EXPR count "${len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
set(content "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n#include <span>\n\nnamespace qp::embedded {\nnamespace {\nalignas(16) const unsigned char ${NAME}_bytes[${count} + 1] = {\n${bytes}0};\n}  // namespace\nstd::span<const unsigned char> ${NAME}() { return {${NAME}_bytes, ${count}}; }\n}  // namespace qp::embedded\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
