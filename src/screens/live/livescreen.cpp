// SPDX-License-Identifier: MIT
#include "livescreen.h"

#include "controllerlink.h"
#include "linelamps.h"
#include "pollcycle.h"
#include "screenlayout.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

using namespace formbuilder;
using namespace screenlayout;

namespace {

// Text colour of an enabled control; a disabled one greys its text as usual.
void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, colour);
        p.setColor(group, QPalette::Text, colour);
    }
    w->setPalette(p);
}

// The screen's system colours: the desktop's, or the light ones that carry
// the screen's own colours (see designedColoursNeedLightForm).
QPalette screenPalette(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const LiveScreen *>(p))
            return p->palette();
    }
    return QApplication::palette();
}

// A frame's caption colour would pass on to everything inside it; the
// captions inside keep the system's text colour.
void keepSystemTextColour(QWidget *w)
{
    setTextColour(w, screenPalette(w).color(QPalette::WindowText));
}

// Contrast of two colours as the accessibility guidelines measure it: 1 (the
// same) to 21 (black on white).
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The screen's captions in blue and red and its blue frame lines stand on
// the form colour, which the screen does not give: on a dark desktop palette
// pure blue on dark grey cannot be read. The screen then keeps the light
// system colours of the desktop it was designed on, so that each of its
// own colours stays what it is and readable.
bool designedColoursNeedLightForm(const QPalette &p)
{
    const QColor form = p.color(QPalette::Active, QPalette::Window);
    return contrast(kBlue, form) < 3.0 || contrast(kRed, form) < 3.0;
}

QPalette lightFormPalette()
{
    QPalette p(QColor(240, 240, 240)); // button face of the classic desktop
    p.setColor(QPalette::Window, QColor(240, 240, 240));
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(109, 109, 109));
    return p;
}

// The controls inside a frame are placed for a caption that sits on the
// frame's top line, as the classic Windows look draws it; some styles (Fusion)
// give the caption a row of its own and the frame line would then cut through
// the first row. The frames keep that classic look on every platform.
QStyle *frameStyle()
{
    static QStyle *style = [] {
        QStyle *s = QStyleFactory::create(QStringLiteral("Windows"));
        if (s)
            s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

LiveScreen::LiveScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Graph_Test1_Frame"));
    setGeometry(twipsRect(120, 0, 13560, 7005));
    if (designedColoursNeedLightForm(palette())) {
        setPalette(lightFormPalette());
        setAutoFillBackground(true);
    }
    setFont(cjkFont(9));

    // The screen's own controls: a line's x, y, w, h are its ends x1, y1, x2, y2.
    // clang-format off
    enum : int { Line = Own, CircleLamp, RectLamp, PlateBox };
    enum Look {
        Plain,
        ClassicFrame, BlueFrame, RedFrame,           // frames with the caption on the top line
        FrameLine, GridLine,                          // blue 1, light blue 2
        Mimic3, Mimic5, Mimic5Dashed, Mimic6, MimicFill, // the red mimic on its light blue picture
        SystemText, RedText, Digits,                  // Digits: orange, no margins
        ValueGreen, ValueYellow, ValueRed,            // coloured digits on black
        StatusBox                                     // the empty border of a status field
    };
    // clang-format on
    const Qt::Alignment C = Qt::AlignCenter, LV = Qt::AlignLeft | Qt::AlignVCenter;

    // Twips, relative to the container. Made in this order: the later lie over the earlier.
    // clang-format off
    static const Control kLayout[] = {
        // kind        name              parent           x      y      w      h     caption                       font   align look
        // The frame lines of the middle and right columns lie under everything else.
        {Line,       "Line33",          nullptr,       6240,   240, 13200,   240, {}, 0, {}, FrameLine},
        {Line,       "Line34",          nullptr,       6240,  6120, 13200,  6120, {}, 0, {}, FrameLine},
        {Line,       "Line32",          nullptr,       6240,   240,  6240,  6120, {}, 0, {}, FrameLine},
        {Line,       "Line3",           nullptr,       9240,   240,  9240,  6120, {}, 0, {}, FrameLine},
        {Line,       "Line35",          nullptr,      13200,   240, 13200,  6120, {}, 0, {}, FrameLine},

        // The mimic. Each source: feeder from its normal lamp, the open switch
        // blade, the line to its switch-closed lamp; between them the broken
        // link with the triangle at its middle.
        {Panel,      "ATS_Picture_1",   nullptr,          0,   240,  6120,  3285, {}, 0, {}, MimicFill},
        {Line,       "Load_Line3",      "ATS_Picture_1",  720,  1080,   720,   720, {}, 0, {}, Mimic5},
        {Line,       "Line19",          "ATS_Picture_1",  720,  1440,   480,  1080, {}, 0, {}, Mimic5},
        {Line,       "Left_Line1",      "ATS_Picture_1",  720,  1440,   720,  1800, {}, 0, {}, Mimic5},
        {Line,       "Load_Line5",      "ATS_Picture_1", 2880,  1080,  2880,   720, {}, 0, {}, Mimic5},
        {Line,       "Right_Line2",     "ATS_Picture_1", 3120,  1080,  2880,  1440, {}, 0, {}, Mimic5},
        {Line,       "Right_Line1",     "ATS_Picture_1", 2880,  1440,  2880,  1800, {}, 0, {}, Mimic5},
        {Line,       "Line21",          "ATS_Picture_1",  690,  1320,   960,  1320, {}, 0, {}, Mimic5},
        {Line,       "Line22",          "ATS_Picture_1", 1200,  1320,  1470,  1320, {}, 0, {}, Mimic5},
        {Line,       "Line23",          "ATS_Picture_1", 2130,  1320,  2400,  1320, {}, 0, {}, Mimic5},
        {Line,       "Line24",          "ATS_Picture_1", 2640,  1320,  2910,  1320, {}, 0, {}, Mimic5},
        {Line,       "Line25",          "ATS_Picture_1", 1920,  1440,  1680,  1440, {}, 0, {}, Mimic5},
        {Line,       "Line26",          "ATS_Picture_1", 1680,  1440,  1800,  1200, {}, 0, {}, Mimic5},
        {Line,       "Line27",          "ATS_Picture_1", 1920,  1440,  1800,  1200, {}, 0, {}, Mimic5},
        {Line,       "Line28",          "ATS_Picture_1", 1800,  1440,  1800,  1320, {}, 0, {}, Mimic5},
        {Line,       "Line29",          "ATS_Picture_1", 1680,  1440,  1800,  1320, {}, 0, {}, Mimic3},
        {Line,       "Line30",          "ATS_Picture_1", 1920,  1440,  1800,  1320, {}, 0, {}, Mimic5Dashed},
        {Line,       "Line31",          "ATS_Picture_1", 1800,  1440,  1800,  1320, {}, 0, {}, Mimic6},
        {CircleLamp, "Shape2",          "ATS_Picture_1",  600,   360,   255,   255},
        {CircleLamp, "Shape3",          "ATS_Picture_1", 2760,   360,   255,   255},
        {CircleLamp, "Load1_0",         "ATS_Picture_1",  600,  1920,   255,   255},
        {CircleLamp, "Load2_1",         "ATS_Picture_1", 2760,  1920,   255,   255},
        {CircleLamp, "Shape5",          "ATS_Picture_1", 4200,   360,   255,   255},
        {CircleLamp, "Shape6",          "ATS_Picture_1", 4200,   840,   255,   255},
        {CircleLamp, "Shape7",          "ATS_Picture_1", 4200,  1320,   255,   255},
        {CircleLamp, "Shape8",          "ATS_Picture_1", 4200,  1800,   255,   255},
        // Plates under the captions of the main-source and mode lamps.
        {PlateBox,   "Shape10",         "ATS_Picture_1", 4680,   340,   975,   300},
        {PlateBox,   "Shape11",         "ATS_Picture_1", 4680,   820,   975,   300},
        {PlateBox,   "Shape9",          "ATS_Picture_1", 4680,  1300,   975,   300},
        {PlateBox,   "Shape12",         "ATS_Picture_1", 4680,  1780,   975,   300},
        // Captions stand transparent on the mimic, sized to their text.
        {Label,      "Label23",         "ATS_Picture_1",  525,   120,     0,     0, QT_TR_NOOP("I路正常")},
        {Label,      "Label2_0",        "ATS_Picture_1", 2520,   120,     0,     0, QT_TR_NOOP("II路正常")},
        {Label,      "Status_Label_0",  "ATS_Picture_1",  480,  2280,     0,     0, QT_TR_NOOP("I路接通")},
        {Label,      "Status_Label_1",  "ATS_Picture_1", 2520,  2280,     0,     0, QT_TR_NOOP("II路接通")},
        {Label,      "ATS_Left_Label",  "ATS_Picture_1", 4720,   400,     0,     0, QT_TRANSLATE_NOOP3("LiveScreen", "I路主用", "mimic lamp caption")},
        {Label,      "Label8",          "ATS_Picture_1", 4720,   880,     0,     0, QT_TRANSLATE_NOOP3("LiveScreen", "II路主用", "mimic lamp caption")},
        {Label,      "Label9",          "ATS_Picture_1", 4720,  1360,     0,     0, QT_TR_NOOP("自动")},
        {Label,      "Label10",         "ATS_Picture_1", 4725,  1845,     0,     0, QT_TR_NOOP("手动")},
        {Button,     "Shut_Button_0",   "ATS_Picture_1",  360,  2760,   855,   375, QT_TR_NOOP("1#合闸")},
        {Button,     "Shut_Button_1",   "ATS_Picture_1", 2400,  2760,   855,   375, QT_TR_NOOP("2#合闸")},
        {Button,     "auto_manu_0",     "ATS_Picture_1", 3840,  2760,   855,   375, QT_TR_NOOP("自动")},
        {Button,     "auto_manu_1",     "ATS_Picture_1", 4920,  2760,   855,   375, QT_TR_NOOP("手动")},

        // Electrical quantities: the table from 360, 550 to 5760, 2250 with its
        // border, caption column, the parting of the two sources, the parting
        // of the rows and the heading rules.
        {Frame,      "Frame5",          nullptr,          0,  3600,  6150,  2550, QT_TR_NOOP("电参量"), 0, {}, BlueFrame},
        {Line,       "Line1",           "Frame5",       360,   550,  5760,   550, {}, 0, {}, GridLine},
        {Line,       "Line15",          "Frame5",       360,  2250,  5760,  2250, {}, 0, {}, GridLine},
        {Line,       "Line2",           "Frame5",       360,   550,   360,  2250, {}, 0, {}, GridLine},
        {Line,       "Line13",          "Frame5",      5760,   550,  5760,  2250, {}, 0, {}, GridLine},
        {Line,       "Line14",          "Frame5",      1200,   550,  1200,  2250, {}, 0, {}, GridLine},
        {Line,       "Line18",          "Frame5",      3480,   550,  3480,  2250, {}, 0, {}, GridLine},
        {Line,       "Line20",          "Frame5",       360,  1410,  5760,  1410, {}, 0, {}, GridLine},
        {Line,       "Line16",          "Frame5",      1200,   910,  5760,   910, {}, 0, {}, GridLine},
        {Line,       "Line17",          "Frame5",      1200,  1750,  5760,  1750, {}, 0, {}, GridLine},
        {Label,      "Select_Label_0",  "Frame5",      1800,   240,  1095,   330, QT_TR_NOOP("I路电源"), 10.5, C, SystemText},
        {Label,      "Select_Label_1",  "Frame5",      4080,   240,  1215,   330, QT_TR_NOOP("II路电源"), 10.5, C, SystemText},
        {Label,      "Label6_8",        "Frame5",       420,   840,     0,     0, QT_TR_NOOP("合闸电压"), 0, {}, SystemText},
        {Label,      "Label6_0",        "Frame5",       600,  1080,     0,     0, fixed("(V)"), 12, {}, SystemText},
        {Label,      "Label6_1",        "Frame5",       615,  1560,     0,     0, fixed("L-N"), 12, {}, SystemText},
        {Label,      "Label6_9",        "Frame5",       600,  1800,     0,     0, fixed("(V)"), 12, {}, SystemText},
        {Label,      "Label6_3",        "Frame5",      2160,   600,     0,     0, fixed("Ul1"), 12, {}, SystemText},
        {Label,      "Label6_13",       "Frame5",      4410,   615,     0,     0, fixed("Ul2"), 12, {}, SystemText},
        {Label,      "Label6_5",        "Frame5",      1440,  1440,     0,     0, fixed("Ua"),  12, {}, SystemText},
        {Label,      "Label6_6",        "Frame5",      2160,  1440,     0,     0, fixed("Ub"),  12, {}, SystemText},
        {Label,      "Label6_7",        "Frame5",      2880,  1440,     0,     0, fixed("Uc"),  12, {}, SystemText},
        {Label,      "Label6_15",       "Frame5",      3720,  1440,     0,     0, fixed("Ua"),  12, {}, SystemText},
        {Label,      "Label6_16",       "Frame5",      4500,  1440,     0,     0, fixed("Ub"),  12, {}, SystemText},
        {Label,      "Label6_17",       "Frame5",      5115,  1440,     0,     0, fixed("Uc"),  12, {}, SystemText},
        // The eight values, in the order of the measurement block's fields.
        {Label,      "Ut1_Label_1",     "Frame5",      2040,   960,   600,   420, fixed("0"), 14.25, C, ValueGreen},
        {Label,      "Ut2_Label_1",     "Frame5",      4320,   960,   600,   420, fixed("0"), 14.25, C, ValueGreen},
        {Label,      "Us1_Label_0",     "Frame5",      1320,  1800,   600,   420, fixed("0"), 14.25, C, ValueYellow},
        {Label,      "Us1_Label_1",     "Frame5",      2040,  1800,   600,   420, fixed("0"), 14.25, C, ValueGreen},
        {Label,      "Us1_Label_2",     "Frame5",      2760,  1800,   585,   420, fixed("0"), 14.25, C, ValueRed},
        {Label,      "Us2_Label_0",     "Frame5",      3600,  1800,   600,   420, fixed("0"), 14.25, C, ValueYellow},
        {Label,      "Us2_Label_1",     "Frame5",      4335,  1800,   600,   420, fixed("0"), 14.25, C, ValueGreen},
        {Label,      "Us2_Label_2",     "Frame5",      5040,  1800,   600,   420, fixed("0"), 14.25, C, ValueRed},

        // Running delays.
        {Frame,      "Frame12",         nullptr,       6360,   480,  2775,  1455, QT_TR_NOOP("延时参数"), 0, {}, ClassicFrame},
        {TextBox,    "Normal1_Delay",   "Frame12",     1680,   360,   615,   270, {}, 0, C, Digits},
        {Label,      "Label55",         "Frame12",      120,   360,  1545,   270, QT_TR_NOOP("Ⅰ路电压正常延时")},
        {Label,      "Label58",         "Frame12",     2370,   360,   255,   270, fixed("S")},
        {TextBox,    "Normal2_Delay",   "Frame12",     1680,   720,   615,   270, {}, 0, C, Digits},
        {Label,      "Label56",         "Frame12",      120,   720,  1545,   270, QT_TR_NOOP("Ⅱ路电压正常延时")},
        {Label,      "Label59",         "Frame12",     2370,   720,   255,   270, fixed("S")},
        {TextBox,    "Start_Delay",     "Frame12",     1680,  1080,   615,   270, {}, 0, C, Digits},
        {Label,      "Label57",         "Frame12",      120,  1080,  1545,   270, QT_TR_NOOP("发电机组开机延时")},
        {Label,      "Label60",         "Frame12",     2370,  1080,   255,   270, fixed("S")},

        // Alarms: each caption's middle on its lamp's middle.
        {Frame,      "Frame2",          nullptr,       6480,  2400,  2655,  1095, QT_TR_NOOP("I路状态量"), 0, {}, RedFrame},
        {RectLamp,   "Shape13",         "Frame2",      1680,   280,   495,   200},
        {Label,      "Label11",         "Frame2",       360,   220,  1260,   320, QT_TR_NOOP("电压过高"), 0, LV, SystemText},
        {RectLamp,   "Shape14",         "Frame2",      1680,   640,   495,   200},
        {Label,      "Label12",         "Frame2",       360,   580,  1260,   320, QT_TR_NOOP("电压过低"), 0, LV, SystemText},
        {Frame,      "Frame3",          nullptr,       6480,  3840,  2655,  1095, QT_TR_NOOP("II路状态量"), 0, {}, RedFrame},
        {RectLamp,   "Shape20",         "Frame3",      1680,   280,   495,   200},
        {Label,      "Label18",         "Frame3",       360,   220,  1260,   320, QT_TR_NOOP("电压过高"), 0, LV, SystemText},
        {RectLamp,   "Shape21",         "Frame3",      1680,   640,   495,   200},
        {Label,      "Label19",         "Frame3",       360,   580,  1260,   320, QT_TR_NOOP("电压过低"), 0, LV, SystemText},
        {Frame,      "Frame6",          nullptr,       6480,  5280,  2655,   615, QT_TR_NOOP("其它"), 0, {}, BlueFrame},
        {RectLamp,   "Shape19",         "Frame6",      1680,   280,   495,   200},
        {Label,      "Label7",          "Frame6",       360,   220,  1260,   320, QT_TR_NOOP("发电机组起动"), 0, LV, SystemText},

        // Voltage corrections: one row each of caption, box, unit and write button.
        {Frame,      "Frame8",          nullptr,       9360,   480,  3735,  1815, QT_TR_NOOP("Ⅰ路电压修正值"), 0, {}, ClassicFrame},
        {Frame,      "Frame1",          nullptr,       9360,  2760,  3735,  1815, QT_TR_NOOP("Ⅱ路电压修正值"), 0, {}, ClassicFrame},
        {Label,      "Label42",         "Frame8",       120,   360,  1680,   315, QT_TR_NOOP("Ⅰ路A相电压修正值")},
        {TextBox,    "volt1a_corr",     "Frame8",      1800,   360,   540,   315, {}, 0, C, Digits},
        {Label,      "Label4",          "Frame8",      2400,   360,   180,   315, fixed("V")},
        {Button,     "write_correct_1A", "Frame8",     2640,   345,   975,   345, QT_TR_NOOP("写入1A")},
        {Label,      "Label46",         "Frame8",       120,   840,  1680,   315, QT_TR_NOOP("Ⅰ路B相电压修正值")},
        {TextBox,    "volt1b_corr",     "Frame8",      1800,   840,   540,   315, {}, 0, C, Digits},
        {Label,      "Label13",         "Frame8",      2400,   840,   180,   315, fixed("V")},
        {Button,     "write_correct_1B", "Frame8",     2640,   825,   975,   345, QT_TR_NOOP("写入1B")},
        {Label,      "Label47",         "Frame8",       120,  1320,  1680,   315, QT_TR_NOOP("Ⅰ路C相电压修正值")},
        {TextBox,    "volt1c_corr",     "Frame8",      1800,  1320,   540,   315, {}, 0, C, Digits},
        {Label,      "Label14",         "Frame8",      2400,  1320,   180,   315, fixed("V")},
        {Button,     "write_correct_1C", "Frame8",     2640,  1305,   975,   345, QT_TR_NOOP("写入1C")},
        {Label,      "Label49",         "Frame1",       120,   360,  1680,   315, QT_TR_NOOP("Ⅱ路A相电压修正值")},
        {TextBox,    "volt2a_corr",     "Frame1",      1800,   360,   540,   315, {}, 0, C, Digits},
        {Label,      "Label15",         "Frame1",      2400,   360,   180,   315, fixed("V")},
        {Button,     "write_correct_2A", "Frame1",     2640,   345,   975,   345, QT_TR_NOOP("写入2A")},
        {Label,      "Label50",         "Frame1",       120,   840,  1680,   315, QT_TR_NOOP("Ⅱ路B相电压修正值")},
        {TextBox,    "volt2b_corr",     "Frame1",      1800,   840,   540,   315, {}, 0, C, Digits},
        {Label,      "Label16",         "Frame1",      2400,   840,   180,   315, fixed("V")},
        {Button,     "write_correct_2B", "Frame1",     2640,   825,   975,   345, QT_TR_NOOP("写入2B")},
        {Label,      "Label54",         "Frame1",       120,  1320,  1680,   315, QT_TR_NOOP("Ⅱ路C相电压修正值")},
        {TextBox,    "volt2c_corr",     "Frame1",      1800,  1320,   540,   315, {}, 0, C, Digits},
        {Label,      "Label66",         "Frame1",      2400,  1320,   180,   315, fixed("V")},
        {Button,     "write_correct_2C", "Frame1",     2640,  1305,   975,   345, QT_TR_NOOP("写入2C")},
        {Progress,   "ProgressBar2",    nullptr,       9720,  4800,  2895,   285},
        {Button,     "write_correct",   nullptr,      10200,  5280,  1815,   495, QT_TR_NOOP("写入所有修正值")},

        // Status strip: the fields' borders, then what stands in them.
        {Label,      "Hint_Label_5",    nullptr,        480,  6255,  4740,   420, {}, 0, {}, StatusBox},
        {Label,      "Hint_Label_2",    nullptr,       5400,  6255,  2340,   420, {}, 0, {}, StatusBox},
        {Label,      "Hint_Label_7",    nullptr,       7920,  6255,  1140,   420, {}, 0, {}, StatusBox},
        {Label,      "Hint_Label_8",    nullptr,       9240,  6240,  1320,   420, {}, 0, {}, StatusBox},
        {Label,      "Hint_Label_1",    nullptr,      10800,  6240,  2400,   420, {}, 0, {}, StatusBox},
        {Label,      "Label2_1",        nullptr,        720,  6390,     0,     0, QT_TR_NOOP("模块地址")},
        {Label,      "Hint_Label_0",    nullptr,       3120,  6390,     0,     0, QT_TR_NOOP("通信参数:9600,8,N,2")},
        {Label,      "Label5_0",        nullptr,       5640,  6390,     0,     0, QT_TR_NOOP("发送")},
        {Label,      "Label5_1",        nullptr,       6840,  6390,     0,     0, QT_TR_NOOP("接收")},
        // The controller's address is fixed.
        {Label,      "Test_Addr_Label", nullptr,       1560,  6375,     0,     0, fixed("1"), 10.5, {}, RedText},
        {RectLamp,   "TXD_Lamp",        nullptr,       6120,  6390,   225,   195},
        {RectLamp,   "RXD_Lamp",        nullptr,       7320,  6390,   225,   195},
        // Date and time until the first clock tick, the version until the controller reports it.
        {Label,      "Hint_Label_3",    nullptr,       8040,  6360,     0,     0, fixed("2002-09-11"), 0, C},
        {Label,      "Hint_Label_4",    nullptr,       9720,  6390,     0,     0, fixed("09:15"), 0, C},
        {Label,      "Label67",         nullptr,      10920,  6360,  1335,   255, QT_TR_NOOP("控制器软件版本"), 0, C},
        {Label,      "Label68",         nullptr,      12360,  6360,   735,   255, fixed("1.0"), 0, C},
    };
    // clang-format on

    const auto make = [](const Control &c, QWidget *parent) -> QWidget * {
        const QString name = QString::fromUtf8(c.name);
        if (c.kind == Line) {
            const QColor &colour = c.look == FrameLine ? kBlue : c.look == GridLine ? kLightBlue : kRed;
            const int width = c.look == FrameLine  ? 1
                              : c.look == GridLine ? 2
                              : c.look == Mimic3   ? 3
                              : c.look == Mimic6   ? 6
                                                   : 5;
            const Qt::PenStyle style = c.look == Mimic5Dashed ? Qt::DashLine : Qt::SolidLine;
            return new MimicLine(twipsPoint(c.x, c.y), twipsPoint(c.w, c.h), width, colour, style, name, parent);
        }
        QWidget *w = nullptr;
        if (c.kind == CircleLamp)
            w = new Lamp(Lamp::Shape::Circle, 2, kStartGrey, name, parent);
        else if (c.kind == RectLamp)
            w = new Lamp(Lamp::Shape::Rectangle, 1, kWhite, name, parent);
        else
            w = new Plate(name, parent);
        w->setGeometry(twipsRect(c.x, c.y, c.w, c.h));
        return w;
    };
    const auto dress = [](QWidget *w, const Control &c) {
        switch (Look(c.look)) {
        case ClassicFrame:
        case BlueFrame:
        case RedFrame:
            if (QStyle *style = frameStyle())
                w->setStyle(style);
            if (c.look != ClassicFrame)
                setTextColour(w, c.look == BlueFrame ? kBlue : kRed);
            break;
        case MimicFill: {
            w->setAutoFillBackground(true);
            QPalette bg = w->palette();
            bg.setColor(QPalette::Window, kLightBlue);
            w->setPalette(bg);
            break;
        }
        case SystemText:
            keepSystemTextColour(w);
            break;
        case RedText:
            setTextColour(w, kRed);
            break;
        case Digits:
            static_cast<QLineEdit *>(w)->setTextMargins(0, 0, 0, 0);
            setTextColour(w, kOrange);
            break;
        case ValueGreen:
        case ValueYellow:
        case ValueRed: {
            auto *l = static_cast<QLabel *>(w);
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            l->setAutoFillBackground(true);
            QPalette p = l->palette();
            p.setColor(QPalette::Window, kBlack);
            p.setColor(QPalette::WindowText, c.look == ValueGreen ? kGreen : c.look == ValueYellow ? kYellow : kRed);
            l->setPalette(p);
            break;
        }
        case StatusBox:
            // A styled panel stays visible on light window colours, where the
            // light half of a sunken panel vanishes.
            static_cast<QLabel *>(w)->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            break;
        case Plain:
        case FrameLine:
        case GridLine:
        case Mimic3:
        case Mimic5:
        case Mimic5Dashed:
        case Mimic6:
            break;
        }
    };
    m_form = Form(this, staticMetaObject.className(), kLayout, make, dress);

    // The mimic.
    m_shape7 = m_form.get<Lamp>("Shape7");
    m_shape8 = m_form.get<Lamp>("Shape8");
    m_shape12 = m_form.widget("Shape12");
    // Label10 keeps an ordinary label's opaque window-coloured background.
    m_label10 = m_form.get<QLabel>("Label10");
    m_label10->setAutoFillBackground(true);
    QPalette plain = m_label10->palette();
    plain.setColor(QPalette::Window, palette().color(QPalette::Window));
    m_label10->setPalette(plain);
    m_statusLabels = {m_form.get<QLabel>("Status_Label_0"), m_form.get<QLabel>("Status_Label_1")};
    m_shutButtons = {m_form.get<QPushButton>("Shut_Button_0"), m_form.get<QPushButton>("Shut_Button_1")};
    m_autoManu = {m_form.get<QPushButton>("auto_manu_0"), m_form.get<QPushButton>("auto_manu_1")};
    // clang-format off
    m_statusLamps = {m_form.get<Lamp>("Shape5"),  m_form.get<Lamp>("Shape6"),  m_shape7,
                     m_shape8,                    m_form.get<Lamp>("Shape13"), m_form.get<Lamp>("Shape14"),
                     m_form.get<Lamp>("Shape2"),  m_form.get<Lamp>("Shape20"), m_form.get<Lamp>("Shape21"),
                     m_form.get<Lamp>("Shape3"),  m_form.get<Lamp>("Load1_0"), m_form.get<Lamp>("Load2_1"),
                     m_form.get<Lamp>("Shape19")};
    // clang-format on

    // Voltages and delays.
    for (const char *name : {"Ut1_Label_1", "Ut2_Label_1", "Us1_Label_0", "Us1_Label_1", "Us1_Label_2", "Us2_Label_0",
                             "Us2_Label_1", "Us2_Label_2"})
        m_voltageLabels << m_form.get<QLabel>(name);
    m_normal1Delay = m_form.get<QLineEdit>("Normal1_Delay");
    m_normal2Delay = m_form.get<QLineEdit>("Normal2_Delay");
    m_startDelay = m_form.get<QLineEdit>("Start_Delay");
    for (QLineEdit *box : {m_normal1Delay, m_normal2Delay, m_startDelay})
        box->setReadOnly(true);

    // Corrections.
    m_frame8 = m_form.get<QGroupBox>("Frame8");
    m_frame1 = m_form.get<QGroupBox>("Frame1");
    const struct
    {
        const char *caption, *box, *unit, *button;
    } corrections[] = {
        {"Label42", "volt1a_corr", "Label4", "write_correct_1A"},
        {"Label46", "volt1b_corr", "Label13", "write_correct_1B"},
        {"Label47", "volt1c_corr", "Label14", "write_correct_1C"},
        {"Label49", "volt2a_corr", "Label15", "write_correct_2A"},
        {"Label50", "volt2b_corr", "Label16", "write_correct_2B"},
        {"Label54", "volt2c_corr", "Label66", "write_correct_2C"},
    };
    for (const auto &c : corrections) {
        m_corrCaptions << m_form.get<QLabel>(c.caption);
        m_corrBoxes << m_form.get<QLineEdit>(c.box);
        m_corrBoxes.last()->setMaxLength(3);
        m_corrUnits << m_form.get<QLabel>(c.unit);
        m_corrButtons << m_form.get<QPushButton>(c.button);
    }
    m_progressBar2 = m_form.get<QProgressBar>("ProgressBar2");
    m_progressBar2->setRange(0, 100);
    m_progressBar2->setValue(0);
    m_progressBar2->setTextVisible(false);
    // Shown only while all six corrections are written.
    m_progressBar2->hide();
    m_writeCorrect = m_form.get<QPushButton>("write_correct");

    // Status strip. The address's tool tip is the same in both languages.
    m_form.widget("Test_Addr_Label")->setToolTip(QStringLiteral("当前地址"));
    m_txdLamp = m_form.get<Lamp>("TXD_Lamp");
    m_rxdLamp = m_form.get<Lamp>("RXD_Lamp");
    m_dateBox = m_form.get<QLabel>("Hint_Label_7");
    m_timeBox = m_form.get<QLabel>("Hint_Label_8");
    m_dateLabel = m_form.get<QLabel>("Hint_Label_3");
    m_timeLabel = m_form.get<QLabel>("Hint_Label_4");
    m_label68 = m_form.get<QLabel>("Label68");

    retranslate();
}

QLabel *LiveScreen::Ut1_Label(int index) const
{
    Q_ASSERT(index == 1);
    Q_UNUSED(index);
    return m_voltageLabels.at(datamap::MeasurementBlock::CloseVoltage1);
}

QLabel *LiveScreen::Ut2_Label(int index) const
{
    Q_ASSERT(index == 1);
    Q_UNUSED(index);
    return m_voltageLabels.at(datamap::MeasurementBlock::CloseVoltage2);
}

void LiveScreen::showDateTime(const QString &date, const QString &time)
{
    // Called every second; the texts change once a minute or once a day,
    // and only then is there anything to lay out again.
    const auto show = [](QLabel *label, const QString &text, QLabel *box, int designedX) {
        if (label->text() == text)
            return;
        label->setText(text);
        label->adjustSize();
        // A time with seconds and AM/PM ("10:59:59 PM") is wider than the
        // room right of the designed place: such a text moves left just so
        // far that it stays inside its box.
        const int room = box->geometry().right() - box->frameWidth() - 1;
        int x = designedX;
        if (x + label->width() - 1 > room)
            x = qMax(box->x() + box->frameWidth() + 1, room - label->width() + 1);
        label->move(x, label->y());
    };
    show(m_dateLabel, date, m_dateBox, px(8040));
    show(m_timeLabel, time, m_timeBox, px(9720));
}

void LiveScreen::retranslate()
{
    m_form.retranslate();
    // Fonts with a taller line than 宋体 would push Label10's opaque
    // background out under its plate.
    m_label10->resize(m_label10->width(),
                      qMin(m_label10->height(), m_shape12->geometry().bottom() + 1 - m_label10->y()));
}

void LiveScreen::ShowStatusLamps(const datamap::StatusBlock &status)
{
    const auto lamp = [this](int order) { return m_statusLamps.at(order - 1); };
    lamp(1)->setColor(status.Priority == priority::kCodeSource1 ? kGreen : kWhite); // Shape5: source I main
    lamp(2)->setColor(status.Priority == priority::kCodeSource2 ? kGreen : kWhite); // Shape6: source II main
    lamp(3)->setColor(status.ManualMode == 0 ? kGreen : kWhite);                    // Shape7: automatic
    lamp(4)->setColor(status.ManualMode != 0 ? kGreen : kWhite);                    // Shape8: manual
    lamp(5)->setColor(status.Source1State == 2 ? kRed : kWhite);                    // Shape13: over-voltage I
    lamp(6)->setColor(status.Source1State == 0 ? kRed : kWhite);                    // Shape14: under-voltage I
    lamp(7)->setColor(status.Source1State == 1 ? kGreen : kDarkGrey);               // Shape2: source I normal
    lamp(8)->setColor(status.Source2State == 2 ? kRed : kWhite);                    // Shape20: over-voltage II
    lamp(9)->setColor(status.Source2State == 0 ? kRed : kWhite);                    // Shape21: under-voltage II
    lamp(10)->setColor(status.Source2State == 1 ? kGreen : kDarkGrey);              // Shape3: source II normal
    lamp(11)->setColor(status.Switch1State == 0 ? kGreen : kDarkGrey);              // Load1(0): switch I closed
    lamp(12)->setColor(status.Switch2State == 0 ? kGreen : kDarkGrey);              // Load2(1): switch II closed
    lamp(13)->setColor(status.GeneratorStart == 1 ? kGreen : kWhite);               // Shape19: generator start
}

void LiveScreen::showPoll(ControllerLink &link, PollCycle &poll)
{
    // The line lamps follow the link; the poll only says when a tick is over.
    auto *lamps = new LineLamps(TXD_Lamp(), RXD_Lamp(), this);
    connect(&link, &ControllerLink::lineEvent, lamps, &LineLamps::onLineEvent);
    connect(&poll, &PollCycle::tickCompleted, lamps, &LineLamps::onTickCompleted);
    connect(&poll, &PollCycle::measurementRead, this, &LiveScreen::showMeasurement);
    connect(&poll, &PollCycle::delaysRead, this, &LiveScreen::showDelays);
    connect(&poll, &PollCycle::correctionsRead, this, &LiveScreen::showCorrections);
    connect(&poll, &PollCycle::statusRead, this, &LiveScreen::showStatus);
}

void LiveScreen::showMeasurement(const datamap::MeasurementBlock &m)
{
    for (int i = 0; i < m.decoded; ++i)
        m_voltageLabels.at(i)->setText(QString::number(m.value[size_t(i)]));
}

void LiveScreen::showDelays(const datamap::DelayBlock &d)
{
    m_normal1Delay->setText(QString::number(d.Normal1Delay));
    m_normal2Delay->setText(QString::number(d.Normal2Delay));
    m_startDelay->setText(QString::number(d.StartDelay));
}

void LiveScreen::showCorrections(const datamap::CorrectionBlock &c)
{
    for (int i = 0; i < c.decoded; ++i)
        m_corrBoxes.at(i)->setText(QString::number(c.value[size_t(i)]));
}

void LiveScreen::showStatus(const datamap::StatusBlock &s)
{
    ShowStatusLamps(s);
    // Tenths of a version, in the shortest form: 12 shows 1.2, 10 shows 1.
    m_label68->setText(versionText(s.SoftwareVersion));
}

void LiveScreen::showDelayTexts(const QStringList &texts)
{
    const std::array<QLineEdit *, 3> boxes{m_normal1Delay, m_normal2Delay, m_startDelay};
    for (int i = 0; i < int(boxes.size()) && i < texts.size(); ++i)
        boxes[size_t(i)]->setText(texts[i]);
}

std::array<QString, 6> LiveScreen::correctionTexts() const
{
    std::array<QString, 6> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_corrBoxes.at(int(i))->text();
    return texts;
}

QList<QWidget *> LiveScreen::serviceLockControls() const
{
    QList<QWidget *> controls{m_frame8, m_frame1, m_writeCorrect};
    for (QPushButton *b : m_corrButtons)
        controls << b;
    for (QLabel *l : m_corrCaptions)
        controls << l;
    for (QLineEdit *e : m_corrBoxes)
        controls << e;
    for (QLabel *l : m_corrUnits)
        controls << l;
    return controls;
}
