/*
 * These tests drive the import of a team list from the picked file to the rows it leaves in the
 * database. A fake picker hands the bytes to the import coroutine, which reads them and opens a
 * comparison dialog inside the fixture's window, or reports an error through the messenger. Tests
 * find the dialog's buttons by object name, press them, and check the dialog's notice and the
 * tables. The first test must stay first, because it checks which libraries the process has loaded
 * and later tests load them.
 */
#include "features/giocatori/distinta_file_picker.h"
#include "features/giocatori/importa_distinta_dialog.h"
#include "features/giocatori/lettore_pdf.h"
#include "providers/giocatori_provider.h"
#include "providers/tesserati_provider.h"
#include "widgets/messenger.h"

#include "test_tesserati_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>

namespace {

// Hands over a prepared file instead of opening a native dialog.
class FakePicker : public DistintaFilePicker {
public:
    using DistintaFilePicker::DistintaFilePicker;
    // Handed over unchanged on each call until a test replaces it.
    std::optional<FileScelto> file;
    QString titolo;
    // Runs before the file is handed back, which lets a test queue work at the moment of picking.
    std::function<void()> allaScelta;
    QCoro::Task<std::optional<FileScelto>> scegliFile(QWidget*, QString t, QStringList) override
    {
        titolo = t;
        if (allaScelta)
            allaScelta();
        co_return file;
    }
};

// The three players cover the three match levels against the fixture: 100001 is on the scoresheet,
// 300001 is only available, and 400001 is unknown to the match. The two staff members take their
// role from the heading line above them.
const char* const kDistinta = "ELENCO PARTECIPANTI ALLA GARA\n"
                              "Cognome e Nome Data Nascita Matricola\n"
                              "ROSSI MARIO 01/02/2000 100001\n"
                              "VERDI ANNA 15/03/2001 300001\n"
                              "NUOVO GIOCATORE 10/10/2005 400001\n"
                              "Qualifica\n"
                              "1° Allenatore\n"
                              "CORTI LINO 500001\n"
                              "Dirigente\n"
                              "NERI ANNA 5678\n";

// The same list as a one-page PDF.
QByteArray distintaPdf()
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    // At 72 dots per inch one device unit is one point, so the text positions below are in points.
    w.setResolution(72);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    p.setFont(f);
    // The list holds a degree sign, so it has to be decoded as UTF-8. The final newline yields an
    // empty eleventh line, which draws nothing; the last real one sits at 40 + 14 * 9 = 166, well
    // within one page.
    const QStringList righe = QString::fromUtf8(kDistinta).split(QLatin1Char('\n'));
    for (int i = 0; i < righe.size(); ++i)
        p.drawText(QPointF(40, 40 + 14 * i), righe[i]);
    // Ending the painter completes the PDF, so it must come before the bytes are returned.
    p.end();
    return bytes;
}

// The home side of the fixture's match: one athlete on the scoresheet, one available athlete.
struct ImportFixture : RosterFixture {
    QWidget window;
    Messenger* messenger = nullptr;
    FakePicker* picker = nullptr;
    // Kept as a member so that the task outlives apri and a test can ask whether the import has
    // ended. Being declared last, it is destroyed before the window.
    std::optional<QCoro::Task<void>> importazione;

    ImportFixture()
    {
        // The date is stored year first, while the list writes the same day as 01/02/2000; the
        // comparison has to see them as equal.
        persona(true, 1, QStringLiteral("ROSSI MARIO"), QStringLiteral("100001"), false, QStringLiteral("2000-02-01"));
        atleta(true, QStringLiteral("100001"), 7);
        persona(true, 1, QStringLiteral("VERDI ANNA"), QStringLiteral("300001"), false, QStringLiteral("2001-03-15"));
        // Loading comes after the inserts, so that the notifiers' state includes these rows.
        ts->get<GiocatoriNotifier>().caricaDati(garaId);
        ts->get<TesseratiNotifier>().caricaDati(garaId);
        picker = new FakePicker(*ts);
        // Must be in place before an import starts, or the import would not get the prepared file.
        ts->provide<DistintaFilePicker>(picker);
        window.resize(1280, 800);
        messenger = new Messenger(&window);
        window.show();
    }

    ImportaDistintaDialog* apri(const QString& nome, const QByteArray& contenuto)
    {
        // The extension is what follows the last dot: "distinta.pdf" gives "pdf", and a name with
        // no dot gives the whole name.
        picker->file = FileScelto { nome, nome.section(QLatin1Char('.'), -1), contenuto };
        importazione.emplace(mostraImportDistintaDialog(&window, *ts, ImportaDistintaArgs::daStato(*ts, pubblicaGara(), true)));
        ImportaDistintaDialog* d = nullptr;
        // The file is read asynchronously, so the event loop has to turn until the dialog appears.
        // After five seconds the result is null, which callers must check. A dialog still alive
        // from an earlier import would be found at once.
        if (!QTest::qWaitFor([&] { return (d = window.findChild<ImportaDistintaDialog*>()) != nullptr; }, 5000))
            return nullptr;
        return d;
    }

    QPushButton* bottone(ImportaDistintaDialog* d, const QString& nome)
    {
        for (QPushButton* b : d->findChildren<QPushButton*>(nome)) {
            // Visibility is judged relative to the dialog, so a hidden button with the same name
            // is passed over. Tests read a null result as "this row offers no button".
            if (b->isVisibleTo(d))
                return b;
        }
        return nullptr;
    }
};

// Whether a shared object whose file name starts with `nome` is mapped into this process.
bool caricata(const char* nome)
{
    // This is the Linux list of the process's mappings. If it cannot be opened the answer is
    // false, the same as for a library that is not loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& riga : maps.readAll().split('\n')) {
        // Only the file name counts: a line ending in "/usr/lib/libpoppler.so.1" matches
        // "libpoppler", whatever its directory. Mappings without a path have no slash and are
        // skipped.
        const qsizetype slash = riga.lastIndexOf('/');
        if (slash >= 0 && riga.mid(slash + 1).startsWith(nome))
            return true;
    }
    return false;
}

} // namespace

class TestDistintaImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First of all (nothing has read a PDF yet in this process): the PDF-reading stack comes in
    // with the first PDF import and not before; a reader module that cannot be loaded is said in
    // Italian, naming its file, and a later import with the module in place works.
    void pdfReaderLoadedByTheFirstPdfImport()
    {
        // These hold only if the test program does not itself link the PDF libraries and no
        // earlier test has imported a PDF.
        QVERIFY(!caricata("libpoppler"));
        QVERIFY(!caricata("liblettore_pdf"));
        // Kept so that the default path can be compared once the override below is removed.
        const QString modulo = LettorePdf::percorsoModulo();
        QVERIFY2(QFileInfo::exists(modulo), qPrintable(modulo));

        ImportFixture f;
        QTemporaryDir dir;
        const QString guasto = dir.filePath(QStringLiteral("liblettore_pdf.so"));
        {
            // The inner scope closes the file, so its text is on disk before the reader tries to
            // load it. The file exists under the module's name, so the load fails on its content.
            QFile g(guasto);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write("non una libreria");
        }
        LettorePdf::impostaPercorsoModulo(guasto);
        f.picker->file = FileScelto { QStringLiteral("distinta.pdf"), QStringLiteral("pdf"), distintaPdf() };
        // Started directly, because apri would wait its full five seconds for a dialog that must
        // not appear.
        QCoro::Task<void> t = mostraImportDistintaDialog(&f.window, *f.ts, ImportaDistintaArgs::daStato(*f.ts, f.pubblicaGara(), true));
        Q_UNUSED(t);
        QTRY_VERIFY(!f.messenger->currentText().isEmpty());
        QCOMPARE(f.messenger->currentText(),
                 QStringLiteral("Errore nel parsing del file: il lettore dei PDF (liblettore_pdf.so) non può essere "
                                "caricato: il file manca o è danneggiato. Reinstallare il programma."));
        QVERIFY(!f.window.findChild<ImportaDistintaDialog*>());
        QVERIFY(!caricata("libpoppler"));
        f.messenger->hideCurrent();

        // The override belongs to the process, not to the fixture; left in place, it would make
        // the PDF imports of later tests fail too.
        LettorePdf::impostaPercorsoModulo(QString());
        QCOMPARE(LettorePdf::percorsoModulo(), modulo);
        ImportaDistintaDialog* d = f.apri(QStringLiteral("distinta.pdf"), distintaPdf());
        QVERIFY(d);
        QCOMPARE(d->giocatoriMatch().size(), 3);
        QCOMPARE(d->tesseratiMatch().size(), 2);
        QVERIFY(caricata("liblettore_pdf"));
        QVERIFY(caricata("libpoppler"));
        d->reject();
    }

    void officialsInsertedThroughTheHolder()
    {
        ImportFixture f;
        ImportaDistintaDialog* d = f.apri(QStringLiteral("distinta.txt"), QByteArray(kDistinta));
        QVERIFY(d);
        QCOMPARE(f.picker->titolo, QStringLiteral("Seleziona file Distinta"));
        QCOMPARE(d->giocatoriMatch().size(), 3);
        // The matches of the players keep the order of the list, so index 1 is VERDI ANNA.
        QVERIFY(d->giocatoriMatch()[0].level == MatchLevel::referto);
        QVERIFY(d->giocatoriMatch()[1].level == MatchLevel::disponibile);
        QVERIFY(d->giocatoriMatch()[2].level == MatchLevel::nuovo);
        QCOMPARE(d->tesseratiMatch().size(), 2); // D, then 1A

        // An insertion that fails says so and keeps its button.
        f.ts->get<DatabaseHelper>().closePlatformDatabase();
        QPushButton* ins = f.bottone(d, QStringLiteral("ins_t_0"));
        QVERIFY(ins && ins->isEnabled());
        ins->click();
        // Read without waiting: click() runs the handler before it returns, and the failure must
        // be announced by then.
        QVERIFY2(d->ultimoAvviso().startsWith(QStringLiteral("Errore: ")), qPrintable(d->ultimoAvviso()));
        QVERIFY(d->inseriti().isEmpty());
        // The button is looked up by name on each poll, because the row may have been rebuilt and
        // the earlier pointer may no longer be valid.
        QTRY_VERIFY(f.bottone(d, QStringLiteral("ins_t_0")) && f.bottone(d, QStringLiteral("ins_t_0"))->isEnabled());

        // Once the database is back the same button inserts; the next insertion builds on the
        // match as the first one left it.
        QVERIFY(f.ts->get<DatabaseHelper>().initPlatformDatabase(QStringLiteral("Prova")).ok());
        f.bottone(d, QStringLiteral("ins_t_0"))->click();
        QCOMPARE(d->ultimoAvviso(), QStringLiteral("NERI ANNA assegnato come Dirigente"));
        QTRY_VERIFY(d->findChild<QWidget*>(QStringLiteral("ok_t_0")));
        QTRY_VERIFY(!f.bottone(d, QStringLiteral("ins_t_0")));
        QTRY_VERIFY(f.bottone(d, QStringLiteral("ins_t_1")));
        f.bottone(d, QStringLiteral("ins_t_1"))->click();
        QCOMPARE(d->ultimoAvviso(), QStringLiteral("CORTI LINO assegnato come Allenatore"));
        // Checking both fields at the end shows that the second insertion did not wipe out the
        // first one's 5678.
        const auto gara = f.ts->get<CurrentGaraProvider>().state();
        QCOMPARE(gara->squadraCasaMatricolaD.value_or(QString()), QStringLiteral("5678"));
        QCOMPARE(gara->squadraCasaMatricolaA.value_or(QString()), QStringLiteral("500001"));
        // One row after a failed and a repeated insertion: the retry leaves no duplicate.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaSJ = 1 AND PersonaRifTipoPersona = 3")).toInt(), 1);
        // One queued item for each of the two successful insertions, and none for the failed
        // attempt.
        QCOMPARE(f.sincro().size(), 2);
        // Closing the dialog ends the import.
        QVERIFY(!f.importazione->isReady());
        d->reject();
        QTRY_VERIFY(f.importazione->isReady());
    }

    void playersAskWhatIsMissing()
    {
        ImportFixture f;
        DistintaDati dati;
        // Built by hand because the text list carries no shirt numbers. Row 0 agrees with the
        // scoresheet, shirt 7 included; row 1 brings a shirt for an available athlete; row 2 is a
        // new player without one.
        dati.giocatori = {
            { QStringLiteral("7"), QStringLiteral("ROSSI MARIO"), std::nullopt, QStringLiteral("01/02/2000"), QStringLiteral("100001") },
            { QStringLiteral("9"), QStringLiteral("VERDI ANNA"), std::nullopt, QStringLiteral("15/03/2001"), QStringLiteral("300001") },
            { std::nullopt, QStringLiteral("NUOVO GIOCATORE"), QStringLiteral("L"), QStringLiteral("10/10/2005"), QStringLiteral("400001") },
        };
        auto* d = new ImportaDistintaDialog(*f.ts, ImportaDistintaArgs::daStato(*f.ts, f.pubblicaGara(), true),
                                            QStringLiteral("distinta.pdf"), dati, &f.window);
        // The dialog is on the heap and deletes itself when the reject() at the end closes it.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        // The listed athlete already on the scoresheet with the same data: a check, no button.
        QVERIFY(d->findChild<QWidget*>(QStringLiteral("ok_g_0")));
        QVERIFY(!f.bottone(d, QStringLiteral("ins_g_0")));

        // An available athlete with its shirt goes on the scoresheet at once; a second press of
        // the same button inserts nothing more.
        QPointer<QPushButton> ins = f.bottone(d, QStringLiteral("ins_g_1"));
        QVERIFY(ins);
        ins->click();
        QTRY_COMPARE(d->ultimoAvviso(), QStringLiteral("VERDI ANNA inserito a referto"));
        // The QPointer turns null if the insertion has already destroyed the button, so the second
        // press happens only on one that still exists.
        if (ins)
            ins->click();
        // Turns the event loop for a moment, so that a wrongly started second insertion would have
        // time to show up in the count.
        QTest::qWait(20);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblAtleta WHERE AtletaMatricola = '300001'")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT AtletaNumeroMaglia FROM tblAtleta WHERE AtletaMatricola = '300001'")).toInt(), 9);
        QTRY_VERIFY(d->findChild<QWidget*>(QStringLiteral("ok_g_1")));

        // A new player without a shirt: the prompt asks for it; while it is open the row's button
        // is disabled, so a second press opens no second prompt. Cancelling writes nothing.
        QTRY_VERIFY(f.bottone(d, QStringLiteral("ins_g_2")));
        QPointer<QPushButton> primo = f.bottone(d, QStringLiteral("ins_g_2"));
        primo->click();
        QTRY_COMPARE(d->findChildren<DatiMancantiDialog*>().size(), 1);
        if (primo)
            primo->click();
        // Either outcome is right while the prompt is open: the row has no visible button, or it
        // has a disabled one.
        QTRY_VERIFY(!f.bottone(d, QStringLiteral("ins_g_2")) || !f.bottone(d, QStringLiteral("ins_g_2"))->isEnabled());
        if (QPushButton* b = f.bottone(d, QStringLiteral("ins_g_2")))
            b->click();
        QCOMPARE(d->findChildren<DatiMancantiDialog*>().size(), 1);
        DatiMancantiDialog* prompt = d->findChild<DatiMancantiDialog*>();
        QVERIFY(!prompt->findChild<QLineEdit*>(QStringLiteral("dataNascita"))); // the list gives it
        prompt->reject();
        QTRY_VERIFY(f.bottone(d, QStringLiteral("ins_g_2")) && f.bottone(d, QStringLiteral("ins_g_2"))->isEnabled());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaMatricola = '400001'")).toInt(), 0);

        f.bottone(d, QStringLiteral("ins_g_2"))->click();
        QTRY_VERIFY(d->findChild<DatiMancantiDialog*>() && d->findChild<DatiMancantiDialog*>()->isVisible());
        // The cancelled prompt may still be a child of the dialog, so the open one is recognised
        // by being visible, not by being found first.
        for (DatiMancantiDialog* p : d->findChildren<DatiMancantiDialog*>()) {
            if (p->isVisible())
                prompt = p;
        }
        prompt->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        // Confirming without a shirt leaves the prompt open with its error, so the same prompt can
        // be filled in and confirmed again.
        QCOMPARE(prompt->errori(), QStringLiteral("Inserire numero maglia"));
        prompt->findChild<QLineEdit*>(QStringLiteral("numeroMaglia"))->setText(QStringLiteral("12"));
        prompt->findChild<QPushButton*>(QStringLiteral("ok"))->click();
        QTRY_COMPARE(d->ultimoAvviso(), QStringLiteral("NUOVO GIOCATORE inserito a referto"));
        // Created sub judice, birth date stored year first; a lone L is no libero.
        QCOMPARE(f.scalar(QStringLiteral("SELECT PersonaDataNascita || '|' || PersonaSJ FROM tblPersona WHERE PersonaMatricola = '400001'"))
                     .toString(),
                 QStringLiteral("2005-10-10|1"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT AtletaNumeroMaglia || '|' || AtletaLibero1 FROM tblAtleta WHERE AtletaMatricola = '400001'"))
                     .toString(),
                 QStringLiteral("12|0"));
        d->reject();
    }

    void everyKindIsReadOffTheUiThread_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("contenuto");
        QTest::newRow("txt") << QStringLiteral("distinta.txt") << QByteArray(kDistinta);
        QByteArray csv(kDistinta);
        // Turns "ROSSI MARIO 01/02/2000 100001" into "ROSSI;MARIO;01/02/2000;100001" ended by a
        // lone carriage return. The reader therefore has to cope with a name split over two cells
        // and with that line ending, and still find the same people.
        csv.replace(' ', ';').replace('\n', '\r');
        QTest::newRow("csv") << QStringLiteral("distinta.csv") << csv;
        QTest::newRow("pdf") << QStringLiteral("distinta.pdf") << distintaPdf();
    }

    void everyKindIsReadOffTheUiThread()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, contenuto);
        ImportFixture f;
        // Queued as the file is picked: it runs at the first turn of the event loop, which a
        // reading on the UI thread would hold until the comparison dialog is already open.
        std::optional<bool> dialogoAllaPrimaVolta;
        f.picker->allaScelta = [&] {
            QMetaObject::invokeMethod(
                &f.window, [&] { dialogoAllaPrimaVolta = f.window.findChild<ImportaDistintaDialog*>() != nullptr; },
                Qt::QueuedConnection);
        };
        ImportaDistintaDialog* d = f.apri(nome, contenuto);
        QVERIFY(d);
        // The value is unset until the queued call has run, so this wait must precede the
        // dereference. False then means that the event loop turned before the dialog existed.
        QTRY_VERIFY(dialogoAllaPrimaVolta.has_value());
        QVERIFY(!*dialogoAllaPrimaVolta);
        QCOMPARE(d->giocatoriMatch().size(), 3);
        QCOMPARE(d->tesseratiMatch().size(), 2);
        // An undamaged file must not bring up the warning label that a repaired PDF shows.
        QVERIFY(!d->findChild<QLabel*>(QStringLiteral("avvisoLettura")));
        d->reject();
    }

    void oversizedAndDamagedFiles()
    {
        ImportFixture f;
        // One byte above the limit, so this also checks the edge and not just a huge file.
        f.picker->file = FileScelto { QStringLiteral("enorme.csv"), QStringLiteral("csv"),
                                      QByteArray(DistintaParser::kMaxTesto + 1, ';') };
        QCoro::Task<void> t = mostraImportDistintaDialog(&f.window, *f.ts, ImportaDistintaArgs::daStato(*f.ts, f.pubblicaGara(), true));
        Q_UNUSED(t);
        QTRY_VERIFY(f.messenger->currentText().startsWith(
            QStringLiteral("Errore nel parsing del file: il file è troppo grande per una distinta")));
        QVERIFY(!f.window.findChild<ImportaDistintaDialog*>());
        f.messenger->hideCurrent();

        // A PDF whose cross-reference table points nowhere: rebuilt by the reader, and the
        // dialog says so.
        QByteArray pdf = distintaPdf();
        // Each table entry begins with a ten-digit offset, and i is the newline before it, so i +
        // 6 is the ten-thousands digit: 0000000015 becomes 0000090015. The length of the file
        // stays the same, so only the entries are wrong, not the position of the table. The loop
        // ends when indexOf returns -1.
        for (qsizetype i = pdf.indexOf("\n0000", pdf.lastIndexOf("\nxref")); i > 0; i = pdf.indexOf("\n0000", i + 1))
            pdf[i + 6] = '9';
        ImportaDistintaDialog* d = f.apri(QStringLiteral("rotto.pdf"), pdf);
        QVERIFY(d);
        auto* avviso = d->findChild<QLabel*>(QStringLiteral("avvisoLettura"));
        QVERIFY(avviso);
        QVERIFY(avviso->text().contains(QStringLiteral("danneggiato")));
        d->reject();
    }

    void unreadableFileIsReported()
    {
        ImportFixture f;
        // The extension is in upper case here, and the content must still end in a reading error.
        // Only the start of the message is compared, since the rest depends on the reason.
        f.picker->file = FileScelto { QStringLiteral("rotto.pdf"), QStringLiteral("PDF"), QByteArray("non un pdf") };
        QCoro::Task<void> t = mostraImportDistintaDialog(&f.window, *f.ts, ImportaDistintaArgs::daStato(*f.ts, f.pubblicaGara(), true));
        Q_UNUSED(t);
        QTRY_VERIFY(f.messenger->currentText().startsWith(QStringLiteral("Errore nel parsing del file: ")));
        QVERIFY(!f.window.findChild<ImportaDistintaDialog*>());
        // No dialog opened during the reading may stay on screen after the failure.
        QTRY_VERIFY(f.window.findChildren<QDialog*>().isEmpty() || !f.window.findChild<QDialog*>()->isVisible());

        // An empty file ends the import silently.
        f.messenger->hideCurrent();
        f.picker->file = FileScelto { QStringLiteral("vuoto.txt"), QStringLiteral("txt"), QByteArray() };
        QCoro::Task<void> t2 = mostraImportDistintaDialog(&f.window, *f.ts, ImportaDistintaArgs::daStato(*f.ts, f.pubblicaGara(), true));
        Q_UNUSED(t2);
        // Success here is that nothing happens, so there is no condition to poll; the loop runs
        // for a fixed time before the checks.
        QTest::qWait(50);
        QVERIFY(!f.window.findChild<ImportaDistintaDialog*>());
        // The earlier error was hidden before this import began, so text found here would come
        // from the empty file.
        QVERIFY(f.messenger->currentText().isEmpty());
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDistintaImport)
#include "test_distinta_import.moc"
