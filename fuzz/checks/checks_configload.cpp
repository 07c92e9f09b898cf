// SPDX-License-Identifier: MIT
#include "fuzzchecks.h"
#include "reference.h"

#include "configfile.h"
#include "parameterscreen.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace fuzzchecks {

namespace {

using Parameter = ParameterScreen::Parameter;

// What the screen shows that a load may touch.
struct ScreenState
{
    std::array<int, 5> bars{};
    std::array<QString, 5> displays;
    int acSystem = -1;
    int option = 0;
    std::array<QString, 6> corrections;

    bool operator==(const ScreenState &o) const
    {
        return bars == o.bars && displays == o.displays && acSystem == o.acSystem && option == o.option
               && corrections == o.corrections;
    }
    QString toString() const
    {
        QStringList parts;
        for (size_t i = 0; i < bars.size(); ++i)
            parts << QStringLiteral("%1/\"%2\"").arg(bars[i]).arg(displays[i]);
        parts << QStringLiteral("AC %1").arg(acSystem) << QStringLiteral("option %1").arg(option);
        parts << QStringLiteral("corrections %1")
                     .arg(QStringList(corrections.begin(), corrections.end()).join(QLatin1Char(',')));
        return parts.join(QLatin1Char(' '));
    }
};

// Ranges of the five bars, top to bottom, and the two AC-system entries.
constexpr std::array<std::pair<int, int>, 5> kBarRanges{{{0, 60}, {0, 60}, {0, 90}, {50, 300}, {50, 300}}};
constexpr int kAcEntries = 2;
// Field numbers of the bars, the AC system and the priority option in the file.
constexpr size_t kFirstBarField = 6, kAcField = 11, kOptionField = 12;

ScreenState readScreen(const ParameterScreen &screen, const std::array<QLineEdit *, 6> &corrections)
{
    ScreenState s;
    for (size_t i = 0; i < s.bars.size(); ++i) {
        s.bars[i] = screen.bar(Parameter(i))->value();
        s.displays[i] = screen.displayText(Parameter(i));
    }
    s.acSystem = screen.acCombo()->currentIndex();
    s.option = screen.priorityOptionNumber();
    for (size_t i = 0; i < corrections.size(); ++i)
        s.corrections[i] = corrections[i]->text();
    return s;
}

// The load as the rules describe it: nothing without good fields; then the
// bars and the AC system in file order up to the first value its control
// cannot take (a bar that changes rewrites its display); after all of them
// the displays from the bars and the priority option.
ScreenState expectedLoad(ScreenState s, const std::optional<reference::ConfigFields> &fields)
{
    if (!fields)
        return s;
    const reference::ConfigFields &f = *fields;
    for (size_t i = 0; i < s.bars.size(); ++i) {
        const qint64 v = f[kFirstBarField + i];
        if (v < kBarRanges[i].first || v > kBarRanges[i].second)
            return s;
        if (s.bars[i] != int(v)) {
            s.bars[i] = int(v);
            s.displays[i] = QString::number(v);
        }
    }
    if (f[kAcField] >= kAcEntries)
        return s;
    s.acSystem = int(f[kAcField]);
    for (size_t i = 0; i < s.bars.size(); ++i)
        s.displays[i] = QString::number(s.bars[i]);
    if (f[kOptionField] >= 1 && f[kOptionField] <= 3)
        s.option = int(f[kOptionField]);
    return s;
}

// Values the controls can take, and a saved line that says what the screen shows.
QString checkScreen(const ParameterScreen &screen, const ScreenState &s)
{
    for (size_t i = 0; i < s.bars.size(); ++i) {
        if (s.bars[i] < kBarRanges[i].first || s.bars[i] > kBarRanges[i].second)
            return QStringLiteral("bar %1 holds %2, outside its range").arg(i).arg(s.bars[i]);
    }
    if (s.acSystem < 0 || s.acSystem >= kAcEntries || screen.acCombo()->count() != kAcEntries)
        return QStringLiteral("AC_Combo selects %1 of %2 entries").arg(s.acSystem).arg(screen.acCombo()->count());
    const int checked =
        int(screen.option1()->isChecked()) + int(screen.option2()->isChecked()) + int(screen.option3()->isChecked());
    if (checked != 1)
        return QStringLiteral("%1 priority options are selected").arg(checked);

    const QString line = screen.SaveConfigVal2();
    const std::optional<reference::ConfigFields> saved = reference::configFields(line);
    if (line.size() != configfile::kLineLength || !line.startsWith(QLatin1String("KSW560M000")) || !saved)
        return QStringLiteral("the screen saves \"%1\"").arg(line);
    for (size_t i = 0; i < s.bars.size(); ++i) {
        if ((*saved)[kFirstBarField + i] != s.bars[i])
            return QStringLiteral("the screen saves \"%1\", bar %2 holds %3").arg(line).arg(i).arg(s.bars[i]);
    }
    if ((*saved)[kAcField] != s.acSystem || (*saved)[kOptionField] != s.option)
        return QStringLiteral("the screen saves \"%1\" for AC %2, option %3").arg(line).arg(s.acSystem).arg(s.option);
    return {};
}

} // namespace

ConfigLoadRig::ConfigLoadRig()
    : m_screen(std::make_unique<ParameterScreen>())
{
    for (QLineEdit *&box : m_corrections)
        box = new QLineEdit(m_screen.get());
    m_screen->setCorrectionTexts([this] {
        std::array<QString, 6> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = m_corrections[i]->text();
        return texts;
    });
    m_screen->fillAcCombo();
}

ConfigLoadRig::~ConfigLoadRig() = default;

QString ConfigLoadRig::check(const QByteArray &data)
{
    // The start-up state with text typed into ABNormalⅡ_Delay, which only a
    // change of HScroll2 or a whole load replaces.
    m_screen->ApplyFactoryDefaults();
    m_screen->abnormal2Delay()->setText(QStringLiteral("typed"));
    for (QLineEdit *box : m_corrections)
        box->setText(QStringLiteral("220"));
    const ScreenState before = readScreen(*m_screen, m_corrections);

    // As a file load hands it over, one character per byte; without the
    // signature a load only shows the wrong-file message, so every text gets one.
    QString text = QString::fromLatin1(data);
    if (!configfile::hasSignature(text))
        text = QLatin1String("KSW560M") + text.mid(7);

    m_screen->LoadConfigVal2(text);
    QCoreApplication::sendPostedEvents();

    const ScreenState after = readScreen(*m_screen, m_corrections);
    const ScreenState expected = expectedLoad(before, reference::configFields(text));
    if (!(after == expected))
        return QStringLiteral("loading \"%1\" leaves %2, expected %3")
            .arg(text.left(120), after.toString(), expected.toString());
    return checkScreen(*m_screen, after);
}

} // namespace fuzzchecks
