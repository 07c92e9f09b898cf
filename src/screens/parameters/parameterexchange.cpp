#include "parameterexchange.h"

#include "controllerlink.h"
#include "datamap.h"
#include "language.h"
#include "messages.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <functional>

namespace {
template <typename T>
T *child(QWidget &parent, const char *name)
{
    T *w = parent.findChild<T *>(QString::fromUtf8(name));
    if (!w)
        qFatal("parameter screen lacks %s", name);
    return w;
}
constexpr std::chrono::milliseconds kHoldAtFull{500};
} // namespace

ParameterExchange::ParameterExchange(ControllerLink &link, QWidget &parameterScreen, QWidget *rxdLamp,
                                     QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_screen(parameterScreen)
    , m_rxdLamp(rxdLamp)
{
    QWidget &s = parameterScreen;
    m_read = child<QPushButton>(s, "Read_Command");
    m_write = child<QPushButton>(s, "Write_Command");
    m_restore = child<QPushButton>(s, "Restore_Command");
    m_min = child<QPushButton>(s, "Min_Command");
    m_max = child<QPushButton>(s, "Max_Command");
    m_options = {child<QRadioButton>(s, "Option1"), child<QRadioButton>(s, "Option2"),
                 child<QRadioButton>(s, "Option3")};
    m_acCombo = child<QComboBox>(s, "AC_Combo");
    m_abnormal1 = child<QLabel>(s, "ABNormalⅠ_Delay");
    m_abnormal2 = child<QLineEdit>(s, "ABNormalⅡ_Delay");
    m_stop = child<QLabel>(s, "Stop_Delay");
    m_over = child<QLabel>(s, "Over_Volt");
    m_below = child<QLabel>(s, "Below_Volt");
    m_hscroll4 = child<QScrollBar>(s, "HScroll4");
    m_hscroll2 = child<QScrollBar>(s, "HScroll2");
    m_hscroll7 = child<QScrollBar>(s, "HScroll7");
    m_hscroll8 = child<QScrollBar>(s, "HScroll8");
    m_hscroll9 = child<QScrollBar>(s, "HScroll9");
    m_progress = child<QProgressBar>(s, "ProgressBar1");
    m_writeLabel = child<QLabel>(s, "Write_Label");
    connect(m_read, &QPushButton::clicked, this, &ParameterExchange::read);
    connect(m_write, &QPushButton::clicked, this, &ParameterExchange::write);
}

bool ParameterExchange::abnormal2DelayAcceptable(const QString &text)
{
    // The parameter screen's rule: leading zeros are fine ("060" is 60).
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    return digits.match(t).hasMatch() && ok && value <= 60;
}

void ParameterExchange::setButtons(bool enabled, bool allFive)
{
    m_write->setEnabled(enabled);
    m_read->setEnabled(enabled);
    if (allFive) {
        m_restore->setEnabled(enabled);
        m_min->setEnabled(enabled);
        m_max->setEnabled(enabled);
    }
}

void ParameterExchange::read()
{
    setButtons(false, false);
    [this] {
        ControllerLink::Operation operation(m_link);
        if (!m_link.sendBlockRead(datamap::kParameterBlock.number))
            return; // no port: the read ends quietly
        m_link.startWindow(datamap::kParameterBlock.window);
        m_link.waitWindow();
        QByteArray reply;
        const auto result = m_link.takeReply(datamap::kParameterBlock.replyLength, reply);
        if (result == ControllerLink::Reply::PortFailed)
            return;
        if (result == ControllerLink::Reply::None) {
            Messages::MsgNoReply(m_screen.window());
            return;
        }
        if (m_rxdLamp)
            m_rxdLamp->setProperty("color", QColor(0, 255, 0));
        if (result == ControllerLink::Reply::Good)
            applyParameters(reply);
    }();
    setButtons(true, false);
    emit readFinished();
}

void ParameterExchange::applyParameters(const QByteArray &reply)
{
    const datamap::ParameterBlock p = datamap::decodeParameter(reply);
    // The priority (byte 14) and the AC system (byte 13) go onto the screen
    // first, so a voltage limit further on that overflows does not keep them
    // off it; the decoder stops at that limit and leaves them unset.
    const int priority = datamap::u8At(reply, 14);
    const int acSystem = datamap::u8At(reply, 13);

    // Fields go onto the screen in this order; the first value its control
    // cannot take (or a 16-bit field that overflows) ends the apply there.
    switch (priority) {
    case 3: m_options[0]->setChecked(true); break;
    case 2: m_options[1]->setChecked(true); break;
    case 1: m_options[2]->setChecked(true); break;
    default: break; // no option for it: the options stay as they are
    }
    if (acSystem < 0 || acSystem >= m_acCombo->count())
        return;
    m_acCombo->setCurrentIndex(acSystem);

    // Display first, then its bar; a bar that cannot take the value keeps its
    // old one while the display already shows the new value.
    const auto apply = [](const std::function<void(const QString &)> &display, QScrollBar *bar, int value) {
        display(QString::number(value));
        if (value < bar->minimum() || value > bar->maximum())
            return false;
        bar->setValue(value);
        return true;
    };
    const auto label = [](QLabel *l) { return [l](const QString &t) { l->setText(t); }; };
    if (!apply(label(m_abnormal1), m_hscroll4, p.Abnormal1Delay))
        return;
    if (!apply([this](const QString &t) { m_abnormal2->setText(t); }, m_hscroll2, p.Abnormal2Delay))
        return;
    if (!apply(label(m_stop), m_hscroll7, p.StopDelay))
        return;
    if (!p.OverVoltage || !apply(label(m_over), m_hscroll8, *p.OverVoltage))
        return;
    if (!p.UnderVoltage)
        return;
    apply(label(m_below), m_hscroll9, *p.UnderVoltage);
}

void ParameterExchange::write()
{
    // A text the delay box cannot stand for is refused before anything is asked.
    if (!abnormal2DelayAcceptable(m_abnormal2->text())) {
        Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Abnormal2Delay);
        m_abnormal2->setFocus();
        return;
    }
    bool succeeded = false;
    if (Messages::MsgConfirmWrite(m_screen.window())) {
        setButtons(false, true);
        ControllerLink::Operation operation(m_link);
        struct Step
        {
            quint16 reg;
            std::function<QString()> value; // read when the step begins
            int progress;
        };
        const Step steps[] = {
            {datamap::kRegPriority,
             [this] {
                 return QString::number(m_options[0]->isChecked() ? 3 : m_options[1]->isChecked() ? 2 : 1);
             },
             15},
            {datamap::kRegAcSystem, [this] { return QString::number(m_acCombo->currentIndex()); }, 30},
            {datamap::kRegAbnormal1Delay, [this] { return m_abnormal1->text(); }, 45},
            {datamap::kRegAbnormal2Delay, [this] { return m_abnormal2->text(); }, 60},
            {datamap::kRegStopDelay, [this] { return m_stop->text(); }, 70},
            {datamap::kRegOverVoltage, [this] { return m_over->text(); }, 85},
            {datamap::kRegUnderVoltage, [this] { return m_below->text(); }, 100},
        };
        bool ok = true;
        for (const Step &step : steps) {
            const QString text = step.value();
            if (step.reg == datamap::kRegAbnormal2Delay && !abnormal2DelayAcceptable(text)) {
                // Changed to something unusable while the write ran.
                Messages::MsgBadValue(m_screen.window(), Messages::BadValue::Abnormal2Delay);
                ok = false;
                break;
            }
            if (!m_link.Send_Com_String(text, step.reg)) {
                if (m_link.lastWriteFailure() == ControllerLink::WriteFailure::PortNotOpen)
                    Messages::MsgNoPort(m_screen.window());
                ok = false;
                break;
            }
            if (step.reg == datamap::kRegPriority) {
                m_progress->show();
                m_writeLabel->show();
            }
            m_progress->setValue(step.progress);
            m_writeLabel->setText(tr("写入已完成 %1%").arg(step.progress));
        }
        if (ok)
            m_link.pause(kHoldAtFull); // the 100 % state stays visible for half a second
        succeeded = ok;
    }
    m_progress->hide();
    m_writeLabel->hide();
    setButtons(true, true);
    emit writeFinished(succeeded);
}
