// The rally dialogs driven as the scorer drives them: taps, keys, confirm and cancel, the
// time-out's countdown on an injected short step, and what each dialog answers.
#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/infortunio_dialog.h"
#include "features/referee/dialogs/libero_in_dialog.h"
#include "features/referee/dialogs/modifica_punteggio_dialog.h"
#include "features/referee/dialogs/timeout_dialog.h"
#include "widgets/dialog_header.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextDocument>
#include <QtTest>

namespace {

// Searches the whole widget tree under the window for a D that is on screen. A dialog object may
// exist while still hidden, so being a child is not enough. The answer is null until one is shown,
// which is why the tests call this inside QTRY_VERIFY: the assignment in the condition runs again
// at each poll until it yields a pointer.
template <typename D>
D* aperto(QWidget& finestra)
{
    for (D* d : finestra.findChildren<D*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// Bridges a dialog's coroutine to a plain test function, which cannot await. It suspends until the
// dialog answers and then writes to the test's local variables, so both pointers must stay valid
// until the task ends. When T is itself an optional, esito becomes a double one: the outer layer
// says that an answer came, the inner one is the answer, empty when the dialog was dismissed.
template <typename T>
QCoro::Task<void> raccogli(QCoro::Task<T> task, std::optional<T>* esito, bool* finito)
{
    *esito = co_await std::move(task);
    *finito = true;
}

// Reduces a label's rich text to its words. Markup is dropped by the document and runs of white
// space shrink to one space, so the comparisons do not depend on how the row is styled.
QString semplice(const QLabel* l)
{
    QTextDocument d;
    d.setHtml(l->text());
    return d.toPlainText().simplified();
}

// Writes a picture of the window when the environment names a folder, and does nothing otherwise.
// No check depends on it, so a normal run needs no folder.
void salva(QWidget& finestra, const QString& nome)
{
    const QByteArray cartella = qgetenv("ORVENTO_SHOTS");
    if (cartella.isEmpty())
        return;
    // Pending layout and paint events are handled first; otherwise the picture could show the
    // state before the last tap.
    QApplication::processEvents();
    finestra.grab().save(QString::fromLocal8Bit(cartella) + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

// Builds one athlete from a shirt number and a name. An empty birth date or sex is not stored, so
// that field keeps its default value and the two cases stay distinct.
AtletaConPersona atleta(int maglia, const QString& nome, const QString& nascita = QString(), const QString& sesso = QString())
{
    AtletaConPersona a;
    a.atleta.numeroMaglia = maglia;
    a.personaNome = nome;
    if (!nascita.isEmpty())
        a.personaDataNascita = nascita;
    if (!sesso.isEmpty())
        a.personaSesso = sesso;
    return a;
}

// Shirts 1..9 and liberos 10 and 11; 4 the captain.
QList<AtletaConPersona> squadra()
{
    // The names are read with at(n - 1) for shirts 1 to 11, so the list must keep eleven entries
    // in shirt order. The expected row texts below depend on that order too.
    const QStringList nomi{"Rossi Marta", "Bianchi Sara", "Verdi Anna", "Neri Giulia", "Gallo Chiara", "Conti Elisa",
                           "Costa Laura", "Greco Sofia", "Fabbri Irene", "Moretti Alice", "Serra Paola"};
    QList<AtletaConPersona> l;
    for (int n = 1; n <= 11; ++n) {
        // The birth year is 2004 plus the remainder of the shirt number by 5: shirts 1 and 6 give
        // 2005, shirt 4 gives 2008, shirts 5 and 10 give 2004. Odd shirts are "F" and even ones
        // "M". The years and row colours expected in the tests come from here.
        AtletaConPersona a = atleta(n, nomi.at(n - 1), QStringLiteral("%1-03-02").arg(2004 + n % 5),
                                    n % 2 ? QStringLiteral("F") : QStringLiteral("M"));
        a.atleta.capitano = n == 4;
        a.atleta.libero1 = n == 10;
        a.atleta.libero2 = n == 11;
        l << a;
    }
    return l;
}

// A line-up for team A in set 1 where the shirt number equals the zone, so a row showing 6 is also
// zone 6. With a libero given, zone 1 keeps shirt 1 as its own number and carries the libero's
// number beside it: formazione(10) puts 10 on court in place of 1.
QList<Formazione> formazione(std::optional<int> liberoAlPosto1 = std::nullopt)
{
    QList<Formazione> l;
    for (int p = 1; p <= 6; ++p) {
        Formazione f;
        f.squadraAB = QStringLiteral("A");
        f.setNumero = 1;
        f.posizione = p;
        f.numeroMaglia = p;
        if (p == 1 && liberoAlPosto1)
            f.cambioNumeroMagliaLibero = *liberoAlPosto1;
        l << f;
    }
    return l;
}

// An age rule for athletes born from the given year on. With the dates of 2024 used here, year
// 2005 shows as U20 and 2006 as U19; someone born in 2004 gets no mark under either.
RegolaAtleti under(int anno)
{
    RegolaAtleti r;
    r.tipoUnder = true;
    r.anno = anno;
    return r;
}

// The host window of the dialogs, which open as its children. It waits to be exposed because
// isVisible() on a child and simulated taps need a window that is really shown. The default size
// gives the regular layout; compatto() passes a smaller one.
struct Finestra {
    QWidget w;
    explicit Finestra(QSize s = QSize(1280, 800))
    {
        w.resize(s);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here and uses each _data slot to feed the
// test of the same name, once per row. Every test opens its own window, so no state passes from
// one to the next.
class TestRallyDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeoutAnnulla_data();
    void timeoutAnnulla();
    void timeoutCountdown();
    void timeoutChiudiPresto_data();
    void timeoutChiudiPresto();
    void timeoutFineDaSolo();
    void timeoutDisco();
    void liberoIn();
    void liberoInChiusure_data();
    void liberoInChiusure();
    void liberoInNessuno();
    void infortunio();
    void infortunioLibero();
    void infortunioChiusure();
    void modificaPunteggio();
    void modificaPunteggioAltro();
    void modificaPunteggioChiusure();
    void compatto();
};

// ---- time-out ------------------------------------------------------------------------------

void TestRallyDialogs::timeoutAnnulla_data()
{
    // Both rows must end in the same way: before confirmation, the header's close control counts
    // as a cancel.
    QTest::addColumn<bool>("daHeader");
    QTest::newRow("Annulla") << false;
    QTest::newRow("close control") << true;
}

void TestRallyDialogs::timeoutAnnulla()
{
    QFETCH(bool, daHeader);
    Finestra f;
    int registrati = 0;
    std::optional<bool> esito;
    bool finito = false;
    // The lambda stands for the recording of the time-out. Counting its calls shows whether the
    // time-out was registered, apart from what the dialog answers.
    fireAndForget(raccogli(showTimeoutDialog(&f.w, QStringLiteral("Volley Lago"), [&registrati] { ++registrati; }), &esito,
                           &finito));
    TimeoutDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<TimeoutDialog>(f.w)));
    QCOMPARE(d->header()->options().title, QStringLiteral("Timeout per Volley Lago"));
    QCOMPARE(d->etichettaSecondi()->text(), QStringLiteral("30"));
    // Before confirmation the choice is between cancelling and confirming; the button that ends a
    // running time-out is not offered yet.
    QVERIFY(d->bottoneAnnulla()->isVisible() && d->bottoneConferma()->isVisible() && !d->bottoneChiudi()->isVisible());
    // Not closed by a tap outside nor by Escape.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    // The tap before this one lands on the dialog widget near its corner, beside the panel. Both
    // gestures must leave the dialog open, so that a stray touch does not lose a time-out.
    QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(d->isVisible());
    if (daHeader)
        QTest::mouseClick(d->header()->closeButton(), Qt::LeftButton);
    else
        QTest::mouseClick(d->bottoneAnnulla(), Qt::LeftButton);
    QTRY_VERIFY(finito);
    // The expected value is an optional holding false, not an empty one: the dialog did answer,
    // and the answer was no.
    QCOMPARE(esito, std::optional<bool>(false));
    QCOMPARE(registrati, 0);
}

void TestRallyDialogs::timeoutCountdown()
{
    Finestra f;
    int registrati = 0;
    // A step of an hour: only the test's ticks move the countdown.
    auto* d = new TimeoutDialog(&f.w, QStringLiteral("Pallavolo Colle"), [&registrati] { ++registrati; }, 3600 * 1000);
    // The dialog is built directly here, not through showTimeoutDialog, so that its finished
    // signal can be counted and the object can still be inspected after closing. The spy is
    // attached before opening so as to miss no signal.
    QSignalSpy finito(d, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can go on to drive the dialog.
    d->open();
    QTRY_VERIFY(d->isVisible());
    QVERIFY(!d->countdownAttivo());
    QCOMPARE(d->disco()->progresso(), 0.0);
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    // The recording happens at the moment of confirmation, not when the countdown ends.
    QCOMPARE(registrati, 1);
    QVERIFY(d->confermato() && d->countdownAttivo());
    QVERIFY(!d->bottoneAnnulla()->isVisible() && !d->bottoneConferma()->isVisible() && d->bottoneChiudi()->isVisible());
    // A repeated confirmation does nothing.
    d->conferma();
    QCOMPARE(registrati, 1);
    // The count starts at 30, so 29 ticks bring it to 1 with the dialog still open. The thirtieth,
    // sent separately below, is the one that closes it.
    for (int i = 1; i <= 29; ++i)
        d->tick();
    QCOMPARE(d->etichettaSecondi()->text(), QStringLiteral("1"));
    QVERIFY(d->isVisible());
    QCOMPARE(finito.size(), 0);
    d->tick();
    QCOMPARE(finito.size(), 1);
    // The first list holds the arguments of the first emission; its single element is the dialog's
    // result code.
    QCOMPARE(finito.first().first().toInt(), int(QDialog::Accepted));
    QVERIFY(!d->countdownAttivo());
    // A tick after the close stops and changes nothing.
    d->tick();
    QCOMPARE(finito.size(), 1);
    QCOMPARE(registrati, 1);
    // The finished dialog is still alive, as the extra tick above needs, so the test deletes it
    // itself.
    delete d;
}

void TestRallyDialogs::timeoutChiudiPresto_data()
{
    // Once the time-out is confirmed, the header's close control takes on the meaning of the
    // closing button: it ends the wait early and cancels nothing.
    QTest::addColumn<bool>("daHeader");
    QTest::newRow("Chiudi") << false;
    QTest::newRow("close control once confirmed") << true;
}

void TestRallyDialogs::timeoutChiudiPresto()
{
    QFETCH(bool, daHeader);
    Finestra f;
    int registrati = 0;
    std::optional<bool> esito;
    bool finito = false;
    // With a step of one hour the real timer cannot interfere, so the number of seconds shown
    // depends on the ticks sent below alone.
    fireAndForget(raccogli(showTimeoutDialog(&f.w, QStringLiteral("Volley Lago"), [&registrati] { ++registrati; },
                                             3600 * 1000),
                           &esito, &finito));
    TimeoutDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<TimeoutDialog>(f.w)));
    // Confirmed with the space bar this time, to cover the keyboard as well as the tap.
    QTest::keyClick(d->bottoneConferma(), Qt::Key_Space);
    QCOMPARE(registrati, 1);
    for (int i = 0; i < 10; ++i)
        d->tick();
    QCOMPARE(d->etichettaSecondi()->text(), QStringLiteral("20"));
    d->disco()->setProgresso(10.0 / 30.0); // where the wipe stands after ten seconds, for the picture
    salva(f.w, QStringLiteral("timeout_1280"));
    // The guarded pointer turns null when the dialog is destroyed. The raw pointer d gives no such
    // sign and must not be used after the close.
    QPointer<TimeoutDialog> vivo(d);
    if (daHeader)
        QTest::mouseClick(d->header()->closeButton(), Qt::LeftButton);
    else
        QTest::mouseClick(d->bottoneChiudi(), Qt::LeftButton);
    QTRY_VERIFY(finito);
    // Closing early still answers true, because the time-out was registered on confirmation. The
    // counter below must stay at 1: closing does not register it a second time.
    QCOMPARE(esito, std::optional<bool>(true));
    QCOMPARE(registrati, 1);
    // Destruction may come a few turns of the event loop after the answer, so it is polled for.
    QTRY_VERIFY(!vivo);
}

void TestRallyDialogs::timeoutFineDaSolo()
{
    Finestra f;
    int registrati = 0;
    std::optional<bool> esito;
    bool finito = false;
    // Steps of 2 ms: the real timer runs the 30 steps and closes the dialog.
    fireAndForget(raccogli(showTimeoutDialog(&f.w, QStringLiteral("Volley Lago"), [&registrati] { ++registrati; }, 2),
                           &esito, &finito));
    TimeoutDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<TimeoutDialog>(f.w)));
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    // Thirty steps of 2 ms take about 60 ms, far below the default wait of QTRY_VERIFY. After this
    // point the dialog may be gone, so only the test's own variables are read.
    QTRY_VERIFY(finito);
    QCOMPARE(esito, std::optional<bool>(true));
    QCOMPARE(registrati, 1);
}

void TestRallyDialogs::timeoutDisco()
{
    // The angle still filled, in radians: the whole circle at progress 0 and nothing at 1. It is
    // checked without a widget, before the drawing.
    QCOMPARE(DiscoTimeout::ampiezza(0), 2 * M_PI);
    QCOMPARE(DiscoTimeout::ampiezza(1), 0.0);
    DiscoTimeout disco;
    disco.resize(160, 160);
    // Sets the progress, draws the widget into an image and reads one pixel. grab() renders a
    // widget that was never shown, so no window is needed here.
    const auto colore = [&disco](qreal progresso, QPoint p) {
        disco.setProgresso(progresso);
        return disco.grab().toImage().pixelColor(p);
    };
    // The centre is at (80, 80) and each sample point is 30 pixels away from it on both axes. That
    // puts it in the middle of its quarter, clear of the edges where the wipe stops at 0.25 and
    // 0.75.
    const QPoint altoDestra(110, 50);
    const QPoint bassoSinistra(50, 110);
    const QPoint altoSinistra(50, 50);
    // Full at the start; a quarter gone: the top-right quarter (from 12 to 3 o'clock) is empty.
    const QColor pieno = colore(0, altoDestra);
    QCOMPARE(colore(0, bassoSinistra), pieno);
    // The drawn colours are compared with each other and not with fixed values, so a change of
    // palette does not break the test. It needs only a visible difference between the filled and
    // the emptied part.
    const QColor vuoto = colore(0.25, altoDestra);
    QVERIFY(vuoto != pieno);
    QCOMPARE(colore(0.25, bassoSinistra), pieno);
    QCOMPARE(colore(0.25, altoSinistra), pieno);
    // Three quarters gone: only the top-left quarter is left.
    QCOMPARE(colore(0.75, altoSinistra), pieno);
    // The wipe runs clockwise from 12 o'clock, so this quarter, from 6 to 9, has just been emptied
    // at 0.75, while the one from 9 to 12 remains.
    QCOMPARE(colore(0.75, bassoSinistra), vuoto);
    QCOMPARE(colore(1.0, altoSinistra), vuoto);
}

// ---- libero-in -----------------------------------------------------------------------------

void TestRallyDialogs::liberoIn()
{
    Finestra f;
    QList<AtletaConPersona> atleti = squadra();
    // The line-up has shirt 4 in zone 4, in the front row, so the squad's own captain is not among
    // the rows offered. Without this second captain no row would show the mark.
    atleti[5].atleta.capitano = true; // shirt 6 captain too, to see the mark
    std::optional<std::optional<int>> esito;
    bool finito = false;
    // Receiving, on the right: zones 1, 6, 5 from the top.
    fireAndForget(raccogli(showLiberoInDialog(&f.w, atleti, QDate(2024, 9, 15), formazione(), true, false,
                                              QStringLiteral("K"), QStringLiteral("2008-01-01"), 10,
                                              QStringLiteral("Moretti Alice"), 1, QStringLiteral("F"),
                                              QStringLiteral("Volley Lago"), 0, QStringLiteral("B"), {under(2005)},
                                              QStringLiteral("A")),
                           &esito, &finito));
    LiberoInDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<LiberoInDialog>(f.w)));
    salva(f.w, QStringLiteral("libero_in_1280"));
    QCOMPARE(d->header()->options().title, QStringLiteral("Libero IN per Volley Lago"));
    // The libero's line follows the same pattern as the rows: the year appears because an age rule
    // is given, and 2008 falls within the rule of 2005, hence U20.
    QCOMPARE(semplice(d->rigaLibero()), QStringLiteral("L1: 10 - Moretti Alice (2008) U20 al posto di:"));
    QVERIFY(d->rigaLibero()->styleSheet().contains(QStringLiteral("#F8BBD0")));
    QCOMPARE(d->righe().size(), 3);
    // Shirts 1 and 6 were born in 2005, the first year the rule admits, and get the mark. Shirt 5,
    // of 2004, shows its year without it. The captain's mark is the "K" passed in.
    QCOMPARE(semplice(d->testoRiga(0)), QStringLiteral("1 - Rossi Marta (2005) U20"));
    QCOMPARE(semplice(d->testoRiga(1)), QStringLiteral("6 - Conti Elisa (2005) U20 (K)"));
    QCOMPARE(semplice(d->testoRiga(2)), QStringLiteral("5 - Gallo Chiara (2004)"));
    QVERIFY(!d->bottoneConferma()->isEnabled());
    // A tap on the row's text picks it; another tap moves the choice.
    QTest::mouseClick(d->testoRiga(2), Qt::LeftButton);
    // The choice is held as a shirt number, not as a row index: the third row gives 5.
    QCOMPARE(d->selezionata(), std::optional<int>(5));
    QVERIFY(d->righe().at(2)->isChecked());
    // The keyboard moves the choice too.
    d->righe().at(1)->setFocus();
    QTest::keyClick(d->righe().at(1), Qt::Key_Space);
    QCOMPARE(d->selezionata(), std::optional<int>(6));
    QVERIFY(d->righe().at(1)->isChecked() && !d->righe().at(2)->isChecked());
    // Mixed match: the chosen row is green and its text keeps the athlete's colour (light blue
    // for "M"); the others keep their own colour as ground.
    QVERIFY(d->righe().at(1)->parentWidget()->styleSheet().contains(QStringLiteral("#C8E6C9")));
    QVERIFY(d->testoRiga(1)->text().contains(QStringLiteral("background-color:#B3E5FC")));
    QVERIFY(d->righe().at(2)->parentWidget()->styleSheet().contains(QStringLiteral("#F8BBD0")));
    QVERIFY(d->bottoneConferma()->isEnabled());
    // Choosing a row does not answer by itself; the task ends only with the confirmation below.
    QVERIFY(!finito);
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    QTRY_VERIFY(finito);
    QCOMPARE(*esito, std::optional<int>(6));
}

void TestRallyDialogs::liberoInChiusure_data()
{
    // This dialog can be dismissed in three ways, including the outside tap and Escape that the
    // time-out, injury and score dialogs ignore.
    QTest::addColumn<QString>("come");
    QTest::newRow("close control") << "header";
    QTest::newRow("tap outside") << "fuori";
    QTest::newRow("Escape") << "esc";
}

void TestRallyDialogs::liberoInChiusure()
{
    QFETCH(QString, come);
    Finestra f;
    std::optional<std::optional<int>> esito;
    bool finito = false;
    fireAndForget(raccogli(showLiberoInDialog(&f.w, squadra(), std::nullopt, formazione(), false, true,
                                              QStringLiteral("C"), std::nullopt, 10, QStringLiteral("Moretti Alice"), 1,
                                              std::nullopt, QStringLiteral("Volley Lago"), 0, QStringLiteral("A"), {},
                                              QStringLiteral("A")),
                           &esito, &finito));
    LiberoInDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<LiberoInDialog>(f.w)));
    // Serving on the left, no rules: zones 5 and 6, no year shown even with birth dates.
    QCOMPARE(semplice(d->testoRiga(0)), QStringLiteral("5 - Gallo Chiara"));
    QCOMPARE(semplice(d->testoRiga(1)), QStringLiteral("6 - Conti Elisa"));
    QCOMPARE(semplice(d->rigaLibero()), QStringLiteral("L1: 10 - Moretti Alice al posto di:"));
    // A row is chosen before dismissing, so that an empty answer proves the choice was dropped and
    // not merely absent.
    QTest::mouseClick(d->testoRiga(0), Qt::LeftButton);
    if (come == QLatin1String("header"))
        QTest::mouseClick(d->header()->closeButton(), Qt::LeftButton);
    else if (come == QLatin1String("fuori"))
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    else
        QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(finito);
    // The outer optional is opened first: the dialog has answered, and what it answered is no
    // shirt.
    QCOMPARE(*esito, std::nullopt);
}

void TestRallyDialogs::liberoInNessuno()
{
    Finestra f;
    QList<Formazione> righe = formazione();
    // The index is the zone minus one. While serving, zones 5 and 6 are the ones offered, so
    // blocking both of them, each for a different reason, leaves nobody to replace.
    righe[4].cambioNumeroMagliaLibero = 10; // zone 5 already has a libero
    righe[5].numeroMaglia = 0;              // zone 6 empty
    std::optional<std::optional<int>> esito;
    bool finito = false;
    fireAndForget(raccogli(showLiberoInDialog(&f.w, squadra(), std::nullopt, righe, false, true, QStringLiteral("C"),
                                              std::nullopt, 11, QStringLiteral("Serra Paola"), 2, std::nullopt,
                                              QStringLiteral("Volley Lago"), 0, QStringLiteral("A"), {},
                                              QStringLiteral("A")),
                           &esito, &finito));
    LiberoInDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<LiberoInDialog>(f.w)));
    QVERIFY(d->righe().isEmpty());
    // The pointer is tested before use, since the notice exists apart from the rows and may be
    // null.
    QVERIFY(d->nessuno() && d->nessuno()->isVisible());
    QCOMPARE(d->nessuno()->text(), QStringLiteral("Nessun giocatore sostituibile in seconda linea."));
    QVERIFY(!d->bottoneConferma()->isEnabled());
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    // A tap on the disabled button must not end the task. Escape, just below, still does, so the
    // scorer is not stuck in front of an empty list.
    QVERIFY(!finito);
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(finito);
    QCOMPARE(*esito, std::nullopt);
}

// ---- injury --------------------------------------------------------------------------------

void TestRallyDialogs::infortunio()
{
    Finestra f;
    QList<AtletaConPersona> atleti = squadra();
    // Index 8 is shirt 9 and index 6 is shirt 7. With libero 10 standing in for 1, the court holds
    // 10 and 2 to 6, six in all. The bench is left with 1, 8, 11 and the new 15, four in all,
    // because 7 is excluded.
    atleti[8].atleta.numeroMagliaCambiato = 15; // shirt 9 now wears 15
    atleti[6].atleta.escluso = true;            // 7 may no longer play
    std::optional<std::optional<InfortunioResult>> esito;
    bool finito = false;
    fireAndForget(raccogli(showInfortunioDialog(&f.w, QStringLiteral("Volley Lago"), formazione(10), atleti,
                                                QStringLiteral("C"), 2, {under(2006)}, QDate(2024, 10, 1)),
                           &esito, &finito));
    InfortunioDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<InfortunioDialog>(f.w)));
    salva(f.w, QStringLiteral("infortunio_1280"));
    QCOMPARE(d->header()->options().title, QStringLiteral("INFORTUNIO PER VOLLEY LAGO"));
    QCOMPARE(d->schede()->tabText(0), QStringLiteral("IN CAMPO (6)"));
    QCOMPARE(d->schede()->tabText(1), QStringLiteral("PANCHINA (4)"));
    // Shirt 4 was born in 2008 and falls under the rule of 2006, so it shows U19. Shirt 10, of
    // 2004, shows its year and the libero mark alone.
    QCOMPARE(semplice(d->testoRiga(4)), QStringLiteral("Neri Giulia (2008) U19 (C)"));
    QCOMPARE(semplice(d->testoRiga(10)), QStringLiteral("Moretti Alice (2004) L1"));
    // With nobody selected, the court tab offers the substitution already ticked. The libero
    // option waits until a libero is chosen.
    QVERIFY(d->opzioneSostituzione()->isVisible() && d->opzioneSostituzione()->isChecked());
    QVERIFY(!d->opzioneLiberoOut()->isVisible());
    QVERIFY(!d->bottoneConferma()->isEnabled());
    // The description takes the keys; blanks alone do not count.
    d->descrizione()->setFocus();
    // Both a row and a description are needed to confirm. The row is tapped next with blanks alone
    // in the field, which shows that the text is judged after trimming.
    QTest::keyClicks(d->descrizione(), QStringLiteral("   "));
    QTest::mouseClick(d->testoRiga(3), Qt::LeftButton);
    QCOMPARE(d->stato().selezionato, std::optional<int>(3));
    QVERIFY(!d->bottoneConferma()->isEnabled());
    QTest::keyClicks(d->descrizione(), QStringLiteral("distorsione caviglia  "));
    QVERIFY(d->bottoneConferma()->isEnabled());
    // Tapping the selected row clears it.
    QTest::mouseClick(d->riga(3), Qt::LeftButton);
    QVERIFY(!d->bottoneConferma()->isEnabled());
    // Selected again, so that the change of tab has a selection to clear.
    QTest::mouseClick(d->riga(3), Qt::LeftButton);

    // The bench: its rows, the substitution greyed out and unticked; the selection is gone.
    QTest::mouseClick(d->schede(), Qt::LeftButton, {}, d->schede()->tabRect(1).center());
    QTRY_COMPARE(d->schede()->currentIndex(), 1);
    QVERIFY(!d->stato().selezionato);
    // Rows are looked up by shirt number among those of the current tab, so a player on court
    // gives null here. The renumbered athlete is found under 15, the shirt now worn.
    QVERIFY(!d->riga(3));
    QVERIFY(d->riga(15) && d->riga(8) && !d->riga(7));
    QVERIFY(!d->opzioneSostituzione()->isEnabled() && !d->opzioneSostituzione()->isChecked());
    QTest::mouseClick(d->opzioneSostituzione(), Qt::LeftButton);
    // The tap on the disabled box must have no effect: a substitution makes no sense for someone
    // who is not on court.
    QVERIFY(!d->opzioneSostituzione()->isChecked());
    QTest::mouseClick(d->testoRiga(15), Qt::LeftButton);
    // One tap on a row is enough, because the description typed on the other tab has been kept.
    QVERIFY(d->bottoneConferma()->isEnabled());
    salva(f.w, QStringLiteral("infortunio_panchina_1280"));

    // Back on court: the substitution ticked again; unticked by the scorer, then confirmed.
    QTest::mouseClick(d->schede(), Qt::LeftButton, {}, d->schede()->tabRect(0).center());
    QTRY_COMPARE(d->schede()->currentIndex(), 0);
    // Returning to the court tab restores the default tick, which the bench had removed.
    QVERIFY(d->opzioneSostituzione()->isEnabled() && d->opzioneSostituzione()->isChecked());
    QTest::mouseClick(d->testoRiga(5), Qt::LeftButton);
    QTest::mouseClick(d->opzioneSostituzione(), Qt::LeftButton);
    QVERIFY(!d->opzioneSostituzione()->isChecked());
    // The tick is taken off and then put back, so the answer below carries the substitution as
    // true.
    QTest::mouseClick(d->opzioneSostituzione(), Qt::LeftButton);
    QVERIFY(d->opzioneSostituzione()->isChecked());
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    QTRY_VERIFY(finito);
    InfortunioResult atteso;
    atteso.numero = 5;
    // The description is expected without the blanks typed before and after it. Fields not set
    // here keep their defaults and take part in the comparison, so an unexpected libero option
    // would be noticed.
    atteso.descrizione = QStringLiteral("distorsione caviglia");
    atteso.eseguiSostituzione = true;
    atteso.isInCampo = true;
    QCOMPARE(*esito, std::optional<InfortunioResult>(atteso));
}

void TestRallyDialogs::infortunioLibero()
{
    // The number of liberos decides the alternative offered when the injured player is the libero
    // on court: with one, a redesignation; with two, an exchange between them.
    for (int liberi : {1, 2}) {
        Finestra f;
        std::optional<std::optional<InfortunioResult>> esito;
        bool finito = false;
        fireAndForget(raccogli(showInfortunioDialog(&f.w, QStringLiteral("Volley Lago"), formazione(10), squadra(),
                                                    QStringLiteral("C"), liberi, {}, std::nullopt),
                               &esito, &finito));
        InfortunioDialog* d = nullptr;
        QTRY_VERIFY((d = aperto<InfortunioDialog>(f.w)));
        QTest::keyClicks(d->descrizione(), QStringLiteral("crampo"));
        QTest::mouseClick(d->testoRiga(10), Qt::LeftButton);
        // The option that must appear and the one that must stay hidden swap roles with the number
        // of liberos, so the same checks serve both passes.
        QCheckBox* seconda = liberi == 1 ? d->opzioneRidesignazione() : d->opzioneScambio();
        QCheckBox* assente = liberi == 1 ? d->opzioneScambio() : d->opzioneRidesignazione();
        QVERIFY(!d->opzioneSostituzione()->isVisible());
        QVERIFY(d->opzioneLiberoOut()->isVisible() && d->opzioneLiberoOut()->isChecked());
        QVERIFY(seconda->isVisible() && !seconda->isChecked());
        QVERIFY(!assente->isVisible());
        if (liberi == 2)
            salva(f.w, QStringLiteral("infortunio_libero_1280"));
        QTest::mouseClick(seconda, Qt::LeftButton);
        // The two boxes behave as one choice: ticking either clears the other. The taps below go
        // back and then forward again, so both directions are covered and the alternative is the
        // one confirmed.
        QVERIFY(seconda->isChecked() && !d->opzioneLiberoOut()->isChecked());
        QTest::mouseClick(d->opzioneLiberoOut(), Qt::LeftButton);
        QVERIFY(!seconda->isChecked() && d->opzioneLiberoOut()->isChecked());
        QTest::mouseClick(seconda, Qt::LeftButton);
        QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
        QTRY_VERIFY(finito);
        QVERIFY(*esito);
        // The first star opens the layer that says an answer came, the second the result itself;
        // the check above makes the second one valid.
        const InfortunioResult r = **esito;
        QCOMPARE(r.numero, 10);
        // Shirt 10 counts as being on court although the line-up's own number for zone 1 is 1,
        // because the libero's entry there takes precedence.
        QVERIFY(!r.eseguiSostituzione && !r.liberoOut && r.isInCampo);
        QCOMPARE(r.ridesignazione, liberi == 1);
        QCOMPARE(r.scambioLibero, liberi == 2);
    }
}

void TestRallyDialogs::infortunioChiusure()
{
    for (const bool daHeader : {false, true}) {
        Finestra f;
        std::optional<std::optional<InfortunioResult>> esito;
        bool finito = false;
        // No line-up yet: everybody is on the bench, the court list is empty.
        fireAndForget(raccogli(showInfortunioDialog(&f.w, QStringLiteral("Volley Lago"), {}, squadra(),
                                                    QStringLiteral("C"), 1, {}, std::nullopt),
                               &esito, &finito));
        InfortunioDialog* d = nullptr;
        QTRY_VERIFY((d = aperto<InfortunioDialog>(f.w)));
        QCOMPARE(d->schede()->tabText(0), QStringLiteral("IN CAMPO (0)"));
        // An empty court list shows a notice in place of rows, so the dialog still opens before
        // any line-up has been entered.
        QVERIFY(d->vuoto() && d->vuoto()->isVisible());
        QCOMPARE(d->vuoto()->text(), QStringLiteral("Nessun giocatore"));
        // Neither a tap outside nor Escape closes it.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        // The cast gives both branches of the conditional a common type; the close control and the
        // cancel button are of different classes.
        QTest::mouseClick(daHeader ? static_cast<QWidget*>(d->header()->closeButton()) : d->bottoneAnnulla(), Qt::LeftButton);
        QTRY_VERIFY(finito);
        QCOMPARE(*esito, std::nullopt);
    }
}

// ---- score correction ----------------------------------------------------------------------

void TestRallyDialogs::modificaPunteggio()
{
    Finestra f;
    std::optional<std::optional<ModificaPunteggioResult>> esito;
    bool finito = false;
    // 12 (B, away) on the left, 15 (A, home) on the right.
    fireAndForget(raccogli(showModificaPunteggioDialog(&f.w, false, QStringLiteral("B"), QStringLiteral("A"), 12, 15, 2),
                           &esito, &finito));
    ModificaPunteggioDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<ModificaPunteggioDialog>(f.w)));
    using L = ModificaPunteggioDialog::Lato;
    QCOMPARE(d->header()->options().title, QStringLiteral("Modifica Punteggio Set 2"));
    QCOMPARE(d->motivazioni()->currentIndex(), -1);
    QCOMPARE(d->motivazioni()->placeholderText(), QStringLiteral("Selezionare una motivazione..."));
    QVERIFY(!d->campoAltro()->isVisible());
    QVERIFY(!d->bottoneConferma()->isEnabled());
    // At the starting score neither side can be raised. The plus serves only to give back points
    // taken off in this dialog, so a correction cannot add a point.
    QVERIFY(!d->piu(L::sx)->isEnabled() && !d->piu(L::dx)->isEnabled());
    // One "-" on the left locks the right until the left is back.
    QTest::mouseClick(d->meno(L::sx), Qt::LeftButton);
    QCOMPARE(d->nuovi(L::sx)->text(), QStringLiteral("11"));
    QVERIFY(!d->meno(L::dx)->isEnabled() && !d->piu(L::dx)->isEnabled());
    // This tap falls on a locked button, and the score on the right must stay at 15.
    QTest::mouseClick(d->meno(L::dx), Qt::LeftButton);
    QCOMPARE(d->nuovi(L::dx)->text(), QStringLiteral("15"));
    QTest::mouseClick(d->piu(L::sx), Qt::LeftButton);
    QCOMPARE(d->nuovi(L::sx)->text(), QStringLiteral("12"));
    QVERIFY(d->meno(L::dx)->isEnabled() && !d->piu(L::sx)->isEnabled());
    QTest::mouseClick(d->meno(L::dx), Qt::LeftButton);
    QTest::mouseClick(d->meno(L::dx), Qt::LeftButton);
    // Two points taken off the right bring 15 to 13, and the left is locked in its turn.
    QCOMPARE(d->nuovi(L::dx)->text(), QStringLiteral("13"));
    // A change without a reason cannot be confirmed; the reason by keyboard.
    QVERIFY(!d->bottoneConferma()->isEnabled());
    d->motivazioni()->setFocus();
    // The box starts with no entry chosen, so one press of the down key selects the first reason
    // without opening the list.
    QTest::keyClick(d->motivazioni(), Qt::Key_Down);
    QCOMPARE(d->motivazioni()->currentText(), QStringLiteral("fallo di rotazione"));
    QVERIFY(d->bottoneConferma()->isEnabled());
    salva(f.w, QStringLiteral("modifica_punteggio_1280"));
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    QTRY_VERIFY(finito);
    // The answer goes by team and not by side: A's points come first. A is on the right here, so
    // 13 precedes 12 although the screen shows them the other way round.
    QCOMPARE(*esito, std::optional<ModificaPunteggioResult>(ModificaPunteggioResult{13, 12, QStringLiteral("fallo di rotazione")}));
}

void TestRallyDialogs::modificaPunteggioAltro()
{
    Finestra f;
    std::optional<std::optional<ModificaPunteggioResult>> esito;
    bool finito = false;
    fireAndForget(raccogli(showModificaPunteggioDialog(&f.w, true, QStringLiteral("A"), QStringLiteral("B"), 1, 0, 1),
                           &esito, &finito));
    ModificaPunteggioDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<ModificaPunteggioDialog>(f.w)));
    using L = ModificaPunteggioDialog::Lato;
    QVERIFY(!d->meno(L::dx)->isEnabled()); // at 0
    // The score goes from 1 to 0. Together with the right side, already at 0, this shows that the
    // minus stops at zero both at the start and after a change.
    QTest::mouseClick(d->meno(L::sx), Qt::LeftButton);
    QVERIFY(!d->meno(L::sx)->isEnabled()); // now at 0
    // The entry is found by its stored value, which differs from the text on screen: "Altro"
    // against "Altro...".
    d->motivazioni()->setCurrentIndex(d->motivazioni()->findData(QStringLiteral("Altro")));
    QCOMPARE(d->motivazioni()->currentText(), QStringLiteral("Altro..."));
    QVERIFY(d->campoAltro()->isVisible());
    QCOMPARE(d->campoAltro()->placeholderText(), QStringLiteral("Inserire motivazione"));
    QTest::keyClicks(d->campoAltro(), QStringLiteral("   "));
    QVERIFY(!d->bottoneConferma()->isEnabled());
    d->campoAltro()->clear();
    // A free reason needs three characters after trimming: " ab" counts as two and is refused,
    // while adding "c " makes three and is accepted.
    QTest::keyClicks(d->campoAltro(), QStringLiteral(" ab"));
    QVERIFY(!d->bottoneConferma()->isEnabled());
    QTest::keyClicks(d->campoAltro(), QStringLiteral("c "));
    QVERIFY(d->bottoneConferma()->isEnabled());
    // Another reason hides the field; back to "Altro" it still holds the text.
    d->motivazioni()->setCurrentIndex(1);
    QVERIFY(!d->campoAltro()->isVisible());
    // Index 5 is the free-text entry, as the field becoming visible again confirms.
    d->motivazioni()->setCurrentIndex(5);
    QVERIFY(d->campoAltro()->isVisible());
    salva(f.w, QStringLiteral("modifica_punteggio_altro_1280"));
    QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
    QTRY_VERIFY(finito);
    // The answer carries the typed text, trimmed, and not the name of the list entry.
    QCOMPARE(*esito, std::optional<ModificaPunteggioResult>(ModificaPunteggioResult{0, 0, QStringLiteral("abc")}));
}

void TestRallyDialogs::modificaPunteggioChiusure()
{
    for (const QString& come : {QStringLiteral("Annulla"), QStringLiteral("header")}) {
        Finestra f;
        std::optional<std::optional<ModificaPunteggioResult>> esito;
        bool finito = false;
        fireAndForget(raccogli(showModificaPunteggioDialog(&f.w, true, QStringLiteral("A"), QStringLiteral("B"), 5, 3, 1),
                               &esito, &finito));
        ModificaPunteggioDialog* d = nullptr;
        QTRY_VERIFY((d = aperto<ModificaPunteggioDialog>(f.w)));
        QTest::mouseClick(d->meno(ModificaPunteggioDialog::Lato::sx), Qt::LeftButton);
        // The correction is made complete and confirmable first, so the empty answer below proves
        // that cancelling discards a valid change.
        d->motivazioni()->setCurrentIndex(0);
        QVERIFY(d->bottoneConferma()->isEnabled());
        // Not closed by a tap outside nor by Escape.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        QTest::mouseClick(come == QLatin1String("header") ? static_cast<QWidget*>(d->header()->closeButton())
                                                          : d->bottoneAnnulla(),
                          Qt::LeftButton);
        QTRY_VERIFY(finito);
        QCOMPARE(*esito, std::nullopt);
    }
}

// ---- compact layout ------------------------------------------------------------------------

void TestRallyDialogs::compatto()
{
    // A window this low makes the dialogs choose their compact layout. The four dialogs are opened
    // one after another in the same window, each closed before the next so that lookups and
    // pictures see one at a time.
    Finestra f(QSize(1024, 480));
    std::optional<bool> t;
    std::optional<std::optional<int>> l;
    std::optional<std::optional<InfortunioResult>> i;
    std::optional<std::optional<ModificaPunteggioResult>> m;
    bool finito = false;

    fireAndForget(raccogli(showTimeoutDialog(&f.w, QStringLiteral("Pallavolo Colle"), [] {}, 3600 * 1000), &t, &finito));
    TimeoutDialog* td = nullptr;
    QTRY_VERIFY((td = aperto<TimeoutDialog>(f.w)));
    QVERIFY(td->header()->options().compact);
    // The compact figures, the size of the digits here and the width of the disc's container
    // below, are fixed in the layout. Changing them there means changing them here.
    QCOMPARE(td->etichettaSecondi()->font().pixelSize(), 36);
    QCOMPARE(td->disco()->parentWidget()->width(), 120);
    td->conferma();
    td->tick();
    salva(f.w, QStringLiteral("timeout_compatto"));
    // bottom() is the last row of pixels inside the rectangle, so it must be strictly below the
    // window's height for the whole panel to fit. The same check is repeated for each dialog.
    QVERIFY(td->panel()->geometry().bottom() < f.w.height());
    td->bottoneChiudi()->click();
    QTRY_VERIFY(finito);

    // The flag is shared by the four dialogs and must be cleared before each one. Left true, it
    // would let the next wait pass before that dialog had answered.
    finito = false;
    // The team is receiving, so zones 1, 6 and 5 are offered: three rows, the tallest list of this
    // dialog, is the one that must fit.
    fireAndForget(raccogli(showLiberoInDialog(&f.w, squadra(), QDate(2024, 9, 15), formazione(), true, true,
                                              QStringLiteral("C"), QStringLiteral("2008-01-01"), 10,
                                              QStringLiteral("Moretti Alice"), 1, QStringLiteral("F"),
                                              QStringLiteral("Pallavolo Colle"), 0, QStringLiteral("B"), {under(2005)},
                                              QStringLiteral("A")),
                           &l, &finito));
    LiberoInDialog* ld = nullptr;
    QTRY_VERIFY((ld = aperto<LiberoInDialog>(f.w)));
    QCOMPARE(ld->panel()->width(), 340);
    ld->scegli(1);
    salva(f.w, QStringLiteral("libero_in_compatto"));
    QVERIFY(ld->panel()->geometry().bottom() < f.w.height());
    ld->bottoneConferma()->click();
    QTRY_VERIFY(finito);

    finito = false;
    fireAndForget(raccogli(showInfortunioDialog(&f.w, QStringLiteral("Pallavolo Colle"), formazione(10), squadra(),
                                                QStringLiteral("C"), 2, {under(2006)}, QDate(2024, 10, 1)),
                           &i, &finito));
    InfortunioDialog* id = nullptr;
    QTRY_VERIFY((id = aperto<InfortunioDialog>(f.w)));
    // Choosing the libero brings up two options in place of one, which makes the panel taller and
    // the height check below stricter.
    id->tocca(10);
    // The panel takes 70 percent of the width: 716.8, cut to 716 by the conversion. It is polled
    // because the size may settle after the tap.
    QTRY_COMPARE(id->panel()->width(), int(1024 * 0.70));
    salva(f.w, QStringLiteral("infortunio_compatto"));
    QVERIFY(id->panel()->geometry().bottom() < f.w.height());
    // The panel may fit while its content is cut off, so the button is checked against its own
    // container as well.
    QVERIFY(id->bottoneConferma()->geometry().bottom() <= id->bottoneConferma()->parentWidget()->height());
    id->bottoneAnnulla()->click();
    QTRY_VERIFY(finito);

    finito = false;
    fireAndForget(raccogli(showModificaPunteggioDialog(&f.w, true, QStringLiteral("A"), QStringLiteral("B"), 24, 23, 5),
                           &m, &finito));
    ModificaPunteggioDialog* md = nullptr;
    QTRY_VERIFY((md = aperto<ModificaPunteggioDialog>(f.w)));
    // The free-text entry shows the extra field, the tallest form of this dialog.
    md->motivazioni()->setCurrentIndex(5);
    salva(f.w, QStringLiteral("modifica_punteggio_compatto"));
    QVERIFY(md->panel()->geometry().bottom() < f.w.height());
    md->bottoneAnnulla()->click();
    QTRY_VERIFY(finito);
}

// Generates the main function, with the application object that widgets need, and runs the class
// above. The class is declared in a source file, so its moc output has to be included here at the
// end, after the declaration.
QTEST_MAIN(TestRallyDialogs)
#include "test_rally_dialogs.moc"
