/*
 * Small conversions for the host: UTF-16 text and arguments to UTF-8, sizes to a display's DPI,
 * and a theme setting to a title bar choice.
 */
#include "host_helpers.h"

namespace host {

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // One unit needs at most 3 bytes, and a surrogate pair needs 4 for its two units, so this is
    // always enough.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // An unpaired surrogate makes the whole result empty, not just the bad character.
            if (i + 1 >= text.size())
                return {};
            const char32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> argumentsAfterProgram(const std::vector<std::u16string_view>& argv)
{
    std::vector<std::string> out;
    // A malformed argument stays as an empty string, so the later ones keep their positions.
    for (std::size_t i = 1; i < argv.size(); ++i)
        out.push_back(utf16ToUtf8(argv[i]));
    return out;
}

double scaleFactorForDpi(unsigned dpi)
{
    return static_cast<double>(dpi) / 96.0;
}

int scaleToDpi(int logical, unsigned dpi)
{
    // The fraction is cut off: 15 at 120 DPI is 18.75 and gives 18.
    return static_cast<int>(logical * scaleFactorForDpi(dpi));
}

std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme)
{
    // A missing setting stays distinct from "not dark".
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

} // namespace host
