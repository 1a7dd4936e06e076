// The roster checks of one team as a table: the match's settings, the age rules, the roster, and
// the findings expected (errors and warnings, with their exact texts).

#include "features/giocatori/validazione_giocatori_check.h"

#include <QtTest>

namespace {

// A roster in short form, one athlete per blank-separated token: optional flags, "#", the shirt,
// optionally "@" and the birth date. Flags: C captain, 1 libero 1, 2 libero 2, X excluded,
// K shirt changed, F/M sex.
QList<AtletaConPersona> squadra(const QString& descrizione)
{
    QList<AtletaConPersona> out;
    int i = 0;
    // Empty parts are skipped, so an empty description gives an empty roster and doubled blanks do
    // no harm.
    for (const QString& token : descrizione.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // For "C#1@2009-05-01" the flags are "C" and the rest is "1@2009-05-01", which is split
        // again at "@" below.
        const QString flags = token.section(QLatin1Char('#'), 0, 0);
        const QString resto = token.section(QLatin1Char('#'), 1);
        AtletaConPersona a;
        // The counter goes up here, before its other uses, so ids, names and changed shirts all
        // start from 1.
        a.atleta.matricola = QStringLiteral("M%1").arg(++i);
        a.atleta.numeroMaglia = resto.section(QLatin1Char('@'), 0, 0).toLongLong();
        a.atleta.capitano = flags.contains(QLatin1Char('C'));
        a.atleta.libero1 = flags.contains(QLatin1Char('1'));
        a.atleta.libero2 = flags.contains(QLatin1Char('2'));
        a.atleta.escluso = flags.contains(QLatin1Char('X'));
        // The new number depends on the position, so it cannot clash with the low shirts used in
        // the table: the eighth athlete gets 98.
        if (flags.contains(QLatin1Char('K')))
            a.atleta.numeroMagliaCambiato = 90 + i;
        if (flags.contains(QLatin1Char('F')))
            a.personaSesso = QStringLiteral("F");
        if (flags.contains(QLatin1Char('M')))
            a.personaSesso = QStringLiteral("M");
        // The date is kept as written, which lets a row pass one in another format. Without "@"
        // the athlete has no birth date.
        if (resto.contains(QLatin1Char('@')))
            a.personaDataNascita = resto.section(QLatin1Char('@'), 1);
        a.personaNome = QStringLiteral("ATLETA %1").arg(i);
        out << a;
    }
    return out;
}

// The smallest roster that passes every basic check: six regular players, one of them captain.
// Rows append to it, with a leading blank to separate the tokens.
const QString kSei = QStringLiteral("C#1 #2 #3 #4 #5 #6");

// Builds a rule as a database row for RegolaAtleti::fromMap. A null QVariant means the limit is
// not set. As the rows below show, blocco 1 and 3 turn a broken rule into an error, while 2, 0 and
// null leave it a warning.
QVariantMap regola(bool under, int anno, QVariant minimo, QVariant massimo, QVariant blocco)
{
    return {{"RegolaAtletiRifGara", 1},       {"RegolaAtletiTipoUnder", under ? 1 : 0},
            {"RegolaAtletiAnno", anno},       {"RegolaAtletiMinimoAReferto", minimo},
            {"RegolaAtletiMassimoAReferto", massimo}, {"RegolaAtletiTipoBlocco", blocco}};
}

} // namespace

// The table and the check are a pair: QtTest calls valida_data once, then valida for each row. The
// counting that the checks rest on is tested separately in conteggi.
class TestGiocatoriValidazione : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valida_data()
    {
        // Names and types of these columns must match the QFETCH lines in valida, and each row
        // must supply its values in this order.
        QTest::addColumn<QVariantMap>("gara");
        QTest::addColumn<QVariantList>("regole");
        QTest::addColumn<QString>("roster");
        QTest::addColumn<QStringList>("errori");
        QTest::addColumn<QStringList>("avvisi");

        // Two liberos allowed, no player limit and no start time. The 2025 date decides the ages
        // in the rule labels.
        const QVariantMap base{{"GaraId", 1}, {"GaraMaxLiberi", 2}, {"GaraDataOra", "2025-03-06T18:00:00"}};
        // Works on a copy of the base, and insert replaces an existing key, so a row can also
        // blank a base setting by passing null.
        auto con = [&](QVariantMap extra) {
            QVariantMap m = base;
            for (auto it = extra.cbegin(); it != extra.cend(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        const QVariantList nessuna;
        // A typed null, as an empty database column would give: the key is present but has no
        // value.
        const QVariant null = QVariant(QMetaType::fromType<qint64>());

        // An empty roster is not also blamed for lacking a captain. The last row, with one
        // athlete, does get that error.
        QTest::newRow("squadra vuota: solo il minimo") << base << nessuna << "" << QStringList{"Servono almeno 6 giocatori regolari (attualmente 0)"} << QStringList{};
        QTest::newRow("sei con capitano") << base << nessuna << kSei << QStringList{} << QStringList{};
        QTest::newRow("senza capitano prima dell'inizio") << base << nessuna << "#1 #2 #3 #4 #5 #6" << QStringList{"Nessun capitano designato"} << QStringList{};
        // Once the match has a start time, the missing captain is no longer reported.
        QTest::newRow("senza capitano a gara iniziata") << con({{"GaraDataOraInizio", "2025-03-06T18:05:00"}}) << nessuna << "#1 #2 #3 #4 #5 #6" << QStringList{} << QStringList{};
        QTest::newRow("cinque regolari e un libero") << base << nessuna << "C#1 #2 #3 #4 #5 1#6" << QStringList{"Servono almeno 6 giocatori regolari (attualmente 5)"} << QStringList{};
        // The libero counts in the total, 12 + 1 = 13, and with no limit set for one libero the
        // base limit of 12 applies.
        QTest::newRow("13 con un libero oltre il massimo base")
            << con({{"GaraMaxGiocatori", 12}}) << nessuna << kSei + " #7 #8 #9 #10 #11 #12 1#13"
            << QStringList{"Troppi giocatori: 13/12"} << QStringList{};
        // The same roster passes, because having one libero selects GaraMaxGiocatori1 instead of
        // the base limit.
        QTest::newRow("13 con un libero e massimo con un libero 14")
            << con({{"GaraMaxGiocatori", 12}, {"GaraMaxGiocatori1", 14}}) << nessuna << kSei + " #7 #8 #9 #10 #11 #12 1#13"
            << QStringList{} << QStringList{};
        QTest::newRow("15 senza impostazioni: massimo 14") << base << nessuna << kSei + " #7 #8 #9 #10 #11 #12 #13 #14 #15"
                                                            << QStringList{"Troppi giocatori: 15/14"} << QStringList{};
        QTest::newRow("massimo con due liberi") << con({{"GaraMaxGiocatori2", 7}}) << nessuna << kSei + " 1#7 2#8"
                                                << QStringList{"Troppi giocatori: 8/7"} << QStringList{};
        // A missing libero limit means none allowed, unlike a missing player limit, which falls
        // back to 14.
        QTest::newRow("liberi senza massimo impostato") << con({{"GaraMaxLiberi", null}}) << nessuna << kSei + " 1#7"
                                                        << QStringList{"Troppi liberi: 1/0"} << QStringList{};
        // An excluded libero 1 is not active, so libero 2 is left without the one it requires.
        QTest::newRow("libero 1 escluso e libero 2 attivo") << base << nessuna << kSei + " 1X#7 2#8"
                                                            << QStringList{"Libero 2 richiede Libero 1"} << QStringList{};
        // The changed shirt takes the second libero out of the count. One libero remains, so the
        // limit of 8 applies and not the 7 for two, and eight athletes fit.
        QTest::newRow("libero con maglia cambiata conta come giocatore")
            << con({{"GaraMaxLiberi", 1}, {"GaraMaxGiocatori1", 8}, {"GaraMaxGiocatori2", 7}}) << nessuna
            << kSei + " 1#7 2K#8" << QStringList{} << QStringList{};
        // U16 comes from 2025 - 2009. Only the athlete born in 2009 counts: the one from 2001 is
        // too old and those without a date are left out.
        QTest::newRow("under bloccante a referto")
            << base << QVariantList{regola(true, 2009, 2, null, 1)} << "C#1@2009-05-01 #2@2001-01-01 #3 #4 #5 #6"
            << QStringList{"U16: 1/2 a referto"} << QStringList{};
        QTest::newRow("under bloccante solo in campo: avviso")
            << base << QVariantList{regola(true, 2009, 2, null, 2)} << kSei << QStringList{} << QStringList{"U16: 0/2 a referto"};
        QTest::newRow("under bloccante ovunque: errore")
            << base << QVariantList{regola(true, 2009, 2, null, 3)} << kSei << QStringList{"U16: 0/2 a referto"} << QStringList{};
        QTest::newRow("under con minimo zero o nullo: niente")
            << base << QVariantList{regola(true, 2009, 0, null, 1), regola(true, 2009, null, null, 1)} << kSei << QStringList{} << QStringList{};
        // A maximum of zero is a real limit, while a minimum of zero asks for nothing. Born in
        // 1985, the first athlete falls under the 1990 rule, and 2025 - 1990 gives O35.
        QTest::newRow("over con massimo zero")
            << base << QVariantList{regola(false, 1990, null, 0, null)} << "C#1@1985-02-02 #2 #3 #4 #5 #6"
            << QStringList{} << QStringList{"O35: 1/0 a referto"};
        // The year 2010 would satisfy the rule, but this format is not read here, whereas the
        // rules dialog does count it.
        QTest::newRow("data gg/mm/aaaa non conta per le regole")
            << base << QVariantList{regola(true, 2009, 1, null, 1)} << "C#1@15/03/2010 #2 #3 #4 #5 #6"
            << QStringList{"U16: 0/1 a referto"} << QStringList{};
        // The current year is the 2026 passed by valida, so the label becomes U17 and the result
        // does not change with the calendar.
        QTest::newRow("senza data gara si usa l'anno corrente")
            << con({{"GaraDataOra", null}}) << QVariantList{regola(true, 2009, 1, null, 1)} << kSei
            << QStringList{"U17: 0/1 a referto"} << QStringList{};
        // One woman against a minimum of two would break the rule, but without the blocking
        // setting the mixed limits are not checked at all.
        QTest::newRow("misto senza bloccante: niente")
            << con({{"GaraCampionatoDivisione", "X"}, {"GaraRegoleMistoMinF", 2}}) << nessuna << "CF#1 M#2 M#3 M#4 M#5 M#6"
            << QStringList{} << QStringList{};
        QTest::newRow("misto non bloccante: avvisi")
            << con({{"GaraCampionatoDivisione", "X"}, {"GaraRegoleMistoBloccante", 0}, {"GaraRegoleMistoMinF", 2},
                    {"GaraRegoleMistoMaxM", 4}})
            << nessuna << "CF#1 M#2 M#3 M#4 M#5 M#6"
            << QStringList{} << QStringList{"Femmine: 1 (minimo 2)", "Maschi: 5 (massimo 4)"};
        // The maximum of zero is enforced here too. Findings on women come before those on men.
        QTest::newRow("misto bloccante: errori")
            << con({{"GaraCampionatoDivisione", "X"}, {"GaraRegoleMistoBloccante", 1}, {"GaraRegoleMistoMaxF", 0},
                    {"GaraRegoleMistoMinM", 6}})
            << nessuna << "CF#1 M#2 M#3 M#4 M#5 M#6"
            << QStringList{"Femmine: 1 (massimo 0)", "Maschi: 5 (minimo 6)"} << QStringList{};
        QTest::newRow("divisione non mista ignora i limiti")
            << con({{"GaraCampionatoDivisione", "F"}, {"GaraRegoleMistoBloccante", 1}, {"GaraRegoleMistoMinF", 2}})
            << nessuna << kSei << QStringList{} << QStringList{};
        // The expected order is minimum, liberos, captain. The only athlete is a libero, so there
        // are no regular players.
        QTest::newRow("errori e avvisi insieme, in ordine")
            << con({{"GaraMaxLiberi", null}}) << QVariantList{regola(false, 1990, null, 0, 0)} << "1#1@1980-01-01"
            << QStringList{"Servono almeno 6 giocatori regolari (attualmente 0)", "Troppi liberi: 1/0", "Nessun capitano designato"}
            << QStringList{"O35: 1/0 a referto"};
    }

    void valida()
    {
        QFETCH(QVariantMap, gara);
        QFETCH(QVariantList, regole);
        QFETCH(QString, roster);
        QFETCH(QStringList, errori);
        QFETCH(QStringList, avvisi);

        const auto g = Gara::fromMap(gara);
        // The result is checked before value() is used, so a bad row fails with its own message.
        QVERIFY2(g.ok(), qPrintable(g.errorMessage()));
        QList<RegolaAtleti> lista;
        for (const QVariant& r : regole) {
            const auto regola = RegolaAtleti::fromMap(r.toMap());
            QVERIFY2(regola.ok(), qPrintable(regola.errorMessage()));
            lista << regola.value();
        }
        const auto atleti = squadra(roster);
        const auto v = ValidazioneGiocatoriCheck::valida(ConteggiSquadra::di(atleti), lista, atleti, g.value(), 2026);
        QCOMPARE(v.errori, errori);
        QCOMPARE(v.avvisi, avvisi);
        // Warnings alone leave the roster valid. The menu state is 2 with errors, 1 with warnings
        // only and 0 with neither.
        QCOMPARE(v.isValid, errori.isEmpty());
        QCOMPARE(v.statoMenu(), !errori.isEmpty() ? 2 : (!avvisi.isEmpty() ? 1 : 0));
    }

    void conteggi()
    {
        const auto c = ConteggiSquadra::di(squadra("C#1 12#2 1X#3 2K#4 F#5 M#6"));
        QCOMPARE(c.totale, 6);
        QCOMPARE(c.liberi, 2);        // flagged both counts once; excluded still counts; changed shirt does not
        QCOMPARE(c.libero1Attivi, 1); // the excluded one is not active
        QCOMPARE(c.libero2Attivi, 2); // the one with the changed shirt is
        QCOMPARE(c.capitani, 1);
        QCOMPARE(c.femmine, 1);
        QCOMPARE(c.maschi, 1);
        // Six in total less the two counted liberos. The excluded libero is therefore not a
        // regular player, while the one with the changed shirt is.
        QCOMPARE(c.regolari(), 4);
    }
};

// The checks use no widgets, so a plain core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestGiocatoriValidazione)
#include "test_giocatori_validazione.moc"
