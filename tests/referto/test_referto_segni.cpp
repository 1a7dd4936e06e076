#include <QTest>
class TestRefertoSegni : public QObject { Q_OBJECT };
QTEST_MAIN(TestRefertoSegni)
#include "test_referto_segni.moc"
