// Ctrl-C (SIGINT, and SIGTERM alike) while qb-sensor talks to a sensor.
//
// Reading: the program ends at once with exit 130. Programming: it ends at
// once too, and says whether the programming sentence may already have
// reached the sensor, whose state is then unknown. A batch finishes the
// exchange at hand and stops before the next one; a second Ctrl-C ends it
// at once.
#pragma once

inline constexpr int kExitInterrupted = 130;

enum class InterruptMode { EndAtOnce, StopBatch };

void installInterruptHandler(InterruptMode mode);
// True once a batch has been asked to stop.
bool stopRequested();
// Marks the span in which the programming sentence may be on its way.
void setProgrammingInFlight(bool inFlight);
