// SPDX-License-Identifier: MIT
#pragma once

#include "formbuilder.h"
#include "parameterset.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;

// The parameter screen (Set_Para_Frame): the working copy of the seven
// controller parameters, the three presets and the configuration file.
//
// Each numeric parameter has a display and a scroll bar. Every change of a
// bar's value, by the user or by the program, writes the new value into its
// display; setting a bar to the value it holds changes nothing. The display
// of Abnormal2Delay is a text box the user may type into; typing does not move
// HScroll2, and the next change of HScroll2 replaces the typed text.
//
// The parameter read and write are not here; they use the accessors below.
class ParameterScreen : public QWidget
{
    Q_OBJECT
public:
    // Rows of the screen, top to bottom.
    enum class Parameter { Abnormal1Delay, Abnormal2Delay, StopDelay, OverVoltage, UnderVoltage };
    static constexpr int kParameterCount = 5;

    explicit ParameterScreen(QWidget *parent = nullptr);

    // Sets every caption that follows the language, from tr().
    void retranslate();
    // Replaces the AC-system list by its two entries in the current language:
    // index 0 single phase two wire, index 1 three phase four wire.
    void fillAcCombo();

    // --- presets ---------------------------------------------------------------
    // Each sets the five displays first, then the bars in the order HScroll2,
    // HScroll4, HScroll7, HScroll8, HScroll9.
    void applyMinimumPreset(); // click of Min_Command
    void applyMaximumPreset(); // click of Max_Command
    // Click of Restore_Command and once at start-up (after fillAcCombo):
    // "10", "10", "60" for the test screen's delay boxes (factoryDelays),
    // the factory values into displays and bars, AC system index 1, Option1.
    void ApplyFactoryDefaults();

    // Where a save takes the six correction texts (1A, 1B, 1C, 2A, 2B, 2C)
    // from: the test screen's correction boxes. Without a source, empty texts.
    using CorrectionTexts = std::function<std::array<QString, 6>()>;
    void setCorrectionTexts(CorrectionTexts texts);

    // --- values ------------------------------------------------------------------
    QScrollBar *bar(Parameter p) const;
    // The display: a QLabel, or the QLineEdit for Abnormal2Delay.
    QWidget *display(Parameter p) const;
    QString displayText(Parameter p) const;
    void setDisplayText(Parameter p, const QString &text);
    // Sets the bar when its range holds the value (its display follows) and
    // returns true; otherwise leaves it as it is and returns false.
    bool setBarValue(Parameter p, int value);
    // Selects entry `index` of AC_Combo; false (nothing changed) when the list
    // has no such entry.
    bool selectAcSystem(int index);

    // The controller's Priority code of the selected option: 3 Option1
    // (source I main), 2 Option2 (source II main), 1 Option3 (no main); 0
    // when none is selected.
    int priorityCode() const;
    // The option number the configuration file keeps: 1, 2 or 3; 0 when none
    // is selected.
    int priorityOptionNumber() const;
    // 3, 2, 1 select Option1, Option2, Option3; any other code changes nothing.
    void selectPriorityCode(int code);
    // 1, 2, 3 select Option1, Option2, Option3; anything else changes nothing.
    void selectPriorityOptionNumber(int number);

    // Whether ABNormalⅡ_Delay holds a value a write may send. Our rule: after
    // blanks at both ends are trimmed, the text is one or more ASCII digits
    // and their value is 0..60 (leading zeros allowed). No sign, no decimal
    // point, no other characters.
    bool abnormal2DelayTextValid() const;

    // The completed text of the write's progress caption, in the current
    // language ("写入已完成 " / "finishing ").
    static QString writeCompletedText();

    // The seven parameters the screen holds, as a save takes them: the bars
    // (text typed into ABNormalⅡ_Delay is not taken), the AC system (0 for an
    // empty list) and the priority option.
    ParameterSet parameterSet() const;
    // The six corrections a save takes from the test screen's correction
    // boxes (configfile::correctionFieldValue of each text).
    CorrectionSet correctionSet() const;

    // --- configuration file -------------------------------------------------------
    // The file's line (75 characters, no line end) from the correction boxes,
    // the bars, the AC system and the priority option.
    QString SaveConfigVal2() const;
    // Applies a file's text. Without the signature: the wrong-file message and
    // no change. Then all 13 fields are read before any is applied; a value
    // outside 0..65535 ends the load with no change. The bars and the AC
    // system are set in file order, stopping quietly at the first value its
    // control cannot take; after the last of them the displays are rewritten
    // from the bars and the priority option is selected. The correction fields
    // are read but never applied.
    void LoadConfigVal2(const QString &ConfigVal);

    // How the save and load handlers get a file name; empty means the user
    // chose none. By default the real dialog (chooseFileWithDialog).
    enum class FileAction { Save, Load };
    using FileChooser = std::function<QString(FileAction)>;
    void setFileChooser(FileChooser chooser); // an empty chooser restores the dialog
    // Qt's own file dialog with the .Qcf filter: no overwrite question and no
    // default suffix on save, the file need not exist on load.
    QString chooseFileWithDialog(FileAction action);

    // Click of Save_Protect_Command: writes SaveConfigVal2 and CR LF to the
    // chosen file. Click of Load_Protect_Command: LoadConfigVal2 of the chosen
    // file's text. Both fail quietly.
    void saveConfiguration();
    void loadConfiguration();

    // --- controls ------------------------------------------------------------------
    QScrollBar *hScroll4() const { return m_bars[0]; }
    QScrollBar *hScroll2() const { return m_bars[1]; }
    QScrollBar *hScroll7() const { return m_bars[2]; }
    QScrollBar *hScroll8() const { return m_bars[3]; }
    QScrollBar *hScroll9() const { return m_bars[4]; }
    QLabel *abnormal1Delay() const { return m_abnormal1Delay; }    // ABNormalⅠ_Delay
    QLineEdit *abnormal2Delay() const { return m_abnormal2Delay; } // ABNormalⅡ_Delay
    QLabel *stopDelay() const { return m_stopDelay; }
    QLabel *overVolt() const { return m_overVolt; }
    QLabel *belowVolt() const { return m_belowVolt; }
    QComboBox *acCombo() const { return m_acCombo; }
    QComboBox *comCombo() const { return m_comCombo; }
    QRadioButton *option1() const { return m_option1; }
    QRadioButton *option2() const { return m_option2; }
    QRadioButton *option3() const { return m_option3; }
    QGroupBox *frame4() const { return m_frame4; }
    QProgressBar *progressBar1() const { return m_progressBar1; }
    QLabel *writeLabel() const { return m_writeLabel; }
    QPushButton *minCommand() const { return m_minCommand; }
    QPushButton *maxCommand() const { return m_maxCommand; }
    QPushButton *readCommand() const { return m_readCommand; }
    QPushButton *writeCommand() const { return m_writeCommand; }
    QPushButton *restoreCommand() const { return m_restoreCommand; }
    QPushButton *saveProtectCommand() const { return m_saveProtectCommand; }
    QPushButton *loadProtectCommand() const { return m_loadProtectCommand; }

signals:
    // The factory defaults' texts for the test screen's Normal1_Delay,
    // Normal2_Delay and Start_Delay, first thing when they are applied.
    void factoryDelays(const QStringList &texts);
    // For the records: a save or load of the configuration file and whether
    // it went through (a load: the file was read and its fields were valid).
    void configurationSaved(const QString &path, bool saved);
    void configurationLoaded(const QString &path, bool loaded);

protected:
    // Frame4 (generator start state) has no function and is hidden every time
    // the screen is shown.
    void showEvent(QShowEvent *event) override;

private:
    void applyPreset(const std::array<int, kParameterCount> &values);
    QString chooseFile(FileAction action);

    formbuilder::Form m_form;
    std::array<QScrollBar *, kParameterCount> m_bars{};
    std::array<QLabel *, kParameterCount> m_rowTitles{};

    QLabel *m_abnormal1Delay = nullptr;
    QLineEdit *m_abnormal2Delay = nullptr;
    QLabel *m_stopDelay = nullptr;
    QLabel *m_overVolt = nullptr;
    QLabel *m_belowVolt = nullptr;
    QProgressBar *m_progressBar1 = nullptr;

    QComboBox *m_comCombo = nullptr;
    QLabel *m_writeLabel = nullptr;

    QComboBox *m_acCombo = nullptr;

    QRadioButton *m_option1 = nullptr;
    QRadioButton *m_option2 = nullptr;
    QRadioButton *m_option3 = nullptr;

    QGroupBox *m_frame4 = nullptr;
    QRadioButton *m_option4 = nullptr;
    QRadioButton *m_option5 = nullptr;

    QPushButton *m_minCommand = nullptr;
    QPushButton *m_maxCommand = nullptr;
    QPushButton *m_readCommand = nullptr;
    QPushButton *m_writeCommand = nullptr;
    QPushButton *m_restoreCommand = nullptr;
    QPushButton *m_saveProtectCommand = nullptr;
    QPushButton *m_loadProtectCommand = nullptr;

    CorrectionTexts m_correctionTexts;
    FileChooser m_fileChooser;
};
