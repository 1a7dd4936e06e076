// The event chronology: which rows offer an undo and how many events it takes away, and the undo
// driven through the dialog against the real engine on a real SQLite file.
#include "../engine/test_events_common.h"

#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/cronologia_scout_dialog.h"
#include "providers/gara_provider.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace EventiTest;

namespace {

// Sets only the fields the tests here rely on and leaves the others at their defaults. `ricorsivo`
// marks a chained event, one that is undone along with an earlier event and not by itself.
Scout ev(qint64 id, int set, const char* codice, bool ricorsivo = false)
{
    Scout e;
    e.id = id;
    e.numeroSet = set;
    e.azioneTipo = QString::fromLatin1(codice);
    e.ricorsivo = ricorsivo;
    return e;
}

// Searches all descendants of the window. Hidden dialogs that are still its children are skipped,
// and null means "not there yet", which lets QTRY_VERIFY poll this function.
OverlayDialog* conferma(QWidget& finestra, const QString& titolo)
{
    for (OverlayDialog* d : finestra.findChildren<OverlayDialog*>()) {
        if (d->isVisible() && d->accessibleName() == titolo)
            return d;
    }
    return nullptr;
}

// The text must match exactly, count included. isVisibleTo asks whether the button would show if
// `radice` did, so the window itself need not be on screen. Gives null when there is no match.
QPushButton* bottone(QWidget* radice, const QString& testo)
{
    for (QPushButton* b : radice->findChildren<QPushButton*>()) {
        if (b->text() == testo && b->isVisibleTo(radice))
            return b;
    }
    return nullptr;
}

// Hidden labels are included. Labels are joined by line breaks, so a phrase searched for must lie
// within a single label.
QString testoDi(QWidget* radice)
{
    QStringList t;
    for (QLabel* l : radice->findChildren<QLabel*>())
        t << l->text();
    return t.join(QLatin1Char('\n'));
}

} // namespace

class TestCronologiaScout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected number is the highest set that has an event of its own: with a point in set 1
    // and only a chained event in set 2 it is 1. No events give 0, but a list of only chained
    // events in set 1 still gives 1.
    void undoableSet_data()
    {
        QTest::addColumn<QList<Scout>>("eventi");
        QTest::addColumn<int>("atteso");
        QTest::newRow("none") << QList<Scout>{} << 0;
        QTest::newRow("set in play") << QList<Scout>{ev(1, 1, "SS"), ev(2, 2, "SS")} << 2;
        QTest::newRow("last set only chained") << QList<Scout>{ev(1, 1, "PT"), ev(2, 2, "PS", true)} << 1;
        QTest::newRow("all chained in set 1") << QList<Scout>{ev(1, 1, "PS", true)} << 1;
    }
    void undoableSet()
    {
        QFETCH(QList<Scout>, eventi);
        QFETCH(int, atteso);
        QCOMPARE(Cronologia::annullabileSet(eventi), atteso);
    }

    void countAndSingle()
    {
        const QList<Scout> eventi{ev(1, 1, "SS"), ev(2, 1, "PT"), ev(3, 1, "PT"), ev(4, 1, "SE", true),
                                  ev(5, 2, "SS"), ev(6, 2, "PT")};
        // The count takes the event itself and all that follow it, chained ones and later sets
        // included: from index 1 of six events it is 5.
        QCOMPARE(Cronologia::countScoutsToUndo(eventi.at(5), eventi), 1);
        QCOMPARE(Cronologia::countScoutsToUndo(eventi.at(4), eventi), 2);
        QCOMPARE(Cronologia::countScoutsToUndo(eventi.at(1), eventi), 5);
        QVERIFY(Cronologia::eUltimo(eventi.at(5), eventi));
        // Index 3 is the last event of set 1, but two events of set 2 follow it, so it is not the
        // last of the list.
        QVERIFY(!Cronologia::eUltimo(eventi.at(3), eventi));
    }

    void offersUndo_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("firma");
        QTest::addColumn<QString>("firmaGs");
        QTest::addColumn<bool>("normale");
        QTest::addColumn<bool>("golden");
        QTest::newRow("free") << false << QString() << QString() << true << true;
        QTest::newRow("read only") << true << QString() << QString() << false << false;
        // firmaPrimoArbitro alone stops the undo in a normal set but not in the golden one, which
        // is refused once firmaGsPrimoArbitro is there too.
        QTest::newRow("first referee signed") << false << QStringLiteral("x") << QString() << false << true;
        QTest::newRow("both signed") << false << QStringLiteral("x") << QStringLiteral("y") << false << false;
    }
    void offersUndo()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, firma);
        QFETCH(QString, firmaGs);
        QFETCH(bool, normale);
        QFETCH(bool, golden);
        Gara g;
        // An empty column leaves the field unset, so "not signed" is a missing value and not an
        // empty signature.
        if (!firma.isEmpty())
            g.firmaPrimoArbitro = firma;
        if (!firmaGs.isEmpty())
            g.firmaGsPrimoArbitro = firmaGs;
        const QList<Scout> set1{ev(1, 1, "SS"), ev(2, 1, "SE", true)};
        QCOMPARE(Cronologia::offreAnnulla(set1.at(0), set1, {}, g, readOnly), normale);
        QVERIFY(!Cronologia::offreAnnulla(set1.at(1), set1, {}, g, readOnly)); // chained
        // The {2} passed below names set 2 as golden, so the golden rule applies to its point. Set
        // 1 is then refused in every row, "free" included.
        const QList<Scout> conGs{ev(1, 1, "SS"), ev(2, 2, "PT")};
        QCOMPARE(Cronologia::offreAnnulla(conGs.at(1), conGs, {2}, g, readOnly), golden);
        QVERIFY(!Cronologia::offreAnnulla(conGs.at(0), conGs, {2}, g, readOnly)); // not the undoable set
    }

    // 3 is the state of an ended match and 2 that of one in play. Going from 3 to 2 closes without
    // asking; staying at 3 does not close even with an open set; staying at 2 closes only if the
    // set is open and `chiedi` is true.
    void closeCheck_data()
    {
        QTest::addColumn<qint64>("prima");
        QTest::addColumn<qint64>("dopo");
        QTest::addColumn<bool>("setAperto");
        QTest::addColumn<bool>("chiedi");
        QTest::addColumn<bool>("chiude");
        QTest::newRow("ended match reopened") << qint64(3) << qint64(2) << false << false << true;
        QTest::newRow("still ended") << qint64(3) << qint64(3) << true << true << false;
        QTest::newRow("set in play, asked") << qint64(2) << qint64(2) << true << true << true;
        QTest::newRow("set in play, not asked") << qint64(2) << qint64(2) << true << false << false;
        QTest::newRow("set finished, asked") << qint64(2) << qint64(2) << false << true << false;
    }
    void closeCheck()
    {
        QFETCH(qint64, prima);
        QFETCH(qint64, dopo);
        QFETCH(bool, setAperto);
        QFETCH(bool, chiedi);
        QFETCH(bool, chiude);
        SetGara s;
        s.terminato = !setAperto;
        QCOMPARE(Cronologia::deveChiudere(prima, dopo, s, chiedi), chiude);
    }

    void texts()
    {
        QCOMPARE(Cronologia::formatOra(QStringLiteral("2026-03-07T18:00:05")), QStringLiteral("18:00:05"));
        // A text that is not a date gives an empty string, not the raw text.
        QCOMPARE(Cronologia::formatOra(QStringLiteral("ieri")), QString());
        Scout p = ev(1, 1, "PT");
        p.squadra = QStringLiteral("O");
        // The second argument is the home team's letter. The point belongs to the away team ("O"),
        // so it shows as B when home is A and as A when home is B; without a letter the raw code
        // stays.
        QCOMPARE(Cronologia::formatDescrizione(p, QStringLiteral("A")), QStringLiteral("PUNTO B"));
        QCOMPARE(Cronologia::formatDescrizione(p, QStringLiteral("B")), QStringLiteral("PUNTO A"));
        QCOMPARE(Cronologia::formatDescrizione(p, std::nullopt), QStringLiteral("PUNTO O"));
    }

    // Three points: the oldest one offers the undo of all three; the newest event alone is the
    // single undo. Both go through the engine and the list follows.
    void undoThroughTheDialog()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(avviaSet(f));
        f.rendiCorrente();
        for (const char* co : {"C", "O", "C"})
            QCOMPARE(punto(f, co), Esito::fatto());

        // Declared after the fixture, so it is destroyed first. If a check fails and returns
        // early, the window deletes its child dialog while the scope the dialog refers to still
        // exists.
        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        auto* d = new CronologiaScoutDialog(&finestra, *f.scope, false, false);
        d->open();
        // The set start and the three points, each with its own undo button.
        QCOMPARE(d->scouts().size(), 4);
        QCOMPARE(d->bottoniAnnulla().size(), 4);
        QVERIFY(testoDi(d).contains(QStringLiteral("1° Set")));
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/cronologia.png"));

        // The buttons run from the newest event to the oldest: 0 is the third point, 2 the first,
        // 3 the set start. Index 2 therefore takes away three events.
        d->bottoniAnnulla().at(2)->click(); // the first point
        OverlayDialog* c = nullptr;
        QTRY_VERIFY((c = conferma(finestra, QStringLiteral("Annulla Scout Multipli"))));
        QVERIFY(testoDi(c).contains(QStringLiteral("verranno annullati 3 scout")));
        QPushButton* si = bottone(c, QStringLiteral("Sì, annulla 3 scout"));
        QVERIFY(si);
        si->click();
        // The undo goes on after the click, so both the shorter list and the end of the work are
        // waited for before the engine is read or another button is clicked. The set start is what
        // remains.
        QTRY_COMPARE(d->scouts().size(), 1);
        QTRY_VERIFY(!d->annullamentoInCorso());
        QCOMPARE(f.eventi(1).size(), 1);
        QCOMPARE(f.engine().state().currentSet()->puntiCasa.value_or(0), 0);

        // "No" leaves everything as it was.
        QCOMPARE(d->bottoniAnnulla().size(), 1);
        d->bottoniAnnulla().first()->click();
        // With one event to take away the title is the singular one, without "Multipli".
        QTRY_VERIFY((c = conferma(finestra, QStringLiteral("Annulla Scout"))));
        bottone(c, QStringLiteral("No"))->click();
        // A refused undo changes nothing that could be waited for, so the event loop gets a moment
        // in which an undo started by mistake would show.
        QTest::qWait(20);
        QCOMPARE(f.eventi(1).size(), 1);
        QVERIFY(d->isVisible());
        // reject only hides the dialog: the object is still read on the next line and is deleted
        // by hand.
        d->reject();
        QVERIFY(!d->isVisible());
        delete d;
    }

    // After a set end the chained "SE" offers nothing; the last point takes it away with it.
    void undoOfASetEnd()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(avviaSet(f));
        f.rendiCorrente();
        portaA(f, 25, 20);
        avanza(f);
        QCOMPARE(f.engine().confermaFineSet(QStringLiteral("18:30")), Esito::fatto());
        // Confirming the end has already moved the engine to set 2, so the undo below must also
        // bring it back a set.
        QCOMPARE(f.engine().state().currentSetNumber, 2);

        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        auto* d = new CronologiaScoutDialog(&finestra, *f.scope, false, false);
        d->open();
        // A copy from before the undo, so that the size expected later is measured against the old
        // list. It runs from oldest to newest, the reverse of the buttons.
        const QList<Scout> eventi = d->scouts();
        QVERIFY(eventi.last().ricorsivo);
        // The newest row with a button is the last point: it counts the set end too.
        d->bottoniAnnulla().first()->click();
        OverlayDialog* c = nullptr;
        QTRY_VERIFY((c = conferma(finestra, QStringLiteral("Annulla Scout Multipli"))));
        QVERIFY(testoDi(c).contains(QStringLiteral("verranno annullati 2 scout")));
        bottone(c, QStringLiteral("Sì, annulla 2 scout"))->click();
        // Two events go: the last point and the chained set end that followed it.
        QTRY_COMPARE(d->scouts().size(), eventi.size() - 2);
        QTRY_VERIFY(!d->annullamentoInCorso());
        // The set is open again: the engine has gone back from set 2 to set 1 along with the
        // events.
        QCOMPARE(f.engine().state().currentSetNumber, 1);
        delete d;
    }
};

QTEST_MAIN(TestCronologiaScout)
#include "test_cronologia_scout.moc"
