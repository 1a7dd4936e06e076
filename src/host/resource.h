#pragma once
// Resource identifiers of the host program.

#define IDI_APP_ICON 101
