#pragma once

#include <QObject>

#include <functional>

class NetworkPorts;
class QAction;
class QComboBox;
class QMenu;
class QWidget;
class SerialPort;

// The Tools menu of the main window: the features beyond the service tool's
// own screens, each in a window of its own. Later tools add their entries here.
class ToolsMenu : public QObject
{
    Q_OBJECT
public:
    // `port` is the main window's port; network ports need it to be a
    // RoutedPort and are not offered otherwise. `choose` runs the port
    // selection of an entry of `comCombo` as the user's choice does.
    ToolsMenu(QMenu *menu, SerialPort &port, QComboBox &comCombo, QWidget *window,
              std::function<void(int index)> choose, QObject *parent = nullptr);
    ~ToolsMenu() override;

    QMenu *menu() const { return m_menu; }
    QAction *networkPortAction() const { return m_networkPort; }
    // Null when the port cannot take network ports.
    NetworkPorts *networkPorts() const { return m_networkPorts; }

    void retranslate();

private:
    QMenu *m_menu = nullptr;
    QAction *m_networkPort = nullptr;
    NetworkPorts *m_networkPorts = nullptr;
};
