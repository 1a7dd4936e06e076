#pragma once
// The drawing helpers of the scoresheet: every drawer works in millimetres from the top-left
// corner of the page (x to the right, y downwards) and text sizes in points; the helpers turn
// them into the writer's device units. Lines, rectangles, ellipses and texts carry the form's
// defaults (ink, 0.1 mm lines, 0.3 mm borders, the narrow font).

#include "features/utility/referto_pdf_generator/referto_segni.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QPainter;

namespace referto {

// Colours of the form.
inline const QColor kInchiostro(0, 0, 99);
inline const QColor kInchiostroDati(20, 20, 20);
inline const QColor kBandaBlu(200, 200, 250);
inline const QColor kBandaChiara(232, 232, 255);
inline const QColor kBluVersione(151, 203, 237);
inline const QColor kGrigioFiligrana(66, 66, 66);
inline const QColor kBianco(255, 255, 255);

// Page: 370 x 300 mm, landscape, no margins.
inline constexpr double kPaginaLarghezzaMm = 370.0;
inline constexpr double kPaginaAltezzaMm = 300.0;
inline constexpr double kPuntiPerMm = 72.0 / 25.4;
// The writer's resolution: one device unit is a tenth of a point.
inline constexpr int kRisoluzione = 720;

// A text fitted to its cell is written at least this large; below it the text is shortened.
inline constexpr double kDimensioneLeggibile = 6.0;

// The narrow font is drawn at this horizontal scale (percent): the form's labels are laid out for a
// narrower face than the condensed one shipped.
inline constexpr int kStrettoLarghezza = 70;

// The families of the three fonts of the document (registered from the application's assets).
struct FontFamiglie {
    QString stretto;
    QString normale;
    QString grassetto;
};

class Pittore {
public:
    Pittore(QPainter& painter, const FontFamiglie& famiglie);

    QPainter& painter() { return m_p; }

    // Millimetres to device units.
    static double u(double mm) { return mm * kPuntiPerMm * (kRisoluzione / 72.0); }

    void linea(double x1, double y1, double x2, double y2, const QColor& colore = kInchiostro, double spessore = 0.1);
    void rettangolo(double x, double y, double w, double h, std::optional<QColor> sfondo = std::nullopt,
                    double bordo = 0.3);
    // A filled area without outline.
    void riempi(double x, double y, double w, double h, const QColor& colore);
    void ellisse(double x, double y, double w, double h, double bordo = 0.3);
    // One line of text with its baseline at y and its anchor at x, for the form's own labels (which
    // are laid out to fit); data go through `testoInCella`.
    void testo(const QString& t, double x, double y, double size, Allinea allinea = Allinea::Sinistra,
               std::optional<FontReferto> font = std::nullopt, const QColor& colore = kInchiostro,
               double rotazione = 0, bool grassetto = false);
    // A text written into a cell that spans x from `xMin` to `xMax`: anchored at x like `testo`,
    // made smaller (down to the legible size) when it is wider than the room the alignment leaves
    // it inside the cell, and shortened with an ellipsis when even that is too wide. Returns what
    // was written.
    struct Scritto {
        QString testo;
        double size = 0;
        double larghezza = 0;  // mm
    };
    Scritto testoInCella(const QString& t, double x, double y, double size, Allinea allinea, double xMin, double xMax,
                         std::optional<FontReferto> font = std::nullopt, const QColor& colore = kInchiostro,
                         bool grassetto = false);
    // A data value in its cell: regular font, value ink.
    void valore(const QString& t, double x, double y, double xMin, double xMax, double size = 9,
                Allinea allinea = Allinea::Centro)
    {
        testoInCella(t, x, y, size, allinea, xMin, xMax, FontReferto::Normale, kInchiostroDati);
    }
    // The size and text that fit `larghezzaMax` mm (the text unchanged when it fits as it is).
    Scritto adatta(const QString& t, FontReferto font, double size, double larghezzaMax) const;
    // A heading band: filled with band blue, outlined, its text centred.
    void banda(const QString& t, double x, double y, double w, double h);
    // Width of a text in millimetres.
    double larghezza(const QString& t, FontReferto font, double size) const;
    // A computed mark of the set data.
    void segno(const Segno& s);

    QFont font(FontReferto font, double size) const;

private:
    QPainter& m_p;
    FontFamiglie m_famiglie;
};

} // namespace referto
