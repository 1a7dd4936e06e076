/*
 * Keeps the rosters of one match in memory and changes them in the local database. Loading reads
 * both teams in one go and publishes a complete state; checks on shirts and rosters work on that
 * state without querying again. Each roster change runs in one transaction that covers the rows,
 * the items queued for synchronisation and the match notes, and then reloads the state. Inside an
 * operation a failed step throws ErroreDb, which the operation catches and turns into an error
 * message or an error result. The note parameters have to be built before the item is queued,
 * because the item carries them.
 */
#include "providers/giocatori_provider.h"

#include "core/database/database_helper.h"
#include "core/database/transazione_sql.h"
#include "models/atleti_helpers.h"
#include "providers/validazione_giocatori_check.h"
#include "core/network/sync_service.h"
#include "models/row_reader.h"
#include "providers/note_gara_provider.h"
#include "providers/provider_scope.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A failed statement inside one operation; caught by the operation itself, never beyond it.
struct ErroreDb {
    // Message of the driver or of a failed helper result. The write operations put their own
    // prefix in front of it before it reaches the state.
    QString testo;
};

// Small wrapper that prepares, binds and runs one statement and throws ErroreDb on failure, so the
// operations need no check after each step. Values are bound by position: the order of the bind
// calls must follow the question marks in the text. The paired overloads let it be used both as a
// named object and as a chained temporary.
class Sql {
public:
    Sql(const QSqlDatabase& db, const QString& testo)
        : m_q(db)
    {
        // Rows are read once from first to last, so the query need not keep earlier ones for going
        // back. It has to be set before the statement runs.
        m_q.setForwardOnly(true);
        if (!m_q.prepare(testo))
            throw ErroreDb{m_q.lastError().text()};
    }
    Sql& bind(const QVariant& v) &
    {
        m_q.addBindValue(v);
        return *this;
    }
    // Returns an rvalue again so that a chain on a temporary stays one, and the final exec() picks
    // the overload that moves the query out. With a plain reference the chain would end in the
    // other overload, whose result dies with the temporary.
    Sql&& bind(const QVariant& v) &&
    {
        m_q.addBindValue(v);
        return std::move(*this);
    }
    // The returned reference points into this object and is valid only as long as the object
    // lives.
    QSqlQuery& exec() &
    {
        run();
        return m_q;
    }
    // On a temporary the query moves out, so its rows outlive the statement object.
    QSqlQuery exec() &&
    {
        run();
        return std::move(m_q);
    }
    // First column of the first row, meant for the COUNT queries. No row, like a NULL, gives 0; a
    // failed statement throws and so is not mistaken for a zero count.
    qint64 scalar()
    {
        run();
        return m_q.next() ? m_q.value(0).toLongLong() : 0;
    }

private:
    void run()
    {
        if (!m_q.exec())
            throw ErroreDb{m_q.lastError().text()};
    }
    QSqlQuery m_q;
};

// Writes a group of statements as one: all of them or none. A write's rows, its queued items and
// its match notes go in one of these.
using Transazione = TransazioneSql<ErroreDb>;

// Unwraps a helper result or throws its message as ErroreDb. Errors in opening the database or
// converting a row thus take the same path to the catch block as failed statements.
template <typename T>
T valore(DbResult<T> r)
{
    if (!r.ok())
        throw ErroreDb{r.errorMessage()};
    return std::move(r).value();
}

// Team flag as the tables store it: 1 for home, 0 for guests. Other tables use different codes for
// the team, see isAtletaModificabileDopoFirme.
QVariant casa(bool isCasa)
{
    return isCasa ? 1 : 0;
}

// Text form of a flag for the note strings, as opposed to the integers bound to the statements.
QString f(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// An absent value becomes a null variant that still has the string type, which is stored as NULL;
// a present one is passed on unchanged.
QVariant opt(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<QString>());
}

// Before a flag is set on one athlete it is taken from every other athlete of the team.
void azzeraFlag(const QSqlDatabase& db, qint64 garaId, bool isCasa, bool capitano, bool libero1, bool libero2,
                const std::optional<QString>& tranneMatricola)
{
    // Column names cannot be bound as parameters, so they are put into the text below. They come
    // from this fixed list; the values are bound.
    const std::pair<bool, const char*> flags[] = {
        {capitano, "AtletaCapitano"}, {libero1, "AtletaLibero1"}, {libero2, "AtletaLibero2"}};
    for (const auto& [attivo, colonna] : flags) {
        // A flag that is not being given to the athlete stays where it is: adding an ordinary
        // player does not remove the team's captain.
        if (!attivo)
            continue;
        // Both occurrences of %1 are replaced by the one arg call. For the captain the statement
        // sets AtletaCapitano to 0 in the rows of this match and team where it is 1.
        QString testo = QStringLiteral("UPDATE tblAtleta SET %1 = 0 WHERE AtletaRifGara = ? AND AtletaCasa = ? AND %1 = 1")
                            .arg(QLatin1String(colonna));
        // The exception is used when an existing athlete is edited. When one is added there is no
        // row yet, and the callers pass nothing. The extra placeholder comes last, so its value
        // must be bound last as well.
        if (tranneMatricola)
            testo += QStringLiteral(" AND AtletaMatricola <> ?");
        Sql q(db, testo);
        q.bind(garaId).bind(casa(isCasa));
        if (tranneMatricola)
            q.bind(*tranneMatricola);
        q.exec();
    }
}

// Adds the athlete's row for one team, neither injured nor excluded. It does not look at flags
// held by others, so azzeraFlag has to run before it, or two captains could result.
void inserisciAtleta(const QSqlDatabase& db, qint64 garaId, bool isCasa, const QString& matricola, qint64 numero,
                     bool capitano, bool libero1, bool libero2)
{
    Sql(db, QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, "
                           "AtletaCapitano, AtletaLibero1, AtletaLibero2, AtletaInfortunato, AtletaEscluso) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"))
        .bind(matricola)
        .bind(garaId)
        .bind(casa(isCasa))
        .bind(numero)
        .bind(capitano ? 1 : 0)
        .bind(libero1 ? 1 : 0)
        .bind(libero2 ? 1 : 0)
        .exec();
}

// Values for a match note in key=value form, for example "Nome=ATLETA UNO
// G&Matricola=100009&NumeroMaglia=7&C=0&L1=0&L2=0". The texts are replaced in a single arg call,
// so a percent sequence inside a name is not taken for a placeholder.
QString varsInsertAtleta(const QString& nome, const QString& matricola, qint64 numero, bool c, bool l1, bool l2)
{
    return QStringLiteral("Nome=%1&Matricola=%2&NumeroMaglia=%3&C=%4&L1=%5&L2=%6")
        .arg(nome, matricola, QString::number(numero), f(c), f(l1), f(l2));
}

} // namespace

// When the platform is reset the loaded rosters are dropped, so that players of the previous one
// do not stay on screen.
GiocatoriNotifier::GiocatoriNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    scope.onPlatformReset(this, [this] { reset(); });
}

// The one place here that replaces m_state. The new state is stored before the signal goes out, so
// a listener that reads it back sees the new values.
void GiocatoriNotifier::publish(GiocatoriState s)
{
    m_state = std::move(s);
    Q_EMIT changed();
}

void GiocatoriNotifier::reset()
{
    publish(GiocatoriState{});
}

// Adds the message to the current state and leaves the loaded lists alone, so a failed write does
// not empty the screen.
void GiocatoriNotifier::fallito(const QString& prefisso, const QString& errore)
{
    publish(m_state.copyWith({.errorMessage = prefisso + errore}));
}

// Throws ErroreDb when the database cannot be obtained. It must therefore be called inside the try
// block of an operation, as the methods here do.
QSqlDatabase GiocatoriNotifier::db() const
{
    return valore(m_scope.get<DatabaseHelper>().database());
}

// Reads the rosters of a match into local lists and publishes them together at the end. If
// something fails on the way, the lists already in the state stay as they are and only the error
// and the end of loading are published.
void GiocatoriNotifier::caricaDati(qint64 garaId)
{
    // On a reload of the same match the current lists remain visible until the new ones are ready.
    // For another match the state starts blank, so that its screen does not show the previous
    // players meanwhile.
    if (m_state.garaId == garaId) {
        publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    } else {
        GiocatoriState iniziale;
        iniziale.isLoading = true;
        publish(iniziale);
    }
    try {
        const QSqlDatabase d = db();
        const qint64 nAtleti = Sql(d, QStringLiteral("SELECT COUNT(*) FROM tblAtleta WHERE AtletaRifGara = ?")).bind(garaId).scalar();
        const qint64 nPersone = Sql(d, QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaRifGara = ?")).bind(garaId).scalar();
        qDebug().noquote() << QStringLiteral("[GIOCATORI] caricaDati garaId=%1 tblAtleta=%2 tblPersona=%3").arg(garaId).arg(nAtleti).arg(nPersone);

        auto atleti = [&](bool isCasa) {
            QList<AtletaConPersona> out;
            // The left join keeps an athlete who has no person record. As an example of the person
            // chosen, take a matricola registered at home as PersonaId 4 and with the guests as
            // 20: the guest athlete gets 20. Were it registered only at home, COALESCE would fall
            // back to 4.
            QSqlQuery q = Sql(d, QStringLiteral(
                                      "SELECT a.*, p.PersonaNome AS _Nome, p.PersonaDataNascita AS _DataNascita, "
                                      "p.PersonaSesso AS _Sesso, p.PersonaSJ AS _SJ FROM tblAtleta a "
                                      "LEFT JOIN tblPersona p ON p.PersonaMatricola = a.AtletaMatricola "
                                      "AND p.PersonaRifGara = ? AND p.PersonaRifTipoPersona = 1 "
                                      "WHERE a.AtletaRifGara = ? AND a.AtletaCasa = ? "
                                      // One person per athlete: the same matricola may be registered in
                                      // both teams, and the join alone would list the athlete twice. The
                                      // person of the athlete's own team wins.
                                      "AND (p.PersonaId IS NULL OR p.PersonaId = COALESCE("
                                      "(SELECT MIN(p2.PersonaId) FROM tblPersona p2 WHERE p2.PersonaMatricola = a.AtletaMatricola "
                                      "AND p2.PersonaRifGara = a.AtletaRifGara AND p2.PersonaRifTipoPersona = 1 "
                                      "AND p2.PersonaCasa = a.AtletaCasa), "
                                      "(SELECT MIN(p3.PersonaId) FROM tblPersona p3 WHERE p3.PersonaMatricola = a.AtletaMatricola "
                                      "AND p3.PersonaRifGara = a.AtletaRifGara AND p3.PersonaRifTipoPersona = 1))) "
                                      "ORDER BY a.AtletaNumeroMaglia"))
                               .bind(garaId)
                               .bind(garaId)
                               .bind(casa(isCasa))
                               .exec();
            while (q.next()) {
                const QVariantMap row = rowToMap(q);
                // A row that cannot be converted throws and ends the whole load; it is not
                // skipped, since a roster with a player silently missing would mislead.
                AtletaConPersona a{valore(Atleta::fromMap(row))};
                const QVariant nome = row.value(QStringLiteral("_Nome"));
                // Without a person the name is empty, while birth date and sex stay unset. The
                // underscore aliases keep these joined values apart from the athlete's own
                // columns.
                a.personaNome = RowReader::present(nome) ? nome.toString() : QString();
                const QVariant data = row.value(QStringLiteral("_DataNascita"));
                if (RowReader::present(data))
                    a.personaDataNascita = data.toString();
                const QVariant sesso = row.value(QStringLiteral("_Sesso"));
                if (RowReader::present(sesso))
                    a.personaSesso = sesso.toString();
                // True only for a stored 1; a missing person or a NULL gives false.
                a.personaSJ = RowReader::present(row.value(QStringLiteral("_SJ"))) && row.value(QStringLiteral("_SJ")).toLongLong() == 1;
                out << a;
            }
            return out;
        };
        // Persons of type 1 in this team who have no athlete row yet, that is, those who can still
        // be added. Match and team are bound twice because the inner query has its own pair of
        // placeholders.
        auto disponibili = [&](bool isCasa) {
            QList<Persona> out;
            QSqlQuery q = Sql(d, QStringLiteral(
                                      "SELECT p.* FROM tblPersona p WHERE p.PersonaRifGara = ? AND p.PersonaCasa = ? "
                                      "AND p.PersonaRifTipoPersona = 1 AND NOT EXISTS (SELECT 1 FROM tblAtleta a "
                                      "WHERE a.AtletaRifGara = ? AND a.AtletaCasa = ? AND a.AtletaMatricola = p.PersonaMatricola) "
                                      "ORDER BY p.PersonaNome"))
                               .bind(garaId)
                               .bind(casa(isCasa))
                               .bind(garaId)
                               .bind(casa(isCasa))
                               .exec();
            while (q.next())
                out << valore(Persona::fromMap(rowToMap(q)));
            return out;
        };
        // The archive list is read as stored for the match and team. Unlike the available persons,
        // it also keeps those who are already on the roster.
        auto archivio = [&](bool isCasa) {
            QList<AtletaArchivio> out;
            QSqlQuery q = Sql(d, QStringLiteral("SELECT * FROM tblArchivioAtleta WHERE ArchivioAtletaRifGara = ? "
                                                 "AND ArchivioAtletaCasa = ? ORDER BY ArchivioAtletaNome"))
                               .bind(garaId)
                               .bind(casa(isCasa))
                               .exec();
            while (q.next())
                out << valore(AtletaArchivio::fromMap(rowToMap(q)));
            return out;
        };

        const auto atletiCasa = atleti(true);
        const auto atletiOspite = atleti(false);
        qDebug().noquote() << QStringLiteral("[GIOCATORI] atletiCasa=%1 atletiOspite=%2").arg(atletiCasa.size()).arg(atletiOspite.size());
        const auto dispCasa = disponibili(true);
        const auto dispOspite = disponibili(false);
        qDebug().noquote() << QStringLiteral("[GIOCATORI] disponibiliCasa=%1 disponibiliOspite=%2").arg(dispCasa.size()).arg(dispOspite.size());
        const auto archCasa = archivio(true);
        const auto archOspite = archivio(false);
        QList<RegolaAtleti> regole;
        {
            // The block ends the query's life before the state is published, so no statement of
            // this load is still open when listeners react to the change.
            QSqlQuery q = Sql(d, QStringLiteral("SELECT * FROM tblRegolaAtleti WHERE RegolaAtletiRifGara = ?")).bind(garaId).exec();
            while (q.next())
                regole << valore(RegolaAtleti::fromMap(rowToMap(q)));
        }
        // garaId is set here and not at the start, so the state names a newly opened match only
        // once its lists have been read.
        publish(m_state.copyWith({.garaId = std::optional<qint64>(garaId),
                                  .atletiCasa = atletiCasa,
                                  .atletiOspite = atletiOspite,
                                  .disponibiliCasa = dispCasa,
                                  .disponibiliOspite = dispOspite,
                                  .archivioCasa = archCasa,
                                  .archivioOspite = archOspite,
                                  .regoleAtleti = regole,
                                  .isLoading = false}));
    } catch (const ErroreDb& e) {
        qDebug().noquote() << QStringLiteral("[GIOCATORI] Errore caricaDati: %1").arg(e.testo);
        publish(m_state.copyWith({.isLoading = false, .errorMessage = QStringLiteral("Errore caricamento giocatori: ") + e.testo}));
    }
}

// Searches the loaded list, not the database, and gives an empty name when the matricola is not
// among the available persons.
QString GiocatoriNotifier::nomeDisponibile(bool isCasa, const QString& matricola) const
{
    for (const auto& p : m_state.disponibili(isCasa))
        if (p.matricola == matricola)
            return p.nome;
    return QString();
}

// Puts an already registered person on the roster. The row, the queued item and the note share one
// transaction; the lists are reloaded only after the commit, which moves the person from the
// available ones to the athletes.
void GiocatoriNotifier::_aggiungiAReferto(bool capitano, bool isCasa, const Gara& gara, bool libero1,
                                                      bool libero2, const QString& matricola, qint64 numeroMaglia)
{
    const QString prefisso = QStringLiteral("Errore aggiunta atleta: ");
    // Looked up before the write, while the person is still in the loaded list of available ones.
    const QString nome = nomeDisponibile(isCasa, matricola);
    try {
        const QSqlDatabase d = db();
        Transazione t(d);
        // Must come before the insert. No athlete is exempted in this call, so run afterwards it
        // would also take the flags from the row just added.
        azzeraFlag(d, gara.id, isCasa, capitano, libero1, libero2, std::nullopt);
        inserisciAtleta(d, gara.id, isCasa, matricola, numeroMaglia, capitano, libero1, libero2);
        const auto note = noteParams(isCasa, gara, varsInsertAtleta(nome, matricola, numeroMaglia, capitano, libero1, libero2));
        // The item is given the note parameters built just above, while the next call records the
        // note on the device. Both receive the same values, so local note and synchronised one
        // agree.
        accodaInsertAtleta(gara, isCasa, matricola, numeroMaglia, capitano, libero1, libero2, note);
        notaInsertAtleta(isCasa, gara, matricola, nome, numeroMaglia, capitano, libero1, libero2);
        // Last step of the block: an exception from any earlier line skips it, and then neither
        // rows nor queued item nor note remain.
        t.commit();
    } catch (const ErroreDb& e) {
        fallito(prefisso, e.testo);
        return;
    }
    caricaDati(gara.id);
}

// Registers a new person and puts them on the roster at once. Two rows, two queued items and two
// notes are written in one transaction, so a person cannot be left behind without the athlete when
// a later step fails.
void GiocatoriNotifier::_aggiungiPersonaSJ(bool capitano, bool isCasa, const std::optional<QString>& dataNascita,
                                                       const Gara& gara, bool libero1, bool libero2,
                                                       const QString& matricolaIn, const QString& nomeIn,
                                                       qint64 numeroMaglia, const std::optional<QString>& sesso)
{
    const QString prefisso = QStringLiteral("Errore aggiunta atleta SJ: ");
    // Trimmed once here and used for both rows and both items. The loading queries link athlete
    // and person by equal matricola, and a stray space in one of them would break the link.
    const QString matricola = matricolaIn.trimmed();
    const QString nome = nomeIn.trimmed();
    try {
        const QSqlDatabase d = db();
        Transazione t(d);
        // Fixed values: type 1, which is the type the roster queries look for, and PersonaSJ set
        // to 1. With another type the person would not be found by the join in caricaDati.
        Sql(d, QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaCasa, "
                              "PersonaNome, PersonaMatricola, PersonaSesso, PersonaDataNascita, PersonaComitato) "
                              "VALUES (?, 1, 1, ?, ?, ?, ?, ?, '')"))
            .bind(gara.id)
            .bind(casa(isCasa))
            .bind(nome)
            .bind(matricola)
            .bind(sesso.value_or(QString()))
            .bind(opt(dataNascita))
            .exec();

        QString varsPersona = QStringLiteral("Nome=%1&Matricola=%2").arg(nome, matricola);
        // Birth date and sex enter the note only when they have a value, so it has no empty pairs.
        // The date is reformatted for the note alone; the row and the queued item get it as it was
        // passed in.
        if (dataNascita && !dataNascita->isEmpty())
            varsPersona += QStringLiteral("&DataNascita=") + AtletiHelpers::formatDataNascitaAaaaammgg(*dataNascita);
        if (sesso && !sesso->isEmpty())
            varsPersona += QStringLiteral("&Sesso=") + *sesso;
        const auto notePersona = noteParams(isCasa, gara, varsPersona);
        // The person is queued ahead of the athlete, whose item refers to the same matricola.
        accodaInsertPersonaSJ(gara, isCasa, matricola, nome, sesso, dataNascita, notePersona);

        azzeraFlag(d, gara.id, isCasa, capitano, libero1, libero2, std::nullopt);
        inserisciAtleta(d, gara.id, isCasa, matricola, numeroMaglia, capitano, libero1, libero2);
        const auto noteAtleta = noteParams(isCasa, gara, varsInsertAtleta(nome, matricola, numeroMaglia, capitano, libero1, libero2));
        accodaInsertAtleta(gara, isCasa, matricola, numeroMaglia, capitano, libero1, libero2, noteAtleta);
        // The notes follow the same order as the items, person first and athlete second.
        notaInsertPersonaSJ(isCasa, dataNascita, gara, matricola, nome, sesso);
        notaInsertAtleta(isCasa, gara, matricola, nome, numeroMaglia, capitano, libero1, libero2);
        t.commit();
    } catch (const ErroreDb& e) {
        fallito(prefisso, e.testo);
        return;
    }
    caricaDati(gara.id);
}

// Changes shirt number and flags of an athlete already on the roster. The row is found by match,
// team and matricola, and the matricola itself is not changed here.
void GiocatoriNotifier::_modificaAtleta(bool capitano, bool isCasa, const Gara& gara, bool libero1,
                                                    bool libero2, const QString& matricola, qint64 numeroMaglia,
                                                    const std::optional<QString>& sesso)
{
    const QString prefisso = QStringLiteral("Errore modifica atleta: ");
    try {
        const QSqlDatabase d = db();
        Transazione t(d);
        {
            // Here the athlete is exempted, so the flags are taken from teammates only. For
            // example, when shirt 5 becomes captain instead of shirt 1, this clears shirt 1 and
            // the update below sets shirt 5.
            azzeraFlag(d, gara.id, isCasa, capitano, libero1, libero2, matricola);
            Sql(d, QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMaglia = ?, AtletaCapitano = ?, AtletaLibero1 = ?, "
                                  "AtletaLibero2 = ? WHERE AtletaRifGara = ? AND AtletaCasa = ? AND AtletaMatricola = ?"))
                .bind(numeroMaglia)
                .bind(capitano ? 1 : 0)
                .bind(libero1 ? 1 : 0)
                .bind(libero2 ? 1 : 0)
                .bind(gara.id)
                .bind(casa(isCasa))
                .bind(matricola)
                .exec();
            // The sex belongs to the person record and needs a statement of its own. An absent or
            // empty value leaves the stored one untouched. It stays on the device: neither the
            // item nor the note below is given it.
            if (sesso && !sesso->isEmpty()) {
                Sql(d, QStringLiteral("UPDATE tblPersona SET PersonaSesso = ? WHERE PersonaRifGara = ? AND PersonaCasa = ? "
                                      "AND PersonaMatricola = ?"))
                    .bind(*sesso)
                    .bind(gara.id)
                    .bind(casa(isCasa))
                    .bind(matricola)
                    .exec();
            }
        }
        // Unlike the note for an added athlete, this one has no name, since the matricola
        // identifies the athlete.
        const QString vars = QStringLiteral("Matricola=%1&NumeroMaglia=%2&C=%3&L1=%4&L2=%5")
                                 .arg(matricola, QString::number(numeroMaglia), f(capitano), f(libero1), f(libero2));
        const auto note = noteParams(isCasa, gara, vars);
        accodaModificaAtleta(gara, isCasa, matricola, numeroMaglia, capitano, libero1, libero2, note);
        notaModificaAtleta(isCasa, gara, matricola, numeroMaglia, capitano, libero1, libero2);
        t.commit();
    } catch (const ErroreDb& e) {
        fallito(prefisso, e.testo);
        return;
    }
    caricaDati(gara.id);
}

// Takes the athlete off the roster but keeps the person record, so after the reload the person
// appears again among the available ones. _eliminaAtleta is the variant that removes both.
void GiocatoriNotifier::_rimuoviDaReferto(bool isCasa, const Gara& gara, const QString& matricola)
{
    const QString prefisso = QStringLiteral("Errore rimozione atleta: ");
    try {
        const QSqlDatabase d = db();
        Transazione t(d);
        Sql(d, QStringLiteral("DELETE FROM tblAtleta WHERE AtletaRifGara = ? AND AtletaCasa = ? AND AtletaMatricola = ?"))
            .bind(gara.id)
            .bind(casa(isCasa))
            .bind(matricola)
            .exec();
        // On removal the key is AtletaMatricola, whereas adding and editing use Matricola.
        const auto note = noteParams(isCasa, gara, QStringLiteral("AtletaMatricola=") + matricola);
        accodaTogliAtleta(gara, isCasa, matricola, note);
        notaTogliAtleta(isCasa, gara, matricola);
        t.commit();
    } catch (const ErroreDb& e) {
        fallito(prefisso, e.testo);
        return;
    }
    caricaDati(gara.id);
}

// Removes the athlete from the roster and the person from the team. After the reload they are in
// neither list, and coming back requires a new registration.
void GiocatoriNotifier::_eliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola)
{
    const QString prefisso = QStringLiteral("Errore eliminazione atleta: ");
    try {
        const QSqlDatabase d = db();
        Transazione t(d);
        Sql(d, QStringLiteral("DELETE FROM tblAtleta WHERE AtletaRifGara = ? AND AtletaCasa = ? AND AtletaMatricola = ?"))
            .bind(gara.id)
            .bind(casa(isCasa))
            .bind(matricola)
            .exec();
        // The team is part of the condition, so a person registered with the same matricola in the
        // other team is kept.
        Sql(d, QStringLiteral("DELETE FROM tblPersona WHERE PersonaRifGara = ? AND PersonaCasa = ? AND PersonaMatricola = ?"))
            .bind(gara.id)
            .bind(casa(isCasa))
            .bind(matricola)
            .exec();
        const auto note = noteParams(isCasa, gara, QStringLiteral("AtletaMatricola=") + matricola);
        accodaEliminaAtleta(gara, isCasa, matricola, note);
        notaEliminaAtleta(isCasa, gara, matricola);
        t.commit();
    } catch (const ErroreDb& e) {
        fallito(prefisso, e.testo);
        return;
    }
    caricaDati(gara.id);
}

// Finds the team's non-athletes by way of the match row, which holds one matricola per role, and
// then looks up each person. A match that does not exist gives an empty list, not an error.
DbResult<QList<Persona>> GiocatoriNotifier::caricaAltriTesserati(qint64 garaId, bool isCasa)
{
    try {
        const QSqlDatabase d = db();
        QSqlQuery g = Sql(d, QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?")).bind(garaId).exec();
        if (!g.next())
            return QList<Persona>{};
        const QVariantMap gara = rowToMap(g);
        // Column suffix and the matching person type. For the home team, "VA" leads to
        // GaraSquadraCasaMatricolaVA and to persons of type 6. The order of this table is also the
        // order of the returned list.
        static const std::pair<const char*, int> ruoli[] = {{"A", 2}, {"VA", 6}, {"FT", 8}, {"M", 9}, {"D", 3}, {"AP", 10}};
        QList<Persona> out;
        for (const auto& [ruolo, tipo] : ruoli) {
            const QString colonna = (isCasa ? QStringLiteral("GaraSquadraCasaMatricola") : QStringLiteral("GaraSquadraOspiteMatricola"))
                + QLatin1String(ruolo);
            // A role without a matricola is simply left out, as is one whose person is not found
            // further down. The list can therefore be shorter than the table.
            const QVariant v = gara.value(colonna);
            if (!RowReader::present(v) || v.toString().isEmpty())
                continue;
            QSqlQuery q = Sql(d, QStringLiteral("SELECT * FROM tblPersona WHERE PersonaRifGara = ? AND PersonaMatricola = ? "
                                                 "AND PersonaRifTipoPersona = ? AND PersonaCasa = ? LIMIT 1"))
                               .bind(garaId)
                               .bind(v.toString())
                               .bind(tipo)
                               .bind(casa(isCasa))
                               .exec();
            if (q.next())
                out << valore(Persona::fromMap(rowToMap(q)));
        }
        return out;
    } catch (const ErroreDb& e) {
        return DbError{DbError::Kind::Sql, e.testo};
    }
}

// Tells whether an athlete may still be changed after the signatures. Four traces are looked for
// in turn: shirt in a line-up, entry as libero, injury, sanction. The first one found answers
// false, and a failed query returns an error instead of an answer.
DbResult<bool> GiocatoriNotifier::isAtletaModificabileDopoFirme(bool isCasa, qint64 garaId, const QString& matricola,
                                                                qint64 numeroMaglia)
{
    try {
        const QSqlDatabase d = db();
        // Used when the match is not found or its side has not been decided yet: home then counts
        // as A.
        QString casaAB = QStringLiteral("A");
        {
            QSqlQuery q = Sql(d, QStringLiteral("SELECT GaraSquadraCasaAB FROM tblGara WHERE GaraId = ?")).bind(garaId).exec();
            if (q.next() && !q.isNull(0))
                casaAB = q.value(0).toString();
        }
        // Line-ups are stored by side letter, not by home and guest, so the team has to be
        // translated. With "B" stored for the home team, home is B and the guests are A.
        const QString lettera = isCasa ? casaAB : (casaAB == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A"));
        // A shirt may occur as a starter or in one of three substitution columns, so the same
        // number is bound four times.
        if (Sql(d, QStringLiteral("SELECT COUNT(*) FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneSquadraAB = ? "
                                  "AND (FormazioneNumeroMaglia = ? OR FormazioneCambioNumeroMaglia = ? "
                                  "OR FormazioneCambioNumeroMagliaSZ = ? OR FormazioneCambioNumeroMagliaLibero = ?)"))
                .bind(garaId)
                .bind(lettera)
                .bind(numeroMaglia)
                .bind(numeroMaglia)
                .bind(numeroMaglia)
                .bind(numeroMaglia)
                .scalar()
            > 0)
            return false;
        // The action text must begin with this shirt number. For 7 the pattern is
        // "AtletaId_In=7&%"; the & after the number keeps it from matching 71 or 77. This table
        // marks the team with C or O.
        if (Sql(d, QStringLiteral("SELECT COUNT(*) FROM tblScout WHERE ScoutRifGara = ? AND ScoutSquadra = ? "
                                  "AND ScoutAzioneTipo = 'LI' AND ScoutAzioneVars LIKE ?"))
                .bind(garaId)
                .bind(isCasa ? QStringLiteral("C") : QStringLiteral("O"))
                .bind(QStringLiteral("AtletaId_In=%1&%").arg(numeroMaglia))
                .scalar()
            > 0)
            return false;
        // Searched by matricola, because the injury is recorded on the athlete's own row and not
        // by shirt.
        if (Sql(d, QStringLiteral("SELECT COUNT(*) FROM tblAtleta WHERE AtletaRifGara = ? AND AtletaCasa = ? "
                                  "AND AtletaMatricola = ? AND AtletaInfortunato = 1"))
                .bind(garaId)
                .bind(casa(isCasa))
                .bind(matricola)
                .scalar()
            > 0)
            return false;
        // The last check decides the result: without a sanction against this matricola in this
        // team the athlete can be changed.
        return Sql(d, QStringLiteral("SELECT COUNT(*) FROM tblSanzione WHERE SanzioneRifGara = ? AND SanzioneMatricola = ? "
                                     "AND SanzioneSquadra = ?"))
                   .bind(garaId)
                   .bind(matricola)
                   .bind(isCasa ? QStringLiteral("C") : QStringLiteral("O"))
                   .scalar()
            == 0;
    } catch (const ErroreDb& e) {
        return DbError{DbError::Kind::Sql, e.testo};
    }
}

// Compares with the effective shirt number of the loaded athletes, so caricaDati must have run for
// this match. The optional matricola leaves out the athlete being edited, who would otherwise
// clash with their own number.
bool GiocatoriNotifier::magliaDuplicata(qint64 numero, bool isCasa, const std::optional<QString>& escludiMatricola) const
{
    for (const auto& a : m_state.atleti(isCasa)) {
        if (a.magliaEffettiva() != numero)
            continue;
        if (escludiMatricola && a.atleta.matricola == *escludiMatricola)
            continue;
        return true;
    }
    return false;
}

// Passes the loaded roster, its counts and the match's rules to the checker. The current year
// comes from the scope's clock, not from the date of the match.
ValidazioneGiocatori GiocatoriNotifier::validaGiocatori(bool isCasa, const Gara& gara) const
{
    return ValidazioneGiocatoriCheck::valida(m_state.conteggi(isCasa), m_state.regoleAtleti, m_state.atleti(isCasa), gara,
                                             m_scope.clock().now().date().year());
}

// With both rosters empty the answer is 2 without any check. Otherwise each team is checked and
// the higher value wins, so 0 for one team and 1 for the other give 1.
int GiocatoriNotifier::validazioneStatus(const Gara& gara) const
{
    if (m_state.atletiCasa.isEmpty() && m_state.atletiOspite.isEmpty())
        return 2;
    const int casa = validaGiocatori(true, gara).statoMenu();
    const int ospite = validaGiocatori(false, gara).statoMenu();
    return std::max(casa, ospite);
}

// ---- synchroniser and match notes ----------------------------------------------------------------


namespace {

// Counterpart of valore for calls that return only a status. Thrown before the commit, the
// exception makes a failed queue entry or note undo the roster rows as well.
void verifica(const DbStatus& s)
{
    if (!s.ok())
        throw ErroreDb{s.errorMessage()};
}

} // namespace

// The result may be empty; the accoda... methods then pass an empty list of pairs, and the item is
// queued without a note.
std::optional<SyncPairs> GiocatoriNotifier::noteParams(bool isCasa, const Gara& gara, const QString& vars)
{
    return m_scope.get<NoteGaraService>().buildNoteGaraSyncParams(isCasa, gara, vars);
}

// Absent sex or birth date goes out as an empty string, since the options of the service take
// plain texts.
void GiocatoriNotifier::accodaInsertPersonaSJ(const Gara& gara, bool isCasa, const QString& matricola,
                                                           const QString& nome, const std::optional<QString>& sesso,
                                                           const std::optional<QString>& dataNascita,
                                                           const std::optional<SyncPairs>& note)
{
    SyncService::PersonaSJOpzioni o;
    o.isCasa = isCasa;
    o.sesso = sesso.value_or(QString());
    o.dataNascita = dataNascita.value_or(QString());
    o.noteGaraParams = note.value_or(SyncPairs{});
    verifica(m_scope.get<SyncService>().queueInsertPersonaSJ(gara, matricola, nome, 1, o));
}

void GiocatoriNotifier::accodaInsertAtleta(const Gara& gara, bool isCasa, const QString& matricola,
                                                        qint64 numero, bool c, bool l1, bool l2,
                                                        const std::optional<SyncPairs>& note)
{
    // Shirt numbers are 64-bit here, as read from the database, and are narrowed for the service;
    // the ones in use are far below that limit.
    verifica(m_scope.get<SyncService>().queueInsertAtleta(gara, isCasa, matricola, static_cast<int>(numero), c, l1, l2,
                                                          note.value_or(SyncPairs{})));
}

void GiocatoriNotifier::accodaModificaAtleta(const Gara& gara, bool isCasa, const QString& matricola,
                                                          qint64 numero, bool c, bool l1, bool l2,
                                                          const std::optional<SyncPairs>& note)
{
    verifica(m_scope.get<SyncService>().queueModificaAtleta(gara, isCasa, matricola, static_cast<int>(numero), c, l1, l2,
                                                            note.value_or(SyncPairs{})));
}

void GiocatoriNotifier::accodaTogliAtleta(const Gara& gara, bool isCasa, const QString& matricola,
                                                       const std::optional<SyncPairs>& note)
{
    verifica(m_scope.get<SyncService>().queueTogliAtleta(gara, isCasa, matricola, note.value_or(SyncPairs{})));
}

void GiocatoriNotifier::accodaEliminaAtleta(const Gara& gara, bool isCasa, const QString& matricola,
                                                         const std::optional<SyncPairs>& note)
{
    verifica(m_scope.get<SyncService>().queueEliminaAtleta(gara, isCasa, matricola, note.value_or(SyncPairs{})));
}

void GiocatoriNotifier::notaInsertPersonaSJ(bool isCasa, const std::optional<QString>& dataNascita,
                                                         const Gara& gara, const QString& matricola, const QString& nome,
                                                         const std::optional<QString>& sesso)
{
    verifica(m_scope.get<NoteGaraService>().notaInsertPersonaSJ(isCasa, gara, matricola, nome, dataNascita.value_or(QString()),
                                                                 sesso.value_or(QString())));
}

void GiocatoriNotifier::notaInsertAtleta(bool isCasa, const Gara& gara, const QString& matricola,
                                                      const QString& nome, qint64 numero, bool c, bool l1, bool l2)
{
    verifica(m_scope.get<NoteGaraService>().notaInsertAtleta(isCasa, gara, matricola, nome, static_cast<int>(numero), c, l1, l2));
}

void GiocatoriNotifier::notaModificaAtleta(bool isCasa, const Gara& gara, const QString& matricola,
                                                        qint64 numero, bool c, bool l1, bool l2)
{
    verifica(m_scope.get<NoteGaraService>().notaModificaAtleta(isCasa, gara, matricola, static_cast<int>(numero), c, l1, l2));
}

void GiocatoriNotifier::notaTogliAtleta(bool isCasa, const Gara& gara, const QString& matricola)
{
    verifica(m_scope.get<NoteGaraService>().notaTogliAtleta(isCasa, gara, matricola));
}

void GiocatoriNotifier::notaEliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola)
{
    verifica(m_scope.get<NoteGaraService>().notaEliminaAtleta(isCasa, gara, matricola));
}

// The writes run to their end at once (SQLite is synchronous here); they are coroutines so that
// callers may await them like the other asynchronous operations of the rosters.
QCoro::Task<void> GiocatoriNotifier::aggiungiAReferto(bool capitano, bool isCasa, const Gara& gara, bool libero1,
                                                      bool libero2, const QString& matricola, qint64 numeroMaglia)
{
    // No co_await is involved, so the reference parameters are not used after a suspension. A
    // failed write does not show in the task, which finishes normally; callers find the message in
    // the state.
    _aggiungiAReferto(capitano, isCasa, gara, libero1, libero2, matricola, numeroMaglia);
    co_return;
}

QCoro::Task<void> GiocatoriNotifier::aggiungiPersonaSJ(bool capitano, bool isCasa, const std::optional<QString>& dataNascita,
                                                       const Gara& gara, bool libero1, bool libero2, const QString& matricola,
                                                       const QString& nome, qint64 numeroMaglia,
                                                       const std::optional<QString>& sesso)
{
    // Person and athlete are written by this single call, so an awaiting caller never sees the
    // person registered without the athlete.
    _aggiungiPersonaSJ(capitano, isCasa, dataNascita, gara, libero1, libero2, matricola, nome, numeroMaglia, sesso);
    co_return;
}

QCoro::Task<void> GiocatoriNotifier::modificaAtleta(bool capitano, bool isCasa, const Gara& gara, bool libero1, bool libero2,
                                                    const QString& matricola, qint64 numeroMaglia,
                                                    const std::optional<QString>& sesso)
{
    // When this returns the lists have already been reloaded, or the error has been published in
    // their place.
    _modificaAtleta(capitano, isCasa, gara, libero1, libero2, matricola, numeroMaglia, sesso);
    co_return;
}

QCoro::Task<void> GiocatoriNotifier::rimuoviDaReferto(bool isCasa, const Gara& gara, const QString& matricola)
{
    _rimuoviDaReferto(isCasa, gara, matricola);
    co_return;
}

QCoro::Task<void> GiocatoriNotifier::eliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola)
{
    // Runs the removal of both athlete and person; rimuoviDaReferto is the one to call when the
    // person should stay available.
    _eliminaAtleta(isCasa, gara, matricola);
    co_return;
}
