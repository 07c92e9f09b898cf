#pragma once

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
    // `createMainWindow` runs on Continue, after Language and ServiceMode are
    // set and the form has closed.
    explicit FrmLanguage(std::function<void()> createMainWindow, QWidget *parent = nullptr);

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

    std::function<void()> m_createMainWindow;
    bool m_continuing = false;
    bool m_placed = false;
};
