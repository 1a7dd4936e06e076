#pragma once
// The outcome of an operation that a screen calls: done, refused or failed.
//
// - done: the action was recorded (or there was nothing to do and the caller asked for nothing).
// - refused: the action was not carried out because the rules forbid it now. `testo` is the
//   Italian text the scorer sees; an empty text is a silent refusal (the screen shows nothing,
//   but can still tell it apart from a recorded action).
// - failed: storage or synchronisation did not work. The failure has already been recorded in the
//   error log by the operation; `testo` is a short Italian text for the screen, never a raw
//   driver message.
//
// `EsitoDi<T>` carries a value as well, present when the outcome is done.

#include <QString>

#include <optional>
#include <utility>

class [[nodiscard]] Esito {
public:
    enum class Tipo { Fatto, Rifiutato, Fallito };

    Esito() = default;

    static Esito fatto() { return Esito(Tipo::Fatto, {}); }
    static Esito rifiutato(QString testo = {}) { return Esito(Tipo::Rifiutato, std::move(testo)); }
    static Esito fallito(QString testo) { return Esito(Tipo::Fallito, std::move(testo)); }

    Tipo tipo() const { return m_tipo; }
    const QString& testo() const { return m_testo; }

    bool isFatto() const { return m_tipo == Tipo::Fatto; }
    bool isRifiutato() const { return m_tipo == Tipo::Rifiutato; }
    bool isFallito() const { return m_tipo == Tipo::Fallito; }
    // A refusal with nothing to show the scorer.
    bool isSilenzioso() const { return m_tipo == Tipo::Rifiutato && m_testo.isEmpty(); }
    // Something the screen should show: a refusal with its text, or a failure.
    bool haMessaggio() const { return m_tipo != Tipo::Fatto && !m_testo.isEmpty(); }

    explicit operator bool() const { return isFatto(); }
    bool operator==(const Esito&) const = default;

private:
    Esito(Tipo tipo, QString testo)
        : m_tipo(tipo)
        , m_testo(std::move(testo))
    {
    }
    Tipo m_tipo = Tipo::Fatto;
    QString m_testo;
};

template <typename T>
class [[nodiscard]] EsitoDi {
public:
    EsitoDi(T valore)
        : m_valore(std::move(valore))
    {
    }
    // Only for a refusal or a failure.
    EsitoDi(Esito esito)
        : m_esito(std::move(esito))
    {
    }

    const Esito& esito() const { return m_esito; }
    bool isFatto() const { return m_esito.isFatto() && m_valore.has_value(); }
    explicit operator bool() const { return isFatto(); }
    const QString& testo() const { return m_esito.testo(); }

    // Only when isFatto().
    const T& valore() const { return *m_valore; }
    T& valore() { return *m_valore; }
    const T& operator*() const { return *m_valore; }
    const T* operator->() const { return &*m_valore; }

private:
    std::optional<T> m_valore;
    Esito m_esito;
};
