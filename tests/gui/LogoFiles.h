#pragma once

#include "TempFolderPaths.h"

#include <QImage>

// Logo files as a user may have them: a real TIFF picture, or a file of that name that is no
// picture at all.
inline QString writeTiffLogo(const TempFolder& folder, QSize size = QSize(161, 57)) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    const QString path = qpath(folder, "vemlo_logo.tif");
    picture.save(path, "TIFF");
    return path;
}

inline QString writeBrokenLogo(const TempFolder& folder) {
    folder.write("vemlo_logo.tif", "II*\0 this is not a picture");
    return qpath(folder, "vemlo_logo.tif");
}
