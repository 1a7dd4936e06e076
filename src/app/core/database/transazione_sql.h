#pragma once
// A transaction on a connection that rolls back unless committed. `E` is the caller's error type,
// built from the driver's text and thrown when the transaction cannot begin or commit.

#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

template <typename E>
class TransazioneSql {
public:
    explicit TransazioneSql(QSqlDatabase db)
        : m_db(std::move(db))
    {
        if (!m_db.transaction())
            throw E{m_db.lastError().text()};
    }
    ~TransazioneSql()
    {
        if (m_attiva)
            m_db.rollback();
    }
    TransazioneSql(const TransazioneSql&) = delete;
    TransazioneSql& operator=(const TransazioneSql&) = delete;
    void commit()
    {
        if (!m_db.commit())
            throw E{m_db.lastError().text()};
        m_attiva = false;
    }

private:
    QSqlDatabase m_db;
    bool m_attiva = true;
};
