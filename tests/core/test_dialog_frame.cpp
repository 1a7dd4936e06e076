// The dialog frame: the header's layouts and sizes, and dragging a dialog by its header only.
#include "widgets/dialog_header.h"
#include "widgets/draggable_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Smallest dialog that uses the mixin: the header is handed to draggableHeader, the dialog itself
// to wrapDraggable, and the body to neither. Dragging the body can therefore show that it has no
// effect.
class SampleDialog : public QDialog, public DraggableDialogMixin {
public:
    explicit SampleDialog(QWidget* parent = nullptr)
        : QDialog(parent)
    {
        DialogHeaderOptions o;
        o.title = QStringLiteral("Sostituzione");
        // Closing by the header rejects the dialog, which is what the drag test counts through
        // QDialog::rejected.
        o.onClose = [this] { reject(); };
        header = draggableHeader(new DialogHeader(o, this));
        body = new QLabel(QStringLiteral("Scegli i giocatori"), this);
        // Gives the body enough room for the press at (50, 50) in the drag test to fall inside it.
        body->setMinimumSize(300, 200);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(header);
        layout->addWidget(body);
        wrapDraggable(this);
    }
    DialogHeader* header;
    QLabel* body;
};

// Sends a press, moves and a release with the left button, in global coordinates.
void drag(QWidget* target, QPoint from, QPoint by)
{
    // The start is fixed once in global coordinates, because the target moves along with its
    // dialog during the drag and local points would shift under it.
    const QPoint globalFrom = target->mapToGlobal(from);
    auto send = [target](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The local position is worked out anew for each event, from where the target is at that
        // moment. sendEvent then delivers straight to the target, without a search for the widget
        // under the pointer.
        QMouseEvent e(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, globalFrom, Qt::LeftButton, Qt::LeftButton);
    // Two moves, the first half way: for a drag by (100, 50) they are at (50, 25) and (100, 50)
    // from the start. A mixin that added the full distance at both moves would end too far. Moves
    // carry no button of their own, just the one held down.
    send(QEvent::MouseMove, globalFrom + by / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, globalFrom + by, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, globalFrom + by, Qt::LeftButton, Qt::NoButton);
}

bool hasRightControl(const DialogHeader& h)
{
    // The pointer is tested first because a header without onClose has no close button.
    // isVisibleTo asks whether the button would show with its header, so a button that exists but
    // is hidden counts as absent.
    return h.closeButton() != nullptr && h.closeButton()->isVisibleTo(&h);
}

} // namespace

// The header tests build a DialogHeader on its own, and the drag tests put it in a SampleDialog
// over a window. Positions are read after the dialog is exposed, so that its first placement is
// not mistaken for a drag.
class TestDialogFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<std::optional<qreal>>("radius");
        QTest::addColumn<std::optional<qreal>>("fontSize");
        QTest::addColumn<qreal>("expectedRadius");
        QTest::addColumn<qreal>("expectedFont");
        QTest::newRow("standard") << false << std::optional<qreal>() << std::optional<qreal>() << 12.0 << 16.0;
        QTest::newRow("compact") << true << std::optional<qreal>() << std::optional<qreal>() << 8.0 << 13.0;
        QTest::newRow("explicit wins, compact") << true << std::optional<qreal>(20.0) << std::optional<qreal>(22.0) << 20.0 << 22.0;
        // The radius 0 shows that a value counts as given by being present, not by being different
        // from zero: the standard 12 does not replace it.
        QTest::newRow("explicit wins, standard") << false << std::optional<qreal>(0.0) << std::optional<qreal>(11.0) << 0.0 << 11.0;
    }
    void sizes()
    {
        QFETCH(bool, compact);
        QFETCH(std::optional<qreal>, radius);
        QFETCH(std::optional<qreal>, fontSize);
        QFETCH(qreal, expectedRadius);
        QFETCH(qreal, expectedFont);
        DialogHeaderOptions o;
        o.title = QStringLiteral("Titolo");
        o.compact = compact;
        o.radius = radius;
        o.fontSize = fontSize;
        o.onClose = [] {};
        DialogHeader h(o);
        QCOMPARE(h.radius(), expectedRadius);
        QCOMPARE(h.titleSize(), expectedFont);
        // Pixel sizes of fonts are whole numbers, so the title size is rounded before the
        // comparison.
        QCOMPARE(h.titleLabel()->font().pixelSize(), qRound(expectedFont));
        QVERIFY(h.titleLabel()->font().bold());
        // The compact button has exactly this size, while the standard one has a lower bound and
        // may be larger.
        if (compact)
            QCOMPARE(h.closeButton()->size(), QSize(18, 18));
        else
            QCOMPARE(h.closeButton()->minimumSize(), QSize(32, 32));
    }

    void rightEndControls()
    {
        for (bool centered : {false, true}) {
            DialogHeaderOptions none;
            none.title = QStringLiteral("Senza");
            none.centered = centered;
            DialogHeader plain(none);
            QVERIFY(!plain.closeButton());

            DialogHeaderOptions both;
            both.title = QStringLiteral("Entrambi");
            both.centered = centered;
            both.onClose = [] {};
            // Created without a parent. The header becomes its parent in both layouts, even in the
            // centred one where it stays hidden, so it is deleted along with the header.
            auto* extra = new QToolButton;
            extra->setText(QStringLiteral("Salva"));
            both.trailing = {extra};
            DialogHeader h(both);
            h.resize(400, 48);
            // isVisible is true just for widgets whose ancestors are shown too, so the header must
            // be on screen before the trailing control is checked.
            h.show();
            // Standard: the trailing controls and no close control; centred: the reverse.
            QCOMPARE(hasRightControl(h), centered);
            QCOMPARE(extra->isVisible(), !centered);
            QCOMPARE(extra->parentWidget(), &h);
        }
    }

    void longTitleEndsInEllipsis()
    {
        DialogHeaderOptions o;
        o.title = QStringLiteral("Riepilogo delle sanzioni della squadra di casa nel terzo set");
        DialogHeader h(o);
        // 220 pixels are too few for this title, so the label shows a shortened text while its
        // accessible name keeps the full one.
        h.resize(220, 48);
        h.show();
        QVERIFY(h.titleLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(h.titleLabel()->accessibleName(), o.title);
        // Widening must bring the whole title back, so the header has to shorten from the kept
        // title at each resize and not from the text already cut.
        h.resize(1200, 48);
        QCOMPARE(h.titleLabel()->text(), o.title);
    }

    void closeControlCallsOnClose()
    {
        int closed = 0;
        DialogHeaderOptions o;
        o.title = QStringLiteral("Chiudibile");
        o.onClose = [&] { ++closed; };
        o.centered = true;
        DialogHeader h(o);
        h.resize(300, 48);
        h.show();
        QTest::mouseClick(h.closeButton(), Qt::LeftButton);
        QCOMPARE(closed, 1);
        // Centred: over the band's right end, 8 from its edge.
        QCOMPARE(h.closeButton()->geometry().right(), 300 - 8 - 1);
    }

    void draggedByItsHeaderOnly()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        SampleDialog dialog(&window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint start = dialog.pos();

        drag(dialog.header, QPoint(60, 10), QPoint(100, 50));
        QCOMPARE(dialog.pos(), start + QPoint(100, 50));
        QCOMPARE(dialog.dragOffset(), QPoint(100, 50));

        // The same kind of drag, on the body: the position must remain the one the header drag
        // left.
        drag(dialog.body, QPoint(50, 50), QPoint(-200, 80));
        QCOMPARE(dialog.pos(), start + QPoint(100, 50));

        // A press on the close control stays a click and does not move the dialog.
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        QTest::mouseClick(dialog.header->closeButton(), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(dialog.pos(), start + QPoint(100, 50));

        // No bounds: it may leave the window.
        drag(dialog.header, QPoint(60, 10), QPoint(-3000, -3000));
        // The offset adds up over the drags: 100 - 3000 = -2900 and 50 - 3000 = -2950. The click
        // above has already hidden the dialog, but events sent directly still reach its header.
        QCOMPARE(dialog.dragOffset(), QPoint(-2900, -2950));
    }

    void reopenedDialogStartsAtItsUsualPlace()
    {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        QPoint usual;
        {
            SampleDialog first(&window);
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            // Read after the window is exposed and before the drag, so it is the place the dialog
            // gets by itself.
            usual = first.pos();
            drag(first.header, QPoint(60, 10), QPoint(120, 40));
            QCOMPARE(first.pos(), usual + QPoint(120, 40));
        }
        // The first dialog is destroyed by now. The offset belongs to the dialog object, so a new
        // one starts from zero and at the usual position.
        SampleDialog second(&window);
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QCOMPARE(second.dragOffset(), QPoint());
        QCOMPARE(second.pos(), usual);
    }
};

QTEST_MAIN(TestDialogFrame)
#include "test_dialog_frame.moc"
