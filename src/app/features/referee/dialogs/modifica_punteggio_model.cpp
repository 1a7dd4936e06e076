/*
 * Holds the state steps behind the score correction, free of widgets. A state starts with new
 * points equal to current ones, and each step first asks its matching predicate, so a refused step
 * changes nothing. Once one side has changed and the reason is valid, the left and right points
 * are turned into home and away points for the answer.
 */
#include "features/referee/dialogs/modifica_punteggio_model.h"

namespace ModificaPunteggio {

namespace {

Lato altroLato(Lato l)
{
    return l == Lato::sx ? Lato::dx : Lato::sx;
}

} // namespace

QString altro()
{
    return QStringLiteral("Altro");
}

const QList<Motivazione>& motivazioni()
{
    // Built once, on first use. The last entry shows "Altro..." but carries the value of altro(),
    // which the reason checks compare with.
    static const QList<Motivazione> lista = [] {
        QList<Motivazione> l;
        for (const char* t : {"fallo di rotazione", "atleta non corrispondente a tagliando formazione inizio gara",
                              "fallo di formazione per sostituzione irregolare",
                              "fallo di formazione per libero non regolare",
                              "fallo di formazione per giocatore non presenta in lista atleti"}) {
            const QString s = QString::fromUtf8(t);
            l.append({s, s});
        }
        l.append({QStringLiteral("Altro..."), altro()});
        return l;
    }();
    return lista;
}

Stato Stato::iniziale(int puntiSx, int puntiDx)
{
    Stato s;
    s.attualiSx = s.nuoviSx = puntiSx;
    s.attualiDx = s.nuoviDx = puntiDx;
    return s;
}

bool Stato::puoAbbassare(Lato l) const
{
    // From 20-18, lowering the left to 19 blocks the right until the left is back at 20.
    return !cambiato(altroLato(l)) && nuovi(l) > 0;
}

bool Stato::puoAlzare(Lato l) const
{
    return !cambiato(altroLato(l)) && cambiato(l) && nuovi(l) < attuali(l);
}

void Stato::abbassa(Lato l)
{
    if (!puoAbbassare(l))
        return;
    (l == Lato::sx ? nuoviSx : nuoviDx) -= 1;
}

void Stato::alza(Lato l)
{
    if (!puoAlzare(l))
        return;
    (l == Lato::sx ? nuoviSx : nuoviDx) += 1;
}

bool Stato::motivazioneValida() const
{
    if (!motivazione || motivazione->isEmpty())
        return false;
    if (*motivazione == altro())
        return testoAltro.trimmed().size() >= kMinimoAltro;
    return true;
}

QString Stato::testoMotivazione() const
{
    if (!motivazione)
        return {};
    return *motivazione == altro() ? testoAltro.trimmed() : *motivazione;
}

bool Stato::puoConfermare() const
{
    return (cambiato(Lato::sx) || cambiato(Lato::dx)) && motivazioneValida();
}

std::optional<ModificaPunteggioResult> Stato::risultato(bool casaSx) const
{
    if (!puoConfermare())
        return std::nullopt;
    ModificaPunteggioResult r;
    r.puntiCasa = casaSx ? nuoviSx : nuoviDx;
    // With casaSx false, 19 on the left and 18 on the right give home 18, away 19.
    r.puntiOspite = casaSx ? nuoviDx : nuoviSx;
    r.motivazione = testoMotivazione();
    return r;
}

} // namespace ModificaPunteggio
