#pragma once
// The file picker of the team-list import: one file, filtered by extensions, read into memory.
// Reached as `scope.get<DistintaFilePicker>()`; tests provide a subclass so that no native dialog
// ever opens.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

class ProviderScope;
class QWidget;

struct FileScelto {
    QString nome;       // file name without folders
    QString estensione; // without the dot, as written
    QByteArray contenuto;
};

class DistintaFilePicker : public QObject {
    Q_OBJECT
public:
    explicit DistintaFilePicker(ProviderScope& scope);
    ~DistintaFilePicker() override;

    // Lets the user choose one file: the file, or none when cancelled or unreadable. The dialog is
    // window-modal and opened without a nested event loop.
    virtual QCoro::Task<std::optional<FileScelto>> scegliFile(QWidget* parent, QString titolo, QStringList estensioni);
};
