// Preloaded into the real program by test_startup: at the first paint of a widget it writes the
// process's memory map (/proc/self/maps) to the file named by ORVENTO_TEST_FIRST_FRAME_MAPS, then
// lets the program run on. Links QtCore alone, which the program loads anyway.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QSaveFile>

namespace {

class FirstFrameMaps : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_written && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_written = true;
            QFile maps(QStringLiteral("/proc/self/maps"));
            QSaveFile out(qEnvironmentVariable("ORVENTO_TEST_FIRST_FRAME_MAPS"));
            if (maps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
                out.write(maps.readAll());
                out.commit();
            }
        }
        return false;
    }

private:
    bool m_written = false;
};

// Runs inside the program's QApplication constructor.
void installa()
{
    if (qEnvironmentVariableIsEmpty("ORVENTO_TEST_FIRST_FRAME_MAPS"))
        return;
    static FirstFrameMaps filter;
    QCoreApplication::instance()->installEventFilter(&filter);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installa)
