#pragma once
// What the libero suggestion proposes, without widgets: the liberos that may enter, the one
// proposed, the back-row positions he may take and the one proposed.

#include "models/formazione.h"
#include "providers/giocatori_state.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct SuggerimentoLiberoResult {
    int magliaLibero = 0; // displayed shirt of the libero
    int magliaOut = 0;    // shirt on court of the back-row player he replaces
    bool operator==(const SuggerimentoLiberoResult&) const = default;
};

struct PosizioneLibero {
    std::optional<AtletaConPersona> atleta; // the athlete on court there, when one matches
    Formazione form;
    int visualPos = 1; // zone 1..6
};

struct PropostaLibero {
    QList<AtletaConPersona> liberi; // available, in roster order
    AtletaConPersona preselezionato;
    QList<PosizioneLibero> posizioni; // in the order shown
    std::optional<int> magliaOut;     // the position of zone 1, when there is one
};

// None when there is no available libero or no back-row position without a libero.
std::optional<PropostaLibero> propostaLibero(const QList<AtletaConPersona>& atleti,
                                             const QList<Formazione>& formazioni, bool isSinistra, int utilizziL1,
                                             int utilizziL2, const QSet<int>& maglieIndisponibili, int offset);

// "L1: 10 - Rossi Anna (C) (2001)" and "P5: 3 - Bianchi Eva".
QString rigaLibero(const AtletaConPersona& a, bool mostraAnno);
QString rigaPosizione(const PosizioneLibero& p, bool mostraAnno);
