#pragma once
// The scoreboard document: everything a display shows, rebuilt from the engine's state, the current
// match and the team position. Its keys keep their order, so it is written by our own compact
// writer (QJsonObject would sort them).

#include "models/gara.h"
#include "providers/referee_provider/referee_state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// How the two teams are placed on the displays; the index is the order of the dialog's segments.
enum class PosizioneSquadre {
    casaSinistra = 0,  // home always on the left
    comeSegnapunti = 1, // as the scorer sees them, following the court changes
    latoOpposto = 2,   // facing the scorer: sides inverted, following the court changes
};

QString nomePosizione(PosizioneSquadre p);
// The value named `nome`, or none for any other text.
std::optional<PosizioneSquadre> posizioneDaNome(const QString& nome);

// A JSON value whose objects keep their keys in insertion order.
class ValoreTabellone {
public:
    enum class Tipo { Flag, Intero, Testo, Lista, Oggetto };

    ValoreTabellone(bool b);
    ValoreTabellone(int i);
    ValoreTabellone(qint64 i);
    ValoreTabellone(const char* s);
    ValoreTabellone(QString s);
    static ValoreTabellone lista();
    static ValoreTabellone oggetto();

    // Appends to an object (in order) or a list; returns *this for chaining.
    ValoreTabellone& add(const QString& key, ValoreTabellone value);
    ValoreTabellone& append(ValoreTabellone value);

    Tipo tipo() const { return m_tipo; }
    QStringList chiavi() const { return m_chiavi; }
    // The value of an object's key; null when absent.
    const ValoreTabellone* valore(const QString& key) const;

    // Compact JSON text: no whitespace, keys in insertion order.
    QString toJson() const;

private:
    explicit ValoreTabellone(Tipo t)
        : m_tipo(t)
    {
    }
    void scrivi(QString& out) const;

    Tipo m_tipo;
    bool m_flag = false;
    qint64 m_intero = 0;
    QString m_testo;
    QStringList m_chiavi;
    std::vector<ValoreTabellone> m_elementi;
};

using StatoTabellone = ValoreTabellone;

// The document for the displays. Pure: reads only its arguments.
StatoTabellone buildStatoTabellone(const RefereeState& referee, const std::optional<Gara>& gara,
                                   PosizioneSquadre posizione);
