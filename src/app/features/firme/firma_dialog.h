#pragma once
// The pre-match signature dialog of a captain or a coach: a pad on which the signer draws, stored
// in the match row's column "Gara" + `campo` and queued for the server on "Conferma". Given a
// stored signature it shows it over the pad until the signer draws; "Reset" brings it back.

#include "features/firme/firma_dialog_frame.h"

#include <qcorotask.h>

#include <optional>

class FirmaView;
class ProviderScope;
class SignaturePad;

class FirmaDialog : public FirmaDialogFrame {
    Q_OBJECT
public:
    FirmaDialog(ProviderScope& scope, QWidget* context, const QString& titolo, const QString& campo,
                const std::optional<QString>& firmaEsistente);

    SignaturePad* pad() const { return m_pad; }
    QPushButton* bottoneConferma() const { return m_conferma; }
    bool mostraEsistente() const { return m_mostraEsistente; }
    bool salvataggio() const { return m_salvataggio; }

    void conferma();
    void reset();

private:
    void aggiornaEsistente();

    ProviderScope& m_scope;
    QString m_campo;
    QString m_firmaEsistente;
    bool m_mostraEsistente = false;
    bool m_salvataggio = false;
    SignaturePad* m_pad = nullptr;
    FirmaView* m_esistente = nullptr;
    QLabel* m_suggerimento = nullptr;
    QPushButton* m_conferma = nullptr;
};

// Opens the dialog and completes when it closes.
QCoro::Task<void> showFirmaDialog(ProviderScope& scope, QWidget* context, QString titolo, QString campo,
                                  std::optional<QString> firmaEsistente);
