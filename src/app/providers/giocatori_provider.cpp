#include "providers/giocatori_provider.h"

#include "core/database/database_helper.h"
#include "models/row_reader.h"
#include "providers/provider_scope.h"

#include <QSqlError>
#include <QSqlQuery>

bool AtletaConPersona::isIndisponibile(const QSet<int>& maglie) const
{
    if (atleta.numeroMaglia && maglie.contains(static_cast<int>(*atleta.numeroMaglia)))
        return true;
    const auto vista = atleta.numeroMagliaEffettivo();
    return vista && maglie.contains(static_cast<int>(*vista));
}

GiocatoriNotifier::GiocatoriNotifier(ProviderScope& scope)
    : m_scope(scope)
{
    scope.onPlatformReset(this, [this] { publish(GiocatoriState{}); });
}

void GiocatoriNotifier::publish(const GiocatoriState& s)
{
    m_state = s;
    Q_EMIT changed();
}

namespace {

struct ErroreLettura {
    QString testo;
};

QList<QVariantMap> leggi(QSqlDatabase& db, const QString& sql, const QVariantList& valori)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ErroreLettura{q.lastError().text()};
    for (const QVariant& v : valori)
        q.addBindValue(v);
    if (!q.exec())
        throw ErroreLettura{q.lastError().text()};
    QList<QVariantMap> out;
    while (q.next())
        out.append(rowToMap(q));
    return out;
}

QList<AtletaConPersona> atleti(QSqlDatabase& db, qint64 garaId, bool casa)
{
    const auto righe = leggi(
        db,
        QStringLiteral("SELECT a.*, p.PersonaNome, p.PersonaDataNascita, p.PersonaSesso, p.PersonaSJ FROM tblAtleta a "
                       "LEFT JOIN tblPersona p ON p.PersonaMatricola = a.AtletaMatricola AND p.PersonaRifGara = ? "
                       "AND p.PersonaRifTipoPersona = 1 WHERE a.AtletaRifGara = ? AND a.AtletaCasa = ? "
                       "ORDER BY a.AtletaNumeroMaglia"),
        {garaId, garaId, casa ? 1 : 0});
    QList<AtletaConPersona> out;
    for (const QVariantMap& r : righe) {
        auto atleta = Atleta::fromMap(r);
        if (!atleta)
            throw ErroreLettura{atleta.errorMessage()};
        RowReader rr(r);
        AtletaConPersona a;
        a.atleta = std::move(atleta).value();
        a.personaNome = rr.asText(QStringLiteral("PersonaNome")).value_or(QString());
        a.personaDataNascita = rr.asText(QStringLiteral("PersonaDataNascita"));
        a.personaSesso = rr.asText(QStringLiteral("PersonaSesso"));
        a.personaSJ = rr.looseFlag(QStringLiteral("PersonaSJ"));
        out.append(a);
    }
    return out;
}

} // namespace

void GiocatoriNotifier::caricaDati(qint64 garaId)
{
    if (m_state.garaId == garaId) {
        GiocatoriState s = m_state;
        s.isLoading = true;
        s.errorMessage.reset();
        publish(s);
    } else {
        GiocatoriState s;
        s.isLoading = true;
        publish(s);
    }
    try {
        auto conn = m_scope.get<DatabaseHelper>().database();
        if (!conn)
            throw ErroreLettura{conn.errorMessage()};
        QSqlDatabase db = *conn;
        GiocatoriState s = m_state;
        s.garaId = garaId;
        s.atletiCasa = atleti(db, garaId, true);
        s.atletiOspite = atleti(db, garaId, false);
        s.regoleAtleti.clear();
        for (const QVariantMap& r :
             leggi(db, QStringLiteral("SELECT * FROM tblRegolaAtleti WHERE RegolaAtletiRifGara = ?"), {garaId})) {
            auto regola = RegolaAtleti::fromMap(r);
            if (!regola)
                throw ErroreLettura{regola.errorMessage()};
            s.regoleAtleti.append(std::move(regola).value());
        }
        s.isLoading = false;
        publish(s);
    } catch (const ErroreLettura& e) {
        GiocatoriState s = m_state;
        s.isLoading = false;
        s.errorMessage = QStringLiteral("Errore caricamento giocatori: ") + e.testo;
        publish(s);
    }
}
