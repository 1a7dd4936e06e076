/*
 * Shows a file dialog, suspends the coroutine until the dialog finishes, then reads the chosen
 * file whole into memory; a cancelled choice, a dialog destroyed meanwhile and an unreadable file
 * all come back as no value.
 */
#include "features/giocatori/distinta_file_picker.h"

#include "core/utils/attesa_segnale.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

DistintaFilePicker::DistintaFilePicker(ProviderScope&)
{
}

DistintaFilePicker::~DistintaFilePicker() = default;

QCoro::Task<std::optional<FileScelto>> DistintaFilePicker::scegliFile(QWidget* parent, QString titolo,
                                                                      QStringList estensioni)
{
    // Extensions come without a dot: "pdf" and "csv" give the filter "*.pdf *.csv" in parentheses
    // after the title.
    QStringList filtri;
    for (const QString& e : estensioni)
        filtri << QString::fromUtf8("*.") + e;
    // Not deleted on close: its choice is read once the wait has resumed.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, titolo);
    dialog->setAccessibleName(titolo);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(titolo + QString::fromUtf8(" (") + filtri.join(QLatin1Char(' ')) + QString::fromUtf8(")"));
    dialog->open();
    const std::optional<int> esito = co_await AttesaSegnale<int>(dialog.data(), &QFileDialog::finished);
    // The parent can destroy the dialog during the wait, which clears the QPointer, so it is
    // tested before use.
    if (!dialog || !esito)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the selection can still be read below.
    dialog->deleteLater();
    if (*esito != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    QFile f(dialog->selectedFiles().first());
    if (!f.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    const QFileInfo info(f.fileName());
    co_return FileScelto { info.fileName(), info.suffix(), f.readAll() };
}
