#pragma once
// The scoresheet PDF: the paper volleyball scoresheet drawn from the match data document (the JSON
// export of one match) alone, on pages of 370 x 300 mm in landscape without margins: the main
// sheet, a golden-set sheet when the last set is a golden set, and attachment pages when a team
// has more athletes than the sheet's rows; during anonymous use every page carries a watermark.
//
// Drawing and encoding run on a worker thread, so the screen never waits for them.

#include "core/utils/esito.h"
#include "features/utility/referto_pdf_generator/referto_dati.h"
#include "features/utility/referto_pdf_generator/referto_pittore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// The match data document of a match (its JSON text), or the export's own refusal or failure:
// the form of `esportaGaraJson`, bound to the state container.
using EsportaGaraJson = std::function<EsitoDi<QString>(qint64 garaId)>;

// Builds the document from one parsed match object of the match data document: the PDF bytes, or
// the failure's text (a malformed value, a font that cannot be loaded).
QCoro::Task<EsitoDi<QByteArray>> generaRefertoPdfDaGara(QJsonObject gara, bool anonimo);

// Produces the match data document with `esporta`, checks it and builds the document.
QCoro::Task<EsitoDi<QByteArray>> generateRefertoPdf(EsportaGaraJson esporta, qint64 garaId, bool anonimo);

// Produces the document, writes it as "Referto_<id>.pdf" in a new temporary folder "referto_..."
// and opens it with the system's PDF viewer (through the desktop services, never a shell). A
// failure is recorded in the error log and, while `contesto` is still shown, reported in the snack
// bar as "Errore generazione PDF: " and its text.
// When no viewer can be started for the file written, the notice names the file instead
// (`testoNessunVisualizzatore`).
QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo, EsportaGaraJson esporta);
QString testoNessunVisualizzatore(const QString& percorso);

namespace referto {

// The three fonts of the document, registered once from the application's assets; none when an
// asset cannot be loaded (`errore` then says which).
std::optional<FontFamiglie> caricaFont(QString* errore = nullptr);

// The whole document, drawn and encoded on the calling thread. Throws RefertoErrore.
QByteArray disegnaRefertoPdf(const RefertoGara& gara, bool anonimo, const FontFamiglie& font);

// The text of the anonymous-use watermark.
QString testoFiligrana();

// Writes the exact page box: the writer rounds the page size to whole points; each page's box is
// rewritten to 1048.8189 x 850.3937 pt keeping the drawing's top-left corner where the writer put
// it, and the cross-reference offsets follow. A document it cannot read is returned unchanged.
QByteArray correggiMediaBox(QByteArray pdf);

// Removes the "referto_*" folders that earlier runs left in the temporary folder (the viewer may
// have held their files open until then). Returns how many were removed.
int rimuoviRefertiTemporanei(const QString& cartellaTemporanea);

} // namespace referto
