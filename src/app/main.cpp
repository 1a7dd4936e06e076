#include "main.h"

#include "providers/provider_scope.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

std::unique_ptr<QApplication> createApplication(int& argc, char** argv)
{
    return std::make_unique<QApplication>(argc, argv);
}

int runApplication(const HostWindow& host)
{
    ProviderScope scope;
    QWidget window;
    ProviderScope::attach(&window, &scope);
    window.setWindowTitle(host.title);
    window.resize(host.size);
    auto* label = new QLabel(QStringLiteral("Orvento"), &window);
    label->setAlignment(Qt::AlignCenter);
    label->resize(host.size);
    window.show();
    return QApplication::exec();
}
