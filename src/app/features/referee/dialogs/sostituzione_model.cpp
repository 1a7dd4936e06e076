/*
 * Works out who may enter and leave in a substitution, and takes the user from the count through
 * the pairs to the last confirmation. The constructor picks the first step, the taps fill
 * _selectedIn and _selectedOut, and _confirmCurrentPair() stores the pair and marks it on
 * _localFormazioni. The candidates are worked out again from that copy and from _coppie at each
 * request, so a confirmed pair changes what the next one may use. The score of a refusal is
 * reckoned apart, from the inputs alone.
 */
#include "features/referee/dialogs/sostituzione_model.h"

#include "features/referee/regole_sostituzione.h"

#include <algorithm>

using RegoleSostituzione::presente;

namespace {

// Put where a row would hold a score. Being non-empty, it makes completata() treat a return
// confirmed in this dialog as closed.
const QString kPending = QStringLiteral("pending");

bool completata(const Formazione& f)
{
    return presente(f.cambioNumeroMaglia) && f.cambioPunteggio2 && !f.cambioPunteggio2->isEmpty();
}

// Reads the first four characters: "2004-05-01" gives 2004. A shorter text, or one that does not
// start with a number of four characters, gives no year rather than 0.
std::optional<int> annoDa(const AtletaConPersona* a)
{
    if (!a || !a->personaDataNascita || a->personaDataNascita->size() < 4)
        return std::nullopt;
    bool ok = false;
    const int anno = a->personaDataNascita->left(4).toInt(&ok);
    return ok ? std::optional<int>(anno) : std::nullopt;
}

} // namespace

// _localFormazioni copies from m_in because the parameter has been moved from; this relies on m_in
// being declared before it in the class.
SostituzioneModello::SostituzioneModello(InputSostituzione input)
    : m_in(std::move(input))
    , _localFormazioni(m_in.formazioni)
{
    const int m = _computeMaxAvailable();
    // A fixed leaving player leads straight to the choice of who enters, even with a count of 0.
    // Otherwise 1 possible substitution skips the question of how many, and 0 starts at the last
    // step with no pairs.
    if (m_in.lockedFieldMaglia) {
        _step = Step::selectPair;
        _totalSubs = 1;
        _selectedOut = m_in.lockedFieldMaglia;
    } else if (m > 0) {
        _totalSubs = 1;
        _step = m == 1 ? Step::selectPair : Step::selectCount;
    } else {
        _step = Step::confirmAll;
        _totalSubs = 0;
    }
}

const AtletaConPersona* SostituzioneModello::atleta(int maglia) const
{
    return RegoleSostituzione::atletaDellaMaglia(m_in.atleti, maglia);
}

bool SostituzioneModello::isLiberoMaglia(qint64 maglia) const
{
    const AtletaConPersona* a = atleta(static_cast<int>(maglia));
    return a && (a->atleta.libero1 || a->atleta.libero2);
}

CandidatoSostituzione SostituzioneModello::candidato(int maglia, bool panchina) const
{
    CandidatoSostituzione c;
    c.maglia = maglia;
    const AtletaConPersona* a = atleta(maglia);
    if (panchina)
        c.nome = a ? a->personaNome : QString();
    else
        c.nome = a ? a->personaNome : QStringLiteral("N. %1").arg(maglia);
    c.annoNascita = annoDa(a);
    c.sesso = a ? a->personaSesso : std::nullopt;
    c.capitano = a && a->atleta.capitano;
    c.infortunato = a && a->atleta.infortunato;
    return c;
}

// The line-up is read first and the athletes after it, because the bench filter needs the sets of
// occupied, barred and returning shirts that the court pass fills.
CandidatiSostituzione SostituzioneModello::_getAvailablePlayers() const
{
    QSet<qint64> giaScelte;
    for (const CoppiaSostituzione& c : _coppie) {
        giaScelte.insert(c.magliaIn);
        giaScelte.insert(c.magliaOut);
    }
    const bool sz = eccezionale();
    const std::optional<int> locked = m_in.lockedFieldMaglia;
    QSet<qint64> inCampo;
    // Shirts of the pairs already confirmed here are barred from the start: after 10 enters for 7,
    // the row 7/10 is open, but 10 is not offered to leave again.
    QSet<qint64> barrati = giaScelte;
    QHash<qint64, qint64> rientri; // starter -> his substitute on court
    QHash<qint64, bool> bloccatoCampo;
    CandidatiSostituzione out;

    auto aggiungiCampo = [&](qint64 maglia, std::optional<int> partner, const Formazione& f) {
        CandidatoSostituzione c = candidato(static_cast<int>(maglia), false);
        c.partner = partner;
        c.bloccato = presente(f.cambioNumeroMagliaLibero);
        bloccatoCampo.insert(maglia, c.bloccato);
        out.campo.append(c);
    };

    for (const Formazione& f : _localFormazioni) {
        if (f.numeroMaglia < 1)
            continue;
        const qint64 titolare = f.numeroMaglia;
        // An exceptional substitute holds this place. He is listed only as the fixed leaving
        // player; the row's regular substitute is barred, and so is the starter once their
        // exchange was completed.
        if (presente(f.cambioNumeroMagliaSZ)) {
            const qint64 s = *f.cambioNumeroMagliaSZ;
            inCampo.insert(s);
            barrati.insert(s);
            if (locked && s == *locked)
                aggiungiCampo(s, std::nullopt, f);
            if (completata(f))
                barrati.insert(titolare);
            if (presente(f.cambioNumeroMaglia))
                barrati.insert(*f.cambioNumeroMaglia);
            continue;
        }
        // The starter has already come back, so neither of the two may change again; he is listed
        // only as the fixed leaving player.
        if (completata(f)) {
            inCampo.insert(titolare);
            barrati.insert(titolare);
            barrati.insert(*f.cambioNumeroMaglia);
            if (locked && titolare == *locked)
                aggiungiCampo(titolare, std::nullopt, f);
            continue;
        }
        const bool aperta = presente(f.cambioNumeroMaglia);
        // A place with a libero as starter or substitute counts as occupied but gives no court
        // candidate; the next test covers the row without a substitute.
        if (aperta && (isLiberoMaglia(titolare) || isLiberoMaglia(*f.cambioNumeroMaglia))) {
            inCampo.insert(*f.cambioNumeroMaglia);
            barrati.insert(*f.cambioNumeroMaglia);
            continue;
        }
        if (!aperta && isLiberoMaglia(titolare)) {
            inCampo.insert(titolare);
            barrati.insert(titolare);
            continue;
        }
        qint64 giocatore = titolare;
        bool diRientro = false;
        if (aperta) {
            const qint64 sostituto = *f.cambioNumeroMaglia;
            // Outside exceptional mode a substitute leaves in exchange for his starter, so he is
            // not offered when that starter is unavailable.
            if (!sz && RegoleSostituzione::magliaTra(m_in.atleti, m_in.maglieIndisponibili, titolare)) {
                inCampo.insert(sostituto);
                barrati.insert(sostituto);
                continue;
            }
            // A pair touched in this dialog is not offered as a return within the same dialog.
            if (!giaScelte.contains(titolare) && !giaScelte.contains(sostituto)) {
                rientri.insert(titolare, sostituto);
                diRientro = true;
            }
            giocatore = sostituto;
        }
        inCampo.insert(giocatore);
        if (!barrati.contains(giocatore))
            aggiungiCampo(giocatore, diRientro ? std::optional<int>(static_cast<int>(titolare)) : std::nullopt, f);
    }

    // Exceptional mode uses this looser filter for the bench: it leaves out those on court, those
    // a libero stands in for and those picked here, so a shirt barred from regular changes may
    // enter.
    QSet<qint64> occupateSZ;
    if (sz) {
        for (const Formazione& f : _localFormazioni) {
            if (f.numeroMaglia < 1)
                continue;
            occupateSZ.insert(f.numeroMagliaInCampo());
            if (presente(f.cambioNumeroMagliaLibero))
                occupateSZ.insert(f.numeroMagliaSottoLibero());
        }
    }

    for (const AtletaConPersona& a : m_in.atleti) {
        if (a.atleta.libero1 || a.atleta.libero2 || a.atleta.escluso)
            continue;
        const auto m = a.magliaEffettiva();
        if (!m)
            continue;
        if (a.isIndisponibile(m_in.maglieIndisponibili))
            continue;
        if (locked && a.atleta.infortunato)
            continue;
        CandidatoSostituzione c = candidato(static_cast<int>(*m), true);
        c.nome = a.personaNome;
        c.capitano = a.atleta.capitano;
        c.infortunato = a.atleta.infortunato;
        if (sz) {
            if (occupateSZ.contains(*m) || giaScelte.contains(*m))
                continue;
        } else {
            if (inCampo.contains(*m) || barrati.contains(*m))
                continue;
            if (rientri.contains(*m)) {
                const qint64 sostituto = rientri.value(*m);
                // With a fixed leaving player, other starters may not return: with 10 fixed and
                // rows 7/10 and 4/12 open, 7 is listed and 4 is not.
                if (locked && *locked != sostituto)
                    continue;
                c.partner = static_cast<int>(sostituto);
                c.bloccato = bloccatoCampo.value(sostituto, false);
            }
        }
        out.panchina.append(c);
    }

    auto perMaglia = [](const CandidatoSostituzione& x, const CandidatoSostituzione& y) { return x.maglia < y.maglia; };
    std::stable_sort(out.campo.begin(), out.campo.end(), perMaglia);
    std::stable_sort(out.panchina.begin(), out.panchina.end(), perMaglia);
    if (locked) {
        out.campo.erase(std::remove_if(out.campo.begin(), out.campo.end(),
                                       [&](const CandidatoSostituzione& c) { return c.maglia != *locked; }),
                        out.campo.end());
    }
    return out;
}

int SostituzioneModello::_computeMaxAvailable() const
{
    // With 6 allowed and 4 made, 2 are left, and 5 free on the bench with 6 on court still give 2.
    // Blocked rows do not count, since they cannot be picked.
    const int r = m_in.maxSostituzioni - m_in.sostituzioniEffettuate - static_cast<int>(_coppie.size());
    if (r < 1)
        return 0;
    const CandidatiSostituzione c = _getAvailablePlayers();
    const auto liberi = [](const QList<CandidatoSostituzione>& l) {
        return static_cast<int>(std::count_if(l.begin(), l.end(), [](const auto& x) { return !x.bloccato; }));
    };
    return std::min({r, liberi(c.panchina), liberi(c.campo)});
}

// Counts below 1 are ignored; keeping to the maximum is left to the caller.
void SostituzioneModello::scegliNumero(int n)
{
    if (_step == Step::selectCount && n >= 1)
        _totalSubs = n;
}

void SostituzioneModello::continua()
{
    if (_step == Step::selectCount)
        _step = Step::selectPair;
}

void SostituzioneModello::tapCampo(int maglia)
{
    if (_step != Step::selectPair || m_in.lockedFieldMaglia)
        return;
    const CandidatiSostituzione c = _getAvailablePlayers();
    const auto it = std::find_if(c.campo.begin(), c.campo.end(), [&](const auto& x) { return x.maglia == maglia; });
    if (it == c.campo.end() || it->bloccato)
        return;
    _selectedOut = maglia;
    // A substitute brings his starter with him: with row 7/10 open, a tap on 10 also selects 7 to
    // enter.
    if (it->partner) {
        _selectedIn = it->partner;
    } else if (_selectedIn) {
        // A returning starter chosen earlier is dropped when the new court player is not his
        // substitute: with 7 selected, a tap on 4 clears 7, whose partner is 10.
        for (const auto& b : c.panchina) {
            if (b.maglia == *_selectedIn && b.partner && *b.partner != maglia)
                _selectedIn.reset();
        }
    }
}

void SostituzioneModello::tapPanchina(int maglia)
{
    if (_step != Step::selectPair)
        return;
    const CandidatiSostituzione c = _getAvailablePlayers();
    const auto it = std::find_if(c.panchina.begin(), c.panchina.end(), [&](const auto& x) { return x.maglia == maglia; });
    if (it == c.panchina.end() || it->bloccato)
        return;
    _selectedIn = maglia;
    // The leaving player was set in the constructor and must stay as it is.
    if (m_in.lockedFieldMaglia)
        return;
    if (it->partner) {
        _selectedOut = it->partner;
    } else if (_selectedOut) {
        for (const auto& f : c.campo) {
            if (f.maglia == *_selectedOut && f.partner && *f.partner != maglia)
                _selectedOut.reset();
        }
    }
}

bool SostituzioneModello::_confirmCurrentPair()
{
    if (_step != Step::selectPair || !puoConfermare())
        return false;
    const int in = *_selectedIn;
    const int out = *_selectedOut;
    bool rientro = false;
    for (Formazione& f : _localFormazioni) {
        // A return has to match both shirts of an open row: 7 in and 10 out closes row 7/10.
        // Without such a match, the pair opens the row whose starter leaves.
        if (RegoleSostituzione::coppiaAperta(f) && *f.cambioNumeroMaglia == out && f.numeroMaglia == in) {
            f.cambioPunteggio2 = kPending;
            rientro = true;
            break;
        }
    }
    if (!rientro) {
        for (Formazione& f : _localFormazioni) {
            if (!presente(f.cambioNumeroMaglia) && f.numeroMaglia == out) {
                f.cambioNumeroMaglia = in;
                f.cambioPunteggio = kPending;
                break;
            }
        }
    }
    _coppie.append(CoppiaSostituzione{rientro, in, out, tipo()});
    _selectedIn.reset();
    _selectedOut.reset();
    ++_currentIndex;
    if (_currentIndex < _totalSubs)
        return false;
    if (m_in.lockedFieldMaglia)
        return true;
    _step = Step::confirmAll;
    return false;
}

// The refusing team keeps its points and the other is raised to a winning score. With a pointLimit
// of 25 and a scarto of 2, refusing at 20 gives the other 25, and refusing at 24 gives it 26.
QPair<int, int> SostituzioneModello::punteggioRifiuto() const
{
    const RegoleSet regole = m_in.regoleSet.value_or(RegoleSet(25, 2));
    const bool rifiutaCasa = m_in.squadraCO == QLatin1String("C");
    int casa = m_in.puntiCasa;
    int ospite = m_in.puntiOspite;
    const int p = rifiutaCasa ? casa : ospite;
    int obiettivo = std::max<int>(static_cast<int>(regole.pointLimit), p + static_cast<int>(regole.scarto));
    // A maximum caps the target: with 25 as the maximum, refusing at 24 gives 25 instead of 26. A
    // team already at 25 needs the other at 26 for it to be ahead.
    if (regole.max && *regole.max < obiettivo)
        obiettivo = p < *regole.max ? static_cast<int>(*regole.max) : p + 1;
    int& vincitore = rifiutaCasa ? ospite : casa;
    vincitore = std::max(vincitore, obiettivo);
    return {casa, ospite};
}

QString SostituzioneModello::testoRifiuto() const
{
    const auto [casa, ospite] = punteggioRifiuto();
    return QStringLiteral("Rifiutando la sostituzione eccezionale il set andrà perso per la squadra\n%1 - %2\ncon il "
                          "punteggio di %3-%4.")
        .arg(m_in.squadraAB, m_in.nomeSquadra)
        .arg(casa)
        .arg(ospite);
}

QList<CoppiaSostituzione> SostituzioneModello::marcatoreRifiuto()
{
    return {CoppiaSostituzione{false, -1, -1, QStringLiteral("RIFIUTO")}};
}
