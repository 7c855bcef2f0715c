/*
 * Wraps the wiringPi calls used to drive GPIO lines; without the library, each call does nothing,
 * Available() is false and DigitalRead reads 0.
 */
#include "Gpio.h"

#if defined(KALVAR_HAVE_WIRINGPI) && __has_include(<wiringPi.h>)
#include <wiringPi.h>
#define KALVAR_WIRINGPI 1
#else
#define KALVAR_WIRINGPI 0
#endif

namespace Gpio {

#if KALVAR_WIRINGPI

bool Available()
{
    return true;
}

void Setup()
{
    wiringPiSetup();
}

void PinMode(int pin, bool output)
{
    pinMode(pin, output ? OUTPUT : INPUT);
}

void PullUpDnControl(int pin, int pud)
{
    pullUpDnControl(pin, pud);
}

void DigitalWrite(int pin, int value)
{
    digitalWrite(pin, value);
}

int DigitalRead(int pin)
{
    return digitalRead(pin);
}

#else

bool Available()
{
    return false;
}

void Setup() {}

void PinMode(int, bool) {}

void PullUpDnControl(int, int) {}

void DigitalWrite(int, int) {}

int DigitalRead(int)
{
    return 0;
}

#endif

} // namespace Gpio
