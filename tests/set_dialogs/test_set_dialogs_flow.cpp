// The set and line-up dialogs driven through the presenter and their real widgets, against the
// real engine on a real SQLite file: what each path writes (rows and queued items) or returns.
#include "set_dialogs_fixture.h"

#include "core/utils/fire_and_forget.h"
#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/assegnazione_campo_dialog.h"
#include "features/referee/dialogs/fine_set_dialog.h"
#include "features/referee/dialogs/formazione_dialog.h"
#include "features/referee/dialogs/formazione_prec_dialog.h"
#include "features/referee/dialogs/inizio_set_dialog.h"
#include "features/referee/dialogs/regole_dialog.h"
#include "features/referee/dialogs/set_dialogs_presenter.h"
#include "widgets/dialog_header.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

using namespace FormazioneModel;

namespace {

template <typename D>
D* aperto(QWidget& finestra)
{
    for (D* d : finestra.findChildren<D*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

OverlayDialog* avviso(QWidget& finestra, const QString& titolo)
{
    for (OverlayDialog* d : finestra.findChildren<OverlayDialog*>()) {
        if (d->isVisible() && d->accessibleName() == titolo)
            return d;
    }
    return nullptr;
}

QPushButton* bottone(QWidget* radice, const QString& testo)
{
    for (QPushButton* b : radice->findChildren<QPushButton*>()) {
        if ((b->text() == testo || b->accessibleName() == testo) && b->isVisibleTo(radice))
            return b;
    }
    return nullptr;
}

void invia(QWidget* w, QEvent::Type tipo, QPoint globale, Qt::MouseButton b, Qt::MouseButtons bs)
{
    QMouseEvent e(tipo, QPointF(w->mapFromGlobal(globale)), QPointF(globale), b, bs, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A drag as the window delivers it: every event to the pressed widget (the implicit grab).
void trascina(QWidget* sorgente, QWidget* bersaglio)
{
    const QPoint da = sorgente->mapToGlobal(sorgente->rect().center());
    const QPoint a = bersaglio->mapToGlobal(bersaglio->rect().center());
    invia(sorgente, QEvent::MouseButtonPress, da, Qt::LeftButton, Qt::LeftButton);
    invia(sorgente, QEvent::MouseMove, da + (a - da) / 2, Qt::NoButton, Qt::LeftButton);
    invia(sorgente, QEvent::MouseMove, a, Qt::NoButton, Qt::LeftButton);
    invia(sorgente, QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
}

void tocca(QWidget* w)
{
    const QPoint g = w->mapToGlobal(w->rect().center());
    invia(w, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    invia(w, QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
}

void doppioTocco(QWidget* w)
{
    const QPoint g = w->mapToGlobal(w->rect().center());
    invia(w, QEvent::MouseButtonPress, g, Qt::LeftButton, Qt::LeftButton);
    invia(w, QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
    invia(w, QEvent::MouseButtonDblClick, g, Qt::LeftButton, Qt::LeftButton);
    invia(w, QEvent::MouseButtonRelease, g, Qt::LeftButton, Qt::NoButton);
}

void salva(QWidget& finestra, const QString& nome)
{
    const QByteArray cartella = qgetenv("ORVENTO_SHOTS");
    if (cartella.isEmpty())
        return;
    QApplication::processEvents();
    finestra.grab().save(QString::fromLocal8Bit(cartella) + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

// Coroutine lambdas must not capture: their captures die at the first suspension. These take
// what they need as parameters (kept in the frame).
QCoro::Task<void> avviaInizio(QWidget* finestra, ProviderScope* scope, bool* finito)
{
    co_await showInizioSetDialog(finestra, *scope);
    *finito = true;
}

template <typename T>
QCoro::Task<void> raccogli(QCoro::Task<T> task, std::optional<T>* esito)
{
    *esito = co_await std::move(task);
}

} // namespace

class TestSetDialogsFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inizioSet_data();
    void inizioSet();
    void inizioSetProposedFromPreviousEnd();
    void fineSet();
    void assegnazioneCampo();
    void formazioneDragAndDrop();
    void formazioneTapsAndFooter();
    void formazionePrecedente();
    void formazionePrecedenteSceltaSet();
    void regoleIndicatoreEDialogo();
    void compatto();
    void dueSetCompleti();
};

void TestSetDialogsFlow::inizioSet_data()
{
    QTest::addColumn<QString>("scelto");  // through the picker; empty: the proposed time
    QTest::addColumn<QString>("risposta"); // the button pressed in the question that follows
    QTest::addColumn<QString>("avviso");   // the alert's title, empty when none shows
    QTest::addColumn<QString>("inizio");   // the stored start, empty when not started

    QTest::newRow("device time, no question") << "" << "" << "" << "2026-03-07T18:00:00.000";
    QTest::newRow("one minute ahead, confirmed") << "18:01" << "Sì, continua" << "ATTENZIONE!" << "2026-03-07T18:01:00.000";
    QTest::newRow("earlier, answered no") << "17:40" << "No" << "ATTENZIONE!" << "";
    QTest::newRow("two minutes ahead, refused") << "18:02" << "OK" << "ATTENZIONE!" << "";
    QTest::newRow("closed from the header") << "close" << "" << "" << "";
}

void TestSetDialogsFlow::inizioSet()
{
    QFETCH(QString, scelto);
    QFETCH(QString, risposta);
    QFETCH(QString, avviso);
    QFETCH(QString, inizio);
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    f.formazioni(1);
    f.engine().loadGaraData(EngineFixture::kGaraId);
    const qint64 prima = f.ultimoSincro();

    bool finito = false;
    fireAndForget(avviaInizio(&f.finestra, f.scope.get(), &finito));
    InizioSetDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<InizioSetDialog>(f.finestra)));
    QCOMPARE(d->accessibleName(), QStringLiteral("Inizio Set 1"));
    QCOMPARE(d->boxOrario()->text(), QStringLiteral("18:00"));
    if (scelto == QStringLiteral("close")) {
        d->findChild<DialogHeader*>()->closeButton()->click();
    } else {
        if (!scelto.isEmpty()) {
            d->boxOrario()->click();
            OverlayDialog* picker = nullptr;
            QTRY_VERIFY((picker = ::avviso(f.finestra, QStringLiteral("Orario di inizio"))));
            picker->findChild<QTimeEdit*>()->setTime(QTime::fromString(scelto, QStringLiteral("HH:mm")));
            bottone(picker, QStringLiteral("OK"))->click();
            QTRY_COMPARE(d->boxOrario()->text(), scelto);
        }
        d->bottoneConferma()->click();
    }
    if (!avviso.isEmpty()) {
        OverlayDialog* a = nullptr;
        QTRY_VERIFY((a = ::avviso(f.finestra, avviso)));
        bottone(a, risposta)->click();
    }
    QTRY_VERIFY(finito);
    const QList<Scout> eventi = f.eventi(1);
    if (inizio.isEmpty()) {
        QVERIFY(eventi.isEmpty());
        QCOMPARE(f.coda(prima).size(), 0);
    } else {
        QCOMPARE(eventi.size(), 1);
        QCOMPARE(eventi.first().azioneTipo, QStringLiteral("SS"));
        QCOMPARE(f.gara().dataOraInizio.value_or(QString()), inizio);
        QCOMPARE(f.cose(prima), QStringList{"SalvaScout"});
    }
}

void TestSetDialogsFlow::inizioSetProposedFromPreviousEnd()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    // Set 1 ended at 18:59:30; set 2 is the one to start. The device says 19:05.
    f.sql(QStringLiteral("UPDATE tblSet SET SetStato = 2, SetTerminato = 1, SetDataOraFine = '2026-03-07 18:59:30' "
                         "WHERE SetRifGara = ? AND SetNumero = 1"),
          {EngineFixture::kGaraId});
    f.sql(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, SetDecisivo, "
                         "SetTerminato, SetStato, SetPuntiCasa, SetPuntiOspite) VALUES (?, 2, 'B', 'B', 0, 0, 0, 0, 0)"),
          {EngineFixture::kGaraId});
    f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(19, 5, 20)));
    f.ricarica();
    QCOMPARE(f.engine().state().currentSetNumber, 2);
    bool finito = false;
    fireAndForget(avviaInizio(&f.finestra, f.scope.get(), &finito));
    InizioSetDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<InizioSetDialog>(f.finestra)));
    QCOMPARE(d->accessibleName(), QStringLiteral("Inizio Set 2 (fine set 1 ore 18:59)"));
    QCOMPARE(d->boxOrario()->text(), QStringLiteral("19:02"));
    salva(f.finestra, QStringLiteral("inizio_set_1280"));
    d->bottoneConferma()->click();
    OverlayDialog* a = nullptr;
    QTRY_VERIFY((a = avviso(f.finestra, QStringLiteral("ATTENZIONE!"))));
    QVERIFY(a->findChild<QLabel*>(QStringLiteral("overlayText"))->text().contains(QStringLiteral("(19:02)")));
    salva(f.finestra, QStringLiteral("inizio_set_conferma_1280"));
    bottone(a, QStringLiteral("Sì, continua"))->click();
    QTRY_VERIFY(finito);
    QCOMPARE(f.eventi(2).size(), 1);
    QCOMPARE(f.righe(QStringLiteral("SELECT SetDataOraInizio FROM tblSet WHERE SetRifGara = ? AND SetNumero = 2"),
                     {EngineFixture::kGaraId})
                 .first()
                 .value("SetDataOraInizio")
                 .toString(),
             QStringLiteral("2026-03-07T19:02:00.000"));
}

void TestSetDialogsFlow::fineSet()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    FineSetInfo fine;
    fine.numeroSet = 2;
    fine.puntiCasa = 23;
    fine.puntiOspite = 25;
    fine.squadraSanzionataCO = QStringLiteral("C");
    fine.puntiNextSetOspite = 1;
    const qint64 prima = f.ultimoSincro();

    // Each button gives its value; nothing is written.
    const QList<std::pair<QString, FineSetAction>> casi{
        {QStringLiteral("Conferma"), FineSetConferma{QStringLiteral("09:05")}},
        {QStringLiteral("Annulla"), FineSetAnnulla{}},
        {QStringLiteral("Sanzione anche a sq. B"), FineSetSanzioneAltra{QStringLiteral("O")}},
        {QStringLiteral("Ulteriore Sanzione a sq. A"), FineSetSanzioneStessa{QStringLiteral("C")}},
    };
    for (const auto& [testo, atteso] : casi) {
        std::optional<std::optional<FineSetAction>> esito;
        fireAndForget(raccogli(showFineSetDialog(&f.finestra, fine, QStringLiteral("A"), QTime(9, 5, 59)), &esito));
        FineSetDialog* d = nullptr;
        QTRY_VERIFY((d = aperto<FineSetDialog>(f.finestra)));
        QCOMPARE(d->accessibleName(), QStringLiteral("Fine 2° Set"));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("risultatoSet"))->text(), QStringLiteral("Sq. B vince il set 25-23"));
        if (testo == QStringLiteral("Conferma"))
            salva(f.finestra, QStringLiteral("fine_set_1280"));
        bottone(d, testo)->click();
        QTRY_VERIFY(esito.has_value());
        QCOMPARE(**esito, atteso);
    }
    QCOMPARE(f.coda(prima).size(), 0);
}

void TestSetDialogsFlow::assegnazioneCampo()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    std::optional<std::optional<AssegnazioneCampoResult>> esito;
    fireAndForget(raccogli(showAssegnazioneCampoDialog(true, &f.finestra, 5, QStringLiteral("Volley Lago"), QString()), &esito));
    AssegnazioneCampoDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<AssegnazioneCampoDialog>(f.finestra)));
    QCOMPARE(d->accessibleName(), QStringLiteral("ASSEGNAZIONE CAMPO 5° SET"));
    QVERIFY(!d->bottoneConferma()->isEnabled());
    QVERIFY(!d->scelta("A", "SX")->isChecked() && !d->scelta("B", "DX")->isChecked());
    QVERIFY(d->findChild<QLabel*>() != nullptr);
    d->scelta("B", "DX")->click();
    QVERIFY(d->scelta("A", "SX")->isChecked() && d->scelta("B", "DX")->isChecked());
    QVERIFY(!d->scelta("A", "DX")->isChecked());
    QVERIFY(d->bottoneConferma()->isEnabled());
    salva(f.finestra, QStringLiteral("assegnazione_campo_1280"));

    // "No" in the undo's confirmation leaves the choice as it was.
    d->bottoneAnnullaFineSet()->click();
    OverlayDialog* a = nullptr;
    QTRY_VERIFY((a = avviso(f.finestra, QStringLiteral("ATTENZIONE"))));
    bottone(a, QStringLiteral("No"))->click();
    QTRY_VERIFY(!avviso(f.finestra, QStringLiteral("ATTENZIONE")));
    QVERIFY(!esito.has_value());
    QVERIFY(d->scelta("A", "SX")->isChecked());
    d->bottoneConferma()->click();
    QTRY_VERIFY(esito.has_value());
    QCOMPARE(**esito, (AssegnazioneCampoResult{AssegnazioneCampoAction::conferma, QStringLiteral("A")}));

    // The undo behind "Sì"; no undo button when it is not allowed.
    esito.reset();
    fireAndForget(raccogli(showAssegnazioneCampoDialog(true, &f.finestra, 5, QStringLiteral("A"), QStringLiteral("B")), &esito));
    QTRY_VERIFY((d = aperto<AssegnazioneCampoDialog>(f.finestra)));
    d->bottoneAnnullaFineSet()->click();
    QTRY_VERIFY((a = avviso(f.finestra, QStringLiteral("ATTENZIONE"))));
    bottone(a, QString::fromUtf8("Sì"))->click();
    QTRY_VERIFY(esito.has_value());
    QCOMPARE(**esito, (AssegnazioneCampoResult{AssegnazioneCampoAction::annullaFineSetPrecedente, std::nullopt}));

    esito.reset();
    fireAndForget(raccogli(showAssegnazioneCampoDialog(false, &f.finestra, 5, QStringLiteral("A"), QStringLiteral("B")), &esito));
    QTRY_VERIFY((d = aperto<AssegnazioneCampoDialog>(f.finestra)));
    QVERIFY(d->bottoneAnnullaFineSet() == nullptr);
    d->scelta("A", "DX")->click();
    d->bottoneConferma()->click();
    QTRY_VERIFY(esito.has_value());
    QCOMPARE((*esito)->squadraSxAB, std::optional<QString>(QStringLiteral("B")));
}

void TestSetDialogsFlow::formazioneDragAndDrop()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    FormazioneDialog* d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A"));
    QVERIFY(d);
    QApplication::processEvents();
    QCOMPARE(d->accessibleName(), QStringLiteral("GARA  - Formazione Casa (A) Volley Lago"));
    // Liberos 10 and 11 are not offered.
    QCOMPARE(d->maglieElencate(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12}));
    QVERIFY(d->bottoneCaricaPrec() == nullptr);

    // A shirt from the list onto the empty position V.
    qint64 sincro = f.ultimoSincro();
    trascina(d->chipAtleta(7), d->tile(5));
    QCOMPARE(f.righeFormazione("A", 1), QStringList{"5:7"});
    QCOMPARE(f.cose(sincro), QStringList{"InsFormazione"});
    QCOMPARE(EngineFixture::parametro(f.coda(sincro).first(), "posizione"), QStringLiteral("5"));
    QTRY_VERIFY(!d->maglieElencate().contains(7));
    QCOMPARE(d->tile(5)->maglia(), std::optional<qint64>(7));
    QVERIFY(d->avvisoCapitano()->isVisible());

    // A move from V to II: the removal, then the insertion.
    sincro = f.ultimoSincro();
    trascina(d->tile(5), d->tile(2));
    QCOMPARE(f.righeFormazione("A", 1), QStringList{"2:7"});
    QCOMPARE(f.cose(sincro), (QStringList{"CancFormazione", "InsFormazione"}));
    QTRY_COMPARE(d->tile(2)->maglia(), std::optional<qint64>(7));

    // A drop on another shirt is refused; a drop on its own place writes nothing.
    trascina(d->chipAtleta(4), d->tile(1));
    QTRY_COMPARE(d->tile(1)->maglia(), std::optional<qint64>(4));
    QVERIFY(!d->avvisoCapitano()->isVisible());
    sincro = f.ultimoSincro();
    trascina(d->chipAtleta(9), d->tile(2));
    trascina(d->tile(2), d->tile(2));
    QCOMPARE(f.coda(sincro).size(), 0);
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:4", "2:7"}));

    // While a placed shirt hovers over the list, the list offers to take it back; over a
    // position held by another shirt nothing is highlighted, over an empty one it is.
    {
        QWidget* sorgente = d->tile(2);
        const QPoint da = sorgente->mapToGlobal(sorgente->rect().center());
        invia(sorgente, QEvent::MouseButtonPress, da, Qt::LeftButton, Qt::LeftButton);
        const QPoint suElenco = d->elenco()->mapToGlobal(d->elenco()->rect().center());
        invia(sorgente, QEvent::MouseMove, suElenco, Qt::NoButton, Qt::LeftButton);
        QVERIFY(d->trascinamentoInCorso());
        QCOMPARE(d->titoloElenco()->text(), QStringLiteral("RILASCIA PER RIMUOVERE"));
        salva(f.finestra, QStringLiteral("formazione_trascina_1280"));
        invia(sorgente, QEvent::MouseMove, d->tile(1)->mapToGlobal(d->tile(1)->rect().center()), Qt::NoButton,
              Qt::LeftButton);
        QCOMPARE(d->titoloElenco()->text(), QStringLiteral("ELENCO ATLETI"));
        const QPoint suVuota = d->tile(3)->mapToGlobal(d->tile(3)->rect().center());
        invia(sorgente, QEvent::MouseMove, suVuota, Qt::NoButton, Qt::LeftButton);
        salva(f.finestra, QStringLiteral("formazione_trascina_tile_1280"));
        invia(sorgente, QEvent::MouseMove, suElenco, Qt::NoButton, Qt::LeftButton);
        invia(sorgente, QEvent::MouseButtonRelease, suElenco, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!d->trascinamentoInCorso());
    }
    QCOMPARE(f.righeFormazione("A", 1), QStringList{"1:4"});
    QCOMPARE(f.cose(sincro), QStringList{"CancFormazione"});
    QTRY_COMPARE(d->maglieElencate(), (QList<qint64>{1, 2, 3, 5, 6, 7, 8, 9, 12}));
    salva(f.finestra, QStringLiteral("formazione_1280"));

    // The other team keeps its own line-up.
    d->bottoneCambiaSquadra()->click();
    QCOMPARE(d->squadraAB(), QStringLiteral("B"));
    QCOMPARE(d->accessibleName(), QStringLiteral("GARA  - Formazione Ospite (B) Pallavolo Colle"));
    QCOMPARE(d->bottoneCambiaSquadra()->text(), QStringLiteral("Vai a Casa (A)"));
    QVERIFY(!d->tile(1)->maglia());
    trascina(d->chipAtleta(21), d->tile(1));
    QCOMPARE(f.righeFormazione("B", 1), QStringList{"1:21"});
    QCOMPARE(f.righeFormazione("A", 1), QStringList{"1:4"});
    bottone(d, QStringLiteral("TORNA ALLA GARA"))->click();
    QTRY_VERIFY(!aperto<FormazioneDialog>(f.finestra));

    // Without a current match nothing opens.
    f.scope->get<CurrentGaraProvider>().set(std::nullopt);
    QVERIFY(!showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A")));
}

void TestSetDialogsFlow::formazioneTapsAndFooter()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara({}, {}, {}, QSize(1280, 800)));
    f.sql(QStringLiteral("INSERT INTO tblVar (VarNome, VarValore) VALUES ('LetteraCapitano', 'K') ON CONFLICT DO NOTHING"));
    f.sql(QStringLiteral("UPDATE tblVar SET VarValore = 'K' WHERE VarNome = 'LetteraCapitano'"));
    f.ricarica();
    FormazioneDialog* d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A"));
    QApplication::processEvents();

    // Double tap places at the first free position; tap selects, tap on a position places.
    doppioTocco(d->rigaAtleta(3));
    QCOMPARE(f.righeFormazione("A", 1), QStringList{"1:3"});
    QTRY_VERIFY(d->rigaAtleta(8));
    tocca(d->rigaAtleta(8));
    QCOMPARE(d->selezione(), std::optional<qint64>(8));
    tocca(d->tile(1)); // held by another shirt: nothing
    QCOMPARE(d->selezione(), std::optional<qint64>(8));
    tocca(d->tile(4));
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:3", "4:8"}));
    QCOMPARE(d->selezione(), std::nullopt);
    tocca(d->tile(6)); // no selection: nothing
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:3", "4:8"}));

    // A double tap on an empty position with a selection places the shirt only once.
    QTRY_VERIFY(d->rigaAtleta(4));
    tocca(d->rigaAtleta(4));
    doppioTocco(d->tile(2));
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:3", "2:4", "4:8"}));
    QTRY_COMPARE(d->tile(2)->maglia(), std::optional<qint64>(4));
    QVERIFY(d->tile(2)->accessibleName().startsWith(QStringLiteral("Posizione II: 4")));
    // The captain's letter from the settings.
    QVERIFY(d->tile(2)->findChildren<QLabel*>().size() > 0);
    bool lettera = false;
    for (QLabel* l : d->tile(2)->findChildren<QLabel*>())
        lettera = lettera || l->text() == QStringLiteral("K");
    QVERIFY(lettera);

    // Double tap on a filled position empties it.
    doppioTocco(d->tile(4));
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:3", "2:4"}));

    // Rotations, then clearing.
    qint64 sincro = f.ultimoSincro();
    bottone(d, QStringLiteral("Ruota DX"))->click();
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:4", "6:3"}));
    bottone(d, QStringLiteral("Ruota SX"))->click();
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:3", "2:4"}));
    QCOMPARE(f.cose(sincro), (QStringList{"RuotaFormazioneDX", "RuotaFormazioneSX"}));
    bottone(d, QStringLiteral("Svuota"))->click();
    QCOMPARE(f.righeFormazione("A", 1), QStringList{});
    sincro = f.ultimoSincro();
    bottone(d, QStringLiteral("Ruota DX"))->click(); // nothing to rotate
    QCOMPARE(f.coda(sincro).size(), 0);
    QTRY_VERIFY(!d->avvisoCapitano()->isVisible());
    QTRY_VERIFY(d->rigaAtleta(3));
}

void TestSetDialogsFlow::formazionePrecedente()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    // Set 1 played with 1..6; set 2 to prepare. Since then 2 is excluded, 5 became a libero,
    // 3 changed shirt to 13, and 6 was disqualified.
    f.formazioni(1);
    f.sql(QStringLiteral("UPDATE tblSet SET SetStato = 2, SetTerminato = 1, SetDataOraFine = '2026-03-07 18:30:00' "
                         "WHERE SetRifGara = ? AND SetNumero = 1"),
          {EngineFixture::kGaraId});
    f.sql(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, SetDecisivo, "
                         "SetTerminato, SetStato, SetPuntiCasa, SetPuntiOspite) VALUES (?, 2, 'B', 'B', 0, 0, 0, 0, 0)"),
          {EngineFixture::kGaraId});
    f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 1 WHERE AtletaMatricola = 'M2'"));
    f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaLibero2 = 1 WHERE AtletaMatricola = 'M5'"));
    f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 13 WHERE AtletaMatricola = 'M3'"));
    f.sql(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutNumeroSet, ScoutDataOra, ScoutSquadra, ScoutPuntiCasa, "
                         "ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, "
                         "ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo, ScoutSquadraSxAB) VALUES (?, 1, "
                         "'2026-03-07T18:20:00.000', 'C', 10, 10, 0, 0, 'A', 'SQ', 'TipoPersona=A&Ruolo=6', 0, 'A')"),
          {EngineFixture::kGaraId});
    f.ricarica();
    QCOMPARE(f.engine().state().currentSetNumber, 2);
    // Set 2 already holds 9 at position 2 and 12 at position 6; loading replaces them all.
    QCOMPARE(f.engine().insFormazione("A", 9, 2), QString());
    QCOMPARE(f.engine().insFormazione("A", 12, 6), QString());

    FormazioneDialog* d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A"));
    QApplication::processEvents();
    QVERIFY(d->bottoneCaricaPrec());
    d->bottoneCaricaPrec()->click();
    FormazionePrecDialog* p = nullptr;
    QTRY_VERIFY((p = aperto<FormazionePrecDialog>(f.finestra)));
    QCOMPARE(p->setSelezionato(), 1);
    QVERIFY(p->bottoneSet(1) && !p->bottoneSet(1)->isEnabled() && !p->bottoneSet(2));
    QCOMPARE(p->cella(1)->property("stato").toString(), QStringLiteral("disponibile"));
    QCOMPARE(p->cella(2)->property("stato").toString(), QStringLiteral("non disponibile")); // excluded
    QCOMPARE(p->cella(3)->property("stato").toString(), QStringLiteral("non disponibile")); // now 13
    QCOMPARE(p->cella(5)->property("stato").toString(), QStringLiteral("disponibile"));     // libero now
    QCOMPARE(p->cella(6)->property("stato").toString(), QStringLiteral("non disponibile")); // disqualified
    salva(f.finestra, QStringLiteral("formazione_prec_1280"));
    const qint64 sincro = f.ultimoSincro();
    p->bottoneCarica()->click();
    QCOMPARE(f.righeFormazione("A", 2), (QStringList{"1:1", "4:4", "5:5"}));
    QCOMPARE(f.cose(sincro), QStringList{"InsFormazionePrec"});
    QTRY_VERIFY(!aperto<FormazionePrecDialog>(f.finestra));
    QCOMPARE(f.righeFormazione("A", 1).size(), 6);
    // Disqualified 6 and excluded 2 are not offered in the list either.
    QTRY_VERIFY(!d->maglieElencate().contains(6));
    QVERIFY(!d->maglieElencate().contains(2));
    QVERIFY(d->maglieElencate().contains(13));
    // The changed shirt is dragged and stored under its new number.
    trascina(d->chipAtleta(13), d->tile(3));
    QCOMPARE(f.righeFormazione("A", 2), (QStringList{"1:1", "3:13", "4:4", "5:5"}));
}

void TestSetDialogsFlow::formazionePrecedenteSceltaSet()
{
    QWidget finestra;
    finestra.resize(1280, 800);
    finestra.show();
    FormazionePrecArgs args;
    args.squadraAB = QStringLiteral("B");
    args.numeroSet = 3;
    for (qint64 m : {21, 22})
        args.atleti.append(AtletaConPersona{Atleta{QStringLiteral("M%1").arg(m), m}, QStringLiteral("X"), {}, {}, false});
    Formazione r;
    r.squadraAB = QStringLiteral("B");
    r.setNumero = 1;
    r.posizione = 4;
    r.numeroMaglia = 22;
    args.formazioni.insert(QStringLiteral("B_1"), {r});
    int caricate = 0;
    args.carica = [&caricate](const QMap<int, qint64>& m) {
        caricate += int(m.size());
        return Esito::fatto();
    };
    auto* p = new FormazionePrecDialog(&finestra, args);
    QObject::connect(p, &QDialog::finished, p, &QObject::deleteLater);
    p->open();
    // Sets 1 and 2 offered, set 2 shown first; it has no line-up: grey and nothing to load.
    QVERIFY(p->bottoneSet(1) && p->bottoneSet(2) && !p->bottoneSet(3));
    QCOMPARE(p->setSelezionato(), 2);
    QVERIFY(!p->bottoneSet(2)->isEnabled());
    QCOMPARE(p->cella(4)->property("stato").toString(), QStringLiteral("vuota"));
    QVERIFY(!p->bottoneCarica()->isEnabled());
    p->bottoneSet(1)->click();
    QCOMPARE(p->cella(4)->property("stato").toString(), QStringLiteral("disponibile"));
    QVERIFY(p->bottoneCarica()->isEnabled());
    QPointer<FormazionePrecDialog> guardia(p);
    p->bottoneCarica()->click();
    QCOMPARE(caricate, 1);
    QTRY_VERIFY(!guardia);
}

void TestSetDialogsFlow::regoleIndicatoreEDialogo()
{
    SetDialogsFixture f;
    // Under 17 (born 2009 or later) with 2 always on court, blocking on court; home 1 and 2 born
    // 2010, 3 without a date.
    QVERIFY(f.prepara({{QStringLiteral("GaraDataOra"), QStringLiteral("2025-10-15T18:00:00")}},
                      {{1, QStringLiteral("2010-01-01")}, {2, QStringLiteral("12/05/2010")}, {4, QStringLiteral("2001-01-01")}}));
    f.sql(QStringLiteral("INSERT INTO tblRegolaAtleti (RegolaAtletiRifGara, RegolaAtletiTipoUnder, RegolaAtletiAnno, "
                         "RegolaAtletiSempreInCampo, RegolaAtletiTipoBlocco) VALUES (?, 1, 2009, 2, 2)"),
          {EngineFixture::kGaraId});
    f.ricarica();
    FormazioneDialog* d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A"));
    QApplication::processEvents();
    QVERIFY(d->indicatoreRegole()->isVisible());
    QCOMPARE(d->indicatoreRegole()->property("stato").toString(), QStringLiteral("blocco"));
    // The list shows the birth year and the tag.
    bool tag = false;
    for (QLabel* l : d->rigaAtleta(1)->findChildren<QLabel*>())
        tag = tag || l->text() == QStringLiteral("U17");
    QVERIFY(tag);
    doppioTocco(d->rigaAtleta(1));
    QTRY_VERIFY(d->rigaAtleta(3));
    doppioTocco(d->rigaAtleta(3));
    QTRY_COMPARE(d->indicatoreRegole()->property("stato").toString(), QStringLiteral("blocco"));
    d->indicatoreRegole()->click();
    RegoleDialog* r = nullptr;
    QTRY_VERIFY((r = aperto<RegoleDialog>(f.finestra)));
    QCOMPARE(r->accessibleName(), QStringLiteral("Regole - Volley Lago"));
    QCOMPARE(r->verifica().eta.size(), 1);
    QCOMPARE(r->verifica().eta.first().inCampo, 1);
    QCOMPARE(r->verifica().eta.first().senzaData, 1);
    salva(f.finestra, QStringLiteral("regole_1280"));
    bottone(r, QStringLiteral("CHIUDI"))->click();
    QTRY_VERIFY(!aperto<RegoleDialog>(f.finestra));
    QTRY_VERIFY(d->rigaAtleta(2));
    doppioTocco(d->rigaAtleta(2));
    QTRY_COMPARE(d->indicatoreRegole()->property("stato").toString(), QStringLiteral("ok"));
}

void TestSetDialogsFlow::compatto()
{
    // The compact forms at a low window (looked at through the screenshots).
    SetDialogsFixture f;
    QVERIFY(f.prepara({{QStringLiteral("GaraDataOra"), QStringLiteral("2025-10-15T18:00:00")},
                       {QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("X")},
                       {QStringLiteral("GaraRegoleMistoBloccante"), 0},
                       {QStringLiteral("GaraRegoleMistoInCampoMinF"), 2}},
                      {{1, QStringLiteral("2010-01-01")}}, {{1, QStringLiteral("F")}, {2, QStringLiteral("M")}},
                      QSize(800, 480)));
    FormazioneDialog* d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A"));
    QApplication::processEvents();
    QVERIFY(d->isCompact());
    QVERIFY(!d->titoloElenco()->isVisible());
    QVERIFY(d->indicatoreRegole()->isVisible());
    QCOMPARE(d->indicatoreRegole()->property("stato").toString(), QStringLiteral("avviso"));
    doppioTocco(d->rigaAtleta(1));
    QTRY_VERIFY(d->tile(1)->maglia());
    salva(f.finestra, QStringLiteral("formazione_800"));
    bottone(d, QStringLiteral("TORNA ALLA GARA"))->click();
    QTRY_VERIFY(!aperto<FormazioneDialog>(f.finestra));

    FineSetInfo fine;
    fine.numeroSet = 1;
    fine.puntiCasa = 25;
    fine.puntiOspite = 23;
    fine.squadraSanzionataCO = QStringLiteral("O");
    fireAndForget(showFineSetDialog(&f.finestra, fine, QStringLiteral("A"), QTime(9, 5)));
    FineSetDialog* fs = nullptr;
    QTRY_VERIFY((fs = aperto<FineSetDialog>(f.finestra)));
    QVERIFY(fs->isCompact());
    salva(f.finestra, QStringLiteral("fine_set_800"));
    bottone(fs, QStringLiteral("Conferma"))->click();

    fireAndForget(showAssegnazioneCampoDialog(true, &f.finestra, 5, QStringLiteral("Volley Lago"),
                                              QStringLiteral("Pallavolo Colle")));
    AssegnazioneCampoDialog* ac = nullptr;
    QTRY_VERIFY((ac = aperto<AssegnazioneCampoDialog>(f.finestra)));
    ac->selectLato("A", "SX");
    salva(f.finestra, QStringLiteral("assegnazione_campo_800"));
    ac->bottoneConferma()->click();

    fireAndForget(showInizioSetDialog(&f.finestra, *f.scope));
    InizioSetDialog* is = nullptr;
    QTRY_VERIFY((is = aperto<InizioSetDialog>(f.finestra)));
    salva(f.finestra, QStringLiteral("inizio_set_800"));
    is->findChild<DialogHeader*>()->closeButton()->click();
    QTRY_VERIFY(!aperto<InizioSetDialog>(f.finestra));
}


// The main road through these dialogs, as the live screen drives them: both line-ups entered by
// dragging and by taps, one rotated, set 1 started with the proposed time and ended, set 2's
// line-ups loaded from set 1 and set 2 started at the proposed time after the interval.
void TestSetDialogsFlow::dueSetCompleti()
{
    SetDialogsFixture f;
    QVERIFY(f.prepara());
    FormazioneDialog* d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("A"));
    QApplication::processEvents();
    for (int p = 1; p <= 6; ++p) {
        QVERIFY(d->chipAtleta(p));
        trascina(d->chipAtleta(p), d->tile(p));
        QApplication::processEvents();
    }
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:1", "2:2", "3:3", "4:4", "5:5", "6:6"}));
    bottone(d, QStringLiteral("Ruota DX"))->click();
    QCOMPARE(f.righeFormazione("A", 1), (QStringList{"1:2", "2:3", "3:4", "4:5", "5:6", "6:1"}));
    d->bottoneCambiaSquadra()->click();
    for (int m = 21; m <= 26; ++m) {
        QTRY_VERIFY(d->rigaAtleta(m));
        doppioTocco(d->rigaAtleta(m));
        QApplication::processEvents();
    }
    QCOMPARE(f.righeFormazione("B", 1), (QStringList{"1:21", "2:22", "3:23", "4:24", "5:25", "6:26"}));
    bottone(d, QStringLiteral("TORNA ALLA GARA"))->click();
    QTRY_VERIFY(!aperto<FormazioneDialog>(f.finestra));

    // The first server is the live screen's business; then the set starts at the device's time.
    QCOMPARE(f.engine().setPossessoPalla(QStringLiteral("A")), QString());
    bool finito = false;
    fireAndForget(avviaInizio(&f.finestra, f.scope.get(), &finito));
    InizioSetDialog* is = nullptr;
    QTRY_VERIFY((is = aperto<InizioSetDialog>(f.finestra)));
    is->bottoneConferma()->click();
    QTRY_VERIFY(finito);
    QCOMPARE(f.engine().state().currentSet()->stato, 1);

    // 25-0 for the home team; the set end waits for the scorer.
    for (int i = 0; i < 25; ++i) {
        f.clock->advanceMs(30000);
        QCOMPARE(f.engine().registraPunto(QStringLiteral("C")), QString());
    }
    QVERIFY(f.engine().state().fineSetPending);
    std::optional<std::optional<FineSetAction>> esito;
    fireAndForget(raccogli(showFineSetDialog(&f.finestra, *f.engine().state().fineSetPending, QStringLiteral("A"),
                                             f.clock->now().time()),
                           &esito));
    FineSetDialog* fs = nullptr;
    QTRY_VERIFY((fs = aperto<FineSetDialog>(f.finestra)));
    QCOMPARE(fs->accessibleName(), QStringLiteral("Fine 1° Set"));
    bottone(fs, QStringLiteral("Conferma"))->click();
    QTRY_VERIFY(esito.has_value());
    const auto conferma = std::get<FineSetConferma>(**esito);
    QCOMPARE(conferma.orarioFine, QStringLiteral("18:12"));
    QCOMPARE(f.engine().confermaFineSet(conferma.orarioFine), QString());
    QCOMPARE(f.engine().state().currentSetNumber, 2);

    // Set 2: both line-ups from set 1.
    d = showFormazioneDialog(&f.finestra, *f.scope, QStringLiteral("B"));
    QApplication::processEvents();
    for (int k = 0; k < 2; ++k) {
        d->bottoneCaricaPrec()->click();
        FormazionePrecDialog* p = nullptr;
        QTRY_VERIFY((p = aperto<FormazionePrecDialog>(f.finestra)));
        p->bottoneCarica()->click();
        QTRY_VERIFY(!aperto<FormazionePrecDialog>(f.finestra));
        if (k == 0)
            d->bottoneCambiaSquadra()->click();
    }
    QCOMPARE(f.righeFormazione("A", 2), f.righeFormazione("A", 1));
    QCOMPARE(f.righeFormazione("B", 2), f.righeFormazione("B", 1));
    bottone(d, QStringLiteral("TORNA ALLA GARA"))->click();

    // Set 2 proposed three minutes after set 1's end; the device agrees, so no question.
    f.clock->set(QDateTime(f.clock->now().date(), QTime(18, 15, 40)));
    finito = false;
    fireAndForget(avviaInizio(&f.finestra, f.scope.get(), &finito));
    QTRY_VERIFY((is = aperto<InizioSetDialog>(f.finestra)));
    QCOMPARE(is->accessibleName(), QStringLiteral("Inizio Set 2 (fine set 1 ore 18:12)"));
    QCOMPARE(is->boxOrario()->text(), QStringLiteral("18:15"));
    is->bottoneConferma()->click();
    QTRY_VERIFY(finito);
    QVERIFY(!avviso(f.finestra, QStringLiteral("ATTENZIONE!")));
    QCOMPARE(f.eventi(2).size(), 1);
    QCOMPARE(f.eventi(2).first().azioneTipo, QStringLiteral("SS"));
}

QTEST_MAIN(TestSetDialogsFlow)
#include "test_set_dialogs_flow.moc"
