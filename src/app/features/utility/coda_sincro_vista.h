#pragma once
// The queue panel of the utility screen as a list of any length: a load keeps a small index entry
// per item (its identifier, the deletions counted before it, its state), and a row is read from the
// file and decoded only when the view paints it, a page at a time, with a bounded number of pages
// kept. Only the visible rows are painted; none of them is a widget.

#include "core/database/db_result.h"
#include "features/utility/coda_sincro_decodifica.h"

#include <QAbstractListModel>
#include <QCache>
#include <QStyledItemDelegate>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;

// What a load keeps of the queue: one entry per row, newest first (set insertions left out).
struct IndiceCoda {
    struct Voce {
        qint64 sincroId = 0;
        qint32 eliminazioniPrima = 0; // deletions counted before this row (its colour depends on them)
        bool completata = false;
        bool errore = false; // not completed and with an error text
    };
    QList<Voce> voci;
    int completate = 0;
    int errori = 0;
    qint64 ultimoLetto = 0; // the oldest item walked so far (set insertions included)

    // The next (older) item, as the loader reads them.
    void aggiungi(qint64 sincroId, QByteArrayView dati, bool completata, bool errore);
    // An empty index that goes on from this one: the items after its last one.
    IndiceCoda seguito() const;
    // Takes the entries of `seguito` (read after this index's last item).
    void accoda(IndiceCoda&& seguito);

private:
    int m_eliminazioni = 0;
};

class CodaSincroModello : public QAbstractListModel {
    Q_OBJECT
public:
    // The match's items whose identifiers lie in a range, newest first.
    using Lettore = std::function<DbResult<QList<Sincro>>(qint64 dalId, qint64 alId)>;
    // Walks at most `quante` of the match's items, newest first, older than `primaDi` (all when
    // none) into `indice`; gives how many it walked.
    using Indicizzatore = std::function<DbResult<int>(std::optional<qint64> primaDi, int quante, IndiceCoda& indice)>;
    static constexpr int kPagina = 64;
    static constexpr int kPagineTenute = 24;
    // Items walked by the index at once: the first slice fills many screens; the rest follows a
    // slice per turn of the event loop, so that a queue of any length opens at once. Each slice
    // doubles the last, up to a few milliseconds' walk: the view lays out its rows again after
    // each, so a long queue comes in a handful of slices.
    static constexpr int kFetta = 1024;
    static constexpr int kFettaMassima = 16384;

    explicit CodaSincroModello(QObject* parent = nullptr);

    // With `seguito`, `indice` is the first slice of the queue's index: the others are walked on
    // the next turns of the event loop, each added at the end of the rows, until a slice comes
    // short; a new load drops the slices still due.
    void carica(IndiceCoda indice, Lettore lettore, std::optional<QString> casaAB, QString capitano,
                Indicizzatore seguito = {});
    // Whether the whole queue is indexed (or a slice failed: see `indiceInterrotto`).
    bool indiceCompleto() const { return !m_indicizzatore; }
    const IndiceCoda& indice() const { return m_indice; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // DisplayRole: the row's label; AccessibleTextRole: the row's texts in the columns' order.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The decoded row (read with its page when not kept).
    SincroRowData riga(int row) const;
    // How many pages are decoded and kept now (bounded, whatever the queue's length).
    int pagineTenute() const { return int(m_pagine.size()); }

signals:
    // A slice of the index was added (the statistics change with it).
    void indiceCresciuto();
    // A later slice could not be read: the rows shown are not the whole queue.
    void indiceInterrotto(const QString& errore);

private:
    const QList<SincroRowData>* pagina(int numero) const;
    void fettaAlProssimoGiro();
    void prossimaFetta();

    IndiceCoda m_indice;
    Indicizzatore m_indicizzatore; // while slices are due
    int m_caricamento = 0;         // the load the slices due belong to
    int m_fetta = kFetta;          // the next slice's length
    Lettore m_lettore;
    std::optional<QString> m_casaAB;
    QString m_capitano;
    mutable QCache<int, QList<SincroRowData>> m_pagine{kPagineTenute};
    mutable QList<SincroRowData> m_nonLetta; // a page whose reading failed, shown once
};

// The columns of a row and of the header: status dot, "#" (operator mode only), time, set, score,
// label, side, letter, detail. An empty rectangle for a column not shown.
std::array<QRect, 9> colonneCoda(const QRect& riga, bool conNumero);

class CodaSincroDelegato : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setConNumero(bool conNumero) { m_conNumero = conNumero; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_conNumero = false;
};

// The panel: the statistics bar, the header and the list; or the empty box.
class CodaSincroVista : public QWidget {
    Q_OBJECT
public:
    explicit CodaSincroVista(QWidget* parent = nullptr);

    CodaSincroModello& modello() { return *m_modello; }
    const CodaSincroModello& modello() const { return *m_modello; }
    QListView* lista() const { return m_lista; }
    // Shows the model's rows (or the empty box) and the statistics of its index.
    void aggiorna();
    // The "#" column (operator mode) and whether a row opens the item's dialog.
    void setModi(bool conNumero, bool cliccabile);

signals:
    // One tap on the statistics bar.
    void statisticheToccate();
    // A row chosen (click, Enter) while rows open the dialog.
    void rigaScelta(int row);

private:
    CodaSincroModello* m_modello = nullptr;
    CodaSincroDelegato* m_delegato = nullptr;
    QStackedLayout* m_pile = nullptr;
    QLabel* m_vuota = nullptr;
    QWidget* m_tabella = nullptr;
    QPushButton* m_statistiche = nullptr;
    // The bar's counts: "Totale", then each badge's dot and text ("Errori" hidden without errors).
    QLabel* m_totale = nullptr;
    struct Distintivo {
        QWidget* pallino = nullptr;
        QLabel* testo = nullptr;
    };
    Distintivo m_pendenti, m_completate, m_errori;
    class IntestazioneCoda* m_intestazione = nullptr;
    QListView* m_lista = nullptr;
    bool m_cliccabile = false;
};
