#pragma once
// The state container lives in core/; this path stays for the layers above it.
#include "core/provider_scope.h"
