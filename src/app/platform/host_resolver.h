#pragma once
// Host-name look-ups for the internet test of the connectivity holder.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class HostResolver {
public:
    virtual ~HostResolver() = default;
    // Looks `host` up (addresses of any family) and calls `done` once, with true when at least
    // one address came back. The call is dropped when `context` is destroyed first. No time limit
    // here: the caller keeps its own.
    virtual void lookup(const QString& host, QObject* context, std::function<void(bool)> done) = 0;
};

// The system's resolver.
std::shared_ptr<HostResolver> createHostResolver();
