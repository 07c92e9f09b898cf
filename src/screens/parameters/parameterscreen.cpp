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

QLabel *makeLabel(QWidget *parent, const QString &name, const QRect &geometry,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

QGroupBox *makeFrame(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *frame = new QGroupBox(parent);
    frame->setObjectName(name);
    frame->setGeometry(geometry);
    return frame;
}

QRadioButton *makeOption(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *option = new QRadioButton(parent);
    option->setObjectName(name);
    option->setGeometry(geometry);
    return option;
}

// Geometry in pixels (15 twips each). The window is 9000 x 6000 twips with
// title and menu bar, which leaves about 600 x 350 for the screen.
constexpr int kScreenWidth = 600;
constexpr int kScreenHeight = 350;

// Columns of the parameter rows inside Frame10.
constexpr int kTitleX = 8, kTitleWidth = 126;
constexpr int kDisplayX = 136, kDisplayWidth = 50, kDisplayHeight = 22;
constexpr int kUnitX = 189, kUnitWidth = 12;
constexpr int kMinX = 202, kMinWidth = 26;
constexpr int kBarX = 232, kBarWidth = 158, kBarHeight = 17;
constexpr int kMaxX = 394, kMaxWidth = 34;
constexpr int kHeaderY = 20;
constexpr int kFirstRowY = 44, kRowPitch = 30;

} // namespace

ParameterScreen::ParameterScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Set_Para_Frame"));
    setFont(screenFont());
    setFixedSize(kScreenWidth, kScreenHeight);

    buildParameterFrame();
    buildCommunicationFrame();
    buildAcFrame();
    buildPriorityFrame();
    buildGeneratorFrame();
    buildButtons();

    // Until the factory defaults run, the displays show where the bars stand
    // and source I is the main source.
    for (size_t i = 0; i < m_bars.size(); ++i)
        setDisplayText(Parameter(i), QString::number(m_bars[i]->value()));
    m_option1->setChecked(true);
    m_progressBar1->hide();
    m_writeLabel->hide();

    retranslate();
}

void ParameterScreen::buildParameterFrame()
{
    m_frame10 = makeFrame(this, QStringLiteral("Frame10"), QRect(8, 4, 440, 198));

    const int headerCentre = kDisplayX + kDisplayWidth / 2;
    m_label62 =
        makeLabel(m_frame10, QStringLiteral("Label62"), QRect(headerCentre - 40, kHeaderY, 80, 18), Qt::AlignCenter);
    m_label63 = makeLabel(m_frame10, QStringLiteral("Label63"), QRect(kMinX + 2, kHeaderY, 60, 18),
                          Qt::AlignLeft | Qt::AlignVCenter);
    m_label64 = makeLabel(m_frame10, QStringLiteral("Label64"), QRect(kMaxX + kMaxWidth - 60, kHeaderY, 60, 18),
                          Qt::AlignRight | Qt::AlignVCenter);

    for (size_t i = 0; i < kRows.size(); ++i) {
        const RowInfo &row = kRows[i];
        const int y = kFirstRowY + int(i) * kRowPitch;
        const QString barName = fromUtf16(row.barName);

        m_rowTitles[i] =
            makeLabel(m_frame10, QString::fromLatin1(row.titleName), QRect(kTitleX, y, kTitleWidth, kDisplayHeight));

        QWidget *display = nullptr;
        const QRect displayRect(kDisplayX, y, kDisplayWidth, kDisplayHeight);
        if (Parameter(i) == Parameter::Abnormal2Delay) {
            // A text box with no length limit and no handlers of its own.
            m_abnormal2Delay = new QLineEdit(m_frame10);
            m_abnormal2Delay->setAlignment(Qt::AlignCenter);
            m_abnormal2Delay->setFrame(false);
            display = m_abnormal2Delay;
        } else {
            auto *label = new QLabel(m_frame10);
            label->setAlignment(Qt::AlignCenter);
            display = label;
            switch (Parameter(i)) {
            case Parameter::Abnormal1Delay:
                m_abnormal1Delay = label;
                break;
            case Parameter::StopDelay:
                m_stopDelay = label;
                break;
            case Parameter::OverVoltage:
                m_overVolt = label;
                break;
            case Parameter::UnderVoltage:
                m_belowVolt = label;
                break;
            case Parameter::Abnormal2Delay:
                break;
            }
        }
        display->setObjectName(fromUtf16(row.displayName));
        display->setGeometry(displayRect);
        display->setStyleSheet(kDisplayStyle);
        QFont digits = font();
        digits.setBold(true);
        digits.setPointSize(10);
        display->setFont(digits);

        makeLabel(m_frame10, barName + QStringLiteral("_Unit"), QRect(kUnitX, y, kUnitWidth, kDisplayHeight))
            ->setText(QString::fromLatin1(row.unit));
        makeLabel(m_frame10, barName + QStringLiteral("_Min"), QRect(kMinX, y, kMinWidth, kDisplayHeight),
                  Qt::AlignRight | Qt::AlignVCenter)
            ->setText(QString::number(row.minimum));
        makeLabel(m_frame10, barName + QStringLiteral("_Max"), QRect(kMaxX, y, kMaxWidth, kDisplayHeight))
            ->setText(QString::number(row.maximum));

        auto *bar = new QScrollBar(Qt::Horizontal, m_frame10);
        bar->setObjectName(barName);
        bar->setGeometry(kBarX, y + (kDisplayHeight - kBarHeight) / 2, kBarWidth, kBarHeight);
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

    m_progressBar1 = new QProgressBar(this);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setGeometry(248, 206, 200, 14);
    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);
}

void ParameterScreen::buildCommunicationFrame()
{
    m_frame7 = makeFrame(this, QStringLiteral("Frame7"), QRect(8, 224, 182, 120));

    m_label28 = makeLabel(m_frame7, QStringLiteral("Label28"), QRect(8, 22, 64, 22));
    m_comCombo = new QComboBox(m_frame7);
    m_comCombo->setObjectName(QStringLiteral("Com_Combo"));
    m_comCombo->setGeometry(74, 22, 98, 22);

    // Line settings: two pairs of title and red value on each of two lines.
    auto pair = [this](QLabel *&title, const char *titleName, QLabel *&value, const char *valueName, QRect titleRect,
                       int valueWidth) {
        title = makeLabel(m_frame7, QString::fromLatin1(titleName), titleRect);
        value = makeLabel(m_frame7, QString::fromLatin1(valueName),
                          QRect(titleRect.right() + 3, titleRect.y(), valueWidth, titleRect.height()));
        value->setStyleSheet(kLineValueStyle);
    };
    QLabel *baudValue = nullptr;
    pair(m_label29, "Label29", baudValue, "Label29_Value", QRect(8, 52, 60, 18), 28);
    pair(m_label30, "Label30", m_label36, "Label36", QRect(100, 52, 50, 18), 26);
    pair(m_label31, "Label31", m_label37, "Label37", QRect(8, 72, 60, 18), 28);
    pair(m_label32, "Label32", m_label38, "Label38", QRect(100, 72, 50, 18), 26);
    baudValue->setText(QStringLiteral("9600")); // the same in both languages

    m_writeLabel = makeLabel(m_frame7, QStringLiteral("Write_Label"), QRect(8, 94, 166, 18));
}

void ParameterScreen::buildAcFrame()
{
    m_frame13 = makeFrame(this, QStringLiteral("Frame13"), QRect(196, 224, 150, 120));
    m_label65 = makeLabel(m_frame13, QStringLiteral("Label65"), QRect(6, 22, 138, 18));
    m_acCombo = new QComboBox(m_frame13);
    m_acCombo->setObjectName(QStringLiteral("AC_Combo"));
    m_acCombo->setEditable(false);
    m_acCombo->setGeometry(6, 44, 138, 22);
}

void ParameterScreen::buildPriorityFrame()
{
    m_frame9 = makeFrame(this, QStringLiteral("Frame9"), QRect(352, 224, 96, 120));
    // Each option shows no text; the label to its left names it.
    const int labelX = 8, labelWidth = 58, optionX = 70;
    m_label25 = makeLabel(m_frame9, QStringLiteral("Label25"), QRect(labelX, 26, labelWidth, 20));
    m_label26 = makeLabel(m_frame9, QStringLiteral("Label26"), QRect(labelX, 56, labelWidth, 20));
    m_label27 = makeLabel(m_frame9, QStringLiteral("Label27"), QRect(labelX, 86, labelWidth, 20));
    m_option1 = makeOption(m_frame9, QStringLiteral("Option1"), QRect(optionX, 26, 20, 20));
    m_option2 = makeOption(m_frame9, QStringLiteral("Option2"), QRect(optionX, 56, 20, 20));
    m_option3 = makeOption(m_frame9, QStringLiteral("Option3"), QRect(optionX, 86, 20, 20));
}

void ParameterScreen::buildGeneratorFrame()
{
    // Over the lower part of Frame13. It has no function: nothing reads or
    // saves its options, and it is hidden whenever the screen is shown.
    m_frame4 = makeFrame(this, QStringLiteral("Frame4"), QRect(196, 290, 150, 54));
    m_label33 = makeLabel(m_frame4, QStringLiteral("Label33"), QRect(8, 16, 60, 18));
    m_label41 = makeLabel(m_frame4, QStringLiteral("Label41"), QRect(8, 34, 60, 18));
    m_option4 = makeOption(m_frame4, QStringLiteral("Option4"), QRect(74, 16, 20, 18));
    m_option5 = makeOption(m_frame4, QStringLiteral("Option5"), QRect(74, 34, 20, 18));
    m_option5->setChecked(true);
    m_frame4->raise();
    m_frame4->hide();
}

void ParameterScreen::buildButtons()
{
    const int x = 458, width = 134, height = 36, pitch = 48;
    int y = 10;
    auto button = [&](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, width, height);
        b->setAutoDefault(false);
        y += pitch;
        return b;
    };
    m_minCommand = button("Min_Command");
    m_maxCommand = button("Max_Command");
    m_readCommand = button("Read_Command");
    m_writeCommand = button("Write_Command");
    m_restoreCommand = button("Restore_Command");
    m_saveProtectCommand = button("Save_Protect_Command");
    m_loadProtectCommand = button("Load_Protect_Command");

    connect(m_minCommand, &QPushButton::clicked, this, &ParameterScreen::applyMinimumPreset);
    connect(m_maxCommand, &QPushButton::clicked, this, &ParameterScreen::applyMaximumPreset);
    connect(m_restoreCommand, &QPushButton::clicked, this, &ParameterScreen::ApplyFactoryDefaults);
    connect(m_saveProtectCommand, &QPushButton::clicked, this, &ParameterScreen::saveConfiguration);
    connect(m_loadProtectCommand, &QPushButton::clicked, this, &ParameterScreen::loadConfiguration);
}

void ParameterScreen::retranslate()
{
    m_frame10->setTitle(tr("参数"));
    m_label62->setText(tr("当前值"));
    m_label63->setText(tr("最小值", "column heading"));
    m_label64->setText(tr("最大值", "column heading"));
    m_rowTitles[0]->setText(tr("Ⅰ路电压异常延时"));
    m_rowTitles[1]->setText(tr("Ⅱ路电压异常延时"));
    m_rowTitles[2]->setText(tr("发电机组停机延时"));
    m_rowTitles[3]->setText(tr("电压上限值 "));
    m_rowTitles[4]->setText(tr("电压下限值 "));

    m_minCommand->setText(tr("最小值", "button"));
    m_maxCommand->setText(tr("最大值", "button"));
    m_readCommand->setText(tr("从控制器读入"));
    m_writeCommand->setText(tr("写入控制器"));
    m_restoreCommand->setText(tr("出厂默认值"));
    m_saveProtectCommand->setText(tr("保存配置"));
    m_loadProtectCommand->setText(tr("载入配置"));

    m_frame7->setTitle(tr("通讯参数"));
    m_label28->setText(tr("串行口:"));
    m_label29->setText(tr("波特率:"));
    m_label30->setText(tr("数据位:"));
    m_label31->setText(tr("校验位:"));
    m_label32->setText(tr("停止位:"));
    m_label36->setText(tr("8位"));
    m_label37->setText(tr("无"));
    m_label38->setText(tr("2位"));

    m_frame13->setTitle(tr("交流选项"));
    m_label65->setText(tr("交流制式"));
    m_frame9->setTitle(tr("优先级"));
    m_label25->setText(tr("I路主用"));
    m_label26->setText(tr("II路主用"));
    m_label27->setText(tr("无主用"));
    m_frame4->setTitle(tr("发电机开机"));
    m_label33->setText(tr("常开输出"));
    m_label41->setText(tr("常闭输出"));

    // The options and displays carry no caption of their own: screen readers
    // name them after the label beside them.
    m_option1->setAccessibleName(m_label25->text());
    m_option2->setAccessibleName(m_label26->text());
    m_option3->setAccessibleName(m_label27->text());
    m_option4->setAccessibleName(m_label33->text());
    m_option5->setAccessibleName(m_label41->text());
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
    const std::array<const char *, 3> delays{"10", "10", "60"};
    for (size_t i = 0; i < delays.size(); ++i) {
        if (m_testScreenDelayBoxes[i])
            m_testScreenDelayBoxes[i]->setText(QString::fromLatin1(delays[i]));
    }
    applyPreset(rowValues(&RowInfo::factoryDefault));
    m_acCombo->setCurrentIndex(1);
    m_option1->setChecked(true);
}

void ParameterScreen::setTestScreenDelayBoxes(QLineEdit *normal1Delay, QLineEdit *normal2Delay, QLineEdit *startDelay)
{
    m_testScreenDelayBoxes = {normal1Delay, normal2Delay, startDelay};
}

void ParameterScreen::setCorrectionBoxes(std::array<QLineEdit *, 6> boxes)
{
    for (size_t i = 0; i < boxes.size(); ++i)
        m_correctionBoxes[i] = boxes[i];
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
    switch (priorityOptionNumber()) {
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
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
    switch (code) {
    case 3:
        m_option1->setChecked(true);
        break;
    case 2:
        m_option2->setChecked(true);
        break;
    case 1:
        m_option3->setChecked(true);
        break;
    default:
        break;
    }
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

QString ParameterScreen::SaveConfigVal2() const
{
    configfile::Fields fields{};
    for (size_t i = 0; i < m_correctionBoxes.size(); ++i)
        fields[configfile::Corr1A + i] =
            configfile::correctionFieldValue(m_correctionBoxes[i] ? m_correctionBoxes[i]->text() : QString());
    // The delays and limits come from the bars: text typed into ABNormalⅡ_Delay is not saved.
    fields[configfile::Abnormal1Delay] = m_bars[0]->value();
    fields[configfile::Abnormal2Delay] = m_bars[1]->value();
    fields[configfile::StopDelay] = m_bars[2]->value();
    fields[configfile::OverVoltage] = m_bars[3]->value();
    fields[configfile::UnderVoltage] = m_bars[4]->value();
    // The list always has a selection once filled; an empty one writes 0.
    fields[configfile::AcSystem] = qMax(0, m_acCombo->currentIndex());
    fields[configfile::PriorityOption] = priorityOptionNumber();
    return configfile::buildLine(fields);
}

void ParameterScreen::LoadConfigVal2(const QString &ConfigVal)
{
    if (!configfile::hasSignature(ConfigVal)) {
        Messages::MsgBadFile(this);
        return;
    }
    const std::optional<configfile::Fields> fields = configfile::parseFields(ConfigVal);
    if (!fields)
        return;
    const configfile::Fields &f = *fields;

    // In file order; the first value a control cannot take ends the load and
    // leaves what was applied before it.
    const std::array<std::pair<Parameter, configfile::Field>, kParameterCount> bars{{
        {Parameter::Abnormal1Delay, configfile::Abnormal1Delay},
        {Parameter::Abnormal2Delay, configfile::Abnormal2Delay},
        {Parameter::StopDelay, configfile::StopDelay},
        {Parameter::OverVoltage, configfile::OverVoltage},
        {Parameter::UnderVoltage, configfile::UnderVoltage},
    }};
    for (const auto &[parameter, field] : bars) {
        if (!setBarValue(parameter, int(f[field])))
            return;
    }
    if (!selectAcSystem(int(f[configfile::AcSystem])))
        return;

    // A bar that already held its value did not rewrite its display; this
    // also replaces text typed into ABNormalⅡ_Delay.
    for (size_t i = 0; i < m_bars.size(); ++i)
        setDisplayText(Parameter(i), QString::number(m_bars[i]->value()));

    selectPriorityOptionNumber(int(f[configfile::PriorityOption]));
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
