/*
 * Builds the notice top down: heading, one paragraph for each text in the given order, then the
 * button row. It shows the panel with open(), which does not block, so the caller gets the dialog
 * back while it is still up.
 */
#include "widgets/avviso_archivio.h"

#include "widgets/overlay_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace AvvisoArchivio {

OverlayDialog* mostra(QWidget* context, const QStringList& avvisi)
{
    auto* dialog = new OverlayDialog(context, true);
    dialog->setObjectName(QStringLiteral("avvisoArchivio"));
    dialog->setAccessibleName(titolo());
    dialog->setPanelMaxWidth(620);
    auto* heading = new QLabel(titolo(), dialog->panel());
    heading->setObjectName(QStringLiteral("overlayTitle"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(18);
    heading->setFont(f);
    dialog->panelLayout()->addWidget(heading);
    for (const QString& testo : avvisi) {
        auto* body = new QLabel(testo, dialog->panel());
        body->setObjectName(QStringLiteral("avvisoArchivioTesto"));
        // Without this QLabel would guess the format, and a text that looks like HTML would lose
        // its tags instead of being shown literally.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->panelLayout()->addWidget(body);
    }
    auto* buttons = new QHBoxLayout();
    // The stretch takes the spare width and pushes the button to the right.
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog->panel());
    ok->setDefault(true);
    buttons->addWidget(ok);
    dialog->panelLayout()->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    return dialog;
}

} // namespace AvvisoArchivio
