#pragma once
// Shared pieces of the session tests: a fake central server with a platform list and a fake portal
// with its login page, both on 127.0.0.1, and helpers that read the stored rows.

#include "core/crypto/xor_cipher.h"
#include "core/database/database_helper.h"
#include "core/network/platform_logo_service.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "features/auth/piattaforme_provider.h"
#include "providers/auth_provider.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

#include <qcoro/qcorotask.h>

// The central server lists one portal (on `portal`) and one more entry; the portal answers the login
// of "segnapunti" / "p@ss w" with a valid account and any other with status 0.
struct SessionServers {
    FakeServer central;
    FakeServer portal;

    SessionServers()
    {
        // A build for the portal has its password-cipher key; without one the login is refused.
        XorCipher::setKey(QStringLiteral("tests"));
        central.on(QStringLiteral("/ElencoPiattaforme.asp"), [this](const FakeRequest&) {
            QJsonArray list;
            list.append(QJsonObject{{QStringLiteral("nome"), QStringLiteral("Volley Nord")},
                                    {QStringLiteral("url"), portal.baseUrl()},
                                    {QStringLiteral("colore"), QStringLiteral("#2E7D32")},
                                    {QStringLiteral("descrizione"), QStringLiteral("Campionati regionali")},
                                    {QStringLiteral("firmadigitale"), QStringLiteral("1")},
                                    {QStringLiteral("importadistinta"), 1},
                                    {QStringLiteral("nomedistinta"), QStringLiteral("CAMP3")},
                                    {QStringLiteral("tipitesserati"), QStringLiteral("A,VA")}});
            list.append(QJsonObject{{QStringLiteral("nome"), QStringLiteral("Lega Sud")},
                                    {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9")}});
            return FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("piattaforme"), list}}));
        });
        portal.on(QStringLiteral("/Orvento/loginApp.asp"), [](const FakeRequest& r) {
            const auto form = r.formFields();
            if (form.value(QStringLiteral("user")) == QLatin1String("segnapunti")
                && form.value(QStringLiteral("pass")) == QLatin1String("p@ss w"))
                return FakeResponse::json(R"({"status":1,"descrizione":"Mario Rossi","UtenteId":77,"msg":""})");
            return FakeResponse::json(R"({"status":0,"descrizione":"","msg":"Credenziali non valide"})");
        });
    }

    void pointAt(ProviderScope& scope) { scope.get<PlatformLogoService>().setCentralServer(central.baseUrl()); }
};

// The list's state as the provider loads it from the central server (then dropped).
inline PiattaformeState loadListState(ProviderScope& scope)
{
    PiattaformeProvider& list = scope.get<PiattaformeProvider>();
    list.watch();
    list.invalidate();
    [&] { QTRY_VERIFY(!list.state().isLoading); }();
    const PiattaformeState state = list.state();
    list.unwatch();
    return state;
}

inline QList<PiattaformaRemota> loadList(ProviderScope& scope)
{
    return loadListState(scope).piattaforme;
}

inline PiattaformaRemota entryNamed(const QList<PiattaformaRemota>& list, const QString& nome)
{
    for (const auto& p : list)
        if (p.nome == nome)
            return p;
    return {};
}

// The rows of a table of the open platform database (credentials opened).
inline QList<QVariantMap> rows(ProviderScope& scope, const QString& table)
{
    auto r = scope.get<DatabaseHelper>().select(QStringLiteral("SELECT * FROM ") + table);
    return r ? *r : QList<QVariantMap>();
}

inline QList<QVariantMap> platformRows(ProviderScope& scope)
{
    QList<QVariantMap> out;
    DatabaseHelper& db = scope.get<DatabaseHelper>();
    auto app = db.databaseApp();
    if (!app)
        return out;
    QSqlQuery q(*app);
    q.exec(QStringLiteral("SELECT * FROM tblPiattaforma"));
    while (q.next())
        out << db.rowMap(q);
    return out;
}
