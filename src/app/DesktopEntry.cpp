// The one symbol the application library exports: the desktop mode's entry.
#include "app/AppDelegate.h"

#include <QApplication>

extern "C" __attribute__((visibility("default"))) int quenmarDesktopMain(int argc, char** argv)
{
    return quenmar::AppDelegate::runDesktop(argc, argv);
}
