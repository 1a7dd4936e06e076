#pragma once
// The journal of the portal's echoes: a small file beside a platform database ("<file>-echi") in
// which the drain notes each item whose echo has arrived, one line "<SincroId> <GaraId>\n" per item,
// with one write and no wait for the disk. Once written, a note survives a crash of the process (the
// system holds it); only a power cut can lose the notes not yet folded into the database, and then
// those items are sent again.
//
// The database helper folds the notes into the file in one commit per batch and empties the
// journal only after that commit; when the file is opened, the notes left by a process that died
// are folded before anything can be sent.
//
// One opening at a time owns a journal (a lock file "<journal>.lock", cleared when its process
// is gone): a second opening of the same database, in this process or another, goes without one.
// The owner removes its journal when it closes it empty.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

class QLockFile;

class RegistroEchi {
public:
    struct Voce {
        qint64 sincroId = 0;
        qint64 garaId = 0;
        friend bool operator==(const Voce&, const Voce&) = default;
    };

    enum class Apertura {
        aperto,      // owned by this opening, its notes read
        inUso,       // owned by another opening: not touched
        illeggibile, // there but not readable: not touched
        nonScrivibile, // read, but cannot be written: not used for new notes, never emptied
    };

    // The journal of the database file at `dbPath`.
    static QString percorsoDi(const QString& dbPath);

    // The notes in a journal's content; what cannot be read (a line that is not two whole numbers,
    // a last line without its end) is counted in `illeggibili`, never guessed.
    struct Contenuto {
        QList<Voce> voci;
        int illeggibili = 0;
    };
    static Contenuto leggi(const QByteArray& testo);

    explicit RegistroEchi(const QString& dbPath);
    ~RegistroEchi();
    RegistroEchi(const RegistroEchi&) = delete;
    RegistroEchi& operator=(const RegistroEchi&) = delete;

    // Takes the journal for this opening and reads the notes it holds (created empty when missing).
    Apertura apri();
    const Contenuto& letto() const { return m_letto; }
    QString percorso() const { return m_percorso; }
    // The driver's or the system's words about the last failure (for the log).
    QString errore() const { return m_errore; }

    // Appends one note with a single write; false when it could not be written whole (the journal
    // then takes no further notes in this opening).
    bool aggiungi(qint64 sincroId, qint64 garaId);
    bool scrivibile() const { return m_file && m_file->isOpen() && !m_guasto; }

    // After the notes read or added are in the database: the journal starts again empty. A journal
    // found damaged when opened is not emptied but kept aside ("<journal>.danneggiato-<stamp>")
    // and a new one started; `daParte` then names the copy. False when it could not be emptied or
    // kept aside (it then stays as it is, and takes no further notes).
    bool ricomincia();
    QString daParte() const { return m_daParte; }

private:
    QString m_percorso;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QFile> m_file;
    Contenuto m_letto;
    QString m_errore;
    QString m_daParte;
    bool m_guasto = false;
};
