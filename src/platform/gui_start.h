// Starting the toolkit for AfxWinMain. Private to the platform layer.
#pragma once

#include <QApplication>
#include <memory>

// Creates the Qt application with `argc`/`argv` (which must outlive it).
// Without a display to show windows on, the toolkit would abort the
// process suggesting a reinstall; instead this writes one line on standard
// error saying a graphical session is needed, and where it looked, and
// ends the process with status 1. The toolkit's messages while it starts
// are held back for that; once it has started they come out as usual.
std::unique_ptr<QApplication> StartGui(int& argc, char** argv);
