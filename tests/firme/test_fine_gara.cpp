// The end of a match against the fake portal on 127.0.0.1: the wait for the match's queue, the
// server's processing with its phases and alerts, and the first referee's digital signature.

#include "engine_fixture.h"
#include "fake_connectivity.h"
#include "fake_server.h"
#include "firme_test_utils.h"

#include "net_log_capture.h"
#include "features/firme/firme_operazioni.h"
#include "features/risultato_finale/firma_arbitro_dialog.h"
#include "features/risultato_finale/firma_digitale.h"
#include "features/risultato_finale/risultato_finale_screen.h"
#include "providers/auth_provider.h"
#include "providers/connectivity_provider.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace FirmeTest;

namespace {

// Drives the result screen through the end of a match while a local server plays the portal, then
// checks the phase shown, the texts on screen, the requests received and the state left in the
// match row. FineGara prepares the database, the session and the default replies; Finestra then
// opens the screen on that scope, and is created second so that it is destroyed before the scope
// it uses. A test registers its replies before the action that triggers the call, and changes them
// halfway when a second attempt must end differently. Waits go through QTRY_* or qWait, which keep
// the event loop turning.
const qint64 G = EngineFixture::kGaraId;
// One valid signature shared by the three officials. The conversion returns an optional, and
// dereferencing it here is fine because the three points have real coordinates. The data URL is
// far longer than ten characters, the least that counts as a signature for the first referee.
const QString kFirma = SignatureUtils::svgToDataUrl(*SignatureUtils::signatureToSvg(
    {{QPointF(10, 40), PuntoFirma::Tipo::tap}, {QPointF(60, 10), PuntoFirma::Tipo::move}, {QPointF(120, 40), PuntoFirma::Tipo::tap}}));

// A finished match that is not a test match, all three officials signed, on a platform whose
// domain is the fake portal.
struct FineGara {
    // Members are destroyed in reverse order, so the server goes before the fixture with its scope
    // and database. The destructor body therefore has to stop the queue first, while both ends
    // still exist.
    EngineFixture f;
    std::shared_ptr<FakeConnectivityMonitor> monitor = std::make_shared<FakeConnectivityMonitor>();
    std::shared_ptr<FakeHostResolver> resolver = std::make_shared<FakeHostResolver>();
    FakeServer server;
    bool ok = false;

    // The fake connectivity provider enters the scope before crea() runs, so it is already there
    // when the match is set up. Each later step depends on the one before it: the match row, the
    // officials that refer to it, the server's replies, and last the session that points at the
    // server. Tests check ok first, since a failed step here only clears that flag.
    explicit FineGara(bool firmaDigitale = false)
    {
        f.scope->provide(new ConnectivityProvider(*f.scope, monitor, resolver));
        // State 2 is the starting point of these tests: a processed match ends at 4, and a blocked
        // one stays at 2. The unlock code ABC999 comes back as the csr parameter of the processing
        // request.
        ok = f.crea({{QStringLiteral("GaraCodiceSbloccoReferto"), QStringLiteral("ABC999")},
                     {QStringLiteral("GaraRifStatoReferto"), 2},
                     {QStringLiteral("GaraFirmaSegnapunti"), kFirma},
                     {QStringLiteral("GaraFirmaSecondoArbitro"), kFirma},
                     {QStringLiteral("GaraFirmaPrimoArbitro"), kFirma}});
        // The short circuit skips the insert when the match was not created. The official with
        // role '1' is the one the digital signature is about: the name and number given here
        // appear on its button and in the first request, as "Bianchi Anna" and "M1".
        ok = ok
             && f.sql(QStringLiteral("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraRuolo, UfficialeGaraNome, "
                                     "UfficialeGaraMatricola, UfficialeGaraComitato, UfficialeGaraSJ) VALUES "
                                     "(?, '1', 'Bianchi Anna', 'M1', 'Milano', 0), (?, 'S', 'Neri Sara', 'M3', 'Lecco', 0)"),
                      {G, G})
                    .isEmpty();
        // Default answer for the queue: it hands back the id of the item received, so that a
        // queued change can be matched with its reply. Tests that need a slow or different answer
        // register their own handler on the same path.
        server.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
            QString id = r.queryValue(QStringLiteral("SincroId"));
            // Items travel either in the query or in a form body, so the id is looked for in the
            // query first and in the form only when the query has none.
            if (id.isEmpty())
                id = r.formFields().value(QStringLiteral("SincroId"));
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + id.toUtf8() + "\"}");
        });
        // The base URL of the local server becomes the platform's domain, which brings the
        // screen's requests here instead of to a real portal. The user id 7 set below is the
        // UtenteId expected in the processing request.
        Piattaforma p;
        p.nome = QStringLiteral("Prova Motore");
        p.dominio = server.baseUrl();
        p.firmaDigitale = firmaDigitale;
        AuthState s;
        s.piattaforma = p;
        Account a;
        a.username = QStringLiteral("segnapunti");
        a.valido = 1;
        a.utenteId = 7;
        s.account = a;
        f.scope->get<AuthNotifier>().publish(s);
        f.scope->get<AppRouter>().setSession({true, true});
        // attesaCoda() hands out a reference to settings shared by the whole process, not by one
        // screen. They are shortened before a screen exists, so that the wait for the queue gives
        // up well before the 1500 ms reply in codaCheNonSiSvuota; the destructor puts the defaults
        // back for whoever comes next.
        RisultatoFinaleScreen::attesaCoda() = AttesaCodaConfig{20, 200, 400};
    }
    // Leaves nothing running behind the test: the shared wait settings are restored even when
    // there is no sync service, then the queue gets time to finish its current item before it is
    // disposed. Without this, a late reply could arrive when the server or the scope is already
    // gone.
    ~FineGara()
    {
        RisultatoFinaleScreen::attesaCoda() = AttesaCodaConfig{};
        if (!f.scope->has<SyncService>())
            return;
        SyncService& sync = f.scope->get<SyncService>();
        // Five seconds is more than the slowest reply registered in these tests, 3000 ms, so an
        // item in flight can normally finish. The limit keeps a stuck queue from hanging the whole
        // run.
        QDeadlineTimer limite(5000);
        // qWait runs the event loop while it waits; a plain sleep would block the very reply that
        // ends the processing.
        while (sync.isProcessing() && !limite.hasExpired())
            QTest::qWait(10);
        sync.dispose();
        QTest::qWait(5);
    }
    // Sets the answer of the processing call. Called again during a test it changes what the next
    // attempt receives, which is how an error is followed by a success. The reply is captured by
    // value because the handler runs after this function has returned.
    void elabora(FakeResponse r)
    {
        server.on(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp"), [r](const FakeRequest&) { return r; });
    }
};

// A shown window around the screen under test. It has to be really visible, because the lookup
// helpers skip widgets that are not, and a screen that was never shown would seem to have no
// buttons or texts.
struct Finestra {
    QWidget w;
    RisultatoFinaleScreen* screen = nullptr;
    explicit Finestra(ProviderScope& scope)
    {
        auto* l = new QVBoxLayout(&w);
        l->setContentsMargins(0, 0, 0, 0);
        // The window owns the screen and the messenger through the parent link, so the raw pointer
        // kept here is valid exactly as long as the Finestra and must not be deleted.
        screen = new RisultatoFinaleScreen(scope, static_cast<int>(G), &w);
        l->addWidget(screen);
        new Messenger(&w);
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
};

// The texts of the visible overlays (alerts), joined.
QString testoAvvisi()
{
    // Overlays are searched among all the widgets of the application, since a dialog need not be a
    // child of the screen. Tests look for a fragment with contains(), so the order of the labels
    // does not matter. With no overlay open the result is empty, which makes a negative check pass
    // too: wait for the alert first.
    QStringList out;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (!d || !d->isVisible())
            continue;
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                out << l->text();
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

// The slots that open the screen each build their own FineGara, so request counts start at zero
// and no match state passes from one test to the next. What is shared by the process, the queue
// wait settings and FirmaDigitale::inCorso(), has to be back at rest when a slot ends.
class TestFineGara : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The plain case: nothing is queued, so the processing starts by itself as soon as the screen
    // opens, and a positive answer moves the match from state 2 to 4.
    void elaborataConCodaVuota()
    {
        FineGara t;
        QVERIFY(t.ok);
        // The delay of 400 ms keeps the screen in the inCorso phase long enough for the polling
        // checks to see it; with an immediate answer the phase could pass between two polls.
        t.elabora(FakeResponse::json("{}").delayed(400));
        Finestra fin(*t.f.scope);
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::inCorso));
        QTRY_COMPARE(testoDi(fin.screen, QStringLiteral("testoFase")),
                     QStringLiteral("Gara Terminata. Invio al server in corso. Attendere prego..."));
        guarda(&fin.w, QStringLiteral("fine_gara_in_corso"));
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        QCOMPARE(t.f.gara().rifStatoReferto, 4);
        // The request is compared byte for byte, order of the parameters included: 4242 is the
        // match id of the fixture, 7 the user of the session and ABC999 the unlock code of the
        // match row.
        const auto richieste = t.server.requestsTo(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp"));
        QCOMPARE(richieste.size(), 1);
        QCOMPARE(richieste[0].query, QByteArray("GaraId=4242&UtenteId=7&csr=ABC999"));

        // Opened again: shown as processed at once, no second request.
        Finestra di_nuovo(*t.f.scope);
        QTRY_COMPARE(di_nuovo.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        // The phase is already ok at this point, so a wrong second request might still be on its
        // way. The short pause gives it time to arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 1);
    }

    // A change that does not reach the server within the stall limits: the box says what is
    // missing and offers "Riprova", which waits again and then processes the match.
    void codaCheNonSiSvuota()
    {
        FineGara t;
        QVERIFY(t.ok);
        t.elabora(FakeResponse::json("{}"));
        // The server answers the queue only after the wait has given up.
        t.server.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest& r) {
            return FakeResponse::json(QByteArray(R"({"SincroId":")") + r.queryValue(QStringLiteral("SincroId")).toUtf8() + "\"}")
                .delayed(1500);
        });
        // The change is queued before the window opens, so the screen finds exactly one pending
        // operation and uses the singular text, "manca 1 operazione".
        QVERIFY(t.f.scope->get<SyncService>().addSync(QStringLiteral("Prova"), t.f.gara(), {}).ok());
        Finestra fin(*t.f.scope);
        QTRY_COMPARE(fin.screen->messaggio(),
                     std::optional<QString>(QStringLiteral("Invio dei dati al server in corso: manca 1 operazione. Attendere prego...")));
        QTRY_COMPARE_WITH_TIMEOUT(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::codaInAttesa), 3000);
        QTRY_COMPARE(testoDi(fin.screen, QStringLiteral("testoFase")),
                 QStringLiteral("Non è stato possibile inviare tutti i dati al server (manca 1 operazione). Controllare la "
                                "connessione e premere Riprova."));
        // The processing must not be requested while changes are still missing on the server,
        // otherwise the match would be closed on incomplete data.
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 0);
        guarda(&fin.w, QStringLiteral("fine_gara_coda"));
        // The late reply has to empty the queue before "Riprova" is pressed: with the shortened
        // limits a new wait could give up again. A failed database read becomes -1, so it cannot
        // be taken for an empty queue.
        QTRY_COMPARE_WITH_TIMEOUT(t.f.scope->get<DatabaseHelper>().countSincronizzazioniPendenti(G).valueOr(-1), 0, 5000);
        visibile<QPushButton>(fin.screen, QStringLiteral("riprovaElabora"))->click();
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 1);
    }

    // A block arrives in a normal answer, not as an HTTP error, and it is final for the screen:
    // the server's own text is shown both in the alert and in the box, no "Riprova" is offered,
    // and the match keeps state 2.
    void bloccoDelServer()
    {
        FineGara t;
        QVERIFY(t.ok);
        t.elabora(FakeResponse::json(R"({"msgBloccoSincro":"Gara bloccata dal comitato"})"));
        Finestra fin(*t.f.scope);
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::blocco));
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("Gara bloccata dal comitato")));
        QVERIFY(testoAvvisi().contains(QStringLiteral("Elaborazione bloccata")));
        QTRY_COMPARE(testoDi(fin.screen, QStringLiteral("testoFase")), QStringLiteral("Gara bloccata dal comitato"));
        QVERIFY(!visibile(fin.screen, QStringLiteral("riprovaElabora")));
        QVERIFY(rispondi(QStringLiteral("OK")));
        QCOMPARE(t.f.gara().rifStatoReferto, 2);
    }

    // A server error: the fixed text (never the status), the alert's "Riprova" starts one new attempt.
    void erroreERiprova()
    {
        FineGara t;
        QVERIFY(t.ok);
        t.elabora(FakeResponse::withStatus(500));
        Finestra fin(*t.f.scope);
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::errore));
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("Errore lato server. Riprovare più tardi")));
        QTRY_COMPARE(testoDi(fin.screen, QStringLiteral("testoFase")), QStringLiteral("Errore lato server. Riprovare più tardi"));
        QVERIFY(!testoAvvisi().contains(QStringLiteral("500")));
        guarda(&fin.w, QStringLiteral("fine_gara_errore"));
        // The good answer must be in place before the alert's "Riprova" is pressed, because the
        // press starts the new attempt. The total of 2 requests at the end is the failed one plus
        // this one, so it also shows that nothing was retried without being asked.
        t.elabora(FakeResponse::json("{}"));
        QVERIFY(rispondi(QStringLiteral("Riprova")));
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 2);
        QCOMPARE(t.f.gara().rifStatoReferto, 4);
    }

    // The whole dialogue: alias and PIN (checked before sending), a new one-time password asked,
    // the password, then the processing.
    void firmaDigitaleCompleta()
    {
        FineGara t(true);
        QVERIFY(t.ok);
        t.elabora(FakeResponse::json("{}"));
        // The step counter is shared with the handler, which lives in the server and so outlasts
        // this local variable.
        auto passo = std::make_shared<int>(0);
        t.server.on(QStringLiteral("/Orvento/FirmaDigitale.asp"), [passo](const FakeRequest&) {
            // The server's script, one step per call: the first asks for alias and PIN, the second
            // (alias and PIN sent) and the third (new password requested) both ask for the
            // password, and the fourth accepts it and lets the processing start.
            switch ((*passo)++) {
            case 0:
                return FakeResponse::json(R"({"act":"RichiestaAliasPin","msg":"Credenziali <span style='color:red'>InfoCert</span>","alias":"","pin":null})");
            case 1:
            case 2:
                return FakeResponse::json(R"({"act":"RichiestaOTP","msg":""})");
            default:
                return FakeResponse::json(R"({"act":"ElaboraGaraTerminata"})");
            }
        });
        Finestra fin(*t.f.scope);
        QTRY_VERIFY(visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale")));
        QCOMPARE(testoDi(fin.screen, QStringLiteral("bottoneFirmaDigitale")),
                 QStringLiteral("FIRMA DIGITALE 1° ARBITRO\nBianchi Anna [M1]"));
        // With the digital signature still to be given, the processing is held back even though
        // the queue is empty and all three signatures are present.
        QVERIFY(fin.screen->attesaFirmaDigitale());
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 0);
        guarda(&fin.w, QStringLiteral("fine_gara_firma_digitale"));

        visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->click();
        QTRY_VERIFY(dialogAperto(QStringLiteral("dialogAliasPin")));
        QDialog* d = dialogAperto(QStringLiteral("dialogAliasPin"));
        guarda(&fin.w, QStringLiteral("fine_gara_alias_pin"));
        auto* alias = d->findChild<QLineEdit*>(QStringLiteral("Alias"));
        auto* pin = d->findChild<QLineEdit*>(QStringLiteral("PIN (8 cifre)"));
        // Both fields are wrong on purpose: "corto" has 5 characters, and the PIN loses its letter
        // and stays at 7 digits. The two errors are listed together, the dialog stays open, and
        // the count of 1 is just the opening call, so nothing invalid was sent.
        QTest::keyClicks(alias, QStringLiteral("corto"));
        QTest::keyClicks(pin, QStringLiteral("12a34567"));
        QCOMPARE(pin->text(), QStringLiteral("1234567")); // letters cannot be typed
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        bottone(d, QStringLiteral("Invia"))->click();
        QCOMPARE(testoDi(d, QStringLiteral("erroreFirmaDigitale")),
                 QStringLiteral("- Inserire un ALIAS valido\n- Inserire il PIN di 8 cifre"));
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/FirmaDigitale.asp")), 1);
        alias->setText(QStringLiteral("ARBITRO.ANNA"));
        // One more digit completes the PIN to 12345678, and the Return key submits the dialog just
        // as "Invia" does.
        QTest::keyClicks(pin, QStringLiteral("8"));
        QTest::keyClick(pin, Qt::Key_Return);

        // "Rimanda OTP": the next call carries nothing.
        QTRY_VERIFY(dialogAperto(QStringLiteral("dialogOtp")));
        QVERIFY(testoAvvisi().contains(QStringLiteral("Inserire il codice OTP ricevuto per SMS")));
        bottone(dialogAperto(QStringLiteral("dialogOtp")), QStringLiteral("Rimanda OTP"))->click();
        // Waiting for the third call comes before looking for the dialog again; otherwise the one
        // just answered could be found while it is closing. The pointer is then fetched anew, as
        // this is another dialog.
        QTRY_COMPARE(t.server.count(QStringLiteral("/Orvento/FirmaDigitale.asp")), 3);
        QTRY_VERIFY(dialogAperto(QStringLiteral("dialogOtp")));
        d = dialogAperto(QStringLiteral("dialogOtp"));
        auto* otp = d->findChild<QLineEdit*>(QStringLiteral("OTP (8 cifre)"));
        // Seven digits are refused on the spot. The 9 typed afterwards is added to them, which
        // gives the 12345679 expected in the last request.
        QTest::keyClicks(otp, QStringLiteral("1234567"));
        bottone(d, QStringLiteral("Conferma"))->click();
        QCOMPARE(testoDi(d, QStringLiteral("erroreFirmaDigitale")), QStringLiteral("Inserire codice OTP di 8 cifre"));
        QTest::keyClicks(otp, QStringLiteral("9"));
        bottone(d, QStringLiteral("Conferma"))->click();

        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        QVERIFY(!fin.screen->attesaFirmaDigitale());
        // The four calls in order: opening, alias and PIN, request for a new password, password.
        // Each secret may appear only in the call that needs it, so the PIN is looked for in the
        // second and must be missing from the others.
        const auto r = t.server.requestsTo(QStringLiteral("/Orvento/FirmaDigitale.asp"));
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[0].queryValue(QStringLiteral("ArbitroNome")), QStringLiteral("Bianchi Anna"));
        QCOMPARE(r[0].queryValue(QStringLiteral("ArbitroMatricola")), QStringLiteral("M1"));
        QVERIFY(!r[0].queryItems().contains(QStringLiteral("pin")) && !r[0].queryItems().contains(QStringLiteral("otp")));
        QCOMPARE(r[1].queryValue(QStringLiteral("alias")), QStringLiteral("ARBITRO.ANNA"));
        QCOMPARE(r[1].queryValue(QStringLiteral("pin")), QStringLiteral("12345678"));
        QCOMPARE(r[1].queryValue(QStringLiteral("act")), QStringLiteral("SalvaAliasPin"));
        QVERIFY(!r[2].queryItems().contains(QStringLiteral("otp")) && !r[2].queryItems().contains(QStringLiteral("pin")));
        QCOMPARE(r[3].queryValue(QStringLiteral("otp")), QStringLiteral("12345679"));
        QVERIFY(!r[3].queryItems().contains(QStringLiteral("pin")));
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 1);
        // The flag belongs to the process, not to the screen; left on, it would spill over into
        // the tests that follow.
        QVERIFY(!FirmaDigitale::inCorso());
    }

    // The first referee's hand-drawn signature on a platform with the digital signature: once
    // the signature's item has reached the server the dialogue starts by itself, and its success
    // starts the processing.
    void firmaDigitaleAutomatica()
    {
        FineGara t(true);
        QVERIFY(t.ok);
        // Removes the first referee's signature that FineGara put in the row. It must happen
        // before the window opens, so that the screen offers the "firma1" button instead of going
        // straight on.
        t.f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaPrimoArbitro = NULL WHERE GaraId = ?"), {G});
        t.elabora(FakeResponse::json("{}"));
        // The very first answer already allows the processing, so no alias or password dialog
        // appears and the test can concentrate on the order of the calls.
        t.server.on(QStringLiteral("/Orvento/FirmaDigitale.asp"),
                    [](const FakeRequest&) { return FakeResponse::json(R"({"act":"ElaboraGaraTerminata"})"); });
        Finestra fin(*t.f.scope);
        QTRY_VERIFY(visibile<QPushButton>(fin.screen, QStringLiteral("firma1")));
        visibile<QPushButton>(fin.screen, QStringLiteral("firma1"))->click();
        QTRY_VERIFY(dialogAperto(QStringLiteral("firmaArbitroDialog")));
        auto* d = qobject_cast<FirmaArbitroDialog*>(dialogAperto(QStringLiteral("firmaArbitroDialog")));
        QVERIFY(d);
        disegna(d->pad());
        bottone(d, QStringLiteral("Conferma"))->click();
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("FIRMA DIGITALE")));
        // The dialogue starts after this question is accepted; the answer is given through
        // rispondi(), which waits for the button to be there.
        QVERIFY(rispondi(QStringLiteral("Sì")));
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/FirmaDigitale.asp")), 1);
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 1);
        // The signature's item went first.
        const auto richieste = t.server.requests();
        // The positions start at -1, so a request that never arrived fails the check below instead
        // of passing as position 0. If the signature was sent more than once, its last sending
        // counts, and that one too must come before the digital signature call.
        int firma = -1, digitale = -1;
        for (int i = 0; i < richieste.size(); ++i) {
            if (richieste[i].formFields().value(QStringLiteral("quale")) == QLatin1String("GaraFirmaPrimoArbitro"))
                firma = i;
            if (richieste[i].path == QLatin1String("/Orvento/FirmaDigitale.asp"))
                digitale = i;
        }
        QVERIFY(firma >= 0 && firma < digitale);
    }

    // Four refusals in a row on the same screen: offline, an error answer, a failed call and a
    // pending change. After each the button must remain usable, so every step also depends on the
    // previous one having ended properly.
    void firmaDigitaleRifiutata()
    {
        FineGara t(true);
        QVERIFY(t.ok);
        t.server.on(QStringLiteral("/Orvento/FirmaDigitale.asp"),
                    [](const FakeRequest&) { return FakeResponse::json(R"({"msgError":"PIN errato","act":null})"); });
        Finestra fin(*t.f.scope);
        QTRY_VERIFY(visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale")));
        SyncService& sync = t.f.scope->get<SyncService>();

        // Offline: only the notice, no call.
        sync.setOffline(true);
        visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->click();
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("ATTENZIONE!\nPer la firma digitale è necessario disporre di una linea dati attiva")));
        QVERIFY(rispondi(QStringLiteral("OK")));
        QTest::qWait(50);
        sync.setOffline(false);

        // An error answer: its text; the button stays for another try.
        QTRY_VERIFY(visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))
                    && visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->isEnabled());
        visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->click();
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("PIN errato")));
        QVERIFY(rispondi(QStringLiteral("OK")));
        // The attempt must be over before the button is pressed again. The pause that follows lets
        // the screen settle, so that the button found next belongs to its current content.
        QTRY_VERIFY(!FirmaDigitale::inCorso());
        QTest::qWait(50);
        QVERIFY(visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale")));
        // A single call in all: the one answered with "PIN errato". It also confirms that the
        // press made while offline sent nothing.
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/FirmaDigitale.asp")), 1);
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/ElaboraGaraTerminata.asp")), 0);

        // A failed call (status 500): the fixed text.
        t.server.on(QStringLiteral("/Orvento/FirmaDigitale.asp"), [](const FakeRequest&) { return FakeResponse::withStatus(500); });
        visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->click();
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("Si è verificato un errore.\nSi prega di riprovare")));
        QVERIFY(rispondi(QStringLiteral("OK")));
        QTRY_VERIFY(!FirmaDigitale::inCorso());
        QTest::qWait(50);

        // A pending change: the notice about the synchronisations, no call.
        t.server.on(QStringLiteral("/Orvento/Sync.asp"), [](const FakeRequest&) { return FakeResponse::json("{}").delayed(3000); });
        // The slow reply registered just above keeps this item pending for 3 seconds, enough to
        // press the button while the queue is not empty.
        QVERIFY(sync.addSync(QStringLiteral("Prova"), t.f.gara(), {}).ok());
        QTRY_VERIFY(visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->isEnabled());
        visibile<QPushButton>(fin.screen, QStringLiteral("bottoneFirmaDigitale"))->click();
        QTRY_VERIFY(testoAvvisi().contains(QStringLiteral("necessario attendere che tutte le sincronizzazioni")));
        QVERIFY(rispondi(QStringLiteral("OK")));
        // The total of 2 is the "PIN errato" call plus the failed one; neither the offline press
        // nor this one with a pending change reached the server.
        QCOMPARE(t.server.count(QStringLiteral("/Orvento/FirmaDigitale.asp")), 2);
    }

    // A signature is personal data: sent to the server, never written to the log.
    void firmaNonNelLog()
    {
        FineGara t;
        QVERIFY(t.ok);
        // These points differ from those of kFirma, so the value found in the request can only be
        // the one saved here.
        const QString valore = SignatureUtils::svgToDataUrl(*SignatureUtils::signatureToSvg(
            {{QPointF(11, 17), PuntoFirma::Tipo::tap}, {QPointF(93, 41), PuntoFirma::Tipo::move}, {QPointF(211, 23), PuntoFirma::Tipo::tap}}));
        // The capture starts before the signature is saved, so both the local write and the
        // sending are covered.
        LogCapture log(*t.f.scope);
        QVERIFY(FirmeOperazioni::salvaFirma(*t.f.scope, t.f.gara(), QStringLiteral("FirmaGsSegnapunti"), valore).isFatto());
        QTRY_COMPARE(t.f.scope->get<DatabaseHelper>().countSincronizzazioniPendenti(G).valueOr(-1), 0);
        const auto inviati = t.server.requestsTo(QStringLiteral("/Orvento/Sync.asp"));
        QVERIFY(std::any_of(inviati.begin(), inviati.end(),
                            [&](const FakeRequest& r) { return r.formFields().value(QStringLiteral("valore")) == valore; }));
        // An empty log would make the next check pass without proving anything.
        QVERIFY(!log.lines.isEmpty());
        // Looks for the first 40 characters after the comma rather than for the whole value, so a
        // log line that cuts the signature short is caught as well. Those 40 characters are 30
        // bytes of the XML heading, which every signature document shares.
        QVERIFY(!log.joined().contains(valore.section(QLatin1Char(','), 1).left(40)));
    }

    // Server messages and the markup expected from them. Message tags are not passed through as
    // they are: <b> is dropped when the whole text becomes red and bold, <br/> becomes <br>, a red
    // span becomes the bold red form and another span leaves just its text. In the last row
    // &egrave; turns into a letter, while &amp;nbsp; stays escaped: decoding it twice would
    // produce a space.
    void messaggioServer_data()
    {
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("html");
        QTest::newRow("errore intero") << "Codice <b>non valido</b><br/>riprovare"
                                       << "<b style='color:#B71C1C'>Codice non valido<br>riprovare</b>";
        QTest::newRow("errore maiuscolo") << "PIN ERRATO" << "<b style='color:#B71C1C'>PIN ERRATO</b>";
        QTest::newRow("span colorato") << "Usa <span style='color:red'>il PIN</span> ora<br>grazie"
                                       << "Usa <b style='color:#B71C1C'>il PIN</b> ora<br>grazie";
        QTest::newRow("span con errore") << "Alias <span class='x'>errato</span>" << "Alias errato";
        QTest::newRow("entita") << "perch&egrave; &amp;nbsp; 5&deg;" << "perchè &amp;nbsp; 5°";
    }
    void messaggioServer()
    {
        QFETCH(QString, messaggio);
        QFETCH(QString, html);
        QCOMPARE(FirmaDigitale::messaggioServer(messaggio), html);
    }

    // The limits from both sides: an alias of 9 characters is refused and one of 10 accepted, a
    // PIN or password of 7 digits refused and one of 8 accepted. Just the wrong field is named,
    // and an empty result means that the input may be sent.
    void controlliDialoghi()
    {
        QCOMPARE(FirmaDigitale::erroreAliasPin(QStringLiteral("123456789"), QStringLiteral("12345678")),
                 QStringLiteral("- Inserire un ALIAS valido"));
        QCOMPARE(FirmaDigitale::erroreAliasPin(QStringLiteral(" 1234567890 "), QStringLiteral("1234567")),
                 QStringLiteral("- Inserire il PIN di 8 cifre"));
        QCOMPARE(FirmaDigitale::erroreAliasPin(QStringLiteral("1234567890"), QStringLiteral("12345678")), QString());
        QCOMPARE(FirmaDigitale::erroreOtp(QStringLiteral("1234567")), QStringLiteral("Inserire codice OTP di 8 cifre"));
        QCOMPARE(FirmaDigitale::erroreOtp(QStringLiteral("12345678")), QString());
    }
};

QTEST_MAIN(TestFineGara)
#include "test_fine_gara.moc"
