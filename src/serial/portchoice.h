// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

class SerialPort;

// Which port the tool uses: the list of ports to choose from (the COM
// entries the probe found, network ports, or the placeholder of an empty
// list), the current entry and the port in use. The one place that says
// which port is current; the port list on the screen (Com_Combo) shows these
// entries as its model and the current entry as its own, and a choice made
// there is made here.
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

    // --- the current entry ----------------------------------------------------
    // The entry shown as chosen (-1 while the list is empty): the one last
    // chosen or opened at start, or the one the list shows.
    int currentRow() const { return m_currentRow; }
    QString currentText() const { return text(m_currentRow); }
    // Shows `row` as the current entry without opening anything.
    void setCurrentRow(int row);

    // --- the port in use ------------------------------------------------------
    // Its number (COM n, or a network port's number beyond them); 0 while
    // none was chosen. A chosen port that did not open keeps its number.
    quint8 current() const { return m_current; }
    // The user's choice of the entry in `row`, which becomes the current
    // entry: the open port is closed and the entry's port opened with the
    // line settings. False when the entry names no port or the port cannot
    // be opened.
    bool choose(int row);
    // The first usable port at start-up, the entry in `row`: current and in
    // use whether or not it opens.
    bool openFirst(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);

private:
    struct Entry
    {
        QString text;
        QString toolTip;
        int number = 0;
    };
    // The port an entry names: its own number, else its text's; 0 for none.
    int portOf(int row) const;

    SerialPort &m_port;
    QList<Entry> m_entries;
    int m_currentRow = -1;
    quint8 m_current = 0;
};
