// The operations of the synchronisation queue on a real platform database.

#include "core/database/database_helper.h"
#include "core/database/schema.h"
#include "fake_platform.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

// A scope on a manual clock so that the stored times are known.
struct QueueFixture {
    // The clock starts at 1767000000123 ms. The odd 123 ms let a test tell a time stored in whole
    // seconds (1767000000) from one stored in milliseconds.
    QueueFixture()
        : platform(std::make_shared<FakePlatform>())
        , clock(std::make_shared<ManualClock>(QDateTime::fromMSecsSinceEpoch(1'767'000'000'123)))
        , scope(platform, clock)
        , helper(scope.get<DatabaseHelper>())
    {
        // A failed opening ends the whole run through qFatal. QVERIFY would only return from the
        // constructor, and the test would go on with a helper that has no database.
        const auto db = helper.initPlatformDatabase(QStringLiteral("Coda"));
        if (!db)
            qFatal("%s", qPrintable(db.errorMessage()));
    }
    // Reads the raw columns straight from the file, past the helper's own queue methods, so what
    // those methods report can be checked against what is stored. An id with no row gives an empty
    // map, whose values read as invalid or 0.
    QVariantMap row(qint64 id)
    {
        QSqlQuery q(*helper.database());
        q.prepare(QStringLiteral("SELECT * FROM tblSincro WHERE SincroId = ?"));
        q.addBindValue(id);
        q.exec();
        return q.next() ? helper.rowMap(q) : QVariantMap();
    }
    // Puts rows and schema into states that the queue's own methods would not write. QVERIFY
    // returns from this function only: a failing statement is recorded as a test failure, but the
    // calling test runs on.
    void exec(const QString& sql)
    {
        QSqlQuery q(*helper.database());
        QVERIFY(q.exec(sql));
    }
    // The order of these members matters: they are initialised from top to bottom, and the scope
    // is built from the platform and the clock, and the helper is taken from the scope.
    // Destruction runs the other way, so the scope goes before the two objects it was given.
    std::shared_ptr<FakePlatform> platform;
    std::shared_ptr<ManualClock> clock;
    ProviderScope scope;
    // A reference obtained from the scope, so it must not be used once the fixture is gone.
    DatabaseHelper& helper;
};

} // namespace

// Each test function builds its own QueueFixture, and no rows or ids are handed from one test to
// the next through this class. Ids are taken from what the insert returns and not assumed.
class TestSyncQueue : public QObject {
    Q_OBJECT
private slots:
    void newItemIsPending();
    void lifeOfAnItem();
    // Qt Test does not run a slot ending in _data as a test. It calls it to fill the table from
    // which errorTextIsCut then runs once per row.
    void errorTextIsCut_data();
    void errorTextIsCut();
    void nextItemIsOldestUnfinishedOfTheMatch();
    void nextItemsAsTheDrainSendsThem();
    void staleItemsAreReleased();
    void countsAndLists();
    void walkOfAMatchIsItsListNewestFirst();
    void previousItemByUnlockCode();
    void wildcardsInUnlockCodeDoNotChain();
    void missingIdsChangeNothing();
    void memoryFollowsCommitsAndRollbacks();
    void batchOfCompletions();
    void durableFileWithIndexes();
};

// Checks the stored columns first and the parsed Sincro after them, so a wrong default in the
// insert can be told from a wrong conversion in fromMap.
void TestSyncQueue::newItemIsPending()
{
    QueueFixture f;
    const auto id = f.helper.addSincronizzazione(345, QStringLiteral("csr=&act=x"));
    QVERIFY2(id.ok(), qPrintable(id.errorMessage()));
    const QVariantMap r = f.row(*id);
    // The queue time is kept in whole seconds: 1767000000123 ms becomes 1767000000. The start and
    // end times of processing, tested below in lifeOfAnItem, are kept in milliseconds.
    QCOMPARE(r.value(QStringLiteral("SincroDataOra")).toLongLong(), 1'767'000'000);
    QCOMPARE(r.value(QStringLiteral("SincroInElaborazione")).toInt(), 0);
    // Attempts count from 1, so an item that was never sent already reads 1.
    QCOMPARE(r.value(QStringLiteral("SincroTentativo")).toInt(), 1);
    QCOMPARE(r.value(QStringLiteral("SincroCompletata")).toInt(), 0);
    QVERIFY(!r.value(QStringLiteral("SincroDataOraInizioElaborazione")).isValid());

    const auto s = Sincro::fromMap(r);
    QVERIFY(s.ok());
    QCOMPARE(s->dataOra, QStringLiteral("1767000000"));
    QVERIFY(!s->error);
    QVERIFY(!s->dataOraFineElaborazione);
    QVERIFY(!s->completata);
    QCOMPARE(s->dati, QStringLiteral("csr=&act=x"));

    // The text is checked on a copy with a fixed id, so the expected string does not depend on the
    // id the database gave.
    Sincro twelve = *s;
    twelve.id = 12;
    QCOMPARE(twelve.toString(), QStringLiteral("Sincro(id: 12, gara: 345, completata: false, tentativo: 1)"));
}

// Takes one item through its states in order: queued, in progress, failed, retried with new data,
// completed, reset, deleted. Each step relies on what the one before left in the row, so the steps
// can't be reordered freely.
void TestSyncQueue::lifeOfAnItem()
{
    QueueFixture f;
    const qint64 id = *f.helper.addSincronizzazione(7, QStringLiteral("csr=&a=1"));

    QVERIFY(f.helper.setSincroInElaborazione(id).ok());
    QCOMPARE(f.row(id).value(QStringLiteral("SincroInElaborazione")).toInt(), 1);
    QCOMPARE(f.row(id).value(QStringLiteral("SincroDataOraInizioElaborazione")).toLongLong(), f.clock->nowMs());

    // Moves the clock so that the end time differs from the start time: the item started at
    // ...000123 and ends at ...000373. Without this, a method that copied the start time would
    // pass.
    f.clock->advanceMs(250);
    // One call records the failure whole: the text, the end time and the attempt number, and it
    // takes the in-progress mark off. The attempt number is the one the caller passes, here 2, and
    // not a step up from the stored one.
    QVERIFY(f.helper.setSincroErrore(id, QStringLiteral("Timeout"), 2).ok());
    auto s = *Sincro::fromMap(f.row(id));
    QCOMPARE(s.error, QStringLiteral("Timeout"));
    QCOMPARE(s.tentativo, 2);
    QCOMPARE(s.dataOraFineElaborazione, QString::number(f.clock->nowMs()));
    QCOMPARE(f.row(id).value(QStringLiteral("SincroInElaborazione")).toInt(), 0);

    QVERIFY(f.helper.setTentativoSincronizzazione(id, 3).ok());
    QVERIFY(f.helper.aggiornaDatiSincronizzazione(id, QStringLiteral("csr=&a=2")).ok());
    QVERIFY(f.helper.setSincroCompletata(id).ok());
    // The item is parsed again because a Sincro is a snapshot of the row and does not follow later
    // writes.
    s = *Sincro::fromMap(f.row(id));
    QVERIFY(s.completata);
    QCOMPARE(s.tentativo, 3);
    QCOMPARE(s.dati, QStringLiteral("csr=&a=2"));
    // The result has two layers: the outer one says whether the read succeeded, the inner optional
    // whether there is an item. An empty queue is therefore a success without a value, not an
    // error.
    QVERIFY(!f.helper.getProssimaSincronizzazione(7)->has_value());

    // A reset makes a completed item pending again, attempts unchanged, times and error cleared.
    QVERIFY(f.helper.resetSincronizzazione(id).ok());
    const QVariantMap r = f.row(id);
    s = *Sincro::fromMap(r);
    QVERIFY(!s.completata);
    QCOMPARE(s.tentativo, 3);
    QVERIFY(!s.error);
    QVERIFY(!s.dataOraFineElaborazione);
    QVERIFY(!r.value(QStringLiteral("SincroDataOraInizioElaborazione")).isValid());

    // Both the id and the match must agree: the same id asked for under match 8 does not exist.
    QVERIFY(*f.helper.esisteSincronizzazione(id, 7));
    QVERIFY(!*f.helper.esisteSincronizzazione(id, 8));
    QVERIFY(f.helper.deleteSincronizzazione(id).ok());
    QVERIFY(!*f.helper.esisteSincronizzazione(id, 7));
}

void TestSyncQueue::errorTextIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // The two letters make the cut visible: only the leading 50 characters may remain, so a single
    // "b" in the stored text would show a wrong length or a cut from the wrong end.
    const QString sixty = QString(50, QLatin1Char('a')) + QString(10, QLatin1Char('b'));
    QTest::newRow("60 characters") << sixty << QString(50, QLatin1Char('a'));
    // The limit itself: a text of exactly 50 characters must be kept whole.
    QTest::newRow("50 characters") << QString(50, QLatin1Char('c')) << QString(50, QLatin1Char('c'));
    QTest::newRow("short") << QStringLiteral("Errore") << QStringLiteral("Errore");
}

void TestSyncQueue::errorTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QueueFixture f;
    const qint64 id = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&"));
    QVERIFY(f.helper.setSincroErrore(id, text, 2).ok());
    QCOMPARE(Sincro::fromMap(f.row(id))->error, stored);
}

// The next item of a match is its lowest unfinished id, and only completion moves the queue on.
// This keeps the items of a match in the order they were queued, even while one of them keeps
// failing.
void TestSyncQueue::nextItemIsOldestUnfinishedOfTheMatch()
{
    QueueFixture f;
    QVERIFY(!f.helper.getProssimaSincronizzazione(1)->has_value());
    // Queued first under another match, so it has the lowest id of the three. A lookup that forgot
    // the match would return it instead of the first item of match 1.
    const qint64 other = *f.helper.addSincronizzazione(2, QStringLiteral("csr=&o=1"));
    const qint64 first = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&n=1"));
    const qint64 second = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&n=2"));
    Q_UNUSED(other);

    // An item left in progress (the repair has not run) is still the next one.
    QVERIFY(f.helper.setSincroInElaborazione(first).ok());
    QCOMPARE((*f.helper.getProssimaSincronizzazione(1))->id, first);
    // A failing item blocks the ones queued after it.
    QVERIFY(f.helper.setSincroErrore(first, QStringLiteral("x"), 5).ok());
    QCOMPARE((*f.helper.getProssimaSincronizzazione(1))->id, first);

    QVERIFY(f.helper.setSincroCompletata(first).ok());
    QCOMPARE((*f.helper.getProssimaSincronizzazione(1))->id, second);
    QVERIFY(f.helper.setSincroCompletata(second).ok());
    QVERIFY(!f.helper.getProssimaSincronizzazione(1)->has_value());
}

void TestSyncQueue::nextItemsAsTheDrainSendsThem()
{
    QueueFixture f;
    QList<qint64> ids;
    // The items of the two matches alternate, so the ids of match 1 are not consecutive and a
    // range of ids alone would bring in rows of match 2.
    for (int i = 0; i < 5; ++i) {
        ids << *f.helper.addSincronizzazione(1, QStringLiteral("csr=&n=%1").arg(i));
        (void)f.helper.addSincronizzazione(2, QStringLiteral("csr=&altra=%1").arg(i));
    }
    // With ids[1] done and ids[2] failed, the unfinished items after ids[0] are ids[2], ids[3] and
    // ids[4]. A read limited to 2 must give the first two of these: the failed item is not
    // skipped, the completed one is.
    QVERIFY(f.helper.setSincroCompletata(ids[1]).ok());
    QVERIFY(f.helper.setSincroErrore(ids[2], QStringLiteral("x"), 3).ok());

    // Unfinished items of the match only, in order, after the one named, at most as many as asked.
    auto read = f.helper.getProssimeSincronizzazioni(1, ids[0], 2);
    QVERIFY(read.ok());
    QCOMPARE(read->size(), 2);
    QCOMPARE((*read)[0].id, ids[2]);
    QCOMPARE((*read)[0].rifGara, 1);
    QCOMPARE((*read)[0].dati, QStringLiteral("csr=&n=2"));
    QCOMPARE((*read)[0].tentativo, 3);
    QCOMPARE((*read)[1].id, ids[3]);
    QCOMPARE((*read)[1].tentativo, 1);

    // A row the queue would never write is judged as every read of the queue judges it.
    f.exec(QStringLiteral("UPDATE tblSincro SET SincroTentativo = 'molti' WHERE SincroId = %1").arg(ids[3]));
    // The limit of 10 is more than the rows left, so the damaged ids[3] is reached after the good
    // ids[2]. The whole read then fails, and the good item before it is not handed over as a
    // partial list.
    read = f.helper.getProssimeSincronizzazioni(1, ids[0], 10);
    QVERIFY(!read.ok());
    QVERIFY2(read.errorMessage().contains(QStringLiteral("SincroTentativo")), qPrintable(read.errorMessage()));
    // Starting after ids[2], the single read meets the same damaged row first, so both ways of
    // reading must give the same message.
    QCOMPARE(read.errorMessage(), f.helper.getProssimaSincronizzazione(1, ids[2]).errorMessage());
}

// Builds items in different states around the repair's condition: in progress, no end time, and a
// start time earlier than now. Each item that must stay as it is breaks one part of that
// condition, so a part dropped from it shows up here.
void TestSyncQueue::staleItemsAreReleased()
{
    QueueFixture f;
    const qint64 stale = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&"));
    const qint64 ended = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&"));
    const qint64 noStart = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&"));
    const qint64 done = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&"));
    const qint64 otherMatch = *f.helper.addSincronizzazione(9, QStringLiteral("csr=&"));

    QVERIFY(f.helper.setSincroInElaborazione(stale).ok());
    QVERIFY(f.helper.setSincroErrore(stale, QStringLiteral("vecchio"), 4).ok());
    QVERIFY(f.helper.setSincroInElaborazione(stale).ok()); // in progress again, end time kept from before
    // The earlier failure left an end time, and marking the item again did not clear it. With that
    // time in place the repair would pass over the item, so it is removed by hand.
    f.exec(QStringLiteral("UPDATE tblSincro SET SincroDataOraFineElaborazione = NULL WHERE SincroId = %1").arg(stale));
    QVERIFY(f.helper.setSincroInElaborazione(ended).ok());
    // In progress but with an end time, which is enough to keep the repair away from it.
    f.exec(QStringLiteral("UPDATE tblSincro SET SincroDataOraFineElaborazione = 5 WHERE SincroId = %1").arg(ended));
    // Marked without a start time. In SQL a comparison with NULL is not true, so "start < now"
    // does not hold and the mark stays.
    f.exec(QStringLiteral("UPDATE tblSincro SET SincroInElaborazione = 1 WHERE SincroId = %1").arg(noStart));
    QVERIFY(f.helper.setSincroInElaborazione(done).ok());
    QVERIFY(f.helper.setSincroCompletata(done).ok());
    QVERIFY(f.helper.setSincroInElaborazione(otherMatch).ok());

    // The start time is compared with a strict "<", as in the UPDATE listed in
    // durableFileWithIndexes. An item started in this very millisecond would not count as stale,
    // so the clock must move by at least 1.
    f.clock->advanceMs(1);
    QVERIFY(f.helper.sistemaSincroAppese().ok());

    QCOMPARE(f.row(stale).value(QStringLiteral("SincroInElaborazione")).toInt(), 0);
    QVERIFY(!f.row(stale).value(QStringLiteral("SincroDataOraInizioElaborazione")).isValid());
    // The repair frees the item but keeps its history: the last error and the attempt count of 4
    // survive.
    QCOMPARE(f.row(stale).value(QStringLiteral("SincroError")).toString(), QStringLiteral("vecchio"));
    QCOMPARE(f.row(stale).value(QStringLiteral("SincroTentativo")).toInt(), 4);
    // The repair is not limited to one match: the item of match 9 is freed by the same call.
    QCOMPARE(f.row(otherMatch).value(QStringLiteral("SincroInElaborazione")).toInt(), 0);
    QCOMPARE(f.row(ended).value(QStringLiteral("SincroInElaborazione")).toInt(), 1);
    QCOMPARE(f.row(noStart).value(QStringLiteral("SincroInElaborazione")).toInt(), 1);
    QCOMPARE(f.row(done).value(QStringLiteral("SincroCompletata")).toInt(), 1);

    // Every pass asks for the repair; it runs again once an item has been marked since, or
    // another opening of the file may hold marks of an older version.
    QVERIFY(f.helper.setSincroInElaborazione(otherMatch).ok());
    f.clock->advanceMs(1);
    QVERIFY(f.helper.sistemaSincroAppese().ok());
    QCOMPARE(f.row(otherMatch).value(QStringLiteral("SincroInElaborazione")).toInt(), 0);
    // Written past the helper, so no call to setSincroInElaborazione tells it that there is a new
    // mark. Only the closing and opening below give it cause to look again. A start time of 1 is
    // earlier than any time on the test's clock.
    f.exec(QStringLiteral("UPDATE tblSincro SET SincroInElaborazione = 1, SincroDataOraInizioElaborazione = 1 "
                          "WHERE SincroId = %1").arg(otherMatch));
    f.helper.closePlatformDatabase();
    QVERIFY(f.helper.initPlatformDatabase(QStringLiteral("Coda")).ok());
    QVERIFY(f.helper.sistemaSincroAppese().ok());
    QCOMPARE(f.row(otherMatch).value(QStringLiteral("SincroInElaborazione")).toInt(), 0);
}

// The count takes in unfinished items only, while the list gives all items of the match, completed
// ones too, newest first. The item of match 2 must appear in neither.
void TestSyncQueue::countsAndLists()
{
    QueueFixture f;
    // A match without items has a count of 0, not an error.
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 0);
    const qint64 a = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&a"));
    const qint64 b = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&b"));
    const qint64 c = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&c"));
    QVERIFY(f.helper.addSincronizzazione(2, QStringLiteral("csr=&z")).ok());
    QVERIFY(f.helper.setSincroCompletata(a).ok());
    QVERIFY(f.helper.setSincroInElaborazione(b).ok());
    QVERIFY(f.helper.setSincroErrore(c, QStringLiteral("e"), 2).ok());
    // In progress and failed items are unfinished.
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 2);

    const auto all = f.helper.getAllSincronizzazioniForGara(1);
    QVERIFY(all.ok());
    QList<qint64> ids;
    for (const Sincro& s : *all)
        ids << *s.id;
    QCOMPARE(ids, (QList<qint64>{c, b, a}));
}

// The walk that indexes a long queue gives a match's items as the whole list does, also when
// other matches' items lie among them and at both ends.
void TestSyncQueue::walkOfAMatchIsItsListNewestFirst()
{
    QueueFixture f;
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i) {
        // Items 0, 3, 6 and 9 go to match 2 and the other eight to match 1, so neither match has a
        // closed run of ids.
        const qint64 gara = i % 3 == 0 ? 2 : 1;
        ids << *f.helper.addSincronizzazione(gara, QStringLiteral("csr=&cosa=Voce%1&n=%1").arg(i));
    }
    // The batch names no match, so it completes items of both: ids[1] and ids[2] belong to match
    // 1, ids[3] to match 2.
    QVERIFY(f.helper.setSincroCompletate({ids[1], ids[2], ids[3]}).ok());
    QVERIFY(f.helper.setSincroErrore(ids[4], QStringLiteral("HTTP 500"), 2).ok());
    // A failure recorded with an empty text must not be walked as an error. The expected lines
    // below apply the same rule: an error counts only if it is there and not empty.
    QVERIFY(f.helper.setSincroErrore(ids[5], QString(), 2).ok());
    // Match 3 has no items. It stands for the empty walk, which must succeed without calling the
    // function once.
    for (const qint64 gara : {1, 2, 3}) {
        QStringList attese, viste;
        const auto tutte = f.helper.getAllSincronizzazioniForGara(gara);
        QVERIFY(tutte.ok());
        for (const Sincro& s : *tutte)
            attese << QString::number(*s.id) + QLatin1Char(' ') + s.dati.value_or(QString()) + QLatin1Char(' ')
                          + QString::number(s.completata) + QLatin1Char(' ')
                          + QString::number(s.error.has_value() && !s.error->isEmpty());
        const DbStatus st = f.helper.scorriSincronizzazioniForGara(
            gara, [&](qint64 id, QByteArrayView dati, bool completata, bool errore) {
                // The walk hands over the text as UTF-8 bytes, so it is decoded here before it can
                // be compared with the QString of the list.
                viste << QString::number(id) + QLatin1Char(' ') + QString::fromUtf8(dati) + QLatin1Char(' ')
                             + QString::number(completata) + QLatin1Char(' ') + QString::number(errore);
            });
        QVERIFY2(st.ok(), qPrintable(st.errorMessage()));
        QCOMPARE(viste, attese);
        // Two empty lists would compare equal, so this makes sure that matches 1 and 2 really gave
        // items.
        QCOMPARE(viste.isEmpty(), gara == 3);

        // In slices of three, each going on from the last item walked, the same walk.
        QStringList aFette;
        // Empty for the first slice, which starts at the newest item. After that it holds the last
        // id walked, and the next slice takes up with the items older than that one, without
        // repeating it.
        std::optional<qint64> primaDi;
        // A slice with fewer than three items is the last one: match 1 gives 3, 3 and 2, match 2
        // gives 3 and 1, match 3 gives 0. The bound of ten ends the loop even if a walk failed to
        // move on.
        for (int fette = 0; fette < 10; ++fette) {
            int letti = 0;
            QVERIFY(f.helper
                        .scorriSincronizzazioniForGara(
                            gara,
                            [&](qint64 id, QByteArrayView dati, bool completata, bool errore) {
                                ++letti;
                                primaDi = id;
                                aFette << QString::number(id) + QLatin1Char(' ') + QString::fromUtf8(dati) + QLatin1Char(' ')
                                              + QString::number(completata) + QLatin1Char(' ') + QString::number(errore);
                            },
                            primaDi, 3)
                        .ok());
            QVERIFY(letti <= 3);
            if (letti < 3)
                break;
        }
        QCOMPARE(aFette, attese);
    }
}

// The unlock code is matched whole, as the text between "csr=" and the following "&", and within
// one match. The newest such item is the one returned.
void TestSyncQueue::previousItemByUnlockCode()
{
    QueueFixture f;
    QVERIFY(!f.helper.getUltimoSincroId(1, QStringLiteral("ABC"))->has_value());
    const qint64 noCode = *f.helper.addSincronizzazione(1, QStringLiteral("csr=&x=1"));
    const qint64 abc1 = *f.helper.addSincronizzazione(1, QStringLiteral("csr=ABC&x=2"));
    const qint64 abc2 = *f.helper.addSincronizzazione(1, QStringLiteral("csr=ABC&x=3"));
    // This item and the next are newer than abc2 and are there to mislead: one has the right code
    // under another match, the other has a longer code that starts with ABC. A lookup without the
    // match, or without the closing "&", would return one of them.
    QVERIFY(f.helper.addSincronizzazione(2, QStringLiteral("csr=ABC&x=4")).ok());
    QVERIFY(f.helper.addSincronizzazione(1, QStringLiteral("csr=ABCD&x=5")).ok());
    Q_UNUSED(abc1);

    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("ABC")), abc2);
    // An empty code is a code of its own: it finds "csr=&..." and not simply the newest item,
    // which here carries ABCD.
    QCOMPARE(**f.helper.getUltimoSincroId(1, QString()), noCode);
    QVERIFY(!f.helper.getUltimoSincroId(1, QStringLiteral("XYZ"))->has_value());
    QVERIFY(!f.helper.getUltimoSincroId(3, QStringLiteral("ABC"))->has_value());
}

void TestSyncQueue::wildcardsInUnlockCodeDoNotChain()
{
    QueueFixture f;
    // Read as a LIKE pattern, "A_B" would match this A1B, and so would "%" and "A%". That makes it
    // the item a lookup without escaping would wrongly return.
    const qint64 plain = *f.helper.addSincronizzazione(1, QStringLiteral("csr=A1B&x=1"));
    Q_UNUSED(plain);
    // "_" and "%" in the code match only themselves.
    QVERIFY(!f.helper.getUltimoSincroId(1, QStringLiteral("A_B"))->has_value());
    QVERIFY(!f.helper.getUltimoSincroId(1, QStringLiteral("%"))->has_value());
    QVERIFY(!f.helper.getUltimoSincroId(1, QStringLiteral("A%"))->has_value());
    const qint64 underscore = *f.helper.addSincronizzazione(1, QStringLiteral("csr=A_B&x=2"));
    // The C++ literal stands for A\B with one backslash. The backslash is also the ESCAPE
    // character of the lookup's LIKE, so it has to be escaped itself to be found.
    const qint64 backslash = *f.helper.addSincronizzazione(1, QStringLiteral("csr=A\\B&x=3"));
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("A_B")), underscore);
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("A\\B")), backslash);
    // A value with a quote stays a bound value.
    QVERIFY(!f.helper.getUltimoSincroId(1, QStringLiteral("' OR 1=1 --"))->has_value());
}

// A successful status means that the statement ran, not that a row changed. Callers can't learn
// from it whether the id existed.
void TestSyncQueue::missingIdsChangeNothing()
{
    QueueFixture f;
    QVERIFY(f.helper.setSincroCompletata(999).ok());
    QVERIFY(f.helper.resetSincronizzazione(999).ok());
    QVERIFY(f.helper.deleteSincronizzazione(999).ok());
    // Here 999 is a match and not an item id. Its count stays at 0 and is not pushed below by the
    // calls above.
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(999), 0);
}

// The pending count and the newest item per code are kept in memory: they must match the file
// after a caller's transaction commits and after one rolls back (its items never existed).
void TestSyncQueue::memoryFollowsCommitsAndRollbacks()
{
    QueueFixture f;
    const qint64 first = *f.helper.addSincronizzazione(1, QStringLiteral("csr=K&a=1"));
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 1);
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("K")), first);

    // A copied QSqlDatabase shares the connection of the original. The transaction below is thus
    // begun and ended past the helper, on the very connection the helper writes to, and the helper
    // still has to notice it.
    QSqlDatabase db = *f.helper.database();
    QVERIFY(!f.helper.transazioneAperta());
    QVERIFY(db.transaction());
    QVERIFY(f.helper.transazioneAperta());
    const qint64 lost = *f.helper.addSincronizzazione(1, QStringLiteral("csr=K&a=2"));
    // Reads inside the open transaction already include its own items, so the next item queued in
    // it can chain to this one.
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 2);
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("K")), lost);
    QVERIFY(db.rollback());
    QVERIFY(!f.helper.transazioneAperta());
    // The rollback went through db and not through a helper method, so this read has to drop what
    // was remembered in the transaction: the count goes from 2 back to 1 and code K points to the
    // first item again.
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 1);
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("K")), first);

    // A statement that fails inside the transaction, rolled back by its caller.
    f.exec(QStringLiteral("CREATE TRIGGER piena BEFORE INSERT ON tblSincro WHEN NEW.SincroDati LIKE '%rifiuta%' "
                          "BEGIN SELECT RAISE(ABORT, 'coda piena'); END"));
    // The first insert succeeds and the second is refused. The error returned makes atomicamente
    // undo both and pass the trigger's message on. If the refused insert went through, the status
    // would carry no message and this check would fail.
    QVERIFY(f.helper.atomicamente([&]() -> DbStatus {
                        if (auto id = f.helper.addSincronizzazione(1, QStringLiteral("csr=K&a=3")); !id)
                            return id.error();
                        auto refused = f.helper.addSincronizzazione(1, QStringLiteral("csr=K&rifiuta=1"));
                        return refused ? DbStatus() : DbStatus(refused.error());
                    })
                .errorMessage()
                .contains(QStringLiteral("coda piena")));
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 1);
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("K")), first);

    // Committed: the new item counts and chains.
    QVERIFY(db.transaction());
    const qint64 kept = *f.helper.addSincronizzazione(1, QStringLiteral("csr=K&a=4"));
    QVERIFY(db.commit());
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(1), 2);
    QCOMPARE(**f.helper.getUltimoSincroId(1, QStringLiteral("K")), kept);
    // The file itself is counted, apart from the numbers in memory. Of the four items that were
    // inserted, only the first and the kept one remain.
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM tblSincro")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2);
}

// The batch form must leave the same rows as completing the items one by one, and the pending
// count must go down by the rows that really changed, not by the number of ids passed.
void TestSyncQueue::batchOfCompletions()
{
    QueueFixture f;
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << *f.helper.addSincronizzazione(3, QStringLiteral("csr=&i=%1").arg(i));
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(3), 5);
    // Completing one twice counts once.
    QVERIFY(f.helper.setSincroCompletate({ids[0], ids[1], ids[1], ids[2]}).ok());
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(3), 2);
    QCOMPARE(*(*f.helper.getProssimaSincronizzazione(3))->id, ids[3]);
    // The second argument is exclusive: the search starts after that id. After ids[4], the last
    // one, there is nothing left.
    QCOMPARE(*(*f.helper.getProssimaSincronizzazione(3, ids[3]))->id, ids[4]);
    QVERIFY(!f.helper.getProssimaSincronizzazione(3, ids[4])->has_value());
    QCOMPARE(f.row(ids[2]).value(QStringLiteral("SincroCompletata")).toInt(), 1);
    QCOMPARE(f.row(ids[2]).value(QStringLiteral("SincroDataOraFineElaborazione")).toLongLong(), f.clock->nowMs());

    // A reset makes a completed item pending again, and the count follows.
    QVERIFY(f.helper.resetSincronizzazione(ids[0]).ok());
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(3), 3);
    QVERIFY(f.helper.deleteSincronizzazione(ids[4]).ok());
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(3), 2);
    // With ids[4] deleted, the newest item with an empty code is ids[3], so the remembered newest
    // item must follow a deletion too.
    QCOMPARE(**f.helper.getUltimoSincroId(3, QString()), ids[3]);

    // A long batch over two matches, a few left out: exactly the named items are done, and each
    // match's count follows.
    QList<qint64> lunga, fuori;
    (void)f.helper.atomicamente([&]() -> DbStatus {
        // Even numbers go to match 4 and odd ones to match 5. The items left out are 7, 107 and so
        // on up to 1407: 15 items, all odd and so all of match 5. The batch then names 1485 items,
        // 750 of match 4 and 735 of match 5.
        for (int i = 0; i < 1500; ++i) {
            const qint64 id = *f.helper.addSincronizzazione(4 + i % 2, QStringLiteral("csr=&n=%1").arg(i));
            (i % 100 == 7 ? fuori : lunga) << id;
        }
        return {};
    });
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(4) + *f.helper.countSincronizzazioniPendenti(5), 1500);
    QVERIFY(f.helper.setSincroCompletate(lunga).ok());
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(4) + *f.helper.countSincronizzazioniPendenti(5),
             qint64(fuori.size()));
    // The counts above could add up with the wrong rows done, so the pending ids are read from the
    // file. Both lists are in ascending order, because the items were set aside as they were
    // queued.
    QSqlQuery q(*f.helper.database());
    QVERIFY(q.exec(QStringLiteral("SELECT SincroId FROM tblSincro WHERE SincroRifGara IN (4, 5) AND "
                                  "SincroCompletata = 0 ORDER BY SincroId")));
    QList<qint64> pendenti;
    while (q.next())
        pendenti << q.value(0).toLongLong();
    QCOMPARE(pendenti, fuori);

    // A drain's batch names its match: only that match's items among the named ones are done, one
    // done before keeps its time, and the count follows the rows changed.
    QList<qint64> sei, sette;
    // Three items each, alternating: 0, 2 and 4 go to match 6, and 1, 3 and 5 to match 7.
    for (int i = 0; i < 6; ++i)
        (i % 2 ? sette : sei) << *f.helper.addSincronizzazione(6 + i % 2, QStringLiteral("csr=&m=%1").arg(i));
    QVERIFY(f.helper.setSincroCompletata(sei[0]).ok());
    const qint64 primaVolta = f.clock->nowMs();
    // Without this step, an end time written a second time would equal the first one and the check
    // on sei[0] would prove nothing.
    f.clock->advanceMs(1000);
    // Six ids are named, but only two rows may change: sei[0] is done already and the other three
    // belong to match 7. The count of match 6 goes from 2 to 0, and taking off the ids named
    // instead of the rows changed would make it wrong.
    QVERIFY(f.helper.setSincroCompletate(sei + sette, 6).ok());
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(6), 0);
    QCOMPARE(*f.helper.countSincronizzazioniPendenti(7), 3);
    QCOMPARE(f.row(sei[0]).value(QStringLiteral("SincroDataOraFineElaborazione")).toLongLong(), primaVolta);
    QCOMPARE(f.row(sei[2]).value(QStringLiteral("SincroDataOraFineElaborazione")).toLongLong(), f.clock->nowMs());
    for (const qint64 id : std::as_const(sette))
        QCOMPARE(f.row(id).value(QStringLiteral("SincroCompletata")).toInt(), 0);
}

// Ties the schema to the statements that use it, by asking SQLite how it would run them. A changed
// query text or index condition can break this test although every result stays right.
void TestSyncQueue::durableFileWithIndexes()
{
    QueueFixture f;
    // The synchronous setting belongs to the connection and not to the file, so it has to be read
    // on the helper's own connection. In WAL mode, FULL syncs the log at each commit, so a
    // committed item survives a loss of power.
    QSqlQuery q(*f.helper.database());
    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
    QCOMPARE(q.value(0).toInt(), 2); // FULL
    QSqlQuery app(*f.helper.databaseApp());
    QVERIFY(app.exec(QStringLiteral("PRAGMA journal_mode")) && app.next());
    QCOMPARE(app.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(app.exec(QStringLiteral("PRAGMA synchronous")) && app.next());
    QCOMPARE(app.value(0).toInt(), 2);

    // The queue's and the engine's lookups search an index, never the whole table.
    const QStringList queries = {
        QStringLiteral("SELECT SincroId FROM tblSincro WHERE SincroRifGara = 1 AND SincroDati LIKE 'csr=K&%' "
                       "ESCAPE '\\' ORDER BY SincroId DESC LIMIT 1"),
        QStringLiteral("SELECT * FROM tblSincro WHERE SincroRifGara = 1 AND SincroCompletata = 0 AND SincroId > 0 "
                       "ORDER BY SincroId ASC LIMIT 1"),
        QStringLiteral("SELECT COUNT(*) FROM tblSincro WHERE SincroRifGara = 1 AND SincroCompletata = 0"),
        QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = 1 AND ScoutNumeroSet = 2 ORDER BY ScoutId ASC"),
        // The engine's texts: only these kinds are indexed by kind.
        QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = 1 AND " ORVENTO_SCOUT_SANZIONE " ORDER BY ScoutId ASC"),
        QStringLiteral("SELECT ScoutAzioneVars FROM tblScout WHERE ScoutRifGara = 1 AND ScoutSquadra = 'C' AND "
                       "ScoutAzioneTipo IN ('LI', 'LS')"),
        QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = 1 AND SetNumero = 2"),
        QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = 1 AND FormazioneSquadraAB = 'A' AND "
                       "FormazioneSetNumero = 2 ORDER BY FormazionePosizione ASC"),
        QStringLiteral("SELECT * FROM tblGara WHERE GaraId = 1"),
        QStringLiteral("SELECT * FROM tblAtleta WHERE AtletaRifGara = 1 AND AtletaCasa = 1"),
        QStringLiteral("SELECT AtletaId FROM tblAtleta WHERE AtletaRifGara = 1 AND AtletaCasa = 1 AND "
                       "(AtletaLibero1 = 1 OR AtletaLibero2 = 1) ORDER BY AtletaNumeroMaglia ASC"),
        QStringLiteral("SELECT * FROM tblSanzione WHERE SanzioneRifGara = 1"),
        QStringLiteral("SELECT * FROM tblNoteGara WHERE NoteGaraRifGara = 1"),
        // Each pass of the synchroniser starts by freeing items left marked as being sent.
        QStringLiteral("UPDATE tblSincro SET SincroInElaborazione=0, SincroDataOraInizioElaborazione=null WHERE "
                       "SincroDataOraFineElaborazione IS NULL AND SincroInElaborazione=1 AND "
                       "SincroDataOraInizioElaborazione < 5"),
    };
    // Gathers the names of the indexes the planner chose for the lookups. The check of the written
    // tables further down reads it, so the loop over the lookups must run first.
    QSet<QString> usati;
    // Takes the index name from plan lines such as "SEARCH ... USING INDEX name (...)", with or
    // without COVERING. A search by rowid reads "USING INTEGER PRIMARY KEY" and does not match.
    static const QRegularExpression indiceUsato(QStringLiteral("USING (?:COVERING )?INDEX (\\w+)"));
    for (const QString& sql : queries) {
        // EXPLAIN QUERY PLAN only describes the statement, so the UPDATE in the list changes no
        // row. The fourth column of each result row, number 3, holds the text of the step.
        QVERIFY(q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
        QStringList plan;
        while (q.next())
            plan << q.value(3).toString();
        const QString text = plan.join(QStringLiteral(" | "));
        for (auto it = indiceUsato.globalMatch(text); it.hasNext();)
            usati.insert(it.next().captured(1));
        QVERIFY2(text.contains(QStringLiteral("USING INDEX")) || text.contains(QStringLiteral("USING COVERING INDEX")),
                 qPrintable(sql + QStringLiteral(" -> ") + text));
        // The check above is content with whichever index is used. The lookups picked out here, by
        // a fragment of their text, must use one particular index, so changing how a listed query
        // is written can switch its check off without a failure.
        if (sql.contains(QStringLiteral("'SQ'")))
            QVERIFY2(text.contains(QStringLiteral("ixScoutProvvedimenti")), qPrintable(text));
        if (sql.contains(QStringLiteral("'LS'")))
            QVERIFY2(text.contains(QStringLiteral("ixScoutLibero")), qPrintable(text));
        if (sql.contains(QStringLiteral("AtletaLibero1 = 1")))
            QVERIFY2(text.contains(QStringLiteral("ixAtletaLiberi")), qPrintable(text));
        if (sql.contains(QStringLiteral("SincroCompletata = 0")))
            QVERIFY2(text.contains(QStringLiteral("ixSincroDaInviare")), qPrintable(text));
        // The spelling without spaces is the one of the UPDATE in the list. Its SET part writes
        // "=0", so the fragment can only come from the WHERE part.
        if (sql.contains(QStringLiteral("SincroInElaborazione=1")))
            QVERIFY2(text.contains(QStringLiteral("ixSincroAppese")), qPrintable(text));
    }
    q.finish();

    // A rally writes an entry in every index of the tables it writes (the event, the queue item,
    // the set): each of those indexes earns its place by a lookup above, on the rally's, the
    // undo's or the synchroniser's path.
    QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                                  "tbl_name IN ('tblScout', 'tblSincro', 'tblSet')")));
    int indiciScritti = 0;
    while (q.next()) {
        ++indiciScritti;
        QVERIFY2(usati.contains(q.value(0).toString()), qPrintable(q.value(0).toString() + QStringLiteral(" serves no lookup")));
    }
    // Makes sure that the loop had something to check: with no rows it would pass without testing
    // an index.
    QVERIFY(indiciScritti >= 3);
    q.finish();

    // Nor does keeping those indexes build anything per row: a partial index whose condition needs
    // a temporary table (an IN list of more than two values) makes SQLite fill one on every insert.
    const QStringList scritture = {
        QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, "
                       "ScoutSquadra, ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, "
                       "ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, "
                       "ScoutRicorsivo) VALUES (1, 'A', 1, 'x', 'C', 1, 0, 0, 0, 'A', 'PT', '', 0)"),
        QStringLiteral("INSERT INTO tblSincro (SincroRifGara, SincroDataOra, SincroDati, SincroInElaborazione, "
                       "SincroTentativo, SincroCompletata) VALUES (1, 5, 'x', 0, 1, 0)"),
        QStringLiteral("UPDATE tblSet SET SetPuntiCasa = 1, SetPuntiOspite = 0 WHERE SetRifGara = 1 AND SetNumero = 1"),
        QStringLiteral("DELETE FROM tblScout WHERE ScoutId = 1"),
    };
    for (const QString& sql : scritture) {
        // Plain EXPLAIN lists the program SQLite would run, without running it, so nothing is
        // inserted or deleted. Column 1 is the name of the operation, and OpenEphemeral is the one
        // that opens a temporary table.
        QVERIFY(q.exec(QStringLiteral("EXPLAIN ") + sql));
        while (q.next())
            QVERIFY2(q.value(1).toString() != QLatin1String("OpenEphemeral"), qPrintable(sql));
    }
    q.finish();

    // The old indexes (by kind, an entry for every point; of every item with its state) are gone
    // from a file that had them, once the file is opened again.
    QVERIFY(q.exec(QStringLiteral("CREATE INDEX ixScoutTipo ON tblScout (ScoutRifGara, ScoutAzioneTipo)")));
    QVERIFY(q.exec(QStringLiteral("CREATE INDEX ixScoutSanzioni ON tblScout (ScoutRifGara, ScoutId) WHERE "
                                  "ScoutAzioneTipo IN ('RI', 'AR', 'AV', 'RG', 'PE', 'ES', 'SQ')")));
    QVERIFY(q.exec(QStringLiteral("CREATE INDEX ixSincroPendenti ON tblSincro (SincroRifGara, SincroCompletata, SincroId)")));
    // An open statement keeps its SQLite connection in use. Assigning empty queries lets go of
    // both statements before the database is closed.
    q = QSqlQuery();
    app = QSqlQuery();
    f.helper.closePlatformDatabase();
    QVERIFY(f.helper.initPlatformDatabase(QStringLiteral("Coda")).ok());
    // A new query on the reopened database, as the one used before belonged to the connection that
    // was closed.
    QSqlQuery dopo(*f.helper.database());
    QVERIFY(dopo.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND (name LIKE 'ixScout%' "
                                     "OR name LIKE 'ixSincro%') ORDER BY name")));
    QStringList indici;
    while (dopo.next())
        indici << dopo.value(0).toString();
    // The full list is compared, so it shows both that the three old names are gone and that none
    // of the present indexes was lost or added along the way. A new index on these two tables
    // whose name has one of these prefixes must be entered here in name order.
    QCOMPARE(indici, (QStringList{QStringLiteral("ixScoutGara"), QStringLiteral("ixScoutLibero"),
                                  QStringLiteral("ixScoutProvvedimenti"), QStringLiteral("ixSincroAppese"),
                                  QStringLiteral("ixSincroDaInviare"), QStringLiteral("ixSincroGara")}));
}

// Runs the tests under a QCoreApplication, without a graphical platform. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncQueue)
#include "test_sync_queue.moc"
