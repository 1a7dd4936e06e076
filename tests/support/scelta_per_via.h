#pragma once
// The three ways a scorer or an assistive client toggles a checkable control: a click, Space on the
// focused control, the accessibility toggle action. A choice must store the same whichever is used.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QStringList>
#include <QtTest>

inline const QStringList& vieDiScelta()
{
    static const QStringList vie{QStringLiteral("clic"), QStringLiteral("spazio"), QStringLiteral("azione")};
    return vie;
}

// Toggles `b` by `via` ("clic", "spazio" or "azione"); false when the way is not available.
inline bool scegliPer(QAbstractButton* b, const QString& via)
{
    if (!b)
        return false;
    if (via == QLatin1String("clic")) {
        QTest::mouseClick(b, Qt::LeftButton);
    } else if (via == QLatin1String("spazio")) {
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    } else {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(b);
        if (!i || !i->actionInterface())
            return false;
        i->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
    return true;
}
