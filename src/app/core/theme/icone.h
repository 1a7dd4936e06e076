#pragma once
// Icons of the application: glyphs of the icon font bundled with the program (Material Icons),
// painted at any size and colour. Emoji and pictographs of the text fonts are not used as icons:
// many systems have no font for them and show an empty box.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;

namespace Icone {

// The family of the bundled icon font, loaded on first use; empty when it could not be loaded.
QString famiglia();
// The icon font at `pixel` pixels.
QFont font(int pixel);
// The names of the icons available.
QStringList nomi();
// The character of the icon `nome` ("warning", "person", "close", ...); empty for an unknown name.
QString glifo(const QString& nome);
// The icon painted on a transparent square of `lato` pixels (for the screen's pixel ratio).
QPixmap pixmap(const QString& nome, int lato, const QColor& colore, qreal rapportoPixel = 0);
// An icon that paints the glyph at whatever size the button asks for.
QIcon icona(const QString& nome, const QColor& colore);
// A rich-text fragment showing the icon inline, for labels that mix an icon and a text.
QString html(const QString& nome, const QColor& colore, int pixel = 0);
// Shows the icon on `label` (as a pixmap of `lato` pixels, centred).
void suEtichetta(QLabel* label, const QString& nome, int lato, const QColor& colore);

} // namespace Icone
