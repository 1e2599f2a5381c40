#pragma once
// The frame's one base64 codec (standard alphabet), for every caller: the file-system facility's data, the
// HTTP facility's bodies and data: addresses, the clipboard's pictures.
#include <frame/result.hpp>
#include <string>
#include <string_view>

namespace frame {

// With padding.
std::string encode_base64(std::string_view bytes);

// Decodes as a MIME or forgiving decoder does: spaces, tabs and line breaks anywhere are ignored, and the
// padding at the end may be left out. Refused with a text that says why: a character outside the alphabet
// (a "=" before the end counts as one, so nothing after padding is dropped silently), or a lone character
// in the last group.
Result<std::string> decode_base64(std::string_view text);

} // namespace frame
