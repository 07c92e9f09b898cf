// SPDX-License-Identifier: MIT
#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The one object of type T named `name` among the children of `within` (at
// any depth), found as a user's test finds a control: by its object name.
// The test process stops when there is not exactly one, so a renamed or
// doubled control cannot pass silently.
template <typename T> T *onlyChild(const QObject *within, const QString &name)
{
    const QList<T *> found = within->findChildren<T *>(name);
    if (found.size() != 1)
        qFatal("expected one object named %s, found %d", qPrintable(name), int(found.size()));
    return found.first();
}

// An entry of the main window's menu bar ("Menu_Set_Para", "Menu_Exit", ...).
inline QAction *menuEntry(const QObject &window, const char *name)
{
    return onlyChild<QAction>(&window, QString::fromLatin1(name));
}
inline QAction *menuEntry(const QObject *window, const char *name)
{
    return menuEntry(*window, name);
}
