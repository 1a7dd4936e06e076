#pragma once
// The page of a screen that is not built yet: its title and a short line under it.

#include <QString>

class QWidget;

namespace PlaceholderPage {
// Lays out `page` as a placeholder with `title` and an optional `detail` line.
void build(QWidget* page, const QString& title, const QString& detail = QString());
}
