// SPDX-License-Identifier: MIT
#include "messages.h"

#include "language.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

// The texts of the boxes, one a line.
// clang-format off
QString Messages::noPortText() { return tr("无有效串行通讯口！"); }
QString Messages::noPortTitle() { return tr("警  告"); }
// Two lines parted by a carriage return alone; the first ends in seven blanks.
QString Messages::noReplyText() { return tr("警告!       \r控制器没反应或数据传输错误!"); }
QString Messages::noReplyTitle() { return tr("告警"); }
QString Messages::confirmWriteText() { return tr("确实要写入？"); }
QString Messages::confirmWriteTitle() { return tr("写入参数"); }
QString Messages::confirmExitText() { return tr("确实要退出测试软件吗？"); }
QString Messages::confirmExitTitle() { return tr("退出"); }
QString Messages::writeFailText() { return tr("通讯失败！"); }
QString Messages::writeFailTitle() { return tr("写入错误"); }
// The wrong-file message has no English version: it is shown in Chinese whatever the language.
QString Messages::badFileText() { return QStringLiteral("载入错误的文件！        "); }
QString Messages::badFileTitle() { return QStringLiteral("错误"); }
// clang-format on

QString Messages::saveFailText(const QString &path)
{
    return tr("配置文件没有保存：\n%1").arg(QDir::toNativeSeparators(path));
}
QString Messages::saveFailTitle()
{
    return tr("保存配置");
}

QMessageBox::StandardButton Messages::show(QWidget *parent, const char *identifier, QMessageBox::Icon icon,
                                           const QString &title, const QString &text,
                                           QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setObjectName(QString::fromLatin1(identifier));
    box.setTextFormat(Qt::PlainText);
    // The first button is the default one.
    QAbstractButton *first = nullptr;
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Retry, QMessageBox::Cancel}) {
        if (buttons.testFlag(b)) {
            first = box.button(b);
            break;
        }
    }
    if (auto *push = qobject_cast<QPushButton *>(first))
        box.setDefaultButton(push);
    // A carriage return alone does not break a line in a label: the label
    // shows a line feed in its place, while QMessageBox::text() keeps the
    // exact prompt with its carriage return.
    if (text.contains(QChar(13))) {
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            QString shown = text;
            shown.replace(QChar(13), QChar(10));
            label->setText(shown);
        }
    }
    return QMessageBox::StandardButton(box.exec());
}

void Messages::MsgNoPort(QWidget *parent)
{
    show(parent, "MsgNoPort", QMessageBox::Information, noPortTitle(), noPortText(), QMessageBox::Ok);
}

void Messages::MsgNoReply(QWidget *parent)
{
    show(parent, "MsgNoReply", QMessageBox::Information, noReplyTitle(), noReplyText(), QMessageBox::Ok);
}

bool Messages::MsgConfirmWrite(QWidget *parent)
{
    return show(parent, "MsgConfirmWrite", QMessageBox::Warning, confirmWriteTitle(), confirmWriteText(),
                QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

bool Messages::MsgConfirmExit(QWidget *parent)
{
    return show(parent, "MsgConfirmExit", QMessageBox::Warning, confirmExitTitle(), confirmExitText(),
                QMessageBox::Ok | QMessageBox::Cancel)
           == QMessageBox::Ok;
}

bool Messages::MsgWriteFail(QWidget *parent)
{
    return show(parent, "MsgWriteFail", QMessageBox::Warning, writeFailTitle(), writeFailText(),
                QMessageBox::Retry | QMessageBox::Cancel)
           == QMessageBox::Retry;
}

void Messages::MsgBadFile(QWidget *parent)
{
    show(parent, "MsgBadFile", QMessageBox::Information, badFileTitle(), badFileText(), QMessageBox::Ok);
}

void Messages::MsgSaveFail(QWidget *parent, const QString &path)
{
    show(parent, "MsgSaveFail", QMessageBox::Warning, saveFailTitle(), saveFailText(path), QMessageBox::Ok);
}

void Messages::MsgNoNumber(QWidget *parent, const QString &text)
{
    show(parent, "MsgNoNumber", QMessageBox::Information, tr("警  告"),
         tr("“%1”不是数字，没有写入。\n修正值须为0到999的整数！").arg(text), QMessageBox::Ok);
}

void Messages::MsgBadValue(QWidget *parent, BadValue which)
{
    const QString text =
        which == BadValue::Abnormal2Delay ? tr("Ⅱ路电压异常延时须为0到60的整数！") : tr("修正值须为0到999的整数！");
    show(parent, "MsgBadValue", QMessageBox::Information, tr("警  告"), text, QMessageBox::Ok);
}
