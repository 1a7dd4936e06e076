// The championship settings: the result-type presets and their detection, the texts and numbers of
// the fields, the map saved at every change, and the editor's number fields as a user types.

#include "setup_fixture.h"

#include "features/imposta_gara/impostazioni_campionato_dialog.h"
#include "features/imposta_gara/impostazioni_campionato_logica.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace CampionatoLogica;

// The declaration makes the list type known to QMetaType, through which addColumn and QFETCH store
// the "stored" column of determineTipoRisultato and check its type.
Q_DECLARE_METATYPE(QList<TipoRisultato>)

class TestImpostazioniCampionato : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot whose name ends in _data
    // is not a test of its own: it fills the table for the slot of the same name, which then runs
    // once per row.
    void presets();
    void determineTipoRisultato_data();
    void determineTipoRisultato();
    void limiti_data();
    void limiti();
    void sceltePerAtleti();
    void alzaMinimi();
    void mappaConIDefault();
    void mappaConICampiETetti();
    void goldenSetSpento();
    void campiNumericiMentreSiScrive();
    void editorSalvaAdOgniModifica();
    void tipiRisultatoSoloSeScelti();
    void sollaLetturaSenzaColonne();
};

// Presets are addressed by position, and the dialog tests below depend on these positions:
// choosing entry 7 of the type combo must give "1 solo set". Reordering the list breaks them as
// well as this test.
void TestImpostazioniCampionato::presets()
{
    const auto& p = presetTipiRisultato();
    QCOMPARE(p.size(), 8);
    QCOMPARE(p.at(0).nome, QStringLiteral("Al meglio dei 5 set"));
    QCOMPARE(p.at(7).nome, QStringLiteral("1 solo set"));
    QCOMPARE(getPresetIndex("4 set obbligatori"), 4);
    // The lookup is case-sensitive. "Al meglio dei 3 set" is a preset, but the lower-case spelling
    // is not found, and an unknown name gives index 0.
    QCOMPARE(getPresetIndex("al meglio dei 3 set"), 0);
    // The overload for plain number pairs must give the same text form as the one for
    // TipoRisultato: home and guest sets joined by a dash, results parted by two blanks.
    QCOMPARE(risultatiPossibili(QList<std::pair<qint64, qint64>>{{3, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 3}}),
             QStringLiteral("3-0  3-1  3-2  2-3  1-3  0-3"));
    // Sorted by home sets, equal ones keeping their order.
    QCOMPARE(risultatiPossibili(QList<TipoRisultato>{{1, 2}, {2, 1}, {2, 0}, {0, 2}}), QStringLiteral("2-1  2-0  1-2  0-2"));
}

// Stored results are matched against a preset as a set: order and repeats do not count, but the
// two sets must be equal. Whatever matches no preset, the empty list included, gets the name of
// the first one, so "Al meglio dei 5 set" can mean either a match or the fallback.
void TestImpostazioniCampionato::determineTipoRisultato_data()
{
    QTest::addColumn<QList<TipoRisultato>>("stored");
    QTest::addColumn<QString>("nome");
    QTest::newRow("none") << QList<TipoRisultato>{} << "Al meglio dei 5 set";
    // The second 2-2 is dropped, which leaves 0-3, 1-3, 2-2, 3-1 and 3-0: the five results of the
    // preset with a draw.
    QTest::newRow("draw, any order, repeated")
        << QList<TipoRisultato>{{0, 3}, {1, 3}, {2, 2}, {3, 1}, {3, 0}, {2, 2}} << "Al meglio dei 5 set con pareggio";
    QTest::newRow("best of three") << QList<TipoRisultato>{{2, 1}, {0, 2}, {2, 0}, {1, 2}} << "Al meglio dei 3 set";
    // Both results belong to the best of three, but its 0-2 and 1-2 are missing, so the name falls
    // back to the first preset.
    QTest::newRow("subset matches nothing") << QList<TipoRisultato>{{2, 0}, {2, 1}} << "Al meglio dei 5 set";
    // This list holds all of "1 solo set" plus 1-1. The extra result is enough to refuse the
    // match.
    QTest::newRow("superset matches nothing") << QList<TipoRisultato>{{1, 0}, {0, 1}, {1, 1}} << "Al meglio dei 5 set";
    QTest::newRow("one set") << QList<TipoRisultato>{{0, 1}, {1, 0}} << "1 solo set";
    QTest::newRow("2 compulsory") << QList<TipoRisultato>{{2, 0}, {1, 1}, {0, 2}} << "2 set obbligatori";
}

void TestImpostazioniCampionato::determineTipoRisultato()
{
    QFETCH(QList<TipoRisultato>, stored);
    QFETCH(QString, nome);
    QCOMPARE(CampionatoLogica::determineTipoRisultato(stored), nome);
}

// The functions under test are called while the table is being filled, so each row already holds a
// finished text. That lets one table cover helpers with different arguments and return types, and
// limiti() has only two strings to compare.
void TestImpostazioniCampionato::limiti_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("atteso");
    // With a point limit of 25, a cap that is absent, 25 or 0 reads as no cap, while 26 is shown
    // as a number.
    QTest::newRow("cap absent") << descrizioneMax(std::nullopt, 25) << "Nessun limite";
    QTest::newRow("cap equal to limit") << descrizioneMax(25, 25) << "Nessun limite";
    QTest::newRow("cap 0") << descrizioneMax(0, 25) << "Nessun limite";
    QTest::newRow("cap above") << descrizioneMax(26, 25) << "26";
    // testoMax and valoreMax are two directions of one rule: a cap of 0 is shown as an empty
    // field, and an empty field is read back as 0.
    QTest::newRow("cap field 0") << testoMax(0) << "";
    QTest::newRow("cap field absent") << testoMax(std::nullopt) << "";
    QTest::newRow("cap field 30") << testoMax(30) << "30";
    QTest::newRow("cap value empty") << QString::number(valoreMax("")) << "0";
    QTest::newRow("cap value blanks") << QString::number(valoreMax(" 27 ")) << "27";
    // The optional is tested for presence, not for its number: "n" would mean that some value came
    // back, even 0. Both "0" and an empty field must give no value at all.
    QTest::newRow("serves 0") << (maxBattutePerTurnoValue("0") ? "n" : "none") << "none";
    QTest::newRow("serves empty") << (maxBattutePerTurnoValue("") ? "n" : "none") << "none";
    // If nothing came back, value_or(-1) makes the row compare "-1" with "3" and fail, instead of
    // reading an empty optional.
    QTest::newRow("serves 3") << QString::number(maxBattutePerTurnoValue("3").value_or(-1)) << "3";
    // The default stands in only for a text without a number. A typed 0 is a number and is kept,
    // as the next row shows.
    QTest::newRow("number empty") << QString::number(numeroODefault("", 25)) << "25";
    QTest::newRow("number 0") << QString::number(numeroODefault("0", 25)) << "0";
}

void TestImpostazioniCampionato::limiti()
{
    QFETCH(QString, caso);
    QFETCH(QString, atteso);
    QCOMPARE(caso, atteso);
}

// intervallo(n) runs from n to 30 with both ends included, so 8 gives 30 - 8 + 1 = 23 entries.
// scelte(n, stored) is the same range plus the stored value when the range lacks it.
void TestImpostazioniCampionato::sceltePerAtleti()
{
    QCOMPARE(intervallo(6).first(), 6);
    QCOMPARE(intervallo(6).last(), 30);
    QCOMPARE(intervallo(8).size(), 23);
    // A stored value outside the range stays selectable, in its place.
    QCOMPARE(scelte(6, 40).last(), 40);
    // The entry before the added 40 is still 30: only the stored value is added, not the numbers
    // from 31 to 39.
    QCOMPARE(scelte(6, 40).at(scelte(6, 40).size() - 2), 30);
    // A stored value below the range goes in front, which keeps the list ascending.
    QCOMPARE(scelte(7, 4).first(), 4);
    // 12 already lies between 6 and 30, so it is not added twice and the 25 entries stay 25.
    QCOMPARE(scelte(6, 12).size(), 25);
}

// The first argument is the number of liberos, the three numbers are the player limits with none,
// one and two of them, and their minimums are 6, 7 and 8. Only the limits up to that number of
// liberos are raised: with 1, {4, 5, 3} becomes {6, 7, 3} and the last 3 stays. Limits above the
// minimum are never lowered.
void TestImpostazioniCampionato::alzaMinimi()
{
    QCOMPARE(alzaAiMinimi(2, {6, 5, 3}), (MaxGiocatori{6, 7, 8}));
    QCOMPARE(alzaAiMinimi(1, {4, 5, 3}), (MaxGiocatori{6, 7, 3}));
    QCOMPARE(alzaAiMinimi(0, {12, 5, 3}), (MaxGiocatori{12, 5, 3}));
    QCOMPARE(alzaAiMinimi(2, {14, 14, 14}), (MaxGiocatori{14, 14, 14}));
}

// An empty text and one that is not a number both end as the column's default, so every save
// writes usable numbers. The fields not set here show what an untouched Valori produces.
void TestImpostazioniCampionato::mappaConIDefault()
{
    Valori v;
    v.pointLimit = "";
    v.maxSostituzioni = "abc";
    v.maxBattute = "0";
    const QVariantMap m = mappaImpostazioni(v);
    QCOMPARE(m.value("GaraPointLimit").toLongLong(), 25);
    QCOMPARE(m.value("GaraPointLimitUltimoSet").toLongLong(), 25);
    QCOMPARE(m.value("GaraScartoVincita").toLongLong(), 2);
    QCOMPARE(m.value("GaraCambioCampoUltimoSet").toLongLong(), 13);
    QCOMPARE(m.value("GaraMaxSostituzioni").toLongLong(), 6);
    QCOMPARE(m.value("GaraMaxTimeout").toLongLong(), 2);
    // Both checks are needed. The key must be there with a null value, which stands for no limit,
    // but value() on a missing key also returns a null variant, so isNull() alone would pass
    // without the key.
    QVERIFY(m.contains("GaraMaxBattutePerTurno"));
    QVERIFY(m.value("GaraMaxBattutePerTurno").isNull());
    QCOMPARE(m.value("GaraMaxLiberi").toLongLong(), 0);
    QCOMPARE(m.value("GaraMaxGiocatori").toLongLong(), 6);
    QCOMPARE(m.value("GaraMaxGiocatori1").toLongLong(), 7);
    QCOMPARE(m.value("GaraMaxGiocatori2").toLongLong(), 8);
    // Caps the match row did not hold are left out and keep their value.
    QVERIFY(!m.contains("GaraPointLimitMax"));
    QVERIFY(!m.contains("GaraPointLimitMaxUltimoSet"));
    QVERIFY(!m.contains("GaraGoldenSetPointLimitMax"));
    // A key that the notifier does not list among its editable columns would fail here, so a new
    // entry in the map needs its column in that list too.
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        QVERIFY2(ImpostaGaraNotifier::colonneModificabili().contains(it.key()), qPrintable(it.key()));
}

// Championship texts are trimmed and put in upper case. For the caps, a field that is set but
// empty differs from one that is not set: pointLimitMax = "" writes 0, while the cap of the last
// set, never assigned here, stays out of the map.
void TestImpostazioniCampionato::mappaConICampiETetti()
{
    Valori v;
    v.campionato = "  serie c ";
    v.dettaglio = "girone b";
    v.pointLimit = "21";
    v.maxBattute = "4";
    v.pointLimitMax = "";
    v.gsPointLimitMax = "17";
    const QVariantMap m = mappaImpostazioni(v);
    QCOMPARE(m.value("GaraCampionatoSerie").toString(), QStringLiteral("SERIE C"));
    QCOMPARE(m.value("GaraCampionatoNome").toString(), QStringLiteral("GIRONE B"));
    QCOMPARE(m.value("GaraPointLimit").toLongLong(), 21);
    QCOMPARE(m.value("GaraMaxBattutePerTurno").toLongLong(), 4);
    QCOMPARE(m.value("GaraPointLimitMax").toLongLong(), 0);
    QCOMPARE(m.value("GaraGoldenSetPointLimitMax").toLongLong(), 17);
    QVERIFY(!m.contains("GaraPointLimitMaxUltimoSet"));
}

// With the golden set off, the typed 20, 3 and 9 are dropped and all three numbers stay without a
// value. With it on, the empty text becomes 15, the "x" becomes 2 and the valid 10 is kept.
void TestImpostazioniCampionato::goldenSetSpento()
{
    const GoldenSetDaSalvare off = goldenSet(false, "20", "3", "9");
    QVERIFY(!off.attivo);
    QVERIFY(!off.pointLimit && !off.scarto && !off.cambioCampo);
    const GoldenSetDaSalvare on = goldenSet(true, "", "x", "10");
    QCOMPARE(on.pointLimit, std::optional<qint64>(15));
    QCOMPARE(on.scarto, std::optional<qint64>(2));
    QCOMPARE(on.cambioCampo, std::optional<qint64>(10));
}

void TestImpostazioniCampionato::campiNumericiMentreSiScrive()
{
    SetupFixture f;
    // The row is changed before caricaDatiGara because the dialog is built from the loaded state.
    // A change made after the load would not be in the match handed to it.
    f.exec("UPDATE tblGara SET GaraMaxSostituzioni = NULL, GaraMaxTimeout = 2 WHERE GaraId = ?", {SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    ImpostazioniCampionatoDialog d(*f.ts, *f.setup.state().gara, true);
    d.show();
    auto* sost = d.findChild<QLineEdit*>("maxSostituzioni");
    auto* timeout = d.findChild<QLineEdit*>("maxTimeout");
    auto* limite = d.findChild<QLineEdit*>("pointLimit");
    QVERIFY(sost && timeout && limite);

    sost->clear();
    // Keys are checked one at a time: "1" is accepted, then "13" would be too high for this field,
    // so the 3 is refused and the 1 stays.
    QTest::keyClicks(sost, "13");
    QCOMPARE(sost->text(), QStringLiteral("1"));
    timeout->clear();
    QTest::keyClicks(timeout, "99");
    QCOMPARE(timeout->text(), QStringLiteral("99"));
    // 99 is accepted, and a further digit is refused without disturbing what is already there.
    QTest::keyClicks(timeout, "9");
    QCOMPARE(timeout->text(), QStringLiteral("99"));
    limite->clear();
    // Refused characters are skipped and do not stop the typing: of "-2a1," only the 2 and the 1
    // get in.
    QTest::keyClicks(limite, "-2a1,");
    QCOMPARE(limite->text(), QStringLiteral("21"));
    // Pasted text keeps only its digits.
    limite->selectAll();
    limite->insert("1 5");
    QCOMPARE(limite->text(), QStringLiteral("15"));

    // No button was pressed and the dialog is still open, so these values can only come from the
    // saves made at each change. The columns hold the last accepted text of each field.
    QCOMPARE(f.colonnaGara("GaraMaxSostituzioni").toInt(), 1);
    QCOMPARE(f.colonnaGara("GaraMaxTimeout").toInt(), 99);
    QCOMPARE(f.colonnaGara("GaraPointLimit").toInt(), 15);
}

void TestImpostazioniCampionato::editorSalvaAdOgniModifica()
{
    SetupFixture f;
    f.exec("UPDATE tblGara SET GaraPointLimitMax = 0, GaraMaxLiberi = 0, GaraMaxGiocatori = 6, GaraMaxGiocatori1 = 5, "
           "GaraMaxGiocatori2 = 3 WHERE GaraId = ?",
           {SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    ImpostazioniCampionatoDialog d(*f.ts, *f.setup.state().gara, true);
    d.show();
    // Nothing is written by opening the editor.
    QVERIFY(f.colonnaGara("GaraPointLimit").isNull());
    QCOMPARE(d.findChild<QLineEdit*>("pointLimitMax")->text(), QString());
    // isVisible() is true only if the parents are shown too, so without the d.show() above this
    // check would pass for the wrong reason and the later one on maxGiocatori2 would fail.
    QVERIFY(!d.findChild<QLineEdit*>("ultimoSetMax")->isVisible());

    auto* limite = d.findChild<QLineEdit*>("pointLimit");
    limite->clear();
    // The field stays empty and the default is stored; the stored cap of 0 is kept.
    QCOMPARE(limite->text(), QString());
    QCOMPARE(f.colonnaGara("GaraPointLimit").toInt(), 25);
    QCOMPARE(f.colonnaGara("GaraPointLimitMax").toInt(), 0);
    // The first save also writes the result rows of the preset shown.
    QCOMPARE(f.valore("SELECT COUNT(*) FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ?", {SetupFixture::kGara}).toInt(), 6);

    auto* liberi = d.findChild<QComboBox*>("maxLiberi");
    // QComboBox sends activated only when the user chooses, not on setCurrentIndex, so the test
    // emits it by hand. The index is set first so that a handler reading the combo finds the new
    // choice.
    liberi->setCurrentIndex(2);
    emit liberi->activated(2);
    // With two liberos, the stored limits of 5 and 3 are below the minimums and are raised to 7
    // and 8 in the same save.
    QCOMPARE(f.colonnaGara("GaraMaxGiocatori1").toInt(), 7);
    QCOMPARE(f.colonnaGara("GaraMaxGiocatori2").toInt(), 8);
    QVERIFY(d.findChild<QComboBox*>("maxGiocatori2")->isVisible());

    auto* tipo = d.findChild<QComboBox*>("tipoRisultato");
    tipo->setCurrentIndex(7);
    emit tipo->activated(7);
    QCOMPARE(d.findChild<QLabel*>("risultatiPossibili")->text(), QStringLiteral("1-0  0-1"));
    QCOMPARE(f.setup.state().tipiRisultato, (QList<TipoRisultato>{{1, 0}, {0, 1}}));

    auto* golden = d.findChild<QComboBox*>("goldenSet");
    // Entry 0 of this combo turns the golden set on and entry 1 turns it off. Turning it on stores
    // the default point limit of 15, and turning it off must set the column back to NULL, not
    // leave the old number behind.
    golden->setCurrentIndex(0);
    emit golden->activated(0);
    QCOMPARE(f.colonnaGara("GaraGoldenSet").toInt(), 1);
    QCOMPARE(f.colonnaGara("GaraGoldenSetPointLimit").toInt(), 15);
    golden->setCurrentIndex(1);
    emit golden->activated(1);
    QVERIFY(f.colonnaGara("GaraGoldenSetPointLimit").isNull());
    QVERIFY(f.coda().isEmpty());
}

// A match whose result rows no preset describes (a test match's 2-0 and 2-1) keeps them through
// saves of the other fields; choosing a type replaces them.
void TestImpostazioniCampionato::tipiRisultatoSoloSeScelti()
{
    SetupFixture f;
    // 2-0 and 2-1 together equal no preset, so the type shown is only the fallback. Saving that
    // shown type along with another field would overwrite these rows.
    f.exec("INSERT INTO tblTipoRisultato VALUES (?, 2, 0), (?, 2, 1)", {SetupFixture::kGara, SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    ImpostazioniCampionatoDialog d(*f.ts, *f.setup.state().gara, true);
    d.show();
    // The rows are read from the database and not from the setup state, joined into one text such
    // as "2-0 2-1". Splitting it at the blanks gives the number of rows.
    auto righe = [&f] {
        return f.valore("SELECT GROUP_CONCAT(TipoRisultatoSetCasa || '-' || TipoRisultatoSetOspite, ' ') FROM "
                        "tblTipoRisultato WHERE TipoRisultatoRifGara = ?",
                        {SetupFixture::kGara})
            .toString();
    };
    auto* dettaglio = d.findChild<QLineEdit*>("dettaglio");
    QVERIFY(dettaglio);
    // setText sends textChanged but not textEdited, so these saves depend on the editor listening
    // to textChanged.
    dettaglio->setText(QStringLiteral("Girone C"));
    QCOMPARE(f.colonnaGara("GaraCampionatoNome").toString(), QStringLiteral("GIRONE C"));
    auto* limite = d.findChild<QLineEdit*>("pointLimit");
    limite->setText(QStringLiteral("21"));
    QCOMPARE(f.colonnaGara("GaraPointLimit").toInt(), 21);
    QCOMPARE(righe(), QStringLiteral("2-0 2-1"));

    auto* tipo = d.findChild<QComboBox*>("tipoRisultato");
    tipo->setCurrentIndex(2);
    emit tipo->activated(2);
    // The number of rows equals that of the chosen preset, so the two earlier rows were replaced
    // and not added to.
    QCOMPARE(righe().split(QLatin1Char(' ')).size(), presetTipiRisultato().at(2).risultati.size());
    // A save of another field after the choice must neither duplicate the new rows nor remove
    // them.
    dettaglio->setText(QStringLiteral("Girone D"));
    QCOMPARE(righe().split(QLatin1Char(' ')).size(), presetTipiRisultato().at(2).risultati.size());
}

void TestImpostazioniCampionato::sollaLetturaSenzaColonne()
{
    SetupFixture f;
    f.exec("INSERT INTO tblTipoRisultato VALUES (?, 2, 0), (?, 2, 1)", {SetupFixture::kGara, SetupFixture::kGara});
    // The fixture leaves GaraPointLimit NULL, which counts as 25. A cap of 25 equals that limit,
    // so the view must say "Nessun limite" for it.
    f.exec("UPDATE tblGara SET GaraPointLimitMax = 25 WHERE GaraId = ?", {SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // The last argument selects the view: true builds the editor with its fields, false builds
    // labels under the same object names. The window is not shown, since only label texts are
    // read.
    ImpostazioniCampionatoDialog d(*f.ts, *f.setup.state().gara, false);
    auto testo = [&](const char* nome) { return d.findChild<QLabel*>(nome)->text(); };
    QCOMPARE(testo("maxGiocatori"), QStringLiteral("6 senza L, 7 con 1 L, 8 con 2 L"));
    QCOMPARE(testo("maxBattute"), QStringLiteral("Nessun limite"));
    QCOMPARE(testo("pointLimitMax"), QStringLiteral("Nessun limite"));
    // The two labels have different sources: the type is the fallback name for rows that match no
    // preset, while the results label lists the stored rows as they are.
    QCOMPARE(testo("tipoRisultato"), QStringLiteral("Al meglio dei 5 set"));
    QCOMPARE(testo("risultatiPossibili"), QStringLiteral("2-0  2-1"));
    QCOMPARE(testo("goldenSet"), QStringLiteral("Senza possibilita di fare il Golden Set"));
    QVERIFY(!d.findChild<QLineEdit*>());
    // The read-only view follows the setup state's results.
    QVERIFY(f.setup.salvaTipoRisultato(5).isFatto());
    QCOMPARE(testo("tipoRisultato"), QStringLiteral("3 set obbligatori"));
}

QTEST_MAIN(TestImpostazioniCampionato)
#include "test_impostazioni_campionato.moc"
