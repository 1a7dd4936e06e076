// The rules that decide a forced substitution, the substitution dialog's candidates and steps,
// and the libero suggestion's proposal: pure functions and models, as tables.

#include "rally_helpers.h"

#include "features/referee/dialogs/sostituzione_model.h"
#include "features/referee/dialogs/suggerimento_libero_model.h"
#include "features/referee/regole_sostituzione.h"

#include <QtTest>

using namespace Rally;

using Formazioni = QList<Formazione>;
using Atleti = QList<AtletaConPersona>;
using Scouts = QList<Scout>;
using Coppie = QList<CoppiaSostituzione>;
using Maglie = QList<int>;

namespace {

Atleti conFlag(Atleti atleti, int maglia, Flag f)
{
    for (AtletaConPersona& a : atleti) {
        if (a.atleta.numeroMaglia == maglia)
            a = atleta(maglia, f);
    }
    return atleti;
}

QString ruolo(int maglia)
{
    return QStringLiteral("TipoPersona=A&Ruolo=%1").arg(maglia);
}

Maglie maglie(const QList<CandidatoSostituzione>& l)
{
    Maglie out;
    for (const auto& c : l)
        out << c.maglia;
    return out;
}

const CandidatoSostituzione* trova(const QList<CandidatoSostituzione>& l, int maglia)
{
    for (const auto& c : l) {
        if (c.maglia == maglia)
            return &c;
    }
    return nullptr;
}

InputSostituzione ingresso(Formazioni f, Atleti a = rosa())
{
    InputSostituzione in;
    in.atleti = std::move(a);
    in.formazioni = std::move(f);
    in.nomeSquadra = QStringLiteral("Volley Lago");
    in.squadraAB = QStringLiteral("A");
    in.squadraCO = QStringLiteral("C");
    return in;
}

} // namespace

class TestRegoleSostituzione : public QObject {
    Q_OBJECT
private slots:
    // ---- kind of a forced substitution ----
    void tipo_data()
    {
        QTest::addColumn<Formazioni>("formazioni");
        QTest::addColumn<Atleti>("atleti");
        QTest::addColumn<std::optional<Scouts>>("scouts");
        QTest::addColumn<int>("fatte");
        QTest::addColumn<int>("esce");
        QTest::addColumn<QString>("atteso");

        const Formazioni base = sestetto();
        Formazioni aperta = base;
        aperta[0] = riga(1, 1, 7);
        Formazioni chiusa = base;
        chiusa[0] = riga(1, 1, 7, QStringLiteral("8:8"));
        Formazioni conSZ = base;
        conSZ[0] = riga(1, 1, std::nullopt, std::nullopt, 8);
        Formazioni titolareSZ = aperta;
        titolareSZ[1] = riga(2, 2, std::nullopt, std::nullopt, 1);
        const Scouts nessuno;
        const std::optional<Scouts> senza;

        QTest::newRow("titolare mai uscito") << base << rosa() << std::optional(nessuno) << 2 << 3 << "SO";
        QTest::newRow("titolare, limite raggiunto") << base << rosa() << std::optional(nessuno) << 6 << 3 << "SZ";
        QTest::newRow("titolare già rientrato") << chiusa << rosa() << std::optional(nessuno) << 0 << 1 << "SZ";
        QTest::newRow("sostituto, titolare abile") << aperta << rosa() << std::optional(nessuno) << 2 << 7 << "SO";
        QTest::newRow("sostituto, limite raggiunto") << aperta << rosa() << std::optional(nessuno) << 6 << 7 << "SZ";
        QTest::newRow("sostituto, titolare infortunato")
            << aperta << conFlag(rosa(), 1, Flag{.infortunato = true}) << std::optional(nessuno) << 0 << 7 << "SZ";
        QTest::newRow("sostituto, titolare escluso")
            << aperta << conFlag(rosa(), 1, Flag{.escluso = true}) << std::optional(nessuno) << 0 << 7 << "SZ";
        QTest::newRow("sostituto, titolare libero")
            << aperta << conFlag(rosa(), 1, Flag{.libero1 = true}) << std::optional(nessuno) << 0 << 7 << "SZ";
        QTest::newRow("sostituto, titolare entrato eccezionalmente altrove")
            << titolareSZ << rosa() << std::optional(nessuno) << 0 << 7 << "SZ";
        QTest::newRow("sostituto, titolare squalificato in un set prima")
            << aperta << rosa() << std::optional(Scouts{evento("SQ", "C", 1, ruolo(1))}) << 0 << 7 << "SZ";
        QTest::newRow("sostituto, titolare espulso in questo set")
            << aperta << rosa() << std::optional(Scouts{evento("ES", "C", 2, ruolo(1))}) << 0 << 7 << "SZ";
        QTest::newRow("sostituto, titolare espulso in un set prima")
            << aperta << rosa() << std::optional(Scouts{evento("ES", "C", 1, ruolo(1))}) << 0 << 7 << "SO";
        QTest::newRow("sostituto, squalifica dell'altra squadra")
            << aperta << rosa() << std::optional(Scouts{evento("SQ", "O", 1, ruolo(1))}) << 0 << 7 << "SO";
        QTest::newRow("sostituto, senza eventi (tra i set) nessun blocco") << aperta << rosa() << senza << 0 << 7 << "SO";
        QTest::newRow("entrato eccezionalmente") << conSZ << rosa() << std::optional(nessuno) << 0 << 8 << "SZ";
        QTest::newRow("maglia in nessuna riga") << base << rosa() << std::optional(nessuno) << 0 << 12 << "SO";
    }
    void tipo()
    {
        QFETCH(Formazioni, formazioni);
        QFETCH(Atleti, atleti);
        QFETCH(std::optional<Scouts>, scouts);
        QFETCH(int, fatte);
        QFETCH(int, esce);
        QFETCH(QString, atteso);
        QCOMPARE(_determinaTipoSostituzione(atleti, formazioni, 6, esce, fatte, QStringLiteral("C"), scouts, 2), atteso);
    }

    // ---- anybody on the bench ----
    void sostitutiDisponibili_data()
    {
        QTest::addColumn<Formazioni>("formazioni");
        QTest::addColumn<Atleti>("atleti");
        QTest::addColumn<Scouts>("scouts");
        QTest::addColumn<int>("esce");
        QTest::addColumn<bool>("atteso");

        Atleti inutilizzabili;
        for (int m = 1; m <= 6; ++m)
            inutilizzabili << atleta(m);
        inutilizzabili << atleta(7, Flag{.infortunato = true}) << atleta(8, Flag{.escluso = true}) << atleta(9)
                       << atleta(10, Flag{.libero1 = true}) << atleta(11, Flag{.libero2 = true}) << atleta(12);
        const Scouts sanzioni{evento("SQ", "C", 1, ruolo(9)), evento("ES", "C", 2, ruolo(12))};
        Formazioni conLibero = sestetto();
        conLibero[4] = riga(5, 5, std::nullopt, std::nullopt, std::nullopt, 10);
        Atleti solo7;
        for (int m = 1; m <= 7; ++m)
            solo7 << atleta(m);
        Atleti conLiberoInCampo;
        for (int m = 1; m <= 6; ++m)
            conLiberoInCampo << atleta(m);
        conLiberoInCampo << atleta(10, Flag{.libero1 = true});

        QTest::newRow("panchina libera") << sestetto() << rosa() << Scouts() << 3 << true;
        QTest::newRow("solo liberi, infortunati, esclusi, squalificati, espulsi nel set")
            << sestetto() << inutilizzabili << sanzioni << 3 << false;
        QTest::newRow("espulso in un set prima conta")
            << sestetto() << inutilizzabili << Scouts{evento("SQ", "C", 1, ruolo(9)), evento("ES", "C", 1, ruolo(12))}
            << 3 << true;
        QTest::newRow("il giocatore che esce non conta") << sestetto() << solo7 << Scouts() << 7 << false;
        QTest::newRow("il giocatore sotto il libero non conta") << conLibero << conLiberoInCampo << Scouts() << 3 << false;
    }
    void sostitutiDisponibili()
    {
        QFETCH(Formazioni, formazioni);
        QFETCH(Atleti, atleti);
        QFETCH(Scouts, scouts);
        QFETCH(int, esce);
        QFETCH(bool, atteso);
        QCOMPARE(_hasSostitutiDisponibili(atleti, 2, formazioni, esce, scouts, QStringLiteral("C")), atteso);
    }

    void titolareDelSostituto()
    {
        Formazioni f = sestetto();
        f[0] = riga(1, 1, 7);
        f[1] = riga(2, 2, 8, QStringLiteral("10:9"));
        QCOMPARE(_trovaTitolarePerSostituto(f, 7), std::optional<int>(1));
        QCOMPARE(_trovaTitolarePerSostituto(f, 8), std::nullopt); // the pair is closed
        QCOMPARE(_trovaTitolarePerSostituto(f, 3), std::nullopt); // a starter
    }

    // ---- the substitution dialog ----
    void aperturaDialogo_data()
    {
        QTest::addColumn<int>("fatte");
        QTest::addColumn<std::optional<int>>("bloccata");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("slot");
        QTest::newRow("due o più possibili") << 2 << std::optional<int>() << int(SostituzioneModello::Step::selectCount) << 1;
        QTest::newRow("una sola possibile") << 5 << std::optional<int>() << int(SostituzioneModello::Step::selectPair) << 1;
        QTest::newRow("nessuna possibile") << 6 << std::optional<int>() << int(SostituzioneModello::Step::confirmAll) << 0;
        QTest::newRow("giocatore fisso, oltre il limite") << 6 << std::optional<int>(3)
                                                          << int(SostituzioneModello::Step::selectPair) << 1;
    }
    void aperturaDialogo()
    {
        QFETCH(int, fatte);
        QFETCH(std::optional<int>, bloccata);
        QFETCH(int, step);
        QFETCH(int, slot);
        InputSostituzione in = ingresso(sestetto());
        in.sostituzioniEffettuate = fatte;
        in.lockedFieldMaglia = bloccata;
        const SostituzioneModello m(in);
        QCOMPARE(int(m.step()), step);
        QCOMPARE(m.totalSubs(), slot);
        QCOMPARE(m.selectedOut(), bloccata);
    }

    // Ten athletes on the bench but only two court players free: the count goes up to 2.
    void numeroPossibile()
    {
        Formazioni f;
        for (int p = 1; p <= 4; ++p)
            f << riga(p, p, 6 + p, QStringLiteral("5:5"));
        f << riga(5, 5) << riga(6, 6);
        Atleti a;
        for (int m = 1; m <= 10; ++m)
            a << atleta(m);
        for (int m = 13; m <= 22; ++m)
            a << atleta(m);
        SostituzioneModello m(ingresso(f, a));
        QCOMPARE(m._computeMaxAvailable(), 2);
        QCOMPARE(maglie(m._getAvailablePlayers().campo), (Maglie{5, 6}));
        QCOMPARE(maglie(m._getAvailablePlayers().panchina), (Maglie{13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
    }

    // The substitute of an open pair brings his starter with him; confirmed, it is a return and
    // neither is offered again.
    void rientroDelTitolare()
    {
        Formazioni f = sestetto();
        f[2] = riga(3, 3, 8);
        InputSostituzione in = ingresso(f);
        SostituzioneModello m(in);
        m.scegliNumero(2);
        m.continua();
        const CandidatiSostituzione c = m._getAvailablePlayers();
        QCOMPARE(trova(c.campo, 8)->partner, std::optional<int>(3));
        QCOMPARE(trova(c.panchina, 3)->partner, std::optional<int>(8));
        m.tapCampo(8);
        QCOMPARE(m.selectedIn(), std::optional<int>(3));
        // The starter who may come back, then another court player: the bench choice goes.
        m.tapPanchina(3);
        QCOMPARE(m.selectedOut(), std::optional<int>(8));
        m.tapCampo(5);
        QCOMPARE(m.selectedOut(), std::optional<int>(5));
        QCOMPARE(m.selectedIn(), std::nullopt);
        m.tapCampo(8);
        QVERIFY(!m._confirmCurrentPair());
        QCOMPARE(m.coppie(), (Coppie{{true, 3, 8, "SO"}}));
        const CandidatiSostituzione dopo = m._getAvailablePlayers();
        QVERIFY(!trova(dopo.campo, 8) && !trova(dopo.campo, 3));
        QVERIFY(!trova(dopo.panchina, 8) && !trova(dopo.panchina, 3));
        // The second pair: the first one's players are offered on neither side.
        m.tapPanchina(7);
        m.tapCampo(1);
        QVERIFY(!m._confirmCurrentPair());
        QCOMPARE(m.coppie().last(), (CoppiaSostituzione{false, 7, 1, "SO"}));
        QCOMPARE(int(m.step()), int(SostituzioneModello::Step::confirmAll));
    }

    // A libero in a substitute's place: the substitute is grey on court, his starter grey on the
    // bench, and neither counts towards the number possible.
    void liberoSulSostituto()
    {
        Formazioni f = sestetto();
        f[4] = riga(5, 5, 8, std::nullopt, std::nullopt, 10);
        SostituzioneModello m(ingresso(f));
        const CandidatiSostituzione c = m._getAvailablePlayers();
        QVERIFY(trova(c.campo, 8)->bloccato);
        QVERIFY(trova(c.panchina, 5)->bloccato);
        m.continua();
        m.tapCampo(8);
        QCOMPARE(m.selectedOut(), std::nullopt);
        // Bench: 5 (blocked), 7, 9, 12; court: 1, 2, 3, 4, 6 free.
        QCOMPARE(m._computeMaxAvailable(), 3);
    }

    // Regular mode: a starter expelled in this set does not come back, and his substitute is not
    // offered on court; exceptional mode offers the completed pair's substitute on the bench but
    // never the player (even an exceptional one) under the libero.
    void candidatiPerModo_data()
    {
        QTest::addColumn<Formazioni>("formazioni");
        QTest::addColumn<QSet<int>>("indisponibili");
        QTest::addColumn<std::optional<QString>>("tipo");
        QTest::addColumn<std::optional<int>>("bloccata");
        QTest::addColumn<Maglie>("campo");
        QTest::addColumn<Maglie>("panchina");

        Formazioni espulso = sestetto();
        espulso[0] = riga(1, 1, 7);
        Formazioni eccez = sestetto();
        eccez[1] = riga(2, 2, 7, QStringLiteral("9:9"));
        eccez[4] = riga(5, 5, std::nullopt, std::nullopt, 8, 10);
        QTest::newRow("regolare, titolare espulso") << espulso << QSet<int>{1} << std::optional<QString>()
                                                   << std::optional<int>() << Maglie{2, 3, 4, 5, 6} << Maglie{8, 9, 12};
        QTest::newRow("eccezionale") << eccez << QSet<int>() << std::optional<QString>("SZ") << std::optional<int>(3)
                                     << Maglie{3} << Maglie{5, 7, 9, 12};
    }
    void candidatiPerModo()
    {
        QFETCH(Formazioni, formazioni);
        QFETCH(QSet<int>, indisponibili);
        QFETCH(std::optional<QString>, tipo);
        QFETCH(std::optional<int>, bloccata);
        QFETCH(Maglie, campo);
        QFETCH(Maglie, panchina);
        InputSostituzione in = ingresso(formazioni);
        in.maglieIndisponibili = indisponibili;
        in.forzaTipoSostituzione = tipo;
        in.lockedFieldMaglia = bloccata;
        const CandidatiSostituzione c = SostituzioneModello(in)._getAvailablePlayers();
        QCOMPARE(maglie(c.campo), campo);
        QCOMPARE(maglie(c.panchina), panchina);
    }

    // An injured athlete is offered (marked) when the dialog is free, left out when a leaving
    // player is fixed; with the fixed player the only confirmation closes at once.
    void infortunatoEGiocatoreFisso()
    {
        const Atleti a = conFlag(rosa(), 9, Flag{.infortunato = true});
        const CandidatiSostituzione libero = SostituzioneModello(ingresso(sestetto(), a))._getAvailablePlayers();
        QVERIFY(trova(libero.panchina, 9) && trova(libero.panchina, 9)->infortunato);
        InputSostituzione in = ingresso(sestetto(), a);
        in.lockedFieldMaglia = 3;
        in.forzaTipoSostituzione = QStringLiteral("SZ");
        SostituzioneModello m(in);
        QVERIFY(!trova(m._getAvailablePlayers().panchina, 9));
        QCOMPARE(maglie(m._getAvailablePlayers().campo), (Maglie{3}));
        m.tapCampo(3); // nothing: the court choice is fixed
        m.tapPanchina(12);
        QVERIFY(m._confirmCurrentPair());
        QCOMPARE(m.coppie(), (Coppie{{false, 12, 3, "SZ"}}));
    }

    void anteprimaRifiuto_data()
    {
        QTest::addColumn<QString>("co");
        QTest::addColumn<int>("casa");
        QTest::addColumn<int>("ospite");
        QTest::addColumn<std::optional<RegoleSet>>("regole");
        QTest::addColumn<QString>("punteggio");
        QTest::newRow("casa a 24-20") << "C" << 24 << 20 << std::optional<RegoleSet>() << "24-26";
        QTest::newRow("casa a 29-29, tetto 30") << "C" << 29 << 29 << std::optional(RegoleSet(25, 2, 30)) << "29-30";
        QTest::newRow("ospite a 10-3") << "O" << 10 << 3 << std::optional<RegoleSet>() << "25-3";
        QTest::newRow("ospite al tie-break a 14-14") << "O" << 14 << 14 << std::optional(RegoleSet(15, 2)) << "16-14";
    }
    void anteprimaRifiuto()
    {
        QFETCH(QString, co);
        QFETCH(int, casa);
        QFETCH(int, ospite);
        QFETCH(std::optional<RegoleSet>, regole);
        QFETCH(QString, punteggio);
        InputSostituzione in = ingresso(sestetto());
        in.squadraCO = co;
        in.squadraAB = co == QLatin1String("C") ? QStringLiteral("A") : QStringLiteral("B");
        in.puntiCasa = casa;
        in.puntiOspite = ospite;
        in.regoleSet = regole;
        in.forzaTipoSostituzione = QStringLiteral("SZ");
        const QString testo = SostituzioneModello(in).testoRifiuto();
        QCOMPARE(testo, QStringLiteral("Rifiutando la sostituzione eccezionale il set andrà perso per la squadra\n%1 - "
                                       "Volley Lago\ncon il punteggio di %2.")
                            .arg(in.squadraAB, punteggio));
    }

    // ---- the libero suggestion ----
    void proposta_data()
    {
        QTest::addColumn<Atleti>("atleti");
        QTest::addColumn<Formazioni>("formazioni");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("sinistra");
        QTest::addColumn<int>("l1");
        QTest::addColumn<int>("l2");
        QTest::addColumn<int>("proposto"); // 0: no dialog
        QTest::addColumn<QList<int>>("zone");
        QTest::addColumn<std::optional<int>>("esce");

        Formazioni conLiberi = sestetto();
        for (int p : {1, 5, 6})
            conLiberi[p - 1].cambioNumeroMagliaLibero = 10;
        Atleti senzaLiberi = conFlag(conFlag(rosa(), 10, Flag{.libero1 = true, .escluso = true}), 11,
                                     Flag{.libero2 = true, .escluso = true});
        Atleti soloL2 = conFlag(rosa(), 10, Flag{.libero1 = true, .escluso = true});
        Formazioni zona1Vuota = sestetto();
        zona1Vuota[0].numeroMaglia = 0;

        QTest::newRow("L2 più usato") << rosa() << sestetto() << 0 << false << 3 << 5 << 11 << QList<int>{1, 6, 5} << std::optional(1);
        QTest::newRow("L1 più usato") << rosa() << sestetto() << 0 << true << 5 << 3 << 10 << QList<int>{5, 6, 1} << std::optional(1);
        QTest::newRow("parità: L1") << rosa() << sestetto() << 0 << false << 4 << 4 << 10 << QList<int>{1, 6, 5} << std::optional(1);
        QTest::newRow("solo L2 disponibile") << soloL2 << sestetto() << 0 << false << 0 << 9 << 11 << QList<int>{1, 6, 5} << std::optional(1);
        QTest::newRow("offset 1") << rosa() << sestetto() << 1 << false << 0 << 0 << 10 << QList<int>{1, 6, 5} << std::optional(2);
        QTest::newRow("nessuno in zona 1") << rosa() << zona1Vuota << 0 << true << 0 << 0 << 10 << QList<int>{5, 6} << std::optional<int>();
        QTest::newRow("nessun libero") << senzaLiberi << sestetto() << 0 << false << 0 << 0 << 0 << QList<int>() << std::optional<int>();
        QTest::newRow("liberi già in seconda linea") << rosa() << conLiberi << 0 << false << 0 << 0 << 0 << QList<int>() << std::optional<int>();
    }
    void proposta()
    {
        QFETCH(Atleti, atleti);
        QFETCH(Formazioni, formazioni);
        QFETCH(int, offset);
        QFETCH(bool, sinistra);
        QFETCH(int, l1);
        QFETCH(int, l2);
        QFETCH(int, proposto);
        QFETCH(QList<int>, zone);
        QFETCH(std::optional<int>, esce);
        const std::optional<PropostaLibero> p = propostaLibero(atleti, formazioni, sinistra, l1, l2, {}, offset);
        if (proposto == 0) {
            QVERIFY(!p);
            return;
        }
        QVERIFY(p);
        QCOMPARE(p->preselezionato.atleta.numeroMaglia, proposto);
        QList<int> z;
        for (const PosizioneLibero& pos : p->posizioni)
            z << pos.visualPos;
        QCOMPARE(z, zone);
        QCOMPARE(p->magliaOut, esce);
    }

    // An expelled or disqualified libero is not offered.
    void liberoIndisponibile()
    {
        const std::optional<PropostaLibero> p = propostaLibero(rosa(), sestetto(), false, 0, 9, {11}, 0);
        QVERIFY(p);
        QCOMPARE(p->liberi.size(), 1);
        QCOMPARE(p->preselezionato.atleta.numeroMaglia, 10);
        QCOMPARE(rigaLibero(p->preselezionato, false), QStringLiteral("L1: 10 - Atleta 10"));
        QCOMPARE(rigaPosizione(p->posizioni.first(), false), QStringLiteral("P1: 1 - Atleta 1"));
        QVERIFY(!propostaLibero(rosa(), sestetto(), false, 0, 0, {10, 11}, 0));
    }
};

QTEST_MAIN(TestRegoleSostituzione)
#include "test_regole_sostituzione.moc"
