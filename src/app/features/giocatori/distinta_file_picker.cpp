#include "features/giocatori/distinta_file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <QCoroSignal>

DistintaFilePicker::DistintaFilePicker(ProviderScope&)
{
}

DistintaFilePicker::~DistintaFilePicker() = default;

QCoro::Task<std::optional<FileScelto>> DistintaFilePicker::scegliFile(QWidget* parent, QString titolo,
                                                                      QStringList estensioni)
{
    QStringList filtri;
    for (const QString& e : estensioni)
        filtri << QString::fromUtf8("*.") + e;
    // Not deleted on close: the wait resumes through a queued call to the dialog itself.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, titolo);
    dialog->setAccessibleName(titolo);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(titolo + QString::fromUtf8(" (") + filtri.join(QLatin1Char(' ')) + QString::fromUtf8(")"));
    dialog->open();
    const int esito = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return std::nullopt;
    dialog->deleteLater();
    if (esito != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    QFile f(dialog->selectedFiles().first());
    if (!f.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    const QFileInfo info(f.fileName());
    co_return FileScelto { info.fileName(), info.suffix(), f.readAll() };
}
