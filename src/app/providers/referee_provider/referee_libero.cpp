// Libero movements. The line-up holds a libero's registered shirt; screens pass the shirt shown.

#include "providers/referee_provider/referee_provider.h"

#include "models/row_reader.h"
#include "providers/referee_provider/referee_rules.h"

// Finds an athlete by either number and returns the registered shirt first and the shirt shown
// second. Registered 5 and changed to 15, both 5 and 15 give {5, 15}; with no changed number 5
// gives {5, 5}. If nobody matches, the number passed comes back twice, so callers have no failure
// case to handle.
RefereeNotifier::MaglieAtleta RefereeNotifier::_risolviMaglieAtleta(qint64 maglia, qint64 garaId, const QString& co)
{
    const auto righe = db().seleziona(
        QStringLiteral("SELECT AtletaNumeroMaglia, AtletaNumeroMagliaCambiato FROM tblAtleta WHERE AtletaRifGara = ? "
                       "AND AtletaCasa = ? AND (AtletaNumeroMaglia = ? OR AtletaNumeroMagliaCambiato = ?) LIMIT 1"),
        {garaId, co == QLatin1String("C") ? 1 : 0, maglia, maglia});
    if (righe.isEmpty())
        return {maglia, maglia};
    RowReader r(righe.first());
    const qint64 originale = r.optInt(QStringLiteral("AtletaNumeroMaglia")).value_or(maglia);
    const auto cambiato = r.optInt(QStringLiteral("AtletaNumeroMagliaCambiato"));
    return {originale, cambiato.value_or(originale)};
}

// Takes the libero off the line-up and writes the LO event. It opens no transaction, so it must be
// called inside one, as registraLiberoOut does.
void RefereeNotifier::scriviLiberoOut(Lavoro& l, int libero, int magliaRientra, const QString& ab,
                                      const QString& co, bool ricorsivo)
{
    const MaglieAtleta m = _risolviMaglieAtleta(libero, l.gara.id, co);
    db().esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = NULL WHERE "
                               "FormazioneRifGara = ? AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ? AND "
                               "FormazioneCambioNumeroMagliaLibero = ?"),
                {l.gara.id, ab, l.numeroSet, m.originale});
    // The work's own copy of the line-up is brought in step with the table and marked as changed.
    // Its key joins letter and set number, as in A_2.
    auto& righe = l.formazioni[ab + QLatin1Char('_') + QString::number(l.numeroSet)];
    for (Formazione& f : righe) {
        if (f.cambioNumeroMagliaLibero == m.originale)
            f.cambioNumeroMagliaLibero.reset();
    }
    l.formazioniCambiate = true;
    QString dettagli = QStringLiteral("AtletaId_In=%1&AtletaId_Out=%2").arg(magliaRientra).arg(m.originale);
    // The shown shirt is added only when it differs: 8 returning for libero 5 shown as 15 gives
    // AtletaId_In=8&AtletaId_Out=5&AtletaId_OutX=15.
    if (m.visualizzato != m.originale)
        dettagli += QStringLiteral("&AtletaId_OutX=") + QString::number(m.visualizzato);
    const int stato = l.set ? static_cast<int>(l.set->stato) : 0;
    const bool terminato = l.set && l.set->terminato;
    scriviEvento(l, eventoCorrente(l, QStringLiteral("LO"), co, dettagli, ricorsivo), stato, terminato);
}

Esito RefereeNotifier::registraLiberoOut(int libero, int magliaRientra, const QString& ab, const QString& co,
                                           bool ricorsivo)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    // Needs a current set whose state is exactly 1; otherwise nothing is written.
    if (!gara || !set || set->stato != 1)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb&) {
            scriviLiberoOut(l, libero, magliaRientra, ab, co, ricorsivo);
        }))
        return *errore;
    return concludi(l);
}
