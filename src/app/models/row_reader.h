#pragma once
// Typed reading of a row keyed by column names (a QVariantMap from a query or built by a caller).
// A missing key and SQL NULL are the same: a missing value. The first failing column is kept as
// the error, and every later read of the same reader returns a neutral value.
//
// Kinds of reading:
//   reqInt / optInt / intOr0  a whole number (required / or none / 0 when missing); another type fails
//   tolerantInt               whole number, real truncated, or decimal/"0x" text; otherwise none
//   reqText / optText         a text; another type fails
//   asText                    any value in its text form; none when missing
//   optDateText               a text, or a number in its text form: a date-time column (declared
//                             TIMESTAMP, so of numeric affinity) keeps a text that spells a number,
//                             such as "2025" or "20250307", as that number; another type fails
//   reqFlag / optFlag / flag0 a whole number, true only when 1 (required / none when missing /
//                             false when missing); another type fails
//   looseFlag / looseOptFlag  true only when the value is 1; never fails

#include "core/database/db_result.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

class QSqlQuery;
class QSqlRecord;

class RowReader {
public:
    explicit RowReader(const QVariantMap& row)
        : m_row(row)
    {
    }

    qint64 reqInt(const QString& column);
    std::optional<qint64> optInt(const QString& column);
    qint64 intOr0(const QString& column);
    std::optional<qint64> tolerantInt(const QString& column) const;
    QString reqText(const QString& column);
    std::optional<QString> optText(const QString& column);
    std::optional<QString> asText(const QString& column) const;
    std::optional<QString> optDateText(const QString& column);
    bool reqFlag(const QString& column);
    std::optional<bool> optFlag(const QString& column);
    bool flag0(const QString& column);
    bool looseFlag(const QString& column) const;
    std::optional<bool> looseOptFlag(const QString& column) const;

    bool ok() const { return m_error.isEmpty(); }
    DbError error() const { return {DbError::Kind::Type, m_error}; }

    // Builds the model when every reading succeeded, else the type error.
    template <typename T>
    DbResult<T> result(T value) const
    {
        if (ok())
            return value;
        return error();
    }

    // Whether a value counts as present (neither missing nor SQL NULL).
    static bool present(const QVariant& v);
    static bool isWholeNumber(const QVariant& v);
    static bool isText(const QVariant& v);
    // The tolerant whole-number reading of any value.
    static std::optional<qint64> asIntOrNull(const QVariant& v);

private:
    QVariant value(const QString& column) const { return m_row.value(column); }
    void fail(const QString& column, const char* expected, const QVariant& got);
    void missing(const QString& column);

    const QVariantMap& m_row;
    QString m_error;
};

// A query's current row keyed by column name; SQL NULL becomes a missing (invalid) value.
QVariantMap rowToMap(const QSqlQuery& query);
QVariantMap recordToMap(const QSqlRecord& record);
