// The texts of the "Кодеки" page: seven codec packs, each with a title, its tooltip, its
// download page and one or two description labels.
#pragma once

#include <array>

namespace ratewise {

struct CodecDescription {
    int y;
    int height;
    const wchar_t* text;
};

struct CodecPack {
    const wchar_t* title;
    int title_y;
    const wchar_t* tooltip;
    const wchar_t* download_page;
    std::array<CodecDescription, 2> descriptions; // a second entry with a null text is unused
};

extern const std::array<CodecPack, 7> kCodecPacks;

} // namespace ratewise
