#pragma once
// The machine's local addresses at which displays can reach the scoreboard, best first.

#include <QList>
#include <QString>

struct IndirizzoTabellone {
    QString interfaccia;
    QString indirizzo; // IPv4, dotted
    int porta = 0;

    // "http://<address>:<port>/", without the port when it is 80.
    QString url() const;
    bool operator==(const IndirizzoTabellone&) const = default;
};

// One IPv4 address of one interface, as the system lists them.
struct InterfacciaIPv4 {
    QString nome;
    QString indirizzo;
};

// Drops mobile-data links, loopback and link-local addresses, and sorts what is left by priority
// (private home networks first, virtual switches last), keeping the system's order among equals.
QList<IndirizzoTabellone> scegliIndirizzi(const QList<InterfacciaIPv4>& interfacce, int porta);

// The machine's interfaces with their IPv4 addresses, through scegliIndirizzi.
QList<IndirizzoTabellone> getIndirizziLocali(int porta);
