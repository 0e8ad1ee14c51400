#pragma once

#include <QString>

#include <string>

// The program's one error display: a modal box titled "Error" with an OK button and no owner.
// Its text is always plain text, since it often quotes what the service or a page sent.
void showErrorBox(const QString& text);
void showErrorBox(const std::string& utf8Text);
