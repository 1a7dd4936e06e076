#pragma once
// The match setup screen ("/imposta-gara/:garaId"): the match data, the coin toss, the three match
// officials and, when the championship leaves it to the match, the court-change preference; its
// footer says whether the match is set up. It keeps no data of its own: it follows the setup state
// and shows a match only when it is the route's match, so that no editor ever writes into another
// match. Every dialog is opened with open() and awaited; one at a time.

#include "models/gara.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;
class QDialog;
class QScrollArea;

// Reports the end of a dialog once.
class FineDialogo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void chiuso(int risultato);
};

class ImpostaGaraScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImpostaGaraScreen(ProviderScope& scope, int garaId, QWidget* parent = nullptr);
    int garaId() const { return m_garaId; }

    // What the screen shows now.
    enum class Vista { caricamento, nonTrovata, gara };
    Vista vista() const { return m_vista; }
    // The dialog open now, if any.
    QDialog* dialogAperto() const { return m_dialog; }

    // `GaraDataOra` read for the Data and Ora cells and for the pickers.
    struct DataOra {
        QString data;                 // as shown: day/month/year
        QString ora;                  // as shown: hours:minutes
        QString pezzoData;            // the stored date piece ("" when none)
        std::optional<QString> pezzoOra; // the stored time piece, when there is one
    };
    static DataOra _splitDataOra(const std::optional<QString>& dataOra);
    // The date the date picker opens on: the stored date, else today, kept within the range offered.
    static QDate dataInizialePicker(const DataOra& d, const QDate& oggi);
    static QDate primaData() { return QDate(2020, 1, 1); }
    static QDate ultimaData() { return QDate(2030, 1, 1); }
    // The text of the division cell.
    static QString testoDivisione(const std::optional<QString>& codice);
    // At least one of the four pre-match signatures is present.
    static bool _hasFirmePreGara(const Gara& gara);

    // The narrow form (smaller cells, the date and time on a line of their own).
    static bool isCompatto(const QSize& area);

signals:
    // A setup failure shown to the scorer (also when no snack bar host is there).
    void erroreMostrato(const QString& testo);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onStato();
    void ricostruisci();
    QWidget* costruisciGara(const Gara& gara);
    QWidget* cardDati(const Gara& gara, QWidget* parent);
    QWidget* cardArbitri(const Gara& gara, QWidget* parent);
    QWidget* _buildSorteggioSquadreBar(const Gara& gara, QWidget* parent);
    QWidget* _buildCambioCampoBar(const Gara& gara, QWidget* parent);
    QWidget* _buildFooter(const Gara& gara, QWidget* parent);
    std::optional<Gara> garaMostrata() const;

    // Opens `dialog` (owned by the screen), waits for it to close; its result code, or none when
    // the screen or the dialog went away meanwhile.
    QCoro::Task<std::optional<int>> apri(QDialog* dialog);
    void avvia(QCoro::Task<void> task);
    QCoro::Task<void> _showEditFieldDialog(QString etichetta, QString valore, QString colonna);
    QCoro::Task<void> _showEditNumberDialog();
    QCoro::Task<void> _showDivisioneDialog();
    QCoro::Task<void> _showDatePickerDialog();
    QCoro::Task<void> _showTimePickerDialog();
    QCoro::Task<void> _showCambioCampoDialog();
    QCoro::Task<void> apriSorteggio();
    QCoro::Task<void> apriArbitro(QString ruolo, QString titolo);
    QCoro::Task<void> apriCampionato(bool modificabile);

    ProviderScope& m_scope;
    int m_garaId;
    Vista m_vista = Vista::caricamento;
    bool m_caricamentoFatto = false;
    bool m_compatto = false;
    std::optional<QString> m_erroreVisto;
    QPointer<QWidget> m_contenuto;
    QPointer<QScrollArea> m_scroll;
    QPointer<QDialog> m_dialog;
};
