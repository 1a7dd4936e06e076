/*
 * Shows the proposed start time of a set in a button, lets the time picker replace it and hands it
 * over on confirmation. m_orario holds the current choice and setOrario keeps it and the button
 * text in step; m_risultato stays empty until "Conferma" is pressed.
 */
#include "features/referee/dialogs/inizio_set_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "widgets/dialog_header.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// m_orario reads m_proposta, not the moved-from parameter, and relies on m_proposta being declared
// before it.
InizioSetDialog::InizioSetDialog(QWidget* context, InizioSetProposta proposta, QTime adesso)
    : SetDialogFrame(context, false)
    , m_proposta(std::move(proposta))
    , m_orario(m_proposta.orarioPredefinito.value_or(QTime(adesso.hour(), adesso.minute())))
{
    const bool compatto = isCompact();
    aggiungiIntestazione(m_proposta.titolo());

    auto* corpo = new QVBoxLayout();
    corpo->setContentsMargins(compatto ? 12 : 24, compatto ? 4 : 12, compatto ? 12 : 24, 0);
    corpo->setSpacing(compatto ? 6 : 12);
    auto* etichetta = new QLabel(QStringLiteral("Orario di inizio:"), panel());
    QFont f = etichetta->font();
    f.setPixelSize(compatto ? 13 : 16);
    etichetta->setFont(f);
    etichetta->setAlignment(Qt::AlignCenter);
    corpo->addWidget(etichetta);
    m_box = SetDialogs::boxOrario(QStringLiteral("Orario di inizio"), compatto, panel());
    etichetta->setBuddy(m_box);
    corpo->addWidget(m_box, 0, Qt::AlignHCenter);
    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma"), QStringLiteral("#2E7D32"), panel(), compatto);
    m_conferma->setDefault(true);
    corpo->addSpacing(compatto ? 2 : 8);
    corpo->addWidget(m_conferma);
    panelLayout()->addLayout(corpo);
    setPanelWidth(compatto ? 300 : 400);

    connect(m_box, &QPushButton::clicked, this, [this] { fireAndForget(apriPicker()); });
    connect(m_conferma, &QPushButton::clicked, this, [this] {
        // Stored before accept(), so that whoever reacts to the closing finds the result.
        m_risultato = m_orario;
        accept();
    });
    // Runs once m_box exists; it writes the first text and drops the seconds of a proposed time,
    // so 20:30:45 becomes 20:30.
    setOrario(m_orario);
}

void InizioSetDialog::setOrario(QTime t)
{
    m_orario = QTime(t.hour(), t.minute());
    m_box->setText(SetDialogs::testoOrario(m_orario));
}

QCoro::Task<void> InizioSetDialog::apriPicker()
{
    // The dialog can be destroyed while the picker is open, so the pointer is checked after the
    // wait; a picker left without a choice changes nothing.
    QPointer<InizioSetDialog> self(this);
    const auto scelto = co_await SetDialogs::scegliOrario(QPointer<QWidget>(this), m_orario,
                                                          QStringLiteral("Orario di inizio"));
    if (self && scelto)
        self->setOrario(*scelto);
}
