#include "core/database/istruzioni_dirette.h"

#include <sqlite3.h>

#include <algorithm>

IstruzioniDirette::~IstruzioniDirette()
{
    svuota();
}

void IstruzioniDirette::svuota()
{
    for (const Istruzione& i : std::as_const(m_istruzioni))
        sqlite3_finalize(i.stmt);
    m_istruzioni.clear();
    m_connessione = nullptr;
}

bool IstruzioniDirette::tipoDiretto(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

void IstruzioniDirette::chiudi(Istruzione& i)
{
    // Reset at once: a statement left stepping would hold its read snapshot.
    sqlite3_reset(i.stmt);
    sqlite3_clear_bindings(i.stmt);
    i.testi.clear();
}

IstruzioniDirette::Istruzione* IstruzioniDirette::pronta(sqlite3* connessione, const QString& sql,
                                                        const QVariantList& valori, QString& errore)
{
    if (!connessione) {
        errore = QStringLiteral("Database non aperto");
        return nullptr;
    }
    if (connessione != m_connessione) {
        // Never a statement of another connection.
        svuota();
        m_connessione = connessione;
    }
    auto it = m_istruzioni.find(sql);
    if (it == m_istruzioni.end()) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare16_v3(connessione, sql.utf16(), int(sql.size() * sizeof(QChar)),
                                            SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        if (rc != SQLITE_OK || !s) {
            errore = QString::fromUtf8(sqlite3_errmsg(connessione));
            sqlite3_finalize(s);
            return nullptr;
        }
        it = m_istruzioni.insert(sql, Istruzione{s, {}});
    }
    Istruzione& i = it.value();
    if (sqlite3_bind_parameter_count(i.stmt) != valori.size()) {
        errore = QStringLiteral("Numero di valori diverso dai parametri");
        return nullptr;
    }
    i.testi.reserve(size_t(valori.size())); // one allocation for the run's texts
    for (int n = 0; n < valori.size(); ++n) {
        const QVariant& v = valori.at(n);
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(i.stmt, n + 1);
            break;
        case QMetaType::Int:
        case QMetaType::Bool:
            rc = sqlite3_bind_int(i.stmt, n + 1, v.toInt());
            break;
        case QMetaType::UInt:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(i.stmt, n + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(i.stmt, n + 1, v.toDouble());
            break;
        default: {
            // A text, bound for this run only, in the file's own encoding: SQLite would otherwise
            // convert it character by character on every run, slower than Qt's conversion. The
            // bytes live until the statement is reset. A null text is an empty text: a null
            // pointer would bind NULL.
            const QString* testo = static_cast<const QString*>(v.constData());
            if (testo->isEmpty()) {
                rc = sqlite3_bind_text(i.stmt, n + 1, "", 0, SQLITE_STATIC);
                break;
            }
            const QByteArray& utf8 = i.testi.emplace_back(testo->toUtf8());
            rc = sqlite3_bind_text(i.stmt, n + 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK) {
            errore = QString::fromUtf8(sqlite3_errmsg(connessione));
            chiudi(i);
            return nullptr;
        }
    }
    return &i;
}

std::optional<IstruzioniDirette::Esito> IstruzioniDirette::scrivi(sqlite3* connessione, const QString& sql,
                                                                  const QVariantList& valori)
{
    for (const QVariant& v : valori) {
        if (!tipoDiretto(v))
            return std::nullopt;
    }
    Esito esito;
    Istruzione* i = pronta(connessione, sql, valori, esito.errore);
    if (!i)
        return esito;
    int rc = sqlite3_step(i->stmt);
    if (rc == SQLITE_ROW)
        rc = SQLITE_DONE; // a write that happens to return rows: none are wanted here
    if (rc == SQLITE_DONE) {
        esito.ok = true;
        esito.righe = sqlite3_changes64(connessione);
        esito.idInserito = sqlite3_last_insert_rowid(connessione);
    } else {
        esito.errore = QString::fromUtf8(sqlite3_errmsg(connessione));
    }
    chiudi(*i);
    return esito;
}

namespace {

// A column's value typed as the QtSql driver types it; NULL as an invalid QVariant.
QVariant valoreColonna(sqlite3_stmt* s, int c)
{
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(s, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, c));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c)));
    case SQLITE_NULL:
        return {};
    default: {
        // A text of ASCII only (most are: the queue's items are encoded addresses) is widened
        // straight from the stored bytes, which costs less than SQLite's conversion to UTF-16;
        // any other goes through that conversion, which reads bytes that are not UTF-8 its own way.
        const auto* testo = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        const int n = sqlite3_column_bytes(s, c);
        if (std::all_of(testo, testo + n, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; }))
            return QVariant(QString::fromLatin1(testo, n));
        return QVariant(QString(static_cast<const QChar*>(sqlite3_column_text16(s, c)),
                                sqlite3_column_bytes16(s, c) / int(sizeof(QChar))));
    }
    }
}

} // namespace

template <typename Riga>
bool IstruzioniDirette::passa(sqlite3* connessione, Istruzione& i, QString& errore, Riga&& riga)
{
    const int colonne = sqlite3_column_count(i.stmt);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(i.stmt)) == SQLITE_ROW) {
        for (int c = 0; c < colonne; ++c)
            riga(c, valoreColonna(i.stmt, c));
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        errore = QString::fromUtf8(sqlite3_errmsg(connessione));
    chiudi(i);
    return ok;
}

std::optional<IstruzioniDirette::Righe> IstruzioniDirette::leggiPerPosizione(sqlite3* connessione, const QString& sql,
                                                                             const QVariantList& valori)
{
    for (const QVariant& v : valori) {
        if (!tipoDiretto(v))
            return std::nullopt;
    }
    Righe lettura;
    Istruzione* i = pronta(connessione, sql, valori, lettura.errore);
    if (!i)
        return lettura;
    const int colonne = sqlite3_column_count(i->stmt);
    lettura.ok = passa(connessione, *i, lettura.errore, [&](int c, QVariant v) {
        if (c == 0) {
            lettura.righe.append(QVariantList());
            lettura.righe.last().reserve(colonne);
        }
        lettura.righe.last().append(std::move(v));
    });
    return lettura;
}

std::optional<IstruzioniDirette::Lettura> IstruzioniDirette::leggi(sqlite3* connessione, const QString& sql,
                                                                   const QVariantList& valori)
{
    for (const QVariant& v : valori) {
        if (!tipoDiretto(v))
            return std::nullopt;
    }
    Lettura lettura;
    Istruzione* i = pronta(connessione, sql, valori, lettura.errore);
    if (!i)
        return lettura;
    const int colonne = sqlite3_column_count(i->stmt);
    if (i->colonne.size() != colonne) {
        // Named as QtSql names them (without double quotes).
        i->colonne.clear();
        for (int c = 0; c < colonne; ++c) {
            const auto* nome = static_cast<const char16_t*>(sqlite3_column_name16(i->stmt, c));
            i->colonne << QString::fromUtf16(nome).remove(QLatin1Char('"'));
        }
    }
    const QStringList& nomi = i->colonne;
    lettura.ok = passa(connessione, *i, lettura.errore, [&](int c, QVariant v) {
        if (c == 0)
            lettura.righe.append(QVariantMap());
        lettura.righe.last().insert(nomi.at(c), std::move(v));
    });
    return lettura;
}
