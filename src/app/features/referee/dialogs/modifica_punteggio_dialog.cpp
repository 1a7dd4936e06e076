/*
 * Lets the user correct the score of a set, with a reason to be given. The widgets only pass input
 * on to m_stato: the reason, its free text and the steps up or down on each side. After each
 * change aggiorna copies the state back to the widgets and asks it which buttons may be used.
 * "Conferma" takes the result from the state and closes the dialog only if there is one;
 * showModificaPunteggioDialog opens the dialog and waits for that result.
 */
#include "features/referee/dialogs/modifica_punteggio_dialog.h"

#include "core/theme/color_manager.h"
#include "widgets/dialog_header.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A pencil on a transparent ground: the header draws its icon in white.
QIcon iconaModifica()
{
    const int n = 48;
    QPixmap pm(n, n);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The tip of the pencil is at the bottom left, at (6, 42); the second shape is its end, set
    // apart by a narrow gap.
    p.drawPolygon(QPolygonF({QPointF(8, 34), QPointF(30, 12), QPointF(36, 18), QPointF(14, 40), QPointF(6, 42)}));
    p.drawPolygon(QPolygonF({QPointF(32, 10), QPointF(36, 6), QPointF(42, 12), QPointF(38, 16)}));
    return QIcon(pm);
}

} // namespace

ModificaPunteggioDialog::ModificaPunteggioDialog(QWidget* context, bool casaSx, const QString& sxAB,
                                                 const QString& dxAB, int puntiSx, int puntiDx, int numeroSet)
    : SetDialogFrame(context, false)
    , m_casaSx(casaSx)
    , m_stato(ModificaPunteggio::Stato::iniziale(puntiSx, puntiDx))
{
    const bool compatto = isCompact();
    const QString titolo = QStringLiteral("Modifica Punteggio Set %1").arg(numeroSet);
    m_header = aggiungiIntestazione(titolo, iconaModifica());

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 10 : 20;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(compatto ? 6 : 12);

    auto* etichetta = new QLabel(QStringLiteral("Motivazione"), panel());
    QFont fe = etichetta->font();
    fe.setPixelSize(compatto ? 11 : 12);
    etichetta->setFont(fe);
    etichetta->setStyleSheet(QStringLiteral("color: #546E7A;"));
    corpo->addWidget(etichetta);
    m_motivazioni = new QComboBox(panel());
    m_motivazioni->setObjectName(QStringLiteral("motivazione"));
    m_motivazioni->setAccessibleName(QStringLiteral("Motivazione"));
    m_motivazioni->setPlaceholderText(QStringLiteral("Selezionare una motivazione..."));
    // Long reasons are cut with an ellipsis, in the box and in its list.
    m_motivazioni->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_motivazioni->setMinimumContentsLength(10);
    m_motivazioni->view()->setTextElideMode(Qt::ElideRight);
    m_motivazioni->setMinimumHeight(compatto ? 28 : 36);
    // Each entry shows testo and carries valore as its data; the state works with the value, not
    // with the words on screen.
    for (const ModificaPunteggio::Motivazione& mot : ModificaPunteggio::motivazioni())
        m_motivazioni->addItem(mot.testo, mot.valore);
    // No reason is preselected, so the placeholder shows. The handler is connected only after
    // this, because it uses m_altro, which does not exist yet while the box is filled.
    m_motivazioni->setCurrentIndex(-1);
    corpo->addWidget(m_motivazioni);
    connect(m_motivazioni, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index -1 means no choice and becomes an empty reason.
        m_stato.motivazione = i < 0 ? std::nullopt : std::optional<QString>(m_motivazioni->itemData(i).toString());
        aggiorna();
        // This comes after aggiorna(), which has just shown or hidden the field; before it the
        // answer would belong to the previous reason.
        if (m_altro->isVisible())
            m_altro->setFocus();
    });

    m_altro = new QLineEdit(panel());
    m_altro->setObjectName(QStringLiteral("motivazioneAltro"));
    m_altro->setAccessibleName(QStringLiteral("Inserire motivazione"));
    m_altro->setPlaceholderText(QStringLiteral("Inserire motivazione"));
    m_altro->setMinimumHeight(compatto ? 28 : 36);
    m_altro->hide();
    corpo->addWidget(m_altro);
    connect(m_altro, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_stato.testoAltro = t;
        aggiorna();
    });

    // The score now: the letters on green tiles, the points in grey boxes.
    auto* attuale = new QHBoxLayout();
    attuale->setSpacing(compatto ? 6 : 10);
    attuale->addStretch(1);
    attuale->addWidget(tessera(sxAB, compatto));
    // The boxes of the current score are not kept in members, as they do not change while the
    // dialog is open.
    attuale->addWidget(boxPunti(puntiSx, compatto, false));
    attuale->addSpacing(compatto ? 8 : 16);
    attuale->addWidget(boxPunti(puntiDx, compatto, false));
    attuale->addWidget(tessera(dxAB, compatto));
    attuale->addStretch(1);
    corpo->addLayout(attuale);

    // The new score, each side between its two buttons.
    auto* nuovo = new QHBoxLayout();
    nuovo->setSpacing(compatto ? 4 : 8);
    nuovo->addStretch(1);
    m_piuSx = bottonePunto(QStringLiteral("+"), QStringLiteral("Più sinistra"), compatto);
    m_menoSx = bottonePunto(QStringLiteral("-"), QStringLiteral("Meno sinistra"), compatto);
    // These two start from the same points and are rewritten by aggiorna() from the state at each
    // step.
    m_nuoviSx = boxPunti(puntiSx, compatto, true);
    m_nuoviDx = boxPunti(puntiDx, compatto, true);
    m_menoDx = bottonePunto(QStringLiteral("-"), QStringLiteral("Meno destra"), compatto);
    m_piuDx = bottonePunto(QStringLiteral("+"), QStringLiteral("Più destra"), compatto);
    nuovo->addWidget(m_piuSx);
    nuovo->addWidget(m_menoSx);
    nuovo->addWidget(m_nuoviSx);
    nuovo->addSpacing(compatto ? 8 : 16);
    nuovo->addWidget(m_nuoviDx);
    nuovo->addWidget(m_menoDx);
    nuovo->addWidget(m_piuDx);
    nuovo->addStretch(1);
    corpo->addLayout(nuovo);
    // The four buttons change only the state; the numbers and the enabled buttons follow through
    // aggiorna().
    connect(m_piuSx, &QPushButton::clicked, this, [this] { m_stato.alza(Lato::sx); aggiorna(); });
    connect(m_menoSx, &QPushButton::clicked, this, [this] { m_stato.abbassa(Lato::sx); aggiorna(); });
    connect(m_menoDx, &QPushButton::clicked, this, [this] { m_stato.abbassa(Lato::dx); aggiorna(); });
    connect(m_piuDx, &QPushButton::clicked, this, [this] { m_stato.alza(Lato::dx); aggiorna(); });

    auto* bottoni = new QHBoxLayout();
    bottoni->setSpacing(compatto ? 6 : 10);
    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma"), ColorManager::appBlue().name(), panel(), compatto);
    m_annulla = SetDialogs::bottone(QStringLiteral("Annulla"), QString(), panel(), compatto);
    // Replaces the look that came from SetDialogs::bottone with a white button and a blue border.
    m_annulla->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1565C0; border: 1px solid #1565C0; "
                                            "border-radius: 6px; padding: 6px 14px; }"));
    bottoni->addWidget(m_conferma, 1);
    bottoni->addWidget(m_annulla, 1);
    corpo->addSpacing(compatto ? 0 : 4);
    corpo->addLayout(bottoni);
    connect(m_annulla, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_conferma, &QPushButton::clicked, this, [this] {
        // The state counts in left and right, so m_casaSx goes with it to make the result. It is
        // stored before accept(), as the finished handler reads it from the dialog.
        m_risultato = m_stato.risultato(m_casaSx);
        if (m_risultato)
            accept();
    });

    panelLayout()->addLayout(corpo);
    // The reason comes first; Enter in its free text confirms.
    m_conferma->setDefault(true);
    setFuocoIniziale(m_motivazioni);
    // Kept in a member because aggiorna() sets the width again when the free text field appears or
    // goes.
    m_larghezza = compatto ? 420 : 520;
    setPanelWidth(m_larghezza);
    // Must come last: it reaches the score boxes, the step buttons and "Conferma", which have to
    // exist by now.
    aggiorna();
}

QPushButton* ModificaPunteggioDialog::bottonePunto(const QString& testo, const QString& nome, bool compatto)
{
    auto* b = new QPushButton(testo, panel());
    // In a dialog a push button with the focus would otherwise become the default one, and Enter
    // after a tap on "+" would add a point instead of confirming.
    b->setAutoDefault(false);
    b->setAccessibleName(nome);
    const int lato = compatto ? 36 : 48;
    b->setFixedSize(lato, lato);
    QFont f = b->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 18 : 24);
    b->setFont(f);
    // Half the side as radius makes the button round: 48 gives 24, and 36 gives 18.
    b->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; border: none; border-radius: %1px; padding: 0; font-weight: bold; }"
                                    "QPushButton:disabled { background: #E0E0E0; color: #7A7A7A; }")
                         .arg(lato / 2));
    return b;
}

QLabel* ModificaPunteggioDialog::boxPunti(int punti, bool compatto, bool nuovo)
{
    auto* l = new QLabel(QString::number(punti), panel());
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(compatto ? 48 : 72, compatto ? 36 : 52);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 20 : 30);
    l->setFont(f);
    // The editable score is white with a blue border, the current one plain grey.
    l->setStyleSheet(nuovo ? QStringLiteral("background: white; color: #0D47A1; border: 2px solid #1565C0; border-radius: 6px;")
                           : QStringLiteral("background: #EEEEEE; color: #424242; border-radius: 6px;"));
    return l;
}

QLabel* ModificaPunteggioDialog::tessera(const QString& lettera, bool compatto)
{
    auto* l = new QLabel(lettera, panel());
    l->setAlignment(Qt::AlignCenter);
    const int lato = compatto ? 30 : 40;
    l->setFixedSize(lato, lato);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 16 : 20);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("background: #2E7D32; color: white; border-radius: 6px;"));
    return l;
}

void ModificaPunteggioDialog::aggiorna()
{
    // An empty reason equals no value, so the free text field stays hidden until its own entry is
    // chosen.
    const bool altro = m_stato.motivazione == ModificaPunteggio::altro();
    // isHidden() tells what was asked of the field itself. isVisible() would be false while the
    // dialog is not yet on screen, as in the constructor's call. Nothing is resized when the field
    // already has the right state.
    if (altro != !m_altro->isHidden()) {
        // Hiding the field keeps its text, and testoAltro with it, so a user who returns to this
        // reason finds it again.
        m_altro->setVisible(altro);
        // The panel takes the field's height at once, not at the next layout pass.
        setPanelWidth(m_larghezza);
    }
    m_nuoviSx->setText(QString::number(m_stato.nuoviSx));
    m_nuoviDx->setText(QString::number(m_stato.nuoviDx));
    // The limits of each step come from the state, so a button at its limit is disabled before it
    // can be pressed.
    m_menoSx->setEnabled(m_stato.puoAbbassare(Lato::sx));
    m_piuSx->setEnabled(m_stato.puoAlzare(Lato::sx));
    m_menoDx->setEnabled(m_stato.puoAbbassare(Lato::dx));
    m_piuDx->setEnabled(m_stato.puoAlzare(Lato::dx));
    m_conferma->setEnabled(m_stato.puoConfermare());
}

QCoro::Task<std::optional<ModificaPunteggioResult>> showModificaPunteggioDialog(QWidget* contesto, bool casaSx,
                                                                              QString sxAB, QString dxAB,
                                                                              int puntiSx, int puntiDx,
                                                                              int numeroSet)
{
    if (!contesto)
        co_return std::nullopt;
    // Shared by the handler and the coroutine, since the dialog may already be deleted when the
    // value is returned.
    auto esito = std::make_shared<std::optional<ModificaPunteggioResult>>();
    QPointer<ModificaPunteggioDialog> dialog
        = new ModificaPunteggioDialog(contesto, casaSx, sxAB, dxAB, puntiSx, puntiDx, numeroSet);
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito](int r) {
        // Cancelling or closing leaves the value empty, which tells the caller that no change was
        // confirmed.
        if (r == QDialog::Accepted)
            *esito = d->risultato();
        // Deferred, because the dialog is still inside its own signal.
        d->deleteLater();
    });
    dialog->open();
    // Suspends here until the dialog closes; the event loop goes on running meanwhile.
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}
