// SPDX-License-Identifier: MIT
#include "portchoice.h"

#include "portselection.h"
#include "serialport.h"

// Keeps the port entries as a list model, together with two separate facts: the row shown as
// current and the number of the port in use. Changing the row only emits a signal; choose and
// openFirst also work out the entry's port number, record it and open the port. An entry's own
// number goes before one read from its text.
PortChoice::PortChoice(SerialPort &port, QObject *parent)
    : QAbstractListModel(parent)
    , m_port(port)
{
}

void PortChoice::clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
    // Done once the entries are gone, so that listeners told of row -1 already find the list
    // empty.
    setCurrentRow(-1);
}

void PortChoice::setCurrentRow(int row)
{
    if (row < -1 || row >= count())
        row = -1;
    // Setting the same row again emits nothing, which stops a view that reports the change back
    // from going round in circles.
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

int PortChoice::add(const QString &text, const QString &toolTip, int number)
{
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(Entry{text, toolTip, number});
    endInsertRows();
    // As a list does: its first entry shows once there is one.
    if (m_currentRow < 0)
        setCurrentRow(0);
    return row;
}

void PortChoice::setToolTip(int row, const QString &toolTip)
{
    if (row < 0 || row >= count())
        return;
    m_entries[row].toolTip = toolTip;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::ToolTipRole});
}

QString PortChoice::text(int row) const
{
    return row >= 0 && row < count() ? m_entries.at(row).text : QString();
}

int PortChoice::rowOfNumber(int number) const
{
    // Entries without a number of their own hold 0, so a search for 0 must match none of them.
    for (int row = 0; row < count(); ++row) {
        if (number > 0 && m_entries.at(row).number == number)
            return row;
    }
    return -1;
}

int PortChoice::portOf(int row) const
{
    if (row < 0 || row >= count())
        return 0;
    const Entry &e = m_entries.at(row);
    return e.number > 0 ? e.number : portselection::numberFromEntry(e.text);
}

bool PortChoice::choose(int row)
{
    setCurrentRow(row);
    // The open port is closed first, whatever was chosen; a row that is no
    // entry, like the placeholder, names no port.
    if (m_port.IsOpen())
        m_port.Close();
    const int n = portOf(row);
    // The number is kept in a quint8, where 256 would turn into 0. On this return the row has
    // moved and the port is closed, but m_current still holds the earlier number.
    if (n < 1 || n > 255)
        return false;
    m_current = quint8(n);
    return portselection::openWithLineSettings(m_port, n);
}

bool PortChoice::openFirst(int row)
{
    setCurrentRow(row);
    const int n = portOf(row);
    // Unlike choose, this stores the result even when the entry names no port, which leaves 0,
    // "none chosen".
    m_current = quint8(n);
    return n > 0 && portselection::openWithLineSettings(m_port, n);
}

int PortChoice::rowCount(const QModelIndex &parent) const
{
    // A flat list: entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

QVariant PortChoice::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return e.text;
    case Qt::ToolTipRole:
        // An empty text becomes an invalid QVariant, the model's way of saying there is no tool
        // tip.
        return e.toolTip.isEmpty() ? QVariant() : QVariant(e.toolTip);
    case Qt::UserRole:
    case portselection::kPortNumberRole:
        return e.number > 0 ? QVariant(e.number) : QVariant();
    default:
        return {};
    }
}
