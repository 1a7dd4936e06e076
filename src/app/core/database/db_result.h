#pragma once
// Outcome of a storage operation: a value, or an error that the caller turns into its own text.
// Expected failures (no platform database open, a statement SQLite rejects, a row of the wrong
// shape) are values, never exceptions.

#include <QString>

#include <optional>
#include <utility>

struct DbError {
    enum class Kind {
        State, // no platform database open
        Sql,   // a statement failed (open, prepare, exec, commit)
        Type,  // a row whose column is missing or of another type
    };
    Kind kind = Kind::Sql;
    QString message;
};

template <typename T>
class [[nodiscard]] DbResult {
public:
    DbResult(T value)
        : m_value(std::move(value))
    {
    }
    DbResult(DbError error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return m_value.has_value(); }
    // Success, not the value: for DbResult<bool> test `r && *r`.
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    // The error; meaningful only when !ok().
    const DbError& error() const { return m_error; }
    const QString& errorMessage() const { return m_error.message; }
    bool isStateError() const { return !ok() && m_error.kind == DbError::Kind::State; }

private:
    std::optional<T> m_value;
    DbError m_error;
};

template <>
class [[nodiscard]] DbResult<void> {
public:
    DbResult() = default;
    DbResult(DbError error)
        : m_failed(true)
        , m_error(std::move(error))
    {
    }
    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const DbError& error() const { return m_error; }
    const QString& errorMessage() const { return m_error.message; }
    bool isStateError() const { return m_failed && m_error.kind == DbError::Kind::State; }

private:
    bool m_failed = false;
    DbError m_error;
};

using DbStatus = DbResult<void>;
