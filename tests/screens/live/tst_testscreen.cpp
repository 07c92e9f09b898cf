// SPDX-License-Identifier: MIT
#include "englishtexts.h"
#include "lamp.h"
#include "livescreen.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

// Layout of the test screen, its painted lamps and lines, its captions in
// both languages and the status-lamp rule.
class TestLiveScreen : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init() before and cleanup() after each test function, and for a data-driven
    // test around each row. So each row gets a fresh screen, and nothing that one row sets can
    // reach the next.
    void init();
    void cleanup();

    void rectangleLampsCoverThemselves();
    // A slot named like a test with _data added is not a test itself. QtTest runs it once before
    // the test to fill the table, then runs the test once for each row, and QFETCH picks the
    // columns by name and type.
    void showStatusLamps_data();
    void showStatusLamps();
    void startUpState();
    void controlsCarryTheirNames_data();
    void controlsCarryTheirNames();
    void accessorsReturnNamedControls();
    void geometryFollowsTwips_data();
    void geometryFollowsTwips();
    void mimicLines_data();
    void mimicLines();
    void serviceLockControlsInOrder();
    void captions_data();
    void captions();
    void captionsFitInBothLanguages();
    void clockFieldsSizeToText();
    void paintedColours();
    void readableOnEveryPalette_data();
    void readableOnEveryPalette();

private:
    // The main window's client area holds the screen at 120, 0 twips.
    std::unique_ptr<QWidget> m_host;
    // Not owned here: the screen is a child of m_host and is deleted with it.
    LiveScreen *m_screen = nullptr;

    // Looks a control up by object name and type. The result is null when the name is missing or
    // belongs to another type, so check it before use where a clear message matters.
    template <typename T = QWidget> T *find(const QString &name) const
    {
        T *w = m_screen->findChild<T *>(name);
        // findChild() searches only below the screen, never the screen itself. This step lets the
        // tables name the screen's own frame, Graph_Test1_Frame, like any other control; the cast
        // still gives null if the asked type does not fit.
        if (!w && m_screen->objectName() == name)
            w = qobject_cast<T *>(m_screen);
        return w;
    }
    void saveShot(const QString &file) const;
};

namespace {

constexpr int px(int twips)
{
    return (twips * 2 + 15) / 30;
}

const QColor G{0, 255, 0};     // green
const QColor R{255, 0, 0};     // red
const QColor W{255, 255, 255}; // white
// One step away from the start grey S on purpose of the comparison: the tests compare colours
// exactly, so a lamp that a status turned off (127) can be told from one that no status has
// reached yet (128). Do not merge the two.
const QColor D{127, 127, 127}; // dark grey
const QColor S{128, 128, 128}; // start grey

// The thirteen status lamps in the order of the status-lamp rule.
const QStringList kStatusLamps{"Shape5",  "Shape6",  "Shape7", "Shape8",  "Shape13", "Shape14", "Shape2",
                               "Shape20", "Shape21", "Shape3", "Load1_0", "Load2_1", "Shape19"};

} // namespace

// Builds the screen inside a host of 945 by 507 pixels. The screen is created before the host is
// shown, because a child added to a window that is already visible stays hidden until it is shown
// itself.
void TestLiveScreen::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(px(14175), px(7605));
    m_screen = new LiveScreen(m_host.get());
    m_host->show();
}

void TestLiveScreen::cleanup()
{
    // Deletes the screen together with its host, so the plain pointer has to be cleared
    // afterwards; it would dangle until the next init().
    m_host.reset();
    m_screen = nullptr;
}

// Writes a picture only when KSW_SCREENSHOT_DIR is set, and does nothing otherwise. The folder
// must exist already, since saving does not create it. A failed save marks the test as failed, but
// QVERIFY returns only from this helper, so the calling test runs on.
void TestLiveScreen::saveShot(const QString &file) const
{
    const QString dir = qEnvironmentVariable("KSW_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(m_screen->grab().save(QDir(dir).filePath(file)));
}

// Each row gives the seven status fields and the thirteen colours they must lead to, in the order
// of kStatusLamps. A colour list that is shorter or in another order breaks the lookup by index in
// showStatusLamps().
void TestLiveScreen::showStatusLamps_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("manualMode");
    QTest::addColumn<int>("source1");
    QTest::addColumn<int>("source2");
    QTest::addColumn<int>("switch1");
    QTest::addColumn<int>("switch2");
    QTest::addColumn<int>("generator");
    // Shape5, Shape6, Shape7, Shape8, Shape13, Shape14, Shape2, Shape20, Shape21, Shape3, Load1(0), Load2(1), Shape19
    QTest::addColumn<QList<QColor>>("expected");

    // clang-format off
    QTest::newRow("all zero") << 0 << 0 << 0 << 0 << 0 << 0 << 0
                              << QList<QColor>{W, W, G, W, W, R, D, W, R, D, G, G, W};
    QTest::newRow("priority 3, source I main")
        << 3 << 0 << 1 << 1 << 0 << 1 << 0 << QList<QColor>{G, W, G, W, W, W, G, W, W, G, G, D, W};
    QTest::newRow("priority 2, source II main")
        << 2 << 0 << 1 << 1 << 1 << 0 << 0 << QList<QColor>{W, G, G, W, W, W, G, W, W, G, D, G, W};
    // Priority 1 lights neither Shape5 nor Shape6: just 3 and 2 have a lamp of their own here.
    // Both switches at 0 light both load lamps.
    QTest::newRow("priority 1, no main") << 1 << 0 << 1 << 1 << 0 << 0 << 0
                                         << QList<QColor>{W, W, G, W, W, W, G, W, W, G, G, G, W};
    QTest::newRow("manual mode 1") << 3 << 1 << 1 << 1 << 0 << 0 << 0
                                   << QList<QColor>{G, W, W, G, W, W, G, W, W, G, G, G, W};
    QTest::newRow("manual mode 255 counts as manual")
        << 3 << 255 << 1 << 1 << 0 << 0 << 0 << QList<QColor>{G, W, W, G, W, W, G, W, W, G, G, G, W};
    QTest::newRow("source I under-voltage") << 3 << 0 << 0 << 1 << 0 << 0 << 0
                                            << QList<QColor>{G, W, G, W, W, R, D, W, W, G, G, G, W};
    // State 2 turns Shape13 red and Shape2 dark grey, while state 0 in the row before turns
    // Shape14 red instead. The two alarm lamps of one source are never red together in this table.
    QTest::newRow("source I over-voltage") << 3 << 0 << 2 << 1 << 0 << 0 << 0
                                           << QList<QColor>{G, W, G, W, R, W, D, W, W, G, G, G, W};
    QTest::newRow("source I state 3: all three off")
        << 3 << 0 << 3 << 1 << 0 << 0 << 0 << QList<QColor>{G, W, G, W, W, W, D, W, W, G, G, G, W};
    QTest::newRow("source II under-voltage") << 3 << 0 << 1 << 0 << 0 << 0 << 0
                                             << QList<QColor>{G, W, G, W, W, W, G, W, R, D, G, G, W};
    QTest::newRow("source II over-voltage") << 3 << 0 << 1 << 2 << 0 << 0 << 0
                                            << QList<QColor>{G, W, G, W, W, W, G, R, W, D, G, G, W};
    QTest::newRow("source II state 3: all three off")
        << 3 << 0 << 1 << 3 << 0 << 0 << 0 << QList<QColor>{G, W, G, W, W, W, G, W, W, D, G, G, W};
    QTest::newRow("both switches open (255)") << 3 << 0 << 1 << 1 << 255 << 255 << 0
                                              << QList<QColor>{G, W, G, W, W, W, G, W, W, G, D, D, W};
    QTest::newRow("generator start 1") << 3 << 0 << 1 << 1 << 0 << 0 << 1
                                       << QList<QColor>{G, W, G, W, W, W, G, W, W, G, G, G, G};
    QTest::newRow("generator start 2 counts as not started")
        << 3 << 0 << 1 << 1 << 0 << 0 << 2 << QList<QColor>{G, W, G, W, W, W, G, W, W, G, G, G, W};
    // The upper end of each byte. 255 is no known priority, source state or generator start, so
    // those lamps are off, yet it still counts as manual mode (Shape8 green) and as a switch that
    // is not closed (both load lamps dark grey).
    QTest::newRow("every field 255") << 255 << 255 << 255 << 255 << 255 << 255 << 255
                                     << QList<QColor>{W, W, W, G, W, W, D, W, W, D, D, D, W};
    // clang-format on
}

void TestLiveScreen::showStatusLamps()
{
    QFETCH(int, priority);
    QFETCH(int, manualMode);
    QFETCH(int, source1);
    QFETCH(int, source2);
    QFETCH(int, switch1);
    QFETCH(int, switch2);
    QFETCH(int, generator);
    QFETCH(QList<QColor>, expected);

    // The table holds plain ints while the block holds bytes, so the values in the rows have to
    // stay within 0 to 255 or the casts below would change them.
    datamap::StatusBlock status;
    status.Priority = quint8(priority);
    status.ManualMode = quint8(manualMode);
    status.Source1State = quint8(source1);
    status.Source2State = quint8(source2);
    status.Switch1State = quint8(switch1);
    status.Switch2State = quint8(switch2);
    status.GeneratorStart = quint8(generator);

    // Every lamp is set on every call, whatever it showed before: first from
    // a block that lights the opposite of most lamps, then from the row.
    datamap::StatusBlock other;
    // With the "all zero" row, this block first turns Shape5, Shape8 and Shape19 green and Shape13
    // red, and all four must be white after the second call. A rule that only switched lamps on,
    // and never off, would fail there.
    other.Priority = 3;
    other.ManualMode = 1;
    other.Source1State = 2;
    other.Source2State = 1;
    other.Switch1State = 7;
    other.Switch2State = 0;
    other.GeneratorStart = 1;
    m_screen->ShowStatusLamps(other);
    m_screen->ShowStatusLamps(status);

    for (int i = 0; i < kStatusLamps.size(); ++i) {
        Lamp *lamp = find<Lamp>(kStatusLamps.at(i));
        QVERIFY2(lamp, qPrintable(kStatusLamps.at(i)));
        // Compared with QVERIFY2 rather than QCOMPARE so that the message names the lamp; from
        // inside the loop a bare colour mismatch would not tell which of the thirteen is wrong.
        QVERIFY2(lamp->color() == expected.at(i),
                 qPrintable(QStringLiteral("%1 is %2, expected %3")
                                .arg(kStatusLamps.at(i), lamp->color().name(), expected.at(i).name())));
    }
    // The status never touches the mimic's lines or the line lamps.
    for (MimicLine *line : find<QWidget>("ATS_Picture_1")->findChildren<MimicLine *>())
        QCOMPARE(line->color(), R);
    QCOMPARE(m_screen->TXD_Lamp()->color(), W);
    QCOMPARE(m_screen->RXD_Lamp()->color(), W);
}

// Checks the screen as the constructor leaves it, before any status, clock or translation call.
// The tests that change the screen rely on this state as their starting point.
void TestLiveScreen::startUpState()
{
    for (const char *name : {"Shape2", "Shape3", "Load1_0", "Load2_1", "Shape5", "Shape6", "Shape7", "Shape8"}) {
        Lamp *lamp = find<Lamp>(name);
        QVERIFY2(lamp, name);
        // The round lamps start in S, a grey that ShowStatusLamps() is not expected to give any
        // lamp, so a lamp still showing it has had no status yet. The rectangle lamps below start
        // white, the same as their off colour.
        QCOMPARE(lamp->color(), S);
        QCOMPARE(lamp->shape(), Lamp::Shape::Circle);
        QCOMPARE(lamp->borderWidth(), 2);
    }
    for (const char *name : {"Shape13", "Shape14", "Shape20", "Shape21", "Shape19", "TXD_Lamp", "RXD_Lamp"}) {
        Lamp *lamp = find<Lamp>(name);
        QVERIFY2(lamp, name);
        QCOMPARE(lamp->color(), W);
        QCOMPARE(lamp->shape(), Lamp::Shape::Rectangle);
    }

    const QList<MimicLine *> mimic = find<QWidget>("ATS_Picture_1")->findChildren<MimicLine *>();
    // A mimic line that is added or removed has to be changed in three places: this count, the
    // names in controlsCarryTheirNames_data() and the ends in mimicLines_data(), which has one row
    // for each of the 17.
    QCOMPARE(mimic.size(), 17);
    for (MimicLine *line : mimic)
        QCOMPARE(line->color(), R);
    const QList<MimicLine *> grid = find<QWidget>("Frame5")->findChildren<MimicLine *>();
    QCOMPARE(grid.size(), 9);
    for (MimicLine *line : grid) {
        QCOMPARE(line->color(), QColor(128, 128, 255));
        QCOMPARE(line->lineWidth(), 2);
    }
    for (const char *name : {"Line33", "Line34", "Line32", "Line3", "Line35"})
        QCOMPARE(find<MimicLine>(name)->color(), QColor(0, 0, 255));

    // The plates are in the window-background colour, the colour of text
    // areas (Base), not the form colour (Window) that Label10 keeps.
    const QColor window = QApplication::palette().color(QPalette::Window);
    const QColor base = QApplication::palette().color(QPalette::Base);
    // Guards the plate checks that follow. If both roles had the same colour, a plate painted in
    // the form colour would pass as well, and the checks would prove nothing.
    QVERIFY2(base != window, "the palette does not tell the two roles apart");
    for (const char *name : {"Shape10", "Shape11", "Shape9", "Shape12"})
        QCOMPARE(find<Plate>(name)->color(), base);
    QCOMPARE(find<QWidget>("ATS_Picture_1")->palette().color(QPalette::Window), QColor(128, 128, 255));
    // Captions stand transparent on the mimic; Label10 alone is opaque, in the window colour, within its plate.
    for (const char *name :
         {"Label23", "Label2_0", "Status_Label_0", "Status_Label_1", "ATS_Left_Label", "Label8", "Label9"})
        QVERIFY2(!find<QLabel>(name)->autoFillBackground(), name);
    QLabel *label10 = find<QLabel>("Label10");
    QVERIFY(label10->autoFillBackground());
    QCOMPARE(label10->palette().color(QPalette::Window), window);
    QVERIFY(find<QWidget>("Shape12")->geometry().contains(label10->geometry()));

    // clang-format off
    const struct
    {
        const char *name;
        QColor colour;
    } values[] = {{"Ut1_Label_1", G},
                  {"Ut2_Label_1", G},
                  {"Us1_Label_0", QColor(255, 255, 0)},
                  {"Us1_Label_1", G},
                  {"Us1_Label_2", R},
                  {"Us2_Label_0", QColor(255, 255, 0)},
                  {"Us2_Label_1", G},
                  {"Us2_Label_2", R}};
    // clang-format on
    for (const auto &v : values) {
        // A label draws its text in WindowText, and its Window colour is painted only with
        // autoFillBackground on. That is why the black background needs both checks: the palette
        // alone would leave the digits on whatever lies behind them.
        QLabel *l = find<QLabel>(v.name);
        QVERIFY2(l, v.name);
        QCOMPARE(l->text(), QStringLiteral("0"));
        QCOMPARE(l->palette().color(QPalette::WindowText), v.colour);
        QCOMPARE(l->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(l->autoFillBackground());
        QCOMPARE(l->alignment(), Qt::AlignCenter);
    }

    const QColor orange(255, 128, 0);
    for (int i = 0; i < 6; ++i) {
        QLineEdit *box = m_screen->correctionBox(i);
        QCOMPARE(box->maxLength(), 3);
        QVERIFY(!box->isReadOnly());
        QCOMPARE(box->alignment(), Qt::AlignCenter);
        // The box is enabled here, so the plain lookup gives the colour of the live state. The
        // colour of a locked box has to be asked for by naming the Disabled group.
        QCOMPARE(box->palette().color(QPalette::Text), orange);
        // Locked boxes grey their digits like every disabled control.
        QVERIFY(box->palette().color(QPalette::Disabled, QPalette::Text) != orange);
        // Text set by the program is cut to maxLength as well, not just typed text: the four
        // digits of 2305 become 230.
        box->setText(QStringLiteral("2305"));
        QCOMPARE(box->text(), QStringLiteral("230"));
    }
    for (QLineEdit *box : {m_screen->Normal1_Delay(), m_screen->Normal2_Delay(), m_screen->Start_Delay()}) {
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->alignment(), Qt::AlignCenter);
        QCOMPARE(box->palette().color(QPalette::Text), orange);
    }

    QCOMPARE(m_screen->Label68()->text(), QStringLiteral("1.0"));
    // Fixed start texts of the date and time fields; they stand until showDateTime() replaces
    // them.
    QCOMPARE(find<QLabel>("Hint_Label_3")->text(), QStringLiteral("2002-09-11"));
    QCOMPARE(find<QLabel>("Hint_Label_4")->text(), QStringLiteral("09:15"));
    QLabel *address = find<QLabel>("Test_Addr_Label");
    QCOMPARE(address->text(), QStringLiteral("1"));
    QCOMPARE(address->toolTip(), QStringLiteral("当前地址"));
    QCOMPARE(address->palette().color(QPalette::WindowText), R);

    QCOMPARE(m_screen->ProgressBar2()->minimum(), 0);
    QCOMPARE(m_screen->ProgressBar2()->maximum(), 100);
    // isHidden() asks whether the bar itself was hidden. Testing for not being visible would also
    // pass if merely a parent were not shown.
    QVERIFY(m_screen->ProgressBar2()->isHidden());

    // Frame captions in their colours; the captions inside keep the system's.
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    QCOMPARE(find<QGroupBox>("Frame2")->palette().color(QPalette::WindowText), R);
    QCOMPARE(find<QGroupBox>("Frame3")->palette().color(QPalette::WindowText), R);
    QCOMPARE(find<QGroupBox>("Frame5")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(find<QGroupBox>("Frame6")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(find<QGroupBox>("Frame12")->palette().color(QPalette::WindowText), text);
    for (const char *name :
         {"Label11", "Label12", "Label18", "Label19", "Label7", "Select_Label_0", "Label6_8", "Label6_1", "Label6_3"})
        QCOMPARE(find<QLabel>(name)->palette().color(QPalette::WindowText), text);

    // Everything is live until the main window applies the service lock.
    for (QWidget *w : m_screen->serviceLockControls())
        QVERIFY(w->isEnabled());
}

void TestLiveScreen::controlsCarryTheirNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    // Gives each name its own row, tagged with that name, so a missing control is reported by
    // itself and the others are still checked.
    const auto rows = [](const char *className, const QStringList &names) {
        for (const QString &n : names)
            QTest::newRow(qPrintable(n)) << n << QString::fromLatin1(className);
    };
    // The one row that is the screen itself; find() reaches it through its second step.
    rows("LiveScreen", {"Graph_Test1_Frame"});
    rows("QFrame", {"ATS_Picture_1"});
    rows("Lamp", kStatusLamps + QStringList{"TXD_Lamp", "RXD_Lamp"});
    rows("Plate", {"Shape10", "Shape11", "Shape9", "Shape12"});
    rows("MimicLine",
         {"Load_Line3", "Line19", "Left_Line1", "Load_Line5", "Right_Line2", "Right_Line1", "Line21", "Line22",
          "Line23",     "Line24", "Line25",     "Line26",     "Line27",      "Line28",      "Line29", "Line30",
          "Line31",     "Line1",  "Line15",     "Line2",      "Line13",      "Line14",      "Line18", "Line20",
          "Line16",     "Line17", "Line33",     "Line34",     "Line32",      "Line3",       "Line35"});
    rows("QGroupBox", {"Frame5", "Frame12", "Frame2", "Frame3", "Frame6", "Frame8", "Frame1"});
    rows("QPushButton",
         {"Shut_Button_0", "Shut_Button_1", "auto_manu_0", "auto_manu_1", "write_correct_1A", "write_correct_1B",
          "write_correct_1C", "write_correct_2A", "write_correct_2B", "write_correct_2C", "write_correct"});
    rows("QLineEdit", {"Normal1_Delay", "Normal2_Delay", "Start_Delay", "volt1a_corr", "volt1b_corr", "volt1c_corr",
                       "volt2a_corr", "volt2b_corr", "volt2c_corr"});
    rows("QProgressBar", {"ProgressBar2"});
    rows("QLabel",
         {"Label23",      "Label2_0",     "Status_Label_0", "Status_Label_1", "ATS_Left_Label", "Label8",
          "Label9",       "Label10",      "Select_Label_0", "Select_Label_1", "Label6_8",       "Label6_0",
          "Label6_1",     "Label6_9",     "Label6_3",       "Label6_13",      "Label6_5",       "Label6_6",
          "Label6_7",     "Label6_15",    "Label6_16",      "Label6_17",      "Ut1_Label_1",    "Ut2_Label_1",
          "Us1_Label_0",  "Us1_Label_1",  "Us1_Label_2",    "Us2_Label_0",    "Us2_Label_1",    "Us2_Label_2",
          "Label55",      "Label56",      "Label57",        "Label58",        "Label59",        "Label60",
          "Label11",      "Label12",      "Label18",        "Label19",        "Label7",         "Label42",
          "Label46",      "Label47",      "Label49",        "Label50",        "Label54",        "Label4",
          "Label13",      "Label14",      "Label15",        "Label16",        "Label66",        "Hint_Label_5",
          "Hint_Label_2", "Hint_Label_7", "Hint_Label_8",   "Hint_Label_1",   "Label2_1",       "Test_Addr_Label",
          "Hint_Label_0", "Label5_0",     "Label5_1",       "Hint_Label_3",   "Hint_Label_4",   "Label67",
          "Label68"});
}

void TestLiveScreen::controlsCarryTheirNames()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    // Searched as a plain QWidget, so that a control of the wrong class is still found and fails
    // at the class check with both class names, instead of being reported as missing.
    QWidget *w = find(name);
    QVERIFY2(w, qPrintable(name + " missing"));
    // This is the exact class, not a base class: a subclass with its own Q_OBJECT reports its own
    // name and would not match.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    // The names must be unique, because findChild() returns a single match and a second control of
    // the same name could be tested in its place. The screen is left out since findChildren() does
    // not count the object it is called on.
    if (w != m_screen)
        QCOMPARE(m_screen->findChildren<QObject *>(name).size(), 1);
}

// The accessors take an index, and other code reaches the controls through that index alone. This
// test ties every index to a name, so swapped labels, boxes or buttons show up even though each of
// them exists.
void TestLiveScreen::accessorsReturnNamedControls()
{
    // In the order of the measurement fields: 0 and 1 are the Ut labels, 2 to 4 the Us1 labels and
    // 5 to 7 the Us2 labels. A new field needs an entry here too, as at() does not allow an index
    // past the end.
    const QStringList voltages{"Ut1_Label_1", "Ut2_Label_1", "Us1_Label_0", "Us1_Label_1",
                               "Us1_Label_2", "Us2_Label_0", "Us2_Label_1", "Us2_Label_2"};
    for (int f = 0; f < datamap::MeasurementBlock::FieldCount; ++f)
        QCOMPARE(m_screen->voltageLabel(f)->objectName(), voltages.at(f));
    QCOMPARE(m_screen->Ut1_Label(1)->objectName(), QStringLiteral("Ut1_Label_1"));
    QCOMPARE(m_screen->Ut2_Label(1)->objectName(), QStringLiteral("Ut2_Label_1"));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_screen->Us1_Label(i)->objectName(), QStringLiteral("Us1_Label_%1").arg(i));
        QCOMPARE(m_screen->Us2_Label(i)->objectName(), QStringLiteral("Us2_Label_%1").arg(i));
    }

    // Boxes and buttons share one index: field 3 is the box volt2a_corr and the button
    // write_correct_2A. If only one of the lists were reordered, a button would no longer belong
    // to the box beside it.
    const QStringList boxes{"volt1a_corr", "volt1b_corr", "volt1c_corr", "volt2a_corr", "volt2b_corr", "volt2c_corr"};
    const QStringList buttons{"write_correct_1A", "write_correct_1B", "write_correct_1C",
                              "write_correct_2A", "write_correct_2B", "write_correct_2C"};
    for (int f = 0; f < datamap::CorrectionBlock::FieldCount; ++f) {
        QCOMPARE(m_screen->correctionBox(f)->objectName(), boxes.at(f));
        QCOMPARE(m_screen->correctionButton(f)->objectName(), buttons.at(f));
    }

    QStringList lamps;
    for (Lamp *l : m_screen->statusLamps())
        lamps << l->objectName();
    // The order matters, not just the set, because showStatusLamps_data() lists its colours by
    // position.
    QCOMPARE(lamps, kStatusLamps);
    QCOMPARE(m_screen->Shape7()->objectName(), QStringLiteral("Shape7"));
    QCOMPARE(m_screen->Shape8()->objectName(), QStringLiteral("Shape8"));
    QCOMPARE(m_screen->Shut_Button(1)->objectName(), QStringLiteral("Shut_Button_1"));
    QCOMPARE(m_screen->auto_manu(0)->objectName(), QStringLiteral("auto_manu_0"));
    QCOMPARE(m_screen->Status_Label(1)->objectName(), QStringLiteral("Status_Label_1"));
    QCOMPARE(m_screen->Start_Delay()->objectName(), QStringLiteral("Start_Delay"));
    QCOMPARE(m_screen->TXD_Lamp()->objectName(), QStringLiteral("TXD_Lamp"));
    QCOMPARE(m_screen->Frame1()->objectName(), QStringLiteral("Frame1"));
}

void TestLiveScreen::geometryFollowsTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    // QRect serves only as a carrier for x, y, width and height in twips, relative to the
    // container; the test converts the four numbers to pixels.
    QTest::addColumn<QRect>("twips");

    const auto row = [](const char *name, const char *container, int x, int y, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container) << QRect(x, y, w, h);
    };
    // The container is left empty for the screen itself, whose parent is the host window and has
    // no name to compare.
    row("Graph_Test1_Frame", "", 120, 0, 13560, 7005);
    row("ATS_Picture_1", "Graph_Test1_Frame", 0, 240, 6120, 3285);
    row("Frame5", "Graph_Test1_Frame", 0, 3600, 6150, 2550);
    row("Frame12", "Graph_Test1_Frame", 6360, 480, 2775, 1455);
    row("Frame2", "Graph_Test1_Frame", 6480, 2400, 2655, 1095);
    row("Frame6", "Graph_Test1_Frame", 6480, 5280, 2655, 615);
    row("Frame8", "Graph_Test1_Frame", 9360, 480, 3735, 1815);
    row("Frame1", "Graph_Test1_Frame", 9360, 2760, 3735, 1815);
    row("ProgressBar2", "Graph_Test1_Frame", 9720, 4800, 2895, 285);
    row("write_correct", "Graph_Test1_Frame", 10200, 5280, 1815, 495);
    row("Shape2", "ATS_Picture_1", 600, 360, 255, 255);
    row("Load2_1", "ATS_Picture_1", 2760, 1920, 255, 255);
    row("Shape8", "ATS_Picture_1", 4200, 1800, 255, 255);
    row("Shape11", "ATS_Picture_1", 4680, 820, 975, 300);
    row("Shut_Button_0", "ATS_Picture_1", 360, 2760, 855, 375);
    row("auto_manu_1", "ATS_Picture_1", 4920, 2760, 855, 375);
    row("Select_Label_1", "Frame5", 4080, 240, 1215, 330);
    row("Ut2_Label_1", "Frame5", 4320, 960, 600, 420);
    row("Us1_Label_2", "Frame5", 2760, 1800, 585, 420);
    row("Us2_Label_1", "Frame5", 4335, 1800, 600, 420);
    row("Normal2_Delay", "Frame12", 1680, 720, 615, 270);
    row("Start_Delay", "Frame12", 1680, 1080, 615, 270);
    row("Shape14", "Frame2", 1680, 640, 495, 200);
    row("Shape20", "Frame3", 1680, 280, 495, 200);
    row("Shape19", "Frame6", 1680, 280, 495, 200);
    row("Hint_Label_5", "Graph_Test1_Frame", 480, 6255, 4740, 420);
    row("Hint_Label_8", "Graph_Test1_Frame", 9240, 6240, 1320, 420);
    row("Hint_Label_1", "Graph_Test1_Frame", 10800, 6240, 2400, 420);
    row("TXD_Lamp", "Graph_Test1_Frame", 6120, 6390, 225, 195);
    row("RXD_Lamp", "Graph_Test1_Frame", 7320, 6390, 225, 195);
    row("Label67", "Graph_Test1_Frame", 10920, 6360, 1335, 255);
    row("Label68", "Graph_Test1_Frame", 12360, 6360, 735, 255);
}

void TestLiveScreen::geometryFollowsTwips()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QWidget *w = find(name);
    QVERIFY(w);
    if (!container.isEmpty())
        QCOMPARE(w->parentWidget()->objectName(), container);
    // Position and size are rounded each on their own, not the right and bottom edges. Shape11 at
    // 4680, 820 with 975 by 300 twips must lie at 312, 55 with 65 by 20 pixels.
    QCOMPARE(w->geometry(), QRect(px(twips.x()), px(twips.y()), px(twips.width()), px(twips.height())));
}

void TestLiveScreen::mimicLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QLine>("twips");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("style");

    // The style is kept as an int column and compared as an int. It is solid unless a row says
    // otherwise, which only Line30 does.
    const auto row = [](const char *name, int x1, int y1, int x2, int y2, int width,
                        Qt::PenStyle style = Qt::SolidLine) {
        QTest::newRow(name) << QString::fromLatin1(name) << QLine(x1, y1, x2, y2) << width << int(style);
    };
    row("Load_Line3", 720, 1080, 720, 720, 5);
    row("Line19", 720, 1440, 480, 1080, 5);
    row("Left_Line1", 720, 1440, 720, 1800, 5);
    row("Load_Line5", 2880, 1080, 2880, 720, 5);
    row("Right_Line2", 3120, 1080, 2880, 1440, 5);
    row("Right_Line1", 2880, 1440, 2880, 1800, 5);
    row("Line21", 690, 1320, 960, 1320, 5);
    row("Line22", 1200, 1320, 1470, 1320, 5);
    row("Line23", 2130, 1320, 2400, 1320, 5);
    row("Line24", 2640, 1320, 2910, 1320, 5);
    row("Line25", 1920, 1440, 1680, 1440, 5);
    row("Line26", 1680, 1440, 1800, 1200, 5);
    row("Line27", 1920, 1440, 1800, 1200, 5);
    row("Line28", 1800, 1440, 1800, 1320, 5);
    row("Line29", 1680, 1440, 1800, 1320, 3);
    row("Line30", 1920, 1440, 1800, 1320, 5, Qt::DashLine);
    // Has the same two ends as Line28 and differs in width alone, so the lines have to be told
    // apart by name and not by place.
    row("Line31", 1800, 1440, 1800, 1320, 6);
}

void TestLiveScreen::mimicLines()
{
    QFETCH(QString, name);
    QFETCH(QLine, twips);
    QFETCH(int, width);
    QFETCH(int, style);
    MimicLine *line = find<MimicLine>(name);
    QVERIFY(line);
    QCOMPARE(line->parentWidget()->objectName(), QStringLiteral("ATS_Picture_1"));
    // The ends are in the coordinates of the picture, not of the line's own widget, which is why
    // they can be compared with geometry() below. Load_Line3 runs from 48, 72 up to 48, 48.
    QCOMPARE(line->from(), QPoint(px(twips.x1()), px(twips.y1())));
    QCOMPARE(line->to(), QPoint(px(twips.x2()), px(twips.y2())));
    QCOMPARE(line->lineWidth(), width);
    QCOMPARE(int(line->dashStyle()), style);
    QCOMPARE(line->color(), R);
    // The widget covers both ends, so the whole line gets painted.
    QVERIFY(line->geometry().contains(line->from()));
    QVERIFY(line->geometry().contains(line->to()));
    // The widget of a slanting line covers a whole rectangle. Being transparent for the mouse, it
    // lets clicks in that rectangle go to whatever lies there.
    QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The list is compared as a whole, so a control that is missing, added or moved fails. Every
// widget in it is one that the service lock switches, so a new correction control belongs both
// there and here.
void TestLiveScreen::serviceLockControlsInOrder()
{
    QStringList names;
    for (QWidget *w : m_screen->serviceLockControls())
        names << w->objectName();
    const QStringList expected{"Frame8",           "Frame1",           "write_correct",    "write_correct_1A",
                               "write_correct_1B", "write_correct_1C", "write_correct_2A", "write_correct_2B",
                               "write_correct_2C", "Label42",          "Label46",          "Label47",
                               "Label49",          "Label50",          "Label54",          "volt1a_corr",
                               "volt1b_corr",      "volt1c_corr",      "volt2a_corr",      "volt2b_corr",
                               "volt2c_corr",      "Label4",           "Label13",          "Label14",
                               "Label15",          "Label16",          "Label66"};
    QCOMPARE(names, expected);
    for (const char *unit : {"Label4", "Label13", "Label14", "Label15", "Label16", "Label66"})
        QCOMPARE(find<QLabel>(unit)->text(), QStringLiteral("V"));
}

void TestLiveScreen::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    // The texts are read as UTF-8, since the Chinese captions do not fit Latin-1; the names are
    // plain ASCII.
    const auto row = [](const char *name, const char *chinese, const char *english) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(chinese) << QString::fromUtf8(english);
    };
    row("Label23", "I路正常", "1# Normal");
    row("Label2_0", "II路正常", "2# Normal");
    row("Status_Label_0", "I路接通", "1# Shut");
    row("Status_Label_1", "II路接通", "2# Shut");
    row("Shut_Button_0", "1#合闸", "1# Shut");
    row("Shut_Button_1", "2#合闸", "2# Shut");
    row("auto_manu_0", "自动", "Auto");
    row("auto_manu_1", "手动", "Manu");
    row("ATS_Left_Label", "I路主用", "1# main");
    // The space at the end of the English text is part of the caption and is compared too, as it
    // is for Label57.
    row("Label8", "II路主用", "2# main ");
    row("Label9", "自动", "Auto");
    row("Label10", "手动", "Manu");
    row("Frame5", "电参量", "Electric quantity");
    row("Select_Label_0", "I路电源", "1# Power");
    row("Select_Label_1", "II路电源", "2# Power");
    row("Label6_8", "合闸电压", "Close");
    row("Frame12", "延时参数", "delay parameters");
    // The numeral here is the single character Ⅰ, while Label23 and others use the letter I. They
    // look alike but compare as different, so keep each caption in its own form when copying one.
    row("Label55", "Ⅰ路电压正常延时", "1# normal delay");
    row("Label56", "Ⅱ路电压正常延时", "2# normal delay");
    row("Label57", "发电机组开机延时", "gens start delay ");
    row("Frame2", "I路状态量", "1# Alarms");
    row("Label11", "电压过高", "over volt");
    row("Label12", "电压过低", "under volt");
    row("Frame3", "II路状态量", "2# Alarms");
    row("Label18", "电压过高", "over volt");
    row("Label19", "电压过低", "under volt");
    row("Frame6", "其它", "Other");
    row("Label7", "发电机组起动", "gens start");
    row("Frame8", "Ⅰ路电压修正值", "1# Correct value");
    row("Label42", "Ⅰ路A相电压修正值", "1# A Correction");
    row("Label46", "Ⅰ路B相电压修正值", "1# B Correction");
    row("Label47", "Ⅰ路C相电压修正值", "1# C Correction");
    row("write_correct_1A", "写入1A", "write");
    row("write_correct_1B", "写入1B", "write");
    row("write_correct_1C", "写入1C", "write");
    row("Frame1", "Ⅱ路电压修正值", "2# Correct value");
    row("Label49", "Ⅱ路A相电压修正值", "2# A Correction");
    row("Label50", "Ⅱ路B相电压修正值", "2# B Correction");
    row("Label54", "Ⅱ路C相电压修正值", "2# C Correction");
    row("write_correct_2A", "写入2A", "write");
    row("write_correct_2B", "写入2B", "write");
    row("write_correct_2C", "写入2C", "write");
    row("write_correct", "写入所有修正值", "write correction");
    row("Label2_1", "模块地址", "Address");
    row("Hint_Label_0", "通信参数:9600,8,N,2", "Baud rate:9600,8,N,2");
    row("Label5_0", "发送", "Txd");
    row("Label5_1", "接收", "Rxd");
    row("Label67", "控制器软件版本", "Control soft");
    // Texts that stay the same in both languages.
    row("Label6_0", "(V)", "(V)");
    row("Label6_1", "L-N", "L-N");
    row("Label6_3", "Ul1", "Ul1");
    row("Label6_13", "Ul2", "Ul2");
    row("Label6_17", "Uc", "Uc");
    row("Label58", "S", "S");
    row("Label66", "V", "V");
    row("Test_Addr_Label", "1", "1");
    row("Hint_Label_3", "2002-09-11", "2002-09-11");
    row("Label68", "1.0", "1.0");
}

// Gives the visible text of a label, button or group box, which keep it under different
// properties. Any other widget yields a marker that matches no row, so a wrong entry in the table
// fails instead of comparing an empty text.
static QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QPushButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    return QStringLiteral("<no caption>");
}

void TestLiveScreen::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QWidget *w = find(name);
    QVERIFY(w);
    // A fresh screen shows Chinese, so this has to be checked before the switch to English below.
    QCOMPARE(captionOf(w), chinese);

    {
        // The English texts are in force only while this object lives, so retranslate() has to run
        // inside the block. The name hides the fetched string of the same name; after the block,
        // english is the expected caption again. The screen must keep its English captions once
        // the object is gone.
        const EnglishTexts english;
        m_screen->retranslate();
    }
    QCOMPARE(captionOf(w), english);
    // The tool tip is expected to stay Chinese after the switch of language.
    QCOMPARE(find<QLabel>("Test_Addr_Label")->toolTip(), QStringLiteral("当前地址"));
}

// Every caption must be readable whole in both languages: labels at least as
// wide as their text and inside their container, buttons wider than theirs.
void TestLiveScreen::captionsFitInBothLanguages()
{
    // Called once for each language. QVERIFY2 returns only from this lambda, so a failure ends the
    // check of that language, and the test still goes on to the other one.
    const auto checkFit = [this](const char *language) {
        for (QLabel *l : m_screen->findChildren<QLabel *>()) {
            if (l->text().isEmpty())
                continue;
            // Measured with the label's own font and compared with the contents rectangle, which
            // leaves out any frame or margin.
            const int needed = l->fontMetrics().horizontalAdvance(l->text());
            QVERIFY2(needed <= l->contentsRect().width(),
                     qPrintable(QStringLiteral("%1 (%2): \"%3\" needs %4 px, has %5")
                                    .arg(l->objectName(), language, l->text())
                                    .arg(needed)
                                    .arg(l->contentsRect().width())));
            // Both rectangles are in the parent's coordinates: rect() starts at 0, 0 and
            // geometry() is relative to it.
            QVERIFY2(l->parentWidget()->rect().contains(l->geometry()),
                     qPrintable(l->objectName() + " sticks out of its container"));
        }
        for (QPushButton *b : m_screen->findChildren<QPushButton *>()) {
            // A button needs 8 pixels more than its text, so a caption 40 pixels wide wants a
            // button of at least 48. Group boxes are checked below in the same way with 16 pixels
            // more than the title.
            const int needed = b->fontMetrics().horizontalAdvance(b->text()) + 8;
            QVERIFY2(needed <= b->width(), qPrintable(b->objectName() + " is too narrow in " + language));
        }
        for (QGroupBox *g : m_screen->findChildren<QGroupBox *>()) {
            const int needed = g->fontMetrics().horizontalAdvance(g->title()) + 16;
            QVERIFY2(needed <= g->width(), qPrintable(g->objectName() + " caption too long in " + language));
        }
    };
    checkFit("Chinese");

    {
        const EnglishTexts english;
        m_screen->retranslate();
    }
    checkFit("English");
    saveShot(QStringLiteral("testscreen_en.png"));
}

// Sets texts longer than the start texts and checks that the fields grow with them while their top
// left corners stay in place.
void TestLiveScreen::clockFieldsSizeToText()
{
    m_screen->showDateTime(QStringLiteral("2026/12/13"), QStringLiteral("08:46:27"));
    for (const char *name : {"Hint_Label_3", "Hint_Label_4"}) {
        QLabel *l = find<QLabel>(name);
        QVERIFY(l->fontMetrics().horizontalAdvance(l->text()) <= l->width());
    }
    QCOMPARE(find<QLabel>("Hint_Label_3")->text(), QStringLiteral("2026/12/13"));
    QCOMPARE(find<QLabel>("Hint_Label_4")->text(), QStringLiteral("08:46:27"));
    QCOMPARE(find<QLabel>("Hint_Label_3")->pos(), QPoint(px(8040), px(6360)));
    QCOMPARE(find<QLabel>("Hint_Label_4")->pos(), QPoint(px(9720), px(6390)));

    // A time that is too wide for the room right of its place (12-hour
    // clocks with seconds) moves left just enough to stay in its box.
    m_screen->showDateTime(QStringLiteral("12/13/26"), QStringLiteral("10:59:59 PM"));
    QLabel *time = find<QLabel>("Hint_Label_4");
    // By the geometry table, Hint_Label_8 covers x 616 to 703 in pixels and the time normally
    // starts at 648, which leaves 56 pixels. A wider text has to start further left to end inside
    // the box.
    QVERIFY(find("Hint_Label_8")->geometry().contains(time->geometry()));
    // The field may move left only, never right of its normal place, and the date beside it must
    // not move at all.
    QVERIFY(time->x() <= px(9720));
    QCOMPARE(find<QLabel>("Hint_Label_3")->pos(), QPoint(px(8040), px(6360)));
}

// What is painted is what the properties say.
void TestLiveScreen::paintedColours()
{
    // Chosen to bring different colours into one picture: by the status-lamp rule, Shape5, Shape2
    // and Shape19 are green, Shape20 is red, Shape3 and Load2_1 dark grey, and the lamps that are
    // off white.
    datamap::StatusBlock status;
    status.Priority = 3;
    status.Source1State = 1;
    status.Source2State = 2;
    status.Switch2State = 1;
    status.GeneratorStart = 1;
    m_screen->ShowStatusLamps(status);
    m_screen->TXD_Lamp()->setColor(G);
    m_screen->correctionBox(0)->setText(QStringLiteral("220"));
    m_screen->Normal1_Delay()->setText(QStringLiteral("10"));
    m_screen->Us1_Label(0)->setText(QStringLiteral("230"));

    // grab() renders the screen with its children into a picture, so other windows on the desktop
    // cannot cover what is measured.
    const QImage shot = m_screen->grab().toImage();
    QVERIFY(!shot.isNull());
    // The picture has device pixels: more than one to a layout pixel at 125 % or 150 %.
    const qreal dpr = shot.devicePixelRatio();
    // Takes a point in layout pixels and reads the device pixel there: at 150 % the point 10, 20
    // is read at 15, 30. Without the factor the samples would drift away from their widgets on
    // scaled displays.
    const auto at = [&](QPoint p) { return QColor(shot.pixel((QPointF(p) * dpr).toPoint())); };
    // The widgets sit at different depths, and rect() starts at 0, 0 in each of them. mapTo()
    // brings the centre into the coordinates of the screen, which are those of the picture.
    const auto centreOf = [this](QWidget *w) { return w->mapTo(m_screen, w->rect().center()); };
    const auto pixel = [&](QWidget *w) { return at(centreOf(w)); };
    for (Lamp *lamp : m_screen->statusLamps())
        QVERIFY2(pixel(lamp) == lamp->color(), qPrintable(lamp->objectName()));
    QCOMPARE(pixel(m_screen->TXD_Lamp()), G);
    QCOMPARE(pixel(m_screen->RXD_Lamp()), W);
    // Middles of an upright feeder and of a horizontal link segment.
    QCOMPARE(pixel(find("Load_Line3")), R);
    QCOMPARE(pixel(find("Line22")), R);
    QCOMPARE(pixel(find("Line14")), QColor(128, 128, 255));
    // Plate corners lie beside the caption's text.
    QWidget *plate = find("Shape10");
    QCOMPARE(at(plate->mapTo(m_screen, QPoint(1, 1))), QApplication::palette().color(QPalette::Base));
    // Label10 stands opaque on its plate in the form colour.
    QWidget *label10 = find("Label10");
    // The corner pixel shows the label's own background, away from the letters.
    QCOMPARE(at(label10->mapTo(m_screen, QPoint(0, 0))), QApplication::palette().color(QPalette::Window));
    QCOMPARE(at(find("ATS_Picture_1")->mapTo(m_screen, QPoint(2, 2))), QColor(128, 128, 255));
    saveShot(QStringLiteral("testscreen_zh.png"));
}

namespace {
// How far apart two colours are in brightness, as the W3C's evaluation
// tools weigh the channels (0 to 255): a measure of its own, not the one the
// screen chooses its form colour by.
double brightnessApart(const QColor &a, const QColor &b)
{
    // The weights add up to 1000, so a grey keeps its value: 53, 53, 53 gives 53. Pure red gives
    // 299 * 255 / 1000 = 76.2 and pure blue 114 * 255 / 1000 = 29.1.
    const auto brightness = [](const QColor &c) {
        return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000.0;
    };
    return std::abs(brightness(a) - brightness(b));
}

QPalette darkPalette()
{
    // Qt derives a full palette from this button colour; the roles set afterwards replace the
    // derived ones in all three groups, active, inactive and disabled. Base is kept darker than
    // Window so that the plates still differ from the form.
    QPalette p(QColor(53, 53, 53));
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    return p;
}
} // namespace

// Under the desktop's palette, light or dark, every colour the screen
// gives itself stays as it is and every caption, value and box text stands
// out from what it is drawn on: at least as well as the design's own red
// digits on black (76 apart in brightness); pure blue on a dark grey form
// (24 apart) does not.
void TestLiveScreen::readableOnEveryPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    // The palette in force when the table is filled. This happens before any row runs, so it is
    // not yet one that the test has set.
    QTest::newRow("light (Fusion)") << QApplication::palette();
    QTest::newRow("dark") << darkPalette();
    // Differs from the dark row in the form colour alone, to cover a dark form that is not a
    // neutral grey.
    QPalette blueish = darkPalette();
    blueish.setColor(QPalette::Window, QColor(20, 30, 60));
    QTest::newRow("dark blue") << blueish;
}

void TestLiveScreen::readableOnEveryPalette()
{
    QFETCH(QPalette, palette);
    const QPalette saved = QApplication::palette();
    // Set before the screen is built, because the screen must come up under the row's palette. The
    // m_screen from init() was built under the earlier one, which is why this test makes its own
    // host and screen.
    QApplication::setPalette(palette);
    // Puts the palette back however the test ends, also when a failed QVERIFY returns early;
    // otherwise the following rows and tests would run in the wrong colours. The host is declared
    // later and so is destroyed first, before the palette changes back.
    const auto restore = qScopeGuard([saved] { QApplication::setPalette(saved); });
    QWidget host;
    auto *screen = new LiveScreen(&host);
    host.resize(px(14175), px(7605));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // A lookup of its own, as find() searches m_screen and not the screen built here.
    const auto child = [screen](const char *name) { return screen->findChild<QWidget *>(QLatin1String(name)); };

    // The screen's own colours, whatever the palette.
    for (Lamp *lamp : screen->statusLamps())
        QVERIFY(lamp->color() == QColor(128, 128, 128) || lamp->color() == W);
    for (MimicLine *line : child("ATS_Picture_1")->findChildren<MimicLine *>())
        QCOMPARE(line->color(), R);
    QCOMPARE(child("ATS_Picture_1")->palette().color(QPalette::Window), QColor(128, 128, 255));
    QCOMPARE(child("Frame2")->palette().color(QPalette::WindowText), R);
    QCOMPARE(child("Frame3")->palette().color(QPalette::WindowText), R);
    QCOMPARE(child("Frame5")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(child("Frame6")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(child("Normal1_Delay")->palette().color(QPalette::Text), QColor(255, 128, 0));
    QCOMPARE(child("Us1_Label_0")->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    QCOMPARE(child("Us1_Label_0")->palette().color(QPalette::Window), QColor(0, 0, 0));

    // What each text stands on.
    const QWidget *picture = child("ATS_Picture_1");
    const QList<Plate *> plates = picture->findChildren<Plate *>();
    // Finds the colour behind a text, from the nearest layer outwards: the widget's own fill, then
    // a plate under its centre, then the picture, and otherwise the form. The order matters for
    // Label10, which lies on a plate but fills its own background.
    const auto background = [&](const QWidget *w) -> QColor {
        if (w->autoFillBackground())
            return w->palette().color(QPalette::Window);
        if (w->parentWidget() == picture) {
            for (const Plate *plate : plates) {
                // Tested by the centre, so a caption that is a little larger than its plate still
                // counts as standing on it.
                if (plate->geometry().contains(w->geometry().center()))
                    return plate->color();
            }
            return picture->palette().color(QPalette::Window);
        }
        return screen->palette().color(QPalette::Window);
    };
    // The design's own pairs that stand out least: orange digits on white, red on black.
    const double least =
        std::min(brightnessApart(QColor(255, 128, 0), Qt::white), brightnessApart(QColor(255, 0, 0), Qt::black));
    const auto check = [least](const QWidget *w, const QString &text, const QColor &fg, const QColor &bg) {
        // The limit works out at 76.2: orange on white is 103.6 apart (255 - 151.4) and red on
        // black 76.2, and the smaller one counts. Red on black passes because the comparison
        // allows equality.
        const double apart = brightnessApart(fg, bg);
        QVERIFY2(apart >= least, qPrintable(QStringLiteral("%1 \"%2\": %3 on %4, %5 apart in brightness")
                                                .arg(w->objectName(), text, fg.name(), bg.name())
                                                .arg(apart, 0, 'f', 1)));
    };
    for (const QLabel *l : screen->findChildren<QLabel *>()) {
        // Empty labels have nothing to read, and disabled ones are drawn in the palette's greyed
        // colours, which the rule does not cover. isVisible() is true only with the host shown, so
        // without show() above every label would be skipped.
        if (l->text().isEmpty() || !l->isEnabled() || !l->isVisible())
            continue;
        check(l, l->text(), l->palette().color(QPalette::WindowText), background(l));
    }
    for (const QGroupBox *g : screen->findChildren<QGroupBox *>()) {
        if (g->isEnabled())
            check(g, g->title(), g->palette().color(QPalette::WindowText), screen->palette().color(QPalette::Window));
    }
    // Every box is checked, even an empty one, since only the colours are compared; the object
    // name takes the place of the text in the message.
    for (const QLineEdit *e : screen->findChildren<QLineEdit *>())
        check(e, e->objectName(), e->palette().color(QPalette::Text), e->palette().color(QPalette::Base));
    for (const QPushButton *b : screen->findChildren<QPushButton *>()) {
        if (b->isEnabled())
            check(b, b->text(), b->palette().color(QPalette::ButtonText), b->palette().color(QPalette::Button));
    }
    // The plates are in the window-background colour of the screen, Label10
    // on its plate in the form colour.
    for (const Plate *plate : plates)
        QCOMPARE(plate->color(), screen->palette().color(QPalette::Base));
    // The label's background must follow the palette of the row and not be a fixed colour.
    QCOMPARE(child("Label10")->palette().color(QPalette::Window), screen->palette().color(QPalette::Window));
}

// A rectangle lamp paints every pixel it owns (nothing beneath it is
// painted when it changes): border black, the rest its colour.
void TestLiveScreen::rectangleLampsCoverThemselves()
{
    // A colour that is neither black nor a lamp colour in these tests. Any pixel the lamp leaves
    // unpainted keeps it and fails the check below.
    const QColor marker(255, 0, 255);
    int checked = 0;
    for (Lamp *lamp : m_screen->findChildren<Lamp *>()) {
        // A circle does not fill the corners of its widget, so the rule holds for rectangles only.
        if (lamp->shape() != Lamp::Shape::Rectangle)
            continue;
        ++checked;
        QImage image(lamp->size(), QImage::Format_RGB32);
        image.fill(marker);
        // The empty flags matter: by default render() also draws the window background, which
        // would paint over the marker and hide a gap left by the lamp itself.
        lamp->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                QVERIFY2(c == Qt::black || c == lamp->color(),
                         qPrintable(
                             QStringLiteral("%1 at %2,%3: %4").arg(lamp->objectName()).arg(x).arg(y).arg(c.name())));
            }
        }
        // The loop alone would accept a lamp that is black all over. These two points make sure
        // that the border and the fill are both there.
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(lamp->rect().center())), lamp->color());
    }
    // Without this the test would pass with nothing checked if no lamp reported a rectangle shape.
    QVERIFY(checked >= 2); // the line lamps at least
}

// Supplies main() with the QApplication that widgets and palettes need. The moc file is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestLiveScreen)
#include "tst_testscreen.moc"
