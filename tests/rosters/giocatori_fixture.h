/*
 * Constructing the fixture opens the database obtained from its own scope and fills it through
 * exec and persona, so a test starts with the match already written. A test then acts through the
 * notifier or with raw SQL, and checks the outcome with helpers that query the tables again.
 * atleti and disponibili look at the notifier's state instead, and the constructor asks the
 * notifier to load nothing.
 */
#pragma once
// A real platform database with one test match (two teams, registered athletes, an archive) and
// readers of what the rosters wrote: rows, queued items and match notes.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/gara.h"
#include "models/row_reader.h"
#include "providers/giocatori_provider.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUrl>

struct GiocatoriFixture {
    // Declared first because members are initialised in declaration order and both references
    // below are taken from it.
    TestScope ts;
    DatabaseHelper& db;
    GiocatoriNotifier& giocatori;
    static constexpr qint64 kGara = -5;

    GiocatoriFixture()
        : db(ts->get<DatabaseHelper>())
        , giocatori(ts->get<GiocatoriNotifier>())
    {
        // qFatal ends the process; a QVERIFY here would only return from the constructor and let
        // the test go on without a database.
        if (!db.initPlatformDatabase(QStringLiteral("Prova")).ok())
            qFatal("platform database");
        // A900 and A901 get a tblPersona row below, while the away side's A902 gets none.
        exec(QStringLiteral("INSERT INTO tblGara (GaraId, GaraSquadraCasaNome, GaraSquadraOspiteNome, GaraSquadraCasaAB, "
                            "GaraCodiceSbloccoReferto, GaraRifStatoReferto, GaraStato, GaraMaxLiberi, GaraSquadraCasaMatricolaA, GaraSquadraCasaMatricolaVA, "
                            "GaraSquadraOspiteMatricolaA) VALUES (?, 'Casa', 'Ospite', 'B', '482917', 0, 0, 2, 'A900', 'A901', 'A902')"),
             {kGara});
        // Home: two registered athletes and staff; away: one athlete, whose matricola the home team
        // also has on its scoresheet later.
        persona(true, 1, QStringLiteral("H1"), QStringLiteral("ROSSI MARIO"), QStringLiteral("2008-04-01"), QStringLiteral("M"));
        persona(true, 1, QStringLiteral("H2"), QStringLiteral("BIANCHI LUCA"), std::nullopt, std::nullopt);
        persona(true, 1, QStringLiteral("H3"), QStringLiteral("ALBERTI ANNA"), std::nullopt, QStringLiteral("F"));
        persona(true, 2, QStringLiteral("A900"), QStringLiteral("COACH CASA"), std::nullopt, std::nullopt);
        persona(true, 3, QStringLiteral("A901"), QStringLiteral("VICE SBAGLIATO"), std::nullopt, std::nullopt);
        persona(false, 1, QStringLiteral("O1"), QStringLiteral("VERDI PAOLO"), std::nullopt, std::nullopt);
        // H1 now exists on both sides under different names, so a lookup by matricola that ignores
        // the side matches two rows.
        persona(false, 1, QStringLiteral("H1"), QStringLiteral("ROSSI OMONIMO"), std::nullopt, std::nullopt);
        // Sorting by matricola gives Z1, Z2 and sorting by name gives Z2, Z1, so a test can tell
        // the two orders apart.
        exec(QStringLiteral("INSERT INTO tblArchivioAtleta (ArchivioAtletaRifGara, ArchivioAtletaCasa, ArchivioAtletaMatricola, "
                            "ArchivioAtletaNome) VALUES (?, 1, 'Z1', 'ZETA'), (?, 1, 'Z2', 'ALFA')"),
             {kGara, kGara});
    }

    // Values are bound by position, one for each question mark. A failed QVERIFY2 marks the test
    // as failed but returns only from this helper, so the caller carries on.
    void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(db.database().value());
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        for (const auto& v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    void persona(bool casa, int tipo, const QString& matricola, const QString& nome, std::optional<QString> data,
                 std::optional<QString> sesso)
    {
        // The bind list follows the columns, where the name precedes the matricola, the reverse of
        // the parameters. An absent date or sex becomes a null QVariant and is stored as NULL, not
        // as empty text.
        exec(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaCasa, PersonaNome, "
                            "PersonaMatricola, PersonaDataNascita, PersonaSesso, PersonaComitato) VALUES (?, ?, 0, ?, ?, ?, ?, ?, '')"),
             {kGara, tipo, casa ? 1 : 0, nome, matricola, data ? QVariant(*data) : QVariant(), sesso ? QVariant(*sesso) : QVariant()});
    }

    QList<QVariantList> rows(const QString& sql, const QVariantList& values = {})
    {
        QList<QVariantList> out;
        QSqlQuery q(db.database().value());
        // QVERIFY expands to a bare return, which does not fit a function with a result, hence
        // qFatal.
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

    Gara gara()
    {
        QSqlQuery q(db.database().value());
        q.prepare(QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?"));
        q.addBindValue(kGara);
        q.exec();
        // A query starts before its first record, so next() must run before rowToMap can read the
        // row.
        q.next();
        return Gara::fromMap(rowToMap(q)).value();
    }

    void firmaCapitani(bool casa, bool ospite)
    {
        // Both columns are rewritten on each call, and false stores NULL, so firmaCapitani(true,
        // false) also clears an away signature set earlier.
        exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaCapitano = ?, GaraSquadraOspiteFirmaCapitano = ? WHERE GaraId = ?"),
             {casa ? QVariant(QStringLiteral("data:image/svg+xml;base64,AA")) : QVariant(),
              ospite ? QVariant(QStringLiteral("data:image/svg+xml;base64,AA")) : QVariant(), kGara});
    }

    // The queued items of the match, oldest first, each as its decoded pairs.
    QList<QList<std::pair<QString, QString>>> items()
    {
        QList<QList<std::pair<QString, QString>>> out;
        for (const auto& r : rows(QStringLiteral("SELECT SincroDati FROM tblSincro WHERE SincroRifGara = ? ORDER BY SincroId"), {kGara})) {
            QList<std::pair<QString, QString>> pairs;
            // Splitting comes before decoding, so an encoded separator inside a value survives:
            // "a=b%26c" gives the pair a, "b&c".
            for (const QString& p : r.at(0).toString().split(QLatin1Char('&'))) {
                const int eq = p.indexOf(QLatin1Char('='));
                pairs << std::pair{QUrl::fromPercentEncoding(p.left(eq).toUtf8()), QUrl::fromPercentEncoding(p.mid(eq + 1).toUtf8())};
            }
            out << pairs;
        }
        return out;
    }

    // The pairs of an item without the envelope (csr, id, chain, time): "key=value" joined by "&".
    static QString corpo(const QList<std::pair<QString, QString>>& pairs)
    {
        static const QStringList busta{"csr", "GaraIdPortale", "PrimoSincro", "SincroIdPrecedente", "_", "DataOra"};
        QStringList out;
        // The remaining pairs keep their order, and their values are already decoded, so an "&"
        // inside one appears as it is.
        for (const auto& [k, v] : pairs)
            if (!busta.contains(k))
                out << k + QLatin1Char('=') + v;
        return out.join(QLatin1Char('&'));
    }

    QStringList note()
    {
        QStringList out;
        // A NULL column reads as empty text, leaving two bars side by side or one at the end.
        for (const auto& r : rows(QStringLiteral("SELECT NoteGaraCosa, NoteGaraCasa, NoteGaraAB, NoteGaraVars FROM tblNoteGara "
                                                 "WHERE NoteGaraRifGara = ? ORDER BY NoteGaraId"),
                                  {kGara}))
            out << QStringLiteral("%1|%2|%3|%4").arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString());
        return out;
    }

    QStringList atleti(bool casa)
    {
        QStringList out;
        // Shirt 7, captain and first libero reads "H1:7CL1"; an athlete with no shirt or role
        // reads "H1:-".
        for (const auto& a : giocatori.state().atleti(casa))
            out << QStringLiteral("%1:%2%3%4%5").arg(a.atleta.matricola, a.atleta.numeroMaglia ? QString::number(*a.atleta.numeroMaglia) : "-",
                                                     a.atleta.capitano ? "C" : "", a.atleta.libero1 ? "L1" : "", a.atleta.libero2 ? "L2" : "");
        return out;
    }
    QStringList disponibili(bool casa)
    {
        QStringList out;
        for (const auto& p : giocatori.state().disponibili(casa))
            out << p.matricola;
        return out;
    }
};
