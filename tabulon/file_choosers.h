// tabulon's own choosers (not the desktop's): they open where the caller asks, at a size
// where the columns of their detail list show whole.
#pragma once
#include <QString>

class QWidget;

// "Select Folder", opening at `start` (the desktop when it is empty or gone); the chosen
// folder, or "" when cancelled.
QString choose_folder(QWidget* owner, const QString& start);
