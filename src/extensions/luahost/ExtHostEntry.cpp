// The one symbol the extension host library exports: the ext-host mode's entry.
#include "ExtHost.h"

extern "C" __attribute__((visibility("default"))) int quenmarExtHostMain(int, char**)
{
    quenmar::extHostMain();
}
