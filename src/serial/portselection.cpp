// SPDX-License-Identifier: MIT
#include "portselection.h"

#include "serialport.h"

namespace portselection {

QList<int> probe(SerialPort &port)
{
    // Entries come out in ascending port number. A number that opens in the background counts as
    // usable without a connection being tried.
    QList<int> usable;
    for (int n = SerialPort::kFirstPort; n <= SerialPort::kLastPort; ++n) {
        if (port.opensInBackground(n)) {
            usable << n;
            continue;
        }
        port.Open(n);
        if (port.IsOpen()) {
            port.Close();
            usable << n;
        }
    }
    return usable;
}

QString entryFor(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

int numberFromEntry(const QString &entry)
{
    // "COM" plus one to three characters: "COM7" has four in all, "COM255" six.
    if (!entry.startsWith(u"COM") || entry.size() < 4 || entry.size() > 6)
        return 0;
    bool ok = false;
    const int n = entry.mid(3).toInt(&ok);
    // Text such as "COMx" leaves ok false and gives 0, and so does a number past 255 such as
    // "COM300".
    return ok && n >= 0 && n <= 255 ? n : 0;
}

namespace {
bool settle(SerialPort &port)
{
    // The settings come first, so that bytes received under earlier settings are discarded too.
    if (!port.Configure(QString::fromLatin1(kControllerSettings)) || !port.DiscardInput()) {
        port.Close();
        return false;
    }
    return true;
}
} // namespace

bool reopenWithLineSettings(SerialPort &port, int n)
{
    // settle runs only on a port that reopened; it closes the port again when a step fails.
    return port.reopen(n) && settle(port);
}

bool openWithLineSettings(SerialPort &port, int n)
{
    if (!port.Open(n))
        return false;
    if (!port.Configure(QString::fromLatin1(kControllerSettings)) || !port.DiscardInput()) {
        port.Close();
        return false;
    }
    return true;
}

} // namespace portselection
