/*
 * Holds the rules behind the sanction dialog, without any widgets: who can be sanctioned, what is
 * still allowed, and the texts and results of a choice. scoutsSquadra first narrows the match's
 * events to one team; costruisciListe and abilitazioni both expect that narrowed list, since they
 * do not check the side themselves. People are matched to past sanctions by person type and role,
 * so the role written into a result must have the same form as the one used in the lists.
 */
#include "features/referee/dialogs/sanzione_model.h"

#include "providers/referee_provider/scout_descriptions.h"

#include <algorithm>

namespace SanzioneModel
{

namespace
{

// Only these codes are tied to a person; sanzioniPersona skips RI, AR and RG, which concern the
// team.
const QStringList kPersonali { QStringLiteral("AV"), QStringLiteral("PE"), QStringLiteral("ES"),
    QStringLiteral("SQ") };

bool haCodice(const QList<Scout>& scouts, const QString& codice)
{
    return std::any_of(scouts.begin(), scouts.end(), [&](const Scout& s) { return s.azioneTipo == codice; });
}

void impostaFlag(PersonaRiga& r, const QSet<QString>& sanzioni)
{
    r.av = sanzioni.contains(QStringLiteral("AV"));
    r.pe = sanzioni.contains(QStringLiteral("PE"));
    r.es = sanzioni.contains(QStringLiteral("ES"));
    r.sq = sanzioni.contains(QStringLiteral("SQ"));
}

} // namespace

// The one table of codes, with short texts for the buttons and longer ones for the confirmation.
// It is built on the first call, and the returned reference stays valid afterwards.
const QList<TipoSanzione>& tipiSanzione()
{
    static const QList<TipoSanzione> tipi {
        { QStringLiteral("RI"), true, QStringLiteral("Richiesta impropria"),
            QStringLiteral("Richiesta Impropria") },
        { QStringLiteral("AR"), true, QStringLiteral("Avvertimento per RG"),
            QStringLiteral("Avvertimento per Ritardo di Gioco") },
        { QStringLiteral("RG"), true, QStringLiteral("Penalità per RG"),
            QStringLiteral("Penalità per Ritardo di Gioco") },
        { QStringLiteral("AV"), false, QStringLiteral("Avvertimento"), QStringLiteral("Avvertimento") },
        { QStringLiteral("PE"), false, QStringLiteral("Penalità"), QStringLiteral("Penalità") },
        { QStringLiteral("ES"), false, QStringLiteral("Espulsione"), QStringLiteral("Espulsione") },
        { QStringLiteral("SQ"), false, QStringLiteral("Squalifica"), QStringLiteral("Squalifica") },
    };
    return tipi;
}

// An unknown code gives a default entry and no error, so callers need to pass a code from the
// table.
TipoSanzione tipo(const QString& codice)
{
    for (const TipoSanzione& t : tipiSanzione()) {
        if (t.codice == codice)
            return t;
    }
    return {};
}

QString etichettaRuolo(const QString& codice)
{
    return TipoPersona::nome(codice);
}

// Events without a side belong to neither team and are dropped; the others keep their order.
QList<Scout> scoutsSquadra(const QList<Scout>& scouts, const QString& squadraCO)
{
    QList<Scout> out;
    for (const Scout& s : scouts) {
        if (s.squadra && *s.squadra == squadraCO)
            out.append(s);
    }
    return out;
}

// An athlete is found by type "A" and registered shirt number, any other team member by type "T"
// and role letters. Repeated sanctions of one kind collapse into a single entry.
QSet<QString> sanzioniPersona(
    const QList<Scout>& scoutsSquadra, const QString& tipoPersona, const QString& ruolo)
{
    QSet<QString> out;
    for (const Scout& s : scoutsSquadra) {
        if (!kPersonali.contains(s.azioneTipo))
            continue;
        const auto tipo = ScoutDettagli::valore(s.azioneVars, QStringLiteral("TipoPersona"));
        const auto r = ScoutDettagli::valore(s.azioneVars, QStringLiteral("Ruolo"));
        // Details without the two keys never name a person.
        if (!tipo || !r || *tipo != tipoPersona || *r != ruolo)
            continue;
        out.insert(s.azioneTipo);
    }
    return out;
}

Liste costruisciListe(const QList<Persona>& altriTesserati, const QList<AtletaConPersona>& atleti,
    const QList<Formazione>& formazioni, const QString& letteraCapitano, const QList<Scout>& scoutsSquadra)
{
    QSet<qint64> inCampo;
    for (const Formazione& f : formazioni) {
        // Line-up rows with a shirt number below 1 place nobody on court.
        if (f.numeroMaglia >= 1)
            inCampo.insert(f.numeroMagliaInCampo());
    }

    Liste l;
    for (const AtletaConPersona& a : atleti) {
        if (a.atleta.escluso)
            continue;
        // The changed number is the one shown, the original one identifies the athlete in the
        // events. With 7 changed to 17, the row shows 17 but its role is "7". If only one number
        // exists it serves for both, and an athlete with neither is left out.
        const std::optional<qint64> mostrato
            = a.atleta.numeroMagliaCambiato ? a.atleta.numeroMagliaCambiato : a.atleta.numeroMaglia;
        const std::optional<qint64> registrato
            = a.atleta.numeroMaglia ? a.atleta.numeroMaglia : a.atleta.numeroMagliaCambiato;
        if (!mostrato || !registrato)
            continue;
        // The marks are joined without a separator: a captain marked "C" who is also first libero
        // gets "CL1".
        QString segni;
        if (a.atleta.capitano)
            segni += letteraCapitano;
        if (a.atleta.libero1)
            segni += QStringLiteral("L1");
        if (a.atleta.libero2)
            segni += QStringLiteral("L2");
        PersonaRiga r;
        r.numero = QString::number(*mostrato);
        r.etichetta = segni.isEmpty() ? a.personaNome : QStringLiteral("%1 (%2)").arg(a.personaNome, segni);
        r.tipoPersona = QStringLiteral("A");
        r.ruolo = QString::number(*registrato);
        r.sesso = a.personaSesso;
        impostaFlag(r, sanzioniPersona(scoutsSquadra, r.tipoPersona, r.ruolo));
        // The line-up holds the number the athlete plays with, the sanction his registered one.
        const bool suCampo = std::any_of(inCampo.begin(), inCampo.end(), [&](qint64 n) { return a.haMaglia(n); });
        (suCampo ? l.inCampo : l.panchina).append(r);
    }
    // Numbers are compared as integers, because as text "10" would come before "9". The stable
    // sort keeps the incoming order for equal numbers.
    const auto perNumero = [](const PersonaRiga& x, const PersonaRiga& y) {
        return x.numero.toLongLong() < y.numero.toLongLong();
    };
    std::stable_sort(l.inCampo.begin(), l.inCampo.end(), perNumero);
    std::stable_sort(l.panchina.begin(), l.panchina.end(), perNumero);

    for (const Persona& p : altriTesserati) {
        QString codice = TipoPersona::lettere(p.rifTipoPersona);
        // A code with no entry has no role letters.
        if (codice == QString::number(p.rifTipoPersona))
            codice.clear();
        // These rows carry no number, so the dialog shows the label alone, and they keep the order
        // of the input.
        PersonaRiga r;
        r.etichetta = QStringLiteral("%1 (%2)").arg(p.nome, etichettaRuolo(codice));
        r.tipoPersona = QStringLiteral("T");
        r.ruolo = codice;
        impostaFlag(r, sanzioniPersona(scoutsSquadra, r.tipoPersona, r.ruolo));
        l.altriTesserati.append(r);
    }
    return l;
}

// Maps a button's code to its flag; an unknown code gives false, so such a button stays disabled.
bool Abilitazioni::abilitato(const QString& codice) const
{
    if (codice == QLatin1String("RI"))
        return richiestaImp;
    if (codice == QLatin1String("AR"))
        return avvertiRG;
    if (codice == QLatin1String("RG"))
        return penalitaRG;
    if (codice == QLatin1String("AV"))
        return avvertimento;
    if (codice == QLatin1String("PE"))
        return penalita;
    if (codice == QLatin1String("ES"))
        return espulsione;
    if (codice == QLatin1String("SQ"))
        return squalifica;
    return false;
}

// Works on the events of the whole match. RI and AR can each be given once per team; AR then opens
// RG, which stays available however often it is used. Without a person the four individual flags
// keep their defaults.
Abilitazioni abilitazioni(
    const QList<Scout>& scoutsSquadra, const std::optional<QSet<QString>>& sanzioniPersona)
{
    Abilitazioni a;
    a.richiestaImp = !haCodice(scoutsSquadra, QStringLiteral("RI"));
    a.avvertiRG = !haCodice(scoutsSquadra, QStringLiteral("AR"));
    a.penalitaRG = !a.avvertiRG;
    if (sanzioniPersona) {
        const QSet<QString>& s = *sanzioniPersona;
        const bool pe = s.contains(QStringLiteral("PE"));
        const bool es = s.contains(QStringLiteral("ES"));
        const bool sq = s.contains(QStringLiteral("SQ"));
        // A warning is limited per team: one AV to anybody blocks it for everybody. The other
        // sanctions look only at the person and can only rise: after PE, the person can still get
        // ES or SQ, but no AV or second PE.
        a.avvertimento = !haCodice(scoutsSquadra, QStringLiteral("AV")) && !pe && !es && !sq;
        a.penalita = !pe && !es && !sq;
        a.espulsione = !es && !sq;
        a.squalifica = !sq;
    }
    return a;
}

QString messaggioSquadra(const QString& codice, const QString& squadraAB, const QString& nomeSquadra)
{
    // The arguments go into one arg call, which replaces the markers in a single pass, so a team
    // name containing "%1" is left as it is.
    return QStringLiteral("Verrà assegnata la sanzione \"%1\" alla squadra %2 (%3). Continuare?")
        .arg(tipo(codice).nomeConferma, squadraAB, nomeSquadra);
}

// An athlete is described by place and shown number, as in "all'atleta in panchina con maglia
// numero 7"; anyone else by the row's label, which already includes the role.
QString messaggioIndividuale(const QString& codice, const PersonaRiga& riga, int tab)
{
    QString destinatario;
    if (riga.tipoPersona == QLatin1String("A")) {
        destinatario = QStringLiteral("all'atleta ");
        if (tab == 0)
            destinatario += QStringLiteral("in campo");
        else if (tab == 1)
            destinatario += QStringLiteral("in panchina");
        destinatario += QStringLiteral(" con maglia numero ") + riga.numero;
    } else {
        destinatario = QStringLiteral("a ") + riga.etichetta;
    }
    return QStringLiteral("Verrà assegnata la sanzione \"%1\" %2. Continuare?")
        .arg(tipo(codice).nomeConferma, destinatario);
}

// The person fields stay at their defaults, which marks the sanction as one for the team.
SanzioneResult risultatoSquadra(const QString& codice)
{
    SanzioneResult r;
    r.codice = codice;
    r.panchina = false;
    return r;
}

SanzioneResult risultatoIndividuale(const QString& codice, const PersonaRiga& riga, int tab)
{
    SanzioneResult r;
    r.codice = codice;
    r.tipoPersona = riga.tipoPersona;
    r.ruolo = riga.ruolo;
    r.numero = riga.numero;
    // Tab 0 is the court, so both the bench and the other members count as bench here.
    r.panchina = tab >= 1;
    return r;
}

} // namespace SanzioneModel
