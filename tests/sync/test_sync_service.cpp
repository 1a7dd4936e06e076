// The queue pass against the fake portal: echoes, failures and pauses, the server's special
// answers, test matches and platform switches.
#include "core/constants/app_constants.h"
#include "core/utils/fire_and_forget.h"
#include "core/network/net_log.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/sync_provider.h"
#include "sync_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Whether a gap measured at the fake server is the expected pause or longer. Qt's coarse timers may
// fire up to 5% early and the server sees a request a moment after the client sends it, so the
// check leaves that much room: what it must catch is a retry that skipped its pause.
bool notSooner(qint64 measured, qint64 expected)
{
    // Integer arithmetic: a pause of 200 ms passes from 175 ms (180 - 5), one of 1800 ms from
    // 1615. The fixed 5 ms matter for the shortest pauses, where a tenth is very little.
    return measured >= expected * 9 / 10 - 5;
}

const QString kSync = QStringLiteral("/Orvento/Sync.asp");

// Keeps the outcome of a request that nobody else waits for (parameters live in the frame).
template <typename T>
QCoro::Task<void> conserva(QCoro::Task<T> task, std::optional<T>* esito)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the answer
    // comes; a reference to a temporary would dangle. esito is only a pointer, so its target must
    // still exist when the coroutine resumes.
    T r = co_await std::move(task);
    esito->emplace(std::move(r));
}

} // namespace

// Drives the whole queue through a fake portal whose answers each test sets. The usual path is:
// build the fixture, set the script, add a match, call online(), choose the match with
// updatePendingCount(), queue an item; the pass then runs from the event loop, which the QTRY
// macros turn while they wait. What happened is read from three sides: the requests the server
// received, the signals and status of the service, and the rows in the database. Time is scaled by
// the fixture's clock, so the long pauses take milliseconds to a few seconds.
class TestSyncService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void itemsGoOutInOrderOnlyForTheCurrentMatch()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        const Gara a = f.addGara({{"GaraId", 1}});
        const Gara b = f.addGara({{"GaraId", 2}});
        f.online();
        f.sync->updatePendingCount(1);
        QSignalSpy counts(f.sync, &SyncService::pendingCountChanged);
        QSignalSpy statuses(f.sync, &SyncService::statusChanged);
        for (int i = 0; i < 3; ++i)
            QVERIFY(f.sync->queueConCambioCampo(a, i % 2).ok());
        // Queued while match 1 is current, so it must stay where it is until match 2 is chosen.
        QVERIFY(f.sync->queueConCambioCampo(b, true).ok());
        // The count may reach 0 before the pass has wound up, hence the separate waits for the
        // status and for isProcessing().
        QTRY_COMPARE(f.pending(1), 0);
        QTRY_COMPARE(f.sync->status(), SyncStatus::idle);
        QTRY_VERIFY(!f.sync->isProcessing());
        // The status is published when the pass starts sending and when it ends, not per item;
        // the count drops by one per item.
        QList<SyncStatus> published;
        for (const auto& st : statuses)
            published << st.first().value<SyncStatus>();
        QCOMPARE(published, (QList<SyncStatus>{SyncStatus::syncing, SyncStatus::idle}));
        QList<int> drops;
        for (const auto& c : counts) {
            // Repeated values are folded, since a count may be published again unchanged; what is
            // checked is the sequence of changes.
            if (drops.isEmpty() || drops.last() != c.first().toInt())
                drops << c.first().toInt();
        }
        // It begins with 3: the three inserts are not announced as 1 and 2 first.
        QCOMPARE(drops, (QList<int>{3, 2, 1, 0}));
        QCOMPARE(f.sync->sincroInElaborazione(), std::nullopt);
        QCOMPARE(f.server.count(kSync), 3);
        QCOMPARE(f.pending(2), 1);
        QStringList ids;
        for (const auto& r : f.server.requestsTo(kSync))
            ids << r.queryValue("SincroId");
        QCOMPARE(ids, (QStringList{"1", "2", "3"}));
        QCOMPARE(counts.last().first().toInt(), 0);

        // Choosing the other match sends its queue.
        f.sync->updatePendingCount(2);
        QTRY_COMPARE(f.pending(2), 0);
        QCOMPARE(f.server.count(kSync), 4);
    }

    void echoCompletesOnlyTheSameIdentifier_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("error");
        QTest::newRow("text") << QByteArray(R"({"SincroId":"1"})") << true << QString();
        // The identifier may come as text or as a number; both are accepted as the same 1.
        QTest::newRow("number") << QByteArray(R"({"SincroId":1})") << true << QString();
        QTest::newRow("other") << QByteArray(R"({"SincroId":43})") << false
                               << "Exception: SincroId non corrispondente: atteso=1, ricevuto=43";
        QTest::newRow("spaced") << QByteArray(" { \"SincroId\" : \"1\" }\n") << true << QString();
        QTest::newRow("same start") << QByteArray(R"({"SincroId":"12"})") << false
                                    << "Exception: SincroId non corrispondente: atteso=1, ricevuto=12";
        // Once unescaped the value is a 1 between quotation marks, three characters, which is not
        // the identifier 1.
        QTest::newRow("quoted in a string") << QByteArray("{\"SincroId\":\"\\\"1\\\"\"}") << false
                                            << "Exception: SincroId non corrispondente: atteso=1, ricevuto=\"1\"";
        QTest::newRow("missing") << QByteArray("{}") << false
                                 << "Exception: SincroId non corrispondente: atteso=1, ricevuto=null";
    }
    void echoCompletesOnlyTheSameIdentifier()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, completed);
        QFETCH(QString, error);
        SyncFixture f;
        QVERIFY(f.ok);
        f.script([answer](const FakeRequest&) { return FakeResponse::json(answer); });
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        // isProcessing() is false also before the pass starts, so the request count is needed to
        // know that it has already run.
        QTRY_VERIFY(!f.sync->isProcessing() && f.server.count(kSync) == 1);
        const Sincro item = f.items(1).first();
        QCOMPARE(item.completata, completed);
        if (!completed) {
            QCOMPARE(f.sync->garaStatus().state, SyncState::error);
            QCOMPARE(*f.sync->garaStatus().errorMessage, error);
            // The status keeps the full text, the row only its first 50 characters. For these
            // messages the cut falls right after "atteso=1, ", so the identifier received is
            // visible in the status alone.
            QCOMPARE(*item.error, error.left(50));
            // Items start at attempt 1, and a failure adds one.
            QCOMPARE(item.tentativo, 2);
            QCOMPARE(f.sync->status(), SyncStatus::error);
        } else {
            QCOMPARE(f.sync->status(), SyncStatus::idle);
        }
    }

    void failuresAreRecordedAndRetried_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("errorStart");
        QTest::addColumn<bool>("pause");
        // pause says which wait follows: the first growing pause, 20 s before scaling, or the
        // ordinary 180 s interval. An empty errorStart matches everything, for the two failures
        // whose wording is left open.
        QTest::newRow("500") << 0 << "Exception: HTTP 500" << true;
        QTest::newRow("html") << 1 << "Exception: Risposta non JSON: <html><body>" << true;
        QTest::newRow("time-out") << 2 << "" << true;
        QTest::newRow("dropped") << 3 << "" << false;
    }
    void failuresAreRecordedAndRetried()
    {
        QFETCH(int, kind);
        QFETCH(QString, errorStart);
        QFETCH(bool, pause);
        SyncFixture f; // a request waits at most 300 ms, a pause is 200 ms, a retry 1.8 s
        QVERIFY(f.ok);
        const QByteArray html = "<html><body>" + QByteArray(200, 'x') + "</body></html>";
        QElapsedTimer clock;
        clock.start();
        QList<qint64> at;
        f.script([&](const FakeRequest& r) {
            // Arrival times are noted for the failing requests too. The count tested next already
            // includes the current request, so with one failure allowed the first request fails
            // and the second is echoed.
            at << clock.elapsed();
            // A dropped GET is sent again once by the HTTP client itself.
            if (f.server.count(kSync) > (kind == 3 ? 2 : 1))
                return FakeResponse::json(QByteArray(R"({"SincroId":")") + SyncFixture::sincroIdOf(r).toUtf8() + "\"}");
            switch (kind) {
            case 0:
                return FakeResponse::withStatus(500);
            case 1:
                return FakeResponse::html(html);
            case 2:
                // Answers after 1000 ms while the client waits 300 ms, so it is the client that
                // gives up.
                return FakeResponse::json("{}").delayed(1000);
            default:
                return FakeResponse::dropped();
            }
        });
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QTRY_VERIFY(f.sync->garaStatus().state == SyncState::error);
        const Sincro item = f.items(1).first();
        QVERIFY(!item.completata);
        QCOMPARE(item.tentativo, 2);
        const QString msg = *f.sync->garaStatus().errorMessage;
        QVERIFY2(msg.startsWith(errorStart), qPrintable(msg));
        if (kind == 1)
            QCOMPARE(msg, "Exception: Risposta non JSON: " + QString::fromLatin1(html.left(100)));
        QCOMPARE(*item.error, msg.left(50));
        QVERIFY(!msg.contains("UtenteId")); // no address in the stored text
        // The retry comes by itself: after the first pause on a server failure or a time-out,
        // after the ordinary interval otherwise.
        QTRY_COMPARE_WITH_TIMEOUT(f.pending(1), 0, 5000);
        const int first = kind == 3 ? 1 : 0; // the last of the dropped attempts
        QCOMPARE(at.size(), first + 2);
        // A dropped item gives three arrivals, the original, the client's own repeat and the
        // retry, so the gap runs from the second to the third.
        const qint64 retriedAfter = at[first + 1] - at[first];
        // The server notes a request on arrival, but a time-out is known only when the limit has
        // passed, so that limit is added. At this scale the minimum is 200 ms for a server
        // failure, 200 + 300 = 500 for a time-out and 1800 for a dropped connection.
        const qint64 minimum = f.ts.clock->ms(pause ? 20'000 : 180'000) + (kind == 2 ? f.ts.clock->ms(30'000) : 0);
        QVERIFY2(notSooner(retriedAfter, minimum), qPrintable(QString::number(retriedAfter)));
    }

    void pausesGrowAndKicksDoNotShortenThem()
    {
        SyncFixture f; // pauses of 200, 600 and 1800 ms
        QVERIFY(f.ok);
        QElapsedTimer clock;
        QList<qint64> at;
        f.script([&](const FakeRequest&) {
            at << clock.elapsed();
            return FakeResponse::withStatus(503);
        });
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        clock.start();
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QTRY_COMPARE(at.size(), 1);
        QTRY_VERIFY(!f.sync->isProcessing());
        // Kicks during the pause send nothing.
        for (int i = 0; i < 5; ++i) {
            // About 10 ms of kicks inside a pause of 200 ms. A request let through by one of them
            // would be noted as a very early arrival and fail the first gap check.
            f.sync->forceProcess();
            QTest::qWait(2);
        }
        QTRY_COMPARE_WITH_TIMEOUT(at.size(), 4, 5000);
        QVERIFY(notSooner(at[1] - at[0], f.ts.clock->ms(20'000)));
        QVERIFY(notSooner(at[2] - at[1], f.ts.clock->ms(60'000)));
        QVERIFY(notSooner(at[3] - at[2], f.ts.clock->ms(180'000)));
        QTRY_COMPARE(f.items(1).first().tentativo, 5);
    }

    void versionAnswerStopsAndIsPublishedOnce()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.script([](const FakeRequest&) { return FakeResponse::json(R"({"msgVersione":"Aggiorna"})"); });
        QSignalSpy versione(f.sync, &SyncService::versioneMessage);
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        // The second item lets the test see that nothing overtakes an item stopped by this answer.
        QVERIFY(f.sync->queueConCambioCampo(g, false).ok());
        // The retry 180 s (scaled) later meets the same answer.
        QTRY_COMPARE_WITH_TIMEOUT(f.server.count(kSync), 2, 5000);
        QTRY_VERIFY(!f.sync->isProcessing());
        // The same text was received twice but is announced once, so a retry does not repeat the
        // message.
        QCOMPARE(versione.size(), 1);
        QCOMPARE(versione.first().first().toString(), QStringLiteral("Aggiorna"));
        QCOMPARE(f.sync->garaStatus().state, SyncState::error);
        QCOMPARE(*f.sync->garaStatus().errorMessage, QStringLiteral("Aggiorna"));
        const Sincro first = f.items(1).first();
        // Unlike a failure, a version answer is not charged to the item: the attempt number stays
        // 1 and no error is stored.
        QCOMPARE(first.tentativo, 1);
        QVERIFY(!first.error);
        // Only the first item was ever sent.
        for (const auto& r : f.server.requestsTo(kSync))
            QCOMPARE(r.queryValue("SincroId"), QStringLiteral("1"));
    }

    void blockAnswerStopsTheMatch()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.script([](const FakeRequest&) { return FakeResponse::json(R"({"msgBloccoSincro":"Gara chiusa"})"); });
        QSignalSpy blocco(f.sync, &SyncService::blockMessage);
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QTRY_COMPARE(blocco.size(), 1);
        QTRY_VERIFY(!f.sync->isProcessing());
        QCOMPARE(blocco.first().first().toString(), QStringLiteral("Gara chiusa"));
        // A refusal is written on the match itself as state -1, while the service goes back to
        // idle and the item stays pending, neither completed nor lost.
        QCOMPARE(f.statoReferto(1), -1);
        QCOMPARE(f.sync->garaStatus().state, SyncState::blocked);
        QCOMPARE(f.sync->status(), SyncStatus::idle);
        QCOMPARE(f.pending(1), 1);
        // Kicks and new items send nothing while the match stays current.
        f.sync->forceProcess();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, false).ok());
        // Nothing can be waited for when the expected event is silence, so the test lets the event
        // loop run for a while and then counts.
        QTest::qWait(50);
        QCOMPARE(f.server.count(kSync), 1);
        QCOMPARE(blocco.size(), 1);
        // Choosing another match and coming back tries again.
        f.sync->resetBlocked();
        f.sync->updatePendingCount(1);
        QTRY_COMPARE(f.server.count(kSync), 2);
    }

    void resyncSendsTheMissingItemFirst()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        // Makes the server ask only once: a resync for every sending of item 2 would never let it
        // complete.
        bool asked = false;
        f.script([&](const FakeRequest& r) {
            const QString id = SyncFixture::sincroIdOf(r);
            if (id == "2" && !asked) {
                asked = true;
                return FakeResponse::json(R"({"act":"resync","SincroIdMancante":1})");
            }
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + id.toUtf8() + "\"}");
        });
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        // Item 1 has to be completed first, so that the resync concerns one already off the queue
        // and has to bring it back.
        QTRY_COMPARE(f.pending(1), 0);
        QVERIFY(f.sync->queueConCambioCampo(g, false).ok());
        QTRY_COMPARE_WITH_TIMEOUT(f.pending(1), 0, 5000);
        QStringList ids;
        for (const auto& r : f.server.requestsTo(kSync))
            ids << SyncFixture::sincroIdOf(r);
        QCOMPARE(ids, (QStringList{"1", "2", "1", "2"}));
        // The request answered with resync counts as an attempt for item 2.
        QCOMPARE(f.items(1)[1].tentativo, 2);
    }

    void resyncOfAnUnknownItemMakesThisOneFirst()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        QSignalSpy lines(&f.ts->get<NetLog>(), &NetLog::logged);
        f.script([&](const FakeRequest& r) {
            // The condition matches item 2 as first queued. Once its previous identifier is
            // replaced by PrimoSincro=1, it no longer does, and the item is echoed like any other.
            if (r.queryValue("SincroIdPrecedente") == "1")
                return FakeResponse::json(R"({"act":"resync","SincroIdMancante":"999"})");
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + SyncFixture::sincroIdOf(r).toUtf8() + "\"}");
        });
        const Gara g = f.addGara({{"GaraId", 1}});
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        // Marked complete by hand before going online, so item 2 is built with
        // SincroIdPrecedente=1 although item 1 never reached the server.
        QVERIFY(f.db->setSincroCompletata(1).ok());
        QVERIFY(f.sync->queueConCambioCampo(g, false).ok());
        f.online();
        f.sync->updatePendingCount(1);
        QTRY_COMPARE_WITH_TIMEOUT(f.pending(1), 0, 5000);
        const Sincro second = f.items(1)[1];
        // The stored text itself is rewritten, not just the request: PrimoSincro=1 takes the place
        // of the previous identifier, ahead of the closing _=.
        QVERIFY(second.dati->contains("&GaraConCambioCampo=0&PrimoSincro=1&_="));
        QVERIFY(!second.dati->contains("SincroIdPrecedente"));
        QCOMPARE(f.server.requestsTo(kSync).last().queryValue("PrimoSincro"), QStringLiteral("1"));
        bool logged = false;
        for (const auto& l : lines)
            logged |= l.first().toString()
                      == "Resync: SincroId mancante 999 non presente, SincroId 2 inviata come PrimoSincro";
        QVERIFY(logged);
    }

    void testMatchIsNeverSent()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        const Gara g = f.addGara({{"GaraId", -3}, {"GaraCodiceSbloccoReferto", "482917"}});
        f.online();
        f.sync->updatePendingCount(-3);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QVERIFY(f.sync->queueFirma("data:x", g, "GaraFirmaSegnapunti").ok());
        f.sync->forceProcess();
        QTest::qWait(50);
        QCOMPARE(f.server.count(kSync), 0);
        // Three rows from two calls: queueFirma stores two for one signature.
        QCOMPARE(f.pending(-3), 3);
        // Rows of a test match stay in the database, yet the service's own count does not include
        // them.
        QCOMPARE(f.sync->pendingCount(), 0);
    }

    void longItemsGoAsPost_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("1500") << 0 << QByteArray("GET");
        QTest::newRow("1501") << 1 << QByteArray("POST");
    }
    void longItemsGoAsPost()
    {
        QFETCH(int, extra);
        QFETCH(QByteArray, method);
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        const Gara g = f.addGara({{"GaraId", 1}});
        // The name x gives a text with a piece, &Nome=x&, that can be replaced by a longer one.
        QVERIFY(f.sync->queueInsertPersonaSJ(g, "M", "x", 1).ok());
        // Pad the name so that the whole address has exactly the length wanted.
        const QString dati = *f.items(1).first().dati;
        const QString prefix = f.server.baseUrl() + "/Orvento/Sync.asp?versione="
                               + SyncItems::encodeComponent(AppConstants::versioneServer()) + "&SincroId=1&UtenteId=7&";
        // What is missing to reach the wanted length. If prefix and text had 400 characters, the
        // first row would need 1100 more; the x already counted stays, and each n adds exactly one
        // because it needs no escaping.
        const int padding = 1500 + extra - static_cast<int>(prefix.size() + dati.size());
        const QString name = "x" + QString(padding, QLatin1Char('n'));
        QString lungo = dati;
        lungo.replace("&Nome=x&", "&Nome=" + name + "&");
        QVERIFY(f.db->aggiornaDatiSincronizzazione(1, lungo).ok());
        f.online();
        f.sync->updatePendingCount(1);
        QTRY_COMPARE(f.pending(1), 0);
        const FakeRequest r = f.server.requestsTo(kSync).first();
        QCOMPARE(r.method, method);
        if (method == "GET") {
            // The target starts at the path, so the server's base address is added back to get the
            // full length.
            QCOMPARE(f.server.baseUrl().size() + r.target.size(), 1500);
        } else {
            // The common pairs stay in the address; the item's own query part is the body.
            QCOMPARE(QString::fromLatin1(r.target),
                     "/Orvento/Sync.asp?versione=" + SyncItems::encodeComponent(AppConstants::versioneServer())
                         + "&SincroId=1&UtenteId=7");
            QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
            QCOMPARE(QString::fromLatin1(r.body), lungo);
            const auto form = r.formFields();
            QCOMPARE(form.value("Nome"), name);
            QVERIFY(!form.contains("SincroId"));
            QVERIFY(!form.contains("versione"));
        }
    }

    void answerAfterPlatformSwitchIsDiscarded()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        QSignalSpy lines(&f.ts->get<NetLog>(), &NetLog::logged);
        f.script([](const FakeRequest& r) {
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + SyncFixture::sincroIdOf(r).toUtf8() + "\"}")
                .delayed(150);
        });
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QTRY_COMPARE(f.server.count(kSync), 1);
        QVERIFY(f.db->initPlatformDatabase(QStringLiteral("Altra")).ok());
        QTRY_VERIFY(!f.sync->isProcessing());
        bool logged = false;
        for (const auto& l : lines)
            logged |= l.first().toString() == "Esito SincroId=1 scartato: piattaforma cambiata durante l'invio";
        QVERIFY(logged);
        // Back on the first platform the item is untouched: pending, neither done nor failed (the
        // item in progress is held in memory, never written).
        QVERIFY(f.db->initPlatformDatabase(QStringLiteral("Prova")).ok());
        // Read straight from the table: an attempt number of 1 means that not even a failed try
        // was recorded.
        QSqlQuery q(*f.db->database());
        QVERIFY(q.exec("SELECT SincroInElaborazione, SincroCompletata, SincroTentativo FROM tblSincro"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 1);
    }

    void offlineAndBack()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        // Waits for the first known state, so that the loss reported below is a change and not the
        // start-up result.
        QTRY_VERIFY(f.ts->get<ConnectivityProvider>().state().has_value());
        QSignalSpy status(f.sync, &SyncService::statusChanged);
        const Gara g = f.addGara({{"GaraId", 1}});
        // The network goes away: the connectivity holder says so, and nothing is sent.
        f.resolver->online = false;
        f.monitor->report({});
        QTRY_VERIFY(f.sync->isOffline());
        // online() supplies domain and user here but does not undo the loss just reported, so the
        // item must wait.
        f.online();
        f.sync->updatePendingCount(1);
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QTest::qWait(30);
        QCOMPARE(f.server.count(kSync), 0);
        QCOMPARE(status.first().first().value<SyncStatus>(), SyncStatus::offline);
        status.clear();
        f.resolver->online = true;
        f.monitor->report({"ethernet"});
        QTRY_COMPARE(f.pending(1), 0);
        QVERIFY(!status.isEmpty());
        QCOMPARE(status.first().first().value<SyncStatus>(), SyncStatus::idle);
    }

    void sessionAndCurrentMatchDriveTheQueue()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        const Gara a = f.addGara({{"GaraId", 1}});
        const Gara b = f.addGara({{"GaraId", 2}});
        QVERIFY(f.sync->queueConCambioCampo(a, true).ok());
        // The session is published through AuthNotifier in place of online(), and the service has
        // to take domain and user from it.
        AuthState st;
        Piattaforma p;
        p.dominio = f.server.baseUrl();
        st.piattaforma = p;
        Account account;
        account.valido = 1;
        account.utenteId = 7;
        st.account = account;
        f.ts->get<AuthNotifier>().publish(st);
        QCOMPARE(f.server.count(kSync), 0); // no current match yet
        auto& current = f.ts->get<CurrentGaraProvider>();
        // With the session already there, choosing the match is what starts the pass.
        current.set(a);
        QTRY_COMPARE(f.pending(1), 0);
        QCOMPARE(f.server.requestsTo(kSync).first().queryValue("UtenteId"), QStringLiteral("7"));

        // A blocked match stays blocked while it is current, also when the holder republishes it.
        f.script([](const FakeRequest&) { return FakeResponse::json(R"({"msgBloccoSincro":"No"})"); });
        QVERIFY(f.sync->queueConCambioCampo(b, true).ok());
        current.set(b);
        QTRY_COMPARE(f.sync->garaStatus().state, SyncState::blocked);
        current.set(b);
        QTest::qWait(30);
        // One request for match 1 and one for match 2; the republished holder added none.
        QCOMPARE(f.server.count(kSync), 2);
        // Choosing another match and coming back asks the server again.
        current.set(a);
        current.set(b);
        QTRY_COMPARE(f.server.count(kSync), 3);
    }

    // The four holders the screens watch: no value before the first publication, then each one.
    void holdersRepublishTheService()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        // A version answer moves three of the holders at once and leaves the block holder without
        // a value.
        f.script([](const FakeRequest&) { return FakeResponse::json(R"({"msgVersione":"Nuova versione"})"); });
        auto& status = f.ts->get<SyncStatusProvider>();
        auto& count = f.ts->get<SyncPendingCountProvider>();
        auto& blocco = f.ts->get<SyncBlockMessageProvider>();
        auto& versione = f.ts->get<SyncVersioneMessageProvider>();
        QVERIFY(!status.state() && !count.state() && !blocco.state() && !versione.state());
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        f.sync->updatePendingCount(1);
        // An empty queue is published as 0, which differs from the missing value before it.
        QCOMPARE(count.state(), std::optional<int>(0));
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        QTRY_COMPARE(versione.state(), std::optional<QString>("Nuova versione"));
        QTRY_COMPARE(status.state(), std::optional<SyncStatus>(SyncStatus::error));
        QCOMPARE(count.state(), std::optional<int>(1));
        QVERIFY(!blocco.state());
    }

    void tooManyAttemptsStopsTheQueue()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        const Gara g = f.addGara({{"GaraId", 1}});
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        // The number is written by hand, since reaching it through real failures would take
        // hundreds of pauses.
        QVERIFY(f.db->setTentativoSincronizzazione(1, 501).ok());
        f.online();
        f.sync->updatePendingCount(1);
        QTRY_COMPARE(f.sync->garaStatus().state, SyncState::error);
        QCOMPARE(*f.sync->garaStatus().errorMessage, QStringLiteral("Superati i tentativi massimi"));
        QCOMPARE(f.server.count(kSync), 0);
    }

    // The synchroniser destroyed while a request waits on the server: when the answer arrives the
    // waiting pass or request ends without touching the destroyed service.
    void destroyedWhileARequestWaits_data()
    {
        QTest::addColumn<QString>("richiesta");
        QTest::newRow("pass") << "/Orvento/Sync.asp";
        QTest::newRow("end of match") << "/Orvento/ElaboraGaraTerminata.asp";
        QTest::newRow("signature") << "/Orvento/FirmaDigitale.asp";
    }

    void destroyedWhileARequestWaits()
    {
        QFETCH(QString, richiesta);
        SyncFixture f;
        QVERIFY(f.ok);
        // One body suits all three cases: it echoes the identifier for a pass, holds an act for
        // the signature and no refusal for the end of match. A live service would accept it, so
        // the outcomes below come from the destruction alone.
        f.server.on(richiesta, [](const FakeRequest& r) {
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + SyncFixture::sincroIdOf(r).toUtf8()
                                      + "\",\"act\":\"ElaboraGaraTerminata\"}")
                .delayed(150);
        });
        const Gara g = f.addGara({{"GaraId", 1}});
        f.online();
        std::optional<ElaboraResult> elabora;
        std::optional<FirmaDigitaleEsito> firma;
        if (richiesta == kSync) {
            f.sync->updatePendingCount(1);
            QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
            QTRY_VERIFY(f.sync->isProcessing());
        } else if (richiesta.contains(QLatin1String("Elabora"))) {
            // await would hold the test until the answer, but the service must be replaced before
            // it. conserva keeps the result for later, and the test waits for it below.
            fireAndForget(conserva(f.sync->elaboraGaraTerminata(g), &elabora));
        } else {
            fireAndForget(conserva(f.sync->firmaDigitale(g, QStringLiteral("Rossi"), QStringLiteral("1")), &firma));
        }
        // The request must have reached the server, otherwise nothing would be waiting at the
        // moment of destruction.
        QTRY_COMPARE(f.server.count(richiesta), 1);
        // Replacing the service destroys the one that is waiting.
        f.ts->provide<SyncService>(new SyncService(*f.ts));
        // The old pointer refers to the destroyed service, so the fixture must be given the new
        // one.
        f.sync = &f.ts->get<SyncService>();
        // A pass leaves no result to wait for, so a fixed 400 ms, well over the delay of 150, has
        // to do.
        if (richiesta == kSync) {
            // The answer comes and goes; the item stays pending for the next service.
            QTest::qWait(400);
            QCOMPARE(f.pending(1), 1);
        } else if (richiesta.contains(QLatin1String("Elabora"))) {
            QTRY_VERIFY(elabora.has_value());
            QCOMPARE(elabora->esito, ElaboraEsito::errore);
            QCOMPARE(elabora->messaggio.value_or(QString()), QStringLiteral("Servizio terminato"));
            // The answer would have counted as accepted, yet the state must not become 4 once the
            // service is gone.
            QCOMPARE(f.statoReferto(1), 0);
        } else {
            QTRY_VERIFY(firma.has_value());
            QVERIFY(!firma->ok());
            QCOMPARE(firma->errore, QStringLiteral("Servizio terminato"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncService)
#include "test_sync_service.moc"
