// The utility screen on a real platform database: which buttons show, the match's JSON, the
// deletion of the match guarded by its typed confirmation, and the error reports.
#include "../engine/test_events_common.h"

#include "fake_server.h"
#include "features/auth/overlay_dialog.h"
#include "providers/auth_provider.h"
#include "features/auth/piattaforme_provider.h"
#include "core/network/sync_service.h"
#include "widgets/messenger.h"

#include "features/utility/coda_sincro_vista.h"
#include "features/utility/colori_utility.h"
#include "features/utility/utility_screen.h"
#include "providers/gara_provider.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Looks the button up by object name at any depth below w and returns null both when it is missing
// and when it is hidden. One call can therefore prove that a button shows, or with a "!" that it
// does not. Callers that use the result directly count on it being visible at that moment.
QPushButton* bottone(QWidget* w, const char* nome)
{
    auto* b = w->findChild<QPushButton*>(QString::fromLatin1(nome));
    // isVisibleTo(w) asks whether the button would show if w did, so a button inside a closed
    // panel counts as hidden.
    return b && b->isVisibleTo(w) ? b : nullptr;
}

// A session on the platform at `dominio`, with user 7.
void accedi(EngineFixture& f, const QString& dominio)
{
    AuthState st;
    Piattaforma p;
    p.dominio = dominio;
    st.piattaforma = p;
    Account a;
    a.valido = 1;
    a.utenteId = 7;
    st.account = a;
    // Platform and account go out in a single publish, so listeners get a complete session.
    // bulkResend later finds both values again: the domain as the address of the request and 7 as
    // its UtenteId.
    f.scope->get<AuthNotifier>().publish(st);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for its namesake. The tests that need a database create their own EngineFixture, so what
// one deletes or queues does not reach the next.
class TestUtilityScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void confirmationText_data()
    {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<bool>("valida");
        QTest::newRow("exact") << QStringLiteral("elimina gara AB12") << true;
        QTest::newRow("other case and blanks") << QStringLiteral("  ELIMINA Gara ab12 ") << true;
        QTest::newRow("one character off") << QStringLiteral("elimina gara AB13") << false;
        QTest::newRow("empty") << QString() << false;
        // With no reference the fixed words alone are enough, and the blank typed after them does
        // not matter.
        QTest::newRow("match without reference") << QStringLiteral("Elimina gara ") << true;
    }
    void confirmationText()
    {
        QFETCH(QString, digitato);
        QFETCH(bool, valida);
        // The row's tag decides the reference, so the string here must stay equal to the tag in
        // the data slot. If it did not, that row would be checked against "AB12" and its expected
        // true would fail.
        const QString rif = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("match without reference")
                                ? QString()
                                : QStringLiteral("AB12");
        QCOMPARE(UtilityScreen::confermaValida(digitato, rif), valida);
    }

    void withoutAMatch()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // Emptied before the screen is built, so the screen starts out without a match.
        f.scope->get<CurrentGaraProvider>().set(std::nullopt);
        UtilityScreen s(*f.scope, false);
        s.resize(1280, 800);
        s.show();
        QTest::qWait(10);
        QVERIFY(bottone(&s, "jsonGara"));
        // Without a match these two buttons stay in view but disabled, while the two checked after
        // them do not show at all.
        QVERIFY(!bottone(&s, "jsonGara")->isEnabled());
        QVERIFY(!bottone(&s, "sincronizzazioni")->isEnabled());
        QVERIFY(!bottone(&s, "eliminaGara"));
        QVERIFY(!bottone(&s, "simulaErrore"));
    }

    void jsonAndDeletion()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        f.rendiCorrente();
        UtilityScreen s(*f.scope, false);
        s.resize(1280, 800);
        s.show();
        QTest::qWait(10);

        bottone(&s, "jsonGara")->click();
        // The panel need not be open when click() returns, so the condition is polled while the
        // event loop runs.
        QTRY_VERIFY(s.jsonAperto());
        auto* testo = s.findChild<QPlainTextEdit*>(QStringLiteral("testoJson"));
        QVERIFY(testo);
        QVERIFY(testo->toPlainText().contains(QString::number(EngineFixture::kGaraId)));

        // The deletion section closes the JSON panel; a wrong text deletes nothing.
        QPushButton* elimina = bottone(&s, "eliminaGara");
        QVERIFY(elimina);
        elimina->click();
        QVERIFY(s.eliminazioneAperta());
        QVERIFY(!s.jsonAperto());
        const QString rif = f.gara().riferimento();
        // The right sentence with one extra character: for a reference AB12 the field holds
        // "elimina gara AB12x".
        s.campoConferma()->setText(QStringLiteral("elimina gara ") + rif + QStringLiteral("x"));
        bottone(&s, "confermaEliminazione")->click();
        // Gives a deletion started by mistake the time to run; otherwise the row count could pass
        // just because it was read too early.
        QTest::qWait(10);
        QCOMPARE(f.righe(QStringLiteral("SELECT GaraId FROM tblGara WHERE GaraId = ?"), {EngineFixture::kGaraId}).size(), 1);

        // Outer blanks, capitals and a lower-case reference are all accepted, the same tolerance
        // that confermaValida shows in confirmationText.
        s.campoConferma()->setText(QStringLiteral("  ELIMINA GARA ") + rif.toLower());
        bottone(&s, "confermaEliminazione")->click();
        QTRY_COMPARE(f.righe(QStringLiteral("SELECT GaraId FROM tblGara WHERE GaraId = ?"), {EngineFixture::kGaraId}).size(),
                     0);
        // Deleting the row is not enough: the provider must also let go of the match, or other
        // users of it would keep working on one that no longer exists.
        QVERIFY(!f.scope->get<CurrentGaraProvider>().state());
    }

    // The queue of a match played through the engine: rows, statistics, the ten-tap switch, the
    // item dialog and the deletion of an item.
    void queuePanel()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(EventiTest::avviaSet(f));
        f.rendiCorrente();
        // One point for each of the two codes, so the newest item in the queue is a PUNTO.
        for (const char* co : {"C", "O"})
            QCOMPARE(EventiTest::punto(f, co), Esito::fatto());
        // Every item sent but the newest, which failed: the three states of the statistics.
        f.sql(QStringLiteral("UPDATE tblSincro SET SincroCompletata = 1 WHERE SincroId < (SELECT MAX(SincroId) FROM tblSincro)"));
        // The newest item gets an error but stays not completed, so it counts as both pending and
        // failed. With 5 rows the bar reads total 5, pending 1, completed 4, errors 1, and the
        // parts add up to more than the total.
        f.sql(QStringLiteral("UPDATE tblSincro SET SincroError = 'HTTP 500' WHERE SincroId = (SELECT MAX(SincroId) FROM tblSincro)"));
        // The true opens the queue panel from the start, with no click; the other tests pass
        // false.
        UtilityScreen s(*f.scope, true);
        s.resize(1280, 800);
        s.show();
        QTRY_VERIFY(s.codaAperta());
        QTRY_VERIFY(s.modelloCoda());
        // Held by reference because its address is compared after the details switch, to prove
        // that the model was not replaced.
        const CodaSincroModello& modello = *s.modelloCoda();
        const int righe = modello.rowCount();
        // Two items come from the points and at least one from starting the set.
        QVERIFY(righe >= 3);
        // Row 0 is the newest item, the one with the highest SincroId; the later checks on colour,
        // dialog and deletion rely on this order.
        QCOMPARE(modello.riga(0).etichetta, QStringLiteral("PUNTO"));
        // This pointer is used again after the details switch and after the deletion, so the bar
        // has to survive both and be updated in place.
        auto* barra = s.findChild<QPushButton*>(QStringLiteral("statisticheCoda"));
        QVERIFY(barra);
        QVERIFY(barra->isVisibleTo(&s));
        QCOMPARE(barra->accessibleName(), QStringLiteral("Totale: %1, Pendenti: 1, Completate: %2, Errori: 1").arg(righe).arg(righe - 1));
        // Each badge's dot is painted in its state's colour: waiting orange, done green, failed red.
        QTest::qWait(10);
        for (const auto& [nome, colore] : {std::pair{"statistichePendenti", ColoriUtility::kArancio},
                                           std::pair{"statisticheCompletate", ColoriUtility::kVerde},
                                           std::pair{"statisticheErrori", ColoriUtility::kRosso}}) {
            auto* testo = barra->findChild<QLabel*>(QString::fromLatin1(nome));
            auto* pallino = barra->findChild<QWidget*>(QString::fromLatin1(nome) + QStringLiteral("Pallino"));
            QVERIFY(testo && pallino);
            QVERIFY2(testo->isVisibleTo(&s) && pallino->isVisibleTo(&s), nome);
            const QImage img = barra->grab().toImage();
            // The grabbed image is in device pixels and the geometry in logical ones: a centre at
            // (10, 12) with a ratio of 2 is read at (20, 24). geometry() is relative to the dot's
            // parent, so the point is right only while the dot is a direct child of the bar.
            const QPoint centro = pallino->geometry().center() * img.devicePixelRatio();
            QCOMPARE(img.pixelColor(centro), colore);
        }
        QListView* lista = s.pannelloCoda()->lista();
        QVERIFY(lista->isVisibleTo(&s));
        QTest::qWait(10);
        // The rows are painted: the newest point's row on its team's ground.
        const QRect prima = lista->visualRect(modello.index(0));
        QVERIFY(prima.height() > 0);
        const QImage dipinta = lista->viewport()->grab().toImage();
        const qreal dpr = dipinta.devicePixelRatio();
        // Samples near the row's top right corner, 3 pixels in and 2 down, to read the ground
        // rather than the text. The offsets are applied before scaling, so they hold at any pixel
        // ratio.
        QCOMPARE(dipinta.pixelColor(QPoint(int((prima.right() - 3) * dpr), int((prima.top() + 2) * dpr))),
                 modello.riga(0).sfondo);
        // The pictures are saved only when this variable is set; no check depends on them.
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            s.grab().save(QStringLiteral("/tmp/utility_coda.png"));

        // Recognises the item dialog by the "(ID: " in its accessible name. The visibility test
        // skips dialogs that are closed but still children of the screen.
        auto dialogoAperto = [&]() -> OverlayDialog* {
            for (OverlayDialog* o : s.findChildren<OverlayDialog*>())
                if (o->isVisible() && o->accessibleName().contains(QStringLiteral("(ID: ")))
                    return o;
            return nullptr;
        };
        // Neither the operator mode nor the full details: a row opens nothing.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, prima.center());
        // Leaves time for a dialog to appear before its absence is checked.
        QTest::qWait(20);
        QVERIFY(!dialogoAperto());

        // Nine quick taps, a pause, then ten: the switch comes at the last of the ten.
        qint64 t = 1'000'000;
        for (int i = 0; i < 9; ++i)
            s.handleDettagliTap(t += 100);
        // The next tap adds 1500 more, so it comes 3500 after the ninth. That gap has to restart
        // the count, while the gaps of 1500 that follow must not.
        t += 2000;
        for (int i = 0; i < 9; ++i)
            s.handleDettagliTap(t += 1500);
        // Eighteen taps so far, but only nine since the pause. Had the pause not restarted the
        // count, the first tap after it would have been the tenth and made the switch.
        QVERIFY(!s.dettagliCompleti());
        s.handleDettagliTap(t += 1500);
        QVERIFY(s.dettagliCompleti());
        // The switch rebuilt the frame, not the list.
        QCOMPARE(s.pannelloCoda()->lista(), lista);
        QCOMPARE(s.modelloCoda(), &modello);

        // The row's rectangle is asked for again, since the rebuilt frame may have moved the list.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(modello.index(0)).center());
        OverlayDialog* d = nullptr;
        // The assignment sits inside the polled condition, so d is refreshed at each attempt and
        // holds the dialog once the check passes. The doubled parentheses mark the assignment as
        // intended.
        QTRY_VERIFY((d = dialogoAperto()));
        QVERIFY(d->accessibleName().startsWith(QStringLiteral("PUNTO (ID: %1)").arg(*modello.riga(0).item.id)));
        QVERIFY(d->findChild<QLabel*>(QStringLiteral("datiGrezzi")));
        QVERIFY(!d->findChild<QLabel*>(QStringLiteral("urlSincro")));
        // The raw data is shown, but the value of csr is masked even with full details on.
        QVERIFY(d->findChild<QLabel*>(QStringLiteral("datiGrezzi"))->text().contains(QStringLiteral("csr: ***")));
        d->findChild<QPushButton*>(QStringLiteral("eliminaSincro"))->click();
        OverlayDialog* c = nullptr;
        // Deletion asks for confirmation in a second dialog, found by its exact name while the
        // item dialog may still be open.
        QTRY_VERIFY((c = [&]() -> OverlayDialog* {
            for (OverlayDialog* o : s.findChildren<OverlayDialog*>())
                if (o->isVisible() && o->accessibleName() == QStringLiteral("Elimina sincronizzazione"))
                    return o;
            return nullptr;
        }()));
        for (QPushButton* b : c->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Elimina"))
                b->click();
        // The model is fetched from the screen again, so the count does not depend on the
        // reference taken before the deletion.
        QTRY_COMPARE(s.modelloCoda()->rowCount(), righe - 1);
        // The comma closes the number: without it a total of 4 would also match a text that begins
        // with "Totale: 40".
        QTRY_VERIFY(barra->accessibleName().startsWith(QStringLiteral("Totale: %1,").arg(righe - 1)));
        QCOMPARE(barra->findChild<QLabel*>(QStringLiteral("statisticheTotale"))->text(), QStringLiteral("Totale: %1").arg(righe - 1));

        if (qEnvironmentVariableIsSet("ORVENTO_GRAB")) {
            f.scope->get<TamboModeProvider>().set(true);
            QTest::qWait(10);
            s.grab().save(QStringLiteral("/tmp/utility_coda_operatore.png"));
            s.resize(854, 480);
            QTest::qWait(10);
            s.grab().save(QStringLiteral("/tmp/utility_coda_compatta.png"));
            // Switched off again, so the checks below run in the same mode with or without the
            // pictures.
            f.scope->get<TamboModeProvider>().set(false);
        }

        // The current match going away (leaving for Home) rebuilds the frame but neither reads nor
        // rebuilds the list.
        const int prima2 = s.modelloCoda()->rowCount();
        // The row is removed behind the screen's back. If the list held 4 rows the table now has
        // 3, so a fresh read would show up as a lower count in the check below.
        QVERIFY(f.sql(QStringLiteral("DELETE FROM tblSincro WHERE SincroId = (SELECT MAX(SincroId) FROM tblSincro)")).isEmpty());
        f.scope->get<CurrentGaraProvider>().set(std::nullopt);
        QCOMPARE(s.modelloCoda()->rowCount(), prima2);
        QCOMPARE(s.pannelloCoda()->lista(), lista);
    }

    void serverAnswerAsText()
    {
        // The lower-case <br/> becomes a line break, while <BR> is dropped like other tags, which
        // joins "13" and "fine". "&amp;lt;" is decoded twice, first to "&lt;" and then to "<".
        // Blanks at both ends go, the non-breaking one included.
        QCOMPARE(UtilityScreen::html2text(QStringLiteral("  <p>Ricevute<br/>12 &amp;lt; 13<BR>fine&nbsp;</p>\n")),
                 QStringLiteral("Ricevute\n12 < 13fine"));
    }

    void notes_data()
    {
        QTest::addColumn<QString>("cosa");
        QTest::addColumn<QString>("vars");
        QTest::addColumn<QString>("etichetta");
        QTest::addColumn<QString>("dettaglio");
        QTest::newRow("all removed") << "TogliTuttiAtleti" << "" << "Tolti Tutti Atleti" << "";
        // A code that is not recognised comes back unchanged as the label, with its variables
        // unparsed as the detail.
        QTest::newRow("unknown") << "Altro" << "a=1&b" << "Altro" << "a=1&b";
        // The quoted, compact date with a time is recognised and turned round: 20010203 becomes
        // 03/02/2001.
        QTest::newRow("sub judice with date") << "InsertPersonaSJ" << "Nome=Rossi&Matricola=9&DataNascita='20010203 00:00:00'"
                                              << "Inserito Sub Judice" << "(9) Rossi (03/02/2001)";
        // A date in this other form is left out along with its brackets; the rest of the detail
        // stays.
        QTest::newRow("sub judice, short date") << "InsertPersonaSJ" << "Nome=Rossi&Matricola=9&DataNascita=2001-02-03"
                                                << "Inserito Sub Judice" << "(9) Rossi";
        QTest::newRow("athlete") << "InsertAtleta" << "Nome=Bianchi&Matricola=5&NumeroMaglia=7" << "Inserito Atleta"
                                 << "(5) Bianchi [Maglia N.7]";
        // For a coach the name comes first and the number follows in square brackets, the reverse
        // of the athlete's form.
        QTest::newRow("coach") << "AssegnaTesseratoVA" << "Nome=Verdi&Matricola=3" << "Inserito Vice Allenatore"
                               << "Verdi [3]";
    }
    void notes()
    {
        QFETCH(QString, cosa);
        QFETCH(QString, vars);
        QFETCH(QString, etichetta);
        QFETCH(QString, dettaglio);
        const UtilityScreen::SpiegazioneNota n = UtilityScreen::spiegaNotaGara(cosa, vars);
        QCOMPARE(n.etichetta, etichetta);
        QCOMPARE(n.dettaglio, dettaglio);
        // Text that is not a date and time is returned as it is. This does not depend on the row,
        // so it is simply repeated for each.
        QCOMPARE(UtilityScreen::formatNotaDataOra(QStringLiteral("ieri sera")), QStringLiteral("ieri sera"));
    }

    // Every queued item of the match in one form POST, the answer shown as text; the queue stays.
    void bulkResend()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(EventiTest::avviaSet(f));
        f.rendiCorrente();
        FakeServer server;
        // Registered before the session opens, so the path has its answer ready whatever the
        // session sends on its own.
        server.on(QStringLiteral("/Orvento/Sincronizzazioni.asp"),
                  [](const FakeRequest&) { return FakeResponse::html("<b>OK</b><br>ricevute"); });
        accedi(f, server.baseUrl());
        // The number of rows before sending, compared below both with the rows sent and with those
        // left in the queue.
        const int prima = int(f.righe(QStringLiteral("SELECT SincroId FROM tblSincro")).size());
        QVERIFY(prima > 0);

        // The dialogs are searched for from this window, not from the screen. It owns the screen
        // and is declared after the fixture and the server, so it is destroyed before them, while
        // what the screen refers to still exists.
        QWidget finestra;
        finestra.resize(1280, 800);
        auto* s = new UtilityScreen(*f.scope, false, &finestra);
        s->resize(1280, 800);
        finestra.show();
        QPushButton* invia = nullptr;
        QTRY_VERIFY((invia = bottone(s, "inviaSincronizzazioni")));
        invia->click();
        OverlayDialog* c = nullptr;
        auto aperta = [&](const QString& nome) -> OverlayDialog* {
            for (OverlayDialog* o : finestra.findChildren<OverlayDialog*>())
                if (o->isVisible() && o->accessibleName() == nome)
                    return o;
            return nullptr;
        };
        QTRY_VERIFY((c = aperta(QStringLiteral("Invia Sincronizzazioni"))));
        for (QPushButton* b : c->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Conferma"))
                b->click();
        OverlayDialog* r = nullptr;
        QTRY_VERIFY((r = aperta(QStringLiteral("Risposta del server"))));
        QCOMPARE(r->findChild<QLabel*>(QStringLiteral("rispostaServer"))->text(), QStringLiteral("OK\nricevute"));
        // One request for the whole queue, however many rows it holds.
        QCOMPARE(server.count(QStringLiteral("/Orvento/Sincronizzazioni.asp")), 1);
        const QMap<QString, QString> campi = server.requestsTo(QStringLiteral("/Orvento/Sincronizzazioni.asp")).first().formFields();
        // The fixture's match is a test match: "0" for the match, its portal id on every row.
        QVERIFY(f.gara().isTest());
        QCOMPARE(campi.value(QStringLiteral("GaraId")), QStringLiteral("0"));
        QCOMPARE(campi.value(QStringLiteral("UtenteId")), QStringLiteral("7"));
        const QJsonArray elenco = QJsonDocument::fromJson(campi.value(QStringLiteral("json")).toUtf8()).array();
        QCOMPARE(elenco.size(), prima);
        QVERIFY(elenco.first().toObject().contains(QStringLiteral("SincroDati")));
        // A test match has no portal id: its rows carry 0 (reading the empty id was undefined).
        QCOMPARE(elenco.first().toObject().value(QStringLiteral("SincroRifGara")).toInteger(),
                 f.gara().idPortale.value_or(0));
        // Each row's keys in the order of the table's columns, as written on the wire.
        QStringList colonne;
        // SQLite lists the columns in the order of the table's definition, which is the order the
        // keys must have on the wire.
        for (const QVariantMap& c : f.righe(QStringLiteral("PRAGMA table_info(tblSincro)")))
            colonne << c.value(QStringLiteral("name")).toString();
        // A column added to or removed from the table fails here first, a sign that the format
        // sent to the server changes with it.
        QCOMPARE(colonne.size(), 11);
        // A key is a quoted word straight after a brace or a comma and followed by a colon. Keys
        // of JSON held inside a string value have a backslash before the quote, so they do not
        // match.
        static const QRegularExpression chiave(QStringLiteral("[{,]\"(\\w+)\":"));
        const QString testo = campi.value(QStringLiteral("json"));
        // The raw text is cut up by hand because QJsonObject sorts its keys and would hide their
        // order. Without the outer brackets, [{"a":1},{"a":2}] splits into {"a":1 and "a":2}.
        for (const QString& riga : testo.mid(1, testo.size() - 2).split(QStringLiteral("},{"))) {
            QStringList chiavi;
            // The split takes the opening brace from every piece but the first, and without one
            // the first key would not match. On the first piece the extra brace does no harm.
            for (const QRegularExpressionMatch& m : chiave.globalMatch(QLatin1Char('{') + riga))
                chiavi << m.captured(1);
            QCOMPARE(chiavi, colonne);
        }
        QCOMPARE(int(f.righe(QStringLiteral("SELECT SincroId FROM tblSincro")).size()), prima);
    }

    // The upload that fails on the error page: the notice stays until it is dismissed, and its
    // "Endpoint" shows the page's address, selectable, for 12 seconds.
    void errorUploadFailureNotice()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // sql() returns the error text, so an empty string means the statement worked. The report
        // is stored before the session opens, so there is something to upload.
        QCOMPARE(f.sql(QStringLiteral("INSERT INTO tblErroreDb (ErroreDbDataOra, ErroreDbMessaggio, ErroreDbTipoErrore) "
                                      "VALUES ('2026-03-07 18:00:00', 'boom', 'DB')")),
                 QString());
        FakeServer server;
        server.on(QStringLiteral("/Orvento/RicezioneErroriApp.asp"),
                  [](const FakeRequest&) { return FakeResponse::withStatus(500); });
        // Called for its effect alone: the service has to exist before the session is published
        // for the session's own upload to take place.
        f.scope->get<SyncService>();
        accedi(f, server.baseUrl());
        // The session's own upload fails the same way and leaves the report.
        QTRY_VERIFY(server.count(QStringLiteral("/Orvento/RicezioneErroriApp.asp")) >= 1);
        // The server counts a request as it arrives; this pause lets the failed answer be handled
        // before the window and its messenger exist.
        QTest::qWait(50);

        QWidget finestra;
        finestra.resize(1280, 800);
        auto* m = new Messenger(&finestra);
        auto* s = new UtilityScreen(*f.scope, false, &finestra);
        s->resize(1280, 800);
        finestra.show();
        QPushButton* errori = nullptr;
        QTRY_VERIFY((errori = bottone(s, "erroriApp")));
        errori->click();
        // The button is used without a check, so the panel must have opened by the time the click
        // above returns.
        bottone(s, "inviaErrori")->click();
        const QString indirizzo = server.baseUrl() + QStringLiteral("/Orvento/RicezioneErroriApp.asp");
        QTRY_COMPARE(m->currentText(), QStringLiteral("Server HTTP 500 su ") + indirizzo);
        auto* azione = m->findChild<QPushButton*>(QStringLiteral("messengerAction"));
        QVERIFY(azione && azione->isVisibleTo(&finestra));
        QCOMPARE(azione->text(), QStringLiteral("Endpoint"));
        QVERIFY(m->findChild<QPushButton*>(QStringLiteral("messengerDismiss"))->isVisibleTo(&finestra));
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/utility_endpoint_azione.png"));
        auto* timer = m->findChild<QTimer*>(QStringLiteral("messengerTimer"));
        QVERIFY(!timer->isActive()); // until dismissed
        // The action swaps the text of the same notice and starts the timer; the checks follow
        // with no wait, so all this has to happen within the click.
        azione->click();
        QCOMPARE(m->currentText(), indirizzo);
        // With the address on show the action has nothing more to offer, so it goes away.
        QVERIFY(!azione->isVisibleTo(&finestra));
        QVERIFY(m->findChild<QLabel*>()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 12000);
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB"))
            finestra.grab().save(QStringLiteral("/tmp/utility_endpoint.png"));
    }

    void errorReports()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // The module is an empty string, the case that the card must show as "(senza modulo)".
        QCOMPARE(f.sql(QStringLiteral("INSERT INTO tblErroreDb (ErroreDbDataOra, ErroreDbMessaggio, ErroreDbTipoErrore, "
                                      "ErroreDbModulo, ErroreDbStackTrace) VALUES ('2026-03-07 18:00:00', 'boom', 'DB', "
                                      "'', 'riga 1')")),
                 QString());
        UtilityScreen s(*f.scope, false);
        s.resize(1280, 800);
        s.show();
        QPushButton* errori = nullptr;
        QTRY_VERIFY((errori = bottone(&s, "erroriApp")));
        // Until the panel is opened the reports are not counted, and dots stand in for the number.
        QCOMPARE(errori->text(), QStringLiteral("Errori App (...)"));
        errori->click();
        QVERIFY(s.erroriAperti());
        QCOMPARE(s.errori().size(), 1);
        // The button is looked up again, so the check holds even if opening the panel rebuilt it.
        QCOMPARE(bottone(&s, "erroriApp")->text(), QStringLiteral("Errori App (1)"));
        auto* scheda = s.findChild<QToolButton*>(QStringLiteral("schedaErrore"));
        QVERIFY(scheda);
        QVERIFY(scheda->text().startsWith(QStringLiteral("[DB] (senza modulo)")));
        if (qEnvironmentVariableIsSet("ORVENTO_GRAB")) {
            scheda->click();
            QTest::qWait(10);
            s.grab().save(QStringLiteral("/tmp/utility_errori.png"));
        }
    }
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code, needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestUtilityScreen)
#include "test_utility_screen.moc"
