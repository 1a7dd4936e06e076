// The session against the fake central server and portal over real HTTP: the platform list, the
// platform choice and switch, login, logout, anonymous use, a restart, and the readiness values.
#include "core/constants/app_constants.h"
#include "core/network/endpoints.h"
#include "core/network/server_centrale.h"
#include "core/utils/app_log.h"
#include "platform/secret_protector.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/home_providers.h"
#include "session_fixture.h"
#include "testi_driver.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>

// Drives the session code the way the application does, over HTTP to local fake servers, and reads
// the outcome in three places: the state of AuthNotifier, the rows in the SQLite files and the
// requests the servers recorded. Qt Test runs the private slots, and a slot ending in _data
// supplies the rows for the slot of the same name. A test of a session starts from its own
// TestScope, points it at the servers, chooses a platform and only then logs in, since login
// depends on that choice. A restart is played by a second ProviderScope over the same platform and
// clock, so that only what was stored on disk survives. The password-cipher key is shared by the
// whole process, so a test that changes it must put it back.
class TestSessionState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listLoadsAndAPlatformIsChosen()
    {
        SessionServers servers;
        TestScope scope;
        // This has to come before loadList: the assertions below look for the list request on
        // servers.central, and a scope still on its default address would not reach it.
        servers.pointAt(*scope);
        const QList<PiattaformaRemota> list = loadList(*scope);
        QCOMPARE(list.size(), 2);
        // Calling first() on an empty list is not allowed. The size comparison above leaves the
        // function when the list did not load, so this line is reached only after an answer with
        // two platforms.
        const FakeRequest req = servers.central.requestsTo(QStringLiteral("/ElencoPiattaforme.asp")).first();
        QCOMPARE(req.queryValue(QStringLiteral("act")), QStringLiteral("piattaforme"));
        QCOMPARE(req.queryValue(QStringLiteral("versione")), AppConstants::versioneServer());
        // The io parameter goes with operator mode, which this scope never turns on. listFailures
        // turns it on and expects the parameter with a value.
        QVERIFY(!req.queryItems().contains(QStringLiteral("io")));
        const PiattaformaRemota nord = list.first();
        QCOMPARE(nord.nome, QStringLiteral("Volley Nord"));
        QVERIFY(nord.firmadigitale);
        QVERIFY(nord.importadistinta);

        AuthNotifier& auth = scope->get<AuthNotifier>();
        // The wait returns when the whole switch is over, so the state, the open database and the
        // stored row can be read at once below.
        QCoro::waitFor(auth.selectPlatform(nord));
        const AuthState& s = auth.state();
        QVERIFY(!s.isLoading);
        QVERIFY(!s.errorMessage);
        QCOMPARE(s.piattaforma->nome, QStringLiteral("Volley Nord"));
        QCOMPARE(s.piattaforma->dominio, servers.portal.baseUrl());
        QVERIFY(!s.account);
        QVERIFY(!s.puoUsareApp());
        // The file name comes from the platform name without its space: "Volley Nord" gives
        // dbOZ_VolleyNord. The stored row must carry the same name, because a later start uses
        // that row to find the file.
        QCOMPARE(scope->get<DatabaseHelper>().platformDatabaseName(), QStringLiteral("dbOZ_VolleyNord"));
        const auto stored = platformRows(*scope);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value(QStringLiteral("PiattaformaDatabase")).toString(), QStringLiteral("dbOZ_VolleyNord"));
        QCOMPARE(stored.first().value(QStringLiteral("PiattaformaInUso")).toInt(), 1);
        QCOMPARE(stored.first().value(QStringLiteral("PiattaformaFirmaDigitale")).toInt(), 1);
        QCOMPARE(stored.first().value(QStringLiteral("PiattaformaNomeDistinta")).toString(), QStringLiteral("CAMP3"));
    }

    void listFailures_data()
    {
        // The values streamed into a row must follow the order and types of these columns. Only
        // the first row fails on its HTTP status; the other three answer 200 and fail on their
        // content, so they share one message.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("messaggio");
        const QString formato = QStringLiteral("Risposta del server non valida (formato inatteso). Possibile pagina "
                                               "di blocco inserita da un proxy o da un filtro web.");
        QTest::newRow("503") << 503 << QByteArray("{}") << QStringLiteral("Errore HTTP: Il server ha risposto 503");
        // Valid JSON without the piattaforme key must count as an error. Treating it as an empty
        // list would hide a page that came from something other than the central server.
        QTest::newRow("no list") << 200 << QByteArray(R"({"altro":[]})") << formato;
        // One entry with a name of the wrong type is enough to refuse the whole answer, not just
        // that entry.
        QTest::newRow("nome a number") << 200 << QByteArray(R"({"piattaforme":[{"nome":12}]})") << formato;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>blocked</html>") << formato;
    }

    void listFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, messaggio);
        FakeServer central;
        central.reply(QStringLiteral("/ElencoPiattaforme.asp"), FakeResponse::json(body, status));
        TestScope scope;
        // The address is set straight on the service instead of through the command-line option.
        // That is why the diagnostics further down still report the origin as predefinito.
        scope->get<PlatformLogoService>().setCentralServer(central.baseUrl());
        scope->get<TamboModeProvider>().set(true);
        const PiattaformeState st = loadListState(*scope);
        QVERIFY(st.errore);
        QCOMPARE(st.errore->messaggio, messaggio);
        // The operator mode's word goes to the server, never into the details.
        QCOMPARE(central.requests().last().queryValue(QStringLiteral("io")), QStringLiteral("tambo"));
        // The details are read by position: request address, exception, message, central server,
        // then an empty line before the system information. A line added among the first five
        // shifts these indexes.
        const QStringList lines = st.errore->dettagli.split(QLatin1Char('\n'));
        QVERIFY(lines.at(0).startsWith(QStringLiteral("URL: ") + central.baseUrl()));
        // The masked parameter is expected at the very end of the address, so a parameter appended
        // after io breaks this check even when the masking still works.
        QVERIFY(lines.at(0).endsWith(QStringLiteral("&io=***")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("Eccezione: ")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("Messaggio: ")));
        QCOMPARE(lines.at(3), QStringLiteral("Server centrale: ") + central.baseUrl() + QStringLiteral(" [origine: predefinito]"));
        QCOMPARE(lines.at(4), QString());
        QVERIFY(st.errore->dettagli.contains(QStringLiteral("OS: ")));
        // The word was sent to the server, as the recorded request shows, so its absence here
        // proves the masking of the whole text and not merely that the mode was off.
        QVERIFY(!st.errore->dettagli.contains(QStringLiteral("tambo")));
    }

    // The installer's address is kept in the application database: a later start with no platform
    // chosen asks that server for the list, and the diagnostics say where the address comes from.
    void centralServerOptionReachesTheList()
    {
        SessionServers servers;
        TestScope first;
        const QString base = servers.central.baseUrl();
        // The option is given as two separate arguments and with a trailing slash. The address
        // read back in the second scope equals base, so the slash has been dropped by then.
        QVERIFY(ServerCentrale::applicaArgomenti(*first, {QStringLiteral("orvento"), QStringLiteral("--server-centrale"),
                                                          base + QStringLiteral("/")}).isFatto());
        first->get<DatabaseHelper>().closePlatformDatabase();

        // The new scope shares the platform and clock of the first but builds its own providers,
        // so the address it finds can only come from what was stored. No platform is chosen in
        // either scope, which is the situation the option is meant for.
        ProviderScope second(first.platform, first.clock);
        QVERIFY(!second.get<DatabaseHelper>().hasPlatformDatabase());
        QCOMPARE(second.get<PlatformLogoService>().centralServer(), base);
        QCOMPARE(loadList(second).size(), 2);
        QCOMPARE(servers.central.requestsTo(QStringLiteral("/ElencoPiattaforme.asp")).size(), 1);

        // A malformed address is refused and the stored one stays.
        const Esito bad = ServerCentrale::applicaArgomenti(
            second, {QStringLiteral("orvento"), QStringLiteral("--server-centrale=ftp://altrove")});
        // A refusal is a result of its own with a text for the user, and the text repeats the
        // rejected value so that a typing mistake can be seen.
        QVERIFY(bad.isRifiutato());
        QVERIFY(bad.testo().contains(QStringLiteral("ftp://altrove")));
        QCOMPARE(second.get<PlatformLogoService>().centralServer(), base);

        // The diagnostics of a failed list name the server and the option.
        servers.central.reply(QStringLiteral("/ElencoPiattaforme.asp"), FakeResponse::json("{}", 503));
        // The failing reply was set only after the successful load, because that load needed the
        // normal list. From here on the same path answers 503, and the origin must now read riga
        // di comando, since the address came from the option.
        const PiattaformeState failed = loadListState(second);
        QVERIFY(failed.errore);
        QVERIFY(failed.errore->dettagli.contains(QStringLiteral("Server centrale: ") + base
                                                 + QStringLiteral(" [origine: riga di comando]")));

        // An empty value forgets it: the default applies again.
        QVERIFY(ServerCentrale::applicaArgomenti(second, {QStringLiteral("orvento"), QStringLiteral("--server-centrale=")})
                    .isFatto());
        // Present but empty differs from absent: the empty value removes the stored address, while
        // a command line without the option leaves it alone. The result is the built-in default,
        // not an empty address.
        QCOMPARE(second.get<PlatformLogoService>().centralServer(), Endpoints::kDefaultCentralServer);
    }

    // A damaged application database is kept aside under a new name, a new one is started, the
    // user is told in Italian and the log has it; anonymous use and a new choice work at once.
    void damagedApplicationDatabaseKeptAside()
    {
        TestScope scope;
        // The log is started before the damage is met, because its tail is searched for the
        // message at the end.
        scope->get<AppLog>().init();
        DatabaseHelper& db = scope->get<DatabaseHelper>();
        const QString path = *db.getDatabasePath(QStringLiteral("dbAppOZ"));
        const QByteArray rotto = QByteArray("questo non e' un database SQLite ").repeated(200);
        {
            // The inner block closes the file, and so flushes it, before the database is opened.
            // The 33 bytes of text repeated 200 times make 6600 bytes that do not start with the
            // SQLite header, so the file cannot be taken for a database.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(rotto);
        }
        AuthNotifier& auth = scope->get<AuthNotifier>();
        // This is the step that opens the damaged file. It must end with loading finished and no
        // platform, so that the user lands on the platform choice with the notice instead of on a
        // waiting screen.
        QCoro::waitFor(auth.loadSavedPlatform());
        QVERIFY(!auth.state().isLoading);
        QVERIFY(!auth.state().piattaforma);
        const QString avviso = auth.state().errorMessage.value_or(QString());
        QVERIFY2(avviso.contains(QStringLiteral("danneggiato")) && avviso.contains(QStringLiteral("Scegliere di nuovo la piattaforma")),
                 qPrintable(avviso));

        // The end of the new name varies, so it is matched with a pattern. Exactly one match is
        // expected, and the notice must quote that very name so the user can find the file.
        const QStringList messi = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QStringLiteral("dbAppOZ.db.danneggiato-*")}, QDir::Files);
        QCOMPARE(messi.size(), 1);
        QVERIFY(avviso.contains(messi.first()));
        QFile kept(QFileInfo(path).absolutePath() + QLatin1Char('/') + messi.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Byte equality shows that the file was moved and not repaired or rewritten, so whatever
        // can still be recovered from it is preserved.
        QCOMPARE(kept.readAll(), rotto);
        scope->get<AppLog>().flush();
        QVERIFY(scope->get<AppLog>().getTail().contains(QStringLiteral("Database dell'applicazione danneggiato: spostato in")));

        // Choosing anonymous use writes to the new application database. One platform row
        // afterwards proves that the replacement has its tables and accepts writes without a
        // restart.
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        QVERIFY(auth.state().puoUsareApp());
        QCOMPARE(platformRows(*scope).size(), 1);
    }

    // A damaged platform database (its content unreadable, its journal of recent writes intact):
    // found when it is opened at start, kept aside with its journal exactly as they were, the
    // scorer told in Italian with the file named, and the platform goes on with a new file on
    // which the login works.
    void damagedPlatformDatabaseKeptAside_data()
    {
        // The word selects the kind of damage in the test below: casuale replaces all the bytes,
        // troncato halves the file, and the last branch takes whatever else comes, here pagina.
        // The flag says whether the journal is captured and put back beside the damaged file.
        QTest::addColumn<QString>("danno");
        QTest::addColumn<bool>("conJournal");
        QTest::newRow("random bytes") << QStringLiteral("casuale") << false;
        QTest::newRow("random bytes, journal intact") << QStringLiteral("casuale") << true;
        QTest::newRow("truncated, journal intact") << QStringLiteral("troncato") << true;
        QTest::newRow("pages overwritten") << QStringLiteral("pagina") << false;
    }
    void damagedPlatformDatabaseKeptAside()
    {
        QFETCH(QString, danno);
        QFETCH(bool, conJournal);
        SessionServers servers;
        TestScope first;
        servers.pointAt(*first);
        AuthNotifier& auth = first->get<AuthNotifier>();
        // The platform is chosen normally first, so that the application database holds a valid
        // choice and only the platform file is damaged afterwards.
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*first), QStringLiteral("Volley Nord"))));
        QVERIFY(auth.state().piattaforma);
        DatabaseHelper& db = first->get<DatabaseHelper>();
        const QString path = *db.getDatabasePath(QStringLiteral("dbOZ_VolleyNord"));
        // Some history in the file, the last of it still in the journal when the file is taken.
        for (int i = 1; i <= 1000; ++i)
            QVERIFY(db.addSincronizzazione(i % 7, QStringLiteral("csr=K&cosa=Punto&i=%1").arg(i)).ok());
        // The checkpoint moves the 1000 rows into the main file and empties the journal. The main
        // file is then large enough to be damaged in the middle, and the journal will hold only
        // what is written after this point.
        QVERIFY(db.select(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok());
        // Zero turns automatic checkpoints off. Otherwise SQLite could move the next 50 rows into
        // the main file once the journal had grown enough, and the journal captured below might
        // not hold them.
        QVERIFY(db.select(QStringLiteral("PRAGMA wal_autocheckpoint = 0")).ok());
        for (int i = 1; i <= 50; ++i)
            QVERIFY(db.addSincronizzazione(i % 7, QStringLiteral("csr=K&cosa=Punto&recente=%1").arg(i)).ok());
        QByteArray principale;
        QByteArray journal;
        {
            // Both files are read while the database is still open. When the last connection
            // closes, SQLite normally folds the journal into the main file and deletes it, so
            // after the close there would be nothing left to capture.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            principale = f.readAll();
            QFile w(path + QStringLiteral("-wal"));
            if (conJournal) {
                QVERIFY(w.open(QIODevice::ReadOnly));
                journal = w.readAll();
                QVERIFY(!journal.isEmpty());
            }
        }
        // The connection must be gone before the files are replaced, and the event loop gets one
        // turn for anything still queued. Writing under an open connection would mix its pages
        // with the damaged ones.
        db.closePlatformDatabase();
        QCoreApplication::processEvents();
        // Files left beside the database are removed so that the second scope meets only what this
        // test writes. The results are ignored because a clean close may already have deleted
        // them; SQLite rebuilds the shared-memory file when it needs it.
        QFile::remove(path + QStringLiteral("-shm"));
        QFile::remove(path + QStringLiteral("-wal"));
        QByteArray rotto = principale;
        if (danno == QLatin1String("casuale")) {
            // The size stays the same and only the content changes. The bytes differ on each run,
            // so every later comparison is made against rotto itself and not against a fixed
            // value.
            for (char& c : rotto)
                c = char(QRandomGenerator::global()->bounded(256));
        } else if (danno == QLatin1String("troncato")) {
            // The first half keeps a readable header, but the pages it refers to in the second
            // half are gone. This damage can be noticed only by looking further than the header.
            rotto.truncate(rotto.size() / 2);
        } else {
            // Pages in the middle of the file, overwritten: the header and the schema still read.
            const qsizetype pagina = 4096;
            // Twelve pages are 49152 bytes. The check guarantees that the range overwritten below
            // lies inside the file; without it a smaller file would be indexed past its end.
            QVERIFY(rotto.size() > 12 * pagina);
            // Pages are counted from zero, so this covers bytes 24576 to 36863, three whole pages.
            // The first page, which holds the header, is not touched, and opening the file alone
            // may not reveal the damage.
            for (qsizetype i = 6 * pagina; i < 9 * pagina; ++i)
                rotto[i] = char(0x5A);
        }
        {
            // Truncate matters for the shortened case, where old bytes would otherwise remain
            // after the new end. Both files close at the end of this block, before the second
            // scope opens them.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(rotto);
            if (conJournal) {
                QFile w(path + QStringLiteral("-wal"));
                QVERIFY(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
                w.write(journal);
            }
        }

        ProviderScope second(first.platform, first.clock);
        second.get<AppLog>().init();
        AuthNotifier& again = second.get<AuthNotifier>();
        QCoro::waitFor(again.loadSavedPlatform());
        // Damage to a platform file is not a session error: the platform stays chosen and the
        // message travels through prendiAvvisi. Damage to the application database does end up in
        // errorMessage, as the earlier test shows, because there the choice itself is lost.
        QVERIFY2(!again.state().errorMessage, qPrintable(again.state().errorMessage.value_or(QString())));
        QVERIFY(again.state().piattaforma);
        QCOMPARE(second.get<DatabaseHelper>().platformDatabaseName(), QStringLiteral("dbOZ_VolleyNord"));

        // The notice, at start, naming the file and where it was kept.
        const QStringList avvisi = second.get<DatabaseHelper>().prendiAvvisi();
        QCOMPARE(avvisi.size(), 1);
        const QString& avviso = avvisi.first();
        // The path is converted to the separators of the system, as the notice shows it. Comparing
        // with the raw Qt path would fail on Windows.
        QVERIFY2(avviso.startsWith(QStringLiteral("Il database della piattaforma Volley Nord (file ")
                                   + QDir::toNativeSeparators(path) + QStringLiteral(") era danneggiato")),
                 qPrintable(avviso));
        // The pattern also matches the kept journal, whose name is the same plus -wal, so the
        // count is not fixed at one. QDir sorts by name by default and the shorter name comes
        // first, which makes the first entry the database itself.
        const QStringList messi =
            QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("dbOZ_VolleyNord.db.danneggiato-*")}, QDir::Files);
        QVERIFY(!messi.isEmpty());
        const QString kept = QFileInfo(path).absoluteDir().filePath(messi.first());
        QVERIFY2(avviso.contains(QStringLiteral("conservato come ") + messi.first()), qPrintable(avviso));
        QVERIFY(!contieneTestoDelDriver(avviso));

        // Kept exactly as it was, the journal beside it.
        QFile tenuto(kept);
        QVERIFY(tenuto.open(QIODevice::ReadOnly));
        // Opening a database with its journal beside it can make SQLite write journal pages into
        // the main file. Equality with the damaged bytes shows that this did not happen before the
        // file was set aside.
        QCOMPARE(tenuto.readAll(), rotto);
        if (conJournal) {
            QFile tenutoJournal(kept + QStringLiteral("-wal"));
            QVERIFY(tenutoJournal.open(QIODevice::ReadOnly));
            // The journal must keep the name of the database it belongs to, since SQLite finds it
            // by adding -wal to that name. Kept under another name, its recent writes could not be
            // joined to the file again.
            QCOMPARE(tenutoJournal.readAll(), journal);
        }
        second.get<AppLog>().flush();
        QVERIFY(second.get<AppLog>().getTail().contains(avviso));

        // A new, sound file: the login stores its account there.
        QCoro::waitFor(again.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
        QVERIFY2(!again.state().errorMessage, qPrintable(again.state().errorMessage.value_or(QString())));
        // A completed login needs the account table, so this also shows that the replacement file
        // was given its schema and not just created empty.
        QVERIFY(again.state().puoUsareApp());
        QCOMPARE(again.state().account->username, QStringLiteral("segnapunti"));
    }

    // An application database that cannot be read for another reason is left as it is.
    void unreadableApplicationDatabaseLeftAlone()
    {
        TestScope scope;
        DatabaseHelper& db = scope->get<DatabaseHelper>();
        const QString path = *db.getDatabasePath(QStringLiteral("dbAppOZ"));
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.loadSavedPlatform());
        QVERIFY(auth.state().errorMessage);
        // A folder makes the opening fail without saying anything about damaged content. Only
        // recognised damage may cause a rename, because moving a file that is merely out of reach
        // would throw away a good platform choice.
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*danneggiato*")}).isEmpty());
    }

    void centralServerArguments_data()
    {
        // Two columns describe the result because the option can be present without a value. The
        // flag says whether it was found at all, and valore is compared only when it was.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("presente");
        QTest::newRow("absent") << QStringList{QStringLiteral("orvento"), QStringLiteral("--altro")} << QString() << false;
        QTest::newRow("equals") << QStringList{QStringLiteral("orvento"), QStringLiteral("--server-centrale=http://h:8")}
                                << QStringLiteral("http://h:8") << true;
        QTest::newRow("separate") << QStringList{QStringLiteral("orvento"), QStringLiteral("--server-centrale"), QStringLiteral(" https://h ")}
                                  << QStringLiteral("https://h") << true;
        QTest::newRow("last wins") << QStringList{QStringLiteral("orvento"), QStringLiteral("--server-centrale=http://a"),
                                                  QStringLiteral("--server-centrale=http://b")}
                                   << QStringLiteral("http://b") << true;
        // The option is the last argument, so there is no next one to read. It counts as present
        // with an empty value and must not read past the end of the list.
        QTest::newRow("no value at the end") << QStringList{QStringLiteral("orvento"), QStringLiteral("--server-centrale")}
                                             << QString() << true;
        // The first argument is the program name and is skipped, even when it looks exactly like
        // the option.
        QTest::newRow("program name only") << QStringList{QStringLiteral("--server-centrale=http://a")} << QString() << false;
    }

    void centralServerArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, valore);
        QFETCH(bool, presente);
        const auto v = ServerCentrale::daArgomenti(args);
        QCOMPARE(v.has_value(), presente);
        // The value may be read only when there is one, since dereferencing an empty optional is
        // undefined behaviour.
        if (presente)
            QCOMPARE(*v, valore);
    }

    void entryFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("firma");
        QTest::addColumn<bool>("importa");
        // The two flags follow different rules. firmadigitale is true only for the text "1", so
        // the number 1 and true both give false, while importadistinta accepts the number, the
        // text and the boolean. Sharing one conversion between them would change one of the
        // results.
        QTest::newRow("numbers") << QByteArray(R"({"firmadigitale":1,"importadistinta":1})") << false << true;
        QTest::newRow("texts") << QByteArray(R"({"firmadigitale":"1","importadistinta":"1"})") << true << true;
        QTest::newRow("bools") << QByteArray(R"({"firmadigitale":true,"importadistinta":true})") << false << true;
        QTest::newRow("absent") << QByteArray(R"({})") << false << false;
        QTest::newRow("zero") << QByteArray(R"({"firmadigitale":"0","importadistinta":0})") << false << false;
    }

    void entryFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, firma);
        QFETCH(bool, importa);
        const auto p = PiattaformaRemota::fromJson(QJsonDocument::fromJson(json).object());
        QVERIFY(p);
        QCOMPARE(p->firmadigitale, firma);
        QCOMPARE(p->importadistinta, importa);
        // None of the rows has a name. A missing name becomes an empty text and the entry is still
        // accepted, whereas a name of the wrong type makes the list fail in listFailures.
        QCOMPARE(p->nome, QString());
        QVERIFY(p->isAnonima());
    }

    void loginSucceedsAndLogsOut()
    {
        SessionServers servers;
        TestScope scope;
        servers.pointAt(*scope);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*scope), QStringLiteral("Volley Nord"))));

        QList<bool> loading;
        // The connection is made after the platform choice, so the list holds only the changes
        // announced by login.
        connect(&auth, &AuthNotifier::changed, this, [&] { loading << auth.state().isLoading; });
        QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
        // Exactly two announcements are expected, busy and then finished, so listeners see no
        // half-completed state in between. The parentheses keep the comma inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(loading, (QList<bool>{true, false}));
        const AuthState& s = auth.state();
        QVERIFY(!s.errorMessage);
        QVERIFY(s.puoUsareApp());
        QCOMPARE(s.account->username, QStringLiteral("segnapunti"));
        QCOMPARE(s.account->descrizione, QStringLiteral("Mario Rossi"));
        QCOMPARE(s.account->utenteId, 77);

        // The request: the version in the address, the form as typed.
        const FakeRequest req = servers.portal.requestsTo(QStringLiteral("/Orvento/loginApp.asp")).first();
        QCOMPARE(req.method, QByteArray("POST"));
        // The whole target is compared, including the trailing ampersand, so even a
        // harmless-looking change to how the address is built shows up here. The credentials
        // belong in the form body and must not appear in the address.
        QCOMPARE(req.target, QByteArray("/Orvento/loginApp.asp?versione=") + AppConstants::versioneServer().toUtf8() + "&");
        QCOMPARE(req.formFields().value(QStringLiteral("pass")), QStringLiteral("p@ss w"));

        // Stored: the cipher text of the password, protected at rest; never the password itself.
        const QString cipher = *s.account->password;
        // The cipher text has two leading characters and then two for each typed one: "p@ss w" has
        // 6 characters, so the length is 2 + 12 = 14.
        QCOMPARE(cipher.size(), 2 + 2 * QStringLiteral("p@ss w").size());
        // The column is read with a plain query to see what is really on disk. The value in the
        // session state is the cipher text, and the column must differ from it because a second
        // protection is applied on storing.
        auto conn = scope->get<DatabaseHelper>().database();
        QSqlQuery raw(*conn);
        QVERIFY(raw.exec(QStringLiteral("SELECT AccountPassword FROM tblAccount")));
        QVERIFY(raw.next());
        const QString atRest = raw.value(0).toString();
        QVERIFY(!atRest.isEmpty());
        QVERIFY(atRest != cipher);
        QVERIFY(!atRest.contains(QStringLiteral("p@ss")));
        // Ends the active SELECT, so that no open read on tblAccount remains while logout deletes
        // from it.
        raw.finish();

        // Logout removes the account from the state and from the table but keeps the platform, so
        // the user can log in again without choosing it anew.
        QCoro::waitFor(auth.logout());
        QVERIFY(!auth.state().account);
        QVERIFY(auth.state().piattaforma);
        QVERIFY(!auth.state().puoUsareApp());
        QVERIFY(rows(*scope, QStringLiteral("tblAccount")).isEmpty());
    }

    // A key file others can read cannot protect the password: the login says so, logs it and
    // stores no account, instead of reporting success with no password kept.
    void loginWithLooseKeyFileSaysPasswordNotProtected()
    {
        SessionServers servers;
        TestScope scope;
        scope->get<AppLog>().init();
        servers.pointAt(*scope);
        const QString keyPath = scope.platform->dir.filePath(QStringLiteral("secret.key"));
        QFile key(keyPath);
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(QByteArray(32, 'k'));
        key.close();
        // Read permission for group and others is what makes this key file unacceptable. It is
        // added after the content is written, and the protector is built on the file only
        // afterwards.
        QVERIFY(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // The protector is replaced before AuthNotifier is first asked for, so the session works
        // with this one from the start.
        scope.platform->secretProtector = createKeyFileSecretProtector(keyPath);

        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*scope), QStringLiteral("Volley Nord"))));
        QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
        // The same credentials succeed in loginSucceedsAndLogsOut, so the failure here comes from
        // the key file alone. The platform has no part in it and the message must say that the
        // password could not be protected.
        QCOMPARE(auth.state().errorMessage, AuthNotifier::kPasswordNonProtetta);
        QVERIFY(!auth.state().account);
        QVERIFY(!auth.state().isLoading);
        QVERIFY(rows(*scope, QStringLiteral("tblAccount")).isEmpty());
        scope->get<AppLog>().flush();
        QVERIFY(scope->get<AppLog>().getTail().contains(QStringLiteral("Login: password non protetta")));
    }

    void loginFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("storedValido"); // -1: nothing stored
        // An explicit refusal, a numeric status of 0, still stores the account, marked as not
        // valid. The rows ending in -1 are answers that decide nothing about the credentials, and
        // those must leave the table empty.
        QTest::newRow("refused with msg")
            << QByteArray(R"({"status":0,"msg":"Credenziali non valide"})") << 200
            << QStringLiteral("Credenziali non valide") << 0;
        QTest::newRow("refused without msg") << QByteArray(R"({"status":0})") << 200 << QString() << 0;
        QTest::newRow("server error") << QByteArray("{}") << 500 << QStringLiteral("Errore server: 500") << -1;
        QTest::newRow("old version")
            << QByteArray("{\"msgVersione\":\"Aggiornare l'app alla versione 5\"}") << 200
            << QStringLiteral("Aggiornare l'app alla versione 5") << -1;
        QTest::newRow("not JSON")
            << QByteArray("<html>proxy</html>") << 200
            << QStringLiteral("Risposta del server non valida (formato inatteso). Possibile pagina di blocco "
                              "inserita da un proxy o da un filtro web.")
            << -1;
        // The status is the text "1" and not a number. It must not be read as success, nor as a
        // refusal, so it falls among the answers of unexpected form.
        QTest::newRow("status a text")
            << QByteArray(R"({"status":"1"})") << 200
            << QStringLiteral("Risposta del server non valida (formato inatteso). Possibile pagina di blocco "
                              "inserita da un proxy o da un filtro web.")
            << -1;
    }

    void loginFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, storedValido);
        FakeServer portal;
        portal.reply(QStringLiteral("/Orvento/loginApp.asp"), FakeResponse::json(answer, status));
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        // The platform is built by hand with just a name and an address, so this test needs no
        // central server and no list.
        PiattaformaRemota p;
        p.nome = QStringLiteral("Portale");
        p.url = portal.baseUrl();
        QCoro::waitFor(auth.selectPlatform(p));
        QCoro::waitFor(auth.login(QStringLiteral("utente"), QStringLiteral("sbagliata")));

        const AuthState& s = auth.state();
        QVERIFY(!s.isLoading);
        QCOMPARE(s.errorMessage.value_or(QStringLiteral("<none>")), error);
        QVERIFY(!s.puoUsareApp());
        const auto accounts = rows(*scope, QStringLiteral("tblAccount"));
        // A negative value means that neither the table nor the state may hold an account.
        // Otherwise both must hold the same validity, so the screen and a later start agree.
        if (storedValido < 0) {
            QVERIFY(accounts.isEmpty());
            QVERIFY(!s.account);
        } else {
            QCOMPARE(accounts.size(), 1);
            QCOMPARE(accounts.first().value(QStringLiteral("AccountValido")).toInt(), storedValido);
            QCOMPARE(s.account->valido, storedValido);
        }
    }

    void loginWithoutPlatformSendsNothing()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        // The refusal must also leave the loading flag off. An early return after setting it would
        // keep the interface waiting for an answer that never comes.
        QCoro::waitFor(auth.login(QStringLiteral("a"), QStringLiteral("b")));
        QCOMPARE(auth.state().errorMessage, QStringLiteral("Selezionare prima una piattaforma"));
        QVERIFY(!auth.state().isLoading);
    }

    // A build without the password-cipher key cannot talk to the portal: the login says so at
    // once (nothing is sent, it is logged once); anonymous use and test matches go on.
    void loginWithoutCipherKeySaysSo()
    {
        SessionServers servers;
        XorCipher::setKey(QString());
        // The guard runs on every way out, including a failed check that returns early. Without it
        // the tests that follow in this process would run without their cipher key and fail for a
        // reason far from here.
        auto ripristina = qScopeGuard([] { XorCipher::setKey(QStringLiteral("tests")); });
        TestScope scope;
        scope->get<AppLog>().init();
        servers.pointAt(*scope);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*scope), QStringLiteral("Volley Nord"))));
        // Two attempts are made because the user must get the message each time while the log gets
        // it once. The count of 1 at the end depends on there being more than one attempt.
        for (int i = 0; i < 2; ++i) {
            QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
            QCOMPARE(auth.state().errorMessage, AuthNotifier::testoChiaveMancante());
            QVERIFY(auth.state().errorMessage->contains(QStringLiteral("chiave di cifratura non configurata")));
            QVERIFY(!auth.state().account);
            QVERIFY(!auth.state().isLoading);
        }
        QVERIFY(servers.portal.requestsTo(QStringLiteral("/Orvento/loginApp.asp")).isEmpty());
        scope->get<AppLog>().flush();
        QCOMPARE(scope->get<AppLog>().getTail().count(QStringLiteral("chiave di cifratura non configurata")), 1);

        // Continues in the same scope after the refused logins, to show that they leave nothing
        // behind that blocks local use, including the import of a test match.
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        QVERIFY(auth.state().puoUsareApp());
        GareNotifier& gare = scope->get<GareNotifier>();
        QVERIFY(gare.importaGaraTestLocale(gare.documentoGaraTest()).isFatto());
    }

    void unreachablePortal()
    {
        TestScope scope;
        scope->get<AppLog>().init();
        AuthNotifier& auth = scope->get<AuthNotifier>();
        PiattaformaRemota p;
        p.nome = QStringLiteral("Spento");
        // A loopback port on which nothing is expected to listen, so the connection is refused at
        // once and the test does not wait for a timeout.
        p.url = QStringLiteral("http://127.0.0.1:9");
        QCoro::waitFor(auth.selectPlatform(p));
        QCoro::waitFor(auth.login(QStringLiteral("a"), QStringLiteral("segreta")));
        QVERIFY(auth.state().errorMessage);
        // The password is a word that would not occur in the message or the log by chance, which
        // makes its absence from both meaningful. Network error texts often quote request details,
        // so both places are searched.
        QVERIFY(!auth.state().errorMessage->contains(QStringLiteral("segreta")));
        scope->get<AppLog>().flush();
        const QString log = scope->get<AppLog>().getTail();
        QVERIFY(log.contains(QStringLiteral("Login fallito")));
        QVERIFY(!log.contains(QStringLiteral("segreta")));
    }

    void anonymousUseOpensTheLocalDatabase()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        const AuthState& s = auth.state();
        QVERIFY(s.isAnonimo());
        QVERIFY(s.puoUsareApp());
        QVERIFY(!s.account);
        // Anonymous use has a fixed file name that does not derive from the displayed name, unlike
        // a platform from the list.
        QCOMPARE(scope->get<DatabaseHelper>().platformDatabaseName(), QStringLiteral("dbOZ_Locale"));
        const auto stored = platformRows(*scope);
        QCOMPARE(stored.size(), 1);
        // The domain is stored as null and not as an empty text, so the query value is tested with
        // isNull; comparing it as a string would not tell the two apart.
        QVERIFY(stored.first().value(QStringLiteral("PiattaformaDominio")).isNull());
        QCOMPARE(stored.first().value(QStringLiteral("PiattaformaNome")).toString(), QStringLiteral("Utilizzo Anonimo"));
        QCOMPARE(stored.first().value(QStringLiteral("PiattaformaColore")).toString(), QStringLiteral("#606060"));
    }

    void anonymousErrorReportsMoveToThePortal()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        QVERIFY(scope->get<DatabaseHelper>()
                    .insert(QStringLiteral("INSERT INTO tblErroreDb (ErroreDbDataOra, ErroreDbMessaggio, ErroreDbModulo) "
                                           "VALUES ('2026-12-17T10:00:00.000', 'guasto', 'referee')"))
                    .ok());
        // Back to the anonymous use: nothing moves.
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        // Choosing anonymous use again goes through the whole switch, yet the report must stay
        // where it is, neither moved nor duplicated.
        QCOMPARE(rows(*scope, QStringLiteral("tblErroreDb")).size(), 1);

        PiattaformaRemota portale;
        portale.nome = QStringLiteral("Portale");
        portale.url = QStringLiteral("http://127.0.0.1:9");
        // The switch does not need the portal to answer: the address is a dead one, and the report
        // is still found in the new platform's database.
        QCoro::waitFor(auth.selectPlatform(portale));
        const auto moved = rows(*scope, QStringLiteral("tblErroreDb"));
        QCOMPARE(moved.size(), 1);
        // The moved report keeps its module name with a mark in front, referee becoming [anonimo]
        // referee, so that its origin stays visible among the platform's own reports.
        QCOMPARE(moved.first().value(QStringLiteral("ErroreDbModulo")).toString(), QStringLiteral("[anonimo] referee"));
    }

    void switchResetsThePlatformBoundHolders()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        CurrentGaraProvider& current = scope->get<CurrentGaraProvider>();
        Gara g;
        g.id = -5;
        current.set(g);
        int resets = 0;
        QObject owner;
        scope->onPlatformReset(&owner, [&] { ++resets; });

        // Confirming the platform in use runs the whole switch again.
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        QVERIFY(!current.state());
        // One selectPlatform announces the reset twice, taking the counter from 0 to 2, and the
        // changePlatform below announces it once more, giving 3. Holders that register here must
        // therefore tolerate being reset when they are already empty.
        QCOMPARE(resets, 2);
        QVERIFY(scope->get<DatabaseHelper>().hasPlatformDatabase());

        QCoro::waitFor(auth.changePlatform());
        // Comparison with a default state covers every compared field at once, so an account,
        // error or flag left over from the previous platform fails here.
        QCOMPARE(auth.state(), AuthState{});
        QCOMPARE(resets, 3);
        QVERIFY(!scope->get<DatabaseHelper>().hasPlatformDatabase());
        QCOMPARE(platformRows(*scope).size(), 1); // the stored choice stays
    }

    void failedSwitchLeavesNoSessionOnAClosedDatabase()
    {
        TestScope scope;
        AuthNotifier& auth = scope->get<AuthNotifier>();
        // Starts from a working session, because the point is what happens to it when the next
        // database cannot be opened: by then its own database has been closed.
        QCoro::waitFor(auth.selectPlatform(PiattaformaRemota::anonima()));
        // The new platform's database file cannot be opened: a folder stands in its place.
        auto path = scope->get<DatabaseHelper>().getDatabasePath(QStringLiteral("dbOZ_Rotta"));
        QVERIFY(path.ok());
        QVERIFY(QDir().mkpath(*path));
        PiattaformaRemota rotta;
        rotta.nome = QStringLiteral("Rotta");
        rotta.url = QStringLiteral("http://127.0.0.1:9");
        QCoro::waitFor(auth.selectPlatform(rotta));

        const AuthState& s = auth.state();
        QVERIFY(!s.isLoading);
        QVERIFY(s.errorMessage->startsWith(QStringLiteral("Errore selezione piattaforma: ")));
        // Not the anonymous session any more (its database was closed): the platform choice shows.
        QVERIFY(!s.piattaforma);
        QVERIFY(!s.puoUsareApp());
        // State and database must agree. A state still showing the anonymous platform would let
        // screens run queries with no database open.
        QVERIFY(!scope->get<DatabaseHelper>().hasPlatformDatabase());

        // The stored choice names the new platform; a start that cannot open it shows the
        // platform choice with the error, not a platform without its database.
        ProviderScope second(scope.platform, scope.clock);
        AuthNotifier& again = second.get<AuthNotifier>();
        QCoro::waitFor(again.loadSavedPlatform());
        QVERIFY(!again.state().piattaforma);
        QVERIFY(again.state().errorMessage->startsWith(QStringLiteral("Errore caricamento piattaforma: ")));
        QVERIFY(!again.state().isLoading);
    }

    void restartRestoresPlatformAndAccount()
    {
        SessionServers servers;
        TestScope first;
        servers.pointAt(*first);
        AuthNotifier& auth = first->get<AuthNotifier>();
        QCoro::waitFor(auth.selectPlatform(entryNamed(loadList(*first), QStringLiteral("Volley Nord"))));
        QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("p@ss w")));
        // This is a copy and not a reference on purpose: changePlatform resets the state to its
        // default, and the comparisons after the restart need the values from before.
        const AuthState before = auth.state();
        QVERIFY(before.puoUsareApp());
        // The platform is left but not replaced: the next start loads it again.
        QCoro::waitFor(auth.changePlatform());
        first->get<DatabaseHelper>().closePlatformDatabase();

        // Reusing the platform object gives the second scope both the same data folder and the
        // same secret protector. With another protector the stored password could not be turned
        // back into the value held before.
        ProviderScope second(first.platform, first.clock);
        AuthNotifier& again = second.get<AuthNotifier>();
        QCoro::waitFor(again.loadSavedPlatform());
        QCOMPARE(again.state().piattaforma, before.piattaforma);
        // The account is read back from the database and compared with the one the login produced,
        // so a field lost or altered while storing shows up here.
        QCOMPARE(again.state().account, before.account);
        QVERIFY(again.state().puoUsareApp());
        QCOMPARE(second.get<DatabaseHelper>().platformDatabaseName(), QStringLiteral("dbOZ_VolleyNord"));
    }

    void invalidAccountHeldAtStartDroppedBySelect()
    {
        SessionServers servers;
        TestScope scope;
        servers.pointAt(*scope);
        AuthNotifier& auth = scope->get<AuthNotifier>();
        const PiattaformaRemota nord = entryNamed(loadList(*scope), QStringLiteral("Volley Nord"));
        QCoro::waitFor(auth.selectPlatform(nord));
        // The portal refuses this password, and a refusal stores the account with validity 0. That
        // row is what the next start finds.
        QCoro::waitFor(auth.login(QStringLiteral("segnapunti"), QStringLiteral("errata")));
        QCOMPARE(auth.state().account->valido, 0);

        ProviderScope second(scope.platform, scope.clock);
        QCoro::waitFor(second.get<AuthNotifier>().loadSavedPlatform());
        QVERIFY(second.get<AuthNotifier>().state().account); // held: the login dialog shows
        // Loading and choosing treat the same row differently. At start the invalid account is
        // kept so the login can be offered again; an explicit choice of the platform begins clean
        // and discards it.
        QCoro::waitFor(second.get<AuthNotifier>().selectPlatform(nord));
        QVERIFY(!second.get<AuthNotifier>().state().account);
    }

    void readinessValues()
    {
        TestScope scope;
        // Anonymous use is enough here: the values need an open platform database for the set
        // rows, but no portal.
        QCoro::waitFor(scope->get<AuthNotifier>().selectPlatform(PiattaformaRemota::anonima()));
        // The references are kept for the whole test and the same providers are read again after
        // each change, which shows that they follow the current match and do not stay at their
        // first value.
        auto& iniziata = scope->get<GaraIniziataProvider>();
        auto& impostata = scope->get<IsGaraImpostataProvider>();
        auto& giocatori = scope->get<ValidazioneGiocatoriStatusProvider>();
        auto& tesserati = scope->get<ValidazioneTesseratiStatusProvider>();
        auto& firme = scope->get<ValidazioneFirmeStatusProvider>();
        QCOMPARE(scope->get<SelectedPiattaformaProvider>().state()->nome, QStringLiteral("Utilizzo Anonimo"));

        // No current match.
        QCOMPARE(iniziata.value(), false);
        QCOMPARE(impostata.state(), false);
        QCOMPARE(giocatori.state(), 2);
        QCOMPARE(tesserati.state(), 1);
        QCOMPARE(firme.state(), 2);

        DatabaseHelper& db = scope->get<DatabaseHelper>();
        // The set refers to match 7, the id given to the match below; the two must agree or the
        // started value would not see this row. SetStato 0 means that the set exists but is not
        // yet in play.
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, "
                                          "SetDecisivo, SetTerminato, SetStato) VALUES (7, 1, 'A', 'A', 0, 0, 0)")).ok());
        Gara g;
        g.id = 7;
        // The signature status moves through three values. Without a match it is 2. With both
        // captains signed it is 1 while a coach on the sheet has not signed. It becomes 0 when
        // both coaches have signed. A team without a coach owes no coach signature.
        g.squadraCasaFirmaCapitano = QStringLiteral("firma");
        g.squadraOspiteFirmaCapitano = QStringLiteral("firma");
        g.squadraCasaMatricolaA = QStringLiteral("A123");
        g.squadraCasaAB = QStringLiteral("B");
        CurrentGaraProvider& current = scope->get<CurrentGaraProvider>();
        current.set(g);
        QCOMPARE(iniziata.value(), false); // a set not yet in play
        // A failed read could also end in false, so the error is looked at separately: only false
        // without an error means that the sets were really examined.
        QVERIFY(!iniziata.state().error);
        QCOMPARE(impostata.state(), true);
        QCOMPARE(tesserati.state(), 1);
        QCOMPARE(firme.state(), 1); // the home coach has not signed; the away team has no coach

        // No match is named because the table holds a single row. The row and the fields of the
        // match are changed first and the match is set afterwards, so the values below are read
        // with both changes in place.
        QVERIFY(db.execute(QStringLiteral("UPDATE tblSet SET SetStato = 1")).ok());
        g.squadraCasaFirmaAllenatore = QStringLiteral("firma");
        g.squadraOspiteMatricolaA = QStringLiteral("B456");
        current.set(g);
        QCOMPARE(iniziata.value(), true);
        QCOMPARE(firme.state(), 1); // now the away coach is missing his signature
        // The status drops from 1 to 0 once both teams have their registration number for the
        // coach: the home one was there from the start and the away one has just been added.
        QCOMPARE(tesserati.state(), 0);
        g.squadraOspiteFirmaAllenatore = QStringLiteral("firma");
        current.set(g);
        QCOMPARE(firme.state(), 0);

        // A platform switch leaves no current match.
        QCoro::waitFor(scope->get<AuthNotifier>().selectPlatform(PiattaformaRemota::anonima()));
        // The switch clears the match, and the derived values must return to those of the
        // beginning, 2 for the signatures and false for the start. Keeping the last 0 would
        // present a missing match as fully signed.
        QVERIFY(!current.state());
        QCOMPARE(firme.state(), 2);
        QCOMPARE(iniziata.value(), false);
    }
};

// Creates the application object, with the event loop that the network and the coroutines need,
// and runs the slots. The class is declared in a source file, so the moc output has to be included
// after it or its meta-object would be missing at link time.
QTEST_MAIN(TestSessionState)
#include "test_session_state.moc"
