// SPDX-License-Identifier: MIT
#include "configfile.h"
#include "englishtexts.h"
#include "filesizelimit.h"
#include "modalanswerer.h"
#include "parameterscreen.h"
#include "parameterstate.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "language.h"

using Parameter = ParameterScreen::Parameter;

namespace {

// The order follows the Parameter enumeration, so index i here, Parameter(i), entry i of a bar
// list and field 6 + i of the configuration line belong together. The presets move the bars in
// another order, HScroll2 before HScroll4, which presetStepOrder checks.
const QStringList kBarNames{"HScroll4", "HScroll2", "HScroll7", "HScroll8", "HScroll9"};
// In the order of kBarNames. The same numbers stand in fields 6 to 10 of factoryFields(), so the
// two must change together.
const QList<int> kFactory{5, 5, 90, 264, 172};

// The screen with the test screen's boxes it fills and reads, as the main
// window wires them, after the start-up steps (list filled, factory defaults).
struct Fixture
{
    // Declared first, so it is destroyed last, after the boxes that its callbacks refer to. Those
    // callbacks hold the address of this Fixture, so an instance has to stay where it was built;
    // init() keeps it on the heap for that reason.
    ParameterScreen screen;
    std::array<QLineEdit, 3> delayBoxes;  // Normal1_Delay, Normal2_Delay, Start_Delay
    std::array<QLineEdit, 6> corrections; // volt1a_corr .. volt2c_corr

    // The signal and the correction callback are connected before the defaults are applied.
    // Otherwise the delay boxes would miss the texts that ApplyFactoryDefaults() sends, and the
    // tests would start with empty boxes.
    Fixture()
    {
        // The screen does not write to the delay boxes itself. It emits three texts, and this
        // connection stands in for the main window that passes them on.
        QObject::connect(&screen, &ParameterScreen::factoryDelays, &screen, [this](const QStringList &texts) {
            // value() gives an empty string for an index past the end of the list, so a signal
            // with too few texts empties the remaining boxes instead of stopping the test on an
            // index assertion.
            for (size_t i = 0; i < delayBoxes.size(); ++i)
                delayBoxes[i].setText(texts.value(int(i)));
        });
        // A plain "220" becomes the field "00220" in the saved line, which is what factoryFields()
        // expects in its first six entries.
        for (QLineEdit &box : corrections)
            box.setText(QStringLiteral("220"));
        // The callback reads the boxes each time it is called and keeps no copy. A test can
        // therefore change a box and see the new text in the next SaveConfigVal2() without wiring
        // anything again.
        screen.setCorrectionTexts([this] {
            std::array<QString, 6> texts;
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i] = corrections[i].text();
            return texts;
        });
        // The list needs its two entries before the defaults are applied, because the defaults
        // choose index 1 and an empty combo box cannot hold that index.
        screen.fillAcCombo();
        screen.ApplyFactoryDefaults();
    }

    // Looks the bar up by object name, not through the screen's accessor, so the tests check the
    // names as well. The result is null when no scroll bar has that name.
    QScrollBar *bar(const QString &name) const { return screen.findChild<QScrollBar *>(name); }
    QList<int> bars() const { return parameterState(screen).bars; }
    QStringList displays() const { return parameterState(screen).displays; }
    QStringList delayTexts() const { return {delayBoxes[0].text(), delayBoxes[1].text(), delayBoxes[2].text()}; }
    QStringList correctionTexts() const
    {
        QStringList texts;
        for (const QLineEdit &box : corrections)
            texts << box.text();
        return texts;
    }
    // Sets the bars through QScrollBar::setValue, so a value out of range would be clamped without
    // notice, unlike setBarValue(), which refuses it. A bar that changes also rewrites its
    // display. A list shorter than five leaves the remaining bars alone.
    void setBars(const QList<int> &values)
    {
        for (int i = 0; i < values.size(); ++i)
            screen.bar(Parameter(i))->setValue(values.at(i));
    }
};

// Gives plain decimals without padding, as the displays show them: 5 becomes "5", while the file
// holds "00005".
QStringList numbers(const QList<int> &values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts;
}

// Presses a part of a scroll bar (arrow or trough) with the mouse.
void clickBarPart(QScrollBar *bar, QStyle::SubControl part)
{
    // QScrollBar's own initStyleOption() is protected, so the option is filled by hand here. The
    // style places the slider, and with it the troughs on both sides, from the range, the position
    // and the page step; a field left out would yield a rectangle that is not where the bar draws
    // that part.
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    // initFrom() copies general widget state and knows nothing of orientation, so the horizontal
    // flag is added as QScrollBar would do it.
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
    // A failure here is recorded but leaves only this helper. The calling test goes on to its next
    // line, so its own comparisons will usually fail too.
    QVERIFY2(r.isValid() && !r.isEmpty(), "the part of the bar has no area");
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, r.center());
}

// The configuration line from its 13 fields, as the file keeps it.
QString fileLine(const QStringList &fields)
{
    // The header has 10 characters and each field must bring exactly five, as nothing is padded
    // here. Field i then starts at offset 10 + 5 * i, and the line has 10 + 13 * 5 = 75
    // characters.
    return QStringLiteral("KSW560M000") + fields.join(QString());
}

QStringList factoryFields()
{
    // Fields 0 to 5 are the corrections, 6 to 10 the bars in the order of kBarNames, 11 the index
    // in the AC list and 12 the priority. Field 12 holds the option number, so Option1 is "00001",
    // although priorityCode() returns 3 for the same option.
    return {"00220", "00220", "00220", "00220", "00220", "00220", "00005",
            "00005", "00090", "00264", "00172", "00001", "00001"};
}

// The list is taken by value, so the caller's fields stay as they were and one base list can serve
// many rows. Each index has to exist already; the function replaces fields and never adds one.
QStringList withFields(QStringList fields, const QList<QPair<int, QString>> &changes)
{
    for (const auto &[index, text] : changes)
        fields[index] = text;
    return fields;
}

// A file that cannot be opened yields a marker instead of empty bytes, so a failed comparison
// tells a missing file from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<missing>");
    return file.readAll();
}

// Replaces whatever the file held. The result is true only when the file opened and the write took
// the full number of bytes, so the callers wrap it in QVERIFY to avoid testing against a half-made
// file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One row of the caption table. control is an object name in Latin-1, while chinese and english
// are UTF-8 and are compared character for character, trailing blanks included, so a space at the
// end of a caption matters.
struct Caption
{
    const char *control;
    const char *chinese;
    // Tells apart rows whose Chinese text is the same. "最小值" appears twice: as a column heading it
    // becomes "min", on the button "Min value".
    const char *disambiguation;
    const char *english;
};

// The captions of this screen.
const Caption kCaptions[] = {
    {"Frame10", "参数", "", "Item"},
    {"Label62", "当前值", "", "current value"},
    {"Label63", "最小值", "column heading", "min"},
    {"Label64", "最大值", "column heading", "max"},
    {"Label20", "Ⅰ路电压异常延时", "", "1# abnormal delay"},
    {"Label34", "Ⅱ路电压异常延时", "", "2# abnormal delay"},
    {"Label61", "发电机组停机延时", "", "generator stop delay "},
    {"Label22", "电压上限值 ", "", "over voltage"},
    {"Label21", "电压下限值 ", "", "under voltage"},
    {"Min_Command", "最小值", "button", "Min value"},
    {"Max_Command", "最大值", "button", "Max value"},
    {"Read_Command", "从控制器读入", "", "Read from contrller"},
    {"Write_Command", "写入控制器", "", "Write to contrller"},
    {"Restore_Command", "出厂默认值", "", "Restore default"},
    {"Save_Protect_Command", "保存配置", "", "Save config"},
    {"Load_Protect_Command", "载入配置", "", "Load config"},
    {"Frame7", "通讯参数", "", "Communication Parameters"},
    {"Label28", "串行口:", "", "Serial port:"},
    {"Label29", "波特率:", "", "Baud rate:"},
    {"Label30", "数据位:", "", "Data Bit:"},
    {"Label31", "校验位:", "", "Parity Bit:"},
    {"Label32", "停止位:", "", "Stop Bit:"},
    {"Label36", "8位", "", "8 bit"},
    {"Label37", "无", "", "No"},
    {"Label38", "2位", "", "2 bit"},
    {"Frame13", "交流选项", "", "AC option"},
    {"Label65", "交流制式", "", "AC System"},
    {"Frame9", "优先级", "", "Priority Select"},
    {"Label25", "I路主用", "", "1# main"},
    {"Label26", "II路主用", "", "2# main"},
    {"Label27", "无主用", "", "no main"},
    {"Frame4", "发电机开机", "", "Gens start state"},
    {"Label33", "常开输出", "", "open"},
    {"Label41", "常闭输出", "", "close"},
};
// Covers labels, push and radio buttons, and group boxes. Other widgets, and a null pointer, give
// an empty string because qobject_cast returns null for them, so a control that was not found
// shows up as a failed comparison and not as a crash.
QString captionOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(w))
        return frame->title();
    return QString();
}

// Looks at UTF-16 units from 0x2E80 upwards. "参" (U+53C2) counts, while the Roman numeral "Ⅰ"
// (U+2160) lies below the limit and does not.
bool hasChinese(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x2E80)
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a matching _data
// function once per row. init() and cleanup() surround each of those runs, so a row gets a new
// screen and cannot inherit bar values or typed text from the row before. The temporary folder is
// not renewed.
class TestParameterScreen : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsAtStartUp();
    void presetsAndSteps_data();
    void presetsAndSteps();
    void presetStepOrder_data();
    void presetStepOrder();
    void displayRule_data();
    void displayRule();
    void typedTextSurvivesUntilBarMoves();
    void abnormal2DelayValidity_data();
    void abnormal2DelayValidity();
    void priority_data();
    void priority();
    void frame4HiddenWhenShown();

    void saveFactoryDefaults();
    void saveCorrectionTexts_data();
    void saveCorrectionTexts();
    void loadFile_data();
    void loadFile();
    void foreignFile_data();
    void foreignFile();
    void loadFailsQuietly_data();
    void loadFailsQuietly();
    void roundTrip_data();
    void roundTrip();
    void failingSaveKeepsFile_data();
    void failingSaveKeepsFile();
    void saveFailureIsSaid_data();
    void saveFailureIsSaid();
    void saveInPlace_data();
    void saveInPlace();
    void troughStepsOnEveryStyle_data();
    void troughStepsOnEveryStyle();
    void realFileDialog_data();
    void realFileDialog();

    void captions();
    void layoutFits_data();
    void layoutFits();

private:
    // Lives from init() to cleanup(). Tests that need a screen built under another style or
    // language make their own Fixture beside this one.
    std::unique_ptr<Fixture> f;
    // One folder for the whole run, so files of earlier rows are still there. Tests that list the
    // folder's content declare a local dir, which hides this one and starts empty.
    QTemporaryDir dir;
};

// Runs before each data row, not just once per test function.
void TestParameterScreen::init()
{
    f = std::make_unique<Fixture>();
}

// Also runs after a row that failed or was skipped, so the old screen is gone before init() builds
// the next.
void TestParameterScreen::cleanup()
{
    f.reset();
}

void TestParameterScreen::controlsAtStartUp()
{
    // Nothing is shown in this test: it looks at the state that construction, the filled list and
    // the defaults have left.
    ParameterScreen &s = f->screen;
    QCOMPARE(s.objectName(), QStringLiteral("Set_Para_Frame"));
    QCOMPARE(f->bars(), kFactory);
    QCOMPARE(f->displays(), numbers(kFactory));
    QCOMPARE(s.acCombo()->count(), 2);
    QCOMPARE(s.acCombo()->currentIndex(), 1);
    QVERIFY(!s.acCombo()->isEditable());
    QVERIFY(s.option1()->isChecked());
    // isHidden() is asked instead of isVisible(), because the screen itself is not shown yet and
    // every child would count as not visible. isHidden() is true here only for a widget that was
    // hidden itself.
    QVERIFY(s.progressBar1()->isHidden());
    QVERIFY(s.writeLabel()->isHidden());
    QCOMPARE(s.progressBar1()->minimum(), 0);
    QCOMPARE(s.progressBar1()->maximum(), 100);
    QVERIFY(s.findChild<QRadioButton *>("Option5")->isChecked());
    // The displays: four read-only labels and one text box, by their own names.
    QCOMPARE(s.findChild<QLabel *>(QString::fromUtf8("ABNormalⅠ_Delay")), s.abnormal1Delay());
    // The name holds a character outside Latin-1, so it goes through fromUtf8(). The cast also
    // fixes the type: this display is a text box, the other four are labels.
    QCOMPARE(s.findChild<QLineEdit *>(QString::fromUtf8("ABNormalⅡ_Delay")), s.abnormal2Delay());
    // Looking for QLabel and not just QWidget makes the check fail if one of these displays turned
    // into an editable box.
    for (const char *name : {"Stop_Delay", "Over_Volt", "Below_Volt"})
        QVERIFY2(s.findChild<QLabel *>(name), name);
    for (const char *name : {"Com_Combo", "Write_Label", "ProgressBar1", "Option1", "Option2", "Option3", "Option4",
                             "Min_Command", "Max_Command", "Read_Command", "Write_Command", "Restore_Command",
                             "Save_Protect_Command", "Load_Protect_Command"})
        QVERIFY2(s.findChild<QWidget *>(name), name);
    // Option buttons carry no text; the labels beside them do.
    QVERIFY(s.option1()->text().isEmpty() && s.option2()->text().isEmpty() && s.option3()->text().isEmpty());
    // Ranges and steps of the five bars.
    const QList<std::array<int, 3>> ranges{{0, 60, 10}, {0, 60, 1}, {0, 90, 10}, {50, 300, 10}, {50, 300, 10}};
    for (int i = 0; i < ParameterScreen::kParameterCount; ++i) {
        QScrollBar *b = f->bar(kBarNames.at(i));
        // Checked before use, because the following lines would dereference a null pointer if the
        // name had changed.
        QVERIFY2(b, qPrintable(kBarNames.at(i)));
        // Ties the three ways to reach a bar together: object name, position in kBarNames and
        // Parameter value. The helpers of this test rely on that match.
        QCOMPARE(b, s.bar(Parameter(i)));
        QCOMPARE(b->orientation(), Qt::Horizontal);
        QCOMPARE(b->minimum(), ranges.at(i)[0]);
        QCOMPARE(b->maximum(), ranges.at(i)[1]);
        QCOMPARE(b->singleStep(), 1);
        // The page step is the distance of one trough click: 1 for HScroll2 and 10 for the other
        // four.
        QCOMPARE(b->pageStep(), ranges.at(i)[2]);
    }
}

// Every way the screen's own controls move the five values: the three
// presets, the arrows and the troughs. Before each action the bars stand at
// `start`, the AC system at index 0, Option3 and the test screen's delay
// boxes at "7", "8", "9", so that what the action leaves alone shows.
void TestParameterScreen::presetsAndSteps_data()
{
    QTest::addColumn<QString>("control");
    // Zero can mark a button because the parts of a scroll bar are non-zero flags.
    QTest::addColumn<int>("part"); // QStyle::SubControl of a bar; 0 for a button
    QTest::addColumn<QList<int>>("start");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("acIndex");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("delayBoxes");

    // Each value differs from the minimum, maximum and factory value of its bar, so a preset that
    // forgot a bar would leave a visible difference. 17, for example, is none of 0, 60 and 5.
    const QList<int> start{17, 33, 45, 200, 100};
    const QStringList untouched{"7", "8", "9"};
    // clang-format off
    QTest::newRow("Min_Command") << "Min_Command" << 0 << start << QList<int>{0, 0, 0, 50, 50} << 0 << 3
                                 << untouched;
    QTest::newRow("Max_Command") << "Max_Command" << 0 << start << QList<int>{60, 60, 90, 300, 300} << 0 << 3
                                 << untouched;
    // The one action here that also moves the AC list to index 1, selects Option1 and fills the
    // delay boxes.
    QTest::newRow("Restore_Command") << "Restore_Command" << 0 << start << kFactory << 1 << 1
                                     << QStringList{"10", "10", "60"};

    const int add = QStyle::SC_ScrollBarAddPage, sub = QStyle::SC_ScrollBarSubPage;
    const int right = QStyle::SC_ScrollBarAddLine, left = QStyle::SC_ScrollBarSubLine;
    QTest::newRow("HScroll4 trough right") << "HScroll4" << add << start << QList<int>{27, 33, 45, 200, 100}
                                           << 0 << 3 << untouched;
    // The same click as in the row before, but 33 goes to 34 and not to 43, since this bar's
    // trough step is 1.
    QTest::newRow("HScroll2 trough right") << "HScroll2" << add << start << QList<int>{17, 34, 45, 200, 100}
                                           << 0 << 3 << untouched;
    QTest::newRow("HScroll2 trough left") << "HScroll2" << sub << start << QList<int>{17, 32, 45, 200, 100}
                                          << 0 << 3 << untouched;
    // Starts at 85, so that a step of 10 would reach 95 and has to stop at the maximum of 90.
    QTest::newRow("HScroll7 trough right clamps")
        << "HScroll7" << add << QList<int>{17, 33, 85, 200, 100} << QList<int>{17, 33, 90, 200, 100} << 0 << 3
        << untouched;
    QTest::newRow("HScroll8 trough left") << "HScroll8" << sub << start << QList<int>{17, 33, 45, 190, 100}
                                          << 0 << 3 << untouched;
    // 55 less 10 would be 45, below the minimum, so the bar stops at 50.
    QTest::newRow("HScroll9 trough left clamps")
        << "HScroll9" << sub << QList<int>{17, 33, 45, 200, 55} << QList<int>{17, 33, 45, 200, 50} << 0 << 3
        << untouched;
    // An arrow moves by the single step of 1, also on a bar whose trough step is 10.
    QTest::newRow("HScroll9 arrow right") << "HScroll9" << right << start << QList<int>{17, 33, 45, 200, 101}
                                          << 0 << 3 << untouched;
    QTest::newRow("HScroll2 arrow left") << "HScroll2" << left << start << QList<int>{17, 32, 45, 200, 100}
                                         << 0 << 3 << untouched;
    // clang-format on
}

void TestParameterScreen::presetsAndSteps()
{
    QFETCH(QString, control);
    QFETCH(int, part);
    QFETCH(QList<int>, start);
    QFETCH(QList<int>, expected);
    QFETCH(int, acIndex);
    QFETCH(int, option);
    QFETCH(QStringList, delayBoxes);

    ParameterScreen &s = f->screen;
    s.show();
    // The clicks below aim at positions computed from the laid-out bars, so the window has to be
    // on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    f->setBars(start);
    s.acCombo()->setCurrentIndex(0);
    s.option3()->setChecked(true);
    for (int i = 0; i < 3; ++i)
        f->delayBoxes[size_t(i)].setText(QString::number(7 + i));

    // Wrapped in a lambda because a preset is pressed a second time further down.
    auto act = [&] {
        if (part == 0)
            QTest::mouseClick(s.findChild<QPushButton *>(control), Qt::LeftButton);
        else
            clickBarPart(f->bar(control), QStyle::SubControl(part));
    };
    // The click is handled before it returns, so the results can be compared at once without
    // waiting.
    act();
    QCOMPARE(f->bars(), expected);
    QCOMPARE(f->displays(), numbers(expected));
    QCOMPARE(s.acCombo()->currentIndex(), acIndex);
    QCOMPARE(s.priorityOptionNumber(), option);
    QCOMPARE(f->delayTexts(), delayBoxes);

    if (part == 0) {
        // A preset pressed a second time changes nothing.
        QList<QSignalSpy *> spies;
        // The spies are made after the first press and so count the second one alone. QScrollBar
        // emits valueChanged only when the value really changes, hence the expected count of zero.
        for (const QString &name : kBarNames)
            spies << new QSignalSpy(f->bar(name), &QScrollBar::valueChanged);
        act();
        for (QSignalSpy *spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);
        QCOMPARE(f->bars(), expected);
        QCOMPARE(f->displays(), numbers(expected));
    }
}

// Each preset sets all five displays before it moves any bar, then the bars
// in the order HScroll2, HScroll4, HScroll7, HScroll8, HScroll9; the factory
// defaults fill the test screen's boxes first and set the list and the
// option last.
void TestParameterScreen::presetStepOrder_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QList<int>>("values");
    QTest::newRow("minimum") << "Min_Command" << QList<int>{0, 0, 0, 50, 50};
    QTest::newRow("maximum") << "Max_Command" << QList<int>{60, 60, 90, 300, 300};
    QTest::newRow("factory") << "Restore_Command" << kFactory;
}

// The order cannot be seen from the end result, so each bar reports its change and the first
// report also takes a picture of the displays, the delay boxes, the list and the option. Steps
// done before the first bar moved are in that picture; later ones are not.
void TestParameterScreen::presetStepOrder()
{
    QFETCH(QString, button);
    QFETCH(QList<int>, values);
    ParameterScreen &s = f->screen;
    // Each bar starts away from all three presets, so each has to report. A bar already at its
    // target would stay silent and be missing from the order.
    f->setBars({17, 33, 45, 200, 100});
    s.acCombo()->setCurrentIndex(0);
    s.option3()->setChecked(true);
    for (QLineEdit &box : f->delayBoxes)
        box.clear();

    QStringList order;
    QStringList displaysAtFirstChange, delaysAtFirstChange;
    // -2 is neither an index nor the -1 that a combo box gives for no selection, so a snapshot
    // that was never taken cannot pass for a real value.
    int acAtFirstChange = -2, optionAtFirstChange = -2;
    for (const QString &name : kBarNames) {
        // The lambda captures local variables by reference, so no bar may move after this function
        // returns. cleanup() destroys the bars next, and the connections end with them.
        connect(f->bar(name), &QScrollBar::valueChanged, this, [&, name] {
            // Only the first report takes the snapshot; a later one would overwrite it with a
            // state in which more steps are done.
            if (order.isEmpty()) {
                displaysAtFirstChange = f->displays();
                delaysAtFirstChange = f->delayTexts();
                acAtFirstChange = s.acCombo()->currentIndex();
                optionAtFirstChange = s.priorityOptionNumber();
            }
            order << name;
        });
    }
    QTest::mouseClick(s.findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(order, (QStringList{"HScroll2", "HScroll4", "HScroll7", "HScroll8", "HScroll9"}));
    // The first bar to move could have updated no display but its own. The other four therefore
    // show that the preset wrote the texts itself beforehand.
    QCOMPARE(displaysAtFirstChange, numbers(values));
    // Still the values set at the top of this test, so the list and the option had not been
    // touched when the first bar moved.
    QCOMPARE(acAtFirstChange, 0);
    QCOMPARE(optionAtFirstChange, 3);
    if (button == QLatin1String("Restore_Command"))
        QCOMPARE(delaysAtFirstChange, (QStringList{"10", "10", "60"}));
}

// A change of a bar made by the program writes its display; setting the value
// it already holds changes nothing. A value outside the range is refused.
void TestParameterScreen::displayRule_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newValue");
    // A value one step past a limit of the bar, such as 61 for the range 0 to 60.
    QTest::addColumn<int>("outside");
    QTest::newRow("HScroll4") << 0 << 42 << 61;
    QTest::newRow("HScroll2") << 1 << 0 << -1;
    QTest::newRow("HScroll7") << 2 << 89 << 91;
    QTest::newRow("HScroll8") << 3 << 50 << 49;
    QTest::newRow("HScroll9") << 4 << 300 << 301;
}

// Walks one bar through four cases in turn: a new value, the same value again, a refused value and
// an accepted one. Each step relies on what the one before left in the bar and its display.
void TestParameterScreen::displayRule()
{
    QFETCH(int, row);
    QFETCH(int, newValue);
    QFETCH(int, outside);
    ParameterScreen &s = f->screen;
    const Parameter p = Parameter(row);
    QScrollBar *b = s.bar(p);

    b->setValue(newValue);
    QCOMPARE(s.displayText(p), QString::number(newValue));

    // "x" is a marker that no bar would write, so any rewrite of the display shows, even one with
    // the right number.
    s.setDisplayText(p, QStringLiteral("x"));
    QSignalSpy changes(b, &QScrollBar::valueChanged);
    b->setValue(newValue);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(s.displayText(p), QStringLiteral("x"));

    // setBarValue() reports false and leaves both bar and display alone. QScrollBar::setValue()
    // would have clamped 61 to 60 and moved the bar, so a caller can tell a bad value only through
    // this method.
    QVERIFY(!s.setBarValue(p, outside));
    QCOMPARE(b->value(), newValue);
    QCOMPARE(s.displayText(p), QStringLiteral("x"));

    // Back within the range the call succeeds, and the marker gives way to the number because the
    // bar really moves.
    QVERIFY(s.setBarValue(p, kFactory.at(row)));
    QCOMPARE(s.displayText(p), QString::number(kFactory.at(row)));
}

void TestParameterScreen::typedTextSurvivesUntilBarMoves()
{
    ParameterScreen &s = f->screen;
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QLineEdit *box = s.abnormal2Delay();
    box->clear();
    QTest::keyClicks(box, QStringLiteral("37"));
    QCOMPARE(box->text(), QStringLiteral("37"));
    // Typing does not feed back into the bar: the box says 37 while HScroll2 stays at 5. Box and
    // bar can therefore disagree, and the file takes the bar's value.
    QCOMPARE(s.hScroll2()->value(), 5);

    // Other bars and the same value leave the typed text.
    s.hScroll4()->setValue(30);
    // The bar already stands at 5, so no valueChanged is emitted and nothing overwrites the typed
    // text.
    s.hScroll2()->setValue(5);
    QCOMPARE(box->text(), QStringLiteral("37"));

    // The next change of HScroll2 replaces it.
    clickBarPart(s.hScroll2(), QStyle::SC_ScrollBarAddLine);
    // The step starts from the bar's own value, 5 + 1 = 6, and not from the typed 37.
    QCOMPARE(s.hScroll2()->value(), 6);
    QCOMPARE(box->text(), QStringLiteral("6"));

    // A preset replaces typed text even where the bar already stands at its value.
    s.hScroll2()->setValue(0);
    // The bar is at 0 already, so the minimum preset will not make it emit a change. "abc" can
    // disappear only because the preset writes the displays directly.
    box->setText(QStringLiteral("abc"));
    QTest::mouseClick(s.minCommand(), Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("0"));
}

// Our rule for the text a write may send from ABNormalⅡ_Delay: blanks around
// it are fine, otherwise ASCII digits only, worth 0..60.
void TestParameterScreen::abnormal2DelayValidity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("sixty") << "60" << true;
    QTest::newRow("blanks around") << " 42 " << true;
    // Leading zeros do not change the worth: "007" is 7.
    QTest::newRow("leading zeros") << "007" << true;
    QTest::newRow("sixty-one") << "61" << false;
    QTest::newRow("hundred") << "100" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("minus") << "-1" << false;
    // A conversion such as QString::toInt() would take "+5", so the rule has to look at the
    // characters and not just at the resulting number.
    QTest::newRow("plus") << "+5" << false;
    QTest::newRow("decimal") << "5.0" << false;
    QTest::newRow("unit") << "5s" << false;
    QTest::newRow("blank inside") << "1 2" << false;
    // QChar::isDigit() is true for this character, so it would slip through a check that is not
    // limited to ASCII.
    QTest::newRow("full-width digit") << QString::fromUtf8("５") << false;
    // Larger than a 64-bit integer can hold. The check has to refuse it and not wrap it around
    // into a small number.
    QTest::newRow("huge") << "99999999999999999999" << false;
}

void TestParameterScreen::abnormal2DelayValidity()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    f->screen.abnormal2Delay()->setText(text);
    QCOMPARE(f->screen.abnormal2DelayTextValid(), valid);
}

void TestParameterScreen::priority_data()
{
    QTest::addColumn<int>("optionNumber");
    // The value that priorityCode() returns and selectPriorityCode() takes. It runs against the
    // option number, 1 with 3 and 3 with 1; only 2 is the same in both.
    QTest::addColumn<int>("code");
    QTest::newRow("Option1, source I main") << 1 << 3;
    QTest::newRow("Option2, source II main") << 2 << 2;
    QTest::newRow("Option3, no main") << 3 << 1;
}

// Checks both numberings against each other, then the values outside them, and at last a real
// mouse click. Between the steps it switches to another option, so that a call that did nothing
// could not pass.
void TestParameterScreen::priority()
{
    QFETCH(int, optionNumber);
    QFETCH(int, code);
    ParameterScreen &s = f->screen;
    const std::array<QRadioButton *, 3> options{s.option1(), s.option2(), s.option3()};
    // Looks at all three buttons, because a second one left checked would go unnoticed if only the
    // wanted one were asked. A failure inside the lambda is recorded but does not end the test.
    auto checkOnly = [&](int number) {
        for (int i = 0; i < 3; ++i)
            QCOMPARE(options[size_t(i)]->isChecked(), i + 1 == number);
    };

    // From a different option each time: option n has the code 4 - n.
    const int other = optionNumber % 3 + 1;
    // For options 1, 2 and 3 the other option is 2, 3 and 1, so the selection on the next line
    // always has to change something.
    s.selectPriorityOptionNumber(other);
    s.selectPriorityCode(code);
    checkOnly(optionNumber);
    QCOMPARE(s.priorityCode(), code);
    QCOMPARE(s.priorityOptionNumber(), optionNumber);

    // The code of the other option: with option 1 under test the other is 2, and 4 - 2 gives its
    // code, 2.
    s.selectPriorityCode(4 - other);
    checkOnly(other);
    s.selectPriorityOptionNumber(optionNumber);
    checkOnly(optionNumber);

    // Codes and numbers outside 1..3 leave the options as they are.
    for (int other : {0, 4, -1, 255}) {
        // This other is the loop's own variable and hides the option number of the same name.
        // After the loop the name means the option again.
        s.selectPriorityCode(other);
        s.selectPriorityOptionNumber(other);
    }
    checkOnly(optionNumber);

    // A click selects the option and clears the others.
    QTest::mouseClick(options[size_t(other - 1)], Qt::LeftButton);
    checkOnly(other);
}

// The frame is hidden by the act of showing the screen, not just once when it is built. To prove
// this, the test shows the frame while the screen is hidden; showing the screen again has to hide
// it.
void TestParameterScreen::frame4HiddenWhenShown()
{
    ParameterScreen &s = f->screen;
    s.show();
    QVERIFY(s.frame4()->isHidden());
    s.hide();
    s.frame4()->show();
    s.show();
    QVERIFY(s.frame4()->isHidden());
    // Option5 keeps its selection while its state is out of sight.
    QVERIFY(s.findChild<QRadioButton *>("Option5")->isChecked());
}

// --- configuration file ----------------------------------------------------------------------

void TestParameterScreen::saveFactoryDefaults()
{
    const QString path = dir.filePath("factory.Qcf");
    // Saving over an existing, longer file replaces it without a question.
    QVERIFY(writeFile(path, QByteArray(500, 'x') + "\r\nold\r\n"));
    // The chooser replaces the file dialog and is told which action asks. It hands out the path
    // for a save only; an empty string means that no file was chosen, so a button asking for the
    // wrong action would write nothing.
    f->screen.setFileChooser([&](ParameterScreen::FileAction action) {
        return action == ParameterScreen::FileAction::Save ? path : QString();
    });
    // Has to exist before the click, because a modal box would run inside the click and hold the
    // test there. An empty ids() afterwards shows that no box came up.
    ModalAnswerer watch;
    QTest::mouseClick(f->screen.saveProtectCommand(), Qt::LeftButton);
    // Compares the whole file: the 75 characters of the line and CR LF. Anything left of the
    // longer old content would show.
    QCOMPARE(readAll(path),
             QByteArrayLiteral("KSW560M00000220002200022000220002200022000005000050009000264001720000100001\r\n"));
    QCOMPARE(watch.ids(), QStringList());
    // The method returns the line without a line end; the CR LF belongs to the file alone.
    QCOMPARE(f->screen.SaveConfigVal2(),
             QStringLiteral("KSW560M00000220002200022000220002200022000005000050009000264001720000100001"));
}

// A correction box that does not hold a whole number 0..99999 is written as a
// register write would read it, clamped to five digits.
void TestParameterScreen::saveCorrectionTexts_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // clang-format off
    QTest::newRow("1A plain") << 0 << "231" << "00231";
    QTest::newRow("1B empty") << 1 << "" << "00000";
    QTest::newRow("1C five digits") << 2 << "99999" << "99999";
    // Clamped to 99999 and not cut to five digits, which would give 12345 or 23456.
    QTest::newRow("2A too many digits") << 3 << "123456" << "99999";
    QTest::newRow("2B negative") << 4 << "-5" << "00000";
    // A tie goes to the even neighbour, so 12.5 gives 12 while 13.5 in the next row gives 14.
    // Ordinary rounding would give 13 here.
    QTest::newRow("2C half to even down") << 5 << "12.5" << "00012";
    QTest::newRow("1A half to even up") << 0 << "13.5" << "00014";
    // Reading skips the blank, takes 42 and stops at the letter.
    QTest::newRow("1B leading number") << 1 << " 42V" << "00042";
    QTest::newRow("1C no number") << 2 << "abc" << "00000";
    // clang-format on
}

void TestParameterScreen::saveCorrectionTexts()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(QString, field);
    f->corrections[size_t(box)].setText(text);
    const QString line = f->screen.SaveConfigVal2();
    QCOMPARE(line.size(), configfile::kLineLength);
    // Each field is read at its own offset, so box 2 is at 10 + 5 * 2 = 20. The other five must
    // still be "00220", which shows that an odd text does not shift or spoil its neighbours.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(line.mid(10 + 5 * i, 5), i == box ? field : QStringLiteral("00220"));
    // Field 6 starts at offset 40. From there on the line has to be that of the factory defaults.
    QCOMPARE(line.mid(40), QStringLiteral("00005000050009000264001720000100001"));
}

// Loads through Load_Protect_Command. Before each load the screen holds the
// factory defaults with Option2 selected and "abc" typed into ABNormalⅡ_Delay.
void TestParameterScreen::loadFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("bars");
    QTest::addColumn<QStringList>("displays");
    QTest::addColumn<int>("acIndex");
    QTest::addColumn<int>("option");

    // What the displays show when a load leaves them alone. "abc" is the typed text, standing
    // where HScroll2 has the value 5.
    const QStringList start{"5", "abc", "90", "264", "172"};
    auto bytes = [](const QStringList &fields, const QByteArray &tail = "\r\n") {
        return fileLine(fields).toLatin1() + tail;
    };
    // The bar fields, 6 to 10, all differ from the factory values, so a field that was not applied
    // is easy to see. The AC field is 0 and the priority selects Option1, both away from the state
    // before the load.
    const QStringList all{"00100", "00101", "00102", "00103", "00104", "00105", "00012",
                          "00034", "00056", "00123", "00099", "00000", "00001"};

    // clang-format off
    QTest::newRow("every field, corrections not applied")
        << bytes(all) << QList<int>{12, 34, 56, 123, 99} << QStringList{"12", "34", "56", "123", "99"} << 0 << 1;
    // Values are applied one after the other. The three delays go through, then 30 is below
    // HScroll8's minimum of 50 and the load ends there: the valid 100 for HScroll9, the AC index
    // and the priority are not used. What was already set is not taken back. The title counts
    // characters from 1, so field 9 is at 56 to 60.
    QTest::newRow("00030 at 56..60 stops after the delays")
        << bytes(withFields(factoryFields(), {{6, "00010"}, {7, "00020"}, {8, "00030"}, {9, "00030"},
                                              {10, "00100"}, {11, "00000"}, {12, "00003"}}))
        << QList<int>{10, 20, 30, 264, 172} << QStringList{"10", "20", "30", "264", "172"} << 1 << 2;
    QTest::newRow("priority 00003 selects Option3")
        << bytes(withFields(factoryFields(), {{12, "00003"}})) << kFactory << numbers(kFactory) << 1 << 3;
    // No option has the number 0, so Option2 from before the load stays selected, and the values
    // applied before it are kept.
    QTest::newRow("priority 00000 leaves the options")
        << bytes(withFields(factoryFields(), {{12, "00000"}})) << kFactory << numbers(kFactory) << 1 << 2;
    QTest::newRow("65535 is read") << bytes(withFields(all, {{0, "65535"}})) << QList<int>{12, 34, 56, 123, 99}
                                   << QStringList{"12", "34", "56", "123", "99"} << 0 << 1;
    // The corrections are never applied, yet one too large a number in them stops everything. The
    // limit is tested for all fields before the first bar moves; 65535 in the row above still
    // passes.
    QTest::newRow("65536 in a correction changes nothing")
        << bytes(withFields(all, {{0, "65536"}})) << kFactory << start << 1 << 2;
    // The bad number stands in the last field, and still no bar has moved. This separates a number
    // that cannot be read, which changes nothing, from one that is out of a bar's range, which
    // stops halfway.
    QTest::newRow("70000 in the priority changes nothing")
        << bytes(withFields(all, {{12, "70000"}})) << kFactory << start << 1 << 2;
    QTest::newRow("negative field changes nothing")
        << bytes(withFields(all, {{5, "-0001"}})) << kFactory << start << 1 << 2;
    // 61 can be read but exceeds HScroll4's maximum of 60. That bar is the first to be set, so
    // nothing has changed when the load stops.
    QTest::newRow("Abnormal1Delay 61 stops at once")
        << bytes(withFields(all, {{6, "00061"}})) << kFactory << start << 1 << 2;
    // The list has entries 0 and 1 only. The five bars are set by then, and the priority after
    // them is left out. HScroll2 is given the 5 it already holds, so it emits no change and "abc"
    // stays in its box.
    QTest::newRow("AC system 2 stops after the bars")
        << bytes(withFields(all, {{6, "00007"}, {7, "00005"}, {8, "00080"}, {9, "00250"}, {10, "00180"},
                                  {11, "00002"}}))
        << QList<int>{7, 5, 80, 250, 180} << QStringList{"7", "abc", "80", "250", "180"} << 1 << 2;
    QTest::newRow("a second line is ignored")
        << bytes(all) + bytes(withFields(all, {{6, "00001"}, {12, "00003"}})) << QList<int>{12, 34, 56, 123, 99}
        << QStringList{"12", "34", "56", "123", "99"} << 0 << 1;
    QTest::newRow("characters past 75 are ignored")
        << bytes(all, "99999XYZ") << QList<int>{12, 34, 56, 123, 99} << QStringList{"12", "34", "56", "123", "99"}
        << 0 << 1;
    // The reader has to cope with a megabyte behind the line and still give the same result as for
    // a plain file.
    QTest::newRow("a megabyte of junk after the line")
        << bytes(all, QByteArray(1 << 20, 'j')) << QList<int>{12, 34, 56, 123, 99}
        << QStringList{"12", "34", "56", "123", "99"} << 0 << 1;
    QTest::newRow("no line end") << bytes(all, "") << QList<int>{12, 34, 56, 123, 99}
                                 << QStringList{"12", "34", "56", "123", "99"} << 0 << 1;
    // The seven characters of the signature are enough to be accepted. Fields that are not there
    // read as 0, which suits the three delays but is below the minimum of 50 for HScroll8, so the
    // load stops at that bar.
    QTest::newRow("signature alone reads zeros up to the voltages")
        << QByteArray("KSW560M") << QList<int>{0, 0, 0, 264, 172} << QStringList{"0", "0", "0", "264", "172"}
        << 1 << 2;
    // "007.5" rounds to 8 and "004.5" to 4, both ties going to the even number. "12abc" reads as
    // 12, "  250" as 250, "+0100" as 100 and "1.4xx" as 1, so text behind or blanks before a
    // number do no harm.
    QTest::newRow("leading numbers, rounded half to even")
        << bytes(withFields(all, {{6, "007.5"}, {7, "004.5"}, {8, "12abc"}, {9, "  250"}, {10, "+0100"},
                                  {11, "1.4xx"}}))
        << QList<int>{8, 4, 12, 250, 100} << QStringList{"8", "4", "12", "250", "100"} << 1 << 1;
    // Only the first seven characters are compared. The three that follow may be anything, but
    // they still take their room, because the fields begin at offset 10.
    QTest::newRow("header rest not read")
        << QByteArray("KSW560MXYZ") + bytes(all).mid(10) << QList<int>{12, 34, 56, 123, 99}
        << QStringList{"12", "34", "56", "123", "99"} << 0 << 1;
    // clang-format on
}

void TestParameterScreen::loadFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, bars);
    QFETCH(QStringList, displays);
    QFETCH(int, acIndex);
    QFETCH(int, option);

    ParameterScreen &s = f->screen;
    // Option2 and the typed text differ from the defaults, so a row can show that a load stopped
    // before it reached them.
    s.option2()->setChecked(true);
    s.abnormal2Delay()->setText(QStringLiteral("abc"));
    const QString path = dir.filePath("load.Qcf");
    QVERIFY(writeFile(path, content));
    s.setFileChooser([&](ParameterScreen::FileAction action) {
        return action == ParameterScreen::FileAction::Load ? path : QString();
    });

    ModalAnswerer watch;
    QTest::mouseClick(s.loadProtectCommand(), Qt::LeftButton);
    QCOMPARE(watch.ids(), QStringList());
    QCOMPARE(f->bars(), bars);
    QCOMPARE(f->displays(), displays);
    QCOMPARE(s.acCombo()->currentIndex(), acIndex);
    QCOMPARE(s.priorityOptionNumber(), option);
    // The corrections in the file are checked but never put into the boxes, whichever row ran.
    QCOMPARE(f->correctionTexts(), QStringList(6, QStringLiteral("220")));
}

// A file without the signature: the wrong-file box, answered, and no change.
void TestParameterScreen::foreignFile_data()
{
    QTest::addColumn<QByteArray>("content");
    // Has a delay and a priority unlike the defaults, so a load that went through in spite of the
    // bad start would be noticed.
    const QByteArray good = fileLine(withFields(factoryFields(), {{6, "00001"}, {12, "00003"}})).toLatin1();
    QTest::newRow("foreign text") << QByteArray("[settings]\r\nspeed=9600\r\n");
    QTest::newRow("empty file") << QByteArray();
    // The rest of the line is valid, so the case of the letters alone decides.
    QTest::newRow("lower-case signature") << "ksw560m" + good.mid(7);
    QTest::newRow("blank before signature") << " " + good;
    // The three bytes push the signature away from the start of the file, and no attempt is made
    // to skip them.
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + good;
}

void TestParameterScreen::foreignFile()
{
    QFETCH(QByteArray, content);
    ParameterScreen &s = f->screen;
    s.option2()->setChecked(true);
    s.abnormal2Delay()->setText(QStringLiteral("abc"));
    const QString path = dir.filePath("foreign.Qcf");
    QVERIFY(writeFile(path, content));
    s.setFileChooser([&](ParameterScreen::FileAction) { return path; });

    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswerer answer;
    // The texts are copied while the box is open, since the box need not exist any more when the
    // click returns.
    answer.onShown = [&](QMessageBox *box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
    };
    QTest::mouseClick(s.loadProtectCommand(), Qt::LeftButton);

    QCOMPARE(answer.ids(), QStringList{"MsgBadFile"});
    // The trailing blanks are part of the compared text.
    QCOMPARE(text, QString::fromUtf8("载入错误的文件！        "));
    QCOMPARE(title, QString::fromUtf8("错误"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(f->bars(), kFactory);
    // "abc" is still in its box, so the signature is checked before anything is written to the
    // controls.
    QCOMPARE(f->displays(), (QStringList{"5", "abc", "90", "264", "172"}));
    QCOMPARE(s.acCombo()->currentIndex(), 1);
    QCOMPARE(s.priorityOptionNumber(), 2);
}

void TestParameterScreen::loadFailsQuietly_data()
{
    QTest::addColumn<QString>("name"); // inside the temporary folder; empty = no file chosen
    QTest::newRow("no file chosen") << QString();
    QTest::newRow("file does not exist") << "missing.Qcf";
    QTest::newRow("a folder") << "folder.Qcf";
}

// These cases end without any message, in contrast to a file that opens but has the wrong content,
// which foreignFile() covers.
void TestParameterScreen::loadFailsQuietly()
{
    QFETCH(QString, name);
    // mkpath() also succeeds when the folder is already there, so each row can call it on the
    // shared folder.
    QVERIFY(QDir(dir.path()).mkpath("folder.Qcf"));
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    f->screen.setFileChooser([&](ParameterScreen::FileAction) { return path; });
    f->screen.abnormal2Delay()->setText(QStringLiteral("abc"));

    ModalAnswerer watch;
    QTest::mouseClick(f->screen.loadProtectCommand(), Qt::LeftButton);
    QCOMPARE(watch.ids(), QStringList());
    QCOMPARE(f->bars(), kFactory);
    QCOMPARE(f->displays(), (QStringList{"5", "abc", "90", "264", "172"}));
    QCOMPARE(f->screen.priorityOptionNumber(), 1);
}

// Save, disturb every value, load: every value comes back. Text typed into
// ABNormalⅡ_Delay is not saved; HScroll2's value is.
void TestParameterScreen::roundTrip_data()
{
    QTest::addColumn<QList<int>>("bars");
    QTest::addColumn<int>("acIndex");
    QTest::addColumn<int>("option");
    QTest::newRow("low ends, single phase, no main") << QList<int>{0, 0, 0, 50, 50} << 0 << 3;
    QTest::newRow("high ends, source II main") << QList<int>{60, 60, 90, 300, 300} << 1 << 2;
    QTest::newRow("in between") << QList<int>{17, 42, 33, 251, 99} << 0 << 1;
}

void TestParameterScreen::roundTrip()
{
    QFETCH(QList<int>, bars);
    QFETCH(int, acIndex);
    QFETCH(int, option);
    ParameterScreen &s = f->screen;
    const QString path = dir.filePath("round.Qcf");
    s.setFileChooser([&](ParameterScreen::FileAction) { return path; });

    f->setBars(bars);
    s.acCombo()->setCurrentIndex(acIndex);
    s.selectPriorityOptionNumber(option);
    // Differs from the bar in each row. After the load the display has to show the bar's number,
    // which proves that the typed 59 never reached the file.
    s.abnormal2Delay()->setText(QStringLiteral("59"));
    QTest::mouseClick(s.saveProtectCommand(), Qt::LeftButton);
    // 75 characters of the line and two for CR LF.
    QCOMPARE(readAll(path).size(), 77);

    // Something else on every control.
    f->setBars({31, 32, 33, 150, 151});
    // Swaps index 0 and 1.
    s.acCombo()->setCurrentIndex(1 - acIndex);
    // Takes the next option and goes from 3 back to 1, so it always differs from the saved one.
    s.selectPriorityOptionNumber(option % 3 + 1);
    s.abnormal2Delay()->setText(QStringLiteral("typed"));

    ModalAnswerer watch;
    QTest::mouseClick(s.loadProtectCommand(), Qt::LeftButton);
    QCOMPARE(watch.ids(), QStringList());
    QCOMPARE(f->bars(), bars);
    QCOMPARE(f->displays(), numbers(bars));
    QCOMPARE(s.acCombo()->currentIndex(), acIndex);
    QCOMPARE(s.priorityOptionNumber(), option);
}

// A save that fails for real says nothing and leaves what was on disk.
void TestParameterScreen::failingSaveKeepsFile_data()
{
    QTest::addColumn<QString>("target");   // relative to the temporary folder
    QTest::addColumn<QString>("existing"); // a file that must stay as it was
    QTest::addColumn<bool>("sizeLimit");   // writes beyond a few bytes fail
    // clang-format off
    QTest::newRow("folder part is a regular file") << "plain.txt/config.Qcf" << "plain.txt" << false;
    // The limit is set below the length of the new line, so the save begins but cannot finish. The
    // old content has to survive that.
    QTest::newRow("file size limit reached") << "kept.Qcf" << "kept.Qcf" << true;
    // clang-format on
}

// In both rows the user gets one MsgSaveFail box, and the existing file keeps its bytes.
void TestParameterScreen::failingSaveKeepsFile()
{
    QFETCH(QString, target);
    QFETCH(QString, existing);
    QFETCH(bool, sizeLimit);
    QTemporaryDir dir; // alone in its folder, so that leftovers show
    const QByteArray before = QByteArrayLiteral("KSW560M000old content that must survive\r\n");
    // Written before the limit is set, since these 41 bytes would themselves exceed it.
    QVERIFY(writeFile(dir.filePath(existing), before));
    const QString path = dir.filePath(target);
    f->screen.setFileChooser([&](ParameterScreen::FileAction) { return path; });

#ifdef Q_OS_UNIX
    // An optional, so that the limit can start late, for one row only, and end before the checks.
    std::optional<FileSizeLimit> limit;
    if (sizeLimit) {
        // 16 bytes are far less than the 77 of a complete file.
        limit.emplace(16);
        QVERIFY(limit->active());
    }
#else
    if (sizeLimit)
        QSKIP("needs a file size limit");
#endif
    ModalAnswerer watch;
    QTest::mouseClick(f->screen.saveProtectCommand(), Qt::LeftButton);
#ifdef Q_OS_UNIX
    // Lifted straight after the click, so that only the save runs under the limit.
    limit.reset();
#endif
    // The user is told; the file is not touched.
    QCOMPARE(watch.ids(), QStringList{"MsgSaveFail"});
    QCOMPARE(readAll(dir.filePath(existing)), before);
    // No temporary file is left behind.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // The folder held a single file before the save, so a second one could only be something the
    // failed save left behind.
    QVERIFY2(left.size() == 1, qPrintable(left.join(' ')));
}

// A save that fails says so, in the tool's language, naming the file.
void TestParameterScreen::saveFailureIsSaid_data()
{
    QTest::addColumn<quint8>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sentence");
    // clang-format off
    QTest::newRow("Chinese") << language::kChinese << QStringLiteral("保存配置") << QStringLiteral("配置文件没有保存：");
    QTest::newRow("English") << language::kEnglish << QStringLiteral("Save config")
                             << QStringLiteral("The configuration file was not saved:");
    // clang-format on
}

void TestParameterScreen::saveFailureIsSaid()
{
    QFETCH(quint8, language);
    QFETCH(QString, title);
    QFETCH(QString, sentence);
    // The variable and the namespace share a name. Before "::" the compiler looks only for
    // namespaces and types, so this calls the function in the namespace with the variable as its
    // argument.
    language::apply(language);
    // The language applies to the whole program. The guard sets it back on every way out,
    // including a failed check and the skip below, so later tests still see Chinese texts.
    const auto restore = qScopeGuard([] { language::apply(language::kChinese); });
    // translate() gives the source text back when it has no translation, so an unchanged result
    // shows that the English texts are not loaded.
    if (language == language::kEnglish
        && QCoreApplication::translate("Messages", "保存配置") == QStringLiteral("保存配置"))
        QSKIP("the English texts are not in this build");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no such folder/config.Qcf"));
    f->screen.setFileChooser([&](ParameterScreen::FileAction) { return path; });
    QString shownTitle, shownText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    ModalAnswerer watch;
    watch.onShown = [&](QMessageBox *box) {
        shownTitle = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
    };
    QTest::mouseClick(f->screen.saveProtectCommand(), Qt::LeftButton);
    QCOMPARE(watch.ids(), QStringList{"MsgSaveFail"});
    QCOMPARE(shownTitle, title);
    // The message is the sentence, a line break and the path with the separators of the platform.
    QCOMPARE(shownText, sentence + QLatin1Char('\n') + QDir::toNativeSeparators(path));
    QCOMPARE(icon, QMessageBox::Warning);
    // The missing folder is not created to make the save succeed.
    QVERIFY(!QFileInfo::exists(path));
}

// Where the save cannot go through a temporary file beside the target, or a
// replace would change the file's owner or cut its other names, the file
// itself is emptied and written: same file, new line, no message.
void TestParameterScreen::saveInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("link");      // a second name of the same file
    QTest::addColumn<bool>("otherOwner");   // the file belongs to another user (needs root)
    QTest::addColumn<bool>("lockedFolder"); // the folder takes no new names (needs a user other than root)

    // At 250 characters the target's name still fits the file system, the
    // name of a temporary file beside it (7 more) no longer does.
    const QString longName = QString(246, QLatin1Char('k')) + QStringLiteral(".Qcf");
    // The file system allows 255 bytes for a name: 250 fit, but 250 + 7 = 257 do not. A save that
    // relied on a temporary file alone would fail here.
    QTest::newRow("no room for a temporary name, file exists") << longName << true << QString() << false << false;
    QTest::newRow("no room for a temporary name, new file") << longName << false << QString() << false << false;
    // Replacing the file would leave the second name with the old content, so both names are read
    // after the save.
    QTest::newRow("hard link") << "linked.Qcf" << true << "other name.Qcf" << false << false;
    QTest::newRow("file of another user") << "theirs.Qcf" << true << QString() << true << false;
    // Without write permission the folder refuses a temporary file, while the file in it can still
    // be opened and written.
    QTest::newRow("folder without write permission") << "only this file.Qcf" << true << QString() << false << true;
}

void TestParameterScreen::saveInPlace()
{
#ifndef Q_OS_UNIX
    QSKIP("owners, links and long names are checked on Unix");
#else
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, link);
    QFETCH(bool, otherOwner);
    QFETCH(bool, lockedFolder);
    const bool root = ::geteuid() == 0;
    // This skip and the next one exclude each other, so a single run covers only one of the two
    // rows.
    if (otherOwner && !root)
        QSKIP("giving a file to another user needs root");
    if (lockedFolder && root)
        QSKIP("root writes into any folder");

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QByteArray before = QByteArrayLiteral("KSW560M000old\r\n");
    struct stat was
    {
    };
    if (exists) {
        QVERIFY(writeFile(path, before));
        // The leading "::" is needed, because the local variable link hides the system function of
        // that name.
        if (!link.isEmpty())
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath(link)).constData()),
                     0);
        if (otherOwner)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        // Taken after the link and the change of owner, so that the later comparison measures the
        // save alone.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &was), 0);
    }
    // Locked last, when the files are in place; after this, the test itself could not create any
    // either.
    if (lockedFolder)
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const auto unlockFolder = [&] {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // A check that fails returns early, and the folder must be writable again before QTemporaryDir
    // can remove its content. The guard is declared after dir and therefore runs before dir's
    // destructor.
    const auto unlock = qScopeGuard(unlockFolder);

    f->screen.setFileChooser([&](ParameterScreen::FileAction) { return path; });
    ModalAnswerer watch;
    QTest::mouseClick(f->screen.saveProtectCommand(), Qt::LeftButton);
    QCOMPARE(watch.ids(), QStringList());
    const QByteArray expected = f->screen.SaveConfigVal2().toLatin1() + QByteArrayLiteral("\r\n");
    QCOMPARE(readAll(path), expected);
    if (exists) {
        struct stat now
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &now), 0);
        // The same inode means that the existing file was written to. A new file renamed over it
        // would have another number, and owner and mode would be those of the new file.
        QCOMPARE(now.st_ino, was.st_ino);
        QCOMPARE(now.st_uid, was.st_uid);
        QCOMPARE(now.st_mode, was.st_mode);
    }
    // The other name reads the new line, so both still lead to one file.
    if (!link.isEmpty())
        QCOMPARE(readAll(dir.filePath(link)), expected);
    unlockFolder();
    // Nothing else was left in the folder.
    QStringList expectedNames{name};
    if (!link.isEmpty())
        expectedNames << link;
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    // Both lists are sorted the same way, because the folder's own order need not match that of
    // QStringList.
    left.sort();
    expectedNames.sort();
    QCOMPARE(left, expectedNames);
#endif
}

// Styles that make a trough click jump to the pointer: one such as a
// desktop may bring, for the bars to step regardless.
class JumpingStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of the Fusion style made here. Everything but the one hint below
    // then behaves like Fusion.
    JumpingStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A non-zero answer makes QScrollBar put the slider where a left click lands, instead of
        // moving by a page.
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A left click in the trough steps by the bar's trough step (1 for
// HScroll2, 10 for the others) whatever the application's style.
void TestParameterScreen::troughStepsOnEveryStyle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // The styles depend on the platform and its plugins, so the number of rows differs between
    // machines.
    QStringList styles = QStyleFactory::keys();
    // Not a key of the factory; the test function knows this name and builds JumpingStyle for it.
    styles << QStringLiteral("jumping");
    const int add = QStyle::SC_ScrollBarAddPage, sub = QStyle::SC_ScrollBarSubPage;
    for (const QString &style : std::as_const(styles)) {
        const QByteArray s = style.toUtf8();
        // Starts at the factory value: 5 + 10 = 15 here, 5 + 1 = 6 for HScroll2 and 264 - 10 = 254
        // for HScroll8.
        QTest::newRow(s + " HScroll4 right") << style << "HScroll4" << add << 5 << 15;
        QTest::newRow(s + " HScroll2 right") << style << "HScroll2" << add << 5 << 6;
        QTest::newRow(s + " HScroll8 left") << style << "HScroll8" << sub << 264 << 254;
    }
}

void TestParameterScreen::troughStepsOnEveryStyle()
{
    QFETCH(QString, style);
    QFETCH(QString, bar);
    QFETCH(int, part);
    QFETCH(int, start);
    QFETCH(int, expected);
    // The name is kept and not the pointer, because QApplication owns its style and deletes it
    // when another is set.
    const QString savedStyle = QApplication::style()->name();
    if (style == QLatin1String("jumping"))
        QApplication::setStyle(new JumpingStyle);
    else
        QApplication::setStyle(style);
    // Puts the old style back even when a check fails. It is declared before the fixture below, so
    // that fixture is gone by the time the style changes.
    const auto restore = qScopeGuard([savedStyle] { QApplication::setStyle(savedStyle); });

    // The fixture from init() was built under the previous style and would not show what a bar
    // does when it is created under this one.
    Fixture fresh; // made under that style
    fresh.screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.screen));
    QScrollBar *b = fresh.bar(bar);
    b->setValue(start);
    // The trough is pressed near its far end, well away from the step's end.
    QStyleOptionSlider opt;
    // Filled as in clickBarPart(), which cannot be used here because it presses the centre of the
    // part.
    opt.initFrom(b);
    opt.subControls = QStyle::SC_All;
    opt.orientation = Qt::Horizontal;
    opt.state |= QStyle::State_Horizontal;
    opt.minimum = b->minimum();
    opt.maximum = b->maximum();
    opt.sliderPosition = b->sliderPosition();
    opt.sliderValue = b->value();
    opt.singleStep = b->singleStep();
    opt.pageStep = b->pageStep();
    const QRect trough = b->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SubControl(part), b);
    // The press is two pixels inside the edge, so the trough has to be wider than that on both
    // sides.
    QVERIFY(trough.isValid() && trough.width() > 4);
    // Near the end, a jump and a step give clearly different results: on HScroll4 a jump would
    // land close to 60, a step at 15. Closer to the slider the two could be mistaken for each
    // other.
    const QPoint at(part == QStyle::SC_ScrollBarAddPage ? trough.right() - 2 : trough.left() + 2,
                    trough.center().y());
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(b->value(), expected);
}

// Qt's own dialog, found as the active modal widget and answered by typing
// the name and pressing its accept button.
void TestParameterScreen::realFileDialog_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accept");
    // The name has no suffix and must stay that way; the check further down looks for a
    // "settings.Qcf" that should not exist.
    QTest::newRow("save over an existing name without suffix") << true << "settings" << true;
    QTest::newRow("load a file") << false << "saved.Qcf" << true;
    QTest::newRow("load a name that does not exist") << false << "nothing.Qcf" << true;
    QTest::newRow("cancel the save") << true << "cancelled.Qcf" << false;
}

void TestParameterScreen::realFileDialog()
{
    QFETCH(bool, save);
    QFETCH(QString, name);
    QFETCH(bool, accept);
    ParameterScreen &s = f->screen;
    const QString path = dir.filePath(name);
    const QByteArray factoryLine =
        QByteArrayLiteral("KSW560M00000220002200022000220002200022000005000050009000264001720000100001\r\n");
    if (save)
        QVERIFY(writeFile(dir.filePath("settings"), "old"));
    else
        QVERIFY(writeFile(dir.filePath("saved.Qcf"),
                          fileLine(withFields(factoryFields(), {{6, "00021"}, {12, "00002"}})).toLatin1()));
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));

    // fileMode, suffix and the three flags start with values that the checks below refuse, so they
    // cannot pass unless the handler has really seen the dialog.
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QStringList filters;
    QString suffix = QStringLiteral("?");
    bool nonNative = false, readOnly = true, noOverwriteQuestion = false;
    QString dialogName;
    ModalAnswerer answer;
    // Runs while the click further down is still waiting for the dialog. Each path therefore has
    // to close the widget it is given, or the test would never return.
    answer.onOtherModal = [&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        dialogName = dialog->objectName();
        mode = dialog->acceptMode();
        fileMode = dialog->fileMode();
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        readOnly = dialog->testOption(QFileDialog::ReadOnly);
        noOverwriteQuestion = dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (!accept) {
            dialog->reject();
            return;
        }
        // These are the names that Qt's own dialog gives its parts. A native dialog has no such
        // children, which is one reason for the nonNative check.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // Closes the dialog when a part is not found; the checks on the outcome then report the
        // failure.
        if (!edit || !buttons) {
            dialog->reject();
            return;
        }
        edit->setText(path);
        QAbstractButton *ok = buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        // A disabled button would ignore the click and leave the dialog open, so it is rejected
        // instead.
        if (ok && ok->isEnabled())
            ok->click();
        else
            dialog->reject();
    };
    QTest::mouseClick(save ? s.saveProtectCommand() : s.loadProtectCommand(), Qt::LeftButton);

    // Exactly one modal widget came up: no question about overwriting and no message for the file
    // that does not exist.
    QCOMPARE(answer.ids(), QStringList{"CommonDialog1"});
    QCOMPARE(dialogName, QStringLiteral("CommonDialog1"));
    QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets a name through that does not exist, so for a load it is the screen that deals
    // with the missing file.
    QCOMPARE(fileMode, QFileDialog::AnyFile);
    QCOMPARE(filters, QStringList{"Config Files (*.Qcf)"});
    // With a default suffix Qt would turn "settings" into "settings.Qcf" and write to another file
    // than the one named.
    QVERIFY(suffix.isEmpty());
    QVERIFY(nonNative);
    QVERIFY(!readOnly);
    if (save)
        QVERIFY(noOverwriteQuestion);

    if (save && accept) {
        QCOMPARE(readAll(path), factoryLine);
        // The line went to the name exactly as typed.
        QVERIFY(!QFile::exists(path + ".Qcf"));
    } else if (save) {
        QVERIFY(!QFile::exists(path));
    } else if (name == QLatin1String("saved.Qcf")) {
        // 21 and Option2 come from the changed fields 6 and 12; the other bars equal the defaults,
        // which the file repeats.
        QCOMPARE(f->bars(), (QList<int>{21, 5, 90, 264, 172}));
        QCOMPARE(s.priorityOptionNumber(), 2);
    } else {
        QCOMPARE(f->bars(), kFactory);
        QCOMPARE(s.priorityOptionNumber(), 1);
    }
}

// --- texts and look --------------------------------------------------------------------------

// Every caption in Chinese by default and in English through the program's
// own translation; nothing Chinese is left in English.
void TestParameterScreen::captions()
{
    ParameterScreen &s = f->screen;
    for (const Caption &c : kCaptions) {
        QWidget *w = s.findChild<QWidget *>(QString::fromLatin1(c.control));
        QVERIFY2(w, c.control);
        // The screen from init() was built without a translation, so these are the source texts
        // themselves.
        QCOMPARE(captionOf(w), QString::fromUtf8(c.chinese));
    }
    QCOMPARE(s.acCombo()->itemText(0), QString::fromUtf8("单相2线"));
    QCOMPARE(s.acCombo()->itemText(1), QString::fromUtf8("3相4线"));
    QCOMPARE(ParameterScreen::writeCompletedText(), QString::fromUtf8("写入已完成 "));

    // Made before the second screen, so that its texts are already translated when they are first
    // set.
    const EnglishTexts englishTexts;
    ParameterScreen english;
    // The list has to be filled before retranslate(), as its two entries are checked below as
    // well.
    english.fillAcCombo();
    english.retranslate();

    for (const Caption &c : kCaptions)
        QCOMPARE(captionOf(english.findChild<QWidget *>(QString::fromLatin1(c.control))),
                 QString::fromUtf8(c.english));
    QCOMPARE(english.acCombo()->itemText(0), QStringLiteral("Single phase,2 wire"));
    QCOMPARE(english.acCombo()->itemText(1), QStringLiteral("3 phase,4 wire"));
    // A plain number, the same in both languages.
    QCOMPARE(english.findChild<QLabel *>("Label29_Value")->text(), QStringLiteral("9600"));
    // Walks all child widgets, so a new label without an English text is found even if nobody adds
    // it to kCaptions.
    for (QWidget *w : english.findChildren<QWidget *>())
        QVERIFY2(!hasChinese(captionOf(w)), qPrintable(w->objectName()));
}

// In both languages every caption fits its control and every control lies
// inside its container; the grabs are kept beside the test for a look.
void TestParameterScreen::layoutFits_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void TestParameterScreen::layoutFits()
{
    QFETCH(bool, english);
    // Filled only for the English row and before the screen is built. It is declared ahead of the
    // fixture and so outlives it.
    std::optional<EnglishTexts> englishTexts;
    if (english)
        englishTexts.emplace();
    // A separate fixture, since the one from init() already has its Chinese texts.
    Fixture fx;
    ParameterScreen &s = fx.screen;
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QVERIFY(s.width() <= 600 && s.height() <= 350);

    for (QWidget *w : s.findChildren<QWidget *>()) {
        // Leaves out separate windows and the inner widgets that Qt names with "qt_", whose
        // geometry is Qt's own business.
        if (w->isWindow() || !w->parentWidget() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        // geometry() is given in the parent's coordinates, and so is the parent's rect(), so the
        // two can be compared directly.
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(name + " sticks out"));
        const QFontMetrics fm(w->font());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Measures the text in the label's own font against the area inside its margins,
            // because QLabel would simply cut off what is too long.
            QVERIFY2(fm.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(name + " is too narrow for " + label->text()));
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            // The size hint already includes the button's border and padding, so no allowance is
            // added here.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(name));
        } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
            QVERIFY2(fm.horizontalAdvance(frame->title()) + 16 <= frame->width(), qPrintable(name));
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // Checks each entry and not just the current one, since a longer one may be chosen
            // later.
            for (int i = 0; i < combo->count(); ++i)
                QVERIFY2(fm.horizontalAdvance(combo->itemText(i)) + 28 <= combo->width(), qPrintable(name));
        }
    }

    // No caption runs into a neighbour.
    for (QWidget *container : s.findChildren<QWidget *>()) {
        // Holds the siblings seen so far, so each pair is compared once and no widget with itself.
        QList<QPair<QString, QRect>> areas;
        // Direct children only: their rectangles share one coordinate system, while those of
        // deeper levels would have to be mapped first.
        for (QWidget *w : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w->isHidden() || w->objectName().isEmpty())
                continue;
            QRect area = w->geometry();
            if (auto *label = qobject_cast<QLabel *>(w)) {
                const QSize text(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->height());
                // A label is often wider than its text, and its empty part may overlap a neighbour
                // without harm. The area is narrowed to the text at its alignment: 40 pixels of
                // right-aligned text in a label 100 wide count as the right 40.
                area = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), text, label->geometry());
            }
            for (const auto &[other, otherArea] : areas)
                QVERIFY2(!area.intersects(otherArea), qPrintable(w->objectName() + " runs into " + other));
            areas.append({w->objectName(), area});
        }
    }

    // Show the write's progress too, so that the picture has it.
    s.progressBar1()->setValue(60);
    // Shown only after the overlap check, which skips hidden widgets and would otherwise include
    // the progress bar and its label.
    s.progressBar1()->show();
    s.writeLabel()->setText(ParameterScreen::writeCompletedText() + QStringLiteral("60%"));
    s.writeLabel()->show();
    s.comCombo()->addItem(QStringLiteral("COM1"));
    // A picture to look at, when asked for.
    const QString dir = qEnvironmentVariable("KSW_SCREENSHOT_DIR");
    // Without the environment variable nothing is written. The language is part of the file name,
    // so the two rows do not overwrite each other.
    if (!dir.isEmpty())
        s.grab().save(QDir(dir).filePath(QStringLiteral("parameter_screen_%1.png").arg(english ? "en" : "zh")));
}

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code for the class, since a class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestParameterScreen)
#include "tst_parameterscreen.moc"
