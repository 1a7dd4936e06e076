#pragma once
// Text helpers of the athletes' roster: birth dates as typed, stored and sent, shirt and
// registration-number input.

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <optional>

class AtletiHelpers {
public:
    // Birth year of a stored date: the part before the first "-", else the third part of a
    // day/month/year text, else the whole text; none when that part is not a whole number.
    static std::optional<int> estraiAnno(const QString& data);

    // A typed birth date ("gg/mm/aaaa", "g/m/aaaa", "aaaa-mm-gg" ...) checked against the calendar;
    // years from 1900 to the year of `oggi`. None when it is not a real date.
    static std::optional<QDate> validaData(const QString& testo, const QDate& oggi);

    // What the birth-date input shows after an edit: the first 8 digits with "/" after the day
    // and the month.
    static QString formattaInputData(const QString& nuovo);

    // A stored birth date as shown in the archive: "aaaa-mm-gg" becomes "gg/mm/aaaa"; anything
    // else is shown as it is; none gives the empty text.
    static QString formattaData(const std::optional<QString>& data);

    // Birth date as the server reads it in a note's details: the eight digits of year, month and
    // day between single quotes; a text that is not a date is returned unchanged.
    static QString formatDataNascitaAaaaammgg(const QString& data);

    // A registration number as stored: trimmed, leading zeros dropped (may become empty).
    static QString normalizzaMatricola(const QString& testo);

    // The pattern a registration number must match: the platform's own when given and valid,
    // the default otherwise (a broken pattern from the server must not block entry).
    static QRegularExpression patternMatricola(const std::optional<QString>& regexpPiattaforma);
    static QString patternMatricolaPredefinito() { return QStringLiteral("^[\\d\\w]{1,12}$"); }

    // Whether a name has a surname and a first name (two runs of at least two characters).
    static bool nomeCompleto(const QString& nome);

    // A shirt number typed in the dialog: leading zeros dropped, 1 to 99; none otherwise.
    static std::optional<int> leggiNumeroMaglia(const QString& testo);
};
