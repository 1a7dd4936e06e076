#include "core/database/registro_echi.h"

#include "core/database/permessi_archivio.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>

#include <cstdio>

QString RegistroEchi::percorsoDi(const QString& dbPath)
{
    return dbPath + QStringLiteral("-echi");
}

RegistroEchi::Contenuto RegistroEchi::leggi(const QByteArray& testo)
{
    Contenuto out;
    const auto numero = [](QByteArrayView campo, qint64& valore) {
        if (campo.isEmpty() || campo.size() > 18)
            return false;
        for (const char c : campo)
            if (c < '0' || c > '9')
                return false;
        valore = campo.toLongLong();
        return valore > 0;
    };
    qsizetype da = 0;
    while (da < testo.size()) {
        const qsizetype fine = testo.indexOf('\n', da);
        if (fine < 0) {
            // A last line without its end: a write that never completed (a power cut).
            ++out.illeggibili;
            break;
        }
        const QByteArrayView riga = QByteArrayView(testo).sliced(da, fine - da);
        da = fine + 1;
        const qsizetype spazio = riga.indexOf(' ');
        Voce v;
        if (spazio < 0 || !numero(riga.first(spazio), v.sincroId) || !numero(riga.sliced(spazio + 1), v.garaId)) {
            ++out.illeggibili;
            continue;
        }
        out.voci.append(v);
    }
    return out;
}

RegistroEchi::RegistroEchi(const QString& dbPath)
    : m_percorso(percorsoDi(dbPath))
{
}

RegistroEchi::~RegistroEchi()
{
    // An empty journal says nothing: it goes with the opening that owned it, so that the folder
    // holds one only while a database is open or after a death left notes in it.
    if (m_file && m_file->isOpen() && !m_guasto && m_file->size() == 0) {
        m_file->close();
        QFile::remove(m_percorso);
    }
    m_file.reset();
    if (m_lock)
        m_lock->unlock();
}

RegistroEchi::Apertura RegistroEchi::apri()
{
    m_lock = std::make_unique<QLockFile>(m_percorso + QStringLiteral(".lock"));
    // Held for as long as the database is open: never taken over for its age, only when the
    // process that held it is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_errore = m_lock->error() == QLockFile::LockFailedError ? QStringLiteral("in uso da un'altra apertura")
                                                                  : QStringLiteral("lock non creabile");
        m_lock.reset();
        return Apertura::inUso;
    }
    PermessiArchivio::restringiFile(m_percorso + QStringLiteral(".lock"));
    if (QFileInfo::exists(m_percorso)) {
        QFile esistente(m_percorso);
        if (!esistente.open(QIODevice::ReadOnly)) {
            m_errore = esistente.errorString();
            return Apertura::illeggibile;
        }
        const QByteArray testo = esistente.readAll();
        if (esistente.error() != QFileDevice::NoError) {
            m_errore = esistente.errorString();
            return Apertura::illeggibile;
        }
        m_letto = leggi(testo);
    }
    // Each note goes out in one write of its own, at the end of the file.
    m_file = std::make_unique<QFile>(m_percorso);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_errore = m_file->errorString();
        m_file.reset();
        return Apertura::nonScrivibile;
    }
    PermessiArchivio::restringiFile(m_percorso);
    return Apertura::aperto;
}

bool RegistroEchi::aggiungi(qint64 sincroId, qint64 garaId)
{
    if (!scrivibile())
        return false;
    char riga[48];
    const int n = std::snprintf(riga, sizeof riga, "%lld %lld\n", static_cast<long long>(sincroId),
                                static_cast<long long>(garaId));
    if (m_file->write(riga, n) == n)
        return true;
    m_errore = m_file->errorString();
    m_guasto = true;
    return false;
}

bool RegistroEchi::ricomincia()
{
    if (!m_file || !m_file->isOpen())
        return false;
    if (m_letto.illeggibili > 0) {
        // What could not be read stays readable by a person: kept aside, never emptied.
        const QString base = m_percorso + QStringLiteral(".danneggiato-")
                             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString copia = base;
        for (int n = 2; QFileInfo::exists(copia); ++n)
            copia = base + QLatin1Char('-') + QString::number(n);
        m_file->close();
        if (!QFile::rename(m_percorso, copia)) {
            m_errore = QStringLiteral("non spostabile in ") + copia;
            m_guasto = true;
            return false;
        }
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            m_errore = m_file->errorString();
            m_guasto = true;
            return false;
        }
        PermessiArchivio::restringiFile(m_percorso);
        m_letto = {};
        m_daParte = copia;
        return true;
    }
    m_letto = {};
    // Where appending does not follow the end by itself, the next note must not land past it.
    if (!m_file->resize(0) || !m_file->seek(0)) {
        m_errore = m_file->errorString();
        m_guasto = true;
        return false;
    }
    return true;
}
