#pragma once
// The utility screen's state colours, shared by the screen and its queue panel so that an item's
// dot and the screen's notices speak the same language.

#include <QColor>

namespace ColoriUtility {
inline const QColor kRosso(0xC6, 0x28, 0x28);
inline const QColor kVerde(0x2E, 0x7D, 0x32);
inline const QColor kArancio(0xEF, 0x6C, 0x00);
} // namespace ColoriUtility
