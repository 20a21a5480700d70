// The core works in UTF-8 texts, the window in wide texts; these two bridge them.
#pragma once

#include "text_encoding.h"

#include <string>
#include <string_view>

namespace ratewise {

inline std::wstring Wide(std::string_view utf8) {
    return Utf8ToWide(utf8);
}
inline std::string Utf8(std::wstring_view wide) {
    return WideToUtf8(wide);
}

} // namespace ratewise
