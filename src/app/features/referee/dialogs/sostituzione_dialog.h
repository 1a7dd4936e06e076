#pragma once
// The substitution dialog of one team: how many substitutions, then each pair (bench player in,
// court player out, or a starter coming back for his substitute), then the confirmation of all;
// in exceptional mode the team may refuse instead, which loses it the set. It works on a copy of
// the line-up and writes nothing: the caller records what it returns.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/dialogs/sostituzione_model.h"

#include <QCoroTask>

#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

class SostituzioneDialog : public SetDialogFrame {
    Q_OBJECT
public:
    SostituzioneDialog(QWidget* context, InputSostituzione input);

    const SostituzioneModello& modello() const { return m_modello; }
    // The answer once closed: the pairs, the refusal marker, or none.
    const std::optional<QList<CoppiaSostituzione>>& risultato() const { return m_risultato; }

    // What a tap does (also used by tests to drive the dialog).
    void scegliNumero(int n);
    void continua();
    void tapCampo(int maglia);
    void tapPanchina(int maglia);
    void confermaCoppia();
    void confermaTutte();
    // Asks for the refusal's confirmation; closes with the marker on "Conferma".
    QCoro::Task<void> rifiuta();

    // The button of a visible text, or null.
    QPushButton* bottone(const QString& testo) const;

private:
    void ricostruisci();
    QWidget* vistaNumero();
    QWidget* vistaCoppia();
    QWidget* vistaConferma();
    QWidget* strisciaSlot();
    QWidget* colonna(const QString& titolo, const QList<CandidatoSostituzione>& righe, bool panchina);
    QWidget* riga(const CandidatoSostituzione& c, bool selezionato, bool panchina);
    void chiudiCon(std::optional<QList<CoppiaSostituzione>> r);

    SostituzioneModello m_modello;
    std::optional<QList<CoppiaSostituzione>> m_risultato;
    QScrollArea* m_scroll = nullptr;
    bool m_compatto = false;
    bool m_chiuso = false;
};

// Opens the dialog (a tap outside does not close it) and completes with the confirmed pairs, the
// refusal marker (one pair, shirts -1 and -1, kind "RIFIUTO") or none.
QCoro::Task<std::optional<QList<CoppiaSostituzione>>> showSostituzioneDialog(QWidget* contesto, InputSostituzione input);
