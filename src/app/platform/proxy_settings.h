#pragma once
// Where the system keeps its proxy settings besides the environment: the current user's Internet
// Settings (read with the "reg" tool) and the WinHTTP proxy (shown by "netsh"). Both tools run as
// plain processes, never through a shell, and are given at most `timeoutMs` to end. On systems
// without them the answers are always none.

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ProxySettingsSource {
public:
    virtual ~ProxySettingsSource() = default;
    // Standard output of `reg query "HKCU\...\Internet Settings" /v <name>`; none when the tool
    // failed, ended with a non-zero code or ran out of time.
    virtual QCoro::Task<std::optional<QByteArray>> regQuery(QString name, int timeoutMs) = 0;
    // Standard output of `netsh winhttp show proxy`; none as above.
    virtual QCoro::Task<std::optional<QByteArray>> winHttpShowProxy(int timeoutMs) = 0;
};

// The implementation of this machine (the tools on Windows; none elsewhere).
std::shared_ptr<ProxySettingsSource> createProxySettingsSource();
