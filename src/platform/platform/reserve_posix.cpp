// The descriptor kept in reserve, and the room the toolkit needs to start, on POSIX.

#include "platform/reserve.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>

namespace tul::platform {

namespace {

int reserve = -1;
void* addressSpace = nullptr;  // the address space kept back, mapped to nothing
bool kept = false;             // whether the program keeps them at all
int lendings = 0;

// What the error box needs of address space to be made and painted: its widgets, the memory of
// its window, the pixels of its text. Kept back as a mapping that reserves the room and uses none
// of it, which counts against the address-space limit as the box's memory will.
constexpr std::size_t kAddressSpaceForTheBox = std::size_t{16} << 20;

void* MapNothing(std::size_t size)
{
    void* room = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return room == MAP_FAILED ? nullptr : room;
}

// What the toolkit takes on its way to the first painted window, beyond what the process has
// when it starts (the program and its libraries): its plug-ins, the fonts, the X connection's
// buffers, the windows' shared memory, and the error box. Below this the X plug-in hangs in its
// start (a thread it cannot start) or crashes on the window's memory; measured at some 34 MiB.
constexpr std::size_t kAddressSpaceToStart = std::size_t{48} << 20;

// Descriptors the toolkit keeps open or needs at once on the same way: the X connection, two
// event notifiers, the icon theme's cache, and one for a window's shared memory; one more is
// the reserve. With fewer the toolkit stops at start (GLib cannot make its wake-up notifier),
// or its X connection breaks at the first paint.
constexpr long kDescriptorsToStart = 6;

// How many descriptors are open now; -1 if that cannot be told.
long OpenDescriptors()
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    long count = -1;  // the directory's own descriptor is listed too
    while (const dirent* entry = ::readdir(fds))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(fds);
    return count;
}

std::string MiB(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string ShortOfRoomToStart()
{
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // A mapping that reserves the room and uses none of it counts against the limit as the
        // toolkit's memory will.
        void* room = MapNothing(kAddressSpaceToStart + kAddressSpaceForTheBox);
        if (!room)
            return "tul: the address-space limit (" + MiB(space.rlim_cur) + ") leaves less than the " +
                   MiB(kAddressSpaceToStart + kAddressSpaceForTheBox) + " the window needs";
        ::munmap(room, kAddressSpaceToStart + kAddressSpaceForTheBox);
    }
    rlimit files{};
    const long open = OpenDescriptors();
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && open >= 0 &&
        static_cast<long>(files.rlim_cur) - open < kDescriptorsToStart)
        return "tul: the open-file limit (" + std::to_string(files.rlim_cur) + ", " + std::to_string(open) +
               " open) leaves fewer than the " + std::to_string(kDescriptorsToStart) + " files the window needs";
    return {};
}

bool TakeReserve()
{
    kept = true;
    if (reserve < 0)
        reserve = ::open("/", O_PATH | O_CLOEXEC);
    if (!addressSpace)
        addressSpace = MapNothing(kAddressSpaceForTheBox);
    return reserve >= 0 && addressSpace;
}

ReserveLent::ReserveLent()
{
    if (lendings++ != 0)
        return;
    if (reserve >= 0) {
        ::close(reserve);
        reserve = -1;
    }
    if (addressSpace) {
        ::munmap(addressSpace, kAddressSpaceForTheBox);
        addressSpace = nullptr;
    }
}

ReserveLent::~ReserveLent()
{
    if (--lendings == 0 && kept)
        TakeReserve();
}

}  // namespace tul::platform
