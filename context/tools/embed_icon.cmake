# Writes OUTPUT, a C++ source that holds the bytes of ICON and defines
# context::executable_icon_resource().
file(READ ${ICON} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT} "// Generated from icons/icon.ico; do not edit.
#include <cstdint>
#include <span>

namespace context {
namespace {

constexpr std::uint8_t ICON[${byte_count}] = {
    ${bytes}
};

}  // namespace

std::span<const std::uint8_t> executable_icon_resource() { return ICON; }

}  // namespace context
")
