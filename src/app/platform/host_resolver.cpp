/*
 * Resolves host names through Qt's asynchronous QHostInfo and reduces the answer to found or not
 * found.
 */
#include "platform/host_resolver.h"

#include <QHostInfo>

namespace {

class SystemHostResolver : public HostResolver {
public:
    void lookup(const QString& host, QObject* context, std::function<void(bool)> done) override
    {
        // A failed look-up also reaches done, with false, so the caller needs no separate error
        // path.
        QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
            bool found = false;
            if (info.error() == QHostInfo::NoError)
                for (const QHostAddress& a : info.addresses())
                    found = found || !a.isNull();
            done(found);
        });
    }
};

} // namespace

std::shared_ptr<HostResolver> createHostResolver()
{
    return std::make_shared<SystemHostResolver>();
}
