#pragma once
// Match notes: once both captains have signed before the match, every later roster change is also
// a note on the scoresheet, with the time, the set and the score at which it was made.
// `NoteGaraService` builds the note pairs that ride on the change's synchronisation item and keeps
// a local copy of each note (tblNoteGara). Before both signatures it does neither.
//
// Reached as `scope.get<NoteGaraService>()`; the count and the list of the current match's notes
// as `scope.get<NoteGaraCountProvider>()` and `scope.get<NoteGaraListProvider>()`.

#include "core/database/db_result.h"
#include "core/network/sync_items.h"
#include "models/nota_gara.h"

#include <QList>
#include <QObject>

#include <optional>

class ProviderScope;
class DatabaseHelper;
struct Gara;

class NoteGaraService : public QObject {
    Q_OBJECT
public:
    explicit NoteGaraService(ProviderScope& scope);

    // The set and score of the match at this moment: empty between sets and before the first.
    struct Contesto {
        std::optional<qint64> setNumero;
        std::optional<QString> punteggio; // "home-away"
    };

    // The note pairs of a change (NoteGara, DataOra, SetNumero, Punteggio, ab, vars), or none
    // before both pre-match captain signatures.
    std::optional<SyncPairs> buildNoteGaraSyncParams(bool isCasa, const Gara& gara, const QString& vars);

    // Stores the local copy of a note; does nothing before both pre-match captain signatures.
    // Called inside the transaction of the change the note belongs to; `noteChanged` and the
    // count and list follow from the event loop, after that transaction.
    DbStatus inserisciNotaGara(bool isCasa, const QString& cosa, const Gara& gara, const QString& vars);

    DbStatus notaInsertPersonaSJ(bool isCasa, const Gara& gara, const QString& matricola, const QString& nome,
                                 const QString& dataNascita, const QString& sesso);
    // The same, with the date (as entered) and the sex possibly missing.
    DbStatus notaInsertPersonaSJ(bool isCasa, const std::optional<QString>& dataNascita, const Gara& gara,
                                 const QString& matricola, const QString& nome, const std::optional<QString>& sesso)
    {
        return notaInsertPersonaSJ(isCasa, gara, matricola, nome, dataNascita.value_or(QString()),
                                   sesso.value_or(QString()));
    }
    DbStatus notaInsertAtleta(bool isCasa, const Gara& gara, const QString& matricola, const QString& nome,
                              int numeroMaglia, bool capitano, bool libero1, bool libero2);
    DbStatus notaModificaAtleta(bool isCasa, const Gara& gara, const QString& matricola, int numeroMaglia,
                                bool capitano, bool libero1, bool libero2);
    DbStatus notaTogliAtleta(bool isCasa, const Gara& gara, const QString& matricola);
    DbStatus notaEliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola);
    DbStatus notaAssegnaTesserato(bool isCasa, const Gara& gara, const QString& matricola, const QString& nome,
                                  const QString& ruolo);
    DbStatus notaModificaFormazioneAtleta(bool isCasa, const Gara& gara, int magliaIn, int magliaOut);

    static bool firmePrePartitaOk(const Gara& gara);
    Contesto getContestoGara(qint64 garaId);

signals:
    // A note was stored (the count and the list reload).
    void noteChanged();

private:
    qint64 _getUtenteId() const;
    void _pubblicaDopo();

    ProviderScope& m_scope;
    DatabaseHelper& m_db;
    bool m_pubblicazioneInCoda = false;
};

// The number of the current match's notes (0 without a match).
class NoteGaraCountProvider : public QObject {
    Q_OBJECT
public:
    explicit NoteGaraCountProvider(ProviderScope& scope);
    qint64 state() const { return m_count; }
    void refresh();
signals:
    void changed();

private:
    ProviderScope& m_scope;
    qint64 m_count = 0;
};

// The current match's notes, oldest first (empty without a match).
class NoteGaraListProvider : public QObject {
    Q_OBJECT
public:
    explicit NoteGaraListProvider(ProviderScope& scope);
    const QList<NotaGara>& state() const { return m_note; }
    void refresh();
signals:
    void changed();

private:
    ProviderScope& m_scope;
    QList<NotaGara> m_note;
};
