#pragma once
// Helpers shared by the tests.

#include <QString>

namespace TestEnv {

// The source tree (for fixtures shipped with the tests).
QString sourceDir();

} // namespace TestEnv
