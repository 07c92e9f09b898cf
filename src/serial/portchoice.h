// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

class SerialPort;

// Which port the tool uses: the list of ports to choose from (the COM
// entries the probe found, network ports, or the placeholder of an empty
// list) and the port in use. The one place that says which port is
// current; the port list on the screen (Com_Combo) shows these entries as
// its model, and a choice made there is made here.
class PortChoice : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit PortChoice(SerialPort &port, QObject *parent = nullptr);

    // --- the list -------------------------------------------------------------
    void clear();
    // Appends an entry and returns its row. `number` names its port where the
    // text does not (a network port, "TCP 10.0.0.5:4001"; it is then the
    // entry's portselection::kPortNumberRole); 0 for a COM entry, whose port
    // is the number in its text, and for the placeholder.
    int add(const QString &text, const QString &toolTip = QString(), int number = 0);
    void setToolTip(int row, const QString &toolTip);
    int count() const { return int(m_entries.size()); }
    QString text(int row) const;
    // The row of the entry that names its port by `number`; -1 when none.
    int rowOfNumber(int number) const;

    // --- the port in use ------------------------------------------------------
    // Its number (COM n, or a network port's number beyond them); 0 while
    // none was chosen. A chosen port that did not open keeps its number.
    quint8 current() const { return m_current; }
    // The user's choice of the entry in `row`: the open port is closed and
    // the entry's port opened with the line settings. False when the entry
    // names no port or the port cannot be opened.
    bool choose(int row);
    // The first usable port at start-up: in use whether or not it opens.
    bool openFirst(int number);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Entry
    {
        QString text;
        QString toolTip;
        int number = 0;
    };
    SerialPort &m_port;
    QList<Entry> m_entries;
    quint8 m_current = 0;
};
