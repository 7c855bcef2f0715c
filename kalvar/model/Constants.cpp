/*
 * Defines the two program-wide variables the header declares extern: the last file-dialog filter
 * and the current measurement's settings.
 */
#include "Constants.h"

QString FileDialogFilter;
TMeasurementSettingsStruct CurrentMeasurementSettings;
