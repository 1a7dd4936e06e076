// The set summary: the box of a set rebuilt from its events (service turns, libero entries,
// time-outs, penalty points), which set is shown, and the dialog over a match played through the
// real engine.
#include "../engine/test_events_common.h"

#include "features/referee/dialogs/riassunto_set_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace EventiTest;

namespace {

// Home is "A".
Gara garaAB()
{
    Gara g;
    g.squadraCasaAB = QStringLiteral("A");
    g.squadraCasaNome = QStringLiteral("Casa Volley");
    g.squadraOspiteNome = QStringLiteral("Ospiti Pallavolo");
    return g;
}

SetGara setDi(int numero, const QString& sx = QStringLiteral("A"), const QString& battuta = QStringLiteral("A"))
{
    SetGara s;
    s.numero = numero;
    s.squadraSxAB = sx;
    s.possessoPallaAB = battuta;
    return s;
}

// An event of set `set` after which the score is casa-ospite and `battuta` serves.
Scout ev(int set, const char* codice, int casa, int ospite, const char* battuta, const char* squadra = nullptr,
         const QString& vars = QString(), bool ricorsivo = false)
{
    Scout e;
    e.numeroSet = set;
    e.azioneTipo = QString::fromLatin1(codice);
    e.puntiCasa = casa;
    e.puntiOspite = ospite;
    e.possessoPallaAB = QString::fromLatin1(battuta);
    if (squadra)
        e.squadra = QString::fromLatin1(squadra);
    e.azioneVars = vars;
    e.ricorsivo = ricorsivo;
    return e;
}

AtletaConPersona libero(qint64 maglia, bool primo)
{
    AtletaConPersona a;
    a.atleta.numeroMaglia = maglia;
    a.atleta.libero1 = primo;
    a.atleta.libero2 = !primo;
    return a;
}

RiassuntoSetStato stato(QList<SetGara> sets, QList<Scout> eventi, int mostra = 1,
                        QList<AtletaConPersona> casa = {}, QList<AtletaConPersona> ospite = {})
{
    return RiassuntoSetStato(garaAB(), std::move(sets), std::move(eventi), {}, casa, ospite, mostra);
}

} // namespace

class TestRiassuntoSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serviceTurns()
    {
        // A (home) serves first. Side-out to B at 1-1, back to A at 2-2 ... every loss of service
        // writes the loser's score at its current position and moves it on.
        QList<Scout> eventi{
            ev(1, "SS", 0, 0, "A"),
            ev(1, "PT", 1, 0, "A", "C"),
            ev(1, "PT", 1, 1, "B", "O"), // A loses the serve at 1: C0 = [1]
            ev(1, "PT", 1, 2, "B", "O"),
            ev(1, "PT", 2, 2, "A", "C"), // B loses at 2: B received first, so its first serve is position II: O1
            ev(1, "TO", 2, 2, "A", nullptr),
            ev(1, "PE", 2, 3, "A", "C"),
        };
        RiassuntoSetStato s = stato({setDi(1)}, eventi);
        const SetData d = s.calc(1);
        QCOMPARE(d.turni.value(QStringLiteral("C0")), QList<int>{1});
        QVERIFY(d.turni.contains(QStringLiteral("O0")));
        QVERIFY(d.turni.value(QStringLiteral("O0")).isEmpty());
        QCOMPARE(d.turni.value(QStringLiteral("O1")), QList<int>{2});
        QVERIFY(d.battutaSx);
        // A time-out without a team is the home team's; a home penalty gives the away team its point.
        QCOMPARE(d.tempi.value(QStringLiteral("C")), QStringList{QStringLiteral("2 : 2")});
        QVERIFY(d.tempi.value(QStringLiteral("O")).isEmpty());
        QCOMPARE(d.penalita.value(QStringLiteral("O")), QSet<int>{3});
    }

    void noSetStartNoTurns()
    {
        QList<Scout> eventi{ev(1, "PT", 1, 0, "B", "C"), ev(1, "PT", 1, 1, "A", "O")};
        RiassuntoSetStato s = stato({setDi(1, QStringLiteral("A"), QStringLiteral("B"))}, eventi);
        const SetData d = s.calc(1);
        QVERIFY(d.turni.isEmpty());
        QVERIFY(!d.battutaSx); // the set row's server, B, is on the right
    }

    void setEndAndFinishedSet()
    {
        SetGara s1 = setDi(1);
        s1.terminato = true;
        s1.puntiCasa = 25;
        s1.puntiOspite = 23;
        QList<Scout> eventi{
            ev(1, "SS", 0, 0, "A"),
            ev(1, "PT", 25, 23, "A", "C"),
            ev(1, "SE", 25, 23, "A", nullptr, QString(), true),
            ev(1, "SE", 25, 23, "A", nullptr, QString(), true), // the same score again adds nothing
        };
        RiassuntoSetStato s = stato({s1}, eventi);
        // SE writes 25 once; the finished set's 25 is already there.
        QCOMPARE(s.calc(1).turni.value(QStringLiteral("C0")), QList<int>{25});
    }

    void setLostWritesTheOtherTeam()
    {
        QList<Scout> eventi{ev(1, "SS", 0, 0, "A"), ev(1, "PT", 3, 0, "A", "C"), ev(1, "PS", 3, 0, "A", nullptr)};
        RiassuntoSetStato s = stato({setDi(1)}, eventi);
        // A null team lost the set as home: the away team's entry at its turn (position II) gets 0.
        QCOMPARE(s.calc(1).turni.value(QStringLiteral("O1")), QList<int>{0});
    }

    void liberoEntries_data()
    {
        QTest::addColumn<bool>("dueLiberi");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("two liberos") << true << QStringLiteral("~7-1-2");
        QTest::newRow("one libero") << false << QStringLiteral("~7-2");
    }
    void liberoEntries()
    {
        QFETCH(bool, dueLiberi);
        QFETCH(QString, atteso);
        QList<AtletaConPersona> casa{libero(1, true)};
        if (dueLiberi)
            casa.append(libero(2, false));
        QList<Scout> eventi{
            ev(1, "LS", 0, 0, "A", "C", QStringLiteral("AtletaId_In=9")), // no entry yet: nothing
            ev(1, "LI", 0, 0, "A", "C", QStringLiteral("AtletaId_In=1&AtletaId_Out=7")),
            ev(1, "LS", 0, 0, "A", "C", QStringLiteral("AtletaId_In=2&AtletaId_Out=1")),
            ev(1, "LO", 0, 0, "A", "C", QStringLiteral("AtletaId_In=7&AtletaId_Out=2")),
            ev(1, "LI", 0, 0, "A", "C", QStringLiteral("AtletaId_InX=2&AtletaId_In=1&AtletaId_Out=5")),
        };
        RiassuntoSetStato s = stato({setDi(1)}, eventi, 1, casa);
        const SetData d = s.calc(1);
        // With one libero the entry is the replaced player; the exchange still appends.
        QCOMPARE(d.liberi.value(QStringLiteral("C1")).value(0), atteso);
        QCOMPARE(d.liberi.value(QStringLiteral("C2")).value(0), dueLiberi ? QStringLiteral("5-2") : QStringLiteral("5"));
        QVERIFY(!d.liberi.contains(QStringLiteral("O1")));
    }

    void penaltyCarriedIntoNextSet()
    {
        SetGara s1 = setDi(1);
        s1.terminato = true;
        QList<Scout> eventi{
            ev(1, "SS", 0, 0, "A"),
            ev(1, "PE", 24, 25, "A", "C", QStringLiteral("ppsc=0&ppso=1")),
            ev(1, "SE", 24, 25, "A", nullptr, QString(), true),
            ev(2, "SS", 0, 0, "A"),
        };
        RiassuntoSetStato s = stato({s1, setDi(2)}, eventi, 2);
        // In set 1 the mark lies beyond the away team's score; in set 2 its point 1 is a penalty point.
        QVERIFY(s.calc(1).penalita.value(QStringLiteral("O")).contains(26));
        QCOMPARE(s.calc(2).penalita.value(QStringLiteral("O")), (QSet<int>{0, 1}));
        QCOMPARE(s.calc(2).penalita.value(QStringLiteral("C")), QSet<int>{0});
    }

    void sidesAndLineUps()
    {
        Formazione f2;
        f2.posizione = 2;
        f2.numeroMaglia = 22;
        Formazione f1;
        f1.posizione = 1;
        f1.numeroMaglia = 21;
        QMap<QString, QList<Formazione>> formazioni{{QStringLiteral("B_1"), {f2, f1}}};
        RiassuntoSetStato s(garaAB(), {setDi(1, QStringLiteral("B"), QStringLiteral("B"))}, {}, formazioni, {}, {}, 1);
        const SetData d = s.calc(1);
        QCOMPARE(d.nomeSx, QStringLiteral("Ospiti Pallavolo"));
        QCOMPARE(d.coSx, QStringLiteral("O"));
        QCOMPARE(d.formazioneSx.size(), 2);
        QCOMPARE(d.formazioneSx.first().numeroMaglia, 21);
        QVERIFY(d.formazioneDx.isEmpty());
        QVERIFY(d.battutaSx);
    }

    void setShown_data()
    {
        QTest::addColumn<QList<int>>("numeri");
        QTest::addColumn<int>("chiesto");
        QTest::addColumn<int>("mostrato");
        QTest::newRow("exists") << QList<int>{1, 2} << 2 << 2;
        QTest::newRow("highest below") << QList<int>{1, 2} << 3 << 2;
        QTest::newRow("none below: first") << QList<int>{4, 5} << 3 << 4;
        QTest::newRow("no sets") << QList<int>{} << 1 << 1;
    }
    void setShown()
    {
        QFETCH(QList<int>, numeri);
        QFETCH(int, chiesto);
        QFETCH(int, mostrato);
        QList<SetGara> sets;
        for (int n : numeri)
            sets.append(setDi(n));
        QCOMPARE(stato(sets, {}, chiesto).selSet(), mostrato);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("risultato");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("iso time") << RiassuntoSetStato::fmtTime(QStringLiteral("2026-03-07T18:05:00")) << QStringLiteral("18:05");
        QTest::newRow("other time") << RiassuntoSetStato::fmtTime(QStringLiteral("07/03/2026 9:5 e 18:05")) << QStringLiteral("18:05");
        QTest::newRow("no time") << RiassuntoSetStato::fmtTime(std::nullopt) << QStringLiteral("--:--");
        QTest::newRow("unreadable") << RiassuntoSetStato::fmtTime(QStringLiteral("ieri")) << QStringLiteral("--:--");
        QTest::newRow("score home") << RiassuntoSetStato::formatPunteggioCambio(QStringLiteral("5:3"), QStringLiteral("C")) << QStringLiteral("5:3");
        QTest::newRow("score away") << RiassuntoSetStato::formatPunteggioCambio(QStringLiteral("5-3"), QStringLiteral("O")) << QStringLiteral("3:5");
        QTest::newRow("score odd") << RiassuntoSetStato::formatPunteggioCambio(QStringLiteral("5:3:1"), QStringLiteral("O")) << QStringLiteral("5:3:1");
        QTest::newRow("name 20") << RiassuntoSetStato::trn(QString(20, QLatin1Char('x'))) << QString(20, QLatin1Char('x'));
        QTest::newRow("name 21") << RiassuntoSetStato::trn(QString(21, QLatin1Char('x'))) << QString(20, QLatin1Char('x'));
    }
    void texts()
    {
        QFETCH(QString, risultato);
        QFETCH(QString, atteso);
        QCOMPARE(risultato, atteso);
    }

    void dims()
    {
        RiassuntoSetStato s = stato({setDi(1)}, {});
        s.calcDims(1108, 500);
        QCOMPARE(s.dims().altezza, 500.0);
        QCOMPARE(s.dims().rigaTitolo, 65.0);
        QCOMPARE(s.dims().riga, (500.0 - 65.0) / 9);
        QCOMPARE(s.dims().fontValori, 18.0); // 0.42 x 48.3 clamped
        s.calcDims(2216, 200);
        QCOMPARE(s.dims().fontEtichette, 6.0);
    }

    // A match played through the real engine: the dialog opens on the asked set, switches sets
    // with its buttons and closes with "Chiudi".
    void dialogOverAPlayedMatch()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        for (const char* co : {"C", "O", "O", "C", "C"})
            QCOMPARE(punto(f, co), Esito::fatto());
        QCOMPARE(e.registraTimeout(QStringLiteral("O")), Esito::fatto());

        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        const RefereeState st = e.state();
        auto* d = new RiassuntoSetDialog(&finestra, f.eventi(), {}, {}, st.formazioni, f.gara(), 3, st.sets);
        d->open();
        QCOMPARE(d->stato().selSet(), 1);
        QVERIFY(d->box()->isVisible());
        QVERIFY(!d->nessunSet()->isVisible());
        const SetData& dati = *d->box()->dati();
        QCOMPARE(dati.puntiSx + dati.puntiDx, 5);
        QCOMPARE(dati.formazioneSx.size(), 6);
        QCOMPARE(dati.tempi.value(QStringLiteral("O")).size(), 1);
        QVERIFY(!dati.turni.isEmpty());
        QCOMPARE(d->bottoniSet().size(), 1);
        QVERIFY(!d->bottoniSet().first()->isEnabled());
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/riassunto_set.png"));
        auto* chiudi = d->findChild<QPushButton*>(QStringLiteral("chiudi"));
        QVERIFY(chiudi);
        chiudi->click();
        QVERIFY(!d->isVisible());
        delete d;
    }
};

QTEST_MAIN(TestRiassuntoSet)
#include "test_riassunto_set.moc"
