#pragma once
// The notice about the local storage that the root shows over whatever screen is up: an
// unwritable data folder or file, an empty database prepared again, a damaged one kept aside.
// A modal panel with the title "Archivio dati", the texts (selectable, so that a path can be
// copied for the support) and one "OK" button; Enter and Escape close it.

#include <QStringList>

class OverlayDialog;
class QWidget;

namespace AvvisoArchivio {

inline QString titolo()
{
    return QStringLiteral("Archivio dati");
}

// Opens the notice over `context`'s window; deleted once closed.
OverlayDialog* mostra(QWidget* context, const QStringList& avvisi);

} // namespace AvvisoArchivio
