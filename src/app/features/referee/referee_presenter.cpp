#include "features/referee/referee_presenter.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/referee_azioni.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "widgets/messenger.h"

#include <qcorosignal.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

QWidget* finestra(QWidget* contesto)
{
    return contesto ? contesto->window() : nullptr;
}

// A message box opened without a nested loop; the caller awaits `finished`.
QMessageBox* nuovaBox(QWidget* contesto, const QString& titolo, const QString& testo, const char* nome)
{
    auto* box = new QMessageBox(finestra(contesto));
    box->setObjectName(QLatin1String(nome));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(titolo);
    box->setText(testo);
    return box;
}

} // namespace

RefereeScreenPresenterDefault::RefereeScreenPresenterDefault(ProviderScope& scope)
    : m_scope(scope)
{
}

QString RefereeScreenPresenterDefault::testoInArrivo(const QString& cosa)
{
    return QStringLiteral("%1: disponibile in una prossima versione.").arg(cosa);
}

QCoro::Task<void> RefereeScreenPresenterDefault::inArrivo(QWidget* contesto, QString cosa)
{
    if (Messenger* m = Messenger::of(contesto)) {
        m->showNotice(testoInArrivo(cosa), 4000);
        co_return;
    }
    co_await showAvviso(contesto, QStringLiteral("In arrivo"), testoInArrivo(cosa));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showAvviso(QWidget* contesto, QString titolo, QString testo)
{
    QPointer<QMessageBox> box = nuovaBox(contesto, titolo, testo, "avviso");
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->open();
    co_await qCoro(box.data(), &QMessageBox::finished);
}

QCoro::Task<bool> RefereeScreenPresenterDefault::confermaAnnullaScout(QWidget* contesto, QString descrizione)
{
    QMessageBox* box = nuovaBox(contesto, QStringLiteral("Annulla Scout"),
                                QStringLiteral("Verra annullato lo scout:\n%1\n\nContinuare?").arg(descrizione),
                                "confermaAnnullaScout");
    box->addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    QPushButton* si = box->addButton(QStringLiteral("Si, annulla"), QMessageBox::AcceptRole);
    si->setStyleSheet(QStringLiteral("color: #d32f2f; font-weight: bold;"));
    box->setEscapeButton(QMessageBox::No);
    QPointer<QPushButton> siP(si);
    QPointer<QMessageBox> boxP(box);
    box->open();
    co_await qCoro(box, &QMessageBox::finished);
    co_return boxP && siP && boxP->clickedButton() == siP.data();
}

QCoro::Task<std::optional<RispostaFineSet>> RefereeScreenPresenterDefault::showFineSetDialog(QWidget* contesto,
                                                                                            FineSetInfo info,
                                                                                            QString casaAB)
{
    (void)casaAB;
    QMessageBox* box = nuovaBox(contesto, QStringLiteral("Fine set"),
                                QStringLiteral("Set %1 terminato: %2 - %3.\nConfermare la fine del set?")
                                    .arg(info.numeroSet)
                                    .arg(info.puntiCasa)
                                    .arg(info.puntiOspite),
                                "fineSet");
    QPushButton* conferma = box->addButton(QStringLiteral("Conferma"), QMessageBox::AcceptRole);
    QPushButton* annulla = box->addButton(QStringLiteral("Annulla fine set"), QMessageBox::DestructiveRole);
    QPointer<QMessageBox> boxP(box);
    QPointer<QPushButton> confermaP(conferma), annullaP(annulla);
    box->open();
    co_await qCoro(box, &QMessageBox::finished);
    if (!boxP)
        co_return std::nullopt;
    if (confermaP && boxP->clickedButton() == confermaP.data()) {
        RispostaFineSet r;
        r.tipo = RispostaFineSet::Tipo::Conferma;
        r.oraFine = m_scope.clock().now().toString(QStringLiteral("HH:mm"));
        co_return r;
    }
    if (annullaP && boxP->clickedButton() == annullaP.data()) {
        RispostaFineSet r;
        r.tipo = RispostaFineSet::Tipo::Annulla;
        co_return r;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<RispostaAssegnazioneCampo>>
RefereeScreenPresenterDefault::showAssegnazioneCampoDialog(QWidget* contesto, int numeroSet, QString nomeA,
                                                           QString nomeB, bool offriAnnullaFineSetPrecedente)
{
    QMessageBox* box = nuovaBox(contesto, QStringLiteral("Set %1: campo").arg(numeroSet),
                                QStringLiteral("Quale squadra gioca a sinistra?"), "assegnazioneCampo");
    QPushButton* a = box->addButton(QStringLiteral("A: %1").arg(nomeA), QMessageBox::AcceptRole);
    QPushButton* b = box->addButton(QStringLiteral("B: %1").arg(nomeB), QMessageBox::AcceptRole);
    QPushButton* annulla = offriAnnullaFineSetPrecedente
                               ? box->addButton(QStringLiteral("Annulla fine set precedente"), QMessageBox::DestructiveRole)
                               : nullptr;
    QPointer<QMessageBox> boxP(box);
    QPointer<QPushButton> aP(a), bP(b), annullaP(annulla);
    box->open();
    co_await qCoro(box, &QMessageBox::finished);
    if (!boxP)
        co_return std::nullopt;
    QAbstractButton* scelto = boxP->clickedButton();
    RispostaAssegnazioneCampo r;
    if (aP && scelto == aP.data())
        r.squadraSxAB = QStringLiteral("A");
    else if (bP && scelto == bP.data())
        r.squadraSxAB = QStringLiteral("B");
    else if (annullaP && scelto == annullaP.data())
        r.azione = RispostaAssegnazioneCampo::Azione::AnnullaFineSetPrecedente;
    else
        co_return std::nullopt;
    co_return r;
}

QCoro::Task<void> RefereeScreenPresenterDefault::showInizioSetDialog(QWidget* contesto)
{
    const QDateTime ora = m_scope.clock().now();
    QMessageBox* box = nuovaBox(contesto, QStringLiteral("Inizio set"),
                                QStringLiteral("Iniziare il set alle %1?").arg(ora.toString(QStringLiteral("HH:mm"))),
                                "inizioSet");
    QPushButton* inizia = box->addButton(QStringLiteral("INIZIA"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    QPointer<QMessageBox> boxP(box);
    QPointer<QPushButton> iniziaP(inizia);
    QPointer<QWidget> ctx(contesto);
    box->open();
    co_await qCoro(box, &QMessageBox::finished);
    if (!boxP || !iniziaP || boxP->clickedButton() != iniziaP.data())
        co_return;
    const Esito e = AzioniLive::esito(m_scope.get<RefereeNotifier>().iniziaSet(ora));
    if (e.haMessaggio() && ctx)
        co_await showAvviso(ctx, QStringLiteral("Errore"), e.testo());
}

void RefereeScreenPresenterDefault::showFormazioneDialog(QWidget* contesto, QString ab)
{
    fireAndForget(inArrivo(contesto, QStringLiteral("Inserimento formazione squadra %1").arg(ab)));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showRiassuntoSetDialog(QWidget* contesto, int numeroSet)
{
    co_await inArrivo(contesto, QStringLiteral("Riassunto del set %1").arg(numeroSet));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showCronologiaScoutDialog(QWidget* contesto)
{
    co_await inArrivo(contesto, QStringLiteral("Cronologia"));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showStoriaAtletaDialog(QWidget* contesto, int maglia, QString ab)
{
    co_await inArrivo(contesto, QStringLiteral("Storia dell'atleta n. %1 (squadra %2)").arg(maglia).arg(ab));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showCampoPanchinaDialog(QWidget* contesto, QString ab)
{
    co_await inArrivo(contesto, QStringLiteral("Campo e panchina squadra %1").arg(ab));
}

QCoro::Task<std::optional<RispostaModificaPunteggio>>
RefereeScreenPresenterDefault::showModificaPunteggioDialog(QWidget* contesto, bool, QString, QString, int, int, int)
{
    co_await inArrivo(contesto, QStringLiteral("Correzione del punteggio"));
    co_return std::nullopt;
}

QCoro::Task<void> RefereeScreenPresenterDefault::showRiepilogoSanzioniDialog(QWidget* contesto)
{
    co_await inArrivo(contesto, QStringLiteral("Riepilogo sanzioni"));
}

QCoro::Task<void> RefereeScreenPresenterDefault::showRefertoPdf(QWidget* contesto, qint64, bool)
{
    co_await inArrivo(contesto, QStringLiteral("Referto PDF"));
}

QCoro::Task<void> RefereeScreenPresenterDefault::sanzioneTraSet(QWidget* contesto, QString)
{
    co_await inArrivo(contesto, QStringLiteral("Sanzione tra i set"));
}

QCoro::Task<void> RefereeScreenPresenterDefault::suggerimentoLibero(QWidget* contesto, QString, QString)
{
    co_await inArrivo(contesto, QStringLiteral("Suggerimento libero"));
}
