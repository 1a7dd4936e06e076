#pragma once
// The application version and its server form. The version is one process-wide value, written
// once at start by `initVersione` and read by everything that talks to the servers or shows it.

#include <QString>

class AppConstants {
public:
    // The version compiled into the library before `initVersione` has run.
    static QString versioneIntegrata() { return QStringLiteral("4.2.7"); }

    // The version of the installed package (with its build number, e.g. "4.2.7+26"); empty when
    // it cannot be read.
    static QString versionePacchetto();

    // Reads the installed package's version into `versione`. A failure or an empty version
    // leaves the current value in place.
    static void initVersione();
    // Same, with the installed version given (the start-up passes `versionePacchetto()`).
    static void initVersioneDa(const QString& installata);

    static QString versione();
    // The server form of `versione()`.
    static QString versioneServer() { return versioneServerDa(versione()); }
    // "4.2.7" and "4.2.7+26" give "4.2.0.7"; shapes other than three dot-separated parts are
    // passed on as they are.
    static QString versioneServerDa(const QString& versione);
};
