/*
 * Lists the web addresses at which other devices on the local network may reach this machine,
 * likeliest first. `getIndirizziLocali` reads the system's interfaces and hands plain name and
 * address pairs to `scegliIndirizzi`, which filters and orders them without touching the system.
 * The caller's port is carried unchanged into each result, where `url` uses it.
 */
#include "indirizzi_locali.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <algorithm>

QString IndirizzoTabellone::url() const
{
    // 80 is the default port of http, so the address can go without it.
    if (porta == 80)
        return QStringLiteral("http://%1/").arg(indirizzo);
    return QStringLiteral("http://%1:%2/").arg(indirizzo).arg(porta);
}

namespace {

bool isLinkMobile(const QString& nomeMinuscolo)
{
    static const char* const prefissi[] = {"rmnet", "ccmni", "pdp", "wwan", "v4-rmnet", "seth"};
    for (const char* p : prefissi)
        if (nomeMinuscolo.startsWith(QLatin1String(p)))
            return true;
    return false;
}

int secondoNumero(const QString& indirizzo)
{
    bool ok = false;
    const int n = indirizzo.section(QLatin1Char('.'), 1, 1).toInt(&ok);
    // 0 falls outside the 16 to 31 tested by `priorita`, so an unreadable number gets no
    // preference.
    return ok ? n : 0;
}

int priorita(const IndirizzoTabellone& a)
{
    const QString nome = a.interfaccia.toLower();
    for (const char* v : {"virtual", "vethernet", "vmware", "wsl"})
        if (nome.contains(QLatin1String(v)))
            return 3;
    if (a.indirizzo.startsWith(QLatin1String("192.168.")))
        return 0;
    if (a.indirizzo.startsWith(QLatin1String("10.")))
        return 1;
    if (a.indirizzo.startsWith(QLatin1String("172."))) {
        const int n = secondoNumero(a.indirizzo);
        if (n >= 16 && n <= 31)
            return 1;
    }
    return 2;
}

} // namespace

QList<IndirizzoTabellone> scegliIndirizzi(const QList<InterfacciaIPv4>& interfacce, int porta)
{
    QList<IndirizzoTabellone> out;
    for (const InterfacciaIPv4& i : interfacce) {
        // The prefixes are lower case and the comparison is case-sensitive, hence the conversion.
        if (isLinkMobile(i.nome.toLower()))
            continue;
        if (i.indirizzo.startsWith(QLatin1String("127.")) || i.indirizzo.startsWith(QLatin1String("169.254.")))
            continue;
        out.append({i.nome, i.indirizzo, porta});
    }
    // Stable, so addresses of equal rank keep the order in which the system listed them.
    std::stable_sort(out.begin(), out.end(),
                     [](const IndirizzoTabellone& a, const IndirizzoTabellone& b) { return priorita(a) < priorita(b); });
    return out;
}

QList<IndirizzoTabellone> getIndirizziLocali(int porta)
{
    QList<InterfacciaIPv4> interfacce;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        if (!(ni.flags() & QNetworkInterface::IsUp) || (ni.flags() & QNetworkInterface::IsLoopBack))
            continue;
        // An interface with several IPv4 addresses gives one entry for each.
        for (const QNetworkAddressEntry& e : ni.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback() || a.isLinkLocal())
                continue;
            // Windows names its interfaces by GUID; the human-readable name is what the rules read.
            interfacce.append({ni.humanReadableName(), a.toString()});
        }
    }
    return scegliIndirizzi(interfacce, porta);
}
