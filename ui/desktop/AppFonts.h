#pragma once

#include <QFont>

// Makes Tahoma available (the free work-alike from the wine fonts when the system has no Tahoma
// of its own) and sets the application font to Tahoma 8 pt, the font the windows were laid out
// for. Call once, after the application object exists and before any window is created.
void installApplicationFont();

// A font given as the windows' designs give it: a character height in pixels. "MS Sans Serif"
// has no free work-alike here and is drawn with Tahoma as well.
QFont designFont(int pixelHeight, bool bold = false);
