#pragma once
// The athletes of the chosen match, one team at a time: the registered athletes still available and
// those on the scoresheet, with the roster rules and their counts. Every change goes through the
// athletes state holder; once a pre-match signature exists only the athletes who have not yet taken
// part in the match can be changed.

#include "features/giocatori/atleta_dialog.h"
#include "models/gara.h"
#include "providers/giocatori_state.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;
class GiocatoriNotifier;

class QVBoxLayout;

class GiocatoriScreen : public QWidget {
    Q_OBJECT
public:
    explicit GiocatoriScreen(ProviderScope& scope, QWidget* parent = nullptr);

    bool casaSelezionata() const { return m_casa; }
    const QSet<QString>& modificabili(bool casa) const { return casa ? m_modificabiliCasa : m_modificabiliOspite; }
    // The athlete dialog open now (tests).
    AtletaDialog* dialogAperto() const { return m_dialog; }

    // The scoresheet list of a team in the order shown.
    static QList<AtletaConPersona> ordinaAReferto(QList<AtletaConPersona> atleti);
    // The lines of the rules dialog of a team: text, colour ("" plain, "red", "orange"), bold, italic.
    struct RigaRegola {
        QString testo;
        QString colore;
        bool grassetto = false;
        bool corsivo = false;
    };
    static QList<RigaRegola> righeRegole(const Gara& gara, const GiocatoriState& state, bool casa);

Q_SIGNALS:
    // Asks to go to a route ("/" when the rosters are complete).
    void naviga(const QString& percorso);
    // A write failed: its text was shown to the scorer.
    void erroreMostrato(const QString& testo);

protected:
    void showEvent(QShowEvent* event) override;
    // A window that crosses into or out of the compact class gets the other layout.
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<Gara> gara() const;
    bool hasFirmePreGara(const Gara& g) const;
    bool compatta() const;
    bool puoModificare(const AtletaConPersona& a) const;
    void apertura();
    void aggiornaModificabili();
    void ricostruisci();
    QWidget* costruisciContenuto(const Gara& g);
    QWidget* listaDisponibili(const Gara& g);
    QWidget* listaAReferto(const Gara& g);
    void mostraRegole(const Gara& g);

    void apriDialog(const Gara& g, std::optional<AtletaConPersona> esistente, std::optional<Persona> disponibile);
    void confermaElimina(const Gara& g, const Persona& p);
    void apriImportDistinta(const Gara& g);
    QCoro::Task<void> importaEPoiRicarica(Gara g, bool casa);
    void esegui(QCoro::Task<void> scrittura);
    QCoro::Task<void> eseguiEMostra(QCoro::Task<void> scrittura);

    ProviderScope& m_scope;
    GiocatoriNotifier& m_giocatori;
    bool m_casa = true;
    bool m_compattaDisponibili = false;
    // The class of window the content was built for (compact: one list at a time).
    bool m_compattaCostruita = false;
    QSet<QString> m_modificabiliCasa;
    QSet<QString> m_modificabiliOspite;
    bool m_aperta = false;
    bool m_eraInCaricamento = false;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_contenuto;
    QPointer<AtletaDialog> m_dialog;
};
