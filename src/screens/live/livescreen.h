// SPDX-License-Identifier: MIT
#pragma once

#include "datamap.h"
#include "formbuilder.h"
#include "lamp.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <array>

class ControllerLink;
class PollCycle;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The live test screen `Graph_Test1_Frame`: the transfer-switch mimic with
// its lamps and switch buttons, the voltage grid, the running delays, the
// alarm lamps, the correction panel and the status strip. It lays the
// controls out, colours the lamps and shows what the poll reads; the switch
// commands and the correction writes use its controls. Its colours are its own design;
// where a dark desktop palette cannot carry them, the screen keeps light
// system colours.
class LiveScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LiveScreen(QWidget *parent = nullptr);

    // Puts every language-dependent caption in place in the current language.
    void retranslate();

    // Colours the thirteen status lamps from a status block whose length and
    // CRC were found good.
    void ShowStatusLamps(const datamap::StatusBlock &status);

    // Shows what the poll reads, as each reply comes, and lights the send
    // and receive lamps from what the link reports of the line.
    void showPoll(ControllerLink &link, PollCycle &poll);
    void showMeasurement(const datamap::MeasurementBlock &measurement); // the fields decoded
    void showDelays(const datamap::DelayBlock &delays);
    void showCorrections(const datamap::CorrectionBlock &corrections); // the fields decoded
    // The status lamps and the software version (Label68).
    void showStatus(const datamap::StatusBlock &status);
    // Texts for Normal1_Delay, Normal2_Delay and Start_Delay (the parameter
    // screen's factory defaults); missing ones leave their box alone.
    void showDelayTexts(const QStringList &texts);
    // The six correction boxes' texts, 1A to 2C.
    std::array<QString, 6> correctionTexts() const;

    // The 27 controls that stay disabled outside service mode, in the order
    // in which the lock is applied.
    QList<QWidget *> serviceLockControls() const;

    // --- the mimic ----------------------------------------------------------
    // The thirteen status lamps in the order ShowStatusLamps sets them:
    // Shape5, Shape6, Shape7, Shape8, Shape13, Shape14, Shape2, Shape20,
    // Shape21, Shape3, Load1(0), Load2(1), Shape19.
    QList<Lamp *> statusLamps() const { return m_statusLamps; }
    Lamp *Shape7() const { return m_shape7; } // automatic mode
    Lamp *Shape8() const { return m_shape8; } // manual mode
    QPushButton *Shut_Button(int index) const { return m_shutButtons.at(index); }
    QPushButton *auto_manu(int index) const { return m_autoManu.at(index); }
    QLabel *Status_Label(int index) const { return m_statusLabels.at(index); }

    // --- voltages, delays -----------------------------------------------------
    // The label of a MeasurementBlock field (datamap::MeasurementBlock::Field).
    QLabel *voltageLabel(int field) const { return m_voltageLabels.at(field); }
    QLabel *Ut1_Label(int index) const;
    QLabel *Ut2_Label(int index) const;
    QLabel *Us1_Label(int index) const { return m_voltageLabels.at(datamap::MeasurementBlock::Ua1 + index); }
    QLabel *Us2_Label(int index) const { return m_voltageLabels.at(datamap::MeasurementBlock::Ua2 + index); }
    QLineEdit *Normal1_Delay() const { return m_normal1Delay; }
    QLineEdit *Normal2_Delay() const { return m_normal2Delay; }
    QLineEdit *Start_Delay() const { return m_startDelay; }

    // --- correction panel -------------------------------------------------------
    // Box and button of one correction, 0..5 in the order of
    // datamap::CorrectionBlock::Field (1A, 1B, 1C, 2A, 2B, 2C).
    QLineEdit *correctionBox(int field) const { return m_corrBoxes.at(field); }
    QPushButton *correctionButton(int field) const { return m_corrButtons.at(field); }
    QPushButton *write_correct() const { return m_writeCorrect; }
    QProgressBar *ProgressBar2() const { return m_progressBar2; }
    QGroupBox *Frame8() const { return m_frame8; }
    QGroupBox *Frame1() const { return m_frame1; }

    // --- status strip -----------------------------------------------------------
    Lamp *TXD_Lamp() const { return m_txdLamp; }
    Lamp *RXD_Lamp() const { return m_rxdLamp; }
    QLabel *Label68() const { return m_label68; } // controller software version
    // Date and time fields; each label sizes itself to its new text and
    // stays at its place, or as far left of it as keeps it in its box.
    void showDateTime(const QString &date, const QString &time);

private:
    formbuilder::Form m_form;
    QList<Lamp *> m_statusLamps;
    Lamp *m_shape7 = nullptr;
    Lamp *m_shape8 = nullptr;
    QList<QPushButton *> m_shutButtons;
    QList<QPushButton *> m_autoManu;
    QList<QLabel *> m_statusLabels;
    QLabel *m_label10 = nullptr;
    QWidget *m_shape12 = nullptr; // the plate under Label10

    QList<QLabel *> m_voltageLabels; // datamap::MeasurementBlock::Field order
    QLineEdit *m_normal1Delay = nullptr;
    QLineEdit *m_normal2Delay = nullptr;
    QLineEdit *m_startDelay = nullptr;

    QGroupBox *m_frame8 = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QList<QLabel *> m_corrCaptions;
    QList<QLineEdit *> m_corrBoxes;
    QList<QLabel *> m_corrUnits;
    QList<QPushButton *> m_corrButtons;
    QPushButton *m_writeCorrect = nullptr;
    QProgressBar *m_progressBar2 = nullptr;

    Lamp *m_txdLamp = nullptr;
    Lamp *m_rxdLamp = nullptr;
    QLabel *m_label68 = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_dateBox = nullptr; // Hint_Label(7)
    QLabel *m_timeBox = nullptr; // Hint_Label(8)
};
