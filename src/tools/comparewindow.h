// SPDX-License-Identifier: MIT
#pragma once

#include "servicerecord.h"
#include "toolwindow.h"

#include <optional>

class ParameterScreen;
class QComboBox;
class QLabel;
class QTableWidget;

// Tools → Compare parameters: the seven parameters and the six corrections of
// two sets side by side, the rows that differ marked. A set is the
// controller as last read, the parameter screen now, the set as found, the
// set as left, or a .Qcf file. A file that is not a configuration file, or
// whose fields are damaged, gets the wrong-file message and changes nothing.
class CompareWindow : public ToolWindow
{
    Q_OBJECT
public:
    enum Source { LastRead, ScreenNow, AsFound, AsLeft, File, SourceCount };
    // Set on the cells of a row whose two values differ.
    static constexpr int DiffersRole = Qt::UserRole + 1;

    CompareWindow(ServiceRecord &record, ParameterScreen &screen, QWidget *mainWindow);

    QComboBox *leftChoice() const { return m_left; }
    QComboBox *rightChoice() const { return m_right; }
    QTableWidget *table() const { return m_table; }
    // The fields (configfile::Field, ascending) whose two values differ;
    // a value not known on either side is not compared.
    QList<int> differingFields() const;

    // The values a source gives now (a file: the last one loaded).
    ParameterValues values(Source source) const;
    // Reads a .Qcf file as the File set and shows it on the right. False,
    // after the wrong-file message, for a file that cannot be read, lacks
    // the signature or has a field out of range; the set before stays.
    bool loadFile(const QString &path);
    void chooseFile();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ServiceRecord &m_record;
    ParameterScreen &m_screen;
    std::optional<ParameterValues> m_file;
    QString m_filePath;
    QComboBox *m_left = nullptr;
    QComboBox *m_right = nullptr;
    QLabel *m_fileLabel = nullptr;
    QTableWidget *m_table = nullptr;
};
