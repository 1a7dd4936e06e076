/*
 * Builds a modal alert at run time with one button for each option and suspends the calling
 * coroutine until it closes. The button handlers and the coroutine share one integer on the heap
 * that starts at -1, so a close without a button press needs no code of its own.
 */
#include "features/referee/dialogs/scelta_dialog.h"

#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/set_dialog_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

QCoro::Task<int> showScelta(QPointer<QWidget> contesto, QString titolo, QString testo, QList<OpzioneScelta> opzioni,
                            bool chiudibileFuori)
{
    if (!contesto)
        co_return -1;
    QPointer<OverlayDialog> d = new OverlayDialog(contesto, chiudibileFuori);
    d->setObjectName(QStringLiteral("scelta"));
    d->setAccessibleName(titolo);
    d->setPanelMaxWidth(520);
    auto* intestazione = new QLabel(titolo, d->panel());
    QFont f = intestazione->font();
    f.setBold(true);
    f.setPixelSize(18);
    intestazione->setFont(f);
    d->panelLayout()->addWidget(intestazione);
    auto* corpo = new QLabel(testo, d->panel());
    corpo->setObjectName(QStringLiteral("sceltaTesto"));
    corpo->setWordWrap(true);
    d->panelLayout()->addWidget(corpo);
    auto* riga = new QHBoxLayout();
    riga->addStretch(1);
    auto scelto = std::make_shared<int>(-1);
    for (int i = 0; i < opzioni.size(); ++i) {
        QPushButton* b = SetDialogs::bottone(opzioni[i].testo, opzioni[i].colore, d->panel(), false);
        b->setMinimumHeight(34);
        // The last option answers to Enter, so the order of the list matters: with three options,
        // Enter returns 2.
        if (i == opzioni.size() - 1)
            b->setDefault(true);
        riga->addWidget(b);
        // The index is stored before accept(), because the close it causes is what lets the
        // waiting coroutine go on and read it.
        QObject::connect(b, &QPushButton::clicked, d.data(), [d, scelto, i] {
            *scelto = i;
            if (d)
                d->accept();
        });
    }
    d->panelLayout()->addLayout(riga);
    QObject::connect(d.data(), &QDialog::finished, d.data(), [d] {
        if (d)
            d->deleteLater();
    });
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    co_return *scelto;
}
