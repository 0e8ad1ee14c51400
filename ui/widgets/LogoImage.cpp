#include "widgets/LogoImage.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

bool loadLogo(QLabel* image, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();

    QImageReader reader(path);
    const QImage picture = reader.read();
    if (!picture.isNull()) {
        image->setScaledContents(false);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setPixmap(QPixmap::fromImage(picture));
    }
    return true;
}

void showProgramIcon(QLabel* image) {
    // Naming the icon's resource here is what links it in from this static library; doing it
    // again is harmless.
    Q_INIT_RESOURCE(program);
    image->setScaledContents(false);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(QPixmap(kProgramIconResource));
}
