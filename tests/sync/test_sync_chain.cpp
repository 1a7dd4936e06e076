// The items of a match as stored and as they reach the server: one chain of every kind, in order,
// byte for byte.
#include "core/constants/app_constants.h"
#include "sync_fixture.h"

#include <QRegularExpression>
#include <QtTest>

using namespace SyncItems;

namespace {

// Takes the text by value, so the caller's string stays intact while the copy is edited. Queue
// times differ from run to run, so a tail such as "&_=1736531405123" becomes "&_=T" and the rest
// can be compared literally. Items that carry a POST body have no such tail and come back
// unchanged.
QString withoutTime(QString dati)
{
    // Anchored at the end of the text, so a "&_=" followed by digits anywhere else would survive
    // and show up as a difference. Being static, the pattern is compiled once for all the calls.
    static const QRegularExpression re(QStringLiteral("&_=\\d+$"));
    return dati.replace(re, QStringLiteral("&_=T"));
}

} // namespace

// Every slot builds its own SyncFixture and checks f.ok before using it, so no queue or match
// state passes from one test to another. Several expectations rely on this, because they name item
// ids literally, counting from 1.
class TestSyncChain : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Works in two passes. The first runs each queue operation and compares the stored texts; the
    // second lets the queue drain and compares the requests with those same stored texts, times
    // included. A difference in the second pass alone therefore lies in the sending, not in the
    // queueing.
    void chainOfEveryKind()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        f.echo();
        // The local id (100) and the portal id (900) differ on purpose: rows are looked up by 100
        // while the texts must say 900. The home team is B, so a call with casa true must give
        // SquadraAB=B and one with false SquadraAB=A.
        const Gara g = f.addGara({{"GaraId", 100},
                                  {"GaraIdPortale", 900},
                                  {"GaraCodiceSbloccoReferto", "ABC"},
                                  {"GaraSquadraCasaAB", "B"}});
        SyncService& s = *f.sync;
        // These pairs go out in this order with their values encoded and nothing added. DataOra
        // already brings its own quotes, and the apostrophe in vars stays single: D%27Angelo.
        const SyncPairs note{{"NoteGara", "1"},
                             {"DataOra", "'20260110 18:30:05'"},
                             {"SetNumero", "null"},
                             {"Punteggio", "null"},
                             {"ab", "A"},
                             {"vars", "Nome=D'Angelo&Matricola=M1"}};
        // Only some fields are set. The others must still appear with their defaults, such as
        // ScoutPuntiOspite=0, both formation offsets at 0, ScoutRicorsivo=0 and SetTerminato=0.
        ScoutSync scout;
        scout.squadraSxAB = "A";
        scout.numeroSet = 1;
        scout.dataOra = "20260110 18:31:00";
        scout.squadra = QStringLiteral("C");
        scout.puntiCasa = 1;
        scout.possessoPallaAB = "B";
        scout.azioneTipo = "SO";
        // Here the value becomes a quoted literal, so the inner apostrophe is doubled before
        // encoding: D'Angelo gives D%27%27Angelo between an opening and a closing %27. The & and =
        // inside it are encoded too, or the server would split the value into separate parameters.
        scout.azioneVars = "Nome=D'Angelo&maglia=7";
        scout.setStato = 1;
        EliminaScoutOpzioni undo;
        undo.numeroSet = 1;
        undo.dataOra = QStringLiteral("20260110 18:31:00");
        undo.puntiCasa = 1;
        undo.puntiOspite = 0;
        // Chosen for its awkward characters: semicolon, comma, quotes, angle brackets and spaces.
        // In the POST body the apostrophes stay as they are while the others are encoded, and
        // decoding must return exactly this string.
        const QString firma = "data:image/svg+xml;utf8,<svg d='M 1'/>";

        // One operation may store more than one row, so expected is a list: a signature on a fresh
        // scoresheet stores the change of state first and the signature after it.
        struct Row {
            const char* name;
            std::function<DbStatus()> op;
            QStringList expected; // texts of the new rows, the common head "csr=ABC&GaraIdPortale=900" left out
        };
        // The order of the rows is part of the test. Each text names the id of the item before it,
        // so a row added in the middle shifts every SincroIdPrecedente after it, and also the
        // request indexes used at the end. The lambdas capture locals by reference and run only in
        // the loop below.
        const QList<Row> rows{
            {"sorteggio", [&] { return s.queueSorteggio(g); }, {"&cosa=SquadraCasaAB&SquadraCasaAB=B&PrimoSincro=1&_=T"}},
            {"ufficiali", [&] { return s.queueUfficialiGara(g, "U1", "", "S 3"); },
             {"&cosa=UfficialiGara&ug1=U1&ugs=S%203&SincroIdPrecedente=1&_=T"}},
            {"cambio campo", [&] { return s.queueConCambioCampo(g, true); },
             {"&cosa=GaraConCambioCampo&GaraConCambioCampo=1&SincroIdPrecedente=2&_=T"}},
            {"persona sj",
             [&] {
                 // The birth date is given as day/month/year and must be stored as a quoted
                 // year-month-day literal: 5/3/2001 becomes '20010305', with day and month padded
                 // to two digits. The pairs in note come ahead of the person's own fields.
                 return s.queueInsertPersonaSJ(g, "M1", "D'Angelo Luca", 1, {false, "M", "5/3/2001", "", note});
             },
             {"&cosa=InsertPersonaSJ&NoteGara=1&DataOra=%2720260110%2018%3A30%3A05%27&SetNumero=null&Punteggio=null"
              "&ab=A&vars=Nome%3DD%27Angelo%26Matricola%3DM1&RifTipoPersona=1&Nome=D%27Angelo%20Luca&Matricola=M1"
              "&Casa=0&Sesso=M&DataNascita=%2720010305%27&SincroIdPrecedente=3&_=T"}},
            {"insert atleta", [&] { return s.queueInsertAtleta(g, true, "M1", 7, true, false, false); },
             {"&cosa=InsertAtleta&Casa=1&Matricola=M1&NumeroMaglia=7&C=1&L1=0&L2=0&SincroIdPrecedente=4&_=T"}},
            {"modifica atleta", [&] { return s.queueModificaAtleta(g, false, "M2", 10, false, true, false); },
             {"&cosa=ModificaAtleta&Casa=0&Matricola=M2&NumeroMaglia=10&C=0&L1=1&xL1=&L2=0&SincroIdPrecedente=5&_=T"}},
            {"togli atleta", [&] { return s.queueTogliAtleta(g, true, "M1"); },
             {"&cosa=TogliAtleta&Casa=1&Matricola=M1&SincroIdPrecedente=6&_=T"}},
            {"ruolo tolto", [&] { return s.queueAssegnaTesserato(g, false, std::nullopt, "VA"); },
             {"&cosa=AssegnaTesserato&campo=SquadraOspiteMatricolaVA&Matricola=null&casa=0&SincroIdPrecedente=7&_=T"}},
            {"nuovo tesserato", [&] { return s.queueAssegnaNuovoTesserato(g, true, "T9", "Rossi Anna", {}, "A"); },
             {"&cosa=AssegnaNuovoTesserato&campo=SquadraCasaMatricolaA&Matricola=T9&Nome=Rossi%20Anna&casa=1"
              "&SincroIdPrecedente=8&_=T"}},
            {"elimina tesserato", [&] { return s.queueEliminaTesserato(g, true, "T9", "A"); },
             {"&cosa=EliminaTesserato&campo=SquadraCasaMatricolaA&Matricola=T9&SincroIdPrecedente=9&_=T"}},
            {"set", [&] { return s.queueInsSet(g, 1, "A", false); },
             {"&cosa=InsSet&SetNumero=1&SetSquadraSxAB=A&SetPossessoPallaAB=&SetDecisivo=0&SetTerminato=0&SetStato=0"
              "&SetPuntiCasa=0&SetPuntiOspite=0&SincroIdPrecedente=10&_=T"}},
            {"possesso", [&] { return s.queuePossessoPalla(g, 1, "B"); },
             {"&cosa=PossessoPalla&SetNumero=1&possesso=B&SincroIdPrecedente=11&_=T"}},
            {"ruota ospite", [&] { return s.queueRuotaFormazioneDX(g, false, 1); },
             {"&cosa=RuotaFormazioneDX&SetNumero=1&SquadraAB=A&SincroIdPrecedente=12&_=T"}},
            {"formazione", [&] { return s.queueInsFormazione(g, true, 7, 1, 4); },
             {"&cosa=InsFormazione&SetNumero=1&SquadraAB=B&maglia=7&posizione=4&SincroIdPrecedente=13&_=T"}},
            {"formazione prec", [&] { return s.queueInsFormazionePrec(g, true, 2, {{1, 7}, {2, 10}}); },
             {"&cosa=InsFormazionePrec&SetNumero=2&SquadraAB=B&p1=7&p2=10&SincroIdPrecedente=14&_=T"}},
            {"scout con apostrofo", [&] { return s.queueSalvaScout(g, scout); },
             {"&cosa=SalvaScout&ScoutSquadraSxAB=%27A%27&ScoutNumeroSet=1&ScoutDataOra=%2720260110%2018%3A31%3A00%27"
              "&ScoutSquadra=%27C%27&ScoutPuntiCasa=1&ScoutPuntiOspite=0&ScoutFormazioneCasaOffset=0"
              "&ScoutFormazioneOspiteOffset=0&ScoutPossessoPallaAB=%27B%27&ScoutAzioneTipo=%27SO%27"
              "&ScoutAzioneVars=%27Nome%3DD%27%27Angelo%26maglia%3D7%27&ScoutRicorsivo=0&SetStato=1&SetTerminato=0"
              "&SincroIdPrecedente=15&_=T"}},
            {"annulla punto", [&] { return s.queueEliminaScout("PT", g, undo); },
             {"&cosa=EliminaScout&ScoutNumeroSet=1&ScoutDataOra=%2720260110%2018%3A31%3A00%27&ScoutAzioneTipo=%27PT%27"
              "&PuntiCasa=1&PuntiOspite=0&SincroIdPrecedente=16&_=T"}},
            {"modifica formazione",
             [&] { return s.queueModificaFormazioneAtleta(g, 12, 7, true, "B", 1, "20260110 18:32:00", "'3-2'"); },
             {"&cosa=ModificaFormazioneAtleta&NoteGara=1&DataOra=%2720260110%2018%3A32%3A00%27&SetNumero=1"
              "&Punteggio=%273-2%27&ab=B&casa=1&vars=AtletaId_In%3D12%26AtletaId_Out%3D7&SquadraAB=B&AtletaId_In=12"
              "&AtletaId_Out=7&SincroIdPrecedente=17&_=T"}},
            {"annulla firma", [&] { return s.queueAnnullaFirma(g, "GaraFirmaSegnapunti"); },
             {"&cosa=AnnullaGaraFirmaSegnapunti&SincroIdPrecedente=18&_=T"}},
            {"firma su referto nuovo", [&] { return s.queueFirma(firma, g, "GaraFirmaSegnapunti"); },
             {"&cosa=ModificaStatoReferto&RifStatoReferto=1&SincroIdPrecedente=19&_=T",
              "&cosa=Firma&quale=GaraFirmaSegnapunti|POST|csr=ABC&GaraIdPortale=900&cosa=Firma"
              "&quale=GaraFirmaSegnapunti&valore=data%3Aimage%2Fsvg%2Bxml%3Butf8%2C%3Csvg%20d%3D'M%201'%2F%3E"
              "&SincroIdPrecedente=20"}},
            {"annulla firme", [&] { return s.queueAnnullaFirme(g); },
             {"&cosa=AnnullaFirmePrePartita|POST|csr=ABC&GaraIdPortale=900&cosa=AnnullaFirmePrePartita"
              "&SincroIdPrecedente=21"}},
            {"osservazione", [&] {
                 // Goes through the generic addSync with explicit pairs. The empty
                 // OsservazioneSquadraAB must be kept as a bare "OsservazioneSquadraAB=", not
                 // dropped.
                 return s.addSync(Cosa::SalvaOsservazione, g,
                                  {{"esegui", "insert"}, {"OsservazioneSquadraAB", ""}, {"OsservazioneTesto", "ok"}});
             },
             {"&cosa=SalvaOsservazione&esegui=insert&OsservazioneSquadraAB=&OsservazioneTesto=ok"
              "&SincroIdPrecedente=22&_=T"}},
        };

        // Queued while no platform is known: nothing goes out yet.
        QStringList expected;
        // The item count is taken before and after each operation, so a missing or surplus row
        // fails at the operation that caused it. The check on success carries the row's name, to
        // tell which one it was.
        for (const Row& row : rows) {
            const int before = static_cast<int>(f.items(100).size());
            QVERIFY2(row.op().ok(), row.name);
            const auto after = f.items(100);
            QCOMPARE(after.size(), before + row.expected.size());
            for (int i = 0; i < row.expected.size(); ++i) {
                const QString want = QStringLiteral("csr=ABC&GaraIdPortale=900") + row.expected[i];
                QCOMPARE(withoutTime(*after[before + i].dati), want);
                // Keeps the text exactly as stored, with its real time, because the request must
                // repeat it unaltered.
                expected << *after[before + i].dati;
            }
        }
        QCOMPARE(f.server.count("/Orvento/Sync.asp"), 0);

        // The whole chain goes out in order, one request per item, each completed by its echo.
        QList<int> counts;
        // Connected before the queue starts to drain, so that the last number collected is the one
        // announced after the final echo.
        QObject::connect(f.sync, &SyncService::pendingCountChanged, f.sync, [&](int n) { counts << n; });
        f.sync->updatePendingCount(100);
        f.online(7);
        // Keeps the event loop running while it polls, which the requests and replies need in
        // order to proceed, and gives up after ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(f.pending(100), 0, 10000);
        const auto reqs = f.server.requestsTo("/Orvento/Sync.asp");
        // Equal sizes mean that no item was skipped and none was sent twice.
        QCOMPARE(reqs.size(), expected.size());
        const QString head = "/Orvento/Sync.asp?versione=" + encodeComponent(AppConstants::versioneServer());
        for (int i = 0; i < reqs.size(); ++i) {
            const QString dati = expected[i];
            // A stored text with a body has the form query|POST|body. The part before the marker
            // goes into the address and the part after it is the body, hence p + 6, the length of
            // "|POST|". Without the marker indexOf gives -1 and the whole text is the query of a
            // GET.
            const int p = dati.indexOf("|POST|");
            const QString query = p < 0 ? dati : dati.left(p);
            // The sender puts versione, SincroId and UtenteId ahead of the stored query. The ids
            // are i + 1 because the database is new, and 7 is the user passed to online above.
            QCOMPARE(QString::fromLatin1(reqs[i].target),
                     head + "&SincroId=" + QString::number(i + 1) + "&UtenteId=7&" + query);
            QCOMPARE(reqs[i].method, QByteArray(p < 0 ? "GET" : "POST"));
            if (p >= 0) {
                QCOMPARE(QString::fromLatin1(reqs[i].body), dati.mid(p + 6));
                QCOMPARE(reqs[i].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
            }
        }
        // What the server reads back: the apostrophe stays inside its literal, the signature intact.
        QCOMPARE(reqs[15].queryValue("ScoutAzioneVars"), QStringLiteral("'Nome=D''Angelo&maglia=7'"));
        QCOMPARE(reqs[3].queryValue("Nome"), QStringLiteral("D'Angelo Luca"));
        // Index 20 is item 21, the second row stored by the signature operation; item 20 is the
        // change of state.
        QCOMPARE(reqs[20].formFields().value("valore"), firma);
        QCOMPARE(counts.last(), 0);
        QCOMPARE(f.sync->status(), SyncStatus::idle);
        // Looks at the stored rows themselves, besides the pending count and the status checked
        // before.
        for (const Sincro& item : f.items(100))
            QVERIFY(item.completata);
    }

    // The match has neither an unlock code nor a portal id. The text must then carry an empty csr
    // and fall back to the local id, 5, as GaraIdPortale.
    void chainFollowsUnlockCodeAndLocalId()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara({{"GaraId", 5}, {"GaraSquadraCasaAB", "A"}});
        // Id 1 is the item just queued. Were the link taken from the pending items only, the next
        // one would claim to be the first of the chain again.
        QVERIFY(f.sync->queueConCambioCampo(g, false).ok());
        // Completed items still count for the chain.
        QVERIFY(f.db->setSincroCompletata(1).ok());
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        const auto items = f.items(5);
        QCOMPARE(items.size(), 2);
        QVERIFY(items[0].dati->startsWith("csr=&GaraIdPortale=5&cosa=GaraConCambioCampo&GaraConCambioCampo=0&PrimoSincro=1&_="));
        QVERIFY(items[1].dati->contains("&SincroIdPrecedente=1&_="));
        QCOMPARE(items[1].rifGara, 5);
    }

    // With no side assigned and no officials named there is nothing to tell the server: both calls
    // succeed and store no row. Callers cannot take ok as proof that an item was queued.
    void nothingQueuedWithoutValues()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara({{"GaraId", 5}});
        QVERIFY(f.sync->queueSorteggio(g).ok());
        QVERIFY(f.sync->queueUfficialiGara(g, "", "", "").ok());
        QCOMPARE(f.items(5).size(), 0);
    }

    void statoRefertoQueuedOnce()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara({{"GaraId", 5}});
        QVERIFY(f.sync->queueModificaStatoReferto(g));
        QCOMPARE(f.statoReferto(5), 1);
        // The same g is passed again, still as it was read before the first call. The refusal must
        // therefore come from the state in the database, now 1, not from the caller's copy.
        QVERIFY(!f.sync->queueModificaStatoReferto(g));
        QCOMPARE(f.items(5).size(), 1);
        // A match whose stored state is -1 refuses the change as well, and gets no item.
        const Gara chiusa = f.addGara({{"GaraId", 6}, {"GaraRifStatoReferto", -1}});
        QVERIFY(!f.sync->queueModificaStatoReferto(chiusa));
        QCOMPARE(f.items(6).size(), 0);
        // Signatures on a fresh scoresheet: the first moves the stored state on in the same write, so
        // the change of state is queued once however stale the caller's copy of the row.
        const Gara nuova = f.addGara({{"GaraId", 7}});
        QVERIFY(f.sync->queueFirma("data:image/svg+xml;base64,AA", nuova, "FirmaCapitanoCasa").ok());
        QCOMPARE(f.statoReferto(7), 1);
        QVERIFY(f.sync->queueFirma("data:image/svg+xml;base64,BB", nuova, "FirmaCapitanoOspite").ok());
        // Three rows: one change of state and two signatures. A fourth would mean that the second
        // signature had trusted the stale copy.
        QCOMPARE(f.items(7).size(), 3);
    }

    // Local first: a failing queue reports its error to the caller and touches nothing else.
    void failureReachesTheCaller()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara({{"GaraId", 5}});
        f.db->closePlatformDatabase();
        const DbStatus st = f.sync->queueConCambioCampo(g, true);
        QVERIFY(!st.ok());
        // This method returns a bool, so false covers a failed write as well as a state that needs
        // no change; only the DbStatus of the other operations carries an error.
        QVERIFY(!f.sync->queueModificaStatoReferto(g));
    }

    // The synchroniser's own writes of several rows are one: a signature on a fresh scoresheet
    // (state item + signature item) and the state item with the match's new state.
    void bookkeepingIsAllOrNothing()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara({{"GaraId", 5}, {"GaraCodiceSbloccoReferto", "K"}});
        QSqlQuery q(*f.db->database());
        // The trigger rejects only texts containing "valore=", which the signature item has and
        // the state item lacks. The first insert thus succeeds and the second fails, which shows
        // whether the first is taken back.
        QVERIFY(q.exec("CREATE TRIGGER rifiuta BEFORE INSERT ON tblSincro WHEN NEW.SincroDati LIKE '%valore=%' "
                       "BEGIN SELECT RAISE(ABORT, 'coda non scrivibile'); END"));
        QVERIFY(!f.sync->queueFirma("data:image/svg+xml;base64,AA", g, "FirmaCapitanoCasa").ok());
        QCOMPARE(f.items(5).size(), 0);
        // The pending count must not keep the item that was undone.
        QCOMPARE(*f.db->countSincronizzazioniPendenti(5), 0);
        QVERIFY(q.exec("DROP TRIGGER rifiuta"));

        // Now the queue accepts the item but the match row cannot be updated. Neither may remain,
        // or the server would be told of a state that the local match does not have.
        QVERIFY(q.exec("CREATE TRIGGER rifiuta BEFORE UPDATE ON tblGara "
                       "BEGIN SELECT RAISE(ABORT, 'gara non scrivibile'); END"));
        QVERIFY(!f.sync->queueModificaStatoReferto(g));
        QCOMPARE(f.items(5).size(), 0);
        QCOMPARE(f.statoReferto(5), 0);
        QVERIFY(q.exec("DROP TRIGGER rifiuta"));

        // Inside a caller's transaction the items join it: its rollback takes them away, and the
        // next item chains to the last one that was kept.
        QVERIFY(f.sync->queueConCambioCampo(g, true).ok());
        const qint64 kept = *f.items(5).last().id;
        QVERIFY(f.db->database()->transaction());
        QVERIFY(f.sync->queueFirma("data:image/svg+xml;base64,AA", g, "FirmaCapitanoCasa").ok());
        // Seen from inside the open transaction: the item kept, the change of state and the
        // signature.
        QCOMPARE(f.items(5).size(), 3);
        QVERIFY(f.db->database()->rollback());
        QCOMPARE(f.items(5).size(), 1);
        QVERIFY(f.sync->queueConCambioCampo(g, false).ok());
        // Reads the link out of the newest item and compares it with the id saved before the
        // transaction, so an item that pointed to a row removed by the rollback would fail here.
        const auto link = QRegularExpression(QStringLiteral("SincroIdPrecedente=(\\d+)")).match(*f.items(5).last().dati);
        QVERIFY(link.hasMatch());
        QCOMPARE(link.captured(1).toLongLong(), kept);
        QCOMPARE(*f.db->countSincronizzazioniPendenti(5), 2);
    }
};

// Runs without a GUI, but with the application object whose event loop the timers and network
// replies depend on.
QTEST_GUILESS_MAIN(TestSyncChain)
#include "test_sync_chain.moc"
