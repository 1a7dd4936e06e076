#pragma once
// A match list on a real platform database, a logged-in session whose portal is the fake server on
// 127.0.0.1, a network that answers, and the fixture match of fixtures/gara_completa.sql.

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_connectivity.h"
#include "fake_platform.h"
#include "fake_server.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/portale_provider.h"
#include "test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <qcoro/qcorotask.h>

inline const QString kDatiPerReferto = QStringLiteral("/Orvento/DatiPerReferto.asp");
inline const QString kSync = QStringLiteral("/Orvento/Sync.asp");

struct GareFixture {
    explicit GareFixture(bool anonimo = false)
    {
        db = &ts->get<DatabaseHelper>();
        ok = db->initPlatformDatabase(anonimo ? QStringLiteral("Locale") : QStringLiteral("Prova")).ok();
        ts->provide(new ConnectivityProvider(*ts, monitor, resolver));
        Piattaforma p;
        p.nome = anonimo ? QStringLiteral("Utilizzo Anonimo") : QStringLiteral("Prova");
        if (!anonimo)
            p.dominio = server.baseUrl();
        AuthState s;
        s.piattaforma = p;
        if (!anonimo) {
            Account a;
            a.username = QStringLiteral("segnapunti");
            a.password = QStringLiteral("c+f/r=");
            a.valido = 1;
            a.utenteId = 7;
            s.account = a;
        }
        ts->get<AuthNotifier>().publish(s);
        gare = &ts->get<GareNotifier>();
        echoSync();
    }

    // A queue pass still running when the scope goes would resume on a destroyed synchroniser:
    // let it end first.
    ~GareFixture()
    {
        if (!ts->has<SyncService>())
            return;
        SyncService& sync = ts->get<SyncService>();
        QDeadlineTimer limite(5000);
        while (sync.isProcessing() && !limite.hasExpired())
            QTest::qWait(10);
        sync.dispose();
        QTest::qWait(5);
    }

    // The portal answers the document request of a match with `documento` (a match object).
    void servi(const QJsonObject& documento)
    {
        server.on(kDatiPerReferto, [documento](const FakeRequest&) {
            return FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("Gare"), QJsonArray{documento}}}));
        });
    }

    // Answers Sync.asp by echoing each item's identifier.
    void echoSync()
    {
        server.on(kSync, [](const FakeRequest& r) {
            QString id = r.queryValue(QStringLiteral("SincroId"));
            if (id.isEmpty())
                id = r.formFields().value(QStringLiteral("SincroId"));
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + id.toUtf8() + "\"}");
        });
    }

    // Runs the statements of a fixture file of this folder.
    bool caricaSql(const QString& nome)
    {
        QFile f(TestEnv::sourceDir() + QStringLiteral("/tests/matches/fixtures/") + nome);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QString testo = QString::fromUtf8(f.readAll());
        testo.remove(QRegularExpression(QStringLiteral("^--[^\n]*\n"), QRegularExpression::MultilineOption));
        for (const QString& s : testo.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
            if (s.trimmed().isEmpty())
                continue;
            QSqlQuery q(*db->database());
            if (!q.exec(s)) {
                qWarning() << "fixture" << q.lastError().text() << s.left(80);
                return false;
            }
        }
        return true;
    }

    static QString leggi(const QString& nome)
    {
        QFile f(TestEnv::sourceDir() + QStringLiteral("/tests/matches/fixtures/") + nome);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Every row of every match table, as text, for before/after comparisons.
    QString fotografia()
    {
        QString out;
        for (const char* t : {"tblGara", "tblAtleta", "tblFormazione", "tblOsservazione", "tblPersona", "tblSanzione",
                              "tblScout", "tblSet", "tblSincro", "tblTipoRisultato", "tblUfficialeGara",
                              "tblRegolaAtleti", "tblNoteGara", "tblArchivioAtleta"}) {
            QSqlQuery q(*db->database());
            q.exec(QStringLiteral("SELECT * FROM ") + QLatin1String(t));
            out += QLatin1String(t) + QLatin1Char('\n');
            while (q.next()) {
                QStringList campi;
                for (int i = 0; i < q.record().count(); ++i)
                    campi << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
                out += campi.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return out;
    }

    qint64 conta(const QString& sql, const QVariantList& valori = {})
    {
        auto r = db->select(sql, valori);
        return r && !r->isEmpty() ? r->first().first().toLongLong() : -1;
    }

    // The stored match as the model reads it (a default one when it cannot be read).
    Gara garaDi(qint64 id)
    {
        auto rows = db->select(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"), {id});
        if (!rows || rows->isEmpty()) {
            qWarning() << "gara non trovata" << id << rows.errorMessage();
            return Gara();
        }
        auto g = Gara::fromMap(rows->first());
        if (!g) {
            qWarning() << "gara illeggibile" << g.errorMessage();
            return Gara();
        }
        return *g;
    }

    void attendiRete()
    {
        [&] { QTRY_VERIFY(ts->get<ConnectivityProvider>().state().has_value()); }();
    }

    TestScope ts;
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<FakeHostResolver> resolver = std::make_shared<FakeHostResolver>();
    FakeServer server;
    DatabaseHelper* db = nullptr;
    GareNotifier* gare = nullptr;
    bool ok = false;
};

// The DataOraExport line and the local queue identifiers differ from one export to the next.
inline QString senzaVariabili(QString doc)
{
    doc.replace(QRegularExpression(QStringLiteral("\"DataOraExport\": \"[^\"]*\"")), QStringLiteral("\"DataOraExport\": \"*\""));
    doc.replace(QRegularExpression(QStringLiteral("\"SincroId\": \\d+")), QStringLiteral("\"SincroId\": *"));
    return doc;
}
