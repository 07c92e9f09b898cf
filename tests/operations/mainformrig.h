#pragma once

#include "controllermodel.h"
#include "language.h"
#include "mainform.h"
#include "requestframe.h"
#include "simulatedport.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QWidget>

#include <memory>

// The main window on a simulated controller, as the start form leaves it:
// the window with its session and its load sequence (port probe, defaults,
// test screen with polling). The controller is frozen so that nothing on it
// moves unless a test says so.
struct MainFormRig
{
    explicit MainFormRig(quint8 language = language::kChinese, bool serviceMode = false,
                         std::function<void()> endProgram = {})
    {
        form = std::make_unique<MainForm>(std::make_unique<SimulatedPort>(),
                                          Session{language, serviceMode, std::move(endProgram)});
        port = &static_cast<SimulatedPort &>(form->port());
        model = &port->model();
        model->setFrozen(true);
        form->show();
    }
    ~MainFormRig()
    {
        form.reset();
        // The run's language ends with the window: the next one starts Chinese.
        language::apply(language::kChinese);
    }
    MainFormRig(const MainFormRig &) = delete;
    MainFormRig &operator=(const MainFormRig &) = delete;

    // A control of the window by its object name; the test stops when it is missing.
    template <typename T>
    T *find(const QString &name, QWidget *within = nullptr) const
    {
        const QList<T *> found = (within ? within : form.get())->findChildren<T *>(name);
        if (found.size() != 1)
            qFatal("expected one control named %s, found %d", qPrintable(name), int(found.size()));
        return found.first();
    }

    QList<QByteArray> requestBytes() const
    {
        QList<QByteArray> out;
        for (const SimulatedPort::Frame &f : port->requests())
            out << f.bytes;
        return out;
    }
    QList<SimulatedPort::Frame> registerRequests() const
    {
        QList<SimulatedPort::Frame> out;
        for (const SimulatedPort::Frame &f : port->requests())
            if (f.bytes.size() == RequestFrame::kSize && quint8(f.bytes[1]) == RequestFrame::kWriteRegister)
                out << f;
        return out;
    }
    QList<quint16> registersRequested() const
    {
        QList<quint16> out;
        for (const SimulatedPort::Frame &f : registerRequests())
            out << quint16(quint8(f.bytes[2]) << 8 | quint8(f.bytes[3]));
        return out;
    }
    // Registers whose write the controller echoed on the line.
    QList<quint16> registersEchoed() const
    {
        QList<quint16> out;
        for (const SimulatedPort::Frame &f : port->replies())
            if (f.bytes.size() == RequestFrame::kSize && quint8(f.bytes[1]) == RequestFrame::kWriteRegister)
                out << quint16(quint8(f.bytes[2]) << 8 | quint8(f.bytes[3]));
        return out;
    }

    // From the first request after the controller has echoed the write of
    // `reg`, it leaves the next `count` register writes unanswered.
    void silenceRegistersAfterEcho(quint16 reg, int count = ControllerModel::kForever)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            port, &SimulatedPort::replySent, port, [this, reg, count, connection](const QByteArray &bytes, qint64) {
                if (bytes.size() == RequestFrame::kSize && quint8(bytes[1]) == RequestFrame::kWriteRegister
                    && quint16(quint8(bytes[2]) << 8 | quint8(bytes[3])) == reg) {
                    model->addFault(ControllerModel::Fault::Silent, ControllerModel::RequestKind::Register, count);
                    QObject::disconnect(*connection);
                }
            });
    }

    std::unique_ptr<MainForm> form;
    SimulatedPort *port = nullptr;
    ControllerModel *model = nullptr;
};

// Notes when a widget is hidden, on the port's clock.
class HideWatch : public QObject
{
public:
    HideWatch(QWidget *widget, SimulatedPort *port)
        : m_port(port)
    {
        widget->installEventFilter(this);
    }
    QList<qint64> hiddenAt;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            hiddenAt << m_port->clockMs();
        return QObject::eventFilter(watched, event);
    }

private:
    SimulatedPort *m_port;
};

inline QByteArray registerFrame(quint16 reg, quint16 value)
{
    return RequestFrame::registerWrite(reg, value).encode();
}
