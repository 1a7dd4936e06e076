// The match list screen in both layouts, its test-match and deletion flows, and the import dialog
// against the fake portal (championships, matches, the unlock code, the forced logout), driven
// through their widgets offscreen. Screenshots go to the temporary folder for a human to look at.
#include "features/gare/gare_list_screen.h"
#include "features/gare/html_portale.h"
#include "features/gare/import_gare_dialog.h"
#include "features/auth/overlay_dialog.h"
#include "gare_fixture.h"
#include "router/app_router.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Puts a match straight into tblGara, past the notifier, so the tests call it before they build
// the window. A null marker is stored as NULL; the test matches get a negative id and a marker
// instead. If the insert fails, QVERIFY leaves only this helper: the failure is recorded, but the
// calling test goes on.
void inserisci(GareFixture& f, qint64 id, qint64 numero, qint64 stato, const QVariant& marker, int selezionata,
               const QString& casa = QStringLiteral("PALLAVOLO CASA CON UN NOME MOLTO LUNGO CHE NON ENTRA IN DUE RIGHE DI TABELLA"))
{
    // Values are bound by position, so the list follows the columns and not the parameters: stato
    // comes second here, before numero.
    QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraRifStatoReferto, GaraStato, GaraDataOra, "
                                         "GaraNumero, GaraCodiceSbloccoReferto, GaraSelezionata, GaraSquadraCasaNome, "
                                         "GaraSquadraOspiteNome, GaraCampionatoNome, GaraCampionatoSerie) "
                                         "VALUES (?, ?, 0, '2025-03-06T20:30:00', ?, ?, ?, ?, 'VOLLEY OSPITE', "
                                         "'Campionato Regionale', 'Serie C')"),
                          {id, stato, numero, marker, selezionata, casa}));
}

void salva(QWidget* w, const QString& nome)
{
    w->grab().save(QDir::tempPath() + QStringLiteral("/") + nome + QStringLiteral(".png"));
}

// Looks through all the widgets of the application, since a dialog need not be a child of the
// screen. The loop does not stop at a match, so with two visible the later in Qt's list wins; with
// none the result is null.
template <typename T>
T* ultimo(const QString& nome = QString())
{
    T* trovato = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (nome.isEmpty() || t->objectName() == nome))
            trovato = t;
    return trovato;
}

// Tells dialogs apart by accessible name, compared whole with the title. Null means no such dialog
// is on screen.
OverlayDialog* dialogoAperto(const QString& titolo)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<OverlayDialog*>(w); d && d->isVisible() && d->accessibleName() == titolo)
            return d;
    return nullptr;
}

// The text must match whole and the button be visible, which in Qt also needs its parents to be.
// Null when there is none.
QPushButton* pulsante(QWidget* in, const QString& testo)
{
    for (auto* b : in->findChildren<QPushButton*>())
        if (b->text() == testo && b->isVisible())
            return b;
    return nullptr;
}

// Gives whole label texts, so contains() on the result asks for a label with exactly that text,
// not for a piece of one.
QStringList testiVisibili(QWidget* in)
{
    QStringList out;
    for (auto* l : in->findChildren<QLabel*>())
        if (l->isVisible())
            out << l->text();
    return out;
}

// Shows the screen in a window of the given size. Declare it after the fixture, whose scope the
// window and the screen use: locals die in reverse order, so the window goes first. The screen is
// a child of the window and is deleted with it.
struct Finestra {
    explicit Finestra(GareFixture& f, QSize size)
    {
        window.resize(size);
        ProviderScope::attach(&window, &*f.ts);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        screen = new GareListScreen(*f.ts, &window);
        l->addWidget(screen);
        window.show();
        // Runs the event loop for a moment, so that the show and the first layout are handled
        // before a test clicks or measures.
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }
    QWidget window;
    GareListScreen* screen = nullptr;
};

} // namespace

class TestGareScreens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void etichette()
    {
        // A T or a blank may part date and time, seconds are dropped, and the hour is kept as
        // written, so 9:30 gains no zero. Text without a time, or already day first, comes back
        // unchanged.
        QCOMPARE(GareListScreen::_formatDataOra(QStringLiteral("2025-03-06T20:00:00")), QStringLiteral("06/03/2025 20:00"));
        QCOMPARE(GareListScreen::_formatDataOra(QStringLiteral("2025-03-06 9:30")), QStringLiteral("06/03/2025 9:30"));
        QCOMPARE(GareListScreen::_formatDataOra(QStringLiteral("2025-03-06")), QStringLiteral("2025-03-06"));
        QCOMPARE(GareListScreen::_formatDataOra(QStringLiteral("06/03/2025 20:00")), QStringLiteral("06/03/2025 20:00"));
        QCOMPARE(GareListScreen::_formatDataOra(std::nullopt), QString());
        QCOMPARE(GareListScreen::_statoLabel(2), QStringLiteral("Completata"));
        QCOMPARE(GareListScreen::_statoLabel(-1), QStringLiteral("Stato -1"));
        QCOMPARE(GareListScreen::_statoLabel(4), QStringLiteral("Stato 4"));
    }

    // Takes one window through four sizes. Rows and cards have different object names, so counting
    // both shows that the new layout was built and the old one removed.
    void dueDisposizioni()
    {
        GareFixture f;
        inserisci(f, 4711, 45, 1, QVariant(), 1);
        inserisci(f, -1, 99992, 0, QStringLiteral("482917"), 0, QStringLiteral("SQUADRA UNO"));
        inserisci(f, 12, 46, 3, QVariant(), 0, QString());
        Finestra w(f, QSize(1280, 800));
        QTRY_COMPARE(w.screen->findChildren<QFrame*>(QStringLiteral("rigaGara")).size(), 3);
        QVERIFY(w.screen->isTabella());
        // Of the three matches only -1 has a marker and a negative id, so exactly one test mark
        // may appear.
        QCOMPARE(w.screen->findChildren<QLabel*>(QStringLiteral("markTest")).size(), 1);
        salva(&w.window, QStringLiteral("gare_tabella_1280"));

        w.window.resize(900, 700);
        QTRY_COMPARE(w.screen->findChildren<QFrame*>(QStringLiteral("cardGara")).size(), 3);
        QVERIFY(!w.screen->isTabella());
        // Waited for as well, because the old rows may go in a later turn of the event loop than
        // the one that brings the cards.
        QTRY_VERIFY(w.screen->findChildren<QFrame*>(QStringLiteral("rigaGara")).isEmpty());
        const QStringList testi = testiVisibili(w.screen);
        // Match 12 was stored with a null home name; a question mark or nothing in its place is
        // accepted.
        QVERIFY(testi.contains(QStringLiteral("? vs VOLLEY OSPITE")) || testi.contains(QStringLiteral(" vs VOLLEY OSPITE")));
        QVERIFY(testi.contains(QStringLiteral("Campionato Regionale")));
        salva(&w.window, QStringLiteral("gare_card_900"));

        // A low window: the date goes on the teams' line, no championship line.
        w.window.resize(800, 450);
        // The missing championship line is the sign that the compact cards are in place, so it is
        // waited for and the joined line can then be checked at once.
        QTRY_VERIFY(!testiVisibili(w.screen).contains(QStringLiteral("Campionato Regionale")));
        QVERIFY(testiVisibili(w.screen).contains(QStringLiteral("SQUADRA UNO vs VOLLEY OSPITE   06/03/2025 20:30")));
        salva(&w.window, QStringLiteral("gare_card_compatta"));

        // A narrow window: the two actions stack, nothing is cut.
        w.window.resize(240, 600);
        QTRY_VERIFY(pulsante(w.screen, QStringLiteral("Gara Test"))->y() > pulsante(w.screen, QStringLiteral("Importa Gara"))->y());
        salva(&w.window, QStringLiteral("gare_card_stretta"));
    }

    void vistaVuotaECaricamento()
    {
        GareFixture f;
        Finestra w(f, QSize(1280, 800));
        QTRY_VERIFY(testiVisibili(w.screen).contains(QStringLiteral("Nessuna gara caricata")));
        QVERIFY(testiVisibili(w.screen).contains(QStringLiteral("Importa una gara dal portale per iniziare o usa la Gara Test")));
        salva(&w.window, QStringLiteral("gare_vuota"));
        // Publishes a copy of the state with only isLoading changed, so the list is still empty
        // and the text can vanish for no other reason. The checks after it do not wait: the screen
        // has to follow publish() in the same call.
        GareState loading = f.gare->state();
        loading.isLoading = true;
        f.gare->publish(loading);
        QVERIFY(!testiVisibili(w.screen).contains(QStringLiteral("Nessuna gara caricata")));
        QVERIFY(!pulsante(w.screen, QStringLiteral("Importa Gara"))->isEnabled());
        QVERIFY(w.screen->findChild<QProgressBar*>()->isVisible());
    }

    // A new user with no server: "Gara Test" creates the test match, which becomes current.
    void garaTestAnonima()
    {
        GareFixture f(true);
        Finestra w(f, QSize(1280, 800));
        // Counts navigations over the whole test: still 0 after the match is created, 1 after its
        // row is clicked.
        QSignalSpy nav(&f.ts->get<AppRouter>(), &AppRouter::navigated);
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Gara Test")), Qt::LeftButton);
        OverlayDialog* d = dialogoAperto(QStringLiteral("Gara di Test"));
        QVERIFY(d);
        QVERIFY(testiVisibili(d).contains(QStringLiteral("Verrà creata la gara di test N. 99992.")));
        salva(&w.window, QStringLiteral("gare_test_conferma"));
        QTest::mouseClick(pulsante(d, QStringLiteral("Continua")), Qt::LeftButton);
        // The creation may run on after the click, so the current match is waited for before its
        // id is read from the optional.
        QTRY_VERIFY(f.ts->get<CurrentGaraProvider>().state().has_value());
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, -1);
        QTRY_COMPARE(w.screen->findChildren<QFrame*>(QStringLiteral("rigaGara")).size(), 1);
        salva(&w.window, QStringLiteral("gare_test_creata"));
        QCOMPARE(nav.count(), 0);

        // Again: offered as a replacement, with its state.
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Gara Test")), Qt::LeftButton);
        d = dialogoAperto(QStringLiteral("Gara di Test"));
        QVERIFY(d);
        QVERIFY(testiVisibili(d).contains(QStringLiteral("La gara di test N. 99992 è già presente nel dispositivo.\n"
                                                         "Stato attuale: GARA IMPOSTATA\n\nProseguendo tutti i dati saranno eliminati.")));
        // Refusing keeps the stored match, whose row is clicked next.
        d->reject();

        // Choosing a row goes home.
        QTest::mouseClick(w.screen->findChildren<QFrame*>(QStringLiteral("rigaGara")).first(), Qt::LeftButton);
        QTRY_COMPARE(nav.count(), 1);
    }

    // Five test matches are the limit: with five the button opens a notice, with four the
    // confirmation.
    void limiteGareTest()
    {
        GareFixture f(true);
        // Ids -1 to -5 with numbers 1 to 5. None is number 99992, so the creation further down
        // replaces nothing and the count can grow from 4 to 5.
        for (int i = 1; i <= 5; ++i)
            inserisci(f, -i, i, 0, QStringLiteral("482917"), 0);
        Finestra w(f, QSize(900, 700));
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Gara Test")), Qt::LeftButton);
        OverlayDialog* d = dialogoAperto(QStringLiteral("Limite raggiunto"));
        QVERIFY(d);
        salva(&w.window, QStringLiteral("gare_test_limite"));
        d->accept();
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara")), 5);
        // With four, a fifth may be created.
        QVERIFY(f.gare->eliminaGara(-5).isFatto());
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Gara Test")), Qt::LeftButton);
        d = dialogoAperto(QStringLiteral("Gara di Test"));
        QVERIFY(d);
        QTest::mouseClick(pulsante(d, QStringLiteral("Continua")), Qt::LeftButton);
        QTRY_COMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara")), 5);
        // With -1 to -4 left, the new match takes -5, the id just freed by the deletion.
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, -5);
    }

    // Follows a deletion from the button in the row to the empty list: the question names the
    // match, the database loses it, and the screen refreshes without being told to by the test.
    void eliminaDallaLista()
    {
        GareFixture f;
        inserisci(f, -1, 99992, 0, QStringLiteral("482917"), 0, QStringLiteral("SQUADRA UNO"));
        Finestra w(f, QSize(1280, 800));
        QTRY_COMPARE(w.screen->findChildren<QFrame*>(QStringLiteral("rigaGara")).size(), 1);
        QToolButton* cestino = nullptr;
        for (auto* b : w.screen->findChildren<QToolButton*>())
            if (b->accessibleName() == QLatin1String("Elimina gara"))
                cestino = b;
        QVERIFY(cestino);
        QTest::mouseClick(cestino, Qt::LeftButton);
        QTRY_VERIFY(dialogoAperto(QStringLiteral("Elimina Gara")));
        OverlayDialog* d = dialogoAperto(QStringLiteral("Elimina Gara"));
        QVERIFY(testiVisibili(d).contains(QStringLiteral("Eliminare la gara 99992\nSQUADRA UNO vs VOLLEY OSPITE?")));
        QTest::mouseClick(pulsante(d, QStringLiteral("Elimina")), Qt::LeftButton);
        QTRY_COMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara")), 0);
        QTRY_VERIFY(testiVisibili(w.screen).contains(QStringLiteral("Nessuna gara caricata")));
    }

    // Goes through the whole import, with two refusals on the way. The first comes from the dialog
    // itself and the second from the fake portal, and the request count tells them apart.
    void importaDalPortaleConCodice()
    {
        GareFixture f;
        f.echoSync();
        QJsonObject doc{{QStringLiteral("GaraId"), 4711}, {QStringLiteral("Numero"), 45},
                        {QStringLiteral("CodiceSbloccoReferto"), QStringLiteral("ABC123")},
                        {QStringLiteral("CSRcrypt"), QStringLiteral("tok")},
                        {QStringLiteral("SquadraCasaNome"), QStringLiteral("CASA")}};
        // One address answers five kinds of request, told apart by the query alone. The order of
        // the tests matters: a request with CSRcrypt has to be caught before the last check, or it
        // would be judged as an unlock code and refused.
        f.server.on(kDatiPerReferto, [doc](const FakeRequest& r) {
            const auto q = r.queryItems();
            if (q.value(QStringLiteral("act")) == QLatin1String("visGare")) {
                if (q.value(QStringLiteral("CampionatoId")) == QLatin1String("12"))
                    return FakeResponse::json(R"({"tipo":"gare","campionato":"Serie C Femminile","gare":[
                        {"id":4711,"descrizione":"CASA - OSPITE","numero":45,"giornata":"3","dataora":"06/03/2025 20:30",
                         "codicesbloccoreferto":"1"},
                        {"id":4712,"descrizione":"ALTRA - PARTITA","numero":46,"dataora":"07/03/2025 18:00"}]})");
                return FakeResponse::json(R"({"tipo":"campionati","campionati":[
                    {"id":12,"nome":"Serie C Femminile","divisione":"F","gare":2},
                    {"id":13,"nome":"Serie D Maschile","divisione":"M","gare":0}]})");
            }
            if (q.value(QStringLiteral("act")) == QLatin1String("InfoGara"))
                return FakeResponse::json(QJsonDocument(QJsonObject{
                    {QStringLiteral("msg"), QStringLiteral("<b>Attenzione</b>: gara <a href=\"javascript:x()\">rinviata</a>"
                                                           "<br>vedi <a href='https://portale.example.org/g'>qui</a>"
                                                           "<script>alert(1)</script>")}}));
            // Accepted only when csr is missing or empty, so a code sent along with CSRcrypt would
            // be answered with ko.
            if (q.contains(QStringLiteral("CSRcrypt")))
                return q.value(QStringLiteral("csr")).isEmpty() ? FakeResponse::json(R"({"esito":"ok"})")
                                                                : FakeResponse::json(R"({"esito":"ko"})");
            // 123456 is the one code that opens the match; 12345 never gets this far and 123459
            // gets the error.
            if (q.value(QStringLiteral("csr")) != QLatin1String("123456"))
                return FakeResponse::json(R"({"tipo":"errore","msg":"Codice sblocco errato"})");
            return FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("Gare"), QJsonArray{doc}}}));
        });
        Finestra w(f, QSize(1280, 800));
        QSignalSpy nav(&f.ts->get<AppRouter>(), &AppRouter::navigated);
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Importa Gara")), Qt::LeftButton);
        // A QPointer turns null when the dialog is destroyed, which is how the test sees it close.
        QPointer<ImportGareDialog> dialog = ultimo<ImportGareDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->titolo(), QStringLiteral("Seleziona Campionato"));
        QTRY_COMPARE(dialog->findChildren<QFrame*>(QStringLiteral("rigaPortale")).size(), 2);
        QTest::qWait(20);
        salva(dialog, QStringLiteral("import_campionati"));
        // Escape closes with no answer and leaves the portal state reset; open it again.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        // The portal state has to be back at idle, or the second opening could start from the
        // lists of the first.
        QCOMPARE(f.ts->get<PortaleNotifier>().state().tipo, QStringLiteral("idle"));
        QCOMPARE(nav.count(), 0);
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Importa Gara")), Qt::LeftButton);
        dialog = ultimo<ImportGareDialog>();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->findChildren<QFrame*>(QStringLiteral("rigaPortale")).size(), 2);
        QTest::mouseClick(dialog->findChildren<QFrame*>(QStringLiteral("rigaPortale")).first(), Qt::LeftButton);
        QTRY_COMPARE(dialog->titolo(), QStringLiteral("Serie C Femminile"));
        QTRY_COMPARE(dialog->findChildren<QFrame*>(QStringLiteral("rigaPortale")).size(), 2);
        QVERIFY(pulsante(dialog, QStringLiteral("Altri campionati")));
        QTest::qWait(20);
        salva(dialog, QStringLiteral("import_gare"));
        QTest::mouseClick(dialog->findChildren<QFrame*>(QStringLiteral("rigaPortale")).first(), Qt::LeftButton);
        QTRY_VERIFY(dialog->dialogoGara());
        QPointer<ImportaGaraDialog> codice = dialog->dialogoGara();
        QCOMPARE(codice->objectName(), QStringLiteral("DialogoCodiceSblocco"));
        // The information: escaped pieces only, the script link dropped, the https link kept.
        const QString info = codice->findChild<QScrollArea*>(QStringLiteral("infoGara"))->findChild<QLabel*>()->text();
        QVERIFY(info.contains(QStringLiteral("<b>Attenzione</b>")));
        QVERIFY(!info.contains(QStringLiteral("javascript")));
        QVERIFY(info.contains(QStringLiteral("href=\"https://portale.example.org/g\"")));
        QVERIFY(!info.contains(QStringLiteral("<script")));
        QTest::qWait(20);
        salva(codice, QStringLiteral("import_codice"));

        // Counted after the lists and the information have arrived, so typing five digits and
        // pressing Return must leave the number as it is.
        const int prima = f.server.count(kDatiPerReferto);
        QTest::keyClicks(codice->campoCodice(), QStringLiteral("12345"));
        QTest::keyClick(codice->campoCodice(), Qt::Key_Return);
        QCOMPARE(codice->errore(), QStringLiteral("Inserire 6 cifre"));
        QCOMPARE(f.server.count(kDatiPerReferto), prima);
        // Typing adds to the 12345 already in the field, which makes 123459: six digits, so the
        // request goes out and the portal refuses it.
        QTest::keyClicks(codice->campoCodice(), QStringLiteral("9"));
        QTest::mouseClick(codice->pulsanteImporta(), Qt::LeftButton);
        QTRY_COMPARE(codice->errore(), QStringLiteral("Codice sblocco errato"));
        // After a refusal the code stays in the field and the dialog is no longer busy, so the
        // user can correct it and try again.
        QCOMPARE(codice->campoCodice()->text(), QStringLiteral("123459"));
        QVERIFY(!codice->isBusy());
        salva(codice, QStringLiteral("import_codice_errato"));
        codice->campoCodice()->setText(QStringLiteral("123456"));
        QTest::mouseClick(codice->pulsanteImporta(), Qt::LeftButton);
        QTRY_COMPARE(nav.count(), 1);
        QTRY_VERIFY(!dialog);
        // The inner dialog has to be gone by the time the outer one is, so this is checked without
        // waiting.
        QVERIFY(!codice);
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, 4711);
        QCOMPARE(f.ts->get<PortaleNotifier>().state().tipo, QStringLiteral("idle"));
        QTRY_COMPARE(f.server.count(kSync), 1);
        QCOMPARE(f.server.requestsTo(kSync).first().queryValue(QStringLiteral("cosa")), QStringLiteral("ModificaStatoReferto"));
    }

    // The portal asks for a logout by sending a script instead of data. The dialog shows the text
    // of alertx, and pressing OK closes it and drops the account.
    void logoutRichiestoDalPortale()
    {
        GareFixture f;
        f.server.reply(kDatiPerReferto,
                       FakeResponse::json(R"js({"js":"EseguiLogoff();alertx('La sessione \u00e8 scaduta.\\nAccedere di nuovo')"})js"));
        Finestra w(f, QSize(500, 700));
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Importa Gara")), Qt::LeftButton);
        QPointer<ImportGareDialog> dialog = ultimo<ImportGareDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->avvisoLogout());
        AvvisoLogoutDialog* avviso = dialog->avvisoLogout();
        QVERIFY(testiVisibili(avviso).contains(QStringLiteral("La sessione è scaduta.\nAccedere di nuovo")));
        QTest::qWait(20);
        salva(avviso, QStringLiteral("import_logout"));
        QTest::mouseClick(pulsante(avviso, QStringLiteral("OK")), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(!f.ts->get<AuthNotifier>().state().account);
        QCOMPARE(f.ts->get<PortaleNotifier>().state().tipo, QStringLiteral("idle"));
    }

    // The refusal has to come within the click, as the test does not wait: no dialog opens and no
    // request leaves.
    void importAnonimoBloccato()
    {
        GareFixture f(true);
        Finestra w(f, QSize(1280, 800));
        QTest::mouseClick(pulsante(w.screen, QStringLiteral("Importa Gara")), Qt::LeftButton);
        QVERIFY(!ultimo<ImportGareDialog>());
        QCOMPARE(f.server.requests().size(), 0);
    }

    // The expected text leaves out the span that regolaHtml() adds around it. Bold, breaks and web
    // links survive; other tags are dropped and the remaining text is escaped again.
    void regolaHtml_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("ricco");
        // The entity is decoded twice, down to a less-than sign, which is then escaped once for
        // the label.
        QTest::newRow("double decoding") << QStringLiteral("a &amp;lt; b") << QStringLiteral("a &lt; b");
        // Only the lower-case tag is a break: the upper-case one is dropped and the two words
        // join.
        QTest::newRow("upper-case br") << QStringLiteral("uno<BR>due") << QStringLiteral("unodue");
        // The two empty paragraphs leave no more than two breaks before the last word.
        QTest::newRow("br and p") << QStringLiteral("<p>uno<br/>due</p><p></p><p></p>tre")
                                  << QStringLiteral("uno<br>due<br><br>tre");
        QTest::newRow("bold") << QStringLiteral("x <b>grassetto <i>i</i></b> y") << QStringLiteral("x <b>grassetto i</b> y");
        // This anchor loses its text too, while the file link below loses only the link and keeps
        // its f.
        QTest::newRow("onclick anchor") << QStringLiteral("a<a href=\"#\" onclick=\"x()\">via</a>b") << QStringLiteral("ab");
        // Once decoded the entities form a tag, which is dropped like one sent openly, so nothing
        // is left.
        QTest::newRow("markup escaped") << QStringLiteral("&lt;img src=x onerror=y&gt;") << QStringLiteral("");
        QTest::newRow("non-http link") << QStringLiteral("<a href='file:///etc/passwd'>f</a>") << QStringLiteral("f");
        QTest::newRow("entities") << QStringLiteral("perch&egrave; c&#39;&egrave;&nbsp;&quot;x&quot;")
                                  << QStringLiteral("perchè c'è &quot;x&quot;");
    }

    void regolaHtml()
    {
        QFETCH(QString, html);
        QFETCH(QString, ricco);
        const QString r = HtmlPortale::toRichText(HtmlPortale::parseHtml(html));
        QCOMPARE(r, QStringLiteral("<span style=\"font-size:13px\">") + ricco + QStringLiteral("</span>"));
    }
};

// Makes the application object that widgets need and runs the slots. The class is declared in this
// source, so its moc output has to be included after it.
QTEST_MAIN(TestGareScreens)
#include "test_gare_screens.moc"
