// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// Ctrl-C and SIGTERM, taken as a request to stop between two exchanges: the
// signal only sets a flag and wakes the event loop. Whoever runs exchanges
// asks requested() before the next one, so a request on the line is never
// cut and an echo window is always waited out.
class Interruption : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers; one object per program.
    explicit Interruption(QObject *parent = nullptr);
    ~Interruption() override;

    static bool requested();

signals:
    // From the event loop, once a signal came.
    void raised();

private:
    void onWake();
};
