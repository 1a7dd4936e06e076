#pragma once
// Keyboard use of the screens: Enter presses the focused button, as Space does. Qt's buttons
// outside a dialog ignore Enter and pass it up to their parents; a screen that takes this on catches
// it there and presses the button that has the focus.

class QWidget;

namespace Tastiera {

// From now on Enter (and the keypad's Enter) on a focused, enabled button inside `screen` presses
// it. Buttons that handle Enter themselves are not affected.
void invioPremeIlBottone(QWidget* screen);

} // namespace Tastiera
