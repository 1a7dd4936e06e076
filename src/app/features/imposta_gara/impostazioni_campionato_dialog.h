#pragma once
// The championship settings of a match: the editor (a test match without pre-match signatures),
// which saves every change at once through the setup state, or the read-only view.

#include "features/imposta_gara/impostazioni_campionato_logica.h"
#include "models/gara.h"
#include "widgets/draggable_dialog.h"

#include <QDialog>
#include <QList>
#include <QString>

class ProviderScope;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

class ImpostazioniCampionatoDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    ImpostazioniCampionatoDialog(ProviderScope& scope, const Gara& gara, bool modificabile, QWidget* parent = nullptr);
    ~ImpostazioniCampionatoDialog() override;

    bool modificabile() const { return m_modificabile; }
    const QString& tipoRisultato() const { return _tipoRisultato; }
    bool goldenSetEnabled() const { return _goldenSetEnabled; }
    // What the editor would save now (the columns map).
    CampionatoLogica::Valori valori() const;
    // Saves the three parts of the settings; the editor runs it at every change.
    void _saveSettings();

private:
    void costruisciEditor(QVBoxLayout* col);
    void costruisciSolaLettura(QVBoxLayout* col);
    void aggiornaSolaLettura();
    QLineEdit* campoNumero(const QString& nome, const QString& testo, std::optional<int> massimo = std::nullopt);
    QLineEdit* campoTesto(const QString& nome, const QString& testo);
    QWidget* cella(const QString& etichetta, QWidget* campo);
    void aggiornaAtleti();
    void aggiornaGoldenSet();
    void aggiornaRisultati();
    void _autoSave();

    ProviderScope& m_scope;
    Gara m_gara;
    bool m_modificabile;
    bool m_inCostruzione = true;

    QLineEdit* _campionatoController = nullptr;
    QLineEdit* _dettaglioController = nullptr;
    QLineEdit* _pointLimitController = nullptr;
    QLineEdit* _ultimoSetController = nullptr;
    QLineEdit* _scartoVincitaController = nullptr;
    QLineEdit* _cambioCampoController = nullptr;
    QLineEdit* _maxBattuteController = nullptr;
    QLineEdit* _maxSostituzioniController = nullptr;
    QLineEdit* _maxTimeoutController = nullptr;
    QLineEdit* _gsPointLimitController = nullptr;
    QLineEdit* _gsScartoVincitaController = nullptr;
    QLineEdit* _gsCambioCampoController = nullptr;
    QLineEdit* _pointLimitMaxController = nullptr;
    QLineEdit* _ultimoSetMaxController = nullptr;
    QLineEdit* _gsPointLimitMaxController = nullptr;
    QList<QLineEdit*> m_campi;

    bool _haPointLimitMax = false;
    bool _haUltimoSetMax = false;
    bool _haGsPointLimitMax = false;
    qint64 _maxLiberi = 0;
    qint64 _maxGiocatori = CampionatoLogica::kMaxGiocatori;
    qint64 _maxGiocatori1 = CampionatoLogica::kMaxGiocatori1;
    qint64 _maxGiocatori2 = CampionatoLogica::kMaxGiocatori2;
    QString _tipoRisultato;
    // The scorer chose a result type (see `_saveSettings`).
    bool _tipoRisultatoScelto = false;
    bool _goldenSetEnabled = false;

    QComboBox* m_liberi = nullptr;
    QComboBox* m_giocatori[3] = {nullptr, nullptr, nullptr};
    QComboBox* m_tipo = nullptr;
    QComboBox* m_golden = nullptr;
    QLabel* m_risultati = nullptr;
    QLabel* m_tipoLettura = nullptr;
    QWidget* m_gsBlocco = nullptr;
};
