#include "DatabaseScreens.h"

// Filled in by the modules that build the screens.
TDatabaseScreens DatabaseScreens;
