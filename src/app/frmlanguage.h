// SPDX-License-Identifier: MIT
#pragma once

#include "formbuilder.h"
#include "session.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The start form: the language of the run and the service access code.
// Continue hands over to the main window; Exit ends the program before any
// port is touched.
class FrmLanguage : public QWidget
{
    Q_OBJECT
public:
    // `createMainWindow` runs on Continue, once the form has closed, with
    // the language chosen and service mode as the access code decided.
    explicit FrmLanguage(std::function<void(const Session &)> createMainWindow, QWidget *parent = nullptr);

    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QLineEdit *txtPassword = nullptr;

    void retranslate();
    // The language chosen so far.
    quint8 language() const { return m_language; }

signals:
    // The user left through Exit or the close box.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseLanguage(quint8 language);
    void onContinue();
    // Centres the form, frame included, on its screen.
    void centre();

    formbuilder::Form m_form;
    std::function<void(const Session &)> m_createMainWindow;
    quint8 m_language = language::kChinese;
    bool m_continuing = false;
    bool m_placed = false;
};
