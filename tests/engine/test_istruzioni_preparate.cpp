// The engine reuses its prepared statements: none of them may keep a read snapshot open after
// its action (a WAL checkpoint must be able to complete), and none may survive the connection it
// was prepared on (a platform switch closes it and opens another).

#include "test_events_common.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace EventiTest;

namespace {

// Warnings of Qt about a connection removed while queries still use it.
QStringList g_avvisi;
QtMessageHandler g_precedente = nullptr;

void raccogli(QtMsgType tipo, const QMessageLogContext& contesto, const QString& testo)
{
    if (testo.contains(QLatin1String("still in use")))
        g_avvisi << testo;
    if (g_precedente)
        g_precedente(tipo, contesto, testo);
}

// A full checkpoint from another connection on the same file: busy when a statement of the
// engine still holds its snapshot.
QString checkpoint(const QString& file)
{
    const QString nome = QStringLiteral("controllo-checkpoint");
    QString esito;
    {
        QSqlDatabase altra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        altra.setDatabaseName(file);
        if (!altra.open())
            return QStringLiteral("apertura");
        QSqlQuery q(altra);
        if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next())
            esito = QStringLiteral("pragma");
        else
            esito = QStringLiteral("busy=%1").arg(q.value(0).toInt());
        q.finish();
        altra.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return esito;
}

} // namespace

class TestIstruzioniPreparate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void actionsLeaveNoSnapshotOpen()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        const QString file = f.db().databaseName();

        // Points (plain and side-out, with the libero read), a time-out, undo, and reads.
        portaA(f, 3, 3);
        QCOMPARE(e.registraTimeout(QStringLiteral("C")), Esito::fatto());
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        QVERIFY(e.loadAllScouts().isFatto());
        QCOMPARE(checkpoint(file), QStringLiteral("busy=0"));

        // A failed action rolls back and leaves no statement active either.
        QCOMPARE(f.sql(QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblSincro BEGIN "
                                      "SELECT RAISE(ABORT, 'coda piena'); END")),
                 QString());
        const int eventi = f.eventi(1).size();
        QVERIFY(punto(f, "O").isFallito());
        QCOMPARE(f.eventi(1).size(), eventi);
        QCOMPARE(checkpoint(file), QStringLiteral("busy=0"));
        QCOMPARE(f.sql(QStringLiteral("DROP TRIGGER rifiuta")), QString());
        QCOMPARE(punto(f, "O"), Esito::fatto());
        QCOMPARE(f.eventi(1).size(), eventi + 1);
    }

    // Switching to another platform and back: the engine works on the new connection, and the
    // old one goes without any query still bound to it.
    void platformSwitchDropsTheStatements()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 2, 1);
        DatabaseHelper& helper = f.scope->get<DatabaseHelper>();
        const QString prima = f.db().connectionName();

        g_avvisi.clear();
        g_precedente = qInstallMessageHandler(raccogli);
        QVERIFY(helper.initPlatformDatabase(QStringLiteral("Altra Piattaforma")));
        QTest::qWait(0); // the old connection is removed on the next turn of the event loop
        QVERIFY(helper.initPlatformDatabase(QStringLiteral("Prova Motore")));
        QTest::qWait(0);
        qInstallMessageHandler(g_precedente);
        QVERIFY2(g_avvisi.isEmpty(), qPrintable(g_avvisi.join(QLatin1Char('\n'))));
        QVERIFY(!QSqlDatabase::connectionNames().contains(prima));
        QVERIFY(f.db().connectionName() != prima);

        f.rendiCorrente();
        e.loadGaraData(EngineFixture::kGaraId);
        QVERIFY(!e.state().errorMessage);
        QCOMPARE(punto(f, "C"), Esito::fatto());
        QCOMPARE(punto(f, "O"), Esito::fatto());
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 3);
        QCOMPARE(e.state().currentSet()->puntiOspite.value_or(0), 2);
        QCOMPARE(f.eventi(1).last().puntiOspite, 2);
    }
};

QTEST_GUILESS_MAIN(TestIstruzioniPreparate)
#include "test_istruzioni_preparate.moc"
