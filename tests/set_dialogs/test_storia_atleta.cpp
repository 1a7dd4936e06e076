// The athlete history: the status lines and event entries, cards, courts and age labels, the
// conditions of the three corrections and the redesignation's checks; then the corrections driven
// through the dialog against the real engine on a real SQLite file.
#include "../engine/test_events_common.h"

#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/storia_atleta_dialog.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace EventiTest;
using namespace StoriaAtleta;

namespace {

// A line-up row as it stands at the start of a set, with the substitution, libero and SZ fields
// left at their defaults. Tests tell what happened later by setting those fields on a copy.
Formazione riga(qint64 pos, qint64 titolare)
{
    Formazione f;
    f.posizione = pos;
    f.numeroMaglia = titolare;
    return f;
}

// Shirt and position are the same number, so an expected zone can be read off the shirt. Index 0
// is position 1, which is why tests change righe[0] when they mean shirt 1.
QList<Formazione> sestetto()
{
    QList<Formazione> r;
    for (int p = 1; p <= 6; ++p)
        r << riga(p, p);
    return r;
}

// The details travel in vars as "key=value&key=value" text. A test that names no team or score
// gets team C at 0-0, which is where the "0-0" of the libero entries comes from.
Scout ev(int set, const char* codice, const QString& vars, const char* squadra = "C", int casa = 0, int ospite = 0)
{
    Scout e;
    e.numeroSet = set;
    e.azioneTipo = QString::fromLatin1(codice);
    e.azioneVars = vars;
    e.squadra = QString::fromLatin1(squadra);
    e.puntiCasa = casa;
    e.puntiOspite = ospite;
    return e;
}

// The input of buildStoria for one athlete. The team code is fixed to C, so an event made with
// squadra "O" belongs to the opponents. The libero flag is not set here: a test that needs the
// libero's wording sets it afterwards.
Ingresso ingresso(int maglia, QList<Formazione> righe, QList<Scout> eventi = {}, int offsetSquadra = 0, int set = 1)
{
    Ingresso in;
    in.codiceSquadra = QStringLiteral("C");
    in.righe = std::move(righe);
    in.maglie = {maglia};
    in.mostrata = maglia;
    in.offset = offsetSquadra;
    in.eventi = std::move(eventi);
    in.setCorrente = set;
    return in;
}

AtletaConPersona atleta(qint64 maglia, bool libero1 = false, bool libero2 = false)
{
    AtletaConPersona a;
    a.atleta.numeroMaglia = maglia;
    a.atleta.libero1 = libero1;
    a.atleta.libero2 = libero2;
    a.personaNome = QStringLiteral("Atleta %1").arg(maglia);
    return a;
}

// Visibility is checked as well as the title, because a closed dialog can stay in the tree until
// it is deleted. Null means no match, so callers can poll this with QTRY_VERIFY.
OverlayDialog* aperta(QWidget& finestra, const QString& titolo)
{
    for (OverlayDialog* d : finestra.findChildren<OverlayDialog*>()) {
        if (d->isVisible() && d->accessibleName() == titolo)
            return d;
    }
    return nullptr;
}

// The text must match exactly, line breaks included. isVisibleTo skips buttons hidden inside the
// root without asking whether the root itself is on screen. The result is null when there is no
// match, so wait for the button or its dialog before clicking.
QPushButton* bottone(QWidget* radice, const QString& testo)
{
    for (QPushButton* b : radice->findChildren<QPushButton*>()) {
        if (b->text() == testo && b->isVisibleTo(radice))
            return b;
    }
    return nullptr;
}

// The buttons of one list share an object name and are told apart by the dynamic property
// "maglia". A button without it reads as 0, so 0 cannot be searched for.
QPushButton* candidato(QWidget* radice, const char* nome, int maglia)
{
    for (QPushButton* b : radice->findChildren<QPushButton*>(QString::fromLatin1(nome))) {
        if (b->property("maglia").toInt() == maglia)
            return b;
    }
    return nullptr;
}

// With two histories visible the first in tree order wins, so a test must wait for the old one to
// hide before it looks for the next.
StoriaAtletaDialog* storiaAperta(QWidget& finestra)
{
    for (StoriaAtletaDialog* d : finestra.findChildren<StoriaAtletaDialog*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner, and QFETCH must repeat the names and
// types given to addColumn. The slots up to liberoButtons call free functions on hand-made values,
// with no window or database. The last two each build their own EngineFixture, so no match state
// passes between them.
class TestStoriaAtleta : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The wording carries the rule: "da inizio set" is expected for a place kept since the start,
    // "a inizio set" when the athlete has since been replaced or sent on.
    void statusLines_data()
    {
        QTest::addColumn<int>("maglia");
        QTest::addColumn<QList<Formazione>>("righe");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QStringList>("attese");
        // Shirt 7 came on for 1. The substitution must be set before rientrato is copied from this
        // row, or the copy would lack it.
        Formazione sostituito = riga(1, 1);
        sostituito.cambioNumeroMaglia = 7;
        Formazione rientrato = sostituito;
        // The second score marks the substitution as undone: 1 is on court again and 7 is off,
        // although cambioNumeroMaglia still names 7.
        rientrato.cambioPunteggio2 = QStringLiteral("5:3");
        Formazione libero = riga(1, 1);
        libero.cambioNumeroMagliaLibero = 10;
        QTest::newRow("bench") << 9 << sestetto() << 0 << QStringList{"In panchina da inizio set"};
        QTest::newRow("starter, no events") << 1 << sestetto() << 0
                                            << QStringList{"In formazione da inizio set (zona 1)",
                                                           "Attualmente in campo (zona 1)"};
        // Each side-out moves a player one zone back, from 1 to 6 to 5. The offset of 2 therefore
        // gives zone 5 now, while the starting zone in the first line stays 1.
        QTest::newRow("starter after two side-outs") << 1 << sestetto() << 2
                                                     << QStringList{"In formazione da inizio set (zona 1)",
                                                                    "Attualmente in campo (zona 5)"};
        QTest::newRow("starter under a libero") << 1 << QList<Formazione>{libero} << 0
                                                << QStringList{"In formazione a inizio set (zona 1)",
                                                               "Attualmente non in campo"};
        // One rotation takes position 1 to zone 6. The row's libero field is enough to recognise
        // him here, since the test does not set the input's own libero flag.
        QTest::newRow("libero on court") << 10 << QList<Formazione>{libero} << 1
                                         << QStringList{"Libero attualmente in campo (zona 6)"};
        QTest::newRow("substitute in") << 7 << QList<Formazione>{sostituito} << 0
                                       << QStringList{"In panchina a inizio set", "Attualmente in campo (zona 1)"};
        QTest::newRow("substitute out again") << 7 << QList<Formazione>{rientrato} << 0
                                              << QStringList{"In panchina a inizio set", "Attualmente non in campo"};
        QTest::newRow("starter back") << 1 << QList<Formazione>{rientrato} << 0
                                      << QStringList{"In formazione a inizio set (zona 1)",
                                                     "Attualmente in campo (zona 1)"};
    }
    void statusLines()
    {
        QFETCH(int, maglia);
        QFETCH(QList<Formazione>, righe);
        QFETCH(int, offset);
        QFETCH(QStringList, attese);
        QCOMPARE(buildStoria(ingresso(maglia, righe, {}, offset)), attese);
    }

    void eventEntries()
    {
        // The events try the filters one by one: set, team and exact shirt. A disqualification
        // from set 1 is still told in set 3, a warning from set 1 is not.
        const QList<Scout> eventi{
            ev(1, "SQ", QStringLiteral("TipoPersona=A&Ruolo=5"), "C", 10, 12),
            ev(1, "AV", QStringLiteral("TipoPersona=A&Ruolo=5")),        // set 1 warning: not in set 3
            ev(3, "SO", QStringLiteral("AtletaId_In=15&AtletaId_Out=2")), // 15 is not 5
            ev(3, "SO", QStringLiteral("AtletaId_In=5&AtletaId_Out=2"), "C", 3, 4),
            ev(3, "SO", QStringLiteral("AtletaId_In=5&AtletaId_Out=2"), "O"), // the other team
            ev(3, "IN", QStringLiteral("AtletaId=5&x=1")),                 // not exactly
            ev(3, "IN", QStringLiteral("AtletaId=5"), "C", 6, 6),
            ev(3, "ES", QStringLiteral("TipoPersona=A&Ruolo=5"), "C", 7, 6),
        };
        const QStringList storia = buildStoria(ingresso(5, {}, eventi, 0, 3));
        // Four of the eight events remain, in the order given, after the bench line that comes
        // from passing no rows. The score is the event's own, home first, and the entry from an
        // earlier set also names its set.
        QCOMPARE(storia, (QStringList{"In panchina da inizio set", "1° set 10-12 Squalifica",
                                      "3-4 Entra per Sostituzione con 2", "6-6 Infortunio", "7-6 Espulsione"}));
        // The cards count every set, by the registered shirt.
        QCOMPARE(cartellini(eventi, QStringLiteral("C"), 5), (QStringList{"SQ", "AV", "ES"}));
    }

    // The same two events read from both sides: LI brings 10 on for 1, LO takes him off again. The
    // libero's history and that of the player he covers word them differently.
    void liberoEntries()
    {
        const QList<Scout> eventi{ev(1, "LI", QStringLiteral("AtletaId_In=10&AtletaId_Out=1")),
                                  ev(1, "LO", QStringLiteral("AtletaId_In=1&AtletaId_Out=10"))};
        Ingresso libero = ingresso(10, {}, eventi);
        libero.libero = true;
        // mid(1) drops the status line, and so also requires that exactly one comes before the
        // entries.
        QCOMPARE(buildStoria(libero).mid(1),
                 (QStringList{"0-0 Entra al posto di 1", "0-0 Esce per far rientrare 1"}));
        QCOMPARE(buildStoria(ingresso(1, {}, eventi)).mid(1),
                 (QStringList{"0-0 Esce per ingresso libero 10", "0-0 Rientra per uscita libero 10"}));
    }

    void labelsAndCourts()
    {
        RegolaAtleti under;
        under.tipoUnder = true;
        under.anno = 2009;
        // In October 2025 the year 2009 gives 17, one more than 2025 - 2009 = 16. Without a date
        // the label falls back to the year itself.
        QCOMPARE(regolaLabel(under, QDateTime(QDate(2025, 10, 12), QTime(18, 0))), QStringLiteral("Under 17"));
        QCOMPARE(regolaLabel(under, std::nullopt), QStringLiteral("Under 2009"));
        QVERIFY(regolaApplica(under, 2009));
        QVERIFY(!regolaApplica(under, 2008));

        QList<Formazione> righe = sestetto();
        righe[0].cambioNumeroMagliaLibero = 10;
        AtletaConPersona cambiato = atleta(3);
        cambiato.atleta.numeroMagliaCambiato = 33;
        const QList<AtletaConPersona> atleti{atleta(1), atleta(2), cambiato};
        // The last argument picks the court. With false it is the start of the set: the offset of
        // 1 and the libero on position 1 are both ignored, so index 0, which is zone 1, still
        // shows shirt 1.
        const auto inizio = griglia(righe, atleti, 2, 1, false);
        QCOMPARE(inizio[0].numero, 1);
        QCOMPARE(inizio[2].numero, 33); // shown by its changed shirt
        QVERIFY(inizio[1].selezionato);
        // With true both count: position 2 moves to zone 1, index 0. Shirt 10 is not among the
        // athletes passed, so his number comes from the row.
        const auto attuale = griglia(righe, atleti, 2, 1, true);
        QCOMPARE(attuale[5].numero, 10); // position 1 with offset 1 stands in zone 6, libero in
        QVERIFY(attuale[5].libero);
        QCOMPARE(attuale[0].numero, 2);
    }

    // Every row asks about shirt 1 of team C, so the variants touch position 1 or add one event. A
    // recorded change, card or injury of his withdraws the offer.
    void lineUpFixOffered_data()
    {
        QTest::addColumn<QList<Formazione>>("righe");
        QTest::addColumn<QList<Scout>>("eventi");
        QTest::addColumn<bool>("offerto");
        QList<Formazione> sostituito = sestetto();
        sostituito[0].cambioNumeroMaglia = 7;
        QList<Formazione> libero = sestetto();
        libero[0].cambioNumeroMagliaLibero = 10;
        QList<Formazione> eccezionale = sestetto();
        eccezionale[0].cambioNumeroMagliaSZ = 8;
        QTest::newRow("untouched") << sestetto() << QList<Scout>{} << true;
        QTest::newRow("substituted") << sostituito << QList<Scout>{} << false;
        QTest::newRow("under a libero") << libero << QList<Scout>{} << false;
        QTest::newRow("exceptional") << eccezionale << QList<Scout>{} << false;
        QTest::newRow("warned") << sestetto() << QList<Scout>{ev(1, "AV", QStringLiteral("TipoPersona=A&Ruolo=1"))}
                                << false;
        QTest::newRow("injured") << sestetto() << QList<Scout>{ev(1, "IN", QStringLiteral("AtletaId=1"))} << false;
        QTest::newRow("other team's warning")
            << sestetto() << QList<Scout>{ev(1, "AV", QStringLiteral("TipoPersona=A&Ruolo=1"), "O")} << true;
    }
    void lineUpFixOffered()
    {
        QFETCH(QList<Formazione>, righe);
        QFETCH(QList<Scout>, eventi);
        QFETCH(bool, offerto);
        QCOMPARE(canModificaFormazione(1, QStringLiteral("C"), righe, eventi), offerto);
        // A substitute never is.
        QVERIFY(!canModificaFormazione(7, QStringLiteral("C"), righe, eventi));
    }

    void candidates()
    {
        QList<Formazione> righe = sestetto();
        righe[1].cambioNumeroMaglia = 7;   // 7 came on for 2
        righe[2].cambioNumeroMagliaLibero = 10;
        QList<AtletaConPersona> atleti{atleta(1), atleta(2), atleta(3), atleta(4), atleta(7), atleta(8), atleta(10, true)};
        // The question is about shirt 1. On court stand 1, 7 for 2, libero 10 for 3, and 4;
        // without 1 himself and the libero, 4 and 7 remain. The bench gets 2, 3 and 8. Shirts 5
        // and 6 have no athlete in the list, so they appear nowhere.
        const CandidatiModifica c = candidatiModifica(atleti, righe, {}, QStringLiteral("C"), 1);
        QList<int> campo;
        QList<int> panchina;
        for (const Candidato& k : c.inCampo)
            campo << k.maglia;
        for (const Candidato& k : c.inPanchina) {
            panchina << k.maglia;
            if (k.maglia == 2 || k.maglia == 3 || k.maglia == 7)
                QVERIFY2(k.attivo, qPrintable(QString::number(k.maglia)));
        }
        QCOMPARE(campo, (QList<int>{4, 7}));
        QCOMPARE(panchina, (QList<int>{2, 3, 8}));
        QVERIFY(c.inCampo.at(1).attivo);

        // Redesignation of libero 10 on court: 3 (under him) and the players on court are left out.
        QList<int> ridesignabili;
        // Shirt 2 qualifies beside 8 because 7 has taken his place on court.
        for (const Candidato& k : candidatiRidesignazione(atleti, righe, 10))
            ridesignabili << k.maglia;
        QCOMPARE(ridesignabili, (QList<int>{2, 8}));
    }

    // A selection of 0 stands for none, and an empty error means accepted. The first row pairs the
    // missing selection with a free number, so nothing else can be the cause of its message.
    void redesignationChecks_data()
    {
        QTest::addColumn<int>("selezionata");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("errore");
        QTest::newRow("nothing selected") << 0 << QStringLiteral("9") << "Selezionare l'atleta da Ridesignare come Libero";
        QTest::newRow("empty") << 8 << QString() << "Inserire il Nuovo N° Maglia (anche se è lo stesso del giocatore ridesignato)";
        QTest::newRow("zero") << 8 << QStringLiteral("0") << "Inserire il Nuovo N° Maglia (anche se è lo stesso del giocatore ridesignato)";
        QTest::newRow("taken") << 8 << QStringLiteral("10")
                               << "Il numero 10 è già a referto. Scegli un numero diverso o usa lo stesso del giocatore selezionato.";
        // Shirt 8 is in use, but by the selected athlete himself, so it passes. The spaces show
        // that the text is trimmed before it is read.
        QTest::newRow("same shirt") << 8 << QStringLiteral(" 8 ") << "";
        QTest::newRow("free shirt") << 8 << QStringLiteral("18") << "";
    }
    void redesignationChecks()
    {
        QFETCH(int, selezionata);
        QFETCH(QString, testo);
        QFETCH(QString, errore);
        const QSet<int> inUso = maglieInUso({atleta(8), atleta(10, true)});
        const Validazione v = validaRidesignazione(selezionata ? std::optional<int>(selezionata) : std::nullopt, testo, inUso);
        QCOMPARE(v.errore, errore);
        // The different colour is mentioned when the number is kept, 8 to 8, and not when it
        // changes, 8 to 18.
        QVERIFY(testoConfermaRidesignazione(8, 8).contains(QStringLiteral("maglia di colore diverso")));
        QVERIFY(!testoConfermaRidesignazione(8, 18).contains(QStringLiteral("maglia di colore diverso")));
    }

    void liberoButtons()
    {
        AtletaConPersona l1 = atleta(10, true);
        AtletaConPersona l2 = atleta(11, false, true);
        // Both disqualified: the first libero offers the redesignation, the second does not.
        QVERIFY(offreRidesignazione(l1, {l1, l2}, {10, 11}));
        QVERIFY(!offreRidesignazione(l2, {l1, l2}, {10, 11}));
        // Redesignation needs both liberos out: with 10 alone in the list, 11 can still play.
        QVERIFY(!offreRidesignazione(l1, {l1, l2}, {10}));
        QList<Formazione> righe = sestetto();
        // An able libero on the bench can be declared unable. On court he cannot, and neither can
        // one who is already in the list, like 11 below.
        QVERIFY(offreDichiaraInabile(l1, righe, {}));
        righe[0].cambioNumeroMagliaLibero = 10;
        QVERIFY(!offreDichiaraInabile(l1, righe, {}));
        QVERIFY(!offreDichiaraInabile(l2, righe, {11}));
    }

    // Through the engine: a starter entered in error is replaced from the bench; the history of the
    // athlete put in place opens at once.
    void lineUpFixThroughTheDialog()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(avviaSet(f));
        f.rendiCorrente();
        f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);

        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        // A child of the window, yet deleted by hand at the end of the test. Qt then removes it
        // from the window's children, so it is not freed twice.
        auto* d = new StoriaAtletaDialog(&finestra, *f.scope, 2, QStringLiteral("A"), false, false);
        d->open();
        QTRY_VERIFY(bottone(d, QStringLiteral("MODIFICA\nFORMAZIONE ERRATA")));
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/storia_atleta.png"));
        bottone(d, QStringLiteral("MODIFICA\nFORMAZIONE ERRATA"))->click();
        QPushButton* otto = nullptr;
        // The assignment inside the double parentheses is intended: each retry searches again, and
        // the hit stays in otto for the click.
        QTRY_VERIFY((otto = candidato(d, "candidatoPanchina", 8)));
        // The rebuilt panel is measured again: it keeps the height of its content.
        QTRY_VERIFY(d->findChild<QFrame*>(QStringLiteral("setDialogPanel"))->height() > 200);
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/storia_modifica.png"));
        otto->click();
        OverlayDialog* c = nullptr;
        QTRY_VERIFY((c = aperta(finestra, QStringLiteral("Conferma modifica"))));
        bottone(c, QStringLiteral("Conferma"))->click();
        // The closed history still exists, only hidden. Without this wait storiaAperta below could
        // return it in place of the new one.
        QTRY_VERIFY(!d->isVisible());
        const QList<Formazione> righe = f.engine().state().formazioniSquadra(QStringLiteral("A"));
        // Both halves are needed: finding 8 alone would also pass if he had been added without 2
        // leaving.
        QVERIFY(std::any_of(righe.begin(), righe.end(), [](const Formazione& r) { return r.numeroMaglia == 8; }));
        QVERIFY(std::none_of(righe.begin(), righe.end(), [](const Formazione& r) { return r.numeroMaglia == 2; }));
        StoriaAtletaDialog* nuova = nullptr;
        QTRY_VERIFY((nuova = storiaAperta(finestra)));
        QVERIFY(nuova->accessibleName().contains(QStringLiteral("8")));
        nuova->reject();
        delete d;
    }

    // Declaring the second libero unable to play, then redesignating in place of the first once no
    // libero can play: the history answers true.
    void declarationAndRedesignation()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(avviaSet(f));
        f.rendiCorrente();
        GiocatoriNotifier& giocatori = f.scope->get<GiocatoriNotifier>();
        giocatori.caricaDati(EngineFixture::kGaraId);

        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        auto* d = new StoriaAtletaDialog(&finestra, *f.scope, 11, QStringLiteral("A"), false, false);
        d->open();
        QTRY_VERIFY(bottone(d, QStringLiteral("DICHIARA INABILE")));
        bottone(d, QStringLiteral("DICHIARA INABILE"))->click();
        OverlayDialog* c = nullptr;
        QTRY_VERIFY((c = aperta(finestra, QStringLiteral("Dichiara Inabile"))));
        bottone(c, QStringLiteral("Conferma"))->click();
        QTRY_VERIFY(!d->isVisible());
        const QList<Scout> eventi = f.eventi(1);
        QCOMPARE(eventi.last().azioneTipo, QStringLiteral("DI"));
        delete d;

        // With 11 already out, this leaves no libero able to play, the condition for a
        // redesignation. The players are then loaded again before the next dialog opens.
        QCOMPARE(f.engine().dichiaraInabile(10, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        giocatori.caricaDati(EngineFixture::kGaraId);
        // finito is kept apart from risposta, because risposta is false before any answer has come
        // and could not show that the dialog has ended.
        bool risposta = false;
        bool finito = false;
        // A coroutine lambda reads its captures from the closure object, not from its own frame.
        // apri and the locals it refers to must therefore live until the coroutine ends, which the
        // wait for finito sees to.
        auto apri = [&]() -> QCoro::Task<void> {
            risposta = co_await showStoriaAtletaDialog(&finestra, *f.scope, 10, QStringLiteral("A"), true, false);
            finito = true;
        };
        QCoro::Task<void> t = apri();
        StoriaAtletaDialog* s = nullptr;
        QTRY_VERIFY((s = storiaAperta(finestra)));
        QVERIFY(s->ridesignazione());
        // The checks come first: nothing selected.
        bottone(s, QStringLiteral("RIDESIGNA"))->click();
        QTRY_VERIFY((c = aperta(finestra, QStringLiteral("Ridesignazione"))));
        QVERIFY(c->findChild<QLabel*>() != nullptr);
        bottone(c, QStringLiteral("OK"))->click();
        // The error and the confirmation share one title. The first must be gone, or the later
        // search would find it and look for "Continua" in the wrong dialog.
        QTRY_VERIFY(!aperta(finestra, QStringLiteral("Ridesignazione")));

        QPushButton* otto = nullptr;
        QTRY_VERIFY((otto = candidato(s, "candidatoRidesignazione", 8)));
        otto->click();
        QTRY_VERIFY(s->findChild<QLineEdit*>(QStringLiteral("nuovoNumero")));
        // Keeping shirt 8 is accepted, as in the "same shirt" row, so the next press gets past the
        // checks to the confirmation.
        s->setNuovoNumero(QStringLiteral("8"));
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/storia_ridesignazione.png"));
        bottone(s, QStringLiteral("RIDESIGNA"))->click();
        QTRY_VERIFY((c = aperta(finestra, QStringLiteral("Ridesignazione"))));
        bottone(c, QStringLiteral("Continua"))->click();
        QTRY_VERIFY(finito);
        QVERIFY(risposta);
        QCOMPARE(f.eventi(1).last().azioneTipo, QStringLiteral("RD"));
    }
};

QTEST_MAIN(TestStoriaAtleta)
#include "test_storia_atleta.moc"
