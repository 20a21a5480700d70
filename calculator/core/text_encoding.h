// Conversions between the UTF-8 texts the core works in, the UTF-16 texts of Windows and the
// single-byte Windows-1251 code page of the report file.
#pragma once

#include <string>
#include <string_view>

namespace ratewise {

// UTF-8 to Windows-1251 bytes. Characters the code page lacks, and malformed UTF-8, become '?'.
std::string Utf8ToWindows1251(std::string_view utf8);

// Windows-1251 bytes to UTF-8 (every byte the code page defines; undefined bytes become U+FFFD).
std::string Windows1251ToUtf8(std::string_view bytes);

// UTF-8 to wide text (UTF-16 where wchar_t has 16 bits); malformed input becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);

// Wide text to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// Number of characters (code points) in UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

} // namespace ratewise
