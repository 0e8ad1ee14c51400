#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// What assistive technology says about a control: its name (what it is) and its description
// (what it does or shows). Neither is ever drawn, so a window's captions stay as they are.
void describeControl(QWidget* control, const QString& name, const QString& description);

// A message box named by its title, described by its text, with its text and buttons described
// too; call it once the box has its text and buttons.
void describeMessageBox(QMessageBox* box);
