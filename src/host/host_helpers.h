#pragma once
// The host's pure helpers: no Windows header, so that they build and are tested on any system.
// The Windows files call them with the values the system gives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// UTF-16 to UTF-8. Invalid UTF-16 (an unpaired surrogate) is an error, never replaced: the result
// is then empty, as it is for an empty text.
std::string utf16ToUtf8(std::u16string_view text);

// The arguments after the program's own path (the first of `argv`), converted to UTF-8 in order.
// An argument that is not valid UTF-16 becomes an empty text.
std::vector<std::string> argumentsAfterProgram(const std::vector<std::u16string_view>& argv);

// The scale factor of a monitor: its DPI over the 96 of logical units.
double scaleFactorForDpi(unsigned dpi);

// A length in logical units at 96 DPI as pixels on a monitor: multiplied by the scale factor and
// truncated toward zero.
int scaleToDpi(int logical, unsigned dpi);

// Whether the title bar is dark, from the value "AppsUseLightTheme" of the user's settings:
// nothing when the value could not be read (the title bar keeps the system's default), otherwise
// dark exactly when the value is 0.
std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

} // namespace host
