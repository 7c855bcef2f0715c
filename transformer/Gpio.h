#pragma once

// Direct access to the GPIO lines through the wiringPi library. Built in
// only where the library is installed and the build defines
// KALVAR_HAVE_WIRINGPI; elsewhere Available() is false and the calls do
// nothing, and the link drives the lines with the `gpio` tool instead.
namespace Gpio {

bool Available();
void Setup();
void PinMode(int pin, bool output);
void PullUpDnControl(int pin, int pud);
void DigitalWrite(int pin, int value);
int DigitalRead(int pin);

} // namespace Gpio
