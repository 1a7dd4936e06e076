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

QByteArray scriviPdf(const QVector<QVector<Testo>>& pagine)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        w.setResolution(72);
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(9);
        p.setFont(f);
        for (int i = 0; i < pagine.size(); ++i) {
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
        const QRectF box(t.x, t.y, 8.0 * t.text.size(), 9);
        pagina.append({ t.text, box, { { t.text, box } } });
    }
    return DistintaParser::parsePagine({ pagina });
}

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

class TestDistintaParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pdfFormYieldsDataPlayersAndOfficials()
    {
        const QByteArray pdf = scriviPdf({ modulo() });
        QFuture<DistintaEsito> f = DistintaParser::parsePdf(pdf);
        f.waitForFinished();
        const DistintaEsito esito = f.result();
        QVERIFY2(esito.ok(), qPrintable(esito.errore));
        const DistintaDati& d = *esito.dati;
        QCOMPARE(d.tipoFile.value_or(QString()), QStringLiteral("CAMP3"));
        QCOMPARE(d.numeroGara.value_or(QString()), QStringLiteral("1234"));
        QCOMPARE(d.nomeSocieta.value_or(QString()), QStringLiteral("POLISPORTIVA CANTÙ"));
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
        QVERIFY(!d.giocatori[2].indicatore);

        // Officials come in the order of the role table; a name on the label's own line is not
        // read.
        QCOMPARE(d.tesserati.size(), 2);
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
        QCOMPARE(nomi(*esito.dati), QStringList { QStringLiteral("ROSSI MARIO") });
        QCOMPARE(esito.dati->giocatori[0].matricola.value_or(QString()), QStringLiteral("123456"));
        QVERIFY(!esito.dati->tipoFile);
        QCOMPARE(esito.dati->tesserati.size(), 1);
        QCOMPARE(esito.dati->tesserati[0].ruolo, QStringLiteral("M"));
        QCOMPARE(esito.dati->tesserati[0].nome, QStringLiteral("BLU CARLO"));
    }

    void notAPdfIsAnError()
    {
        const DistintaEsito esito = DistintaParser::parsePdfSync("questo non è un pdf");
        QVERIFY(!esito.ok());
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
        QCOMPARE(righe[0].box.left(), 20.0);
        QCOMPARE(righe[0].box.top(), 50.0);
        QCOMPARE(righe[1].testo, QStringLiteral("NERI"));
    }

    void positionedTable_data()
    {
        QTest::addColumn<QVector<Testo>>("parole");
        QTest::addColumn<QStringList>("attesi");

        const Testo head { 100, 100, QStringLiteral("Cognome") };
        const Testo data { 300, 100, QStringLiteral("Nascita") };
        QTest::newRow("dy 4 same row")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 160, 124, QStringLiteral("MARIO") },
                                { 300, 124, QStringLiteral("01/01/2000") } }
            << QStringList { QStringLiteral("ROSSI MARIO") };
        QTest::newRow("dy 4.5 splits")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 160, 124.5, QStringLiteral("MARIO") },
                                { 300, 124.5, QStringLiteral("01/01/2000") } }
            << QStringList { QStringLiteral("ROSSI"), QStringLiteral("MARIO") };
        QTest::newRow("5 below heading is outside")
            << QVector<Testo> { head, data, { 100, 105, QStringLiteral("ROSSI") }, { 100, 120, QStringLiteral("BIANCHI") } }
            << QStringList { QStringLiteral("BIANCHI") };
        QTest::newRow("end word closes the table")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 20, 140, QStringLiteral("Qualifica") },
                                { 100, 160, QStringLiteral("VERDI") } }
            << QStringList { QStringLiteral("ROSSI") };
        QTest::newRow("end word within 20 never ends")
            << QVector<Testo> { head, data, { 20, 115, QStringLiteral("Qualifica") }, { 100, 130, QStringLiteral("ROSSI") } }
            << QStringList { QStringLiteral("ROSSI") };
        QTest::newRow("lower case and digits are not names")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("Rossi") }, { 100, 140, QStringLiteral("AB1") },
                                { 100, 160, QStringLiteral("NERI") } }
            << QStringList { QStringLiteral("NERI") };
        QTest::newRow("name right of the date column dropped")
            << QVector<Testo> { head, data, { 100, 120, QStringLiteral("ROSSI") }, { 295, 120, QStringLiteral("MARIO") } }
            << QStringList { QStringLiteral("ROSSI") };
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
        QVERIFY(!d.giocatori[1].numero);
    }

    void textFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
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
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")).replace(QChar(0x2019), QLatin1Char('\''));
        crlf.replace(QChar(0x00a0), QLatin1Char(' '));
        QTest::newRow("latin-1 csv") << crlf.toLatin1();
        QTest::newRow("utf-8 with bom and nbsp") << (QByteArray("\xEF\xBB\xBF") + testo.toUtf8());
    }

    void textFile()
    {
        QFETCH(QByteArray, bytes);
        const DistintaDati d = DistintaParser::parseText(DistintaParser::decodificaTesto(bytes));
        QVERIFY(!d.tipoFile);
        QCOMPARE(d.numeroGara.value_or(QString()), QStringLiteral("1234"));
        QCOMPARE(d.nomeSocieta.value_or(QString()), QStringLiteral("POLISPORTIVA CANTÙ"));
        QCOMPARE(d.codiceSocieta.value_or(QString()), QStringLiteral("04.123.4567"));
        QCOMPARE(d.riferimento.value_or(QString()), QStringLiteral("987654"));
        // The third pair has no acceptable name: later names pair with later pairs by position.
        QCOMPARE(nomi(d), (QStringList { QStringLiteral("ROSSI MARIO"), QStringLiteral("FORNÌ NICOLÒ"),
                                         QStringLiteral("BIANCHI LUCA") }));
        QCOMPARE(d.giocatori[0].matricola.value_or(QString()), QStringLiteral("123456"));
        QCOMPARE(d.giocatori[1].dataNascita.value_or(QString()), QStringLiteral("15/03/2001"));
        QCOMPARE(d.giocatori[2].matricola.value_or(QString()), QStringLiteral("345678"));
        QVERIFY(!d.giocatori[0].numero);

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
        QTest::newRow("nine digits") << QStringLiteral("1 2 3 4 5 6 7 8 9") << QString() << QStringLiteral("12.345.6789");
    }

    void metadataEdgeCases()
    {
        QFETCH(QString, riga);
        QFETCH(QString, numeroGara);
        QFETCH(QString, codice);
        const DistintaDati t = DistintaParser::parseText(riga);
        const DistintaDati p = daParole({ { 10, 10, riga } });
        for (const DistintaDati& d : { t, p }) {
            QCOMPARE(d.numeroGara.value_or(QString()), numeroGara);
            QCOMPARE(d.codiceSocieta.value_or(QString()), codice);
        }
    }

    void decodingFallsBackToLatin1()
    {
        const QByteArray latin1("CANT\xD9 NICOL\xD2");
        QCOMPARE(DistintaParser::decodificaTesto(latin1), QStringLiteral("CANTÙ NICOLÒ"));
        QCOMPARE(DistintaParser::decodificaTesto(QStringLiteral("CANTÙ").toUtf8()), QStringLiteral("CANTÙ"));
    }
};

QTEST_MAIN(TestDistintaParser)
#include "test_distinta_parser.moc"
