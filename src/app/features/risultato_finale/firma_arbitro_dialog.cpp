/*
 * Builds a signature dialog in one of two forms and runs its save and cancel steps as coroutines.
 * With a stored signature the constructor shows it with a close button and perhaps a cancel
 * button; otherwise it sets up a drawing pad whose confirm button starts the save. Both steps
 * share m_salvataggio, which drops a second click while one is running, and both end with accept()
 * only when FirmeOperazioni reports success. showFirmaArbitroDialog opens the dialog, waits for it
 * to close and turns that result into a bool.
 */
#include "features/risultato_finale/firma_arbitro_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "core/utils/signature_utils.h"
#include "providers/home_providers.h"
#include "providers/provider_scope.h"
#include "widgets/signature_pad.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kBlu = QStringLiteral("#1565C0");
const QString kRosso = QStringLiteral("#D32F2F");
const QString kGrigio = QStringLiteral("#616161");
} // namespace

// The base class is initialised before the members, so input.titolo is read before input is moved
// into m_in.
FirmaArbitroDialog::FirmaArbitroDialog(ProviderScope& scope, QWidget* context, FirmaArbitroInput input)
    : FirmaDialogFrame(context, input.titolo)
    , m_scope(scope)
    , m_in(std::move(input))
{
    setObjectName(QStringLiteral("firmaArbitroDialog"));
    if (!piccolo())
        area()->setFixedHeight(280);
    auto* v = new QVBoxLayout(area());
    v->setContentsMargins(6, 6, 6, 6);
    // This form returns early and leaves m_pad and m_conferma null. conferma() uses both, so it
    // belongs only to the form with the pad.
    if (hasExistingSignature()) {
        auto* vista = new FirmaView(area());
        vista->setObjectName(QStringLiteral("firmaEsistente"));
        vista->setValore(*m_in.firmaEsistente);
        v->addWidget(vista);
        barra()->addStretch(1);
        if (m_in.puoAnnullare) {
            auto* annulla = bottone(QStringLiteral("Annulla Firma"), kRosso);
            annulla->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            connect(annulla, &QPushButton::clicked, this, [this] { fireAndForget(annullaFirma()); });
            // Position 0 puts the button before the stretch, at the left, away from the close
            // button.
            barra()->insertWidget(0, annulla);
        }
        auto* chiudi = bottone(QStringLiteral("Chiudi"), kGrigio);
        connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
        barra()->addWidget(chiudi);
        return;
    }
    m_pad = new SignaturePad(area());
    v->addWidget(m_pad);
    auto* pulisci = bottone(QStringLiteral("Pulisci"), kGrigio);
    auto* annulla = bottone(QStringLiteral("Annulla"), kGrigio);
    m_conferma = bottone(QStringLiteral("Conferma"), kBlu);
    barra()->addStretch(1);
    barra()->addWidget(pulisci);
    barra()->addWidget(annulla);
    barra()->addWidget(m_conferma);
    connect(pulisci, &QPushButton::clicked, m_pad, &SignaturePad::clear);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    // A click handler cannot wait for a coroutine, so the task is started and left to run by
    // itself.
    connect(m_conferma, &QPushButton::clicked, this, [this] { fireAndForget(conferma()); });
}

// The golden set comes first and ignores the other conditions. The digital signature text needs
// both a platform that has it and a match that is not a test; a test match on such a platform gets
// the final processing text plus the line saying that the server is not involved.
QString FirmaArbitroDialog::messaggioConfermaFirma1(const FirmaArbitroInput& in, bool piattaformaFirmaDigitale)
{
    if (in.postAction == FirmaPostAction::creaGoldenSet)
        return QStringLiteral("Confermando la firma del primo arbitro si andrà a giocare il GOLDEN SET.\nContinuare?");
    const bool test = in.gara.isTest();
    QString m = !test && piattaformaFirmaDigitale
                    ? QStringLiteral("Confermando la firma del primo arbitro la gara non sarà più modificabile e si "
                                     "passerà alla procedura di FIRMA DIGITALE.")
                    : QStringLiteral("Confermando la firma del primo arbitro la gara non sarà più modificabile e verrà "
                                     "fatta l'elaborazione finale che aggiornerà il risultato.");
    if (test)
        m += QStringLiteral("\nQuesta però è una gara di test e non ci saranno interazioni col server.");
    m += QStringLiteral("\nContinuare?");
    return m;
}

QString FirmaArbitroDialog::messaggioAnnullaFirma(const FirmaArbitroInput& in)
{
    // A search inside the field name, so that longer names holding "Segnapunti" also give the
    // scorer's title.
    QString m = QStringLiteral("Verrà ANNULLATA la firma del ")
                + (in.campo.contains(QLatin1String("Segnapunti")) ? QStringLiteral("Segnapunti")
                                                                   : QStringLiteral("Secondo Arbitro"));
    if (in.nomeUfficiale && !in.nomeUfficiale->isEmpty())
        m += QLatin1Char(' ') + *in.nomeUfficiale;
    return m + QStringLiteral("\nContinuare?");
}

QCoro::Task<void> FirmaArbitroDialog::conferma()
{
    // Checking the result too stops a click that arrives after accept() but before the dialog is
    // gone from saving twice.
    if (m_salvataggio || result() == QDialog::Accepted)
        co_return;
    // The dialog can be destroyed while the coroutine waits for an answer. After each wait, self
    // must be tested before a member is touched.
    QPointer<FirmaArbitroDialog> self(this);
    m_salvataggio = true;
    m_conferma->setEnabled(false);
    // Each exit that leaves the dialog open has to call this, or the confirm button would stay
    // disabled.
    auto fine = [self] {
        if (!self)
            return;
        self->m_salvataggio = false;
        self->m_conferma->setEnabled(true);
    };
    if (m_pad->isEmpty()) {
        mostraAvviso(QStringLiteral("Inserisci la firma prima di confermare"));
        fine();
        co_return;
    }
    // With no action to follow, the signature is saved without a question.
    if (m_in.postAction != FirmaPostAction::none) {
        const auto& piattaforma = m_scope.get<SelectedPiattaformaProvider>().state();
        const QString testo = messaggioConfermaFirma1(m_in, piattaforma && piattaforma->firmaDigitale);
        const QPointer<QWidget> contesto = this;
        const auto si = co_await SetDialogs::confermaEsplicita(contesto, QStringLiteral("Conferma firma 1° arbitro"), testo,
                                                               QStringLiteral("No"), QStringLiteral("Sì"));
        if (!self)
            co_return;
        // A question closed without an answer counts as No; the drawing stays on the pad.
        if (!si.value_or(false)) {
            fine();
            co_return;
        }
    }
    // When the strokes give no SVG, nothing is saved and the dialog stays open.
    const auto svg = SignatureUtils::signatureToSvg(m_pad->punti());
    if (!svg) {
        fine();
        co_return;
    }
    const Esito esito = FirmeOperazioni::salvaFirma(m_scope, m_in.gara, m_in.campo, SignatureUtils::svgToDataUrl(*svg),
                                                    m_in.postAction);
    // Released before the outcome is examined, so that after a failed save the official can
    // confirm again with the same drawing.
    fine();
    if (!esito.isFatto()) {
        if (esito.haMessaggio())
            mostraAvviso(esito.testo());
        co_return;
    }
    accept();
}

QCoro::Task<void> FirmaArbitroDialog::annullaFirma()
{
    QPointer<FirmaArbitroDialog> self(this);
    if (m_salvataggio)
        co_return;
    m_salvataggio = true;
    // Named first: a temporary inside a co_await expression is destroyed twice by this compiler.
    const QString testo = messaggioAnnullaFirma(m_in);
    const QPointer<QWidget> contesto = this;
    const auto si = co_await SetDialogs::conferma(contesto, QStringLiteral("ATTENZIONE"), testo,
                                                  QStringLiteral("No"), QStringLiteral("Sì"));
    if (!self)
        co_return;
    // The flag covers the time the question is open, when a second click could open another one.
    // The cancellation below is not awaited.
    m_salvataggio = false;
    if (!si.value_or(false))
        co_return;
    const Esito esito = FirmeOperazioni::annullaFirma(m_scope, m_in.gara, m_in.campo);
    if (!esito.isFatto()) {
        if (esito.haMessaggio())
            mostraAvviso(esito.testo());
        co_return;
    }
    accept();
}

QCoro::Task<bool> showFirmaArbitroDialog(ProviderScope& scope, QWidget* context, FirmaArbitroInput input)
{
    if (!context)
        co_return false;
    // The dialog deletes itself on closing, hence the guarded pointer and a result taken from the
    // wait instead of from the dialog.
    QPointer<FirmaArbitroDialog> d = new FirmaArbitroDialog(scope, context, std::move(input));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    const auto esito = co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    // No result, as when the dialog is destroyed while waiting, reads as Rejected and gives false.
    co_return esito.value_or(QDialog::Rejected) == QDialog::Accepted;
}
