// A scorer with a keyboard, and the automation that drives the window: a focused button does what
// it says (Enter on a dialog's "Chiudi" closes it and never presses the dialog's confirming
// button; so does Escape there), and a choice made by a key or by an accessibility action stores
// the same as a click.

#include "leggibilita.h"
#include "partita_schermi.h"
#include "scelta_per_via.h"

#include "core/theme/app_theme.h"
#include "core/utils/fire_and_forget.h"
#include "features/config/config_screen.h"
#include "features/firme/firma_dialog.h"
#include "features/firme/firme_screen.h"
#include "features/giocatori/atleta_dialog.h"
#include "features/giocatori/giocatori_screen.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/tabellone/tabellone_dialog.h"
#include "providers/tabellone_provider/tabellone_provider.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLineEdit>
#include <QTimeEdit>
#include <QtTest>

using namespace PartitaSchermi;

namespace {

// The control the key goes to: the header's close control, a button by its text, or the dialog.
QWidget* bersaglio(QDialog* d, const QString& quale)
{
    if (quale.isEmpty())
        return d;
    if (quale == QLatin1String("chiudi")) {
        for (auto* b : d->findChildren<QAbstractButton*>(QStringLiteral("dialogHeaderClose")))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    return bottoneCheInizia(d, quale);
}

// Opens a dialog of a match as the scorer opens it (the signature one over the signatures screen,
// kept in `firme`) and returns it once it is up.
QDialog* apriDialogo(Banco& b, const QString& dialogo, std::unique_ptr<AltroSchermo>& firme)
{
    EngineFixture& f = b.p.f;
    const QList<QDialog*> prima = dialoghiAperti();
    if (dialogo == QLatin1String("firma")) {
        f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaCapitano = NULL WHERE GaraId = ?"),
              {EngineFixture::kGaraId});
        f.rendiCorrente();
        firme = std::make_unique<AltroSchermo>();
        auto* s = firme->mostra<FirmeScreen>(*f.scope, QSize(1366, 768));
        fireAndForget(showFirmaDialog(*f.scope, s, QStringLiteral("Firma capitano"),
                                      QStringLiteral("SquadraCasaFirmaCapitano"), std::nullopt));
    } else if (dialogo == QLatin1String("suggerimentoLibero")) {
        fireAndForget(b.presenter->suggerimentoLibero(b.schermo, QStringLiteral("C"), QStringLiteral("A")));
    } else if (dialogo == QLatin1String("correzione")) {
        QTest::mouseClick(b.schermo->centro()->punteggio(), Qt::LeftButton);
    } else if (dialogo == QLatin1String("fineSet")) {
        // The set's last point, as the engine records it: the screen asks for the set end.
        b.p.punti(QString(25, QLatin1Char('C')));
    } else if (dialogo == QLatin1String("riassuntoSet")) {
        fireAndForget(b.schermo->_apriRiassuntoSet());
    } else {
        // The side panel's button of that name.
        const QHash<QString, QString> tasti{{QStringLiteral("sostituzione"), QStringLiteral("Sostituz")},
                                            {QStringLiteral("timeout"), QStringLiteral("Timeout")},
                                            {QStringLiteral("sanzione"), QStringLiteral("Sanzione")},
                                            {QStringLiteral("infortunio"), QStringLiteral("Infortunio")},
                                            {QStringLiteral("osservazione"), QStringLiteral("Osservazione")}};
        QAbstractButton* t = b.tasto(tasti.value(dialogo));
        if (!t)
            return nullptr;
        t->click();
    }
    return attendiDialogo(prima);
}

} // namespace

class TestTastiera : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8());
        AppTheme::apply(*qApp, AppTheme::lightTheme());
    }

    // Each dialog kind closes by the key on the focused control, and records nothing.
    void tastoSulBottoneAFuoco_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("controllo");
        QTest::addColumn<int>("tasto");
        QTest::newRow("firma, Invio su Chiudi") << "firma" << "chiudi" << int(Qt::Key_Return);
        QTest::newRow("firma, Spazio su Chiudi") << "firma" << "chiudi" << int(Qt::Key_Space);
        QTest::newRow("firma, Esc su Chiudi") << "firma" << "chiudi" << int(Qt::Key_Escape);
        QTest::newRow("firma, Invio su Annulla") << "firma" << "Annulla" << int(Qt::Key_Return);
        QTest::newRow("timeout, Invio su Chiudi") << "timeout" << "chiudi" << int(Qt::Key_Return);
        QTest::newRow("timeout, Invio su Annulla") << "timeout" << "Annulla" << int(Qt::Key_Enter);
        QTest::newRow("timeout, Esc su Chiudi") << "timeout" << "chiudi" << int(Qt::Key_Escape);
        QTest::newRow("correzione, Invio su Chiudi") << "correzione" << "chiudi" << int(Qt::Key_Return);
        QTest::newRow("correzione, Invio su Annulla") << "correzione" << "Annulla" << int(Qt::Key_Return);
        QTest::newRow("correzione, Esc su Chiudi") << "correzione" << "chiudi" << int(Qt::Key_Escape);
        QTest::newRow("sostituzione, Invio su Chiudi") << "sostituzione" << "chiudi" << int(Qt::Key_Return);
        QTest::newRow("sostituzione, Esc su Chiudi") << "sostituzione" << "chiudi" << int(Qt::Key_Escape);
    }

    void tastoSulBottoneAFuoco()
    {
        QFETCH(QString, dialogo);
        QFETCH(QString, controllo);
        QFETCH(int, tasto);
        Banco b;
        QVERIFY(b.prepara(QSize(1366, 768), true));
        EngineFixture& f = b.p.f;
        const int eventi = b.p.eventi().size();
        std::unique_ptr<AltroSchermo> firme;
        QDialog* d = apriDialogo(b, dialogo, firme);
        QVERIFY(d);
        QWidget* w = bersaglio(d, controllo);
        QVERIFY2(w, qPrintable(controllo));
        w->setFocus();
        QTest::keyClick(w, Qt::Key(tasto));
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 2000);
        QTest::qWait(50);
        // Closing records nothing: no event, no signature, the score as it was.
        QCOMPARE(b.p.eventi().size(), eventi);
        QVERIFY(!f.gara().squadraCasaFirmaCapitano || dialogo != QLatin1String("firma"));
        QVERIFY(dialoghiAperti().isEmpty());
    }

    // Enter in a one-line field of a dialog drawn inside the window presses the dialog's default
    // button, also after its default button had the focus: the time typed into the time picker is
    // taken, the score correction with a reason of its own is confirmed.
    void invioNelCampoPremeIlPredefinito_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::newRow("orario") << "orario";
        QTest::newRow("correzione, motivazione libera") << "correzione";
    }

    void invioNelCampoPremeIlPredefinito()
    {
        QFETCH(QString, dialogo);
        Banco b;
        QVERIFY(b.prepara(QSize(1366, 768), dialogo == QLatin1String("correzione")));
        if (dialogo == QLatin1String("orario")) {
            const QList<QDialog*> prima = dialoghiAperti();
            std::optional<std::optional<QTime>> scelto;
            fireAndForget(Rally::raccogli(SetDialogs::scegliOrario(b.schermo, QTime(10, 0), QStringLiteral("Orario di fine")),
                                          &scelto));
            QDialog* d = attendiDialogo(prima);
            QVERIFY(d);
            auto* campo = d->findChild<QTimeEdit*>(QStringLiteral("orarioPicker"));
            QVERIFY(campo);
            // The focus passes over "OK" first, as a scorer's Tab would.
            bottoneCheInizia(d, QStringLiteral("OK"))->setFocus();
            campo->setFocus();
            QTest::keyClicks(campo, QStringLiteral("1142"));
            QTest::keyClick(campo, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(scelto.has_value(), 2000);
            QCOMPARE(*scelto, std::optional<QTime>(QTime(11, 42)));
            return;
        }
        const int eventi = b.p.eventi().size();
        std::unique_ptr<AltroSchermo> firme;
        QDialog* d = apriDialogo(b, dialogo, firme);
        QVERIFY(d);
        // One point taken from a side that has some.
        QAbstractButton* meno = bottoneCheInizia(d, QStringLiteral("Meno sinistra"));
        if (!meno || !meno->isEnabled())
            meno = bottoneCheInizia(d, QStringLiteral("Meno destra"));
        QVERIFY(meno && meno->isEnabled());
        meno->click();
        auto* motivo = d->findChild<QComboBox*>(QStringLiteral("motivazione"));
        QVERIFY(motivo);
        motivo->setCurrentIndex(motivo->findData(QStringLiteral("Altro")));
        auto* campo = d->findChild<QLineEdit*>(QStringLiteral("motivazioneAltro"));
        QVERIFY(campo && campo->isVisible());
        campo->setFocus();
        QTest::keyClicks(campo, QStringLiteral("Errore del segnapunti"));
        QTest::keyClick(campo, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 2000);
        QTRY_VERIFY(b.p.eventi().size() > eventi);
    }

    // Each dialog of a match opens with the keyboard focus on a sensible control, so that Enter
    // does what the dialog proposes: the libero suggested goes in, the time-out is taken, the set
    // summary closes.
    void fuocoAllApertura_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("fuoco");
        QTest::addColumn<QString>("invio");
        QTest::newRow("suggerimento libero") << "suggerimentoLibero" << "Conferma" << "evento";
        QTest::newRow("sostituzione") << "sostituzione" << "Continua" << "";
        QTest::newRow("timeout") << "timeout" << "Conferma" << "evento";
        QTest::newRow("sanzione") << "sanzione" << "RigaPersonaWidget" << "";
        QTest::newRow("infortunio") << "infortunio" << "descrizioneInfortunio" << "";
        QTest::newRow("correzione") << "correzione" << "motivazione" << "";
        QTest::newRow("osservazione") << "osservazione" << "testoOsservazione" << "";
        QTest::newRow("riassunto set") << "riassuntoSet" << "Chiudi" << "chiuso";
        QTest::newRow("fine set") << "fineSet" << "Conferma" << "evento";
        QTest::newRow("firma") << "firma" << "Conferma" << "";
    }

    void fuocoAllApertura()
    {
        QFETCH(QString, dialogo);
        QFETCH(QString, fuoco);
        QFETCH(QString, invio);
        Banco b;
        QVERIFY(b.prepara(QSize(1366, 768), true));
        const int eventi = b.p.eventi().size();
        std::unique_ptr<AltroSchermo> firme;
        QDialog* d = apriDialogo(b, dialogo, firme);
        QVERIFY(d);
        QWidget* w = QApplication::focusWidget();
        const auto* bottone = qobject_cast<QAbstractButton*>(w);
        QVERIFY2(w && d->isAncestorOf(w)
                     && (w->objectName() == fuoco || QString::fromLatin1(w->metaObject()->className()) == fuoco
                         || (bottone && bottone->text().startsWith(fuoco))),
                 qPrintable(w ? QStringLiteral("%1#%2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                                   w->objectName(), bottone ? bottone->text() : QString())
                              : QStringLiteral("nessun fuoco")));
        if (invio.isEmpty()) {
            chiudiTutto();
            return;
        }
        QTest::keyClick(w, Qt::Key_Return);
        if (invio == QLatin1String("evento"))
            QTRY_VERIFY_WITH_TIMEOUT(b.p.eventi().size() > eventi, 2000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!d->isVisible(), 2000);
        chiudiTutto();
    }

    // After a dialog closes: the control that opened it has the focus again, and the window is
    // not left named after the dialog. A score of 0 is named too.
    void dopoLaChiusura()
    {
        Banco b;
        QVERIFY(b.prepara(QSize(1366, 768), false));
        QApplication::setActiveWindow(&b.p.finestra);
        QVERIFY(QTest::qWaitForWindowActive(&b.p.finestra));
        const QString nomeFinestra = b.p.finestra.accessibleName();
        QCOMPARE(b.schermo->centro()->punteggio()->boxSx()->accessibleName(), QStringLiteral("0"));
        QAbstractButton* tasto = b.tasto(QStringLiteral("Timeout"));
        tasto->setFocusPolicy(Qt::StrongFocus);
        tasto->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), tasto);
        const QList<QDialog*> prima = dialoghiAperti();
        QTest::keyClick(tasto, Qt::Key_Space);
        QDialog* d = attendiDialogo(prima);
        QVERIFY(d);
        QVERIFY(!d->accessibleName().isEmpty());
        QAbstractButton* chiudi = nullptr;
        for (auto* c : d->findChildren<QAbstractButton*>(QStringLiteral("dialogHeaderClose")))
            chiudi = c->isVisible() ? c : chiudi;
        QVERIFY(chiudi);
        chiudi->setFocus();
        QTest::keyClick(chiudi, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(b.p.finestra.accessibleName(), nomeFinestra);
        QTRY_COMPARE(QApplication::focusWidget(), tasto);
    }

    // A segmented choice made by a click, by Space on the focused segment or by the accessibility
    // toggle action stores the same setting.
    void sceltaUgualePerOgniVia_data()
    {
        QTest::addColumn<QString>("dove");
        QTest::addColumn<QString>("via");
        for (const char* dove : {"impostazioni", "tabellone"})
            for (const QString& via : vieDiScelta())
                QTest::addRow("%s, %s", dove, qPrintable(via)) << QString::fromLatin1(dove) << via;
    }

    void sceltaUgualePerOgniVia()
    {
        QFETCH(QString, dove);
        QFETCH(QString, via);
        Banco b;
        QVERIFY(b.prepara(QSize(1366, 768), false));
        EngineFixture& f = b.p.f;
        AltroSchermo a;
        QAbstractButton* segmento = nullptr;
        if (dove == QLatin1String("impostazioni")) {
            auto* s = a.mostra<ConfigScreen>(*f.scope, QSize(1366, 768));
            segmento = s->findChild<QAbstractButton*>(QStringLiteral("sessoBordo"));
        } else {
            const QList<QDialog*> prima = dialoghiAperti();
            showTabelloneDialog(b.schermo);
            QDialog* d = attendiDialogo(prima);
            QVERIFY(d);
            segmento = bottoneCheInizia(d, QStringLiteral("Lato opposto"));
        }
        QVERIFY(segmento);
        QVERIFY(!segmento->isChecked());
        QVERIFY(scegliPer(segmento, via));
        QTRY_VERIFY(segmento->isChecked());
        if (dove == QLatin1String("impostazioni"))
            QCOMPARE(ConfigHelpers::getString(f.scope->get<ConfigNotifier>().state().vars(),
                                              QStringLiteral("IndicazioneSessoMisto")),
                     QStringLiteral("bordo"));
        else
            QCOMPARE(int(f.scope->get<TabelloneNotifier>().state().posizione), int(PosizioneSquadre::latoOpposto));
        chiudiTutto();
    }

    // The athlete dialog's chips, reached through the athletes screen on the match's file (a mixed
    // test match, where the sex of an athlete on the scoresheet can be changed): a chip toggled by a
    // click, by Space on the focused chip or by the accessibility toggle action stores the same once
    // the athlete is saved.
    void chipAtletaUgualePerOgniVia_data()
    {
        QTest::addColumn<QString>("matricola");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("lettura");
        QTest::addColumn<QString>("atteso");
        const struct {
            const char* nome;
            const char* matricola;
            const char* chip;
            const char* lettura;
            const char* atteso;
        } casi[] = {
            {"capitano", "M7", "C", "SELECT AtletaCapitano FROM tblAtleta WHERE AtletaMatricola = 'M7' AND AtletaCasa = 1", "1"},
            {"libero tolto", "M10", "L1", "SELECT AtletaLibero1 FROM tblAtleta WHERE AtletaMatricola = 'M10' AND AtletaCasa = 1", "0"},
            {"sesso", "M7", "Sesso M", "SELECT PersonaSesso FROM tblPersona WHERE PersonaMatricola = 'M7'", "M"},
        };
        for (const auto& c : casi)
            for (const QString& via : vieDiScelta())
                QTest::addRow("%s, %s", c.nome, qPrintable(via)) << QString::fromLatin1(c.matricola) << QString::fromLatin1(c.chip)
                                                                << via << QString::fromLatin1(c.lettura)
                                                                << QString::fromLatin1(c.atteso);
    }

    void chipAtletaUgualePerOgniVia()
    {
        QFETCH(QString, matricola);
        QFETCH(QString, chip);
        QFETCH(QString, via);
        QFETCH(QString, lettura);
        QFETCH(QString, atteso);
        SchermoApp a;
        QVERIFY(a.prepara(SchermoApp::Fase::nonIniziata, {{QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("X")}}));
        auto* s = qobject_cast<GiocatoriScreen*>(a.vai(QSize(1366, 768), QStringLiteral("/giocatori")));
        QVERIFY(s);
        QWidget* riga = nullptr;
        QTRY_VERIFY((riga = s->findChild<QWidget*>(QStringLiteral("aReferto_") + matricola)));
        Rally::tocca(riga);
        QTRY_VERIFY(s->dialogAperto());
        AtletaDialog* d = s->dialogAperto();
        QAbstractButton* bottone = nullptr;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->accessibleName() == chip)
                bottone = b;
        QVERIFY(bottone);
        const bool prima = bottone->isChecked();
        QVERIFY(scegliPer(bottone, via));
        QCOMPARE(bottone->isChecked(), !prima);
        bottoneCheInizia(d, QStringLiteral("Salva"))->click();
        QTRY_VERIFY(!s->dialogAperto());
        QTRY_COMPARE(a.p.f.righe(lettura).value(0).values().value(0).toString(), atteso);
    }

    // The small dialogs that a tap outside closes (the account dialog from the top bar, the
    // athletes' rules) are part of the window: an assistive client or an automation that walks the
    // window's accessibility tree finds the dialog and each of its controls by name, and closes it
    // through the same tree.
    void dialoghiNellAlberoDellaFinestra_data()
    {
        QTest::addColumn<QString>("dove");
        QTest::addColumn<QString>("bottone");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QStringList>("controlli");
        QTest::newRow("profilo") << "/" << "topBarAccount" << "Profilo Utente"
                                 << QStringList{"Chiudi", "Utente: segnapunti", "Descrizione: Mario Rossi",
                                                "Cambia Piattaforma", "Logout"};
        QTest::newRow("regole") << "/giocatori" << "regole" << "Regole Giocatori"
                                << QStringList{"Regole Giocatori, in regola", "Chiudi"};
    }

    void dialoghiNellAlberoDellaFinestra()
    {
        QFETCH(QString, dove);
        QFETCH(QString, bottone);
        QFETCH(QString, titolo);
        QFETCH(QStringList, controlli);
        SchermoApp a;
        QVERIFY(a.prepara(SchermoApp::Fase::inGioco));
        QVERIFY(a.vai(QSize(1366, 768), dove));
        QAbstractButton* apre = nullptr;
        QTRY_VERIFY((apre = a.finestra.findChild<QAbstractButton*>(bottone)));
        QAccessibleInterface* finestra = QAccessible::queryAccessibleInterface(&a.finestra);
        QVERIFY(!trovaAccessibile(finestra, titolo, QAccessible::Dialog));
        apre->click();
        QTRY_VERIFY(trovaAccessibile(finestra, titolo, QAccessible::Dialog));
        Leggibilita::foto(&a.finestra, QStringLiteral("albero_") + QString::fromLatin1(QTest::currentDataTag()));
        QAccessibleInterface* dialogo = trovaAccessibile(finestra, titolo, QAccessible::Dialog);
        for (const QString& nome : controlli)
            QVERIFY2(trovaAccessibile(dialogo, nome), qPrintable(nome));
        QAccessibleInterface* chiudi = trovaAccessibile(dialogo, QStringLiteral("Chiudi"));
        QVERIFY(chiudi->actionInterface());
        chiudi->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!trovaAccessibile(finestra, titolo, QAccessible::Dialog));
    }
};

QTEST_MAIN(TestTastiera)
#include "test_tastiera.moc"
