/*
 * Turns rows into the two athlete models, the one on a match's scoresheet and the one in a team's
 * archive, and writes the archived one as ordered key and value pairs. Each fromMap sends its
 * columns through one RowReader, then moves the filled model into result().
 */
#include "models/atleta.h"

#include "models/row_reader.h"

DbResult<Atleta> Atleta::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Atleta a;
    r.optInt(QStringLiteral("AtletaId"));
    a.matricola = r.reqText(QStringLiteral("AtletaMatricola"));
    // The match reference and the home side are read as required columns, but the values are
    // dropped: an Atleta doesn't know its match or its team.
    r.reqInt(QStringLiteral("AtletaRifGara"));
    r.reqInt(QStringLiteral("AtletaCasa"));
    a.numeroMaglia = r.optInt(QStringLiteral("AtletaNumeroMaglia"));
    a.capitano = r.reqFlag(QStringLiteral("AtletaCapitano"));
    a.libero1 = r.reqFlag(QStringLiteral("AtletaLibero1"));
    a.libero2 = r.reqFlag(QStringLiteral("AtletaLibero2"));
    a.infortunato = r.reqFlag(QStringLiteral("AtletaInfortunato"));
    a.escluso = r.flag0(QStringLiteral("AtletaEscluso"));
    a.numeroMagliaCambiato = r.optInt(QStringLiteral("AtletaNumeroMagliaCambiato"));
    r.optText(QStringLiteral("AtletaRiferimentoCamp3"));
    return r.result(std::move(a));
}

DbResult<AtletaArchivio> AtletaArchivio::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    AtletaArchivio a;
    a.matricola = r.reqText(QStringLiteral("ArchivioAtletaMatricola"));
    // A missing name becomes the empty text, so toJson writes a string for it, whereas a missing
    // birth date or sex stays none and becomes JSON null.
    a.nome = r.optText(QStringLiteral("ArchivioAtletaNome")).value_or(QString());
    a.dataNascita = r.optText(QStringLiteral("ArchivioAtletaDataNascita"));
    a.sesso = r.optText(QStringLiteral("ArchivioAtletaSesso"));
    return r.result(std::move(a));
}

QList<std::pair<QString, QJsonValue>> AtletaArchivio::toJson() const
{
    auto opt = [](const std::optional<QString>& s) { return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null); };
    return {
        {QStringLiteral("Matricola"), matricola},
        {QStringLiteral("Nome"), nome},
        {QStringLiteral("DataNascita"), opt(dataNascita)},
        {QStringLiteral("Sesso"), opt(sesso)},
    };
}
