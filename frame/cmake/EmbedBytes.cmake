# cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -P EmbedBytes.cmake
#
# Writes a C++ source that defines, in the global namespace,
#     std::string_view <name>();
# answering the bytes of INPUT as they were when the source was generated.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "((('\\\\x[0-9a-f][0-9a-f]',){24}))" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <string_view>\n\n"
  "namespace {\n"
  "constexpr char bytes[${size} + 1] = {\n  ${bytes}0};\n"
  "} // namespace\n\n"
  "std::string_view ${SYMBOL}() { return {bytes, ${size}}; }\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
