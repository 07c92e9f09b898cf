// SPDX-License-Identifier: MIT
#include "networkports.h"

#include "networkportdialog.h"
#include "networkserialport.h"
#include "portchoice.h"
#include "routedport.h"
#include "toolplacement.h"
#include "twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {
// Keeps a user's network port addresses in the settings and turns each into a route of the
// RoutedPort plus an entry in the port list. At start addRemembered() brings back the stored
// addresses; later the dialog's accepted signal leads through onAccepted() to add(), which stores
// a new address, and on to addEntry(), which makes the route and the entry. The port number given
// by the route ties the two together, and list rows are looked up from it.
const QString kSettingsKey = QStringLiteral("networkPorts/addresses");
// Kept apart from the list because the list is not reordered: with A and B stored, connecting to A
// again leaves B at the end, yet A was used last.
const QString kLastKey = QStringLiteral("networkPorts/last");

// The tool's settings file (~/.config/KSW560M/ksw560m.ini on Linux).
QSettings settingsFile()
{
    // The ini format is named explicitly, since native settings would go to the registry on
    // Windows. QSettings cannot be copied; returning it works because the object is built directly
    // in the caller.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KSW560M"),
                     QStringLiteral("ksw560m"));
}
} // namespace

NetworkPorts::NetworkPorts(RoutedPort &port, PortChoice &choice, QComboBox &comCombo, QWidget *window,
                           std::function<void(int index)> choose, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_choice(choice)
    , m_combo(comCombo)
    , m_window(window)
    , m_choose(std::move(choose))
{
}

NetworkPorts::~NetworkPorts()
{
    // The dialog belongs to the window, which may have deleted it already; the QPointer is then
    // null.
    if (m_dialog)
        delete m_dialog.data();
}

QList<NetworkPortAddress> NetworkPorts::remembered()
{
    QSettings settings = settingsFile();
    const QVariant stored = settings.value(kSettingsKey);
    // An ini file gives a list of one back as a plain string, so both types are taken. A missing
    // key or another type means no addresses.
    if (stored.typeId() != QMetaType::QStringList && stored.typeId() != QMetaType::QString)
        return {};
    QList<NetworkPortAddress> out;
    for (const QString &url : stored.toStringList()) {
        if (url.size() > 300)
            continue;
        const auto address = NetworkPortAddress::parse(url.trimmed());
        if (address && !out.contains(*address))
            out << *address;
        // Only good, distinct addresses count: of 20 stored strings with one broken and two
        // repeated, 17 remain and the first 16 are taken.
        if (out.size() == kMaxRemembered)
            break;
    }
    return out;
}

// Replaces the whole stored list and checks nothing; add() sees to duplicates and the limit.
void NetworkPorts::remember(const QList<NetworkPortAddress> &addresses)
{
    QStringList urls;
    for (const NetworkPortAddress &a : addresses)
        urls << a.url();
    QSettings settings = settingsFile();
    settings.setValue(kSettingsKey, urls);
}

QString NetworkPorts::entryText(const NetworkPortAddress &address) const
{
    const QString kind =
        address.kind == NetworkPortAddress::Kind::RawTcp ? QStringLiteral("TCP ") : QStringLiteral("RFC2217 ");
    const QString full = kind + address.hostAndPort();
    // Measures the text field inside the combo box at its present size, without the arrow. An
    // entry's text is made once, when it is added, and does not follow a later resize.
    QStyleOptionComboBox option;
    option.initFrom(&m_combo);
    const QRect field =
        m_combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &m_combo);
    if (m_combo.fontMetrics().horizontalAdvance(full) <= field.width())
        return full;
    return kind + QStringLiteral("…:%1").arg(address.port);
}

std::optional<NetworkPortAddress> NetworkPorts::lastUsed()
{
    QSettings settings = settingsFile();
    const QString last = settings.value(kLastKey).toString();
    if (last.size() <= 300) {
        if (const auto address = NetworkPortAddress::parse(last.trimmed()))
            return address;
    }
    // Without a usable last address the end of the list serves, which is the one added most
    // recently.
    const QList<NetworkPortAddress> all = remembered();
    if (all.isEmpty())
        return std::nullopt;
    return all.last();
}

QString NetworkPorts::toolTip(const NetworkPortAddress &address)
{
    return address.kind == NetworkPortAddress::Kind::RawTcp ? tr("%1（原始 TCP）").arg(address.url())
                                                            : tr("%1（RFC 2217）").arg(address.url());
}

int NetworkPorts::indexOf(const NetworkPortAddress &address) const
{
    for (const auto &entry : m_entries) {
        // The entry holds the port number, not the row, so the row is asked for each time.
        if (entry.first == address)
            return m_choice.rowOfNumber(entry.second);
    }
    return -1;
}

// Returns the row of an entry that is there already, so the same address never gets a second
// route.
int NetworkPorts::addEntry(const NetworkPortAddress &address)
{
    if (const int existing = indexOf(address); existing >= 0)
        return existing;
    // A port that never came to be is reported as a port that cannot be
    // opened, one that was working and dropped as an unplugged one: the
    // line recovery tells which.
    const int number = m_port.addRoute(std::make_unique<NetworkSerialPort>(address));
    // Zero means that no route was given; the list then stays as it was.
    if (number == 0)
        return -1;
    m_entries << qMakePair(address, number);
    const int index = m_choice.add(entryText(address), toolTip(address), number);
    // The list keeps its size; its drop-down is as wide as the longest entry.
    m_combo.view()->setMinimumWidth(m_combo.view()->sizeHintForColumn(0) + 8);
    return index;
}

int NetworkPorts::addRemembered()
{
    int first = -1;
    for (const NetworkPortAddress &a : remembered()) {
        const int index = addEntry(a);
        // Addresses that got no entry are passed over: results of -1, 5 and 6 return 5.
        if (first < 0)
            first = index;
    }
    return first;
}

int NetworkPorts::add(const NetworkPortAddress &address)
{
    QList<NetworkPortAddress> all = remembered();
    if (!all.contains(address)) {
        all << address;
        // A 17th address pushes the oldest out of the settings. Its entry in the running list
        // stays.
        while (all.size() > kMaxRemembered)
            all.removeFirst();
        remember(all);
    }
    return addEntry(address);
}

void NetworkPorts::onAccepted(const NetworkPortAddress &address)
{
    // The temporary settings object writes at the end of this statement. The address is noted even
    // if no entry can be made for it below.
    settingsFile().setValue(kLastKey, address.url());
    const int index = add(address);
    if (index < 0)
        return;
    m_choice.setCurrentRow(index);
    // Calling an empty std::function would throw, so the callback may be left out.
    if (m_choose)
        m_choose(index);
}

NetworkPortDialog *NetworkPorts::showDialog()
{
    if (!m_dialog) {
        m_dialog = new NetworkPortDialog(m_window);
        // Closing only hides the dialog, so the next call shows the same one with its fields as
        // they were left.
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Where the engineer connected last: the usual case is the same
        // device server again.
        if (const auto last = lastUsed())
            m_dialog->setAddress(*last);
        connect(m_dialog, &NetworkPortDialog::accepted, this, &NetworkPorts::onAccepted);
        // In the Tools windows' font, beside the main window, not over it.
        m_dialog->setFont(twips::toolFont());
        // The size depends on the font and the place on the size, so these steps keep this order.
        m_dialog->adjustSize();
        toolplacement::placeBeside(m_dialog, m_window);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
}

void NetworkPorts::retranslate()
{
    // Only the tool tips hold translated words; the entry texts are the same in each language.
    for (const auto &entry : std::as_const(m_entries)) {
        m_choice.setToolTip(m_choice.rowOfNumber(entry.second), toolTip(entry.first));
    }
    if (m_dialog)
        m_dialog->retranslate();
}
