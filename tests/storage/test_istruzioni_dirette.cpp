// The hot path's statements run straight on SQLite: what they store and what they read back must
// be what QtSql would store and read, and no statement may keep the file open after the platform
// is closed.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/row_reader.h"
#include "providers/referee_provider/referee_db.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace {

struct Banco {
    Banco()
        : platform(std::make_shared<FakePlatform>())
        , clock(std::make_shared<ManualClock>(QDateTime::fromMSecsSinceEpoch(1'767'000'000'123)))
        , scope(platform, clock)
        , helper(scope.get<DatabaseHelper>())
    {
        if (!helper.initPlatformDatabase(QStringLiteral("Diretto")))
            qFatal("no database");
        QSqlQuery q(*helper.database());
        if (!q.exec(QStringLiteral("CREATE TABLE tblProva (Id INTEGER PRIMARY KEY, Valore, Testo TEXT NOT NULL)")))
            qFatal("no table");
    }
    std::shared_ptr<FakePlatform> platform;
    std::shared_ptr<ManualClock> clock;
    ProviderScope scope;
    DatabaseHelper& helper;
};

} // namespace

class TestIstruzioniDirette : public QObject {
    Q_OBJECT

private slots:
    void valoriComeQtSql_data()
    {
        QTest::addColumn<QVariant>("valore");
        QTest::newRow("int") << QVariant(7);
        QTest::newRow("negative int") << QVariant(-3);
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("qint64") << QVariant(qint64(1) << 40);
        QTest::newRow("uint") << QVariant(4000000000u);
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("text") << QVariant(QStringLiteral("Città 'A' & \"B\""));
        QTest::newRow("text outside the basic plane") << QVariant(QStringLiteral("🏐 punto"));
        QTest::newRow("text with a NUL inside") << QVariant(QString(QStringLiteral("a\0b").data(), 3));
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("null QString (an empty text)") << QVariant(QString());
        QTest::newRow("invalid (NULL)") << QVariant();
        // Types the direct path leaves to QtSql: the same text as QtSql would store.
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 21)));
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2));
        QTest::newRow("unsigned 64") << QVariant(quint64(12));
    }
    void valoriComeQtSql()
    {
        QFETCH(QVariant, valore);
        Banco b;
        const QString sql = QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (?, 'x')");
        const auto diretto = b.helper.scriviDiretto(sql, {valore});
        QVERIFY2(diretto.ok(), qPrintable(diretto.errorMessage()));
        QCOMPARE(diretto->righe, 1);

        // The same value through QtSql, as the rest of the program writes (the engine's rule for a
        // null text: an empty text).
        QSqlQuery q(*b.helper.database());
        q.prepare(sql);
        q.bindValue(0, valore.typeId() == QMetaType::QString && valore.toString().isNull() ? QVariant(QStringLiteral(""))
                                                                                              : valore);
        QVERIFY(q.exec());
        const qint64 viaQt = q.lastInsertId().toLongLong();
        QCOMPARE(viaQt, diretto->idInserito + 1);

        QVERIFY(q.exec(QStringLiteral("SELECT typeof(Valore), quote(Valore) FROM tblProva ORDER BY Id")));
        QVERIFY(q.next());
        const QString tipoDiretto = q.value(0).toString();
        const QString testoDiretto = q.value(1).toString();
        QVERIFY(q.next());
        QCOMPARE(tipoDiretto, q.value(0).toString());
        QCOMPARE(testoDiretto, q.value(1).toString());
        q.finish();

        // Read back: the direct reading gives what QtSql's row gives, type and value.
        const auto diretta = b.helper.leggiDiretto(QStringLiteral("SELECT * FROM tblProva WHERE Id = ?"),
                                                   {diretto->idInserito});
        QVERIFY(diretta.ok());
        QCOMPARE(diretta->size(), 1);
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblProva WHERE Id = %1").arg(diretto->idInserito)));
        QVERIFY(q.next());
        const QVariantMap attesa = rowToMap(q);
        const QVariantMap letta = diretta->first();
        QCOMPARE(letta.keys(), attesa.keys());
        for (const QString& colonna : attesa.keys()) {
            QCOMPARE(letta.value(colonna).typeId(), attesa.value(colonna).typeId());
            QCOMPARE(letta.value(colonna), attesa.value(colonna));
        }
        // By position: the same values in the order of the query's columns.
        const auto perPosizione = b.helper.leggiDirettoPerPosizione(
            QStringLiteral("SELECT Testo, Valore, Id FROM tblProva WHERE Id = ?"), {diretto->idInserito});
        QVERIFY(perPosizione.ok());
        QCOMPARE(perPosizione->size(), 1);
        const QVariantList riga = perPosizione->first();
        QCOMPARE(riga.size(), 3);
        QCOMPARE(riga.at(0), attesa.value(QStringLiteral("Testo")));
        QCOMPARE(riga.at(1).typeId(), attesa.value(QStringLiteral("Valore")).typeId());
        QCOMPARE(riga.at(1), attesa.value(QStringLiteral("Valore")));
        QCOMPARE(riga.at(2), attesa.value(QStringLiteral("Id")));
    }

    // Texts as another program may have stored them: read exactly as QtSql reads them.
    void testiComeQtSql_data()
    {
        QTest::addColumn<QString>("espressione");
        QTest::newRow("accents and symbols") << QStringLiteral("'Città – ½ €'");
        QTest::newRow("outside the basic plane") << QStringLiteral("'🏐 punto'");
        QTest::newRow("NUL inside") << QStringLiteral("CAST(X'610062' AS TEXT)");
        QTest::newRow("bytes that are not UTF-8") << QStringLiteral("CAST(X'41C328FF42E282' AS TEXT)");
        QTest::newRow("a lone continuation byte") << QStringLiteral("CAST(X'80' AS TEXT)");
    }
    void testiComeQtSql()
    {
        QFETCH(QString, espressione);
        Banco b;
        QSqlQuery q(*b.helper.database());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (%1, 'x')").arg(espressione)));
        QVERIFY(q.exec(QStringLiteral("SELECT Valore FROM tblProva")) && q.next());
        const QVariant attesa = q.value(0);
        q.finish();
        const auto letta = b.helper.leggiDirettoPerPosizione(QStringLiteral("SELECT Valore FROM tblProva WHERE Id > ?"), {0});
        QVERIFY(letta.ok());
        QCOMPARE(letta->size(), 1);
        QCOMPARE(letta->first().at(0).typeId(), attesa.typeId());
        QCOMPARE(letta->first().at(0).toString(), attesa.toString());
    }

    void erroriEParametri()
    {
        Banco b;
        // A constraint: the failure is reported with SQLite's text and nothing is stored.
        const auto fallita = b.helper.scriviDiretto(QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (?, ?)"),
                                                    {1, QVariant()});
        QVERIFY(!fallita.ok());
        QVERIFY2(fallita.errorMessage().contains(QStringLiteral("NOT NULL")), qPrintable(fallita.errorMessage()));
        // The statement is usable again at once.
        QVERIFY(b.helper.scriviDiretto(QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (?, ?)"),
                                       {1, QStringLiteral("t")})
                    .ok());
        // Too few values is refused, not run with a NULL.
        QVERIFY(!b.helper.scriviDiretto(QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (?, ?)"), {1}).ok());
        // A text that is not SQL.
        QVERIFY(!b.helper.leggiDiretto(QStringLiteral("SELEZIONA niente"), {}).ok());
        const auto righe = b.helper.leggiDiretto(QStringLiteral("SELECT COUNT(*) AS n FROM tblProva"), {});
        QVERIFY(righe.ok());
        QCOMPARE(righe->first().value(QStringLiteral("n")).toLongLong(), 1);
    }

    // The engine's roster read by position judges each value as the reading by name does: a flag
    // written as "1.0" is set, a missing number is missing, a text where a number belongs is an error
    // that names the column.
    void rosaLettaPerPosizione()
    {
        Banco b;
        QSqlQuery q(*b.helper.database());
        QVERIFY(q.exec(QStringLiteral(
            "INSERT INTO tblAtleta (AtletaRifGara, AtletaCasa, AtletaMatricola, AtletaNumeroMaglia, AtletaCapitano, "
            "AtletaLibero1, AtletaLibero2, AtletaInfortunato, AtletaEscluso) VALUES (7, 1, 'M1', 4, 1, 0, 0, 0, 0), "
            "(7, 1, 'M2', 11, 0, '1.0', 0, 0, 0), (7, 1, 'M3', NULL, 0, 0, 1, 0, 0), "
            "(7, 0, 'M4', 'dieci', 0, 1, 0, 0, 0)")));
        RefereeDb d(*b.helper.database(), b.helper);
        const QList<AtletaMotore> casa = d.leggiAtleti(7, true);
        QCOMPARE(casa.size(), 3);
        QCOMPARE(casa.at(0).numeroMaglia, std::nullopt); // NULL first in the shirt order
        QVERIFY(casa.at(0).libero2);
        QCOMPARE(casa.at(1).numeroMaglia, std::optional<qint64>(4));
        QVERIFY(casa.at(1).capitano && !casa.at(1).libero1);
        QVERIFY(casa.at(2).libero1 && !casa.at(2).escluso);
        QCOMPARE(d.leggiLiberi(7, true).size(), 2);
        try {
            (void)d.leggiLiberi(7, false);
            QFAIL("a text shirt number was read as a number");
        } catch (const RefereeErrore& e) {
            QVERIFY2(e.testo.contains(QStringLiteral("AtletaNumeroMaglia")), qPrintable(e.testo));
        }
    }

    void nessunaIstruzioneTieneApertoIlFile()
    {
        Banco b;
        QVERIFY(b.helper.scriviDiretto(QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (?, ?)"),
                                       {1, QStringLiteral("t")})
                    .ok());
        QVERIFY(b.helper.leggiDiretto(QStringLiteral("SELECT * FROM tblProva"), {}).ok());
        const QString file = *b.helper.getDatabasePath(DatabaseHelper::dbNameFromPlatform(QStringLiteral("Diretto")));
        QVERIFY(QFile::exists(file + QStringLiteral("-wal")));
        // The last connection to close removes the journal: a statement still prepared would have
        // kept the connection open.
        b.helper.closePlatformDatabase();
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));

        // Opened again (a new connection), the statements are prepared again on it.
        QVERIFY(b.helper.initPlatformDatabase(QStringLiteral("Diretto")).ok());
        QVERIFY(b.helper.scriviDiretto(QStringLiteral("INSERT INTO tblProva (Valore, Testo) VALUES (?, ?)"),
                                       {2, QStringLiteral("u")})
                    .ok());
        const auto righe = b.helper.leggiDiretto(QStringLiteral("SELECT * FROM tblProva"), {});
        QVERIFY(righe.ok());
        QCOMPARE(righe->size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestIstruzioniDirette)
#include "test_istruzioni_dirette.moc"
