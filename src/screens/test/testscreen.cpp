#include "testscreen.h"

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

using namespace screenlayout;

namespace {

// Twips of the screen's parts, relative to their containers.
constexpr int kCircleLamp = 255;                    // mimic lamps, 255 x 255, border 2
constexpr int kAlarmLampW = 495, kAlarmLampH = 200; // alarm lamps, border 1
constexpr int kLineLampW = 225, kLineLampH = 195;   // send and receive lamps
constexpr int kPlateW = 975, kPlateH = 300;
constexpr int kSwitchButtonY = 2760, kSwitchButtonW = 855, kSwitchButtonH = 375;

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
        if (qobject_cast<const TestScreen *>(p))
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

QLabel *label(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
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

QGroupBox *frame(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *f = new QGroupBox(parent);
    f->setObjectName(name);
    if (QStyle *style = frameStyle())
        f->setStyle(style);
    f->setGeometry(geometry);
    return f;
}

QPushButton *button(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    return b;
}

MimicLine *line(QWidget *parent, const QString &name, int x1, int y1, int x2, int y2, int width, const QColor &colour,
                Qt::PenStyle style = Qt::SolidLine)
{
    return new MimicLine(twipsPoint(x1, y1), twipsPoint(x2, y2), width, colour, style, name, parent);
}

Lamp *circleLamp(QWidget *parent, const QString &name, int x, int y)
{
    auto *lamp = new Lamp(Lamp::Shape::Circle, 2, kStartGrey, name, parent);
    lamp->setGeometry(twipsRect(x, y, kCircleLamp, kCircleLamp));
    return lamp;
}

Lamp *rectangleLamp(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *lamp = new Lamp(Lamp::Shape::Rectangle, 1, kWhite, name, parent);
    lamp->setGeometry(twipsRect(x, y, w, h));
    return lamp;
}

QLineEdit *textBox(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setAlignment(Qt::AlignCenter);
    box->setTextMargins(0, 0, 0, 0);
    setTextColour(box, kOrange);
    return box;
}

// Frame of the status strip: an empty label that only draws its border.
QLabel *boxLabel(QWidget *parent, const QString &name, const QRect &geometry)
{
    QLabel *l = label(parent, name);
    // A styled panel stays visible on light window colours, where the light
    // half of a sunken panel vanishes.
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setGeometry(geometry);
    return l;
}

template <typename T> T *child(const QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    Q_ASSERT_X(w, "TestScreen", name);
    return w;
}

} // namespace

TestScreen::TestScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Graph_Test1_Frame"));
    setGeometry(twipsRect(120, 0, 13560, 7005));
    if (designedColoursNeedLightForm(palette())) {
        setPalette(lightFormPalette());
        setAutoFillBackground(true);
    }
    setFont(cjkFont(9));

    // The frame lines of the middle and right columns lie under everything else.
    line(this, QStringLiteral("Line33"), 6240, 240, 13200, 240, 1, kBlue);
    line(this, QStringLiteral("Line34"), 6240, 6120, 13200, 6120, 1, kBlue);
    line(this, QStringLiteral("Line32"), 6240, 240, 6240, 6120, 1, kBlue);
    line(this, QStringLiteral("Line3"), 9240, 240, 9240, 6120, 1, kBlue);
    line(this, QStringLiteral("Line35"), 13200, 240, 13200, 6120, 1, kBlue);

    buildMimic();
    buildVoltageGrid();
    buildDelays();
    buildAlarms();
    buildCorrectionPanel();
    buildStatusStrip();

    // clang-format off
    m_statusLamps = {child<Lamp>(this, "Shape5"),  child<Lamp>(this, "Shape6"),  m_shape7,
                     m_shape8,                     child<Lamp>(this, "Shape13"), child<Lamp>(this, "Shape14"),
                     child<Lamp>(this, "Shape2"),  child<Lamp>(this, "Shape20"), child<Lamp>(this, "Shape21"),
                     child<Lamp>(this, "Shape3"),  child<Lamp>(this, "Load1_0"), child<Lamp>(this, "Load2_1"),
                     child<Lamp>(this, "Shape19")};
    // clang-format on

    retranslate();
}

void TestScreen::buildMimic()
{
    auto *picture = new QFrame(this);
    picture->setObjectName(QStringLiteral("ATS_Picture_1"));
    picture->setGeometry(twipsRect(0, 240, 6120, 3285));
    picture->setAutoFillBackground(true);
    QPalette bg = picture->palette();
    bg.setColor(QPalette::Window, kLightBlue);
    picture->setPalette(bg);

    // Each source: feeder from its normal lamp, the open switch blade, the
    // line to its switch-closed lamp; between them the broken link with the
    // triangle at its middle.
    struct LineSpec
    {
        const char *name;
        int x1, y1, x2, y2, width;
        Qt::PenStyle style;
    };
    static constexpr LineSpec kLines[] = {
        {"Load_Line3", 720, 1080, 720, 720, 5, Qt::SolidLine},
        {"Line19", 720, 1440, 480, 1080, 5, Qt::SolidLine},
        {"Left_Line1", 720, 1440, 720, 1800, 5, Qt::SolidLine},
        {"Load_Line5", 2880, 1080, 2880, 720, 5, Qt::SolidLine},
        {"Right_Line2", 3120, 1080, 2880, 1440, 5, Qt::SolidLine},
        {"Right_Line1", 2880, 1440, 2880, 1800, 5, Qt::SolidLine},
        {"Line21", 690, 1320, 960, 1320, 5, Qt::SolidLine},
        {"Line22", 1200, 1320, 1470, 1320, 5, Qt::SolidLine},
        {"Line23", 2130, 1320, 2400, 1320, 5, Qt::SolidLine},
        {"Line24", 2640, 1320, 2910, 1320, 5, Qt::SolidLine},
        {"Line25", 1920, 1440, 1680, 1440, 5, Qt::SolidLine},
        {"Line26", 1680, 1440, 1800, 1200, 5, Qt::SolidLine},
        {"Line27", 1920, 1440, 1800, 1200, 5, Qt::SolidLine},
        {"Line28", 1800, 1440, 1800, 1320, 5, Qt::SolidLine},
        {"Line29", 1680, 1440, 1800, 1320, 3, Qt::SolidLine},
        {"Line30", 1920, 1440, 1800, 1320, 5, Qt::DashLine},
        {"Line31", 1800, 1440, 1800, 1320, 6, Qt::SolidLine},
    };
    for (const LineSpec &l : kLines)
        line(picture, QLatin1String(l.name), l.x1, l.y1, l.x2, l.y2, l.width, kRed, l.style);

    circleLamp(picture, QStringLiteral("Shape2"), 600, 360);
    circleLamp(picture, QStringLiteral("Shape3"), 2760, 360);
    circleLamp(picture, QStringLiteral("Load1_0"), 600, 1920);
    circleLamp(picture, QStringLiteral("Load2_1"), 2760, 1920);
    circleLamp(picture, QStringLiteral("Shape5"), 4200, 360);
    circleLamp(picture, QStringLiteral("Shape6"), 4200, 840);
    m_shape7 = circleLamp(picture, QStringLiteral("Shape7"), 4200, 1320);
    m_shape8 = circleLamp(picture, QStringLiteral("Shape8"), 4200, 1800);

    // Plates under the captions of the main-source and mode lamps.
    const struct
    {
        const char *name;
        int y;
    } plates[] = {{"Shape10", 340}, {"Shape11", 820}, {"Shape9", 1300}, {"Shape12", 1780}};
    for (const auto &p : plates)
        (new Plate(QLatin1String(p.name), picture))->setGeometry(twipsRect(4680, p.y, kPlateW, kPlateH));

    // Captions stand transparent on the mimic, except Label10, which keeps an
    // ordinary label's opaque window-coloured background.
    // clang-format off
    const struct
    {
        const char *name;
        int x, y;
    } captions[] = {{"Label23", 525, 120},       {"Label2_0", 2520, 120},       {"Status_Label_0", 480, 2280},
                    {"Status_Label_1", 2520, 2280}, {"ATS_Left_Label", 4720, 400}, {"Label8", 4720, 880},
                    {"Label9", 4720, 1360},      {"Label10", 4725, 1845}};
    // clang-format on
    for (const auto &c : captions) {
        QLabel *l = label(picture, QLatin1String(c.name));
        l->move(twipsPoint(c.x, c.y));
        m_autoSized << l;
    }
    m_label10 = child<QLabel>(picture, "Label10");
    m_label10->setAutoFillBackground(true);
    QPalette plain = m_label10->palette();
    plain.setColor(QPalette::Window, palette().color(QPalette::Window));
    m_label10->setPalette(plain);
    m_shape12 = child<QWidget>(picture, "Shape12");
    m_statusLabels = {child<QLabel>(picture, "Status_Label_0"), child<QLabel>(picture, "Status_Label_1")};

    m_shutButtons = {button(picture, QStringLiteral("Shut_Button_0"),
                            twipsRect(360, kSwitchButtonY, kSwitchButtonW, kSwitchButtonH)),
                     button(picture, QStringLiteral("Shut_Button_1"),
                            twipsRect(2400, kSwitchButtonY, kSwitchButtonW, kSwitchButtonH))};
    m_autoManu = {button(picture, QStringLiteral("auto_manu_0"),
                         twipsRect(3840, kSwitchButtonY, kSwitchButtonW, kSwitchButtonH)),
                  button(picture, QStringLiteral("auto_manu_1"),
                         twipsRect(4920, kSwitchButtonY, kSwitchButtonW, kSwitchButtonH))};
}

void TestScreen::buildVoltageGrid()
{
    QGroupBox *frame5 = frame(this, QStringLiteral("Frame5"), twipsRect(0, 3600, 6150, 2550));
    setTextColour(frame5, kBlue);

    // The table from 360, 550 to 5760, 2250: border, caption column, the
    // parting of the two sources, the parting of the rows, heading rules.
    line(frame5, QStringLiteral("Line1"), 360, 550, 5760, 550, 2, kLightBlue);
    line(frame5, QStringLiteral("Line15"), 360, 2250, 5760, 2250, 2, kLightBlue);
    line(frame5, QStringLiteral("Line2"), 360, 550, 360, 2250, 2, kLightBlue);
    line(frame5, QStringLiteral("Line13"), 5760, 550, 5760, 2250, 2, kLightBlue);
    line(frame5, QStringLiteral("Line14"), 1200, 550, 1200, 2250, 2, kLightBlue);
    line(frame5, QStringLiteral("Line18"), 3480, 550, 3480, 2250, 2, kLightBlue);
    line(frame5, QStringLiteral("Line20"), 360, 1410, 5760, 1410, 2, kLightBlue);
    line(frame5, QStringLiteral("Line16"), 1200, 910, 5760, 910, 2, kLightBlue);
    line(frame5, QStringLiteral("Line17"), 1200, 1750, 5760, 1750, 2, kLightBlue);

    const QFont headingFont = cjkFont(12);
    const struct
    {
        const char *name;
        int x, w;
    } columns[] = {{"Select_Label_0", 1800, 1095}, {"Select_Label_1", 4080, 1215}};
    for (const auto &c : columns) {
        QLabel *l = label(frame5, QLatin1String(c.name));
        l->setGeometry(twipsRect(c.x, 240, c.w, 330));
        l->setFont(cjkFont(10.5));
        l->setAlignment(Qt::AlignCenter);
        keepSystemTextColour(l);
    }

    QLabel *closeCaption = label(frame5, QStringLiteral("Label6_8"));
    closeCaption->move(twipsPoint(420, 840));
    keepSystemTextColour(closeCaption);
    m_autoSized << closeCaption;

    // clang-format off
    const struct
    {
        const char *name;
        const char *text;
        int x, y;
    } headings[] = {{"Label6_0", "(V)", 600, 1080}, {"Label6_1", "L-N", 615, 1560}, {"Label6_9", "(V)", 600, 1800},
                    {"Label6_3", "Ul1", 2160, 600}, {"Label6_13", "Ul2", 4410, 615}, {"Label6_5", "Ua", 1440, 1440},
                    {"Label6_6", "Ub", 2160, 1440}, {"Label6_7", "Uc", 2880, 1440}, {"Label6_15", "Ua", 3720, 1440},
                    {"Label6_16", "Ub", 4500, 1440}, {"Label6_17", "Uc", 5115, 1440}};
    // clang-format on
    for (const auto &h : headings) {
        QLabel *l = label(frame5, QLatin1String(h.name), QLatin1String(h.text));
        l->setFont(headingFont);
        keepSystemTextColour(l);
        l->move(twipsPoint(h.x, h.y));
        l->adjustSize();
    }

    // The eight values: black boxes with centred coloured digits.
    // clang-format off
    const struct
    {
        const char *name;
        int x, y, w;
        const QColor &colour;
    } values[] = {
        {"Ut1_Label_1", 2040, 960, 600, kGreen},  {"Ut2_Label_1", 4320, 960, 600, kGreen},
        {"Us1_Label_0", 1320, 1800, 600, kYellow}, {"Us1_Label_1", 2040, 1800, 600, kGreen},
        {"Us1_Label_2", 2760, 1800, 585, kRed},    {"Us2_Label_0", 3600, 1800, 600, kYellow},
        {"Us2_Label_1", 4335, 1800, 600, kGreen},  {"Us2_Label_2", 5040, 1800, 600, kRed},
    };
    // clang-format on
    const QFont valueFont = cjkFont(14.25);
    for (const auto &v : values) {
        QLabel *l = label(frame5, QLatin1String(v.name), QStringLiteral("0"));
        l->setGeometry(twipsRect(v.x, v.y, v.w, 420));
        l->setFont(valueFont);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, kBlack);
        p.setColor(QPalette::WindowText, v.colour);
        l->setPalette(p);
        m_voltageLabels << l;
    }
}

QLabel *TestScreen::Ut1_Label(int index) const
{
    Q_ASSERT(index == 1);
    Q_UNUSED(index);
    return m_voltageLabels.at(datamap::MeasurementBlock::CloseVoltage1);
}

QLabel *TestScreen::Ut2_Label(int index) const
{
    Q_ASSERT(index == 1);
    Q_UNUSED(index);
    return m_voltageLabels.at(datamap::MeasurementBlock::CloseVoltage2);
}

void TestScreen::buildDelays()
{
    QGroupBox *frame12 = frame(this, QStringLiteral("Frame12"), twipsRect(6360, 480, 2775, 1455));
    const struct
    {
        const char *box, *caption, *unit;
        int y;
    } rows[] = {{"Normal1_Delay", "Label55", "Label58", 360},
                {"Normal2_Delay", "Label56", "Label59", 720},
                {"Start_Delay", "Label57", "Label60", 1080}};
    QList<QLineEdit *> boxes;
    for (const auto &r : rows) {
        QLineEdit *box = textBox(frame12, QLatin1String(r.box), twipsRect(1680, r.y, 615, 270));
        box->setReadOnly(true);
        boxes << box;
        label(frame12, QLatin1String(r.caption))->setGeometry(twipsRect(120, r.y, 1545, 270));
        label(frame12, QLatin1String(r.unit), QStringLiteral("S"))->setGeometry(twipsRect(2370, r.y, 255, 270));
    }
    m_normal1Delay = boxes.at(0);
    m_normal2Delay = boxes.at(1);
    m_startDelay = boxes.at(2);
}

void TestScreen::buildAlarms()
{
    const struct
    {
        const char *frame;
        int y, h;
        const QColor &colour;
        struct
        {
            const char *lamp, *caption;
            int y;
        } rows[2];
    } frames[] = {
        {"Frame2", 2400, 1095, kRed, {{"Shape13", "Label11", 280}, {"Shape14", "Label12", 640}}},
        {"Frame3", 3840, 1095, kRed, {{"Shape20", "Label18", 280}, {"Shape21", "Label19", 640}}},
        {"Frame6", 5280, 615, kBlue, {{"Shape19", "Label7", 280}, {nullptr, nullptr, 0}}},
    };
    for (const auto &f : frames) {
        QGroupBox *box = frame(this, QLatin1String(f.frame), twipsRect(6480, f.y, 2655, f.h));
        setTextColour(box, f.colour);
        for (const auto &r : f.rows) {
            if (!r.lamp)
                continue;
            rectangleLamp(box, QLatin1String(r.lamp), 1680, r.y, kAlarmLampW, kAlarmLampH);
            // The caption's middle on the lamp's middle.
            QLabel *caption = label(box, QLatin1String(r.caption));
            caption->setGeometry(twipsRect(360, r.y - 60, 1260, kAlarmLampH + 120));
            caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            keepSystemTextColour(caption);
        }
    }
}

void TestScreen::buildCorrectionPanel()
{
    m_frame8 = frame(this, QStringLiteral("Frame8"), twipsRect(9360, 480, 3735, 1815));
    m_frame1 = frame(this, QStringLiteral("Frame1"), twipsRect(9360, 2760, 3735, 1815));

    // One row per correction: caption, box, unit "V", write button.
    const struct
    {
        const char *caption, *box, *unit, *button;
    } rows[] = {
        {"Label42", "volt1a_corr", "Label4", "write_correct_1A"},
        {"Label46", "volt1b_corr", "Label13", "write_correct_1B"},
        {"Label47", "volt1c_corr", "Label14", "write_correct_1C"},
        {"Label49", "volt2a_corr", "Label15", "write_correct_2A"},
        {"Label50", "volt2b_corr", "Label16", "write_correct_2B"},
        {"Label54", "volt2c_corr", "Label66", "write_correct_2C"},
    };
    constexpr int kRowY[] = {360, 840, 1320};
    constexpr int kRowH = 315;
    for (int i = 0; i < 6; ++i) {
        QGroupBox *f = i < 3 ? m_frame8 : m_frame1;
        const int y = kRowY[i % 3];
        QLabel *caption = label(f, QLatin1String(rows[i].caption));
        caption->setGeometry(twipsRect(120, y, 1680, kRowH));
        QLineEdit *box = textBox(f, QLatin1String(rows[i].box), twipsRect(1800, y, 540, kRowH));
        box->setMaxLength(3);
        QLabel *unit = label(f, QLatin1String(rows[i].unit), QStringLiteral("V"));
        unit->setGeometry(twipsRect(2400, y, 180, kRowH));
        QPushButton *write = button(f, QLatin1String(rows[i].button), twipsRect(2640, y - 15, 975, kRowH + 30));
        m_corrCaptions << caption;
        m_corrBoxes << box;
        m_corrUnits << unit;
        m_corrButtons << write;
    }

    m_progressBar2 = new QProgressBar(this);
    m_progressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    m_progressBar2->setGeometry(twipsRect(9720, 4800, 2895, 285));
    m_progressBar2->setRange(0, 100);
    m_progressBar2->setValue(0);
    m_progressBar2->setTextVisible(false);
    // Shown only while all six corrections are written.
    m_progressBar2->hide();

    m_writeCorrect = button(this, QStringLiteral("write_correct"), twipsRect(10200, 5280, 1815, 495));
}

void TestScreen::buildStatusStrip()
{
    boxLabel(this, QStringLiteral("Hint_Label_5"), twipsRect(480, 6255, 4740, 420));
    boxLabel(this, QStringLiteral("Hint_Label_2"), twipsRect(5400, 6255, 2340, 420));
    m_dateBox = boxLabel(this, QStringLiteral("Hint_Label_7"), twipsRect(7920, 6255, 1140, 420));
    m_timeBox = boxLabel(this, QStringLiteral("Hint_Label_8"), twipsRect(9240, 6240, 1320, 420));
    boxLabel(this, QStringLiteral("Hint_Label_1"), twipsRect(10800, 6240, 2400, 420));

    // clang-format off
    const struct
    {
        const char *name;
        int x, y;
    } fields[] = {{"Label2_1", 720, 6390}, {"Hint_Label_0", 3120, 6390}, {"Label5_0", 5640, 6390},
                  {"Label5_1", 6840, 6390}};
    // clang-format on
    for (const auto &f : fields) {
        QLabel *l = label(this, QLatin1String(f.name));
        l->move(twipsPoint(f.x, f.y));
        m_autoSized << l;
    }

    // The controller's address is fixed; its tool tip is the same in both languages.
    QLabel *address = label(this, QStringLiteral("Test_Addr_Label"), QStringLiteral("1"));
    address->setFont(cjkFont(10.5));
    setTextColour(address, kRed);
    address->setToolTip(QStringLiteral("当前地址"));
    address->move(twipsPoint(1560, 6375));
    address->adjustSize();

    m_txdLamp = rectangleLamp(this, QStringLiteral("TXD_Lamp"), 6120, 6390, kLineLampW, kLineLampH);
    m_rxdLamp = rectangleLamp(this, QStringLiteral("RXD_Lamp"), 7320, 6390, kLineLampW, kLineLampH);

    // Until the first clock tick.
    m_dateLabel = label(this, QStringLiteral("Hint_Label_3"), QStringLiteral("2002-09-11"));
    m_dateLabel->setAlignment(Qt::AlignCenter);
    m_dateLabel->move(twipsPoint(8040, 6360));
    m_timeLabel = label(this, QStringLiteral("Hint_Label_4"), QStringLiteral("09:15"));
    m_timeLabel->setAlignment(Qt::AlignCenter);
    m_timeLabel->move(twipsPoint(9720, 6390));
    m_dateLabel->adjustSize();
    m_timeLabel->adjustSize();

    QLabel *label67 = label(this, QStringLiteral("Label67"));
    label67->setGeometry(twipsRect(10920, 6360, 1335, 255));
    label67->setAlignment(Qt::AlignCenter);
    // Until the controller reports its version.
    m_label68 = label(this, QStringLiteral("Label68"), QStringLiteral("1.0"));
    m_label68->setGeometry(twipsRect(12360, 6360, 735, 255));
    m_label68->setAlignment(Qt::AlignCenter);
}

void TestScreen::showDateTime(const QString &date, const QString &time)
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

void TestScreen::retranslate()
{
    const auto set = [this](const char *name, const QString &text) {
        QWidget *w = child<QWidget>(this, name);
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text);
        else if (auto *b = qobject_cast<QPushButton *>(w))
            b->setText(text);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(text);
        else
            Q_ASSERT_X(false, "TestScreen::retranslate", name);
    };

    // The mimic.
    set("Label23", tr("I路正常"));
    set("Label2_0", tr("II路正常"));
    set("Status_Label_0", tr("I路接通"));
    set("Status_Label_1", tr("II路接通"));
    set("Shut_Button_0", tr("1#合闸"));
    set("Shut_Button_1", tr("2#合闸"));
    set("auto_manu_0", tr("自动"));
    set("auto_manu_1", tr("手动"));
    set("ATS_Left_Label", tr("I路主用", "mimic lamp caption"));
    set("Label8", tr("II路主用", "mimic lamp caption"));
    set("Label9", tr("自动"));
    set("Label10", tr("手动"));

    // Electrical quantities.
    set("Frame5", tr("电参量"));
    set("Select_Label_0", tr("I路电源"));
    set("Select_Label_1", tr("II路电源"));
    set("Label6_8", tr("合闸电压"));

    // Running delays.
    set("Frame12", tr("延时参数"));
    set("Label55", tr("Ⅰ路电压正常延时"));
    set("Label56", tr("Ⅱ路电压正常延时"));
    set("Label57", tr("发电机组开机延时"));

    // Alarms.
    set("Frame2", tr("I路状态量"));
    set("Label11", tr("电压过高"));
    set("Label12", tr("电压过低"));
    set("Frame3", tr("II路状态量"));
    set("Label18", tr("电压过高"));
    set("Label19", tr("电压过低"));
    set("Frame6", tr("其它"));
    set("Label7", tr("发电机组起动"));

    // Voltage corrections.
    set("Frame8", tr("Ⅰ路电压修正值"));
    set("Label42", tr("Ⅰ路A相电压修正值"));
    set("Label46", tr("Ⅰ路B相电压修正值"));
    set("Label47", tr("Ⅰ路C相电压修正值"));
    set("write_correct_1A", tr("写入1A"));
    set("write_correct_1B", tr("写入1B"));
    set("write_correct_1C", tr("写入1C"));
    set("Frame1", tr("Ⅱ路电压修正值"));
    set("Label49", tr("Ⅱ路A相电压修正值"));
    set("Label50", tr("Ⅱ路B相电压修正值"));
    set("Label54", tr("Ⅱ路C相电压修正值"));
    set("write_correct_2A", tr("写入2A"));
    set("write_correct_2B", tr("写入2B"));
    set("write_correct_2C", tr("写入2C"));
    set("write_correct", tr("写入所有修正值"));

    // Status strip.
    set("Label2_1", tr("模块地址"));
    set("Hint_Label_0", tr("通信参数:9600,8,N,2"));
    set("Label5_0", tr("发送"));
    set("Label5_1", tr("接收"));
    set("Label67", tr("控制器软件版本"));

    for (QLabel *l : std::as_const(m_autoSized))
        l->adjustSize();
    // Fonts with a taller line than 宋体 would push Label10's opaque
    // background out under its plate.
    m_label10->resize(m_label10->width(),
                      qMin(m_label10->height(), m_shape12->geometry().bottom() + 1 - m_label10->y()));
}

void TestScreen::ShowStatusLamps(const datamap::StatusBlock &status)
{
    const auto lamp = [this](int order) { return m_statusLamps.at(order - 1); };
    lamp(1)->setColor(status.Priority == 3 ? kGreen : kWhite);         // Shape5: source I main
    lamp(2)->setColor(status.Priority == 2 ? kGreen : kWhite);         // Shape6: source II main
    lamp(3)->setColor(status.ManualMode == 0 ? kGreen : kWhite);       // Shape7: automatic
    lamp(4)->setColor(status.ManualMode != 0 ? kGreen : kWhite);       // Shape8: manual
    lamp(5)->setColor(status.Source1State == 2 ? kRed : kWhite);       // Shape13: over-voltage I
    lamp(6)->setColor(status.Source1State == 0 ? kRed : kWhite);       // Shape14: under-voltage I
    lamp(7)->setColor(status.Source1State == 1 ? kGreen : kDarkGrey);  // Shape2: source I normal
    lamp(8)->setColor(status.Source2State == 2 ? kRed : kWhite);       // Shape20: over-voltage II
    lamp(9)->setColor(status.Source2State == 0 ? kRed : kWhite);       // Shape21: under-voltage II
    lamp(10)->setColor(status.Source2State == 1 ? kGreen : kDarkGrey); // Shape3: source II normal
    lamp(11)->setColor(status.Switch1State == 0 ? kGreen : kDarkGrey); // Load1(0): switch I closed
    lamp(12)->setColor(status.Switch2State == 0 ? kGreen : kDarkGrey); // Load2(1): switch II closed
    lamp(13)->setColor(status.GeneratorStart == 1 ? kGreen : kWhite);  // Shape19: generator start
}

QList<QWidget *> TestScreen::serviceLockControls() const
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
