// SPDX-License-Identifier: MIT
#include "configfile.h"

#include <QtTest>

// Checks the configuration line from both sides: buildLine must give an exact text, and parse must
// return the same sets from it or refuse it. A separate test covers turning a
// "description|pattern" filter into Qt's form. The two sets are declared as metatypes because the
// data rows carry them as columns.
Q_DECLARE_METATYPE(ParameterSet)
Q_DECLARE_METATYPE(CorrectionSet)

// The configuration file format on its own, without the parameter screen.
class TestConfigFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs nameFilter() once for each row its _data function adds, matching the two by
    // name.
    void nameFilter_data();
    void nameFilter();
    void valuesInTheirFields();
    void valuesReadBack_data();
    void valuesReadBack();
};

void TestConfigFile::nameFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("qt");
    QTest::newRow("the tool's filter") << QString::fromLatin1(configfile::kFilter)
                                       << QStringList{"Config Files (*.Qcf)"};
    QTest::newRow("pattern not in description") << "Text|*.txt;*.log" << QStringList{"Text (*.txt *.log)"};
    // Texts come in pairs split at "|", so four parts give two filters; a pattern already in its
    // description is not repeated.
    QTest::newRow("two entries") << "A (*.a)|*.a|All|*.*" << QStringList{"A (*.a)", "All (*.*)"};
}

void TestConfigFile::nameFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, qt);
    QCOMPARE(configfile::qtNameFilters(filter), qt);
}

// Each value of a set goes into its own field, in the file's order.
void TestConfigFile::valuesInTheirFields()
{
    ParameterSet p;
    p.abnormal1Delay = 5;
    p.abnormal2Delay = 10;
    p.stopDelay = 90;
    p.overVoltage = 264;
    p.underVoltage = 172;
    p.acSystem = 1;
    p.priorityOption = 3;
    CorrectionSet c;
    // The values differ so that swapped fields would show. Each takes five digits, 220 becoming
    // 00220, and the six corrections come before the parameters.
    c.value = {220, 221, 222, 223, 224, 225};
    QCOMPARE(configfile::buildLine(p, c), QStringLiteral("KSW560M000"
                                                         "002200022100222002230022400225"
                                                         "0000500010000900026400172"
                                                         "00001"
                                                         "00003"));
}

void TestConfigFile::valuesReadBack_data()
{
    QTest::addColumn<ParameterSet>("parameters");
    QTest::addColumn<CorrectionSet>("corrections");
    QTest::addColumn<bool>("readable");
    ParameterSet ordinary{10, 10, 10, 264, 176, 1, 1};
    CorrectionSet plain;
    plain.value = {220, 220, 220, 220, 220, 220};
    QTest::newRow("ordinary values") << ordinary << plain << true;
    ParameterSet none = ordinary;
    none.priorityOption = 0;
    none.acSystem = 0;
    QTest::newRow("no option, first AC system") << none << plain << true;
    CorrectionSet top;
    top.value = {65535, 0, 1, 65534, 99, 65535};
    QTest::newRow("corrections at the ends of a load's range") << ordinary << top << true;
    // A save keeps five digits; a load takes no field past 65535.
    CorrectionSet past = plain;
    // 70000 still fits five digits, so the line keeps its length and only the range check can
    // refuse it.
    past.value[CorrectionSet::Corr2B] = 70000;
    QTest::newRow("a correction past a load's range") << ordinary << past << false;
}

void TestConfigFile::valuesReadBack()
{
    QFETCH(ParameterSet, parameters);
    QFETCH(CorrectionSet, corrections);
    QFETCH(bool, readable);
    const QString line = configfile::buildLine(parameters, corrections);
    QCOMPARE(line.size(), configfile::kLineLength);
    const std::optional<configfile::Contents> back = configfile::parse(line);
    QCOMPARE(back.has_value(), readable);
    // An empty result here was the expected one, as QCOMPARE has already returned on a mismatch;
    // there is nothing to compare.
    if (!back)
        return;
    QVERIFY(back->parameters == parameters);
    QVERIFY(back->corrections == corrections);
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
