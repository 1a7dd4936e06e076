#pragma once
// The history of one athlete in the current set: where it stood at the start and stands now, the
// events that involve it, its cards and tags, the two small courts; and the three corrections
// reached from it (the line-up fix, the libero redesignation, a libero declared unable to play).
// It owns no data: it follows the match, the engine, the rosters and the settings, and every write
// is the engine's.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/dialogs/storia_atleta_model.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ProviderScope;
class QScrollArea;
class QLineEdit;

class StoriaAtletaDialog : public SetDialogFrame {
    Q_OBJECT
public:
    StoriaAtletaDialog(QWidget* context, ProviderScope& scope, int maglia, QString ab, bool apriRidesignazione,
                       bool ricorsivo);

    // True once a redesignation has been registered.
    bool risultato() const { return m_risultato; }
    bool modificaFormazione() const { return m_modificaFormazione; }
    bool ridesignazione() const { return m_ridesignazione; }
    const QList<Scout>& allScouts() const { return m_allScouts; }

    // The corrections (the panels' buttons and rows call them).
    QCoro::Task<void> confermaModifica(int nuova, bool inCampo);
    QCoro::Task<void> validaRidesignazione();
    QCoro::Task<void> confirmDichiaraInabile();
    void selezionaRidesignato(int maglia);
    void setNuovoNumero(const QString& testo);
    // A tap on a filled court cell: this history closes and one for `maglia` opens.
    void apriAltro(int maglia);

private:
    struct Contesto;
    std::optional<Contesto> contesto() const;
    void programmaAggiornamento();
    void costruisci();
    QWidget* infoAtleta(const Contesto& c, QWidget* parent);
    QWidget* storico(const Contesto& c, QWidget* parent);
    QWidget* pannelloModifica(const Contesto& c, QWidget* parent);
    QWidget* pannelloRidesignazione(const Contesto& c, QWidget* parent);
    QWidget* campi(const Contesto& c, QWidget* parent);

    ProviderScope& m_scope;
    int m_maglia = 0;
    QString m_ab;
    bool m_ricorsivo = false;
    bool m_risultato = false;
    QList<Scout> m_allScouts;
    bool m_modificaFormazione = false;
    bool m_ridesignazione = false;
    std::optional<int> m_magliaSelezionata;
    QString m_nuovoNumero;
    bool m_aggiornamentoProgrammato = false;
    QScrollArea* m_scroll = nullptr;
};

// Opens the history of shirt `maglia` of team `ab`; true only after a redesignation was registered.
QCoro::Task<bool> showStoriaAtletaDialog(QWidget* contesto, ProviderScope& scope, int maglia, QString ab,
                                         bool apriRidesignazione = false, bool ricorsivo = false);
