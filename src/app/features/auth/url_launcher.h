#pragma once
// Opens a link or a local folder with the system's handler (never a shell command). A scope
// service (`scope.get<UrlLauncher>()`) that tests replace with `scope.provide<UrlLauncher>(...)`
// so that nothing is opened while they run.

#include <QObject>
#include <QUrl>

class ProviderScope;

class UrlLauncher : public QObject {
    Q_OBJECT
public:
    explicit UrlLauncher(ProviderScope& scope);
    UrlLauncher() = default;
    // Only file, http and https addresses are opened; false when refused or it could not be opened.
    virtual bool openUrl(const QUrl& url);
};
