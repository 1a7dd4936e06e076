// Every dialog of the application is known by a name (its title) to screen readers and to tests
// that find controls through the accessibility tree: each dialog class built and shown here must
// come up with a non-empty accessible name, in Italian, that matches what it shows as its title.
// Qt's own dialogs (message boxes, pickers) get theirs from the theme's filter.

#include "../rosters/giocatori_fixture.h"
#include "core/theme/app_theme.h"
#include "features/auth/overlay_dialog.h"
#include "features/gare/import_gare_dialog.h"
#include "features/giocatori/atleta_dialog.h"
#include "features/giocatori/importa_distinta_dialog.h"
#include "features/imposta_gara/impostazioni_campionato_dialog.h"
#include "features/imposta_gara/selezione_arbitro_dialog.h"
#include "features/imposta_gara/sorteggio_squadre_dialog.h"
#include "features/referee/dialogs/fine_set_dialog.h"
#include "features/referee/dialogs/inizio_set_dialog.h"
#include "features/referee/dialogs/regole_dialog.h"
#include "features/tabellone/tabellone_dialog.h"
#include "features/tesserati/tesserato_dialog.h"
#include "widgets/dialog_header.h"
#include "widgets/login_guard.h"

#include <QColorDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

#include <functional>

namespace {

// The title the dialog shows: its window title, else its frame's heading.
QString titoloMostrato(QDialog* d)
{
    if (!d->windowTitle().isEmpty())
        return d->windowTitle();
    // findChild searches all descendants, so the header is found however deep the dialog's layout
    // puts it.
    if (auto* h = d->findChild<DialogHeader*>())
        return h->options().title;
    if (auto* l = d->findChild<QLabel*>(QStringLiteral("overlayTitle")))
        return l->text();
    // An empty title cannot pass: the test first requires a non-empty accessible name and then
    // compares the two.
    return {};
}

} // namespace

class TestDialogNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyDialogIsNamed_data()
    {
        QTest::addColumn<QString>("quale");
        // Each name here needs its own branch in everyDialogIsNamed. One without a branch leaves
        // the pointer null and fails at QVERIFY(d), so a forgotten dialog does not pass unnoticed.
        for (const char* n : {"conferma", "richiediLogin", "atletaSubJudice", "atletaDisponibile", "datiMancanti",
                              "tesserato", "selezioneArbitro", "sorteggio", "impostazioniCampionato", "avvisoLogout",
                              "tabellone", "inizioSet", "fineSet", "regole"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }

    void everyDialogIsNamed()
    {
        QFETCH(QString, quale);
        // The fixture and the parent window are new for each row, so no dialog sees what an
        // earlier one left.
        GiocatoriFixture f;
        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        const Gara g = f.gara();
        // A QPointer becomes null when its object is deleted. If a dialog deletes itself on
        // reject(), the delete at the end then acts on null, which does nothing.
        QPointer<QDialog> d;
        if (quale == QLatin1String("conferma")) {
            d = OverlayDialog::confirm(&finestra, QStringLiteral("Elimina combinazione"), QStringLiteral("Sicuro?"),
                                       QStringLiteral("No"), QStringLiteral("Sì"), [] {});
        } else if (quale == QLatin1String("richiediLogin")) {
            d = richiediLogin(&finestra, *f.ts);
        } else if (quale.startsWith(QLatin1String("atleta"))) {
            // Both rows starting with "atleta" come here. They differ only in personaDisponibile:
            // an empty Persona for atletaDisponibile, no value for atletaSubJudice.
            AtletaDialogArgs a;
            a.gara = g;
            if (quale == QLatin1String("atletaDisponibile"))
                a.personaDisponibile = Persona{};
            d = new AtletaDialog(a, &finestra);
        } else if (quale == QLatin1String("datiMancanti")) {
            d = new DatiMancantiDialog(QStringLiteral("ROSSI MARIO"), QStringLiteral("H1"), std::nullopt, true, true, false,
                                       &finestra);
        } else if (quale == QLatin1String("tesserato")) {
            TesseratoDialogArgs a;
            a.ruolo = QStringLiteral("A");
            a.gara = g;
            d = new TesseratoDialog(a, &finestra);
        } else if (quale == QLatin1String("selezioneArbitro")) {
            d = new SelezioneArbitroDialog(*f.ts, QStringLiteral("1A"), QStringLiteral("Primo Arbitro"), &finestra);
        } else if (quale == QLatin1String("sorteggio")) {
            d = new SorteggioSquadreDialog(*f.ts, g, &finestra);
        } else if (quale == QLatin1String("impostazioniCampionato")) {
            d = new ImpostazioniCampionatoDialog(*f.ts, g, true, &finestra);
        } else if (quale == QLatin1String("avvisoLogout")) {
            d = new AvvisoLogoutDialog(QStringLiteral("Sessione scaduta"), &finestra);
        } else if (quale == QLatin1String("tabellone")) {
            d = new TabelloneDialog(*f.ts, &finestra);
        } else if (quale == QLatin1String("inizioSet")) {
            d = new InizioSetDialog(&finestra, InizioSetProposta{}, QTime(18, 0));
        } else if (quale == QLatin1String("fineSet")) {
            d = new FineSetDialog(&finestra, FineSetInfo{}, QStringLiteral("A"), QTime(18, 30));
        } else if (quale == QLatin1String("regole")) {
            d = new RegoleDialog(&finestra, QStringLiteral("Regole in campo"), {});
        }
        QVERIFY(d);
        // open() shows the dialog and returns at once, where exec() would wait for a user. The
        // name is read while the dialog is on screen, so one set only at showing counts as well.
        d->open();
        QVERIFY(!d->accessibleName().isEmpty());
        QCOMPARE(d->accessibleName(), titoloMostrato(d));
        d->reject();
        delete d.data();
    }

    // Qt's own dialogs and any dialog built without a name: named after their title when shown.
    void qtDialogsNamedByTheTheme()
    {
        AppTheme::nominaDialoghi(*qApp);
        // The number of the application's children is taken after the first call. If the second
        // call installed another filter object under the application, the count would grow.
        const qsizetype figli = qApp->children().size();
        AppTheme::nominaDialoghi(*qApp); // installed once
        QCOMPARE(qApp->children().size(), figli);
        QWidget finestra;
        finestra.show();
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), QStringLiteral("Testo"),
                                    QMessageBox::Ok, &finestra);
        // The name is given at showing, not at construction, so the check has to come after
        // open().
        box->open();
        QCOMPARE(box->accessibleName(), QStringLiteral("Attenzione"));
        auto* colori = new QColorDialog(&finestra);
        // A native colour dialog belongs to the system and is not shown as a Qt widget. The option
        // keeps it a Qt dialog, whose showing the filter can see.
        colori->setOption(QColorDialog::DontUseNativeDialog);
        // The title is set before open(), because the accessible name is taken from it when the
        // dialog appears.
        colori->setWindowTitle(QStringLiteral("Colore squadra A"));
        colori->open();
        QCOMPARE(colori->accessibleName(), QStringLiteral("Colore squadra A"));
        // A name given on purpose stays.
        auto* nominato = new QDialog(&finestra);
        nominato->setWindowTitle(QStringLiteral("Titolo"));
        // The filter may fill only an empty name. Both texts are set and differ, so overwriting
        // "Nome scelto" with "Titolo" would be caught.
        nominato->setAccessibleName(QStringLiteral("Nome scelto"));
        nominato->open();
        QCOMPARE(nominato->accessibleName(), QStringLiteral("Nome scelto"));
    }
};

QTEST_MAIN(TestDialogNames)
#include "test_dialog_names.moc"
