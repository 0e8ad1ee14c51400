/*
 * Registers substitute font files when the system has no Tahoma, then builds fonts by that family
 * name, in points for the application and in pixels for designed windows.
 */
#include "desktop/AppFonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace {

const QString kFamily = QStringLiteral("Tahoma");
const QStringList kWorkAlikeFiles = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                     QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};

} // namespace

void installApplicationFont() {
    // Without Tahoma the layout falls back to a wider face and captions get clipped.
    if (!QFontDatabase::families().contains(kFamily)) {
        for (const QString& file : kWorkAlikeFiles) {
            // A missing file is skipped, so the fonts below still name Tahoma and Qt picks a
            // substitute.
            if (QFile::exists(file))
                QFontDatabase::addApplicationFont(file);
        }
    }
    QFont font(kFamily);
    font.setPointSize(8);
    QApplication::setFont(font);
}

QFont designFont(int pixelHeight, bool bold) {
    QFont font(kFamily);
    // Pixels keep the height independent of the screen's resolution, unlike points.
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}
