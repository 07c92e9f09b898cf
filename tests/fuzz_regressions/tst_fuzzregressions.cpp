// SPDX-License-Identifier: MIT
#include "configfile.h"
#include "datamap.h"
#include "fuzzchecks.h"
#include "textnumber.h"

#include <QDir>
#include <QtTest>

#include <limits>

// Every seed and every past finding of the fuzz targets, through the same
// property checks the targets run.
class TestFuzzRegressions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void replay_data();
    void replay();
    void textValueFindings_data();
    void textValueFindings();
    void roundingNaN();

private:
    std::unique_ptr<fuzzchecks::ConfigLoadRig> m_loadRig;
};

void TestFuzzRegressions::initTestCase()
{
    // The seeds are part of the tree; a missing folder means a wrong path.
    QVERIFY2(QDir(QStringLiteral(KSW_FUZZ_CORPUS_DIR "/textvalue")).exists(), KSW_FUZZ_CORPUS_DIR);
    m_loadRig = std::make_unique<fuzzchecks::ConfigLoadRig>();
}

void TestFuzzRegressions::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("input");
    for (const QString &root : {QStringLiteral(KSW_FUZZ_CORPUS_DIR), QStringLiteral(KSW_FUZZ_FINDINGS_DIR)}) {
        const QString kind =
            root == QStringLiteral(KSW_FUZZ_CORPUS_DIR) ? QStringLiteral("seed") : QStringLiteral("finding");
        for (const QString &target : {QStringLiteral("textvalue"), QStringLiteral("configfile"),
                                      QStringLiteral("configload"), QStringLiteral("reply")}) {
            const QDir dir(root + QLatin1Char('/') + target);
            for (const QFileInfo &info : dir.entryInfoList(QDir::Files, QDir::Name)) {
                QFile file(info.filePath());
                if (!file.open(QIODevice::ReadOnly))
                    QFAIL(qPrintable(QStringLiteral("cannot read %1").arg(info.filePath())));
                const QString name = QStringLiteral("%1 %2 %3").arg(kind, target, info.fileName());
                QTest::newRow(qPrintable(name)) << target << file.readAll();
            }
        }
    }
}

void TestFuzzRegressions::replay()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, input);
    QString failure;
    if (target == QLatin1String("textvalue"))
        failure = fuzzchecks::checkTextValue(input);
    else if (target == QLatin1String("configfile"))
        failure = fuzzchecks::checkConfigFile(input);
    else if (target == QLatin1String("configload"))
        failure = m_loadRig->check(input);
    else
        failure = fuzzchecks::checkReply(input);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// What the fuzzing found, with the values the tool must give.
void TestFuzzRegressions::textValueFindings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("registerValue"); // -1: none
    QTest::addColumn<int>("correctionField");
    // Too close to zero for a double: the number is 0, not a saturated one.
    const QString tiny = QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QLatin1Char('1');
    QTest::newRow("tiny") << tiny << 0 << 0;
    QTest::newRow("tiny negative") << QStringLiteral(" -") + tiny << 0 << 0;
    QTest::newRow("tiny after zeros") << QStringLiteral("000") + tiny << 0 << 0;
    // Too large stays out of range (saturated, not wrapped).
    QTest::newRow("huge") << QString(400, QLatin1Char('9')) << -1 << 99999;
    QTest::newRow("huge negative") << QStringLiteral("-1") + QString(400, QLatin1Char('0')) << -1 << 0;
}

void TestFuzzRegressions::textValueFindings()
{
    QFETCH(QString, text);
    QFETCH(int, registerValue);
    QFETCH(int, correctionField);
    const std::optional<quint16> value = textnumber::registerValueFromText(text);
    QCOMPARE(value ? int(*value) : -1, registerValue);
    QCOMPARE(configfile::correctionFieldValue(text), correctionField);
}

// NaN is no number: 0 (an integer conversion of NaN would be undefined).
void TestFuzzRegressions::roundingNaN()
{
    QCOMPARE(textnumber::roundHalfEven(std::numeric_limits<double>::quiet_NaN()), qint64(0));
    QCOMPARE(textnumber::roundHalfEven(-std::numeric_limits<double>::quiet_NaN()), qint64(0));
}

QTEST_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
