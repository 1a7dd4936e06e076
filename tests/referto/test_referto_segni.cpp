// The replay rules of the set boxes as marks: service turns (side-outs, start marks, the first
// service's crossed cell, final circles, a set lost), the split deciding set at the change of
// courts, libero entries struck when the libero leaves, penalty circles, the strike-out of the
// numbers beyond the score; and the small text rules of the sheet.

#include "features/utility/referto_pdf_generator/referto_disegno.h"
#include "features/utility/referto_pdf_generator/referto_segni.h"
#include "referto/referto_fixture.h"

#include <QTest>

using namespace refertofix;

namespace {

QString nome(Segno::Cosa c)
{
    switch (c) {
    case Segno::Cosa::TurnoInizio: return QStringLiteral("Inizio");
    case Segno::Cosa::TurnoCroce: return QStringLiteral("Croce");
    case Segno::Cosa::TurnoPunteggio: return QStringLiteral("Punteggio");
    case Segno::Cosa::TurnoCerchio: return QStringLiteral("Cerchio");
    case Segno::Cosa::Libero: return QStringLiteral("Libero");
    case Segno::Cosa::Penalita: return QStringLiteral("Penalita");
    case Segno::Cosa::PuntiOltre: return QStringLiteral("Oltre");
    case Segno::Cosa::PuntiAltroCampo: return QStringLiteral("AltroCampo");
    case Segno::Cosa::Timeout: return QStringLiteral("Timeout");
    case Segno::Cosa::Titolare: return QStringLiteral("Titolare");
    case Segno::Cosa::Sostituto: return QStringLiteral("Sostituto");
    default: return QStringLiteral("altro");
    }
}

// A mark as one line of text: what it is, where it starts, and its text or struck flag.
QString riga(const Segno& s)
{
    QString r = nome(s.cosa) + QLatin1Char(' ') + QString::number(s.x) + QLatin1Char(',') + QString::number(s.y);
    if (s.tipo == Segno::Tipo::Linea)
        r += QStringLiteral(" ") + QString::number(s.x2) + QLatin1Char(',') + QString::number(s.y2);
    if (s.tipo == Segno::Tipo::Testo)
        r += QStringLiteral(" \"") + s.testo + QLatin1Char('"') + (s.barrato ? QStringLiteral(" barrato") : QString());
    return r;
}

QStringList righe(const QList<Segno>& segni, std::initializer_list<Segno::Cosa> cosa)
{
    QStringList out;
    for (const Segno& s : segni)
        if (std::find(cosa.begin(), cosa.end(), s.cosa) != cosa.end())
            out << riga(s);
    return out;
}

const std::initializer_list<Segno::Cosa> kTurni = { Segno::Cosa::TurnoInizio, Segno::Cosa::TurnoCroce,
                                                    Segno::Cosa::TurnoPunteggio, Segno::Cosa::TurnoCerchio };

RefertoGara gara(const QJsonObject& g)
{
    return RefertoGara::daJson(g);
}

QJsonObject garaConSet(const QJsonObject& set, QJsonObject g = garaBase())
{
    g["Set"] = QJsonArray{ set };
    return g;
}

// Box 1: x0 31, y0 38. Left team A (home), right team B; cells of position p at x0 + 9p (left)
// and x0 + 81 + 9p (right), first turn row at y0 + 32 = 70.
QJsonObject setConEventi(const std::function<void(SetScritto&)>& gioca, bool finito, int casa = -1, int ospite = -1)
{
    SetScritto s(1, QStringLiteral("A"));
    gioca(s);
    QJsonObject o = s.oggetto(finito);
    if (casa >= 0) {
        o["SquadraCasaPunti"] = casa;
        o["SquadraOspitePunti"] = ospite;
    }
    return o;
}

} // namespace

class TestRefertoSegni : public QObject {
    Q_OBJECT

private slots:
    // The rallies of these sets are followed by more (the set's score lies beyond them), except
    // where the set ends: after the set's last rally no turn begins.
    void turniServizio_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("attesi");

        QTest::newRow("cambi palla in gioco")
            << setConEventi([](SetScritto& s) { s.punti("COOC"); }, false, 25, 20)
            << QStringList{
                   // A serves first: B's first cell of position I is crossed.
                   "Croce 112,70 116.5,75", "Croce 116.5,70 112,75",
                   // A loses the service at 1: its score in its turn, B's turn at II begins.
                   "Punteggio 33.25,74 \"1\"", "Inizio 124,71.5 125.5,70",
                   // B loses it at 2: A's turn at II begins.
                   "Punteggio 123.25,74 \"2\"", "Inizio 43,71.5 44.5,70",
               };

        QTest::newRow("set finito su cambio palla")
            << setConEventi([](SetScritto& s) { s.punti("OC"); }, true, 1, 1)
            << QStringList{
                   "Croce 112,70 116.5,75", "Croce 116.5,70 112,75",
                   "Punteggio 33.25,74 \"0\"", "Inizio 124,71.5 125.5,70",
                   // The loser's final score circled; no turn begins after the last rally...
                   "Punteggio 123.25,74 \"1\"", "Cerchio 121.5,71.5",
                   // ...and the winner's final score circled in its new turn.
                   "Punteggio 42.25,74 \"1\"", "Cerchio 40.5,71.5",
               };

        QTest::newRow("set perso cede il servizio")
            << setConEventi([](SetScritto& s) { s.punto("C").evento("PS", "C", "A"); }, false, 25, 20)
            << QStringList{
                   "Croce 112,70 116.5,75", "Croce 116.5,70 112,75",
                   "Punteggio 33.25,74 \"1\"", "Inizio 124,71.5 125.5,70",
               };

        QTest::newRow("servizio iniziale di B")
            << [] {
                   SetScritto s(1, QStringLiteral("B"));
                   s.punti("OC");
                   QJsonObject o = s.oggetto(false);
                   o["SquadraCasaPunti"] = 25;  // the set's score is beyond these rallies
                   return o;
               }()
            << QStringList{
                   // B serves first: A's first cell is crossed; B serves on at 0:1.
                   "Croce 31,70 35.5,75", "Croce 35.5,70 31,75",
                   "Punteggio 114.25,74 \"1\"", "Inizio 43,71.5 44.5,70",
               };

        // Thirteen side-outs: B's turns cycle through the six positions and start again at I.
        QTest::newRow("secondo giro")
            << setConEventi([](SetScritto& s) { s.punti("OCOCOCOCOCOCO"); }, false, 25, 20)
            << [] {
                   QStringList l{ "Croce 112,70 116.5,75", "Croce 116.5,70 112,75" };
                   int casa = 0, ospite = 0;
                   int turnoA[6] = { 1, 0, 0, 0, 0, 0 }, turnoB[6] = { 1, 0, 0, 0, 0, 0 };
                   int pA = 0, pB = 0;
                   const QString seq = "OCOCOCOCOCOCO";
                   for (int i = 0; i < seq.size(); ++i) {
                       const bool vinceB = seq[i] == 'O';
                       (vinceB ? ospite : casa)++;
                       const auto cella = [](double base, int p, int t) {
                           return std::pair<double, double>{ base + 9 * p + (t >= 5 ? 4.5 : 0), 70 + 5 * ((t - 1) % 4) };
                       };
                       if (vinceB) {
                           auto [x, y] = cella(31, pA, turnoA[pA]);
                           l << QStringLiteral("Punteggio %1,%2 \"%3\"").arg(x + 2.25).arg(y + 4).arg(casa);
                           pB = (pB + 1) % 6;
                           auto [x2, y2] = cella(112, pB, ++turnoB[pB]);
                           l << QStringLiteral("Inizio %1,%2 %3,%4").arg(x2 + 3).arg(y2 + 1.5).arg(x2 + 4.5).arg(y2);
                       } else {
                           auto [x, y] = cella(112, pB, turnoB[pB]);
                           l << QStringLiteral("Punteggio %1,%2 \"%3\"").arg(x + 2.25).arg(y + 4).arg(ospite);
                           pA = (pA + 1) % 6;
                           auto [x2, y2] = cella(31, pA, ++turnoA[pA]);
                           l << QStringLiteral("Inizio %1,%2 %3,%4").arg(x2 + 3).arg(y2 + 1.5).arg(x2 + 4.5).arg(y2);
                       }
                   }
                   return l;
               }();
    }

    void turniServizio()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, attesi);
        const RefertoGara g = gara(garaConSet(set));
        const QStringList ottenuti = righe(referto::segniTurniServizio(g.sets.at(0), referto::latiSet(g, 0)), kTurni);
        QVERIFY2(ottenuti == attesi, qPrintable(ottenuti.join(QLatin1Char('\n'))));
    }

    void setDecisivoDiviso()
    {
        // Deciding set with the court change at 8: A (home) starts on the left, the teams change
        // at 8:5 and B is on the left afterwards.
        SetScritto s(3, QStringLiteral("A"));
        s.punti("CCCCCCOOOOOCC");  // 8:5, A serving since 7:5
        s.cambioCampo(QStringLiteral("B"));
        s.punti("C");              // 9:5 in the section
        s.punti("O");              // A loses the service at 9
        s.timeout("C");
        s.punti("C");              // A serves again at 10:6
        QJsonObject g = garaBase();
        QJsonObject set = s.oggetto(false, true);
        set["SquadraCasaPunti"] = 15;  // the set goes on after these rallies
        set["SquadraOspitePunti"] = 12;
        QJsonArray form = set.value("SquadraCasaFormazione").toArray();
        QJsonObject p2 = form[1].toObject();
        p2["NumeroMagliaSost"] = 9;
        p2["PuntiSostCasa"] = 7;
        p2["PuntiSostOspite"] = 3;
        form[1] = p2;
        QJsonObject p4 = form[3].toObject();
        p4["NumeroMagliaSost"] = 11;
        p4["PuntiSostCasa"] = 9;
        p4["PuntiSostOspite"] = 6;
        form[3] = p4;
        set["SquadraCasaFormazione"] = form;
        g["Set"] = QJsonArray{ setGiocato(1, 3, true), setGiocato(2, 5, false), set };
        const RefertoGara rg = gara(g);

        const LatiSet l = referto::latiSet(rg, 2);
        QCOMPARE(l.box, 5);  // third set, but deciding: box 5
        QCOMPARE(l.x0, 31.0);
        QCOMPARE(l.y0, 148.0);
        QVERIFY(l.split);
        QCOMPARE(l.sinistra, QStringLiteral("A"));
        QCOMPARE(l.punteggioCambio, 8);
        QCOMPARE(l.vantaggioCambio, 8);

        const QList<Segno> segni = referto::segniSet(rg, 2);
        const QStringList turni = righe(segni, kTurni);
        // A's turn at position II (begun at 7:5 in the box) is lost at 9:6 past the change: it is
        // marked begun in the section, and its score written there.
        QVERIFY2(turni.contains("Inizio 214,181.5 215.5,180"), qPrintable(turni.join('\n')));
        QVERIFY(turni.contains("Punteggio 213.25,184 \"9\""));
        // A's next turn, at III, begins in the section.
        QVERIFY2(turni.contains("Inizio 223,181.5 224.5,180"), qPrintable(turni.join('\n')));

        const QStringList sost = righe(segni, { Segno::Cosa::Sostituto });
        // 7:3 is below the lead of 8: in the box and in the section; 9:6 only in the section.
        QCOMPARE(sost, (QStringList{ "Sostituto 215.5,168.75 \"9\"", "Sostituto 44.5,168.75 \"9\"",
                                     "Sostituto 233.5,168.75 \"11\"" }));
        // The time-out at 9:6 is past the change score: only in the section.
        QCOMPARE(righe(segni, { Segno::Cosa::Timeout }), QStringList{ "Timeout 260.3,193.5 \"9 : 6\"" });
        // Starting line-up copied into the section.
        QVERIFY(righe(segni, { Segno::Cosa::Titolare }).contains("Titolare 206.5,164 \"1\""));
    }

    void decisivoSenzaCambio()
    {
        SetScritto s(5, QStringLiteral("B"), QStringLiteral("B"));
        s.punti("OOC");
        QJsonObject g = garaBase();
        g["Set"] = QJsonArray{ setGiocato(1, 3, true), setGiocato(2, 5, false), setGiocato(3, 7, true),
                               setGiocato(4, 9, false), s.oggetto(false, true) };
        const LatiSet l = referto::latiSet(gara(g), 4);
        QCOMPARE(l.box, 5);
        QVERIFY(!l.split);
        QCOMPARE(l.sinistra, QStringLiteral("B"));
        QCOMPARE(l.ordine[0], QStringLiteral("B"));
    }

    void box2InvertitoConCambioCampo()
    {
        QJsonObject g = garaBase();
        g["Set"] = QJsonArray{ setGiocato(1, 3, true), setGiocato(2, 5, false) };
        LatiSet l = referto::latiSet(gara(g), 1);
        QCOMPARE(l.box, 2);
        QCOMPARE(l.ordine[0], QStringLiteral("B"));
        g["GaraConCambioCampo"] = 0;
        l = referto::latiSet(gara(g), 1);
        QCOMPARE(l.ordine[0], QStringLiteral("A"));
    }

    void liberi_data()
    {
        QTest::addColumn<bool>("dueLiberi");
        QTest::addColumn<QStringList>("attesi");
        QTest::newRow("due liberi") << true
                                    << QStringList{ "Libero 95,48.5 \"4-50-51\" barrato", "Libero 95,53.5 \"7-50\"" };
        // One libero: the entry is the replaced player's shirt alone.
        QTest::newRow("un libero") << false << QStringList{ "Libero 95,48.5 \"4\" barrato", "Libero 95,53.5 \"7\"" };
    }

    void liberi()
    {
        QFETCH(bool, dueLiberi);
        QFETCH(QStringList, attesi);
        QJsonObject g = garaBase();
        if (!dueLiberi) {
            QJsonArray casa = g.value("SquadraCasaTesserati").toArray();
            for (int i = 0; i < casa.size(); ++i)
                if (casa[i].toObject().value("Ruolo").toString() == "L2")
                    casa.removeAt(i--);
            g["SquadraCasaTesserati"] = casa;
            // The away team has no libero: its exchanges write nothing.
            QJsonArray ospite = g.value("SquadraOspiteTesserati").toArray();
            for (int i = 0; i < ospite.size(); ++i)
                if (ospite[i].toObject().value("Ruolo").toString().startsWith('L'))
                    ospite.removeAt(i--);
            g["SquadraOspiteTesserati"] = ospite;
        }
        const QJsonObject set = setConEventi(
            [&](SetScritto& s) {
                s.punto("C").libero("LI", "C", 50, 4);
                if (dueLiberi)
                    s.libero("LS", "C", 51, 50);
                s.punto("O").libero("LO", "C", 4, dueLiberi ? 51 : 50);
                s.libero("LI", "C", 50, 7);
            },
            false);
        const RefertoGara rg = gara(garaConSet(set, g));
        const QList<Segno> segni = referto::segniLibero(rg, rg.sets.at(0), referto::latiSet(rg, 0));
        QCOMPARE(righe(segni, { Segno::Cosa::Libero }), attesi);
    }

    void liberoAperto()
    {
        // With a libero shirt worn that differs from the registered one, the worn shirt is written.
        const QJsonObject set = setConEventi(
            [](SetScritto& s) {
                s.evento("LI", "C", "A", "AtletaId_In=50&AtletaId_InX=15&AtletaId_Out=4");
            },
            false);
        const RefertoGara rg = gara(garaConSet(set));
        QCOMPARE(righe(referto::segniLibero(rg, rg.sets.at(0), referto::latiSet(rg, 0)), { Segno::Cosa::Libero }),
                 QStringList{ "Libero 95,48.5 \"4-15\"" });
    }

    void penalita_data()
    {
        QTest::addColumn<QString>("squadra");
        QTest::addColumn<QString>("vars");
        QTest::addColumn<QStringList>("attesi");
        QTest::addColumn<QStringList>("attesiSetDopo");
        // After 4:2, a penalty of B gives A the point 5: circled in A's points column.
        QTest::newRow("a favore di A") << "O" << "PuntoPenalita=1&Punteggio=2:4"
                                       << QStringList{ "Penalita 85.5,55.25" } << QStringList{};
        // The same for A: B's 3rd point in the right column.
        QTest::newRow("a favore di B") << "C" << "PuntoPenalita=1&Punteggio=4:2"
                                       << QStringList{ "Penalita 166.5,50.25" } << QStringList{};
        // Given during a pending set end with two points carried: the set stays at 5, the point
        // is the second of the next set (box 2, where A plays on the right with the option).
        QTest::newRow("con punti riportati") << "O" << "PuntoPenalita=1&ppsc=2&ppso=0" << QStringList{}
                                             << QStringList{ "Penalita 337.5,47.75" };
        QTest::newRow("senza punto") << "O" << "PuntoPenalita=0" << QStringList{} << QStringList{};
    }

    void penalita()
    {
        QFETCH(QString, squadra);
        QFETCH(QString, vars);
        QFETCH(QStringList, attesi);
        QFETCH(QStringList, attesiSetDopo);
        const QJsonObject set = setConEventi(
            [&](SetScritto& s) {
                s.punti("CCOCC");  // 4:1
                if (squadra == "O")
                    s.evento("PE", squadra, "A", vars);  // score already 5:1 in the engine's row below
                else
                    s.evento("PE", squadra, "B", vars);
            },
            false);
        // The event rows carry the score after the penalty.
        QJsonObject o = set;
        QJsonArray scout = o.value("Scout").toArray();
        QJsonObject pe = scout.last().toObject();
        pe["SquadraCasaPunti"] = squadra == "O" ? 5 : 4;
        pe["SquadraOspitePunti"] = squadra == "O" ? 1 : 3;
        scout[scout.size() - 1] = pe;
        o["Scout"] = scout;
        o["SquadraCasaPunti"] = pe["SquadraCasaPunti"];
        o["SquadraOspitePunti"] = pe["SquadraOspitePunti"];
        // The next set starts with the carried points.
        SetScritto dopo(2, QStringLiteral("A"), QStringLiteral("B"));
        dopo.punti("CCO");
        QJsonObject g = garaBase();
        g["Set"] = QJsonArray{ o, dopo.oggetto(false) };
        const RefertoGara rg = gara(g);
        QCOMPARE(righe(referto::segniSet(rg, 0), { Segno::Cosa::Penalita }), attesi);
        QCOMPARE(righe(referto::segniSet(rg, 1), { Segno::Cosa::Penalita }), attesiSetDopo);
    }

    void puntiOltreIlPunteggio()
    {
        const QJsonObject set = setConEventi([](SetScritto&) {}, true, 25, 23);
        const RefertoGara rg = gara(garaConSet(set));
        QCOMPARE(righe(referto::segniSet(rg, 0), { Segno::Cosa::PuntiOltre }),
                 (QStringList{
                     // A (25): numbers 26 to 36 from below 25, and 37 to 48.
                     "Oltre 90.55,48 90.55,75", "Oltre 92.55,45.5 92.55,75",
                     // B (23): 24 in its sub-column, then 25 to 48.
                     "Oltre 169.55,73 169.55,75", "Oltre 171.55,45.5 171.55,75", "Oltre 173.55,45.5 173.55,75",
                 }));
    }

    void testiDelFoglio()
    {
        QCOMPARE(referto::dataDa("2025-03-06T20:30:00"), QStringLiteral("06/03/2025"));
        QCOMPARE(referto::oraDa("2025-03-06T20:30:00"), QStringLiteral("20:30"));
        QCOMPARE(referto::oraDa("2025-03-06"), QString());
        QCOMPARE(referto::dataDa(""), QString());
        QCOMPARE(referto::minutiTra("2025-03-06T18:00:00", "2025-03-06T18:24:59"), 24);
        QCOMPARE(referto::minutiTra("2025-03-06 18:00:00", "nulla"), 0);
        QCOMPARE(referto::oreMinuti(105), QStringLiteral("1 h 45 min"));
        QCOMPARE(referto::oreMinuti(45), QStringLiteral("45 min"));
        QCOMPARE(referto::oreMinuti(60), QStringLiteral("1 h 0 min"));
        QCOMPARE(referto::oreMinuti(0), QString());
        // Measured in characters here: a word wider than the line is cut where the line is full.
        const auto caratteri = [](const QString& t) { return static_cast<double>(t.size()); };
        QCOMPARE(referto::spezzaTesto("uno due tre\n\nquattrocentoventi x", caratteri, 7),
                 (QStringList{ "uno due", "tre", "", "quattro", "centove", "nti x" }));

        QJsonObject g = garaBase();
        g["OsservazioniDati"] = QJsonArray{
            QJsonObject{ { "NumeroSet", 3 }, { "Orario", "18:42" }, { "SquadraAB", "A" }, { "PuntiCasa", 12 },
                         { "PuntiOspite", 10 }, { "Testo", "rete" }, { "GoldenSet", false } },
            QJsonObject{ { "Testo", "solo testo" } },
            QJsonObject{ { "NumeroSet", QJsonValue::Null } },
            QJsonObject{ { "Testo", "golden" }, { "GoldenSet", true } },
        };
        const RefertoGara rg = gara(g);
        QCOMPARE(referto::testoOsservazioni(rg, false), QStringLiteral("3° set 12-10 ore 18:42 sq. A rete\nsolo testo"));
        QCOMPARE(referto::testoOsservazioni(rg, true), QStringLiteral("golden"));
    }

    void conteggioAtleti_data()
    {
        QTest::addColumn<QJsonObject>("libero");
        QTest::addColumn<bool>("atleta");
        QJsonObject l = membro("L", 9, "L1", "X");
        QTest::newRow("libero") << l << false;
        l["Ridesignato"] = true;
        QTest::newRow("ridesignato") << l << true;
        l["Ridesignato"] = false;
        l["NumeroMagliaCambiato"] = 7;
        QTest::newRow("maglia cambiata") << l << true;
        l["NumeroMagliaCambiato"] = 0;
        QTest::newRow("maglia cambiata 0") << l << false;
        l["NumeroMagliaCambiato"] = "null";
        QTest::newRow("maglia cambiata null") << l << false;
    }

    void conteggioAtleti()
    {
        QFETCH(QJsonObject, libero);
        QFETCH(bool, atleta);
        QJsonObject g = garaBase(13, 12, false);
        QJsonArray casa = g.value("SquadraCasaTesserati").toArray();
        casa.append(libero);
        g["SquadraCasaTesserati"] = casa;
        const RefertoGara rg = gara(g);
        QCOMPARE(referto::contaAtleti(rg.tesseratiCasa), atleta ? 14 : 13);
        QCOMPARE(referto::limiteRighe(rg), 13);
        QCOMPARE(referto::serveAllegato(rg), atleta);
    }
};

QTEST_MAIN(TestRefertoSegni)
#include "test_referto_segni.moc"
