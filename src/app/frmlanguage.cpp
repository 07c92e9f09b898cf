// SPDX-License-Identifier: MIT
#include "frmlanguage.h"

#include "accesscode.h"
#include "formbuilder.h"
#include "language.h"
#include "messages.h"
#include "twips.h"
#include "windowframe.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

// Shows the start form, where the user picks the language and may type the service code. The
// constructor builds the controls from a table and wires them; chooseLanguage switches the form's
// texts at once. onContinue packs the language and the result of the code check into a Session and
// passes it to the callback given at construction. m_continuing tells closeEvent whether the form
// closes for that hand-over or because the user leaves, which emits exitRequested.
FrmLanguage::FrmLanguage(std::function<void(const Session &)> createMainWindow, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint)
    , m_createMainWindow(std::move(createMainWindow))
{
    setObjectName(QStringLiteral("FrmLanguage"));
    setWindowTitle(QStringLiteral("V1.2"));
    // Closing deletes the form, so it must be created with new and not be used by its creator
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A twip is 1/1440 inch, which makes the form about 3.29 by 2.29 inches.
    setFixedSize(twips::size(4740, 3300));

    using namespace formbuilder;
    enum Look { Plain, Red, Password };
    // Twips; the frame's controls relative to the frame.
    // clang-format off
    static const Control kLayout[] = {
        // kind    name           parent    x     y     w     h     caption                 font  align look
        {Frame,   "Frame1",      nullptr,  240,  240, 2415, 1815, QT_TR_NOOP("请选择")},
        {Option,  "Option1",     "Frame1", 360,  480,  300,  300},
        {Label,   "Label1",      "Frame1", 720,  480, 1560,  300, QT_TR_NOOP("简体中文"),  10.5},
        {Option,  "Option2",     "Frame1", 360, 1080,  300,  300},
        {Label,   "Label2",      "Frame1", 720, 1080, 1560,  300, fixed("English"),      10.5},
        {Button,  "Command1",    nullptr, 3000,  360, 1455,  495, QT_TR_NOOP("继续"),      10.5},
        {Button,  "Command2",    nullptr, 3000, 1320, 1455,  495, QT_TR_NOOP("退出"),      10.5},
        {Label,   "Label3",      nullptr,  240, 2400, 1800,  375, QT_TR_NOOP("口令输入:"), 0, {}, Red},
        {TextBox, "txtPassword", nullptr, 2040, 2280, 2415,  495, {},                    0, {}, Password},
    };
    // clang-format on
    m_form = Form(this, staticMetaObject.className(), kLayout, {}, [](QWidget *w, const Control &c) {
        // Called with each control and its table row; look is the last column, and Plain gets no
        // styling here.
        if (c.look == Red) {
            w->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
        } else if (c.look == Password) {
            // Every typed character shows as "*".
            w->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
            QFont arialBlack(QStringLiteral("Arial Black"));
            arialBlack.setPointSizeF(12);
            arialBlack.setBold(true);
            w->setFont(arialBlack);
        }
    });
    // These names must equal those in the table; the text is the only link, and the compiler does
    // not check it.
    Frame1 = m_form.get<QGroupBox>("Frame1");
    Option1 = m_form.get<QRadioButton>("Option1");
    Label1 = m_form.get<QLabel>("Label1");
    Option2 = m_form.get<QRadioButton>("Option2");
    Label2 = m_form.get<QLabel>("Label2");
    Command1 = m_form.get<QPushButton>("Command1");
    Command2 = m_form.get<QPushButton>("Command2");
    Label3 = m_form.get<QLabel>("Label3");
    txtPassword = m_form.get<QLineEdit>("txtPassword");

    // The labels act exactly like their option buttons.
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);
    Label1->setCursor(Qt::PointingHandCursor);
    Label2->setCursor(Qt::PointingHandCursor);
    Command1->setDefault(true);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaxLength(16);
    txtPassword->setContextMenuPolicy(Qt::NoContextMenu);

    // clicked, unlike toggled, is not emitted by setChecked, so the setChecked calls in
    // chooseLanguage do not lead back into it.
    connect(Option1, &QRadioButton::clicked, this, [this] { chooseLanguage(language::kChinese); });
    connect(Option2, &QRadioButton::clicked, this, [this] { chooseLanguage(language::kEnglish); });
    connect(Command1, &QPushButton::clicked, this, &FrmLanguage::onContinue);
    // Leaves m_continuing false, so closeEvent reports the exit.
    connect(Command2, &QPushButton::clicked, this, &FrmLanguage::close);

    // Load: Chinese chosen.
    Option1->setChecked(true);
    Option2->setChecked(false);
    // Set and applied directly: chooseLanguage returns early when the language is already the
    // current one, and would then skip apply and retranslate.
    m_language = language::kChinese;
    language::apply(m_language);
    retranslate();

    // As far as can be told before the window system has framed it; centred
    // again from the real frame once shown.
    centre();
}

void FrmLanguage::centre()
{
    const QRect area = windowframe::screenArea(this);
    const QMargins frame = windowframe::margins(this);
    const QSize outer = size().grownBy(frame);
    // move places the corner of the frame, not of the contents, so the outer size counts. On a
    // screen area starting at x 1920 and 1920 wide, an outer width of 320 gives 1920 + 800 = 2720.
    move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void FrmLanguage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again; without this flag the form would
    // jump back to the centre and repeat the warning.
    if (m_placed)
        return;
    m_placed = true;
    windowframe::whenFramed(this, [this] { centre(); });
    // A damaged access-code setting lets nobody into service mode; said
    // once, when the form first shows.
    if (accesscode::state() == accesscode::State::Damaged)
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, after showEvent has returned. The form is the timer's
            // context, so nothing runs if it is deleted before that.
            Messages::show(
                this, "AccessCodeDamaged", QMessageBox::Warning, tr("服务口令"),
                tr("服务口令的设置有误：\n%1\n\n在修复之前，任何口令都不能进入服务模式，出厂口令也不能。"
                   "\n用 ksw560m-access-code --reset 恢复出厂口令，或用 ksw560m-access-code 设置新的口令。")
                    .arg(QDir::toNativeSeparators(accesscode::settingsLocation())),
                QMessageBox::Ok);
        });
}

void FrmLanguage::retranslate()
{
    m_form.retranslate();
}

void FrmLanguage::chooseLanguage(quint8 language)
{
    // Done before the early return, because a click on a label does not move the option buttons by
    // itself.
    Option1->setChecked(language == language::kChinese);
    Option2->setChecked(language == language::kEnglish);
    if (m_language == language)
        return;
    m_language = language;
    // Comes before retranslate, as in the constructor, so that the captions are fetched in the new
    // language.
    language::apply(m_language);
    retranslate();
}

// QLabel has no clicked signal, so the release of the left button over a label stands in for it.
// Returning true ends the handling there; other events go on to the label.
bool FrmLanguage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label1) {
            chooseLanguage(language::kChinese);
            return true;
        }
        if (watched == Label2) {
            chooseLanguage(language::kEnglish);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmLanguage::onContinue()
{
    // The flag is never set back: a second click would find the callback already moved out and the
    // password field empty.
    if (m_continuing)
        return;
    m_continuing = true;
    Session session;
    session.language = m_language;
    // Derives the full hash, so the form stands still for that moment. A code that does not match
    // raises no message; the session just starts with serviceMode false.
    session.serviceMode = accesscode::matches(txtPassword->text());
    txtPassword->clear();
    // The form deletes itself once closed, possibly while the main window's
    // load sequence handles events; the hand-over must not live in it then.
    const std::function<void(const Session &)> createMainWindow = std::move(m_createMainWindow);
    // m_continuing is already true here, so closeEvent does not emit exitRequested.
    close();
    // From here on only locals are used, since the form may be deleted while the callback runs.
    if (createMainWindow)
        createMainWindow(session);
}

void FrmLanguage::closeEvent(QCloseEvent *event)
{
    event->accept();
    // The exit button and the window's own close button both end up here as leaving the program.
    if (!m_continuing)
        emit exitRequested();
}
