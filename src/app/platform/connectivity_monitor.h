#pragma once
// The system's view of the network adapters: which kinds of connection are active ("wifi",
// "mobile", "ethernet", "vpn", "bluetooth", "other", or "none"), on request and at every change it
// notices. It says nothing about whether the internet answers.

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    // The active kinds; none when the monitor cannot be asked.
    virtual std::optional<QStringList> check() = 0;

signals:
    void changed(const QStringList& kinds);
};

// The monitor of this process: the host's connectivity plug-in when one is registered, else the
// list of the machine's network interfaces.
std::shared_ptr<ConnectivityMonitor> createConnectivityMonitor();
