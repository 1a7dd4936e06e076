/*
 * The whole choice is kept as one value, the side of team A in m_latoA, and the side of team B is
 * derived from it, so the two boxes cannot contradict each other. A tap in either box passes
 * through selectLato(), which updates that value and lets aggiorna() restyle the four buttons.
 * Both ways of accepting fill m_risultato before accept(), so whoever reacts to the closing can
 * read it. A dialog closed in another way leaves m_risultato empty.
 */
#include "features/referee/dialogs/assegnazione_campo_dialog.h"

#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "widgets/dialog_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The title takes the set number, so 5 gives "ASSEGNAZIONE CAMPO 5° SET", and it also serves as
// the accessible name. The compact flag is read once and passed to each part, which keeps margins,
// fonts and heights consistent.
AssegnazioneCampoDialog::AssegnazioneCampoDialog(QWidget* context, bool puoAnnullareFineSet, int numeroSet,
                                                 const QString& nomeA, const QString& nomeB)
    : SetDialogFrame(context, false)
{
    const bool compatto = isCompact();
    const QString titolo = QStringLiteral("ASSEGNAZIONE CAMPO %1° SET").arg(numeroSet);
    setAccessibleName(titolo);
    DialogHeaderOptions o;
    o.title = titolo;
    o.compact = compatto;
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 10 : 20;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(compatto ? 6 : 12);
    corpo->addWidget(boxSquadra(QStringLiteral("A"), nomeA, compatto));
    corpo->addWidget(boxSquadra(QStringLiteral("B"), nomeB, compatto));

    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma Assegnazione Campo"), QStringLiteral("#2E7D32"), panel(),
                                     compatto);
    corpo->addWidget(m_conferma);
    connect(m_conferma, &QPushButton::clicked, this, [this] {
        // The result carries the team that squadraSxAB() derives from m_latoA, not the side
        // itself. Empty text means there is no usable choice, and the dialog then stays open.
        const QString sx = LatiCampo::squadraSxAB(m_latoA);
        if (sx.isEmpty())
            return;
        m_risultato = AssegnazioneCampoResult{AssegnazioneCampoAction::conferma, sx};
        accept();
    });
    // When the undo is not allowed the button is never created, so bottoneAnnullaFineSet() returns
    // null and callers must test it.
    if (puoAnnullareFineSet) {
        m_annullaFineSet = SetDialogs::bottone(QStringLiteral("Annulla fine set precedente"), QStringLiteral("#C62828"),
                                               panel(), compatto);
        corpo->addWidget(m_annullaFineSet);
        // The slot cannot wait for a coroutine, so the question is started here and finishes on
        // its own later.
        connect(m_annullaFineSet, &QPushButton::clicked, this, [this] { fireAndForget(chiediAnnullaFineSet()); });
    }
    panelLayout()->addLayout(corpo);
    setPanelWidth(compatto ? 340 : 440);
    // Runs after both boxes and the confirm button exist, because it walks m_scelte and
    // dereferences m_conferma.
    aggiorna();
}

QWidget* AssegnazioneCampoDialog::boxSquadra(const QString& lettera, const QString& nome, bool compatto)
{
    auto* box = new QFrame(panel());
    box->setObjectName(QStringLiteral("boxSquadra"));
    // The selector with the object name limits the border to this frame, so the labels and buttons
    // inside do not inherit it.
    box->setStyleSheet(QStringLiteral("QFrame#boxSquadra { border: 1px solid #BDBDBD; border-radius: 8px; background: white; }"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, compatto ? 4 : 8);
    v->setSpacing(compatto ? 2 : 6);
    auto* banda = new QLabel(lettera, box);
    banda->setAlignment(Qt::AlignCenter);
    banda->setStyleSheet(QStringLiteral("background: #263238; color: white; border-top-left-radius: 8px; "
                                        "border-top-right-radius: 8px; font-weight: bold; font-size: %1px; padding: %2px;")
                             .arg(compatto ? 14 : 18)
                             .arg(compatto ? 2 : 4));
    v->addWidget(banda);
    auto* etichettaNome = new QLabel(nome, box);
    etichettaNome->setAlignment(Qt::AlignCenter);
    etichettaNome->setWordWrap(true);
    QFont f = etichettaNome->font();
    f.setBold(true);
    f.setPixelSize(compatto ? 12 : 15);
    etichettaNome->setFont(f);
    etichettaNome->setStyleSheet(QStringLiteral("border: none;"));
    v->addWidget(etichettaNome);
    auto* riga = new QHBoxLayout();
    riga->setContentsMargins(8, 0, 8, 0);
    riga->setSpacing(8);
    for (const auto& [lato, testo] : {std::pair{QStringLiteral("SX"), QStringLiteral("Sinistra")},
                                      std::pair{QStringLiteral("DX"), QStringLiteral("Destra")}}) {
        auto* b = new QPushButton(box);
        b->setCheckable(true);
        // Without this, Qt makes buttons in a dialog auto-default, and Enter could press a side
        // choice by accident.
        b->setAutoDefault(false);
        b->setAccessibleName(QStringLiteral("Squadra %1 %2").arg(lettera, testo));
        // The caption is stored on the button so that aggiorna() can set it again without mapping
        // "SX" and "DX" to words a second time.
        b->setProperty("testo", testo);
        b->setMinimumHeight(compatto ? 28 : 36);
        // The click arrives after this loop has ended, so the lambda needs strings of its own.
        const QString l = lato;
        const QString squadra = lettera;
        connect(b, &QPushButton::clicked, this, [this, squadra, l] { selectLato(squadra, l); });
        // The key is team, underscore, side, as in "B_DX". scelta() builds the same key and
        // aggiorna() cuts it by position, so a change of format has to reach all three.
        m_scelte.insert(lettera + QLatin1Char('_') + lato, b);
        riga->addWidget(b);
    }
    v->addLayout(riga);
    return box;
}

// A combination that was never inserted gives a null pointer, the default of QMap::value().
QPushButton* AssegnazioneCampoDialog::scelta(const QString& squadraAB, const QString& lato) const
{
    return m_scelte.value(squadraAB + QLatin1Char('_') + lato);
}

// A tap in the box of team B is also turned into a side for team A, which is why one field is
// enough.
void AssegnazioneCampoDialog::selectLato(const QString& squadraAB, const QString& lato)
{
    m_latoA = LatiCampo::latoAPerTocco(squadraAB, lato);
    aggiorna();
}

void AssegnazioneCampoDialog::aggiorna()
{
    const std::optional<QString> latoB = LatiCampo::opposto(m_latoA);
    for (auto it = m_scelte.cbegin(); it != m_scelte.cend(); ++it) {
        // For the key "A_SX", left(1) is "A" and mid(2) skips the underscore to give "SX". This
        // relies on team names of exactly one character.
        const QString squadra = it.key().left(1);
        const QString lato = it.key().mid(2);
        const bool marcata = (squadra == QStringLiteral("A") ? m_latoA : latoB) == lato;
        QPushButton* b = it.value();
        // Also restores the check mark that Qt removes when the already chosen side is clicked
        // again.
        b->setChecked(marcata);
        b->setText(b->property("testo").toString());
        b->setIcon(Icone::icona(marcata ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                marcata ? QColor(0x1B, 0x5E, 0x20) : QColor(0x42, 0x42, 0x42)));
        b->setStyleSheet(marcata ? QStringLiteral("QPushButton { background: #C8E6C9; border: 1px solid #2E7D32; "
                                                  "border-radius: 6px; color: #1B5E20; font-weight: bold; }")
                                 : QStringLiteral("QPushButton { background: white; border: 1px solid #BDBDBD; "
                                                  "border-radius: 6px; color: #424242; }"));
    }
    // Uses the same test as the click handler, so the button is enabled exactly when a click would
    // produce a result.
    m_conferma->setEnabled(!LatiCampo::squadraSxAB(m_latoA).isEmpty());
}

QCoro::Task<void> AssegnazioneCampoDialog::chiediAnnullaFineSet()
{
    // The dialog may be destroyed while the question is open. The guarded pointer then becomes
    // null, and after the wait members are reached only through it.
    QPointer<AssegnazioneCampoDialog> self(this);
    const auto si = co_await SetDialogs::conferma(QPointer<QWidget>(this), QStringLiteral("ATTENZIONE"),
                                                  QStringLiteral("Verrà annullata la fine del set precedente.\nContinuare?"),
                                                  QStringLiteral("No"), QStringLiteral("Sì"));
    // Only an explicit yes goes on. Any other answer leaves the dialog open with its current
    // choice.
    if (!self || si != true)
        co_return;
    // The undo carries no team, hence the empty second value.
    self->m_risultato = AssegnazioneCampoResult{AssegnazioneCampoAction::annullaFineSetPrecedente, std::nullopt};
    self->accept();
}
