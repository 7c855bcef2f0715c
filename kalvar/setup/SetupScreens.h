#pragma once

// Makes the test level's edit action open the setup panel of the test's
// kind.
void InstallSetupScreens();
