// SPDX-License-Identifier: MIT
#pragma once

#include "networkportaddress.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class NetworkPortDialog;
class PortChoice;
class QComboBox;
class QWidget;
class RoutedPort;

// The network ports of the port list: remembered per user in the settings,
// offered again at start after the COM entries, added by the Network port
// dialog. Each is a port number of the tool's RoutedPort beyond the COM range;
// its list entry ("TCP 10.0.0.5:4001", "RFC2217 10.0.0.5:4001") carries that
// number as item data (portselection::kPortNumberRole) and the full address
// and kind as tool tip.
class NetworkPorts : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRemembered = 16;

    // Entries join `choice`, which `comCombo` shows; `choose` runs the port
    // selection of a list entry as the user's choice does.
    NetworkPorts(RoutedPort &port, PortChoice &choice, QComboBox &comCombo, QWidget *window,
                 std::function<void(int index)> choose, QObject *parent = nullptr);
    ~NetworkPorts() override;

    // The remembered addresses, each checked; broken or repeated entries are
    // left out.
    static QList<NetworkPortAddress> remembered();
    static void remember(const QList<NetworkPortAddress> &addresses);

    // Appends an entry for each remembered address. Returns the list index
    // of the first, or -1 when there is none.
    int addRemembered();

    // Adds `address` to the list and the settings (once) and returns its index.
    int add(const NetworkPortAddress &address);

    // The entry text for an address: "TCP 10.0.0.5:4001", or where that is
    // wider than the list's field, "TCP …:4001" (the tool tip has it all).
    QString entryText(const NetworkPortAddress &address) const;
    // The address the Network port dialog last connected to, else the last
    // remembered one.
    static std::optional<NetworkPortAddress> lastUsed();
    // The tool tip: the full address and the kind, in the current language.
    static QString toolTip(const NetworkPortAddress &address);

    // Shows the Network port dialog (one, not modal).
    NetworkPortDialog *showDialog();

    void retranslate();

private:
    int indexOf(const NetworkPortAddress &address) const;
    int addEntry(const NetworkPortAddress &address);
    void onAccepted(const NetworkPortAddress &address);

    RoutedPort &m_port;
    PortChoice &m_choice;
    QComboBox &m_combo;
    QPointer<QWidget> m_window;
    std::function<void(int)> m_choose;
    QList<QPair<NetworkPortAddress, int>> m_entries; // address, port number
    QPointer<NetworkPortDialog> m_dialog;
};
