// Writing UTF-8, for the engine and for the layers over it that turn other
// encodings (a driver's UTF-16) into the engine's text.
#pragma once

#include <string>

namespace quillmere::engine {

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace quillmere::engine
