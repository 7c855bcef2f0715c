#pragma once

// Set-up of the updater's application object once it exists.

// Loads Qt's own Russian texts (file dialog, standard buttons): the copy
// beside the program, as kalvar has it, else the system's. False when
// neither loads.
bool InstallQtTranslation();

// From here on SIGTERM (as "sudo reboot" sends it) and SIGINT end the
// program as closing its window does: a run stops at its next check, open
// boxes close and the event loop returns, so that the window and the
// folders it unpacked archives into are removed. A second signal ends the
// program at once.
void QuitOnTermination();
