#pragma once
// The error log: reports of errors stored in tblErroreDb of the open platform database and
// uploaded, one form POST each and oldest first, to the platform server's page; a report the
// server accepts (status 200) is deleted. While no platform database is open, reports wait in
// memory (at most 100, the oldest dropped first). Reports made during anonymous use stay in the
// anonymous database until a real platform is chosen; `MigrazioneErroriAnonimo` then moves them.
// Reached as `scope.get<ErrorLogger>()`; recording never fails towards the caller.

#include "core/utils/error_hooks.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;

// The outcome of an upload.
struct SincroErroriResult {
    int inviati = 0;                 // reports accepted and deleted
    int falliti = 0;                 // 0 or 1: the report at which the upload stopped
    std::optional<QString> errore;   // why it stopped, or why nothing was sent
    std::optional<QString> url;      // the page address used
    bool letturaFallita = false;     // the reports could not be read (errore holds why)
};

// Optional parts of a report.
struct ErrorLogOptions {
    std::optional<QJsonObject> datiContesto;
    std::optional<qint64> gareId;
    std::optional<QString> modulo;
    std::optional<QString> widget;
};

class ErrorLogger : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaiting = 100;
    static constexpr int kBatch = 50;
    static constexpr qint64 kUploadTimeoutMs = 15000;

    explicit ErrorLogger(ProviderScope& scope);
    ~ErrorLogger() override;

    // Reads the installed version with its build number and the device data. Never fails.
    void init();
    bool isInitialised() const { return m_initialised; }

    // Stores a report (or keeps it waiting) and starts an upload without waiting for it.
    void logError(const QString& message, const std::optional<QString>& stack, TipoErrore tipo,
                  const ErrorLogOptions& options = {});

    // The domain of the platform in use; a non-empty one stores the waiting reports and uploads.
    void setDominioPiattaforma(const std::optional<QString>& dominio);
    // The portal user's identifier, written by the synchroniser whenever the account changes.
    std::optional<qint64> utenteId;

    // Uploads at most 50 reports, oldest first; one upload at a time.
    QCoro::Task<SincroErroriResult> sincronizzaErrori();

    // MD5 (32 lower-case hex digits) of the message, "|" and the stack's first five lines.
    static QString _hashErrore(const QString& message, const std::optional<QString>& stack);

    int waitingCount() const { return static_cast<int>(m_waiting.size()); }
    bool isUploading() const { return m_uploading; }

private:
    void _flushPendingBuffer();
    QCoro::Task<void> _drenaBufferEInvia();
    bool insertRow(QSqlDatabase& db, const QVariantMap& row);

    ProviderScope& m_scope;
    std::optional<QString> m_versioneApp;
    std::optional<QString> m_sistema;
    std::optional<QString> m_dispositivo;
    bool m_initialised = false;
    std::optional<QString> m_dominio;
    bool m_uploading = false;
    QList<QVariantMap> m_waiting;
};

// Moves the reports of the anonymous database into the platform database in use.
class MigrazioneErroriAnonimo {
public:
    // Reports moved from "dbOZ_Locale" into the open platform database; 0 on any problem.
    static int migraDaLocale(ProviderScope& scope);
    // Moves every report of `sorgente` into `destinazione`; the number of reports read.
    // A failure leaves the source's reports where they are and gives 0.
    static int migra(QSqlDatabase& destinazione, QSqlDatabase& sorgente);
    // The row to insert into the destination: no id, no user, "[anonimo] " before the module and
    // "origine": "utilizzo_anonimo" in the context.
    static QVariantMap marcaComeAnonimo(const QVariantMap& row);
};
