#pragma once
// Reading of query strings ("k=v&k2=v2"), as written in the event log's details and in the queued
// synchronisation items, with a percent-decoding that never fails.

#include <QHash>
#include <QString>
#include <QStringList>

// Text keys to text values, kept in the order in which each key first appeared.
class QueryParams {
public:
    bool isEmpty() const { return m_keys.isEmpty(); }
    qsizetype size() const { return m_keys.size(); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    QString value(const QString& key, const QString& fallback = QString()) const
    {
        return m_values.value(key, fallback);
    }
    QString operator[](const QString& key) const { return m_values.value(key); }
    // The keys in order of first appearance.
    const QStringList& keys() const { return m_keys; }
    // A key set again keeps its place and takes the new value.
    void insert(const QString& key, const QString& value)
    {
        if (!m_values.contains(key))
            m_keys.append(key);
        m_values.insert(key, value);
    }
    bool operator==(const QueryParams& other) const
    {
        return m_keys == other.m_keys && m_values == other.m_values;
    }

private:
    QStringList m_keys;
    QHash<QString, QString> m_values;
};

class Helpers {
public:
    // "?a=1&b=2" -> {a: 1, b: 2}. One leading "?" is dropped; pieces without exactly one "=" are
    // skipped; "+" stays a plus sign.
    static QueryParams parseQueryString(const QString& text);

    // Percent-decoding that never fails: escapes that are not two hexadecimal digits stay as they
    // are; bytes that are not valid UTF-8 become U+FFFD.
    static QString decodificaSicura(const QString& text);
};
