// Notices: what a lower layer has to tell the user without failing (a file
// it created, a table it could not complete). It adds them to the caller's
// list and shows nothing itself; the caller shows them, in order: the window
// as message boxes, qb-sensor as lines on the standard error stream
// (showNotices, through the popup handler each installs).
#pragma once

#include <string>
#include <vector>

struct Notice {
    std::string title;
    std::string text;
};
using Notices = std::vector<Notice>;
