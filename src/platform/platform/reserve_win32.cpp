// Windows gives a process handles as long as there is memory for them: nothing is kept back.

#include "platform/reserve.h"

namespace tul::platform {

std::string ShortOfRoomToStart() { return {}; }

bool TakeReserve() { return true; }

ReserveLent::ReserveLent() = default;

ReserveLent::~ReserveLent() = default;

}  // namespace tul::platform
