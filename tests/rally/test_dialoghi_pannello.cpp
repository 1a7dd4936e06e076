// The substitution dialog and the libero suggestion dialog as the scorer uses them: taps,
// confirmations, the refusal with its preview, and closing without an answer.

#include "rally_helpers.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/sostituzione_dialog.h"
#include "features/referee/dialogs/suggerimento_libero_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Rally;

namespace {

// The common starting point: shirt 8 is on court for starter 3, who sits on the bench. With the
// liberos 10 and 11 set aside, 7, 9 and 12 are the bench players not yet used. No kind is forced,
// so the dialog opens in regular mode unless a test changes that.
InputSostituzione ingresso()
{
    InputSostituzione in;
    in.atleti = rosa();
    in.formazioni = sestetto();
    // Index 2 is position 3, as the rows of sestetto() run from position 1.
    in.formazioni[2] = riga(3, 3, 8);
    in.nomeSquadra = QStringLiteral("Volley Lago");
    in.squadraAB = QStringLiteral("A");
    in.squadraCO = QStringLiteral("C");
    return in;
}

// The button with that text in the open alert over `finestra`, or null.
QPushButton* bottoneAvviso(QWidget* finestra, const QString& testo)
{
    for (QDialog* d : finestra->findChildren<QDialog*>(QStringLiteral("scelta"))) {
        // A dialog that was closed may still be a child of the window, so hidden ones are passed
        // over.
        if (!d->isVisible())
            continue;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            if (b->text() == testo)
                return b;
        }
    }
    return nullptr;
}

QString testoAvviso(QWidget* finestra)
{
    for (QDialog* d : finestra->findChildren<QDialog*>(QStringLiteral("scelta"))) {
        // Relies on a visible alert having a label named "sceltaTesto"; the pointer is not
        // checked.
        if (d->isVisible())
            return d->findChild<QLabel*>(QStringLiteral("sceltaTesto"))->text();
    }
    return {};
}

} // namespace

// The tests share one pattern. A coroutine opens the dialog and runs up to its first suspension,
// so the dialog can be found right after the call. The test then clicks its buttons, and waits for
// the coroutine to store the answer in `esito`.
class TestDialoghiPannello : public QObject {
    Q_OBJECT

    QWidget* m_finestra = nullptr;

private slots:
    // Set for the whole process before the first window is made, so a lookup of the runtime folder
    // finds an existing directory.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }
    void init()
    {
        // A new window for each test and each data row, so findChild cannot meet a dialog left by
        // an earlier one.
        m_finestra = new QWidget();
        m_finestra->resize(1280, 800);
        m_finestra->show();
    }
    // Dialogs still open go with the window, being its children.
    void cleanup() { delete m_finestra; }

    // Two substitutions: the count, the return of a starter by a tap on his substitute, a new
    // pair, then the confirmation of both.
    void dueSostituzioni()
    {
        // The outer optional tells whether the dialog has closed, the inner one whether it gave an
        // answer. Closing without an answer is thus a set outer value holding nullopt.
        std::optional<std::optional<QList<CoppiaSostituzione>>> esito;
        // The lambda captures nothing: window and result pointer are parameters, which are copied
        // into the coroutine's frame and outlive the temporary lambda.
        fireAndForget([](QWidget* w, auto* esito) -> QCoro::Task<void> {
            *esito = co_await showSostituzioneDialog(w, ingresso());
        }(m_finestra, &esito));
        auto* d = m_finestra->findChild<SostituzioneDialog*>();
        QVERIFY(d);
        QCOMPARE(d->accessibleName(), QStringLiteral("Sostituzione per Volley Lago"));
        QVERIFY(d->bottone(QStringLiteral("Continua")));
        QTest::mouseClick(d->bottone(QStringLiteral("2")), Qt::LeftButton);
        QTest::mouseClick(d->bottone(QStringLiteral("Continua")), Qt::LeftButton);
        // Nothing is selected for the first pair yet, so it cannot be confirmed.
        QVERIFY(!d->bottone(QStringLiteral("Conferma 1"))->isEnabled());
        // One tap is enough for a return: 8 is on court for 3, so 3 is picked as the player coming
        // in.
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("campo8")), Qt::LeftButton);
        QCOMPARE(d->modello().selectedIn(), std::optional<int>(3));
        QTest::mouseClick(d->bottone(QStringLiteral("Conferma 1")), Qt::LeftButton);
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("slot1"))->text(), QStringLiteral("IN 3  OUT 8"));
        // A new pair takes two taps, the bench player coming in and the court player going out.
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("panchina7")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("campo1")), Qt::LeftButton);
        QTest::mouseClick(d->bottone(QStringLiteral("Conferma 2")), Qt::LeftButton);
        QTest::mouseClick(d->bottone(QStringLiteral("Conferma le 2 Sostituzioni")), Qt::LeftButton);
        QTRY_VERIFY(esito.has_value());
        // Each pair holds the return flag, the shirt in, the shirt out and the kind. 3 for 8 is a
        // return, so true; 7 for 1 is a new change, so false.
        QCOMPARE(*esito, (std::optional<QList<CoppiaSostituzione>>{
                             {{true, 3, 8, QStringLiteral("SO")}, {false, 7, 1, QStringLiteral("SO")}}}));
    }

    // Regular mode: the close button and "Annulla" answer none; with nothing possible, "Chiudi".
    void chiusuraSenzaRisposta_data()
    {
        QTest::addColumn<int>("fatte");
        QTest::addColumn<QString>("bottone");
        QTest::newRow("annulla") << 0 << "Annulla";
        // With 6 substitutions already made none is left, so the only way out is labelled
        // "Chiudi".
        QTest::newRow("nessuna disponibile") << 6 << "Chiudi";
    }
    void chiusuraSenzaRisposta()
    {
        QFETCH(int, fatte);
        QFETCH(QString, bottone);
        InputSostituzione in = ingresso();
        in.sostituzioniEffettuate = fatte;
        std::optional<std::optional<QList<CoppiaSostituzione>>> esito;
        fireAndForget([](QWidget* w, InputSostituzione in, auto* esito) -> QCoro::Task<void> {
            *esito = co_await showSostituzioneDialog(w, in);
        }(m_finestra, in, &esito));
        auto* d = m_finestra->findChild<SostituzioneDialog*>();
        QVERIFY(d->bottone(bottone));
        QTest::mouseClick(d->bottone(bottone), Qt::LeftButton);
        QTRY_VERIFY(esito.has_value());
        // The outer value is set, as waited for above, and the inner one is empty: the dialog
        // closed and gave no pairs.
        QCOMPARE(*esito, std::nullopt);
    }

    // Exceptional mode with a fixed leaving player: no close button; the refusal asks first,
    // showing the score the set would end with, and "Annulla" keeps the dialog open.
    void rifiutoEccezionale()
    {
        InputSostituzione in = ingresso();
        in.forzaTipoSostituzione = QStringLiteral("SZ");
        // Fixes shirt 2 as the player going out, so the test finds it selected without a tap on
        // the court.
        in.lockedFieldMaglia = 2;
        // Chosen so that 25 points are not enough: against 24 the opponents need a lead of two, so
        // their 20 become 26 and the alert must say 24-26.
        in.puntiCasa = 24;
        in.puntiOspite = 20;
        std::optional<std::optional<QList<CoppiaSostituzione>>> esito;
        fireAndForget([](QWidget* w, InputSostituzione in, auto* esito) -> QCoro::Task<void> {
            *esito = co_await showSostituzioneDialog(w, in);
        }(m_finestra, in, &esito));
        auto* d = m_finestra->findChild<SostituzioneDialog*>();
        QCOMPARE(d->accessibleName(), QStringLiteral("Sostituzione Eccezionale per Volley Lago"));
        QCOMPARE(d->modello().selectedOut(), std::optional<int>(2));
        QTest::mouseClick(d->bottone(QStringLiteral("Rifiuta Sostituzione Eccezionale")), Qt::LeftButton);
        // Waits for the button rather than the dialog alone, so the text is read from an alert
        // that is already visible.
        QTRY_VERIFY(bottoneAvviso(m_finestra, QStringLiteral("Annulla")));
        QCOMPARE(testoAvviso(m_finestra),
                 QStringLiteral("Rifiutando la sostituzione eccezionale il set andrà perso per la squadra\nA - Volley "
                                "Lago\ncon il punteggio di 24-26."));
        QTest::mouseClick(bottoneAvviso(m_finestra, QStringLiteral("Annulla")), Qt::LeftButton);
        // Gives the event loop time to deliver an answer, so that one sent by mistake would be
        // seen by the next check.
        QTest::qWait(20);
        QVERIFY(!esito);
        // Asks a second time, which also proves that the dialog still works after the cancelled
        // refusal.
        QTest::mouseClick(d->bottone(QStringLiteral("Rifiuta Sostituzione Eccezionale")), Qt::LeftButton);
        QTRY_VERIFY(bottoneAvviso(m_finestra, QStringLiteral("Conferma")));
        QTest::mouseClick(bottoneAvviso(m_finestra, QStringLiteral("Conferma")), Qt::LeftButton);
        QTRY_VERIFY(esito.has_value());
        // A refusal has its own marker value, so the caller can tell it from a dialog closed
        // without an answer.
        QCOMPARE(*esito, std::optional(SostituzioneModello::marcatoreRifiuto()));
    }

    // Exceptional, confirmed: one pair of kind "SZ" closes the dialog at once.
    void eccezionaleConfermata()
    {
        InputSostituzione in = ingresso();
        in.forzaTipoSostituzione = QStringLiteral("SZ");
        in.lockedFieldMaglia = 2;
        std::optional<std::optional<QList<CoppiaSostituzione>>> esito;
        fireAndForget([](QWidget* w, InputSostituzione in, auto* esito) -> QCoro::Task<void> {
            *esito = co_await showSostituzioneDialog(w, in);
        }(m_finestra, in, &esito));
        auto* d = m_finestra->findChild<SostituzioneDialog*>();
        // Shirt 12 is neither a libero nor already used. The player going out is fixed, so this
        // one tap completes the pair.
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("panchina12")), Qt::LeftButton);
        QTest::mouseClick(d->bottone(QStringLiteral("Conferma 1")), Qt::LeftButton);
        QTRY_VERIFY(esito.has_value());
        // The flag is false because 12 comes in for the first time, not back for someone.
        QCOMPARE(*esito, (std::optional<QList<CoppiaSostituzione>>{{{false, 12, 2, QStringLiteral("SZ")}}}));
    }

    // The libero suggestion: the preselection, "Conferma" only with a position, "Annulla" none.
    void suggerimento()
    {
        QList<Formazione> f = sestetto();
        f[0].numeroMaglia = 0; // nobody in zone 1: nothing preselected on the right
        // The first pass cancels and the second confirms, both from the same line-up, so each
        // starts from the same preselection.
        for (int risposta = 0; risposta < 2; ++risposta) {
            std::optional<std::optional<SuggerimentoLiberoResult>> esito;
            fireAndForget([](QWidget* w, QList<Formazione> f, auto* esito) -> QCoro::Task<void> {
                *esito = co_await showSuggerimentoLiberoDialog(w, rosa(), f, false, false, true, 3, 5, QSet<int>(),
                                                               QStringLiteral("Volley Lago"), 0);
            }(m_finestra, f, &esito));
            auto* d = m_finestra->findChild<SuggerimentoLiberoDialog*>();
            QVERIFY(d);
            // Shirt 11 is the second libero of rosa(). A libero is preselected but no position is,
            // and that alone keeps the confirm button off.
            QCOMPARE(d->selectedLiberoMaglia(), 11);
            QVERIFY(!d->bottoneConferma()->isEnabled());
            if (risposta == 0) {
                for (QPushButton* b : d->findChildren<QPushButton*>()) {
                    if (b->text() == QStringLiteral("Annulla"))
                        QTest::mouseClick(b, Qt::LeftButton);
                }
                QTRY_VERIFY(esito.has_value());
                QCOMPARE(*esito, std::nullopt);
            } else {
                // Picks the other libero on purpose, so the result shows the choice made here and
                // not the preselection.
                d->scegliLibero(10);
                d->scegliPosizione(6);
                QTest::mouseClick(d->bottoneConferma(), Qt::LeftButton);
                QTRY_VERIFY(esito.has_value());
                QCOMPARE(*esito, std::optional(SuggerimentoLiberoResult{10, 6}));
            }
            // The next pass looks the dialog up by type, so the old one must be deleted and not
            // merely hidden.
            QTRY_VERIFY(!m_finestra->findChild<SuggerimentoLiberoDialog*>());
        }
        // Nothing to propose: no dialog, no answer.
        std::optional<std::optional<SuggerimentoLiberoResult>> esito;
        fireAndForget([](QWidget* w, auto* esito) -> QCoro::Task<void> {
            QSet<int> indisponibili;
            // Both liberos of rosa() are unavailable, which leaves nobody to suggest.
            indisponibili << 10 << 11;
            *esito = co_await showSuggerimentoLiberoDialog(w, rosa(), sestetto(), false, false, true, 0, 0, indisponibili,
                                                           QStringLiteral("Volley Lago"), 0);
        }(m_finestra, &esito));
        // Checked without waiting: with no dialog to open, the coroutine must finish within the
        // call itself.
        QVERIFY(esito.has_value());
        QCOMPARE(*esito, std::nullopt);
        QVERIFY(!m_finestra->findChild<SuggerimentoLiberoDialog*>());
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDialoghiPannello)
#include "test_dialoghi_pannello.moc"
