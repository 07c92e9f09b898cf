// SPDX-License-Identifier: MIT
#pragma once

#include "networkportaddress.h"

#include <QDialog>

#include <memory>

class NetworkSerialPort;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Tools -> Network port...: asks for host, port and kind of a serial device
// server, tries the connection without blocking the window and says within
// three seconds whether it works. A working address is handed on by
// accepted(); the dialog stays open (it is not modal) for the next one.
class NetworkPortDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NetworkPortDialog(QWidget *parent = nullptr);
    ~NetworkPortDialog() override;

    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portSpin() const { return m_port; }
    QRadioButton *rawOption() const { return m_raw; }
    QRadioButton *rfc2217Option() const { return m_rfc2217; }
    QPushButton *connectButton() const { return m_connect; }
    QLabel *answerLabel() const { return m_answer; }
    // Whether a trial connection is under way.
    bool isTrying() const { return m_trial != nullptr; }

    void retranslate();
    // Fills the fields with an address (host, port and kind).
    void setAddress(const NetworkPortAddress &address);

signals:
    // The server answered as its kind should: the address is usable.
    void accepted(const NetworkPortAddress &address);
    // The answer label now says how the last try ended (or why it was not made).
    void answered(bool good);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void tryConnection();
    void onReady();
    void onFailed();
    void endTrial();
    void setBusy(bool busy);
    void answer(const QString &text, bool good);

    QLabel *m_hostLabel = nullptr;
    QLabel *m_portLabel = nullptr;
    QLabel *m_kindLabel = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QRadioButton *m_raw = nullptr;
    QRadioButton *m_rfc2217 = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_close = nullptr;
    QLabel *m_answer = nullptr;
    NetworkSerialPort *m_trial = nullptr;
};
