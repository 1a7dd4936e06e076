/*
 * Builds the dialog that ends a set and keeps the scorer's decision in m_risultato for whoever
 * opened it. The texts and the penalty actions are worked out once, before any widget exists, and
 * the widgets only show them. Penalty buttons, "Annulla" and "Conferma" all end in chiudiCon,
 * which stores an action and closes. The end time lives in m_orario, which the time picker can
 * change and "Conferma" reads at the click.
 */
#include "features/referee/dialogs/fine_set_dialog.h"

#include "core/utils/fire_and_forget.h"
#include "widgets/dialog_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The time is cut to whole minutes on entry, as setOrario does later: 21:07:45 becomes 21:07.
FineSetDialog::FineSetDialog(QWidget* context, const FineSetInfo& fine, const QString& casaAB, QTime adesso)
    : SetDialogFrame(context, false)
    , m_testi(testiFineSet(fine, casaAB))
    , m_orario(adesso.hour(), adesso.minute())
{
    const bool compatto = isCompact();
    setAccessibleName(m_testi.titolo);
    DialogHeaderOptions o;
    o.title = m_testi.titolo;
    o.compact = compatto;
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 12 : 24;
    corpo->setContentsMargins(m, compatto ? 2 : 8, m, 0);
    corpo->setSpacing(compatto ? 6 : 12);

    auto* risultato = new QLabel(m_testi.risultato, panel());
    risultato->setObjectName(QStringLiteral("risultatoSet"));
    QFont fr = risultato->font();
    fr.setBold(true);
    fr.setPixelSize(compatto ? 16 : 20);
    risultato->setFont(fr);
    risultato->setAlignment(Qt::AlignCenter);
    corpo->addWidget(risultato);

    // The box exists only with a penalty. In that case azioneStessa must hold a value, and
    // azioneAltra must hold one whenever bottoneAltra does, because both are dereferenced while
    // the buttons are built.
    if (m_testi.penalita) {
        auto* box = new QFrame(panel());
        box->setObjectName(QStringLiteral("boxPenalita"));
        box->setStyleSheet(QStringLiteral("QFrame#boxPenalita { background: #FFE0B2; border: 1px solid #FB8C00; "
                                          "border-radius: 8px; }"));
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(compatto ? 8 : 12, compatto ? 6 : 10, compatto ? 8 : 12, compatto ? 6 : 10);
        v->setSpacing(compatto ? 4 : 8);
        auto* messaggio = new QLabel(m_testi.messaggioPenalita, box);
        messaggio->setObjectName(QStringLiteral("messaggioPenalita"));
        messaggio->setWordWrap(true);
        auto* domanda = new QLabel(QStringLiteral("Ci sono altre sanzioni da assegnare?"), box);
        QFont fd = domanda->font();
        fd.setBold(true);
        domanda->setFont(fd);
        domanda->setWordWrap(true);
        v->addWidget(messaggio);
        v->addWidget(domanda);
        auto* riga = new QHBoxLayout();
        riga->setSpacing(8);
        if (m_testi.bottoneAltra) {
            auto* altra = SetDialogs::bottone(*m_testi.bottoneAltra, QStringLiteral("#E65100"), box, compatto);
            // The action is copied into the lambda, so the click does not depend on this local or
            // on m_testi.
            const FineSetAction a = *m_testi.azioneAltra;
            connect(altra, &QPushButton::clicked, this, [this, a] { chiudiCon(a); });
            riga->addWidget(altra);
        }
        auto* stessa = SetDialogs::bottone(m_testi.bottoneStessa, QStringLiteral("#E65100"), box, compatto);
        const FineSetAction a = *m_testi.azioneStessa;
        connect(stessa, &QPushButton::clicked, this, [this, a] { chiudiCon(a); });
        riga->addWidget(stessa);
        v->addLayout(riga);
        corpo->addWidget(box);
    }

    auto* etichetta = new QLabel(QStringLiteral("Orario di fine:"), panel());
    QFont fe = etichetta->font();
    fe.setPixelSize(compatto ? 13 : 16);
    etichetta->setFont(fe);
    etichetta->setAlignment(Qt::AlignCenter);
    corpo->addWidget(etichetta);
    m_box = SetDialogs::boxOrario(QStringLiteral("Orario di fine"), compatto, panel());
    etichetta->setBuddy(m_box);
    corpo->addWidget(m_box, 0, Qt::AlignHCenter);

    auto* azioni = new QHBoxLayout();
    azioni->setSpacing(12);
    auto* annulla = SetDialogs::bottone(QStringLiteral("Annulla"), QStringLiteral("#757575"), panel(), compatto);
    auto* conferma = SetDialogs::bottone(QStringLiteral("Conferma"), QStringLiteral("#2E7D32"), panel(), compatto);
    azioni->addWidget(annulla);
    azioni->addWidget(conferma);
    corpo->addSpacing(compatto ? 2 : 6);
    corpo->addLayout(azioni);
    panelLayout()->addLayout(corpo);
    setPanelWidth(compatto ? 340 : 460);

    connect(m_box, &QPushButton::clicked, this, [this] { fireAndForget(apriPicker()); });
    // Cancelling is an answer too: it closes through accept() with FineSetAnnulla, so the caller
    // must look at the action and not at the dialog's accepted code.
    connect(annulla, &QPushButton::clicked, this, [this] { chiudiCon(FineSetAnnulla{}); });
    connect(conferma, &QPushButton::clicked, this,
            [this] { chiudiCon(FineSetConferma{SetDialogs::testoOrario(m_orario)}); });
    // The keyboard starts on "Conferma": Enter ends the set at the time shown. With a penalty still
    // to be answered the scorer must choose first, so no control is proposed then.
    if (!m_testi.penalita)
        setFuocoIniziale(conferma);
    // Writes the first text into m_box, so it has to come after the button is created.
    setOrario(m_orario);
}

// Keeps m_orario and the text of the button in step; changing the field alone would confirm a time
// that is not the one displayed.
void FineSetDialog::setOrario(QTime t)
{
    m_orario = QTime(t.hour(), t.minute());
    m_box->setText(SetDialogs::testoOrario(m_orario));
}

// The action is stored before accept(), so that code woken by the closing already finds it. A
// dialog closed by another route leaves m_risultato empty.
void FineSetDialog::chiudiCon(FineSetAction a)
{
    m_risultato = std::move(a);
    accept();
}

QCoro::Task<void> FineSetDialog::apriPicker()
{
    // The dialog can be destroyed while the coroutine waits for the picker, so after the wait it
    // is reached only through this guarded pointer.
    QPointer<FineSetDialog> self(this);
    const auto scelto = co_await SetDialogs::scegliOrario(QPointer<QWidget>(this), m_orario,
                                                          QStringLiteral("Orario di fine"));
    // No chosen time means the picker gave no answer, and the old time stays.
    if (self && scelto)
        self->setOrario(*scelto);
}
