/*
 * Runs DistintaParser on input made inside the tests and checks the players, officials and match
 * data it reads. PDFs are drawn by scriviPdf and go through the whole PDF route; daParole skips
 * the PDF and hands placed words straight to parsePagine, which allows exact distances to be
 * tested. Text and spreadsheet exports enter as strings or as bytes in several encodings. Many
 * expectations are strings with the fields joined together, so one comparison covers content,
 * order and missing values.
 */
#include "features/giocatori/distinta_parser.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

namespace {

// One piece of text placed on a page of a PDF written for the test (coordinates in points,
// y = baseline).
struct Testo {
    double x;
    double y;
    QString text;
};

// Each inner list becomes one page, and the finished file is returned as bytes in memory.
QByteArray scriviPdf(const QVector<QVector<Testo>>& pagine)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before bytes is returned. The
        // closing part of the PDF is written when painting ends, so returning from inside the
        // scope would risk an incomplete file.
        QPdfWriter w(&buf);
        // At 72 dots per inch one drawing unit is one point, and with zero margins the origin is
        // the corner of the page. That is why the coordinates of Testo can be used unchanged.
        w.setResolution(72);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(9);
        p.setFont(f);
        for (int i = 0; i < pagine.size(); ++i) {
            // The writer starts with a page already open, so a new one is asked for only from the
            // second list on. Otherwise the document would begin with a blank page.
            if (i > 0)
                w.newPage();
            for (const Testo& t : pagine[i])
                p.drawText(QPointF(t.x, t.y), t.text);
        }
    }
    return bytes;
}

// Words given directly to the geometric core: one page, one line per word (the core only looks
// at the words for the players' table).
DistintaDati daParole(const QVector<Testo>& parole)
{
    DistintaPagina pagina;
    for (const Testo& t : parole) {
        // Here y is the top of the box and not the baseline. The width is an estimate of 8 units
        // per character, so "Cognome" at x 100 reaches to 156. Word and line share the same box.
        const QRectF box(t.x, t.y, 8.0 * t.text.size(), 9);
        pagina.append({ t.text, box, { { t.text, box } } });
    }
    return DistintaParser::parsePagine({ pagina });
}

// Keeps the order in which the parser returned the players, so comparing the result also checks
// that order.
QStringList nomi(const DistintaDati& d)
{
    QStringList out;
    for (const auto& g : d.giocatori)
        out << g.nome;
    return out;
}

// The federation's form as it prints: data at the top, the players' table, then the officials.
QVector<Testo> modulo()
{
    // Player rows are 15 points apart, but ANTONIO stands 12 below D'ANGELO with no other cell
    // beside it: it is the rest of a wrapped name. Two officials have their names 12 below the
    // label, and the third has the name on the same line as the label. Several tests count on
    // these distances.
    return {
        { 40, 40, QStringLiteral("ELENCO PARTECIPANTI ALLA GARA") },
        { 400, 40, QStringLiteral("MODULO CAMP3") },
        { 40, 60, QStringLiteral("GARA N° 1234") },
        { 40, 80, QStringLiteral("DENOMINAZIONE DELLA SOCIETA") },
        { 40, 95, QStringLiteral("POLISPORTIVA CANTÙ") },
        { 40, 110, QStringLiteral("CODICE DI AFFILIAZIONE") },
        { 40, 125, QStringLiteral("0 4 1 2 3 4 5 6 7") },
        { 40, 140, QStringLiteral("elenco numero 987654") },
        // The players' table.
        { 20, 180, QStringLiteral("N°") },
        { 60, 180, QStringLiteral("Cognome e Nome") },
        { 250, 180, QStringLiteral("Ind") },
        { 300, 180, QStringLiteral("Data Nascita") },
        { 400, 180, QStringLiteral("Matricola") },
        { 25, 200, QStringLiteral("7") },
        { 60, 200, QStringLiteral("ROSSI MARIO") },
        { 250, 200, QStringLiteral("K") },
        { 300, 200, QStringLiteral("01/02/2000") },
        { 400, 200, QStringLiteral("123456") },
        { 25, 215, QStringLiteral("12") },
        { 60, 215, QStringLiteral("DE LUCA PAOLO") },
        { 250, 215, QStringLiteral("L1") },
        { 300, 215, QStringLiteral("15/03/2001") },
        { 400, 215, QStringLiteral("234567") },
        { 25, 230, QStringLiteral("3") },
        { 60, 230, QStringLiteral("D'ANGELO NICOLÒ") },
        { 300, 230, QStringLiteral("20/12/1999") },
        { 400, 230, QStringLiteral("3456789") },
        { 60, 242, QStringLiteral("ANTONIO") },
        // The officials.
        { 40, 300, QStringLiteral("Qualifica") },
        { 40, 330, QStringLiteral("1° Allenatore") },
        { 40, 342, QStringLiteral("VERDI GIUSEPPE 456789") },
        { 40, 380, QStringLiteral("Dirigente") },
        { 40, 392, QStringLiteral("NERI ANNA 5678") },
        { 40, 430, QStringLiteral("Segnapunti BIANCHI LUCA 67890") },
    };
}

} // namespace

// Qt Test calls each private slot by itself, except that a slot ending in _data fills the table
// for the slot it is named after, which then runs once per row.
class TestDistintaParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pdfFormYieldsDataPlayersAndOfficials()
    {
        const QByteArray pdf = scriviPdf({ modulo() });
        QFuture<DistintaEsito> f = DistintaParser::parsePdf(pdf);
        // The parser hands back a future, so the test waits for it before asking for the result.
        // Other tests use parsePdfSync and get the outcome directly.
        f.waitForFinished();
        const DistintaEsito esito = f.result();
        QVERIFY2(esito.ok(), qPrintable(esito.errore));
        // A reference into esito, which must therefore outlive it. The check of ok() comes first
        // because dati holds a value only after a successful reading.
        const DistintaDati& d = *esito.dati;
        QCOMPARE(d.tipoFile.value_or(QString()), QStringLiteral("CAMP3"));
        QCOMPARE(d.numeroGara.value_or(QString()), QStringLiteral("1234"));
        QCOMPARE(d.nomeSocieta.value_or(QString()), QStringLiteral("POLISPORTIVA CANTÙ"));
        // The form prints the code as nine separate digits. They are joined and then grouped as
        // two, three and four: 0 4 1 2 3 4 5 6 7 becomes 04.123.4567.
        QCOMPARE(d.codiceSocieta.value_or(QString()), QStringLiteral("04.123.4567"));
        QCOMPARE(d.riferimento.value_or(QString()), QStringLiteral("987654"));

        // Two-letter words never belong to a name; a name wrapped onto the next row joins the
        // player above after its first word.
        QCOMPARE(nomi(d), (QStringList { QStringLiteral("ROSSI MARIO"), QStringLiteral("LUCA PAOLO"),
                                         QStringLiteral("D'ANGELO ANTONIO NICOLÒ") }));
        const DistintaGiocatore& rossi = d.giocatori[0];
        QCOMPARE(rossi.numero.value_or(QString()), QStringLiteral("7"));
        QCOMPARE(rossi.indicatore.value_or(QString()), QStringLiteral("K"));
        QCOMPARE(rossi.dataNascita.value_or(QString()), QStringLiteral("01/02/2000"));
        QCOMPARE(rossi.matricola.value_or(QString()), QStringLiteral("123456"));
        QCOMPARE(d.giocatori[1].indicatore.value_or(QString()), QStringLiteral("L1"));
        QCOMPARE(d.giocatori[2].matricola.value_or(QString()), QStringLiteral("3456789"));
        // This row has nothing in the marks column. The field stays unset, and the date to its
        // right is not taken for a mark.
        QVERIFY(!d.giocatori[2].indicatore);

        // Officials come in the order of the role table; a name on the label's own line is not
        // read.
        QCOMPARE(d.tesserati.size(), 2);
        // The form prints the coach above the Dirigente, yet D comes first in the result. The
        // position on the page has no influence on this order.
        QCOMPARE(d.tesserati[0].ruolo, QStringLiteral("D"));
        QCOMPARE(d.tesserati[0].nome, QStringLiteral("NERI ANNA"));
        QCOMPARE(d.tesserati[0].matricola, QStringLiteral("5678"));
        QCOMPARE(d.tesserati[1].ruolo, QStringLiteral("1A"));
        QCOMPARE(d.tesserati[1].nome, QStringLiteral("VERDI GIUSEPPE"));
        QCOMPARE(d.tesserati[1].matricola, QStringLiteral("456789"));
    }

    void pdfPagesAreStackedAndPlainReadingIsTheFallback()
    {
        // No "Cognome": the players come from the plain lines. The official's label on page 1
        // and a name at the same height on page 2 are 2000 units apart.
        const QByteArray pdf = scriviPdf({
            { { 40, 100, QStringLiteral("ROSSI MARIO 01/02/2000 123456") },
              { 40, 300, QStringLiteral("Fisioterapista") } },
            { { 40, 305, QStringLiteral("GIALLI ELENA 98765") },
              { 40, 400, QStringLiteral("Medico Sociale") },
              { 40, 412, QStringLiteral("BLU CARLO 87654") } },
        });
        const DistintaEsito esito = DistintaParser::parsePdfSync(pdf);
        QVERIFY(esito.ok());
        // GIALLI ELENA and BLU CARLO also stand in capitals with a number, but their lines have no
        // date, and neither becomes a player.
        QCOMPARE(nomi(*esito.dati), QStringList { QStringLiteral("ROSSI MARIO") });
        QCOMPARE(esito.dati->giocatori[0].matricola.value_or(QString()), QStringLiteral("123456"));
        QVERIFY(!esito.dati->tipoFile);
        // The label on the first page finds nobody and gives no entry. The Medico Sociale has a
        // name 12 points below on the same page and is the one official left.
        QCOMPARE(esito.dati->tesserati.size(), 1);
        QCOMPARE(esito.dati->tesserati[0].ruolo, QStringLiteral("M"));
        QCOMPARE(esito.dati->tesserati[0].nome, QStringLiteral("BLU CARLO"));
    }

    void notAPdfIsAnError()
    {
        const DistintaEsito esito = DistintaParser::parsePdfSync("questo non è un pdf");
        QVERIFY(!esito.ok());
        // A failure must bring a text along, since the caller has no other account of what went
        // wrong.
        QVERIFY(!esito.errore.isEmpty());
        // An empty document (no pages) yields nothing.
        const DistintaDati vuoto = DistintaParser::parsePagine({});
        QVERIFY(vuoto.giocatori.isEmpty() && vuoto.tesserati.isEmpty() && !vuoto.numeroGara);
    }

    void lineGroupingIsGeometric()
    {
        // Words at one height share a line ordered left to right, whatever their order; a word a
        // line lower opens the next one.
        const QVector<DistintaParola> parole = {
            { QStringLiteral("MARIO"), QRectF(100, 50.5, 30, 10) },
            { QStringLiteral("NERI"), QRectF(40, 70, 20, 10) },
            { QStringLiteral("ROSSI"), QRectF(60, 50, 30, 10) },
            { QStringLiteral("7"), QRectF(20, 52, 6, 7) },
        };
        const DistintaPagina righe = DistintaParser::raggruppaRighe(parole);
        QCOMPARE(righe.size(), 2);
        QCOMPARE(righe[0].testo, QStringLiteral("7 ROSSI MARIO"));
        // The box of a line encloses all its words: the left edge comes from the digit at 20 and
        // the top from ROSSI at 50, although these are different words.
        QCOMPARE(righe[0].box.left(), 20.0);
        QCOMPARE(righe[0].box.top(), 50.0);
        QCOMPARE(righe[1].testo, QStringLiteral("NERI"));
    }

    void positionedTable_data()
    {
        QTest::addColumn<QVector<Testo>>("parole");
        QTest::addColumn<QStringList>("attesi");

        // The two headings fix the columns for every row of this table: names begin near x 100 and
        // dates near x 300.
        const Testo head { 100, 100, QStringLiteral("Cognome") };
        const Testo data { 300, 100, QStringLiteral("Nascita") };
        // The limit for one row is inclusive. ROSSI at 120 and MARIO at 124 are 4 apart and form
        // one name; the next case moves MARIO by another half unit and gets two players.
        QTest::newRow("dy 4 same row")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 160, 124, QStringLiteral("MARIO") },
                                { 300, 124, QStringLiteral("01/01/2000") } }
            << QStringList { QStringLiteral("ROSSI MARIO") };
        QTest::newRow("dy 4.5 splits")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 160, 124.5, QStringLiteral("MARIO") },
                                { 300, 124.5, QStringLiteral("01/01/2000") } }
            << QStringList { QStringLiteral("ROSSI"), QStringLiteral("MARIO") };
        // A word at 105 is only 5 below the heading and does not yet belong to the table, while
        // one at 120 does.
        QTest::newRow("5 below heading is outside")
            << QVector<Testo> { head, data, { 100, 105, QStringLiteral("ROSSI") }, { 100, 120, QStringLiteral("BIANCHI") } }
            << QStringList { QStringLiteral("BIANCHI") };
        // Qualifica stands 40 below the heading and ends the table, so VERDI at 160 is no longer
        // read as a player even though it lies in the name column.
        QTest::newRow("end word closes the table")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 20, 140, QStringLiteral("Qualifica") },
                                { 100, 160, QStringLiteral("VERDI") } }
            << QStringList { QStringLiteral("ROSSI") };
        // The same word only 15 below the heading is passed over, and the row at 130 is still
        // read. Without this distance a word close to the heading would leave the table empty.
        QTest::newRow("end word within 20 never ends")
            << QVector<Testo> { head, data, { 20, 115, QStringLiteral("Qualifica") }, { 100, 130, QStringLiteral("ROSSI") } }
            << QStringList { QStringLiteral("ROSSI") };
        QTest::newRow("lower case and digits are not names")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("Rossi") }, { 100, 140, QStringLiteral("AB1") },
                                { 100, 160, QStringLiteral("NERI") } }
            << QStringList { QStringLiteral("NERI") };
        // MARIO begins at 295, a little to the left of the date heading at 300, and is dropped all
        // the same. The name column therefore ends somewhat before the x of the date heading.
        QTest::newRow("name right of the date column dropped")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 295, 120, QStringLiteral("MARIO") } }
            << QStringList { QStringLiteral("ROSSI") };
        // These words are in capitals and stand in the name column, so the rule for names would
        // accept them by form. They are recognised as headings, and the row yields no player.
        QTest::newRow("header row gives nothing")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("CAT") }, { 140, 120, QStringLiteral("CER") },
                                { 180, 120, QStringLiteral("OV") }, { 100, 140, QStringLiteral("NERI") } }
            << QStringList { QStringLiteral("NERI") };
    }

    void positionedTable()
    {
        QFETCH(QVector<Testo>, parole);
        QFETCH(QStringList, attesi);
        QCOMPARE(nomi(daParole(parole)), attesi);
    }

    void positionedColumnsByPosition()
    {
        const Testo head { 100, 100, QStringLiteral("Cognome") };
        // A 1-2 digit word at or right of the heading is no shirt; a matricola within 50 of the
        // heading's x is none; a row with two dates keeps the last; no date heading: the first
        // date fixes the column.
        const DistintaDati d = daParole({
            head,
            { 80, 120, QStringLiteral("4") },
            { 100, 120, QStringLiteral("ROSSI") },
            { 140, 120, QStringLiteral("12345") },
            { 200, 120, QStringLiteral("01/01/2000") },
            { 260, 120, QStringLiteral("02/02/2002") },
            { 330, 120, QStringLiteral("654321") },
            { 100, 140, QStringLiteral("NERI") },
            { 120, 140, QStringLiteral("9") },
            { 190, 140, QStringLiteral("BIANCHI") },
            { 330, 140, QStringLiteral("765432") },
        });
        QCOMPARE(d.giocatori.size(), 2);
        QCOMPARE(d.giocatori[0].numero.value_or(QString()), QStringLiteral("4"));
        QCOMPARE(d.giocatori[0].dataNascita.value_or(QString()), QStringLiteral("02/02/2002"));
        QCOMPARE(d.giocatori[0].matricola.value_or(QString()), QStringLiteral("654321"));
        QCOMPARE(d.giocatori[1].nome, QStringLiteral("NERI"));
        // The 9 at x 120 lies to the right of the heading, and a row without a number to the left
        // of it has no shirt.
        QVERIFY(!d.giocatori[1].numero);
    }

    void textFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The sample holds several awkward spots: the club name shares its line with the next
        // label, the nine digits of the code are split over two lines, and a non-breaking space
        // separates "elenco" and "numero". Below the coach, NERI ANNA has no number and is not an
        // official. A blank line between Dirigente and the name does not stop the search.
        const QString testo = QStringLiteral(
            "ELENCO PARTECIPANTI ALLA GARA\n"
            "Gara n. 1234\n"
            "DENOMINAZIONE DELLA SOCIETA\u2019\n"
            "\n"
            "POLISPORTIVA CANTÙ CODICE DI AFFILIAZIONE\n"
            "0 4 1 2 3\n4 5 6 7\n"
            "elenco\u00a0numero 987654\n"
            "N\tCognome e Nome\tData Nascita\tMatricola\n"
            "ROSSI MARIO\t01/02/2000\t123456\n"
            "FORNÌ NICOLÒ 15/03/2001 234567\n"
            "Xy 20/12/1999 345678\n"
            "BIANCHI LUCA\n"
            "SQUADRA ESEMPIO\n"
            "Qualifica\n"
            "1° Allenatore\n"
            "VERDI GIUSEPPE 456789\n"
            "NERI ANNA\n"
            "Dirigente\n"
            "\n"
            "NERI PAOLO 5678\n");
        QTest::newRow("utf-8") << testo.toUtf8();
        QString crlf = testo;
        // Latin-1 has no typographic apostrophe, and the conversion would put a question mark in
        // its place. The plain one is used instead, along with Windows line ends.
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).replace(QChar(0x2019), QLatin1Char('\''));
        crlf.replace(QChar(0x00a0), QLatin1Char(' '));
        QTest::newRow("latin-1 csv") << crlf.toLatin1();
        // The three marker bytes must not end up in the text, where they would become part of its
        // first line.
        QTest::newRow("utf-8 with bom and nbsp") << (QByteArray("\xEF\xBB\xBF") + testo.toUtf8());
    }

    void textFile()
    {
        QFETCH(QByteArray, bytes);
        // All rows of the table expect exactly the same data, so neither the encoding nor the line
        // ends may change what is read.
        const DistintaDati d = DistintaParser::parseText(DistintaParser::decodificaTesto(bytes));
        QVERIFY(!d.tipoFile);
        QCOMPARE(d.numeroGara.value_or(QString()), QStringLiteral("1234"));
        QCOMPARE(d.nomeSocieta.value_or(QString()), QStringLiteral("POLISPORTIVA CANTÙ"));
        QCOMPARE(d.codiceSocieta.value_or(QString()), QStringLiteral("04.123.4567"));
        QCOMPARE(d.riferimento.value_or(QString()), QStringLiteral("987654"));
        // The third pair has no acceptable name and goes with it: the next name gets no pair.
        QCOMPARE(nomi(d), (QStringList { QStringLiteral("ROSSI MARIO"), QStringLiteral("FORNÌ NICOLÒ"),
                                         QStringLiteral("BIANCHI LUCA") }));
        QCOMPARE(d.giocatori[0].matricola.value_or(QString()), QStringLiteral("123456"));
        QCOMPARE(d.giocatori[1].dataNascita.value_or(QString()), QStringLiteral("15/03/2001"));
        // BIANCHI LUCA comes after the refused Xy line. If the pair of that line were left over,
        // this player would receive 20/12/1999 and 345678, which belong to somebody else.
        QVERIFY(!d.giocatori[2].matricola);
        QVERIFY(!d.giocatori[0].numero);

        // Dirigente stands below the coach in the text but comes first here, just as in the result
        // for the PDF form.
        QCOMPARE(d.tesserati.size(), 2);
        QCOMPARE(d.tesserati[0].ruolo, QStringLiteral("D"));
        QCOMPARE(d.tesserati[0].nome, QStringLiteral("NERI PAOLO"));
        QCOMPARE(d.tesserati[1].ruolo, QStringLiteral("1A"));
        QCOMPARE(d.tesserati[1].matricola, QStringLiteral("456789"));
    }

    void officialsRules()
    {
        // A 3-character name and a 9-digit number are refused; a repeated label is never tried.
        const DistintaDati d = DistintaParser::parseText(QStringLiteral(
            "Fisioterapista\nRON 12345\nMedico Sociale\nBIANCHI LUCA 123456789\n"
            "Segnapunti\nunknown\n\n\n\nVERDI ANNA 1234\nSegnapunti\nNERI ANNA 5678\n"
            "Arbitro Associato\nROSSI PIERO 7777\n"));
        QCOMPARE(d.tesserati.size(), 1);
        QCOMPARE(d.tesserati[0].ruolo, QStringLiteral("AA"));
        QCOMPARE(d.tesserati[0].nome, QStringLiteral("ROSSI PIERO"));
    }

    void metadataEdgeCases_data()
    {
        QTest::addColumn<QString>("riga");
        QTest::addColumn<QString>("numeroGara");
        QTest::addColumn<QString>("codice");
        QTest::newRow("GARA N° with nbsp") << QStringLiteral("GARA\u00a0N°\u00a01234") << QStringLiteral("1234") << QString();
        QTest::newRow("eight digits no code") << QStringLiteral("1 2 3 4 5 6 7 8") << QString() << QString();
        // Nine digits in a row are enough for a club code even without its label, whereas the
        // eight digits of the row before give nothing.
        QTest::newRow("nine digits") << QStringLiteral("1 2 3 4 5 6 7 8 9") << QString() << QStringLiteral("12.345.6789");
    }

    void metadataEdgeCases()
    {
        QFETCH(QString, riga);
        QFETCH(QString, numeroGara);
        QFETCH(QString, codice);
        const DistintaDati t = DistintaParser::parseText(riga);
        // The same line goes through the text reading and through the placed words, and both have
        // to give the same answer. In the second case the whole line is passed as a single word.
        const DistintaDati p = daParole({ { 10, 10, riga } });
        for (const DistintaDati& d : { t, p }) {
            QCOMPARE(d.numeroGara.value_or(QString()), numeroGara);
            QCOMPARE(d.codiceSocieta.value_or(QString()), codice);
        }
    }

    void pdfTwoColumnOfficialsAndCodeBesideItsLabel()
    {
        // The code stands to the right of its label at the same height, not below it as in
        // modulo(). The match number follows the degree sign without a space. In the lower part a
        // label at x 40 and another at x 300 share a height, so names have to be assigned by
        // column as well as by distance.
        const QByteArray pdf = scriviPdf({ {
            { 40, 40, QStringLiteral("GARA N°1234") },
            { 40, 80, QStringLiteral("DENOMINAZIONE DELLA SOCIETÀ") },
            { 40, 95, QStringLiteral("PALLAVOLO SANT’ELIA") },
            { 40, 125, QStringLiteral("CODICE DI AFFILIAZIONE") },
            { 300, 125, QStringLiteral("0 4 1 2 3 4 5 6 7") },
            { 60, 180, QStringLiteral("Cognome e Nome") },
            { 300, 180, QStringLiteral("Data Nascita") },
            { 400, 180, QStringLiteral("Matricola") },
            { 25, 200, QStringLiteral("7") },
            { 60, 200, QStringLiteral("MÜLLER ANNA") },
            { 300, 200, QStringLiteral("01/02/2000") },
            { 400, 200, QStringLiteral("123456") },
            { 25, 215, QStringLiteral("8") },
            { 60, 215, QStringLiteral("D’ANGELO LUCA") },
            { 300, 215, QStringLiteral("02/03/2001") },
            { 400, 215, QStringLiteral("234567") },
            // Officials in two columns: labels side by side, names below each.
            { 40, 300, QStringLiteral("Qualifica") },
            { 40, 330, QStringLiteral("Dirigente") },
            { 300, 330, QStringLiteral("1° Allenatore") },
            { 40, 342, QStringLiteral("NERI ANNA 5678") },
            { 300, 342, QStringLiteral("D’AMICO GIUSEPPE 456789") },
            { 40, 380, QStringLiteral("2° Allenatore") },
            { 300, 380, QStringLiteral("Fisioterapista") },
            { 300, 392, QStringLiteral("BIANCHI LUCA 67890") },
        } });
        const DistintaEsito esito = DistintaParser::parsePdfSync(pdf);
        QVERIFY2(esito.ok(), qPrintable(esito.errore));
        const DistintaDati& d = *esito.dati;
        QCOMPARE(d.numeroGara.value_or(QString()), QStringLiteral("1234"));
        // The club name keeps its typographic apostrophe, while the player and official names
        // below have theirs turned into the plain one.
        QCOMPARE(d.nomeSocieta.value_or(QString()), QStringLiteral("PALLAVOLO SANT’ELIA"));
        QCOMPARE(d.codiceSocieta.value_or(QString()), QStringLiteral("04.123.4567"));
        QCOMPARE(nomi(d), (QStringList { QStringLiteral("MÜLLER ANNA"), QStringLiteral("D'ANGELO LUCA") }));
        QCOMPARE(d.giocatori[1].matricola.value_or(QString()), QStringLiteral("234567"));
        // A sound file leaves the warning empty; damagedPdfIsReadWithAWarning() checks the
        // opposite case.
        QVERIFY(d.avviso.isEmpty());

        QStringList tesserati;
        for (const DistintaTesserato& t : d.tesserati)
            tesserati << t.ruolo + QLatin1Char('=') + t.nome + QLatin1Char('/') + t.matricola;
        // The empty "2° Allenatore" box takes nobody from the column beside it.
        QCOMPARE(tesserati, (QStringList { QStringLiteral("D=NERI ANNA/5678"),
                                           QStringLiteral("1A=D'AMICO GIUSEPPE/456789"),
                                           QStringLiteral("FT=BIANCHI LUCA/67890") }));
    }

    void damagedPdfIsReadWithAWarning()
    {
        QByteArray pdf = scriviPdf({ modulo() });
        // The cross-reference table's offsets no longer point at the objects: the reader rebuilds
        // it and says so.
        const qsizetype xref = pdf.lastIndexOf("\nxref");
        QVERIFY(xref > 0);
        // Each table line begins with a ten-digit offset. The match starts at the newline, so i +
        // 6 is the sixth digit, worth ten thousands: 0000001234 becomes 0000091234. One digit
        // replaces another, so the length of the file and the place of everything else stay the
        // same.
        for (qsizetype i = pdf.indexOf("\n0000", xref); i > 0; i = pdf.indexOf("\n0000", i + 1))
            pdf[i + 6] = '9';
        const DistintaEsito esito = DistintaParser::parsePdfSync(pdf);
        QVERIFY2(esito.ok(), qPrintable(esito.errore));
        // Damage that could be repaired is reported as a warning beside the data and not as an
        // error, and all three players are still read.
        QVERIFY(esito.dati->avviso.contains(QStringLiteral("danneggiato")));
        QCOMPARE(esito.dati->giocatori.size(), 3);
    }

    void chainsOfWordsMakeTheLines()
    {
        // One chain of the extractor: two words close together, then a wide gap (another column).
        const QVector<DistintaParola> parole = {
            { QStringLiteral("Dirigente"), QRectF(40, 50, 40, 10), 2 },
            { QStringLiteral("Allenatore"), QRectF(320, 50, 45, 10), -1 },
            { QStringLiteral("1°"), QRectF(300, 50, 10, 10), 1 },
            { QStringLiteral("NERI"), QRectF(40, 62, 20, 10), 4 },
            { QStringLiteral("ANNA"), QRectF(63, 62, 20, 10), -1 },
        };
        // Chains start where no word leads: 0 -> 2 -> 1 is cut at the gap.
        const DistintaPagina righe = DistintaParser::righeDaCatene(parole);
        QStringList testi;
        for (const DistintaRiga& r : righe)
            testi << r.testo;
        QCOMPARE(testi, (QStringList { QStringLiteral("Dirigente"), QStringLiteral("1° Allenatore"),
                                       QStringLiteral("NERI ANNA") }));
        // After the cut the second line has a box of its own, starting at "1°" and not at the
        // beginning of the chain at x 40. The columns of officials can be told apart because of
        // this.
        QCOMPARE(righe[1].box.left(), 300.0);
    }

    void wrappedNamesMerge()
    {
        // Each wrapped row goes right after the first word of the player above.
        const Testo head { 100, 100, QStringLiteral("Cognome") };
        // Wrapped rows follow at a distance of 10 and have no number to the left. The row at 160
        // has a 5 in front of its name and opens a new player.
        const DistintaDati d = daParole({
            head,
            { 80, 120, QStringLiteral("4") },
            { 100, 120, QStringLiteral("ROSSI") },
            { 150, 120, QStringLiteral("MARIO") },
            { 100, 130, QStringLiteral("ANTONIO") },
            { 100, 140, QStringLiteral("GIUSEPPE") },
            { 80, 160, QStringLiteral("5") },
            { 100, 160, QStringLiteral("NERI") },
            { 100, 170, QStringLiteral("ANNA") },
            { 100, 180, QStringLiteral("MARIA") },
        });
        // Every insertion goes directly behind the first word, so later rows end up in front of
        // earlier ones: ROSSI MARIO, then ROSSI ANTONIO MARIO, then ROSSI GIUSEPPE ANTONIO MARIO.
        QCOMPARE(nomi(d), (QStringList { QStringLiteral("ROSSI GIUSEPPE ANTONIO MARIO"),
                                         QStringLiteral("NERI MARIA ANNA") }));
        QCOMPARE(d.giocatori[1].numero.value_or(QString()), QStringLiteral("5"));
    }

    void plainLinePairs_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("attesi"); // name|date|matricola

        // These two lines follow a line whose name is refused. If its date and matricola were
        // kept, BIANCHI LUCA would receive 222222 and everyone after would be shifted by one.
        const QString dopo = QStringLiteral("BIANCHI LUCA 03/03/2003 333333\nVERDI ANNA 04/04/2004 444444\n");
        const QStringList bianchiVerdi { QStringLiteral("ROSSI MARIO|01/01/2001|111111"),
                                         QStringLiteral("BIANCHI LUCA|03/03/2003|333333"),
                                         QStringLiteral("VERDI ANNA|04/04/2004|444444") };
        QTest::newRow("lower-case name")
            << QStringLiteral("ROSSI MARIO 01/01/2001 111111\nFerri Paola 02/02/2002 222222\n") + dopo << bianchiVerdi;
        QTest::newRow("digit in the name")
            << QStringLiteral("ROSSI MARIO 01/01/2001 111111\nFERR1 PAOLA 02/02/2002 222222\n") + dopo << bianchiVerdi;
        // The nul character neither spoils the name nor remains in it: the result is FERRI PAOLA
        // with a single space, and the line keeps its pair.
        QTest::newRow("stray nul byte is no letter")
            << QStringLiteral("ROSSI MARIO 01/01/2001 111111\nFERRI") + QChar(0) + QStringLiteral(" PAOLA 02/02/2002 222222\n") + dopo
            << QStringList { bianchiVerdi[0], QStringLiteral("FERRI PAOLA|02/02/2002|222222"), bianchiVerdi[1], bianchiVerdi[2] };
        // Capital letters beyond plain ASCII are accepted in names. The typographic apostrophe
        // comes out as the plain one, so both spellings of a name give the same text.
        QTest::newRow("unicode and both apostrophes")
            << QStringLiteral("MÜLLER ANNA 01/01/2001 111111\nD’ANGELO LUCA 02/02/2002 222222\nDELL'ORTO ŽELJKA 03/03/2003 333333\n")
            << QStringList { QStringLiteral("MÜLLER ANNA|01/01/2001|111111"), QStringLiteral("D'ANGELO LUCA|02/02/2002|222222"),
                             QStringLiteral("DELL'ORTO ŽELJKA|03/03/2003|333333") };
        QTest::newRow("shirt number and marks around the name")
            << QStringLiteral("7 ROSSI MARIO K 01/01/2001 111111\n")
            << QStringList { QStringLiteral("ROSSI MARIO|01/01/2001|111111") };
        // With all names first and all pairs after them, the first name receives the first pair
        // and the second name the second. The heading is not in capitals and takes no pair away.
        QTest::newRow("names and pairs in two blocks")
            << QStringLiteral("Cognome e Nome\nROSSI MARIO\nBIANCHI LUCA\n01/01/2001 111111\n03/03/2003 333333\n")
            << QStringList { QStringLiteral("ROSSI MARIO|01/01/2001|111111"), QStringLiteral("BIANCHI LUCA|03/03/2003|333333") };
    }

    void plainLinePairs()
    {
        QFETCH(QString, testo);
        QFETCH(QStringList, attesi);
        QStringList letti;
        // The loop runs over a member of a temporary, which stays alive until the loop ends
        // because the range refers directly to that member. A missing field appears as nothing
        // between the bars.
        for (const DistintaGiocatore& g : DistintaParser::parseText(testo).giocatori)
            letti << g.nome + QLatin1Char('|') + g.dataNascita.value_or(QString()) + QLatin1Char('|') + g.matricola.value_or(QString());
        QCOMPARE(letti, attesi);
    }

    void textOfficials_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("attesi");
        // The line after Dirigente is another label, which ends the search for that role. The
        // coach further down is thus not entered as the Dirigente too.
        QTest::newRow("empty box takes nobody")
            << QStringLiteral("Dirigente\n1° Allenatore\nVERDI GIUSEPPE 456789\n")
            << QStringList { QStringLiteral("1A=VERDI GIUSEPPE/456789") };
        QTest::newRow("apostrophe and accents")
            << QStringLiteral("Dirigente\nD’AMICO NICOLÒ 5678\nMedico Sociale\nO'BRIEN ÉMILE 45678\n")
            << QStringList { QStringLiteral("D=D'AMICO NICOLÒ/5678"), QStringLiteral("M=O'BRIEN ÉMILE/45678") };
        // A lone carriage return also ends a line. Otherwise the label and the name would form one
        // line, and no official would be found.
        QTest::newRow("cr-only line ends")
            << QStringLiteral("Dirigente\rNERI ANNA 5678\r")
            << QStringList { QStringLiteral("D=NERI ANNA/5678") };
    }

    void textOfficials()
    {
        QFETCH(QString, testo);
        QFETCH(QStringList, attesi);
        QStringList letti;
        for (const DistintaTesserato& t : DistintaParser::parseText(testo).tesserati)
            letti << t.ruolo + QLatin1Char('=') + t.nome + QLatin1Char('/') + t.matricola;
        QCOMPARE(letti, attesi);
    }

    void spreadsheetExports_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Surname and first name have separate cells and are joined in the result. Müller;Anna is
        // raised to capitals, unlike mixed-case names in plain text, which are refused, and
        // 5/3/2001 is filled up to 05/03/2001. The row of bare separators adds no player. An
        // official may stand in the cells beside the label or in the row below it.
        const QString semicolon = QStringLiteral(
            "ELENCO PARTECIPANTI ALLA GARA;;;;\n"
            "GARA N° 1234;;;;\n"
            "DENOMINAZIONE DELLA SOCIETÀ;;;;\n"
            "PALLAVOLO CANTÙ;;;;\n"
            "N°;Cognome;Nome;Ind;Data Nascita;Matricola\n"
            "7;ROSSI;MARIO;K;01/02/2000;123456\n"
            "12;Müller;Anna;L1;5/3/2001;234567\n"
            ";D’ANGELO;LUCA;;20/12/1999;3456789\n"
            ";;;;;\n"
            "Qualifica;;;;;\n"
            "Dirigente;NERI ANNA;5678;;;\n"
            "1° Allenatore;;;;;\n"
            ";VERDI GIUSEPPE;456789;;;\n");
        QTest::newRow("semicolon") << semicolon.toUtf8();
        QString quoted = semicolon;
        quoted.replace(QLatin1Char(';'), QStringLiteral("\",\""));
        quoted.replace(QLatin1Char('\n'), QStringLiteral("\"\n\""));
        // The replacements put quotes around every inner separator and line end, but leave the
        // first cell without its opening quote and a spare one after the last newline. For a;b
        // this step turns a","b" and the spare quote into "a","b".
        quoted = QLatin1Char('"') + quoted.chopped(1);
        // A quoted cell may hold the separator.
        quoted.replace(QStringLiteral("Qualifica"), QStringLiteral("Qualifica, firma"));
        QTest::newRow("comma quoted") << quoted.toUtf8();
        QString crOnly = semicolon;
        // As in textFile_data(), the apostrophe has to be one that Latin-1 can hold, or it would
        // turn into a question mark.
        crOnly.replace(QLatin1Char('\n'), QLatin1Char('\r')).replace(QChar(0x2019), QLatin1Char('\''));
        QTest::newRow("cr-only latin-1") << crOnly.toLatin1();
        QByteArray utf16("\xFF\xFE");
        QString crlf = semicolon;
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // Copies the raw 16-bit units, two bytes each, behind the marker FF FE. That marker
        // announces the low byte first, which fits the memory layout of little-endian machines.
        utf16.append(reinterpret_cast<const char*>(crlf.utf16()), crlf.size() * 2);
        QTest::newRow("utf-16 with bom") << utf16;
    }

    void spreadsheetExports()
    {
        QFETCH(QByteArray, bytes);
        // The bytes go in undecoded, so this entry point has to find the encoding as well as the
        // separator. The four files differ in both and must give the same players and officials.
        const DistintaEsito esito = DistintaParser::parseTextBytes(bytes);
        QVERIFY(esito.ok());
        const DistintaDati& d = *esito.dati;
        QCOMPARE(d.numeroGara.value_or(QString()), QStringLiteral("1234"));
        QCOMPARE(d.nomeSocieta.value_or(QString()), QStringLiteral("PALLAVOLO CANTÙ"));
        QStringList letti;
        for (const DistintaGiocatore& g : d.giocatori)
            letti << g.numero.value_or(QString()) + QLatin1Char('|') + g.nome + QLatin1Char('|')
                    + g.indicatore.value_or(QString()) + QLatin1Char('|') + g.dataNascita.value_or(QString())
                    + QLatin1Char('|') + g.matricola.value_or(QString());
        QCOMPARE(letti, (QStringList { QStringLiteral("7|ROSSI MARIO|K|01/02/2000|123456"),
                                       QStringLiteral("12|MÜLLER ANNA|L1|05/03/2001|234567"),
                                       QStringLiteral("|D'ANGELO LUCA||20/12/1999|3456789") }));
        QStringList tesserati;
        for (const DistintaTesserato& t : d.tesserati)
            tesserati << t.ruolo + QLatin1Char('=') + t.nome + QLatin1Char('/') + t.matricola;
        QCOMPARE(tesserati, (QStringList { QStringLiteral("D=NERI ANNA/5678"), QStringLiteral("1A=VERDI GIUSEPPE/456789") }));
    }

    void oversizedTextIsRefused()
    {
        // One byte above the limit is the smallest size that must be refused. The content does not
        // matter for this.
        const DistintaEsito esito = DistintaParser::parseTextBytes(QByteArray(DistintaParser::kMaxTesto + 1, 'A'));
        QVERIFY(!esito.ok());
        // Only the beginning of the message is fixed, so what follows may change without breaking
        // the test.
        QVERIFY(esito.errore.startsWith(QStringLiteral("il file è troppo grande per una distinta")));
        // Off the calling thread, with the same outcome.
        QFuture<DistintaEsito> f = DistintaParser::parseTextAsync(QByteArray(DistintaParser::kMaxTesto + 1, 'A'));
        f.waitForFinished();
        QCOMPARE(f.result().errore, esito.errore);
    }

    void decodingFallsBackToLatin1()
    {
        // D9 and D2 are Ù and Ò in Latin-1. D9 followed by a space is no valid UTF-8 sequence,
        // which is what leads to the fallback; the valid UTF-8 text below must not take that path.
        const QByteArray latin1("CANT\xD9 NICOL\xD2");
        QCOMPARE(DistintaParser::decodificaTesto(latin1), QStringLiteral("CANTÙ NICOLÒ"));
        QCOMPARE(DistintaParser::decodificaTesto(QStringLiteral("CANTÙ").toUtf8()), QStringLiteral("CANTÙ"));
    }
};

// With the Qt GUI module linked, this also creates the application object that drawing text in
// scriviPdf needs for its fonts.
QTEST_MAIN(TestDistintaParser)
#include "test_distinta_parser.moc"
