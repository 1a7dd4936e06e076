#pragma once
// Moved below the screens, where the layers under them reach it too; this path stays for the screens.
#include "widgets/login_dialog.h"
