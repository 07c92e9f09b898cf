#include "frmlanguage.h"

#include "accesscode.h"
#include "language.h"
#include "twips.h"
#include "windowframe.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>

FrmLanguage::FrmLanguage(std::function<void(const Session &)> createMainWindow, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowSystemMenuHint)
    , m_createMainWindow(std::move(createMainWindow))
{
    setObjectName(QStringLiteral("FrmLanguage"));
    setWindowTitle(QStringLiteral("V1.2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twips::size(4740, 3300));

    const QFont song = twips::songFont(10.5);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips::rect(240, 240, 2415, 1815));

    Option1 = new QRadioButton(Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips::rect(360, 480, 300, 300));
    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(720, 480, 1560, 300));
    Label1->setFont(song);

    Option2 = new QRadioButton(Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips::rect(360, 1080, 300, 300));
    Label2 = new QLabel(Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips::rect(720, 1080, 1560, 300));
    Label2->setFont(song);

    // The labels act exactly like their option buttons.
    Label1->installEventFilter(this);
    Label2->installEventFilter(this);
    Label1->setCursor(Qt::PointingHandCursor);
    Label2->setCursor(Qt::PointingHandCursor);

    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(3000, 360, 1455, 495));
    Command1->setFont(song);
    Command1->setDefault(true);
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips::rect(3000, 1320, 1455, 495));
    Command2->setFont(song);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twips::rect(240, 2400, 1800, 375));
    Label3->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(twips::rect(2040, 2280, 2415, 495));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaxLength(16);
    // Every typed character shows as "*".
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    QFont arialBlack(QStringLiteral("Arial Black"));
    arialBlack.setPointSizeF(12);
    arialBlack.setBold(true);
    txtPassword->setFont(arialBlack);
    txtPassword->setContextMenuPolicy(Qt::NoContextMenu);

    connect(Option1, &QRadioButton::clicked, this, [this] { chooseLanguage(language::kChinese); });
    connect(Option2, &QRadioButton::clicked, this, [this] { chooseLanguage(language::kEnglish); });
    connect(Command1, &QPushButton::clicked, this, &FrmLanguage::onContinue);
    connect(Command2, &QPushButton::clicked, this, &FrmLanguage::close);

    // Load: Chinese chosen.
    Option1->setChecked(true);
    Option2->setChecked(false);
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
    move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void FrmLanguage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    windowframe::whenFramed(this, [this] { centre(); });
}

void FrmLanguage::retranslate()
{
    Frame1->setTitle(tr("请选择"));
    Label1->setText(tr("简体中文"));
    Label2->setText(QStringLiteral("English"));
    Command1->setText(tr("继续"));
    Command2->setText(tr("退出"));
    Label3->setText(tr("口令输入:"));
}

void FrmLanguage::chooseLanguage(quint8 language)
{
    Option1->setChecked(language == language::kChinese);
    Option2->setChecked(language == language::kEnglish);
    if (m_language == language)
        return;
    m_language = language;
    language::apply(m_language);
    retranslate();
}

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
    if (m_continuing)
        return;
    m_continuing = true;
    Session session;
    session.language = m_language;
    session.serviceMode = accesscode::matches(txtPassword->text());
    txtPassword->clear();
    // The form deletes itself once closed, possibly while the main window's
    // load sequence handles events; the hand-over must not live in it then.
    const std::function<void(const Session &)> createMainWindow = std::move(m_createMainWindow);
    close();
    if (createMainWindow)
        createMainWindow(session);
}

void FrmLanguage::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (!m_continuing)
        emit exitRequested();
}
