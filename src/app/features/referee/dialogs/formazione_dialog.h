#pragma once
// The line-up dialog: one team's athletes beside the six court positions of the current set. The
// scorer fills the positions by dragging, tapping or double tapping, rotates or clears the line-up,
// switches team, loads an earlier set's line-up and looks at the athlete rules. It owns no data:
// every change goes at once through the engine's line-up operations, and the dialog redraws from
// the engine's and the rosters' state.
//
// Dragging is done by the dialog itself (press, move, release on its own widgets) rather than by
// the platform's drag loop, so it never runs a nested event loop and a shirt can only travel
// between this dialog's list and grid.

#include "core/utils/esito.h"
#include "features/referee/dialogs/formazione_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/gara.h"

#include <QFrame>
#include <QPointer>

#include <array>
#include <optional>

class DialogHeader;
class ProviderScope;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TileFormazione;

class FormazioneDialog : public SetDialogFrame {
    Q_OBJECT
public:
    FormazioneDialog(QWidget* context, ProviderScope& scope, Gara gara, QString squadraAB, int numeroSet);

    const QString& squadraAB() const { return m_squadraAB; }
    std::optional<qint64> selezione() const { return m_selezione; }
    int numeroSet() const { return m_numeroSet; }

    // What the gestures do (the widgets call these; so can tests).
    void gesto(FormazioneModel::Gesto g, qint64 maglia, int posizione);
    void ruotaSx();
    void ruotaDx();
    void svuota();
    void cambiaSquadra();
    void salvaEChiudi();
    void apriFormazionePrec();
    void showRegoleDialog();

    // Redraws now from the state holders (normally deferred to the event loop).
    void aggiornaOra();

    // The widgets, for the accessibility tree and tests.
    TileFormazione* tile(int posizione) const { return m_tiles.at(posizione - 1); }
    QWidget* rigaAtleta(qint64 maglia) const;
    QWidget* chipAtleta(qint64 maglia) const;
    QWidget* elenco() const { return m_elencoPanel; }
    QLabel* titoloElenco() const { return m_titoloElenco; }
    QLabel* avvisoCapitano() const { return m_avvisoCapitano; }
    QPushButton* indicatoreRegole() const { return m_regole; }
    QPushButton* bottoneCambiaSquadra() const { return m_cambia; }
    QPushButton* bottoneCaricaPrec() const { return m_caricaPrec; }
    DialogHeader* header() const { return m_header; }
    // The shirts listed, in order.
    QList<qint64> maglieElencate() const;
    bool trascinamentoInCorso() const { return m_drag.has_value(); }

Q_SIGNALS:
    void aggiornato();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Dati {
        QList<AtletaConPersona> atleti;
        QList<Formazione> righe;
        QSet<qint64> nonSchierabili;
        QList<RegolaAtleti> regole;
        QString letteraCapitano;
        bool isCasa = true;
    };
    Dati dati() const;
    QString letteraCasa() const;
    QString altroSquadraAB() const;
    bool isCasa() const { return m_squadraAB == letteraCasa(); }
    QString nomeSquadra() const;
    QString paroleSquadra(const QString& ab) const;
    void costruisciHeader();
    void programmaAggiornamento();
    void aggiornaElenco(const Dati& d);
    void aggiornaGriglia(const Dati& d);
    void esegui(const FormazioneModel::PianoGesto& piano);
    void segnala(const Esito& esito);

    // The dialog's own dragging.
    struct Pressione {
        QPointer<QWidget> sorgente;
        QPoint globale;
        std::optional<qint64> maglia; // what a drag from here carries
        std::optional<int> posizione;  // a tile
    };
    struct Trascinamento {
        qint64 maglia = 0;
        std::optional<int> daPosizione;
    };
    enum class Bersaglio { nessuno, posizione, elenco };
    std::pair<Bersaglio, int> bersaglio(QPoint globale) const;
    void iniziaTrascinamento(QPoint globale);
    void muoviTrascinamento(QPoint globale);
    void terminaTrascinamento(QPoint globale);
    void tocco(QWidget* sorgente);
    void doppioTocco(QWidget* sorgente);
    void segnaBersaglio(Bersaglio b, int posizione);

    ProviderScope& m_scope;
    Gara m_gara;
    QString m_squadraAB;
    int m_numeroSet = 1;
    std::optional<qint64> m_selezione;
    bool m_aggiornamentoProgrammato = false;

    DialogHeader* m_header = nullptr;
    QPushButton* m_cambia = nullptr;
    QFrame* m_elencoPanel = nullptr;
    QLabel* m_titoloElenco = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_righeContenitore = nullptr;
    QMap<qint64, QWidget*> m_righe;
    QMap<qint64, QWidget*> m_chip;
    QList<qint64> m_ordineElenco;
    QWidget* m_barraGriglia = nullptr;
    QLabel* m_etichettaFormazione = nullptr;
    QLabel* m_avvisoCapitano = nullptr;
    QPushButton* m_regole = nullptr;
    std::array<TileFormazione*, 6> m_tiles{};
    QPushButton* m_caricaPrec = nullptr;

    std::optional<Pressione> m_pressione;
    std::optional<Trascinamento> m_drag;
    QLabel* m_fantasma = nullptr;
    std::optional<int> m_tapSuVuoto; // the last tap fell on this empty tile
    bool m_sopraElenco = false;
};

// One court position: its Roman numeral, and the shirt, name, captain letter, tags and sex chip
// of the athlete standing there, or an add mark when empty.
class TileFormazione : public QFrame {
    Q_OBJECT
public:
    TileFormazione(int posizione, bool compatto, QWidget* parent);

    int posizione() const { return m_posizione; }
    std::optional<qint64> maglia() const { return m_maglia; }
    struct Contenuto {
        std::optional<qint64> maglia;
        QString nome;
        std::optional<QString> capitano; // the captain letter
        QStringList tags;
        std::optional<QString> sesso;    // "M"/"F" in a mixed match
        bool operator==(const Contenuto&) const = default;
    };
    void imposta(const Contenuto& c);
    // The drop highlight (thick blue border, light blue ground).
    void setEvidenziato(bool si);
    // While its shirt is being dragged the tile shows an empty place.
    void setInTrascinamento(bool si);
    static QString romano(int n);

private:
    void ridisegna();
    void rifaiTag(bool pieno);

    int m_posizione;
    bool m_compatto;
    std::optional<qint64> m_maglia;
    Contenuto m_contenuto;
    bool m_evidenziato = false;
    bool m_inTrascinamento = false;
    QLabel* m_numerale = nullptr;
    QLabel* m_numero = nullptr;
    QLabel* m_nome = nullptr;
    QWidget* m_tagRiga = nullptr;
    std::optional<std::pair<Contenuto, bool>> m_tagMostrati; // what the tag row shows now
};
