// The error report: the error record (reporting/errorrecord.h), shown by the
// command at the top with errorShow().
#pragma once

#include "reporting/errorrecord.h"

// Shows the record as a message box; 0, or the status when state is 1.
int errorShow();
