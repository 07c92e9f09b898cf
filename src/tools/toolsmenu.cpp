#include "toolsmenu.h"

#include "networkports.h"
#include "routedport.h"

#include <QAction>
#include <QMenu>

ToolsMenu::ToolsMenu(QMenu *menu, SerialPort &port, QComboBox &comCombo, QWidget *window,
                     std::function<void(int index)> choose, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    m_menu->setObjectName(QStringLiteral("Menu_Tools"));
    m_menu->menuAction()->setObjectName(QStringLiteral("Menu_Tools_action"));
    m_networkPort = m_menu->addAction(QString());
    m_networkPort->setObjectName(QStringLiteral("Menu_Network_Port"));
    if (auto *routed = qobject_cast<RoutedPort *>(&port)) {
        m_networkPorts = new NetworkPorts(*routed, comCombo, window, std::move(choose), this);
        connect(m_networkPort, &QAction::triggered, m_networkPorts, [this] { m_networkPorts->showDialog(); });
    } else {
        m_networkPort->setEnabled(false);
    }
    retranslate();
}

ToolsMenu::~ToolsMenu() = default;

void ToolsMenu::retranslate()
{
    m_menu->setTitle(tr("工具"));
    m_networkPort->setText(tr("网络端口…"));
    if (m_networkPorts)
        m_networkPorts->retranslate();
}
