#pragma once
// A synchroniser on a real platform database, talking real HTTP to the fake portal on 127.0.0.1,
// with every duration scaled down.

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_connectivity.h"
#include "fake_platform.h"
#include "providers/connectivity_provider.h"
#include "fake_server.h"
#include "models/gara.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

#include <functional>

struct SyncFixture {
    explicit SyncFixture(double scale = 0.01)
        : ts(scale)
    {
        db = &ts->get<DatabaseHelper>();
        ok = db->initPlatformDatabase(QStringLiteral("Prova")).ok();
        // A network that answers, without asking the machine's.
        ts->provide(new ConnectivityProvider(*ts, monitor, resolver));
        sync = &ts->get<SyncService>();
    }

    // Answers Sync.asp by echoing the item's identifier, unless `script` says otherwise.
    void echo()
    {
        server.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + sincroIdOf(r).toUtf8() + "\"}");
        });
    }
    void script(std::function<FakeResponse(const FakeRequest&)> f)
    {
        server.on(QStringLiteral("/Orvento/Sync.asp"), std::move(f));
    }

    // The item identifier of a request (query, or the body of a long item).
    static QString sincroIdOf(const FakeRequest& r)
    {
        const QString q = r.queryValue(QStringLiteral("SincroId"));
        return q.isEmpty() ? r.formFields().value(QStringLiteral("SincroId")) : q;
    }

    // Connects the service: platform domain and user.
    void online(qint64 utenteId = 7)
    {
        sync->setDominioPiattaforma(server.baseUrl());
        sync->setUtenteId(utenteId);
    }

    // Inserts a match row and returns it as the model reads it.
    Gara addGara(QVariantMap row)
    {
        row.insert(QStringLiteral("GaraRifStatoReferto"), row.value(QStringLiteral("GaraRifStatoReferto"), 0));
        row.insert(QStringLiteral("GaraStato"), 0);
        QStringList cols = row.keys();
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(*db->database());
        q.prepare(QStringLiteral("INSERT INTO tblGara (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')));
        for (const auto& c : cols)
            q.addBindValue(row.value(c));
        if (!q.exec())
            qWarning() << "insert tblGara" << q.lastError().text();
        return garaRow(row.value(QStringLiteral("GaraId")).toLongLong());
    }
    Gara garaRow(qint64 id)
    {
        QSqlQuery q(*db->database());
        q.prepare(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"));
        q.addBindValue(id);
        q.exec();
        q.next();
        return *Gara::fromMap(db->rowMap(q));
    }
    qint64 statoReferto(qint64 id) { return garaRow(id).rifStatoReferto; }

    QList<Sincro> items(qint64 garaId)
    {
        auto all = *db->getAllSincronizzazioniForGara(garaId);
        std::reverse(all.begin(), all.end());
        return all;
    }
    qint64 pending(qint64 garaId) { return *db->countSincronizzazioniPendenti(garaId); }

    TestScope ts;
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<FakeHostResolver> resolver = std::make_shared<FakeHostResolver>();
    FakeServer server;
    DatabaseHelper* db = nullptr;
    SyncService* sync = nullptr;
    bool ok = false;
};
