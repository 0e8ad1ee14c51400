#pragma once

#include <QString>

class QLabel;

// The optional logo in the working folder that the About and subscription windows show.
inline const QString kLogoFileName = QStringLiteral("vemlo_logo.tif");

// Shows the picture in `image` at its own size from the top-left corner, when the file can be
// opened. A file that is there but is no readable picture leaves the image empty and is not
// reported. Returns whether the file could be opened, which is what the windows place their
// texts by.
bool loadLogo(QLabel* image, const QString& path);

// The program's own icon, centred in `image`: what a window shows where no logo file is present.
inline const QString kProgramIconResource = QStringLiteral(":/icons/vemlo-48.png");
void showProgramIcon(QLabel* image);
