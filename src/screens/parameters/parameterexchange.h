#pragma once

#include <QObject>

#include <array>

class ControllerLink;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

// Moving the seven controller parameters between the controller and the
// parameter screen: the read of the parameter block and the write of the
// seven registers with its progress display.
class ParameterExchange : public QObject
{
    Q_OBJECT
public:
    // `rxdLamp` is the receive lamp of the test screen's status strip.
    ParameterExchange(ControllerLink &link, QWidget &parameterScreen, QWidget *rxdLamp, QObject *parent = nullptr);

    void read();
    void write();

    // Our rule for the editable delay box: blanks around it aside, it must be
    // a whole number of seconds written in digits, from 0 to 60.
    static bool abnormal2DelayAcceptable(const QString &text);

signals:
    void readFinished();
    void writeFinished(bool succeeded);

private:
    void applyParameters(const QByteArray &reply);
    void setButtons(bool enabled, bool allFive);

    ControllerLink &m_link;
    QWidget &m_screen;
    QWidget *m_rxdLamp;
    QPushButton *m_read = nullptr;
    QPushButton *m_write = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_min = nullptr;
    QPushButton *m_max = nullptr;
    std::array<QRadioButton *, 3> m_options{};
    QComboBox *m_acCombo = nullptr;
    QLabel *m_abnormal1 = nullptr;
    QLineEdit *m_abnormal2 = nullptr;
    QLabel *m_stop = nullptr;
    QLabel *m_over = nullptr;
    QLabel *m_below = nullptr;
    QScrollBar *m_hscroll4 = nullptr;
    QScrollBar *m_hscroll2 = nullptr;
    QScrollBar *m_hscroll7 = nullptr;
    QScrollBar *m_hscroll8 = nullptr;
    QScrollBar *m_hscroll9 = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_writeLabel = nullptr;
};
