/*
 * The constructor opens the platform database, takes the synchroniser offline, inserts the match
 * row and publishes it, in that order, because the later steps need the open connection and the
 * row. Tests then write rows with plain SQL, which bypasses the providers, and call pubblicaGara()
 * so that the current match catches up with the row. The readers fetch single values, the queue
 * and the notes back from the same connection for checking.
 */
#pragma once
// A real platform database with one match, its persons and athletes, for the officials and the
// team-list tests. The synchroniser is offline: items are queued and stored, never sent.

#include "core/database/database_helper.h"
#include "core/network/sync_service.h"
#include "fake_platform.h"
#include "models/gara.h"
#include "providers/gara_provider.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtTest>

struct RosterFixture {
    static constexpr qint64 garaId = 1001;

    TestScope ts;

    RosterFixture()
    {
        // A failed setup ends in qFatal: QVERIFY would merely return from the constructor and let
        // the test run on without a database.
        auto db = ts->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova"));
        if (!db.ok())
            qFatal("database: %s", qPrintable(db.errorMessage()));
        ts->get<SyncService>().setOffline(true);
        exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraCodice, "
                            "GaraSquadraCasaNome, GaraSquadraOspiteNome, GaraSquadraCasaAB, GaraCodiceSbloccoReferto, "
                            "GaraSocietaCasaCodice, GaraSocietaOspiteCodice, GaraPuntiCasa, GaraPuntiOspite, "
                            "GaraSelezionata, GaraCampionatoCambioCampoOpzionale) "
                            "VALUES (?, 1, 0, 'G123', 'CASA VOLLEY', 'OSPITE VOLLEY', 'A', 'CSR1', '04.123.4567', "
                            "'05.000.0001', 0, 0, 1, 0)"),
             { garaId });
        pubblicaGara();
    }

    QSqlDatabase conn() { return *ts->get<DatabaseHelper>().database(); }

    // QVERIFY2 returns from this helper alone: a failing statement marks the test as failed, but
    // the calling test goes on with its next line.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(conn());
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        for (const QVariant& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // A failed statement, a missing row and SQL NULL all satisfy isNull(); toString() then gives
    // an empty string and toInt() gives 0.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(conn());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return {};
        return q.value(0);
    }

    Gara leggiGara()
    {
        QSqlQuery q(conn());
        q.prepare(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"));
        q.addBindValue(garaId);
        if (!q.exec() || !q.next())
            qFatal("no match row");
        // Reads the row through the same map conversion that turns database rows into a Gara, so
        // the test object has the stored values. The bare return inside QVERIFY would not compile
        // in a function returning Gara, hence qFatal.
        auto g = Gara::fromMap(ts->get<DatabaseHelper>().rowMap(q));
        if (!g.ok())
            qFatal("match row: %s", qPrintable(g.errorMessage()));
        return *g;
    }

    // Makes the stored match the current match, as the match list does.
    Gara pubblicaGara()
    {
        // Reads the row afresh on each call, so a change made with exec() reaches the current
        // match only after calling this again.
        const Gara g = leggiGara();
        ts->get<CurrentGaraProvider>().set(g);
        return g;
    }

    void persona(bool casa, int tipo, const QString& nome, const QString& matricola, bool sj = false,
                 const QVariant& dataNascita = {})
    {
        // Without a valid birth date a null QVariant of string type is bound, which stores NULL
        // rather than an empty text.
        exec(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaCasa, "
                            "PersonaNome, PersonaMatricola, PersonaComitato, PersonaDataNascita) "
                            "VALUES (?, ?, ?, ?, ?, ?, '', ?)"),
             { garaId, tipo, sj ? 1 : 0, casa ? 1 : 0, nome, matricola,
               dataNascita.isValid() ? dataNascita : QVariant(QMetaType::fromType<QString>()) });
    }

    void atleta(bool casa, const QString& matricola, int numero, bool capitano = false, bool libero1 = false)
    {
        exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, "
                            "AtletaCapitano, AtletaLibero1, AtletaLibero2, AtletaInfortunato, AtletaEscluso) "
                            "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0)"),
             { matricola, garaId, casa ? 1 : 0, numero, capitano ? 1 : 0, libero1 ? 1 : 0 });
    }

    // Both captains sign before the match: from now on roster changes are match notes.
    void firmaCapitani()
    {
        // Changes the row alone; call pubblicaGara() afterwards to hand out a match that carries
        // the signatures.
        exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaCapitano = 'svg1', "
                            "GaraSquadraOspiteFirmaCapitano = 'svg2' WHERE GaraId = ?"),
             { garaId });
    }

    // The queued items of the match, oldest first.
    QStringList sincro()
    {
        QStringList out;
        QSqlQuery q(conn());
        // Ordering by id makes positions stable: the item of the first change stays at index 0 as
        // more are queued.
        q.prepare(QStringLiteral("SELECT SincroDati FROM tblSincro WHERE SincroRifGara = ? ORDER BY SincroId"));
        q.addBindValue(garaId);
        q.exec();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    QStringList noteCosa()
    {
        QStringList out;
        QSqlQuery q(conn());
        q.prepare(QStringLiteral("SELECT NoteGaraCosa FROM tblNoteGara WHERE NoteGaraRifGara = ? ORDER BY NoteGaraId"));
        q.addBindValue(garaId);
        q.exec();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};
