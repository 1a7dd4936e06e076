#include "platform/proxy_settings.h"

#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <memory>

namespace {

// Runs a tool directly (no shell) and returns its standard output when it ends with code 0
// within the time limit.
QCoro::Task<std::optional<QByteArray>> runTool(QString program, QStringList arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    if (!co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly,
                                       std::chrono::milliseconds(timeoutMs)))
        co_return std::nullopt;
    if (!co_await qCoro(process).waitForFinished(std::chrono::milliseconds(timeoutMs))) {
        process.kill();
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    co_return process.readAllStandardOutput();
}

class WindowsProxySettings : public ProxySettingsSource {
public:
    QCoro::Task<std::optional<QByteArray>> regQuery(QString name, int timeoutMs) override
    {
        // The arguments are named first: GCC 12 cannot compile a braced list inside a co_await
        // expression.
        const QStringList arguments{
            QStringLiteral("query"),
            QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
            QStringLiteral("/v"), name};
        co_return co_await runTool(QStringLiteral("reg"), arguments, timeoutMs);
    }
    QCoro::Task<std::optional<QByteArray>> winHttpShowProxy(int timeoutMs) override
    {
        const QStringList arguments{QStringLiteral("winhttp"), QStringLiteral("show"), QStringLiteral("proxy")};
        co_return co_await runTool(QStringLiteral("netsh"), arguments, timeoutMs);
    }
};

} // namespace

std::shared_ptr<ProxySettingsSource> createProxySettingsSource()
{
    return std::make_shared<WindowsProxySettings>();
}
