/*
 * Holds the decisions and texts of the set dialogs as functions without widgets, so that the same
 * input gives the same result. For a set start, propostaInizioSet() derives the suggested time
 * from the referee state and verificaOrarioInizio() judges the chosen one against the device's
 * time. For a set end, testiFineSet() turns the points and an optional sanction into texts and
 * button actions. Sides come as "C"/"O" and are shown as the letters A/B, which depend on the
 * letter of the home team.
 */
#include "features/referee/dialogs/set_dialogs_model.h"

#include "providers/referee_provider/referee_rules.h"

#include <QSize>

namespace {

QString hhmm(const QTime& t)
{
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString lettera(const QString& casaAB, const QString& co)
{
    return RefereeRules::letteraDiLato(casaAB, co);
}

} // namespace

// ---- set start ---------------------------------------------------------------------------------

QString InizioSetProposta::titolo() const
{
    QString t = QStringLiteral("Inizio Set ") + QString::number(numeroSet);
    // Added only when the previous set's end is known, for example "Inizio Set 3 (fine set 2 ore
    // 21:07)".
    if (fineSetPrecedente && numeroSetPrecedente)
        t += QStringLiteral(" (fine set %1 ore %2)").arg(*numeroSetPrecedente).arg(hhmm(fineSetPrecedente->time()));
    return t;
}

InizioSetProposta propostaInizioSet(const RefereeState& stato, const ConfigMap& config)
{
    InizioSetProposta p;
    p.numeroSet = stato.currentSetNumber;
    if (p.numeroSet > 1) {
        p.numeroSetPrecedente = p.numeroSet - 1;
        for (const SetGara& s : stato.sets) {
            if (s.numero != p.numeroSet - 1)
                continue;
            if (s.dataOraFine && !s.dataOraFine->isEmpty()) {
                if (const auto fine = RefereeRules::parseDataOra(*s.dataOraFine))
                    p.fineSetPrecedente = *fine;
            }
            // Only the first entry with the previous number counts, even when it has no usable end
            // time; then no time is proposed.
            break;
        }
    }
    if (p.fineSetPrecedente) {
        const auto corrente = stato.currentSet();
        const bool golden = corrente && corrente->goldenSet.value_or(false);
        const int intervallo = golden ? ConfigHelpers::getInt(config, QStringLiteral("SecondiIntervalloGoldenSet"), 300)
                                      : ConfigHelpers::getInt(config, QStringLiteral("SecondiIntervalloSet"), 180);
        // The sum is made on the full date and time and then cut to the minute. An end at 21:07:40
        // plus 180 seconds is 21:10:40 and proposes 21:10; one at 23:58:00 passes midnight and
        // proposes 00:01.
        const QTime t = p.fineSetPrecedente->addSecs(intervallo).time();
        p.orarioPredefinito = QTime(t.hour(), t.minute());
    }
    return p;
}

VerificaOrario verificaOrarioInizio(const QTime& scelto, const QTime& dispositivo, int tolleranzaMinuti)
{
    // Difference in whole minutes, positive when the chosen time is ahead of the device. With the
    // device at 20:30 and a tolerance of 5, 20:36 is refused, 20:35 and 20:25 ask for confirmation
    // and 20:30 is accepted. A negative tolerance counts as 0.
    const int d = (scelto.hour() * 60 + scelto.minute()) - (dispositivo.hour() * 60 + dispositivo.minute());
    if (d > 0 && d > std::max(0, tolleranzaMinuti))
        return VerificaOrario::rifiuta;
    if (d != 0)
        return VerificaOrario::conferma;
    return VerificaOrario::accetta;
}

QDateTime inizioSet(const QDateTime& adesso, const QTime& scelto)
{
    // The date comes from `adesso` and the seconds are set to zero.
    return QDateTime(adesso.date(), QTime(scelto.hour(), scelto.minute(), 0));
}

QString testoOrarioDiverso(const QTime& scelto, const QTime& dispositivo)
{
    return QStringLiteral("L'orario inserito (") + hhmm(scelto) + QStringLiteral(") è diverso dall'orario del dispositivo (")
        + hhmm(dispositivo) + QStringLiteral(").\nContinuare comunque?");
}

QString testoOrarioFuturo()
{
    return QStringLiteral("Non è possibile inserire un orario futuro.\nAttendere per iniziare la gara o inserire un "
                          "orario diverso.");
}

// ---- set end -----------------------------------------------------------------------------------

FineSetTesti testiFineSet(const FineSetInfo& fine, const QString& casaAB)
{
    // Any value but "B" counts as A, so the two letters below always differ.
    const QString casa = casaAB == QStringLiteral("B") ? QStringLiteral("B") : QStringLiteral("A");
    const QString ospite = RefereeRules::altraLettera(casa);
    FineSetTesti t;
    t.titolo = fine.garaTerminata ? QStringLiteral("Fine Gara") : QStringLiteral("Fine %1° Set").arg(fine.numeroSet);
    // With the home team as B and points 20 to 25, the winner is A and the text reads "Sq. A vince
    // il set 25-20": the higher score comes first, whichever side made it.
    const bool vinceCasa = fine.puntiCasa > fine.puntiOspite;
    const QString vincitore = vinceCasa ? casa : ospite;
    const int pv = std::max(fine.puntiCasa, fine.puntiOspite);
    const int pp = std::min(fine.puntiCasa, fine.puntiOspite);
    t.risultato = QStringLiteral("Sq. %1 vince il set %2-%3").arg(vincitore).arg(pv).arg(pp);
    // Without a sanctioned side only the title and the result are filled.
    if (!fine.squadraSanzionataCO)
        return t;
    t.penalita = true;
    const QString co = *fine.squadraSanzionataCO == QStringLiteral("C") ? QStringLiteral("C") : QStringLiteral("O");
    const QString altroCO = co == QStringLiteral("C") ? QStringLiteral("O") : QStringLiteral("C");
    const QString penalizzata = lettera(casa, co);
    const QString altra = RefereeRules::altraLettera(penalizzata);
    t.messaggioPenalita = QStringLiteral("La penalita per sq. %1 fa vincere il set a sq. %2 %3-%4")
                              .arg(penalizzata, vincitore)
                              .arg(pv)
                              .arg(pp);
    if (fine.puntiNextSetCasa > 0 || fine.puntiNextSetOspite > 0) {
        // The next set's points are shown in the order A-B, not home-guest: with the home team as
        // B, 2 home points and 0 guest points read "0-2".
        const int prossimoA = casa == QStringLiteral("A") ? fine.puntiNextSetCasa : fine.puntiNextSetOspite;
        const int prossimoB = casa == QStringLiteral("A") ? fine.puntiNextSetOspite : fine.puntiNextSetCasa;
        t.messaggioPenalita += QStringLiteral(" e il prossimo set iniziera col punteggio di %1-%2").arg(prossimoA).arg(prossimoB);
    }
    t.messaggioPenalita += QStringLiteral(".");
    // The button for the other team is offered only when the sanctioned team did not win the set;
    // the one for a further sanction to the same team is there in both cases.
    if (penalizzata != vincitore) {
        t.bottoneAltra = QStringLiteral("Sanzione anche\na sq. ") + altra;
        t.azioneAltra = FineSetSanzioneAltra{altroCO};
    }
    t.bottoneStessa = QStringLiteral("Ulteriore Sanzione\na sq. ") + penalizzata;
    t.azioneStessa = FineSetSanzioneStessa{co};
    return t;
}

// ---- court sides -------------------------------------------------------------------------------

namespace LatiCampo {

std::optional<QString> opposto(const std::optional<QString>& lato)
{
    // An empty optional equals no string, so a missing side falls through to none, as does an
    // unknown text.
    if (lato == QStringLiteral("SX"))
        return QStringLiteral("DX");
    if (lato == QStringLiteral("DX"))
        return QStringLiteral("SX");
    return std::nullopt;
}

std::optional<QString> latoAPerTocco(const QString& squadraAB, const QString& lato)
{
    // The result is the side of team A, whichever team was tapped: B placed on "SX" puts A on
    // "DX".
    return squadraAB == QStringLiteral("A") ? std::optional<QString>(lato) : opposto(lato);
}

QString squadraSxAB(const std::optional<QString>& latoA)
{
    if (latoA == QStringLiteral("SX"))
        return QStringLiteral("A");
    if (latoA == QStringLiteral("DX"))
        return QStringLiteral("B");
    // No side chosen yet gives the empty string.
    return QString();
}

} // namespace LatiCampo

bool puoAnnullareFineSet(int numeroSet, const std::optional<SetGara>& set, const Gara& gara)
{
    // A missing set counts as not golden, and an empty signature below counts as not signed.
    const bool golden = set && set->goldenSet.value_or(false);
    const bool firmato = gara.firmaPrimoArbitro && !gara.firmaPrimoArbitro->isEmpty();
    return numeroSet >= 2 && !golden && !firmato;
}

namespace SetDialogsLook {
bool isCompact(const QSize& finestra)
{
    // Only the height matters: 499 is compact, 500 is not.
    return finestra.height() < 500;
}
} // namespace SetDialogsLook
