#include "platform/proxy_settings.h"

#include <memory>

namespace {

// Linux has neither the Windows Internet Settings nor WinHTTP: the environment is the only source.
class NoProxySettings : public ProxySettingsSource {
public:
    QCoro::Task<std::optional<QByteArray>> regQuery(QString, int) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> winHttpShowProxy(int) override { co_return std::nullopt; }
};

} // namespace

std::shared_ptr<ProxySettingsSource> createProxySettingsSource()
{
    return std::make_shared<NoProxySettings>();
}
