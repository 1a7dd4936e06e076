/*
 * Turns each roster change made through the `nota...` methods into one stored note. They join
 * their arguments into a `key=value&key=value` text and hand it, with an action name, to
 * `inserisciNotaGara`, which adds the set, the score, the user and the side.
 * `buildNoteGaraSyncParams` gathers the same context as pairs for the synchronisation, behind the
 * same signature check. A stored note queues a deferred publication that refreshes the count and
 * list holders, and these also reload by themselves when the current match changes.
 */
#include "providers/note_gara_provider.h"

#include "core/database/database_helper.h"
#include "models/gara.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"

#include <QSqlQuery>

namespace {

std::optional<qint64> currentGaraId(ProviderScope& scope)
{
    const auto& gara = scope.get<CurrentGaraProvider>().state();
    return gara ? std::optional<qint64>(gara->id) : std::nullopt;
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The database helper is looked up once and kept by reference, so it has to outlive the service;
// the account and the two holders are looked up again at each use.
NoteGaraService::NoteGaraService(ProviderScope& scope)
    : m_scope(scope)
    , m_db(scope.get<DatabaseHelper>())
{
}

// An empty signature counts as missing, so both captains need a signature that is present and not
// empty.
bool NoteGaraService::firmePrePartitaOk(const Gara& gara)
{
    return gara.squadraCasaFirmaCapitano && !gara.squadraCasaFirmaCapitano->isEmpty()
           && gara.squadraOspiteFirmaCapitano && !gara.squadraOspiteFirmaCapitano->isEmpty();
}

// Reads the match's highest-numbered set. Set 3 at 12 to 9 gives setNumero 3 and punteggio "12-9".
// A failed connection or query gives the same empty context as a match without sets, so a note can
// still be written, only without set and score.
NoteGaraService::Contesto NoteGaraService::getContestoGara(qint64 garaId)
{
    const auto conn = m_db.database();
    if (!conn.ok())
        return {};
    QSqlQuery q(*conn);
    q.prepare(QStringLiteral("SELECT SetNumero, SetPuntiCasa, SetPuntiOspite, SetDataOraInizio FROM tblSet "
                             "WHERE SetRifGara = ? ORDER BY SetNumero DESC LIMIT 1"));
    q.addBindValue(garaId);
    if (!q.exec() || !q.next())
        return {};
    // Column 3 is the start time. A set row can exist before the set starts; its number and score
    // are then left out, and there is no falling back to the set before it.
    if (q.isNull(3) || q.value(3).toString().isEmpty())
        return {};
    // A missing score counts as 0, so a started set without points reads "0-0".
    const qint64 casa = q.isNull(1) ? 0 : q.value(1).toLongLong();
    const qint64 ospite = q.isNull(2) ? 0 : q.value(2).toLongLong();
    return {q.value(0).toLongLong(), QString::number(casa) + QLatin1Char('-') + QString::number(ospite)};
}

qint64 NoteGaraService::_getUtenteId() const
{
    const auto& account = m_scope.get<AuthNotifier>().state().account;
    // 0 stands for both no account and an account without an id; the note is stored in either
    // case.
    return account ? account->utenteId.value_or(0) : 0;
}

std::optional<SyncPairs> NoteGaraService::buildNoteGaraSyncParams(bool isCasa, const Gara& gara, const QString& vars)
{
    if (!firmePrePartitaOk(gara))
        return std::nullopt;
    const Contesto c = getContestoGara(gara.id);
    const QDateTime now = m_scope.clock().now();
    // The quotes are part of the value. The year is followed directly by month and day, so 9:07:02
    // on the fifth of March ends in 0305 09:07:02.
    const QString dataOra = QLatin1Char('\'') + QString::number(now.date().year())
                            + now.toString(QStringLiteral("MMdd HH:mm:ss")) + QLatin1Char('\'');
    // Without a running set, SetNumero and Punteggio carry the bare word null, not a quoted text.
    return SyncPairs{
        {QStringLiteral("NoteGara"), QStringLiteral("1")},
        {QStringLiteral("DataOra"), dataOra},
        {QStringLiteral("SetNumero"), c.setNumero ? QString::number(*c.setNumero) : QStringLiteral("null")},
        {QStringLiteral("Punteggio"), c.punteggio ? SyncItems::sqlLiteral(*c.punteggio) : QStringLiteral("null")},
        {QStringLiteral("ab"), SyncItems::squadraAB(gara.squadraCasaAB, isCasa)},
        {QStringLiteral("vars"), vars},
    };
}

// Before the signatures the result is the same success as for a stored note, so callers need no
// check of their own. A failed insert returns its error and queues no publication.
DbStatus NoteGaraService::inserisciNotaGara(bool isCasa, const QString& cosa, const Gara& gara, const QString& vars)
{
    if (!firmePrePartitaOk(gara))
        return {};
    const Contesto c = getContestoGara(gara.id);
    const auto id = m_db.insertNotaGara(gara.id, _getUtenteId(), c.setNumero, c.punteggio, cosa, isCasa,
                                        SyncItems::squadraAB(gara.squadraCasaAB, isCasa), vars);
    if (!id.ok())
        return id.error();
    _pubblicaDopo();
    return {};
}

void NoteGaraService::_pubblicaDopo()
{
    // The note is written inside the transaction of the change it belongs to: the count and the
    // list are read again from the event loop, once that transaction has been committed or rolled
    // back, so that they never show a note that was not kept.
    if (m_pubblicazioneInCoda)
        return;
    // Several notes stored in one transaction share a single queued publication: the first sets
    // this flag and the others return early.
    m_pubblicazioneInCoda = true;
    // With `this` as the context object, Qt drops the queued call if the service is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so that a note stored by a slot of `noteChanged` queues a
            // publication of its own.
            m_pubblicazioneInCoda = false;
            emit noteChanged();
            // A holder that does not exist yet needs no refresh, since its constructor loads the
            // data itself.
            if (m_scope.has<NoteGaraCountProvider>())
                m_scope.get<NoteGaraCountProvider>().refresh();
            if (m_scope.has<NoteGaraListProvider>())
                m_scope.get<NoteGaraListProvider>().refresh();
        },
        Qt::QueuedConnection);
}

// An empty date or sex leaves its key out altogether: name X, number 12, no date and sex M give
// "Nome=X&Matricola=12&Sesso=M".
DbStatus NoteGaraService::notaInsertPersonaSJ(bool isCasa, const Gara& gara, const QString& matricola,
                                              const QString& nome, const QString& dataNascita, const QString& sesso)
{
    QString vars = QStringLiteral("Nome=") + nome + QStringLiteral("&Matricola=") + matricola;
    if (!dataNascita.isEmpty())
        vars += QStringLiteral("&DataNascita=") + dataNascita;
    if (!sesso.isEmpty())
        vars += QStringLiteral("&Sesso=") + sesso;
    return inserisciNotaGara(isCasa, QStringLiteral("InsertPersonaSJ"), gara, vars);
}

// The three flags are written even when off: shirt 7 for a captain who is no libero ends in
// "&NumeroMaglia=7&C=1&L1=0&L2=0".
DbStatus NoteGaraService::notaInsertAtleta(bool isCasa, const Gara& gara, const QString& matricola,
                                           const QString& nome, int numeroMaglia, bool capitano, bool libero1,
                                           bool libero2)
{
    return inserisciNotaGara(isCasa, QStringLiteral("InsertAtleta"), gara,
                             QStringLiteral("Nome=") + nome + QStringLiteral("&Matricola=") + matricola
                                 + QStringLiteral("&NumeroMaglia=") + QString::number(numeroMaglia)
                                 + QStringLiteral("&C=") + flag(capitano) + QStringLiteral("&L1=") + flag(libero1)
                                 + QStringLiteral("&L2=") + flag(libero2));
}

// Carries the whole new setting, not the difference from the old one, and identifies the athlete
// by matricola without the name.
DbStatus NoteGaraService::notaModificaAtleta(bool isCasa, const Gara& gara, const QString& matricola,
                                             int numeroMaglia, bool capitano, bool libero1, bool libero2)
{
    return inserisciNotaGara(isCasa, QStringLiteral("ModificaAtleta"), gara,
                             QStringLiteral("Matricola=") + matricola + QStringLiteral("&NumeroMaglia=")
                                 + QString::number(numeroMaglia) + QStringLiteral("&C=") + flag(capitano)
                                 + QStringLiteral("&L1=") + flag(libero1) + QStringLiteral("&L2=") + flag(libero2));
}

// This note and the next one use the key AtletaMatricola, where the insert and change notes use
// Matricola; the two differ from each other only in the action name.
DbStatus NoteGaraService::notaTogliAtleta(bool isCasa, const Gara& gara, const QString& matricola)
{
    return inserisciNotaGara(isCasa, QStringLiteral("TogliAtleta"), gara,
                             QStringLiteral("AtletaMatricola=") + matricola);
}

DbStatus NoteGaraService::notaEliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola)
{
    return inserisciNotaGara(isCasa, QStringLiteral("EliminaAtleta"), gara,
                             QStringLiteral("AtletaMatricola=") + matricola);
}

// The role becomes part of the action name instead of a key in the text, so each role gives a
// different action.
DbStatus NoteGaraService::notaAssegnaTesserato(bool isCasa, const Gara& gara, const QString& matricola,
                                               const QString& nome, const QString& ruolo)
{
    return inserisciNotaGara(isCasa, QStringLiteral("AssegnaTesserato") + ruolo, gara,
                             QStringLiteral("Nome=") + nome + QStringLiteral("&Matricola=") + matricola);
}

// The keys speak of ids, but the values written are the two shirt numbers passed in.
DbStatus NoteGaraService::notaModificaFormazioneAtleta(bool isCasa, const Gara& gara, int magliaIn, int magliaOut)
{
    return inserisciNotaGara(isCasa, QStringLiteral("ModificaFormazioneAtleta"), gara,
                             QStringLiteral("AtletaId_In=") + QString::number(magliaIn)
                                 + QStringLiteral("&AtletaId_Out=") + QString::number(magliaOut));
}

// ---- the two watchers of the current match ----

NoteGaraCountProvider::NoteGaraCountProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &NoteGaraCountProvider::refresh);
    refresh();
}

// A failed count shows as 0, like having no match. `changed` is emitted even when the number stays
// the same.
void NoteGaraCountProvider::refresh()
{
    const auto garaId = currentGaraId(m_scope);
    qint64 count = 0;
    if (garaId) {
        const auto n = m_scope.get<DatabaseHelper>().countNoteGara(*garaId);
        count = n.ok() ? *n : 0;
    }
    m_count = count;
    emit changed();
}

NoteGaraListProvider::NoteGaraListProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &NoteGaraListProvider::refresh);
    refresh();
}

// Builds a new list and replaces the old one whole, so a failed connection or query leaves an
// empty list and not the notes of the previous match.
void NoteGaraListProvider::refresh()
{
    QList<NotaGara> note;
    const auto garaId = currentGaraId(m_scope);
    auto& db = m_scope.get<DatabaseHelper>();
    // Without a match the database is not opened; the error result only gives both branches the
    // same type.
    const auto conn = garaId ? db.database() : DbResult<QSqlDatabase>(DbError{});
    if (garaId && conn.ok()) {
        QSqlQuery q(*conn);
        q.prepare(QStringLiteral("SELECT * FROM tblNoteGara WHERE NoteGaraRifGara = ? ORDER BY NoteGaraId ASC"));
        q.addBindValue(*garaId);
        if (q.exec()) {
            while (q.next()) {
                // A row that cannot be read is skipped without stopping the loop, so the list may
                // hold fewer notes than the table has for the match.
                const auto n = NotaGara::fromMap(db.rowMap(q));
                if (n.ok())
                    note.append(*n);
            }
        }
    }
    m_note = note;
    emit changed();
}
