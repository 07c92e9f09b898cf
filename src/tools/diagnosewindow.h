// SPDX-License-Identifier: MIT
#pragma once

#include "linediagnosis.h"
#include "toolwindow.h"

#include <QMetaObject>

#include <functional>
#include <memory>

class ControllerLink;
class LineRecordModel;
class PollCycle;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class SerialPort;

// Tools → Diagnose line: on the chosen port, the read-only sequence of a
// line diagnosis with the poll held, its finding in one sentence with the
// remedy, and the frames of the run beneath as the line monitor shows them.
// Find the controller runs the same sequence once on every port of the port
// list, one after the other, leaving alone the ports other programs hold,
// and offers each port where a controller answered with one click that
// chooses it as the port list does. Nothing is sent unless asked.
class DiagnoseWindow : public ToolWindow
{
    Q_OBJECT
public:
    // `pollShown`: the screen whose poll runs while it is shown (the poll is
    // taken up again after a diagnosis only then). `choose` runs the
    // selection of an entry of `comCombo` as the user's choice does.
    DiagnoseWindow(ControllerLink &link, SerialPort &port, PollCycle &poll, QWidget &pollShown, QComboBox &comCombo,
                   std::function<void(int index)> choose, QWidget *mainWindow);
    ~DiagnoseWindow() override;

    // As the buttons do. A run starts at once when the link is idle (it then
    // returns when the run is over), else as soon as the exchange under way
    // has ended; the poll is held from the click on.
    void diagnose();
    void findController();
    bool running() const { return m_running; }

    const LineDiagnosis::Finding &lastFinding() const { return m_finding; }
    QLabel *sentenceLabel() const { return m_sentence; }
    QTableWidget *scanTable() const { return m_scanTable; }
    LineRecordModel &frames() const { return *m_frames; }

    // Columns of the scan's list.
    enum ScanColumn { PortColumn, DeviceColumn, AnswerColumn, UseColumn, ScanColumnCount };

signals:
    // A diagnosis or a scan ended (the poll has been taken up again).
    void finished();

private:
    enum class Pending { Diagnose, Find };
    void request(Pending what);
    void watchFrames(ControllerLink &link);
    void runDiagnosis();
    void runScan();
    void scanNext();
    void showScanned(int row, const QString &entry, const LineDiagnosis::Finding &finding);
    void end();
    void showFinding(const LineDiagnosis::Finding &finding);
    void useScannedPort(const QString &entry);
    std::unique_ptr<SerialPort> openDevicePort(int n);

    ControllerLink &m_link;
    SerialPort &m_port;
    PollCycle &m_poll;
    QWidget &m_pollShown;
    QComboBox &m_combo;
    std::function<void(int index)> m_choose;

    QLabel *m_portLabel = nullptr;
    QLabel *m_sentence = nullptr;
    QPushButton *m_diagnose = nullptr;
    QPushButton *m_find = nullptr;
    QTableWidget *m_scanTable = nullptr;
    QTableView *m_frameTable = nullptr;
    LineRecordModel *m_frames = nullptr;
    LineDiagnosis::Finding m_finding;
    bool m_running = false;
    QMetaObject::Connection m_frameWatch;
    // A scan: the next entry of the port list, the controllers found, and
    // the port of the entry under way when it is not the tool's own.
    int m_scanIndex = 0;
    int m_found = 0;
    std::unique_ptr<SerialPort> m_scanPort;
    std::unique_ptr<ControllerLink> m_scanLink;
};
