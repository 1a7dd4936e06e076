#pragma once
// Diagnostics and maintenance of the current match and of the error log: the match's JSON
// document, the deletion of the match from this device when the match list will not do it, the
// error reports and their upload, and (in the hidden operator mode) simulated errors.

#include "features/utility/coda_sincro_decodifica.h"
#include "models/nota_gara.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class CodaSincroModello;
class CodaSincroVista;
class ProviderScope;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class UtilityScreen : public QWidget {
    Q_OBJECT
public:
    explicit UtilityScreen(ProviderScope& scope, bool sincro, QWidget* parent = nullptr);
    // Opened on the synchronisation queue.
    bool sincro() const { return m_sincro; }

    // The operations of the buttons.
    QCoro::Task<void> mostraJsonGara();
    QCoro::Task<void> eseguiEliminazioneGara();
    void caricaErrori();
    QCoro::Task<void> inviaErroriOra();
    QCoro::Task<void> simulaErrore();
    void toggleEliminazione();

    // ---- the queue panel ----
    void caricaSincronizzazioni();
    // One tap on the statistics bar at `oraMs` (ten quick ones switch the full details).
    void handleDettagliTap(qint64 oraMs);
    QCoro::Task<void> mostraDettaglioSincro(SincroRowData riga);
    QCoro::Task<void> eliminaSincro(Sincro item);
    // The address the synchroniser sends the item to, secrets masked.
    QString ricostruisciUrl(const Sincro& item) const;
    bool codaAperta() const { return m_codaAperta; }

    // ---- everything at once, and the notes ----
    QCoro::Task<void> inviaSincronizzazioni();
    void caricaNoteGara();
    bool noteAperte() const { return m_noteAperte; }
    bool invioInCorso() const { return m_invioInCorso; }
    // The answer of the server as plain text.
    static QString html2text(const QString& html);
    struct SpiegazioneNota {
        QString etichetta;
        QString dettaglio;
    };
    static SpiegazioneNota spiegaNotaGara(const std::optional<QString>& cosa, const std::optional<QString>& vars);
    static QString formatNotaDataOra(const std::optional<QString>& dataOra);
    bool dettagliCompleti() const { return m_dettagliCompleti; }
    // The queue panel's rows (none before the first load) and the panel itself.
    const CodaSincroModello* modelloCoda() const;
    CodaSincroVista* pannelloCoda() const;

    bool jsonAperto() const { return m_json.has_value(); }
    bool eliminazioneAperta() const { return m_eliminazioneAperta; }
    bool erroriAperti() const { return m_erroriAperti; }
    const QList<QVariantMap>& errori() const { return m_errori; }
    QLineEdit* campoConferma() const { return m_campoConferma; }

    // "elimina gara <reference>": the text to type before a match is deleted from here.
    static QString testoConferma(const QString& riferimento);
    static bool confermaValida(const QString& digitato, const QString& riferimento);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void costruisci();
    void contaIniziali();
    void avviso(const QString& testo, int ms, const QColor& colore);
    QWidget* pannelloJson();
    QWidget* sezioneEliminazione();
    QWidget* pannelloErrori();
    QWidget* pannelloNote();
    QCoro::Task<void> mostraRispostaServer(QString testo);
    std::optional<qint64> garaId() const;

    ProviderScope& m_scope;
    bool m_sincro = false;
    bool m_contato = false;
    bool m_jsonInCaricamento = false;
    std::optional<QString> m_json;
    bool m_haCoda = false;
    bool m_haNote = false;
    bool m_haErrori = false;
    bool m_eliminazioneAperta = false;
    bool m_erroriAperti = false;
    QList<QVariantMap> m_errori;
    bool m_codaAperta = false;
    bool m_noteAperte = false;
    bool m_invioInCorso = false;
    QList<NotaGara> m_note;
    CodaSincroVista* m_pannelloCoda = nullptr; // built on the first load, kept with the screen
    bool m_dettagliCompleti = false;
    int m_tocchi = 0;
    std::optional<qint64> m_ultimoTocco;
    QString m_testoCampo;
    QLineEdit* m_campoConferma = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_contenuto = nullptr;
};
