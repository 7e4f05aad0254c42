# Build step of the forms: writes db/schema.sql into a C++ file as bytes, so
# that the code panels show the CREATE texts the shipped schema holds.
#   cmake -DSCHEMA=<schema.sql> -DOUT=<output.cpp> -P EmbedSchema.cmake
file(READ "${SCHEMA}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
set(text "// Written from db/schema.sql at build time; do not edit.\n#include \"forms/common/SchemaText.h\"\n\nnamespace quillmere::forms::detail {\n\nconst char kSchemaScript[] = {\n    ${body}'\\0'};\nconst int kSchemaScriptSize = ${bytes};\n\n}  // namespace quillmere::forms::detail\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
