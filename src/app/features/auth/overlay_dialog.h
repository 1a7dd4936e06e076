#pragma once
// Moved below the screens, where the layers under them reach it too; this path stays for the screens.
#include "widgets/overlay_dialog.h"
