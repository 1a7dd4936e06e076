/*
 * Runs DistintaMatching against one fixed match, built anew by contesto() for each test, so no
 * state passes between them. The player tests send a single listed row through matchGiocatori and
 * check its level, its four cell colours, its messages and whether it can be selected. The
 * officials test sends a whole list through matchTesserati, where the order of the results
 * matters. The remaining tests check the texts of the metadata chips and the small converters for
 * dates and marks.
 */
#include "features/giocatori/distinta_matching.h"

#include <QtTest>

namespace {

// Builds one scoresheet athlete. An absent numero means an athlete without a shirt. The birth date
// is given in the stored form, as in 2000-02-01, while the listed rows below write 01/02/2000, so
// a green date cell also shows that the two forms were brought together.
AtletaConPersona atleta(const QString& matricola, std::optional<qint64> numero, const QString& nome,
                        std::optional<QString> nascita = std::nullopt, bool capitano = false, bool l1 = false,
                        bool l2 = false)
{
    AtletaConPersona a;
    a.atleta.matricola = matricola;
    a.atleta.numeroMaglia = numero;
    a.atleta.capitano = capitano;
    a.atleta.libero1 = l1;
    a.atleta.libero2 = l2;
    a.personaNome = nome;
    a.personaDataNascita = nascita;
    return a;
}

// Builds a person who is available but not on the scoresheet. It carries no shirt number and no
// marks, so an available row has only its name and birth date to compare with stored values.
Persona persona(const QString& matricola, const QString& nome, std::optional<QString> nascita = std::nullopt)
{
    Persona p;
    p.rifTipoPersona = 1;
    p.matricola = matricola;
    p.nome = nome;
    p.dataNascita = nascita;
    return p;
}

// The home side of a match: a captain, a first libero, an athlete without a shirt; one athlete on
// the away scoresheet; two available athletes.
DistintaContesto contesto()
{
    DistintaContesto c;
    c.gara.id = 1001;
    c.gara.codice = QStringLiteral("G123");
    c.gara.societaCasaCodice = QStringLiteral("04.123.4567");
    c.gara.societaOspiteCodice = QStringLiteral("05.000.0001");
    // Roles A, D and M are taken and the other roles stay unset, which is what makes VA and FT
    // free in tesserati(). The holder of D is also the athlete 100001; the holders of A and M are
    // not athletes of this side.
    c.gara.squadraCasaMatricolaA = QStringLiteral("500001");
    c.gara.squadraCasaMatricolaD = QStringLiteral("100001");
    c.gara.squadraCasaMatricolaM = QStringLiteral("500002");
    c.isCasa = true;
    // These athletes hold shirts 7 and 10 and the marks K and L1, and the expected conflict
    // messages name them. L2 is held by nobody. Changing a value here changes expectations in
    // several rows below.
    c.atletiSquadra = {
        atleta(QStringLiteral("100001"), 7, QStringLiteral("ROSSI MARIO"), QStringLiteral("2000-02-01"), true),
        atleta(QStringLiteral("100002"), 10, QStringLiteral("BIANCHI LUCA"), std::nullopt, false, true),
        atleta(QStringLiteral("100003"), std::nullopt, QStringLiteral("GIALLI PIETRO")),
    };
    c.atletiAltraSquadra = { atleta(QStringLiteral("200001"), 4, QStringLiteral("AVVERSARIO UNO")) };
    // The second name has two spaces between its words. Names are compared as they stand, so a row
    // listing NERI PAOLO with one space counts as a different name.
    c.disponibili = { persona(QStringLiteral("300001"), QStringLiteral("VERDI ANNA"), QStringLiteral("2001-03-15")),
                      persona(QStringLiteral("300002"), QStringLiteral("NERI  PAOLO")) };
    return c;
}

// Turns a null pointer into an absent value, which lets the rows write nullptr for a cell that was
// not read. An empty literal would give a present but empty string instead.
std::optional<QString> o(const char* s)
{
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

// Packs the four cell colours into one string so that a row can state them at once. The order is
// number, name, marks, birth date, and a dash means that the cell has no colour. A different shirt
// with all else equal reads OGGG.
QString colori(const GiocatoreMatch& m)
{
    auto c = [](const std::optional<StatoCella>& s) {
        if (!s)
            return QStringLiteral("-");
        switch (*s) {
        case StatoCella::accordo:
            return QStringLiteral("G");
        case StatoCella::differenza:
            return QStringLiteral("O");
        case StatoCella::conflitto:
            return QStringLiteral("R");
        case StatoCella::libero:
            return QStringLiteral("B");
        }
        // Reached only by a value outside the four enumerators. With no default in the switch, a
        // compiler that warns about unhandled enumerators will point here when one is added.
        return QStringLiteral("?");
    };
    return c(m.coloreNumero) + c(m.coloreNome) + c(m.coloreIndicatore) + c(m.coloreNascita);
}

} // namespace

// Test columns store their values through the meta-type system. The declarations stand at global
// scope, ahead of the first addColumn and QFETCH that use these types.
Q_DECLARE_METATYPE(MatchLevel)
Q_DECLARE_METATYPE(DistintaGiocatore)

class TestDistintaMatching : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // In these rows red blocks the selection and orange alone does not. An athlete already on the
    // scoresheet cannot be selected even when everything agrees. Messages follow the order of the
    // cells: number, name, marks, birth date.
    void giocatori_data()
    {
        QTest::addColumn<DistintaGiocatore>("g");
        QTest::addColumn<MatchLevel>("level");
        QTest::addColumn<QString>("colori"); // number, name, marks, birth date: G/O/R/B or -
        QTest::addColumn<QString>("messaggi");
        QTest::addColumn<bool>("selezionabile");

        auto g = [](const char* numero, const char* nome, const char* ind, const char* data, const char* matricola) {
            return DistintaGiocatore { o(numero), QString::fromUtf8(nome), o(ind), o(data), o(matricola) };
        };
        // The name belongs to an athlete on the scoresheet, yet nothing is matched: without a
        // matricola the row is not looked up by name, no cell gets a colour and it cannot be
        // selected.
        QTest::newRow("no matricola") << g("5", "ROSSI MARIO", nullptr, nullptr, nullptr) << MatchLevel::nuovo
                                      << QStringLiteral("----") << QStringLiteral("Matricola mancante") << false;
        // Shirt and name are those of the opponent, but all four cells turn red: being on the
        // other side outweighs any agreement.
        QTest::newRow("other side") << g("4", "AVVERSARIO UNO", nullptr, nullptr, "200001") << MatchLevel::referto
                                    << QStringLiteral("RRRR") << QStringLiteral("Atleta presente a referto per la squadra avversaria") << false;
        QTest::newRow("on scoresheet, all equal")
            << g("7", "ROSSI MARIO", "K", "01/02/2000", "100001") << MatchLevel::referto << QStringLiteral("GGGG") << QStringLiteral("") << false;
        QTest::newRow("on scoresheet, other shirt")
            << g("8", "ROSSI MARIO", "K", "01/02/2000", "100001") << MatchLevel::referto << QStringLiteral("OGGG")
            << QStringLiteral("A referto con numero maglia 7") << false;
        // Marks and date are absent both in the row and on the scoresheet, and that counts as
        // agreement. The missing shirt is written as a dash in the message.
        QTest::newRow("on scoresheet without shirt")
            << g("5", "GIALLI PIETRO", nullptr, nullptr, "100003") << MatchLevel::referto << QStringLiteral("OGGG")
            << QStringLiteral("A referto con numero maglia -") << false;
        // Absent cells are not all treated alike. No listed number leaves the number green
        // although the athlete wears 10, while no listed marks differ from the L1 held. A listed
        // date with none stored is also a difference.
        QTest::newRow("on scoresheet, marks and date differ")
            << g(nullptr, "BIANCHI LUCA", nullptr, "01/01/2001", "100002") << MatchLevel::referto << QStringLiteral("GGOO")
            << QStringLiteral("A referto con indicazione L1|A referto senza data nascita") << false;
        // K is the athlete's own mark and raises no conflict, but L1 belongs to someone else, so
        // the whole marks cell turns red. The first message gives the marks held, the second the
        // other holder.
        QTest::newRow("on scoresheet, listed marks not held")
            << g("7", "ROSSI MARIO", "KL1", "01/02/2000", "100001") << MatchLevel::referto << QStringLiteral("GGRG")
            << QStringLiteral("A referto con indicazione K|Ruolo L1 già assegnato a BIANCHI LUCA") << false;
        QTest::newRow("new, captain taken")
            << g("12", "NUOVO UNO", "K", nullptr, "400001") << MatchLevel::nuovo << QStringLiteral("--R-")
            << QStringLiteral("Ruolo K già assegnato a ROSSI MARIO") << false;
        // A bare L names neither the first nor the second libero, so it does not collide with the
        // L1 already assigned.
        QTest::newRow("new, lone L is no libero")
            << g("14", "NUOVO DUE", "L", nullptr, "400002") << MatchLevel::nuovo << QStringLiteral("----") << QStringLiteral("") << true;
        QTest::newRow("new without shirt") << g(nullptr, "NUOVO TRE", nullptr, nullptr, "400003") << MatchLevel::nuovo
                                           << QStringLiteral("----") << QStringLiteral("") << true;
        QTest::newRow("new, shirt worn") << g("7", "NUOVO QUATTRO", nullptr, nullptr, "400004") << MatchLevel::nuovo
                                         << QStringLiteral("R---") << QStringLiteral("Numero maglia 7 già assegnato a ROSSI MARIO") << false;
        QTest::newRow("available, equal") << g("9", "VERDI ANNA", nullptr, "15/03/2001", "300001")
                                          << MatchLevel::disponibile << QStringLiteral("-GGG") << QStringLiteral("") << true;
        // A missing shirt prevents the selection of an available person, although every coloured
        // cell is green. The new athlete without a shirt above is selectable.
        QTest::newRow("available without shirt") << g(nullptr, "VERDI ANNA", nullptr, "15/03/2001", "300001")
                                                 << MatchLevel::disponibile << QStringLiteral("-GGG") << QStringLiteral("") << false;
        QTest::newRow("available, name spacing")
            << g("5", "NERI PAOLO", nullptr, nullptr, "300002") << MatchLevel::disponibile << QStringLiteral("-OGG")
            << QStringLiteral("Disponibile con nome NERI  PAOLO") << true;
        // Two findings in one row: shirt 10 is worn, which is red and blocks the selection, and
        // the date is one day off, which is orange.
        QTest::newRow("available, shirt worn and date differs")
            << g("10", "VERDI ANNA", nullptr, "16/03/2001", "300001") << MatchLevel::disponibile << QStringLiteral("RGGO")
            << QStringLiteral("Numero maglia 10 già assegnato a BIANCHI LUCA|Disponibile con data nascita 15/03/2001") << false;
        QTest::newRow("available, libero taken")
            << g("11", "NERI PAOLO", "L1", nullptr, "300002") << MatchLevel::disponibile << QStringLiteral("-ORG")
            << QStringLiteral("Disponibile con nome NERI  PAOLO|Ruolo L1 già assegnato a BIANCHI LUCA") << false;
    }

    void giocatori()
    {
        QFETCH(DistintaGiocatore, g);
        QFETCH(MatchLevel, level);
        QFETCH(QString, colori);
        QFETCH(QString, messaggi);
        QFETCH(bool, selezionabile);
        const auto r = DistintaMatching::matchGiocatori(contesto(), { g });
        // The accesses to r[0] below rely on this check, since a failed QCOMPARE leaves the test
        // at once.
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].level, level);
        // The fetched variable colori hides the function of the same name, so the call needs the
        // leading colons.
        QCOMPARE(::colori(r[0]), colori);
        QCOMPARE(r[0].messaggi.join(QLatin1Char('|')), messaggi);
        QCOMPARE(r[0].selezionabile, selezionabile);
        // 200001 is the one matricola in the table from the away scoresheet. An absent matricola
        // compares unequal to any string, so the first row expects false.
        QCOMPARE(r[0].altraSquadra, g.matricola == QStringLiteral("200001"));
    }

    void tesserati()
    {
        const QVector<DistintaTesserato> lista = {
            { QStringLiteral("AA"), QStringLiteral("ARBITRO UNO"), QStringLiteral("900001") },
            { QStringLiteral("SC"), QStringLiteral("FABBRI GINO"), QStringLiteral("600001") },
            { QStringLiteral("1A"), QStringLiteral("CORTI LINO"), QStringLiteral("500001") },
            { QStringLiteral("2A"), QStringLiteral("COSTA ELIO"), QStringLiteral("600002") },
            { QStringLiteral("D"), QStringLiteral("ROSSI MARIO"), QStringLiteral("100001") },
            { QStringLiteral("M"), QStringLiteral("DOTTOR ROSSI"), QStringLiteral("500002") },
            { QStringLiteral("FT"), QStringLiteral("VERDI ANNA MARIA"), QStringLiteral("300001") },
            { QStringLiteral("SP"), QStringLiteral("SEGNA PUNTI"), QStringLiteral("900002") },
        };
        const auto r = DistintaMatching::matchTesserati(contesto(), lista);
        // Eight people go in and six come out. The AA and SP entries give no result, so r[0] is
        // the SC entry and not the first of the list.
        QCOMPARE(r.size(), 6);
        // Smart coach and first coach both target the coach role, already held.
        QCOMPARE(r[0].ruoloGara, QStringLiteral("A"));
        QCOMPARE(r[0].messaggi, QStringList { QStringLiteral("Ruolo Allenatore già assegnato a matricola 500001") });
        QVERIFY(r[0].coloreRuolo == StatoCella::conflitto);
        QVERIFY(!r[0].selezionabile);
        // Holding the role already, not an athlete: the same message, and no insertion.
        QCOMPARE(r[1].ruoloGara, QStringLiteral("A"));
        QVERIFY(r[1].giaAssegnato);
        QCOMPARE(r[1].messaggi, QStringList { QStringLiteral("Ruolo Allenatore già assegnato a matricola 500001") });
        // A free role, nobody found: insertable, no status.
        QCOMPARE(r[2].ruoloGara, QStringLiteral("VA"));
        QVERIFY(r[2].messaggi.isEmpty());
        QVERIFY(!r[2].coloreRuolo);
        QVERIFY(r[2].selezionabile);
        // Holding the role and an athlete of this side: green, already assigned.
        QCOMPARE(r[3].ruoloGara, QStringLiteral("D"));
        QVERIFY(r[3].giaAssegnato);
        QVERIFY(r[3].coloreRuolo == StatoCella::accordo);
        QVERIFY(r[3].coloreNome == StatoCella::accordo);
        QVERIFY(r[3].messaggi.isEmpty());
        QVERIFY(!r[3].selezionabile);
        // The listed doctor is the holder himself. As with the coach in r[1], the message still
        // appears because he is not an athlete of this side.
        QCOMPARE(r[4].messaggi, QStringList { QStringLiteral("Ruolo Medico già assegnato a matricola 500002") });
        // Found among the available athletes under another name, role free.
        QVERIFY(r[5].coloreRuolo == StatoCella::libero);
        QVERIFY(r[5].coloreNome == StatoCella::differenza);
        QCOMPARE(r[5].messaggi, QStringList { QStringLiteral("Nel DB con nome VERDI ANNA") });
        // A free role is not enough here: the person was found under another name and cannot be
        // selected. In the player rows a different name alone did not prevent it.
        QVERIFY(!r[5].selezionabile);
    }

    // The texts come in the order match number, club name, club code. With neither code nor name
    // the last two give way to a single text, so that row expects two entries.
    void chips_data()
    {
        QTest::addColumn<QString>("numeroGara");
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("stessoCodice"); // both clubs share the code
        QTest::addColumn<QStringList>("testi");
        QTest::newRow("all agree") << QStringLiteral("G123") << QStringLiteral("04.123.4567") << QStringLiteral("POL CANTÙ") << false
                                   << QStringList { "Rif. Gara: G123", "POL CANTÙ", "Cod. 04.123.4567" };
        QTest::newRow("other match, other club")
            << QStringLiteral("999") << QStringLiteral("05.000.0001") << QStringLiteral("") << false
            << QStringList { "Rif. Gara: 999 (in carico: G123)", " (SQUADRA AVVERSARIA!)", "Cod. 05.000.0001" };
        // The code fits both clubs, and the match with the away club decides: the name is marked
        // as the opponent's even though the home code agrees as well.
        QTest::newRow("same code for both clubs")
            << QStringLiteral("") << QStringLiteral("04.123.4567") << QStringLiteral("POL") << true
            << QStringList { "Rif. Gara: non trovato", "POL (SQUADRA AVVERSARIA!)", "Cod. 04.123.4567" };
        QTest::newRow("code unknown, no name") << QStringLiteral("G123") << QStringLiteral("01.111.1111") << QStringLiteral("") << false
                                               << QStringList { "Rif. Gara: G123", " (cod. diverso)", "Cod. 01.111.1111" };
        QTest::newRow("no code, no name") << QStringLiteral("G123") << QStringLiteral("") << QStringLiteral("") << false
                                          << QStringList { "Rif. Gara: G123", "Società: non trovata" };
    }

    void chips()
    {
        QFETCH(QString, numeroGara);
        QFETCH(QString, codice);
        QFETCH(QString, nome);
        QFETCH(bool, stessoCodice);
        QFETCH(QStringList, testi);
        DistintaContesto c = contesto();
        if (stessoCodice)
            c.gara.societaOspiteCodice = c.gara.societaCasaCodice;
        DistintaDati d;
        // An empty column stands for a value that was not found. The field is then left unset,
        // which is what leads to texts such as "non trovato".
        if (!numeroGara.isEmpty())
            d.numeroGara = numeroGara;
        if (!codice.isEmpty())
            d.codiceSocieta = codice;
        if (!nome.isEmpty())
            d.nomeSocieta = nome;
        QStringList out;
        for (const DistintaChip& chip : DistintaMatching::chipsMetadati(d, c.gara, true))
            out << chip.testo;
        QCOMPARE(out, testi);
    }

    void dates()
    {
        // Text that is not in the stored form passes through unchanged, so formatting a date twice
        // does no harm. An absent date gives an empty string.
        QCOMPARE(DistintaMatching::formatNascita(QStringLiteral("2004-03-21")), QStringLiteral("21/03/2004"));
        QCOMPARE(DistintaMatching::formatNascita(QStringLiteral("21/03/2004")), QStringLiteral("21/03/2004"));
        QCOMPARE(DistintaMatching::formatNascita(std::nullopt), QString());
        QCOMPARE(DistintaMatching::nascitaToDb(QStringLiteral("21/03/2004")).value_or(QString()), QStringLiteral("2004-03-21"));
        // Only the form with slashes is converted here; the dotted date is kept as written and not
        // dropped. An empty string, in contrast, gives no value at all.
        QCOMPARE(DistintaMatching::nascitaToDb(QStringLiteral("21.03.2004")).value_or(QString()), QStringLiteral("21.03.2004"));
        QVERIFY(!DistintaMatching::nascitaToDb(QString()));
        const DistintaIndicatore i = DistintaMatching::parseIndicatore(QStringLiteral("KL2"));
        QVERIFY(i.capitano && !i.libero1 && i.libero2);
        const DistintaIndicatore l = DistintaMatching::parseIndicatore(QStringLiteral("L"));
        QVERIFY(!l.capitano && !l.libero1 && !l.libero2);
    }
};

// Supplies main and runs the slots. The .moc include after it is needed because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestDistintaMatching)
#include "test_distinta_matching.moc"
