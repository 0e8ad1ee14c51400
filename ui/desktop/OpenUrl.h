#pragma once

#include <QUrl>

#include <functional>

// Hands an address to the user's browser or mail program. Only http, https and mailto
// addresses are opened; anything else (file, javascript, a program's own scheme...) is refused
// and false returned. The result of the desktop's open action is otherwise not reported.
bool openUrl(const QUrl& url);

// Shows a folder of the program's own (never a path from outside) in the file manager.
bool openFolder(const QString& path);

// Replaces the desktop's open action, so tests can see what would be opened without starting a
// browser. An empty function puts the desktop's action back.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
