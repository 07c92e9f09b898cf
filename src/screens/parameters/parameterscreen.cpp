// SPDX-License-Identifier: MIT
#include "parameterscreen.h"

#include "twips.h"

#include "configfile.h"
#include "messages.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>

namespace {

// Some desktop styles (GTK-like ones, macOS with its "jump to the spot"
// setting) make a left click in a scroll bar's trough jump the thumb to the
// pointer. The bars here step by their trough step on every style: the
// application's style, with that one hint turned off.
class TroughStepStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ScrollBar_LeftClickAbsolutePosition)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *troughStepStyle()
{
    // One per application style: the bars of a screen made after the style
    // changed get the new one.
    static QPointer<QStyle> style;
    static QPointer<QStyle> madeFor;
    static QString madeForName;
    QStyle *appStyle = QApplication::style();
    if (!style || madeFor != appStyle || madeForName != appStyle->name()) {
        // Bars made earlier keep the one they have (it lives as long as the
        // application). A style of the application's own kind; without a name (a style
        // made in code) the desktop's.
        QStyle *base = appStyle->name().isEmpty() ? nullptr : QStyleFactory::create(appStyle->name());
        style = base ? new TroughStepStyle(base) : new TroughStepStyle();
        style->setParent(qApp);
        madeFor = appStyle;
        madeForName = appStyle->name();
    }
    return style;
}

using Parameter = ParameterScreen::Parameter;

struct RowInfo
{
    const char16_t *barName;
    const char16_t *displayName;
    const char *titleName;
    int minimum;
    int maximum;
    int pageStep; // trough step
    const char *unit;
    int factoryDefault;
};

// One row per numeric parameter, top to bottom. HScroll2's trough step is 1,
// the others' 10; the arrow step is 1 everywhere.
constexpr std::array<RowInfo, ParameterScreen::kParameterCount> kRows{{
    {u"HScroll4", u"ABNormal\u2160_Delay", "Label20", 0, 60, 10, "s", 5},
    {u"HScroll2", u"ABNormal\u2161_Delay", "Label34", 0, 60, 1, "s", 5},
    {u"HScroll7", u"Stop_Delay", "Label61", 0, 90, 10, "s", 90},
    {u"HScroll8", u"Over_Volt", "Label22", 50, 300, 10, "V", 264},
    {u"HScroll9", u"Below_Volt", "Label21", 50, 300, 10, "V", 172},
}};

// A preset sets the bars in this order (row indexes): HScroll2, HScroll4,
// HScroll7, HScroll8, HScroll9.
constexpr std::array<int, ParameterScreen::kParameterCount> kPresetBarOrder{1, 0, 2, 3, 4};

std::array<int, ParameterScreen::kParameterCount> rowValues(int RowInfo::*member)
{
    std::array<int, ParameterScreen::kParameterCount> values{};
    for (size_t i = 0; i < kRows.size(); ++i)
        values[i] = kRows[i].*member;
    return values;
}

int rowIndex(Parameter p)
{
    return int(p);
}

QString fromUtf16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The Chinese captions are designed in 宋体; any installed CJK font will do.
QFont screenFont()
{
    return twips::songFont(9);
}

// Orange digits, centred, on a white bordered field.
const QString kDisplayStyle = QStringLiteral("background-color: rgb(255, 255, 255); color: rgb(255, 128, 0);"
                                             "border: 1px solid rgb(128, 128, 128);");
// Values of the fixed line settings, in red.
const QString kLineValueStyle = QStringLiteral("color: rgb(255, 0, 0);");

// The window is 9000 x 6000 twips with title and menu bar, which leaves
// about 9000 x 5250 for the screen.
constexpr int kScreenWidth = 9000;
constexpr int kScreenHeight = 5250;

} // namespace

ParameterScreen::ParameterScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Set_Para_Frame"));
    setFont(screenFont());
    setFixedSize(twips::size(kScreenWidth, kScreenHeight));

    using namespace formbuilder;
    enum Look { Plain, Display, LineValue };
    const Qt::Alignment C = Qt::AlignCenter, RV = Qt::AlignRight | Qt::AlignVCenter;

    // Twips (whole pixels), relative to the container. Made in this order: the
    // later lie over the earlier.
    // clang-format off
    static const Control kLayout[] = {
        // kind     name                    parent     x      y      w     h     caption                    font align look
        // The five parameter rows: title, display, unit, minimum, bar, maximum.
        {Frame,   "Frame10",              nullptr,   120,    60, 6600, 2970, QT_TR_NOOP("参数")},
        {Label,   "Label62",              "Frame10", 1815,  300, 1200,  270, QT_TR_NOOP("当前值"), 0, C},
        {Label,   "Label63",              "Frame10", 3060,  300,  900,  270, QT_TRANSLATE_NOOP3("ParameterScreen", "最小值", "column heading")},
        {Label,   "Label64",              "Frame10", 5520,  300,  900,  270, QT_TRANSLATE_NOOP3("ParameterScreen", "最大值", "column heading"), 0, RV},
        {Label,   "Label20",              "Frame10",  120,  660, 1890,  330, QT_TR_NOOP("Ⅰ路电压异常延时")},
        {Label,   "ABNormal\u2160_Delay", "Frame10", 2040,  660,  750,  330, {}, 0, C, Display},
        {Label,   "HScroll4_Unit",        "Frame10", 2835,  660,  180,  330},
        {Label,   "HScroll4_Min",         "Frame10", 3030,  660,  390,  330, {}, 0, RV},
        {Label,   "HScroll4_Max",         "Frame10", 5910,  660,  510,  330},
        {HScroll, "HScroll4",             "Frame10", 3480,  690, 2370,  255},
        {Label,   "Label34",              "Frame10",  120, 1110, 1890,  330, QT_TR_NOOP("Ⅱ路电压异常延时")},
        // A text box with no length limit and no handlers of its own.
        {TextBox, "ABNormal\u2161_Delay", "Frame10", 2040, 1110,  750,  330, {}, 0, C, Display},
        {Label,   "HScroll2_Unit",        "Frame10", 2835, 1110,  180,  330},
        {Label,   "HScroll2_Min",         "Frame10", 3030, 1110,  390,  330, {}, 0, RV},
        {Label,   "HScroll2_Max",         "Frame10", 5910, 1110,  510,  330},
        {HScroll, "HScroll2",             "Frame10", 3480, 1140, 2370,  255},
        {Label,   "Label61",              "Frame10",  120, 1560, 1890,  330, QT_TR_NOOP("发电机组停机延时")},
        {Label,   "Stop_Delay",           "Frame10", 2040, 1560,  750,  330, {}, 0, C, Display},
        {Label,   "HScroll7_Unit",        "Frame10", 2835, 1560,  180,  330},
        {Label,   "HScroll7_Min",         "Frame10", 3030, 1560,  390,  330, {}, 0, RV},
        {Label,   "HScroll7_Max",         "Frame10", 5910, 1560,  510,  330},
        {HScroll, "HScroll7",             "Frame10", 3480, 1590, 2370,  255},
        {Label,   "Label22",              "Frame10",  120, 2010, 1890,  330, QT_TR_NOOP("电压上限值 ")},
        {Label,   "Over_Volt",            "Frame10", 2040, 2010,  750,  330, {}, 0, C, Display},
        {Label,   "HScroll8_Unit",        "Frame10", 2835, 2010,  180,  330},
        {Label,   "HScroll8_Min",         "Frame10", 3030, 2010,  390,  330, {}, 0, RV},
        {Label,   "HScroll8_Max",         "Frame10", 5910, 2010,  510,  330},
        {HScroll, "HScroll8",             "Frame10", 3480, 2040, 2370,  255},
        {Label,   "Label21",              "Frame10",  120, 2460, 1890,  330, QT_TR_NOOP("电压下限值 ")},
        {Label,   "Below_Volt",           "Frame10", 2040, 2460,  750,  330, {}, 0, C, Display},
        {Label,   "HScroll9_Unit",        "Frame10", 2835, 2460,  180,  330},
        {Label,   "HScroll9_Min",         "Frame10", 3030, 2460,  390,  330, {}, 0, RV},
        {Label,   "HScroll9_Max",         "Frame10", 5910, 2460,  510,  330},
        {HScroll, "HScroll9",             "Frame10", 3480, 2490, 2370,  255},
        {Progress, "ProgressBar1",        nullptr,  3720, 3090, 3000,  210},

        // Line settings: two pairs of title and red value on each of two lines.
        {Frame,   "Frame7",               nullptr,   120, 3360, 2730, 1800, QT_TR_NOOP("通讯参数")},
        {Label,   "Label28",              "Frame7",   120,  330,  960,  330, QT_TR_NOOP("串行口:")},
        {List,    "Com_Combo",            "Frame7",  1110,  330, 1470,  330},
        {Label,   "Label29",              "Frame7",   120,  780,  900,  270, QT_TR_NOOP("波特率:")},
        {Label,   "Label29_Value",        "Frame7",  1050,  780,  420,  270, fixed("9600"), 0, {}, LineValue},
        {Label,   "Label30",              "Frame7",  1500,  780,  750,  270, QT_TR_NOOP("数据位:")},
        {Label,   "Label36",              "Frame7",  2280,  780,  390,  270, QT_TR_NOOP("8位"), 0, {}, LineValue},
        {Label,   "Label31",              "Frame7",   120, 1080,  900,  270, QT_TR_NOOP("校验位:")},
        {Label,   "Label37",              "Frame7",  1050, 1080,  420,  270, QT_TR_NOOP("无"), 0, {}, LineValue},
        {Label,   "Label32",              "Frame7",  1500, 1080,  750,  270, QT_TR_NOOP("停止位:")},
        {Label,   "Label38",              "Frame7",  2280, 1080,  390,  270, QT_TR_NOOP("2位"), 0, {}, LineValue},
        {Label,   "Write_Label",          "Frame7",   120, 1410, 2490,  270},

        {Frame,   "Frame13",              nullptr,  2940, 3360, 2250, 1800, QT_TR_NOOP("交流选项")},
        {Label,   "Label65",              "Frame13",   90,  330, 2070,  270, QT_TR_NOOP("交流制式")},
        {List,    "AC_Combo",             "Frame13",   90,  660, 2070,  330},

        // Each option shows no text; the label to its left names it.
        {Frame,   "Frame9",               nullptr,  5280, 3360, 1440, 1800, QT_TR_NOOP("优先级")},
        {Label,   "Label25",              "Frame9",   120,  390,  870,  300, QT_TR_NOOP("I路主用")},
        {Label,   "Label26",              "Frame9",   120,  840,  870,  300, QT_TR_NOOP("II路主用")},
        {Label,   "Label27",              "Frame9",   120, 1290,  870,  300, QT_TR_NOOP("无主用")},
        {Option,  "Option1",              "Frame9",  1050,  390,  300,  300},
        {Option,  "Option2",              "Frame9",  1050,  840,  300,  300},
        {Option,  "Option3",              "Frame9",  1050, 1290,  300,  300},

        // Over the lower part of Frame13. It has no function: nothing reads or
        // saves its options, and it is hidden whenever the screen is shown.
        {Frame,   "Frame4",               nullptr,  2940, 4350, 2250,  810, QT_TR_NOOP("发电机开机")},
        {Label,   "Label33",              "Frame4",   120,  240,  900,  270, QT_TR_NOOP("常开输出")},
        {Label,   "Label41",              "Frame4",   120,  510,  900,  270, QT_TR_NOOP("常闭输出")},
        {Option,  "Option4",              "Frame4",  1110,  240,  300,  270},
        {Option,  "Option5",              "Frame4",  1110,  510,  300,  270},

        {Button,  "Min_Command",          nullptr,  6870,  150, 2010,  540, QT_TRANSLATE_NOOP3("ParameterScreen", "最小值", "button")},
        {Button,  "Max_Command",          nullptr,  6870,  870, 2010,  540, QT_TRANSLATE_NOOP3("ParameterScreen", "最大值", "button")},
        {Button,  "Read_Command",         nullptr,  6870, 1590, 2010,  540, QT_TR_NOOP("从控制器读入")},
        {Button,  "Write_Command",        nullptr,  6870, 2310, 2010,  540, QT_TR_NOOP("写入控制器")},
        {Button,  "Restore_Command",      nullptr,  6870, 3030, 2010,  540, QT_TR_NOOP("出厂默认值")},
        {Button,  "Save_Protect_Command", nullptr,  6870, 3750, 2010,  540, QT_TR_NOOP("保存配置")},
        {Button,  "Load_Protect_Command", nullptr,  6870, 4470, 2010,  540, QT_TR_NOOP("载入配置")},
    };
    // clang-format on
    m_form = Form(this, staticMetaObject.className(), kLayout, {}, [this](QWidget *w, const Control &c) {
        if (c.look == Display) {
            // Orange digits, centred, on a white bordered field.
            if (auto *box = qobject_cast<QLineEdit *>(w))
                box->setFrame(false);
            w->setStyleSheet(kDisplayStyle);
            QFont digits = font();
            digits.setBold(true);
            digits.setPointSize(10);
            w->setFont(digits);
        } else if (c.look == LineValue) {
            w->setStyleSheet(kLineValueStyle);
        }
    });

    // The parameter rows.
    for (size_t i = 0; i < kRows.size(); ++i) {
        const RowInfo &row = kRows[i];
        const QString barName = fromUtf16(row.barName);
        m_rowTitles[i] = m_form.get<QLabel>(row.titleName);
        m_form.get<QLabel>(qPrintable(barName + QStringLiteral("_Unit")))->setText(QString::fromLatin1(row.unit));
        m_form.get<QLabel>(qPrintable(barName + QStringLiteral("_Min")))->setText(QString::number(row.minimum));
        m_form.get<QLabel>(qPrintable(barName + QStringLiteral("_Max")))->setText(QString::number(row.maximum));

        auto *bar = m_form.get<QScrollBar>(qPrintable(barName));
        bar->setRange(row.minimum, row.maximum);
        bar->setSingleStep(1);
        bar->setPageStep(row.pageStep);
        bar->setStyle(troughStepStyle());
        // valueChanged comes for every change, the program's too, and only
        // when the value really changes.
        const Parameter p = Parameter(i);
        connect(bar, &QScrollBar::valueChanged, this,
                [this, p](int value) { setDisplayText(p, QString::number(value)); });
        m_bars[i] = bar;
    }
    m_abnormal1Delay = m_form.get<QLabel>("ABNormal\u2160_Delay");
    m_abnormal2Delay = m_form.get<QLineEdit>("ABNormal\u2161_Delay");
    m_stopDelay = m_form.get<QLabel>("Stop_Delay");
    m_overVolt = m_form.get<QLabel>("Over_Volt");
    m_belowVolt = m_form.get<QLabel>("Below_Volt");
    m_progressBar1 = m_form.get<QProgressBar>("ProgressBar1");
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);

    m_comCombo = m_form.get<QComboBox>("Com_Combo");
    m_writeLabel = m_form.get<QLabel>("Write_Label");
    m_acCombo = m_form.get<QComboBox>("AC_Combo");
    m_acCombo->setEditable(false);
    m_option1 = m_form.get<QRadioButton>("Option1");
    m_option2 = m_form.get<QRadioButton>("Option2");
    m_option3 = m_form.get<QRadioButton>("Option3");
    m_frame4 = m_form.get<QGroupBox>("Frame4");
    m_option4 = m_form.get<QRadioButton>("Option4");
    m_option5 = m_form.get<QRadioButton>("Option5");
    m_option5->setChecked(true);
    m_frame4->hide();

    m_minCommand = m_form.get<QPushButton>("Min_Command");
    m_maxCommand = m_form.get<QPushButton>("Max_Command");
    m_readCommand = m_form.get<QPushButton>("Read_Command");
    m_writeCommand = m_form.get<QPushButton>("Write_Command");
    m_restoreCommand = m_form.get<QPushButton>("Restore_Command");
    m_saveProtectCommand = m_form.get<QPushButton>("Save_Protect_Command");
    m_loadProtectCommand = m_form.get<QPushButton>("Load_Protect_Command");
    for (QPushButton *b : {m_minCommand, m_maxCommand, m_readCommand, m_writeCommand, m_restoreCommand,
                           m_saveProtectCommand, m_loadProtectCommand})
        b->setAutoDefault(false);
    connect(m_minCommand, &QPushButton::clicked, this, &ParameterScreen::applyMinimumPreset);
    connect(m_maxCommand, &QPushButton::clicked, this, &ParameterScreen::applyMaximumPreset);
    connect(m_restoreCommand, &QPushButton::clicked, this, &ParameterScreen::ApplyFactoryDefaults);
    connect(m_saveProtectCommand, &QPushButton::clicked, this, &ParameterScreen::saveConfiguration);
    connect(m_loadProtectCommand, &QPushButton::clicked, this, &ParameterScreen::loadConfiguration);

    // Until the factory defaults run, the displays show where the bars stand
    // and source I is the main source.
    for (size_t i = 0; i < m_bars.size(); ++i)
        setDisplayText(Parameter(i), QString::number(m_bars[i]->value()));
    m_option1->setChecked(true);
    m_progressBar1->hide();
    m_writeLabel->hide();

    retranslate();
}

void ParameterScreen::retranslate()
{
    m_form.retranslate();

    // The options and displays carry no caption of their own: screen readers
    // name them after the label beside them.
    m_option1->setAccessibleName(m_form.get<QLabel>("Label25")->text());
    m_option2->setAccessibleName(m_form.get<QLabel>("Label26")->text());
    m_option3->setAccessibleName(m_form.get<QLabel>("Label27")->text());
    m_option4->setAccessibleName(m_form.get<QLabel>("Label33")->text());
    m_option5->setAccessibleName(m_form.get<QLabel>("Label41")->text());
    for (size_t i = 0; i < m_bars.size(); ++i) {
        m_bars[i]->setAccessibleName(m_rowTitles[i]->text().trimmed());
        display(Parameter(i))->setAccessibleName(m_rowTitles[i]->text().trimmed());
    }
}

void ParameterScreen::fillAcCombo()
{
    const int selected = m_acCombo->currentIndex();
    m_acCombo->clear();
    m_acCombo->addItem(tr("单相2线"));
    m_acCombo->addItem(tr("3相4线"));
    if (selected >= 0 && selected < m_acCombo->count())
        m_acCombo->setCurrentIndex(selected);
}

QString ParameterScreen::writeCompletedText()
{
    return tr("写入已完成 ");
}

// --- presets -------------------------------------------------------------------------

void ParameterScreen::applyPreset(const std::array<int, kParameterCount> &values)
{
    for (size_t i = 0; i < values.size(); ++i)
        setDisplayText(Parameter(i), QString::number(values[i]));
    for (int i : kPresetBarOrder)
        m_bars[size_t(i)]->setValue(values[size_t(i)]);
}

void ParameterScreen::applyMinimumPreset()
{
    applyPreset(rowValues(&RowInfo::minimum));
}

void ParameterScreen::applyMaximumPreset()
{
    applyPreset(rowValues(&RowInfo::maximum));
}

void ParameterScreen::ApplyFactoryDefaults()
{
    // Shown only, until the next good poll replaces them; no write sends them.
    emit factoryDelays({QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("60")});
    applyPreset(rowValues(&RowInfo::factoryDefault));
    m_acCombo->setCurrentIndex(1);
    m_option1->setChecked(true);
}

void ParameterScreen::setCorrectionTexts(CorrectionTexts texts)
{
    m_correctionTexts = std::move(texts);
}

// --- values ------------------------------------------------------------------------------

QScrollBar *ParameterScreen::bar(Parameter p) const
{
    return m_bars[size_t(rowIndex(p))];
}

QWidget *ParameterScreen::display(Parameter p) const
{
    switch (p) {
    case Parameter::Abnormal1Delay:
        return m_abnormal1Delay;
    case Parameter::Abnormal2Delay:
        return m_abnormal2Delay;
    case Parameter::StopDelay:
        return m_stopDelay;
    case Parameter::OverVoltage:
        return m_overVolt;
    case Parameter::UnderVoltage:
        return m_belowVolt;
    }
    return nullptr;
}

QString ParameterScreen::displayText(Parameter p) const
{
    if (p == Parameter::Abnormal2Delay)
        return m_abnormal2Delay->text();
    return static_cast<QLabel *>(display(p))->text();
}

void ParameterScreen::setDisplayText(Parameter p, const QString &text)
{
    if (p == Parameter::Abnormal2Delay)
        m_abnormal2Delay->setText(text);
    else
        static_cast<QLabel *>(display(p))->setText(text);
}

bool ParameterScreen::setBarValue(Parameter p, int value)
{
    QScrollBar *b = bar(p);
    if (value < b->minimum() || value > b->maximum())
        return false;
    b->setValue(value);
    return true;
}

bool ParameterScreen::selectAcSystem(int index)
{
    if (index < 0 || index >= m_acCombo->count())
        return false;
    m_acCombo->setCurrentIndex(index);
    return true;
}

int ParameterScreen::priorityCode() const
{
    return priority::codeOfOption(priorityOptionNumber());
}

int ParameterScreen::priorityOptionNumber() const
{
    if (m_option1->isChecked())
        return 1;
    if (m_option2->isChecked())
        return 2;
    if (m_option3->isChecked())
        return 3;
    return 0;
}

void ParameterScreen::selectPriorityCode(int code)
{
    if (const std::optional<int> option = priority::optionOfCode(code))
        selectPriorityOptionNumber(*option);
}

void ParameterScreen::selectPriorityOptionNumber(int number)
{
    switch (number) {
    case 1:
        m_option1->setChecked(true);
        break;
    case 2:
        m_option2->setChecked(true);
        break;
    case 3:
        m_option3->setChecked(true);
        break;
    default:
        break;
    }
}

bool ParameterScreen::abnormal2DelayTextValid() const
{
    // Blanks around the number are harmless; what remains must be plain ASCII
    // digits worth 0..60 seconds, the range of HScroll2.
    const QString text = m_abnormal2Delay->text().trimmed();
    if (text.isEmpty())
        return false;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
        if (value > kRows[size_t(rowIndex(Parameter::Abnormal2Delay))].maximum)
            return false;
    }
    return true;
}

// --- configuration file --------------------------------------------------------------------

ParameterSet ParameterScreen::parameterSet() const
{
    ParameterSet p;
    // The delays and limits come from the bars: text typed into ABNormalⅡ_Delay is not taken.
    p.abnormal1Delay = bar(Parameter::Abnormal1Delay)->value();
    p.abnormal2Delay = bar(Parameter::Abnormal2Delay)->value();
    p.stopDelay = bar(Parameter::StopDelay)->value();
    p.overVoltage = bar(Parameter::OverVoltage)->value();
    p.underVoltage = bar(Parameter::UnderVoltage)->value();
    // The list always has a selection once filled; an empty one gives 0.
    p.acSystem = qMax(0, m_acCombo->currentIndex());
    p.priorityOption = priorityOptionNumber();
    return p;
}

CorrectionSet ParameterScreen::correctionSet() const
{
    const std::array<QString, 6> texts = m_correctionTexts ? m_correctionTexts() : std::array<QString, 6>{};
    CorrectionSet c;
    for (size_t i = 0; i < texts.size(); ++i)
        c.value[i] = configfile::correctionFieldValue(texts[i]);
    return c;
}

QString ParameterScreen::SaveConfigVal2() const
{
    return configfile::buildLine(parameterSet(), correctionSet());
}

void ParameterScreen::LoadConfigVal2(const QString &ConfigVal)
{
    if (!configfile::hasSignature(ConfigVal)) {
        Messages::MsgBadFile(this);
        return;
    }
    const std::optional<configfile::Contents> contents = configfile::parse(ConfigVal);
    if (!contents)
        return;
    const ParameterSet &p = contents->parameters;

    // In file order; the first value a control cannot take ends the load and
    // leaves what was applied before it.
    const std::array<std::pair<Parameter, int>, kParameterCount> bars{{
        {Parameter::Abnormal1Delay, p.abnormal1Delay},
        {Parameter::Abnormal2Delay, p.abnormal2Delay},
        {Parameter::StopDelay, p.stopDelay},
        {Parameter::OverVoltage, p.overVoltage},
        {Parameter::UnderVoltage, p.underVoltage},
    }};
    for (const auto &[parameter, value] : bars) {
        if (!setBarValue(parameter, value))
            return;
    }
    if (!selectAcSystem(p.acSystem))
        return;

    // A bar that already held its value did not rewrite its display; this
    // also replaces text typed into ABNormalⅡ_Delay.
    for (size_t i = 0; i < m_bars.size(); ++i)
        setDisplayText(Parameter(i), QString::number(m_bars[i]->value()));

    selectPriorityOptionNumber(p.priorityOption);
    // The six correction fields are read above and deliberately applied to
    // nothing: the test screen's correction boxes keep their values.
}

void ParameterScreen::setFileChooser(FileChooser chooser)
{
    m_fileChooser = std::move(chooser);
}

QString ParameterScreen::chooseFile(FileAction action)
{
    return m_fileChooser ? m_fileChooser(action) : chooseFileWithDialog(action);
}

QString ParameterScreen::chooseFileWithDialog(FileAction action)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    // Qt's own dialog behaves the same on every platform for the options below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setNameFilters(configfile::qtNameFilters());
    dialog.setFileMode(QFileDialog::AnyFile); // on load, the chosen file need not exist
    if (action == FileAction::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // An existing file is replaced without a question; no suffix is added.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setDefaultSuffix(QString());
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

void ParameterScreen::saveConfiguration()
{
    const QString path = chooseFile(FileAction::Save);
    if (path.isEmpty())
        return;
    // A user who believes the file was saved would lose it: a failed save
    // is said, never quiet.
    const bool saved = configfile::writeLine(path, SaveConfigVal2());
    emit configurationSaved(path, saved);
    if (!saved)
        Messages::MsgSaveFail(this, path);
}

void ParameterScreen::loadConfiguration()
{
    const QString path = chooseFile(FileAction::Load);
    if (path.isEmpty())
        return;
    const std::optional<QString> text = configfile::readPrefix(path);
    if (!text) {
        emit configurationLoaded(path, false);
        return; // a file that cannot be read changes nothing, quietly
    }
    LoadConfigVal2(*text);
    emit configurationLoaded(path, configfile::hasSignature(*text) && configfile::parseFields(*text).has_value());
}

void ParameterScreen::showEvent(QShowEvent *event)
{
    m_frame4->hide();
    QWidget::showEvent(event);
}
