// Opens one adapter and exits with 0, or with the system error behind the
// failure: lets a test see the driver from a process with fewer capabilities.
#include "driver/ZorvPacket.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 255;
    ZorvAdapter *Adapter = PacketOpenAdapter(argv[1]);
    const int Error = Adapter ? 0 : PacketGetLastSystemError();
    PacketCloseAdapter(Adapter);
    return Error;
}
