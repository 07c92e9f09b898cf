// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What makes a serial adapter the same adapter when it comes back after
// being pulled: its USB serial number; without one, its vendor and product
// ids at the same USB port; for anything else (an on-board port, a pty behind
// a link), the same device path. On Windows the device path is the COM name
// (COM3), and the same adapter may come back under another one.
struct AdapterIdentity
{
    QString devicePath;   // as the port list names it (may be a symbolic link)
    QString serialNumber; // USB serial number, when the adapter has one
    QString manufacturer;
    QString description;
    QString driver; // the system's driver for it (ftdi_sio, cdc_acm; FTDIBUS, usbser), when known
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool hasIds = false;
    QString usbPath; // the USB port the adapter sits in ("1-2.3"), when known
    // A pseudo-terminal named by its own path (/dev/pts/N, no link). One
    // that ended never comes back: its number goes to the next one made, at
    // once, for whichever program asks (a link, as ksw560m-sim --link keeps,
    // is what a terminal comes back behind).
    bool ptyByNumber = false;

    // Whether a device is there now (Windows: the system lists the COM name).
    static bool present(const QString &devicePath);

    // The identity of the device at `devicePath` now.
    static AdapterIdentity of(const QString &devicePath);

    // Where that adapter is now: its device path, or empty while it is away.
    // Never busy: looks once at the system's list of ports.
    QString locate() const;
    // Nothing but the device path tells this device from another one put in
    // its place.
    bool byPathAlone() const
    {
#ifdef Q_OS_WIN
        return serialNumber.isEmpty() && !hasIds; // Windows tells no USB port: the ids alone
#else
        return serialNumber.isEmpty() && !(hasIds && !usbPath.isEmpty());
#endif
    }

    // For a tool tip: the device path and, for a USB adapter, maker,
    // product, serial number and driver, one a line.
    QString toolTip() const;
};
