/*
 * Builds page addresses by plain concatenation: a fixed path is put straight behind the base
 * address given, so a base ending in "/" would give a double slash. Functions for a platform's
 * pages take its domain; those for the platform list and logos take the address that centralServer
 * picks. No state is kept, so they can be called in any order.
 */
#include "core/network/endpoints.h"

#include <QUrl>

const QString Endpoints::kDefaultCentralServer = QStringLiteral("https://www.orvento.it");
const QString Endpoints::kCentralServerKey = QStringLiteral("ServerCentrale");

QString Endpoints::centralServer(const std::optional<QString>& memorizzato, const QMap<QString, QString>& impostazioni)
{
    // The address given on the command line holds before any platform is chosen and after.
    if (memorizzato)
        return *memorizzato;
    // Trimmed before the test, so a setting made only of blanks falls back to the default just as
    // a missing key does.
    const QString configured = impostazioni.value(kCentralServerKey).trimmed();
    return configured.isEmpty() ? kDefaultCentralServer : configured;
}

QString Endpoints::login(const QString& d) { return d + QStringLiteral("/Orvento/loginApp.asp"); }
QString Endpoints::datiPerReferto(const QString& d) { return d + QStringLiteral("/Orvento/DatiPerReferto.asp"); }
QString Endpoints::sync(const QString& d) { return d + QStringLiteral("/Orvento/Sync.asp"); }
QString Endpoints::sincronizzazioni(const QString& d) { return d + QStringLiteral("/Orvento/Sincronizzazioni.asp"); }
QString Endpoints::elaboraGaraTerminata(const QString& d) { return d + QStringLiteral("/Orvento/ElaboraGaraTerminata.asp"); }
QString Endpoints::firmaDigitale(const QString& d) { return d + QStringLiteral("/Orvento/FirmaDigitale.asp"); }
QString Endpoints::caricaGaraTest(const QString& d) { return d + QStringLiteral("/Orvento/CaricaGaraTest.asp"); }
QString Endpoints::ricezioneErroriApp(const QString& d) { return d + QStringLiteral("/Orvento/RicezioneErroriApp.asp"); }

QString Endpoints::elencoPiattaforme(const QString& centralServer, const QString& versioneServer,
                                     const QString& io)
{
    // Encoding keeps a value inside its own parameter: a version "1.0 b&c" goes out as
    // "1.0%20b%26c".
    QString url = centralServer + QStringLiteral("/ElencoPiattaforme.asp?act=piattaforme&versione=")
                  + QString::fromLatin1(QUrl::toPercentEncoding(versioneServer));
    if (!io.isEmpty())
        url += QStringLiteral("&io=") + QString::fromLatin1(QUrl::toPercentEncoding(io));
    return url;
}

QString Endpoints::logo(const QString& centralServer, const QString& nomePiattaforma)
{
    // A name such as "A/B" becomes "A%2FB" and so cannot add a path segment.
    return centralServer + QStringLiteral("/img/Logo_")
           + QString::fromLatin1(QUrl::toPercentEncoding(nomePiattaforma)) + QStringLiteral(".png");
}
