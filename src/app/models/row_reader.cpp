/*
 * Turns the loosely typed QVariants of a row into typed values. The strict readings check the
 * stored type, record a mismatch or a missing required column through fail and missing, and return
 * a neutral value. The tolerant ones are const and record nothing. Reading continues after an
 * error, so a model is filled column by column and then passed to result(), which returns either
 * it or the first error. rowToMap and recordToMap build such rows from SQL data.
 */
#include "models/row_reader.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

bool RowReader::present(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

// Bool is not in the list, so a bool variant fails the strict integer and flag readings.
bool RowReader::isWholeNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool RowReader::isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// Accepts integers, reals and text, and gives none for everything else. A real loses its fraction
// toward zero: -7.9 becomes -7.
std::optional<qint64> RowReader::asIntOrNull(const QVariant& v)
{
    if (!present(v))
        return std::nullopt;
    if (isWholeNumber(v))
        return v.toLongLong();
    const int type = v.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = v.toDouble();
        // The bound lies just under 2^63 (about 9.223e18), so the cast below stays within qint64;
        // NaN and infinities give none.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (type == QMetaType::QString) {
        static const QRegularExpression re(QStringLiteral("^([+-]?)(?:0[xX]([0-9A-Fa-f]+)|([0-9]+))$"));
        // The sign, hexadecimal digits and decimal digits are captured apart: " -0x1F " is
        // trimmed, "1F" parses to 31 and the sign makes it -31. Digits too large for qint64 give
        // none.
        const auto m = re.match(v.toString().trimmed());
        if (!m.hasMatch())
            return std::nullopt;
        bool ok = false;
        qint64 n = m.captured(2).isEmpty() ? m.captured(3).toLongLong(&ok, 10)
                                           : m.captured(2).toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return m.captured(1) == QLatin1String("-") ? -n : n;
    }
    return std::nullopt;
}

void RowReader::fail(const QString& column, const char* expected, const QVariant& got)
{
    // Later errors often follow from the first one, so the first message is kept.
    if (!m_error.isEmpty())
        return;
    // The three texts go through one arg call, so a "%2" inside a column name is not substituted.
    m_error = QStringLiteral("Tipo non valido nella colonna %1: atteso %2, trovato %3")
                  .arg(column, QLatin1String(expected),
                       QLatin1String(got.metaType().isValid() ? got.metaType().name() : "null"));
}

void RowReader::missing(const QString& column)
{
    if (!m_error.isEmpty())
        return;
    m_error = QStringLiteral("Colonna obbligatoria mancante: %1").arg(column);
}

// Returns 0 both on failure and for a stored 0; only ok() or result() tells them apart.
qint64 RowReader::reqInt(const QString& column)
{
    const QVariant v = value(column);
    if (!present(v)) {
        missing(column);
        return 0;
    }
    if (!isWholeNumber(v)) {
        fail(column, "numero intero", v);
        return 0;
    }
    return v.toLongLong();
}

// None without an error means missing; none with an error means a value of another type.
std::optional<qint64> RowReader::optInt(const QString& column)
{
    const QVariant v = value(column);
    if (!present(v))
        return std::nullopt;
    if (!isWholeNumber(v)) {
        fail(column, "numero intero", v);
        return std::nullopt;
    }
    return v.toLongLong();
}

qint64 RowReader::intOr0(const QString& column)
{
    return optInt(column).value_or(0);
}

std::optional<qint64> RowReader::tolerantInt(const QString& column) const
{
    return asIntOrNull(value(column));
}

QString RowReader::reqText(const QString& column)
{
    const QVariant v = value(column);
    if (!present(v)) {
        missing(column);
        return {};
    }
    if (!isText(v)) {
        fail(column, "testo", v);
        return {};
    }
    return v.toString();
}

std::optional<QString> RowReader::optText(const QString& column)
{
    const QVariant v = value(column);
    if (!present(v))
        return std::nullopt;
    if (!isText(v)) {
        fail(column, "testo", v);
        return std::nullopt;
    }
    return v.toString();
}

// Checks the type first because asText cannot record an error; the number 20250307 then comes back
// as "20250307".
std::optional<QString> RowReader::optDateText(const QString& column)
{
    const QVariant v = value(column);
    if (!present(v))
        return std::nullopt;
    const int type = v.metaType().id();
    if (!isText(v) && !isWholeNumber(v) && type != QMetaType::Double && type != QMetaType::Float) {
        fail(column, "testo", v);
        return std::nullopt;
    }
    return asText(column);
}

std::optional<QString> RowReader::asText(const QString& column) const
{
    const QVariant v = value(column);
    if (!present(v))
        return std::nullopt;
    if (v.metaType().id() == QMetaType::Double) {
        // A whole real prints without its ".0", as a number stored by SQLite would.
        const double d = v.toDouble();
        // A fractional real, or one too large for the cast, falls through to QVariant's own text
        // form.
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

// Other whole numbers, such as 2, read as false without an error.
bool RowReader::reqFlag(const QString& column)
{
    return reqInt(column) == 1;
}

std::optional<bool> RowReader::optFlag(const QString& column)
{
    const auto n = optInt(column);
    if (!n)
        return std::nullopt;
    return *n == 1;
}

bool RowReader::flag0(const QString& column)
{
    return optInt(column).value_or(0) == 1;
}

// The text "1" gives false, since text is not converted here.
bool RowReader::looseFlag(const QString& column) const
{
    const QVariant v = value(column);
    if (!present(v))
        return false;
    if (isWholeNumber(v))
        return v.toLongLong() == 1;
    const int type = v.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return v.toDouble() == 1.0;
    return false;
}

// None is for a missing value only; a present value of an unsuitable type gives false.
std::optional<bool> RowReader::looseOptFlag(const QString& column) const
{
    if (!present(value(column)))
        return std::nullopt;
    return looseFlag(column);
}

// Inserting replaces an existing key, so of two columns with the same name the later one wins.
QVariantMap recordToMap(const QSqlRecord& record)
{
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        row.insert(f.name(), f.isNull() ? QVariant() : f.value());
    }
    return row;
}

// The query must already stand on a row, since the values are taken from its current position.
QVariantMap rowToMap(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QVariantMap row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.isNull(i) ? QVariant() : query.value(i));
    return row;
}
