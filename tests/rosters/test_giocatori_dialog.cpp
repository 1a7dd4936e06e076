// The athlete dialog driven offscreen: its three modes, the checks of "Salva" with their messages,
// the result it hands back, the delete confirmation, the libero chips and the archive picker.

#include "core/theme/app_theme.h"
#include "features/giocatori/atleta_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Builds a match from a fixed set of fields, then lays the caller's entries over them: insert()
// replaces the value of a key that is already there. Passing {"GaraMaxLiberi", QVariant()}
// therefore turns the 2 below into a null, which is how the tests describe a match that lacks a
// value.
Gara gara(QVariantMap extra = {})
{
    QVariantMap m{{"GaraId", 7},
                  {"GaraSquadraCasaNome", "Volley Casa"},
                  {"GaraSquadraOspiteNome", "Volley Ospite"},
                  {"GaraMaxLiberi", 2},
                  {"GaraSquadraCasaMatricolaA", "555"},
                  {"GaraSquadraOspiteMatricolaA", "666"}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        m.insert(it.key(), it.value());
    return Gara::fromMap(m).value();
}

// Only the shirt, the two libero flags and the exclusion are set here. A test that needs more,
// such as personaSesso or personaSJ, sets it on the returned copy.
AtletaConPersona atleta(const QString& matricola, const QString& nome, qint64 maglia, bool l1 = false, bool l2 = false,
                        bool escluso = false)
{
    AtletaConPersona a;
    a.atleta.matricola = matricola;
    a.atleta.numeroMaglia = maglia;
    a.atleta.libero1 = l1;
    a.atleta.libero2 = l2;
    a.atleta.escluso = escluso;
    a.personaNome = nome;
    return a;
}

Persona persona(const QString& matricola, const QString& nome, std::optional<QString> sesso = std::nullopt)
{
    Persona p;
    p.matricola = matricola;
    p.nome = nome;
    p.sesso = sesso;
    return p;
}

// The numbers here are what the expected values of the tests rest on: shirts 4 and 9 are taken at
// home and 5 by the visitors, 101, 102 and 201 are on the scoresheet, 103 and 202 are available. A
// new value is returned on each call, so a test may change its copy freely.
GiocatoriState stato()
{
    GiocatoriState s;
    s.garaId = 7;
    s.atletiCasa = {atleta("101", "ROSSI MARIO", 4), atleta("102", "BIANCHI LUCA", 9)};
    s.atletiOspite = {atleta("201", "VERDI PAOLO", 5)};
    s.disponibiliCasa = {persona("103", "NERI ANNA", QStringLiteral("F"))};
    s.disponibiliOspite = {persona("202", "GIALLI GINO")};
    return s;
}

// Arguments for a home team dialog in its "new athlete" mode; setting atletaEsistente or
// personaDisponibile on the result switches the mode. The state must be complete before this call,
// because both giocatoriState and the duplicate check take their own copy of it.
AtletaDialogArgs args(GiocatoriState s = stato(), Gara g = gara())
{
    AtletaDialogArgs a;
    a.isCasa = true;
    a.gara = g;
    a.giocatoriState = s;
    // Stands in for the caller's duplicate check and looks at the home athletes only. With the
    // default state, 9 is a duplicate when escludi is empty, but not when escludi is "102", since
    // that shirt belongs to the excluded athlete himself.
    a.magliaDuplicata = [s](qint64 n, std::optional<QString> escludi) {
        for (const auto& x : s.atletiCasa)
            if (x.magliaEffettiva() == n && (!escludi || x.atleta.matricola != *escludi))
                return true;
        return false;
    };
    // A fixed day keeps whatever the dialog derives from the current date independent of the day
    // the tests run.
    a.oggi = QDate(2026, 3, 1);
    return a;
}

// Finds a field by its object name, so these names are part of what the dialog must keep. The
// result is null when nothing matches, and most callers use it at once without a check.
QLineEdit* input(QWidget* d, const char* nome)
{
    return d->findChild<QLineEdit*>(QLatin1String(nome));
}

// Matches the exact caption and returns null when there is no such button, which the tests use to
// prove that an action is not offered. Hidden buttons are found too, so visibility has to be asked
// separately. The widget passed in limits the search: the "Elimina" of the confirmation is looked
// up from the message box, not from the dialog.
QPushButton* bottone(QWidget* d, const QString& testo)
{
    for (auto* b : d->findChildren<QPushButton*>())
        if (b->text() == testo)
            return b;
    return nullptr;
}

// An error is recognised by its red colour in the style sheet, so the dialog's error labels must
// keep this colour to be seen here. isVisibleTo() leaves out labels hidden inside the dialog, even
// if the dialog itself is not shown. The texts come in the order of the child widgets, and the
// expected lists follow that order.
QStringList erroriVisibili(QWidget* d)
{
    QStringList out;
    for (auto* l : d->findChildren<QLabel*>())
        if (l->isVisibleTo(d) && l->styleSheet().contains(QLatin1String("#d32f2f")) && !l->text().isEmpty())
            out << l->text();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the one it is named after. The tests share no members: each builds its own state and dialogs. A
// failed QVERIFY or QCOMPARE returns from the slot at once, so the later steps of a test may rely
// on the earlier ones.
class TestGiocatoriDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The mode follows from the arguments: neither athlete nor person means new, atletaEsistente
    // means edit, personaDisponibile means add. These dialogs are never shown, so the fields are
    // asked with isVisibleTo(); isVisible() would be false for all of them.
    void titoliEModi()
    {
        auto a = args();
        AtletaDialog nuovo(a, nullptr);
        QCOMPARE(nuovo.windowTitle(), QStringLiteral("Nuovo Atleta Sub Judice per Volley Casa"));
        QVERIFY(!nuovo.isArchivioLayout());
        QVERIFY(input(&nuovo, "nome")->isVisibleTo(&nuovo));

        a.atletaEsistente = stato().atletiCasa.at(0);
        AtletaDialog modifica(a, nullptr);
        QCOMPARE(modifica.windowTitle(), QStringLiteral("Modifica Giocatore per Volley Casa"));
        // The edit mode starts from the stored shirt, while the name field is hidden because the
        // person is already known.
        QCOMPARE(input(&modifica, "numeroMaglia")->text(), QStringLiteral("4"));
        QVERIFY(!input(&modifica, "nome")->isVisibleTo(&modifica));
        QVERIFY(bottone(&modifica, "Elimina"));
        QVERIFY(bottone(&modifica, "Rimuovi"));

        // With the visitors' name set to null, the title falls back to the word "Ospite".
        auto b = args(stato(), gara({{"GaraSquadraOspiteNome", QVariant()}}));
        b.isCasa = false;
        b.personaDisponibile = stato().disponibiliOspite.at(0);
        AtletaDialog aggiungi(b, nullptr);
        QCOMPARE(aggiungi.windowTitle(), QStringLiteral("Aggiungi a Referto per Ospite"));
        QVERIFY(!bottone(&aggiungi, "Elimina"));
    }

    // The checks of a new Sub Judice athlete, all shown at once.
    void salvaSubJudice_data()
    {
        // Each row must stream its values in the order and with the types of these columns. An
        // empty regexp, data or sesso means that the step is skipped, and an empty risultato means
        // that saving must be refused.
        QTest::addColumn<QVariantMap>("garaExtra");
        QTest::addColumn<bool>("regole");
        QTest::addColumn<QString>("regexp");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("matricola");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("sesso");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QStringList>("errori");
        QTest::addColumn<QString>("risultato"); // matricola|nome|numero|dataNascita when saved

        const QVariantMap nessuna;
        // The rows using this map show its effect: a new athlete can then no longer be saved
        // without a sex.
        const QVariantMap misto{{"GaraCampionatoDivisione", "X"}};
        // Shows the clean-up of the input: the name is trimmed and put in capitals but keeps its
        // inner double space, "00123" becomes 123 and "07" becomes 7. The result ends in "|"
        // because there is no date of birth.
        QTest::newRow("valido") << nessuna << false << "" << " rossi  mario " << "00123" << "" << "" << "07" << QStringList{}
                                << "123|ROSSI  MARIO|7|";
        // Three spaces count as an empty name. All three fields are reported in one attempt, not
        // just the first that fails.
        QTest::newRow("tutto vuoto") << nessuna << false << "" << "   " << "" << "" << "" << ""
                                     << QStringList{"Inserire il nome", "Inserire matricola", "Inserire un numero maglia valido (1-99)"} << "";
        // A single letter is not enough as the second word of the name, and 0 lies just below the
        // accepted range of 1 to 99.
        QTest::newRow("cognome e iniziale") << nessuna << false << "" << "ROSSI M" << "1" << "" << "" << "0"
                                            << QStringList{"Inserire Cognome e Nome", "Inserire un numero maglia valido (1-99)"} << "";
        // The field is not empty, so the message differs from the one for a missing number: "000"
        // has nothing left once its leading zeros are gone.
        QTest::newRow("solo zeri") << nessuna << false << "" << "ROSSI MARIO" << "000" << "" << "" << "5"
                                   << QStringList{"Matricola non valida"} << "";
        // The number has five digits where the pattern asks for six.
        QTest::newRow("pattern del server") << nessuna << false << "^\\d{6}$" << "ROSSI MARIO" << "12345" << "" << "" << "5"
                                            << QStringList{"Matricola non valida"} << "";
        // The pattern sees the number as typed (trimmed); only the result loses the leading zeros.
        QTest::newRow("pattern sul testo digitato") << nessuna << false << "^[1-9]\\d{2}$" << "ROSSI MARIO" << "0321" << "" << "" << "5"
                                                    << QStringList{"Matricola non valida"} << "";
        // " 0321 " is trimmed to "0321", which fits the pattern, and only then becomes 321.
        // Matching after the zeros are removed would refuse it, since "321" has no leading zero.
        QTest::newRow("pattern con zero iniziale") << nessuna << false << "^0\\d{3}$" << "ROSSI MARIO" << " 0321 " << "" << "" << "5"
                                                   << QStringList{} << "321|ROSSI MARIO|5|";
        // The bracket is never closed, so this is no valid expression. The dialog then accepts the
        // number instead of blocking every save on a pattern that cannot match.
        QTest::newRow("pattern del server non valido") << nessuna << false << "^[0-9" << "ROSSI MARIO" << "777" << "" << "" << "5"
                                                       << QStringList{} << "777|ROSSI MARIO|5|";
        // The comparison with the scoresheet ignores leading zeros: "0101" collides with 101. The
        // message names the athlete and the team that hold the number.
        QTest::newRow("matricola a referto in casa") << nessuna << false << "" << "ROSSI MARIO" << "0101" << "" << "" << "5"
                                                     << QStringList{"Matricola già usata da ROSSI MARIO (Volley Casa)"} << "";
        QTest::newRow("matricola a referto ospite") << nessuna << false << "" << "ROSSI MARIO" << "201" << "" << "" << "5"
                                                    << QStringList{"Matricola già usata da VERDI PAOLO (Volley Ospite)"} << "";
        // 202 is not on the scoresheet but among the visitors' available athletes, so the check
        // covers both teams and both lists.
        QTest::newRow("matricola tra i disponibili") << nessuna << false << "" << "ROSSI MARIO" << "202" << "" << "" << "5"
                                                     << QStringList{"Matricola già presente tra gli atleti disponibili (Volley Ospite)"} << "";
        // 555 is the home coach and the dialog is for the home team, so the same person may be
        // coach and athlete of one side. The next row, with the visitors' 666, is refused.
        QTest::newRow("allenatore della propria squadra") << nessuna << false << "" << "ROSSI MARIO" << "555" << "" << "" << "5"
                                                          << QStringList{} << "555|ROSSI MARIO|5|";
        QTest::newRow("allenatore dell'altra squadra") << nessuna << false << "" << "ROSSI MARIO" << "666" << "" << "" << "5"
                                                       << QStringList{"Matricola già usata dall'allenatore dell'altra squadra"} << "";
        // Shirt 9 is worn by BIANCHI LUCA of the same team. Shirt 5, used in most other rows, is
        // worn by a visitor and is accepted, because numbers need to be unique only within a team.
        QTest::newRow("maglia gia presente") << nessuna << false << "" << "ROSSI MARIO" << "9001" << "" << "" << "9"
                                             << QStringList{"Numero maglia già presente"} << "";
        // The age rule set for this row is what makes the date mandatory; the earlier rows save
        // without one.
        QTest::newRow("data obbligatoria") << nessuna << true << "" << "ROSSI MARIO" << "9001" << "" << "" << "5"
                                           << QStringList{"Data di nascita obbligatoria"} << "";
        // The text has the right shape, but 2023 is no leap year, so 29 February does not exist
        // and the date is refused.
        QTest::newRow("data non valida") << nessuna << true << "" << "ROSSI MARIO" << "9001" << "29/02/2023" << "" << "5"
                                         << QStringList{"Formato non valido (gg/mm/aaaa)"} << "";
        // Day and month may be typed with one digit; the result carries the date as year, month
        // and day with zeros filled in: "5/3/1990" becomes "1990-03-05".
        QTest::newRow("data valida") << nessuna << true << "" << "ROSSI MARIO" << "9001" << "5/3/1990" << "" << "5"
                                     << QStringList{} << "9001|ROSSI MARIO|5|1990-03-05";
        // The name and the sex report together in a single text, joined by " - ", so the expected
        // list has one entry and not two.
        QTest::newRow("misto senza sesso e nome vuoto") << misto << false << "" << "" << "9001" << "" << "" << "5"
                                                        << QStringList{"Inserire il nome - Selezionare il sesso"} << "";
        QTest::newRow("misto senza sesso") << misto << false << "" << "ROSSI MARIO" << "9001" << "" << "" << "5"
                                           << QStringList{"Selezionare il sesso"} << "";
        QTest::newRow("misto con sesso") << misto << false << "" << "ROSSI MARIA" << "9001" << "" << "F" << "5"
                                         << QStringList{} << "9001|ROSSI MARIA|5|";
    }
    void salvaSubJudice()
    {
        QFETCH(QVariantMap, garaExtra);
        QFETCH(bool, regole);
        QFETCH(QString, regexp);
        QFETCH(QString, nome);
        QFETCH(QString, matricola);
        QFETCH(QString, data);
        QFETCH(QString, sesso);
        QFETCH(QString, numero);
        QFETCH(QStringList, errori);
        QFETCH(QString, risultato);

        // The rules go into the state before args() is called, because args() copies it.
        auto s = stato();
        if (regole)
            s.regoleAtleti = {RegolaAtleti{.tipoUnder = true, .anno = 2009}};
        auto a = args(s, gara(garaExtra));
        // The pattern is set only when the row has one, so the other rows run with the default of
        // the arguments.
        if (!regexp.isEmpty())
            a.regexpMatricola = regexp;
        AtletaDialog d(a, nullptr);
        // The dialog must be on screen before the checks below, since isVisible() is used both for
        // the date field and to tell whether saving closed it.
        d.show();
        input(&d, "nome")->setText(nome);
        input(&d, "matricola")->setText(matricola);
        if (!data.isEmpty()) {
            // Setting the text would work on a hidden field as well, so this makes sure that the
            // age rules really show it.
            QVERIFY(input(&d, "dataNascita")->isVisible());
            input(&d, "dataNascita")->setText(data);
        }
        if (!sesso.isEmpty())
            bottone(&d, sesso)->click();
        input(&d, "numeroMaglia")->setText(numero);
        bottone(&d, "Salva")->click();

        QCOMPARE(erroriVisibili(&d), errori);
        // A refused save must leave the dialog open and without a result, so that the user can
        // correct the form.
        if (risultato.isEmpty()) {
            QVERIFY(!d.risultato());
            QVERIFY(d.isVisible());
            return;
        }
        QVERIFY(d.risultato());
        const auto& r = *d.risultato();
        // A missing date becomes an empty last part, which explains the "|" at the end of results
        // such as "777|ROSSI MARIO|5|".
        QCOMPARE(QStringList({r.matricola, r.nome, QString::number(r.numero), r.dataNascita.value_or(QString())}).join('|'), risultato);
        QCOMPARE(r.sesso.value_or(QString()), sesso);
        QVERIFY(!d.isVisible());
    }

    // Each block opens a new dialog from the same arguments and ends it in a different way. The
    // number in the result tells the outcomes apart: the shirt itself after a save, -2 after
    // "Rimuovi" and -1 after "Elimina".
    void modificaERisultati()
    {
        auto a = args(stato(), gara({{"GaraCampionatoDivisione", "X"}, {"GaraCodiceSbloccoReferto", "482917"}}));
        auto esistente = stato().atletiCasa.at(1);
        esistente.personaSesso = QStringLiteral("M");
        a.atletaEsistente = esistente;
        {
            // Its own shirt is no duplicate; the sex chips show in a mixed test match and taking the
            // letter back returns the stored sex.
            AtletaDialog d(a, nullptr);
            d.show();
            // A look by eye at the edit layout with the application's theme, when asked for.
            if (const QString dir = qEnvironmentVariable("ORVENTO_SHOTS"); !dir.isEmpty()) {
                // The theme goes on before adjustSize(), so that the picture is taken at the size
                // the themed layout asks for. The result of save() is not checked: a folder that
                // does not exist gives no picture and no failure.
                AppTheme::apply(*qApp, AppTheme::lightTheme());
                d.adjustSize();
                d.grab().save(dir + QStringLiteral("/atleta_modifica.png"));
            }
            QVERIFY(bottone(&d, "M")->isVisible());
            QVERIFY(bottone(&d, "M")->isChecked());
            // Clicking the checked chip clears it, so no sex is chosen when "Salva" is pressed,
            // yet the result below still holds the stored "M".
            bottone(&d, "M")->click();
            QVERIFY(!bottone(&d, "M")->isChecked());
            bottone(&d, "C")->click();
            bottone(&d, "Salva")->click();
            QVERIFY(d.risultato());
            // The shirt was not touched. 9 passes only because the duplicate check leaves out
            // athlete 102; without that exclusion it would find his own entry.
            QCOMPARE(d.risultato()->numero, 9);
            QCOMPARE(d.risultato()->matricola, QStringLiteral("102"));
            QCOMPARE(d.risultato()->nome, QStringLiteral("BIANCHI LUCA"));
            QVERIFY(d.risultato()->capitano);
            QCOMPARE(d.risultato()->sesso, std::optional<QString>(QStringLiteral("M")));
        }
        {
            // Another athlete's shirt is.
            AtletaDialog d(a, nullptr);
            d.show();
            input(&d, "numeroMaglia")->setText(QStringLiteral("4"));
            bottone(&d, "Salva")->click();
            QCOMPARE(erroriVisibili(&d), QStringList{"Numero maglia già presente"});
        }
        {
            AtletaDialog d(a, nullptr);
            d.show();
            bottone(&d, "Rimuovi")->click();
            // Taking an athlete off the scoresheet keeps his registration number in the result, so
            // the receiver knows whom to remove.
            QCOMPARE(d.risultato()->numero, -2);
            QCOMPARE(d.risultato()->matricola, QStringLiteral("102"));
            QVERIFY(!d.risultato()->capitano);
        }
        {
            // Refusing the confirmation leaves the dialog as it was; confirming deletes.
            AtletaDialog d(a, nullptr);
            d.show();
            QDialog* conferma = nullptr;
            // The signal hands over the confirmation box. It must be connected before the click,
            // because the pointer is read as soon as the click returns.
            connect(&d, &AtletaDialog::confermaEliminaMostrata, this, [&](QDialog* c) { conferma = c; });
            // The click has to return while the question is still open. A confirmation that
            // blocked until answered would stop the test here, before it could press a button.
            bottone(&d, "Elimina")->click();
            QVERIFY(conferma);
            QCOMPARE(static_cast<QMessageBox*>(conferma)->text(),
                     QStringLiteral("Verrà tolto dal referto ed ELIMINATO l'atleta [102] BIANCHI LUCA.\nContinuare?"));
            bottone(conferma, "Annulla")->click();
            QVERIFY(d.isVisible());
            QVERIFY(!d.risultato());
            // Cleared so that the pointer used below can only come from the second question and
            // not from the box already answered.
            conferma = nullptr;
            bottone(&d, "Elimina")->click();
            bottone(conferma, "Elimina")->click();
            QVERIFY(d.risultato());
            // -1 means deleted, as opposed to the -2 of an athlete who is only taken off the
            // scoresheet.
            QCOMPARE(d.risultato()->numero, -1);
            QCOMPARE(d.risultato()->nome, QStringLiteral("BIANCHI LUCA"));
        }
        {
            // A Sub Judice athlete can be deleted, not taken off.
            auto sj = a;
            sj.atletaEsistente->personaSJ = true;
            AtletaDialog d(sj, nullptr);
            QVERIFY(bottone(&d, "Elimina"));
            QVERIFY(!bottone(&d, "Rimuovi"));
        }
    }

    void aggiuntaDaDisponibili()
    {
        auto a = args();
        a.personaDisponibile = stato().disponibiliCasa.at(0);
        AtletaDialog d(a, nullptr);
        d.show();
        // The chip exists but is hidden, which is why its visibility is checked and not its
        // absence.
        QVERIFY(!bottone(&d, "M")->isVisible()); // not a mixed test match
        // The keys are sent one by one, as a user would type them: the third digit is dropped and
        // "123" leaves 12.
        QTest::keyClicks(input(&d, "numeroMaglia"), QStringLiteral("123"));
        QCOMPARE(input(&d, "numeroMaglia")->text(), QStringLiteral("12"));
        bottone(&d, "L1")->click();
        bottone(&d, "Salva")->click();
        QVERIFY(d.risultato());
        QCOMPARE(d.risultato()->matricola, QStringLiteral("103"));
        QCOMPARE(d.risultato()->numero, 12);
        QVERIFY(d.risultato()->libero1);
        QVERIFY(!d.risultato()->libero2);
        // The sex comes from the available person, although the chips to choose it are hidden in
        // this match.
        QCOMPARE(d.risultato()->sesso, std::optional<QString>(QStringLiteral("F")));
        QVERIFY(!d.risultato()->dataNascita);
    }

    void chipLiberi()
    {
        // Writes the state of both chips as one text: "v" for visible, then "e" for enabled, with
        // "-" where it is not so. "L1:v- L2:ve" means that L1 is shown but blocked and L2 can be
        // chosen. The dialog must be shown first, or no chip would count as visible.
        auto visibili = [](AtletaDialog& d) {
            QString out;
            for (const char* t : {"L1", "L2"}) {
                auto* b = bottone(&d, QLatin1String(t));
                out += QStringLiteral("%1:%2%3 ").arg(QLatin1String(t)).arg(b->isVisible() ? "v" : "-").arg(b->isEnabled() ? "e" : "-");
            }
            return out.trimmed();
        };
        {
            // Without a maximum number of liberos in the match, neither chip is offered.
            AtletaDialog d(args(stato(), gara({{"GaraMaxLiberi", QVariant()}})), nullptr);
            d.show();
            QCOMPARE(visibili(d), QStringLiteral("L1:-e L2:-e"));
        }
        {
            // With a maximum of one, only L1 is offered; the hidden L2 stays enabled, so the two
            // letters must be read separately.
            AtletaDialog d(args(stato(), gara({{"GaraMaxLiberi", 1}})), nullptr);
            d.show();
            QCOMPARE(visibili(d), QStringLiteral("L1:ve L2:-e"));
        }
        {
            // L2 appears only once this athlete is L1 (no other active L1 in the team).
            AtletaDialog d(args(), nullptr);
            d.show();
            QCOMPARE(visibili(d), QStringLiteral("L1:ve L2:-e"));
            bottone(&d, "L1")->click();
            QCOMPARE(visibili(d), QStringLiteral("L1:ve L2:ve"));
        }
        {
            // Another active L1: L1 shown but not selectable, L2 offered. An excluded L1 does not count.
            auto s = stato();
            s.atletiCasa << atleta("104", "LIBERO UNO", 1, true);
            AtletaDialog d(args(s), nullptr);
            d.show();
            QCOMPARE(visibili(d), QStringLiteral("L1:v- L2:ve"));
            // This changes only the local state. The first dialog keeps its copy, so a second one
            // is built from new arguments to see the exclusion.
            s.atletiCasa.last().atleta.escluso = true;
            AtletaDialog e(args(s), nullptr);
            e.show();
            QCOMPARE(visibili(e), QStringLiteral("L1:ve L2:-e"));
        }
        {
            // An athlete who already is the L1 keeps the choice.
            auto s = stato();
            s.atletiCasa << atleta("104", "LIBERO UNO", 1, true);
            auto a = args(s);
            // The L1 found in the team is now the edited athlete himself. He must not block his
            // own chip, unlike the new athlete in the block before.
            a.atletaEsistente = s.atletiCasa.last();
            AtletaDialog d(a, nullptr);
            d.show();
            QCOMPARE(visibili(d), QStringLiteral("L1:ve L2:ve"));
            QVERIFY(bottone(&d, "L1")->isChecked());
        }
    }

    void dataDigitata()
    {
        auto s = stato();
        s.regoleAtleti = {RegolaAtleti{.tipoUnder = true, .anno = 2009}};
        AtletaDialog d(args(s), nullptr);
        d.show();
        // Letters are dropped and the slashes are put in while typing: the eight digits left of
        // "25a12b1990" become 25/12/1990.
        QTest::keyClicks(input(&d, "dataNascita"), QStringLiteral("25a12b1990"));
        QCOMPARE(input(&d, "dataNascita")->text(), QStringLiteral("25/12/1990"));
        // Typing clears the input's own error.
        bottone(&d, "Salva")->click();
        QVERIFY(erroriVisibili(&d).contains(QStringLiteral("Inserire il nome")));
        QTest::keyClicks(input(&d, "nome"), QStringLiteral("X"));
        QVERIFY(!erroriVisibili(&d).contains(QStringLiteral("Inserire il nome")));
    }

    void archivio()
    {
        auto s = stato();
        // The entries cover the uneven data of an archive: a date as year-month-day, one as
        // day/month/year, a missing date and a missing sex. 101 is also on the scoresheet, so it
        // must not be offered.
        s.archivioCasa = {AtletaArchivio{"101", "ROSSI MARIO", QStringLiteral("2001-01-01"), QStringLiteral("M")},
                          AtletaArchivio{"301", "ALFA ANNA", QStringLiteral("1990-05-12"), QStringLiteral("F")},
                          AtletaArchivio{"302", "BETA BRUNO", std::nullopt, QStringLiteral("M")},
                          AtletaArchivio{"303", "ALFA ALDO", QStringLiteral("12/03/1999"), std::nullopt}};
        AtletaDialog d(args(s), nullptr);
        d.show();
        QVERIFY(d.isArchivioLayout());
        QCOMPARE(d.windowTitle(), QStringLiteral("Nuovo Atleta Sub Judice per Volley Casa"));
        QCOMPARE(d.titoloArchivio(), QStringLiteral("Archivio Atleti (3/3)")); // 101 is on the scoresheet
        auto nomi = [&] {
            QStringList out;
            for (const auto& r : d.archivioFiltrato())
                out << r.matricola;
            return out.join(',');
        };
        // The list starts ordered by name, ascending: ALFA ALDO, ALFA ANNA, BETA BRUNO.
        QCOMPARE(nomi(), QStringLiteral("303,301,302"));
        // Asking for the column already in use reverses the order. Choosing another column, as
        // done next, starts ascending again.
        d.ordinaPer(QStringLiteral("nome"));
        QCOMPARE(nomi(), QStringLiteral("302,301,303"));
        d.ordinaPer(QStringLiteral("sesso"));
        QVERIFY(d.ordinamentoCrescente());
        // A missing sex sorts before "F" and "M", hence 303 comes first.
        QCOMPARE(nomi(), QStringLiteral("303,301,302"));

        // The typed text filters (case-insensitive).
        QTest::keyClicks(input(&d, "nome"), QStringLiteral("alfa"));
        // The first figure counts the rows that pass the filter and the second all that can be
        // chosen, so typing changes only the first: BETA BRUNO drops out and 2 of 3 remain.
        QCOMPARE(d.titoloArchivio(), QStringLiteral("Archivio Atleti (2/3)"));

        // Choosing a row fills the form; without age rules the date is returned all the same.
        d.ordinaPer(QStringLiteral("matricola"));
        QCOMPARE(nomi(), QStringLiteral("301,303"));
        // The index refers to the list as filtered and sorted at this moment, so row 0 is 301 only
        // because of the order just checked.
        d.selezionaRigaArchivio(0);
        QCOMPARE(input(&d, "nome")->text(), QStringLiteral("ALFA ANNA"));
        QCOMPARE(input(&d, "matricola")->text(), QStringLiteral("301"));
        QCOMPARE(input(&d, "dataNascita")->text(), QStringLiteral("12/05/1990"));
        // The values filled in act as a filter too, which leaves only the chosen athlete in the
        // list.
        QCOMPARE(d.titoloArchivio(), QStringLiteral("Archivio Atleti (1/3)"));
        input(&d, "numeroMaglia")->setText(QStringLiteral("11"));
        d.salva();
        QVERIFY(d.risultato());
        QCOMPARE(d.risultato()->matricola, QStringLiteral("301"));
        QCOMPARE(d.risultato()->dataNascita, std::optional<QString>(QStringLiteral("1990-05-12")));
        QCOMPARE(d.risultato()->sesso, std::optional<QString>(QStringLiteral("F")));

        // Only athletes already on the scoresheet: still this layout, 0 of 0.
        auto t = stato();
        // The layout depends on the archive having entries at all, not on how many are left after
        // those on the scoresheet are taken out.
        t.archivioCasa = {AtletaArchivio{"101", "ROSSI MARIO", std::nullopt, std::nullopt}};
        AtletaDialog vuoto(args(t), nullptr);
        QVERIFY(vuoto.isArchivioLayout());
        QCOMPARE(vuoto.titoloArchivio(), QStringLiteral("Archivio Atleti (0/0)"));
    }

    void apertoConOpenERisultatoTipizzato()
    {
        auto a = args();
        a.personaDisponibile = stato().disponibiliCasa.at(0);
        // The outer optional tells whether the callback ran, the inner one whether it brought a
        // result. Cancelling must give a set outer and an empty inner value; a single optional
        // could not tell this from a callback that never came.
        std::optional<std::optional<AtletaDialogResult>> ricevuto;
        QWidget finestra;
        finestra.resize(900, 700);
        finestra.show();
        QPointer<AtletaDialog> d = mostraAtletaDialog(&finestra, a, [&](std::optional<AtletaDialogResult> r) { ricevuto = r; });
        QVERIFY(d->isVisible());
        QVERIFY(d->isModal());
        bottone(d, "Annulla")->click();
        QVERIFY(ricevuto.has_value());
        QVERIFY(!ricevuto->has_value());
        // The callback has run by the time the click returns, but the dialog is deleted later by
        // the event loop. QTRY_VERIFY keeps processing events until the QPointer turns null.
        QTRY_VERIFY(d.isNull());
    }

    // Enter on the shirt number saves a valid form and leaves an invalid one quiet; Enter on a chip
    // saves or shows what is missing.
    void tastoInvio()
    {
        auto a = args();
        a.personaDisponibile = stato().disponibiliCasa.at(0);
        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        std::optional<std::optional<AtletaDialogResult>> ricevuto;
        QPointer<AtletaDialog> d = mostraAtletaDialog(&finestra, a, [&](std::optional<AtletaDialogResult> r) { ricevuto = r; });
        QLineEdit* numero = input(d, "numeroMaglia");
        numero->setFocus();
        QTest::keyClick(numero, Qt::Key_Return); // empty: nothing saved, no error yet
        QVERIFY(!ricevuto);
        QVERIFY(erroriVisibili(d).isEmpty());
        QTest::keyClicks(numero, QStringLiteral("4")); // the shirt of ROSSI MARIO
        QTest::keyClick(numero, Qt::Key_Return);
        QVERIFY(!ricevuto);
        // On a chip Enter tries to save and says why it cannot.
        QPushButton* c = bottone(d, "C");
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Return);
        QVERIFY(!ricevuto);
        QCOMPARE(erroriVisibili(d), QStringList{QStringLiteral("Numero maglia già presente")});
        numero->setFocus();
        // Without the selection the new digits would be added after the 4 instead of replacing it.
        numero->selectAll();
        QTest::keyClicks(numero, QStringLiteral("11"));
        // Key_Enter is the key of the number pad, while the steps above use Key_Return; both must
        // save.
        QTest::keyClick(numero, Qt::Key_Enter);
        QVERIFY(ricevuto && ricevuto->has_value());
        QCOMPARE((*ricevuto)->matricola, QStringLiteral("103"));
        QCOMPARE((*ricevuto)->numero, 11);
    }

    // Escape closes at once when nothing was typed; with typed data it asks first, and only
    // "Chiudi senza salvare" closes.
    void tastoEsc()
    {
        QWidget finestra;
        finestra.resize(1280, 800);
        finestra.show();
        {
            std::optional<std::optional<AtletaDialogResult>> ricevuto;
            QPointer<AtletaDialog> d = mostraAtletaDialog(&finestra, args(), [&](auto r) { ricevuto = r; });
            // The spy is attached before the key press, so that its count of 0 proves that no
            // question was asked.
            QSignalSpy chiesto(d.data(), &AtletaDialog::confermaAbbandonoMostrata);
            QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY(ricevuto && !ricevuto->has_value());
            QCOMPARE(chiesto.size(), 0);
        }
        std::optional<std::optional<AtletaDialogResult>> ricevuto;
        QPointer<AtletaDialog> d = mostraAtletaDialog(&finestra, args(), [&](auto r) { ricevuto = r; });
        QMessageBox* domanda = nullptr;
        connect(d.data(), &AtletaDialog::confermaAbbandonoMostrata, this,
                [&](QDialog* q) { domanda = qobject_cast<QMessageBox*>(q); });
        QLineEdit* nome = input(d, "nome");
        nome->setFocus();
        QTest::keyClicks(nome, QStringLiteral("ROSSI"));
        QVERIFY(d->datiDigitati());
        // The key goes to the name field, where the user would be typing, and has to reach the
        // dialog from there.
        QTest::keyClick(nome, Qt::Key_Escape);
        QVERIFY(domanda);
        QVERIFY(domanda->text().startsWith(QStringLiteral("Chiudere senza salvare?")));
        QVERIFY(!domanda->accessibleName().isEmpty());
        // Staying (also Escape on the question) keeps the dialog and what was typed.
        QTest::keyClick(domanda, Qt::Key_Escape);
        QTRY_VERIFY(!domanda || !domanda->isVisible());
        QVERIFY(d->isVisible());
        QVERIFY(!ricevuto);
        QCOMPARE(nome->text(), QStringLiteral("ROSSI"));
        // Reset so that the next check proves that a second question was asked after the first was
        // declined.
        domanda = nullptr;
        QTest::keyClick(nome, Qt::Key_Escape);
        QVERIFY(domanda);
        // The button is picked by its exact caption, since this is the one answer that may discard
        // the typed data.
        for (QAbstractButton* b : domanda->buttons())
            if (b->text() == QStringLiteral("Chiudi senza salvare"))
                b->click();
        QTRY_VERIFY(ricevuto.has_value());
        QVERIFY(!ricevuto->has_value());
    }
};

// Supplies main() with the application object that the widgets need. The generated file included
// after it holds the meta-object code of the class, which is required because Q_OBJECT is used in
// a source file and not in a header.
QTEST_MAIN(TestGiocatoriDialog)
#include "test_giocatori_dialog.moc"
