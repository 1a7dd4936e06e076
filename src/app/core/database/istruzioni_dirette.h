#pragma once

// The writes of a hot path (a rally's rows and its queue item) run straight on SQLite: QtSql's
// binding builds a placeholder name and a hash entry for every value, and its result object
// another record per run, which together cost more than the statement itself. Each text is
// prepared once per connection and kept until the connection goes; a statement is reset as soon
// as it has run, so none holds a read snapshot (WAL checkpoints would wait on it).
//
// Values are bound as the QtSql driver binds them (integers and booleans as integers, doubles as
// reals, texts as texts, an invalid QVariant as NULL), so what reaches the file is the same; texts
// go in as UTF-8, the files' encoding, which SQLite would otherwise convert to on every run. A
// value of any other type makes `scrivi` answer std::nullopt without running anything, and the
// caller uses QtSql for that one.

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class IstruzioniDirette {
public:
    IstruzioniDirette() = default;
    ~IstruzioniDirette();
    IstruzioniDirette(const IstruzioniDirette&) = delete;
    IstruzioniDirette& operator=(const IstruzioniDirette&) = delete;

    struct Esito {
        bool ok = false;
        qint64 righe = 0;     // rows changed
        qint64 idInserito = 0; // rowid of the last insert
        QString errore;        // SQLite's text when !ok
    };

    // Runs a statement that returns no rows on `connessione`. A null answer: a value's type is not
    // one this path binds (nothing has run).
    std::optional<Esito> scrivi(sqlite3* connessione, const QString& sql, const QVariantList& valori);

    struct Lettura {
        bool ok = false;
        QList<QVariantMap> righe; // column name -> value, NULL as an invalid QVariant
        QString errore;
    };

    // Runs a query and reads every row, each value typed as the QtSql driver types it (integers as
    // qint64, reals as double, texts as QString, blobs as QByteArray). A null answer as for scrivi.
    std::optional<Lettura> leggi(sqlite3* connessione, const QString& sql, const QVariantList& valori);

    struct Righe {
        bool ok = false;
        QList<QVariantList> righe; // the values in the order of the query's columns
        QString errore;
    };
    // The same reading with each row's values by position (no names), for a caller that knows its
    // columns.
    std::optional<Righe> leggiPerPosizione(sqlite3* connessione, const QString& sql, const QVariantList& valori);

    // Finalises every statement; to be called before the connection closes (a statement still
    // prepared would keep it open).
    void svuota();

    static bool tipoDiretto(const QVariant& v);

private:
    struct Istruzione {
        sqlite3_stmt* stmt = nullptr;
        QStringList colonne; // names of the result's columns, read once
        std::vector<QByteArray> testi; // the texts bound to the run in progress
    };
    // The statement of `sql`, prepared and bound; an error text otherwise.
    Istruzione* pronta(sqlite3* connessione, const QString& sql, const QVariantList& valori, QString& errore);
    static void chiudi(Istruzione& i);
    // Steps through the rows, handing each column's value to `riga` (column index, value).
    template <typename Riga>
    bool passa(sqlite3* connessione, Istruzione& i, QString& errore, Riga&& riga);

    sqlite3* m_connessione = nullptr;
    QHash<QString, Istruzione> m_istruzioni;
};
