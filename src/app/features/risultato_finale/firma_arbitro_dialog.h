#pragma once
// The dialog in which an official signs the final result (the scorer, the second referee, the
// first referee; for the match or for its golden set). Given a stored signature it shows it and,
// when the opener allows, cancels it. The first referee's signature first asks a confirmation that
// names what follows (the golden set, the digital signature or the final processing).
//
// `showFirmaArbitroDialog` completes with true after a signature was saved or cancelled, and
// false when the dialog was closed otherwise.

#include "features/firme/firma_dialog_frame.h"
#include "core/utils/signature_utils.h"
#include "features/firme/firme_operazioni.h"
#include "models/gara.h"

#include <qcorotask.h>

#include <optional>

class FirmaView;
class ProviderScope;
class SignaturePad;

struct FirmaArbitroInput {
    QString titolo;
    QString campo; // FirmaSegnapunti, FirmaSecondoArbitro, FirmaPrimoArbitro or their Gs forms
    std::optional<QString> firmaEsistente;
    Gara gara;
    bool puoAnnullare = false;
    std::optional<QString> nomeUfficiale;
    FirmaPostAction postAction = FirmaPostAction::none;
};

class FirmaArbitroDialog : public FirmaDialogFrame {
    Q_OBJECT
public:
    FirmaArbitroDialog(ProviderScope& scope, QWidget* context, FirmaArbitroInput input);

    SignaturePad* pad() const { return m_pad; }
    bool hasExistingSignature() const { return SignatureUtils::presente(m_in.firmaEsistente); }
    bool salvataggio() const { return m_salvataggio; }

    // The texts of the confirmations (also read by the tests).
    static QString messaggioConfermaFirma1(const FirmaArbitroInput& in, bool piattaformaFirmaDigitale);
    static QString messaggioAnnullaFirma(const FirmaArbitroInput& in);

    QCoro::Task<void> conferma();
    QCoro::Task<void> annullaFirma();

private:
    ProviderScope& m_scope;
    FirmaArbitroInput m_in;
    SignaturePad* m_pad = nullptr;
    QPushButton* m_conferma = nullptr;
    bool m_salvataggio = false;
};

QCoro::Task<bool> showFirmaArbitroDialog(ProviderScope& scope, QWidget* context, FirmaArbitroInput input);
