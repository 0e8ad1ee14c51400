/*
 * Filters web and mail addresses by scheme, then passes them, or a local folder, to a replaceable
 * opener.
 */
#include "desktop/OpenUrl.h"

#include <QDesktopServices>

namespace {

// A function-local static is built on first use; while it is empty, calls go to QDesktopServices.
UrlOpener& currentOpener() {
    static UrlOpener opener;
    return opener;
}

bool isAllowedScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

} // namespace

bool openUrl(const QUrl& url) {
    // The check comes before the opener is consulted, so a replacement never receives a refused
    // address.
    if (!url.isValid() || !isAllowedScheme(url))
        return false;
    if (currentOpener())
        return currentOpener()(url);
    return QDesktopServices::openUrl(url);
}

bool openFolder(const QString& path) {
    // A folder of the program's own: the only file address the program opens.
    const QUrl url = QUrl::fromLocalFile(path);
    if (currentOpener())
        return currentOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setUrlOpener(UrlOpener opener) {
    currentOpener() = std::move(opener);
}
