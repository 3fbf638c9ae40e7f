// Start-up, main loop and shutdown of the program.
#pragma once

int runProgram(int argc, char** argv);
