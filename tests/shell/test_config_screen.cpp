// The settings screen on a real platform database: the parameter fields and their save rules, the
// colour swatches through a scripted picker, the swap of the team colours and the colour
// combinations.
#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "features/config/config_screen.h"
#include "providers/auth_provider.h"
#include "providers/color_preset_provider.h"
#include "providers/config_provider.h"
#include "providers/provider_scope.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Answers every pick at once with the colour it is told (none: cancelled).
class ScriptedPicker : public ColorPickerService {
public:
    using ColorPickerService::ColorPickerService;
    std::optional<QColor> answer;
    // This wins over answer: the colour the picker was opened with comes back, as when the user
    // confirms without changing anything.
    bool keepStart = false;
    QStringList titles;
    // done runs before pick returns, so a click on a swatch has already stored its colour, or been
    // cancelled, by the time click() returns. The tests can check the result without waiting for
    // events.
    void pick(QWidget*, const QString& title, const QColor& start, std::function<void(std::optional<QColor>)> done) override
    {
        titles << title;
        done(keepStart ? std::optional<QColor>(start) : answer);
    }
};

// One platform with its database, notifiers and visible settings screen, built anew for each test
// that needs it. Member order matters: scope is declared before screen, so the screen is destroyed
// first, while the services it uses still exist.
struct Fixture {
    TestScope scope;
    ScriptedPicker* picker = nullptr;
    std::unique_ptr<ConfigScreen> screen;
    Fixture()
    {
        // On failure QVERIFY records the error and returns from the function it is in. Inside the
        // lambda that is the lambda only, so the constructor goes on to its end.
        [&] { QVERIFY(scope->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova")).ok()); }();
        AuthState s;
        Piattaforma p;
        p.nome = QStringLiteral("Prova");
        s.piattaforma = p;
        scope->get<AuthNotifier>().publish(s);
        scope->get<ConfigNotifier>().build();
        scope->get<ColorPresetNotifier>().build();
        picker = new ScriptedPicker(*scope);
        // The scripted picker goes into the scope before the screen is created, so the screen
        // finds it however early it asks for the service.
        scope->provide<ColorPickerService>(picker);
        screen = std::make_unique<ConfigScreen>(*scope);
        screen->resize(1280, 748);
        screen->show();
    }
    // This is the notifier's view, in memory, while stored() below reads the database. The tests
    // compare both to see that a change reached each of them.
    ConfigMap vars() { return scope->get<ConfigNotifier>().vars(); }
    QString stored(const QString& key)
    {
        // A failed read and a key that is not stored both give an empty string.
        auto all = scope->get<DatabaseHelper>().getAllVars();
        return all ? all->value(key) : QString();
    }
    template <typename T = QWidget>
    T* find(const QString& name) { return screen->findChild<T*>(name); }
    // A closed dialog may still be a child of the screen, and the tests open dialogs of the same
    // name more than once. Taking the visible one avoids picking up an earlier, closed one. The
    // result is null if none is open.
    QDialog* dialog(const QString& name)
    {
        for (QDialog* d : screen->findChildren<QDialog*>(name))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    void press(QDialog* d, const QString& text)
    {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == text) {
                // The click may close the dialog that owns these buttons, so the loop ends here
                // and does not touch the list again.
                b->click();
                return;
            }
        // QFAIL leaves only this helper. The calling test carries on with its next line, though it
        // is already marked as failed.
        QFAIL(qPrintable(QStringLiteral("no button ") + text));
    }
    QStringList presetNames()
    {
        QStringList out;
        for (const ColorPreset& p : scope->get<ColorPresetNotifier>().presets())
            out << p.nome;
        return out;
    }
};

} // namespace

class TestConfigScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rule gets the typed text, the text now shown and whether the field is a letter. Nothing
    // is saved for a blank text or for one equal to the shown one.
    void saveRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("lettera");
        QTest::addColumn<QString>("stored"); // "-": nothing
        QTest::newRow("zero") << "0" << "3" << false << "0";
        // The blanks around the number go, but the number stays text: " 007 " is stored as "007"
        // and not as "7".
        QTest::newRow("leading zeros kept") << " 007 " << "3" << false << "007";
        QTest::newRow("empty") << "" << "3" << false << "-";
        QTest::newRow("blanks") << "   " << "3" << false << "-";
        QTest::newRow("same as shown") << "3" << "3" << false << "-";
        // Letters are put in upper case before being stored, so "b" gives "B".
        QTest::newRow("letter upper") << "b" << "C" << true << "B";
        QTest::newRow("letter same") << "C" << "C" << true << "-";
    }
    void saveRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, lettera);
        QFETCH(QString, stored);
        // value_or turns "nothing to save" into the "-" used in the table, so both outcomes fit
        // one string column.
        QCOMPARE(ConfigRules::daSalvare(typed, shown, lettera).value_or(QStringLiteral("-")), stored);
    }

    void tileSizes_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("w");
        QTest::addColumn<qreal>("h");
        QTest::addColumn<qreal>("large");
        QTest::addColumn<qreal>("small");
        // The sizes do not grow in proportion to the height: from 60 to 200, more than three times
        // as much, the width goes from 32 to 68 and the small text only from 8 to 9.
        QTest::newRow("60") << 60.0 << 32.0 << 26.0 << 14.0 << 8.0;
        QTest::newRow("200") << 200.0 << 68.0 << 54.0 << 21.0 << 9.0;
    }
    void tileSizes()
    {
        QFETCH(qreal, height);
        const auto s = ConfigRules::tileSizes(height);
        // QTEST compares with the named column of the current row, which is why only height is
        // fetched above.
        QTEST(s.w, "w");
        QTEST(s.h, "h");
        QTEST(s.large, "large");
        QTEST(s.small, "small");
    }

    // A field is saved when Return is pressed. The input filter, the save rule and the refresh of
    // the shown text are checked through the real widgets, both in the database and in the
    // notifier.
    void numberAndLetterFields()
    {
        Fixture f;
        auto* pausa = f.find<QLineEdit>(QStringLiteral("SecondiPausaTraPunti"));
        QVERIFY(pausa);
        QCOMPARE(pausa->text(), QStringLiteral("3")); // shown when absent
        // Only digits can be typed.
        pausa->setFocus();
        // The text is selected so that the first accepted key replaces the 3 shown. Otherwise the
        // 0 would be added to it.
        pausa->selectAll();
        QTest::keyClicks(pausa, QStringLiteral("x-0"));
        QCOMPARE(pausa->text(), QStringLiteral("0"));
        QTest::keyClick(pausa, Qt::Key_Return);
        // 0 is a real value for this field and must be stored, not treated as empty.
        QCOMPARE(f.stored(QStringLiteral("SecondiPausaTraPunti")), QStringLiteral("0"));
        QCOMPARE(f.vars().value(QStringLiteral("SecondiPausaTraPunti")), QStringLiteral("0"));
        // Cleared: nothing stored.
        pausa->clear();
        // Return on an empty field saves nothing, so the 0 stored before is still there.
        QTest::keyClick(pausa, Qt::Key_Return);
        QCOMPARE(f.stored(QStringLiteral("SecondiPausaTraPunti")), QStringLiteral("0"));

        auto* lettera = f.find<QLineEdit>(QStringLiteral("LetteraCapitano"));
        QCOMPARE(lettera->text(), QStringLiteral("C"));
        lettera->clear();
        // The letter field refuses digits, so it stays empty after the 7 and then accepts the b.
        QTest::keyClicks(lettera, QStringLiteral("7"));
        QCOMPARE(lettera->text(), QString());
        QTest::keyClicks(lettera, QStringLiteral("b"));
        QTest::keyClick(lettera, Qt::Key_Return);
        QCOMPARE(f.stored(QStringLiteral("LetteraCapitano")), QStringLiteral("B"));
        // After the save the field shows the stored form, "B", and not the "b" that was typed.
        QCOMPARE(lettera->text(), QStringLiteral("B"));

        // An outside change replaces the shown text.
        f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SecondiIntervalloSet"), QStringLiteral("240"));
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("SecondiIntervalloSet"))->text(), QStringLiteral("240"));
    }

    void switchesAndChoice()
    {
        Fixture f;
        auto* sotto = f.find<QCheckBox>(QStringLiteral("PunteggioSottoIlCampo"));
        QVERIFY(!sotto->isChecked());
        // Switches are saved at the click, as the texts "1" and "0". Switching off writes "0" and
        // does not remove the key.
        sotto->click();
        QCOMPARE(f.stored(QStringLiteral("PunteggioSottoIlCampo")), QStringLiteral("1"));
        sotto->click();
        QCOMPARE(f.stored(QStringLiteral("PunteggioSottoIlCampo")), QStringLiteral("0"));
        // Widgets are found by their exact object name, so this spelling has to match the one the
        // screen uses.
        QVERIFY(f.find<QCheckBox>(QStringLiteral("AvvisoCapitantoInCampo")));

        // The letter is the choice when nothing is stored. Clicking the other button stores the
        // word "bordo" and moves the check mark.
        QVERIFY(f.find<QPushButton>(QStringLiteral("sessoLettera"))->isChecked());
        f.find<QPushButton>(QStringLiteral("sessoBordo"))->click();
        QCOMPARE(f.stored(QStringLiteral("IndicazioneSessoMisto")), QStringLiteral("bordo"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("sessoBordo"))->isChecked());
    }

    void testCodeButton()
    {
        Fixture f;
        auto* codice = f.find<QLineEdit>(QStringLiteral("codiceGaraTest"));
        auto* carica = f.find<QPushButton>(QStringLiteral("caricaGaraTest"));
        QVERIFY(!carica->isEnabled());
        QTest::keyClicks(codice, QStringLiteral("   "));
        QVERIFY(!carica->isEnabled());
        // keyClicks adds to the three blanks already typed, so the field holds "   AB12". Blanks
        // alone leave the button off, but blanks before a code do not.
        QTest::keyClicks(codice, QStringLiteral("AB12"));
        QVERIFY(carica->isEnabled());
    }

    void swatchesStoreLowerCaseHex()
    {
        Fixture f;
        auto* swatch = f.find<QAbstractButton>(QStringLiteral("swatch--colore-squadra-a"));
        QVERIFY(swatch);
        f.picker->answer = QColor(0xAB, 0xCD, 0xEF);
        swatch->click();
        // The title given to the picker is the variable's own key, which also names the swatch
        // after the "swatch-" prefix.
        QCOMPARE(f.picker->titles, QStringList{QStringLiteral("--colore-squadra-a")});
        QCOMPARE(f.stored(QStringLiteral("--colore-squadra-a")), QStringLiteral("#abcdef"));
        // Cancelled: nothing stored.
        f.picker->answer.reset();
        f.find<QAbstractButton>(QStringLiteral("swatch--colore-campo"))->click();
        QCOMPARE(f.vars().value(QStringLiteral("--colore-campo")), QStringLiteral("#e19b4e"));

        // "#666" confirmed unchanged is stored as "#666666" and still counts as the default.
        f.find<QPushButton>(QStringLiteral("presetPredefiniti"))->click();
        // From here on the picker confirms the colour it was opened with. The answer left empty by
        // the cancelled case above no longer counts.
        f.picker->keepStart = true;
        f.find<QAbstractButton>(QStringLiteral("swatch--colore-testo-squadra-a"))->click();
        QCOMPARE(f.stored(QStringLiteral("--colore-testo-squadra-a")), QStringLiteral("#666666"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("salvaColori"))->isHidden());
    }

    void invertTwiceGivesBack()
    {
        Fixture f;
        // Team A gets a colour of its own so that the swap shows. The map is copied after this
        // change, because that is the state two swaps must give back.
        f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("--colore-squadra-a"), QStringLiteral("#112233"));
        const ConfigMap before = f.vars();
        auto* inverti = f.find<QPushButton>(QStringLiteral("invertiColori"));
        inverti->click();
        QCOMPARE(f.vars().value(QStringLiteral("--colore-squadra-b")), QStringLiteral("#112233"));
        // The swap concerns the team colours only, so the court colour must stay as it was.
        QCOMPARE(f.vars().value(QStringLiteral("--colore-campo")), before.value(QStringLiteral("--colore-campo")));
        inverti->click();
        // The whole maps are compared as text, so the swap must also keep the way each colour is
        // written.
        QCOMPARE(f.vars(), before);
    }

    void combinationsSaveApplyDelete()
    {
        Fixture f;
        auto* salva = f.find<QPushButton>(QStringLiteral("salvaColori"));
        // The save button is offered only while the colours differ from the defaults and from
        // every saved combination. The checks below follow it through each of these states.
        QVERIFY(salva->isHidden()); // defaults
        f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("--colore-campo"), QStringLiteral("#102030"));
        QVERIFY(!salva->isHidden());

        // Cancelled, blank: nothing stored.
        salva->click();
        // click() returns with the dialog still open, so the test can find it by name and press
        // its buttons. A dialog that blocked until closed would stop the test here.
        QDialog* d = f.dialog(QStringLiteral("salvaColoriDialog"));
        QVERIFY(d);
        f.press(d, QStringLiteral("ANNULLA"));
        salva->click();
        d = f.dialog(QStringLiteral("salvaColoriDialog"));
        QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("nomeCombinazione")), QStringLiteral("   "));
        f.press(d, QStringLiteral("SALVA"));
        QCOMPARE(f.presetNames(), QStringList());

        salva->click();
        d = f.dialog(QStringLiteral("salvaColoriDialog"));
        auto* nome = d->findChild<QLineEdit*>(QStringLiteral("nomeCombinazione"));
        // The name is trimmed before it is saved, "  Notturno " becoming "Notturno", and Return in
        // the field saves as the SALVA button does.
        QTest::keyClicks(nome, QStringLiteral("  Notturno "));
        QTest::keyClick(nome, Qt::Key_Return);
        QCOMPARE(f.presetNames(), QStringList{QStringLiteral("Notturno")});
        QVERIFY(salva->isHidden()); // the colours now match a combination

        // Back to defaults, then apply the saved one.
        f.find<QPushButton>(QStringLiteral("presetPredefiniti"))->click();
        QCOMPARE(f.vars().value(QStringLiteral("--colore-campo")), QStringLiteral("#e19b4e"));
        // The name check above ends the test if the list is empty, so first() has an element here.
        // The id is needed because each combination's buttons are named after it: "preset" and
        // "eliminaPreset" followed by the number.
        const qint64 id = *f.scope->get<ColorPresetNotifier>().presets().first().id;
        f.find<QPushButton>(QStringLiteral("preset%1").arg(id))->click();
        QCOMPARE(f.stored(QStringLiteral("--colore-campo")), QStringLiteral("#102030"));
        QCOMPARE(f.vars().value(QStringLiteral("--colore-campo")), QStringLiteral("#102030"));

        // Delete: cancelled keeps it; confirmed removes it and keeps the colours.
        QVERIFY(!f.find<QAbstractButton>(QStringLiteral("presetPredefiniti"))->findChild<QAbstractButton*>());
        f.find<QAbstractButton>(QStringLiteral("eliminaPreset%1").arg(id))->click();
        d = f.dialog(QStringLiteral("eliminaCombinazioneDialog"));
        QVERIFY(d);
        f.press(d, QStringLiteral("ANNULLA"));
        QCOMPARE(f.presetNames().size(), 1);
        f.find<QAbstractButton>(QStringLiteral("eliminaPreset%1").arg(id))->click();
        f.press(f.dialog(QStringLiteral("eliminaCombinazioneDialog")), QStringLiteral("ELIMINA"));
        QCOMPARE(f.presetNames(), QStringList());
        QCOMPARE(f.vars().value(QStringLiteral("--colore-campo")), QStringLiteral("#102030"));
        // Without the combination, the current colours match nothing saved any more, so they can
        // be saved again.
        QVERIFY(!salva->isHidden());
    }
};

QTEST_MAIN(TestConfigScreen)
#include "test_config_screen.moc"
