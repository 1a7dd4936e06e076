/*
 * Backs the scope with its process-wide interface table, its teardown and the platform switch.
 * `Serve` objects fill the table while the library loads, and `get` reads it through `served` when
 * the type asked for is abstract. A widget finds its scope by climbing its parents to the property
 * that `attach` set.
 */
#include "core/provider_scope.h"

#include "platform/platform.h"

#include <QVariant>
#include <QWidget>

#include <atomic>

ProviderScope::ProviderScope(std::shared_ptr<Platform> platform, std::shared_ptr<Clock> clock,
                             QObject* parent)
    : QObject(parent)
    , m_platform(platform ? std::move(platform) : Platform::createDefault())
    , m_clock(clock ? std::move(clock) : std::make_shared<Clock>())
{
}

quint64 ProviderScope::nuovaSerie()
{
    static std::atomic<quint64> ultima{0};
    return ++ultima;
}

namespace {

// Interface -> the holder that serves it; filled while the library loads, read afterwards.
std::unordered_map<std::type_index, void* (*)(ProviderScope&)>& servers()
{
    // Built on first call, so registration works whichever source file is initialised first.
    static std::unordered_map<std::type_index, void* (*)(ProviderScope&)> table;
    return table;
}

} // namespace

void ProviderScope::serve(std::type_index interface, Server server)
{
    servers()[interface] = server;
}

void* ProviderScope::served(std::type_index interface)
{
    const auto it = servers().find(interface);
    if (it == servers().end())
        qFatal("No holder serves the interface %s", interface.name());
    return it->second(*this);
}

ProviderScope::~ProviderScope()
{
    // What a holder's constructor obtained through `get` was entered before it, so it outlives
    // that holder.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        it->deleter(it->object);
}

void ProviderScope::onPlatformReset(QObject* owner, std::function<void()> reset)
{
    m_resets.push_back({owner, std::move(reset)});
}

void ProviderScope::resetPlatformBound()
{
    // A copy, because a reset may create a holder that registers its own and so reallocates the
    // vector; the newcomer's reset waits for the next switch.
    const auto resets = m_resets;
    for (const auto& r : resets) {
        if (r.owner)
            r.fn();
    }
}

ProviderScope* ProviderScope::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("orventoProviderScope");
        if (v.isValid())
            return static_cast<ProviderScope*>(v.value<QObject*>());
    }
    return nullptr;
}

void ProviderScope::attach(QWidget* window, ProviderScope* scope)
{
    window->setProperty("orventoProviderScope", QVariant::fromValue<QObject*>(scope));
}
