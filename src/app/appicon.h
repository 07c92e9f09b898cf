#pragma once

#include <QIcon>
#include <QPixmap>

// The program icon in every size it is drawn in.
inline QIcon appIcon()
{
    // Read as PNG by name: QIcon::addFile() would first ask every image
    // format plugin (GIF, ICO, JPEG) whether it knows the file, loading all
    // of them and libjpeg for nothing the tool ever shows.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap(QStringLiteral(":/icons/ksw560m-%1.png").arg(size), "PNG"));
    return icon;
}
