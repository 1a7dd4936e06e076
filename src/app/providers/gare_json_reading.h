#pragma once
// The readings of the portal's JSON values that the match list, the portal browsing and the import
// share.

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>

namespace GareJson {

// Absent (missing or null).
inline bool assente(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// Whole number: an integer as is, a real truncated toward zero, a text holding a decimal integer;
// anything else none.
inline std::optional<qint64> intero(const QJsonValue& v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// The value's text form (an integer as its digits, a real as a real: 30.0 stays "30.0"); none
// when absent.
inline std::optional<QString> testo(const QJsonValue& v)
{
    if (assente(v))
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const QVariant n = v.toVariant();
        if (n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Int)
            return QString::number(n.toLongLong());
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', 17);
    }
    return QString();
}

// A value as received, for a column: NULL when absent, integers as integers, reals as reals,
// booleans as 1/0, texts as texts; none (not storable) for lists and objects.
inline std::optional<QVariant> comeRicevuto(const QJsonValue& v)
{
    if (assente(v))
        return QVariant();
    if (v.isBool())
        return QVariant(static_cast<qint64>(v.toBool() ? 1 : 0));
    if (v.isDouble()) {
        const QVariant n = v.toVariant();
        if (n.typeId() == QMetaType::LongLong || n.typeId() == QMetaType::Int)
            return QVariant(n.toLongLong());
        return QVariant(v.toDouble());
    }
    if (v.isString())
        return QVariant(v.toString());
    return std::nullopt;
}

} // namespace GareJson
