# Writes a C++ source that holds one binary file as a byte array.
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DSYMBOL=<identifier> -P embed.cmake
# The array and its size are declared in resources/Embedded.h.

foreach(required INPUT OUTPUT SYMBOL)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed.cmake needs -D${required}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed.cmake: ${INPUT} is empty")
endif()
math(EXPR size "${digits} / 2")

# Sixteen bytes (32 hex digits) to a line, each byte as 0x.., with a four-space indent.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
string(REGEX REPLACE ", \n" ",\n    " bytes "    ${bytes}")
string(REGEX REPLACE "[ \n]+$" "" bytes "${bytes}")

get_filename_component(name "${INPUT}" NAME)
set(content "// Generated from ${name} by embed.cmake; edit the picture, not this file.
#include \"resources/Embedded.h\"

namespace fennelpad::resources::embedded {

const unsigned char ${SYMBOL}[] = {
${bytes}
};

const std::size_t ${SYMBOL}Size = ${size};

}  // namespace fennelpad::resources::embedded
")

# Leave an unchanged output alone so that its object is not rebuilt.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
