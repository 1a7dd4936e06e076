// No message for the scorer carries a database driver's words. Each operation that a screen
// calls is run against a storage that fails (a malformed document, a damaged file at start, a
// database whose tables are gone), and every text it gives or publishes (error messages of the
// state holders, the outcomes' texts, the storage notices) is searched for SQL keywords and
// SQLite's phrases; each failure must still be said, and its details kept in the error log.
#include "core/utils/app_log.h"
#include "providers/gare_provider.h"
#include "providers/tesserati_provider.h"
#include "session_fixture.h"
#include "testi_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

// Each value stands for one data row, and the switch in nessunTestoDelDriver turns it into one
// call. A value added here needs both a row and a case: without the case nothing is collected and
// the run ends in "the failure was not said".
enum class Operazione {
    garaTestMalformata,
    garaTestSuArchivioRotto,
    caricaGare,
    eliminaGara,
    controllaSincroPendenti,
    verificaEliminazione,
    logout,
    login,
    caricaTesserati,
    fileDanneggiatoAllAvvio,
};

// Every text the holders publish while the operation runs.
struct Raccolta {
    // May hold repeated and empty strings. The empty ones are dropped just before the check.
    QStringList testi;

    // Works for a holder that has a `changed` signal and a state with an optional errorMessage.
    // The lambda keeps `this`, so the Raccolta must stay where it is as long as the holder can
    // emit.
    template <typename Holder>
    void segui(Holder& h)
    {
        // The message is read again at each change, so one that stays set is recorded more than
        // once. That does no harm, since every text is judged by itself.
        QObject::connect(&h, &Holder::changed, &h, [this, &h] {
            if (h.state().errorMessage)
                testi << *h.state().errorMessage;
        });
    }
};

// The database loses its tables under the running program (as a damaged file would read).
void rompiArchivio(DatabaseHelper& db)
{
    // SQLite refuses to drop its own sqlite_ tables, so they are left out of the list.
    const auto tabelle = db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                  "LIKE 'sqlite_%'"));
    QVERIFY(tabelle.ok());
    for (const QVariantMap& t : *tabelle)
        QVERIFY(db.execute(QStringLiteral("DROP TABLE ") + t.value(QStringLiteral("name")).toString()).ok());
}

} // namespace

// Lets QTest carry the enum in a data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Operazione)

class TestTestiSenzaDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nessunTestoDelDriver_data()
    {
        // The column's name and type must match the QFETCH in the test, which looks the value up
        // by that name.
        QTest::addColumn<Operazione>("operazione");
        QTest::newRow("test match, malformed document") << Operazione::garaTestMalformata;
        QTest::newRow("test match, storage failing") << Operazione::garaTestSuArchivioRotto;
        QTest::newRow("match list") << Operazione::caricaGare;
        QTest::newRow("deleting a match") << Operazione::eliminaGara;
        QTest::newRow("pending items of a match") << Operazione::controllaSincroPendenti;
        QTest::newRow("may a match be deleted") << Operazione::verificaEliminazione;
        QTest::newRow("logout") << Operazione::logout;
        QTest::newRow("login accepted, account not stored") << Operazione::login;
        QTest::newRow("officials of a match") << Operazione::caricaTesserati;
        QTest::newRow("damaged platform file at start") << Operazione::fileDanneggiatoAllAvvio;
    }
    // Every row builds its own servers and scope, so tables dropped for one operation are not
    // missing in the next. The storage works during the setup and is broken only inside the
    // switch.
    void nessunTestoDelDriver()
    {
        QFETCH(Operazione, operazione);
        SessionServers servers;
        TestScope scope;
        scope->get<AppLog>().init();
        servers.pointAt(*scope);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*scope), QStringLiteral("Volley Nord"))));
        QVERIFY(auth.state().piattaforma);
        DatabaseHelper& db = scope->get<DatabaseHelper>();
        GareNotifier& gare = scope->get<GareNotifier>();
        // The import must succeed here: it shows that the document is good, so when the same text
        // is refused later the cause is the dropped tables.
        QVERIFY(gare.importaGaraTestLocale(gare.documentoGaraTest()).isFatto());
        // A copy, so it stays usable whatever the later calls do to the list in the state. On an
        // empty list value(0) gives a default Gara instead of asserting, and the id check is there
        // to catch it.
        const Gara gara = gare.state().gare.value(0);
        QVERIFY(gara.id != 0);

        // The holders are followed only from here on, so a message published during the setup
        // cannot pass for the operation's own.
        Raccolta r;
        r.segui(auth);
        r.segui(gare);
        r.segui(scope->get<TesseratiNotifier>());
        // For the calls that return an Esito: success is a test failure, and the text is collected
        // even if it is empty.
        const auto esito = [&r](const Esito& e) {
            QVERIFY(!e.isFatto());
            r.testi << e.testo();
        };
        // Declared outside the switch so that the second scope lives until the texts are checked,
        // and after `r` so that it is destroyed first, while the list its holder writes to still
        // exists.
        std::unique_ptr<ProviderScope> riavvio;

        switch (operazione) {
        case Operazione::garaTestMalformata: {
            // A person without a name: the driver refuses the row (a NOT NULL constraint).
            QJsonObject doc = QJsonDocument::fromJson(gare.documentoGaraTest().toUtf8()).object();
            // insert replaces the list already under this key, and a default QJsonValue is a JSON
            // null. The tables are intact in this case.
            doc.insert(QStringLiteral("SquadraCasaPersone"), QJsonArray{QJsonObject{{QStringLiteral("Nome"), QJsonValue()}}});
            esito(gare.importaGaraTestLocale(QString::fromUtf8(QJsonDocument(doc).toJson())));
            break;
        }
        case Operazione::garaTestSuArchivioRotto:
            rompiArchivio(db);
            esito(gare.importaGaraTestLocale(gare.documentoGaraTest()));
            break;
        case Operazione::caricaGare:
            rompiArchivio(db);
            // No result is looked at here, so the text has to arrive through the `changed` signal.
            // The same goes for logout, login and caricaDati.
            gare.caricaGare();
            break;
        case Operazione::eliminaGara:
            rompiArchivio(db);
            esito(gare.eliminaGara(gara.id));
            break;
        case Operazione::controllaSincroPendenti:
            rompiArchivio(db);
            esito(gare.controllaGaraConSincroPendenti(123));
            break;
        case Operazione::verificaEliminazione: {
            rompiArchivio(db);
            Gara delPortale = gara;
            delPortale.codiceSbloccoReferto = QStringLiteral("123456");
            const VerificaEliminazione v = QCoro::waitFor(gare.verificaEliminazioneGara(delPortale));
            QVERIFY(!v.eliminabile);
            // A missing message becomes an empty string, which is removed below, so a refusal
            // without words fails the test.
            r.testi << v.messaggio.value_or(QString());
            break;
        }
        case Operazione::logout:
            rompiArchivio(db);
            QCoro::waitFor(auth.logout());
            break;
        case Operazione::login:
            rompiArchivio(db);
            QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
            break;
        case Operazione::caricaTesserati:
            rompiArchivio(db);
            scope->get<TesseratiNotifier>().caricaDati(gara.id);
            break;
        case Operazione::fileDanneggiatoAllAvvio: {
            // The path is asked for while the platform database is still open, before the next
            // line closes it.
            const QString path = *db.getDatabasePath(QStringLiteral("dbOZ_VolleyNord"));
            db.closePlatformDatabase();
            QCoreApplication::processEvents();
            QFile f(path);
            // ReadWrite keeps the content, so only the first 100 bytes, the length of SQLite's
            // header, are overwritten. WriteOnly would empty the file, and SQLite takes an empty
            // file for a new database, not a damaged one.
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(0);
            f.write(QByteArray(100, 'x')); // the header gone
            f.close();
            // A second scope on the same platform and clock plays the restarted program. Its
            // holder is followed before loadSavedPlatform, or messages published during the load
            // would be lost.
            riavvio = std::make_unique<ProviderScope>(scope.platform, scope.clock);
            riavvio->get<AppLog>().init();
            AuthNotifier& di = riavvio->get<AuthNotifier>();
            r.segui(di);
            QCoro::waitFor(di.loadSavedPlatform());
            // The storage notices are not part of a holder's errorMessage, so they are fetched
            // from the database helper.
            r.testi << riavvio->get<DatabaseHelper>().prendiAvvisi();
            break;
        }
        }

        // Must come before the emptiness check: a failure told with an empty text counts as not
        // told.
        r.testi.removeAll(QString());
        QVERIFY2(!r.testi.isEmpty(), "the failure was not said");
        for (const QString& t : std::as_const(r.testi))
            QVERIFY2(!contieneTestoDelDriver(t), qPrintable(t));
    }

    // The pattern itself: what it must find, and Italian texts it must leave alone.
    void riconosceIlTestoDelDriver_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("delDriver");
        QTest::newRow("insert") << QStringLiteral("INSERT INTO tblPersona (a) VALUES (?)") << true;
        QTest::newRow("constraint") << QStringLiteral("NOT NULL constraint failed: tblPersona.PersonaNome") << true;
        QTest::newRow("delete and malformed")
            << QStringLiteral("DELETE FROM tblAccount: database disk image is malformed Impossibile ottenere la riga")
            << true;
        QTest::newRow("no such table") << QStringLiteral("no such table: tblGara") << true;
        QTest::newRow("italian failure")
            << QStringLiteral("Errore eliminazione gara: i dati salvati su questo dispositivo non sono leggibili") << false;
        QTest::newRow("italian with select word") << QStringLiteral("Seleziona la gara dalla lista") << false;
    }
    // Guards the test above, which would pass on anything if the pattern matched nothing. The
    // Italian rows hold the opposite side, for instance "Seleziona", which comes close to SELECT.
    void riconosceIlTestoDelDriver()
    {
        QFETCH(QString, testo);
        QFETCH(bool, delDriver);
        QCOMPARE(contieneTestoDelDriver(testo), delDriver);
    }
};

QTEST_MAIN(TestTestiSenzaDriver)
#include "test_testi_senza_driver.moc"
