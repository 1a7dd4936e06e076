// Every text the scorer must read is drawn, legible and whole: the live screen of a match and each
// dialog a match goes through, reached through the real screen and its presenter on a real match
// file, at the desktop size and at the compact one, with real-length team names. Each visible
// button and label with a text is measured on the window's pixels (see leggibilita.h), in the states
// the scorer meets: before and after a choice, enabled and disabled.

#include "leggibilita.h"
#include "partita_schermi.h"

#include "core/theme/app_theme.h"
#include "core/utils/fire_and_forget.h"
#include "features/config/config_screen.h"
#include "features/firme/firma_dialog.h"
#include "features/firme/firme_screen.h"
#include "features/giocatori/importa_distinta_dialog.h"
#include "features/tabellone/tabellone_dialog.h"
#include "widgets/login_dialog.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>

using namespace PartitaSchermi;

class TestLeggibilita : public QObject {
    Q_OBJECT

    // What the scorer sees in one state: its faults, prefixed by the state's name.
    QStringList misura(QWidget* radice, const QString& stato, const QString& nome)
    {
        QApplication::processEvents();
        Leggibilita::foto(radice, nome + QLatin1Char('_') + stato);
        QStringList out;
        for (const QString& d : Leggibilita::difetti(radice))
            out << stato + QStringLiteral(": ") + d;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8());
        AppTheme::apply(*qApp, AppTheme::lightTheme());
    }

    void testiLeggibiliEInteri_data()
    {
        QTest::addColumn<QString>("quale");
        QTest::addColumn<QSize>("dimensione");
        const QList<QPair<const char*, QSize>> dimensioni{{"1280x800", QSize(1280, 800)}, {"900x480", QSize(900, 480)}};
        for (const char* quale : {"campo", "suggerimentoLibero", "sostituzione", "liberoIn", "timeout", "infortunio",
                                  "sanzione", "osservazione", "correzione", "storiaAtleta", "ridesignazione",
                                  "riassuntoSet", "tabellone", "impostazioni", "firme", "firma", "formazione"})
            for (const auto& [nome, dimensione] : dimensioni)
                QTest::addRow("%s@%s", quale, nome) << QString::fromLatin1(quale) << dimensione;
        QTest::addRow("campo@650x480") << QStringLiteral("campo") << QSize(650, 480);
        // A common laptop screen: lower than the desktop size, yet not compact.
        QTest::addRow("osservazione@1366x768") << QStringLiteral("osservazione") << QSize(1366, 768);
    }

    void testiLeggibiliEInteri()
    {
        QFETCH(QString, quale);
        QFETCH(QSize, dimensione);
        const QString nome = QStringLiteral("%1_%2x%3").arg(quale).arg(dimensione.width()).arg(dimensione.height());
        Banco b;
        QVERIFY(b.prepara(dimensione, quale != QLatin1String("storiaAtleta") && quale != QLatin1String("ridesignazione")));
        EngineFixture& f = b.p.f;
        QStringList difetti;
        // Opens what `azione` opens and measures it as it comes up.
        auto apri = [&](const std::function<void()>& azione) -> QDialog* {
            const QList<QDialog*> prima = dialoghiAperti();
            azione();
            QDialog* d = attendiDialogo(prima);
            if (d)
                difetti += misura(d, QStringLiteral("aperto"), nome);
            return d;
        };
        if (quale == QLatin1String("campo")) {
            difetti += misura(b.schermo, QStringLiteral("in gioco"), nome);
            // The footer's last event is drawn by a widget of its own that elides: it must fit.
            Footer* footer = b.schermo->footer();
            for (auto* e : footer->findChildren<EtichettaTroncata*>())
                if (e->isVisible() && QFontMetrics(e->font()).horizontalAdvance(e->text()) > e->width())
                    difetti << QStringLiteral("ultimo evento \"%1\": abbreviato in %2 px").arg(e->text()).arg(e->width());
        } else if (quale == QLatin1String("suggerimentoLibero")) {
            QVERIFY(apri([&] { fireAndForget(b.presenter->suggerimentoLibero(b.schermo, QStringLiteral("C"), QStringLiteral("A"))); }));
        } else if (quale == QLatin1String("sostituzione")) {
            QDialog* d = apri([&] { b.tasto(QStringLiteral("Sostituz"))->click(); });
            QVERIFY(d);
            // The count of substitutions, then the chosen count marked.
            if (QAbstractButton* due = bottoneCheInizia(d, QStringLiteral("2"))) {
                due->click();
                difetti += misura(d, QStringLiteral("scelto 2"), nome);
            }
        } else if (quale == QLatin1String("liberoIn")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("L1"))->click(); }));
        } else if (quale == QLatin1String("timeout")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("Timeout"))->click(); }));
        } else if (quale == QLatin1String("infortunio")) {
            QDialog* d = apri([&] { b.tasto(QStringLiteral("Infortunio"))->click(); });
            QVERIFY(d);
            // The six players on court all in view, without scrolling.
            for (QScrollArea* a : d->findChildren<QScrollArea*>())
                if (a->widget() && a->widget()->objectName() == QLatin1String("listaGiocatori")
                    && a->verticalScrollBar()->maximum() > 0)
                    difetti << QStringLiteral("giocatori in campo: %1 px da scorrere").arg(a->verticalScrollBar()->maximum());
        } else if (quale == QLatin1String("sanzione")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("Sanzione"))->click(); }));
        } else if (quale == QLatin1String("osservazione")) {
            QDialog* d = apri([&] { b.tasto(QStringLiteral("Osservazione"))->click(); });
            QVERIFY(d);
            // The form may scroll on a low window; its buttons stay in view.
            for (const QString& testo : {QStringLiteral("SALVA OSSERVAZIONE"), QStringLiteral("Chiudi")}) {
                QAbstractButton* bottone = bottoneCheInizia(d, testo);
                if (!bottone || bottone->visibleRegion() != QRegion(bottone->rect()))
                    difetti << QStringLiteral("\"%1\": fuori vista").arg(testo);
            }
        } else if (quale == QLatin1String("formazione")) {
            // The line-up in play: every tile filled, white names on the green.
            QVERIFY(apri([&] { b.presenter->showFormazioneDialog(b.schermo, QStringLiteral("A")); }));
        } else if (quale == QLatin1String("correzione")) {
            QVERIFY(apri([&] { QTest::mouseClick(b.schermo->centro()->punteggio(), Qt::LeftButton); }));
        } else if (quale == QLatin1String("storiaAtleta") || quale == QLatin1String("ridesignazione")) {
            QDialog* d = apri([&] { fireAndForget(b.presenter->showStoriaAtletaDialog(b.schermo, 1, QStringLiteral("A"))); });
            QVERIFY(d);
            if (quale == QLatin1String("ridesignazione")) {
                QAbstractButton* modifica = bottoneCheInizia(d, QStringLiteral("MODIFICA"));
                QVERIFY(modifica);
                modifica->click();
                QTest::qWait(50);
                difetti = misura(d, QStringLiteral("modifica formazione"), nome);
            }
        } else if (quale == QLatin1String("riassuntoSet")) {
            QVERIFY(apri([&] { fireAndForget(b.schermo->_apriRiassuntoSet()); }));
        } else if (quale == QLatin1String("tabellone")) {
            QDialog* d = apri([&] { showTabelloneDialog(b.schermo); });
            QVERIFY(d);
            if (QAbstractButton* opposto = bottoneCheInizia(d, QStringLiteral("Lato opposto"))) {
                opposto->click();
                QTest::qWait(30);
                difetti += misura(dialogAperto(), QStringLiteral("lato opposto"), nome);
            }
        } else if (quale == QLatin1String("impostazioni")) {
            AltroSchermo a;
            auto* s = a.mostra<ConfigScreen>(*f.scope, dimensione);
            difetti += misura(s, QStringLiteral("aperto"), nome);
            if (auto* bordo = s->findChild<QAbstractButton*>(QStringLiteral("sessoBordo"))) {
                bordo->click();
                difetti += misura(s, QStringLiteral("bordo scelto"), nome);
            }
        } else if (quale == QLatin1String("firme") || quale == QLatin1String("firma")) {
            f.sql(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 0, GaraSquadraCasaFirmaCapitano = NULL WHERE GaraId = ?"),
                  {EngineFixture::kGaraId});
            f.rendiCorrente();
            AltroSchermo a;
            auto* s = a.mostra<FirmeScreen>(*f.scope, dimensione);
            if (quale == QLatin1String("firme")) {
                difetti += misura(s, QStringLiteral("aperto"), nome);
                // A team's name, in a column heading or on a signed tile, reads whole: shrunk, then
                // on two lines, never cut.
                for (QLabel* l : s->findChildren<QLabel*>())
                    if (l->isVisible() && (l->toolTip().contains(kCasa) || l->toolTip().contains(kOspite))
                        && l->text() != l->toolTip())
                        difetti << QStringLiteral("\"%1\": abbreviato in \"%2\"").arg(l->toolTip(), l->text());
            }
            else
                QVERIFY(apri([&] { fireAndForget(showFirmaDialog(*f.scope, s, QStringLiteral("Firma capitano"),
                                                                 QStringLiteral("SquadraCasaFirmaCapitano"), std::nullopt)); }));
            chiudiTutto();
        }
        chiudiTutto();
        QVERIFY2(difetti.isEmpty(), qPrintable(QLatin1Char('\n') + difetti.join(QLatin1Char('\n'))));
    }

    // The application's screens around a match, through the router and the shell: the home
    // screen and the account dialog over it, the match list, the setup, the athletes, the
    // officials, the login over the home screen, the utility screen with the queue open and the
    // final result.
    void schermiLeggibiliEInteri_data()
    {
        QTest::addColumn<QString>("dove");
        QTest::addColumn<int>("fase");
        QTest::addColumn<bool>("accesso");
        QTest::addColumn<QSize>("dimensione");
        QTest::addColumn<QString>("dialogo");
        using F = SchermoApp::Fase;
        const struct {
            const char* nome;
            const char* dove;
            F fase;
            bool accesso;
            const char* dialogo = "";
        } schermi[] = {{"home", "/", F::inGioco, true},
                       {"profilo", "/", F::inGioco, true, "profilo"},
                       {"gare", "/gare", F::inGioco, true},
                       {"impostaGara", "/imposta-gara/4242", F::nonIniziata, true},
                       {"giocatori", "/giocatori", F::inGioco, true},
                       {"tesserati", "/tesserati", F::inGioco, true},
                       {"login", "/", F::inGioco, false},
                       {"utility", "/utility?sincro=1", F::inGioco, true},
                       {"risultato", "/risultato/4242", F::finita, true}};
        for (const auto& x : schermi)
            for (const QSize d : {QSize(1280, 800), QSize(900, 480)})
                QTest::addRow("%s@%dx%d", x.nome, d.width(), d.height())
                    << QString::fromLatin1(x.dove) << int(x.fase) << x.accesso << d << QString::fromLatin1(x.dialogo);
    }

    void schermiLeggibiliEInteri()
    {
        QFETCH(QString, dove);
        QFETCH(int, fase);
        QFETCH(bool, accesso);
        QFETCH(QSize, dimensione);
        QFETCH(QString, dialogo);
        SchermoApp a;
        QVERIFY(a.prepara(SchermoApp::Fase(fase)));
        QWidget* pagina = a.vai(dimensione, dove, accesso);
        QVERIFY(pagina);
        QTest::qWait(200);
        const QString nome = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('@'), QLatin1Char('_'));
        // The login form lies over a dimmed page: the form is what there is to read.
        QWidget* radice = &a.finestra;
        if (!accesso) {
            radice = a.p.f.scope->get<AppRouter>().shell()->loginDialog();
            QVERIFY(radice);
        }
        if (dialogo == QLatin1String("profilo")) {
            radice = a.apriProfilo();
            QVERIFY(radice);
        }
        const QStringList difetti = misura(radice, QStringLiteral("aperto"), nome);
        QVERIFY2(difetti.isEmpty(), qPrintable(QLatin1Char('\n') + difetti.join(QLatin1Char('\n'))));
    }

    // No accessible name carries an icon's glyph: a screen reader would spell out a private-use
    // code. One walk of the window's accessibility tree per screen, the way an assistive client
    // or an automation sees it.
    void nomiSenzaGlifi_data()
    {
        QTest::addColumn<QString>("dove");
        QTest::addColumn<int>("fase");
        QTest::addColumn<bool>("accesso");
        QTest::addColumn<QString>("dialogo");
        using F = SchermoApp::Fase;
        QTest::newRow("home") << "/" << int(F::inGioco) << true << QString();
        QTest::newRow("gare") << "/gare" << int(F::inGioco) << true << QString();
        QTest::newRow("impostaGara") << "/imposta-gara/4242" << int(F::nonIniziata) << true << QString();
        QTest::newRow("giocatori") << "/giocatori" << int(F::inGioco) << true << QString();
        QTest::newRow("importaDistinta") << "/giocatori" << int(F::inGioco) << true << QStringLiteral("importaDistinta");
        QTest::newRow("tesserati") << "/tesserati" << int(F::inGioco) << true << QString();
        QTest::newRow("login") << "/" << int(F::inGioco) << false << QString();
        QTest::newRow("utility") << "/utility" << int(F::inGioco) << true << QString();
        QTest::newRow("utility, coda") << "/utility?sincro=1" << int(F::inGioco) << true << QString();
        QTest::newRow("risultato") << "/risultato/4242" << int(F::finita) << true << QString();
        QTest::newRow("profilo") << "/" << int(F::inGioco) << true << QStringLiteral("profilo");
    }

    void nomiSenzaGlifi()
    {
        QFETCH(QString, dove);
        QFETCH(int, fase);
        QFETCH(bool, accesso);
        QFETCH(QString, dialogo);
        SchermoApp a;
        QVERIFY(a.prepara(SchermoApp::Fase(fase)));
        QWidget* pagina = a.vai(QSize(1280, 800), dove, accesso);
        QVERIFY(pagina);
        QTest::qWait(200);
        EngineFixture& f = a.p.f;
        QWidget* radice = &a.finestra;
        if (dialogo == QLatin1String("importaDistinta")) {
            // The comparison of a read roster with the scoresheet: rows in each of its states.
            DistintaDati dati;
            dati.nomeSocieta = kCasa;
            dati.giocatori = {{QStringLiteral("4"), QStringLiteral("NERI PAOLO"), std::nullopt, QStringLiteral("05/05/1995"), QStringLiteral("M4")},
                              {QStringLiteral("18"), QStringLiteral("NUOVO GIOCATORE"), QStringLiteral("L"), QStringLiteral("10/10/2005"),
                               QStringLiteral("400001")}};
            auto* d = new ImportaDistintaDialog(*f.scope, ImportaDistintaArgs::daStato(*f.scope, f.gara(), true),
                                                QStringLiteral("distinta.pdf"), dati, &a.finestra);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            radice = d;
        } else if (dialogo == QLatin1String("profilo")) {
            QVERIFY(a.apriProfilo());
        }
        const QStringList glifi = nomiConGlifi(QAccessible::queryAccessibleInterface(radice));
        chiudiTutto();
        QVERIFY2(glifi.isEmpty(), qPrintable(QLatin1Char('\n') + glifi.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLeggibilita)
#include "test_leggibilita.moc"
