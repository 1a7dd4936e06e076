/*
 * Lets a signer draw a signature and stores it in the current match. The constructor puts the pad,
 * the stored signature and a hint in one grid cell, and m_mostraEsistente decides whether the last
 * two are shown over the pad. Drawing clears that flag and reset sets it again, after which
 * aggiornaEsistente applies it. On confirmation the strokes become an SVG data URL that goes to
 * FirmeOperazioni::salvaFirma, and the dialog stays open unless that succeeds or the stored
 * signature is kept.
 */
#include "features/firme/firma_dialog.h"

#include "core/utils/signature_utils.h"
#include "features/firme/firme_operazioni.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "widgets/signature_pad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kBlu = QStringLiteral("#1565C0");
const QString kRossoScuro = QStringLiteral("#8E0000");
} // namespace

// m_mostraEsistente is computed from m_firmaEsistente, so the header must keep declaring the
// latter first. A missing signature and an empty one both become an empty string and start with a
// bare pad.
FirmaDialog::FirmaDialog(ProviderScope& scope, QWidget* context, const QString& titolo, const QString& campo,
                         const std::optional<QString>& firmaEsistente)
    : FirmaDialogFrame(context, titolo)
    , m_scope(scope)
    , m_campo(campo)
    , m_firmaEsistente(firmaEsistente.value_or(QString()))
    , m_mostraEsistente(!m_firmaEsistente.isEmpty())
{
    auto* griglia = new QGridLayout(area());
    griglia->setContentsMargins(1, 1, 1, 1);
    // Siblings stack in the order they are created: the pad comes first, the stored signature
    // covers it and the hint lies on top.
    m_pad = new SignaturePad(area());
    griglia->addWidget(m_pad, 0, 0);
    // The stored signature lies over the pad without taking the pointer: drawing starts underneath.
    m_esistente = new FirmaView(area());
    m_esistente->setObjectName(QStringLiteral("firmaEsistente"));
    m_esistente->setMargine(16);
    m_esistente->setAutoFillBackground(true);
    m_esistente->setStyleSheet(QStringLiteral("background: white;"));
    m_esistente->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_esistente->setValore(m_firmaEsistente);
    griglia->addWidget(m_esistente, 0, 0);
    m_suggerimento = new QLabel(QStringLiteral("Disegna per sostituire la firma"), area());
    m_suggerimento->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px; background: transparent;"));
    m_suggerimento->setAttribute(Qt::WA_TransparentForMouseEvents);
    griglia->addWidget(m_suggerimento, 0, 0, Qt::AlignHCenter | Qt::AlignBottom);
    griglia->setAlignment(m_suggerimento, Qt::AlignHCenter | Qt::AlignBottom);
    m_suggerimento->setContentsMargins(0, 0, 0, 8);

    m_conferma = bottone(QStringLiteral("Conferma"), kBlu);
    auto* resetB = bottone(QStringLiteral("Reset"), kRossoScuro);
    auto* annulla = bottone(QStringLiteral("Annulla"), kRossoScuro);
    barra()->addStretch(1);
    barra()->addWidget(m_conferma);
    barra()->addWidget(resetB);
    barra()->addWidget(annulla);
    barra()->addStretch(1);
    connect(m_conferma, &QPushButton::clicked, this, &FirmaDialog::conferma);
    m_conferma->setDefault(true);
    connect(resetB, &QPushButton::clicked, this, &FirmaDialog::reset);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    // The isEmpty test ignores a change that leaves the pad empty, so only real strokes hide the
    // stored signature.
    connect(m_pad, &SignaturePad::puntiCambiati, this, [this] {
        if (m_mostraEsistente && !m_pad->isEmpty()) {
            m_mostraEsistente = false;
            aggiornaEsistente();
        }
    });
    aggiornaEsistente();
}

void FirmaDialog::aggiornaEsistente()
{
    const bool mostra = m_mostraEsistente && !m_firmaEsistente.isEmpty();
    m_esistente->setVisible(mostra);
    m_suggerimento->setVisible(mostra);
}

// Goes back to the state at opening: the stored signature if there was one, otherwise an empty
// pad. The database is not touched.
void FirmaDialog::reset()
{
    m_pad->clear();
    if (!m_firmaEsistente.isEmpty())
        m_mostraEsistente = true;
    aggiornaEsistente();
}

void FirmaDialog::conferma()
{
    // Once stored the dialog is done: a second press that arrives late stores nothing more.
    if (m_salvataggio || result() == QDialog::Accepted)
        return;
    m_salvataggio = true;
    m_conferma->setEnabled(false);
    // Each path below calls this before it leaves; otherwise the button would stay disabled and
    // the flag would turn away later presses.
    auto fine = [this] {
        m_salvataggio = false;
        m_conferma->setEnabled(true);
    };
    // With the stored signature still showing and nothing drawn, confirming keeps it: nothing is
    // written or queued.
    if (m_mostraEsistente && !m_firmaEsistente.isEmpty() && m_pad->isEmpty()) {
        fine();
        accept();
        return;
    }
    if (m_pad->isEmpty()) {
        mostraAvviso(QStringLiteral("Inserisci la firma prima di confermare"));
        fine();
        return;
    }
    const auto svg = SignatureUtils::signatureToSvg(m_pad->punti());
    const auto& corrente = m_scope.get<CurrentGaraProvider>().state();
    if (!svg || !corrente) {
        fine();
        return;
    }
    const Esito esito = FirmeOperazioni::salvaFirma(m_scope, *corrente, m_campo, SignatureUtils::svgToDataUrl(*svg));
    fine();
    // After a failure the strokes stay on the pad, so the signer can press again without
    // redrawing.
    if (!esito.isFatto()) {
        if (esito.haMessaggio())
            mostraAvviso(esito.testo());
        return;
    }
    accept();
}

QCoro::Task<void> showFirmaDialog(ProviderScope& scope, QWidget* context, QString titolo, QString campo,
                                  std::optional<QString> firmaEsistente)
{
    if (!context)
        co_return;
    // WA_DeleteOnClose destroys the dialog while this coroutine is suspended, hence a QPointer,
    // which becomes null, and not a raw pointer.
    QPointer<FirmaDialog> d = new FirmaDialog(scope, context, titolo, campo, firmaEsistente);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
}
