#pragma once
// The one visual theme of the application: Fusion (with check box edges and a keyboard focus mark
// on buttons that stand out), a light palette derived from the application's blue, and a style
// sheet for title bars, cards, text fields and buttons.

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QPushButton;
class QWidget;

struct AppThemeData {
    QString style;      // the widget style ("Fusion")
    QPalette palette;
    QString styleSheet;
    QFont font;
};

class AppTheme {
public:
    // A new value at each call.
    static AppThemeData lightTheme();
    // Installs the theme on the application (style, palette, style sheet, font),
    // `nominaDialoghi`, the dark text of light buttons (`adattaTestoBottone`) and Enter on a
    // focused push or tool button pressing that button (not the dialog's default one).
    static void apply(QApplication& app, const AppThemeData& theme);
    // From now on a dialog shown without an accessible name gets its title as one (Qt's message
    // boxes and pickers, and any dialog that forgot it). Installed once.
    static void nominaDialoghi(QApplication& app);
    // The title a dialog shows: its window title, else the heading of its dialog frame.
    static QString titoloDialogo(const QWidget* dialog);
    // Loads the Roboto family of the system into the application's fonts when it is installed;
    // returns the family to use.
    static QString loadFonts();

    // The colour of a text button's label: the theme's blue, the error red (destructive actions)
    // or orange (actions that take something away without deleting it).
    enum class Tono { Primario, Errore, Avviso };
    // Makes `button` a text button: no fill, its label in the tone's colour, a light tint under
    // the pointer and while pressed.
    static void bottoneTesto(QPushButton* button, Tono tono = Tono::Primario);
    // The raised buttons' label is white on the blue ground. A button whose style sheet gives it a
    // light ground without a text colour gets the theme's dark text instead; `apply` does this for
    // every button as it is styled, so this is only for a button styled outside that path.
    static void adattaTestoBottone(QPushButton* button);
};
