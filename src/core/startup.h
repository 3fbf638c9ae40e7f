// Start-up, main loop and shutdown of the program.
//
//   runProgram(argc, argv)    the whole life of the program; its exit status
//   startProgram(argc, argv)  start-up only, up to the event loop: 0 when the
//                             window is up and waiting, 1 when start-up ended
//                             early with exit status `exitStatus` (a second
//                             instance, a reported failure, -1 failures)
//   shutdownProgram()         stops the keep-alive and discards the panels
#pragma once

int runProgram(int argc, char** argv);
int startProgram(int argc, char** argv, int& exitStatus);
void shutdownProgram();
