// SPDX-License-Identifier: MIT
#include "aboutwindow.h"

#include "buildinfo.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Shows labels and a scrolling read-only text box, all filled once in the constructor and not
// refreshed afterwards. The licence texts go through resourceText(), which gives an empty string
// when a resource cannot be opened, so a missing text leaves a gap and no message. The version and
// build are macros fixed at compile time, served by static functions that need no window.
QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

AboutWindow::AboutWindow(QWidget *mainWindow)
    : ToolWindow(QStringLiteral("About_Window"), mainWindow, QSize(620, 480))
{
    setWindowTitle(tr("关于"));
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        return l;
    };
    QLabel *title = label("About_Title", tr("KSW560M 服务工具"));
    QFont bigger = title->font();
    bigger.setBold(true);
    // Scaled from the label's own font, so the title follows the user's settings: 10 pt becomes
    // 12.5 pt.
    bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
    title->setFont(bigger);
    QLabel *version =
        label("About_Version",
              tr("版本 %1，构建 %2，Qt %3").arg(AboutWindow::version(), build(), QString::fromLatin1(qVersion())));
    QLabel *licence = label("About_Licence", tr("本软件以 MIT 许可证发布。"));
    QLabel *font = label("About_Font_Licence", tr("内置的中文字体 KSW560M CJK SC 是 Noto Sans CJK SC 的子集，"
                                                  "以 SIL 开放字体许可证 1.1 发布。"));
    auto *texts = new QPlainTextEdit(this);
    texts->setObjectName(QStringLiteral("About_Licence_Texts"));
    texts->setReadOnly(true);
    texts->setLineWrapMode(QPlainTextEdit::NoWrap);
    texts->setPlainText(resourceText(QStringLiteral(":/licences/LICENSE")) + QStringLiteral("\n\n")
                        + resourceText(QStringLiteral(":/licences/resources/fonts/LICENSE-OFL.txt")));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(licence);
    layout->addWidget(font);
    // The only row with a stretch factor, so extra height goes to the texts.
    layout->addWidget(texts, 1);
}

QString AboutWindow::version()
{
    // QStringLiteral takes only a literal, so the macro must expand to quoted text.
    return QStringLiteral(KSW560M_VERSION);
}

QString AboutWindow::build()
{
    return QStringLiteral(KSW560M_BUILD);
}
