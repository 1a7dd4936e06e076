/*
 * Checks the address's scheme before the system handler sees it, so a relative path without a
 * scheme is refused.
 */
#include "features/auth/url_launcher.h"

#include <QDesktopServices>

UrlLauncher::UrlLauncher(ProviderScope& scope)
{
    (void)scope;
}

bool UrlLauncher::openUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return QDesktopServices::openUrl(url);
}
