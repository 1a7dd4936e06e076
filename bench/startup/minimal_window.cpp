// The baseline of bench_startup: the plainest Qt program whose first frame shows a line of text,
// as the application's does (text needs the system's font database, which a blank window never
// opens). Links QtWidgets alone and is built with the project's flags.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("orvento"));
    auto* testo = new QLabel(QStringLiteral("Orvento"), &w);
    testo->move(40, 40);
    w.resize(1280, 800);
    w.show();
    return app.exec();
}
