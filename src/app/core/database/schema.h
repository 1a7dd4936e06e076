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
