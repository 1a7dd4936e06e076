/*
 * Loads one court position and works out which shirt holds it. The substitution columns are
 * layered over the starter: numeroMagliaInCampo looks at the libero first, then asks
 * numeroMagliaSottoLibero, which weighs the exceptional and the regular substitute, the latter
 * with the help of haRientro.
 */
#include "models/formazione.h"

#include "models/row_reader.h"

namespace {
// None, 0 and negative numbers all count as no substitution, so the look-ups below test this and
// not just whether a value is present.
bool positive(const std::optional<qint64>& n)
{
    return n && *n > 0;
}
} // namespace

DbResult<Formazione> Formazione::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Formazione f;
    f.id = r.optInt(QStringLiteral("FormazioneId"));
    f.rifGara = r.reqInt(QStringLiteral("FormazioneRifGara"));
    f.squadraAB = r.reqText(QStringLiteral("FormazioneSquadraAB"));
    f.setNumero = r.reqInt(QStringLiteral("FormazioneSetNumero"));
    f.posizione = r.reqInt(QStringLiteral("FormazionePosizione"));
    f.numeroMaglia = r.reqInt(QStringLiteral("FormazioneNumeroMaglia"));
    f.cambioNumeroMaglia = r.optInt(QStringLiteral("FormazioneCambioNumeroMaglia"));
    f.cambioNumeroMagliaSZ = r.optInt(QStringLiteral("FormazioneCambioNumeroMagliaSZ"));
    f.cambioNumeroMagliaLibero = r.optInt(QStringLiteral("FormazioneCambioNumeroMagliaLibero"));
    f.cambioPunteggio = r.optText(QStringLiteral("FormazioneCambioPunteggio"));
    f.cambioPunteggio2 = r.optText(QStringLiteral("FormazioneCambioPunteggio2"));
    f.cambioPunteggioSZ = r.optText(QStringLiteral("FormazioneCambioPunteggioSZ"));
    return r.result(std::move(f));
}

bool Formazione::haRientro() const
{
    // The return score alone isn't enough: without a regular substitute there is nobody to come
    // back for.
    return positive(cambioNumeroMaglia) && cambioPunteggio2 && !cambioPunteggio2->isEmpty();
}

qint64 Formazione::numeroMagliaSottoLibero() const
{
    // The exceptional substitute wins over the regular one, whether or not the starter had come
    // back.
    if (positive(cambioNumeroMagliaSZ))
        return *cambioNumeroMagliaSZ;
    // With starter 7 and substitute 12 this gives 12; once cambioPunteggio2 is filled in,
    // haRientro is true and the result is 7 again.
    if (positive(cambioNumeroMaglia) && !haRientro())
        return *cambioNumeroMaglia;
    return numeroMaglia;
}

qint64 Formazione::numeroMagliaInCampo() const
{
    if (positive(cambioNumeroMagliaLibero))
        return *cambioNumeroMagliaLibero;
    return numeroMagliaSottoLibero();
}

Formazione Formazione::copyWith(std::optional<qint64> cambioNumeroMaglia_,
                                std::optional<QString> cambioPunteggio_,
                                std::optional<QString> cambioPunteggio2_) const
{
    Formazione f = *this;
    // None means keep, so this method can't clear a field. To cancel a substitution pass 0, which
    // positive() treats as none.
    if (cambioNumeroMaglia_)
        f.cambioNumeroMaglia = cambioNumeroMaglia_;
    if (cambioPunteggio_)
        f.cambioPunteggio = cambioPunteggio_;
    if (cambioPunteggio2_)
        f.cambioPunteggio2 = cambioPunteggio2_;
    return f;
}
