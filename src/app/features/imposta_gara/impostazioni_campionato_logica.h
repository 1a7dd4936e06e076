#pragma once
// The pure pieces of the championship settings: which preset the stored results are, the texts of
// the caps, the numbers read from the fields (with their defaults) and the map of match columns
// that the editor saves at every change.

#include "models/gara.h"
#include "models/regole_set.h"

#include <QList>
#include <QString>
#include <QValidator>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace CampionatoLogica {

// Defaults shown and saved when the match row or a field holds no number.
constexpr qint64 kPointLimit = 25;
constexpr qint64 kUltimoSet = 25;
constexpr qint64 kScartoVincita = 2;
constexpr qint64 kCambioCampo = 13;
constexpr qint64 kMaxSostituzioni = 6;
constexpr qint64 kMaxTimeout = 2;
constexpr qint64 kGsPointLimit = 15;
constexpr qint64 kGsScarto = 2;
constexpr qint64 kGsCambioCampo = 8;
constexpr qint64 kMaxGiocatori = 6;
constexpr qint64 kMaxGiocatori1 = 7;
constexpr qint64 kMaxGiocatori2 = 8;
constexpr int kLimiteSostituzioni = 12;
constexpr int kLimiteTimeout = 99;

// The name of the first preset whose results are exactly the stored ones (repeats counted once);
// "Al meglio dei 5 set" when none is.
QString determineTipoRisultato(const QList<TipoRisultato>& stored);
// The index of the preset with exactly that name; 0 when none has it.
int getPresetIndex(const QString& nome);
// A cap as the read-only view shows it: "Nessun limite" when absent or not above its limit.
QString descrizioneMax(std::optional<qint64> max, qint64 limite);
// A stored cap as its field shows it: empty when absent or below 1.
QString testoMax(std::optional<qint64> max);
// A cap field's number: 0 when empty or not a number.
qint64 valoreMax(const QString& testo);
// The serve-limit field: its number when at least 1, otherwise no limit.
std::optional<qint64> maxBattutePerTurnoValue(const QString& testo);
// The whole numbers from `minimo` to 30.
QList<qint64> intervallo(qint64 minimo);
// The choices of an athletes dropdown: `intervallo(minimo)`, plus the current value when it lies
// outside, sorted ascending.
QList<qint64> scelte(qint64 minimo, qint64 valore);
// A number field's whole number, or the default when it is empty or holds no number.
qint64 numeroODefault(const QString& testo, qint64 predefinito);
// Results as "3-0  3-1  ...", sorted by home sets descending (equal home sets keep their order).
QString risultatiPossibili(QList<std::pair<qint64, qint64>> risultati);
QString risultatiPossibili(const QList<TipoRisultato>& risultati);

// What the editor holds at a save.
struct Valori {
    QString campionato;
    QString dettaglio;
    QString pointLimit;
    QString ultimoSet;
    QString scartoVincita;
    QString cambioCampo;
    QString maxBattute;
    QString maxSostituzioni;
    QString maxTimeout;
    qint64 maxLiberi = 0;
    qint64 maxGiocatori = kMaxGiocatori;
    qint64 maxGiocatori1 = kMaxGiocatori1;
    qint64 maxGiocatori2 = kMaxGiocatori2;
    // A cap column is written only when the match row held one when the dialog opened.
    std::optional<QString> pointLimitMax;
    std::optional<QString> ultimoSetMax;
    std::optional<QString> gsPointLimitMax;
};
// The match columns and values of one save (NULL for no serve limit).
QVariantMap mappaImpostazioni(const Valori& v);

struct GoldenSetDaSalvare {
    bool attivo = false;
    std::optional<qint64> pointLimit;
    std::optional<qint64> scarto;
    std::optional<qint64> cambioCampo;
};
// The golden-set values of one save: with the golden set off, none for all three.
GoldenSetDaSalvare goldenSet(bool attivo, const QString& pointLimit, const QString& scarto, const QString& cambioCampo);

// After "Max Liberi" changes: the values of the dropdowns now shown raised to their minimum.
struct MaxGiocatori {
    qint64 g = kMaxGiocatori;
    qint64 g1 = kMaxGiocatori1;
    qint64 g2 = kMaxGiocatori2;
    bool operator==(const MaxGiocatori&) const = default;
};
MaxGiocatori alzaAiMinimi(qint64 maxLiberi, MaxGiocatori valori);

// A number field's input: every character but the digits 0-9 is dropped from what is typed or
// pasted; with a maximum, an edit after which the number would exceed it is refused.
class CifreValidator : public QValidator {
public:
    explicit CifreValidator(std::optional<int> massimo = std::nullopt, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    std::optional<int> m_massimo;
};

} // namespace CampionatoLogica
