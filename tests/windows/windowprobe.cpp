// SPDX-License-Identifier: MIT
// A Qt generic plugin the Windows checks load into the installed tool
// (QT_QPA_GENERIC_PLUGINS=ksw560mwindowprobe, QT_PLUGIN_PATH at its folder):
// it watches the tool's top-level windows from inside the process and writes
// what it sees into the file KSW560M_PROBE_OUT, one line per window and per
// named control ("window <objectName> <title>", "control <objectName> <text>",
// and "button <box> <text>" for each button of a message box).
// It chooses Chinese on the start form and presses 继续 (Command1), answers a
// message box with its default button, and ends the program once the main
// window (Main_Form) has been written down, or KSW560M_PROBE_LINGER_MS
// later (to let it poll). A program that shows neither window writes
// "timeout" after 120 s and exits 3.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

class WindowProbe : public QObject
{
public:
    WindowProbe()
    {
        m_out.setFileName(qEnvironmentVariable("KSW560M_PROBE_OUT"));
        m_out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        m_clock.start();
        connect(&m_tick, &QTimer::timeout, this, [this] { look(); });
        m_tick.start(250);
    }

private:
    void write(const QString &line)
    {
        m_out.write(line.toUtf8() + '\n');
        m_out.flush();
    }

    void writeDown(QWidget *w)
    {
        write(QStringLiteral("window %1 %2").arg(w->objectName(), w->windowTitle()));
        const auto controls = w->findChildren<QWidget *>();
        for (QWidget *c : controls) {
            if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
                continue;
            QString text;
            if (auto *l = qobject_cast<QLabel *>(c))
                text = l->text();
            else if (auto *b = qobject_cast<QAbstractButton *>(c))
                text = b->text();
            write(QStringLiteral("control %1 %2").arg(c->objectName(), text));
        }
    }

    void look()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows) {
            if (!w->isVisible() || w->objectName().isEmpty())
                continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                writeDown(box);
                // Standard buttons have no object name; their texts are Qt's own.
                for (QAbstractButton *b : box->buttons())
                    write(QStringLiteral("button %1 %2").arg(box->objectName(), b->text()));
                if (QAbstractButton *b = box->defaultButton() ? box->defaultButton() : box->buttons().value(0))
                    b->click();
                continue;
            }
            if (m_seen.contains(w->objectName()))
                continue;
            m_seen.insert(w->objectName());
            writeDown(w);
            if (w->objectName() == QLatin1String("FrmLanguage")) {
                if (auto *chinese = w->findChild<QRadioButton *>(QStringLiteral("Option1")))
                    chinese->click();
                if (auto *go = w->findChild<QPushButton *>(QStringLiteral("Command1")))
                    QTimer::singleShot(500, go, &QPushButton::click);
            } else if (w->objectName() == QLatin1String("Main_Form")) {
                const int linger = qEnvironmentVariableIntValue("KSW560M_PROBE_LINGER_MS");
                QTimer::singleShot(std::max(linger, 1000), this, [this] {
                    write(QStringLiteral("done"));
                    ::_Exit(0);
                });
            }
        }
        if (!m_seen.contains(QStringLiteral("Main_Form")) && m_clock.elapsed() > 120000) {
            write(QStringLiteral("timeout"));
            ::_Exit(3);
        }
    }

    QFile m_out;
    QTimer m_tick;
    QElapsedTimer m_clock;
    QSet<QString> m_seen;
};

} // namespace

class WindowProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "windowprobe.json")
public:
    QObject *create(const QString &, const QString &) override { return new WindowProbe; }
};

#include "windowprobe.moc"
