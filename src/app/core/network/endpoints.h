#pragma once
// Addresses of the pages of a platform's server (its domain, with scheme, followed directly by the
// page's path) and of the central server that lists the platforms and publishes their logos.

#include <QMap>
#include <QString>

#include <optional>

class Endpoints {
public:
    static QString login(const QString& dominio);
    static QString datiPerReferto(const QString& dominio);
    static QString sync(const QString& dominio);
    static QString sincronizzazioni(const QString& dominio);
    static QString elaboraGaraTerminata(const QString& dominio);
    static QString firmaDigitale(const QString& dominio);
    static QString caricaGaraTest(const QString& dominio);
    static QString ricezioneErroriApp(const QString& dominio);

    // The central server's base address when no setting names another one.
    static const QString kDefaultCentralServer;
    // Settings key of the central server's base address.
    static const QString kCentralServerKey;
    // The central server's base address: the one stored from the command line (`memorizzato`, see
    // ServerCentrale), else the platform's setting when present and not blank, else the default.
    static QString centralServer(const std::optional<QString>& memorizzato,
                                 const QMap<QString, QString>& impostazioni);

    // The list of platforms: base + "/ElencoPiattaforme.asp?act=piattaforme&versione=" + version
    // (+ "&io=" + word while the operator mode is on). The values are percent-encoded.
    static QString elencoPiattaforme(const QString& centralServer, const QString& versioneServer,
                                     const QString& io = {});
    // A platform's logo: base + "/img/Logo_" + name + ".png", the name percent-encoded for a path.
    static QString logo(const QString& centralServer, const QString& nomePiattaforma);
};
