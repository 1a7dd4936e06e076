/*
 * Takes the path from ORVENTO_SOURCE_DIR; an unset variable gives an empty string.
 */
#include "test_env.h"

#include <QProcessEnvironment>

namespace TestEnv {

QString sourceDir()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("ORVENTO_SOURCE_DIR"));
}

} // namespace TestEnv
