// SPDX-License-Identifier: MIT
#include "configfile.h"

#include <QtTest>

// The configuration file format on its own, without the parameter screen.
class TestConfigFile : public QObject
{
    Q_OBJECT
private slots:
    void nameFilter_data();
    void nameFilter();
};

void TestConfigFile::nameFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("the tool's filter") << QString::fromLatin1(configfile::kFilter)
                                       << QStringList{"Config Files (*.Qcf)"};
    QTest::newRow("pattern not in description") << "Text|*.txt;*.log" << QStringList{"Text (*.txt *.log)"};
    QTest::newRow("two entries") << "A (*.a)|*.a|All|*.*" << QStringList{"A (*.a)", "All (*.*)"};
}

void TestConfigFile::nameFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, qt);
    QCOMPARE(configfile::qtNameFilters(filter), qt);
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
