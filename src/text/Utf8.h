// Text rules shared by the layers that read outside text (the settings file, the imports).
#pragma once

#include <string_view>

namespace veldramor {

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF,
// no sequence cut short.
bool IsValidUtf8(std::string_view text);

} // namespace veldramor
