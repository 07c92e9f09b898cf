// SPDX-License-Identifier: MIT
// The floor for start-up and memory: the least a Qt 6 Widgets program that
// shows Chinese text costs on this machine. Its window is one label in the
// start form's font; it marks process start and the window's first expose the
// way ksw560m-demo does, then idles until stopped.
#include <QApplication>
#include <QLabel>
#include <QWindow>

#include <cstdio>
#include <ctime>

static long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

class ExposeMark : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            std::printf("MARK %lld form-mapped\n", monotonicNs());
            std::fflush(stdout);
            watched->removeEventFilter(this);
        }
        return false;
    }
};

int main(int argc, char *argv[])
{
    const long long start = monotonicNs();
    QApplication app(argc, argv);
    std::printf("MARK %lld process-start\n", start);
    QFont song;
    song.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    song.setPointSizeF(10.5);
    QLabel window(QStringLiteral("请选择语言：中文 英文 继续 退出 密码"));
    window.setFont(song);
    window.resize(640, 480);
    window.winId();
    ExposeMark mark;
    window.windowHandle()->installEventFilter(&mark);
    window.show();
    return app.exec();
}
