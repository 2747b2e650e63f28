#pragma once

// What the program keeps back from start-up so that it can always say what went wrong.
//
// The toolkit needs a free descriptor to paint a window it has not painted before (under X the
// server hands over the window's shared memory as one). Where the open-file limit is nearly used
// up, a failure of the report step, "Too many open files" for one, would leave nothing for the
// error box that reports it: the box would stay blank and the program would no longer answer.
// So one descriptor is taken at start-up and given back only for the error box, and so is some
// address space, for a limit lowered to what the program uses while it runs.

#include <string>

namespace tul::platform {

// Empty where the process has room enough to start its windows; otherwise the one line (without
// its line feed) that says what is short: an address-space limit, or an open-file limit, so low
// that the toolkit would hang, crash or never paint a window. Asked before the toolkit starts.
std::string ShortOfRoomToStart();

// Takes the descriptor and the address space kept in reserve, from now on. False if either
// could not be taken.
bool TakeReserve();

// While one lives, what is kept in reserve (if TakeReserve was ever called) is given back to the
// system; it is taken again when the last one ends (should it not be free then, when the next
// one ends).
class ReserveLent {
public:
    ReserveLent();
    ~ReserveLent();
    ReserveLent(const ReserveLent&) = delete;
    ReserveLent& operator=(const ReserveLent&) = delete;
};

}  // namespace tul::platform
