#pragma once
// Whether a text meant for the scorer carries a database driver's own words: a statement, a
// keyword of SQL, SQLite's or QtSql's phrases. Such words belong in the error log only.

#include <QRegularExpression>
#include <QString>

inline bool contieneTestoDelDriver(const QString& testo)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(INSERT\\s+INTO|DELETE\\s+FROM|UPDATE\\s+\\w+\\s+SET|SELECT\\s+.+\\s+FROM|CREATE\\s+TABLE|"
                       "ALTER\\s+TABLE|DROP\\s+TABLE|PRAGMA|sqlite_master|tbl[A-Z]\\w*)\\b|"
                       "constraint failed|malformed|not a database|no such (table|column)|disk image|"
                       "database is locked|readonly database|unable to open|Unable to fetch row|"
                       "Impossibile ottenere la riga|Parameter count mismatch|Driver not loaded|QSQLITE|sqlite"),
                       QRegularExpression::CaseInsensitiveOption);
    return re.match(testo).hasMatch();
}
