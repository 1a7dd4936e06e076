/*
 * Gives the setup tests a filled database, the notifier that works on it, and ways to read back
 * what was written. Construction opens the database, then inserts two matches and five persons,
 * all five belonging to kGara. Those inserts go straight to the tables, and nothing is loaded into
 * the notifier: a test calls caricaDatiGara itself before it relies on the state or on pool. After
 * acting through the notifier it compares the tables, read with rows and valore, and the queue,
 * read with coda.
 */
#pragma once
// A real platform database with one test match ready to be set up: two teams, an athlete and a
// coach of the home team (persons of the match), and the pool of officials (two referees and a
// scorer). Readers of what the setup wrote: rows and queued items.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/gara.h"
#include "models/row_reader.h"
#include "providers/gara_provider.h"
#include "providers/imposta_gara_provider.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUrl>

struct SetupFixture {
    // Must stay the first member: db and setup are references into this scope, so it has to be
    // built before them and destroyed after.
    TestScope ts;
    DatabaseHelper& db;
    ImpostaGaraNotifier& setup;
    static constexpr qint64 kGara = -7;
    static constexpr qint64 kAltraGara = -8;

    SetupFixture()
        : db(ts->get<DatabaseHelper>())
        , setup(ts->get<ImpostaGaraNotifier>())
    {
        if (!db.initPlatformDatabase(QStringLiteral("Prova")).ok())
            qFatal("platform database");
        gara(kGara, QStringLiteral("CASA VOLLEY"), QStringLiteral("OSPITE VOLLEY"));
        gara(kAltraGara, QStringLiteral("ALTRA CASA"), QStringLiteral("ALTRA OSPITE"));
        persona(1, QStringLiteral("AT1"), QStringLiteral("ROSSI MARIO"), 1, false);
        persona(2, QStringLiteral("AL1"), QStringLiteral("COACH CASA"), 1, false);
        persona(7, QStringLiteral("R1"), QStringLiteral("VERDI LUCA"), std::nullopt, false);
        persona(7, QStringLiteral("R2"), QStringLiteral("bianchi anna"), std::nullopt, false);
        persona(4, QStringLiteral("S1"), QStringLiteral("NERI PAOLA"), std::nullopt, false);
    }

    void gara(qint64 id, const QString& casa, const QString& ospite)
    {
        exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraSquadraCasaNome, GaraSquadraOspiteNome, GaraCodiceSbloccoReferto, "
                            "GaraRifStatoReferto, GaraStato, GaraCampionatoCambioCampoOpzionale) VALUES (?, ?, ?, '482917', 0, 0, 0)"),
             {id, casa, ospite});
    }

    // The person is attached to kGara whatever the caller wants; a person of another match needs
    // its own INSERT. An absent casa is stored as NULL, as for the referees and the scorer, who
    // belong to neither team.
    void persona(int tipo, const QString& matricola, const QString& nome, std::optional<int> casa, bool sj)
    {
        exec(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaCasa, PersonaNome, "
                            "PersonaMatricola, PersonaComitato) VALUES (?, ?, ?, ?, ?, ?, 'ROMA')"),
             {kGara, tipo, sj ? 1 : 0, casa ? QVariant(*casa) : QVariant(), nome, matricola});
    }

    // QVERIFY2 returns from this function alone: the test is marked as failed, but its next
    // statement still runs.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db.database().value());
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        for (const auto& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Errors end the program through qFatal here, since QVERIFY2 expands to a plain return and
    // cannot be used in a function that returns a value.
    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {})
    {
        QList<QVariantList> out;
        QSqlQuery q(db.database().value());
        if (!q.prepare(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
        for (const auto& v : values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
        return out;
    }

    // No row gives an invalid QVariant, and isNull is true for that as well as for a stored NULL,
    // so a null check does not prove that the row exists.
    QVariant valore(const QString& sql, const QVariantList& values = {})
    {
        const auto r = rows(sql, values);
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }

    QVariant colonnaGara(const QString& colonna, qint64 id = kGara)
    {
        // The column name is the test's own constant.
        return valore(QStringLiteral("SELECT %1 FROM tblGara WHERE GaraId = ?").arg(colonna), {id});
    }

    qint64 personaId(const QString& matricola)
    {
        return valore(QStringLiteral("SELECT PersonaId FROM tblPersona WHERE PersonaRifGara = ? AND PersonaMatricola = ?"),
                      {kGara, matricola})
            .toLongLong();
    }

    // The queued items of the match, oldest first, as "cosa|key=value&..." without the envelope.
    QStringList coda(qint64 garaId = kGara)
    {
        static const QStringList busta{"csr", "GaraIdPortale", "PrimoSincro", "SincroIdPrecedente", "_", "cosa"};
        QStringList out;
        for (const auto& r : rows(QStringLiteral("SELECT SincroDati FROM tblSincro WHERE SincroRifGara = ? ORDER BY SincroId"), {garaId})) {
            QString cosa;
            QStringList pairs;
            // The text is split first and decoded afterwards, so an encoded "&" or "=" inside a
            // value does not break the pair. The pairs keep their stored order, which makes that
            // order part of what the tests compare.
            for (const QString& p : r.at(0).toString().split(QLatin1Char('&'))) {
                const int eq = p.indexOf(QLatin1Char('='));
                const QString k = QUrl::fromPercentEncoding(p.left(eq).toUtf8());
                const QString v = QUrl::fromPercentEncoding(p.mid(eq + 1).toUtf8());
                if (k == QLatin1String("cosa"))
                    cosa = v;
                if (!busta.contains(k))
                    pairs << k + QLatin1Char('=') + v;
            }
            out << cosa + QLatin1Char('|') + pairs.join(QLatin1Char('&'));
        }
        return out;
    }

    // Reads the loaded state, not the table. An unknown number, or a call before the load, ends
    // the program; the last return just satisfies the compiler.
    Persona pool(const QString& matricola)
    {
        for (const Persona& p : setup.state().personeDisponibili)
            if (p.matricola == matricola)
                return p;
        qFatal("no person %s in the pool", qPrintable(matricola));
        return {};
    }
};
