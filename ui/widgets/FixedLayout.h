#pragma once

#include <QString>

class QLabel;
class QWidget;

// The windows keep their designed geometry: every control at a fixed place in a fixed client
// area. These helpers place controls the way the designs give them.

// A label at `left`, `top`, as wide and high as its caption. Captions are plain text, never
// markup, whatever they hold.
QLabel* addLabel(QWidget* parent, const QString& caption, int left, int top);

// Sizes a label to its caption again after a change of text or font, keeping its place.
void fitLabel(QLabel* label);

// Gives a window a fixed client area.
void setClientSize(QWidget* window, int width, int height);
