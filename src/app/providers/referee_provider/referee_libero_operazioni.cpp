// Libero in, exchange, re-designation, declaration of inability and the entry counts.

#include "providers/referee_provider/referee_provider.h"

#include "models/row_reader.h"
#include "providers/referee_provider/referee_rules.h"
#include "providers/referee_provider/scout_descriptions.h"

using namespace RefereeRules;

// Puts a libero on the row of the athlete being replaced and writes the LI event. A current set is
// enough here, whatever its state, unlike the exchange and the libero's exit, which ask for state
// 1.
Esito RefereeNotifier::registraLiberoIn(int libero, int magliaSostituita, const QString& ab, const QString& co)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    try {
        RefereeDb d = db();
        // The line-up column holds registered shirts, so the number passed is resolved before it
        // is stored.
        const MaglieAtleta m = _risolviMaglieAtleta(libero, gara->id, co);
        std::optional<qint64> rigaId;
        // The row is looked up in the loaded state by the shirt that numeroMagliaSottoLibero
        // reports, limited to the current set. The first match wins and its id makes the update
        // exact.
        for (const Formazione& f : m_state.formazioniSquadra(ab)) {
            if (f.setNumero == l.numeroSet && f.id && f.numeroMagliaSottoLibero() == magliaSostituita) {
                rigaId = f.id;
                break;
            }
        }
        RefereeTransazione t(d);
        if (rigaId) {
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ? WHERE FormazioneId = ?"),
                     {m.originale, *rigaId});
        } else {
            // With no match in the loaded state, the row is found in the table through any of the
            // three shirt columns: the starter's and the two for changes.
            d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ? WHERE FormazioneRifGara = ? "
                                    "AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ? AND (FormazioneNumeroMaglia = ? "
                                    "OR FormazioneCambioNumeroMaglia = ? OR FormazioneCambioNumeroMagliaSZ = ?)"),
                     {m.originale, gara->id, ab, l.numeroSet, magliaSostituita, magliaSostituita, magliaSostituita});
        }
        QString dettagli = QStringLiteral("AtletaId_In=%1&AtletaId_Out=%2").arg(m.originale).arg(magliaSostituita);
        // The suffix X marks the shown shirt of the libero and appears only when it differs from
        // the registered one. Libero 5 shown as 15 for athlete 8 gives
        // AtletaId_In=5&AtletaId_Out=8&AtletaId_InX=15.
        if (m.visualizzato != m.originale)
            dettagli += QStringLiteral("&AtletaId_InX=") + QString::number(m.visualizzato);
        scriviEvento(l, eventoCorrente(l, QStringLiteral("LI"), co, dettagli), statoSet(l), terminatoSet(l));
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    return concludi(l);
}

// Swaps one libero for another on the same row, leaving the replaced athlete's shirts as they are,
// and records a single LS event instead of an exit and an entry.
Esito RefereeNotifier::registraLiberoScambio(int liberoIn, int liberoOut, const QString& ab, const QString& co,
                                               bool ricorsivo)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set || set->stato != 1)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    try {
        RefereeDb d = db();
        const MaglieAtleta entra = _risolviMaglieAtleta(liberoIn, gara->id, co);
        const MaglieAtleta esce = _risolviMaglieAtleta(liberoOut, gara->id, co);
        RefereeTransazione t(d);
        // Matches on the registered number of the libero going out, since that is what the column
        // holds: with 5 in and 9 out, the row holding 9 now holds 5.
        d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ? WHERE FormazioneRifGara = ? "
                                "AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ? AND "
                                "FormazioneCambioNumeroMagliaLibero = ?"),
                 {entra.originale, gara->id, ab, l.numeroSet, esce.originale});
        QString dettagli = QStringLiteral("AtletaId_In=%1&AtletaId_Out=%2").arg(entra.originale).arg(esce.originale);
        // The two shown shirts are tested separately, so the details may carry one, both or
        // neither.
        if (entra.visualizzato != entra.originale)
            dettagli += QStringLiteral("&AtletaId_InX=") + QString::number(entra.visualizzato);
        if (esce.visualizzato != esce.originale)
            dettagli += QStringLiteral("&AtletaId_OutX=") + QString::number(esce.visualizzato);
        scriviEvento(l, eventoCorrente(l, QStringLiteral("LS"), co, dettagli, ricorsivo), statoSet(l), terminatoSet(l));
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    return concludi(l);
}

// Makes another athlete the libero: nuovoLibero identifies the athlete and nuovoNumero is the
// shirt to be worn. The observation, the athletes' marks, the line-up and the RD event are written
// under one transaction; the rosters are reloaded after it.
Esito RefereeNotifier::registraRidesignazione(int nuovoLibero, int nuovoNumero, bool ricorsivo, const QString& ab,
                                                const QString& co, int vecchioLibero)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    const int casa = co == QLatin1String("C") ? 1 : 0;
    try {
        RefereeDb d = db();
        RefereeTransazione t(d);
        QString testo = QStringLiteral("n° %1 - n° %2 RIDES. LIBERO").arg(vecchioLibero).arg(nuovoLibero);
        // The addition appears only when the shirt worn differs. Old 5, new 11 and number 20 give
        // "n° 5 - n° 11 RIDES. LIBERO (n° 11 gioca con maglia n° 20)".
        if (nuovoNumero != nuovoLibero)
            testo += QStringLiteral(" (n° %1 gioca con maglia n° %2)").arg(nuovoLibero).arg(nuovoNumero);
        Osservazione o = osservazioneSet(l, ab, testo);
        // osservazioneSet leaves the golden set mark unset, so it is copied from the current set
        // before the observation is written.
        o.goldenSet = set->goldenSet;
        scriviOsservazione(l, o);

        // The screens pass the shirts shown; the line-up's libero column and the details hold the
        // registered ones. A libero who already plays with another number (a second re-designation)
        // is found by either.
        const std::optional<AtletaMotore> vecchio = d.atletaDellaMaglia(gara->id, casa == 1, vecchioLibero);
        const std::optional<AtletaMotore> nuovo = d.atletaRichiesto(gara->id, casa == 1, nuovoLibero);
        // If the old libero is not found, or has no registered number, the number passed stands in
        // for it.
        const qint64 vecchioRegistrato = vecchio ? vecchio->numeroMaglia.value_or(vecchioLibero) : vecchioLibero;
        const qint64 nuovoRegistrato = nuovo->numeroMaglia.value_or(nuovoLibero);
        // A fixed column name, never built from the caller's text.
        const QString ruolo = vecchio && vecchio->libero2 ? QStringLiteral("AtletaLibero2") : QStringLiteral("AtletaLibero1");
        // The old libero is excluded only when found; the rest of the re-designation goes on
        // either way.
        if (vecchio)
            d.esegui(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 1 WHERE AtletaId = ?"), {vecchio->id});
        // The new athlete takes over the role column of the old libero, AtletaLibero1 when the old
        // one is not found or not marked as second. A changed number is stored only if it differs
        // from the registered shirt; otherwise that column is left untouched.
        if (nuovoNumero != nuovoRegistrato) {
            d.esegui(QStringLiteral("UPDATE tblAtleta SET %1 = 1, AtletaNumeroMagliaCambiato = ? WHERE AtletaId = ?").arg(ruolo),
                     {nuovoNumero, nuovo->id});
        } else {
            d.esegui(QStringLiteral("UPDATE tblAtleta SET %1 = 1 WHERE AtletaId = ?").arg(ruolo), {nuovo->id});
        }
        // The row may hold the old libero's registered shirt or the number passed, so both are
        // accepted. Registered 5 and passed as 15, a row with 5 or 15 receives the new libero's
        // registered shirt.
        d.esegui(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = ? WHERE FormazioneRifGara = ? "
                                "AND FormazioneSquadraAB = ? AND FormazioneSetNumero = ? AND "
                                "FormazioneCambioNumeroMagliaLibero IN (?, ?)"),
                 {nuovoRegistrato, gara->id, ab, l.numeroSet, vecchioRegistrato, vecchioLibero});
        const QString dettagli = QStringLiteral("OldLibero=%1&NewLibero=%2&NewNumero=%3")
                                     .arg(vecchioRegistrato)
                                     .arg(nuovoRegistrato)
                                     .arg(nuovoNumero);
        scriviEvento(l, eventoCorrente(l, QStringLiteral("RD"), co, dettagli, ricorsivo), statoSet(l), terminatoSet(l));
        confermaLavoro(t, l);
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    // The new libero's marks must be in the rosters before the screens read the engine again.
    ricaricaRose(gara->id);
    return concludi(l);
}

// Excludes the libero, writes the observation and records the DI event in one transaction. The
// line-up is not changed here, so a libero placed on a row stays there.
Esito RefereeNotifier::dichiaraInabile(int libero, const QString& ab, const QString& co)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            // The side letter becomes the home flag: "C" is home, the other valid side is not.
            d.aggiornaAtleta(gara->id, co == QLatin1String("C"), libero, QStringLiteral("AtletaEscluso = 1"));
            Osservazione o = osservazioneSet(l, ab, QStringLiteral("n° %1 DICH. INABILE").arg(libero));
            o.goldenSet = set->goldenSet;
            scriviOsservazione(l, o);
            scriviEvento(l, eventoCorrente(l, QStringLiteral("DI"), co, QStringLiteral("NumeroMaglia=") + QString::number(libero)),
                         statoSet(l), terminatoSet(l));
        }))
        return *errore;
    // Reached only when the transaction reported no error, so the rosters are read again with the
    // exclusion already stored.
    ricaricaRose(gara->id);
    return concludi(l);
}

// Counts libero entries from the recorded events and not from the line-up. LI and LS count as
// entries, while LO is left out by the query. The details hold registered shirts under
// AtletaId_In, so l1 and l2 must be registered numbers too, and co is the side letter, not the
// team letter.
RefereeNotifier::UtilizziLibero RefereeNotifier::contaUtilizziLibero(qint64 garaId, std::optional<int> l1,
                                                                     std::optional<int> l2, const QString& co)
{
    UtilizziLibero conta;
    if (!l1 && !l2)
        return conta;
    try {
        const auto righe = db().seleziona(QStringLiteral("SELECT ScoutAzioneVars FROM tblScout WHERE ScoutRifGara = ? AND "
                                                         "ScoutSquadra = ? AND ScoutAzioneTipo IN ('LI', 'LS')"),
                                          {garaId, co});
        for (const QVariantMap& r : righe) {
            const QString dettagli = r.value(QStringLiteral("ScoutAzioneVars")).toString();
            if (dettagli.isEmpty())
                continue;
            // Events whose details carry no readable entering shirt are skipped and not treated as
            // an error.
            const auto entra = ScoutDettagli::numero(dettagli, QStringLiteral("AtletaId_In"));
            if (!entra)
                continue;
            // One event raises at most one counter; if both numbers were equal, the first would
            // take it.
            if (l1 && *entra == *l1)
                ++conta.l1;
            else if (l2 && *entra == *l2)
                ++conta.l2;
        }
    } catch (const RefereeErrore&) {
        // A failed read drops any partial count and gives a fresh result, so the caller cannot
        // tell it from a match without entries.
        return {};
    }
    return conta;
}
