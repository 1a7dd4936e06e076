// An athlete registered as 3 who plays as 33, and a first libero registered as 10 who plays as 40,
// through the side panel's flows on a real match file. The line-ups are written the way the
// line-up dialog writes them (its gestures planned by its model and run through its engine calls),
// so the rows hold 33 while sanctions and the libero columns hold the registered numbers: every
// flow must find the athlete by either number, store what the rules store and offer in its
// dialogs what the rules allow.

#include "presenter_pannello.h"

#include "features/referee/dialogs/formazione_model.h"
#include "features/referee/dialogs/infortunio_model.h"
#include "features/referee/dialogs/motore_set.h"
#include "features/referee/dialogs/sanzione_model.h"
#include "features/referee/dialogs/sostituzione_model.h"
#include "providers/giocatori_provider.h"
#include "providers/referee_provider/scout_descriptions.h"

#include <QtTest>

namespace {

const QString C = QStringLiteral("C");
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");

using Dialogo = PresenterPannello::DialogoAperto;

QString elenco(const QList<int>& numeri)
{
    QStringList out;
    for (int n : numeri)
        out << QString::number(n);
    return out.join(QLatin1Char(','));
}

// What the substitution dialog offers: the players on court (with the starter who may come back
// after a slash) and on the bench (with the substitute he would replace).
QString offertaSostituzione(const InputSostituzione& in)
{
    const CandidatiSostituzione c = SostituzioneModello(in)._getAvailablePlayers();
    auto riga = [](const QList<CandidatoSostituzione>& l) {
        QStringList out;
        for (const CandidatoSostituzione& x : l)
            out << QString::number(x.maglia) + (x.partner ? QStringLiteral("/%1").arg(*x.partner) : QString());
        return out.join(QLatin1Char(','));
    };
    return QStringLiteral("campo %1 | panchina %2").arg(riga(c.campo), riga(c.panchina));
}

// The pair `esce` -> `entra` chosen as a scorer does in the dialog: the taps, then the
// confirmation, which must be enabled. None when the dialog would not let it be confirmed.
std::optional<QList<CoppiaSostituzione>> scegliCoppia(const InputSostituzione& in, int esce, int entra)
{
    SostituzioneModello m(in);
    if (m.step() == SostituzioneModello::Step::selectCount) {
        m.scegliNumero(1);
        m.continua();
    }
    m.tapCampo(esce);
    m.tapPanchina(entra);
    if (!m.puoConfermare() || m.selectedOut() != esce || m.selectedIn() != entra)
        return std::nullopt;
    m._confirmCurrentPair();
    return m.coppie();
}

} // namespace

class TestMagliaCambiata : public QObject {
    Q_OBJECT

    // Each shirt dropped on its position as in the line-up dialog: the shirt must be among those
    // the dialog lists, and the dialog's plan runs through its own engine calls.
    static void schiera(EngineFixture& f, const QString& ab, const QList<qint64>& maglie)
    {
        const auto& g = f.scope->get<GiocatoriNotifier>().state();
        const QList<AtletaConPersona> atleti = ab == A ? g.atletiCasa : g.atletiOspite;
        for (int p = 1; p <= maglie.size(); ++p) {
            const QList<Formazione> righe = f.engine().state().formazioniSquadra(ab);
            bool offerta = false;
            for (const AtletaConPersona& a : FormazioneModel::atletiDisponibili(atleti, righe, {}))
                offerta = offerta || FormazioneModel::magliaVisualizzata(a) == maglie[p - 1];
            QVERIFY2(offerta, qPrintable(QStringLiteral("shirt %1 not listed").arg(maglie[p - 1])));
            const FormazioneModel::PianoGesto piano = FormazioneModel::pianifica(
                FormazioneModel::Gesto::rilascioSuPosizione, righe, std::nullopt, maglie[p - 1], p);
            QVERIFY(!piano.rifiutato && !piano.operazioni.isEmpty());
            for (const FormazioneModel::Operazione& op : piano.operazioni)
                QVERIFY(MotoreSet::esegui(f.engine(), ab, op).isFatto());
        }
    }

    struct Banco : BancoPannello {
        QStringList offerte; // what the dialogs of the flow offered, in order

        Banco()
            : BancoPannello({}, [](EngineFixture& f) {
                // The shirts worn instead of the registered ones, as the roster records them.
                f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 33 WHERE AtletaCasa = 1 AND "
                                     "AtletaNumeroMaglia = 3"));
                f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 40 WHERE AtletaCasa = 1 AND "
                                     "AtletaNumeroMaglia = 10"));
                f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
                f.engine().loadGaraData(EngineFixture::kGaraId);
                schiera(f, A, {1, 2, 33, 4, 5, 6});
                schiera(f, B, {21, 22, 23, 24, 25, 26});
            })
        {
        }
        // The events since `segna`: the code ("*" when chained) and the details that name players.
        QStringList nuovi()
        {
            static const QStringList chiavi{"Ruolo", "AtletaId", "AtletaId_In", "AtletaId_InX", "AtletaId_Out",
                                            "AtletaId_OutX"};
            QStringList out;
            for (const Scout& s : f.eventi()) {
                if (*s.id <= primo)
                    continue;
                QStringList d;
                for (const QString& k : chiavi) {
                    if (const auto v = ScoutDettagli::valore(s.azioneVars, k))
                        d << k + QLatin1Char('=') + *v;
                }
                out << s.azioneTipo + (s.ricorsivo ? QStringLiteral("*") : QString())
                           + (d.isEmpty() ? QString() : QLatin1Char(' ') + d.join(QLatin1Char('&')));
            }
            return out;
        }
        // A home line-up row as "starter/substitute/exceptional/libero", "-" for none.
        QString riga(int posizione)
        {
            for (const Formazione& r : motore().state().formazioniSquadra(A)) {
                if (r.posizione != posizione)
                    continue;
                auto n = [](const std::optional<qint64>& x) { return x ? QString::number(*x) : QStringLiteral("-"); };
                return QStringLiteral("%1/%2/%3/%4")
                    .arg(r.numeroMaglia)
                    .arg(n(r.cambioNumeroMaglia), n(r.cambioNumeroMagliaSZ), n(r.cambioNumeroMagliaLibero));
            }
            return {};
        }
        // The flags of the home athlete registered as `maglia`: "inf" and "escl" when set.
        QString segni(int maglia)
        {
            const QVariantMap r = f.righe(QStringLiteral("SELECT AtletaInfortunato, AtletaEscluso FROM tblAtleta WHERE "
                                                         "AtletaCasa = 1 AND AtletaNumeroMaglia = ?"),
                                          {maglia})
                                      .first();
            QStringList out;
            if (r.value(QStringLiteral("AtletaInfortunato")).toInt() == 1)
                out << QStringLiteral("inf");
            if (r.value(QStringLiteral("AtletaEscluso")).toInt() == 1)
                out << QStringLiteral("escl");
            return out.join(QLatin1Char(','));
        }

        // The sanction dialog's answer for shirt `numero` as the scorer picks it: from the list
        // that shows him (on court first), recording both lists.
        void sanziona(const QString& codice, const QString& numero)
        {
            presenter->sceltaSanzione = [this, codice, numero](const Dialogo& d) -> std::optional<SanzioneResult> {
                const SanzioneModel::Liste l = SanzioneModel::costruisciListe(
                    d.altri, d.atleti, d.formazione, QStringLiteral("C"), SanzioneModel::scoutsSquadra(d.scouts, d.co));
                auto numeri = [](const QList<SanzioneModel::PersonaRiga>& righe) {
                    QStringList out;
                    for (const SanzioneModel::PersonaRiga& r : righe)
                        out << r.numero;
                    return out.join(QLatin1Char(','));
                };
                offerte << QStringLiteral("sanzione: campo %1 | panchina %2").arg(numeri(l.inCampo), numeri(l.panchina));
                for (int tab = 0; tab < 2; ++tab) {
                    for (const SanzioneModel::PersonaRiga& r : tab == 0 ? l.inCampo : l.panchina) {
                        if (r.numero != numero)
                            continue;
                        SanzioneResult s;
                        s.codice = codice;
                        s.tipoPersona = r.tipoPersona;
                        s.ruolo = r.ruolo;
                        s.numero = r.numero;
                        s.panchina = tab == 1;
                        return s;
                    }
                }
                return std::nullopt;
            };
        }
        // The substitution dialog answered with the pair `esce` -> `entra`, its offer recorded.
        void sostituisci(int esce, int entra)
        {
            presenter->sceltaSostituzione = [this, esce, entra](const InputSostituzione& in) {
                offerte << QStringLiteral("sostituzione%1: ").arg(in.lockedFieldMaglia ? QStringLiteral(" forzata") : QString())
                               + offertaSostituzione(in);
                return scegliCoppia(in, esce, entra);
            };
        }
        // The injury dialog answered for shirt `numero`, its lists recorded when it opens.
        void infortunio(int numero, bool sostituzione)
        {
            InfortunioResult r;
            r.numero = numero;
            r.descrizione = QStringLiteral("Caviglia");
            r.isInCampo = true;
            r.eseguiSostituzione = sostituzione;
            presenter->risposteInfortunio << r;
        }
        QString offertaInfortunio() const
        {
            const Dialogo& d = presenter->infortuniAperti.last();
            const Infortunio::Liste l = Infortunio::buildPlayerLists(d.formazione, d.atleti);
            QList<int> campo;
            for (const Infortunio::PlayerInfo& p : l.inCampo)
                campo << p.numero;
            return QStringLiteral("infortunio: campo ") + elenco(campo);
        }
    };

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void flussi_data()
    {
        QTest::addColumn<QString>("flusso");
        QTest::addColumn<QStringList>("eventi");
        QTest::addColumn<QString>("riga3");     // the row of position 3, where 33 started
        QTest::addColumn<QString>("riga5");     // the row of position 5, where the libero comes in
        QTest::addColumn<QString>("segni3");    // the flags of the athlete registered as 3
        QTest::addColumn<QStringList>("offerte");

        const QString campo = QStringLiteral("campo 1,2,4,5,6,33 | panchina 7,8,9,11,12,40");
        QTest::newRow("avvertimento in gioco")
            << "avvertimento" << QStringList{"AV Ruolo=3"} << "33/-/-/-" << "5/-/-/-" << ""
            << QStringList{"sanzione: " + campo};
        QTest::newRow("espulsione, sostituzione forzata, niente rientro")
            << "espulsione" << QStringList{"ES Ruolo=3", "SO* AtletaId_In=7&AtletaId_Out=33", "PT"} << "33/7/-/-"
            << "5/-/-/-" << ""
            << QStringList{"sanzione: " + campo, "sostituzione forzata: campo 33 | panchina 7,8,9,12",
                           "sostituzione: campo 1,2,4,5,6 | panchina 8,9,12"};
        QTest::newRow("sostituzione e rientro")
            << "rientro"
            << QStringList{"SO AtletaId_In=7&AtletaId_Out=33", "PT", "SO AtletaId_In=33&AtletaId_Out=7"} << "33/7/-/-"
            << "5/-/-/-" << ""
            << QStringList{"sostituzione: campo 1,2,4,5,6,33 | panchina 7,8,9,12",
                           "sostituzione: campo 1,2,4,5,6,7/33 | panchina 8,9,12,33/7"};
        QTest::newRow("infortunio senza sostituzione")
            << "infortunio" << QStringList{"IN AtletaId=33"} << "33/-/-/-" << "5/-/-/-" << "inf"
            << QStringList{"infortunio: campo 1,2,4,5,6,33"};
        QTest::newRow("infortunio con sostituzione")
            << "infortunioSostituito" << QStringList{"IN AtletaId=33", "SO* AtletaId_In=7&AtletaId_Out=33"}
            << "33/7/-/-" << "5/-/-/-" << "inf"
            << QStringList{"infortunio: campo 1,2,4,5,6,33", "sostituzione forzata: campo 33 | panchina 7,8,9,12"};
        QTest::newRow("libero in e scambio")
            << "libero"
            << QStringList{"LI AtletaId_In=10&AtletaId_InX=40&AtletaId_Out=5", "PT",
                           "LS AtletaId_In=11&AtletaId_Out=10&AtletaId_OutX=40", "PT",
                           "LS AtletaId_In=10&AtletaId_InX=40&AtletaId_Out=11"}
            << "33/-/-/-" << "5/-/-/10" << "" << QStringList{"L1 (40) OUT (5)", "L2 (11) OUT (5)", "L1 (40) OUT (5)"};
        QTest::newRow("libero espulso in campo")
            << "liberoEspulso" << QStringList{"ES Ruolo=10", "LO* AtletaId_In=5&AtletaId_Out=10&AtletaId_OutX=40"}
            << "33/-/-/-" << "5/-/-/-" << ""
            << QStringList{"sanzione: campo 1,2,4,6,33,40 | panchina 5,7,8,9,11,12"};
        QTest::newRow("espulsione tra i set")
            << "traSet" << QStringList{"PT", "ES Ruolo=3", "SO* AtletaId_In=8&AtletaId_Out=33"} << "33/8/-/-"
            << "5/-/-/-" << ""
            << QStringList{"sanzione: " + campo, "sostituzione forzata: campo 33 | panchina 7,8,9,12"};
    }
    void flussi()
    {
        QFETCH(QString, flusso);
        QFETCH(QStringList, eventi);
        QFETCH(QString, riga3);
        QFETCH(QString, riga5);
        QFETCH(QString, segni3);
        QFETCH(QStringList, offerte);
        Banco b;
        b.gioca();
        if (flusso == QLatin1String("liberoEspulso")) {
            QVERIFY(b.motore().registraLiberoIn(40, 5, A, C).isFatto());
            b.punto(C);
        }
        if (flusso == QLatin1String("traSet")) {
            for (int i = 0; i < 23; ++i)
                b.punto(C);
        }
        b.segna();

        if (flusso == QLatin1String("avvertimento")) {
            b.sanziona(QStringLiteral("AV"), QStringLiteral("33"));
            b.tocca(6);
        } else if (flusso == QLatin1String("espulsione")) {
            b.sanziona(QStringLiteral("ES"), QStringLiteral("33"));
            b.sostituisci(33, 7);
            b.tocca(6);
            QTRY_COMPARE(b.nuovi().size(), 2);
            QCOMPARE(b.presenter->scelte.first().testo,
                     QStringLiteral("L'atleta con maglia numero 33 della squadra A è stato ESPULSO.\nDeve essere "
                                    "sostituito forzatamente."));
            // The next substitution: the expelled starter may not come back in this set, so the
            // pair 7 -> 33 cannot be confirmed and nothing is recorded.
            b.punto(C);
            b.presenter->sceltaSostituzione = [&b](const InputSostituzione& in) {
                b.offerte << QStringLiteral("sostituzione: ") + offertaSostituzione(in);
                return scegliCoppia(in, 7, 33);
            };
            b.tocca(2);
            QTRY_COMPARE(b.offerte.size(), 3);
        } else if (flusso == QLatin1String("rientro")) {
            b.sostituisci(33, 7);
            b.tocca(2);
            QTRY_COMPARE(b.nuovi().size(), 1);
            b.punto(C);
            b.sostituisci(7, 33);
            b.tocca(2);
        } else if (flusso == QLatin1String("infortunio")) {
            b.infortunio(33, false);
            b.tocca(4);
            QTRY_COMPARE(b.presenter->infortuniAperti.size(), 1);
            b.offerte.prepend(b.offertaInfortunio());
        } else if (flusso == QLatin1String("infortunioSostituito")) {
            b.infortunio(33, true);
            b.sostituisci(33, 7);
            b.tocca(4);
            QTRY_COMPARE(b.presenter->infortuniAperti.size(), 1);
            b.offerte.prepend(b.offertaInfortunio());
        } else if (flusso == QLatin1String("libero")) {
            b.presenter->rispostaLiberoIn = 5;
            b.tocca(0);
            QTRY_COMPARE(b.nuovi().size(), 1);
            QCOMPARE(b.presenter->chiamate.last(), QStringLiteral("liberoIn:40:1:A:A"));
            QTRY_COMPARE(b.casa()->tasto(0)->text(), QStringLiteral("L1 (40) OUT (5)"));
            b.offerte << b.casa()->tasto(0)->text();
            b.punto(C);
            b.tocca(1); // "L2 (11) Scambio L1 (40)"
            QTRY_COMPARE(b.nuovi().size(), 3);
            QTRY_COMPARE(b.casa()->tasto(1)->text(), QStringLiteral("L2 (11) OUT (5)"));
            b.offerte << b.casa()->tasto(1)->text();
            b.punto(C);
            b.tocca(0); // "L1 (40) Scambio L2 (11)"
            QTRY_COMPARE(b.nuovi().size(), 5);
            QTRY_COMPARE(b.casa()->tasto(0)->text(), QStringLiteral("L1 (40) OUT (5)"));
            b.offerte << b.casa()->tasto(0)->text();
        } else if (flusso == QLatin1String("liberoEspulso")) {
            b.sanziona(QStringLiteral("ES"), QStringLiteral("40"));
            b.presenter->risposteScelta << 0; // "Libero Out"
            b.tocca(6);
            QTRY_COMPARE(b.nuovi().size(), 2);
            QCOMPARE(b.presenter->scelte.first().testo, QStringLiteral("Il libero n° 40 della squadra A è stato ESPULSO.\n\n"
                                                                       "Scegliere l'azione da eseguire:"));
        } else if (flusso == QLatin1String("traSet")) {
            RispostaFineSet s;
            s.tipo = RispostaFineSet::Tipo::SanzioneStessa;
            s.squadraCO = C;
            b.presenter->risposteFineSet << s;
            b.sanziona(QStringLiteral("ES"), QStringLiteral("33"));
            b.sostituisci(33, 8);
            b.punto(C);
            QTRY_COMPARE(b.presenter->chiamate.filter(QStringLiteral("fineSet:")).size(), 2);
        }
        QTRY_COMPARE(b.nuovi(), eventi);
        QTest::qWait(20);
        QCOMPARE(b.nuovi(), eventi);
        QCOMPARE(b.riga(3), riga3);
        QCOMPARE(b.riga(5), riga5);
        QCOMPARE(b.segni(3), segni3);
        QCOMPARE(b.offerte, offerte);
    }

    // An update of an athlete's flag that names no athlete of the team fails the action, and
    // nothing of it is written.
    void atletaInesistente()
    {
        Banco b;
        b.gioca();
        b.segna();
        const qint64 coda = b.f.ultimoSincro();
        const Esito e = b.motore().registraInfortunio(QStringLiteral("Caviglia"), 77, A, C);
        QVERIFY(e.isFallito());
        QVERIFY(e.testo().contains(QStringLiteral("77")));
        QCOMPARE(b.nuovi(), QStringList());
        QCOMPARE(b.f.ultimoSincro(), coda);
        QVERIFY(b.motore().segnaAtletaEscluso(77, C).isFallito());
        // Either number of an athlete names him.
        QVERIFY(b.motore().segnaAtletaEscluso(33, C).isFatto());
        QCOMPARE(b.segni(3), QStringLiteral("escl"));
        QVERIFY(b.motore().clearEscluso(3, C).isFatto());
        QCOMPARE(b.segni(3), QString());
    }
};

QTEST_MAIN(TestMagliaCambiata)
#include "test_maglia_cambiata.moc"
