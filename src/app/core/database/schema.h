#pragma once
// The tables of the local databases and the default settings rows of a new platform database.
// The same CREATE statements serve the creation of a new file and the column migration of an
// existing one (every column definition is comma-free and keys are declared on their column, so
// a statement's column part can be split at its commas).

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace Schema {

// "CREATE TABLE IF NOT EXISTS tblPiattaforma (...)" of the application database.
const QString& piattaformaStatement();

// The statements of the platform database's tables, in creation (and migration) order.
const QStringList& platformStatements();

// The indexes of the platform database: every column that the engine, the rosters and the
// queue filter or sort on. Created (if missing) each time a file is opened, after the tables.
const QStringList& platformIndexes();

// The events that are sanctions, in the words of their partial index: a query that states its
// condition in these same words is served by the index. A chain of equalities, not an IN list:
// SQLite tests an IN list of more than two values through a temporary table that it builds on
// every insert into tblScout (each rally), which cost more than the rest of the insert.
#define ORVENTO_SCOUT_SANZIONE                                                                                      \
    "(ScoutAzioneTipo = 'RI' OR ScoutAzioneTipo = 'AR' OR ScoutAzioneTipo = 'AV' OR ScoutAzioneTipo = 'RG' OR "      \
    "ScoutAzioneTipo = 'PE' OR ScoutAzioneTipo = 'ES' OR ScoutAzioneTipo = 'SQ')"

// The names of those tables, in the same order.
const QStringList& platformTables();

// The column names of one table as declared (any table of either database); empty when unknown.
QStringList columnsOf(const QString& table);

// The default rows of tblVar of a new platform database, in insertion order (name, value).
const std::vector<std::pair<QString, QString>>& defaultVars();

// The ten colour settings keys, in the order of the default rows, and their default values.
const QStringList& colorKeys();
QString defaultColor(const QString& key);

} // namespace Schema
