#include "composer.h"
#include <QtTest>
class ComposerTest : public QObject { Q_OBJECT };
QTEST_MAIN(ComposerTest)
#include "tst_composer.moc"
