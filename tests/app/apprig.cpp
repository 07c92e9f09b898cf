/*
 * Runs the main window on a simulated port inside a test and presses the buttons of the message
 * boxes it opens. The answerer works from a timer, so it gets its turn in the event loop of a
 * modal box while the call that opened the box is still waiting. The rig makes the answerer first,
 * then hands the port over to the window and from there on reaches port and model through that
 * window. Tests read the traffic back as block numbers, found by comparing each request with
 * readRequest().
 */
#include "apprig.h"

#include "language.h"
#include "pollcycle.h"

#include <QAbstractButton>
#include <QApplication>

ModalAnswerer::ModalAnswerer(std::chrono::milliseconds deadline, QObject *parent)
    : QObject(parent)
    , m_deadlineMs(deadline.count())
{
    m_since.start();
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
    m_timer.start();
}

void ModalAnswerer::answer(const QString &name, QMessageBox::StandardButton button)
{
    m_answers.insert(name, button);
}

QStringList ModalAnswerer::names() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out << s.name;
    return out;
}

void ModalAnswerer::look()
{
    if (m_since.elapsed() > m_deadlineMs) {
        m_timer.stop();
        return;
    }
    // The list holds QPointers, which become null when a box is destroyed, so a new box at the
    // same address is not taken for one already answered.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || m_answered.contains(box))
        return;
    // Marked before the hook and the click, so that a timer tick during either does not handle the
    // same box twice.
    m_answered << box;
    m_seen.append({box->objectName(), box->windowTitle(), box->text(), m_clock ? m_clock() : m_since.elapsed()});
    if (onShown)
        onShown(box);
    // With nothing chosen, a box with Retry and Cancel gets Cancel, and one with OK alone gets OK.
    // A chosen button that the box does not have leads to reject() below.
    QMessageBox::StandardButton which = m_answers.value(box->objectName(), QMessageBox::NoButton);
    if (which == QMessageBox::NoButton)
        which = box->button(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok;
    if (QAbstractButton *b = box->button(which))
        b->click();
    else
        box->reject();
}

AppRig::AppRig()
    : AppRig(Options{})
{
}

AppRig::AppRig(const Options &options)
{
    m_answerer = std::make_unique<ModalAnswerer>();

    auto port = std::make_unique<SimulatedPort>();
    port->setPresentPorts(options.presentPorts);
    port->model().setFrozen(options.frozen);
    // Moving the unique_ptr into the window leaves the port at the same address, so this pointer
    // holds for as long as the window keeps the port.
    m_answerer->setClock([p = port.get()] { return p->clockMs(); });
    if (options.beforeWindow)
        options.beforeWindow(*m_answerer);
    m_form = std::make_unique<MainForm>(std::move(port),
                                        Session{options.language, options.serviceMode,
                                                options.ownEnd ? std::function<void()>()
                                                               : std::function<void()>([this] { ++m_endRequests; })});
    m_form->show();
}

AppRig::~AppRig()
{
    // The window goes first, while the answerer still exists. The language is not part of the rig,
    // so Chinese is set again for the next test.
    m_form.reset();
    m_answerer.reset();
    language::apply(language::kChinese);
}

QColor AppRig::color(const QString &lamp)
{
    // An unknown lamp gives an invalid colour, which equals neither of the lamp colours.
    QWidget *w = find(lamp);
    return w ? w->property("color").value<QColor>() : QColor();
}

QList<int> AppRig::blocksOnLine(int from)
{
    QList<int> out;
    const auto frames = port().requests();
    // Requests for blocks 0 and 1 followed by some other request give {0, 1, -1}; with `from` 1
    // the result is {1, -1}.
    for (int i = from; i < frames.size(); ++i) {
        int block = -1;
        for (int b = 0; b < 5; ++b) {
            if (frames[i].bytes == readRequest(b))
                block = b;
        }
        out << block;
    }
    return out;
}

void AppRig::tickNow()
{
    m_form->pollCycle().stop();
    m_form->pollCycle().tick();
}

QByteArray readRequest(int block)
{
    static const char *const frames[] = {"010300000000CA45", "0103000100000A14", "0103000200000AE4",
                                         "010300030000CAB5", "0103000400000B04"};
    return QByteArray::fromHex(frames[block]);
}
