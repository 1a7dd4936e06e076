#pragma once
// Stands in for the Windows tools that hold the proxy settings: answers with the output the real
// "reg query" and "netsh winhttp show proxy" print, built from the values a test sets.

#include "platform/proxy_settings.h"

#include <QMap>
#include <QStringList>

class FakeProxySettings : public ProxySettingsSource {
public:
    // Internet Settings values by name, with their registry type.
    QMap<QString, QPair<QString, QString>> values; // name -> (type, value)
    // The WinHTTP proxy ("host:port"), empty for a direct connection; `netshFails` makes the tool fail.
    QString winHttpProxy;
    bool netshFails = false;
    QStringList calls;

    void set(const QString& name, const QString& value, const QString& type = QStringLiteral("REG_SZ"))
    {
        values.insert(name, {type, value});
    }

    QCoro::Task<std::optional<QByteArray>> regQuery(QString name, int) override
    {
        calls << QStringLiteral("reg:") + name;
        if (!values.contains(name))
            co_return std::nullopt; // reg ends with code 1 when the value does not exist
        const auto [type, value] = values.value(name);
        co_return QStringLiteral("\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                                 "Settings\r\n    %1    %2    %3\r\n\r\n")
            .arg(name, type, value)
            .toLocal8Bit();
    }

    QCoro::Task<std::optional<QByteArray>> winHttpShowProxy(int) override
    {
        calls << QStringLiteral("netsh");
        if (netshFails)
            co_return std::nullopt;
        if (winHttpProxy.isEmpty())
            co_return QByteArray("\r\nCurrent WinHTTP proxy settings:\r\n\r\n    Direct access (no proxy server).\r\n\r\n");
        co_return ("\r\nCurrent WinHTTP proxy settings:\r\n\r\n    Proxy Server(s) :  " + winHttpProxy.toLocal8Bit()
                   + "\r\n    Bypass List     :  (none)\r\n\r\n");
    }
};
