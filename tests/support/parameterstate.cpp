// SPDX-License-Identifier: MIT
#include "parameterstate.h"

#include "parameterscreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

// The displays and bars of the five parameters, in the screen's order.
const char *const kDisplayNames[] = {"ABNormalⅠ_Delay", "ABNormalⅡ_Delay", "Stop_Delay", "Over_Volt", "Below_Volt"};
// The order here is the order of the values in ParameterState::bars.
const char *const kBarNames[] = {"HScroll4", "HScroll2", "HScroll7", "HScroll8", "HScroll9"};

// Searches all descendants of the screen and ends the run unless exactly one matches, so a renamed
// or doubled control cannot pass unnoticed and callers need no null check.
template <typename T> T *control(const QWidget &screen, const QString &name)
{
    const QList<T *> found = screen.findChildren<T *>(name);
    if (found.size() != 1)
        qFatal("expected one control named %s, found %d", qPrintable(name), int(found.size()));
    return found.first();
}

} // namespace

// QTest calls this to print the values of a failed comparison and frees the result with delete[],
// hence qstrdup().
char *toString(const ParameterState &s)
{
    QStringList bars;
    for (int b : s.bars)
        bars << QString::number(b);
    return qstrdup(qPrintable(QStringLiteral("Option%1, AC %2, displays [%3], bars [%4]")
                                  .arg(s.option)
                                  .arg(s.acSystem)
                                  .arg(s.displays.join(u", "), bars.join(u", "))));
}

ParameterState parameterState(const ParameterScreen &screen)
{
    // Read from the controls as the user sees them.
    ParameterState s;
    // With no button checked, the option keeps the value it was created with.
    for (int i = 1; i <= 3; ++i) {
        if (control<QRadioButton>(screen, QStringLiteral("Option%1").arg(i))->isChecked())
            s.option = i;
    }
    // This is the position in the list, -1 when nothing is selected.
    s.acSystem = control<QComboBox>(screen, QStringLiteral("AC_Combo"))->currentIndex();
    for (const char *name : kDisplayNames) {
        // Looked up as a plain widget because a display may be a label or a line edit; it must be
        // one of the two, as the second cast is not checked.
        QWidget *w = control<QWidget>(screen, QString::fromUtf8(name));
        if (auto *label = qobject_cast<QLabel *>(w))
            s.displays << label->text();
        else
            s.displays << qobject_cast<QLineEdit *>(w)->text();
    }
    for (const char *name : kBarNames)
        s.bars << control<QScrollBar>(screen, QString::fromLatin1(name))->value();
    return s;
}
