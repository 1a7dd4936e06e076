// The match data document: the export of a fixture match against its golden text, its edge cases,
// the date-time and score conversions, and the round trip export -> import -> export.
#include "core/constants/app_constants.h"
#include "core/documents/gara_json_export.h"
#include "core/documents/ordered_json.h"
#include "gare_fixture.h"

// Exports matches as JSON text and checks that text, or the failure message, against expected
// values. Database tests build a GareFixture, store rows with SQL and then call esportaGaraJson,
// so the rows must be in place before the export. The conversion and writer tests call
// GaraJsonExport and OrderedJson directly and need no database. A slot ending in _data supplies
// the rows for the slot of the same name, which QtTest runs once per row. The round trip also
// sends the exported match through the fake portal and GareNotifier, then exports it a second
// time.
class TestGareDocumento : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this slot first and skips the tests when it fails. The fixture files are
    // located from this folder, so an empty path would otherwise show up later as unrelated load
    // failures.
    void initTestCase() { QVERIFY(!TestEnv::sourceDir().isEmpty()); }

    // The comparison is on text, not on parsed JSON, so key order, indentation and number format
    // are part of what is checked.
    void esportaComeIlTestoAtteso()
    {
        GareFixture f;
        QVERIFY(f.ok);
        QVERIFY(f.caricaSql(QStringLiteral("gara_completa.sql")));
        const EsitoDi<QString> r = esportaGaraJson(*f.ts, 4711);
        QVERIFY(r.isFatto());
        QString atteso = GareFixture::leggi(QStringLiteral("gara_completa.json"));
        // The golden file holds a marker in place of the server version, filled in here from the
        // constant, so a new version needs no edit of the golden file.
        atteso.replace(QStringLiteral("@VERSIONE@"), AppConstants::versioneServer());
        // Both sides pass through the same masks: "SincroId": 31 becomes * and then #. A golden
        // text that already has # in that place is not touched by the digit pattern and still
        // matches.
        const QString ottenuto = senzaVariabili(*r).replace(QStringLiteral("\"SincroId\": *"), QStringLiteral("\"SincroId\": #"));
        atteso = senzaVariabili(atteso).replace(QStringLiteral("\"SincroId\": *"), QStringLiteral("\"SincroId\": #"));
        // QCOMPARE leaves the slot when it fails, so the full export has to be written out before
        // it. The file receives the unmasked text, with the real time and identifiers.
        if (ottenuto != atteso) {
            QFile out(QDir::tempPath() + QStringLiteral("/gara_completa.ottenuto.json"));
            out.open(QIODevice::WriteOnly);
            out.write(r->toUtf8());
            qWarning() << "documento scritto in" << out.fileName();
        }
        QCOMPARE(ottenuto, atteso);
        // The queue identifiers are the stored ones, and there is no newline at the end.
        QVERIFY(r->contains(QStringLiteral("\"SincroId\": 31,")));
        // These checks use the raw export because the mask accepts any text as the export time.
        // The pattern wants that time as the first key, indented by two blanks, to the second,
        // with no fraction and no zone.
        QVERIFY(r->endsWith(QLatin1Char('}')));
        const QRegularExpression dataOra(QStringLiteral("^\\{\n  \"DataOraExport\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\",\n"));
        QVERIFY(dataOra.match(*r).hasMatch());
    }

    // The row has just an identifier and two states, which shows how absent data is written: lists
    // become [], some keys are left out, the team letters become null and the code becomes an
    // empty string.
    void garaSenzaDatiDiGioco()
    {
        GareFixture f;
        QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato) VALUES (5, 0, 0)")));
        const EsitoDi<QString> r = esportaGaraJson(*f.ts, 5);
        QVERIFY(r.isFatto());
        const QString& t = *r;
        for (const char* vuota : {"Set", "OsservazioniDati", "NoteGara", "tblSincro", "Osservazioni", "RegoleAtleti"})
            QVERIFY2(t.contains(QStringLiteral("\"%1\": []").arg(QLatin1String(vuota))), vuota);
        // The closing quote is part of the search text, so "PointLimitMax" cannot be found inside
        // "PointLimitMaxUltimoSet" and each key is tested by itself.
        for (const char* assente : {"\"Sanzioni\"", "\"PointLimitMax\"", "\"PointLimitMaxUltimoSet\"",
                                    "\"GoldenSetPointLimitMax\"", "\"RegoleMisto\""})
            QVERIFY2(!t.contains(QLatin1String(assente)), assente);
        QVERIFY(t.contains(QStringLiteral("\"SquadraCasaAB\": null,")));
        QVERIFY(t.contains(QStringLiteral("\"SquadraOspiteAB\": null,")));
        QVERIFY(t.contains(QStringLiteral("\"Codice\": \"\",")));
        // Anonymous use: no platform row in use.
        QVERIFY(t.contains(QStringLiteral("\"PiattaformaDominio\": \"\",")));
        // With no label stored the default Matricola is written, and it is the last value of the
        // last object in the document.
        QVERIFY(t.endsWith(QStringLiteral("\"NomeMatricola\": \"Matricola\"\n    }\n  ]\n}")));
    }

    void valoriDellaPiattaforma_data()
    {
        // The two inputs are QVariant so that a row can bind SQL NULL as well as text.
        QTest::addColumn<QVariant>("dominio");
        QTest::addColumn<QVariant>("nomeMatricola");
        QTest::addColumn<QString>("attesoDominio");
        QTest::addColumn<QString>("attesaEtichetta");
        QTest::newRow("both") << QVariant(QStringLiteral("https://portale.example.org")) << QVariant(QStringLiteral("Tessera"))
                              << QStringLiteral("https://portale.example.org") << QStringLiteral("Tessera");
        // QString("") is empty but not null, so this row binds empty text where the next one binds
        // NULL. Both must lead to the default label.
        QTest::newRow("empty label") << QVariant(QStringLiteral("https://p")) << QVariant(QString(""))
                                     << QStringLiteral("https://p") << QStringLiteral("Matricola");
        QTest::newRow("nulls") << QVariant() << QVariant() << QString() << QStringLiteral("Matricola");
    }

    void valoriDellaPiattaforma()
    {
        QFETCH(QVariant, dominio);
        QFETCH(QVariant, nomeMatricola);
        QFETCH(QString, attesoDominio);
        QFETCH(QString, attesaEtichetta);
        GareFixture f;
        // The platform row goes in the app database, while the match goes in the platform
        // database. The expected domain is the one stored here, although the logged-in session
        // names the fake server, so the export must read the row in use and not the session.
        QSqlQuery q(*f.db->databaseApp());
        q.prepare(QStringLiteral("INSERT INTO tblPiattaforma (PiattaformaNome, PiattaformaDominio, PiattaformaInUso, "
                                 "PiattaformaNomeMatricola) VALUES ('Prova', ?, 1, ?)"));
        q.addBindValue(dominio);
        q.addBindValue(nomeMatricola);
        QVERIFY(q.exec());
        QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato) VALUES (5, 0, 0)")));
        const EsitoDi<QString> r = esportaGaraJson(*f.ts, 5);
        QVERIFY(r.isFatto());
        QVERIFY(r->contains(QStringLiteral("\"PiattaformaDominio\": \"%1\",").arg(attesoDominio)));
        QVERIFY(r->contains(QStringLiteral("\"NomeMatricola\": \"%1\"").arg(attesaEtichetta)));
    }

    // A negative identifier is valid in itself, since the test match uses -1. The failure comes
    // from the missing row, and the message repeats the identifier as given.
    void garaNonTrovata()
    {
        GareFixture f;
        const EsitoDi<QString> r = esportaGaraJson(*f.ts, -3);
        QVERIFY(!r.isFatto());
        QCOMPARE(r.testo(), QStringLiteral("Gara -3 non trovata"));
    }

    // With the database closed the outcome must be a failure that carries some text. The wording
    // is left open here, unlike that of the missing match.
    void senzaDatabaseDellaPiattaforma()
    {
        GareFixture f;
        f.db->closePlatformDatabase();
        const EsitoDi<QString> r = esportaGaraJson(*f.ts, 1);
        QVERIFY(r.esito().isFallito());
        QVERIFY(!r.testo().isEmpty());
    }

    void formatDataOra_data()
    {
        QTest::addColumn<QVariant>("valore");
        QTest::addColumn<QVariant>("atteso");
        // An invalid QVariant stands for NULL as input and for "no result" as expected value.
        const QVariant nullo;
        QTest::newRow("T") << QVariant(QStringLiteral("2025-03-06T20:30:00")) << QVariant(QStringLiteral("2025-03-06T20:30:00"));
        // Outer blanks are trimmed, the blank between date and time becomes T, and the fraction is
        // cut, not rounded: 20:30:00.999 stays 20:30:00.
        QTest::newRow("blank, fraction") << QVariant(QStringLiteral(" 2025-03-06 20:30:00.999 "))
                                         << QVariant(QStringLiteral("2025-03-06T20:30:00"));
        QTest::newRow("compact date") << QVariant(QStringLiteral("20250306 21:10")) << QVariant(QStringLiteral("2025-03-06T21:10:00"));
        QTest::newRow("date only") << QVariant(QStringLiteral("2025-03-06")) << QVariant(QStringLiteral("2025-03-06T00:00:00"));
        // An offset is converted, which can change the day: 00:30 at +01:00 is 23:30 UTC of the
        // day before. Values without a zone keep their clock time.
        QTest::newRow("zone to UTC") << QVariant(QStringLiteral("2025-03-06T00:30:00+01:00"))
                                     << QVariant(QStringLiteral("2025-03-05T23:30:00"));
        QTest::newRow("Z") << QVariant(QStringLiteral("2025-03-06T20:35:10Z")) << QVariant(QStringLiteral("2025-03-06T20:35:10"));
        // A month past 12 is carried into the next year and not refused: month 13 of 2025 is
        // January 2026.
        QTest::newRow("month 13 rolls") << QVariant(QStringLiteral("2025-13-01T00:00:00"))
                                        << QVariant(QStringLiteral("2026-01-01T00:00:00"));
        // A time with no date comes back unchanged, without an invented day or seconds.
        QTest::newRow("hours and minutes") << QVariant(QStringLiteral("20:45")) << QVariant(QStringLiteral("20:45"));
        // An integer is passed on as its decimal digits and is not turned into a date.
        QTest::newRow("milliseconds") << QVariant(qint64(1741289700500)) << QVariant(QStringLiteral("1741289700500"));
        // The word null stored as text counts as no value, just like blanks and a real NULL.
        QTest::newRow("null text") << QVariant(QStringLiteral("null")) << nullo;
        QTest::newRow("empty") << QVariant(QStringLiteral("  ")) << nullo;
        QTest::newRow("NULL") << nullo << nullo;
    }

    void formatDataOra()
    {
        QFETCH(QVariant, valore);
        QFETCH(QVariant, atteso);
        const auto r = GaraJsonExport::formatDataOra(valore);
        // A null expectation means the function must return an empty optional. In the other branch
        // value_or puts a visible marker in the failure message instead of reading an optional
        // that has no value.
        if (atteso.isNull())
            QVERIFY(!r);
        else
            QCOMPARE(r.value_or(QStringLiteral("<none>")), atteso.toString());
    }

    void parsePunteggio_data()
    {
        QTest::addColumn<QVariant>("valore");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("hyphen") << QVariant(QStringLiteral("12-10")) << QStringLiteral("12,10");
        QTest::newRow("colon") << QVariant(QStringLiteral("12:10")) << QStringLiteral("12,10");
        // Without a separator neither score is known, so 12 is not taken as the home score.
        QTest::newRow("one part") << QVariant(QStringLiteral("12")) << QStringLiteral("-,-");
        // The two halves are read independently: x is not a number, yet the 3 after the colon is
        // kept.
        QTest::newRow("not a number") << QVariant(QStringLiteral("x:3")) << QStringLiteral("-,3");
        // The blank before the 1 is not trimmed, so the home half fails to read while the
        // visitors' half gives 2.
        QTest::newRow("blank kept") << QVariant(QStringLiteral(" 1:2")) << QStringLiteral("-,2");
        QTest::newRow("NULL") << QVariant() << QStringLiteral("-,-");
    }

    void parsePunteggio()
    {
        QFETCH(QVariant, valore);
        QFETCH(QString, atteso);
        const auto [casa, ospite] = GaraJsonExport::parsePunteggio(valore);
        // Writes a missing score as a hyphen, so that both halves fit in one comparable string: 12
        // and 10 give "12,10", nothing and 3 give "-,3".
        auto t = [](const std::optional<qint64>& n) { return n ? QString::number(*n) : QStringLiteral("-"); };
        QCOMPARE(t(casa) + QLatin1Char(',') + t(ospite), atteso);
    }

    // The keys are added out of alphabetical order on purpose. QJsonObject would sort them, while
    // this writer must keep the order of insertion.
    void scrittoreOrdinato()
    {
        OrderedJson o = OrderedJson::object();
        o.add(QStringLiteral("z"), OrderedJson::str(QStringLiteral("a\"b\\c\n\x01è")));
        o.add(QStringLiteral("a"), OrderedJson::array());
        o.add(QStringLiteral("m"), OrderedJson::object());
        // A real keeps its decimal part even when whole, so 30.0 does not shrink to 30. Below, a
        // default OrderedJson is written as null, and empty containers stay on one line.
        o.add(QStringLiteral("r"), OrderedJson::real(30.0));
        o.add(QStringLiteral("n"), OrderedJson::array().append(OrderedJson::num(-1)).append(OrderedJson::flag(true)).append(OrderedJson()));
        QCOMPARE(o.toText(), QStringLiteral("{\n  \"z\": \"a\\\"b\\\\c\\n\\u0001è\",\n  \"a\": [],\n  \"m\": {},\n"
                                            "  \"r\": 30.0,\n  \"n\": [\n    -1,\n    true,\n    null\n  ]\n}"));
    }

    // Exported, served by the portal, imported over the stored copy and exported again: the same
    // text but for the export time and the local queue identifiers.
    void esportaImportaEsporta()
    {
        GareFixture f;
        QVERIFY(f.caricaSql(QStringLiteral("gara_completa.sql")));
        // What the import leaves out on purpose: the sanctions, a score without its home part
        // (never written by this system), and the pool officials' SJ flag (stored as 0).
        QVERIFY(f.db->execute(QStringLiteral("DELETE FROM tblSanzione")));
        QVERIFY(f.db->execute(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioPunteggioSZ = NULL")));
        QVERIFY(f.db->execute(QStringLiteral("UPDATE tblPersona SET PersonaSJ = 0 WHERE PersonaCasa IS NULL")));
        const EsitoDi<QString> prima = esportaGaraJson(*f.ts, 4711);
        QVERIFY(prima.isFatto());
        const QJsonDocument doc = QJsonDocument::fromJson(prima->toUtf8());
        QVERIFY(doc.isObject());
        // servi wraps the match in a Gare list of its own, so the match object alone is taken from
        // the export and the outer keys are not sent.
        f.servi(doc.object().value(QStringLiteral("Gare")).toArray().first().toObject());
        const Esito esito = QCoro::waitFor(f.gare->importaGara(4711));
        QVERIFY2(esito.isFatto(), qPrintable(esito.testo()));
        // One row after the import shows that the stored copy was replaced and not doubled.
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara")), 1);
        const EsitoDi<QString> dopo = esportaGaraJson(*f.ts, 4711);
        QVERIFY(dopo.isFatto());
        // Both masked texts are compared first so that the two full exports can be saved side by
        // side before QCOMPARE ends the slot.
        if (senzaVariabili(*dopo) != senzaVariabili(*prima)) {
            QFile a(QDir::tempPath() + QStringLiteral("/giro_prima.json"));
            QFile b(QDir::tempPath() + QStringLiteral("/giro_dopo.json"));
            a.open(QIODevice::WriteOnly);
            b.open(QIODevice::WriteOnly);
            a.write(prima->toUtf8());
            b.write(dopo->toUtf8());
        }
        QCOMPARE(senzaVariabili(*dopo), senzaVariabili(*prima));
        // The queue came back as completed items, in seconds.
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSincro WHERE SincroCompletata = 1 AND SincroDataOra = 1741289700")), 1);
    }
};

// The class is declared in a source file, so the moc output has to be included below it. That
// output supplies the meta-object through which QtTest finds the slots.
QTEST_MAIN(TestGareDocumento)
#include "test_gare_documento.moc"
