#pragma once
// The settings screen: on the left the test-match code and the parameters, on the right the team
// and court colours with a preview of the court and the saved colour combinations. Every control
// writes through the settings holder, whose new map comes back to the screen.

#include "providers/config_provider.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

class ProviderScope;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// The colour picker behind the swatches (a saturation and brightness area with a hue slider). Tests
// replace it in the scope with one that answers at once.
class ColorPickerService : public QObject {
    Q_OBJECT
public:
    explicit ColorPickerService(ProviderScope&) {}
    ~ColorPickerService() override = default;
    // Opens the picker titled `title` at `start`; `done` gets the confirmed colour, or none when
    // cancelled (also by a tap outside).
    virtual void pick(QWidget* parent, const QString& title, const QColor& start,
                      std::function<void(std::optional<QColor>)> done);
};

namespace ConfigRules {
// The text to store for a number or letter field, or none when nothing is to be stored (an empty
// text, or the value already shown).
std::optional<QString> daSalvare(const QString& typed, const QString& shown, bool lettera);
// The court preview's tile for a court area `height` high: width, height, large and small text.
struct TileSizes {
    qreal w, h, large, small;
};
TileSizes tileSizes(qreal height);
} // namespace ConfigRules

class ConfigScreen : public QWidget {
    Q_OBJECT
public:
    explicit ConfigScreen(ProviderScope& scope, QWidget* parent = nullptr);

    // The running download of a test match, if any (tests wait on it).
    bool downloadInCorso() const { return m_download; }

private:
    void rebuild();
    void buildBody();
    void refreshFields();
    QCoro::Task<> _caricaGaraTest();

    ProviderScope& m_scope;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_status = nullptr;
    QWidget* m_body = nullptr;
    QLineEdit* m_codice = nullptr;
    QPushButton* m_carica = nullptr;
    bool m_download = false;
    // Each pushes the new map into one part of the screen.
    std::vector<std::function<void(const ConfigMap&)>> m_updaters;
};
